// The table plugins: symbols on column (one line per state, combinatorial
// part and input) or symbols on row (one column per state, combinatorial
// part and input).
#include <vector>

#include "core/trace/plugins/TracePlugin.h"
#include "core/trace/plugins/tablePlugins.h"
#include "core/utils/OStream.h"

// Prints a trace as a table of tab-separated cells, in one of two layouts fixed by the style given
// at construction. The action method hands over to the matching layout. Both walk the same window
// of steps, complete the defines of a step before reading its values, and take their symbols from
// the visible-symbol helper, so hidden symbols get no cells. A dash stands where a value is absent
// or does not apply.
TraceTable::TraceTable(int style)
    : TracePlugin(style == COLUMN ? "TRACE TABLE PLUGIN - symbols on column"
                                  : "TRACE TABLE PLUGIN - symbols on row"),
      style(style) {}

TraceTable* TraceTable_create(int style) { return new TraceTable(style); }

// Any style other than COLUMN prints rows, the same split the constructor uses for the
// description.
int TraceTable::action() { return style == COLUMN ? action_column() : action_row(); }

namespace {

// Fills the cells of a symbol group that does not apply to a line, keeping later cells under their
// headers; an empty group prints nothing.
void dashes(OStream* out, size_t n) {
  for (size_t i = 0; i < n; ++i) OStream_printf(out, "-\t");
}

}  // namespace

int TraceTable::action_column() {
  OStream* out = TraceOpt_output_stream(opts);
  const TracePluginMasks masks = trace_plugin_masks(this);
  const std::vector<node_ptr> state = trace_plugin_visible_symbols(this, masks.state);
  const std::vector<node_ptr> comb = trace_plugin_visible_symbols(this, masks.comb);
  const std::vector<node_ptr> input = trace_plugin_visible_symbols(this, masks.input);
  // The order state, combinatorial, input fixes the columns, and each line below must fill them in
  // that order. With two state symbols, one combinatorial and one input, a C line is its label,
  // two dashes, one value and one dash.
  std::vector<node_ptr> names = state;
  names.insert(names.end(), comb.begin(), comb.end());
  names.insert(names.end(), input.begin(), input.end());
  trace_plugin_print_header(this, "Name", names);
  const TracePluginWindow w = trace_plugin_window(this);
  int n = w.firstNumber;
  for (TraceIter step = w.first; step != w.stop; step = Trace_iter_get_next(step), ++n) {
    trace_plugin_complete_defines(this, step);
    // The test is against the first step of the trace, not of the window: a window opening on a
    // later step numbered 3 still prints C3 and I3 before S3.
    if (step != Trace_first_iter(trace)) {
      OStream_printf(out, "C%d\t", n);
      dashes(out, state.size());
      trace_plugin_print_cells(this, step, comb);
      dashes(out, input.size());
      OStream_printf(out, "\n");
      OStream_printf(out, "I%d\t", n);
      dashes(out, state.size() + comb.size());
      trace_plugin_print_cells(this, step, input);
      OStream_printf(out, "\n");
    }
    OStream_printf(out, "S%d\t", n);
    trace_plugin_print_cells(this, step, state);
    dashes(out, comb.size() + input.size());
    OStream_printf(out, "\n");
  }
  return 0;
}

int TraceTable::action_row() {
  OStream* out = TraceOpt_output_stream(opts);
  const TracePluginWindow w = trace_plugin_window(this);
  OStream_printf(out, "Step\t");
  int n = w.firstNumber;
  for (TraceIter step = w.first; step != w.stop; step = Trace_iter_get_next(step), ++n) {
    // Defines are completed in this header pass, before the symbol loops below read any value;
    // those loops do not complete them again.
    trace_plugin_complete_defines(this, step);
    if (step != Trace_first_iter(trace)) OStream_printf(out, "C%d\tI%d\t", n, n);
    OStream_printf(out, "S%d\t", n);
  }
  OStream_printf(out, "\n");
  auto cell = [&](TraceIter step, node_ptr s) {
    node_ptr v = Trace_step_get_value(trace, step, s);
    if (v != nullptr)
      TracePlugin_print_list(this, v);
    else
      OStream_printf(out, "-");
  };
  for (node_ptr s : trace_plugin_visible_symbols(this, TRACE_ITER_SF_SYMBOLS)) {
    TracePlugin_print_symbol(this, s);
    OStream_printf(out, "\t");
    for (TraceIter step = w.first; step != w.stop; step = Trace_iter_get_next(step)) {
      // a window that starts after the first step gives that step its C
      // and I columns too, as the header does
      if (step != w.first) OStream_printf(out, "\t");
      if (step != Trace_first_iter(trace)) OStream_printf(out, "-\t-\t");
      cell(step, s);
    }
    OStream_printf(out, "\n");
  }
  for (node_ptr s : trace_plugin_visible_symbols(this, TRACE_ITER_SI_DEFINES)) {
    TracePlugin_print_symbol(this, s);
    OStream_printf(out, "\t");
    for (TraceIter step = w.first; step != w.stop; step = Trace_iter_get_next(step)) {
      if (step == Trace_first_iter(trace)) continue;
      OStream_printf(out, "-\t");
      cell(step, s);
      OStream_printf(out, "\t-\t");
    }
    OStream_printf(out, "-\n");
  }
  for (node_ptr s : trace_plugin_visible_symbols(this, TRACE_ITER_I_SYMBOLS)) {
    TracePlugin_print_symbol(this, s);
    OStream_printf(out, "\t");
    for (TraceIter step = w.first; step != w.stop; step = Trace_iter_get_next(step)) {
      if (step == Trace_first_iter(trace)) continue;
      OStream_printf(out, "-\t-\t");
      cell(step, s);
      OStream_printf(out, "\t");
    }
    OStream_printf(out, "-\n");
  }
  return 0;
}
