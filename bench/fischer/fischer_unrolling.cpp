// Writes the bounded model checking problem of a korlix model's first
// invariant at bound k as an SMT-LIB v2 script, so that an outside solver can
// be timed on the same unrolling korlix solves: the model is taken through
// the pipeline in-process, and the problem is the falsification problem of
// the monolithic machine (a path of k transitions from an initial state on
// which the invariant fails somewhere), encoded by the SMT encoder.
// With --vmt in place of K it writes instead the transition system that
// korlix_check_invar_ic3 proves, as an annotated SMT-LIB v2 file: the one
// korlix_write_vmt_model writes less the clocks that only count elapsed
// time, which the check takes out before the engines see the system (so
// that an outside prover is timed on the system korlix's IC3 proves).
//
// Usage: fischer_unrolling MODEL K OUT [-d]       (-d: a discrete model, no untiming)
//        fischer_unrolling MODEL --vmt OUT [-d]
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "addons/drevlin/bmc/drevBmcUtils.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/ic3/ic3Smt.h"
#include "addons/korlix/korlix.h"
#include "addons/korlix/translate/KorlixTranslateBase.h"
#include "addons/korlix/translate/korlixTranslate.h"
#include "core/cinit/cinit.h"
#include "core/cmd/cmd.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/utils/VamorEnv.h"
#include "ic3engines/drev_ic3.h"

namespace {

struct Job {
  std::string model, out;
  int k = 0;
  bool vmt = false;
  bool discrete = false;
  int status = 1;
};

void remove_commands(VamorEnv* env) { Korlix_remove_commands(env); }

void* run(void* arg) {
  Job& job = *static_cast<Job*>(arg);
  VamorCore_init_data();
  VamorEnv* env = VamorEnv_create();
  static const VamorCoreInitPair pairs[] = {{AddonsCore_init, AddonsCore_quit},
                                            {Korlix_add_commands, remove_commands}};
  VamorCore_init(env, pairs, 2);
  const std::string steps[] = {"korlix_read_model -i " + job.model,
                               job.discrete ? "korlix_compile_model -d" : "korlix_compile_model",
                               job.discrete ? "" : "korlix_untime_network -m timed", "korlix_async2sync_network",
                               "korlix_net2mono"};
  for (const std::string& s : steps) {
    if (s.empty()) continue;
    if (Cmd_execute_command_line(env, s.c_str()) != 0) {
      std::fprintf(stderr, "fischer_unrolling: '%s' failed\n", s.c_str());
      return nullptr;
    }
  }
  VamorEnv* mono = KorlixTranslate_get_net2mono_env(env);
  KorlixTranslateCompositeMap* map = KorlixTranslate_get_dst_map(env);
  Prop* p = KorlixTranslate_translate_prop(
      env, nullptr, map, PropDb_get_prop_at_index(static_cast<PropDb*>(VamorEnv_get_value(env, ENV_PROP_DB)), 0));
  KorlixTranslateMap_destroy(map);
  if (job.vmt) {
    FILE* out = std::fopen(job.out.c_str(), "w");
    if (out == nullptr) {
      std::fprintf(stderr, "fischer_unrolling: cannot write %s\n", job.out.c_str());
      return nullptr;
    }
    {
      Ic3SmtModel m(mono, p, false, true);
      drev_ic3_write_model_file(m.handle, out);
    }
    std::fclose(out);
    job.status = 0;
    return nullptr;
  }
  DrevEnc* enc = DrevEnc_get_global_encoding(mono);
  SexpFsm* fsm = Prop_get_sexp_fsm_for_check(mono, p);
  node_ptr problem = drev_bmc_gen_falsification_problem(enc, fsm, Prop_get_expr_core(p), 0, job.k);
  FILE* out = std::fopen(job.out.c_str(), "w");
  if (out == nullptr) {
    std::fprintf(stderr, "fischer_unrolling: cannot write %s\n", job.out.c_str());
    return nullptr;
  }
  char name[] = "bmc";
  char* names[] = {name};
  DrevEnc_write_smtlib2_script(enc, 1, &problem, names, out);
  std::fputs("(check-sat)\n", out);
  std::fclose(out);
  job.status = 0;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: fischer_unrolling MODEL K|--vmt OUT [-d]\n");
    return 2;
  }
  Job job;
  job.model = argv[1];
  job.vmt = std::string(argv[2]) == "--vmt";
  job.k = job.vmt ? 0 : std::atoi(argv[2]);
  job.out = argv[3];
  job.discrete = argc > 4 && std::string(argv[4]) == "-d";
  // The framework's walkers recurse deeply: a thread with a large stack.
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 512u << 20);
  pthread_t t;
  pthread_create(&t, &attr, run, &job);
  pthread_join(t, nullptr);
  return job.status;
}
