/* Logger: the environment's log channel ("+!_logger"), an OStream of its
   own over the file that the error stream had when the logger was made. */
#ifndef CORE_UTILS_LOGGER_H
#define CORE_UTILS_LOGGER_H

#include <cstdio>

#include "core/utils/OStream.h"

class VamorEnv;
class OptsHandler;

struct Logger {
  OStream* stream;
};

Logger* Logger_create(FILE* file);
void Logger_destroy(Logger* self);
OStream* Logger_get_ostream(const Logger* self);
FILE* Logger_get_stream(const Logger* self);

void Logger_set_indent_size(Logger* self, int n);
void Logger_reset_indent_size(Logger* self);
int Logger_get_indent_size(const Logger* self);
void Logger_inc_indent_size(Logger* self);
void Logger_dec_indent_size(Logger* self);

void Logger_log(Logger* self, const char* fmt, ...);
void Logger_vlog(Logger* self, const char* fmt, va_list args);
void Logger_nlog(Logger* self, MasterPrinter* printer, const char* fmt, ...);

/* Print only when the option "verbose_level" is at least `level`. */
void Logger_log_if_verbose(Logger* self, OptsHandler* opts, int level,
                           const char* fmt, ...);
void Logger_nlog_if_verbose(Logger* self, MasterPrinter* printer, OptsHandler* opts,
                            int level, const char* fmt, ...);

void Logger_Pkg_init(VamorEnv* env);
void Logger_Pkg_quit(VamorEnv* env);

#endif
