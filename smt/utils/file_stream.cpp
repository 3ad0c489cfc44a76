/*
 * Connects C++ streams to C FILE handles, detects terminals through a stream's buffer, formats
 * statistics as text and inspects input files by path. Each file stream holds its buffer as a
 * member, attaches it in the constructor body and closes it in the destructor.
 */
#include "smt/utils/file_stream.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <algorithm>
#include <iomanip>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace drev {

namespace {
constexpr std::size_t stream_buffer_size = 8192;

bool buffer_is_terminal(std::streambuf *sb)
{
    auto *fb = dynamic_cast<file_buffer *>(sb);
    if (!fb) {
        return false;
    }
    int fd = fb->fd();
    return fd >= 0 && ::isatty(fd) == 1;
}
} // namespace

file_istream::file_istream(FILE *f) : std::istream(nullptr), buf_(f, std::ios_base::in, stream_buffer_size)
{
    // The base is constructed before buf_, so it starts with a null buffer and badbit set; this
    // call attaches the buffer and clears that state.
    rdbuf(&buf_);
}

file_istream::~file_istream()
{
    buf_.close();
}

file_ostream::file_ostream(FILE *f) : std::ostream(nullptr), buf_(f, std::ios_base::out, stream_buffer_size)
{
    rdbuf(&buf_);
}

file_ostream::~file_ostream()
{
    // close() of a buffer over a FILE it did not open writes out what is
    // pending and flushes the FILE, but leaves it open.
    buf_.close();
}

bool is_terminal(const std::ostream &os)
{
    return buffer_is_terminal(os.rdbuf());
}

bool is_terminal(const std::istream &is)
{
    return buffer_is_terminal(is.rdbuf());
}

void add_statistic(StatisticsList &stats, const std::string &name, double value)
{
    std::ostringstream os;
    os << std::fixed << std::setprecision(3) << value;
    stats.emplace_back(name, os.str());
}

void add_statistic(StatisticsList &stats, const std::string &name, std::uint64_t value)
{
    stats.emplace_back(name, std::to_string(value));
}

std::string input_file_problem(const std::string &path)
{
    FILE *f = std::fopen(path.c_str(), "r");
    if (!f) return std::strerror(errno);
    struct stat st;
    // Opening a directory for reading can succeed, so the descriptor's type is checked as well.
    const bool directory = ::fstat(::fileno(f), &st) == 0 && S_ISDIR(st.st_mode);
    std::fclose(f);
    return directory ? std::strerror(EISDIR) : "";
}

int last_line_of_file(const std::string &path)
{
    std::ifstream f(path);
    int lines = 0;
    char last = '\n';
    // An unterminated last line counts too: "a\nb" gives 1 + 1 = 2, "a\n" gives 1.
    for (char c; f.get(c); last = c) lines += c == '\n';
    return std::max(1, lines + (last != '\n'));
}

} // namespace drev
