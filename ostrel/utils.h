// CPU time, memory use and the text of edge lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ostrel/aig.h"

namespace ostrel {

double cpu_time();
int64_t resident_pages();
uint64_t resident_bytes();
inline uint64_t memory_used() { return resident_bytes(); }
std::string edges_to_text(const std::vector<AigEdge> &edges);
inline std::string edges_to_string(const std::vector<AigEdge> &edges) { return edges_to_text(edges); }

// Parses the page count of a statm text (the second field, else the first).
int64_t statm_pages(const char *data, size_t len);

// Adds the CPU time of a scope to a timer (clamped at zero), also on exceptions.
class ScopedTimer {
 public:
  explicit ScopedTimer(double &t) : t_(t), start_(cpu_time()) {}
  ~ScopedTimer() {
    t_ += cpu_time() - start_;
    if (t_ < 0) t_ = 0;
  }

 private:
  double &t_;
  double start_;
};

}  // namespace ostrel
