// Limits that tests put on a run of the code under test: the sanitized build
// runs several times slower (its time limits grow with it, as its CTest
// limits do) and maps shadow memory beside every allocation (its peak memory
// says nothing about ours).
#pragma once

#include <fstream>
#include <string>
#include <vector>

inline double test_time_limit(double seconds) {
#if defined(__SANITIZE_ADDRESS__)
  return seconds * 4;
#else
  return seconds;
#endif
}

inline bool test_peak_memory_is_ours() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#else
  return true;
#endif
}

// The peak resident memory of a run is taken by GNU time between the test
// and the program: a child forked from the test would start with the test
// process's own peak, which the kernel keeps across exec. These arguments
// go before the program's; the peak (KiB) is then written to `report`.
inline std::vector<std::string> peak_memory_prefix(const std::string &report) {
  return {"/usr/bin/time", "-f", "%M", "-o", report};
}

// The peak (KiB) that GNU time wrote to `report`, -1 when there is none. The
// figure is the report's last line: a non-zero exit status is reported on a
// line before it.
inline long reported_peak_kib(const std::string &report) {
  std::ifstream in(report);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  if (last.empty() || last.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stol(last);
}
