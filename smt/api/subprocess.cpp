// The solver's subprocess runner: runs an outside program with an argument
// vector (never through a shell), its standard streams connected to pipes,
// and hands the parent's pipe ends to a callback.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "smt/api/drev.h"

extern char **environ;

namespace {

void close_all(std::vector<int> &fds)
{
    for (int fd : fds) close(fd);
    fds.clear();
}

// Ignores SIGPIPE while the callback talks to the child: a child that exits
// without reading its input must make the caller's write fail with EPIPE,
// not kill the caller.
class SigpipeIgnored {
public:
    SigpipeIgnored()
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        saved_ok_ = sigaction(SIGPIPE, &ignore, &saved_) == 0;
    }
    ~SigpipeIgnored()
    {
        if (saved_ok_) sigaction(SIGPIPE, &saved_, nullptr);
    }
    SigpipeIgnored(const SigpipeIgnored &) = delete;
    SigpipeIgnored &operator=(const SigpipeIgnored &) = delete;

private:
    struct sigaction saved_ {};
    bool saved_ok_ = false;
};

} // namespace

extern "C" {

int drev_subprocess_communicate(const char *path, char **argv, drev_subprocess_callback cb, void *user_data,
                                int flags, char **envp)
{
    if (!path || !argv) return -1;
    // Every pipe end is close-on-exec: the child keeps only what dup2 puts
    // on its standard streams, and no other child inherits our ends.
    int pipes[3][2] = {{-1, -1}, {-1, -1}, {-1, -1}};
    std::vector<int> opened;
    for (int s = 0; s < 3; ++s) {
        if (!(flags & (1 << s))) continue;
        if (pipe2(pipes[s], O_CLOEXEC) != 0) {
            close_all(opened);
            return -1;
        }
        opened.push_back(pipes[s][0]);
        opened.push_back(pipes[s][1]);
    }
    pid_t pid = fork();
    if (pid < 0) {
        close_all(opened);
        return -1;
    }
    if (pid == 0) {
        // child: only async-signal-safe calls, and _exit so that no atexit
        // handler or stdio buffer of the parent runs twice
        if (flags & DREV_SUBPROCESS_STDIN) {
            if (dup2(pipes[0][0], 0) < 0) _exit(127);
        }
        if (flags & DREV_SUBPROCESS_STDOUT) {
            if (dup2(pipes[1][1], 1) < 0) _exit(127);
        }
        if (flags & DREV_SUBPROCESS_STDERR) {
            if (dup2(pipes[2][1], 2) < 0) _exit(127);
        }
        execve(path, argv, envp ? envp : environ);
        _exit(127);
    }
    // parent: close the child's ends
    if (flags & DREV_SUBPROCESS_STDIN) close(pipes[0][0]);
    if (flags & DREV_SUBPROCESS_STDOUT) close(pipes[1][1]);
    if (flags & DREV_SUBPROCESS_STDERR) close(pipes[2][1]);
    int result = 0;
    {
        SigpipeIgnored guard;
        if (cb) result = cb(pipes[0][1], pipes[1][0], pipes[2][0], user_data);
    }
    int status = 0;
    pid_t w;
    do {
        w = waitpid(pid, &status, 0);
    } while (w < 0 && errno == EINTR);
    if (result != 0) return result;
    if (w < 0) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // a child ended by a signal is a failure, never success
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

FILE *drev_subprocess_open(int fd, const char *mode)
{
    if (fd < 0 || !mode) return nullptr;
    return fdopen(fd, mode);
}

int drev_subprocess_fileno(FILE *f)
{
    return f ? fileno(f) : -1;
}

int drev_subprocess_close(int fd)
{
    return close(fd) == 0 ? 0 : -1;
}

} // extern "C"
