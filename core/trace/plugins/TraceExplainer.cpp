// The explainer plugins: states and inputs as lists of assignments, all of
// them or only those that changed.
#include <unordered_map>

#include "core/trace/plugins/TracePlugin.h"
#include "core/trace/traceInt.h"
#include "core/utils/OStream.h"

// Prints a trace as indented text: its description and type, then for each step of the window the
// defines chosen by the options, the inputs and the state. The assignments all go through one
// lambda, which drops hidden symbols and, with changesOnly, values already shown. Its memory of
// last values lives for one action() call, so each printout starts afresh.
TraceExplainer::TraceExplainer(bool changes_only)
    : TracePlugin(changes_only ? "BASIC TRACE EXPLAINER - shows changes only"
                               : "BASIC TRACE EXPLAINER - shows all variables"),
      changesOnly(changes_only) {}

TraceExplainer* TraceExplainer_create(bool changes_only) { return new TraceExplainer(changes_only); }

int TraceExplainer::action() {
  OStream* out = TraceOpt_output_stream(opts);
  const TracePluginMasks masks = trace_plugin_masks(this);
  TraceIteratorType trans = TRACE_ITER_NONE;
  if (TraceOpt_show_defines(opts))
    trans = TraceOpt_show_defines_with_next(opts) ? TRACE_ITER_COMBINATORIAL : TRACE_ITER_SI_DEFINES;
  OStream_printf(out, "Trace Description: %s \n", Trace_get_desc(trace));
  OStream_printf(out, "Trace Type: %s \n", TraceType_to_string(trace->environment(), Trace_get_type(trace)));
  OStream_inc_indent_size(out);
  std::unordered_map<node_ptr, node_ptr> last;
  auto assign = [&](node_ptr s, node_ptr v) {
    if (!trace_plugin_is_visible(this, s)) return;
    if (changesOnly) {
      // Values are compared as node pointers. A symbol holding 1, 1, 2 over three steps is printed
      // at the first and third.
      auto it = last.find(s);
      if (it != last.end() && it->second == v) return;
      last[s] = v;
    }
    TracePlugin_print_assignment(this, s, v);
  };
  // A destructor restores the indentation because an error raised while printing leaves action()
  // without reaching its return.
  struct Dedent {
    OStream* o;
    ~Dedent() { OStream_dec_indent_size(o); }
  } dedent{out};
  const TracePluginWindow w = trace_plugin_window(this);
  const int id = Trace_get_id(trace);
  int n = w.firstNumber;
  for (TraceIter step = w.first; step != w.stop; step = Trace_iter_get_next(step), ++n) {
    trace_plugin_complete_defines(this, step);
    node_ptr s, v;
    TRACE_STEP_FOREACH(trace, step, trans, it, s, v) assign(s, v);
    bool header = false;
    TRACE_STEP_FOREACH(trace, step, masks.input, it2, s, v) {
      // The header waits for the first input entry, so a step without inputs has none; it appears
      // even if assign() then prints nothing.
      if (!header) OStream_printf(out, "-> Input: %d.%d <-\n", id, n);
      header = true;
      assign(s, v);
    }
    if (Trace_step_is_loopback(trace, step)) OStream_printf(out, "-- Loop starts here\n");
    OStream_printf(out, "-> State: %d.%d <-\n", id, n);
    TRACE_STEP_FOREACH(trace, step, masks.state, it3, s, v) assign(s, v);
  }
  return 0;
}
