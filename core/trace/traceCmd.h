/* The trace shell commands ("show_traces", "show_plugins", "read_trace",
   "execute_traces", "execute_partial_traces") and the operations behind
   them. */
#ifndef CORE_TRACE_TRACE_CMD_H
#define CORE_TRACE_TRACE_CMD_H

#include <cstdio>

#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"

class SexpFsm;
class SymbTable;

/* A program whose model is not the framework's flat machine reads the
   traces of read_trace itself: `ready` is 0 when there is a model to read
   a trace over, and otherwise says what is missing; `read` gives the
   loaded trace (not registered) or null. */
struct TraceReader {
  int (*ready)(VamorEnv* env);
  Trace_ptr (*read)(VamorEnv* env, const char* file_name, bool halt_on_undef, bool halt_on_wrong_section);
};
/* Installed for the environment's read_trace; the record outlives it. */
void Trace_set_reader(VamorEnv* env, const TraceReader* reader);

void Trace_add_commands(VamorEnv* env);

int CommandShowTraces(VamorEnv* env, int argc, char** argv);
int CommandShowPlugins(VamorEnv* env, int argc, char** argv);
int CommandReadTrace(VamorEnv* env, int argc, char** argv);
int CommandExecuteTraces(VamorEnv* env, int argc, char** argv);
int CommandExecutePartialTraces(VamorEnv* env, int argc, char** argv);

/* trace_no 0: every registered trace. */
int Trace_execute_traces(VamorEnv* env, TraceMgr_ptr mgr, FILE* out, const char* executor_name,
                         int verbosity, int trace_no);
int Trace_execute_partial_traces(VamorEnv* env, TraceMgr_ptr mgr, FILE* out,
                                 const char* executor_name, int verbosity, int trace_no);
/* The loaded trace (not registered) or null. */
Trace_ptr Trace_read_trace_from_xml(VamorEnv* env, SexpFsm* fsm, const char* file_name,
                                    bool halt_on_undef, bool halt_on_wrong_section);
/* The same over a symbol table and the symbols of its traces. */
Trace_ptr Trace_read_trace_over(VamorEnv* env, SymbTable* table, NodeList_ptr symbols, const char* file_name,
                                bool halt_on_undef, bool halt_on_wrong_section);

#endif
