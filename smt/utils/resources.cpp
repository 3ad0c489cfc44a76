#include "smt/utils/resources.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/resource.h>
#include <unistd.h>

namespace drev {

namespace resources_detail {

int open_noatime(const char *path, int (*opener)(const char *, int))
{
    auto do_open = [opener](const char *p, int flags) { return opener ? opener(p, flags) : ::open(p, flags); };
    int fd = do_open(path, O_RDONLY | O_NOATIME);
    if (fd < 0 && errno == EPERM) {
        fd = do_open(path, O_RDONLY);
    }
    return fd;
}

std::int64_t parse_statm_field(const char *text, std::size_t len, int n)
{
    std::size_t start = 0;
    if (n > 0) {
        int blanks = 0;
        for (std::size_t i = 0; i < len; ++i) {
            if (text[i] == ' ' && ++blanks == n) {
                start = i + 1;
                break;
            }
        }
        if (blanks < n) {
            start = 0;
        }
    }
    char buf[1025];
    std::size_t k = len - start < 1024 ? len - start : 1024;
    std::memcpy(buf, text + start, k);
    buf[k] = '\0';
    return static_cast<std::int64_t>(static_cast<std::int32_t>(std::strtol(buf, nullptr, 10)));
}

std::int64_t read_statm_field(const char *path, int n)
{
    int fd = open_noatime(path);
    if (fd < 0) {
        return 0;
    }
    char buf[1024];
    ssize_t got = ::read(fd, buf, sizeof buf);
    ::close(fd);
    if (got <= 0) {
        return 0;
    }
    return parse_statm_field(buf, static_cast<std::size_t>(got), n);
}

std::int64_t read_total_memory(const char *path)
{
    FILE *f = std::fopen(path, "r");
    if (!f) {
        return 0;
    }
    int kb = 0;
    int matched = std::fscanf(f, "MemTotal: %d kB", &kb);
    std::fclose(f);
    return matched == 1 ? static_cast<std::int64_t>(kb) * 1024 : 0;
}

} // namespace resources_detail

namespace {
long page_size()
{
    long p = ::getpagesize();
    return p > 0 ? p : 4096;
}
} // namespace

double get_cpu_time()
{
    struct rusage ru;
    ::getrusage(RUSAGE_SELF, &ru);
    return (static_cast<double>(ru.ru_stime.tv_sec) + static_cast<double>(ru.ru_stime.tv_usec) / 1000000.0) +
           (static_cast<double>(ru.ru_utime.tv_sec) + static_cast<double>(ru.ru_utime.tv_usec) / 1000000.0);
}

std::int64_t get_total_memory()
{
    return resources_detail::read_total_memory("/proc/meminfo");
}

std::int64_t get_statm_field(int n)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/statm", static_cast<int>(::getpid()));
    return resources_detail::read_statm_field(path, n);
}

std::int64_t get_memory_used()
{
    std::int64_t shared = get_statm_field(2);
    std::int64_t text = get_statm_field(3);
    std::int64_t size = get_statm_field(0);
    return (size - shared - text) * page_size();
}

std::int64_t get_resident_memory()
{
    static std::once_flag once;
    static long cached = 4096;
    std::call_once(once, [] { cached = page_size(); });
    return get_statm_field(1) * cached;
}

std::tm local_time(std::time_t t)
{
    std::tm r;
    std::memset(&r, 0, sizeof r);
    ::localtime_r(&t, &r);
    return r;
}

CpuTimer::CpuTimer(double &accumulator) : accumulator_(accumulator), start_time_(get_cpu_time())
{
    stop_time_ = start_time_;
}

CpuTimer::~CpuTimer()
{
    stop();
}

void CpuTimer::stop()
{
    stop_time_ = get_cpu_time();
    accumulator_ += stop_time_ - start_time_;
}

} // namespace drev
