// The translation pipeline: child environments, steps, commands, maps.
#include "addons/korlix/translate/korlixTranslate.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "addons/drevlin/drevPkg.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/korlix/compile/korlixCompile.h"
#include "addons/korlix/korlix.h"
#include "addons/korlix/korlixFsmServices.h"
#include "addons/korlix/network/KorlixNetwork.h"
#include "addons/korlix/parser/korlix_nodes.h"
#include "addons/korlix/translate/KorlixTranslators.h"
#include "addons/korlix/utils/korlixCmdUtils.h"
#include "addons/korlix/utils/korlixExprUtils.h"
#include "core/cinit/cinit.h"
#include "core/cmd/cmd.h"
#include "core/compile/compile.h"
#include "core/compile/dependency/FormulaDependency.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/trace/TraceMgr.h"
#include "shell/all/shellAll.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/Olist.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/util.h"
#include "core/utils/utils.h"

namespace {

// The keys do not all live in one environment. The child environments, their compile-status
// records and the four translators are stored in the main environment, where HYBRID_NETWORK is
// looked up too. Each result is stored in the environment that holds it: DISCRETE_NETWORK and
// STUTTERING_NETWORK under DISC_ENV's, SYNC_NETWORK under SYNC_ENV's, MONO_FSM under MONO_ENV's.
// The steps, the getters and KorlixTranslate_quit must agree on this, or a lookup comes back null.
const char* const DISC_ENV = "env_korlix_translate_disc_env";
const char* const SYNC_ENV = "env_korlix_translate_async2sync_env";
const char* const MONO_ENV = "env_korlix_translate_net2mono_env";
const char* const CMP_DISC = "env_korlix_translate_cmp_disc";
const char* const CMP_SYNC = "env_korlix_translate_cmp_async2sync";
const char* const CMP_MONO = "env_korlix_translate_cmp_net2mono";
const char* const HYBRID_NETWORK = "env_korlix_hybrid_network";
const char* const DISCRETE_NETWORK = "env_korlix_discrete_network";
const char* const STUTTERING_NETWORK = "env_korlix_discrete_stuttering_network";
const char* const SYNC_NETWORK = "env_korlix_discrete_sync_network";
const char* const MONO_FSM = "env_korlix_monolithic_fsm";
const char* const HYB2DISC = "kor_lix_translate_hyb2_disc";
const char* const ASYNC2SYNC = "kor_lix_translate_async2_sync";
const char* const ASYNC2STUTTER = "kor_lix_translate_async2_stutter";
const char* const NET2MONO = "kor_lix_translate_net2_mono";

ErrorMgr* errmgr(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }
StreamMgr* streams(VamorEnv* env) { return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)); }
OptsHandler* opts(VamorEnv* env) { return static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER)); }

// Accepts a null environment as well as a missing key, so the getters below can be chained: when
// the child environment does not exist, asking it for its network gives null instead of a crash.
void* value_or_null(VamorEnv* env, const char* key) {
  return env != nullptr && VamorEnv_has_value(env, key) ? VamorEnv_get_value(env, key) : nullptr;
}

// Gives 0 when the handler does not know the option, so the commands can compare the level without
// checking for its registration first.
int verbose_level(VamorEnv* env) {
  OptsHandler* o = opts(env);
  return OptsHandler_is_option_registered(o, "verbose_level") ? OptsHandler_get_int_option_value(o, "verbose_level")
                                                               : 0;
}

uint32_t status_of(VamorEnv* env) { return KorlixCompileStatus_get(korlix_compile_status(env)); }
// The old bits are read back and ORed in, so the marks of the earlier steps survive. With status
// 1, adding bit 4 stores 5.
void add_status(VamorEnv* env, uint32_t bit) {
  KorlixCompileStatus_set(korlix_compile_status(env), status_of(env) | bit);
}

/* A step runs once, after the step it needs; otherwise it says which and
   does nothing. */
bool step_may_run(VamorEnv* env, uint32_t needs, uint32_t makes) {
  const uint32_t status = status_of(env);
  // The missing prerequisite is reported before the repeated step. One matching bit is enough:
  // were `needs` a mask of several bits, any of them would let the step through.
  if ((status & needs) == 0) {
    korlix_cmd_utils_missing_step_error(env, needs);
    return false;
  }
  if ((status & makes) != 0) {
    korlix_cmd_utils_already_performed_step_error(env, makes);
    return false;
  }
  return true;
}

/* Runs a translator under recovery points of both its environments: an
   error raised through either ends the step here instead of leaving the
   program. Returns the translated object, or null after a failure. */
void* run_translator(KorlixTranslateBase* t, bool with_props) {
  void* result = nullptr;
  // Two flags are needed because an error raised through the destination's manager is caught by
  // the inner call, after which the outer one ends normally. If the source's manager unwinds past
  // the inner call instead, inner_ok keeps its initial true and outer_ok alone tells of the
  // failure.
  bool inner_ok = true;
  const bool outer_ok = ErrorMgr_protect(errmgr(t->src_env), [&] {
    inner_ok = ErrorMgr_protect(errmgr(t->dst_env), [&] {
      result = t->translate();
      if (with_props) t->translate_props();
    });
  });
  if (outer_ok && inner_ok && result != nullptr) return result;
  // Reached with a result when translate() succeeded but translate_props() then raised an error:
  // the object has no holder yet, so it is destroyed here. The cast from void* adjusts nothing, so
  // translate() has to return a pointer that is also the address of the Object part.
  if (result != nullptr) Object_destroy(static_cast<Object*>(result));
  return nullptr;
}

/* A step asks for the dependencies of every constraint of the model it
   builds, once: the memo of the answers (a set for each sub-formula) would
   stay with the step's environment for as long as the session keeps it. */
void release_dependency_memo(VamorEnv* env) { FormulaDependency_clear_memo(SymbTable_from_env(env)); }

}  // namespace

/* ------------------------------------------------------- child environments */

namespace {

/* The texts of a handler's options, by name (null for an unset one). */
std::unordered_map<std::string, std::optional<std::string>> option_texts(OptsHandler* o) {
  // The texts are copied into strings, so the snapshot stays as it was when the handler's options
  // are changed afterwards. The optional keeps an unset option apart from one set to an empty
  // text.
  std::unordered_map<std::string, std::optional<std::string>> texts;
  char* name = nullptr;
  char* value = nullptr;
  Opts_Gen_init(o);
  while (Opts_Gen_next(o, &name, &value))
    texts.emplace(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
  Opts_Gen_free(o);
  return texts;
}

/* Gives the child the parent's options and their current values. The
   handler's copy leaves alone what the child has unset (a file name, such as
   the trans ordering file, has no default) and what the parent has unset:
   the values are made equal here in both cases. The input file names what
   each environment read: a child takes it only when it is made. */
void pass_options(VamorEnv* parent, VamorEnv* child, bool with_input_file) {
  if (parent == child) return;
  OptsHandler* from = opts(parent);
  OptsHandler* to = opts(child);
  // Must be taken before the copy below: afterwards the child's own input file, and the knowledge
  // of which options it had unset, could no longer be told from the handler.
  const auto before = option_texts(to);
  OptsHandler_copy_into(from, to);
  for (const auto& [name, value] : option_texts(from)) {
    const bool input = name == "input_file";
    // Puts the child's earlier input file back after the copy, or resets the option if the child
    // had none, so that a later refresh of the options does not change what the child says it
    // read.
    if (input && !with_input_file) {
      auto it = before.find(name);
      if (it != before.end() && it->second) OptsHandler_set_option_value(to, name.c_str(), it->second->c_str());
      else OptsHandler_reset_option_value(to, name.c_str());
      continue;
    }
    auto it = before.find(name);
    // Judged on the snapshot, not on the handler after the copy. With both sides set, the copy has
    // done the work; with the parent at "a.ord" and the child unset, the value is set here; with
    // the parent unset and the child at "b.ord", the child is reset; with both unset, nothing
    // happens.
    const bool child_unset = it == before.end() || !it->second;
    if (value && child_unset) OptsHandler_set_option_value(to, name.c_str(), value->c_str());
    else if (!value && !child_unset) OptsHandler_reset_option_value(to, name.c_str());
  }
}

}  // namespace

// Environments that do not exist yet are skipped. For a discrete model DISC_ENV leads back to
// `env` itself, and pass_options returns at once in that case.
void KorlixTranslate_pass_options(VamorEnv* env) {
  for (const char* key : {DISC_ENV, SYNC_ENV, MONO_ENV})
    if (auto* child = static_cast<VamorEnv*>(value_or_null(env, key))) pass_options(env, child, false);
}

// The child is a complete environment with its own commands, managers and options. The core has to
// be initialised before the options are passed, because pass_options works on the child's option
// handler. The caller owns the child and ends it with kor_lix_translate_destroy_child_env.
// `record` may be null if the caller does not want the status record.
VamorEnv* kor_lix_translate_new_child_env(VamorEnv* parent, CompileStatus** record) {
  static const VamorCoreInitPair pairs[] = {
      {Shell_register_all_commands, Shell_remove_all_commands},
      {core_addons_init, core_addons_quit},
      {AddonsCore_init, AddonsCore_quit},
  };
  VamorEnv* child = VamorEnv_create();
  // The count must match the number of entries in `pairs`, each of which joins an init function
  // with the quit function that undoes it.
  VamorCore_init(child, pairs, 3);
  // (a fresh child has no input file either: without the parent's the
  // models the child writes would say they were read from standard input)
  pass_options(parent, child, true);
  // Each environment keeps its own compile-status record; the child's is
  // handed out so that the pipeline can report it.
  if (record != nullptr) *record = Compile_get_status(child);
  return child;
}

// The core is shut down while the environment still exists, and only then is the environment
// itself destroyed. The record parameter is not used.
void kor_lix_translate_destroy_child_env(VamorEnv* child, CompileStatus*) {
  VamorCore_quit_keep_data(child, true);
  VamorEnv_destroy(child);
}

// Replaces a child that a failed step may have left half filled, so that the step can be tried
// again on an empty destination. The new child takes the options, input file included, that `env`
// has at this moment. Pointers to the old child, or to anything it held, are invalid after the
// call.
void kor_lix_translate_reset_child_env(VamorEnv* env, const char* env_key, const char* cmp_key) {
  // The record belongs to the child about to be destroyed, so its key goes first and never points
  // at a dead record.
  VamorEnv_remove_value(env, cmp_key);
  auto* child = static_cast<VamorEnv*>(VamorEnv_remove_value(env, env_key));
  // The child can be `env` itself, as KorlixTranslate_create_discrete_envs arranges it for
  // DISC_ENV; destroying it would pull down the environment being worked on.
  if (child != nullptr && child != env) kor_lix_translate_destroy_child_env(child, nullptr);
  CompileStatus* record = nullptr;
  VamorEnv_set_value(env, env_key, kor_lix_translate_new_child_env(env, &record));
  VamorEnv_set_value(env, cmp_key, record);
}

// A hybrid model needs all three destinations, one for each step. They are created empty and at
// once, before any step runs, so an existing child says nothing about whether its step was done;
// the status bits and the stored results do.
void KorlixTranslate_create_hybrid_envs(VamorEnv* env) {
  for (auto keys : {std::pair{DISC_ENV, CMP_DISC}, std::pair{SYNC_ENV, CMP_SYNC}, std::pair{MONO_ENV, CMP_MONO}}) {
    CompileStatus* record = nullptr;
    VamorEnv_set_value(env, keys.first, kor_lix_translate_new_child_env(env, &record));
    VamorEnv_set_value(env, keys.second, record);
  }
}

void KorlixTranslate_create_discrete_envs(VamorEnv* env) {
  // A discrete model needs no untiming, so the main environment plays the part of the untimed one.
  // The later steps can then ask for the disc environment without caring about the model type.
  // Code that destroys or refills children must compare them with `env` because of this alias.
  VamorEnv_set_value(env, DISC_ENV, env);
  for (auto keys : {std::pair{SYNC_ENV, CMP_SYNC}, std::pair{MONO_ENV, CMP_MONO}}) {
    CompileStatus* record = nullptr;
    VamorEnv_set_value(env, keys.first, kor_lix_translate_new_child_env(env, &record));
    VamorEnv_set_value(env, keys.second, record);
  }
}

/* ------------------------------------------------------------------ getters */

bool KorlixTranslate_has_disc_env(VamorEnv* env) { return VamorEnv_has_value(env, DISC_ENV); }
bool KorlixTranslate_has_async2sync_env(VamorEnv* env) { return VamorEnv_has_value(env, SYNC_ENV); }
bool KorlixTranslate_has_net2mono_env(VamorEnv* env) { return VamorEnv_has_value(env, MONO_ENV); }
VamorEnv* KorlixTranslate_get_disc_env(VamorEnv* env) { return static_cast<VamorEnv*>(value_or_null(env, DISC_ENV)); }
VamorEnv* KorlixTranslate_get_async2sync_env(VamorEnv* env) {
  return static_cast<VamorEnv*>(value_or_null(env, SYNC_ENV));
}
VamorEnv* KorlixTranslate_get_net2mono_env(VamorEnv* env) {
  return static_cast<VamorEnv*>(value_or_null(env, MONO_ENV));
}
KorlixHybridNetwork* KorlixTranslate_get_hybrid_network(VamorEnv* env) {
  return static_cast<KorlixHybridNetwork*>(value_or_null(env, HYBRID_NETWORK));
}
// Goes through the disc environment, which is the main one for a discrete model and a child for a
// hybrid one. Null means that either the environment or the network is not there yet.
KorlixDiscreteNetwork* KorlixTranslate_get_discrete_network(VamorEnv* env) {
  return static_cast<KorlixDiscreteNetwork*>(value_or_null(KorlixTranslate_get_disc_env(env), DISCRETE_NETWORK));
}
KorlixDiscreteNetwork* KorlixTranslate_get_stuttering_network(VamorEnv* env) {
  return static_cast<KorlixDiscreteNetwork*>(value_or_null(KorlixTranslate_get_disc_env(env), STUTTERING_NETWORK));
}
KorlixSyncNetwork* KorlixTranslate_get_sync_network(VamorEnv* env) {
  return static_cast<KorlixSyncNetwork*>(value_or_null(KorlixTranslate_get_async2sync_env(env), SYNC_NETWORK));
}
SexpFsm* KorlixTranslate_get_monolithic_fsm(VamorEnv* env) {
  return static_cast<SexpFsm*>(value_or_null(KorlixTranslate_get_net2mono_env(env), MONO_FSM));
}
KorlixTranslateBase* KorlixTranslate_get_hyb2disc(VamorEnv* env) {
  return static_cast<KorlixTranslateBase*>(value_or_null(env, HYB2DISC));
}
// Unlike the networks, the translators are looked up in the main environment; the disc environment
// is only tested for existence.
KorlixTranslateBase* KorlixTranslate_get_async2sync(VamorEnv* env) {
  return KorlixTranslate_has_disc_env(env) ? static_cast<KorlixTranslateBase*>(value_or_null(env, ASYNC2SYNC)) : nullptr;
}
KorlixTranslateBase* KorlixTranslate_get_async2stutter(VamorEnv* env) {
  return KorlixTranslate_has_disc_env(env) ? static_cast<KorlixTranslateBase*>(value_or_null(env, ASYNC2STUTTER))
                                           : nullptr;
}
KorlixTranslateBase* KorlixTranslate_get_net2mono(VamorEnv* env) {
  return KorlixTranslate_has_net2mono_env(env) ? static_cast<KorlixTranslateBase*>(value_or_null(env, NET2MONO))
                                               : nullptr;
}

/* -------------------------------------------------------------------- steps */

int KorlixTranslate_untime_network(VamorEnv* env, int time_mode, bool avoid_consecutive_timed, bool has_time_var,
                                   bool shared_delta, bool nonlinear_lemmas, bool use_rel_abs, int l, int m, int n) {
  // The refusals that depend on the network come before the option record and the translator are
  // made. Returning early therefore leaves nothing to free and no child environment to rebuild,
  // and the step can be run again with other options.
  if (!step_may_run(env, KORLIX_STATUS_HYBRID_NETWORK, KORLIX_STATUS_ASYNC_DISCRETE_NETWORK)) return 1;
  KorlixHybridNetwork* network = KorlixTranslate_get_hybrid_network(env);
  if (time_mode == 2 && KorlixNetwork_has_shared_behaviors(reinterpret_cast<KorlixNetwork*>(network))) {
    StreamMgr_print_error(streams(env), "Cannot use local-time semantic when the model contains shared constraints!\n");
    return 1;
  }
  // With -a in local time each process alternates its own elapses and
  // events, which takes two elapses of a process with only the others'
  // events between them to be one. A weak synchronisation pins the clock of
  // a process that does not follow its partner's event to the partner's, so
  // such a process may need an elapse on either side of that event: the
  // alternation cut off runs of the network, and a violated invariant was
  // proved.
  if (time_mode == 2 && avoid_consecutive_timed) {
    for (OlistIter it = KorlixNetworkAsync_sync_iter_first(network, 3); !OlistIter_is_end(it); it = OlistIter_next(it))
      if (node_get_type(static_cast<node_ptr>(OlistIter_element(it))) == WEAK) {
        StreamMgr_print_error(streams(env),
                              "The -a option cannot be used with the local-time semantic when the model contains weak "
                              "synchronizations!\n");
        return 1;
      }
  }
  KorlixUntimeOpts* options = KorlixUntimeOpts_create(time_mode, avoid_consecutive_timed, has_time_var, shared_delta,
                                                      nonlinear_lemmas, use_rel_abs, l, m, n);
  KorlixTranslateBase* t = KorlixHyb2Disc_create(env, KorlixTranslate_get_disc_env(env), network, options);
  // The record is gone before the translator runs, so the translator must not hold on to this
  // pointer. The other steps follow the same pattern.
  delete options;
  void* result = run_translator(t, true);
  if (result == nullptr) {
    // The translator goes first, while the destination it points at still exists; then the child
    // is replaced. No status bit has been set, so step_may_run will accept a new attempt.
    delete t;
    kor_lix_translate_reset_child_env(env, DISC_ENV, CMP_DISC);
    return 1;
  }
  // From here the environments hold the results until KorlixTranslate_quit takes them out: the
  // network sits in the disc environment, its translator in the main one. The status bit comes
  // after both are stored, so a set bit means that the getters find them.
  VamorEnv_set_value(KorlixTranslate_get_disc_env(env), DISCRETE_NETWORK, result);
  VamorEnv_set_value(env, HYB2DISC, t);
  release_dependency_memo(KorlixTranslate_get_disc_env(env));
  add_status(env, KORLIX_STATUS_ASYNC_DISCRETE_NETWORK);
  return 0;
}

int KorlixTranslate_async2sync_network(VamorEnv* env, bool step_semantics, bool avoid_global_stutter) {
  // The status is tested first, so the question about a monitored network is asked only when there
  // is a discrete network and no synchronous one yet.
  if (!step_may_run(env, KORLIX_STATUS_ASYNC_DISCRETE_NETWORK, KORLIX_STATUS_SYNC_DISCRETE_NETWORK) ||
      korlix_cmd_utils_network_monitored(env))
    return 1;
  KorlixAsync2SyncOpts* options = KorlixAsync2SyncOpts_create(step_semantics, avoid_global_stutter);
  KorlixAsync2Sync* t = KorlixAsync2Sync_create(KorlixTranslate_get_disc_env(env), KorlixTranslate_get_async2sync_env(env),
                                                KorlixTranslate_get_discrete_network(env), options);
  delete options;
  void* result = run_translator(t, true);
  if (result == nullptr) {
    delete t;
    kor_lix_translate_reset_child_env(env, SYNC_ENV, CMP_SYNC);
    return 1;
  }
  VamorEnv_set_value(KorlixTranslate_get_async2sync_env(env), SYNC_NETWORK, result);
  VamorEnv_set_value(env, ASYNC2SYNC, t);
  release_dependency_memo(KorlixTranslate_get_async2sync_env(env));
  add_status(env, KORLIX_STATUS_SYNC_DISCRETE_NETWORK);
  return 0;
}

// Turns the synchronous network into one machine in the net2mono environment. A refusal or a
// failed translation returns 1, but a failed SMT model does not: the step still counts as done,
// returns 0 and cannot be repeated.
int KorlixTranslate_net2mono(VamorEnv* env, bool disjunctive_partitioning) {
  if (!step_may_run(env, KORLIX_STATUS_SYNC_DISCRETE_NETWORK, KORLIX_STATUS_DISCRETE_FSM)) return 1;
  KorlixNet2MonoOpts* options;
  if (!disjunctive_partitioning) {
    options = KorlixNet2MonoOpts_create(false, nullptr);
  } else {
    // The partitions come from the events of the asynchronous network and are then carried over by
    // the async2sync translator, so both must be at hand even though the translation itself reads
    // only the synchronous network.
    if (!KorlixTranslate_has_disc_env(env) || KorlixTranslate_get_discrete_network(env) == nullptr) {
      StreamMgr_print_error(streams(env), "Cannot apply the disjunctive partitioning without an asynchronous network!\n");
      return 1;
    }
    auto* a2s = static_cast<KorlixAsync2Sync*>(KorlixTranslate_get_async2sync(env));
    if (a2s == nullptr) {
      StreamMgr_print_error(streams(env),
                            "Cannot apply the disjunctive partitioning without the async2sync transformation!\n");
      return 1;
    }
    Olist* parts = KorlixDiscreteNetwork_get_disj_events(KorlixTranslate_get_discrete_network(env));
    Olist* translated = KorlixAsync2Sync_translate_partitions(a2s, parts);
    // The list and its pairs belong to this function, and the translated copy replaces them.
    // Freeing the inner lists has to come before destroying the outer one, which is the way to
    // reach them. The copy is handed over to the option record, so it is not freed here.
    kor_lix_utils_free_pair_lists(parts);
    Olist_destroy(parts);
    options = KorlixNet2MonoOpts_create(true, translated);
  }
  VamorEnv* mono_env = KorlixTranslate_get_net2mono_env(env);
  KorlixNet2Mono* t = KorlixNet2Mono_create(KorlixTranslate_get_async2sync_env(env), mono_env,
                                            KorlixTranslate_get_sync_network(env), options);
  delete options;
  void* result = run_translator(t, true);
  if (result == nullptr) {
    // The step failed: no machine, no status bit, a fresh destination.
    delete t;
    // mono_env points at the destroyed child after this call, so the function has to leave without
    // using it again.
    kor_lix_translate_reset_child_env(env, MONO_ENV, CMP_MONO);
    return 1;
  }
  auto* fsm = static_cast<SexpFsm*>(result);
  VamorEnv_set_value(mono_env, MONO_FSM, fsm);
  VamorEnv_set_value(env, NET2MONO, t);
  add_status(env, KORLIX_STATUS_DISCRETE_FSM);
  // The machine exists whatever happens to its SMT model; a model that
  // could not be built is reported, and the SMT commands find it missing.
  if (KorlixTranslate_build_smt_model(mono_env, static_cast<CompileStatus*>(value_or_null(env, CMP_MONO)), fsm) != 0)
    StreamMgr_print_error(streams(env), "Warning: the SMT model of the monolithic machine could not be built.\n");
  // Placed after the attempt at the SMT model, so that dependencies asked for during that work are
  // dropped along with those of the translation.
  release_dependency_memo(mono_env);
  return 0;
}

// This network has no status bit of its own: its presence in the disc environment is what marks it
// as built. For that reason step_may_run is not used, and a second call is a success rather than
// an error.
int KorlixTranslate_build_stuttering_network(VamorEnv* env) {
  if ((status_of(env) & KORLIX_STATUS_ASYNC_DISCRETE_NETWORK) == 0) {
    korlix_cmd_utils_missing_step_error(env, KORLIX_STATUS_ASYNC_DISCRETE_NETWORK);
    return 1;
  }
  // Built once: the stuttering wrapper may ask again for the network it
  // already has, and a second translation would replace (and lose) the
  // first together with its map.
  if (KorlixTranslate_get_stuttering_network(env) != nullptr) return 0;
  KorlixAsync2SyncOpts* options = KorlixAsync2SyncOpts_create(false, false);
  VamorEnv* disc = KorlixTranslate_get_disc_env(env);
  KorlixAsync2Stutter* t = KorlixAsync2Stutter_create(disc, KorlixTranslate_get_discrete_network(env), options);
  delete options;
  // An error raised while translating ends here (the translator writes into
  // the untiming environment itself, so there is no child to rebuild).
  void* result = run_translator(t, false);
  // Nothing has been stored at this point, so the next call finds no stuttering network and tries
  // again.
  if (result == nullptr) {
    delete t;
    return 1;
  }
  VamorEnv_set_value(disc, STUTTERING_NETWORK, result);
  VamorEnv_set_value(env, ASYNC2STUTTER, t);
  return 0;
}

int KorlixTranslate_build_smt_model(VamorEnv* env, CompileStatus*, SexpFsm* fsm) {
  // Each environment keeps its own compile-status record: nothing to switch.
  CompileStatus* record = Compile_get_status(env);
  // The stages are marked by hand because the machine comes from a translator and not from the
  // framework's own reading and flattening. All of these marks, and the machine itself, are in
  // place before encode_variables is run on this environment.
  CompileStatus_set_read_model(record);
  if (auto* traces = static_cast<TraceMgr*>(VamorEnv_get_value(env, ENV_TRACE_MGR)))
    if (!TraceMgr_is_layer_registered(traces, "model")) TraceMgr_register_layer(traces, "model");
  CompileStatus_set_flatten_hierarchy(record);
  // The environment's framework commands work on this machine; it is freed
  // with the environment.
  VamorEnv_set_value(env, ENV_SEXP_FSM, fsm);
  CompileStatus_set_build_flat_model(record);
  // Variables that are already encoded are left alone. Otherwise the static ordering heuristic is
  // switched off first, as the command reads the options when it runs; the change stays in this
  // environment's handler.
  if (!CompileStatus_get_encode_variables(record)) {
    OptsHandler* o = opts(env);
    if (OptsHandler_is_option_registered(o, "bdd_static_order_heuristics"))
      OptsHandler_set_option_value(o, "bdd_static_order_heuristics", "none");
    if (Cmd_execute_command_line(env, "encode_variables") != 0) return 1;
  }
  if (DrevPkg_check_smt_model_built(env, nullptr) != 0) {
    if (!CompileStatus_get_encode_variables(record)) return 1;
    // The encoder reports what it cannot encode through the error manager:
    // the model then stays unbuilt, and the machine stays usable.
    if (!ErrorMgr_protect(errmgr(env), [&] { DrevPkg_set_smt_model_built(env); })) {
      // A failure can strike halfway, so both the built mark and the global encoding are
      // withdrawn. Otherwise a later check could take the unfinished encoding for a complete one.
      DrevPkg_reset_smt_model_built(env);
      DrevEnc_quit_global_encoding(env);
      return 1;
    }
  }
  // The evaluator and the flag come last, when the encoding is known to exist, whether it was
  // built just now or was found already built.
  DrevPkg_install_smt_evaluator(env, DrevEnc_get_global_encoding(env));
  VamorEnv_set_flag(env, ENV_DREV_IS_BUILT, true);
  return 0;
}

/* ------------------------------------------------------------ maps, props */

KorlixTranslateCompositeMap* KorlixTranslate_get_dst_map(VamorEnv* env) {
  // The maps are appended in the order of the steps, so that a lookup can go from the main model
  // to the machine: three maps for a hybrid model (hyb2disc, async2sync, net2mono), two for a
  // discrete one. Each translator is used without a null test, so every step up to net2mono must
  // have been done.
  Olist* maps = Olist_create();
  const int type = KorlixCompile_get_model_type(env);
  if (type == KORLIX_MODEL_HYBRID) {
    Olist_append(maps, KorlixTranslateBase_get_map(KorlixTranslate_get_hyb2disc(env)));
  } else if (type != KORLIX_MODEL_DISCRETE) {
    Olist_destroy(maps);
    UTILS_UNREACHABLE_IN("korlixTranslatePkg", "KorlixTranslate_get_dst_map");
  }
  Olist_append(maps, KorlixTranslateBase_get_map(KorlixTranslate_get_async2sync(env)));
  Olist_append(maps, KorlixTranslateBase_get_map(KorlixTranslate_get_net2mono(env)));
  KorlixTranslateCompositeMap* result = KorlixTranslateCompositeMap_create(maps);
  Olist_destroy(maps);
  return result;
}

Prop* KorlixTranslate_translate_prop(VamorEnv* env, node_ptr, KorlixTranslateCompositeMap* map, Prop* prop) {
  // A property carried over earlier is answered from the composite map, without a new translation
  // or a second entry in the databases.
  if (Prop* known = KorlixTranslateMap_get_src2dst_prop(map, prop)) return known;
  // `current` is the result of one step and the source of the next, so the order of the calls is
  // fixed. Each intermediate property is also added to the database of the environment it was made
  // for. A discrete model starts at async2sync, since its property is already in the disc
  // environment. The returned property belongs to the net2mono environment.
  Prop* current = prop;
  if (KorlixCompile_get_model_type(env) == KORLIX_MODEL_HYBRID) {
    current = KorlixTranslateBase_translate_prop(KorlixTranslate_get_hyb2disc(env), current);
    korlix_prop_db_add(KorlixTranslate_get_disc_env(env), current);
  }
  current = KorlixTranslateBase_translate_prop(KorlixTranslate_get_async2sync(env), current);
  korlix_prop_db_add(KorlixTranslate_get_async2sync_env(env), current);
  current = KorlixTranslateBase_translate_prop(KorlixTranslate_get_net2mono(env), current);
  korlix_prop_db_add(KorlixTranslate_get_net2mono_env(env), current);
  return current;
}

/* ------------------------------------------------------------------ package */

void KorlixTranslate_add_commands(VamorEnv* env) {
  Cmd_add_command(env, "korlix_untime_network", CommandKorlixUntimeNetwork, 0, true);
  Cmd_add_command(env, "korlix_async2sync_network", CommandKorlixAsync2SyncNetwork, 0, true);
  Cmd_add_command(env, "korlix_net2mono", CommandKorlixNet2Mono, 0, true);
}

void KorlixTranslate_remove_commands(VamorEnv* env) {
  if (Cmd_remove_command(env, "korlix_untime_network") && Cmd_remove_command(env, "korlix_async2sync_network"))
    Cmd_remove_command(env, "korlix_net2mono");
}

// Takes the pipeline down from the users to what they use: the translators, which point at
// environments and networks, then the networks and the machine, and the child environments last.
// The results are stored in the children, so they could not be reached once those are destroyed.
void KorlixTranslate_quit(VamorEnv* env) {
  for (const char* key : {HYB2DISC, ASYNC2SYNC, ASYNC2STUTTER, NET2MONO})
    if (VamorEnv_has_value(env, key)) delete static_cast<KorlixTranslateBase*>(VamorEnv_remove_value(env, key));
  VamorEnv* disc = KorlixTranslate_get_disc_env(env);
  VamorEnv* sync = KorlixTranslate_get_async2sync_env(env);
  VamorEnv* mono = KorlixTranslate_get_net2mono_env(env);
  // For a discrete model the untiming environment is the main one.
  VamorEnv* disc_holder = disc != nullptr ? disc : env;
  for (const char* key : {DISCRETE_NETWORK, STUTTERING_NETWORK})
    if (VamorEnv_has_value(disc_holder, key))
      KorlixDiscreteNetwork_destroy(static_cast<KorlixDiscreteNetwork*>(VamorEnv_remove_value(disc_holder, key)));
  if (sync != nullptr && VamorEnv_has_value(sync, SYNC_NETWORK))
    KorlixSyncNetwork_destroy(static_cast<KorlixSyncNetwork*>(VamorEnv_remove_value(sync, SYNC_NETWORK)));
  if (mono != nullptr && VamorEnv_has_value(mono, MONO_FSM)) {
    auto* fsm = static_cast<SexpFsm*>(VamorEnv_remove_value(mono, MONO_FSM));
    // While the framework's key holds the same machine, the environment frees it, and destroying
    // it here would free it twice. It is destroyed here only when build_smt_model did not hand it
    // over or the key now holds another one.
    if (value_or_null(mono, ENV_SEXP_FSM) != fsm) SexpFsm_destroy(fsm);
  }
  struct Child {
    const char* env_key;
    const char* cmp_key;
  };
  for (const Child& c : {Child{DISC_ENV, CMP_DISC}, Child{SYNC_ENV, CMP_SYNC}, Child{MONO_ENV, CMP_MONO}}) {
    VamorEnv_remove_value(env, c.cmp_key);
    auto* child = static_cast<VamorEnv*>(VamorEnv_remove_value(env, c.env_key));
    // For a discrete model the DISC_ENV entry is the main environment, which is still in use by
    // the caller: only its key is removed.
    if (child != nullptr && child != env) kor_lix_translate_destroy_child_env(child, nullptr);
  }
}

/* ----------------------------------------------------------------- commands */

namespace {

// Returns 1 so that a command can print its usage and fail in a single return statement. The texts
// go through "%s" so that a percent sign in one of them would be printed as it is.
int print_lines(VamorEnv* env, std::initializer_list<const char*> lines) {
  for (const char* l : lines) StreamMgr_print_error(streams(env), "%s", l);
  return 1;
}

int untime_usage(VamorEnv* env) {
  StreamMgr* s = streams(env);
  StreamMgr_print_error(s, "usage: korlix_untime_network [-h] [-m <untime_mode>] [-a] [-n] [-d] [-b] [-z l,m,n]\n");
  StreamMgr_print_error(s, "   -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "   -m <mode>\tMode used to untime the model Allowed modes are:\n\t\t%s (global time, the default),\n\t\t%s (local time).\n",
                        "timed", "timestamps");
  return print_lines(
      env, {"   -a \t\tAvoid consecutive timed events.\n",
            "   -n \t\tDo not add the variable time to keep track of the total elapsed time (only possible when using "
            "the global time semantics)\n",
            "   -d \t\tUse a variable common to all the processes to encode the time elapsed in a continuous transition "
            "(i.e. delta and time variable).\n\t\tThe option only works for the global-time semantics.\n",
            "   -b \t\tUse additional lemmas when encoding non-linear invariants\n",
            "   -z l,m,n\tAbstract the hybrid system using time-aware relational abstraction.\n\texp(l), exp(m) lower "
            "and upper indexes for the logarithms\n\tn number of cycles abstracted\n"});
}

/* The bounds of the arguments l, m and n of -z. */
constexpr int kRelAbsMaxExponent = 300;
constexpr int kRelAbsMaxCycles = 10000;

/* A whole decimal number. */
bool whole_number(const std::string& text, int* out) {
  // Without this test an empty text would pass as 0, because strtol stops at once on the closing
  // null. It catches a missing middle argument such as "1,,3".
  if (text.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // The conversion must have used up the whole text: "12x" stops at the x and is refused. `out` is
  // written only on success, so a refused text leaves the caller's value as it was.
  if (*end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<int>(v);
  return true;
}

}  // namespace

int CommandKorlixUntimeNetwork(VamorEnv* env, int argc, char** argv) {
  int mode = 1;
  bool avoid = false, no_time = false, shared_delta = false, lemmas = false, rel_abs = false;
  int l = 0, m = 0, n = 0;
  // The option scanner keeps its position in global variables, so each command has to start it
  // afresh; otherwise it would go on from where the previous command stopped.
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hm:andbz:")) != EOF) {
    switch (c) {
      case 'm':
        if (std::string(util_optarg) == "timed") mode = 1;
        else if (std::string(util_optarg) == "timestamps") mode = 2;
        else return untime_usage(env);
        break;
      case 'a': avoid = true; break;
      case 'n': no_time = true; break;
      case 'd': shared_delta = true; break;
      case 'b': lemmas = true; break;
      case 'z': {
        const std::string arg = util_optarg;
        // Splits at the first and the last comma. For "3,5,10" these are at 1 and 3, giving "3",
        // "5" and "10". "3,5" has one comma, so both searches meet and it is refused. "1,2,3,4"
        // gives the middle part "2,3", which whole_number then rejects at its comma.
        const size_t first = arg.find(',');
        const size_t last = arg.rfind(',');
        if (first == std::string::npos || first == last) {
          StreamMgr_print_error(streams(env), "Wrong format for relational abstraction arguments.\n");
          return untime_usage(env);
        }
        const std::string parts[3] = {arg.substr(0, first), arg.substr(first + 1, last - first - 1),
                                      arg.substr(last + 1)};
        // The parsed numbers land directly in l, m and n. A bad one makes the command return
        // before they are used, so a partly filled set never reaches the translation.
        int* values[3] = {&l, &m, &n};
        // The logarithm segments span e^-l to e^m, computed in doubles: past
        // a few hundred the powers overflow (the program died of a
        // floating-point exception, or hung). A negative number of cycles
        // made the abstraction's margins negative.
        const int least[3] = {-kRelAbsMaxExponent, -kRelAbsMaxExponent, 0};
        const int most[3] = {kRelAbsMaxExponent, kRelAbsMaxExponent, kRelAbsMaxCycles};
        for (int i = 0; i < 3; ++i) {
          if (!whole_number(parts[i], values[i])) {
            StreamMgr_print_error(streams(env), "Number expected as argument instead of %s\n", parts[i].c_str());
            return untime_usage(env);
          }
          // The limits themselves are allowed: an l of -300 passes and one of 301 does not. An n
          // of 0 is accepted, while a negative n is refused.
          if (*values[i] < least[i] || *values[i] > most[i]) {
            StreamMgr_print_error(streams(env),
                                  "Relational abstraction argument %s out of range (l and m from %d to %d, n from 0 "
                                  "to %d).\n",
                                  parts[i].c_str(), -kRelAbsMaxExponent, kRelAbsMaxExponent, kRelAbsMaxCycles);
            return untime_usage(env);
          }
        }
        rel_abs = true;
        break;
      }
      // -h arrives here too, so asking for help prints the usage and returns 1 just like a wrong
      // option.
      default: return untime_usage(env);
    }
  }
  // The command takes no plain arguments: anything left over after the options is an error.
  if (argc != util_optind) return untime_usage(env);
  // Tested after the loop because the options may come in any order: "-n -m timestamps" must be
  // refused just as "-m timestamps -n" is. When both -n and -d are given, the message is about -n.
  // The limits on -a depend on the network and are tested in KorlixTranslate_untime_network.
  if (mode == 2 && (no_time || shared_delta)) {
    StreamMgr_print_error(streams(env),
                          no_time ? "The -n option can be specified only when using the global time semantics (i.e. -m %s)\n"
                                  : "The -d option can be specified only when using the global time semantics (i.e. -m %s)\n",
                          "timed");
    return untime_usage(env);
  }
  if (verbose_level(env) > 1)
    Logger_log(static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER)), "Discretizing the network...\n");
  // -n asks for no time variable while the step's parameter says that there is one, hence the
  // negation. Without -z, l, m and n are passed as 0 with rel_abs false.
  return KorlixTranslate_untime_network(env, mode, avoid, !no_time, shared_delta, lemmas, rel_abs, l, m, n);
}

int CommandKorlixAsync2SyncNetwork(VamorEnv* env, int argc, char** argv) {
  bool step = false, avoid = false;
  util_getopt_reset();
  int c;
  bool usage = false;
  // A wrong option or -h is only noted, and the scan goes on to the end; the usage is then printed
  // once, however many wrong options there were.
  while ((c = util_getopt(argc, argv, "hsr")) != EOF) {
    if (c == 's') step = true;
    else if (c == 'r') avoid = true;
    else usage = true;
  }
  if (usage || argc != util_optind)
    return print_lines(env, {"usage: korlix_async2sync_network [-h]  [-s] [-r]\n",
                             "   -s \t\tUse the step semantics (i.e. do not add interleaving conditions).\n",
                             "   -r \t\tAvoid the global stuttering of the network.\n",
                             "   -h \t\tPrints the command usage.\n"});
  if (verbose_level(env) > 1) Logger_log(static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER)), "Async2Sync...\n");
  return KorlixTranslate_async2sync_network(env, step, avoid);
}

int CommandKorlixNet2Mono(VamorEnv* env, int argc, char** argv) {
  bool disjunctive = false;
  util_getopt_reset();
  int c;
  bool usage = false;
  while ((c = util_getopt(argc, argv, "hd")) != EOF) {
    if (c == 'd') disjunctive = true;
    else usage = true;
  }
  // Shares one exit for -h, unknown options and leftover arguments, all with the value 1 and
  // before any step is started.
  if (usage || argc != util_optind)
    return print_lines(env, {"usage: korlix_net2mono [-h] [-d]\n",
                             "   -d \t\tCreate the disjunctive partitioning on events.\n",
                             "   -h \t\tPrints the command usage.\n"});
  if (verbose_level(env) > 1) Logger_log(static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER)), "Net2Mono...\n");
  return KorlixTranslate_net2mono(env, disjunctive);
}
