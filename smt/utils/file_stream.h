// Standard streams over C FILE handles that the caller owns, the terminal
// test, and statistics lists of (name, value) texts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ext/stdio_filebuf.h>
#include <istream>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace drev {

using file_buffer = __gnu_cxx::stdio_filebuf<char>;

// An input stream reading from a FILE it does not own; the handle must stay
// open for the stream's lifetime and is not closed by it.
class file_istream : public std::istream {
public:
    explicit file_istream(FILE *f);
    ~file_istream() override;

private:
    file_buffer buf_;
};

// An output stream writing to a FILE it does not own; destroying it writes
// out every pending character, and the caller closes the handle afterwards.
class file_ostream : public std::ostream {
public:
    explicit file_ostream(FILE *f);
    ~file_ostream() override;

private:
    file_buffer buf_;
};

// True when the stream writes or reads through one of the file buffers
// above, its descriptor is valid and it refers to a terminal.
bool is_terminal(const std::ostream &os);
bool is_terminal(const std::istream &is);

// Why the file cannot be read as an input (the system's words: "No such
// file or directory", "Is a directory", ...), or "" when it can. A stream
// opened on a directory fails only at its first read, with a message of
// the library's buffer, or with an exception where the reader iterates.
std::string input_file_problem(const std::string &path);
// The number of the file's last line (1 for an empty file): where a reader
// that found nothing to do in the file stopped.
int last_line_of_file(const std::string &path);

using StatisticsList = std::vector<std::pair<std::string, std::string>>;

// Appends (name, value in fixed notation with 3 decimals).
void add_statistic(StatisticsList &stats, const std::string &name, double value);
// Appends (name, value in plain decimal).
void add_statistic(StatisticsList &stats, const std::string &name, std::uint64_t value);

template <class T, class = std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, std::uint64_t>>>
void add_statistic(StatisticsList &stats, const std::string &name, T value)
{
    add_statistic(stats, name, static_cast<std::uint64_t>(value));
}

} // namespace drev
