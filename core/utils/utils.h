/* Common helpers of the framework's runtime: the internal-error exits shared
   by every package.

   An internal error is a broken invariant of the program itself, never a
   user error: it prints "<source>:<line>:<function>: reached invalid code"
   on standard error and ends the process with status 4.  Formatting into a
   bounded text that fails or would be truncated ends the process with
   status 5. */
#ifndef CORE_UTILS_UTILS_H
#define CORE_UTILS_UTILS_H

#include <cstdint>

/* Prints "%s:%d:%s: reached invalid code\n" on standard error (after
   flushing standard output) and exits with status 4. */
[[noreturn]] void Utils_reached_invalid_code(const char* source, int line,
                                             const char* function);

/* Prints "%s:%d:%s: Error in buffer writing" on standard error and exits
   with status 5. */
[[noreturn]] void Utils_buffer_write_error(const char* source, int line,
                                           const char* function);

/* Prints "%s:%d:%s: String buffer overflow" on standard error and exits
   with status 5. */
[[noreturn]] void Utils_buffer_overflow(const char* source, int line,
                                        const char* function);

/* Internal error at the current line of the current function; `source` is
   the file named in the report (e.g. "core/utils/OAHash"). */
#define UTILS_UNREACHABLE(source) \
  Utils_reached_invalid_code((source), __LINE__, __func__)

/* Internal error reported under an explicit function name. */
#define UTILS_UNREACHABLE_IN(source, function) \
  Utils_reached_invalid_code((source), __LINE__, (function))

/* Small integers kept in pointer-sized slots (values of tables, node
   children).  The round trip keeps every value of a signed 64-bit number. */
inline void* PTR_FROM_INT(std::intptr_t i) { return reinterpret_cast<void*>(i); }
inline std::intptr_t PTR_TO_INT(const void* p) {
  return reinterpret_cast<std::intptr_t>(p);
}

/* ---------------------------------------------------------------------------
   Shared small operations: range checks, texts and numbers, files.
   --------------------------------------------------------------------------- */
#include <cstdio>
#include <string>

#include "core/utils/NodeServices.h"

class ErrorMgr;
struct ItemList;

/* Range checks of values assigned to variables ("eucrv", "eucrr", "eucrif"). */
void Utils_range_check_set_variable_and_range(VamorEnv* env, node_ptr var, node_ptr range);
void Utils_range_check_set_error_mode(VamorEnv* env, bool is_error);
void Utils_range_check(VamorEnv* env, node_ptr value);
bool Utils_is_in_range(node_ptr value, node_ptr range);
ErrorMgr* Utils_check_failure_node(VamorEnv* env, node_ptr n);
bool Utils_range_is_not_empty(node_ptr range);
bool Utils_range_is_natural(node_ptr range);

/* Texts and numbers. */
bool Utils_is_string_null_or_empty(const char* text);
/* 0 on success, 1 on error (see the implementation for the exact rules). */
int Utils_strtoint(const char* text, char** end, int* value);
int Utils_str_to_int(const char* text, int* value);
/* A new text (malloc) with the decimal form of n. */
char* Utils_int_to_str(int n);
int Utils_int_string_size(int n);
int Utils_bit_length(uint64_t value);
int Utils_int_compare(const void* a, const void* b);
char* Utils_str_copy(const char* text);
int Utils_strcasecmp(const char* a, const char* b);
const char* Utils_strip_path(const char* path);
void Utils_str_escape_xml_file(const char* text, FILE* file);

/* Files. */
bool Utils_file_exists(const char* path);
bool Utils_is_executable(const char* path);
bool Utils_file_is_writable(const char* path);
bool Utils_file_exists_in_directory(const char* name, const char* directory);
bool Utils_file_exists_in_paths(const char* name, const char* paths, const char* separators);
/* The part of the path before its last "/" ("" when none, or when it is the
   first character). */
std::string Utils_get_dir_name(const char* path);
/* The file name without directory and without everything from its first ".". */
std::string Utils_get_file_base_name(const char* path);

/* Creates a new unique temporary file from `templ` (ending in six "X") in
   `directory`, or, when none is given, in $TEMPDIR or "/tmp"; when that
   fails, in the current directory.  The file is created with mode 0600 and
   kept open: the result is its descriptor (-1 on failure) and `path`
   receives its name.  The caller uses the descriptor (e.g. fdopen) and
   removes the file when done; the name is never reopened by this code. */
int Utils_create_temp_file_in_dir(const char* directory, const char* templ, std::string& path);

void Utils_free_list_of_lists(ItemList* list);

#endif
