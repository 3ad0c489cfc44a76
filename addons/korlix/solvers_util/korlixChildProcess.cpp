// Temporary files and child processes of the outside-solver drivers.
#include "addons/korlix/solvers_util/korlixChildProcess.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/util.h"
#include "core/utils/VamorEnv.h"

namespace {

// Gives solver drivers a uniquely named scratch file and a way to run a program and collect its
// standard output. The text goes through the file's stream, and close() must come before another
// process reads the path, since buffered text may not be on disk yet. The runner forks, reads the
// output pipe to its end, then the status pipe, and reaps the child last.
ErrorMgr* errmgr(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }

}  // namespace

KorlixTempFile::KorlixTempFile(VamorEnv* env, const std::string& prefix, const std::string& extension) : env_(env) {
  std::string dir_and_start = prefix;
  if (prefix.find('/') == std::string::npos) {
    const char* tmp = std::getenv("TMPDIR");
    dir_and_start = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + prefix;
  }
  // With prefix "q", extension "smt2" and TMPDIR unset, the template is "/tmp/qXXXXXX.smt2" and
  // the suffix length passed on is 5, dot included.
  const std::string suffix = "." + extension;
  std::string templ = dir_and_start + "XXXXXX" + suffix;
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  const int fd = mkstemps(buf.data(), static_cast<int>(suffix.size()));
  if (fd < 0)
    ErrorMgr_report_error(errmgr(env), "Cannot create a temporary file %s: %s\n", templ.c_str(), std::strerror(errno));
  // mkstemps replaced the X characters inside buf, so the real name is there and not in templ.
  path_ = buf.data();
  stream_ = fdopen(fd, "w");
  if (stream_ == nullptr) {
    // The destructor does not run for an object whose constructor did not finish, so this path
    // closes and unlinks by itself. errno is saved first because both calls may change it.
    const int err = errno;
    ::close(fd);
    unlink(path_.c_str());
    ErrorMgr_report_error(errmgr(env), "Cannot write the temporary file %s: %s\n", path_.c_str(), std::strerror(err));
  }
}

KorlixTempFile::~KorlixTempFile() {
  if (stream_ != nullptr) std::fclose(stream_);
  if (!keep_ && !path_.empty()) unlink(path_.c_str());
}

void KorlixTempFile::close() {
  if (stream_ == nullptr) return;
  // The error flag must be read while the stream exists; fclose then reveals a failure of the
  // final flush. stream_ is cleared before reporting so that the destructor cannot close it twice.
  const bool failed = std::ferror(stream_) != 0;
  const bool close_failed = std::fclose(stream_) != 0;
  stream_ = nullptr;
  if (failed || close_failed) ErrorMgr_report_error(errmgr(env_), "Error writing the file %s\n", path_.c_str());
}


int kor_lix_utils_run_program(VamorEnv* env, const std::vector<std::string>& words, std::string* output) {
  output->clear();
  if (words.empty()) ErrorMgr_report_error(errmgr(env), "No program to run\n");
  // The pointers borrow the strings in words, and execvp needs the closing null.
  std::vector<char*> argv;
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) ErrorMgr_report_error(errmgr(env), "Cannot run %s: %s\n", argv[0], std::strerror(errno));
  // A status pipe closed on exec tells the parent whether exec succeeded:
  // an exit status alone cannot tell a missing program from one that
  // exits with 127.
  int exec_fds[2];
  if (pipe2(exec_fds, O_CLOEXEC) != 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    ErrorMgr_report_error(errmgr(env), "Cannot run %s: %s\n", argv[0], std::strerror(errno));
  }
  StreamMgr_flush_streams(static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)));
  // Exec discards unflushed buffers in the child, and flushing here also keeps our earlier text
  // ahead of what the program writes to the shared standard error.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::close(exec_fds[0]);
    const int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd >= 0) dup2(null_fd, STDIN_FILENO);
    dup2(fds[1], STDOUT_FILENO);
    execvp(argv[0], argv.data());
    const int err = errno;
    (void)!write(exec_fds[1], &err, sizeof err);
    // _exit skips the exit handlers and stdio buffers copied from the parent.
    _exit(127);
  }
  ::close(fds[1]);
  ::close(exec_fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    ::close(exec_fds[0]);
    ErrorMgr_report_error(errmgr(env), "Cannot run %s: %s\n", argv[0], std::strerror(errno));
  }
  char buf[4096];
  // End of file arrives only once the write ends are closed, hence the parent's close above.
  // Waiting before reading could deadlock, with the child blocked on a full pipe.
  for (;;) {
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n > 0) output->append(buf, static_cast<size_t>(n));
    else if (n == 0 || errno != EINTR) break;
  }
  ::close(fds[0]);
  int exec_errno = 0;
  ssize_t got;
  do got = read(exec_fds[0], &exec_errno, sizeof exec_errno);
  while (got < 0 && errno == EINTR);
  ::close(exec_fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A full int means exec failed and sent its errno; a successful exec closes the pipe and gives 0
  // bytes.
  if (got == static_cast<ssize_t>(sizeof exec_errno))
    ErrorMgr_report_error(errmgr(env), "Cannot run %s: %s\n", argv[0], std::strerror(exec_errno));
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
