/* Interned strings and the open-addressing hash against the standard
   library.  After the Google Benchmark run, the ratio of each pair
   (framework time / standard-library time) is printed. */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/utils/OAHash.h"
#include "core/utils/UStringMgr.h"

namespace {

// Runs two pairs of workloads, each pair putting the same keys through a framework container and
// its standard-library counterpart. The keys come from fixed-seed generators that build them on
// first use and keep them for later calls. Each workload creates its container, fills it, queries
// it and tears it down, so allocation and release count in the time. main first runs all this
// under Google Benchmark, then again through best_of, whose minimum times give the printed ratios.
constexpr int kKeys = 1 << 15;

const std::vector<std::string>& words() {
  static const std::vector<std::string> w = [] {
    std::mt19937 rng(1);
    std::vector<std::string> v;
    for (int i = 0; i < 4000; ++i) {
      std::string s = "var_";
      const int len = 3 + static_cast<int>(rng() % 10);
      for (int j = 0; j < len; ++j) s.push_back(static_cast<char>('a' + rng() % 26));
      v.push_back(s);
    }
    return v;
  }();
  return w;
}

const std::vector<void*>& pointer_keys() {
  static const std::vector<void*> k = [] {
    std::mt19937_64 rng(2);
    std::vector<void*> v;
    // Setting bit 0 before the shift keeps every key non-null, and the shift clears the low three
    // bits as in an 8-byte aligned pointer: 6 becomes 7, then 56. The values serve as keys only
    // and must not be dereferenced.
    for (int i = 0; i < kKeys; ++i) v.push_back(reinterpret_cast<void*>((rng() | 1) << 3));
    return v;
  }();
  return k;
}

/* Interning every identifier of a model again and again: one manager. */
void intern_ustring(int rounds) {
  UStringMgr* mgr = ustring_mgr_init();
  for (int r = 0; r < rounds; ++r) {
    for (const std::string& w : words()) {
      benchmark::DoNotOptimize(ustring_mgr_string_alloc(mgr, w.c_str()));
    }
  }
  UStringMgr_destroy(mgr);
}

void intern_std(int rounds) {
  std::unordered_set<std::string> set;
  for (int r = 0; r < rounds; ++r) {
    for (const std::string& w : words()) {
      // From the second round on, insert finds the word present and returns the stored element.
      // Its address stays put across rehashes, which makes it the counterpart of an interned
      // pointer.
      benchmark::DoNotOptimize(&*set.insert(w).first);
    }
  }
}

void oahash_insert_lookup() {
  OAHash* h = OAHash_create(OAHash_ptr_equal, OAHash_ptr_hash, nullptr, nullptr);
  for (void* k : pointer_keys()) oa_hash_insert(h, k, k);
  for (int r = 0; r < 4; ++r) {
    for (void* k : pointer_keys()) benchmark::DoNotOptimize(OAHash_lookup(h, k));
  }
  // Removes every second key, so deletion is timed while half the entries stay in the table.
  for (int i = 0; i < kKeys; i += 2) OAHash_remove(h, pointer_keys()[i]);
  OAHash_destroy(h);
}

void unordered_insert_lookup() {
  std::unordered_map<void*, void*> m;
  for (void* k : pointer_keys()) m.emplace(k, k);
  for (int r = 0; r < 4; ++r) {
    for (void* k : pointer_keys()) benchmark::DoNotOptimize(m.find(k));
  }
  for (int i = 0; i < kKeys; i += 2) m.erase(pointer_keys()[i]);
}

void BM_UStringMgr_intern(benchmark::State& state) {
  for (auto _ : state) intern_ustring(8);
}
void BM_StdUnorderedSet_intern(benchmark::State& state) {
  for (auto _ : state) intern_std(8);
}
void BM_OAHash_ptr(benchmark::State& state) {
  for (auto _ : state) oahash_insert_lookup();
}
void BM_StdUnorderedMap_ptr(benchmark::State& state) {
  for (auto _ : state) unordered_insert_lookup();
}

BENCHMARK(BM_UStringMgr_intern);
BENCHMARK(BM_StdUnorderedSet_intern);
BENCHMARK(BM_OAHash_ptr);
BENCHMARK(BM_StdUnorderedMap_ptr);

/* Best of several timed runs, in microseconds. */
template <class F>
double best_of(F f, int runs = 7) {
  // Starts above any real time, so the first run replaces it.
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const auto t1 = std::chrono::steady_clock::now();
    const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
    if (us < best) best = us;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  // Both sides get the same 8 rounds, or the ratio would mean nothing. If a filter skipped the
  // benchmarks above, the first of the seven runs also builds the word list, and taking the
  // minimum discards that cost.
  const double us_intern = best_of([] { intern_ustring(8); });
  const double std_intern = best_of([] { intern_std(8); });
  const double oa = best_of(oahash_insert_lookup);
  const double um = best_of(unordered_insert_lookup);
  std::printf("\nratio (framework / standard library, lower is faster):\n");
  std::printf("  interned strings  UStringMgr vs std::unordered_set<std::string>: %.2f (%.0f us vs %.0f us)\n",
              us_intern / std_intern, us_intern, std_intern);
  std::printf("  pointer map       OAHash vs std::unordered_map<void*, void*>:    %.2f (%.0f us vs %.0f us)\n",
              oa / um, oa, um);
  return 0;
}
