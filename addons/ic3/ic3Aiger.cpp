// IC3 library runs over the AIGER encoding of the Boolean machine.
#include "addons/ic3/ic3Aiger.h"

#include <cstdio>

#include "addons/aig/Smv2Aig.h"
#include "addons/aig/aigInt.h"
#include "addons/ic3/ic3Trace.h"
#include "aiger/aiger.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/opt/OptsHandler.h"
#include "core/prop/PropRewriter.h"
#include "core/wff/wffRewrite.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/OStream.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "ostrel/capi.h"

namespace {

using aig_bridge::env_get;
StreamMgr* streams(VamorEnv* env) { return env_get<StreamMgr>(env, ENV_STREAM_MANAGER); }

bool counter_examples(VamorEnv* env) {
  return OptsHandler_get_bool_option_value(env_get<OptsHandler>(env, ENV_OPTS_HANDLER), "counter_examples");
}

}  // namespace

// The text is put together from three writes and gets no newline of its own, so `why` has to bring
// its leading space, the full stop and the line end.
void ic3_print_skipped(VamorEnv* env, Prop_ptr prop, const char* why) {
  StreamMgr* sm = streams(env);
  OStream* err = StreamMgr_get_error_ostream(sm);
  std::fprintf(StreamMgr_get_error_stream(sm), "The property \"");
  prop_print(prop, err);
  std::fprintf(StreamMgr_get_error_stream(sm), "\"%s", why);
}

// The whole record is reset first, so nothing from an earlier use survives. Preprocessing stays at
// 1 because ic3_ext_run rejects liveness with anything higher.
void Ic3_aiger_options_init_ltl(Ic3AigerOptions* o, VamorEnv* env) {
  *o = Ic3AigerOptions{};
  o->build_trace = counter_examples(env);
  o->preprocessing = 1;
  o->liveness = true;
  o->klive_bmc = true;
  o->live_extract = true;
  o->live_extract_max = 3000;
}

void Ic3_aiger_options_init_invar(Ic3AigerOptions* o, VamorEnv* env) {
  *o = Ic3AigerOptions{};
  // `liveness` stays false after the reset, so the liveness fields, including the limit set below,
  // produce no library options.
  o->build_trace = counter_examples(env);
  o->preprocessing = 2;
  o->live_extract_max = -1;
}

// Turns the record into option pairs. The LTL defaults give -p 1, -e 3, -L 1, -E 3000, -m 1, -v 0;
// the invariant defaults give -p 1, -d 2, -a ic3, -m 1, -v 0.
std::vector<std::pair<std::string, std::string>> ic3_aiger_library_options(const Ic3AigerOptions* o) {
  std::vector<std::pair<std::string, std::string>> r;
  if (o->preprocessing > 0) {
    r.emplace_back("-p", "1");
    if (o->preprocessing == 2) r.emplace_back("-d", "2");
  }
  // An explicit algorithm wins over `abstraction` and also applies to liveness runs. Without one,
  // a liveness run sends no "-a" at all.
  if (o->algorithm != nullptr) {
    r.emplace_back("-a", o->algorithm);
  } else if (!o->liveness) {
    if (o->abstraction) {
      r.emplace_back("-a", "aic3");
      r.emplace_back("-z", "1");
    } else {
      r.emplace_back("-a", "ic3");
    }
  }
  if (o->use_ctg) r.emplace_back("-g", "1");
  if (o->liveness) {
    if (o->live_extract) r.emplace_back("-e", "3");
    if (o->klive_bmc) r.emplace_back("-L", "1");
    r.emplace_back("-E", std::to_string(o->live_extract_max));
  }
  r.emplace_back("-m", std::to_string(o->max_solvers));
  r.emplace_back("-v", std::to_string(o->verbosity));
  // Zero or a negative value means that no limit is sent, here and for `klive_max`.
  if (o->max_depth > 0) r.emplace_back("-k", std::to_string(o->max_depth));
  if (o->klive_max > 0) r.emplace_back("-ic3-klive-max", std::to_string(o->klive_max));
  return r;
}

BoolSexpFsm* ic3_aiger_bool_fsm(VamorEnv* env, Prop_ptr prop) {
  BoolSexpFsm* fsm = Prop_get_bool_sexp_fsm(prop);
  if (fsm == nullptr) fsm = env_get<BoolSexpFsm>(env, ENV_BOOL_FSM);
  if (fsm == nullptr)
    ErrorMgr_report_error(env_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                          "The boolean model must be built before (use command \"build_boolean_model\")\n");
  return fsm;
}

Trace_ptr ic3_aiger_set_verdict(VamorEnv* env, Prop_ptr prop, int verdict, const int32_t* witness,
                                const Ic3AigerOptions* opts, BoolEncClient* client, Smv2Aig* conv) {
  if (verdict == 0) {
    Prop_set_status(prop, Prop_True);
    return nullptr;
  }
  // Any verdict other than 0 or 1 leaves the property untouched, so the caller has to deal with
  // undecided and failed runs itself.
  if (verdict != 1) return nullptr;
  Prop_set_status(prop, Prop_False);
  // The status is already set at this point: a violation counts even when no trace is wanted or no
  // witness exists.
  if (!opts->build_trace || witness == nullptr) return nullptr;
  // The converter must still be alive here, as its record tells whether the model was re-encoded,
  // which decides how the witness is read.
  Trace_ptr trace = ic3_aiger_create_trace_no_bits(witness, opts, aiger_record_is_reencoded(Smv2Aig_get_aiger(conv)) != 0,
                                                   BoolEncClient_get_bool_enc(client), conv);
  const int id = TraceMgr_register_trace(TraceMgr_from_env(env), trace);
  // The property stores the registered index plus one, so index 0 is recorded as 1.
  Prop_set_trace(prop, id + 1);
  return trace;
}

Trace_ptr ic3_aiger_check_prop(VamorEnv* env, Prop_ptr prop, const Ic3AigerOptions* opts, BoolEncClient* client,
                               Ic3AigerHook pre_load, void* pre_datum, Ic3AigerHook on_result, void* result_datum) {
  // Called for its effect on the property, since the result is dropped. It has to come before the
  // Boolean machine is looked up in the next statement.
  Prop_get_sexp_fsm_for_check(env, prop);
  Smv2Aig* conv = Smv2Aig_create(client, ic3_aiger_bool_fsm(env, prop));
  // Owns the handle and the converter on every way out, and destroys the handle first. The hooks
  // receive the address of `held.handle`, so a handle they put there is the one destroyed.
  struct Free {
    Smv2Aig* conv;
    ostrel_handle* handle = nullptr;
    ~Free() {
      if (handle != nullptr) ostrel_destroy(handle);
      Smv2Aig_destroy(conv);
    }
  } held{conv};
  Smv2Aig_add_property(conv, prop);
  aiger_record* record = Smv2Aig_get_aiger(conv);
  held.handle = ostrel_create();
  // The hook runs before the options from `opts` are set, so where both name the same option, such
  // as "-m" or "-v", the value from `opts` comes last.
  if (pre_load != nullptr) pre_load(conv, &held.handle, 0, pre_datum);
  ostrel_load_aiger(held.handle, record);
  for (const auto& [name, value] : ic3_aiger_library_options(opts))
    ostrel_set_option(held.handle, name.c_str(), value.c_str());
  const int result = ostrel_prove(held.handle, 0);
  // With a result hook neither status nor trace is touched here. The hook must take what it needs
  // from the handle before it returns, because both handle and converter are destroyed on the way
  // out.
  if (on_result != nullptr) {
    on_result(conv, &held.handle, result, result_datum);
    return nullptr;
  }
  FILE* out = StreamMgr_get_output_stream(streams(env));
  Trace_ptr trace = nullptr;
  if (result == 1) {
    // The witness is library memory: it is fetched only when a trace is wanted and given back with
    // ostrel_free once the trace is built. A null witness still records the violation.
    int32_t* witness = opts->build_trace ? ostrel_get_witness(held.handle) : nullptr;
    trace = ic3_aiger_set_verdict(env, prop, 1, witness, opts, client, conv);
    if (witness != nullptr) ostrel_free(witness);
  } else if (result == 0) {
    ic3_aiger_set_verdict(env, prop, 0, nullptr, opts, client, conv);
  } else if (result == 2) {
    std::fprintf(out, "Maximum bound reached\n");
    // Reaching the bound resets the status to unchecked, whereas the error branch below leaves the
    // status as it was.
    Prop_set_status(prop, Prop_Unchecked);
  } else {
    std::fprintf(out, "The algorithm terminated with an error\n");
  }
  return trace;
}

Trace_ptr Ic3_aiger_check_prop(VamorEnv* env, Prop_ptr prop, const Ic3AigerOptions* opts, BoolEncClient* client) {
  return ic3_aiger_check_prop(env, prop, opts, client, nullptr, nullptr, nullptr, nullptr);
}

Trace_ptr Ic3_aiger_check_prop_hooked(VamorEnv* env, Prop_ptr prop, const Ic3AigerOptions* opts,
                                      BoolEncClient* client, Ic3AigerHook pre_load, void* pre_datum,
                                      Ic3AigerHook on_result, void* result_datum) {
  return ic3_aiger_check_prop(env, prop, opts, client, pre_load, pre_datum, on_result, result_datum);
}

int Ic3_aiger_check_prop_list(VamorEnv* env, const std::vector<Prop_ptr>& props, const Ic3AigerOptions* opts,
                              BoolEncClient* client) {
  // The returned traces can be ignored, because each is registered and its number stored in the
  // property.
  for (Prop_ptr p : props) Ic3_aiger_check_prop(env, p, opts, client);
  return 0;
}

int ic3_aiger_check_invariants(VamorEnv* env, const std::vector<Prop_ptr>& props, const Ic3AigerOptions* opts,
                               BoolEncClient* client, Ic3AigerCheck check, bool fsm_for_check) {
  for (Prop_ptr p : props) {
    const Prop_Type type = Prop_get_type(p);
    if (type == Prop_Invar) {
      check(env, p, opts, client);
    } else if (type == Prop_Ltl) {
      // Both callers that need the property's machine prepared pass true;
      // Ic3_sat_portfolio_check_props passes false.
      if (fsm_for_check) Prop_get_sexp_fsm_for_check(env, p);
      // Null when the client is some other kind of encoder; the rewriter is then created without a
      // BDD encoder.
      auto* bdd_enc = dynamic_cast<BddEnc*>(static_cast<BaseEnc*>(client));
      Prop_Rewriter_ptr rw = Prop_Rewriter_create(p, 1, WFF_REWRITER_LTL_2_INVAR, PROP_REWRITER_BOOL_FSM, bdd_enc);
      Prop_ptr inv = Prop_Rewriter_rewrite(rw);
      // The rewriter can give null or a property that is still no invariant. Either way the
      // property is only reported, and the two rewriter calls below still run.
      if (inv != nullptr && Prop_get_type(inv) == Prop_Invar) {
        check(env, inv, opts, client);
      } else {
        ic3_print_skipped(env, p, " cannot be converted into INVARSPEC. Skipping it.\n");
      }
      // `check` set its verdict on the rewritten property, so it has to be carried back to the
      // original before the rewriter is destroyed.
      Prop_Rewriter_update_original_property(rw);
      Prop_Rewriter_destroy(rw);
    } else {
      ic3_print_skipped(env, p, " is neither LTL nor INVARSPEC. Skipping it.\n");
    }
  }
  return 0;
}

int Ic3_aiger_check_props(VamorEnv* env, const std::vector<Prop_ptr>& props, const Ic3AigerOptions* opts,
                          BoolEncClient* client) {
  return ic3_aiger_check_invariants(env, props, opts, client, Ic3_aiger_check_prop, true);
}
