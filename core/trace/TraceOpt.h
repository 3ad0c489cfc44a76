/* Printing options of traces: the window of steps, the visibility filter
   (hiding prefix, regular expression), define printing, anonymisation and
   the output stream.  A plain record read from the option handler. */
#ifndef CORE_TRACE_TRACE_OPT_H
#define CORE_TRACE_TRACE_OPT_H

#include <regex.h>

#include <cstdio>

struct OStream;
struct StreamMgr;
class VamorEnv;

struct TraceOpt {
  StreamMgr* streams = nullptr;
  bool obfuscate = false;
  bool showDefines = true;
  bool showDefinesWithNext = true;
  int fromHere = 0;  // 1-based, 0 = first step
  int toHere = 0;    // 1-based, 0 = last step
  OStream* out = nullptr;
  char* hidingPrefix = nullptr;
  regex_t* regexp = nullptr;
};
typedef TraceOpt* TraceOpt_ptr;

TraceOpt_ptr TraceOpt_create(VamorEnv* env);
TraceOpt_ptr TraceOpt_create_default(StreamMgr* streams);
void TraceOpt_update_from_env(TraceOpt_ptr self, VamorEnv* env);
void TraceOpt_destroy(TraceOpt_ptr self);

bool TraceOpt_obfuscate(const TraceOpt* self);
void TraceOpt_set_obfuscate(TraceOpt_ptr self, bool obfuscate);
int TraceOpt_from_here(const TraceOpt* self);
void TraceOpt_set_from_here(TraceOpt_ptr self, int index);
int TraceOpt_to_here(const TraceOpt* self);
void TraceOpt_set_to_here(TraceOpt_ptr self, int index);
OStream* TraceOpt_output_stream(const TraceOpt* self);
void TraceOpt_set_output_stream(TraceOpt_ptr self, FILE* out);
bool TraceOpt_show_defines(const TraceOpt* self);
void TraceOpt_set_show_defines(TraceOpt_ptr self, bool show);
bool TraceOpt_show_defines_with_next(const TraceOpt* self);
void TraceOpt_set_show_defines_with_next(TraceOpt_ptr self, bool show);
const char* TraceOpt_hiding_prefix(const TraceOpt* self);
void TraceOpt_set_hiding_prefix(TraceOpt_ptr self, const char* prefix);
regex_t* TraceOpt_regexp(const TraceOpt* self);

#endif
