// Printing options of traces.
#include "core/trace/TraceOpt.h"

#include <cstdlib>

#include "core/trace/traceInt.h"
#include "core/utils/OStream.h"
#include "core/utils/utils.h"

using namespace trace_int;

// Builds, refreshes and frees the record of trace printing options. A new record takes the field
// defaults plus an output wrapper around the stream manager's stream, and the environment's
// options are then laid over it. The record owns the wrapper, the prefix copy and the compiled
// regular expression, but only borrows the stream manager. An update may be repeated on a live
// record.
TraceOpt_ptr TraceOpt_create_default(StreamMgr* streams) {
  TraceOpt_ptr self = new TraceOpt();
  self->streams = streams;
  self->out = OStream_create(StreamMgr_get_output_stream(streams));
  return self;
}

TraceOpt_ptr TraceOpt_create(VamorEnv* env) {
  TraceOpt_ptr self = TraceOpt_create_default(streams(env));
  TraceOpt_update_from_env(self, env);
  return self;
}

namespace {

void free_regexp(TraceOpt_ptr self) {
  if (self->regexp == nullptr) return;
  regfree(self->regexp);
  delete self->regexp;
  self->regexp = nullptr;
}

}  // namespace

void TraceOpt_update_from_env(TraceOpt_ptr self, VamorEnv* env) {
  OptsHandler_ptr o = opts(env);
  // This also drops a stream installed through TraceOpt_set_output_stream and returns to the
  // stream manager's current one.
  OStream_release_stream(self->out);
  OStream_set_stream(self->out, StreamMgr_get_output_stream(self->streams));
  self->showDefines = opt_traces_show_defines(o);
  // Backward compatibility wins: with it on, the field is false even if the option itself is true.
  self->showDefinesWithNext = opt_backward_compatibility(o) ? false : opt_traces_show_defines_with_next(o);
  TraceOpt_set_hiding_prefix(self, get_traces_hiding_prefix(o));
  // The old pattern goes first, so a null option leaves no filter instead of the previous one.
  free_regexp(self);
  const char* re = get_traces_regexp(o);
  if (re != nullptr) {
    self->regexp = new regex_t;
    // With REG_NOSUB a later match only answers yes or no and gives no match offsets.
    const int rc = regcomp(self->regexp, re, REG_EXTENDED | REG_NOSUB);
    if (rc != 0) {
      char message[256];
      // The message needs the regex_t, so it is built before the delete. After a failed regcomp
      // there is nothing for regfree to release, and the null pointer keeps free_regexp from
      // trying.
      regerror(rc, self->regexp, message, sizeof message);
      delete self->regexp;
      self->regexp = nullptr;
      ErrorMgr_internal_error(errmgr(env), "%s:%d:%s: processing regular expression: %s",
                              "trace/TraceOpt.cpp", __LINE__, __func__, message);
    }
  }
}

void TraceOpt_destroy(TraceOpt_ptr self) {
  if (self == nullptr) return;
  free_regexp(self);
  std::free(self->hidingPrefix);
  OStream_release_stream(self->out);
  OStream_destroy(self->out);
  delete self;
}

bool TraceOpt_obfuscate(const TraceOpt* self) { return self->obfuscate; }
void TraceOpt_set_obfuscate(TraceOpt_ptr self, bool obfuscate) { self->obfuscate = obfuscate; }
int TraceOpt_from_here(const TraceOpt* self) { return self->fromHere; }
void TraceOpt_set_from_here(TraceOpt_ptr self, int index) { self->fromHere = index; }
int TraceOpt_to_here(const TraceOpt* self) { return self->toHere; }
void TraceOpt_set_to_here(TraceOpt_ptr self, int index) { self->toHere = index; }
OStream* TraceOpt_output_stream(const TraceOpt* self) { return self->out; }
void TraceOpt_set_output_stream(TraceOpt_ptr self, FILE* out) {
  OStream_release_stream(self->out);
  OStream_set_stream(self->out, out);
}
bool TraceOpt_show_defines(const TraceOpt* self) { return self->showDefines; }
void TraceOpt_set_show_defines(TraceOpt_ptr self, bool show) { self->showDefines = show; }
bool TraceOpt_show_defines_with_next(const TraceOpt* self) { return self->showDefinesWithNext; }
void TraceOpt_set_show_defines_with_next(TraceOpt_ptr self, bool show) {
  self->showDefinesWithNext = show;
}
const char* TraceOpt_hiding_prefix(const TraceOpt* self) { return self->hidingPrefix; }
void TraceOpt_set_hiding_prefix(TraceOpt_ptr self, const char* prefix) {
  // Copying before freeing lets a caller pass back the pointer it got from TraceOpt_hiding_prefix.
  // Null clears the prefix.
  char* copy = prefix != nullptr ? Utils_str_copy(prefix) : nullptr;
  std::free(self->hidingPrefix);
  self->hidingPrefix = copy;
}
regex_t* TraceOpt_regexp(const TraceOpt* self) { return self->regexp; }
