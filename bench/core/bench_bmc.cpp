// Bounded model checking to k = 45 on a generated model with a deep bug:
// a one-hot token travels through T = 40 bits while 80 data bits shift in
// values from 8 input bits (128 state bits); the bad state (token at the
// end with two data bits set) is first reachable at step 39. Prints, per
// bound, the time of the per-bound (fresh solver) and the incremental
// checks, their totals and the peak memory, once with the SAT layer's
// default polarity (false first, no phase saving) and once with MiniSat's
// own saved phase.
#include <pthread.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/be/cnf.h"
#include "core/bmc/bmc.h"
#include "core/bmc/bmcConv.h"
#include "core/bmc/bmcModel.h"
#include "core/bmc/bmcTableau.h"
#include "core/bmc/bmcUtils.h"
#include "core/cinit/cinit.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/be/BeEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/be/BeFsm.h"
#include "core/node/node_env.h"
#include "core/sat/sat.h"
#include "core/utils/VamorEnv.h"

namespace {

const int kToken = 40, kData = 80, kInputs = 8, kMaxK = 45;

void pkg_init(VamorEnv* env) { SymbTable_Pkg_init(env); }
void pkg_quit(VamorEnv* env) { SymbTable_Pkg_quit(env); }

double since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct Model {
  VamorEnv* env;
  BeEnc* enc;
  BeFsm* fsm;
  node_ptr bad; /* F bad_state: the negation of G !bad_state */
};

Model build(VamorEnv* env) {
  SymbTable_ptr st = SymbTable_from_env(env);
  NodeMgr_ptr nm = static_cast<NodeMgr_ptr>(VamorEnv_get_value(env, ENV_NODE_MGR));
  auto var = [&](const std::string& s) { return NodeMgr_find_node(nm, DOT, nullptr, node_env_find_atom(env, s.c_str())); };
  auto mk = [&](int t, node_ptr a, node_ptr b = nullptr) { return NodeMgr_find_node(nm, t, a, b); };
  SymbLayer_ptr layer = SymbTable_create_layer(st, "model", INSERT_DEFAULT);
  auto t = [&](int i) { return var("t" + std::to_string(i)); };
  auto d = [&](int i) { return var("d" + std::to_string(i)); };
  auto in = [&](int i) { return var("i" + std::to_string(i)); };
  for (int i = 0; i < kToken; ++i) SymbLayer_declare_state_var(layer, t(i), SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
  for (int i = 0; i < kData; ++i) SymbLayer_declare_state_var(layer, d(i), SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
  for (int i = 0; i < kInputs; ++i) SymbLayer_declare_input_var(layer, in(i), SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
  BoolEnc* benc = BoolEnc_create(st);
  BaseEnc_commit_layer(benc, "model");
  BeEnc* enc = BeEnc_create(st, benc);
  BaseEnc_commit_layer(enc, "model");
  node_ptr init = t(0);
  for (int i = 1; i < kToken; ++i) init = mk(AND, init, mk(NOT, t(i)));
  for (int i = 0; i < kData; ++i) init = mk(AND, init, mk(NOT, d(i)));
  node_ptr trans = mk(IFF, mk(NEXT, t(0)), mk(FALSE, nullptr));
  for (int i = 1; i < kToken; ++i) trans = mk(AND, trans, mk(IFF, mk(NEXT, t(i)), t(i - 1)));
  for (int i = 0; i < kData; ++i) {
    node_ptr rhs = mk(XOR, in(i % kInputs), i > 0 ? d(i - 1) : d(kData - 1));
    trans = mk(AND, trans, mk(IFF, mk(NEXT, d(i)), rhs));
  }
  node_ptr bad_state = mk(AND, t(kToken - 1), mk(AND, d(3), mk(AND, d(17), mk(NOT, d(40)))));
  BeFsm* fsm = BeFsm_create(enc, Bmc_Conv_Bexp2Be(enc, init), Be_Truth(BeEnc_get_be_manager(enc)),
                            Bmc_Conv_Bexp2Be(enc, trans), nullptr);
  return Model{env, enc, fsm, mk(F, bad_state, nullptr)};
}

void add(SatSolver* s, BeEnc* enc, be_ptr f, SatGroup g) {
  Be_Cnf* cnf = Be_ConvertToCnf(BeEnc_get_be_manager(enc), f, 1);
  SatSolver_add(s, cnf, g);
  SatSolver_set_polarity(s, cnf, 1, g);
  Be_Cnf_destroy(cnf);
}

void run_modes(const Model& m, int polarity) {
  const int all = Bmc_Utils_GetAllLoopbacks();
  std::vector<double> per_bound(kMaxK + 1), inc(kMaxK + 1);
  int first_sat = -1, first_sat_inc = -1;
  /* a fresh solver per bound */
  auto t_all = std::chrono::steady_clock::now();
  for (int k = 0; k <= kMaxK; ++k) {
    auto t0 = std::chrono::steady_clock::now();
    SatSolver* s = Sat_create_solver(m.env, "MiniSat");
    SatSolver_set_polarity_mode(s, polarity);
    add(s, m.enc, Bmc_Gen_LtlProblem(m.fsm, m.bad, k, all), -1);
    const SatOutcome r = SatSolver_solve_all_groups(s);
    SatSolver_destroy(s);
    per_bound[k] = since(t0);
    if (r == SAT_OUTCOME_SATISFIABLE && first_sat < 0) first_sat = k;
  }
  const double total = since(t_all);
  /* one incremental solver */
  t_all = std::chrono::steady_clock::now();
  SatIncSolver* s = Sat_create_inc_solver(m.env, "MiniSat");
  SatSolver_set_polarity_mode(s, polarity);
  add(s, m.enc, Bmc_Model_GetInit0(m.fsm), -1);
  for (int k = 0; k <= kMaxK; ++k) {
    auto t0 = std::chrono::steady_clock::now();
    if (k > 0) add(s, m.enc, Bmc_Model_GetUnrolling(m.fsm, k - 1, k), -1);
    const SatGroup g = SatIncSolver_create_group(s);
    add(s, m.enc, Bmc_Tableau_GetLtlTableau(m.fsm, m.bad, k, all), g);
    const SatOutcome r = SatSolver_solve_all_groups(s);
    SatIncSolver_destroy_group(s, g);
    inc[k] = since(t0);
    if (r == SAT_OUTCOME_SATISFIABLE && first_sat_inc < 0) first_sat_inc = k;
  }
  SatIncSolver_destroy(s);
  const double total_inc = since(t_all);
  std::printf("polarity mode %d (%s)\n", polarity, polarity == 1 ? "false first, the default" : "saved phase, stock MiniSat");
  std::printf("  bound  per-bound[s]  incremental[s]\n");
  for (int k = 0; k <= kMaxK; k += 5) std::printf("  %5d  %12.4f  %14.4f\n", k, per_bound[k], inc[k]);
  std::printf("  first counterexample: bound %d (per bound), %d (incremental)\n", first_sat, first_sat_inc);
  std::printf("  total to k=%d: per-bound %.3f s, incremental %.3f s, ratio %.2f\n", kMaxK, total, total_inc,
              total / total_inc);
}

void* run(void*) {
  VamorCore_init_data();
  std::printf("model: %d state bits, %d input bits, bug at step %d\n", kToken + kData, kInputs, kToken - 1);
  /* each polarity on a model of its own, so that no memo is warm */
  for (int polarity : {1, 2}) {
    VamorEnv* env = VamorEnv_create();
    static const VamorCoreInitPair pairs[] = {{pkg_init, pkg_quit}};
    VamorCore_init(env, pairs, 1);
    Bmc_init_opt(env);
    run_modes(build(env), polarity);
  }
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  std::printf("peak memory: %ld MiB\n", ru.ru_maxrss / 1024);
  return nullptr;
}

}  // namespace

int main() {
  /* the encoders recurse over deep formulas: a large stack, as the shell has */
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 512u << 20);
  pthread_t th;
  pthread_create(&th, &attr, run, nullptr);
  pthread_join(th, nullptr);
  return 0;
}
