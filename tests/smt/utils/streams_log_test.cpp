// File streams, statistics lists, the logger, resource figures and the
// version line.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>

#include "smt/utils/file_stream.h"
#include "smt/utils/logger.h"
#include "smt/utils/resources.h"
#include "smt/utils/version.h"
#include "temp_dir.h"

namespace {

using namespace drev;

// A new file name in the test's scratch directory (removed when the test
// ends, kept when it failed).
std::string temp_path()
{
    // The counter lives as long as the process, so names do not repeat between tests even if they
    // share a directory.
    static unsigned files = 0;
    const std::string &dir = test_util::test_scratch_dir();
    // An empty directory name means it could not be made; the empty path then makes the caller's
    // fopen fail.
    return dir.empty() ? "" : dir + "/file" + std::to_string(++files);
}

// A file that cannot be opened reads as an empty string, so the caller sees a failed comparison
// and not an exception.
std::string slurp(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(FileStreams, WriteReadAndOwnership)
{
    std::string path = temp_path();
    FILE *f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    {
        // The inner scope destroys the stream before the owner writes again. Its buffered text
        // must have reached f by then, or "owner" would come first in the file.
        file_ostream os(f);
        os << "hello " << 42 << '\n';
        EXPECT_FALSE(is_terminal(os)); // a regular file
    }
    // the owner can still write and close the handle
    std::fputs("owner\n", f);
    EXPECT_EQ(std::fclose(f), 0);
    EXPECT_EQ(slurp(path), "hello 42\nowner\n");

    f = std::fopen(path.c_str(), "r");
    {
        file_istream is(f);
        std::string word;
        int n = 0;
        is >> word >> n;
        EXPECT_EQ(word, "hello");
        EXPECT_EQ(n, 42);
        EXPECT_FALSE(is_terminal(is));
    }
    std::fclose(f);

    // "w+" empties the file while allowing reads, so the first get() already meets the end.
    FILE *empty = std::fopen(path.c_str(), "w+");
    {
        file_istream is(empty);
        EXPECT_EQ(is.get(), std::char_traits<char>::eof());
        EXPECT_TRUE(is.eof());
    }
    std::fclose(empty);

    std::ostringstream ss;
    EXPECT_FALSE(is_terminal(ss));
    EXPECT_FALSE(is_terminal(std::cout)); // not one of our file buffers
}

// A pseudo-terminal, so that the terminal test and the spinner can be seen.
struct Pty {
    // The starting values mean "not opened". The constructor can stop half way, so the destructor
    // tests each handle and users must check slave before use.
    int master = -1;
    FILE *slave = nullptr;
    Pty()
    {
        // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test
        // process.
        master = posix_openpt(O_RDWR | O_NOCTTY);
        // The slave side can be opened only after grantpt and unlockpt have succeeded on the
        // master.
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
            return;
        }
        int fd = ::open(ptsname(master), O_RDWR | O_NOCTTY);
        if (fd >= 0) {
            slave = fdopen(fd, "w");
        }
    }
    ~Pty()
    {
        if (slave) {
            std::fclose(slave);
        }
        if (master >= 0) {
            ::close(master);
        }
    }
    // Returns what has been written to the slave side since the last call. The master is made
    // non-blocking first, so that read fails once nothing is left and ends the loop; a blocking
    // read would wait forever while the slave stays open.
    std::string drain()
    {
        std::string r;
        char buf[256];
        int flags = fcntl(master, F_GETFL);
        fcntl(master, F_SETFL, flags | O_NONBLOCK);
        ssize_t n;
        while ((n = ::read(master, buf, sizeof buf)) > 0) {
            r.append(buf, static_cast<std::size_t>(n));
        }
        return r;
    }
};

TEST(FileStreams, TerminalAndSpinner)
{
    Pty pty;
    if (!pty.slave) {
        GTEST_SKIP() << "no pseudo-terminal";
    }
    file_ostream tty(pty.slave);
    EXPECT_TRUE(is_terminal(tty));

    Logger log;
    log.out = &tty;
    // This call must not advance the wheel either: the output expected below still begins with the
    // first figure.
    log.spin(); // spinner off: nothing
    log.set_spinner(true);
    // Four figures take turns, each after a \r that returns to the start of the line, so the fifth
    // call shows '-' again.
    for (int i = 0; i < 5; ++i) {
        log.spin();
    }
    EXPECT_EQ(pty.drain(), "\r-\r\\\r|\r/\r-");

    // a line ended while the spinner is on makes the next text start with \r
    log << "a" << endl;
    log << "b" << flush;
    // The terminal may turn the newline into \r\n on its way, so the pieces are searched for
    // instead of comparing the whole text.
    std::string got = pty.drain();
    EXPECT_NE(got.find("a"), std::string::npos);
    EXPECT_NE(got.find("\rb"), std::string::npos);

    // only_on_terminal keeps the message on a terminal
    log << only_on_terminal << "c" << flush;
    EXPECT_EQ(pty.drain(), "c");

    std::ostringstream plain;
    Logger quiet;
    quiet.out = &plain;
    // Switching the spinner on is not enough: on a stream that is no terminal it stays silent.
    quiet.set_spinner(true);
    quiet.spin();
    EXPECT_EQ(plain.str(), "");
}

TEST(Statistics, Texts)
{
    // The list keeps the order of the calls and does not merge equal names, so num_refinements
    // appears twice. Floating-point values are written with three decimals, integers as they are.
    StatisticsList stats;
    add_statistic(stats, "total_time", 0.5);
    add_statistic(stats, "solve_time", 12.0);
    add_statistic(stats, "num_refinements", std::uint64_t{42});
    add_statistic(stats, "num_refinements", 7);
    ASSERT_EQ(stats.size(), 4U);
    EXPECT_EQ(stats[0], (std::pair<std::string, std::string>("total_time", "0.500")));
    EXPECT_EQ(stats[1].second, "12.000");
    EXPECT_EQ(stats[2].second, "42");
    EXPECT_EQ(stats[3], (std::pair<std::string, std::string>("num_refinements", "7")));
}

TEST(Logger, VisibilityRules)
{
    std::ostringstream out;
    Logger log;
    log.out = &out;
    log.verbosity = 2;
    // Level 3 is above the verbosity of 2 and hides the message. The level lasts for that message
    // only, so the next one is visible again.
    log << set_level(3) << "hidden" << endl;
    log << "shown" << endl;
    EXPECT_EQ(out.str(), "shown\n");

    out.str("");
    // A disabled section swallows everything up to endl, the number included, and then the logger
    // is back to plain output.
    log.section("LA") << "hidden" << 1 << endl;
    log << "after" << endl;
    EXPECT_EQ(out.str(), "after\n");

    EXPECT_TRUE(log.is_section_enabled(""));
    EXPECT_FALSE(log.is_section_enabled("LA"));
    // Enabling or disabling a section twice in a row is harmless, and names are case-sensitive:
    // "dpll" does not switch on "DPLL".
    log.enable_section("dpll");
    log.enable_section("dpll");
    EXPECT_FALSE(log.is_section_enabled("DPLL"));
    EXPECT_TRUE(log.is_section_enabled("dpll"));
    log.disable_section("dpll");
    log.disable_section("dpll");
    EXPECT_FALSE(log.is_section_enabled("dpll"));

    out.str("");
    log.enable_section("LA");
    // A level equal to the verbosity is still shown, so the limit is inclusive.
    log.section("LA") << set_level(2) << "LA - " << "x" << endl;
    EXPECT_EQ(out.str(), "LA - x\n");

    // not a terminal: the rest of the message is cancelled, levels ignored
    out.str("");
    log << only_on_terminal << set_level(0) << "gone" << endl;
    log << "next" << flush;
    EXPECT_EQ(out.str(), "next");
    // set_level is still recorded while the message is cancelled, though it cannot bring the text
    // back.
    EXPECT_EQ(log.get_level(), 0);

    Logger all;
    all.set_all_sections(true);
    EXPECT_TRUE(all.is_section_enabled("ANY"));
}

TEST(Logger, ConfigureFromSectionList)
{
    std::ostringstream out;
    Logger all_log;
    configure_logger(all_log, 1, {}, out); // "ALL" arrives as the empty list
    EXPECT_TRUE(all_log.is_section_enabled("EUF"));
    EXPECT_EQ(all_log.verbosity, 1);

    Logger two;
    configure_logger(two, 0, {"DPLL", "LA"}, out);
    EXPECT_TRUE(two.is_section_enabled("DPLL"));
    EXPECT_TRUE(two.is_section_enabled("LA"));
    EXPECT_FALSE(two.is_section_enabled("BV"));

    // One empty name is not the same as an empty list: it enables no named section, and only plain
    // messages pass.
    Logger dflt; // the default list holds one empty name
    configure_logger(dflt, 0, {""}, out);
    EXPECT_FALSE(dflt.is_section_enabled("DPLL"));
    dflt << "plain" << endl;
    dflt.section("DPLL") << "no" << endl;
    EXPECT_EQ(out.str(), "plain\n");
}

TEST(Resources, StatmAndMeminfo)
{
    const char text[] = "1000 200 50 10 0 300 0\n";
    // The length leaves out the terminating null, as with bytes read from a file.
    EXPECT_EQ(resources_detail::parse_statm_field(text, sizeof text - 1, 0), 1000);
    EXPECT_EQ(resources_detail::parse_statm_field(text, sizeof text - 1, 2), 50);
    EXPECT_EQ(resources_detail::parse_statm_field(text, sizeof text - 1, 1), 200);
    // The text has seven fields, and index 9 lies beyond them: the answer falls back to field 0,
    // which is 1000.
    EXPECT_EQ(resources_detail::parse_statm_field(text, sizeof text - 1, 9), 1000);

    std::string path = temp_path();
    {
        std::ofstream o(path);
        o << text;
    }
    EXPECT_EQ(resources_detail::read_statm_field(path.c_str(), 3), 10);
    {
        std::ofstream o(path);
        o << "MemTotal:       16777216 kB\nMemFree: 1 kB\n";
    }
    // The figure is given in kB and returned in bytes: 16777216 * 1024 = 17179869184, which needs
    // more than 32 bits.
    EXPECT_EQ(resources_detail::read_total_memory(path.c_str()), 17179869184LL);
    {
        // Opening for output truncates the file. An empty file and a missing one both read as 0,
        // not as an error.
        std::ofstream o(path);
    }
    EXPECT_EQ(resources_detail::read_statm_field(path.c_str(), 0), 0);
    EXPECT_EQ(resources_detail::read_total_memory(path.c_str()), 0);
    EXPECT_EQ(resources_detail::read_statm_field("/nonexistent/statm", 0), 0);
    EXPECT_EQ(resources_detail::read_total_memory("/nonexistent/meminfo"), 0);

    // These ask the running system, so only the sign of the answers can be checked.
    EXPECT_GT(get_statm_field(0), 0);
    EXPECT_GT(get_resident_memory(), 0);
    EXPECT_GT(get_total_memory(), 0);
    EXPECT_GE(get_memory_used(), 0);
}

int refusing_noatime_calls = 0;
// Takes the place of open: it refuses any call with O_NOATIME, as the kernel does for files of
// others, and passes the rest on. Only refused calls are counted.
int refusing_noatime(const char *path, int flags)
{
    if (flags & O_NOATIME) {
        ++refusing_noatime_calls;
        errno = EPERM;
        return -1;
    }
    return ::open(path, flags);
}

TEST(Resources, NoAtimeRefusedFallsBackToPlainOpen)
{
    // O_NOATIME is refused with EPERM for files the process does not own.
    int fd = resources_detail::open_noatime("/proc/self/statm", refusing_noatime);
    // Exactly one refusal together with a valid descriptor shows that the second attempt dropped
    // the flag.
    EXPECT_EQ(refusing_noatime_calls, 1);
    ASSERT_GE(fd, 0);
    char buf[64];
    EXPECT_GT(::read(fd, buf, sizeof buf), 0);
    ::close(fd);
    // The fallback does not hide other errors: a missing file still gives a negative result.
    EXPECT_LT(resources_detail::open_noatime("/nonexistent/file"), 0);
}

TEST(Resources, CpuTimersAndLocalTime)
{
    double total = 0;
    // volatile forces each addition to be carried out; otherwise the optimizer could remove the
    // loop and leave no CPU time to measure.
    volatile double sink = 0;
    {
        // Both timers add to the same total, and the sum is read only after their scopes have
        // ended.
        CpuTimer outer(total);
        {
            CpuTimer inner(total);
            for (int i = 0; i < 2000000; ++i) {
                sink = sink + i;
            }
        }
    }
    EXPECT_GT(total, 0.0);
    double before = total;
    try {
        CpuTimer t(total);
        // The timer is destroyed while the exception unwinds, and the total must not shrink on
        // that path.
        throw 1;
    } catch (int) {
    }
    EXPECT_GE(total, before);
    double t0 = get_cpu_time();
    EXPECT_GE(get_cpu_time(), t0);

    // The zone is changed for the whole process, and tzset makes the library take it over. In UTC,
    // time 0 is 1 January 1970: tm_year counts from 1900, giving 70, and months count from 0.
    setenv("TZ", "UTC", 1);
    tzset();
    std::tm tm = local_time(0);
    EXPECT_EQ(tm.tm_year, 70);
    EXPECT_EQ(tm.tm_mon, 0);
    EXPECT_EQ(tm.tm_mday, 1);
}

TEST(Version, Line)
{
    EXPECT_EQ(get_product_name(), "Drevlin5");
    std::string v = get_version_string();
    // regex_match must cover the whole line, so extra text at either end fails. The two raw
    // strings are joined into one pattern.
    std::regex shape(R"(Drevlin5 version [0-9a-f]{12} \([A-Z][a-z]{2} [0-9]{1,2} [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}, )"
                     R"(gmp [0-9.]+, gcc [0-9]+\.[0-9]+\.[0-9]+, 64-bit\))");
    EXPECT_TRUE(std::regex_match(v, shape)) << v;
    EXPECT_EQ(get_legal_notice().back(), '\n');
    EXPECT_FALSE(get_authors().empty());
}

} // namespace
