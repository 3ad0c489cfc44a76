#include "core/utils/Logger.h"

#include <cstdarg>
#include <cstdlib>

#include "core/utils/OptsAccess.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/alloc.h"

Logger* Logger_create(FILE* file) {
  Logger* self = static_cast<Logger*>(utils_malloc(sizeof(Logger)));
  self->stream = OStream_create(file);
  return self;
}

void Logger_destroy(Logger* self) {
  OStream_destroy(self->stream);
  std::free(self);
}

OStream* Logger_get_ostream(const Logger* self) { return self->stream; }
FILE* Logger_get_stream(const Logger* self) { return OStream_get_stream(self->stream); }

void Logger_set_indent_size(Logger* self, int n) { OStream_set_indent_size(self->stream, n); }
void Logger_reset_indent_size(Logger* self) { OStream_reset_indent_size(self->stream); }
int Logger_get_indent_size(const Logger* self) { return OStream_get_indent_size(self->stream); }
void Logger_inc_indent_size(Logger* self) { OStream_inc_indent_size(self->stream); }
void Logger_dec_indent_size(Logger* self) { OStream_dec_indent_size(self->stream); }

void Logger_vlog(Logger* self, const char* fmt, va_list args) {
  OStream_vprintf(self->stream, fmt, args);
}

void Logger_log(Logger* self, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  OStream_vprintf(self->stream, fmt, args);
  va_end(args);
}

void Logger_nlog(Logger* self, MasterPrinter* printer, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  OStream_nvprintf(self->stream, printer, fmt, args);
  va_end(args);
}

static bool logger_verbose_at_least(OptsHandler* opts, int level) {
  return OptsAccess_get_int(opts, "verbose_level") >= level;
}

void Logger_log_if_verbose(Logger* self, OptsHandler* opts, int level, const char* fmt, ...) {
  if (!logger_verbose_at_least(opts, level)) return;
  va_list args;
  va_start(args, fmt);
  OStream_vprintf(self->stream, fmt, args);
  va_end(args);
}

void Logger_nlog_if_verbose(Logger* self, MasterPrinter* printer, OptsHandler* opts,
                            int level, const char* fmt, ...) {
  if (!logger_verbose_at_least(opts, level)) return;
  va_list args;
  va_start(args, fmt);
  OStream_nvprintf(self->stream, printer, fmt, args);
  va_end(args);
}

void Logger_Pkg_init(VamorEnv* env) {
  StreamMgr* streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
  VamorEnv_set_value(env, ENV_LOGGER, Logger_create(StreamMgr_get_error_stream(streams)));
}

void Logger_Pkg_quit(VamorEnv* env) {
  Logger* self = static_cast<Logger*>(VamorEnv_remove_value(env, ENV_LOGGER));
  if (self != nullptr) Logger_destroy(self);
}
