// CPU time, memory use and the text of edge lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ostrel/aig.h"

namespace ostrel {

double cpu_time();
// The process CPU time as the provers' phase timers read it: cpu_time taken
// afresh at most once per millisecond of elapsed time, the last reading
// otherwise (see utils.cpp).
double timer_clock();
int64_t resident_pages();
uint64_t resident_bytes();
inline uint64_t memory_used() { return resident_bytes(); }
// Gives the free pages of the heap back to the system. The allocator keeps
// what a large structure freed for later requests, and where small blocks
// still live among the freed ones the pages stay resident however little of
// them is used: after a solver of millions of clauses or a large AIG goes,
// the next one of another shape rises on top of them.
void return_free_memory();
std::string edges_to_text(const std::vector<AigEdge> &edges);
inline std::string edges_to_string(const std::vector<AigEdge> &edges) { return edges_to_text(edges); }

// Parses the page count of a statm text (the second field, else the first).
int64_t statm_pages(const char *data, size_t len);

// Adds the CPU time of a scope to a timer (clamped at zero), also on exceptions.
class ScopedTimer {
 public:
  explicit ScopedTimer(double &t) : t_(t), start_(timer_clock()) {}
  ~ScopedTimer() {
    t_ += timer_clock() - start_;
    if (t_ < 0) t_ = 0;
  }

 private:
  double &t_;
  double start_;
};

}  // namespace ostrel
