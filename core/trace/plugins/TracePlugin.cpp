// The base of trace plugins: window, visibility, anonymisation and the
// recovery from errors raised while printing.
#include "core/trace/plugins/TracePlugin.h"

#include "core/compile/symb_table/NodeAnonymizerST.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/TraceUtils.h"
#include "core/trace/traceInt.h"
#include "core/utils/OStream.h"
#include "core/utils/utils.h"

using namespace trace_int;

// Holds what the trace plugins share: the entry point that runs a printout, the printing of
// symbols and values, and the choice of steps and symbols. TracePlugin_action sets the trace, the
// options and, if asked for, an anonymizer on the plugin, runs the virtual action() under a
// recovery point and clears them again. The printing methods and trace_plugin_ helpers depend on
// that state, so they are usable only during such a run.
TracePlugin::TracePlugin(const char* desc) : desc(desc != nullptr ? desc : "") {}

TracePlugin::~TracePlugin() {
  if (anonymizer != nullptr) NodeAnonymizerST_destroy(anonymizer);
}

int TracePlugin::action() { UTILS_UNREACHABLE("trace/plugins/TracePlugin.cpp"); }

void TracePlugin::print_symbol(node_ptr symbol) {
  VamorEnv* env = trace->environment();
  // Values are anonymised here too, because print_list sends each element through this method.
  if (anonymizer != nullptr) symbol = NodeAnonymizerBase_map_expr(anonymizer, symbol);
  OStream_nprintf(TraceOpt_output_stream(opts), wff_printer(env), "%N", symbol);
}

// The value UNION(a, UNION(b, c)) prints as "a, b, c"; a null value prints nothing.
void TracePlugin::print_list(node_ptr value) {
  if (value == nullptr) return;
  // a set is a right-nested UNION chain: walk it iteratively
  while (node_get_type(value) == UNION) {
    TracePlugin_print_symbol(this, car(value));
    OStream_printf(TraceOpt_output_stream(opts), ", ");
    value = cdr(value);
    if (value == nullptr) return;
  }
  TracePlugin_print_symbol(this, value);
}

void TracePlugin::print_assignment(node_ptr symbol, node_ptr value) {
  OStream* out = TraceOpt_output_stream(opts);
  OStream_printf(out, "  ");
  TracePlugin_print_symbol(this, symbol);
  OStream_printf(out, " = ");
  TracePlugin_print_list(this, value);
  OStream_printf(out, "\n");
}

void TracePlugin_destroy(TracePlugin_ptr self) { delete self; }
const char* TracePlugin_get_desc(const TracePlugin* self) { return self->desc.c_str(); }
void TracePlugin_print_symbol(TracePlugin_ptr self, node_ptr symbol) { self->print_symbol(symbol); }
void TracePlugin_print_list(TracePlugin_ptr self, node_ptr value) { self->print_list(value); }
void TracePlugin_print_assignment(TracePlugin_ptr self, node_ptr symbol, node_ptr value) {
  self->print_assignment(symbol, value);
}

// The answer is cached as 1 or -1 for the current printout, as plugins ask again for the same
// symbol at each step. Without a trace manager every symbol is visible.
bool trace_plugin_is_visible(TracePlugin_ptr self, node_ptr symbol) {
  auto it = self->visibility.find(symbol);
  if (it != self->visibility.end()) return it->second > 0;
  TraceMgr_ptr mgr = TraceMgr_from_env(self->trace->environment());
  const bool visible = mgr == nullptr || TraceMgr_is_visible_symbol(mgr, symbol);
  self->visibility[symbol] = visible ? 1 : -1;
  return visible;
}

// Returns what action() returned, or -1 if an error was caught. A bound of 0 means open, so from 5
// to 0 passes the range check, while 5 to 3 is refused.
int TracePlugin_action(TracePlugin_ptr self, Trace_ptr trace, TraceOpt_ptr opts) {
  VamorEnv* env = trace->environment();
  const int from = TraceOpt_from_here(opts), to = TraceOpt_to_here(opts);
  if (from != 0 && to != 0 && to < from)
    ErrorMgr_internal_error(errmgr(env), "%s:%d:%s: invalid range detected (%d-%d). Aborting dump",
                            "trace/plugins/TracePlugin.cpp", __LINE__, __func__, from, to);
  // The per-printout state is released on every way out, also when an
  // error aimed at an outer recovery point crosses this frame.
  struct Scope {
    TracePlugin_ptr p;
    ~Scope() {
      p->visibility.clear();
      if (p->anonymizer != nullptr) NodeAnonymizerST_destroy(p->anonymizer);
      p->anonymizer = nullptr;
      // The trace and options belong to the caller, so they are only forgotten here, whereas the
      // anonymizer was created for this run and is destroyed.
      p->trace = nullptr;
      p->opts = nullptr;
    }
  } scope{self};
  self->visibility.clear();
  self->trace = trace;
  self->opts = opts;
  if (TraceOpt_obfuscate(opts))
    self->anonymizer = NodeAnonymizerST_create(env, nullptr, 1000, Trace_get_symb_table(trace));
  int result = 0;
  if (!ErrorMgr_protect(errmgr(env), [&] { result = self->action(); })) result = -1;
  // Runs after a failure as well, so the text printed before the error still gets out.
  OStream_flush(TraceOpt_output_stream(opts));
  return result;
}

// The stop step is exclusive. A range of 2 to 4 gives first at step 2, stop at step 5 and
// firstNumber 2, so loops print steps 2, 3 and 4.
TracePluginWindow trace_plugin_window(TracePlugin_ptr self) {
  const int from = TraceOpt_from_here(self->opts), to = TraceOpt_to_here(self->opts);
  TracePluginWindow w;
  w.first = from != 0 ? Trace_ith_iter(self->trace, from) : Trace_first_iter(self->trace);
  w.stop = to != 0 ? Trace_ith_iter(self->trace, to + 1) : TRACE_END_ITER;
  w.firstNumber = from != 0 ? from : 1;
  return w;
}

void trace_plugin_complete_defines(TracePlugin_ptr self, TraceIter step) {
  if (TraceOpt_show_defines(self->opts)) TraceUtils_complete_step_defines(self->trace, step);
}

// Showing defines widens the state and input masks from variables to symbols and adds a
// combinatorial mask, which is otherwise TRACE_ITER_NONE.
TracePluginMasks trace_plugin_masks(TracePlugin_ptr self) {
  if (TraceOpt_show_defines(self->opts))
    return {TRACE_ITER_SF_SYMBOLS, TRACE_ITER_I_SYMBOLS, TRACE_ITER_SI_DEFINES};
  return {TRACE_ITER_SF_VARS, TRACE_ITER_I_VARS, TRACE_ITER_NONE};
}
