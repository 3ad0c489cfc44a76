// The stand-alone IC3 program and the SAT portfolio over AIGER.
#include "addons/ic3/ic3Ext.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>

#include "addons/aig/Smv2Aig.h"
#include "addons/aig/aigInt.h"
#include "addons/drevlin/bmc/DrevPropRewriter.h"
#include "addons/ic3/ic3Smt.h"
#include "core/trace/TraceMgr.h"
#include "aiger/aiger.h"
#include "core/cinit/opt.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/opt/OptsHandler.h"
#include "core/prop/PropRewriter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/wffRewrite.h"
#include "smt/api/drev.h"

#ifndef KORLIX_OSTREL_PATH
// Used when the OSTREL environment variable is unset or empty; a build can define another value.
#define KORLIX_OSTREL_PATH "ostrel"
#endif

namespace {

using aig_bridge::env_get;

ErrorMgr* errors(VamorEnv* env) { return env_get<ErrorMgr>(env, ENV_ERROR_MANAGER); }
StreamMgr* streams(VamorEnv* env) { return env_get<StreamMgr>(env, ENV_STREAM_MANAGER); }

// A private directory for the files of one run, removed with everything in
// it when the run ends.
class ScratchDir {
 public:
  // An empty TMPDIR counts as unset. mkdtemp replaces the X characters in place, which is why it
  // gets the string's own buffer, and `path_` is filled only on success, so an empty path means
  // failure. Users have to test ok() before asking for files.
  ScratchDir() {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/korlix_ic3_XXXXXX";
    if (mkdtemp(templ.data()) != nullptr) path_ = templ;
  }
  // rmdir removes only an empty directory, so the files go first. A name that was handed out but
  // never written just makes unlink fail, which does no harm.
  ~ScratchDir() {
    for (const std::string& f : files_) unlink(f.c_str());
    if (!path_.empty()) rmdir(path_.c_str());
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  bool ok() const { return !path_.empty(); }
  // Creates nothing on disk: it forms the full path and records it for removal, so a file written
  // later by the outside program is covered as well.
  std::string file(const std::string& name) {
    files_.push_back(path_ + "/" + name);
    return files_.back();
  }
  const std::string& path() const { return path_; }
  void adopt(const std::string& f) { files_.push_back(f); }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

std::string ostrel_program() {
  const char* p = std::getenv("OSTREL");
  return p != nullptr && *p != '\0' ? p : KORLIX_OSTREL_PATH;
}

// Drains the program's standard output, which the run does not use.
int drain_output(int, int out, int, void*) {
  char buf[4096];
  for (;;) {
    const ssize_t n = read(out, buf, sizeof buf);
    // The data is dropped, but reading must go on to the end of the stream, or the program could
    // block on a full pipe.
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  return 0;
}

// `args` must hold at least the program name. The pointers in `argv` refer to the strings in
// `args`, which outlive the call, and the closing null marks the end of the list.
int run_program(const std::vector<std::string>& args, drev_subprocess_callback cb, void* datum, int flags) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return drev_subprocess_communicate(args[0].c_str(), argv.data(), cb, datum, flags, nullptr);
}

Trace_ptr verdict_from_exit(VamorEnv* env, Prop_ptr prop, int status, const std::string& cex,
                            const Ic3AigerOptions* opts, BoolEncClient* client, Smv2Aig* conv) {
  FILE* out = StreamMgr_get_error_stream(streams(env));
  if (status == 0) return ic3_aiger_set_verdict(env, prop, 0, nullptr, opts, client, conv);
  if (status != 1) {
    // Only the documented answers are verdicts: a crash, a failed run or an
    // undecided one leaves the property as it was.
    std::fprintf(out, "The IC3 program '%s' ended with status %d: the property stays unchecked\n",
                 ostrel_program().c_str(), status);
    return nullptr;
  }
  // Without a trace wanted the program was not asked for a counterexample file, so none is looked
  // for.
  if (!opts->build_trace) return ic3_aiger_set_verdict(env, prop, 1, nullptr, opts, client, conv);
  FILE* in = std::fopen(cex.c_str(), "r");
  if (in == nullptr) {
    std::fprintf(out, "The IC3 program '%s' reported a violation but wrote no counterexample\n",
                 ostrel_program().c_str());
    // A missing file costs only the trace; the property is still recorded as violated.
    return ic3_aiger_set_verdict(env, prop, 1, nullptr, opts, client, conv);
  }
  std::vector<int32_t> witness = ic3_ext_read_cex(in, opts);
  std::fclose(in);
  // The pointer is never null here, because ic3_ext_read_cex returns at least the two closing
  // zeros.
  return ic3_aiger_set_verdict(env, prop, 1, witness.data(), opts, client, conv);
}

BddEnc* bdd_client(BoolEncClient* client) { return dynamic_cast<BddEnc*>(static_cast<BaseEnc*>(client)); }

}  // namespace

// The model path goes last, after all options. With the LTL defaults the result is: program, -e 3,
// -E 3000, -L 1, -p 1, -m 1, -v 0, -w -o and the counterexample path, then the model path. A null
// `cex` drops the -w -o part.
std::vector<std::string> ic3_ext_command_line(const char* program, const Ic3AigerOptions* o, const char* aig,
                                              const char* cex) {
  std::vector<std::string> a{program};
  if (o->liveness) {
    if (o->live_extract) a.insert(a.end(), {"-e", "3"});
    a.insert(a.end(), {"-E", std::to_string(o->live_extract_max)});
    if (o->klive_bmc) a.insert(a.end(), {"-L", "1"});
  } else if (o->abstraction) {
    a.insert(a.end(), {"-a", "aic3", "-z", "1"});
  } else {
    a.insert(a.end(), {"-a", "ic3"});
  }
  if (o->preprocessing == 1) a.insert(a.end(), {"-p", "1"});
  if (o->preprocessing == 2) a.insert(a.end(), {"-p", "1", "-d", "2"});
  if (o->use_ctg) a.insert(a.end(), {"-g", "1"});
  a.insert(a.end(), {"-m", std::to_string(o->max_solvers), "-v", std::to_string(o->verbosity)});
  if (cex != nullptr) a.insert(a.end(), {"-w", "-o", cex});
  a.push_back(aig);
  return a;
}

int ic3_ext_run(VamorEnv* env, const char* aig, const char* cex, const Ic3AigerOptions* opts) {
  const std::string program = ostrel_program();
  if (!Utils_is_executable(program.c_str()))
    ErrorMgr_report_error(errors(env), "ostrel esecutable '%s' not found\n", program.c_str());
  // Liveness allows preprocessing 0 or 1 only; level 2 would add "-d 2", the temporal
  // decomposition. The LTL defaults use 1 and pass.
  if (opts->liveness && opts->preprocessing > 1)
    ErrorMgr_report_error(errors(env), "Wrong optimization specified for checking liveness\n");
  const std::vector<std::string> args = ic3_ext_command_line(program.c_str(), opts, aig, cex);
  if (opt_verbose_level_gt(env_get<OptsHandler>(env, ENV_OPTS_HANDLER), 1)) {
    std::string line;
    for (const std::string& s : args) line += (line.empty() ? "" : " ") + s;
    Logger_log(env_get<Logger>(env, ENV_LOGGER), "Invoking command: '%s'\n", line.c_str());
  }
  // Only standard output is connected to the callback, which is why drain_output ignores its other
  // descriptors.
  return run_program(args, drain_output, nullptr, DREV_SUBPROCESS_STDOUT);
}

// Translates the program's text into the integer witness that ic3_aiger_set_verdict takes. A ":"
// opens a step, "~" negates the next number and "p" marks the next number as the loop-back step.
// The text ": 3 ~4 : 5" gives 6 9 0 10 0 0 0: variable n becomes 2n, or 2n + 1 when negated, and
// every step ends with 0.
std::vector<int32_t> ic3_ext_read_cex(FILE* in, const Ic3AigerOptions* opts) {
  std::vector<std::vector<int32_t>> steps;
  int32_t loop = 0;
  bool loop_next = false;
  bool negated = false;
  long number = -1;
  auto flush = [&]() {
    // -1 means that no number is pending, so repeated separators have no effect. A pending "~"
    // survives this return, so "~ 4" reads like "~4".
    if (number < 0) return;
    if (loop_next) {
      // The loop-back step is an index, not a literal, so it is stored without doubling.
      loop = static_cast<int32_t>(number);
      loop_next = false;
    } else if (!steps.empty()) {
      // A number that comes before the first ":" belongs to no step and is dropped by the test
      // above.
      steps.back().push_back(static_cast<int32_t>(2 * number + (negated ? 1 : 0)));
    }
    number = -1;
    negated = false;
  };
  for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in)) {
    if (c >= '0' && c <= '9') {
      number = (number < 0 ? 0 : number * 10) + (c - '0');
      if (number > (1L << 30)) number = 1L << 30;  // no literal is that large: keep it from overflowing
    } else if (c == '~') {
      flush();
      negated = true;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      flush();
    } else if (c == ':') {
      flush();
      steps.emplace_back();
    } else if (c == 'p') {
      flush();
      loop_next = true;
    }
  }
  // The text may end right after a digit, with no separator to complete the last number.
  flush();
  std::vector<int32_t> r;
  // A liveness witness has the loop-back step in front even when the text named none; it is then
  // 0.
  if (opts->liveness) r.push_back(loop);
  for (const auto& s : steps) {
    r.insert(r.end(), s.begin(), s.end());
    r.push_back(0);
  }
  // These two zeros follow the one that closed the last step and mark the end of the witness.
  r.push_back(0);
  r.push_back(0);
  return r;
}

Trace_ptr ic3_ext_check_prop(VamorEnv* env, Prop_ptr prop, const Ic3AigerOptions* opts, BoolEncClient* client) {
  ScratchDir dir;
  if (!dir.ok()) ErrorMgr_report_error(errors(env), "No temporary directory for the IC3 program: %s\n", std::strerror(errno));
  const std::string aig = dir.file(opts->binary_aiger ? "model.aig" : "model.aag");
  const std::string cex = dir.file("model.ctx");
  Prop_get_sexp_fsm_for_check(env, prop);
  // From here on the work is done on the rewritten property `checked`. The verdict and the trace
  // number are set there and reach `prop` only through the update in Cleanup.
  Prop_Rewriter_ptr rw = Prop_Rewriter_create(prop, 1, WFF_REWRITER_REWRITE_INPUT_NEXT, PROP_REWRITER_BOOL_FSM,
                                              bdd_client(client));
  Prop_ptr checked = Prop_Rewriter_rewrite(rw);
  Smv2Aig* conv = Smv2Aig_create(client, ic3_aiger_bool_fsm(env, checked));
  Trace_ptr trace = nullptr;
  // Runs after the return value has been computed, so the converter is still there while the trace
  // is built. The update has to come before the rewriter is destroyed, or the verdict would be
  // lost.
  struct Cleanup {
    Smv2Aig* conv;
    Prop_Rewriter_ptr rw;
    ~Cleanup() {
      Smv2Aig_destroy(conv);
      Prop_Rewriter_update_original_property(rw);
      Prop_Rewriter_destroy(rw);
    }
  } cleanup{conv, rw};
  Smv2Aig_add_property(conv, checked);
  if (FILE* f = std::fopen(aig.c_str(), "w")) {
    Smv2Aig_write(conv, f, opts->binary_aiger);
    std::fflush(f);
    // The file has to be closed before the program starts, so that the complete model is there for
    // it to read.
    std::fclose(f);
  }
  const int status = ic3_ext_run(env, aig.c_str(), opts->build_trace ? cex.c_str() : nullptr, opts);
  trace = verdict_from_exit(env, checked, status, cex, opts, client, conv);
  return trace;
}

int Ic3_ext_check_props(VamorEnv* env, const std::vector<Prop_ptr>& props, const Ic3AigerOptions* opts,
                        BoolEncClient* client) {
  // The lambda captures nothing, which lets it convert to the plain function pointer
  // Ic3AigerCheck; the choice of engine is read from the options at each call.
  auto check = [](VamorEnv* e, Prop_ptr p, const Ic3AigerOptions* o, BoolEncClient* c) {
    return o->use_portfolio ? ic3_sat_portfolio_check(e, p, o, c) : ic3_ext_check_prop(e, p, o, c);
  };
  return ic3_aiger_check_invariants(env, props, opts, client, check, true);
}

int Ic3_ext_check_prop_list_single(VamorEnv* env, const std::vector<Prop_ptr>& props, const Ic3AigerOptions* opts,
                                   BoolEncClient* client) {
  // There is no filter on the property type here, unlike in Ic3_ext_check_props: every property
  // goes straight to the chosen check.
  for (Prop_ptr p : props) {
    if (opts->use_portfolio)
      ic3_sat_portfolio_check(env, p, opts, client);
    else
      ic3_ext_check_prop(env, p, opts, client);
  }
  return 0;
}

// ------------------------------------------------------------ SAT portfolio

namespace {

// Carries the state of one portfolio run through the callback's `void*`. The caller fills in the
// environment, the model and the kind of run; portfolio_communicate fills in the rest, and the
// caller reads it after the program has ended. `witness` serves the AIGER runs, `terms` the SMT
// runs.
struct PortfolioRun {
  VamorEnv* env = nullptr;
  std::string model;  // what the program reads on its input
  bool liveness = false;  // the witness starts with the loop-back step
  // Stays -1 until a status line has been read.
  int status = -1;
  // Set by the "." line on the error stream. Without it the standard output is not parsed at all.
  bool announced = false;
  std::map<std::string, int> bounds;
  std::vector<int32_t> witness;
  // SMT runs: the counterexample's terms, parsed in this environment
  bool smt = false;
  drev_env solver{nullptr};
  std::vector<drev_term> terms;
};

// A bound report is printed the first time an engine reports one and
// whenever it reports a larger one.
bool note_bound(std::map<std::string, int>& bounds, const std::string& engine, int bound) {
  auto it = bounds.find(engine);
  // Reports of 5, 5, 3, 6 from one engine print 5 and 6. A stored 0 lets the next report through
  // whatever it is, so 0, 0, 4, 3 prints 0, 0 and 4.
  if (it == bounds.end() || it->second == 0 || bound > it->second) {
    bounds[engine] = bound;
    return true;
  }
  return false;
}

// What `write` writes, as a string: the model a portfolio reads.
std::string model_text(VamorEnv* env, const char* program, const std::function<void(FILE*)>& write) {
  char* buf = nullptr;
  size_t size = 0;
  FILE* mem = open_memstream(&buf, &size);
  if (mem == nullptr) ErrorMgr_report_error(errors(env), "error %d while executing %s\n", -1, program);
  write(mem);
  // A memory stream's buffer and size are dependable only after a flush or close, so the string
  // must not be built earlier.
  std::fclose(mem);
  // The explicit size matters because a binary model can contain zero bytes, at which a plain C
  // string would end.
  std::string text(buf, size);
  std::free(buf);
  return text;
}

// One progress line: "u<bound> <engine>", or ". <engine>" when the engine
// found the answer. 1 for the answer, 0 for progress, -1 for anything else.
int progress_line(PortfolioRun* run, const std::string& line) {
  FILE* out = StreamMgr_get_output_stream(streams(run->env));
  if (line.empty()) return -1;
  if (line[0] == '.') {
    // Skips the dot and the blank after it; a line of "." alone still counts as the answer, with
    // an empty engine name.
    const std::string engine = line.size() > 2 ? line.substr(2) : "";
    std::fprintf(out, "-- solution found by engine %s\n", engine.c_str());
    std::fflush(out);
    return 1;
  }
  if (line[0] != 'u') return -1;
  char* end = nullptr;
  // strtol sets errno only on failure, so an old value has to be cleared before the test below.
  errno = 0;
  const long bound = std::strtol(line.c_str() + 1, &end, 10);
  // "u" with no digits is rejected, and so is a bound outside the int range, which keeps the cast
  // further down exact. "u12 foo" passes with bound 12 and engine "foo".
  if (end == line.c_str() + 1 || errno != 0 || bound < -2147483647L || bound > 2147483647L) return -1;
  while (*end == ' ') ++end;
  const std::string engine = end;
  if (note_bound(run->bounds, engine, static_cast<int>(bound))) {
    std::fprintf(out, "-- engine %s reached bound %ld\n", engine.c_str(), bound);
    std::fflush(out);
  }
  return 0;
}

// The SMT verdict: a status line, then for a violation one term per line,
// each step closed by a line that starts with ";", the whole by a second.
int read_smt_answer(PortfolioRun* run, const std::string& text) {
  // Without a newline the whole text is the status line, and the loop over the term lines does not
  // run.
  size_t pos = text.find('\n');
  char* end = nullptr;
  const std::string first = text.substr(0, pos);
  const long status = std::strtol(first.c_str(), &end, 10);
  if (end == first.c_str()) return -1;
  run->status = static_cast<int>(status);
  if (run->status != 1) return 1;
  // `any` tells a violation reported without a counterexample, which is accepted, from one that
  // breaks off halfway, which gives -1.
  bool any = false, separator = false;
  while (pos != std::string::npos) {
    const size_t start = pos + 1;
    pos = text.find('\n', start);
    // A newline at the very end of the text opens no further line.
    if (start >= text.size() && pos == std::string::npos) break;
    const std::string line = text.substr(start, pos == std::string::npos ? std::string::npos : pos - start);
    any = true;
    if (!line.empty() && line[0] == ';') {
      // Each separator becomes a null term. The lines "x", ";", ";" give x, null, null, so the
      // array itself shows where steps and the whole trace end.
      run->terms.push_back(drev_term{nullptr});
      if (separator) return 1;
      separator = true;
      continue;
    }
    // Only two separators in a row close the counterexample, so a term between them starts the
    // count again.
    separator = false;
    drev_term t = drev_parse_term_string(run->solver, line.c_str());
    if (DREV_ERROR_TERM(t)) {
      // The terms read so far are dropped, so that no partial trace is left in the run.
      run->terms.clear();
      return -1;
    }
    run->terms.push_back(t);
  }
  // The end of the output before the closing separators.
  run->terms.clear();
  return any ? -1 : 1;
}

// The verdict and counterexample on the program's output: a status line,
// then for a violation unsigned literals ending with two zeros in a row.
int read_answer(PortfolioRun* run, const std::string& text) {
  if (run->smt) return read_smt_answer(run, text);
  const char* p = text.c_str();
  char* end = nullptr;
  const long status = std::strtol(p, &end, 10);
  if (end == p) return -1;
  run->status = static_cast<int>(status);
  // A proof or an undecided status needs nothing more, and whatever follows it is ignored.
  if (run->status != 1) return 1;
  p = end;
  int zeros = 0;
  bool any = false;
  if (run->liveness) {
    // The loop-back step first, as the program wrote it.
    const unsigned long loop = std::strtoul(p, &end, 10);
    if (end == p) return 1;
    // Stored before the zeros are counted, so a loop-back step of 0 is not taken for part of the
    // end marker.
    run->witness.push_back(static_cast<int32_t>(loop));
    any = true;
    p = end;
  }
  while (zeros < 2) {
    while (*p == ' ' || *p == '\n' || *p == '\t' || *p == '\r') ++p;
    if (*p == '\0') {
      // The input ended before the two zeros. With nothing after the status, the violation stands
      // with an empty witness; with something there, the answer is incomplete and gives -1.
      run->witness.clear();
      return any ? -1 : 1;
    }
    const unsigned long v = std::strtoul(p, &end, 10);
    // Literals have to fit in 32 bits; anything larger, or text that is no number, is handled like
    // an early end.
    if (end == p || v > 0xffffffffUL) {
      run->witness.clear();
      return any ? -1 : 1;
    }
    any = true;
    p = end;
    run->witness.push_back(static_cast<int32_t>(v));
    // A zero closes a step and a second one in a row ends the witness, so any other literal resets
    // the count. "6 9 0 10 0 0" is read to its end, because 10 follows the first zero.
    zeros = v == 0 ? zeros + 1 : 0;
  }
  return 1;
}

// Writes the model, follows the progress and collects the answer at once,
// so that a program that writes a lot before it has read its whole input
// never blocks on a full pipe while we write.
int portfolio_communicate(int in, int out, int err, void* datum) {
  auto* run = static_cast<PortfolioRun*>(datum);
  size_t written = 0;
  std::string err_line, answer;
  bool err_open = true, out_open = true, protocol_error = false;
  // poll promises only that some bytes can be written, while the write below offers all that
  // remain. On a blocking descriptor it could stall there, and the program's output would go
  // unread in the meantime.
  if (fcntl(in, F_SETFL, fcntl(in, F_GETFL) | O_NONBLOCK) != 0) return -1;
  // With nothing to write, closing at once lets the program see the end of its input.
  if (run->model.empty()) {
    close(in);
    in = -1;
  }
  // Runs until both outputs have ended and the input is closed; -1 in `in` marks it as closed.
  while (err_open || out_open || in >= 0) {
    pollfd fds[3];
    int n = 0;
    // The table is rebuilt each round because closed descriptors drop out of it. A slot of -1
    // means that the descriptor was not polled this time.
    int in_slot = -1, err_slot = -1, out_slot = -1;
    if (in >= 0) {
      fds[n] = {in, POLLOUT, 0};
      in_slot = n++;
    }
    if (err_open) {
      fds[n] = {err, POLLIN, 0};
      err_slot = n++;
    }
    if (out_open) {
      fds[n] = {out, POLLIN, 0};
      out_slot = n++;
    }
    if (poll(fds, static_cast<nfds_t>(n), -1) < 0) {
      if (errno == EINTR) continue;
      protocol_error = true;
      break;
    }
    // Any event counts, not just POLLOUT: poll also reports errors nobody asked for, and ignoring
    // them would make this loop spin.
    if (in_slot >= 0 && fds[in_slot].revents != 0) {
      const ssize_t k = write(in, run->model.data() + written, run->model.size() - written);
      // A pipe may take only part of the data; `written` makes the next round continue from there.
      if (k > 0) written += static_cast<size_t>(k);
      // The whole model written, or the program stopped reading: closing
      // tells it the model is complete.
      if (written == run->model.size() || (k < 0 && errno != EAGAIN && errno != EINTR)) {
        close(in);
        in = -1;
      }
    }
    char buf[4096];
    if (err_slot >= 0 && fds[err_slot].revents != 0) {
      const ssize_t k = read(err, buf, sizeof buf);
      if (k <= 0) {
        // An interrupted read changes nothing: poll reports the same data again in the next round,
        // along with any output skipped here.
        if (k < 0 && errno == EINTR) continue;
        err_open = false;
      }
      for (ssize_t i = 0; i < k; ++i) {
        if (buf[i] != '\n') {
          // A line may be spread over several reads, so its beginning is kept in `err_line` until
          // the newline arrives.
          err_line.push_back(buf[i]);
          continue;
        }
        // After the answer or a malformed line the text is still read but no longer interpreted,
        // so the program can finish without blocking.
        if (!run->announced && !protocol_error) {
          const int r = progress_line(run, err_line);
          if (r < 0) protocol_error = true;
          if (r == 1) run->announced = true;
        }
        err_line.clear();
      }
    }
    if (out_slot >= 0 && fds[out_slot].revents != 0) {
      const ssize_t k = read(out, buf, sizeof buf);
      if (k <= 0) {
        if (k < 0 && errno == EINTR) continue;
        out_open = false;
      } else {
        // The answer is only collected here, as it can arrive in pieces of any length; it is
        // parsed once both streams have ended.
        answer.append(buf, static_cast<size_t>(k));
      }
    }
  }
  if (in >= 0) close(in);
  // A line cut by the end of the stream is a protocol error.
  if (!err_line.empty() && !run->announced) protocol_error = true;
  if (protocol_error) return -1;
  // No engine claimed an answer, so the standard output is left unread as a verdict. The callers
  // accept only 1 and report this 0 as an error.
  if (!run->announced) return 0;
  return read_answer(run, answer);
}

}  // namespace

Trace_ptr ic3_sat_portfolio_check(VamorEnv* env, Prop_ptr prop, const Ic3AigerOptions* opts, BoolEncClient* client) {
  OptsHandler* oh = env_get<OptsHandler>(env, ENV_OPTS_HANDLER);
  const char* value = OptsHandler_get_string_option_value(oh, "ic3.sat_portfolio_exe");
  const std::string program = value != nullptr ? value : "";
  Smv2Aig* conv = Smv2Aig_create(client, ic3_aiger_bool_fsm(env, prop));
  struct Free {
    Smv2Aig* conv;
    ~Free() { Smv2Aig_destroy(conv); }
  } held{conv};
  // The property goes in as it is; unlike ic3_ext_check_prop, this path does no rewriting of its
  // own.
  Smv2Aig_add_property(conv, prop);
  if (program.empty()) ErrorMgr_report_error(errors(env), "ostrel portfolio executable not set\n");
  if (!Utils_is_executable(program.c_str()))
    ErrorMgr_report_error(errors(env), "ostrel portfolio executable '%s' not found\n", program.c_str());
  PortfolioRun run;
  run.env = env;
  // Tells read_answer to expect the loop-back step in front of the literals.
  run.liveness = opts->liveness;
  // The portfolio gets the binary form whatever `binary_aiger` says, since that field concerns the
  // files.
  run.model = model_text(env, "ostrel", [&](FILE* f) { Smv2Aig_write(conv, f, true); });
  const int value_of_run = run_program({program, "--brenx", "-c", opts->liveness ? "live" : "single"},
                                       portfolio_communicate, &run,
                                       DREV_SUBPROCESS_STDIN | DREV_SUBPROCESS_STDOUT | DREV_SUBPROCESS_STDERR);
  // Success needs the answer to have been announced: a program that ends
  // with status 1 without a "." line found nothing.
  if (value_of_run != 1 || !run.announced)
    ErrorMgr_report_error(errors(env), "error %d while executing ostrel\n", value_of_run);
  // An empty witness is passed as null, so the violation is recorded without a trace.
  if (run.status == 1)
    return ic3_aiger_set_verdict(env, prop, 1, run.witness.empty() ? nullptr : run.witness.data(), opts, client, conv);
  // A status other than 0 or 1 leaves the property unchanged.
  if (run.status == 0) ic3_aiger_set_verdict(env, prop, 0, nullptr, opts, client, conv);
  return nullptr;
}

int Ic3_sat_portfolio_check_props(VamorEnv* env, const std::vector<Prop_ptr>& props, const Ic3AigerOptions* opts,
                                  BoolEncClient* client) {
  return ic3_aiger_check_invariants(env, props, opts, client, ic3_sat_portfolio_check, false);
}

// ------------------------------------------------------------ SMT portfolio

int ic3_smt_portfolio_check(VamorEnv* env, Prop_ptr prop, const Ic3SmtOptions* opts) {
  OptsHandler* oh = env_get<OptsHandler>(env, ENV_OPTS_HANDLER);
  const char* value = OptsHandler_get_string_option_value(oh, "ic3.smt_portfolio_exe");
  const std::string program = value != nullptr ? value : "";
  const bool ltl = Prop_get_type(prop) == Prop_Ltl;
  if (program.empty()) ErrorMgr_report_error(errors(env), "drev_ic3 portfolio executable not set\n");
  if (!Utils_is_executable(program.c_str()))
    ErrorMgr_report_error(errors(env), "drev_ic3 portfolio executable '%s' not found\n", program.c_str());
  // Has to outlive the run and the trace: the terms are parsed in its solver environment and
  // turned into a trace by its encoder.
  Ic3SmtModel r(env, prop, ltl);
  PortfolioRun run;
  run.env = env;
  run.smt = true;
  // Must be set before the program starts, because the callback parses the terms in this
  // environment.
  run.solver = DrevEnc_get_solver_env(r.enc);
  run.model = model_text(env, "drev_ic3", [&](FILE* f) { drev_ic3_write_model_file(r.handle, f); });
  const int value_of_run = run_program({program, "-c", ltl ? "live" : "single"}, portfolio_communicate, &run,
                                       DREV_SUBPROCESS_STDIN | DREV_SUBPROCESS_STDOUT | DREV_SUBPROCESS_STDERR);
  if (value_of_run != 1 || !run.announced)
    ErrorMgr_report_error(errors(env), "error %d while executing drev_ic3\n", value_of_run);
  // The verdict goes to the LTL property itself, or to the rewritten
  // invariant (copied back by the rewriter).
  Prop_ptr target = ltl ? prop : r.checked;
  if (run.status == 1) {
    // A violation without the counterexample asked for (none, or one with
    // no state) is the program's failure, not ours: reported, and the
    // property keeps its status.
    const bool no_state =
        std::all_of(run.terms.begin(), run.terms.end(), [](drev_term t) { return t.impl == nullptr; });
    // `no_state` is also true for an empty list, so a missing counterexample and one made of
    // separators alone are treated alike.
    if (opts->build_trace && no_state)
      ErrorMgr_report_error(errors(env),
                            "ic3_smt: Property is unsafe.\nic3_smt: There was a failure in computing counterexample\n");
    Prop_set_status(target, Prop_False);
    if (opts->build_trace) {
      // The array is passed on without a length, so null terms have to mark its end; this adds one
      // after those already read.
      run.terms.push_back(drev_term{nullptr});
      Trace_ptr trace = ic3_smt_create_trace(run.terms.data(), r.enc);
      Prop_set_trace(target, TraceMgr_register_trace(TraceMgr_from_env(env), trace) + 1);
    }
  } else if (run.status == 0) {
    Prop_set_status(target, Prop_True);
  }
  // The return value says nothing about the verdict, which is found in the property's status.
  return 0;
}
