// Throughput of rational arithmetic on small values (the two-word form) and,
// for comparison, of the same operations on GMP rationals.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include <gmpxx.h>

#include "smt/utils/number.h"

namespace {

// The same 1024 operand pairs in both representations: a[i] equals qa[i] and b[i] equals qb[i], so
// the two runners compute on equal values.
struct Operands {
    std::vector<drev::Number> a, b;
    std::vector<mpq_class> qa, qb;
    explicit Operands(bool fractions)
    {
        // The fixed seed gives each run the same operands, so timings can be compared between
        // runs.
        std::mt19937_64 rng(1);
        for (int i = 0; i < 1024; ++i) {
            // Numerators lie in -1000..1000: a draw of 0 gives -1000, one of 2000 gives 1000.
            long n1 = static_cast<long>(rng() % 2001) - 1000, n2 = static_cast<long>(rng() % 2001) - 1000;
            long d1 = fractions ? static_cast<long>(rng() % 100) + 1 : 1;
            long d2 = fractions ? static_cast<long>(rng() % 100) + 1 : 1;
            // b also supplies the divisors of the division benchmark, so none may be zero.
            if (n2 == 0) {
                n2 = 1;
            }
            a.emplace_back(n1, d1);
            b.emplace_back(n2, d2);
            qa.emplace_back(n1, d1);
            qb.emplace_back(n2, d2);
            // GMP's arithmetic expects canonical operands and the two-argument constructor does
            // not reduce: 6/4 must become 3/2 first.
            qa.back().canonicalize();
            qb.back().canonicalize();
        }
    }
};

template <class Op>
void run_number(benchmark::State &state, bool fractions, Op op)
{
    Operands ops(fractions);
    std::size_t i = 0;
    for (auto _ : state) {
        // Each iteration starts from a fresh copy, so x never accumulates; the copy is timed too.
        // The mask wraps the index, 1024 giving 0 again.
        drev::Number x = ops.a[i & 1023];
        op(x, ops.b[i & 1023]);
        benchmark::DoNotOptimize(x);
        ++i;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

template <class Op>
void run_mpq(benchmark::State &state, bool fractions, Op op)
{
    Operands ops(fractions);
    std::size_t i = 0;
    // Declared outside the loop so that assignments can reuse its GMP storage instead of
    // allocating it per iteration.
    mpq_class x;
    for (auto _ : state) {
        x = ops.qa[i & 1023];
        op(x, ops.qb[i & 1023]);
        benchmark::DoNotOptimize(x);
        ++i;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_NumberAddInt(benchmark::State &s) { run_number(s, false, [](auto &x, auto &y) { x += y; }); }
void BM_NumberMulInt(benchmark::State &s) { run_number(s, false, [](auto &x, auto &y) { x *= y; }); }
void BM_NumberAddFrac(benchmark::State &s) { run_number(s, true, [](auto &x, auto &y) { x += y; }); }
void BM_NumberMulFrac(benchmark::State &s) { run_number(s, true, [](auto &x, auto &y) { x *= y; }); }
void BM_NumberDivFrac(benchmark::State &s) { run_number(s, true, [](auto &x, auto &y) { x /= y; }); }
void BM_NumberLessFrac(benchmark::State &s)
{
    // The comparison leaves x unchanged, so its own result has to be kept alive here.
    run_number(s, true, [](auto &x, auto &y) { benchmark::DoNotOptimize(x < y); });
}
void BM_MpqAddInt(benchmark::State &s) { run_mpq(s, false, [](auto &x, auto &y) { x += y; }); }
void BM_MpqAddFrac(benchmark::State &s) { run_mpq(s, true, [](auto &x, auto &y) { x += y; }); }
void BM_MpqMulFrac(benchmark::State &s) { run_mpq(s, true, [](auto &x, auto &y) { x *= y; }); }

BENCHMARK(BM_NumberAddInt);
BENCHMARK(BM_NumberMulInt);
BENCHMARK(BM_NumberAddFrac);
BENCHMARK(BM_NumberMulFrac);
BENCHMARK(BM_NumberDivFrac);
BENCHMARK(BM_NumberLessFrac);
BENCHMARK(BM_MpqAddInt);
BENCHMARK(BM_MpqAddFrac);
BENCHMARK(BM_MpqMulFrac);

} // namespace

BENCHMARK_MAIN();
