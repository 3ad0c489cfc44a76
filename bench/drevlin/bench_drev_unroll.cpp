// Cost of unrolling and encoding with the SMT BMC utilities: a generated
// model of P processes with V variables each (integers, reals, Booleans and
// four-valued enumerations, every process reading its predecessor and an
// input), read, flattened and encoded through the shell commands, then the
// falsification problem of an invariant unrolled to each bound k and
// asserted into a fresh SMT encoder. Prints, per bound, the time to build the
// unrolled expression, the time to encode and assert it, the solver
// constants declared and the peak memory of the process.
//
// Usage: bench_drev_unroll [-p P] [-v V] [-s] k...  (-s also solves)
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "addons/drevlin/bmc/drevBmcUtils.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "core/cinit/cinit.h"
#include "core/cinit/opt.h"
#include "core/cmd/cmd.h"
#include "core/compile/compile.h"
#include "core/compile/compileCone.h"
#include "core/compile/flattening/Flattener.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/parser/parser.h"
#include "core/prop/PropDb.h"
#include "core/utils/VamorEnv.h"

namespace {

int processes = 50, variables = 20;
bool with_solve = false;
std::vector<int> bounds;

double since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
double peak_mb() {
  struct rusage u;
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

/* A process: a quarter of its variables each of integers, reals, Booleans
   and enumerations, driven by the predecessor's first variables. */
std::string model_text() {
  std::string m = "MODULE proc(pi, pr, pb)\nIVAR go : boolean;\nVAR\n";
  const int q = variables / 4;
  for (int j = 0; j < q; ++j) m += "  i" + std::to_string(j) + " : integer; r" + std::to_string(j) + " : real; b" +
                                   std::to_string(j) + " : boolean; e" + std::to_string(j) + " : {s0, s1, s2, s3};\n";
  m += "ASSIGN\n";
  for (int j = 0; j < q; ++j) {
    const std::string J = std::to_string(j), P = std::to_string((j + 1) % q);
    m += "  init(i" + J + ") := 0; next(i" + J + ") := go ? i" + P + " + pi : i" + J + " - 1;\n";
    m += "  init(b" + J + ") := FALSE; next(b" + J + ") := (b" + P + " xor pb) | (e" + J + " = s3);\n";
    m += "  init(e" + J + ") := s0; next(e" + J + ") := case e" + J + " = s0 & go : s1; e" + J + " = s1 : s2; e" + J +
         " = s2 & b" + J + " : s3; TRUE : s0; esac;\n";
  }
  for (int j = 0; j < q; ++j) {
    const std::string J = std::to_string(j);
    m += "INIT r" + J + " = 0\nTRANS next(r" + J + ") = r" + J + " + pr / 2 + 1\n";
  }
  m += "INVAR i0 >= -1000000\n";
  m += "MODULE main\nVAR\n";
  for (int p = 0; p < processes; ++p) {
    const std::string prev = p == 0 ? "p" + std::to_string(processes - 1) : "p" + std::to_string(p - 1);
    m += "  p" + std::to_string(p) + " : proc(" + prev + ".i0, " + prev + ".r0, " + prev + ".b0);\n";
  }
  return m;
}

void pkg_init(VamorEnv* env) {
  cmd_init_commands(env);
  opt_cmd_init_commands(env);
  Parser_add_commands(env);
  Compile_add_commands(env);
  Prop_add_commands(env);
}
void pkg_quit(VamorEnv* env) { cmd_quit_commands(env); }

void* run(void*) {
  VamorCore_init_data();
  VamorEnv* env = VamorEnv_create();
  static const VamorCoreInitPair pairs[] = {{pkg_init, pkg_quit}};
  VamorCore_init(env, pairs, 1);
  char dir_template[] = "/tmp/bench_drev_unrollXXXXXX";
  const std::string dir = mkdtemp(dir_template);
  const std::string path = dir + "/m.smv";
  std::ofstream(path) << model_text();
  auto t0 = std::chrono::steady_clock::now();
  for (const std::string& c : {"read_model -i " + path, std::string("flatten_hierarchy"), std::string("encode_variables"),
                               std::string("build_flat_model")}) {
    if (Cmd_execute_command_line(env, c.c_str()) != 0) {
      std::fprintf(stderr, "%s failed\n", c.c_str());
      std::exit(1);
    }
  }
  std::remove(path.c_str());
  rmdir(dir.c_str());
  std::printf("model: %d processes x %d variables, read and encoded in %.2f s, %.0f MB\n", processes, variables,
              since(t0), peak_mb());
  auto* fsm = static_cast<SexpFsm*>(VamorEnv_get_value(env, ENV_SEXP_FSM));
  auto* bdd = static_cast<BddEnc*>(VamorEnv_get_value(env, ENV_BDD_ENCODER));
  SymbTable* st = SymbTable_from_env(env);
  node_ptr P = Compile_FlattenExpr(st, Compile_parse_next_expression(env, st, "p0.i0 < 1000000"), nullptr);
  std::printf("%6s %12s %12s %12s %10s %10s%s\n", "k", "unroll [s]", "encode [s]", "per step[ms]", "constants",
              "peak [MB]", with_solve ? "   solve [s] answer" : "");
  for (int k : bounds) {
    DrevEnc* enc = DrevEnc_create_default_with_layers(bdd);
    t0 = std::chrono::steady_clock::now();
    node_ptr problem = drev_bmc_gen_falsification_problem(enc, fsm, P, 0, k);
    const double unroll = since(t0);
    t0 = std::chrono::steady_clock::now();
    DrevEnc_assert_expr(enc, problem);
    const double encode = since(t0);
    std::printf("%6d %12.3f %12.3f %12.2f %10d %10.0f", k, unroll, encode, 1000.0 * (unroll + encode) / (k + 1),
                enc->var_terms->num, peak_mb());
    if (with_solve) {
      t0 = std::chrono::steady_clock::now();
      const int answer = DrevEnc_solve(enc);
      std::printf("   %9.3f %s", since(t0), answer == 1 ? "sat" : "unsat");
    }
    std::printf("\n");
    std::fflush(stdout);
    DrevEnc_destroy(enc);
  }
  VamorCore_quit(env);
  VamorEnv_destroy(env);
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-p") == 0 && i + 1 < argc)
      processes = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "-v") == 0 && i + 1 < argc)
      variables = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "-s") == 0)
      with_solve = true;
    else
      bounds.push_back(std::atoi(argv[i]));
  }
  if (bounds.empty()) bounds = {10, 50, 200};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 512u << 20);
  pthread_t th;
  pthread_create(&th, &attr, run, nullptr);
  pthread_join(th, nullptr);
  return 0;
}
