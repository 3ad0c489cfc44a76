#include "core/utils/nesting.h"

#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

/* The bound is on the parser's stack, which holds one state per level of a
   prefix operator and two or three per level of a right-nested binary one.
   The walkers took 360-500 bytes of stack per level of nested negations
   (a 250 MiB stack carried 500,000 levels and overflowed at 700,000): a
   budget of 1 KiB per state leaves twice that. */
constexpr std::size_t kStackBytesPerLevel = 1024;
/* A thread of the default 8 MiB (the unit tests parse on the main thread)
   still reads chains of ten thousand implications. */
constexpr std::size_t kMinimumLimit = 32768;

std::size_t thread_stack_size() {
  pthread_attr_t attr;
  std::size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    if (pthread_attr_getstacksize(&attr, &size) != 0) size = 0;
    pthread_attr_destroy(&attr);
  }
  if (size == 0) {
    struct rlimit stack;
    size = getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY ? stack.rlim_cur
                                                                                    : std::size_t(8) << 20;
  }
  return size;
}

}  // namespace

std::size_t Utils_expression_nesting_limit() {
  // per thread: the interpreter thread and the main thread differ
  thread_local const std::size_t limit = std::max(kMinimumLimit, thread_stack_size() / kStackBytesPerLevel);
  return limit;
}

const char* Utils_nesting_message() {
  thread_local std::string text;
  text = "expression nested too deeply (more than " + std::to_string(Utils_expression_nesting_limit()) +
         " levels)";
  return text.c_str();
}

const char* Utils_definition_nesting_message() {
  thread_local std::string text;
  text = "definitions nested too deeply (more than " + std::to_string(Utils_expression_nesting_limit()) +
         " levels)";
  return text.c_str();
}
