// Runs the built programs as child processes and captures what they print.
#pragma once

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace e2e {

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or 128 + signal
};

// The directory of the built executables (set by the test driver).
std::string bin_dir();
// A fresh private directory for the files of one test: removed when the test
// ends, kept and named when it failed.
std::string make_temp_dir();
void write_file(const std::string& path, const std::string& text, bool executable = false);
// The whole file (empty when it cannot be read).
std::string read_file(const std::string& path);
// The model corpus of the compile tests (tests/e2e/compile) and the sorted
// names, without ".smv", of its models whose name starts with `prefix`.
std::string compile_corpus_dir();
std::vector<std::string> compile_corpus_models(const std::string& prefix = "");
// The names of the entries of a directory (none starting with a dot).
std::vector<std::string> files_in(const std::string& dir);

// Runs `program` from the binary directory (or at its absolute path) with
// `args`, feeding `input` on
// its standard input, in the working directory `cwd` (when not empty).
// `env` entries are added to (or, with an empty value, removed from) the
// environment; HOME is always a private empty directory unless given.
RunResult run(const std::string& program, const std::vector<std::string>& args,
              const std::string& input = "", const std::map<std::string, std::string>& env = {},
              const std::string& cwd = "");

// Runs `script` (written to a file) with "<program> -quiet -source <file>"
// in the script's directory; prompts of the interactive loop that follows a
// script that did not quit are dropped from the end of the output.
RunResult run_script(const std::string& program, const std::string& script,
                     const std::map<std::string, std::string>& env = {});

// Reading a session's output.
// How often `what` occurs in `text`.
int occurrences(const std::string& text, const std::string& what);
// The text after the line "echo <marker>" printed, up to the next line that
// starts with "@@" (the markers of a script begin so).
std::string section(const std::string& out, const std::string& marker);
// The verdict in a check's output: 1 " is true", 0 " is false", -1 none.
int verdict(const std::string& s);
// The verdict lines "-- invariant ... is ..." of a korlix check, in order:
// "true", "unknown" or "F<size>" for a counterexample of that size.
std::vector<std::string> invariant_verdicts(const std::string& out);
// The bound of the counterexample of a per-bound LTL check (bounds from 0),
// -1 when it found none.
int false_bound(const std::string& s);
// The states of the first counterexample printed in `out`, every
// variable's value in each (a trace prints the changed ones; the values
// of an input go with the state it leads to), and with `loop` the index of
// the state its loop starts at (-1 without a loop).
std::vector<std::map<std::string, std::string>> trace_states(const std::string& out, int* loop = nullptr);

// The commands that check the LTL formula with every LTL engine, each after
// "echo <tag><engine>": bdd, bmc, inc and sbmc (per bound up to k) and sbmcc
// (zig-zag with the completeness check up to zigzag_k).
std::string ltl_engines_script(const std::string& tag, const std::string& formula, int k, int zigzag_k);

// An interactive session on a pseudo-terminal.
class PtySession {
 public:
  PtySession(const std::string& program, const std::vector<std::string>& args,
             const std::map<std::string, std::string>& env = {});
  ~PtySession();
  void send(const std::string& text);
  // Reads until `needle` appears in the output after `from` or the timeout
  // (seconds) passes; true when it appeared.
  bool expect(const std::string& needle, double timeout = 10.0);
  // Everything read so far.
  const std::string& output() const { return out_; }
  // Closes the terminal and waits for the program; its exit status.
  int close_and_wait(double timeout = 10.0);
  int wait_exit(double timeout = 10.0);

 private:
  void pump(double timeout);
  int master_ = -1;
  int pid_ = -1;
  size_t seen_ = 0;
  std::string out_;
};

/* Interrupts the check a korlix shell is running, asks for the properties
   and quits: empty when the shell reported the interrupt, still listed the
   property as Unchecked and ended with status 0; otherwise what failed. */
std::string interrupt_check_and_quit(PtySession& s);

}  // namespace e2e
