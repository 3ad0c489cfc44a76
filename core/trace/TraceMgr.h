/* The trace manager of an environment ("+4_trace_mgr"): it numbers and owns
   the registered traces, holds the trace plugins (the seven default ones at
   indexes 0 to 6), the evaluator of defines, the trace executors by name,
   the names of the symbol-table layers whose symbols traces show, and its
   own printing options. */
#ifndef CORE_TRACE_TRACE_MGR_H
#define CORE_TRACE_TRACE_MGR_H

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/node/NodeList.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceLabel.h"
#include "core/trace/TraceOpt.h"
#include "core/utils/array.h"
#include "core/utils/object.h"

// Declares the per-environment record through which traces, plugins, executors, layers and labels
// are reached, and the free functions that work on it. The record's fields are public, but the
// functions keep them consistent: they hand out indexes, free replaced objects and reuse vacated
// slots. Trace_Pkg_init must have run before TraceMgr_from_env can give a manager. Objects passed
// to the register and set functions become the manager's to delete, so getters return borrowed
// pointers. Forward declarations suffice here because the entries hold plain pointers.
class TracePlugin;
class BaseEvaluator;
class CompleteTraceExecutor;
class PartialTraceExecutor;
struct BddFsm;

/* Environment keys holding each default plugin's index plus one. */
#define ENV_TRACE_EXPLAINER_CHANGES_ONLY "env_trace_explainer_changes_only"
#define ENV_TRACE_EXPLAINER "env_trace_explainer"
#define ENV_TRACE_TABLE_COLUMN "env_trace_table_column"
#define ENV_TRACE_TABLE_ROW "env_trace_table_row"
#define ENV_TRACE_XML_DUMPER "env_trace_xml_dumper"
#define ENV_TRACE_COMPACT "env_trace_compact"
#define ENV_TRACE_EMBEDDED_XML_DUMPER "env_trace_embedded_xml_dumper"

// One named executor of either kind. The entry does not delete its executor by itself;
// register_executor and the manager's destructor do, so erasing an entry directly from a map would
// leak it.
template <class E>
struct TraceExecutorEntry {
  // Empty, not null, when the executor was registered without a description.
  std::string desc;
  E* executor = nullptr;
};

// Handled by pointer and not meant to be copied: the destructor frees what the raw pointers below
// refer to, and a copy would free it again.
class TraceMgr : public EnvObject {
 public:
  explicit TraceMgr(VamorEnv* env);
  ~TraceMgr() override;

  // The position is the 0-based index used in labels, while the trace itself carries position + 1.
  // The functions here append and do not remove, so an index stays valid for the manager's life.
  std::vector<Trace_ptr> traces;
  // The position is the plugin index that users choose; the default ones come first.
  std::vector<TracePlugin*> plugins;
  // Names are owned copies, each held at most once.
  std::vector<char*> layers;  // null: a free slot
  // Sorted by name, which fixes both the order of the listed ids and which executor is the
  // default.
  std::map<std::string, TraceExecutorEntry<CompleteTraceExecutor>> completeExecutors;
  std::map<std::string, TraceExecutorEntry<PartialTraceExecutor>> partialExecutors;
  // Owned; null until one is set and again after TraceMgr_unregister_evaluator.
  BaseEvaluator* evaluator = nullptr;
  // Owned scratch options, refreshed from the environment before use when a caller passes none and
  // before each visibility test.
  TraceOpt_ptr opts = nullptr;
  // Stored and returned without a check; -1 until it is set, and registering a trace does not move
  // it.
  int currentTrace = -1;
  // Used when a plugin index is negative. Write it through Trace_Pkg_set_default_trace_plugin to
  // have the range checked, as TraceMgr_set_default_plugin stores the value blindly.
  int defaultPlugin = 0;
  // Indexes below this count are the built-in plugins; 0 until the defaults are registered.
  int internalPlugins = 0;
};
typedef TraceMgr* TraceMgr_ptr;

/* Package life. */
void Trace_Pkg_init(VamorEnv* env);
void Trace_Pkg_quit(VamorEnv* env);
int Trace_Pkg_get_default_trace_plugin(TraceMgr_ptr mgr);
/* Refuses (false, with a message) an index that names no plugin. */
bool Trace_Pkg_set_default_trace_plugin(TraceMgr_ptr mgr, int index);
// Borrowed from the environment; Trace_Pkg_init and Trace_Pkg_quit destroy it, so do not keep it
// across them.
TraceMgr_ptr TraceMgr_from_env(VamorEnv* env);

TraceMgr_ptr TraceMgr_create(VamorEnv* env);
void TraceMgr_destroy(TraceMgr_ptr self);

/* Traces. */
int TraceMgr_register_trace(TraceMgr_ptr self, Trace_ptr trace);
int TraceMgr_get_size(const TraceMgr* self);
Trace_ptr TraceMgr_get_trace_at_index(const TraceMgr* self, int index);
void TraceMgr_set_current_trace_number(TraceMgr_ptr self, int number);
int TraceMgr_get_current_trace_number(const TraceMgr* self);

/* Plugins. */
int TraceMgr_register_plugin(TraceMgr_ptr self, TracePlugin* plugin);
TracePlugin* TraceMgr_get_plugin(const TraceMgr* self, int index);
int TraceMgr_get_plugin_size(const TraceMgr* self);
int TraceMgr_get_internal_plugins_number(const TraceMgr* self);
bool TraceMgr_is_plugin_internal(const TraceMgr* self, int index);
int TraceMgr_get_default_plugin(const TraceMgr* self);
void TraceMgr_set_default_plugin(TraceMgr_ptr self, int index);
void TraceMgr_register_default_plugins(TraceMgr_ptr self);
int TraceMgr_execute_plugin(TraceMgr_ptr self, TraceOpt_ptr opts, int plugin_index,
                            int trace_index);

/* Layers. */
void TraceMgr_register_layer(TraceMgr_ptr self, const char* layer_name);
void TraceMgr_unregister_layer(TraceMgr_ptr self, const char* layer_name);
bool TraceMgr_is_layer_registered(const TraceMgr* self, const char* layer_name);
const std::vector<char*>& TraceMgr_get_layers(const TraceMgr* self);

/* Executors. */
void TraceMgr_register_complete_trace_executor(TraceMgr_ptr self, const char* name,
                                               const char* desc, CompleteTraceExecutor* executor);
void TraceMgr_register_partial_trace_executor(TraceMgr_ptr self, const char* name,
                                              const char* desc, PartialTraceExecutor* executor);
CompleteTraceExecutor* TraceMgr_get_complete_trace_executor(const TraceMgr* self, const char* name);
PartialTraceExecutor* TraceMgr_get_partial_trace_executor(const TraceMgr* self, const char* name);
const char* TraceMgr_get_complete_trace_executor_desc(const TraceMgr* self, const char* name);
const char* TraceMgr_get_partial_trace_executor_desc(const TraceMgr* self, const char* name);
std::vector<std::string> TraceMgr_get_complete_trace_executor_ids(const TraceMgr* self);
std::vector<std::string> TraceMgr_get_partial_trace_executor_ids(const TraceMgr* self);
CompleteTraceExecutor* TraceMgr_get_default_complete_trace_executor(const TraceMgr* self);
PartialTraceExecutor* TraceMgr_get_default_partial_trace_executor(const TraceMgr* self);
int TraceMgr_execute_complete_traces(TraceMgr_ptr self, CompleteTraceExecutor* executor, int first,
                                     int last);
int TraceMgr_execute_partial_traces(TraceMgr_ptr self, PartialTraceExecutor* executor, int first,
                                    int last);
int TraceMgr_execute_complete_trace(VamorEnv* env, Trace_ptr trace,
                                    CompleteTraceExecutor* executor);
int TraceMgr_execute_partial_trace(VamorEnv* env, Trace_ptr trace, PartialTraceExecutor* executor,
                                   NodeList_ptr language);

/* Evaluator. */
void TraceMgr_set_evaluator(TraceMgr_ptr self, BaseEvaluator* evaluator);
BaseEvaluator* TraceMgr_get_evaluator(const TraceMgr* self);
void TraceMgr_unregister_evaluator(TraceMgr_ptr self);

/* Visibility. */
bool TraceMgr_is_visible_symbol(TraceMgr_ptr self, node_ptr symbol);
NodeList_ptr TraceMgr_get_visible_symbols(TraceMgr_ptr self, NodeList_ptr symbols);

/* Labels. */
bool TraceMgr_is_valid_trace_label(const TraceMgr* self, TraceLabel label);
// Gives the 0-based index from the first step, with states counted from the end resolved against
// the trace's length. The label should have passed TraceMgr_is_valid_trace_label.
int TraceMgr_get_abs_index_from_label(const TraceMgr* self, TraceLabel label);
TraceIter TraceMgr_get_iterator_from_label(const TraceMgr* self, TraceLabel label);

/* Printing registered traces for the shell. */
int TraceMgr_show_traces(TraceMgr_ptr self, int plugin, bool all, int trace_no, TraceOpt_ptr opts,
                         int traces, int from, int to);
int TraceMgr_show_plugins(TraceMgr_ptr self, bool all, int plugin_index);

#endif
