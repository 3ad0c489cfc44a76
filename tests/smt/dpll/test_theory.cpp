// A theory of difference constraints (x_i - x_j <= c over the integers)
// drives theory conflicts, eager and lazy explanations and lemmas through the
// engine; answers are judged by enumerating all atom assignments.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "dpll_test_util.h"

using drev::DpllConfig;
using drev::DpllSolver;
using drev::dpll::Lit;
using drev::dpll::lit_Undef;
using drev::dpll::mk_lit;

namespace {

struct Atom {
    int i, j, c; // x_i - x_j <= c
};

struct Edge {
    int from, to, w; // x_to <= x_from + w
    Lit lit;
};

// the edge of a literal: x_i - x_j <= c, or its negation x_j - x_i <= -c - 1
Edge edge_of(const Atom &a, Lit p)
{
    if (!(p & 1)) return {a.j, a.i, a.c, p};
    return {a.i, a.j, -a.c - 1, p};
}

// Bellman-Ford: true when consistent; otherwise the literals of a negative cycle.
bool consistent(int nx, const std::vector<Edge> &es, std::vector<Lit> *cycle)
{
    std::vector<long> d(size_t(nx), 0);
    std::vector<int> pred(size_t(nx), -1);
    int last = -1;
    for (int it = 0; it < nx; ++it) {
        last = -1;
        for (size_t k = 0; k < es.size(); ++k) {
            const Edge &e = es[k];
            if (d[size_t(e.from)] + e.w < d[size_t(e.to)]) {
                d[size_t(e.to)] = d[size_t(e.from)] + e.w;
                pred[size_t(e.to)] = int(k);
                last = e.to;
            }
        }
        if (last < 0) return true;
    }
    if (cycle) {
        int x = last;
        for (int k = 0; k < nx; ++k) x = es[size_t(pred[size_t(x)])].from;
        cycle->clear();
        int y = x;
        do {
            const Edge &e = es[size_t(pred[size_t(y)])];
            cycle->push_back(e.lit);
            y = e.from;
        } while (y != x);
    }
    return false;
}

// shortest path from a to b, with the literals on it; false when none
bool shortest(int nx, const std::vector<Edge> &es, int a, int b, long &dist, std::vector<Lit> &path)
{
    const long inf = 1L << 40;
    std::vector<long> d(size_t(nx), inf);
    std::vector<int> pred(size_t(nx), -1);
    d[size_t(a)] = 0;
    for (int it = 0; it < nx; ++it)
        for (size_t k = 0; k < es.size(); ++k) {
            const Edge &e = es[k];
            if (d[size_t(e.from)] < inf && d[size_t(e.from)] + e.w < d[size_t(e.to)]) {
                d[size_t(e.to)] = d[size_t(e.from)] + e.w;
                pred[size_t(e.to)] = int(k);
            }
        }
    if (d[size_t(b)] >= inf || a == b) return false;
    dist = d[size_t(b)];
    path.clear();
    int y = b;
    for (int guard = 0; y != a && guard <= nx; ++guard) {
        const Edge &e = es[size_t(pred[size_t(y)])];
        path.push_back(e.lit);
        y = e.from;
    }
    return y == a;
}

class DiffTheory : public drev::dpll::TheoryManagerInterface {
public:
    DiffTheory(int nx, std::map<int, Atom> atoms) : nx_(nx), atoms_(std::move(atoms)) {}

    DpllSolver *solver = nullptr;
    bool lazy = true;        // decline unforced explanations
    bool give_lemmas = true; // offer ordering lemmas between atoms of one pair
    int conflicts = 0, explanations = 0, declined = 0, lemmas_given = 0, retracted = 0;
    // literals told while the search stands above their level: asserted
    // below it after a long backjump, or kept by a backtrack and told again
    int told_below = 0;

    void new_decision_level() override { marks_.push_back(edges_.size()); }
    void backtrack(int level) override
    {
        if (int(marks_.size()) > level) {
            edges_.resize(marks_[size_t(level)]);
            marks_.resize(size_t(level));
        }
        conflict_.clear();
        implied_.clear();
    }
    void push() override {}
    void pop() override {}
    bool is_theory_var(int v) const override { return atoms_.count(v) > 0; }
    void tell(Lit p) override
    {
        if (solver->level_of(p >> 1) < solver->decision_level()) ++told_below;
        edges_.push_back(edge_of(atoms_.at(p >> 1), p));
    }
    void check_partial() override { check_now(); }
    void check_complete() override { check_now(); }
    bool has_conflict() const override { return !conflict_.empty(); }
    void get_conflict(std::vector<Lit> &out) override
    {
        out = conflict_;
        for (Lit p : out) EXPECT_EQ(solver->value(p), drev::dpll::l_True) << "conflict literal not true";
        conflict_.clear();
        ++conflicts;
    }
    Lit next_implied_literal() override
    {
        while (!implied_.empty()) {
            auto [p, why] = implied_.back();
            implied_.pop_back();
            if (!drev::dpll::is_undef(solver->value(p))) continue;
            reasons_[p] = why;
            return p;
        }
        return lit_Undef;
    }
    bool get_explanation(Lit p, bool force, std::vector<Lit> &out) override
    {
        if (!force && lazy && (p & 2)) {
            ++declined;
            return false;
        }
        ++explanations;
        out = reasons_.at(p);
        for (Lit q : out) EXPECT_EQ(solver->value(q), drev::dpll::l_True) << "explanation literal not true";
        return true;
    }
    bool has_lemma() override { return give_lemmas && next_lemma_ < lemma_pool_.size(); }
    int get_next_lemma(std::vector<Lit> &lits, bool &ghost, bool &permanent) override
    {
        lits = lemma_pool_[next_lemma_++];
        ghost = ghost_lemmas;
        permanent = next_lemma_ % 2 == 0;
        ++lemmas_given;
        return int(next_lemma_);
    }
    void retract_lemma(int) override { ++retracted; }
    bool ghost_lemmas = false;

    // ordering lemmas: x_i - x_j <= c1 implies x_i - x_j <= c2 for c1 <= c2
    void prepare_lemmas()
    {
        for (auto &[v1, a1] : atoms_)
            for (auto &[v2, a2] : atoms_)
                if (v1 != v2 && a1.i == a2.i && a1.j == a2.j && a1.c <= a2.c)
                    lemma_pool_.push_back({mk_lit(v1, true), mk_lit(v2)});
    }

private:
    void check_now()
    {
        conflict_.clear();
        implied_.clear();
        if (!consistent(nx_, edges_, &conflict_)) return;
        // implied atoms: a path proves the atom or its negation
        for (auto &[v, a] : atoms_) {
            if (!drev::dpll::is_undef(solver->value_var(v))) continue;
            long dist;
            std::vector<Lit> path;
            if (shortest(nx_, edges_, a.j, a.i, dist, path) && dist <= a.c)
                implied_.push_back({mk_lit(v), path});
            else if (shortest(nx_, edges_, a.i, a.j, dist, path) && dist <= -a.c - 1)
                implied_.push_back({mk_lit(v, true), path});
        }
    }

    int nx_;
    std::map<int, Atom> atoms_;
    std::vector<Edge> edges_;
    std::vector<size_t> marks_;
    std::vector<Lit> conflict_;
    std::vector<std::pair<Lit, std::vector<Lit>>> implied_;
    std::map<Lit, std::vector<Lit>> reasons_;
    std::vector<std::vector<Lit>> lemma_pool_;
    size_t next_lemma_ = 0;
};

struct DiffProblem {
    int nx;
    std::map<int, Atom> atoms;
    std::vector<std::vector<Lit>> clauses;
};

DiffProblem random_problem(unsigned seed)
{
    std::mt19937 rng(seed);
    DiffProblem p;
    p.nx = 3 + int(rng() % 3);
    int na = 6 + int(rng() % 6);
    for (int v = 0; v < na; ++v) {
        int i = int(rng() % unsigned(p.nx)), j;
        do j = int(rng() % unsigned(p.nx)); while (j == i);
        p.atoms[v] = {i, j, int(rng() % 7) - 3};
    }
    int nc = na / 2 + int(rng() % unsigned(na));
    for (int k = 0; k < nc; ++k) {
        std::vector<Lit> c;
        int len = 1 + int(rng() % 3);
        for (int l = 0; l < len; ++l) c.push_back(mk_lit(int(rng() % unsigned(na)), rng() & 1));
        p.clauses.push_back(c);
    }
    return p;
}

bool brute_force(const DiffProblem &p)
{
    int na = int(p.atoms.size());
    for (uint32_t m = 0; m < (1u << na); ++m) {
        auto val = [&](Lit q) { return bool((m >> (q >> 1)) & 1) != bool(q & 1); };
        bool ok = true;
        for (auto &c : p.clauses) {
            bool s = false;
            for (Lit q : c) s |= val(q);
            if (!s) {
                ok = false;
                break;
            }
        }
        if (!ok) continue;
        std::vector<Edge> es;
        for (auto &[v, a] : p.atoms) es.push_back(edge_of(a, mk_lit(v, !((m >> v) & 1))));
        if (consistent(p.nx, es, nullptr)) return true;
    }
    return false;
}

// partial: atoms may stay unassigned (ghost filtering); the assigned ones
// must be consistent and must satisfy every clause on their own
void check_model(const DiffProblem &p, const DpllSolver &s, bool partial = false)
{
    std::vector<Edge> es;
    for (auto &[v, a] : p.atoms) {
        if (partial && drev::dpll::is_undef(s.var_value(v))) continue;
        ASSERT_FALSE(drev::dpll::is_undef(s.var_value(v)));
        es.push_back(edge_of(a, mk_lit(v, s.var_value(v) == drev::dpll::l_False)));
    }
    EXPECT_TRUE(consistent(p.nx, es, nullptr)) << "model is not theory-consistent";
    for (auto &c : p.clauses) {
        bool sat = false;
        for (Lit q : c) sat |= s.var_value(q >> 1) == drev::dpll::lbool(q & 1);
        // a tautology holds under any completion of a partial model
        for (Lit q : c)
            for (Lit r : c) sat |= partial && q == (r ^ 1);
        EXPECT_TRUE(sat) << "model violates a clause";
    }
}

} // namespace

TEST(DpllTheory, DifferenceConstraintsAgreeWithEnumeration)
{
    int total_conflicts = 0, total_declined = 0, total_lemmas = 0, sat_count = 0, told_below = 0;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        DiffProblem p = random_problem(seed);
        bool expected = brute_force(p);
        // variant 3: ghost filtering, lemmas with the ghost flag; variants 4
        // and 5: every backjump over two levels or more goes back one level
        // (with stored lemmas and eager explanations in 5)
        for (int variant = 0; variant < 6; ++variant) {
            drev::Configuration conf_cfg;
            DpllConfig &cfg = conf_cfg.dpll;
            cfg.store_tlemmas = variant == 1 || variant == 5;
            cfg.ghost_filtering = variant == 3;
            cfg.restart_initial = 3;
            conf_cfg.proof_generation = variant == 2;
            DpllSolver s(cfg);
            if (variant >= 4) s.set_chrono_backtrack_levels(1);
            DiffTheory th(p.nx, p.atoms);
            th.solver = &s;
            th.lazy = variant != 1 && variant != 5;
            th.prepare_lemmas();
            th.ghost_lemmas = variant == 3;
            s.set_theory_manager(&th);
            for (size_t v = 0; v < p.atoms.size(); ++v) s.new_var();
            for (auto c : p.clauses) s.add_clause(c);
            bool got = s.solve_no_assumptions();
            ASSERT_EQ(got, expected) << "seed " << seed << " variant " << variant;
            if (got) {
                check_model(p, s, variant == 3);
                ++sat_count;
            }
            if (variant == 1) {
                for (drev::Clause *c : s.tlemmas()) EXPECT_TRUE(c->theory());
            }
            total_conflicts += th.conflicts;
            total_declined += th.declined;
            total_lemmas += th.lemmas_given;
            if (variant >= 4) told_below += th.told_below;
        }
    }
    EXPECT_GT(told_below, 0);
    // the runs exercised every channel of the interface
    EXPECT_GT(total_conflicts, 50);
    EXPECT_GT(total_declined, 20);
    EXPECT_GT(total_lemmas, 50);
    EXPECT_GT(sat_count, 50);
}

TEST(DpllTheory, IncrementalWithTheoryAndAssumptions)
{
    for (unsigned seed = 1; seed <= 80; ++seed) {
        DiffProblem p = random_problem(1000 + seed);
        drev::Configuration conf_cfg;
        DpllConfig &cfg = conf_cfg.dpll;
        DpllSolver s(cfg);
        DiffTheory th(p.nx, p.atoms);
        th.solver = &s;
        th.give_lemmas = false;
        s.set_theory_manager(&th);
        for (size_t v = 0; v < p.atoms.size(); ++v) s.new_var();
        size_t half = p.clauses.size() / 2;
        DiffProblem base = p;
        base.clauses.resize(half);
        for (size_t k = 0; k < half; ++k) {
            auto c = p.clauses[k];
            s.add_clause(c);
        }
        s.push();
        for (size_t k = half; k < p.clauses.size(); ++k) {
            auto c = p.clauses[k];
            s.add_clause(c);
        }
        ASSERT_EQ(s.solve_no_assumptions(), brute_force(p)) << seed;
        // assume the first atom true
        DiffProblem with = p;
        with.clauses.push_back({mk_lit(0)});
        bool got = s.solve({mk_lit(0)});
        ASSERT_EQ(got, brute_force(with)) << seed;
        if (got) check_model(with, s);
        s.pop();
        ASSERT_EQ(s.solve_no_assumptions(), brute_force(base)) << seed;
        if (brute_force(base)) check_model(base, s);
    }
}

// decisions true first, in the order of the preferred variables
drev::Configuration decide_true_config(bool proofs)
{
    drev::Configuration conf;
    conf.dpll.branching_initial_phase = 1;
    conf.dpll.branching_random_frequency = 0;
    conf.proof_generation = proofs;
    return conf;
}

// Minimisation of a learnt clause walks through a literal that the theory
// implied without explaining it: the explanation is built then and becomes
// the literal's reason. Decisions a (level 1) and b (level 2), the theory
// implies t from a, and the clauses (~b | ~t | x), (~b | ~a | ~x) conflict:
// the first-UIP clause (~b | ~t | ~a) loses ~t, which a implies.
class ImpliesFromOne : public drev::dpll::TheoryManagerInterface {
public:
    ImpliesFromOne(int from, int to) : from_(from), to_(to) {}
    DpllSolver *solver = nullptr;
    int forced = 0;
    void new_decision_level() override {}
    void backtrack(int) override { queued_ = lit_Undef; }
    void push() override {}
    void pop() override {}
    bool is_theory_var(int v) const override { return v == from_ || v == to_; }
    void tell(Lit p) override
    {
        if (p == mk_lit(from_)) queued_ = mk_lit(to_);
    }
    void check_partial() override {}
    void check_complete() override {}
    bool has_conflict() const override { return false; }
    void get_conflict(std::vector<Lit> &) override {}
    Lit next_implied_literal() override
    {
        Lit p = queued_;
        queued_ = lit_Undef;
        return p != lit_Undef && drev::dpll::is_undef(solver->value(p)) ? p : lit_Undef;
    }
    bool get_explanation(Lit p, bool force, std::vector<Lit> &out) override
    {
        if (!force) return false;
        EXPECT_EQ(p, mk_lit(to_));
        ++forced;
        out = {mk_lit(from_)};
        return true;
    }
    bool has_lemma() override { return false; }
    int get_next_lemma(std::vector<Lit> &, bool &, bool &) override { return 0; }
    void retract_lemma(int) override {}

private:
    int from_, to_;
    Lit queued_ = lit_Undef;
};

TEST(DpllTheory, MinimisationWalksThroughLazyExplanations)
{
    const int a = 0, t = 1, b = 2, x = 3;
    for (bool proofs : {false, true}) {
        const drev::Configuration conf = decide_true_config(proofs);
        DpllSolver s(conf.dpll);
        ImpliesFromOne th(a, t);
        th.solver = &s;
        s.set_theory_manager(&th);
        for (int v = 0; v < 4; ++v) s.new_var();
        std::vector<Lit> c1{mk_lit(b, true), mk_lit(t, true), mk_lit(x)};
        std::vector<Lit> c2{mk_lit(b, true), mk_lit(a, true), mk_lit(x, true)};
        s.add_clause(c1);
        s.add_clause(c2);
        s.add_preferred_var(a);
        s.add_preferred_var(b);
        ASSERT_TRUE(s.solve_no_assumptions()) << proofs;
        EXPECT_EQ(s.var_value(a), drev::dpll::l_True);
        EXPECT_EQ(s.var_value(t), drev::dpll::l_True);
        EXPECT_EQ(s.var_value(b), drev::dpll::l_False);
        EXPECT_EQ(th.forced, 1) << proofs;
        // the conflict's clause and the explanation, each as one learnt clause
        std::vector<std::vector<Lit>> learnt, explained;
        for (drev::Clause *c : s.learnts()) {
            std::vector<Lit> lits(c->lits(), c->lits() + c->size());
            std::sort(lits.begin(), lits.end());
            (c->theory() ? explained : learnt).push_back(lits);
        }
        EXPECT_EQ(learnt, (std::vector<std::vector<Lit>>{{mk_lit(a, true), mk_lit(b, true)}})) << proofs;
        EXPECT_EQ(explained, (std::vector<std::vector<Lit>>{{mk_lit(a, true), mk_lit(t)}})) << proofs;
    }
}

// A theory that refutes one literal alone: its conflict clause has one
// literal. The engine keeps that clause among its units when it logs
// proofs (the proof of the refutation starts from it) and gives up its own
// reference once the conflict is handled: the list needs one of its own.
// Without it the record was freed twice when the engine went (the proof's
// reference first, then the list's), which broke the clause arena for the
// next solver of the process (the interpolating solvers of implicit
// abstraction on bit-vector systems crashed). Every record the engine made
// is given back, once: the arena's words in use return to where they were.
class RefutesAlone : public drev::dpll::TheoryManagerInterface {
public:
    explicit RefutesAlone(int v) : v_(v) {}
    int conflicts = 0;
    void new_decision_level() override {}
    void backtrack(int) override { conflict_ = false; }
    void push() override {}
    void pop() override {}
    bool is_theory_var(int v) const override { return v == v_; }
    void tell(Lit p) override { conflict_ |= p == mk_lit(v_); }
    void check_partial() override {}
    void check_complete() override {}
    bool has_conflict() const override { return conflict_; }
    void get_conflict(std::vector<Lit> &out) override
    {
        ++conflicts;
        out = {mk_lit(v_)};
    }
    Lit next_implied_literal() override { return lit_Undef; }
    bool get_explanation(Lit, bool, std::vector<Lit> &) override { return false; }
    bool has_lemma() override { return false; }
    int get_next_lemma(std::vector<Lit> &, bool &, bool &) override { return 0; }
    void retract_lemma(int) override {}

private:
    int v_;
    bool conflict_ = false;
};

TEST(DpllTheory, OneLiteralTheoryConflictIsReleasedOnce)
{
    using drev::dpll::ClauseArena;
    const int a = 0, b = 1;
    // a decided true and refuted (b then satisfies the clause a | b), or a
    // forced by a unit clause and refuted at level 0 (no model)
    for (bool forced : {false, true})
        for (bool proofs : {false, true}) {
            SCOPED_TRACE(std::string(forced ? "forced" : "decided") + (proofs ? ", proofs" : ""));
            const size_t before = ClauseArena::usage().words_in_use;
            {
                const drev::Configuration conf = decide_true_config(proofs);
                DpllSolver s(conf.dpll);
                RefutesAlone th(a);
                s.set_theory_manager(&th);
                for (int v = 0; v < 2; ++v) s.new_var();
                std::vector<Lit> c{mk_lit(a), mk_lit(b)}, unit{mk_lit(a)};
                s.add_clause(c);
                if (forced) s.add_clause(unit);
                s.add_preferred_var(a);
                EXPECT_EQ(s.solve_no_assumptions(), !forced);
                EXPECT_EQ(th.conflicts, 1);
                if (!forced) {
                    EXPECT_EQ(s.var_value(a), drev::dpll::l_False);
                    EXPECT_EQ(s.var_value(b), drev::dpll::l_True);
                }
            }
            EXPECT_EQ(ClauseArena::usage().words_in_use, before);
        }
}
