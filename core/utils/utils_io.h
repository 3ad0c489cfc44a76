/* Node-aware formatting: printf-style formats with the extra conversion %N,
   which prints an expression node through a MasterPrinter.

   Every other conversion is classified by UtilsIO_get_param_len and takes
   one argument of the kind it names; only these combinations are accepted:
   integers (d i o u x X) with no modifier, h, hh, z, l or ll; characters
   (c) and texts (s) and pointers (p) with no modifier; floating values
   (e E f F g G) with no modifier or L.  Anything else (%lf, %ls, %n, %j, a
   format ending inside a specification) is an internal error (status 4).
   A "*" width or precision takes an int argument before the value. */
#ifndef CORE_UTILS_UTILS_IO_H
#define CORE_UTILS_UTILS_IO_H

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>

#include "core/utils/NodeServices.h"

enum UtilsIOKind {
  UTILS_IO_INT = 1,
  UTILS_IO_CHAR = 2,
  UTILS_IO_STRING = 4,
  UTILS_IO_PTR = 8,
  UTILS_IO_FLOAT = 16
};

enum UtilsIOModifier {
  UTILS_IO_MOD_NONE = 64,
  UTILS_IO_MOD_Z = 128,
  UTILS_IO_MOD_H = 256,
  UTILS_IO_MOD_HH = 512,
  UTILS_IO_MOD_L = 1024,
  UTILS_IO_MOD_LL = 2048,
  UTILS_IO_MOD_CAPITAL_L = 4096
};

/* Length of the specification at `fmt` (which points at its "%"), the "%"
   and the conversion character included; fills kind and modifier. */
int UtilsIO_get_param_len(const char* fmt, int* kind, int* modifier);

/* Writes the format with %N printed through `printer`; the number of
   characters written. */
int UtilsIO_node_vfprintf(MasterPrinter* printer, FILE* file, const char* fmt,
                          va_list args);
int UtilsIO_node_fprintf(MasterPrinter* printer, FILE* file, const char* fmt, ...);

/* Formats into `buffer` (at most size - 1 characters and a NUL); the number
   of characters of the complete output. */
int UtilsIO_node_vsnprintf(MasterPrinter* printer, char* buffer, size_t size,
                           const char* fmt, va_list args);
int UtilsIO_node_snprintf(MasterPrinter* printer, char* buffer, size_t size,
                          const char* fmt, ...);

/* The complete output of a node-aware format as a text. */
std::string UtilsIO_node_vformat(MasterPrinter* printer, const char* fmt, va_list args);
std::string UtilsIO_node_format(MasterPrinter* printer, const char* fmt, ...);

/* The text of a node rendered by a printer (through the node services;
   "<node>" when none is installed). */
std::string UtilsIO_node_text(MasterPrinter* printer, node_ptr n);

/* Formats one specification (spec[0..len) as measured by
   UtilsIO_get_param_len) with the argument it takes from *args and appends
   it to `out`.  A refused combination is an internal error reported under
   `source` and `function`. */
void utils_io_format_spec(std::string& out, const char* spec, int len, int kind,
                          int modifier, va_list* args, const char* source,
                          const char* function);

#endif
