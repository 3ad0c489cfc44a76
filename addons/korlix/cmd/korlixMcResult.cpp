// The verdict line of a verification command.
#include "addons/korlix/cmd/korlixMcResult.h"

#include "core/cinit/opt.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/mc/mcCheck.h"
#include "core/node/NodeList.h"
#include "core/prop/Prop.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

StreamMgr* streams(VamorEnv* env) { return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)); }

/* The trace is shown over every layer of the model: the layers not yet
   shown by the trace manager are registered first. */
void print_trace(VamorEnv* env, int trace, const char* heading) {
  // With counterexamples switched off nothing is printed, heading included; the caller has already
  // printed the line with the trace's size.
  if (!opt_counter_examples(static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER)))) return;
  StreamMgr_print_output(streams(env), "%s", heading);
  auto* mgr = static_cast<TraceMgr*>(VamorEnv_get_value(env, ENV_TRACE_MGR));
  NodeList_ptr layers = SymbTable_get_layers(static_cast<SymbTable*>(VamorEnv_get_value(env, ENV_SYMB_TABLE)));
  for (ListIter_ptr it = NodeList_first_iter(layers); !NodeListIter_is_end(it); it = NodeListIter_next(it)) {
    const char* name = SymbLayer_get_name(reinterpret_cast<SymbLayer*>(NodeList_elem_at(layers, it)));
    // The test keeps a layer from being registered twice when several properties are reported in
    // one session.
    if (!TraceMgr_is_layer_registered(mgr, name)) TraceMgr_register_layer(mgr, name);
  }
  // Properties number their traces from 1 and the manager from 0, so trace 3 is at index 2.
  TraceMgr_execute_plugin(mgr, nullptr, -1, trace - 1);
}

// Needs a trace number of at least 1, as 0 would look up index -1; the callers test for 0 first.
int trace_size(VamorEnv* env, int trace) {
  auto* mgr = static_cast<TraceMgr*>(VamorEnv_get_value(env, ENV_TRACE_MGR));
  return static_cast<int>(Trace_get_length(TraceMgr_get_trace_at_index(mgr, trace - 1)));
}

}  // namespace

// Builds one line in pieces: the prefix, the property without a line end, then the verdict that
// closes it. It only reads the property, so status and trace must be set before the call.
void kor_lix_utils_print_mc_result(VamorEnv* env, Prop* prop, int bound) {
  StreamMgr* s = streams(env);
  OStream* out = StreamMgr_get_output_ostream(s);
  StreamMgr_print_output(s, "-- ");
  switch (Prop_get_type(prop)) {
    case Prop_Ctl: print_spec(env, out, prop); break;
    case Prop_Ltl: print_ltlspec(env, out, prop); break;
    case Prop_Invar: print_invariant(env, out, prop); break;
    case Prop_Compute: print_compute(env, out, prop); break;
    // This case writes the keyword and the trailing space itself, around the bare formula that
    // Prop_print gives.
    case Prop_Psl:
      StreamMgr_print_output(s, "PSL ");
      Prop_print(prop, out, get_prop_print_method(static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER))));
      StreamMgr_print_output(s, " ");
      break;
    default: UTILS_UNREACHABLE_IN("addons/korlix/cmd/korlixMcResult.cpp", "kor_lix_utils_print_mc_result");
  }
  const int trace = Prop_get_trace(prop);
  switch (Prop_get_status(prop)) {
    // A trace number is ignored for a true property.
    case Prop_True: StreamMgr_print_output(s, " is true\n"); break;
    case Prop_False:
      // Trace number 0 means that the property has no trace, so there is no size to look up.
      if (trace == 0) {
        StreamMgr_print_output(s, " is false.\nThere are no available counter-examples\n");
      } else {
        StreamMgr_print_output(s, " is false, a counter-example of size %d exists\n", trace_size(env, trace));
        print_trace(env, trace, "-- as demonstrated by the following execution sequence\n");
      }
      break;
    // Unchecked stands for a check that ended without a verdict. The bound is used only here, and
    // only without a trace: 10 gives "with bound 10". With a trace, the run is shown as a
    // candidate and the property stays unknown.
    case Prop_Unchecked:
      if (trace == 0) {
        StreamMgr_print_output(s, " is unknown\n--  no proof or counter-example found with bound %d\n", bound);
      } else {
        StreamMgr_print_output(s, " is unknown, but a CANDIDATE counter-example of size %d exists \n",
                               trace_size(env, trace));
        print_trace(env, trace, "CANDIDATE counter-example (it may be spurious!)\n");
      }
      break;
    default: UTILS_UNREACHABLE_IN("addons/korlix/cmd/korlixMcResult.cpp", "kor_lix_utils_print_mc_result");
  }
}
