/* The output file of a model-writing command.  The text goes to a new
   temporary file beside the target, which replaces the target only when
   the whole text was written: a refused or failed command leaves an
   existing file as it was.  Devices and pipes are written in place. */
#ifndef CORE_COMPILE_COMPILE_OUTPUT_H
#define CORE_COMPILE_COMPILE_OUTPUT_H

#include <cstdio>
#include <string>

class VamorEnv;

class CompileOutput {
 public:
  /* An empty name, or "-", writes on the environment's standard output. */
  CompileOutput(VamorEnv* env, std::string name);
  ~CompileOutput();  // discards an uncommitted temporary file
  CompileOutput(const CompileOutput&) = delete;
  CompileOutput& operator=(const CompileOutput&) = delete;

  /* Makes the temporary file; false (after printing "Unable to open
     file ..." when `report` is set) when it cannot be made. */
  bool open(bool report = true);
  FILE* file() const { return file_; }
  /* The name for log lines: the file's, or "stdout". */
  const char* shown_name() const { return name_.empty() ? "stdout" : name_.c_str(); }
  /* Flushes and, for a file, moves the text to its name; false (with a
     message when `report` is set) when that fails. */
  bool commit(bool report = true);

 private:
  VamorEnv* env_;
  std::string name_;
  std::string temp_;
  FILE* file_ = nullptr;
  bool direct_ = false;  // a file that is not a plain one, written in place
};

/* "Output to file: <file>" on the environment's output, as a report sent
   to its -o file is announced; nothing for "-", the standard output, where
   the report goes as without -o (no file of that name is made). */
void CompileOutput_announce(VamorEnv* env, const std::string& file);

/* The file name given to a writer's -o: false, after the message, for an
   empty one, which the writers took for no -o at all (the standard output,
   the file an option names, or no dump). */
bool CompileOutput_file_given(VamorEnv* env, const char* arg);

/* The environment's output stream sent, for the time of a command, to a
   file written aside (as CompileOutput) or to the pager, and put back
   after. */
class CompileOutputRedirect {
 public:
  /* A null `file` (or "-") and no `pager`: nothing is redirected. */
  CompileOutputRedirect(VamorEnv* env, const char* file, bool pager);
  ~CompileOutputRedirect();  // puts the stream back; an unfinished file is dropped
  CompileOutputRedirect(const CompileOutputRedirect&) = delete;
  CompileOutputRedirect& operator=(const CompileOutputRedirect&) = delete;
  /* False (after a message) when the file or the pager could not be opened. */
  bool ok() const { return ok_; }
  /* Puts the stream back and gives the file its name when `status` is 0:
     the command's status, 1 when its file could not be written whole. */
  int finish(int status);

 private:
  void restore();

  VamorEnv* env_;
  CompileOutput file_;
  FILE* saved_ = nullptr;
  bool to_file_ = false;
  bool to_pager_ = false;
  bool ok_ = true;
};

#endif
