// Parameter synthesis by the parametric IC3 engines over SMT (method 1):
// the property's model goes to the engines with the parameters registered,
// in mode 3 when every parameter is Boolean (implicit predicate abstraction
// on a model with arithmetic) and mode 2 otherwise; a proof's witness is the
// good region, a violation means that no parameter value is safe. Method 0
// runs the IC3 library's parametric IC3 on the AIGER encoding of a finite
// machine; its witness is the region as clauses over the parameters.
#include "addons/param/param.h"

#include "addons/param/param_bmc.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "addons/drevlin/bmc/drevBmcUtils.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/aig/Smv2Aig.h"
#include "addons/ic3/ic3Aiger.h"
#include "addons/ic3/ic3Smt.h"
#include "core/bmc/bmc.h"
#include "core/cinit/opt.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "ic3engines/drev_ic3.h"
#include "ostrel/capi.h"
#include "smt/api/drev.h"

namespace {

template <class T>
T* env_get(VamorEnv* env, const char* key) {
  return static_cast<T*>(VamorEnv_get_value(env, key));
}

ErrorMgr* errors(VamorEnv* env) { return env_get<ErrorMgr>(env, ENV_ERROR_MANAGER); }
OptsHandler* options(VamorEnv* env) { return env_get<OptsHandler>(env, ENV_OPTS_HANDLER); }
FILE* error_stream(VamorEnv* env) { return StreamMgr_get_error_stream(env_get<StreamMgr>(env, ENV_STREAM_MANAGER)); }

// The negated property when the sign is not kept: a new property of the
// same type over NOT expression with the original's machines; destroyed
// with the object.
struct SignedProp {
  Prop_ptr prop;
  bool negated;
  SignedProp(VamorEnv* env, Prop_ptr p, bool keep_sign) : prop(p), negated(!keep_sign) {
    if (keep_sign) return;
    prop = Prop_create_like(
        env, p, ExprMgr_not(env_get<ExprMgr>(env, ENV_EXPR_MANAGER), Prop_get_expr_core(p)), Prop_get_type(p));
  }
  ~SignedProp() {
    if (negated) Prop_destroy(prop);
  }
  SignedProp(const SignedProp&) = delete;
  SignedProp& operator=(const SignedProp&) = delete;
};

// Registers the parameters and the engine options and initialises the
// engine in its parametric mode. Any failure is reported and ends the
// computation: a plain engine's witness is an invariant, not a region.
bool setup_engine(VamorEnv* env, Ic3SmtModel& m, NodeList_ptr params, const ParamOptions& opts) {
  drev_ic3_handle* h = m.handle;
  ExprMgr* em = env_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  drev_env solver = DrevEnc_get_solver_env(m.enc);
  bool all_boolean = true;
  for (ListIter_ptr it = NodeList_first_iter(params); !NodeListIter_is_end(it); it = NodeListIter_next(it)) {
    drev_term t = DrevEnc_expr_to_term(m.enc, drev_bmc_expr_at_time(em, NodeList_elem_at(params, it), 0));
    if (t.impl == nullptr || drev_ic3_add_param(h, t) != 0) return false;
    if (!drev_type_equals(drev_term_get_type(t), drev_get_bool_type(solver))) all_boolean = false;
  }
  if (drev_ic3_set_option(h, "ic3param.param_blk_ptrace", "false") != 0 ||
      drev_ic3_set_option(h, "ic3param.param_minreg", "false") != 0 ||
      drev_ic3_set_option(h, "ic3param.param_monotonic", opts.monotonic ? "true" : "false") != 0)
    return false;
  if (opt_verbose_level_gt(options(env), 1) && drev_ic3_set_verbosity(h, 1) != 0) return false;
  return drev_ic3_init(h, all_boolean ? 3 : 2) == 0;
}

node_ptr region_by_ic3_smt(VamorEnv* env, Prop_ptr prop, NodeList_ptr params, const ParamOptions& opts) {
  Ic3SmtModel m(env, prop, false);
  if (!setup_engine(env, m, params, opts)) {
    std::fprintf(error_stream(env), "The IC3 engine could not be set up for parameter synthesis: %s\n",
                 drev_ic3_last_error_message(m.handle));
    return nullptr;
  }
  int result = -1000;
  if (!ErrorMgr_protect(errors(env), [&] { result = drev_ic3_prove(m.handle, m.index); })) return nullptr;
  ExprMgr* em = env_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  if (result == 1) return ExprMgr_false(em);
  if (result != 0) {
    std::fprintf(error_stream(env), "Parameter synthesis gave no answer: %s\n", drev_ic3_last_error_message(m.handle));
    return nullptr;
  }
  drev_term* w = drev_ic3_witness(m.handle);
  if (w == nullptr) {
    std::fprintf(error_stream(env), "Parameter synthesis gave no region: %s\n", drev_ic3_last_error_message(m.handle));
    return nullptr;
  }
  node_ptr region = w[0].impl != nullptr ? DrevEnc_term_to_expr_simplified(m.enc, w[0]) : nullptr;
  std::free(w);
  return region;
}

struct AigerRun {
  VamorEnv* env;
  NodeList_ptr params;
  const ParamOptions* opts;
  int cardinality_bound;
  node_ptr region = nullptr;
};

// The parameters as AIGER variables (the literal halved), and the
// monotonicity options; the property is unrolled by one cycle.
void aiger_setup(Smv2Aig* conv, ostrel_handle** h, int, void* datum) {
  auto* run = static_cast<AigerRun*>(datum);
  std::string list;
  for (ListIter_ptr it = NodeList_first_iter(run->params); !NodeListIter_is_end(it); it = NodeListIter_next(it))
    list += std::to_string(Smv2Aig_var_to_lit(conv, NodeList_elem_at(run->params, it)) / 2) + " ";
  ostrel_set_option(*h, "-paramic3-params-list", list.c_str());
  if (run->opts->monotonic) {
    ostrel_set_option(*h, "-paramic3-monotonic", "1");
    ostrel_set_option(*h, "-paramic3-monotonic-gen", "0");
    if (run->cardinality_bound != 0)
      ostrel_set_option(*h, "-paramic3-monotonic-atmost", std::to_string(run->cardinality_bound).c_str());
  }
  ostrel_set_option(*h, "-u", "1");
}

// A proof's witness is a list of clauses over the parameters' literals, each
// closed by 0 and the list by a second 0: the region is their conjunction
// (true for no clause: no parameter value was excluded).
void aiger_result(Smv2Aig* conv, ostrel_handle** h, int result, void* datum) {
  auto* run = static_cast<AigerRun*>(datum);
  ExprMgr* em = env_get<ExprMgr>(run->env, ENV_EXPR_MANAGER);
  if (result == 1) {
    run->region = ExprMgr_false(em);
    return;
  }
  if (result != 0) {
    std::fprintf(error_stream(run->env), "Parameter synthesis gave no answer: %s\n", ostrel_last_error(*h));
    return;
  }
  int32_t* w = ostrel_get_witness(*h);
  if (w == nullptr) {
    std::fprintf(error_stream(run->env), "Parameter synthesis gave no region: %s\n", ostrel_last_error(*h));
    return;
  }
  node_ptr region = ExprMgr_true(em);
  for (size_t k = 0; w[k] != 0; ++k) {
    node_ptr clause = ExprMgr_false(em);
    for (; w[k] != 0; ++k) {
      const auto lit = static_cast<unsigned>(w[k]);
      node_ptr v = Smv2Aig_lit_to_symbol(conv, lit & ~1u, false);
      if (v == nullptr) {
        ostrel_free(w);
        std::fprintf(error_stream(run->env), "Parameter synthesis gave a region over unknown literals\n");
        return;
      }
      clause = ExprMgr_or(em, clause, (lit & 1u) != 0 ? ExprMgr_not(em, v) : v);
    }
    region = ExprMgr_and(em, region, clause);
  }
  ostrel_free(w);
  run->region = region;
}

node_ptr region_by_ic3_aiger(VamorEnv* env, Prop_ptr prop, NodeList_ptr params, const ParamOptions& opts,
                             int cardinality_bound) {
  Ic3AigerOptions o;
  Ic3_aiger_options_init_invar(&o, env);
  o.build_trace = false;
  o.preprocessing = 0;
  o.use_ctg = false;
  o.max_solvers = 1;
  o.abstraction = false;
  o.algorithm = "paramic3";
  if (opt_verbose_level_gt(options(env), 1)) o.verbosity = 1;
  AigerRun run{env, params, &opts, cardinality_bound};
  Ic3_aiger_check_prop_hooked(env, prop, &o, env_get<BddEnc>(env, ENV_BDD_ENCODER), aiger_setup, &run,
                              aiger_result, &run);
  return run.region;
}

}  // namespace

node_ptr Param_compute_region(VamorEnv* env, Prop_ptr prop, NodeList_ptr params, ParamOptions opts,
                              int cardinality_bound) {
  const Prop_Type type = Prop_get_type(prop);
  if (type == Prop_Ltl && (opts.method == 2 || opts.method == 3))
    return param_compute_region_bmc_ltl(env, prop, params, opts, cardinality_bound, Bmc_get_bmc_length(options(env)),
                                        opts.method == 3);
  if (type != Prop_Invar || (opts.method != 0 && opts.method != 1))
    Utils_reached_invalid_code("addons/param/param", __LINE__, __func__);
  if (opts.method == 1 && cardinality_bound != 0) {
    std::fprintf(error_stream(env), "Cardinality bound not yet supported\n");
    return nullptr;
  }
  SignedProp p(env, prop, opts.keep_sign);
  node_ptr region = opts.method == 0 ? region_by_ic3_aiger(env, p.prop, params, opts, cardinality_bound)
                                     : region_by_ic3_smt(env, p.prop, params, opts);
  if (region != nullptr && p.negated) region = ExprMgr_not(env_get<ExprMgr>(env, ENV_EXPR_MANAGER), region);
  return region;
}

void Param_init(VamorEnv* env) {
  if (opt_verbose_level_gt(options(env), 0))
    Logger_log(env_get<Logger>(env, ENV_LOGGER), "Initializing the param package... \n");
}

void Param_quit(VamorEnv* env) {
  if (opt_verbose_level_gt(options(env), 0))
    Logger_log(env_get<Logger>(env, ENV_LOGGER), "Quitting the param addon... \n");
}

void Param_reinit(VamorEnv* env) {
  Param_quit(env);
  Param_init(env);
}
