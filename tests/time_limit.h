// Wall-clock limits that tests put on a run: the sanitized build runs
// several times slower, and its limits grow with it (as its CTest limits do).
#pragma once

inline double test_time_limit(double seconds) {
#if defined(__SANITIZE_ADDRESS__)
  return seconds * 4;
#else
  return seconds;
#endif
}
