/* Helpers shared by the files of the decision-diagram layer. */
#ifndef CORE_DD_DD_PRIVATE_H
#define CORE_DD_DD_PRIVATE_H

#include "core/dd/dd.h"

class Logger;
class OptsHandler;

/* The environment's error manager. */
ErrorMgr* dd_error_manager(DdManager* dd);
/* Points the package's output and error files at the environment's
   current output and error streams. */
void dd_sync_streams(DdManager* dd);
/* Reports `message` as a user error (never returns normally). */
[[noreturn]] void dd_raise(DdManager* dd, const char* message);
/* Logs through the logger of the environment of `dd` when "verbose_level"
   (as an open DdLogScope read it) is at least `level`; silent when the
   environment has no logger or options. */
void dd_log_if_verbose(DdManager* dd, int level, const char* fmt, ...);
/* Whether dd_log_if_verbose logs at `level`. */
bool dd_logs_at(DdManager* dd, int level);

#endif
