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

#endif
