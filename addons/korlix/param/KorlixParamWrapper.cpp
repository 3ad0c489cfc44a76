/*
 * Computes a parameter region by moving the problem from the source environment into the checking
 * environment mc_env, running the parametric engine there and bringing the answer back. The
 * property crosses through the translation map of the wrapper, the parameters and the region
 * through e2e_port_expr, so the caller only handles expressions of its own environment.
 */
#include "addons/korlix/param/KorlixParamWrapper.h"

#include "addons/abstraction/utils/e2e.h"
#include "addons/korlix/translate/KorlixTranslateBase.h"
#include "addons/korlix/translate/korlixTranslate.h"
#include "addons/param/param.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/prop/Prop.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"

KorlixParamWrapper* KorlixParamWrapper_create(VamorEnv* env) { return new KorlixParamWrapper(env); }

void KorlixParamWrapper_destroy(KorlixParamWrapper* self) { KorlixMcWrapper_destroy(self); }

node_ptr KorlixParamWrapper_compute_region(KorlixParamWrapper* self, NodeList_ptr params, Prop* prop) {
  VamorEnv* env = self->environment();
  Prop* translated =
      KorlixTranslate_translate_prop(env, nullptr, static_cast<KorlixTranslateCompositeMap*>(self->map), prop);
  SymbTable* st = static_cast<SymbTable*>(VamorEnv_get_value(self->mc_env, ENV_SYMB_TABLE));
  NodeList_ptr copies = NodeList_create();
  // Releases the list on the early return for a rejected parameter as well as after the engine has
  // run.
  struct Free {
    NodeList_ptr list;
    ~Free() { NodeList_destroy(list); }
  } free_copies{copies};
  for (ListIter_ptr it = NodeList_first_iter(params); !NodeListIter_is_end(it); it = NodeListIter_next(it)) {
    node_ptr param = NodeList_elem_at(params, it);
    node_ptr copy = e2e_port_expr(env, self->mc_env, param);
    // The test needs the ported copy because st is the symbol table of mc_env; the message prints
    // the source expression with the source environment's printer.
    if (!SymbTable_is_symbol_frozen_var(st, copy)) {
      StreamMgr_nprint_error(static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)),
                             static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER)),
                             "The parameter %N is not a frozen variable of the model.\n", param);
      return nullptr;
    }
    NodeList_append(copies, copy);
  }
  ParamOptions opts;
  opts.method = 1;
  opts.keep_sign = true;
  opts.monotonic = false;
  opts.bmc_flag = false;
  node_ptr region = Param_compute_region(self->mc_env, translated, copies, opts, 0);
  return region != nullptr ? e2e_port_expr(self->mc_env, env, region) : nullptr;
}
