/* Trace plugins: printers of traces.  The base fixes the printing window,
   the visibility filter (cached per printout), the optional anonymisation
   of names and the recovery from errors raised while printing; subclasses
   give the action and may replace the three printing operations. */
#ifndef CORE_TRACE_PLUGINS_TRACE_PLUGIN_H
#define CORE_TRACE_PLUGINS_TRACE_PLUGIN_H

#include <string>
#include <unordered_map>

#include "core/trace/Trace.h"
#include "core/trace/TraceOpt.h"
#include "core/utils/object.h"

class NodeAnonymizerST;

class TracePlugin : public Object {
 public:
  explicit TracePlugin(const char* desc);
  ~TracePlugin() override;

  /* Prints the trace with the plugin's options (set for the action). */
  virtual int action();
  virtual void print_symbol(node_ptr symbol);
  virtual void print_list(node_ptr value);
  virtual void print_assignment(node_ptr symbol, node_ptr value);

  std::string desc;
  Trace_ptr trace = nullptr;
  TraceOpt_ptr opts = nullptr;
  std::unordered_map<node_ptr, int> visibility;
  NodeAnonymizerST* anonymizer = nullptr;
};
typedef TracePlugin* TracePlugin_ptr;

/* 0 after a complete printout, -1 when an error aborted it. */
int TracePlugin_action(TracePlugin_ptr self, Trace_ptr trace, TraceOpt_ptr opts);
const char* TracePlugin_get_desc(const TracePlugin* self);
void TracePlugin_print_symbol(TracePlugin_ptr self, node_ptr symbol);
void TracePlugin_print_list(TracePlugin_ptr self, node_ptr value);
void TracePlugin_print_assignment(TracePlugin_ptr self, node_ptr symbol, node_ptr value);
bool trace_plugin_is_visible(TracePlugin_ptr self, node_ptr symbol);
void TracePlugin_destroy(TracePlugin_ptr self);

/* The step range of a printout: [first, stop) with stop null meaning past
   the last step, and the number given to the first printed step. */
struct TracePluginWindow {
  TraceIter first;
  TraceIter stop;
  int firstNumber;
};
TracePluginWindow trace_plugin_window(TracePlugin_ptr self);
/* The state, input and combinatorial groups of the printed symbols. */
struct TracePluginMasks {
  TraceIteratorType state;
  TraceIteratorType input;
  TraceIteratorType comb;
};
TracePluginMasks trace_plugin_masks(TracePlugin_ptr self);
/* Computes the missing defines of a printed step when the options ask for
   defines. */
void trace_plugin_complete_defines(TracePlugin_ptr self, TraceIter step);

class TraceExplainer : public TracePlugin {
 public:
  explicit TraceExplainer(bool changes_only);
  int action() override;
  bool changesOnly;
};

class TraceTable : public TracePlugin {
 public:
  enum { COLUMN = 1, ROW = 2 };
  explicit TraceTable(int style);
  int action() override;
  int style;

 private:
  int action_column();
  int action_row();
};

class TraceCompact : public TracePlugin {
 public:
  TraceCompact();
  int action() override;
};

class TraceXmlDumper : public TracePlugin {
 public:
  explicit TraceXmlDumper(bool embedded);
  int action() override;
  void print_symbol(node_ptr symbol) override;
  void print_assignment(node_ptr symbol, node_ptr value) override;
  bool embedded;
};

TraceExplainer* TraceExplainer_create(bool changes_only);
TraceTable* TraceTable_create(int style);
TraceCompact* TraceCompact_create();
TraceXmlDumper* TraceXmlDumper_create(bool embedded);

#endif
