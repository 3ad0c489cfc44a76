// The trace manager: registered traces, plugins, layers, executors, the
// evaluator, visibility of symbols and trace labels.
#include "core/trace/TraceMgr.h"

#include <cstdlib>
#include <cstring>

#include "core/trace/eval/BaseEvaluator.h"
#include "core/trace/exec/TraceExecutor.h"
#include "core/trace/plugins/TracePlugin.h"
#include "core/trace/traceInt.h"
#include "core/utils/OStream.h"
#include "core/utils/utils.h"

using namespace trace_int;

// Keeps one manager per environment, stored under ENV_TRACE_MGR, and routes trace requests through
// it. Trace_Pkg_init builds the manager, then adds the default plugins and an evaluator;
// Trace_Pkg_quit takes it out and destroys it with what it owns. Printing flows from
// TraceMgr_show_traces, which settles the step range in the options, to TraceMgr_execute_plugin,
// which picks plugin, trace and options and runs the action. Traces and plugins are addressed by
// their position in vectors that grow at the end, executors by name in sorted maps. Labels are to
// be validated before they are turned into a step index or an iterator.
#define TRACE_MGR_SRC "trace/TraceMgr.cpp"

namespace {

// Runs parallel to the defaults array in TraceMgr_register_default_plugins: entry i names the
// plugin created at position i, so both lists must be reordered or extended together.
const char* const kPluginKeys[] = {ENV_TRACE_EXPLAINER_CHANGES_ONLY, ENV_TRACE_EXPLAINER,
                                   ENV_TRACE_TABLE_COLUMN,           ENV_TRACE_TABLE_ROW,
                                   ENV_TRACE_XML_DUMPER,             ENV_TRACE_COMPACT,
                                   ENV_TRACE_EMBEDDED_XML_DUMPER};

// Callback for a change of the default plugin option. Without a manager in the environment there
// is nothing to update and the change is accepted; otherwise the manager's range check decides.
bool set_default_plugin_from_option(VamorEnv* env, int index) {
  TraceMgr_ptr mgr = TraceMgr_from_env(env);
  return mgr == nullptr || Trace_Pkg_set_default_trace_plugin(mgr, index);
}

}  // namespace

// ------------------------------------------------------------ package

TraceMgr_ptr TraceMgr_from_env(VamorEnv* env) {
  return static_cast<TraceMgr_ptr>(VamorEnv_get_value(env, ENV_TRACE_MGR));
}

void Trace_Pkg_init(VamorEnv* env) {
  // An earlier manager has to be destroyed before the new one registers its plugins, because the
  // destructor removes the plugin keys from the environment and would wipe the fresh entries.
  if (TraceMgr_ptr old = static_cast<TraceMgr_ptr>(VamorEnv_remove_value(env, ENV_TRACE_MGR)))
    TraceMgr_destroy(old);
  TraceMgr_ptr mgr = TraceMgr_create(env);
  VamorEnv_set_value(env, ENV_TRACE_MGR, mgr);
  TraceMgr_register_default_plugins(mgr);
  TraceMgr_set_evaluator(mgr, BaseEvaluator_create());
  CInit_set_trace_plugin_setter(set_default_plugin_from_option);
}

void Trace_Pkg_quit(VamorEnv* env) {
  if (TraceMgr_ptr mgr = static_cast<TraceMgr_ptr>(VamorEnv_remove_value(env, ENV_TRACE_MGR)))
    TraceMgr_destroy(mgr);
}

int Trace_Pkg_get_default_trace_plugin(TraceMgr_ptr mgr) { return TraceMgr_get_default_plugin(mgr); }

bool Trace_Pkg_set_default_trace_plugin(TraceMgr_ptr mgr, int index) {
  StreamMgr* s = streams(mgr->environment());
  if (index < 0) {
    StreamMgr_print_error(s, "Error: Not a proper plugin to show a trace \n");
    return false;
  }
  // The range is checked against the plugins registered at this moment, so a plugin must be
  // registered before it can be made the default. A refusal leaves the old default in place.
  if (index >= TraceMgr_get_plugin_size(mgr)) {
    StreamMgr_print_error(s, "Error: Plugin %d is not currently available\n", index);
    return false;
  }
  TraceMgr_set_default_plugin(mgr, index);
  return true;
}

// ------------------------------------------------------------ life

TraceMgr::TraceMgr(VamorEnv* env) : EnvObject(env) {}

// Frees what the manager owns: traces, plugins, layer names, executors, evaluator and options.
// Each trace is unregistered before it is destroyed. The environment itself stays, so the plugin
// keys are removed from it, or they would go on naming indexes of a dead manager.
TraceMgr::~TraceMgr() {
  VamorEnv* env = environment();
  for (Trace_ptr t : traces) {
    Trace_unregister(t);
    Trace_destroy(t);
  }
  for (TracePlugin* p : plugins) TracePlugin_destroy(p);
  for (const char* key : kPluginKeys) VamorEnv_remove_value(env, key);
  // Layer names are released with free, the counterpart used in TraceMgr_unregister_layer too; the
  // null of a vacant slot is harmless to it.
  for (char* l : layers) std::free(l);
  for (auto& [name, e] : completeExecutors) delete e.executor;
  for (auto& [name, e] : partialExecutors) delete e.executor;
  delete evaluator;
  TraceOpt_destroy(opts);
}

TraceMgr_ptr TraceMgr_create(VamorEnv* env) {
  TraceMgr_ptr self = new TraceMgr(env);
  self->opts = TraceOpt_create(env);
  OptsHandler_ptr o = trace_int::opts(env);
  self->defaultPlugin = o != nullptr ? get_default_trace_plugin(o) : 0;
  // Just a negative index is corrected here: no plugin is registered yet, so there is no upper
  // limit to test. TraceMgr_execute_plugin checks that limit when the default is used.
  if (self->defaultPlugin < 0) self->defaultPlugin = 0;
  return self;
}

void TraceMgr_destroy(TraceMgr_ptr self) { delete self; }

// ------------------------------------------------------------ traces

int TraceMgr_register_trace(TraceMgr_ptr self, Trace_ptr trace) {
  self->traces.push_back(trace);
  const int index = static_cast<int>(self->traces.size()) - 1;
  // The trace is told its 1-based number while callers get the 0-based index: the first trace
  // registered is number 1 at index 0.
  Trace_register(trace, index + 1);
  return index;
}

int TraceMgr_get_size(const TraceMgr* self) { return static_cast<int>(self->traces.size()); }

Trace_ptr TraceMgr_get_trace_at_index(const TraceMgr* self, int index) {
  // A bad index is treated as a programming error, not as user input, so numbers typed by a user
  // need checking before they get here.
  if (index < 0 || index >= TraceMgr_get_size(self)) UTILS_UNREACHABLE(TRACE_MGR_SRC);
  return self->traces[index];
}

void TraceMgr_set_current_trace_number(TraceMgr_ptr self, int number) { self->currentTrace = number; }
int TraceMgr_get_current_trace_number(const TraceMgr* self) { return self->currentTrace; }

// ------------------------------------------------------------ plugins

int TraceMgr_register_plugin(TraceMgr_ptr self, TracePlugin* plugin) {
  self->plugins.push_back(plugin);
  return static_cast<int>(self->plugins.size()) - 1;
}

TracePlugin* TraceMgr_get_plugin(const TraceMgr* self, int index) {
  if (index < 0 || index >= TraceMgr_get_plugin_size(self)) UTILS_UNREACHABLE(TRACE_MGR_SRC);
  return self->plugins[index];
}

int TraceMgr_get_plugin_size(const TraceMgr* self) { return static_cast<int>(self->plugins.size()); }
int TraceMgr_get_internal_plugins_number(const TraceMgr* self) { return self->internalPlugins; }
bool TraceMgr_is_plugin_internal(const TraceMgr* self, int index) {
  return index >= 0 && index < self->internalPlugins;
}
int TraceMgr_get_default_plugin(const TraceMgr* self) { return self->defaultPlugin; }
void TraceMgr_set_default_plugin(TraceMgr_ptr self, int index) { self->defaultPlugin = index; }

// Has to run before other plugins are registered: TraceMgr_is_plugin_internal takes the indexes
// below internalPlugins as the built-in ones, and TraceMgr_show_traces refers to one of them by
// the fixed index 4.
void TraceMgr_register_default_plugins(TraceMgr_ptr self) {
  TracePlugin* const defaults[] = {TraceExplainer_create(true),
                                   TraceExplainer_create(false),
                                   TraceTable_create(TraceTable::COLUMN),
                                   TraceTable_create(TraceTable::ROW),
                                   TraceXmlDumper_create(false),
                                   TraceCompact_create(),
                                   TraceXmlDumper_create(true)};
  for (int i = 0; i < 7; ++i) {
    const int index = TraceMgr_register_plugin(self, defaults[i]);
    // The index is stored plus one so that index 0 does not look like a null, absent value; the
    // compact plugin at index 5 is stored as 6.
    VamorEnv_set_value(self->environment(), kPluginKeys[i], PTR_FROM_INT(index + 1));
  }
  // Taken once, after the defaults are in, so plugins registered later fall outside the internal
  // range.
  self->internalPlugins = TraceMgr_get_plugin_size(self);
}

int TraceMgr_execute_plugin(TraceMgr_ptr self, TraceOpt_ptr opts, int plugin_index,
                            int trace_index) {
  // Runs one plugin on one trace and hands back the result of its action, or 1 when the plugin
  // index is too high. A negative plugin index selects the default plugin, and trace index -1 the
  // trace registered last.
  VamorEnv* env = self->environment();
  // With three traces, -1 becomes 2. With none it stays -1 and ends in the range check of
  // TraceMgr_get_trace_at_index.
  if (trace_index == -1) trace_index = TraceMgr_get_size(self) - 1;
  if (plugin_index < 0) plugin_index = self->defaultPlugin;
  if (plugin_index >= TraceMgr_get_plugin_size(self)) {
    StreamMgr_print_error(streams(env), "Warning: Requested plugin %d is not available.\n",
                          plugin_index);
    return 1;
  }
  if (opts == nullptr) {
    // The manager's own options are reused between calls, so they are refreshed first to follow
    // the current settings. Options given by the caller are used as they are.
    TraceOpt_update_from_env(self->opts, env);
    opts = self->opts;
  }
  return TracePlugin_action(self->plugins[plugin_index], TraceMgr_get_trace_at_index(self, trace_index),
                            opts);
}

// ------------------------------------------------------------ layers

void TraceMgr_register_layer(TraceMgr_ptr self, const char* layer_name) {
  // A name is held at most once, which lets TraceMgr_unregister_layer stop at its first match.
  if (TraceMgr_is_layer_registered(self, layer_name)) return;
  char* copy = Utils_str_copy(layer_name);
  // A vacated slot is filled before the list grows: after "b" is removed from a, b, c, a new "d"
  // lands at index 1 and the others keep their places.
  bool placed = false;
  for (char*& slot : self->layers)
    if (slot == nullptr) {
      slot = copy;
      placed = true;
      break;
    }
  if (!placed) self->layers.push_back(copy);
  VamorEnv* env = self->environment();
  if (verbose_at_least(env, 2)) Logger_log(logger(env), "TraceMgr: registered layer '%s'\n", layer_name);
}

void TraceMgr_unregister_layer(TraceMgr_ptr self, const char* layer_name) {
  VamorEnv* env = self->environment();
  // Logged before the search, while layer_name is still readable even if the caller passed the
  // very pointer held in the list, which is freed below.
  if (verbose_at_least(env, 2))
    Logger_log(logger(env), "TraceMgr: unregistering layer '%s'...\n", layer_name);
  for (char*& slot : self->layers)
    if (slot != nullptr && std::strcmp(slot, layer_name) == 0) {
      std::free(slot);
      // The slot is emptied rather than erased, so later entries do not shift. Readers of
      // TraceMgr_get_layers therefore have to skip nulls.
      slot = nullptr;
      return;
    }
  ErrorMgr_internal_error(errmgr(env), "TraceMgr_unregister_layer: given layer had not been registered\n");
}

bool TraceMgr_is_layer_registered(const TraceMgr* self, const char* layer_name) {
  for (const char* l : self->layers)
    if (l != nullptr && std::strcmp(l, layer_name) == 0) return true;
  return false;
}

const std::vector<char*>& TraceMgr_get_layers(const TraceMgr* self) { return self->layers; }

// ------------------------------------------------------------ executors

namespace {

// Shared by both executor kinds. The table takes ownership of the executor, and a name already
// present has its entry replaced, so pointers obtained earlier for that name may dangle.
template <class E>
void register_executor(TraceMgr_ptr self, std::map<std::string, TraceExecutorEntry<E>>& table,
                       const char* kind, const char* name, const char* desc, E* executor) {
  VamorEnv* env = self->environment();
  auto it = table.find(name);
  if (it != table.end()) {
    if (verbose_at_least(env, 4)) Logger_log(logger(env), "Replacing %s trace executor '%s'\n", kind, name);
    // Registering the same object again under its name just updates the description; deleting it
    // here would leave the table with a dead pointer.
    if (it->second.executor != executor) delete it->second.executor;
    it->second.desc = desc != nullptr ? desc : "";
    it->second.executor = executor;
    return;
  }
  if (verbose_at_least(env, 4)) Logger_log(logger(env), "Registering %s trace executor '%s'\n", kind, name);
  table[name] = TraceExecutorEntry<E>{desc != nullptr ? desc : "", executor};
}

template <class E>
std::vector<std::string> executor_ids(const std::map<std::string, TraceExecutorEntry<E>>& table) {
  std::vector<std::string> ids;
  for (const auto& [name, e] : table) ids.push_back(name);  // byte order: the map's order
  return ids;
}

}  // namespace

void TraceMgr_register_complete_trace_executor(TraceMgr_ptr self, const char* name,
                                               const char* desc, CompleteTraceExecutor* executor) {
  register_executor(self, self->completeExecutors, "complete", name, desc, executor);
}

void TraceMgr_register_partial_trace_executor(TraceMgr_ptr self, const char* name,
                                              const char* desc, PartialTraceExecutor* executor) {
  register_executor(self, self->partialExecutors, "partial", name, desc, executor);
}

// Looks the name up with find, not with operator[], which would insert an empty entry for an
// unknown name. The executor remains owned by the manager.
CompleteTraceExecutor* TraceMgr_get_complete_trace_executor(const TraceMgr* self, const char* name) {
  auto it = self->completeExecutors.find(name);
  return it == self->completeExecutors.end() ? nullptr : it->second.executor;
}

PartialTraceExecutor* TraceMgr_get_partial_trace_executor(const TraceMgr* self, const char* name) {
  auto it = self->partialExecutors.find(name);
  return it == self->partialExecutors.end() ? nullptr : it->second.executor;
}

// Null means that the name is unknown, while an executor registered without a description gives
// "". The text belongs to the table entry and is valid until that entry is replaced or the manager
// destroyed.
const char* TraceMgr_get_complete_trace_executor_desc(const TraceMgr* self, const char* name) {
  auto it = self->completeExecutors.find(name);
  return it == self->completeExecutors.end() ? nullptr : it->second.desc.c_str();
}

const char* TraceMgr_get_partial_trace_executor_desc(const TraceMgr* self, const char* name) {
  auto it = self->partialExecutors.find(name);
  return it == self->partialExecutors.end() ? nullptr : it->second.desc.c_str();
}

std::vector<std::string> TraceMgr_get_complete_trace_executor_ids(const TraceMgr* self) {
  return executor_ids(self->completeExecutors);
}

std::vector<std::string> TraceMgr_get_partial_trace_executor_ids(const TraceMgr* self) {
  return executor_ids(self->partialExecutors);
}

// The default is the executor whose name sorts first, not the one registered first: with "b"
// registered and then "a", the answer changes from b to a.
CompleteTraceExecutor* TraceMgr_get_default_complete_trace_executor(const TraceMgr* self) {
  return self->completeExecutors.empty() ? nullptr : self->completeExecutors.begin()->second.executor;
}

PartialTraceExecutor* TraceMgr_get_default_partial_trace_executor(const TraceMgr* self) {
  return self->partialExecutors.empty() ? nullptr : self->partialExecutors.begin()->second.executor;
}

// ------------------------------------------------------------ evaluator

void TraceMgr_set_evaluator(TraceMgr_ptr self, BaseEvaluator* evaluator) {
  VamorEnv* env = self->environment();
  // The manager owns its evaluator, so a replaced one is deleted, except when the same object is
  // set again.
  if (self->evaluator != evaluator) delete self->evaluator;
  if (verbose_at_least(env, 4)) Logger_log(logger(env), "Registering evaluator\n");
  self->evaluator = evaluator;
}

BaseEvaluator* TraceMgr_get_evaluator(const TraceMgr* self) { return self->evaluator; }

void TraceMgr_unregister_evaluator(TraceMgr_ptr self) {
  delete self->evaluator;
  // Reset so that the destructor or a later TraceMgr_set_evaluator does not delete it twice.
  self->evaluator = nullptr;
}

// ------------------------------------------------------------ visibility

bool TraceMgr_is_visible_symbol(TraceMgr_ptr self, node_ptr symbol) {
  VamorEnv* env = self->environment();
  // Refreshed on each call, so a changed prefix or regular expression takes effect at once.
  TraceOpt_update_from_env(self->opts, env);
  // The loop strips indexes and scopes until the symbol's own last name is left: an ARRAY over a
  // DOT of a and b first drops the index, then the scope a, and b is what gets tested.
  node_ptr name = symbol;
  for (;;) {
    const int kind = node_get_type(name);
    if (kind == ARRAY) {
      name = car(name);
    } else if (kind == CONTEXT) {
      name = cdr(name);
    } else if (kind == DOT) {
      // A DOT with a number on its right is kept whole, since the number alone is no name to match
      // against.
      if (cdr(name) != nullptr && node_get_type(cdr(name)) == NUMBER) break;
      name = cdr(name);
    } else if (kind == ATOM || kind == BIT) {
      break;
    } else {
      UTILS_UNREACHABLE(TRACE_MGR_SRC);
    }
  }
  const std::string text = sprint(env, name);
  const char* prefix = TraceOpt_hiding_prefix(self->opts);
  // The hiding prefix is tested first and wins: a symbol that starts with it is hidden even if the
  // regular expression would match.
  if (prefix != nullptr && std::strncmp(text.c_str(), prefix, std::strlen(prefix)) == 0) return false;
  regex_t* re = TraceOpt_regexp(self->opts);
  // regexec returns 0 on a match. The expression may match anywhere in the name unless it is
  // anchored, and without one the symbol is shown.
  return re == nullptr || regexec(re, text.c_str(), 0, nullptr, 0) == 0;
}

NodeList_ptr TraceMgr_get_visible_symbols(TraceMgr_ptr self, NodeList_ptr symbols) {
  // A new list in the order of the input; the given list is left unchanged.
  NodeList_ptr result = NodeList_create();
  for (ListIter_ptr i = NodeList_first_iter(symbols); !NodeListIter_is_end(i); i = NodeListIter_next(i)) {
    node_ptr s = NodeList_elem_at(symbols, i);
    if (TraceMgr_is_visible_symbol(self, s)) NodeList_append(result, s);
  }
  return result;
}

// ------------------------------------------------------------ labels

bool TraceMgr_is_valid_trace_label(const TraceMgr* self, TraceLabel label) {
  if (label == TRACE_LABEL_INVALID) return false;
  const int t = TraceLabel_get_trace(label);
  if (t < 0 || t >= TraceMgr_get_size(self)) return false;
  const long s = TraceLabel_get_state(label);
  const long length = Trace_get_length(self->traces[t]);
  // A trace of length n has n + 1 steps, counted from either end. With length 3 the written states
  // 1 to 4 and -1 to -4 pass, while 0 and 5 fail. The sum is done in long, which keeps labs in
  // range.
  const long a = std::labs(s + 1);
  return 1 <= a && a <= length + 1;
}

int TraceMgr_get_abs_index_from_label(const TraceMgr* self, TraceLabel label) {
  const int t = TraceLabel_get_trace(label);
  int s = TraceLabel_get_state(label);
  // A written -1 is held as -2, so length + 2 is added: with length 3, -2 becomes 3, the last
  // step, and -5 becomes 0, the first. The held value -1, written as 0, is left as it is and is
  // ruled out by validation.
  if (s < -1) s += static_cast<int>(Trace_get_length(TraceMgr_get_trace_at_index(self, t))) + 2;
  return s;
}

TraceIter TraceMgr_get_iterator_from_label(const TraceMgr* self, TraceLabel label) {
  Trace_ptr trace = TraceMgr_get_trace_at_index(self, TraceLabel_get_trace(label));
  const int s = TraceMgr_get_abs_index_from_label(self, label);
  TraceIter it = Trace_first_iter(trace);
  // Steps form a linked list, so the iterator is reached by s moves from the first step; index 0
  // needs none.
  for (int i = 0; i < s; ++i) {
    it = Trace_iter_get_next(it);
    if (it == TRACE_END_ITER)
      ErrorMgr_internal_error(errmgr(self->environment()), "%s:%d:%s: invalid trace number (%d)",
                              TRACE_MGR_SRC, __LINE__, __func__, s);
  }
  return it;
}

// ------------------------------------------------------------ shell printing

int TraceMgr_show_traces(TraceMgr_ptr self, int plugin, bool all, int trace_no, TraceOpt_ptr opts,
                         int traces, int from, int to) {
  // Prints either the traces 1 to `traces`, ignoring trace_no and the range, or the steps from..to
  // of one trace. Trace and step numbers are 1-based here; the result is 1 for a refused range and
  // 0 otherwise, whatever the plugin returned.
  VamorEnv* env = self->environment();
  StreamMgr* s = streams(env);
  // The banner is written as an XML comment ahead of the plugin's output. Plugin 4, an XML dumper,
  // is left without it.
  const bool banner = TraceMgr_is_plugin_internal(self, plugin) && plugin != 4;
  OStream* out = TraceOpt_output_stream(opts);
  if (all) {
    StreamMgr_set_indent_size(s, 2);
    for (int i = 1; i <= traces; ++i) {
      if (banner)
        OStream_printf(out, "<!-- ################### Trace number: %d ################### -->\n", i);
      TraceMgr_execute_plugin(self, opts, plugin, i - 1);
    }
    return 0;
  }
  Trace_ptr trace = TraceMgr_get_trace_at_index(self, trace_no - 1);
  const int length = static_cast<int>(Trace_get_length(trace));
  // With length 3 there are 4 steps, so -1 becomes 4 and -4 becomes 1.
  if (from < 0) from += length + 2;
  // A from-step that still lies before the first step after counting from
  // the end names no step: refuse it like one past the last.
  if ((from > 0 && from > length + 1) || from < 0) {
    StreamMgr_print_error(s, "Invalid starting state specified: %d\n", from);
    return 1;
  }
  TraceOpt_set_from_here(opts, from);
  if (to < 0) to += length + 2;
  // An end of 0, or one still below 1 after counting back, falls to the start: from 2 and to 0
  // select just step 2.
  if (to < 1) to = from;
  if (to > length + 1) {
    StreamMgr_print_error(s, "Invalid end state specified: %d\n", to);
    return 1;
  }
  // Compared after both ends are made positive: with length 3, from 3 and to -3 give 3:2, which is
  // refused.
  if (to < from) {
    StreamMgr_print_error(s, "Invalid state range specified: %d:%d\n", from, to);
    return 1;
  }
  TraceOpt_set_to_here(opts, to);
  StreamMgr_set_indent_size(s, 2);
  if (banner)
    OStream_printf(out, "<!-- ################### Trace number: %d ################### -->\n", trace_no);
  TraceMgr_execute_plugin(self, opts, plugin, trace_no - 1);
  return 0;
}

int TraceMgr_show_plugins(TraceMgr_ptr self, bool all, int plugin_index) {
  StreamMgr* s = streams(self->environment());
  if (TraceMgr_get_plugin_size(self) == 0) {
    StreamMgr_print_output(s, "There are no registered plugins to be shown\n");
    return 1;
  }
  // Marks the default plugin with [D]; both formats take the same arguments and pad to the same
  // column.
  auto show = [&](int i) {
    StreamMgr_print_output(s, i == self->defaultPlugin ? "[D]  %d\t %s\n" : "     %d\t %s\n", i,
                           TracePlugin_get_desc(self->plugins[i]));
  };
  if (all) {
    for (int i = 0; i < TraceMgr_get_plugin_size(self); ++i) show(i);
    return 0;
  }
  if (plugin_index < 0 || plugin_index >= TraceMgr_get_plugin_size(self)) {
    StreamMgr_print_error(s, "Error: Plugin %d is not yet registered\n", plugin_index);
    return 1;
  }
  show(plugin_index);
  return 0;
}
