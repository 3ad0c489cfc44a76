// The compact plugin: one row per step, one column per visible symbol.
#include <vector>

#include "core/trace/plugins/TracePlugin.h"
#include "core/trace/plugins/tablePlugins.h"
#include "core/utils/OStream.h"

// Prints a trace as a tab-separated table, with a header line followed by one line per step of the
// printing window. action() gathers the visible symbols once and hands the same list to the header
// and to each row, which keeps the cells under their names. The trace_plugin_ helpers read the
// plugin's trace and opts, so they work only while TracePlugin_action has those set.
TraceCompact::TraceCompact()
    : TracePlugin("TRACE COMPACT PLUGIN - Shows the trace in a compact tabular fashion") {}

TraceCompact* TraceCompact_create() { return new TraceCompact(); }

std::vector<node_ptr> trace_plugin_visible_symbols(TracePlugin_ptr self, TraceIteratorType mask) {
  std::vector<node_ptr> result;
  node_ptr s;
  TRACE_SYMBOLS_FOREACH(self->trace, mask, it, s)
  if (trace_plugin_is_visible(self, s)) result.push_back(s);
  return result;
}

// A symbol with no value at this step still gets a "-" cell; skipping it would shift the later
// cells out of their columns.
void trace_plugin_print_cells(TracePlugin_ptr self, TraceIter step, const std::vector<node_ptr>& symbols) {
  OStream* out = TraceOpt_output_stream(self->opts);
  for (node_ptr s : symbols) {
    node_ptr v = Trace_step_get_value(self->trace, step, s);
    if (v != nullptr)
      TracePlugin_print_list(self, v);
    else
      OStream_printf(out, "-");
    OStream_printf(out, "\t");
  }
}

void trace_plugin_print_header(TracePlugin_ptr self, const char* corner, const std::vector<node_ptr>& symbols) {
  OStream* out = TraceOpt_output_stream(self->opts);
  OStream_printf(out, "%s\t", corner);
  for (node_ptr s : symbols) {
    TracePlugin_print_symbol(self, s);
    OStream_printf(out, "\t");
  }
  OStream_printf(out, "\n");
}

int TraceCompact::action() {
  OStream* out = TraceOpt_output_stream(opts);
  const TracePluginMasks masks = trace_plugin_masks(this);
  // Columns run inputs first, then state symbols, then combinatorial ones.
  std::vector<node_ptr> columns = trace_plugin_visible_symbols(this, masks.input);
  for (TraceIteratorType m : {masks.state, masks.comb})
    for (node_ptr s : trace_plugin_visible_symbols(this, m)) columns.push_back(s);
  trace_plugin_print_header(this, "Steps\\Vars", columns);
  const TracePluginWindow w = trace_plugin_window(this);
  int n = w.firstNumber;
  for (TraceIter step = w.first; step != w.stop; step = Trace_iter_get_next(step), ++n) {
    OStream_printf(out, "Step%d\t", n);
    // Must come before the cells are read, since they show whatever values the step holds by then.
    trace_plugin_complete_defines(this, step);
    trace_plugin_print_cells(this, step, columns);
    OStream_printf(out, "\n");
  }
  return 0;
}
