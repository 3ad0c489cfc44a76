// Outside solvers as child processes: a temporary input file made by
// mkstemp and removed on every way out, and a program run from an argument
// vector (never through a shell) whose output is read to the end.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class VamorEnv;

/* A file made anew by mkstemps, used through the descriptor mkstemps gave,
   removed by the destructor (unless kept). A prefix holding a '/' names
   the directory and the start of the name; any other prefix is the start
   of a name in $TMPDIR (/tmp when unset). Failures are user errors. */
class KorlixTempFile {
 public:
  KorlixTempFile(VamorEnv* env, const std::string& prefix, const std::string& extension);
  ~KorlixTempFile();
  KorlixTempFile(const KorlixTempFile&) = delete;
  KorlixTempFile& operator=(const KorlixTempFile&) = delete;

  const std::string& path() const { return path_; }
  /* The open stream over the descriptor; null once closed. */
  FILE* stream() { return stream_; }
  /* Flushes and closes the stream (the file stays until destruction);
     reports a failed write as a user error. */
  void close();
  /* The file outlives this object. */
  void keep() { keep_ = true; }

 private:
  VamorEnv* env_;
  std::string path_;
  FILE* stream_ = nullptr;
  bool keep_ = false;
};

/* Runs argv[0] (searched in PATH) with `argv`, standard input from
   /dev/null, standard output on a pipe read to the end into `output`
   (standard error is ours: a warning must not come before the answer);
   waits for it. Returns the exit status, or -1 when the program
   could not be started (reported as a user error) or died by a signal. */
int kor_lix_utils_run_program(VamorEnv* env, const std::vector<std::string>& argv, std::string* output);
