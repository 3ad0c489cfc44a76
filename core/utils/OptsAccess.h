/* Read access to option values for the runtime base.

   The option handler (core/opt) is built on core/utils, so the error
   manager and the logger cannot call it directly.  The option handler
   installs its getters here when the first handler is created
   (OptsHandler_create); until then every option reads as unset. */
#ifndef CORE_UTILS_OPTS_ACCESS_H
#define CORE_UTILS_OPTS_ACCESS_H

class OptsHandler;

typedef int (*OptsAccessIntFun)(OptsHandler* opts, const char* name);
typedef const char* (*OptsAccessStringFun)(OptsHandler* opts, const char* name);

void OptsAccess_install(OptsAccessIntFun get_int, OptsAccessStringFun get_string);

/* The integer value of the option; -9999 when it is not registered (or no
   option handler exists). */
int OptsAccess_get_int(OptsHandler* opts, const char* name);

/* The text of the option; null when it has none or is not registered. */
const char* OptsAccess_get_string(OptsHandler* opts, const char* name);

#endif
