// The frame of the check commands.
#include "addons/korlix/cmd/korlixCmdFrame.h"

#include "addons/drevlin/drevPkg.h"
#include <algorithm>
#include <memory>
#include <set>

#include "addons/korlix/cmd/KorlixMcWrapper.h"
#include "addons/korlix/translate/korlixTranslate.h"
#include "core/opt/OptsHandler.h"
#include "core/parser/parser.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/ItemList.h"
#include "core/utils/Olist.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"

StreamMgr* korlix_cmd_streams(VamorEnv* env) {
  return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
}
ErrorMgr* korlix_cmd_errors(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }
OptsHandler* korlix_cmd_options(VamorEnv* env) {
  return static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
}

bool korlix_cmd_smt_model_built(VamorEnv* env) {
  return env != nullptr && DrevPkg_check_smt_model_built(env, nullptr) == 0;
}

int korlix_cmd_print_usage(VamorEnv* env, std::initializer_list<const char*> lines) {
  StreamMgr* s = korlix_cmd_streams(env);
  for (const char* line : lines) StreamMgr_print_error(s, "%s", line);
  return 1;
}

int korlix_cmd_default_bound(VamorEnv* env) {
  OptsHandler* o = korlix_cmd_options(env);
  // The bounded model checker registers the option; without it the
  // framework's own default length applies.
  return OptsHandler_is_option_registered(o, "bmc_length") ? OptsHandler_get_int_option_value(o, "bmc_length") : 10;
}

Olist* korlix_cmd_props_to_check(VamorEnv* env, Prop* selected, int type) {
  Olist* props = Olist_create();
  if (selected != nullptr) {
    Olist_append(props, selected);
    return props;
  }
  ItemList* all = PropDb_get_props_of_type(static_cast<PropDb*>(VamorEnv_get_value(env, ENV_PROP_DB)),
                                           static_cast<Prop_Type>(type));
  ItemListGen* gen = ItemList_start_gen(all);
  void* data = nullptr;
  while (ItemListGen_next(gen, &data, nullptr) == ITEM_LIST_OK) Olist_append(props, data);
  ItemListGen_finish(gen);
  ItemList_free(all);
  return props;
}

int korlix_cmd_run_wrapper(KorlixMcWrapper* wrapper, Olist* props) {
  // Released on every way out: an error inside a check returns to the
  // dispatcher through the error manager.
  struct Release {
    KorlixMcWrapper* w;
    Olist* l;
    ~Release() {
      KorlixMcWrapper_destroy(w);
      Olist_destroy(l);
    }
  } release{wrapper, props};
  if (!KorlixMcWrapper_is_ready(wrapper) || KorlixMcWrapper_refuses(wrapper, props)) return 1;
  return korlix_cmd_run_guarded(wrapper->environment(),
                                [&] { return KorlixMcWrapper_check_properties(wrapper, props); });
}

namespace {

/* The environment and the child environments of its pipeline, each once
   (a model compiled as discrete is its own discretisation environment). */
std::vector<VamorEnv*> pipeline_envs(VamorEnv* env) {
  std::vector<VamorEnv*> envs{env};
  for (VamorEnv* child : {KorlixTranslate_get_disc_env(env), KorlixTranslate_get_async2sync_env(env),
                          KorlixTranslate_get_net2mono_env(env)}) {
    if (child != nullptr && std::find(envs.begin(), envs.end(), child) == envs.end()) envs.push_back(child);
  }
  return envs;
}

const char* const COMMAND_LINE_PROPS = "env_korlix_command_line_props";
/* While a refusable command runs: its flag that a check began. */
const char* const CHECK_BEGUN = "env_korlix_check_begun";

/* Indexes in the main property database of the properties given on the
   command line. */
std::set<int>* command_line_props(VamorEnv* env, bool create) {
  if (VamorEnv_has_value(env, COMMAND_LINE_PROPS))
    return static_cast<std::set<int>*>(VamorEnv_get_value(env, COMMAND_LINE_PROPS));
  if (!create) return nullptr;
  auto* props = new std::set<int>();
  VamorEnv_set_value(env, COMMAND_LINE_PROPS, props);
  return props;
}

}  // namespace

int korlix_cmd_run_guarded(VamorEnv* env, const std::function<int()>& check) {
  if (VamorEnv_has_value(env, CHECK_BEGUN)) *static_cast<bool*>(VamorEnv_get_value(env, CHECK_BEGUN)) = true;
  // The engines read the options of the environment they work in: what was
  // set since the pipeline was built reaches them too.
  KorlixTranslate_pass_options(env);
  std::vector<std::unique_ptr<ErrorMgrRecoveryPoint>> points;
  for (VamorEnv* e : pipeline_envs(env)) points.push_back(std::make_unique<ErrorMgrRecoveryPoint>(korlix_cmd_errors(e)));
  try {
    return check();
  } catch (const ErrorMgrRecovery& r) {
    for (const auto& point : points)
      if (point->is_target(r)) return 1;
    throw;
  }
}

int korlix_cmd_run_refusable(VamorEnv* env, int argc, char** argv, int (*command)(VamorEnv*, int, char**)) {
  auto* db = static_cast<PropDb*>(VamorEnv_get_value(env, ENV_PROP_DB));
  const int size = db != nullptr ? PropDb_get_size(db) : 0;
  bool begun = false;
  void* outer = VamorEnv_set_or_replace_value(env, CHECK_BEGUN, &begun);
  struct Restore {
    VamorEnv* env;
    void* outer;
    ~Restore() {
      if (outer != nullptr) VamorEnv_set_or_replace_value(env, CHECK_BEGUN, outer);
      else VamorEnv_remove_value(env, CHECK_BEGUN);
    }
  } restore{env, outer};
  const int rc = command(env, argc, argv);
  if (rc != 0 && !begun && db != nullptr && db == VamorEnv_get_value(env, ENV_PROP_DB) &&
      PropDb_get_size(db) > size) {
    if (std::set<int>* given = command_line_props(env, false)) given->erase(given->lower_bound(size), given->end());
    PropDb_remove_props_from(db, size);
  }
  return rc;
}

void korlix_cmd_note_command_line_prop(VamorEnv* env, Prop* prop) {
  command_line_props(env, true)->insert(Prop_get_index(prop));
}

void korlix_cmd_forget_command_line_props(VamorEnv* env) {
  if (std::set<int>* props = command_line_props(env, false)) {
    VamorEnv_remove_value(env, COMMAND_LINE_PROPS);
    delete props;
  }
}

KorlixCmdPropContext::KorlixCmdPropContext(VamorEnv* env, Prop* prop) : line_(vamor_yylineno) {
  const std::set<int>* given = command_line_props(env, false);
  const bool on_command_line = given != nullptr && given->count(Prop_get_index(prop)) != 0;
  // A model's property is named by the file; the line counter would only
  // hold the line of whatever was parsed last.
  vamor_yylineno = on_command_line ? 1 : 0;
  if (!on_command_line) return;
  for (VamorEnv* e : pipeline_envs(env)) inputs_.push_back(std::make_unique<KorlixCmdCommandLineInput>(e));
}

KorlixCmdPropContext::~KorlixCmdPropContext() {
  inputs_.clear();
  vamor_yylineno = line_;
}

KorlixCmdCommandLineInput::KorlixCmdCommandLineInput(VamorEnv* env) {
  OptsHandler* opts = korlix_cmd_options(env);
  if (!OptsHandler_is_option_registered(opts, "input_file")) return;
  opts_ = opts;
  if (const char* old = OptsHandler_get_string_option_value(opts, "input_file")) saved_ = old;
  OptsHandler_set_option_value(opts, "input_file", "<command-line>");
}

KorlixCmdCommandLineInput::~KorlixCmdCommandLineInput() {
  if (opts_ == nullptr) return;
  if (saved_)
    OptsHandler_set_option_value(opts_, "input_file", saved_->c_str());
  else
    OptsHandler_reset_option_value(opts_, "input_file");
}
