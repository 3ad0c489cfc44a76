// The atom classifier's edge cases, one row each: groups made on demand,
// A/B sides of atoms and clauses, dropped groups, levels undone on pop,
// labels, symbol coverage, mixed atoms, the failures without a current group,
// and the dump.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "smt/dpll/dpll_solver.h"
#include "smt/itp/atom_classifier.h"
#include "smt/terms/term_manager.h"
#include "smt/utils/configuration.h"

using drev::Clause;
using drev::Term;
using drev::TermManager;
using drev::itp::AtomClassifier;

namespace {

// Everything one row works on. Members are constructed in declaration order, so the solver is
// built from a configuration and term manager that already exist, and destruction in reverse order
// ends the classifier before the solver it was given in the constructor. Keep this order when
// adding members.
struct World {
    drev::Configuration conf;
    TermManager tm;
    drev::DpllSolver solver{conf.dpll, &tm};
    AtomClassifier cls;
    const drev::Type *real = tm.get_real_type();
    World() { cls.set_dpll(&solver); }
    const Term *num(const std::string &name) { return tm.make_constant(tm.make_symbol(name, real)); }
    const Term *boolean(const std::string &name)
    {
        return tm.make_constant(tm.make_symbol(name, tm.get_bool_type()));
    }
    // Turns a Boolean term into the solver's variable index, the form in which the classifier
    // takes atoms. The index comes back through the out parameter, and -1 stands if the solver
    // leaves it unset.
    int var(const Term *atom)
    {
        int v = -1;
        solver.var_for_term(atom, v);
        return v;
    }
    const Term *leq(const Term *a, const Term *b) { return tm.make_leq(a, b); }
};

// One edge case: the name labels its failures, and the check gets a World no other row has
// touched.
struct Row {
    const char *name;
    std::function<void(World &)> check;
};

} // namespace

TEST(AtomClassifier, EdgeCases)
{
    const Row rows[] = {
        {"add_atom to group 5 of 2 creates groups 2 to 5",
         [](World &w) {
             w.cls.create_group();
             w.cls.create_group();
             int v = w.var(w.boolean("p"));
             // Two calls made groups 0 and 1 only, so index 5 forces groups 2 to 5 into being; the
             // count becomes highest index plus one, 6.
             w.cls.add_atom(v, 5);
             EXPECT_EQ(w.cls.num_groups(), 6);
             // The groups created along the way stay without the atom.
             EXPECT_EQ(w.cls.groups_of_var(v), std::vector<int>{5});
         }},
        {"set_a_groups {7} on 3 groups grows to 8, group 7 empty A",
         [](World &w) {
             for (int i = 0; i < 3; ++i) w.cls.create_group();
             w.cls.set_a_groups({7});
             EXPECT_EQ(w.cls.num_groups(), 8);
         }},
        {"an empty A side makes every group B; so does set_a_groups_upto(-1)",
         [](World &w) {
             int v = w.var(w.boolean("p"));
             w.cls.add_atom(v, 0);
             w.cls.add_atom(v, 1);
             // Round 0 passes an empty list, round 1 an upper bound below the first index 0.
             // Either way no group is in A, so v, a member of groups 0 and 1, is a B atom only.
             for (int round = 0; round < 2; ++round) {
                 if (round == 0)
                     w.cls.set_a_groups({});
                 else
                     w.cls.set_a_groups_upto(-1);
                 EXPECT_FALSE(w.cls.is_a_atom(v));
                 EXPECT_TRUE(w.cls.is_b_atom(v));
             }
         }},
        {"an atom and a clause of both groups are on both sides",
         [](World &w) {
             const Term *p = w.boolean("p");
             int v = w.var(p);
             w.cls.add_atom(v, 0);
             w.cls.add_atom(v, 1);
             drev::dpll::Lit l = drev::dpll::mk_lit(v);
             Clause *c = Clause::create(false, 1, &l, 1, false, false);
             w.cls.add_clause(c, 0);
             w.cls.add_clause(c, 1);
             w.cls.set_a_groups({0});
             EXPECT_TRUE(w.cls.is_a_atom(v) && w.cls.is_b_atom(v));
             EXPECT_TRUE(w.cls.clause_in_a(c) && w.cls.clause_in_b(c));
             // One reference is the creator's, from Clause::create, and each of the two groups
             // holds one more.
             EXPECT_EQ(c->refcount(), 3u);
             // Gives back only the creator's reference; the groups still hold theirs.
             Clause::release(c);
         }},
        {"a reset group's atoms and symbols are on neither side",
         [](World &w) {
             const Term *x = w.num("x"), *y = w.num("y");
             int vx = w.var(w.leq(x, w.tm.make_number(drev::Number(1)))), vy = w.var(w.leq(y, w.tm.make_number(drev::Number(2))));
             w.cls.add_atom(vx, 0);
             w.cls.add_atom(vy, 1);
             // Group 1 is outside the A set, so without the reset vy and y would count as B.
             // Dropping the group must take away its symbols along with its atoms.
             w.cls.reset_group(1);
             w.cls.set_a_groups({0});
             EXPECT_TRUE(w.cls.is_a_atom(vx));
             EXPECT_FALSE(w.cls.is_a_atom(vy) || w.cls.is_b_atom(vy));
             EXPECT_FALSE(w.cls.in_a_symbols(y) || w.cls.in_b_symbols(y));
         }},
        {"a popped level takes back only what it added to a group",
         [](World &w) {
             const Term *x = w.num("x"), *y = w.num("y");
             const Term *one = w.tm.make_number(drev::Number(1));
             int vx = w.var(w.leq(x, one)), vy = w.var(w.leq(y, one));
             drev::dpll::Lit lx = drev::dpll::mk_lit(vx), ly = drev::dpll::mk_lit(vy);
             Clause *base = Clause::create(false, 1, &lx, 1, false, false);
             Clause *level = Clause::create(false, 1, &ly, 1, false, false);
             w.cls.add_atom(vx, 0);
             w.cls.add_clause(base, 0);
             // What was added above belongs to the base and must survive the pop: vx and the base
             // clause in group 0.
             w.cls.push_level();
             w.cls.add_atom(vx, 1); // known to group 0 already, new to group 1
             w.cls.add_atom(vy, 0);
             w.cls.add_clause(level, 0);
             w.cls.add_clause(base, 0); // given again: held once
             w.cls.add_clause(base, 1);
             // Creator, group 0 and group 1. The repeated add to group 0 took no further
             // reference, otherwise the pop could not balance the count.
             EXPECT_EQ(base->refcount(), 3u);
             w.cls.pop_level();
             w.cls.set_a_groups({0});
             EXPECT_TRUE(w.cls.is_a_atom(vx) && w.cls.clause_in_a(base));
             // Membership is undone per group: vx and base leave group 1, where the level put
             // them, yet stay in group 0.
             EXPECT_FALSE(w.cls.is_b_atom(vx) || w.cls.clause_in_b(base));
             EXPECT_FALSE(w.cls.has_group(vy) || w.cls.group_has_clause(0, level));
             EXPECT_TRUE(w.cls.in_a_symbols(x));
             // y came only with the level's atom, and x reached B only through group 1, so both
             // facts go with the pop.
             EXPECT_FALSE(w.cls.in_a_symbols(y) || w.cls.in_b_symbols(x));
             // Back to the creator and group 0, while the level's clause has only its creator
             // left.
             EXPECT_EQ(base->refcount(), 2u);
             EXPECT_EQ(level->refcount(), 1u);
             Clause::release(base);
             Clause::release(level);
         }},
        {"a level popped with its guard keeps the clauses free of it",
         [](World &w) {
             const Term *x = w.num("x");
             int vx = w.var(w.leq(x, w.tm.make_number(drev::Number(1)))), vl = w.var(w.boolean("label"));
             w.cls.push(vl);
             w.cls.push_level();
             drev::dpll::Lit lits[2] = {drev::dpll::mk_lit(vl), drev::dpll::mk_lit(vx, true)};
             // Built from both literals, so it contains the label vl; the next clause starts at
             // lits + 1 and holds only the literal over vx.
             Clause *guarded = Clause::create(false, 2, lits, 2, false, false);
             Clause *definition = Clause::create(false, 1, lits + 1, 1, false, false);
             w.cls.add_atom(vx, 1);
             w.cls.add_clause(guarded, 1);
             w.cls.add_clause(definition, 1);
             // Unlike the plain pop in the row above, passing the guard removes only the clauses
             // that contain it. The definition, vx and the symbol x stay in group 1 although the
             // level added them.
             w.cls.pop_level(vl);
             w.cls.set_a_groups({0});
             EXPECT_FALSE(w.cls.clause_in_b(guarded));
             EXPECT_TRUE(w.cls.clause_in_b(definition) && w.cls.is_b_atom(vx) && w.cls.in_b_symbols(x));
             EXPECT_FALSE(w.cls.has_group(vl));
             // Group 1 let go of its reference, leaving the creator's.
             EXPECT_EQ(guarded->refcount(), 1u);
             Clause::release(guarded);
             Clause::release(definition);
         }},
        {"forget_atom of a label removes only the label",
         [](World &w) {
             int v = w.var(w.boolean("l"));
             w.cls.add_atom(v, 0);
             // Now v has two roles, an atom of group 0 and a label. Each forget_atom call below
             // takes away one, the label first.
             w.cls.push(v);
             w.cls.forget_atom(v);
             EXPECT_FALSE(w.cls.is_label(v));
             EXPECT_TRUE(w.cls.group_has_atom(v, 0));
             w.cls.forget_atom(v);
             EXPECT_FALSE(w.cls.group_has_atom(v, 0));
         }},
        {"a term of numerals and builtins is covered by both sides",
         [](World &w) {
             w.cls.create_group();
             w.cls.create_group();
             w.cls.set_a_groups({0});
             // There is no declared symbol in t that could tie it to a side, so even two empty
             // groups cover it.
             const Term *t = w.leq(w.tm.make_number(drev::Number(1)), w.tm.make_number(drev::Number(2)));
             EXPECT_TRUE(w.cls.in_a_symbols(t) && w.cls.in_b_symbols(t));
             EXPECT_EQ(w.cls.term_side(t), 1);
             EXPECT_EQ(w.cls.groups_covering(t), (std::vector<int>{0, 1}));
         }},
        {"Boolean connectives and non-Boolean atoms count no symbols",
         [](World &w) {
             const Term *p = w.boolean("p"), *q = w.boolean("q");
             int v = w.var(w.tm.make_and(p, q));
             // The variable stands for a conjunction: the group records the atom itself, but p and
             // q below it do not become symbols of the group.
             w.cls.add_atom(v, 0);
             w.cls.create_group();
             w.cls.set_a_groups({0});
             EXPECT_TRUE(w.cls.group_has_atom(v, 0));
             EXPECT_FALSE(w.cls.in_a_symbols(p));
         }},
        {"input atoms are never mixed; x from A and y from B are",
         [](World &w) {
             const Term *x = w.num("x"), *y = w.num("y");
             int vx = w.var(w.leq(x, w.tm.make_number(drev::Number(1)))), vy = w.var(w.leq(y, w.tm.make_number(drev::Number(2))));
             w.cls.add_atom(vx, 0);
             w.cls.add_atom(vy, 1);
             // x is known only from group 0 and y only from group 1, so no single group covers
             // both.
             const Term *mixed = w.leq(x, y);
             EXPECT_TRUE(w.cls.is_mixed_atom(mixed));
             EXPECT_FALSE(w.cls.is_mixed_atom(w.solver.term_of_var(vx)));
             // Once the same term is itself an atom of a group it counts as input, which is why
             // the mixed check has to come before this line.
             w.cls.add_atom(w.var(mixed), 1);
             EXPECT_FALSE(w.cls.is_mixed_atom(mixed));
         }},
        {"without a current group add_atom and add_clause fail and change nothing",
         [](World &w) {
             try {
                 // The overload without a group index needs a current group, and a new classifier
                 // has none.
                 w.cls.add_atom(7);
                 ADD_FAILURE();
             } catch (const drev::Exception &e) {
                 EXPECT_STREQ(e.what(), "No interpolation group for atom: 7");
             }
             drev::dpll::Lit l = 4;
             Clause *c = Clause::create(false, 3, &l, 1, false, false);
             try {
                 w.cls.add_clause(c);
                 ADD_FAILURE();
             } catch (const drev::Exception &e) {
                 // rfind with position 0 returns 0 only if the message starts with this text. The
                 // 3 is the number given to Clause::create; the literals printed after it are left
                 // open.
                 EXPECT_EQ(std::string(e.what()).rfind("No interpolation group for clause: C3(", 0), 0u) << e.what();
             }
             // The failed call must neither keep a reference to the clause nor create a group on
             // demand.
             EXPECT_EQ(c->refcount(), 1u);
             EXPECT_EQ(w.cls.num_groups(), 0);
             Clause::release(c);
         }},
        {"a variable made after the partition and never grouped is on no side",
         [](World &w) {
             w.cls.create_group();
             w.cls.set_a_groups({0});
             // This index is newer than the partition computed above, so the queries must answer
             // false for a variable the partition has not seen.
             int v = w.var(w.boolean("late"));
             EXPECT_FALSE(w.cls.is_a_atom(v) || w.cls.is_b_atom(v));
         }},
        {"the dump of an empty classifier",
         [](World &w) {
             std::ostringstream os;
             w.cls.dump(os);
             // The space after the colon is printed even with no indices, and the comparison is
             // exact.
             EXPECT_EQ(os.str(), "BEGIN CLASSIFIER DUMP\nA INDICES: \nGROUPS:\nEND CLASSIFIER DUMP\n");
         }},
        {"the dump lists each group's variables ascending",
         [](World &w) {
             // Makes variables 0 to 5, so the indices used below exist in the solver.
             for (int i = 0; i < 6; ++i) w.var(w.boolean("v" + std::to_string(i)));
             w.cls.add_atom(5, 0);
             w.cls.add_atom(3, 0);
             w.cls.add_atom(4, 1);
             w.cls.set_a_groups({0});
             std::ostringstream os;
             w.cls.dump(os);
             // 5 was added before 3 but is listed after it, so the order comes from the index and
             // not from insertion. Every number is followed by a space, the last one too.
             EXPECT_EQ(os.str(), "BEGIN CLASSIFIER DUMP\nA INDICES: 0 \nGROUPS:\n#0: 3 5 \n#1: 4 \nEND CLASSIFIER DUMP\n");
         }},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // A new World per row keeps groups, labels and variable numbering from leaking into the
        // next one; the dump row depends on numbering that starts afresh.
        World w;
        r.check(w);
    }
}
