/*
 * Ends the process on internal and formatting errors, every public function passing its message
 * and exit status to one common reporter.
 */
#include "core/utils/utils.h"

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void report_and_exit(const char* source, int line,
                                  const char* function, const char* what,
                                  int status) {
  // Standard output is flushed first so that, when both streams reach the same terminal or file,
  // earlier output precedes the message.
  std::fflush(stdout);
  std::fprintf(stderr, "%s:%d:%s: %s", source, line, function, what);
  std::fflush(stderr);
  std::exit(status);
}

}  // namespace

void Utils_reached_invalid_code(const char* source, int line,
                                const char* function) {
  report_and_exit(source, line, function, "reached invalid code\n", 4);
}

void Utils_buffer_write_error(const char* source, int line,
                              const char* function) {
  report_and_exit(source, line, function, "Error in buffer writing", 5);
}

void Utils_buffer_overflow(const char* source, int line, const char* function) {
  report_and_exit(source, line, function, "String buffer overflow", 5);
}
