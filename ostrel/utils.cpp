#include "ostrel/utils.h"

#include "ostrel/prover.h"
#include "ostrel/sat.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <iomanip>
#include <mutex>
#include <sstream>

#include "ostrel/prover.h"

namespace ostrel {

double cpu_time() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec) + double(u.ru_utime.tv_usec) / 1000000.0 + double(u.ru_stime.tv_sec) +
         double(u.ru_stime.tv_usec) / 1000000.0;
}

// The provers time every SAT call and most steps around it, hundreds of
// thousands of times per second on small queries, and asking the system for
// the process CPU time costs microseconds (more on a virtual machine), which
// made the timers a tenth of the run time. The monotonic clock costs no system
// call, so it decides when the CPU time is worth reading again: after a
// millisecond. A phase shorter than that gets the whole CPU time since the
// previous reading when a reading falls inside it and nothing otherwise, so
// each timer's total is a sample-based measure, accurate to a few
// milliseconds over a run, and every timer still totals CPU time.
double timer_clock() {
  static thread_local double cpu = -1.0;
  static thread_local int64_t read_at = 0;
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const int64_t now = int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
  if (cpu < 0.0 || now - read_at >= 1000000) {
    cpu = cpu_time();
    read_at = now;
  }
  return cpu;
}

int64_t statm_pages(const char *data, size_t len) {
  size_t i = 0;
  while (i < len && data[i] != ' ') i++;
  size_t start = i < len ? i + 1 : 0;
  int32_t v = 0;
  for (size_t k = start; k < len && data[k] >= '0' && data[k] <= '9'; k++) v = v * 10 + (data[k] - '0');
  return int64_t(v);
}

int64_t resident_pages() {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/statm", int(getpid()));
  int fd = open(path, O_RDONLY | O_NOATIME);
  if (fd < 0) fd = open(path, O_RDONLY);
  if (fd < 0) return 0;
  char buf[1024];
  ssize_t n = read(fd, buf, sizeof buf);
  close(fd);
  if (n <= 0) return 0;
  return statm_pages(buf, size_t(n));
}

uint64_t resident_bytes() {
  static std::once_flag once;
  static long page = 4096;
  std::call_once(once, [] { page = sysconf(_SC_PAGESIZE); });
  return uint64_t(resident_pages()) * uint64_t(page);
}

void return_free_memory() { malloc_trim(0); }

std::string edges_to_text(const std::vector<AigEdge> &edges) {
  std::string s = "[ ";
  for (AigEdge e : edges) {
    if (!e) {
      s += "<ERR>";
      continue;
    }
    if (aig_is_neg(e)) s += "~";
    if (aig_is_and(e))
      s += "{" + std::to_string(aig_id(e)) + "} ";
    else
      s += "v" + std::to_string(aig_var(e)) + " ";
  }
  return s + "]";
}

std::atomic<bool> &interrupt_flag() {
  static std::atomic<bool> flag{false};
  return flag;
}

void request_interrupt() {
  interrupt_flag().store(true);
  interrupt_active_solve();
}

std::string stat_text(double v) {
  std::ostringstream o;
  o << std::fixed << std::setprecision(3) << v;
  return o.str();
}

std::string stat_text(uint64_t v) { return std::to_string(v); }

}  // namespace ostrel
