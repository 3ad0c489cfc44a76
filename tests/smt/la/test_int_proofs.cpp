// Proofs of the integer layer, with proof generation on: every conflict proof
// is read by an independent checker (combinations recomputed exactly, leaves
// the conflict's own constraints, tightening leaves judged by z3), every
// conflict is unsat under z3, and every branch-and-bound lemma carries a proof
// naming exactly its clause, which z3 finds valid.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>

#include "int_layer_capture.h"
#include "int_proof_checker.h"

using namespace drev;

namespace {

struct IntProofs : AdaptorFixture {
    std::optional<laz_test::IntLayerCapture> capture;
    laz::IntSolver *&layer = laz_test::IntLayerCapture::layer;

    void SetUp() override
    {
        if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
        int_numerals = true;
        cfg.proof_generation = true;
        capture.emplace();
        for (int i = 0; i < 7; ++i) var("n" + std::to_string(i), tm.get_int_type());
    }

    // Σ coeffs[i]·n_i.
    const Term *lin(const std::vector<long> &coeffs)
    {
        const Term *s = nullptr;
        for (size_t i = 0; i < coeffs.size(); ++i) {
            if (coeffs[i] == 0) continue;
            const Term *t = coeffs[i] == 1 ? vars[i] : tm.make_times(num(coeffs[i]), vars[i]);
            s = s ? tm.make_plus(s, t) : t;
        }
        return s;
    }
    // lo <= t and t <= hi.
    std::vector<const Term *> between(long lo, const Term *t, long hi)
    {
        return {tm.make_leq(num(lo), t), tm.make_leq(t, num(hi))};
    }
    static std::vector<const Term *> all(std::initializer_list<std::vector<const Term *>> parts)
    {
        std::vector<const Term *> out;
        for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    }

    // Tells and assumes the literals and runs a complete check.
    bool check(LaSolverInterface &la, const std::vector<TLit> &lits)
    {
        for (TLit l : lits) la.tell_atom(tlit_atom(l));
        la.new_decision_level();
        bool consistent = true;
        for (TLit l : lits) consistent = la.assume_literal(l) && consistent;
        return consistent && la.check(false);
    }
    static std::vector<TLit> positive(const std::vector<const Term *> &atoms)
    {
        std::vector<TLit> out;
        for (const Term *a : atoms) out.push_back(make_tlit(a, false));
        return out;
    }
    // The conflict of an unsat check, its proof read by the checker.
    laz_test::ProofChecker refuted(LaSolverInterface &la, const std::string &what, std::vector<TLit> *out = nullptr,
                                   const std::string &logic = "QF_LIA")
    {
        std::vector<TLit> conflict;
        la.get_conflict(conflict);
        if (out) *out = conflict;
        // z3 can stall on thin strips over unbounded variables: cvc5 judges
        // when z3 gives no answer within its limit.
        // Real variables tied to integers (c = 2 + i + j, 7 < c < 8) stall
        // z3's default arithmetic and cvc5: z3's former arithmetic solver
        // decides some, briefly asked; the checker judges the rest.
        const bool mixed = logic == "QF_LIRA";
        const std::string text = script(conflict, logic);
        std::string answer = mixed ? la_test::run_oracle("z3", "(set-option :smt.arith.solver 2)\n" + text, 3)
                                   : la_test::run_oracle("z3", text);
        if (answer.empty() && !mixed && la_test::have_tool("cvc5")) answer = la_test::run_oracle("cvc5", text);
        // Neither within its limit (seen once in 400 slow rounds): the proof,
        // checked below, is then the only judge.
        if (answer.empty() || answer.find("interrupted") != std::string::npos) {
            RecordProperty("oracles_silent", what);
        } else {
            EXPECT_EQ(answer, "unsat") << what << "\n" << text;
        }
        EXPECT_NE(layer, nullptr) << what;
        laz_test::ProofChecker checker(*this, la, *layer, conflict);
        proof::Proof *p = la.get_conflict_proof();
        checker.check(p, what);
        if (p) proof::Proof::release(p);
        return checker;
    }
};

} // namespace

// One refutation of each kind the layer makes, each read by the checker.
TEST_F(IntProofs, EachTechniqueProvesItsConflict)
{
    struct Case {
        const char *name;
        std::function<std::vector<const Term *>()> atoms;
        bool search;
        // What the proof must contain at least.
        int tightenings, judged, refutations, splits;
    };
    const std::vector<Case> cases = {
        // 1 <= 3x - 3y <= 2: both bounds tightened by the gcd 3, then added.
        {"gcd bounds", [&] { return between(1, lin({3, -3}), 2); }, true, 2, 0, 0, 0},
        // x - 2y = 1 and x = 4 (each as two bounds): the Diophantine refutation.
        {"fixed rows", [&] { return all({between(1, lin({1, -2}), 1), between(4, lin({1}), 4)}); }, true, 0, 0, 1, 0},
        // x + 2y = 1 and x + 4z = 2 only combine to a contradiction.
        {"equations", [&] { return all({between(1, lin({1, 2}), 1), between(2, lin({1, 0, 4}), 2)}); }, true, 0, 0, 1, 0},
        // z = 3u, w = 3v: 3x - 3y + z >= 1 and 3x - 3y + w <= 2 rewritten over
        // the solution and rounded, then 2u - 2v + t <= 1 (t >= 0) contradicts
        // them; it needs both roundings (with one, u - v = 1/3 is left).
        {"rewrites",
         [&] {
             return all({between(0, lin({0, 0, 3, 0, -1}), 0), between(0, lin({0, 0, 0, 3, 0, -1}), 0),
                         {tm.make_leq(num(1), lin({3, -3, 0, 0, 1})), tm.make_leq(lin({3, -3, 0, 0, 0, 1}), num(2)),
                          tm.make_leq(lin({0, 0, 0, 0, 2, -2, 1}), num(1)), tm.make_leq(num(0), vars[6])}});
         },
         false, 2, 2, 0, 0},
        // The same with the internal search on.
        {"rewrites searched",
         [&] {
             return all({between(0, lin({0, 0, 3, 0, -1}), 0), between(0, lin({0, 0, 0, 3, 0, -1}), 0),
                         {tm.make_leq(num(1), lin({3, -3, 0, 0, 1})), tm.make_leq(lin({3, -3, 0, 0, 0, 1}), num(2)),
                          tm.make_leq(lin({0, 0, 0, 0, 2, -2, 1}), num(1)), tm.make_leq(num(0), vars[6])}});
         },
         true, 2, 2, 0, 0},
        // Thin strips in a box: no integer point, found by the internal search.
        {"search",
         [&] {
             std::vector<const Term *> a = all({between(-1, lin({3, 3, 2, -3, 0}), -1), between(-6, lin({0, -3, -7, 2, 6}), -5),
                                                between(-1, lin({3, -3, -2, -2, 6}), 0), between(-2, lin({2, 6, 6, 7, 6}), -1)});
             for (int i = 0; i < 5; ++i) a = all({a, between(-6, vars[i], 6)});
            a.push_back(tm.make_leq(num(-2), vars[0]));
            // Unbounded beside it (solved by 1, 0), so that the search runs.
            return all({a, between(2, lin({0, 0, 0, 0, 0, 2, 2}), 5), {tm.make_leq(num(1), lin({0, 0, 0, 0, 0, 2, -2}))}});
             return a;
         },
         true, 0, 0, 0, 1},
    };
    for (const Case &c : cases) {
        cfg.theory.la.laz_internal_branch_and_bound = c.search;
        cfg.theory.la.laz_internal_branch_and_bound_limit = 0;
        LaSolverInterface la(cfg.theory.la, &tm);
        ASSERT_FALSE(check(la, positive(c.atoms()))) << c.name;
        const laz_test::ProofChecker checker = refuted(la, c.name);
        const laz_test::ProofCounts &n = checker.counts;
        EXPECT_EQ(n.bare, 0) << c.name << ": only the bare conflict record";
        EXPECT_GE(n.tightenings, c.tightenings) << c.name;
        EXPECT_GE(n.judged, c.judged) << c.name;
        EXPECT_GE(n.refutations, c.refutations) << c.name;
        EXPECT_GE(n.splits, c.splits) << c.name;
    }
    cfg.theory.la.laz_internal_branch_and_bound = true;
    cfg.theory.la.laz_internal_branch_and_bound_limit = 1;
}

// Real variables that fixed rows tie to integers (b = 2 + i, c = b + j) with
// bounds that hold no point of their lattice: the conflict's proof subtracts
// the equations from each bound of the real variable, tightens both by the
// gcd and adds them, and the checker recomputes every step. The rows are
// fixed by two bounds that meet (the adaptor leaves an equation to a split
// lemma first); the variable on the lattice is a problem variable or a row
// bounded on both sides. Where several rows tie one real variable to
// integers, the rows over integers alone that the elimination leaves are
// solved first: their multipliers join the equations, or, when they have no
// integer solution, their sum bounded from both sides is the conflict. Where
// the row leaves a sum of real columns on the lattice, each bounded on both
// sides, the bounds of all of them bound it.
TEST_F(IntProofs, LatticeConflictsOfRealVariables)
{
    const Term *a = var("a", tm.get_real_type());
    const Term *b = var("b", tm.get_real_type());
    const Term *c = var("c", tm.get_real_type());
    const Term *i = vars[0], *j = vars[1], *q = vars[2], *m = vars[3];
    auto sum = [&](std::vector<std::pair<long, const Term *>> terms) {
        const Term *s = nullptr;
        for (auto [k, x] : terms) {
            const Term *t = k == 1 ? x : tm.make_times(num(k), x);
            s = s ? tm.make_plus(s, t) : t;
        }
        return s;
    };
    auto fixed = [&](const Term *t, long v) { return between(v, t, v); };
    // lo < t < hi, strictly (the negations of t <= lo and hi <= t)
    auto open = [&](const Term *lo, const Term *t, const Term *hi) {
        return std::vector<TLit>{make_tlit(tm.make_leq(t, lo), true), make_tlit(tm.make_leq(hi, t), true)};
    };
    struct Case {
        const char *name;
        std::vector<const Term *> rows;
        std::vector<TLit> bounds;
    };
    const Term *b_i = sum({{1, b}, {-1, i}}), *c_b_j = sum({{1, c}, {-1, b}, {-1, j}});
    const std::vector<Case> cases = {
        // c = 2 + i + j, an integer, in (7, 8)
        {"fixed rows", all({fixed(b_i, 2), fixed(c_b_j, 0)}), open(num(7), c, num(8))},
        // a = 2 a fixed real variable, b = a + i
        {"fixed variable", all({fixed(a, 2), fixed(sum({{1, b}, {-1, a}, {-1, i}}), 0), fixed(c_b_j, 0)}),
         open(num(7), c, num(8))},
        // 2b = 4 + i, 2c = 2b + j: c in 2 + Z/2, none in (7.1, 7.4)
        {"halves", all({fixed(sum({{2, b}, {-1, i}}), 4), fixed(sum({{2, c}, {-2, b}, {-1, j}}), 0)}),
         open(num(71, 10), c, num(74, 10))},
        // 3c = 1 + 3i + 6j: c in 1/3 + Z, none in [0.4, 1.2]
        {"thirds", fixed(sum({{3, c}, {-3, i}, {-6, j}}), 1),
         positive({tm.make_leq(num(2, 5), c), tm.make_leq(c, num(6, 5))})},
        // the row b + j = 2 + i + j bounded on both sides
        {"bounded row", fixed(b_i, 2), open(num(7), sum({{1, b}, {1, j}}), num(8))},
        // c = 2 + i + j and 2c = 1 + 3m: together c = 2 + 3n, none in [6.5, 7.9]
        {"two rows", all({fixed(sum({{1, c}, {-1, i}, {-1, j}}), 2), fixed(sum({{2, c}, {-3, m}}), 1)}),
         positive({tm.make_leq(num(13, 2), c), tm.make_leq(c, num(79, 10))})},
        // 2b = 1 + 2i, 2c = 2b + j, 3c = 1 + 2m: c odd, none in (1.1, 2.4)
        {"three rows",
         all({fixed(sum({{2, b}, {-2, i}}), 1), fixed(sum({{2, c}, {-2, b}, {-1, j}}), 0),
              fixed(sum({{3, c}, {-2, m}}), 1)}),
         open(num(11, 10), c, num(24, 10))},
        // 2c = 2b + 1 + 2i: c - b in 1/2 + Z, b in [0, 1/5] and c in
        // [4/5, 7/5] leave c - b in [3/5, 7/5], which holds none
        {"bounded real columns", fixed(sum({{2, c}, {-2, b}, {-2, i}}), 1),
         positive({tm.make_leq(num(0), b), tm.make_leq(b, num(1, 5)), tm.make_leq(num(4, 5), c),
                   tm.make_leq(c, num(7, 5))})},
        // c = i + 2q and 2c = 1 + 4j + 2i: 4q - 4j = 1 has no integer solution
        {"no integer solution",
         all({fixed(sum({{1, c}, {-1, i}, {-2, q}}), 0), fixed(sum({{2, c}, {-4, j}, {-2, i}}), 1)}), {}},
    };
    cfg.theory.la.laz_internal_branch_and_bound = false;
    for (const Case &k : cases) {
        LaSolverInterface la(cfg.theory.la, &tm);
        std::vector<TLit> lits = positive(k.rows);
        lits.insert(lits.end(), k.bounds.begin(), k.bounds.end());
        ASSERT_FALSE(check(la, lits)) << k.name;
        std::vector<TLit> conflict;
        const laz_test::ProofChecker checker = refuted(la, k.name, &conflict, "QF_LIRA");
        EXPECT_EQ(checker.counts.bare, 0) << k.name << ": only the bare conflict record";
        EXPECT_EQ(checker.counts.tightenings, 2) << k.name;
        EXPECT_EQ(layer->stat_mixed_lattice, 1u) << k.name;
    }
    cfg.theory.la.laz_internal_branch_and_bound = true;
}

// A branch-and-bound lemma's proof names its clause, literal by literal, and
// is handed over once; without proof generation there is none.
TEST_F(IntProofs, LemmaProofNamesTheClause)
{
    cfg.theory.la.laz_internal_branch_and_bound = false;
    for (bool proofs : {true, false}) {
        cfg.proof_generation = proofs;
        for (int mode : {0, 2}) {
            cfg.theory.la.laz_cuts_from_proofs_mode = mode;
            LaSolverInterface la(cfg.theory.la, &tm);
            // 1 <= 2x <= 3 and 1 <= 2y - 2x: the rational model is not
            // integral, the lemmas find integer points.
            ASSERT_TRUE(check(la, positive(all({between(1, lin({2}), 3), {tm.make_leq(num(1), lin({-2, 2}))}}))));
            ASSERT_TRUE(la.has_lemma());
            std::vector<TLit> clause;
            la.get_next_lemma(clause);
            ASSERT_GE(clause.size(), 2u);
            std::vector<TLit> negation;
            for (TLit l : clause) negation.push_back(l ^ 1);
            EXPECT_EQ(la_test::run_oracle("z3", script(negation, "QF_LIA")), "unsat") << "lemma not valid";
            proof::Proof *p = la.get_lemma_proof(0);
            if (!proofs) {
                EXPECT_EQ(p, nullptr);
                continue;
            }
            auto *bb = dynamic_cast<laz::LaZBBLemma *>(p);
            ASSERT_NE(bb, nullptr) << "mode " << mode;
            EXPECT_EQ(bb->first_literal, clause[0]);
            EXPECT_EQ(bb->second_literal, clause[1]);
            EXPECT_EQ(bb->third_literal, clause.size() == 3 ? clause[2] : tlit_Undef);
            EXPECT_EQ(bb->refcount(), 1);
            EXPECT_EQ(la.get_lemma_proof(0), nullptr) << "handed over twice";
            proof::Proof::release(p);
        }
    }
    cfg.proof_generation = true;
    cfg.theory.la.laz_cuts_from_proofs_mode = 2;
    cfg.theory.la.laz_internal_branch_and_bound = true;
}

// Random integer conjunctions under each setting of the layer: every
// conflict's proof passes the checker, and between them the runs meet every
// kind of refutation the layer makes.
TEST_F(IntProofs, RandomConflictsCarryCheckedProofs)
{
    std::mt19937 rng(7);
    laz_test::ProofCounts seen;
    int unsat = 0;
    const int rounds = std::getenv("KORLIX_SLOW") ? 400 : 40;
    for (int round = 0; round < rounds; ++round) {
        cfg.theory.la.laz_equality_elimination = round % 5 != 4;
        cfg.theory.la.laz_internal_branch_and_bound = round % 3 != 2;
        cfg.theory.la.laz_internal_branch_and_bound_limit = round % 2 ? 1 : 0;
        const int n = 2 + round % 4 + (round % 2);
        std::vector<TLit> lits;
        for (int i = 0; i < n && round % 4 == 0; ++i) {
            lits.push_back(make_tlit(tm.make_leq(num(-7), vars[i]), false));
            lits.push_back(make_tlit(tm.make_leq(vars[i], num(7)), false));
        }
        // Every second round thin strips over all the variables (rational
        // points without end, often no integer one), else a mix of
        // equations, fixed rows, strips and single bounds over a few.
        const bool strips = round % 2 == 1;
        const int rows = strips ? n - 1 + static_cast<int>(rng() % 2) : 2 + static_cast<int>(rng() % 4);
        for (int k = 0; k < rows; ++k) {
            std::vector<long> coeffs(n);
            for (long &c : coeffs) c = static_cast<long>(rng() % (strips ? 15 : 13)) - (strips ? 7 : 6);
            if (std::all_of(coeffs.begin(), coeffs.end(), [](long c) { return c == 0; })) coeffs[0] = 3;
            const Term *t = lin(coeffs);
            const long b = static_cast<long>(rng() % 13) - 6;
            switch (strips ? 1 : rng() % 5) {
            case 0: // an equation (the adaptor may leave it to a split lemma)
                lits.push_back(make_tlit(tm.make_equal(t, num(b)), false));
                break;
            case 1: // a row fixed by two bounds, or a strip one unit wide
            case 2:
                for (const Term *a : between(b, t, b + static_cast<long>(rng() % 2))) lits.push_back(make_tlit(a, false));
                break;
            default:
                lits.push_back(make_tlit(tm.make_leq(t, num(b)), rng() % 2 == 0));
                break;
            }
        }
        LaSolverInterface la(cfg.theory.la, &tm);
        const std::string name = "round " + std::to_string(round);
        if (check(la, lits)) {
            if (!la.has_lemma()) continue;
            std::vector<TLit> clause;
            const TheoryLemmaInfo info = la.get_next_lemma(clause);
            proof::Proof *p = la.get_lemma_proof(0);
            if (info.flags != 11) { // an equality split, not the layer's
                if (p) proof::Proof::release(p);
                continue;
            }
            auto *bb = dynamic_cast<laz::LaZBBLemma *>(p);
            EXPECT_TRUE(bb && bb->first_literal == clause[0] && bb->second_literal == clause[1]) << name;
            if (p) proof::Proof::release(p);
            continue;
        }
        ++unsat;
        // (The conflict, judged by z3 below, holds only assumed literals.)
        std::vector<TLit> conflict;
        seen += refuted(la, name, &conflict).counts;
        for (TLit l : conflict) EXPECT_NE(std::find(lits.begin(), lits.end(), l), lits.end()) << name;
    }
    // Rational conflicts have the simplex's own proofs; the layer's must
    // show each of its kinds somewhere in the runs.
    EXPECT_GT(unsat, 10);
    EXPECT_GT(seen.tightenings, 0);
    EXPECT_GT(seen.refutations, 0);
    EXPECT_GT(seen.splits, 0);
    EXPECT_GT(seen.judged, 0) << "no tightening leaf over the equations' solution";
    RecordProperty("unsat", unsat);
    RecordProperty("bare", seen.bare);
    RecordProperty("judged", seen.judged);
    cfg.theory.la.laz_equality_elimination = true;
    cfg.theory.la.laz_internal_branch_and_bound = true;
    cfg.theory.la.laz_internal_branch_and_bound_limit = 1;
}

namespace {

// The failures that a check reports, kept from the test's own record.
std::string failures_of(const std::function<void()> &check)
{
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        check();
    }
    std::string all;
    for (int i = 0; i < results.size(); ++i) all += std::string(results.GetTestPartResult(i).message()) + "\n";
    return all;
}

} // namespace

// The checker itself refuses broken proofs: a wrong multiplier, a wrong
// divisor, a record of other constraints, a leaf paired with another
// constraint than the one it stands for.
TEST_F(IntProofs, CheckerRefusesBrokenProofs)
{
    cfg.theory.la.laz_internal_branch_and_bound = false;
    {
        LaSolverInterface la(cfg.theory.la, &tm);
        ASSERT_FALSE(check(la, positive(between(1, lin({3, -3}), 2))));
        std::vector<TLit> conflict;
        la.get_conflict(conflict);
        proof::Proof *p = la.get_conflict_proof();
        auto *comb = dynamic_cast<la::LaComb *>(p);
        ASSERT_NE(comb, nullptr);
        auto *upper = dynamic_cast<laz::LaZTighteningProof *>(comb->premise1);
        auto *lower = dynamic_cast<laz::LaZTighteningProof *>(comb->premise2);
        ASSERT_TRUE(upper && lower);
        auto recheck = [&](proof::Proof *q) {
            laz_test::ProofChecker checker(*this, la, *layer, conflict);
            checker.check(q, "broken");
            proof::Proof::release(q);
        };
        EXPECT_EQ(failures_of([&] { recheck((p->retain(), p)); }), "") << "the proof as made";
        // Divided by 1 instead of the gcd 3: the rounding gains nothing.
        auto *weak_upper = new laz::LaZTighteningProof(upper->constraints, upper->coefficients, Number(1), upper->id);
        auto *weak_lower = new laz::LaZTighteningProof(lower->constraints, lower->coefficients, Number(1), lower->id);
        EXPECT_NE(failures_of([&] { recheck(new la::LaComb(nullptr, weak_upper, new Number(-1), weak_lower)); })
                      .find("does not end in a false statement"),
                  std::string::npos);
        // A multiplier of the wrong sign adds two lower bounds.
        upper->retain();
        lower->retain();
        EXPECT_NE(failures_of([&] { recheck(new la::LaComb(nullptr, upper, new Number(2), lower)); })
                      .find("does not end in a false statement"),
                  std::string::npos);
        // A bare record that names only part of the conflict.
        EXPECT_NE(failures_of([&] {
                      recheck(new laz::LaZConflict({upper->constraints.front()}));
                  }).find("the bare record names the conflict"),
                  std::string::npos);
        proof::Proof::release(p);
    }
    {
        // The rewrites over the equations' solution: two leaves swapped with
        // the private constraints they stand for.
        LaSolverInterface la(cfg.theory.la, &tm);
        ASSERT_FALSE(check(la, positive(all({between(0, lin({0, 0, 3, 0, -1}), 0),
                                             between(0, lin({0, 0, 0, 3, 0, -1}), 0),
                                             {tm.make_leq(num(1), lin({3, -3, 0, 0, 1})),
                                              tm.make_leq(lin({3, -3, 0, 0, 0, 1}), num(2)),
                                              tm.make_leq(lin({0, 0, 0, 0, 2, -2, 1}), num(1)), tm.make_leq(num(0), vars[6])}}))));
        std::vector<TLit> conflict;
        la.get_conflict(conflict);
        proof::Proof *p = la.get_conflict_proof();
        auto &origins = layer->tightening_origins;
        ASSERT_GE(origins.size(), 2u);
        std::swap(origins[0].second, origins[1].second);
        laz_test::ProofChecker checker(*this, la, *layer, conflict);
        EXPECT_NE(failures_of([&] { checker.check(p, "swapped"); }).find("leaf and constraint differ"),
                  std::string::npos);
        proof::Proof::release(p);
    }
    cfg.theory.la.laz_internal_branch_and_bound = true;
}

// The split of an equality x = y: its proof names the equality, then x <= y,
// then y <= x, as the clause holds them, whichever variable came first.
TEST_F(IntProofs, EqualitySplitProofFollowsTheClause)
{
    for (bool swap : {false, true}) {
        const Term *eq = tm.make_equal(vars[swap ? 3 : 2], vars[swap ? 2 : 3]);
        LaSolverInterface la(cfg.theory.la, &tm);
        la.tell_atom(eq);
        la.new_decision_level();
        ASSERT_TRUE(la.check(false));
        ASSERT_TRUE(la.has_lemma());
        std::vector<TLit> clause;
        la.get_next_lemma(clause);
        proof::Proof *p = la.get_lemma_proof(0);
        auto *split = dynamic_cast<la::LaEqSplitLemma *>(p);
        ASSERT_NE(split, nullptr) << swap;
        EXPECT_EQ(split->equality, eq);
        EXPECT_EQ(split->lower->get_arg(0), eq->get_arg(0));
        EXPECT_EQ(split->lower->get_arg(1), eq->get_arg(1));
        EXPECT_EQ(split->upper->get_arg(0), eq->get_arg(1));
        EXPECT_EQ(split->upper->get_arg(1), eq->get_arg(0));
        EXPECT_EQ(clause, (std::vector<TLit>{make_tlit(eq, false), make_tlit(split->lower, true),
                                             make_tlit(split->upper, true)}));
        std::vector<TLit> negation;
        for (TLit l : clause) negation.push_back(l ^ 1);
        EXPECT_EQ(la_test::run_oracle("z3", script(negation, "QF_LIA")), "unsat") << "split not valid";
        proof::Proof::release(p);
    }
}

// The rewrites of the bounds live under ids of their own from check to
// check: kept while the bounds and the equations stay, reused from the cache
// by later checks, dropped with their entries when a bound is popped, all of
// them when the equations change. Bounds asserted below the equations keep
// their stale rewrites until the next check drops them; a rewrite kept over
// equations that no longer hold would refute satisfiable problems. Each
// conflict's proof is read by the checker and its tightening leaves are the
// derivations filed under the rewrites' ids; without proofs nothing is filed.
TEST_F(IntProofs, RewritesKeepTheirIdsAndDerivationsAcrossChecks)
{
    cfg.theory.la.laz_internal_branch_and_bound_limit = 0;
    // x y u v z w are n0 .. n5. With z = k·u and w = k·v (k = 3 or 6)
    // 3x - 3y + z >= 1 and 3x - 3y + w <= 2 round to x - y + (k/3)·u >= 1 and
    // x - y + (k/3)·v <= 0, which z <= w contradicts.
    const std::vector<const Term *> bounds = {tm.make_leq(num(1), lin({3, -3, 0, 0, 1})),
                                              tm.make_leq(lin({3, -3, 0, 0, 0, 1}), num(2))};
    const Term *closing = tm.make_leq(lin({0, 0, 0, 0, 1, -1}), num(0));
    // (As equalities: z3 takes seconds on these rows as pairs of bounds.)
    auto equations = [&](long k) {
        return std::vector<const Term *>{tm.make_equal(lin({0, 0, -k, 0, 1}), num(0)),
                                         tm.make_equal(lin({0, 0, 0, -k, 0, 1}), num(0))};
    };
    for (bool proofs : {true, false}) {
        cfg.proof_generation = proofs;
        const std::string mode = proofs ? "proofs: " : "no proofs: ";
        LaSolverInterface la(cfg.theory.la, &tm);
        // Asserts the atoms at a new level and checks; a lemma of a
        // satisfiable check is taken (it would stop the next check's work).
        auto level = [&](const std::vector<const Term *> &atoms) {
            for (const Term *a : atoms) la.tell_atom(a);
            la.new_decision_level();
            bool ok = true;
            for (const Term *a : atoms) ok = la.assume_literal(make_tlit(a, false)) && ok;
            ok = ok && la.check(false);
            while (ok && la.has_lemma()) {
                std::vector<TLit> clause;
                la.get_next_lemma(clause);
                if (proof::Proof *p = la.get_lemma_proof(0)) proof::Proof::release(p);
            }
            return ok;
        };
        // The live rewrites, checked against every table that holds them.
        auto live = [&](const std::string &what) {
            std::set<int32_t> ids;
            for (const auto &[asserted, id] : layer->tables.substituted) {
                if (id == asserted) continue;
                EXPECT_GE(id, laz::first_rewrite_id) << what;
                EXPECT_LT(id, laz::first_inner_id) << what;
                EXPECT_TRUE(ids.insert(id).second) << what << ": two bounds share rewrite " << id;
                EXPECT_TRUE(layer->rewrites.count(id)) << what;
                EXPECT_TRUE(layer->tables.constraint_cache.contains(id)) << what;
                EXPECT_EQ(layer->tables.expansions.contains(id), proofs) << what;
                EXPECT_EQ(layer->tables.tightening_records.contains(id), proofs) << what;
                if (proofs && layer->tables.expansions.contains(id)) {
                    EXPECT_EQ(layer->tables.expansions.find(id)->second.size(),
                              layer->tables.tightening_records.find(id)->second.multipliers.size())
                        << what;
                }
            }
            EXPECT_EQ(layer->rewrites.size(), ids.size()) << what;
            // No entry of a dropped rewrite is left behind.
            auto only_live = [&](const auto &table, const char *name) {
                for (const auto &entry : table) {
                    const int32_t id = entry.first;
                    if (id < laz::first_rewrite_id || id >= laz::first_inner_id) continue;
                    EXPECT_TRUE(ids.count(id)) << what << ": " << name << " keeps dropped rewrite " << id;
                }
            };
            only_live(layer->tables.constraint_cache, "constraint_cache");
            only_live(layer->tables.expansions, "expansions");
            only_live(layer->tables.tightening_records, "tightening_records");
            return ids;
        };
        // The conflict of a failed check: unsat under z3, its proof checked,
        // each tightening leaf on a rewrite equal to the rewrite's entries.
        auto conflict = [&](const std::string &what) {
            if (!proofs) {
                std::vector<TLit> c;
                la.get_conflict(c);
                EXPECT_EQ(la_test::run_oracle("z3", script(c, "QF_LIA")), "unsat") << what;
                return;
            }
            const laz_test::ProofCounts n = refuted(la, what).counts;
            EXPECT_GE(n.tightenings, 2) << what;
            int on_rewrites = 0;
            for (const auto &[leaf, id] : layer->tightening_origins) {
                if (id < laz::first_rewrite_id || id >= laz::first_inner_id) continue;
                ++on_rewrites;
                auto *t = static_cast<const laz::LaZTighteningProof *>(leaf);
                ASSERT_TRUE(layer->tables.expansions.contains(id)) << what;
                const laz::TighteningRecord &r = layer->tables.tightening_records.find(id)->second;
                EXPECT_EQ(t->constraints, layer->tables.expansions.find(id)->second) << what;
                EXPECT_EQ(t->coefficients, r.multipliers) << what;
                EXPECT_EQ(t->constant, r.constant) << what;
            }
            EXPECT_GE(on_rewrites, 2) << what;
        };
        ASSERT_TRUE(level(bounds)) << mode << "the bounds alone";
        ASSERT_NE(layer, nullptr);
        for (long k : {3, 6, 3}) {
            const std::string round = mode + "k = " + std::to_string(k);
            ASSERT_TRUE(level(equations(k))) << round;
            ASSERT_FALSE(level({closing})) << round;
            conflict(round);
            const std::set<int32_t> all_three = live(round + ", closed");
            EXPECT_EQ(all_three.size(), 3u) << round << ": every bound rewritten";
            la.backtrack(2);
            const std::set<int32_t> kept = live(round + ", closing bound popped");
            EXPECT_EQ(kept.size(), 2u) << round;
            EXPECT_TRUE(std::includes(all_three.begin(), all_three.end(), kept.begin(), kept.end())) << round;
            // Asked again, the bounds below come with their rewrites from
            // the cache; the closing bound is rewritten anew.
            ASSERT_FALSE(level({closing})) << round << ", again";
            conflict(round + ", again");
            const std::set<int32_t> again = live(round + ", closed again");
            EXPECT_EQ(again.size(), 3u) << round;
            EXPECT_TRUE(std::includes(again.begin(), again.end(), kept.begin(), kept.end())) << round;
            la.backtrack(1);
            // The equations are gone: the bounds keep their (stale) rewrites
            // until the equational check sees the change and drops them all.
            EXPECT_EQ(live(round + ", equations popped"), kept) << round;
            ASSERT_TRUE(layer->first_check()) << round;
            EXPECT_TRUE(layer->tables.substituted.empty()) << round;
            EXPECT_TRUE(live(round + ", equations changed").empty()) << round;
            ASSERT_TRUE(level({})) << round << ", without the equations";
            EXPECT_TRUE(live(round + ", without the equations").empty()) << round;
            la.backtrack(1);
        }
        la.backtrack(0);
        EXPECT_TRUE(live(mode + "all popped").empty());
        EXPECT_TRUE(layer->tables.substituted.empty()) << mode;
    }
    cfg.proof_generation = true;
    cfg.theory.la.laz_internal_branch_and_bound_limit = 1;
}

// With cuts from proofs always on, the internal search branches on a cut of
// the private model's defining constraints under proofs too: the split of
// such a frame is over the cut's row, and the checker reads the whole
// refutation (both branches of every split refuted, the cut a row of integer
// coefficients over the problem's own variables). Four thin strips in five
// variables boxed at several widths, with w + v0 <= 10 unbounded beside them
// so that the search runs; in mode 1 (without equality elimination, whose
// parameters no proof could name in a cut) and, as the baseline, in mode 2,
// which makes no cut frames.
TEST_F(IntProofs, CutFramesOfTheInternalSearchAreProved)
{
    const std::vector<std::vector<long>> rows = {{3, 3, 2, -3, 0}, {0, -3, -7, 2, 6}, {3, -3, -2, -2, 6}, {2, 6, 6, 7, 6}};
    const std::vector<std::pair<long, long>> ranges = {{-1, -1}, {-6, -5}, {-1, 0}, {-2, -1}};
    int cut_splits[3] = {0, 0, 0};
    for (int mode : {1, 2}) {
        for (int width = 6; width < 10; ++width) {
            for (bool elimination : {true, false}) {
                const std::string what = "mode " + std::to_string(mode) + ", box " + std::to_string(width) +
                                         (elimination ? "" : ", no elimination");
                cfg.theory.la.laz_cuts_from_proofs_mode = mode;
                cfg.theory.la.laz_equality_elimination = elimination;
                cfg.theory.la.laz_internal_branch_and_bound_limit = 0;
                std::vector<const Term *> atoms;
                for (size_t i = 0; i < rows.size(); ++i)
                    atoms = all({atoms, between(ranges[i].first, lin(rows[i]), ranges[i].second)});
                atoms.push_back(tm.make_leq(num(-2), vars[0]));
                for (int i = 0; i < 5; ++i) atoms = all({atoms, between(-width, vars[i], width)});
                atoms.push_back(tm.make_leq(lin({1, 0, 0, 0, 0, 1}), num(10)));
                LaSolverInterface la(cfg.theory.la, &tm);
                ASSERT_FALSE(check(la, positive(atoms))) << what;
                const laz_test::ProofChecker checker = refuted(la, what);
                EXPECT_EQ(checker.counts.bare, 0) << what;
                EXPECT_GE(checker.counts.splits, 1) << what;
                cut_splits[mode] += checker.counts.cut_splits;
            }
        }
    }
    EXPECT_GT(cut_splits[1], 0) << "no cut frame in mode 1";
    EXPECT_EQ(cut_splits[2], 0);
    cfg.theory.la.laz_cuts_from_proofs_mode = 2;
    cfg.theory.la.laz_equality_elimination = true;
    cfg.theory.la.laz_internal_branch_and_bound_limit = 1;
}
