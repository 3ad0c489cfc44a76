// The frame of the check commands.
#include "addons/korlix/cmd/korlixCmdFrame.h"

#include "addons/drevlin/drevPkg.h"
#include "addons/korlix/cmd/KorlixMcWrapper.h"
#include "core/opt/OptsHandler.h"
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
  if (!KorlixMcWrapper_is_ready(wrapper)) return 1;
  return KorlixMcWrapper_check_properties(wrapper, props);
}
