/*
 * Bundles the error stream, the output stream and the input file of one environment and forwards
 * printing and indentation to the OStream functions. StreamMgr_Pkg_init stores the manager in the
 * environment under ENV_STREAM_MANAGER, and StreamMgr_Pkg_quit takes it out and destroys it. Every
 * error print made through the functions here raises a counter; output prints leave it alone.
 */
#include "core/utils/StreamMgr.h"

#include <cstdarg>
#include <cstdlib>

#include "core/utils/VamorEnv.h"
#include "core/utils/alloc.h"

// Starts on the standard streams of the process; the setters can replace each one later.
StreamMgr* StreamMgr_create() {
  StreamMgr* self = static_cast<StreamMgr*>(utils_malloc(sizeof(StreamMgr)));
  self->err_stream = OStream_create(stderr);
  self->out_stream = OStream_create(stdout);
  self->in_stream = stdin;
  self->error_prints = 0;
  return self;
}

void StreamMgr_destroy(StreamMgr* self) {
  OStream_destroy(self->err_stream);
  OStream_destroy(self->out_stream);
  // The input file belongs to the manager once set, so it is closed here, except for stdin, which
  // the manager did not open.
  if (self->in_stream != nullptr && self->in_stream != stdin) std::fclose(self->in_stream);
  std::free(self);
}

void StreamMgr_Pkg_init(VamorEnv* env) {
  VamorEnv_set_value(env, ENV_STREAM_MANAGER, StreamMgr_create());
}

void StreamMgr_Pkg_quit(VamorEnv* env) {
  // Removing the value first means the environment no longer holds the manager when it is
  // destroyed. Null means there is none to destroy.
  StreamMgr* self = static_cast<StreamMgr*>(VamorEnv_remove_value(env, ENV_STREAM_MANAGER));
  if (self != nullptr) StreamMgr_destroy(self);
}

OStream* StreamMgr_get_error_ostream(const StreamMgr* self) { return self->err_stream; }
OStream* StreamMgr_get_output_ostream(const StreamMgr* self) { return self->out_stream; }
FILE* StreamMgr_get_error_stream(const StreamMgr* self) {
  return OStream_get_stream(self->err_stream);
}
FILE* StreamMgr_get_output_stream(const StreamMgr* self) {
  return OStream_get_stream(self->out_stream);
}
FILE* StreamMgr_get_input_stream(const StreamMgr* self) { return self->in_stream; }
// Only swaps the pointer: the former file is not closed, and the new one will be closed by
// StreamMgr_destroy unless it is stdin or null.
void StreamMgr_set_input_stream(StreamMgr* self, FILE* file) { self->in_stream = file; }
void StreamMgr_set_output_stream(StreamMgr* self, FILE* file) {
  OStream_set_stream(self->out_stream, file);
}
void StreamMgr_set_error_stream(StreamMgr* self, FILE* file) {
  OStream_set_stream(self->err_stream, file);
}
FILE* StreamMgr_detach_output_stream(StreamMgr* self) {
  return OStream_release_stream(self->out_stream);
}
FILE* StreamMgr_detach_error_stream(StreamMgr* self) {
  return OStream_release_stream(self->err_stream);
}

// Applies to both streams, as do the other indentation changes below, so that their levels move
// together.
void StreamMgr_set_indent_size(StreamMgr* self, int n) {
  OStream_set_indent_size(self->out_stream, n);
  OStream_set_indent_size(self->err_stream, n);
}
void StreamMgr_reset_indent_size(StreamMgr* self) {
  OStream_reset_indent_size(self->out_stream);
  OStream_reset_indent_size(self->err_stream);
}
void StreamMgr_inc_indent_size(StreamMgr* self) {
  OStream_inc_indent_size(self->out_stream);
  OStream_inc_indent_size(self->err_stream);
}
void StreamMgr_dec_indent_size(StreamMgr* self) {
  OStream_dec_indent_size(self->out_stream);
  OStream_dec_indent_size(self->err_stream);
}
// Reads the output stream alone, which speaks for both as long as the indentation is changed only
// through this manager.
int StreamMgr_get_indent_size(const StreamMgr* self) {
  return OStream_get_indent_size(self->out_stream);
}
void StreamMgr_flush_streams(const StreamMgr* self) {
  OStream_flush(self->err_stream);
  OStream_flush(self->out_stream);
}

// The count never goes back, so a caller compares the values before and after a step to learn
// whether anything was printed.
unsigned long StreamMgr_get_error_print_count(const StreamMgr* self) { return self->error_prints; }
// For code that writes to the error stream by another route and still wants the print counted.
void StreamMgr_count_error_print(StreamMgr* self) { ++self->error_prints; }

void StreamMgr_print_error(StreamMgr* self, const char* fmt, ...) {
  // Counts calls, not characters, so an empty message counts too.
  ++self->error_prints;
  va_list args;
  va_start(args, fmt);
  // The variadic arguments can be handed on only as a va_list, hence the v form of the print
  // function.
  OStream_vprintf(self->err_stream, fmt, args);
  va_end(args);
}

void StreamMgr_print_output(StreamMgr* self, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  OStream_vprintf(self->out_stream, fmt, args);
  va_end(args);
}

// Like StreamMgr_print_error, counted once per call, but with a printer passed along to
// OStream_nvprintf.
void StreamMgr_nprint_error(StreamMgr* self, MasterPrinter* printer, const char* fmt, ...) {
  ++self->error_prints;
  va_list args;
  va_start(args, fmt);
  OStream_nvprintf(self->err_stream, printer, fmt, args);
  va_end(args);
}

void StreamMgr_nprint_output(StreamMgr* self, MasterPrinter* printer, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  OStream_nvprintf(self->out_stream, printer, fmt, args);
  va_end(args);
}
