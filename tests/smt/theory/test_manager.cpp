// The theory manager and the cardinality checker driven directly: lemma ids,
// disabled theories, model values, dump files, and the rounding-mode sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "bench/smtlib/smt_session.h"
#include "smt/euf/euf_solver_interface.h"
#include "smt/theory/cardinality_checker.h"
#include "smt/theory/interface_eq.h"
#include "smt/parsers/smtlib2_parser.h"
#include "smt/theory/model_computer.h"
#include "theory_test_util.h"

using namespace drev;
using namespace theory_test;

namespace {

struct Fixture {
    TermManager tm;
    Configuration config;
    const Type *u = tm.get_simple_type("U");
    const Term *c(const std::string &n, const Type *t = nullptr)
    {
        return tm.make_constant(tm.make_symbol(n, t ? t : u));
    }
    // every theory off but EUF when `euf` holds
    void only(bool euf)
    {
        config.theory.euf.enabled = euf;
        config.theory.la.enabled = config.theory.bv.enabled = false;
        config.theory.fp.enabled = config.theory.arr.enabled = false;
    }
    const Term *app(const std::string &f, const Term *x)
    {
        const Symbol *s = tm.make_symbol(f, tm.make_function_type({u}, u));
        TermManager::TermVector args{x};
        return tm.make_uninterpreted_function(s, args);
    }
};

// Gives every term the same model value.
class ConstantModel : public TheorySolver {
public:
    ConstantModel(TermManager *tm, const Term *v) : TheorySolver(tm), v_(v) {}
    const char *get_name() const override { return "constant"; }
    const Term *get_model_value(const Term *) override { return v_; }

private:
    const Term *v_;
};

} // namespace

// Looking an interface equality up finds exactly the term that making it
// gives, in either order of its sides, and builds nothing: before the
// equality is made the lookup answers null (a trivial one its constant) and
// the term table keeps its size.
TEST(InterfaceEquality, LookupFindsWhatMakingGivesAndBuildsNothing)
{
    Fixture f;
    const Type *i = f.tm.get_int_type(), *r = f.tm.get_real_type();
    const Type *a = f.tm.make_array_type(i, i);
    const Term *x = f.c("x", i), *y = f.c("y", i), *q = f.c("q", r), *u1 = f.c("u1"), *u2 = f.c("u2");
    const Term *m = f.c("m", a), *n = f.c("n", a), *three = f.tm.make_number(Number(3));
    const Term *half = f.tm.make_number(Number(1, 2)), *fx = f.app("g", u1);
    const struct {
        const Term *lhs, *rhs;
        const char *what;
    } cases[] = {
        {x, y, "two integers"},      {y, x, "the same, turned"},   {x, q, "integer and real"},
        {three, x, "numeral first"}, {q, half, "real and numeral"}, {u1, u2, "uninterpreted sort"},
        {fx, u1, "application"},     {m, n, "arrays"},             {x, x, "one term"},
        {three, half, "two numerals"},
    };
    for (const auto &c : cases) {
        const uint64_t size = f.tm.get_term_table()->size();
        const Term *found = find_interface_equality(&f.tm, c.lhs, c.rhs);
        EXPECT_EQ(f.tm.get_term_table()->size(), size) << c.what;
        const Term *made = make_interface_equality(&f.tm, c.lhs, c.rhs);
        const bool trivial = made == f.tm.get_true_term() || made == f.tm.get_false_term();
        if (trivial) {
            EXPECT_EQ(found, made) << c.what;
        } else if (c.lhs != y) { // the turned pair was made by the case before
            EXPECT_EQ(found, nullptr) << c.what;
        }
        EXPECT_EQ(find_interface_equality(&f.tm, c.lhs, c.rhs), made) << c.what;
        EXPECT_EQ(find_interface_equality(&f.tm, c.rhs, c.lhs), made) << c.what;
    }
}

TEST(TheoryManager, SolvesThroughTheEngineAndReportsStatistics)
{
    Fixture f;
    const Term *a = f.c("a"), *b = f.c("b");
    const Term *fa = f.app("f", a), *fb = f.app("f", b);
    f.config.model_generation = true;
    SmtSession s(&f.tm, f.config);
    EXPECT_FALSE(s.solve({f.tm.make_equal(a, b), f.tm.make_not(f.tm.make_equal(fa, fb))}));
    EXPECT_TRUE(s.solve({f.tm.make_or(f.tm.make_equal(a, b), f.tm.make_equal(fa, fb))}));
    // a term that no solver knows is its own value
    const Term *loose = f.c("loose");
    EXPECT_EQ(s.manager()->get_model_value(loose), loose);
    auto stats = s.manager()->get_statistics();
    // the combination section, then one per enabled solver, EUF first
    ASSERT_GE(stats.size(), 2u);
    EXPECT_EQ(stats[0].second[0].first, "necessary interface equalities");
    EXPECT_EQ(stats[1].first, "euf");
    EXPECT_EQ(stats[1].second.size(), 5u + 7u);
}

TEST(TheoryManager, WithEveryTheoryDisabledAtomsStayBoolean)
{
    Fixture f;
    f.config.theory.euf.enabled = false;
    f.config.theory.la.enabled = false;
    f.config.theory.bv.enabled = false;
    f.config.theory.fp.enabled = false;
    f.config.theory.arr.enabled = false;
    const Term *a = f.c("a"), *b = f.c("b");
    SmtSession s(&f.tm, f.config);
    // without EUF an equality and its negation are independent atoms only
    // when they are different terms; here the same atom makes it unsat
    EXPECT_FALSE(s.solve({f.tm.make_equal(a, b), f.tm.make_not(f.tm.make_equal(a, b))}));
    const Term *fa = f.app("f", a), *fb = f.app("f", b);
    EXPECT_TRUE(s.solve({f.tm.make_equal(a, b), f.tm.make_not(f.tm.make_equal(fa, fb))}));
    EXPECT_EQ(s.manager()->get_statistics().size(), 1u);
}

TEST(TheoryManager, DynamicAckermannLemmaAndItsRetraction)
{
    Fixture f;
    f.config.theory.euf.dyn_ack = 2;
    EufSolverInterface euf(f.config.theory.euf, &f.tm);
    const Term *x = f.c("x"), *y = f.c("y");
    const Term *fx = f.app("f", x), *fy = f.app("f", y);
    const Term *eq = f.tm.make_equal(x, y), *feq = f.tm.make_equal(fx, fy);
    euf.tell_atom(eq);
    euf.tell_atom(feq);
    euf.new_decision_level();
    euf.assume_literal(make_tlit(eq, false));
    euf.assume_literal(make_tlit(feq, true));
    EXPECT_FALSE(euf.check(true));
    ASSERT_TRUE(euf.has_lemma());
    std::vector<TLit> clause;
    TheoryLemmaInfo info = euf.get_next_lemma(clause);
    EXPECT_EQ(info.flags, 2);
    // [not (x = y), f(x) = f(y)]
    ASSERT_EQ(clause.size(), 2u);
    EXPECT_EQ(clause[0], make_tlit(eq, true));
    EXPECT_EQ(clause[1], make_tlit(feq, false));
    auto st = euf.get_statistics();
    ASSERT_EQ(st.size(), 9u);
    EXPECT_EQ(st[7].second, "1");
    euf.retract_lemma(info.handle);
    EXPECT_EQ(euf.get_statistics()[8].second, "1");
    euf.backtrack(0);
}

TEST(CardinalityChecker, RoundingModeClassesGetTheFiveModes)
{
    Fixture f;
    const Type *rm = f.tm.get_fp_rounding_type();
    euf::Solver g(&f.tm);
    CardinalityChecker checker(&g);
    std::vector<const Term *> values;
    checker.enumerate_values(rm, 5, values);
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(std::set<const Term *>(values.begin(), values.end()).size(), 5u);
    // six pairwise different rounding-mode classes, all given one model
    // value by another theory: merging them fails, so clauses are made
    std::vector<const Term *> r;
    for (int i = 0; i < 6; ++i) r.push_back(f.c("r" + std::to_string(i), rm));
    ConstantModel model(&f.tm, values[0]);
    checker.add_solver(&model);
    for (int i = 0; i < 6; ++i)
        for (int j = i + 1; j < 6; ++j) {
            const Term *e = make_interface_equality(&f.tm, r[size_t(i)], r[size_t(j)]);
            g.add_term(e);
            g.assert_atom(e, false);
        }
    g.set_retell_mode(true);
    EXPECT_TRUE(checker.check());
    EXPECT_TRUE(g.is_consistent());
    EXPECT_TRUE(g.retell_mode());
    int lemmas = 0;
    while (checker.has_lemma()) {
        std::vector<TLit> clause;
        TheoryLemmaInfo info = checker.get_next_lemma(clause);
        EXPECT_EQ(info.flags, 3);
        EXPECT_EQ(clause.size(), 5u); // never an empty, spuriously false clause
        ++lemmas;
    }
    EXPECT_EQ(lemmas, 6);
    // a second check adds nothing for terms already forced
    EXPECT_FALSE(checker.check());
    EXPECT_THROW(checker.get_interpolant(), CardinalityChecker::error);
}

TEST(TheoryManager, LemmaDumpsHaveTheirOwnNamesAndNeverOverwrite)
{
    const auto tmp = temp_dir();
    const std::string dir = tmp.path();
    char *here = getcwd(nullptr, 0);
    const std::string cwd = here;
    std::free(here);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    {
        Fixture f;
        f.config.debug.dump_theory_lemmas = true;
        const Term *a = f.c("a"), *b = f.c("b");
        const Term *fa = f.app("f", a), *fb = f.app("f", b);
        SmtSession s1(&f.tm, f.config), s2(&f.tm, f.config);
        EXPECT_FALSE(s1.solve({f.tm.make_equal(a, b), f.tm.make_not(f.tm.make_equal(fa, fb))}));
        std::string next = s1.manager()->next_dump_name();
        // a file already there under the next name is left alone
        std::ofstream(next) << "keep";
        EXPECT_FALSE(s2.solve({f.tm.make_equal(a, b), f.tm.make_not(f.tm.make_equal(fa, fb))}));
        EXPECT_NE(s2.manager()->next_dump_name().substr(0, 12), "");
        EXPECT_NE(s1.manager()->next_dump_name(), s2.manager()->next_dump_name());
        std::ifstream kept(next);
        std::string text;
        kept >> text;
        EXPECT_EQ(text, "keep");
        EXPECT_EQ(next.find("tlemma_" + std::to_string(getpid()) + "_"), 0u);
    }
    auto files = files_with_prefix(dir, "tlemma_");
    EXPECT_GE(files.size(), 3u);
    for (const std::string &p : files) {
        if (std::ifstream(p).peek() != 'k') {
            EXPECT_EQ(answer(dir, {"z3", p}), "unsat") << p;
        }
    }
    ASSERT_EQ(chdir(cwd.c_str()), 0);
}

TEST(ModelComputer, ArraySolverFlagComesBackAndDefaults)
{
    Fixture f;
    f.config.model_generation = true;
    SmtSession s(&f.tm, f.config);
    EXPECT_TRUE(s.solve({f.tm.make_equal(f.c("a"), f.c("b"))}));
    TManagerModelComputer *mc = s.manager()->model_computer();
    bool before = s.manager()->is_enabled(TheoryManager::ARR);
    EXPECT_EQ(mc->get_value(f.c("a")), s.manager()->get_model_value(f.c("a")));
    EXPECT_EQ(s.manager()->is_enabled(TheoryManager::ARR), before);
    EXPECT_EQ(mc->get_value_level(f.c("a")), -1);
    const Type *arr = f.tm.make_array_type(f.tm.get_int_type(), f.tm.make_bv_type(8));
    const Term *d = mc->default_array_value(arr);
    EXPECT_EQ(d->get_arg(0), f.tm.make_bv_number(Number(0L), 8));
}

TEST(TheoryCombination, UfAndLinearArithmeticMeetThroughInterfaceEqualities)
{
    const std::string decls = "(set-logic QF_UFLRA)(declare-fun f (Real) Real)(declare-fun x () Real)"
                              "(declare-fun y () Real)";
    struct Case {
        const char *assertions;
        bool sat;
    };
    const Case cases[] = {
        // unsat only through the interface equality x = y
        {"(assert (not (= (f x) (f y))))(assert (<= x y))(assert (<= y x))", false},
        {"(assert (= (- (f x) (f y)) 1.0))(assert (= x y))", false},
        {"(assert (not (= (f x) (f y))))(assert (<= x y))", true},
        {"(assert (= (f x) (+ (f y) 1.0)))(assert (<= x y))(assert (< y (+ x 1.0)))", true},
    };
    const auto tmp = temp_dir();
    const std::string dir = tmp.path();
    for (const Case &c : cases) {
        TermManager tm;
        Configuration config;
        config.model_generation = true;
        SmtLib2Parser reader(&tm, false);
        std::istringstream in(decls + c.assertions);
        std::vector<const Term *> assertions = reader.read_script(in);
        SmtSession s(&tm, config);
        bool sat = s.solve(assertions);
        if (!s.manager()->is_enabled(TheoryManager::LA)) GTEST_SKIP() << "no arithmetic solver in this build";
        EXPECT_EQ(sat, c.sat) << c.assertions;
        std::ofstream(dir + "/case.smt2") << decls << c.assertions << "(check-sat)\n";
        EXPECT_EQ(answer(dir, {"z3", dir + "/case.smt2"}), c.sat ? "sat" : "unsat") << c.assertions;
    }
}

namespace {

// Atoms registered, some of them in a push and popped, then more: the
// interface terms must be those of a fresh manager that registered only the
// atoms still in force, in the same order.
struct PoppedAtoms {
    // atoms kept, atoms registered in a push and popped, atoms after the pop
    const char *kept, *popped, *after;
};

void check_interface_terms_after_pops(const std::string &decls, const std::vector<PoppedAtoms> &cases,
                                      bool model_generation)
{
    auto atoms = [&](TermManager &tm, const std::string &text) {
        SmtLib2Parser reader(&tm, false);
        std::string script = decls;
        for (size_t p = 0; (p = text.find("(", p)) != std::string::npos;) {
            // one top-level atom per parenthesised group
            int depth = 0;
            size_t q = p;
            do depth += text[q] == '(' ? 1 : text[q] == ')' ? -1 : 0;
            while (depth > 0 && ++q < text.size());
            script += "(assert " + text.substr(p, q - p + 1) + ")";
            p = q + 1;
        }
        std::istringstream in(script);
        return reader.read_script(in);
    };
    auto texts = [](TermManager &tm, const TheoryManager &m) {
        std::vector<std::string> out;
        for (const Term *t : m.interface_terms()) out.push_back(tm.term_to_string(t));
        std::sort(out.begin(), out.end());
        return out;
    };
    for (const PoppedAtoms &c : cases) {
        TermManager tm;
        Configuration config;
        config.model_generation = model_generation;
        SmtSession s(&tm, config);
        s.solve({}); // builds the engine and the manager
        if (!s.manager()->is_enabled(TheoryManager::LA)) GTEST_SKIP() << "no arithmetic solver in this build";
        int v;
        for (const Term *a : atoms(tm, c.kept)) s.engine()->var_for_term(a, v);
        s.engine()->push();
        for (const Term *a : atoms(tm, c.popped)) s.engine()->var_for_term(a, v);
        s.engine()->pop();
        for (const Term *a : atoms(tm, c.after)) s.engine()->var_for_term(a, v);

        TermManager tm2;
        Configuration config2;
        config2.model_generation = model_generation;
        SmtSession fresh(&tm2, config2);
        fresh.solve({});
        for (const Term *a : atoms(tm2, c.kept)) fresh.engine()->var_for_term(a, v);
        for (const Term *a : atoms(tm2, c.after)) fresh.engine()->var_for_term(a, v);
        std::vector<std::string> expected = texts(tm2, *fresh.manager());
        EXPECT_FALSE(expected.empty()) << c.kept << " | " << c.after;
        EXPECT_EQ(texts(tm, *s.manager()), expected) << c.kept << " | " << c.popped << " | " << c.after;
    }
}

} // namespace

// A collection does not walk again a term that an earlier one walked, as
// long as that walk's records stand: a walk remembered past the pop that
// undid it would leave out the shared subterms' interface terms.
TEST(TheoryCombination, InterfaceTermsAfterPopsAreThoseOfTheAtomsInForce)
{
    check_interface_terms_after_pops(
        "(set-logic QF_UFLRA)(declare-fun f (Real) Real)(declare-fun g (Real Real) Real)"
        "(declare-fun x () Real)(declare-fun y () Real)(declare-fun z () Real)",
        {
            {"", "(= (f (+ x 1.0)) y)", "(<= (f (+ x 1.0)) 2.0)"},
            {"(<= x 0.0)", "(= (g (f x) (+ y z)) z)", "(= (f (g (f x) (+ y z))) 1.0)"},
            {"(= (f y) z)", "(<= (+ (f (f y)) (g x y)) 0.0)(= (f (f y)) x)", "(< (g x y) (f (f y)))(= (f z) (g z z))"},
            {"(= (g x (f y)) 1.0)", "(= (f (g x (f y))) (g x (f y)))", "(<= (f (g x (f y))) (+ x y))"},
        },
        false);
}

// With a model wanted, the array solver shares the reads it is told of and
// their indices through the model computer while the atom is registered,
// an index that is an interface term already among them. Those records were
// undone with the atom registered before (outside the scope, for the first
// atom of a push), so a read stayed an interface term after the pop; and
// undoing the record of an index shared again took it from the interface
// terms although the kept atom still made it one (arithmetic then left
// f(x) < f(y) beside x = y unseen: sat where z3 answers unsat).
TEST(TheoryCombination, TermsSharedWhileAtomsAreToldGoWithTheirAtoms)
{
    check_interface_terms_after_pops(
        "(set-logic QF_AUFLIA)(declare-fun f (Int) Int)(declare-fun x () Int)(declare-fun y () Int)"
        "(declare-fun b () (Array Int Int))(declare-fun c () (Array Int Int))",
        {
            {"(<= (+ (f x) 1) (f y))", "(= (select b (f y)) 4)(= (select b (f x)) 3)", "(<= x y)"},
            {"(<= (+ (f x) 1) (f y))", "(= (select b (f x)) 3)", ""},
            {"(<= (select b x) 2)", "(= (select b x) (select c (f x)))(<= (f y) 0)", "(= (select c (f y)) 1)"},
            {"", "(= (select b (+ x 1)) (f y))", "(<= (+ x 1) (select c y))"},
        },
        true);
}

namespace {

// A theory solver driven by a script, at a position of the manager: it wants
// the assignments of the atoms over `owned` predicates and is told of those
// over `seen` ones without wanting theirs; once `trigger` is assumed it
// implies `target` (explained by `trigger`); with `refuse` it answers false
// to every equality another solver hands it, its conflict being the first
// refused equality's explanation, and its own check finds nothing.
class Scripted : public TheorySolver {
public:
    Scripted(TermManager *tm, std::vector<std::string> owned, std::vector<std::string> seen)
        : TheorySolver(tm), owned_(std::move(owned)), seen_(std::move(seen))
    {
    }
    ~Scripted() override { drop_refused(); }
    const char *get_name() const override { return "scripted"; }
    std::pair<bool, bool> tell_atom(const Term *a) override
    {
        const std::string name = a->get_symbol()->get_name();
        if (std::count(owned_.begin(), owned_.end(), name)) return {true, true};
        if (std::count(seen_.begin(), seen_.end(), name)) return {true, false};
        return {false, false};
    }
    void retract_atom(const Term *) override {}
    void new_decision_level() override { marks_.push_back(trail_.size()); }
    void backtrack(unsigned level) override
    {
        if (level < marks_.size()) {
            trail_.resize(marks_[level]);
            marks_.resize(level);
        }
        implied_ = false;
        drop_refused();
    }
    bool assume_literal(TLit l) override
    {
        trail_.push_back(l);
        return true;
    }
    bool assume_theory_eq(const TheoryEq &e) override
    {
        if (!refuse) return true;
        if (refusals_out) ++*refusals_out;
        if (!refused_) refused_ = e.clone();
        return false;
    }
    TLit get_next_implied() override
    {
        if (implied_ || trigger == tlit_Undef || !std::count(trail_.begin(), trail_.end(), trigger)) return tlit_Undef;
        implied_ = true;
        return target;
    }
    bool get_explanation(TLit l, bool, std::vector<TLit> &out) override
    {
        if (l != target) return false;
        out = {trigger};
        return true;
    }
    // the refused equality explained by its sender, now that it holds
    void get_conflict(std::vector<TLit> &out) override
    {
        out.clear();
        if (refused_) refused_->explain(out);
    }
    bool is_alien_term(const Term *) override { return true; }
    void build_abstract_model() override {}
    bool model_values_equal(const Term *, const Term *) override { return true; }

    TLit trigger = tlit_Undef, target = tlit_Undef;
    bool refuse = false;
    int *refusals_out = nullptr;

private:
    void drop_refused()
    {
        if (refused_) TheoryEq::destroy(refused_);
        refused_ = nullptr;
    }

    std::vector<std::string> owned_, seen_;
    std::vector<TLit> trail_;
    TheoryEq *refused_ = nullptr;
    std::vector<size_t> marks_;
    bool implied_ = false;
};

const Term *pred(Fixture &f, const std::string &name, const Term *x)
{
    const Symbol *s = f.tm.make_symbol(name, f.tm.make_function_type({f.u}, f.tm.get_bool_type()));
    TermManager::TermVector args{x};
    return f.tm.make_term(s, args);
}

// Solves the assertions with the scripted solver installed at the FP
// position (as SmtSession does, with the solver put in before the first atom).
bool solve_with(Fixture &f, Scripted *t, const std::vector<const Term *> &assertions)
{
    DpllSolver engine(f.config.dpll, &f.tm);
    TheoryManager manager(f.config.theory, &f.tm, &engine);
    manager.install_solver(TheoryManager::FP, t);
    engine.set_theory_manager(&manager);
    bool sat;
    {
        DpllClauseSink sink(&f.tm, &engine, false);
        TseitinCNFGenerator<DpllClauseSink> cnf(&f.tm, &sink);
        for (const Term *a : assertions) cnf.convert(a);
        sat = engine.solve_no_assumptions();
    }
    engine.set_theory_manager(nullptr);
    return sat;
}

} // namespace

// A theory implies a literal whose variable the engine already assigned
// false, and the theory never hears of that assignment (it does not want it):
// the implication and the assignment conflict. Passing over the literal kept
// the engine at a model the theory rejects.
TEST(TheoryManager, ImpliedLiteralFoundFalseIsAConflict)
{
    struct Case {
        const char *name;
        bool p_true, q_true, sat;
    };
    const Case cases[] = {
        {"P implies Q, Q false", true, false, false},
        {"P implies Q, Q true", true, true, true},
        {"P false, Q false", false, false, true},
    };
    for (const Case &c : cases) {
        Fixture f;
        f.only(false);
        const Term *a = f.c("a");
        const Term *p = pred(f, "P", a), *q = pred(f, "Q", a);
        auto *t = new Scripted(&f.tm, {"P"}, {"Q"});
        t->trigger = make_tlit(p, false);
        t->target = make_tlit(q, false);
        EXPECT_EQ(solve_with(f, t, {c.p_true ? p : f.tm.make_not(p), c.q_true ? q : f.tm.make_not(q)}), c.sat)
            << c.name;
    }
}

// Congruence makes f(a) = f(b) from a = b; the equality solver hands it on,
// and a solver refuses it. The refusal is the refusing solver's conflict,
// even though its own check finds nothing and the sender drops the answer.
TEST(TheoryManager, RefusedEqualityIsTheRefusingSolversConflict)
{
    Fixture f;
    f.only(true);
    f.config.theory.eq_propagation = true;
    const Term *a = f.c("a"), *b = f.c("b");
    const Term *fa = f.app("f", a), *fb = f.app("f", b);
    const Term *r = pred(f, "R", fa), *rb = pred(f, "R", fb);
    auto *t = new Scripted(&f.tm, {}, {});
    t->refuse = true;
    int refusals = 0;
    t->refusals_out = &refusals;
    EXPECT_FALSE(solve_with(f, t, {f.tm.make_equal(a, b), r, rb}));
    EXPECT_GT(refusals, 0);
}

// An integer equality that the equality solver shares with arithmetic (its
// sides sit under a function) is decided as the simplex values have it:
// positive when the values meet it, negated when they do not. Deciding it
// against the values makes the simplex move one side, a repair or a conflict
// per such decision, as for the index equalities of read-over-write lemmas.
TEST(TheoryManager, SharedIntegerEqualityTakesTheSignOfTheValues)
{
    const struct {
        long x, y;
        int phase;
    } cases[] = {{3, 3, 1}, {3, 5, -1}, {-2, 7, -1}, {0, 0, 1}};
    for (const auto &c : cases) {
        Fixture f;
        const Type *i = f.tm.get_int_type();
        const Term *x = f.c("x", i), *y = f.c("y", i);
        const Symbol *g = f.tm.make_symbol("g", f.tm.make_function_type({i}, i));
        TermManager::TermVector gx{x}, gy{y};
        const Term *eq = f.tm.make_equal(x, y);
        const Term *gxy = f.tm.make_equal(f.tm.make_uninterpreted_function(g, gx), f.tm.make_uninterpreted_function(g, gy));
        const Term *p = f.tm.make_constant(f.tm.make_symbol("p", f.tm.get_bool_type()));
        auto pin = [&](const Term *v, long n) { return f.tm.make_equal(v, f.tm.make_number(Number(n))); };
        SmtSession s(&f.tm, f.config);
        // the equality stays open: p or a disjunction with it satisfies all
        ASSERT_TRUE(s.solve({pin(x, c.x), pin(y, c.y), f.tm.make_or(eq, p), f.tm.make_or(gxy, p)}));
        const int v = s.engine()->var_of_term(eq);
        ASSERT_GE(v, 0) << c.x << " " << c.y;
        EXPECT_EQ(s.manager()->suggest_phase(v), c.phase) << "x = " << c.x << ", y = " << c.y;
    }
}
