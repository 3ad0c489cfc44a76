// Limits that tests put on a run of the code under test: the sanitized build
// runs several times slower (its time limits grow with it, as its CTest
// limits do) and maps shadow memory beside every allocation (its peak memory
// says nothing about ours).
#pragma once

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
