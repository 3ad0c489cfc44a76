// The subprocess runner of the C interface: exit codes, signals, programs
// that cannot be started, pipes in both directions, a child that does not
// read its input, and pipe ends that must not leak into other children.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "smt/api/drev.h"

namespace {

int run(std::vector<std::string> args, drev_subprocess_callback cb, void *data, int flags)
{
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return drev_subprocess_communicate(args[0].c_str(), argv.data(), cb, data, flags, nullptr);
}

int nothing(int, int, int, void *)
{
    return 0;
}

// Reads fd to its end, waiting at most `ms` for each piece; false on a stall.
bool read_all(int fd, std::string &out, int ms)
{
    char buf[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return false;
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return n == 0;
        out.append(buf, size_t(n));
    }
}

TEST(Subprocess, ExitCodesSignalsAndFailedStarts)
{
    struct Case {
        std::vector<std::string> args;
        int expected;
    };
    const Case cases[] = {
        {{"/bin/sh", "-c", "exit 0"}, 0},
        {{"/bin/sh", "-c", "exit 3"}, 3},
        // a child killed by a signal is not a success
        {{"/bin/sh", "-c", "kill -9 $$"}, 128 + 9},
        {{"/bin/sh", "-c", "kill -TERM $$"}, 128 + 15},
        // a program that cannot be started ends its child with 127
        {{"/nonexistent/program"}, 127},
    };
    for (const Case &c : cases) {
        std::vector<int> seen(3, 0);
        auto record = [](int in, int out, int err, void *data) {
            auto *s = static_cast<std::vector<int> *>(data);
            (*s)[0] = in, (*s)[1] = out, (*s)[2] = err;
            return 0;
        };
        EXPECT_EQ(run(c.args, record, &seen, 0), c.expected) << c.args.back();
        EXPECT_EQ(seen, (std::vector<int>{-1, -1, -1}));
    }
    // the callback's non-zero result wins
    EXPECT_EQ(run({"/bin/sh", "-c", "exit 3"}, [](int, int, int, void *) { return 5; }, nullptr, 0), 5);
}

TEST(Subprocess, FailedExecDoesNotRunTheCallersExitHandlers)
{
    // a stdio buffer pending in the caller is written once, by the caller,
    // not a second time by a child that failed to start
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        printf("pending");
        run({"/nonexistent/program"}, nothing, nullptr, 0);
        fflush(stdout);
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    EXPECT_TRUE(read_all(fds[0], out, 10000));
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(out, "pending");
}

struct Exchange {
    std::string input, output;
    bool complete = false;
};

int talk(int in, int out, int, void *data)
{
    auto *x = static_cast<Exchange *>(data);
    ssize_t w = write(in, x->input.data(), x->input.size());
    close(in);
    if (w != ssize_t(x->input.size())) return 9;
    x->complete = read_all(out, x->output, 10000);
    close(out);
    return 0;
}

TEST(Subprocess, PipesInBothDirections)
{
    Exchange x;
    x.input = "line one\nline two\n";
    EXPECT_EQ(run({"/bin/cat"}, talk, &x, DREV_SUBPROCESS_STDIN | DREV_SUBPROCESS_STDOUT), 0);
    EXPECT_TRUE(x.complete);
    EXPECT_EQ(x.output, x.input);
}

TEST(Subprocess, AChildThatDoesNotReadItsInputDoesNotKillTheCaller)
{
    // far more than a pipe holds, to a child that exits at once: the write
    // must fail with EPIPE instead of raising SIGPIPE in the caller
    auto flood = [](int in, int, int, void *) {
        std::string block(1 << 16, 'x');
        for (int i = 0; i < 64; ++i)
            if (write(in, block.data(), block.size()) < 0) {
                close(in);
                return errno == EPIPE ? 7 : 8;
            }
        close(in);
        return 0;
    };
    EXPECT_EQ(run({"/bin/true"}, flood, nullptr, DREV_SUBPROCESS_STDIN), 7);
    // the caller's own disposition of SIGPIPE is back afterwards
    struct sigaction now {};
    sigaction(SIGPIPE, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// While a first child runs, a second one is started from inside the first
// one's callback, before the first child's input is closed; if the second
// child inherited the write end of that input, the first child would never
// see its end.
TEST(Subprocess, PipeEndsDoNotLeakIntoOtherChildren)
{
    struct Outer {
        std::string output;
        bool complete = false;
        int inner_rc = -1;
    } outer;
    auto outer_cb = [](int in, int out, int, void *data) {
        auto *o = static_cast<Outer *>(data);
        const char text[] = "through\n";
        ssize_t w = write(in, text, sizeof text - 1);
        (void)w;
        struct Ctx {
            Outer *o;
            int in, out;
        } ctx{o, in, out};
        // the inner child (cat) stays alive, its input open, while the
        // outer output is read to its end
        auto inner_cb = [](int inner_in, int inner_out, int, void *d) {
            auto *c = static_cast<Ctx *>(d);
            close(c->in);
            c->o->complete = read_all(c->out, c->o->output, 5000);
            close(inner_in);
            std::string rest;
            read_all(inner_out, rest, 5000);
            close(inner_out);
            return 0;
        };
        char cat[] = "/bin/cat";
        char *argv[] = {cat, nullptr};
        o->inner_rc = drev_subprocess_communicate(cat, argv, inner_cb, &ctx,
                                                  DREV_SUBPROCESS_STDIN | DREV_SUBPROCESS_STDOUT, nullptr);
        close(out);
        return 0;
    };
    EXPECT_EQ(run({"/bin/cat"}, outer_cb, &outer, DREV_SUBPROCESS_STDIN | DREV_SUBPROCESS_STDOUT), 0);
    EXPECT_EQ(outer.inner_rc, 0);
    EXPECT_TRUE(outer.complete);
    EXPECT_EQ(outer.output, "through\n");
}

} // namespace
