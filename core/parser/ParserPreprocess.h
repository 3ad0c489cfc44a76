// Model preprocessors: a chain of outside programs (cpp, m4, ...) named in
// the option "pp_list" that a model passes through before a scanner reads
// it. Every stage but the last writes a unique temporary file beside the
// model; the last one writes into a pipe whose read end becomes the
// scanner's input. The programs run with fork/exec and an argument vector,
// never through a shell, and the temporary files are used through the
// descriptor mkstemp returned. Shared by every model reader.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

class VamorEnv;

/* Opens a model for reading. A file that does not open, and a directory
   (which opens but fails on the scanner's first read, a fatal error of the
   generated scanner), are reported through the error manager as
   "cannot open input file %s". */
FILE* parser_open_input_file(VamorEnv* env, const char* name);

/* A read of a scanner's input that failed (an I/O error of the device, a
   file of /proc) ends that input as its end would, and the error number is
   kept here: the generated scanners would end the whole program ("input in
   flex scanner failed"), a session and its work with it, for a file that
   is merely unreadable. After the parse, parser_check_read_error reports a
   kept error through the error manager, "cannot read input file %s: %s"
   (`name` null: standard input), so that the command fails instead of
   taking the part read before the error for the whole model; it clears the
   kept error, as opening an input does. */
void parser_note_read_error(int error);
void parser_check_read_error(VamorEnv* env, const char* name);

class ParserPreprocessorChain {
 public:
  explicit ParserPreprocessorChain(VamorEnv* env) : env_(env) {}
  /* Releases whatever is still open: see close(). */
  ~ParserPreprocessorChain() { close(); }
  ParserPreprocessorChain(const ParserPreprocessorChain&) = delete;
  ParserPreprocessorChain& operator=(const ParserPreprocessorChain&) = delete;

  /* Runs the preprocessors of `pp_list` (names separated by blanks) over
     `filename` (null: standard input) and returns the stream of the last
     one's output. Failures are reported through the error manager. */
  FILE* open(const char* filename, const std::string& pp_list);
  /* Closes the pipe, waits for the last preprocessor and removes the
     temporary files (never the user's file). Safe to call twice. */
  void close();
  /* Where the temporary files of the intermediate stages go; empty (the
     default) for the directory of the model. */
  void set_temp_dir(const std::string& directory) { temp_dir_ = directory; }
  /* The temporary files still present (for tests and diagnostics). */
  const std::vector<std::string>& temp_files() const { return temp_files_; }

 private:
  VamorEnv* env_;
  std::vector<std::string> temp_files_;
  std::string temp_dir_;
  FILE* pipe_in_ = nullptr;
  pid_t last_child_ = -1;
};

/* Whether the option "pp_list" names at least one preprocessor; its text
   in `pp_list`. */
bool parser_get_pp_list(VamorEnv* env, std::string& pp_list);
