/* The trace shell commands ("show_traces", "show_plugins", "read_trace",
   "execute_traces", "execute_partial_traces") and the operations behind
   them. */
#ifndef CORE_TRACE_TRACE_CMD_H
#define CORE_TRACE_TRACE_CMD_H

#include <cstdio>

#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"

class SexpFsm;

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

#endif
