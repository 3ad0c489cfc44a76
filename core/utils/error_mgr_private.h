/* Helpers shared by the error manager's sources (not a public header). */
#ifndef CORE_UTILS_ERROR_MGR_PRIVATE_H
#define CORE_UTILS_ERROR_MGR_PRIVATE_H

#include <cstdarg>
#include <cstdio>

#include "core/utils/ErrorMgr.h"

/* The file of the manager's error stream. */
FILE* error_mgr_file(const ErrorMgr* self);
/* The environment's formula printer ("+(_wff_printer"). */
MasterPrinter* error_mgr_wff_printer(const ErrorMgr* self);
/* Prints a node with the formula printer on the error file. */
void error_mgr_print_node(ErrorMgr* self, node_ptr n);
/* Standard formatting (no %N) on the error file. */
void error_mgr_print(ErrorMgr* self, const char* fmt, ...);
void error_mgr_vprint(ErrorMgr* self, const char* fmt, va_list args);

extern ErrorMgrPropPrintFun error_mgr_prop_print_fun;
extern ErrorMgrPropPrintFun error_mgr_spec_print_fun;

#endif
