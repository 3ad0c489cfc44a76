// smtlib-solve over a pipe: each command is answered once its line has
// arrived, before the writer sends more. The reader stops reading at a
// closing parenthesis outside comments, and tells comments from code by
// following strings and quoted symbols; a line whose escaped quote or bar
// misleads that guess must not make a later ";" inside a string or a quoted
// symbol read as a comment's start (the answer would then wait for the next
// line).
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "test_paths.h"

namespace {

// smtlib-solve reading its standard input, with pipes to and from it.
class Session {
public:
    Session()
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        const std::string program = test_util::bin_dir() + "/smtlib-solve";
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[0]);
            close(in[1]);
            close(out[0]);
            close(out[1]);
            execl(program.c_str(), program.c_str(), "/dev/stdin", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to_ = in[1];
        from_ = out[0];
    }
    ~Session()
    {
        if (to_ >= 0) close(to_);
        if (from_ >= 0) close(from_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    bool started() const { return pid_ > 0 && to_ >= 0 && from_ >= 0; }
    bool send(const std::string &line)
    {
        const std::string text = line + "\n";
        return write(to_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    // The next line of output, or "" when none comes within `ms`.
    std::string answer(int ms)
    {
        for (;;) {
            if (size_t end = pending_.find('\n'); end != std::string::npos) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return line;
            }
            pollfd p{from_, POLLIN, 0};
            if (poll(&p, 1, ms) <= 0) return "";
            char buf[512];
            const ssize_t n = read(from_, buf, sizeof buf);
            if (n <= 0) return "";
            pending_.append(buf, size_t(n));
        }
    }

private:
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    std::string pending_;
};

TEST(PipedSession, EachLineIsAnsweredBeforeTheNext)
{
    // Before a standard logic is set a backslash escapes a string's quote
    // and a quoted symbol's bar, which the reader's guess takes for the
    // end; each script's last line holds a ";" inside a string or a quoted
    // symbol. Without a model every get-value is an error answered at once.
    const std::string no_model = "(error \"no model available\")";
    struct Case {
        const char *what;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"escaped quote, then a string", {"(get-value (\"\\\"\"))", "(get-value (\"a;b\"))"}},
        {"escaped bar, then a quoted symbol", {"(get-value (|a\\||))", "(get-value (|x;y|))"}},
        {"escaped quote, then a quoted symbol", {"(get-value (\"\\\"\"))", "(get-value (|x;y|))"}},
        {"a comment line between", {"(get-value (|a\\||))", "; a comment \"with\" a quote", "(get-value (|x;y|))"}},
    };
    for (const Case &c : cases) {
        Session s;
        ASSERT_TRUE(s.started()) << c.what;
        for (const std::string &line : c.lines) {
            ASSERT_TRUE(s.send(line)) << c.what;
            if (line[0] == ';') continue;
            EXPECT_EQ(s.answer(20000), no_model) << c.what << ": no answer to " << line << " before more input";
        }
        // and the session goes on
        ASSERT_TRUE(s.send("(check-sat)")) << c.what;
        EXPECT_EQ(s.answer(20000), "sat") << c.what;
    }
}

} // namespace
