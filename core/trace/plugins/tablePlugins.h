/* Helpers shared by the tabular plugins. */
#ifndef CORE_TRACE_PLUGINS_TABLE_PLUGINS_H
#define CORE_TRACE_PLUGINS_TABLE_PLUGINS_H

#include <vector>

#include "core/trace/plugins/TracePlugin.h"

/* The visible symbols of the language in the sections of the mask. */
std::vector<node_ptr> trace_plugin_visible_symbols(TracePlugin_ptr self, TraceIteratorType mask);
/* One cell per symbol: its value at the step (or "-"), each followed by a tab. */
void trace_plugin_print_cells(TracePlugin_ptr self, TraceIter step, const std::vector<node_ptr>& symbols);
/* The header row: the corner label, then each symbol name, each followed by a tab. */
void trace_plugin_print_header(TracePlugin_ptr self, const char* corner, const std::vector<node_ptr>& symbols);

#endif
