// The solver layer of the IC3 engines: the interface defaults, the two
// solvers (over the CDCL engine and over MiniSat) on one table of cases, the
// factories, the CNF managers' clauses, and the solver configurations.
#include <gtest/gtest.h>

#include <memory>

#include "ic3engines/cnf_manager.h"
#include "ic3engines/ic3_drev_solver.h"
#include "ic3engines/ic3_minisat_solver.h"
#include "ic3engines/options_manager.h"
#include "ic3engines/smt_model_manager.h"

namespace {

using namespace drev::ic3;
using drev::AigLiteral;

// Records what reaches the vector form; answers every solve with true.
struct Recorder : IC3SatSolver {
    // Both the counter and the last variable handed out. The first call gives 1, so 0 stays free
    // to mean "no literal", which the lookups further down rely on.
    int vars = 0;
    std::vector<std::vector<int>> clauses;
    int new_var() override { return ++vars; }
    ClauseHandle add_clause(const std::vector<int> &c) override
    {
        // Kept in call order and with the literals in the order given, because the tests compare
        // whole clauses and not just their number.
        clauses.push_back(c);
        return nullptr;
    }
    using IC3SatSolver::add_clause;
    // The fixed false is what lets the interface test tell a definite lb_false of solve_limited
    // from an undefined result.
    bool solve(const std::vector<int> &) override { return false; }
    lbool model_value(int) override { return lb_undef; }
    void get_model(std::vector<int> &) override {}
    void get_conflict(drev::HashSet<int> &) override {}
    void set_frozen(int, bool) override {}
    void set_polarity(int, lbool) override {}
    void set_decision_var(int, bool) override {}
    void reset_search_state() override {}
    void push() override {}
    void pop() override {}
    void suspend_level() override {}
    void resume_level() override {}
    void begin_cleanup(int) override {}
    ClauseHandle cleanup_clause(ClauseHandle h, const std::vector<int> *, bool) override { return h; }
    int end_cleanup() override { return 0; }
};

TEST(Ic3SolverInterface, DefaultsReachTheVectorForm)
{
    Recorder r;
    // The short forms with one, two and three literals should each arrive as one vector with the
    // order and signs unchanged. They are visible on the recorder only through its
    // using-declaration, since the override would otherwise hide them.
    r.add_clause(3, -1);
    r.add_clause(-2);
    r.add_clause(1, 2, 3);
    ASSERT_EQ(r.clauses.size(), 3u);
    EXPECT_EQ(r.clauses[0], (std::vector<int>{3, -1}));
    EXPECT_EQ(r.clauses[1], (std::vector<int>{-2}));
    EXPECT_EQ(r.clauses[2], (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(r.add_preferred_var(1));
    // Without a budget of its own the limited solve is the plain one: never
    // undefined.
    EXPECT_EQ(r.solve_limited({}, 5), lb_false);
}

TEST(Ic3SolverInterface, FactoriesByExactName)
{
    EXPECT_NE(get_solver_factory("drevlin"), nullptr);
    EXPECT_NE(get_solver_factory("drevlin-smt"), nullptr);
    EXPECT_NE(get_solver_factory("drevlin-smt-model"), nullptr);
    EXPECT_NE(get_solver_factory("minisat"), nullptr);
    // The lookup is case-sensitive, and an unknown name yields null instead of an exception, so a
    // caller has to test the result before using it.
    EXPECT_EQ(get_solver_factory("drevlin-SMT"), nullptr);
    EXPECT_EQ(get_solver_factory("picosat"), nullptr);
    // Repeated lookups return the same factory object. The tests below call make_solver on it
    // directly and never delete it; they own just the solvers it makes.
    EXPECT_EQ(get_solver_factory("drevlin"), get_solver_factory("drevlin"));
}

// A system with one state variable: x starts false and flips at each step, and the property is
// that x is false. It gives the solver and CNF tests a preprocessed model without theory atoms.
struct Boolean {
    drev::TermManager tm;
    // Declared after tm because its initializer takes the address of tm; members are also
    // destroyed in reverse order, so the manager goes before the terms it refers to.
    SmtModelManager mm{&tm};
    Boolean()
    {
        const drev::Term *x = tm.make_constant(tm.make_symbol("x", tm.get_bool_type()));
        const drev::Term *xn = tm.make_constant(tm.make_symbol("x.next", tm.get_bool_type()));
        ModelManager::StateVarMap sv;
        sv[x] = xn;
        mm.preprocess(sv, tm.make_not(x), tm.make_iff(xn, tm.make_not(x)), {{tm.make_not(x), 0}});
    }
};

// Both solvers answer the same on each case of the interface's contract.
TEST(Ic3Solvers, LevelsConflictsModelsAndSuspension)
{
    Boolean b;
    OptionsManager options;
    // Declared after b and options, so the solvers are destroyed before the model manager and the
    // options they were made from.
    std::vector<std::pair<const char *, std::unique_ptr<IC3SatSolver>>> solvers;
    solvers.emplace_back("drevlin", get_solver_factory("drevlin")->make_solver(b.mm, options, false));
    solvers.emplace_back("minisat", get_solver_factory("minisat")->make_solver(b.mm, options, false));
    for (auto &[name, s] : solvers) {
        SCOPED_TRACE(name);
        int a = s->new_var(), c = s->new_var(), d = s->new_var();
        // A new solver has no variable reserved for its own use: the first one handed out is 1.
        EXPECT_EQ(a, 1);
        // This clause says that a implies c, and most of the later cases build on it. Assuming a
        // and -c together contradicts it, while d occurs in no clause yet.
        s->add_clause(-a, c);
        // Unsatisfiable under a and NOT c: the conflict names both.
        ASSERT_FALSE(s->solve({a, -c, d}));
        drev::HashSet<int> conflict;
        // The conflict holds the negations of the assumptions that failed: a was assumed, so -a
        // appears, and -c was assumed, so c appears.
        s->get_conflict(conflict);
        EXPECT_TRUE(conflict.find(-a) != conflict.end());
        EXPECT_TRUE(conflict.find(c) != conflict.end());
        EXPECT_TRUE(conflict.find(-d) == conflict.end()) << "d takes no part";
        // A clause of a level goes with it.
        s->push();
        // With a implying c, this clause makes a impossible, but just until the pop; the same
        // query must then succeed with c true.
        s->add_clause(-c);
        EXPECT_FALSE(s->solve({a}));
        s->pop();
        ASSERT_TRUE(s->solve({a}));
        EXPECT_EQ(s->model_value(c), lb_true);
        EXPECT_EQ(s->model_value(-c), lb_false);
        EXPECT_TRUE(lb_is_undef(s->model_value(1000))) << "beyond the variables";
        std::vector<int> model;
        // The model is a list of the literals that are true, so c is looked for with its positive
        // sign.
        s->get_model(model);
        EXPECT_NE(std::find(model.begin(), model.end(), c), model.end());
        // Suspension closes the open level and reopens an empty one.
        s->suspend_level();
        // No level is open here, as the earlier pop closed the only one. The pair must therefore
        // leave nothing behind before the push that follows.
        s->resume_level();
        s->push();
        // Contradicts the assumption a directly, so the next solve can succeed only if suspending
        // the level really removed this clause.
        s->add_clause(-a);
        s->suspend_level();
        EXPECT_TRUE(s->solve({a})) << "the suspended level's clause is gone";
        // Reopens a level so that the pop has one to close; after it the solver is back at no open
        // level.
        s->resume_level();
        s->pop();
        // Without a level to suspend, resuming opens none.
        s->suspend_level();
        s->resume_level();
        s->add_clause(-d);
        EXPECT_FALSE(s->solve({d})) << "a clause added with no level open stays";
        // A conflict that needs no assumption names none.
        conflict.clear();
        // The set held -a from the first conflict until it was cleared, and -a is exactly what the
        // next check must not find.
        s->get_conflict(conflict);
        EXPECT_TRUE(conflict.find(-a) == conflict.end());
        // The assignment a and c true, d false satisfies all that is left, and a limit of 0 must
        // still give that answer and not lb_undef.
        EXPECT_EQ(s->solve_limited({a}, 0), lb_true);
    }
}

TEST(Ic3Solvers, TermLevelOperations)
{
    drev::TermManager tm;
    SmtModelManager mm(&tm);
    const drev::Term *x = tm.make_constant(tm.make_symbol("x", tm.get_int_type()));
    const drev::Term *xn = tm.make_constant(tm.make_symbol("x.next", tm.get_int_type()));
    const drev::Term *atom = tm.make_leq(x, tm.make_number(drev::Number(3)));
    ModelManager::StateVarMap sv;
    sv[x] = xn;
    mm.preprocess(sv, atom, tm.make_equal(xn, x), {{atom, 0}});
    OptionsManager options;
    std::unique_ptr<IC3SatSolver> plain(get_solver_factory("drevlin")->make_solver(mm, options, false));
    // The cast is unchecked, so it relies on both factories used here making solvers derived from
    // IC3SmtSolver. The unique_ptr keeps ownership and b only borrows.
    auto *b = static_cast<IC3SmtSolver *>(plain.get());
    // The plain solver has no link between terms and variables: the term operations answer with 0,
    // null or false instead of failing.
    EXPECT_EQ(b->lit_of_term(atom, true), 0);
    EXPECT_EQ(b->term_of_var(1), nullptr);
    EXPECT_FALSE(b->build_model());
    EXPECT_EQ(b->get_model_value(x), nullptr);

    std::unique_ptr<IC3SatSolver> smt(get_solver_factory("drevlin-smt-model")->make_solver(mm, options, false));
    auto *s = static_cast<IC3SmtSolver *>(smt.get());
    // The atom is first registered inside a level on purpose; without the push, the pop below
    // would show nothing about its survival.
    s->push();
    int l = s->lit_of_term(atom, true);
    ASSERT_GT(l, 0);
    s->pop();
    EXPECT_EQ(s->lit_of_term(atom, false), l) << "a permanent atom survives the pop";
    EXPECT_EQ(s->term_of_var(l), atom);
    // Assuming -l makes x <= 3 false. The order matters: a satisfiable solve, then build_model,
    // then the value queries.
    ASSERT_TRUE(s->solve({-l}));
    ASSERT_TRUE(s->build_model());
    const drev::Term *v = s->get_model_value(x);
    ASSERT_NE(v, nullptr);
    // The solver may pick any integer from 4 up, so the test checks the bound and not one value.
    EXPECT_GT(std::stoi(tm.term_to_string(v)), 3) << "x <= 3 is false in the model";
}

// The CNF managers' clauses, counted on the recorder.
TEST(Ic3CnfManager, PlainAndDualRailClauses)
{
    Boolean b;
    drev::AigManager &g = b.mm.aig();
    AigLiteral x = b.mm.state_vars()[0], y = g.make_input(b.mm.take_input_id());
    {
        Recorder r;
        CnfManager plain(b.mm, &r, false);
        // Construction alone adds this clause: variable 1 stands for true, so the true literal
        // encodes to 1 and false to -1.
        ASSERT_EQ(r.clauses.size(), 1u) << "the constant's unit clause";
        EXPECT_EQ(plain.encode(g.true_literal()), 1);
        EXPECT_EQ(plain.encode(g.false_literal()), -1);
        // A lookup never encodes; 0 says that x has no variable yet. Encoding f below gives it
        // one, as x is an operand of f.
        EXPECT_EQ(plain.lookup(x), 0);
        AigLiteral f = g.make_and(x, drev::aig_not(y));
        int lf = plain.encode(f);
        size_t n = r.clauses.size();
        // For f = x AND NOT y the clauses are (-f, x), (-f, -y) and (f, -x, y). The operands add
        // none of their own in this mode, hence 1 + 3 = 4.
        EXPECT_EQ(n, 4u) << "three clauses of the AND, after the unit";
        EXPECT_EQ(plain.encode(f), lf);
        EXPECT_EQ(plain.encode(drev::aig_not(f)), -lf);
        EXPECT_EQ(r.clauses.size(), n) << "no clause twice";
        EXPECT_NE(plain.lookup(x), 0);
        plain.forget(f);
        EXPECT_EQ(plain.lookup(f), 0);
        EXPECT_NE(plain.encode(f), lf) << "a forgotten node gets a new variable";
    }
    {
        Recorder r;
        CnfManager dr(b.mm, &r, true);
        EXPECT_EQ(r.vars, 2) << "the constant's second rail";
        // With two rails a negation is a variable of its own, not a sign change: true is 1 and
        // false is 2.
        EXPECT_EQ(dr.encode(g.false_literal()), 2);
        int rx = dr.encode(x);
        EXPECT_EQ(dr.lookup(drev::aig_not(x)), rx + 1);
        ASSERT_EQ(r.clauses.size(), 2u);
        // No clause demands that one rail holds, so both may be false, which leaves x without a
        // value.
        EXPECT_EQ(r.clauses[1], (std::vector<int>{-rx, -(rx + 1)})) << "only the rails exclude each other";
        // x already has its rails and adds nothing here, so the total goes from 2 to 10.
        dr.encode(g.make_and(x, y));
        // y's and the AND's rail exclusions, and two clauses for each of the
        // three clauses of the AND.
        EXPECT_EQ(r.clauses.size(), 2u + 2u + 6u);
    }
}

TEST(Ic3SmtModelManager, FeaturesErrorsAndNewVariables)
{
    drev::TermManager tm;
    const drev::Type *B = tm.get_bool_type(), *I = tm.get_int_type();
    auto var = [&](const char *n, const drev::Type *t) { return tm.make_constant(tm.make_symbol(n, t)); };
    const drev::Term *p = var("p", B), *pn = var("p.next", B), *q = var("q", B);
    const drev::Term *x = var("x", I), *xn = var("x.next", I), *in = var("in", I);
    const drev::Term *le = tm.make_leq(x, tm.make_number(drev::Number(3)));
    const drev::Symbol *f = tm.make_symbol("f", tm.make_function_type({I}, I));
    drev::TermManager::TermVector fx{x};
    const drev::Term *fle = tm.make_leq(tm.make_uninterpreted_function(f, fx), x);
    // Only p and x have next versions. What q counts as depends on the row: where the transition
    // mentions it, it is an input; where it occurs in init alone, it is unknown.
    ModelManager::StateVarMap sv;
    sv[p] = pn;
    sv[x] = xn;
    struct {
        const drev::Term *init, *trans, *prop;
        // Compared exactly in the rows without an error: 1 for the purely Boolean system, 2 for
        // integer constraints, and 6 once f(x) adds 4 to that 2. Rows with an error never reach
        // the comparison.
        unsigned features;
        const char *error;
    } cases[] = {
        {tm.make_not(p), tm.make_iff(pn, p), p, 1, nullptr},
        {le, tm.make_equal(xn, in), le, 2, nullptr},
        {le, tm.make_equal(xn, x), fle, 6, nullptr},
        {le, tm.make_equal(xn, x), nullptr, 2, nullptr},
        {tm.make_equal(tm.make_term_ite(p, x, in), x), tm.get_true_term(), p, 0, "init contains Term-ITEs"},
        {le, tm.make_equal(xn, in), tm.make_leq(in, x), 0, "init and properties can't contain inputs"},
        {tm.make_leq(xn, x), tm.make_equal(xn, x), le, 0, "init and properties can't contain nexts"},
        {tm.make_and(le, q), tm.make_equal(xn, x), le, 0, "unknown variable in init or properties"},
        {p, tm.make_iff(pn, q), q, 0, "init and properties can't contain inputs"},
    };
    for (const auto &c : cases) {
        // A new manager for each row keeps one preprocessing from affecting the next, while the
        // shared term manager lets all rows use the same terms.
        SmtModelManager mm(&tm);
        ModelManager::PropertyList props;
        // A null property leaves the list empty, which preprocess must accept.
        if (c.prop) props.emplace_back(c.prop, 0);
        if (c.error) {
            try {
                mm.preprocess(sv, c.init, c.trans, props);
                ADD_FAILURE() << "no error, expected " << c.error;
            } catch (const ModelManager::error &e) {
                EXPECT_EQ(e.message(), c.error);
            }
            continue;
        }
        mm.preprocess(sv, c.init, c.trans, props);
        EXPECT_EQ(mm.get_features(), c.features) << tm.term_to_string(c.trans);
        EXPECT_EQ(mm.is_boolean(), c.features == 1);
    }
    // Theory model: next-state versions of literals, the input term, names
    // of the new state variables.
    SmtModelManager mm(&tm);
    mm.preprocess(sv, le, tm.make_equal(xn, in), {{le, 0}});
    EXPECT_TRUE(mm.is_input_term(in));
    EXPECT_TRUE(mm.is_state_formula(tm.make_leq(x, in), true));
    EXPECT_FALSE(mm.is_state_formula(tm.make_leq(x, in), false));
    AigLiteral l = mm.to_aig(le);
    // Negation carries over to the next-state literal: the next of NOT (x <= 3) is the negation of
    // x.next <= 3, so the checks negate nl before mapping it back.
    AigLiteral nl = mm.get_next(drev::aig_not(l));
    EXPECT_EQ(mm.to_term(drev::aig_not(nl)), tm.make_leq(xn, tm.make_number(drev::Number(3))));
    EXPECT_EQ(mm.get_next(drev::aig_not(l)), nl) << "kept";
    EXPECT_EQ(mm.get_cur(drev::aig_not(nl)), l);
    // The second variable is numbered 3, not 2, and the next version of a variable reuses its
    // number with a suffix.
    AigLiteral v1 = mm.new_state_var(), v3 = mm.new_state_var();
    EXPECT_EQ(std::string(mm.to_term(v1)->get_symbol()->get_name()), ".{sv}1");
    EXPECT_EQ(std::string(mm.to_term(mm.get_next(v1))->get_symbol()->get_name()), ".{sv}1.next");
    EXPECT_EQ(std::string(mm.to_term(v3)->get_symbol()->get_name()), ".{sv}3");
    EXPECT_EQ(mm.state_terms.back(), mm.to_term(v3));
}

TEST(Ic3SolverOptions, KindDefaultsUserSettingsAndForcedSettings)
{
    OptionsManager o;
    EXPECT_TRUE(o.get_solver_options(SolverKind::solver).config.theory.euf.enabled);
    // The second argument is a feature mask: with 8 alone EUF is switched off, with 4 it is on,
    // and without a mask it stays on.
    EXPECT_FALSE(o.get_solver_options(SolverKind::solver, 8).config.theory.euf.enabled);
    EXPECT_TRUE(o.get_solver_options(SolverKind::solver, 4).config.theory.euf.enabled);
    EXPECT_FALSE(o.get_solver_options(SolverKind::solver).config.theory.la.split_rat_eq);
    EXPECT_TRUE(o.get_solver_options(SolverKind::qelim).config.model_generation);
    EXPECT_EQ(o.get_solver_options(SolverKind::dualrail).config.dpll.branching_random_frequency, 0.0);
    o.set_option("drevlin-dualrail", "dpll.branching_random_frequency", "0.5");
    // The user's value is accepted here but has no effect for this kind, as the check on d below
    // shows.
    o.set_option("drevlin-dualrail", "dpll.ghost_filtering", "true");
    // Set under the plain "drevlin" name, yet the dual-rail options read below pick it up too.
    o.set_option("drevlin", "reset_frequency", "7");
    const IC3DrevSolverOptions &d = o.get_solver_options(SolverKind::dualrail);
    EXPECT_EQ(d.config.dpll.branching_random_frequency, 0.5) << "a default the user overrides";
    EXPECT_FALSE(d.config.dpll.ghost_filtering) << "a setting the kind forces";
    EXPECT_EQ(d.reset_frequency, 7u);
    // This call refills the record that d refers to, so the dual-rail checks had to come first and
    // d now shows the interpolation settings. Copy the record to keep the options of two kinds at
    // once.
    EXPECT_EQ(&o.get_solver_options(SolverKind::itp), &d) << "one record for every kind";
    EXPECT_TRUE(d.config.interpolation);
    // Setting an unknown key raises nothing at this point; the error comes when the options are
    // next requested.
    o.set_option("drevlin", "no_such_key", "1");
    EXPECT_THROW(o.get_solver_options(SolverKind::solver), drev::Exception);
}

} // namespace
