// The variable-order reset at a pop: it costs what changed since the last
// reset, yet leaves the order exactly as resetting every variable does. Two
// engines run one random incremental script; the reference one resets every
// variable at each pop. After every step their order heaps (layout included:
// random decisions draw from it), activities, answers and models must agree.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "smt/dpll/dpll_solver.h"

using drev::DpllConfig;
using drev::DpllSolver;
using drev::dpll::Lit;
using drev::dpll::mk_lit;

namespace {

// resets the whole order at each pop, as if nothing were known of the last
class FullResetSolver : public DpllSolver {
public:
    using DpllSolver::DpllSolver;
    int pop() override
    {
        invalidate_order_reset();
        return DpllSolver::pop();
    }
};

std::string order_state(const DpllSolver &s)
{
    std::string out;
    for (int g = 0; g < 2; ++g) {
        out += g ? " | last:" : "heap:";
        for (int v : s.order_heap_group(g)) out += " " + std::to_string(v);
    }
    out += " | active:";
    for (int v = 0; v < s.num_vars(); ++v)
        if (s.activity(v) != 0.0) out += " " + std::to_string(v);
    return out;
}

void run(unsigned seed)
{
    drev::Configuration conf;
    DpllConfig &cfg = conf.dpll;
    cfg.restart_initial = 10;
    cfg.branching_random_frequency = 0.3; // decisions read the heap's layout
    DpllSolver fast(cfg);
    FullResetSolver full(cfg);
    DpllSolver *both[2] = {&fast, &full};
    std::mt19937 rng(seed);
    int depth = 0;
    for (int i = 0; i < 12; ++i)
        for (DpllSolver *s : both) s->new_var();
    for (int step = 0; step < 400; ++step) {
        const unsigned op = rng() % 100;
        const int n = fast.num_vars();
        SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step) + " op " +
                     std::to_string(op));
        if (op < 40) {
            // a clause, at times over a variable made at this level
            if (rng() % 3 == 0)
                for (DpllSolver *s : both) s->new_var();
            std::vector<Lit> c;
            const int len = 1 + int(rng() % 3) + (rng() % 4 == 0 ? 0 : 1);
            for (int k = 0; k < len; ++k) c.push_back(mk_lit(int(rng() % unsigned(fast.num_vars())), rng() & 1));
            for (DpllSolver *s : both) {
                std::vector<Lit> copy = c;
                s->add_clause(copy);
            }
        } else if (op < 60 && depth < 30) {
            for (DpllSolver *s : both) s->push();
            ++depth;
        } else if (op < 80 && depth > 0) {
            for (DpllSolver *s : both) s->pop();
            --depth;
            ASSERT_EQ(order_state(fast), order_state(full));
        } else if (op < 84) {
            const int v = int(rng() % unsigned(n));
            const bool d = rng() % 3 != 0;
            for (DpllSolver *s : both) s->set_decision_var(v, d);
        } else if (op < 86) {
            const int v = int(rng() % unsigned(n));
            for (DpllSolver *s : both) s->set_branch_last(v);
        } else {
            std::vector<Lit> as;
            for (int k = int(rng() % 3); k > 0; --k) as.push_back(mk_lit(int(rng() % unsigned(n)), rng() & 1));
            const bool a = fast.solve(as), b = full.solve(as);
            ASSERT_EQ(a, b);
            if (a) {
                ASSERT_EQ(fast.model(), full.model());
            }
            ASSERT_EQ(fast.get_statistics().random_decisions, full.get_statistics().random_decisions);
        }
        ASSERT_EQ(order_state(fast), order_state(full));
    }
}

TEST(PopOrderReset, SameOrderAsResettingEveryVariable)
{
    for (unsigned seed = 1; seed <= 60; ++seed) {
        run(seed);
        if (HasFatalFailure()) return;
    }
}

// Deep points with nothing behind them: each pop costs what its level holds.
// Resetting every variable at every pop took seconds at this depth.
TEST(PopOrderReset, DeepPushPopIsLinear)
{
    drev::Configuration conf;
    DpllSolver s(conf.dpll);
    const int n = 200000;
    for (int i = 0; i < 1000; ++i) s.new_var();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) s.push();
    std::vector<Lit> c{mk_lit(3, false), mk_lit(7, true)};
    s.add_clause(c);
    ASSERT_TRUE(s.solve({}));
    for (int i = 0; i < n; ++i) s.pop();
    ASSERT_TRUE(s.solve({}));
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(s.base_level(), 0);
    EXPECT_EQ(s.num_vars(), 1000);
    EXPECT_LT(secs, 10.0);
}

} // namespace
