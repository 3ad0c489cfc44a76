// The output file of the model-writing commands: written aside, then
// renamed over the target in one step.
#include "core/compile/compileOutput.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "core/cmd/cmd.h"
#include "core/compile/compileInt.h"

using namespace compile_int;

// "-" names the standard output, as it does for every file the shell opens
// for writing: no file of that name is made.
CompileOutput::CompileOutput(VamorEnv* env, std::string name)
    : env_(env), name_(name == "-" ? std::string() : std::move(name)) {}

CompileOutput::~CompileOutput() {
  if (direct_ && file_ != nullptr) std::fclose(file_);
  if (!temp_.empty()) {
    if (file_ != nullptr) std::fclose(file_);
    unlink(temp_.c_str());
  }
}

bool CompileOutput::open(bool report) {
  if (name_.empty()) {
    file_ = StreamMgr_get_output_stream(streams(env_));
    return true;
  }
  // A device, a pipe or anything else that is not a plain file is written
  // to directly: it cannot be replaced, and it holds no text to lose. So is
  // a symbolic link: renaming over it would put a plain file in the link's
  // place and leave its target as it was (with the standard output sent to
  // a file, "-o /dev/stdout" would replace /dev/stdout itself).
  struct stat st;
  if ((lstat(name_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ||
      (stat(name_.c_str(), &st) == 0 && !S_ISREG(st.st_mode))) {
    file_ = std::fopen(name_.c_str(), "w");
    direct_ = file_ != nullptr;
    if (file_ == nullptr && report)
      StreamMgr_print_error(streams(env_), "Unable to open file \"%s\".\n", name_.c_str());
    return file_ != nullptr;
  }
  std::string pattern = name_ + ".XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    if (report) StreamMgr_print_error(streams(env_), "Unable to open file \"%s\".\n", name_.c_str());
    return false;
  }
  temp_ = pattern;
  // mkstemp makes the file private; give it the permissions a newly
  // created file would have had.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  file_ = fdopen(fd, "w");
  if (file_ == nullptr) {
    close(fd);
    if (report) StreamMgr_print_error(streams(env_), "Unable to open file \"%s\".\n", name_.c_str());
    return false;
  }
  return true;
}

bool CompileOutput::commit(bool report) {
  if (file_ == nullptr) return false;
  if (direct_) {
    const bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    std::fclose(file_);
    file_ = nullptr;
    direct_ = false;
    if (!ok && report) StreamMgr_print_error(streams(env_), "Unable to write file \"%s\".\n", name_.c_str());
    return ok;
  }
  if (temp_.empty()) {
    std::fflush(file_);
    return true;
  }
  const bool written = std::fflush(file_) == 0 && !std::ferror(file_);
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!written || !closed || std::rename(temp_.c_str(), name_.c_str()) != 0) {
    if (report)
      StreamMgr_print_error(streams(env_), "Unable to write file \"%s\": %s.\n", name_.c_str(),
                            std::strerror(errno));
    return false;  // the destructor removes the temporary file
  }
  temp_.clear();
  return true;
}

void CompileOutput_announce(VamorEnv* env, const std::string& file) {
  if (file != "-") StreamMgr_print_output(streams(env), "Output to file: %s\n", file.c_str());
}

bool CompileOutput_file_given(VamorEnv* env, const char* arg) {
  if (arg != nullptr && *arg != '\0') return true;
  StreamMgr_print_error(streams(env), "The option -o has no file name\n");
  return false;
}

CompileOutputRedirect::CompileOutputRedirect(VamorEnv* env, const char* file, bool pager)
    : env_(env), file_(env, file != nullptr ? file : "") {
  if (file != nullptr && std::strcmp(file, "-") == 0) return;  // the output stream as it is
  if (file != nullptr) {
    ok_ = file_.open();
    if (!ok_) return;
    saved_ = StreamMgr_detach_output_stream(streams(env));
    StreamMgr_set_output_stream(streams(env), file_.file());
    to_file_ = true;
    return;
  }
  if (!pager) return;
  ok_ = Cmd_redirect_output_saving(env, nullptr, false, &saved_) == 0;
  to_pager_ = ok_;
}

CompileOutputRedirect::~CompileOutputRedirect() { restore(); }

void CompileOutputRedirect::restore() {
  if (to_pager_) Cmd_restore_output(env_, false, false, saved_);
  if (to_file_) {
    // setting a stream would close the current one: the file goes with file_
    StreamMgr_detach_output_stream(streams(env_));
    StreamMgr_set_output_stream(streams(env_), saved_);
  }
  to_pager_ = to_file_ = false;
}

int CompileOutputRedirect::finish(int status) {
  const bool to_file = to_file_;
  restore();
  if (!to_file || status != 0) return status;
  return file_.commit() ? 0 : 1;
}
