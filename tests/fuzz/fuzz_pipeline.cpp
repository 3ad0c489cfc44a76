// Fuzz targets that go past the readers, through the shell's commands in one
// environment made once per process (each input ends with a reset):
//   fuzz_hybrid   (FUZZ_HYBRID)   a hybrid model read, compiled, untimed,
//                                 composed, made monolithic and checked by
//                                 bounded model checking;
//   fuzz_xmltrace (FUZZ_XMLTRACE) an XML trace loaded over a fixed model and
//                                 executed by the BDD and the partial
//                                 executors;
//   fuzz_mc       (default)       a model of the framework's language
//                                 flattened, encoded and its invariants
//                                 checked twice: by SAT-based bounded model
//                                 checking with induction and by BDDs. The
//                                 two verdicts of each invariant must agree
//                                 wherever both are given: a disagreement is
//                                 a wrong answer and aborts the run.
// User errors go through the error manager and the shell goes on; a crash,
// a hang or an abort is a finding.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/cinit/cinit.h"
#include "core/cmd/cmd.h"
#include "core/opt/OptsHandler.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "tests/fuzz/fuzz_target.h"
#ifdef FUZZ_HYBRID
#include "addons/core/addonsCore.h"
#include "addons/korlix/korlix.h"
#include "addons/korlix/korlixStartup.h"
#else
#include "shell/all/shellAll.h"
#endif

namespace {

VamorEnv *env = nullptr;

// The packages of the program the target stands for, in its order.
#ifdef FUZZ_HYBRID
void shell_quit(VamorEnv *e) { korlix_shell_cmds_quit(e); }
void korlix_quit(VamorEnv *e) { Korlix_remove_commands(e); }
#else
void shell_init(VamorEnv *e) { Shell_register_all_commands(e); }
void shell_quit(VamorEnv *e) { cmd_quit_commands(e); }
#endif

int run(const std::string &line) { return Cmd_execute_command_line(env, line.c_str()); }

#ifdef FUZZ_XMLTRACE
// The model the traces are read over: a range, a Boolean, an input, a
// symbolic enumeration, a word, an array and defines.
const char *const kTraceModel =
    "MODULE main\n"
    "IVAR i : boolean;\n"
    "VAR x : -2..3; b : boolean; s : {idle, busy}; w : unsigned word[3]; a : array 0..1 of boolean;\n"
    "DEFINE d := x + 1; e := i & b;\n"
    "ASSIGN init(x) := 0; next(x) := i ? (x + 1) mod 4 : x;\n"
    "  next(s) := b ? busy : idle; next(w) := w + 0ud3_1;\n";
std::string model_path;
#endif

#if !defined(FUZZ_HYBRID) && !defined(FUZZ_XMLTRACE)
// The status of each invariant after the last check, in database order.
std::vector<Prop_Status> invariant_statuses() {
  std::vector<Prop_Status> r;
  auto *db = static_cast<PropDb *>(VamorEnv_get_value(env, ENV_PROP_DB));
  if (db == nullptr) return r;
  for (int i = 0; i < PropDb_get_size(db); ++i) {
    Prop *p = PropDb_get_prop_at_index(db, i);
    if (Prop_get_type(p) == Prop_Invar) r.push_back(Prop_get_status(p));
  }
  return r;
}
#endif

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  VamorCore_init_data();
  env = VamorEnv_create();
#ifdef FUZZ_HYBRID
  static const VamorCoreInitPair pairs[] = {{korlix_shell_cmds_init, shell_quit},
                                            {core_addons_init, core_addons_quit},
                                            {AddonsCore_init, AddonsCore_quit},
                                            {Korlix_add_commands, korlix_quit}};
#else
  static const VamorCoreInitPair pairs[] = {{shell_init, shell_quit}, {core_addons_init, core_addons_quit}};
#endif
  VamorCore_init(env, pairs, sizeof pairs / sizeof pairs[0]);
  auto *streams = static_cast<StreamMgr *>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
  FILE *null = std::fopen("/dev/null", "w");
  StreamMgr_set_error_stream(streams, null);
  StreamMgr_set_output_stream(streams, null);
  auto *opts = static_cast<OptsHandler *>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  OptsHandler_set_bool_option_value(opts, "batch", false);
#ifdef FUZZ_XMLTRACE
  model_path = fuzz::scratch_file(".smv", reinterpret_cast<const uint8_t *>(kTraceModel),
                                  std::char_traits<char>::length(kTraceModel));
#endif
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!env) LLVMFuzzerInitialize(nullptr, nullptr);
#if defined(FUZZ_HYBRID)
  const std::string path = fuzz::scratch_file(".smv", data, size);
  if (run("korlix_read_model -i " + path) == 0 && run("korlix_compile_model") == 0 &&
      run("korlix_untime_network") == 0 && run("korlix_async2sync_network") == 0 && run("korlix_net2mono") == 0)
    run("korlix_check_invar_bmc -k 3");
#elif defined(FUZZ_XMLTRACE)
  const std::string path = fuzz::scratch_file(".xml", data, size);
  if (run("read_model -i " + model_path) == 0 && run("go") == 0 && run("read_trace " + path) == 0) {
    run("execute_traces -e bdd");
    run("execute_partial_traces -e bdd");
    run("show_traces -a -p 4 -o /dev/null");
  }
#else
  const std::string path = fuzz::scratch_file(".smv", data, size);
  std::vector<Prop_Status> bmc;
  if (run("read_model -i " + path) == 0 && run("go_bmc") == 0) {
    run("check_invar_bmc -a een-sorensson -k 6");
    bmc = invariant_statuses();
  }
  run("reset");
  if (!bmc.empty() && run("read_model -i " + path) == 0 && run("go") == 0 && run("check_invar") == 0) {
    const std::vector<Prop_Status> bdd = invariant_statuses();
    for (size_t i = 0; i < bmc.size() && i < bdd.size(); ++i) {
      const bool bmc_decided = bmc[i] == Prop_True || bmc[i] == Prop_False;
      const bool bdd_decided = bdd[i] == Prop_True || bdd[i] == Prop_False;
      if (bmc_decided && bdd_decided && bmc[i] != bdd[i]) {
        std::fprintf(stderr, "fuzz_mc: invariant %zu is %s by BDDs and %s by bounded model checking\n", i,
                     bdd[i] == Prop_True ? "true" : "false", bmc[i] == Prop_True ? "true" : "false");
        std::abort();
      }
    }
  }
#endif
  run("reset");
  return 0;
}
