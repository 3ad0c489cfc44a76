// Unsatisfiable cores from refutations (mode 1) and by lemma lifting through
// an outside extractor (mode 2); z3 judges every core: a subset of the
// assertions that is unsatisfiable by itself.
#include <algorithm>

#include "itp_test_util.h"
#include "smt/proof/unsat_core_store.h"

using namespace itp_test;

namespace {

// Every group that has clauses: the whole clause set is a core.
class AllGroups : public drev::BooleanUnsatCoreExtractor {
public:
    bool extract(const std::vector<std::vector<int>> &clauses, const std::vector<int> &groups,
                 std::vector<int> &result) override
    {
        // Counts requests, so a test can tell a core computed anew from one handed out again.
        calls++;
        seen_clauses = clauses.size();
        // Several clauses may carry the same group, so the set drops repeats and sorts: groups 2,
        // 0, 2, 1 come back as 0, 1, 2.
        std::set<int> all(groups.begin(), groups.end());
        result.assign(all.begin(), all.end());
        return true;
    }
    int calls = 0;
    size_t seen_clauses = 0;
};

// Reports failure and leaves the result untouched, to drive the engine's error path.
class Failing : public drev::BooleanUnsatCoreExtractor {
public:
    bool extract(const std::vector<std::vector<int>> &, const std::vector<int> &, std::vector<int> &) override
    {
        return false;
    }
};

// Compares term pointers, so a formula counts as present only if it is the very term that was
// asserted. An empty core passes, which is why emptiness needs its own check.
bool subset(const std::vector<const Term *> &core, const std::vector<const Term *> &all)
{
    for (const Term *f : core)
        if (std::find(all.begin(), all.end(), f) == all.end()) return false;
    return true;
}

} // namespace

TEST(UnsatCores, ProofBasedCoresOfRandomCnfsAreUnsatisfiableSubsets)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    int unsat = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        Env e({{"unsat_core_generation", "1"}});
        std::vector<const Term *> asserted;
        for (const auto &c : random_3cnf(seed, 12, 70)) {
            asserted.push_back(e.clause(c));
            e.env->assert_formula(asserted.back());
        }
        int r = e.env->solve();
        // A result of 0 means unsatisfiable. Agreement with z3 comes first, since a core says
        // nothing useful if the verdict itself is wrong.
        ASSERT_EQ(r == 0 ? "unsat" : "sat", z3_verdict(&e.tm, asserted));
        // A satisfiable instance has no core to judge, so the seed is skipped and not counted.
        if (r != 0) continue;
        ++unsat;
        std::vector<const Term *> core = e.env->get_unsat_core();
        EXPECT_FALSE(core.empty());
        EXPECT_LE(core.size(), asserted.size());
        EXPECT_TRUE(subset(core, asserted));
        EXPECT_EQ(z3_verdict(&e.tm, core), "unsat");
        EXPECT_EQ(e.env->get_unsat_core(), core) << "a second request gives the same core";
    }
    // Without this bound the test would pass even if no seed reached the core checks; at least 4
    // of the 12 must.
    EXPECT_GT(unsat, 3);
}

TEST(UnsatCores, TheoryScriptsGiveUnsatisfiableCores)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    const char *scripts[] = {
        // QF_UF: a chain of equalities against a disequality, plus noise
        "(declare-sort U 0)(declare-fun a () U)(declare-fun b () U)(declare-fun c () U)(declare-fun f (U) U)"
        "(declare-fun p () Bool)"
        "(assert (= a b))(assert (or p (= b c)))(assert (not p))(assert (not (= (f a) (f c))))(assert (= c c))",
        // QF_LRA
        "(declare-fun x () Real)(declare-fun y () Real)(declare-fun z () Real)"
        "(assert (< x y))(assert (> z 0.0))(assert (< y (- x 1.0)))(assert (or (> z 5.0) (< x 0.0)))",
        // QF_LIA: no integer strictly between
        "(declare-fun i () Int)(declare-fun j () Int)"
        "(assert (> (* 2 i) 3))(assert (< (* 2 i) 5))(assert (> j 100))(assert (or (= j 0) (> i j)))",
    };
    for (const char *text : scripts) {
        SCOPED_TRACE(text);
        Env e({{"unsat_core_generation", "1"}});
        // The parser builds its terms in the manager the solver uses, so the formulas it returns
        // can be asserted directly and compared with the core by pointer.
        drev::SmtLib2Parser reader(&e.tm, false);
        std::istringstream in(text);
        std::vector<const Term *> asserted = reader.read_script(in);
        for (const Term *f : asserted) e.env->assert_formula(f);
        ASSERT_EQ(e.env->solve(), 0);
        std::vector<const Term *> core = e.env->get_unsat_core();
        EXPECT_TRUE(subset(core, asserted));
        // Each script has an assertion the conflict can do without, so returning the full set
        // fails. In the last one, 2i < 5 keeps i at 2 or below while j is above 100, which refutes
        // both j = 0 and i > j; 2i > 3 is spare. The core need not be minimal, just smaller than
        // the input.
        EXPECT_LT(core.size(), asserted.size());
        EXPECT_EQ(z3_verdict(&e.tm, core), "unsat");
    }
}

TEST(UnsatCores, LemmaLiftingHandsEveryFormulasClausesToTheExtractor)
{
    Env e({{"unsat_core_generation", "2"}});
    // The first four clauses rule out all four assignments of variables 1 and 2. The fifth shares
    // no variable with them, so it can appear in the core only because the extractor names its
    // group.
    std::vector<const Term *> asserted = {e.clause({1, 2}), e.clause({-1, 2}), e.clause({1, -2}),
                                          e.clause({-1, -2}), e.clause({3, 4})};
    for (const Term *f : asserted) e.env->assert_formula(f);
    ASSERT_EQ(e.env->solve(), 0);
    // no extractor: this mode has no proof to read
    try {
        // Must throw; reaching the next line means a core was made up without any source for it.
        e.env->get_unsat_core();
        ADD_FAILURE() << "a lemma-lifting core without an extractor";
    } catch (const drev::Exception &ex) {
        EXPECT_STREQ(ex.what(), "no unsatisfiability proof, impossible to compute unsat core");
    }
    AllGroups all;
    e.env->set_unsat_core_extractor(&all);
    // The extractor may be installed after the search and after a failed request. The vector
    // comparison also fixes the order: core formulas come in the order they were asserted.
    EXPECT_EQ(e.env->get_unsat_core(), asserted);
    EXPECT_EQ(all.calls, 1);
    // A lower bound only, as the engine may hand over further clauses besides those of the
    // formulas.
    EXPECT_GE(all.seen_clauses, asserted.size());
    EXPECT_EQ(e.env->get_unsat_core(), asserted);
    EXPECT_EQ(all.calls, 1) << "the core is computed once per answer";
    // Locals die in reverse order, so the extractor goes before the environment; clearing the raw
    // pointer keeps it from dangling meanwhile.
    e.env->set_unsat_core_extractor(nullptr);

    Env f({{"unsat_core_generation", "2"}});
    f.env->assert_formula(f.clause({1}));
    f.env->assert_formula(f.clause({-1}));
    ASSERT_EQ(f.env->solve(), 0);
    // An extractor that is present but fails must give a different message from a missing one.
    Failing failing;
    f.env->set_unsat_core_extractor(&failing);
    try {
        f.env->get_unsat_core();
        ADD_FAILURE() << "a failed extraction reported as a core";
    } catch (const drev::Exception &ex) {
        EXPECT_STREQ(ex.what(), "failure in computing unsat core with external extractor");
    }
    f.env->set_unsat_core_extractor(nullptr);
}

TEST(UnsatCores, AssertingFalseIsAOneFormulaCoreUntilItsLevelIsPopped)
{
    // Mode 2 runs here without an extractor, so the core of a false formula has to be found
    // without asking for one.
    for (const char *mode : {"1", "2"}) {
        SCOPED_TRACE(mode);
        Env e({{"unsat_core_generation", mode}});
        const Term *x = e.var("x"), *y = e.var("y");
        e.env->assert_formula(x);
        e.env->push_backtrack_point();
        e.env->assert_formula(y);
        const Term *bad = e.tm.make_and(x, e.tm.make_not(x)); // folds to false
        e.env->assert_formula(bad);
        // Asserted after the contradiction on the same level; it must not join the core.
        e.env->assert_formula(e.tm.make_or(x, y));
        ASSERT_EQ(e.env->solve(), 0);
        EXPECT_EQ(e.env->get_unsat_core(), std::vector<const Term *>{bad});
        // Drops y, the false formula and the disjunction. The x below the level stays, so the next
        // search answers 1, satisfiable.
        e.env->pop_backtrack_point();
        ASSERT_EQ(e.env->solve(), 1);
        // After a satisfiable answer there is no core, and the one from the popped level must not
        // come back.
        EXPECT_THROW(e.env->get_unsat_core(), drev::Exception);
        e.env->assert_formula(e.tm.get_false_term());
        ASSERT_EQ(e.env->solve(), 0);
        EXPECT_EQ(e.env->get_unsat_core(), std::vector<const Term *>{e.tm.get_false_term()});
    }
}

// Run under ASan/LSan in the sanitizer build: every level's clause records
// and proof nodes go with its pop.
TEST(UnsatCores, PushPopLoopKeepsCoresExact)
{
    Env e({{"unsat_core_generation", "1"}});
    const Term *base = e.clause({1, 2});
    e.env->assert_formula(base);
    for (int round = 0; round < 40; ++round) {
        e.env->push_backtrack_point();
        // The second literal changes with the round, from 4 in round 0 to 43 in round 39, so new
        // terms keep arriving while old levels go.
        const Term *n1 = e.clause({-1}), *n2 = e.clause({-2}), *noise = e.clause({3, 4 + round});
        e.env->assert_formula(noise);
        e.env->assert_formula(n1);
        // Odd rounds contradict the base clause by denying both its literals. Even rounds leave
        // the second one free, so satisfiable and unsatisfiable answers alternate on one
        // environment.
        if (round % 2) e.env->assert_formula(n2);
        int r = e.env->solve();
        if (round % 2) {
            ASSERT_EQ(r, 0);
            std::vector<const Term *> core = e.env->get_unsat_core();
            // An exact match is possible because the noise clause shares no variable with the
            // other three, and all three are needed for the conflict.
            EXPECT_EQ(core, (std::vector<const Term *>{base, n1, n2})) << round;
        } else {
            ASSERT_EQ(r, 1);
        }
        // Without this pop the second unit clause of an odd round would make the following even
        // round unsatisfiable.
        e.env->pop_backtrack_point();
    }
}

#include "smt/api/drev.h"

namespace {

// The "all groups" extractor of the C interface: the result array comes
// filled with each clause's group; keeping it whole names every group.
int all_groups(int *, int *, size_t *, void *calls)
{
    // The last argument is the caller's own pointer, passed through unchanged; here it is a
    // counter.
    ++*static_cast<int *>(calls);
    return 0;
}

} // namespace

TEST(UnsatCores, CInterfaceExtractorOverEveryGroupGivesEveryFormulaWithClauses)
{
    drev_config cfg = drev_create_config();
    // Options go into the configuration before the environment is created from it.
    ASSERT_EQ(drev_set_option(cfg, "unsat_core_generation", "2"), 0);
    drev_env e = drev_create_env(cfg);
    auto var = [&](const char *name) { return drev_make_constant(e, drev_declare_function(e, name, drev_get_bool_type(e))); };
    drev_term a = var("a"), b = var("b"), c = var("c");
    // With b false, the first two formulas demand both a and its negation. The fourth takes no
    // part in that conflict but is still expected, since the callback keeps its group.
    std::vector<drev_term> formulas = {drev_make_or(e, a, b), drev_make_or(e, drev_make_not(e, a), b),
                                       drev_make_not(e, b), drev_make_or(e, c, a)};
    for (drev_term f : formulas) ASSERT_EQ(drev_assert_formula(e, f), 0);
    ASSERT_EQ(drev_solve(e), DREV_UNSAT);
    int calls = 0;
    size_t n = 0;
    drev_term *core = drev_get_unsat_core_with_extractor(e, &n, all_groups, &calls);
    ASSERT_NE(core, nullptr) << drev_last_error_message(e);
    EXPECT_EQ(calls, 1);
    // Stops here on a mismatch, as the loop below indexes both arrays up to n.
    ASSERT_EQ(n, formulas.size());
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(core[i].impl, formulas[i].impl) << i;
    // The returned array belongs to the caller and is released through the library's own function.
    drev_free(core);
    drev_destroy_env(e);
    drev_destroy_config(cfg);
}

// A core belongs to one answer: a later search (after more assertions, or
// under other assumptions) has its own, which the engine must compute
// anew. A core once asked for used to be handed out again for every later
// answer until a pop, naming formulas that are satisfiable together.
TEST(UnsatCores, EachAnswerHasItsOwnCore)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    struct Case {
        const char *name;
        // the assumption of the first search, the formulas asserted after
        // it, the assumption of the second search (none: a plain search)
        const char *first, *added, *second;
    };
    const Case cases[] = {
        {"assertions after a search under assumptions", "p", "(assert (> x 3))(assert (< x 2))", nullptr},
        {"other assumptions, nothing asserted", "p", "", "q"},
    };
    for (const char *mode : {"1", "2"}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", mode " + mode);
            Env e({{"unsat_core_generation", mode}});
            AllGroups every;
            if (std::string(mode) == "2") e.env->set_unsat_core_extractor(&every);
            // One parser serves all later reads, so p, q and x stay declared between them.
            drev::SmtLib2Parser reader(&e.tm, false);
            std::istringstream decls("(declare-fun p () Bool)(declare-fun q () Bool)(declare-fun x () Int)");
            reader.read_script(decls);
            auto read = [&](const std::string &text) {
                std::istringstream in(text);
                return reader.read_script(in);
            };
            // p and q each contradict a pair of the formulas, which hold
            // together where neither is assumed
            std::vector<const Term *> asserted = read("(assert (=> p (> x 0)))(assert (=> p (< x 0)))"
                                                      "(assert (=> q (> x 5)))(assert (=> q (< x 3)))");
            for (const Term *f : asserted) e.env->assert_formula(f);
            // Wraps the name in an assertion just to get its term; nothing is asserted in the
            // solver.
            auto atom = [&](const char *name) { return read(std::string("(assert ") + name + ")").at(0); };
            auto solve = [&](const char *assumed) {
                if (!assumed) return e.env->solve();
                return e.env->solve_with_assumptions({reinterpret_cast<uintptr_t>(atom(assumed))});
            };
            ASSERT_EQ(solve(c.first), 0);
            // The request matters as much as the check: it makes the engine produce a core for the
            // first answer, which the second must not reuse.
            EXPECT_FALSE(e.env->get_unsat_core().empty());
            for (const Term *f : read(c.added)) {
                asserted.push_back(f);
                e.env->assert_formula(f);
            }
            ASSERT_EQ(solve(c.second), 0);
            std::vector<const Term *> core = e.env->get_unsat_core();
            // The assumption is not an asserted formula, so it must not be listed in the core.
            EXPECT_TRUE(subset(core, asserted));
            std::vector<const Term *> judged = core;
            // The core conflicts only together with the assumption, so z3 gets both. The first
            // answer's pair, p implies x > 0 and p implies x < 0, would be satisfiable beside q by
            // making p false, which exposes a reused core.
            if (c.second) judged.push_back(atom(c.second));
            EXPECT_EQ(z3_verdict(&e.tm, judged), "unsat") << "a core of the first answer handed out again";
            e.env->set_unsat_core_extractor(nullptr);
        }
    }
}
