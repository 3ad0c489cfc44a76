// The bound constraints of a variable sorted by value, and the bound
// propagation that reads them: the index against a plain table of its
// entries; the simplex core's implications from bounds on one variable
// judged by z3 (each implication follows from its reason, and a bound that
// tightens leaves nothing open that it implies); many bounds on one
// variable through smtlib-solve, the verdicts against z3 and the models
// checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>

#include "la_test_util.h"
#include "smt/la/bound_index.h"
#include "smt/la/simplex.h"

using namespace drev;
using namespace drev::la;

namespace {

using Range = BoundIndex::Range;

// Bounds from a small pool, so that ties are common: halves from -3/2 to 3,
// with a δ part of -1, 0 or 1.
DeltaValue random_bound(std::mt19937 &rng, bool with_delta = true)
{
    const int32_t d = with_delta ? int32_t(rng() % 3) - 1 : 0;
    return DeltaValue::make(Number(long(rng() % 10) - 3, 1 + long(rng() % 2)), d);
}

bool in_range(Range r, const DeltaValue &b, const DeltaValue &c)
{
    switch (r) {
    case Range::AT_MOST:
        return b <= c;
    case Range::BELOW:
        return b < c;
    case Range::AT_LEAST:
        return b >= c;
    case Range::ABOVE:
        return b > c;
    case Range::EQUAL:
        return b == c;
    case Range::OTHER:
        return b != c;
    case Range::ALL:
        return true;
    }
    return false;
}

} // namespace

// Random insertions, removals of the last entry, entries closed behind the
// index's back and reopened, and questions over every range: each answer
// is the table's (the open entries of the kind in the range, by bound, ties
// by position), every open entry stays marked, and a walk leaves no closed
// entry of its range marked. The lists grow past a few words of marks, so
// insertions and removals move marks across words; runs of insertions
// before a question are merged into the sorted entries in one pass.
TEST(BoundIndex, AgreesWithATableOfItsEntries)
{
    struct Told {
        uint8_t kind;
        DeltaValue bound;
        bool open;
    };
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        std::mt19937 rng(seed);
        BoundIndex index;
        const int vars = 3;
        std::vector<std::vector<Told>> table(vars + 1);
        size_t questions = 0, found = 0;
        for (int step = 0; step < 4000; ++step) {
            const int v = 1 + int(rng() % vars);
            std::vector<Told> &t = table[size_t(v)];
            const unsigned op = rng() % 40;
            if (op < 18 || op == 39) {
                // now and then a run of them before the next question, as a
                // problem tells its atoms before its first assertion
                for (int k = op == 39 ? 60 : 1; k > 0; --k) {
                    const uint8_t kind = uint8_t(1 + rng() % 4);
                    const DeltaValue b = random_bound(rng);
                    index.insert(v, int32_t(t.size()), kind, b);
                    t.push_back({kind, b, true});
                }
            } else if (op < 20 && !t.empty()) {
                index.erase_last(v);
                t.pop_back();
            } else if (op < 26 && !t.empty()) {
                t[rng() % t.size()].open = false;
            } else if (op < 30 && !t.empty()) {
                const size_t s = rng() % t.size();
                t[s].open = true;
                index.reopen(v, int32_t(s));
            } else {
                const uint8_t kind = uint8_t(1 + rng() % 4);
                const Range r = Range(rng() % 7);
                // a value of the table half of the time, to hit the ties
                const DeltaValue c = !t.empty() && rng() % 2 ? t[rng() % t.size()].bound : random_bound(rng);
                std::vector<int32_t> got;
                index.collect(v, kind, r, c, [&](int32_t s) { return t[size_t(s)].open; }, got);
                std::vector<int32_t> want;
                for (size_t s = 0; s < t.size(); ++s)
                    if (t[s].kind == kind && t[s].open && in_range(r, t[s].bound, c)) want.push_back(int32_t(s));
                std::stable_sort(want.begin(), want.end(),
                                 [&](int32_t a, int32_t b) { return t[size_t(a)].bound < t[size_t(b)].bound; });
                ASSERT_EQ(got, want) << "seed " << seed << " step " << step << " range " << int(r);
                for (size_t s = 0; s < t.size(); ++s) {
                    if (t[s].kind == kind && !t[s].open && in_range(r, t[s].bound, c)) {
                        EXPECT_FALSE(index.marked(v, int32_t(s))) << "seed " << seed << " step " << step;
                    }
                }
                bool any = false;
                for (const Told &e : t) any = any || (e.kind == kind && e.open);
                EXPECT_EQ(index.any_open(v, kind, [&](int32_t s) { return t[size_t(s)].open; }), any)
                    << "seed " << seed << " step " << step;
                ++questions;
                found += got.size();
            }
            ASSERT_EQ(index.count(v), t.size());
            // (the look sorts what was told since the last question)
            if (step % 25 != 0) continue;
            for (size_t s = 0; s < t.size(); ++s) {
                if (t[s].open) {
                    ASSERT_TRUE(index.marked(v, int32_t(s))) << "seed " << seed << " step " << step;
                }
            }
        }
        for (int v = 1; v <= vars; ++v) {
            const std::vector<Told> &t = table[size_t(v)];
            for (uint8_t kind = 1; kind <= 4; ++kind) {
                const std::vector<int32_t> order = index.order(v, kind);
                size_t of_kind = 0;
                for (const Told &e : t) of_kind += e.kind == kind;
                EXPECT_EQ(order.size(), of_kind);
                for (size_t i = 1; i < order.size(); ++i) {
                    const DeltaValue &a = t[size_t(order[i - 1])].bound, &b = t[size_t(order[i])].bound;
                    EXPECT_TRUE(a < b || (a == b && order[i - 1] < order[i])) << "seed " << seed;
                }
            }
            EXPECT_GT(t.size(), 128u) << "seed " << seed;
        }
        EXPECT_GT(found, 100u) << "seed " << seed;
        EXPECT_GT(questions, 300u) << "seed " << seed;
    }
}

namespace {

std::string num_smt(const Number &n)
{
    const mpz_class num = n.get_num(), den = n.get_den();
    const std::string a = num < 0 ? "(- " + mpz_class(-num).get_str() + ")" : num.get_str();
    return den == 1 ? a : "(/ " + a + " " + den.get_str() + ")";
}

// A constraint of the core on x: the kind and the bound a + k·δ (k = 0 but
// for strict bounds).
struct OnX {
    uint8_t kind;
    DeltaValue bound;
    std::string smt() const
    {
        const std::string b = num_smt(bound.real());
        const bool strict = !bound.delta().is_zero();
        switch (kind) {
        case Solver::LOWER:
            return std::string("(") + (strict ? ">" : ">=") + " x " + b + ")";
        case Solver::UPPER:
            return std::string("(") + (strict ? "<" : "<=") + " x " + b + ")";
        case Solver::EQUAL:
            return "(= x " + b + ")";
        default:
            return "(distinct x " + b + ")";
        }
    }
};

OnX random_on_x(std::mt19937 &rng)
{
    // mostly bounds, which tighten one another; values -5 to 5 in halves
    static const uint8_t kinds[] = {Solver::LOWER, Solver::LOWER, Solver::LOWER, Solver::UPPER, Solver::UPPER,
                                    Solver::UPPER, Solver::EQUAL, Solver::DISEQUAL, Solver::DISEQUAL};
    const uint8_t kind = kinds[rng() % 9];
    const Number b(long(rng() % 21) - 10, 2);
    int32_t d = 0;
    if (kind == Solver::LOWER && rng() % 3 == 0) d = 1;
    if (kind == Solver::UPPER && rng() % 3 == 0) d = -1;
    return {kind, DeltaValue::make(b, d)};
}

} // namespace

// Bounds, equalities and disequalities on one variable, told up front and
// during the run, asserted and popped at random, some made internal for a
// while, with and without proofs. z3 judges two things. Each implication
// follows from its reason (the reason with the implied constraint negated
// is unsat). And after an assertion that tightens the variable's bound, no
// constraint it implies is left open (neither asserted, implied nor
// internal): the assertion with that constraint negated is sat for every
// open one (under proofs, for the bounds of the direction that tightened).
TEST(BoundIndex, BoundsOnOneVariableImplyWhatTheyEntail)
{
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    // (lists of up to short_list constraints are walked, the others read
    // through the index: each way once)
    for (size_t short_list : {size_t(0), size_t(1000)})
    for (bool proofs : {false, true})
    for (unsigned seed : {7u, 8u, 9u}) {
        std::mt19937 rng(seed);
        Solver s(proofs, 0);
        s.deduction_level = 1;
        s.short_list = short_list;
        std::vector<OnX> told{{0, DeltaValue()}};
        std::set<int32_t> internal;
        auto tell = [&]() {
            const OnX c = random_on_x(rng);
            s.tell_bound(int32_t(told.size()), 1, c.bound, c.kind);
            told.push_back(c);
        };
        for (int i = 0; i < 40; ++i) tell();
        std::vector<int32_t> trail;
        // queries for z3: (given, negated, expected answer, where)
        struct Query {
            int32_t given, negated;
            std::string expected, where;
        };
        std::vector<Query> queries;
        std::set<std::pair<int32_t, int32_t>> asked;
        size_t implied = 0, open_checked = 0;
        for (int step = 0; step < 400; ++step) {
            const std::string where = "short list " + std::to_string(short_list) + " proofs " +
                                      std::to_string(proofs) + " seed " + std::to_string(seed) + " step " +
                                      std::to_string(step);
            const unsigned op = rng() % 12;
            if (op < 3 && !trail.empty()) {
                s.pop_constraint();
                trail.pop_back();
                continue;
            }
            if (op < 3) {
                tell();
                continue;
            }
            if (op < 4) {
                // an open constraint goes internal, or an internal one comes back
                if (!internal.empty() && rng() % 2) {
                    const int32_t id = *internal.begin();
                    internal.erase(id);
                    s.set_internal_flag(id, false);
                } else {
                    const int32_t id = 1 + int32_t(rng() % (told.size() - 1));
                    if (Solver::open_flags(s.record(id)->flags)) {
                        s.set_internal_flag(id, true);
                        internal.insert(id);
                    }
                }
                continue;
            }
            const int32_t id = 1 + int32_t(rng() % (told.size() - 1));
            if (std::find(trail.begin(), trail.end(), id) != trail.end() || internal.count(id)) continue;
            const DeltaValue low = s.lower_of(1), up = s.upper_of(1);
            const size_t before = s.implication_count;
            const bool ok = s.assert_constraint(id);
            trail.push_back(id);
            if (!ok) {
                s.pop_constraint();
                trail.pop_back();
                continue;
            }
            for (size_t k = before; k < s.implication_count; ++k) {
                const Solver::ImplicationRecord &r = s.implications[k];
                ASSERT_EQ(r.reasons, std::vector<int32_t>{id}) << where;
                EXPECT_EQ(internal.count(r.constraint_id), 0u) << where << ": internal " << r.constraint_id;
                if (asked.insert({id, r.constraint_id}).second)
                    queries.push_back({id, r.constraint_id, "unsat", where + " implied"});
                ++implied;
            }
            const bool tight_low = s.lower_of(1) != low, tight_up = s.upper_of(1) != up;
            const uint8_t kind = told[size_t(id)].kind;
            if (!tight_low && !tight_up) continue;
            if (proofs && kind == Solver::EQUAL && !(tight_low && tight_up)) continue;
            for (int32_t k = 1; k < int32_t(told.size()); ++k) {
                if (k == id || !Solver::open_flags(s.record(k)->flags)) continue;
                const uint8_t kk = told[size_t(k)].kind;
                if (proofs && (kk == Solver::EQUAL || kk == Solver::DISEQUAL)) continue;
                if (proofs && kind != Solver::EQUAL && kk != kind) continue;
                ++open_checked;
                if (asked.insert({id, k}).second) queries.push_back({id, k, "sat", where + " left open"});
            }
        }
        EXPECT_GT(implied, 20u) << "proofs " << proofs << " seed " << seed;
        EXPECT_GT(open_checked, 40u) << "proofs " << proofs << " seed " << seed;
        std::string script = "(set-logic QF_LRA)\n(declare-fun x () Real)\n";
        for (const Query &q : queries)
            script += "(push 1)\n(assert " + told[size_t(q.given)].smt() + ")\n(assert (not " +
                      told[size_t(q.negated)].smt() + "))\n(check-sat)\n(pop 1)\n";
        std::istringstream answers(la_test::oracle_output("z3", script));
        for (const Query &q : queries) {
            std::string a;
            std::getline(answers, a);
            EXPECT_EQ(a, q.expected) << q.where << ": " << told[size_t(q.given)].smt() << " and "
                                     << told[size_t(q.negated)].smt();
        }
    }
}

namespace {

class ManyBoundsDifferential : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
        if (access(la_test::solver_path().c_str(), X_OK) != 0) GTEST_SKIP() << "smtlib-solve not built";
    }
};

std::string value_smt(long a, long b, bool real)
{
    if (!real || b == 1) return la_test::inum(a);
    return "(/ " + la_test::inum(a) + " " + std::to_string(b) + ")";
}

// A bound, equality or disequality on t with a value drawn from [-span, span]
// (halves over the reals).
std::string random_atom(std::mt19937 &rng, const std::string &t, long span, bool real)
{
    static const char *ops[] = {"<=", "<", ">=", ">", "=", "distinct", "<=", ">="};
    const long b = real ? 1 + long(rng() % 2) : 1;
    const long a = long(rng() % unsigned(2 * span * b + 1)) - span * b;
    return std::string("(") + ops[rng() % 8] + " " + t + " " + value_smt(a, b, real) + ")";
}

} // namespace

// Hundreds of atoms on one variable and a chain of variables above it,
// under disjunctions so that the search decides them in every order: the
// verdicts agree with z3 and cvc5, and every model satisfies the input
// (z3 with the model's values pinned).
TEST_F(ManyBoundsDifferential, AtomsOnOneVariableAndAChain)
{
    std::mt19937 rng(71);
    for (int round = 0; round < 8; ++round) {
        const bool real = round % 2 == 1;
        const int chain = 4 + round;
        la_test::Family f{real ? "QF_LRA" : "QF_LIA", "", {}};
        for (int i = 0; i <= chain; ++i)
            f.decls += "(declare-fun x" + std::to_string(i) + (real ? " () Real)\n" : " () Int)\n");
        for (int i = 0; i < chain; ++i)
            f.asserts.push_back("(" + std::string(rng() % 2 ? "<" : "<=") + " x" + std::to_string(i) + " x" +
                                std::to_string(i + 1) + ")");
        const long span = 40 + 10 * round;
        for (int k = 0; k < 120; ++k) {
            const std::string x = "x" + std::to_string(rng() % 3 ? 0 : int(rng() % unsigned(chain + 1)));
            if (rng() % 3 == 0) {
                f.asserts.push_back(random_atom(rng, x, span, real));
            } else {
                f.asserts.push_back("(or " + random_atom(rng, x, span, real) + " " +
                                    random_atom(rng, "x" + std::to_string(rng() % unsigned(chain + 1)), span, real) +
                                    ")");
            }
        }
        la_test::check_instance(f, "round " + std::to_string(round), !real);
    }
}

// Bounds on x told at the top, then rounds that each push a scope, assert
// a bound on x (or on x minus y), check and pop: every answer agrees with
// z3's.
TEST_F(ManyBoundsDifferential, ScopedBoundsOverManyTopLevelBounds)
{
    std::mt19937 rng(73);
    for (int round = 0; round < 4; ++round) {
        const bool real = round % 2 == 1;
        const char *sort = real ? "Real" : "Int";
        std::string script = std::string("(set-logic ") + (real ? "QF_LRA" : "QF_LIA") + ")\n(declare-fun x () " +
                             sort + ")\n(declare-fun y () " + sort + ")\n";
        for (int k = 0; k < 150; ++k) {
            const std::string t = k % 5 == 4 ? "(- x y)" : "x";
            std::string a = random_atom(rng, t, 200, real);
            // most of them keep a model: weak bounds, one side of x each
            if (rng() % 4 != 0) a = "(" + std::string(rng() % 2 ? "<" : "<=") + " " + t + " " + la_test::inum(150 + long(rng() % 100)) + ")";
            script += "(assert " + a + ")\n";
        }
        for (int k = 0; k < 60; ++k) {
            const std::string t = rng() % 3 == 0 ? "(- x y)" : "x";
            script += "(push 1)\n(assert " + random_atom(rng, t, 260, real) + ")\n(assert " +
                      random_atom(rng, "y", 260, real) + ")\n(check-sat)\n(pop 1)\n";
            // now and then a weak bound joins the top
            if (rng() % 4 == 0) script += "(assert (> x " + la_test::inum(-150 - long(rng() % 100)) + "))\n(check-sat)\n";
        }
        const std::string ours = la_test::run_ours(script, false);
        EXPECT_EQ(ours, la_test::oracle_output("z3", script)) << "round " << round << "\n" << script;
    }
}
