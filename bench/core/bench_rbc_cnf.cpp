// RBC -> CNF on a random circuit: builds a circuit of N gates (default
// 10^6) over 1000 variables, converts it with the chosen method and prints
// the clause count, the conversion rate and the process's peak memory.
//   bench_rbc_cnf [tseitin|sheridan] [gates]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "core/opt/OptsHandler.h"
#include "core/rbc/rbc.h"
#include "core/utils/VamorEnv.h"

int main(int argc, char** argv) {
  const char* method = argc > 1 ? argv[1] : "sheridan";
  const int gates = argc > 2 ? std::atoi(argv[2]) : 1000000;
  VamorEnv* env = VamorEnv_create();
  OptsHandler* opts = OptsHandler_create();
  static const Opts_EnumRec kAlgorithms[] = {{"sheridan", 2}, {"tseitin", 1}};
  OptsHandler_register_enum_option(opts, "rbc_rbc2cnf_algorithm", "sheridan", kAlgorithms, 2, true);
  if (!OptsHandler_set_enum_option_value(opts, "rbc_rbc2cnf_algorithm", method)) {
    std::fprintf(stderr, "unknown method %s\n", method);
    return 1;
  }
  VamorEnv_set_value(env, ENV_OPTS_HANDLER, opts);
  RbcManager* m = Rbc_Manager_create(env, 0);

  /* Gates draw their operands mostly from a recent window (deep circuit)
     and sometimes from anywhere (sharing across levels). */
  const auto t0 = std::chrono::steady_clock::now();
  std::mt19937 rng(42);
  std::vector<Rbc*> pool;
  for (int i = 1; i <= 1000; ++i) pool.push_back(Rbc_Var(m, i));
  DagManager* dag = Rbc_Manager_get_dag(m);
  const int base = Dag_manager_get_made(dag);
  auto pick = [&] {
    const size_t n = pool.size();
    const size_t i = rng() % 4 == 0 ? rng() % n : n - 1 - rng() % std::min<size_t>(n, 64);
    return rng() % 2 ? Rbc_Not(m, pool[i]) : pool[i];
  };
  while (Dag_manager_get_made(dag) - base < gates) {
    Rbc* g;
    switch (rng() % 8) {
      case 0: g = Rbc_Iff(m, pick(), pick(), 0); break;
      case 1: g = Rbc_Ite(m, pick(), pick(), pick(), 0); break;
      default: g = Rbc_And(m, pick(), pick(), 0); break;
    }
    if (!Rbc_IsConstant(m, g)) pool.push_back(g);
  }
  /* the root conjoins the last gates so that the whole circuit is reachable */
  Rbc* root = pool.back();
  for (size_t i = pool.size() - 2; i > pool.size() - 2000; --i) root = Rbc_And(m, root, pool[i], 0);
  const auto t1 = std::chrono::steady_clock::now();

  Slist* clauses = Slist_create();
  Slist* vars = Slist_create();
  int literal = 0;
  const int maxvar = Rbc_Convert2Cnf(m, root, 1, clauses, vars, &literal);
  const auto t2 = std::chrono::steady_clock::now();
  const int nclauses = Slist_get_size(clauses);
  long literals = 0;
  while (!Slist_is_empty(clauses)) {
    int* c = static_cast<int*>(Slist_pop(clauses));
    for (int k = 0; c[k] != 0; ++k) ++literals;
    std::free(c);
  }
  Slist_destroy(clauses);
  Slist_destroy(vars);

  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  const double build = std::chrono::duration<double>(t1 - t0).count();
  const double conv = std::chrono::duration<double>(t2 - t1).count();
  std::printf("method %s: %d gates (%d made) built in %.2f s\n", method, gates, Dag_manager_get_made(dag) - base,
              build);
  std::printf("method %s: %d clauses, %ld literals, %d CNF variables in %.2f s = %.0f clauses/s\n", method,
              nclauses, literals, maxvar, conv, nclauses / conv);
  std::printf("peak memory %.1f MiB\n", ru.ru_maxrss / 1024.0);
  Rbc_Manager_destroy(m);
  VamorEnv_remove_value(env, ENV_OPTS_HANDLER);
  OptsHandler_destroy(opts);
  VamorEnv_destroy(env);
  return 0;
}
