// Throughput of term creation and of hash-consing lookups in the term manager.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "smt/terms/term_manager.h"

namespace {

using drev::Number;
using drev::Term;
using drev::TermManager;

// A pool of integer constants whose sums make the terms of the benchmarks.
std::vector<const Term *> make_leaves(TermManager &tm, int n)
{
    std::vector<const Term *> leaves;
    for (int i = 0; i < n; ++i) {
        leaves.push_back(tm.make_constant(tm.make_symbol("x" + std::to_string(i), tm.get_int_type())));
    }
    return leaves;
}

// Creates `state.range(0)` new binary terms per iteration, in a fresh manager.
void BM_TermCreate(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto tm = std::make_unique<TermManager>();
        auto leaves = make_leaves(*tm, 1024);
        state.ResumeTiming();
        const Term *acc = leaves[0];
        for (int i = 0; i < n; ++i) {
            acc = tm->make_plus(acc, leaves[i & 1023]);
        }
        benchmark::DoNotOptimize(acc);
        state.PauseTiming();
        tm.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TermCreate)->Arg(1 << 16)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// Looks up existing terms: every request is a hash-consing hit.
void BM_TermLookup(benchmark::State &state)
{
    TermManager tm;
    auto leaves = make_leaves(tm, 1024);
    const int n = 1 << 16;
    for (int i = 0; i < n; ++i) {
        tm.make_plus(leaves[i & 1023], leaves[(i >> 10) & 1023]);
    }
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            benchmark::DoNotOptimize(tm.make_plus(leaves[i & 1023], leaves[(i >> 10) & 1023]));
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TermLookup)->Unit(benchmark::kMillisecond);

// The same lookups without the manager's checks: the term table alone.
void BM_TermInternLookup(benchmark::State &state)
{
    TermManager tm;
    tm.set_type_checking(false);
    auto leaves = make_leaves(tm, 1024);
    const int n = 1 << 16;
    std::vector<const Term *> args(2);
    for (int i = 0; i < n; ++i) {
        tm.make_plus(leaves[i & 1023], leaves[(i >> 10) & 1023]);
    }
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            args[0] = leaves[i & 1023];
            args[1] = leaves[(i >> 10) & 1023];
            benchmark::DoNotOptimize(tm.intern_term(tm.get_int_plus_symbol(), args));
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TermInternLookup)->Unit(benchmark::kMillisecond);

// Rational numerals: cached by value after the first request.
void BM_NumeralLookup(benchmark::State &state)
{
    TermManager tm;
    for (int i = 0; i < 4096; ++i) {
        tm.make_number(Number(i));
    }
    for (auto _ : state) {
        for (int i = 0; i < 4096; ++i) {
            benchmark::DoNotOptimize(tm.make_number(Number(i)));
        }
    }
    state.SetItemsProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_NumeralLookup)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
