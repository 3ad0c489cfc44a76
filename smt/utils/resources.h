// The process's own resource use (Linux): CPU time, memory figures from the
// proc file system, local time, and a scoped CPU timer.
#pragma once

#include <cstdint>
#include <ctime>

namespace drev {

// User plus system CPU time of the process, in seconds.
double get_cpu_time();
// MemTotal of /proc/meminfo in bytes; 0 when unreadable.
std::int64_t get_total_memory();
// Field n (from 0) of /proc/<pid>/statm, in pages; 0 when unreadable.
std::int64_t get_statm_field(int n);
// (size - shared - text) pages of the process, in bytes.
std::int64_t get_memory_used();
// Resident pages of the process, in bytes.
std::int64_t get_resident_memory();
// The time in the local time zone.
std::tm local_time(std::time_t t);

// Adds the CPU time between its creation and stop() (or its destruction) to
// an accumulator.
class CpuTimer {
public:
    explicit CpuTimer(double &accumulator);
    ~CpuTimer();
    CpuTimer(const CpuTimer &) = delete;
    CpuTimer &operator=(const CpuTimer &) = delete;

    void stop();

private:
    double &accumulator_;
    double start_time_;
    double stop_time_;
};

namespace resources_detail {
// Opens a file read-only without updating its access time; where that is
// refused (O_NOATIME needs ownership of the file), opens it plainly.
int open_noatime(const char *path, int (*opener)(const char *, int) = nullptr);
// Field n of a statm text (field 0 when n <= 0 or the text is shorter).
std::int64_t parse_statm_field(const char *text, std::size_t len, int n);
// Field n of the statm file at path; 0 when it cannot be read.
std::int64_t read_statm_field(const char *path, int n);
// MemTotal of a meminfo file in bytes; 0 when it cannot be read.
std::int64_t read_total_memory(const char *path);
} // namespace resources_detail

} // namespace drev
