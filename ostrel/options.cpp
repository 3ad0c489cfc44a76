/*
 * Registers the command-line options of the provers in a table and reads, prints and documents
 * them through it. The constructor fills two linked structures: a list of entries, each holding a
 * member pointer into the options object with its help text and range, and an index from option
 * name to position in that list. Setting, reading and the usage text go through this index, while
 * the algorithm and solver choices are handled apart from it. Parsing pairs arguments into names
 * and values and hands each pair to the setter, which throws on a bad name or value, so options
 * set before the failing one stay set.
 */
#include "ostrel/options.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iostream>

#include "ostrel/factory.h"
#include "ostrel/sat.h"

namespace ostrel {

// Yields a pointer to a member, not an address, so one table entry can be applied to whichever
// Options object is at hand.
#define OFF(f) &Options::f

// Registration order matters: an alias copies the position its option has at that moment, so each
// add_alias must come after the call that adds its option. Trailing numbers in an add_int call are
// the least and the greatest accepted value. "-seed" comes first and gets position 1, so its alias
// "-S" is stored as -1.
Options::Options() {
  add_int(OFF(seed), "-seed", "set random seed");
  add_alias("-seed", "-S");
  add_bool(OFF(ic3_relind), "-ic3-relind", "if B is zero, do not use relative induction in IC3");
  add_alias("-ic3-relind", "-i");
  add_bool(OFF(ic3_stack), "-ic3-stack",
           "if B is nonzero, use a stack instead of a priority queue for managing CTIs in IC3");
  add_alias("-ic3-stack", "-x");
  add_int(OFF(verbosity), "-verb", "set verbosity level");
  add_alias("-verb", "-v");
  add_int(OFF(ic3_unroll), "-ic3-unroll", "unroll property for K cycles in IC3", 0);
  add_alias("-ic3-unroll", "-u");
  add_int(OFF(ic3_sat_reset), "-ic3-sat-reset", "reset sat solver every N temporary clauses in IC3 (0: never)");
  add_alias("-ic3-sat-reset", "-r");
  add_int(OFF(ic3_max_solvers), "-ic3-max-solvers", "max number of solvers to use for frames in IC3");
  add_alias("-ic3-max-solvers", "-m");
  add_bool(OFF(sat_preproc), "-sat-preproc",
           "if nonzero, use SAT preprocessing (if supported by the backend solver)");
  add_alias("-sat-preproc", "-P");
  add_bool(OFF(cnf_algo), "-cnf-algo", "select CNF conversion algorithm to use (0: advanced, 1: simple)");
  add_alias("-cnf-algo", "-c");
  add_int(OFF(ic3_indgen_order), "-ic3-indgen-order",
          "select heuristic for ordering literals according to activity when performing inductive clause "
          "generalization in IC3 (0: syntactic ordering, 1: activity-based, 2: random)",
          0, 2);
  add_alias("-ic3-indgen-order", "-O");
  add_bool(OFF(ic3_indgen_mic), "-ic3-indgen-mic",
           "if B is zero, use iterative algorithm instead of MIC for inductive generalization in IC3");
  add_alias("-ic3-indgen-mic", "-I");
  add_int(OFF(ic3_indgen_mic_up), "-ic3-indgen-mic-up",
          "use the up algorithm in MIC-based inductive generalization for cubes larger than N (0: never use up)",
          0);
  add_alias("-ic3-indgen-mic-up", "-X");
  add_bool(OFF(ic3_indgen_mic_ctg), "-ic3-indgen-mic-ctg",
           "if nonzero, use CTGs in MIC-based inductive generalization");
  add_alias("-ic3-indgen-mic-ctg", "-g");
  add_int(OFF(ic3_indgen_mic_down), "-ic3-indgen-mic-down",
          "if nonzero, limit on the number of down failures in MIC-based inductive generalization");
  add_alias("-ic3-indgen-mic-down", "-D");
  add_int(OFF(ic3_indgen_iter_max), "-ic3-indgen-iter-max",
          "if positive, limit on the number of iterations for the iterative inductive generalization algorithm");
  add_alias("-ic3-indgen-iter-max", "-J");
  add_bool(OFF(ic3_cubegen), "-ic3-cubegen", "if B is nonzero, use cube preimage generalization in IC3");
  add_alias("-ic3-cubegen", "-G");
  add_bool(OFF(ic3_indgen_core), "-ic3-indgen-core", "if B is nonzero, use unsat cores to generalize clauses in IC3");
  add_alias("-ic3-indgen-core", "-C");
  add_int(OFF(bmc_mindepth), "-bmc-mindepth", "starting bound for BMC-based algorithms", 0);
  add_alias("-bmc-mindepth", "-b");
  add_int(OFF(maxdepth), "-maxdepth", "set a bound on the search depth (0: unbounded)", 0);
  add_alias("-maxdepth", "-k");
  add_bool(OFF(bmc_incr_unroll), "-bmc-incr-unroll", "if nonzero, use incremental unrolling in BMC");
  add_alias("-bmc-incr-unroll", "-U");
  add_bool(OFF(aic3_ref_bmc), "-aic3-ref-bmc", "if nonzero, use BMC for abstraction refinement in aic3");
  add_alias("-aic3-ref-bmc", "-z");
  add_bool(OFF(simpl), "-simpl", "if B is nonzero, preprocess the model with sequential simplification techniques");
  add_alias("-simpl", "-p");
  add_int(OFF(simpl_td), "-simpl-td", "if nonzero, simplify model using temporal decomposition up to depth N", 0);
  add_alias("-simpl-td", "-t");
  add_int(OFF(simpl_td_min), "-simpl-td-min",
          "if nonzero, apply temporal decomposition of N steps even when no simplifications are detected", 0);
  add_alias("-simpl-td-min", "-d");
  add_int(OFF(simpl_td_factor), "-simpl-td-factor",
          "reduction factor (in percentage) on number of latches to keep the result of temporal decomposition", 0);
  add_alias("-simpl-td-factor", "-F");
  add_bool(OFF(ic3_klive_bmc), "-ic3-klive-bmc",
           "if nonzero, complement K-liveness with BMC for detecting violated liveness properties with ic3");
  add_alias("-ic3-klive-bmc", "-L");
  add_int(OFF(ic3_klive_max), "-ic3-klive-max", "if nonzero, set an upper bound to K-liveness", 0);
  add_int(OFF(simpl_live_extract), "-simpl-live-extract",
          "extract additional liveness stabilizing constraints in preprocessing (0: disabled, otherwise effort level)");
  add_alias("-simpl-live-extract", "-e");
  add_int(OFF(simpl_live_extract_max), "-simpl-live-extract-max",
          "max number of candidates to consider for liveness constraint extraction (0: unbounded)");
  add_alias("-simpl-live-extract-max", "-E");
  add_int(OFF(ic3_sat_approx), "-ic3-sat-approx",
          "limit on the number of decisions in approximated sat checks for IC3 (0: unlimited)", 0);
  add_alias("-ic3-sat-approx", "-A");
  add_int(OFF(itp_bad_window), "-itp-bad-window", "size of the bad window in itp (0: unlimited)", 0);
  add_alias("-itp-bad-window", "-B");
  // Both bounds are given here, so 0, 1 and 2 are accepted and set() refuses 3 with the range "0
  // to 2" in its message.
  add_int(OFF(l2s_kind), "-l2s-kind", "encoding to use for l2s (between 0 and 2)", 0, 2);
  add_string(OFF(paramic3_params_list), "-paramic3-params-list",
             "space-separated list of parameters for the paramic3 algorithm");
  add_bool(OFF(paramic3_monotonic), "-paramic3-monotonic",
           "if nonzero, use monotonicity assumption for parameter synthesis");
  add_bool(OFF(paramic3_monotonic_gen), "-paramic3-monotonic-gen",
           "if nonzero, further generalize bad parameter regions under the monotonicity assumption with ternary "
           "simulation");
  add_int(OFF(paramic3_monotonic_atmost), "-paramic3-monotonic-atmost",
          "if nonzero, set a constraint on the number of parameters that can be assigned to false in counterexample "
          "traces (requires the monotonicity assumption)",
          0);
}

// Fields are addressed by member pointers, so copies refer to their own fields.
Options::Options(const Options &o) = default;
Options &Options::operator=(const Options &o) = default;

// The bounds are only stored here; set() enforces them when a value arrives.
void Options::add_int(int32_t Options::*field, const std::string &name, const std::string &help, int32_t least,
                      int32_t most) {
  entries.push_back(Entry{0, field, nullptr, nullptr, help, least, most});
  // The size is taken after the push, so positions count from 1. This keeps 0 free to mean "no
  // such entry" and leaves the sign free to mark aliases; lookups subtract 1 to reach the entry.
  index[name] = int(entries.size());
}
// No bounds are passed, because set() does not range-check flags: it folds the number to 0 or 1.
void Options::add_bool(uint8_t Options::*field, const std::string &name, const std::string &help) {
  entries.push_back(Entry{1, nullptr, field, nullptr, help});
  index[name] = int(entries.size());
}
void Options::add_string(std::string Options::*field, const std::string &name, const std::string &help) {
  entries.push_back(Entry{2, nullptr, nullptr, field, help});
  index[name] = int(entries.size());
}
// Stores the option's position negated, which lets usage() tell an alias from a main name while
// set() and get() treat both alike. The name given must be a main name: negating an alias's own
// negative position would make the new alias positive, and usage() would list it as a separate
// option.
void Options::add_alias(const std::string &name, const std::string &alias) {
  auto it = index.find(name);
  // An unregistered name gets position 0, and so does its alias, since -0 is 0. Registering the
  // option later would repair the name but not the alias, which keeps its copied 0.
  if (it == index.end()) it = index.emplace(name, 0).first;
  index[alias] = -it->second;
}

// A decimal number in the 32-bit range, with an optional sign and white space
// around it. Anything else is refused: reading "abc" as 0 would, for example,
// turn "-k abc" into an unbounded search.
static int32_t parse_int(const std::string &name, const std::string &value) {
  if (value.empty()) throw Options::error("missing argument for option" + name);
  const char *s = value.c_str();
  char *end = nullptr;
  // strtoll sets errno only on failure, so a leftover ERANGE from an earlier call would make a
  // good number look out of range.
  errno = 0;
  // Parsing into a wider type lets the 32-bit limits be tested afterwards: 3000000000 arrives
  // intact and is refused below instead of wrapping.
  long long v = std::strtoll(s, &end, 10);
  bool digits = false;
  // When nothing can be converted, strtoll leaves end at the start and this loop does not run. The
  // check is needed for a value of blanks only: skipping white space then reaches the terminator
  // with v at 0, which would otherwise pass as a valid zero.
  for (const char *c = s; c != end; c++) digits = digits || std::isdigit(static_cast<unsigned char>(*c));
  while (end && std::isspace(static_cast<unsigned char>(*end))) end++;
  if (!digits || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
    throw Options::error("invalid number `" + value + "' for option " + name);
  return int32_t(v);
}

static bool contains(const std::vector<std::string> &v, const std::string &s) {
  for (const std::string &x : v)
    if (x == s) return true;
  return false;
}

// Returns true once the value is stored and throws on an unknown name or an unacceptable value.
// "-a" and "-s" are tested before the index, so a table option registered under either name could
// not be set through here.
bool Options::set(const std::string &name, const std::string &value) {
  if (name == "-a") {
    algorithm = value;
    if (!contains(algorithm_names(), value)) throw error("unknown algorithm `" + value + "'");
    return true;
  }
  if (name == "-s") {
    solver = value;
    if (!contains(sat_solver_names(), value)) throw error("unknown solver `" + value + "'");
    return true;
  }
  auto it = index.find(name);
  if (it == index.end()) throw error("unknown option `" + name + "'");
  // Dropping the sign brings an alias and its option to the same entry: "-S" gives -1, then 1,
  // then entries[0], which is the seed.
  int num = it->second < 0 ? -it->second : it->second;
  // Position 0 is left by an alias whose option was not registered, and subtracting 1 from it
  // would index far outside the list.
  if (num == 0) throw error("unknown option `" + name + "'");
  const Entry &e = entries[size_t(num - 1)];
  switch (e.kind) {
    case 0: {
      // A value outside the option's range was taken as it was: a negative
      // unrolling of IC3 grew its memory without bound.
      const int32_t v = parse_int(name, value);
      // The range is tested before the store, so a refused value leaves the field as it was. The
      // message names only the lower bound when the upper one is INT32_MAX, that is, when there is
      // no real upper limit.
      if (v < e.least || v > e.most)
        throw error("value " + value + " out of range for option " + name + " (" +
                    (e.most == INT32_MAX ? "at least " + std::to_string(e.least)
                                         : std::to_string(e.least) + " to " + std::to_string(e.most)) +
                    ")");
      this->*e.int_field = v;
      break;
    }
    // Any nonzero number counts as true, so "-ic3-stack 5" stores 1 and get() later returns "1".
    case 1: this->*e.flag_field = parse_int(name, value) != 0 ? 1 : 0; break;
    case 2: this->*e.text_field = value; break;
  }
  return true;
}

// Reads the field from the object it is called on, so the same kind of entry gives current values
// in get() and default values in usage().
std::string Options::value_text(const Entry &e) const {
  switch (e.kind) {
    case 0: return e.int_field ? std::to_string(this->*e.int_field) : "<ERR>";
    case 1: return e.flag_field ? (this->*e.flag_field ? "1" : "0") : "<ERR>";
    case 2: return e.text_field ? this->*e.text_field : "<ERR>";
  }
  return "";
}

// Accepts main names and aliases alike. An unknown name throws, but a name that is indexed without
// an entry yields "<ERR>" instead of the exception set() raises.
std::string Options::get(const std::string &name) const {
  if (name == "-s") return solver;
  auto it = index.find(name);
  if (it == index.end()) throw error("unknown option `" + name + "'");
  int num = it->second < 0 ? -it->second : it->second;
  if (num == 0) return "<ERR>";
  return value_text(entries[size_t(num - 1)]);
}

void Options::usage(std::ostream &out, const std::string &heading) const {
  if (!heading.empty()) out << heading << "\n";
  out << "  -a ALGORITHM : select algorithm to use. Available algorithms:\n";
  for (const std::string &n : algorithm_names()) out << std::string(18, ' ') << n << "\n";
  out << "  -s SOLVER : select SAT solver to use. Available solvers:\n";
  for (const std::string &n : sat_solver_names()) out << std::string(15, ' ') << n << "\n";
  // A freshly built object supplies the defaults, so the text does not change with the options
  // already set on this one.
  Options defaults;
  std::map<int, std::string> alias;
  // Inverts the alias part of the index, from position to alias. One alias is kept per option;
  // with several, the last one visited would be shown.
  for (const auto &kv : defaults.index)
    if (kv.second < 0) alias[-kv.second] = kv.first;
  // Indexed by the entry kind, so the order must match the numbers given by add_int, add_bool and
  // add_string.
  static const char kinds[] = {'N', 'B', 'S'};
  for (const auto &kv : defaults.index) {
    // Skips aliases, which are printed beside their option, and names without an entry.
    if (kv.second <= 0) continue;
    const Entry &e = defaults.entries[size_t(kv.second - 1)];
    out << "  " << kv.first << " " << kinds[e.kind];
    auto a = alias.find(kv.second);
    if (a != alias.end()) out << ", " << a->second << " " << kinds[e.kind];
    out << " : " << e.help << " [default: " << defaults.value_text(e) << "]\n";
  }
  out.flush();
}

std::vector<std::string> Options::parse(const std::vector<std::string> &args) {
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); i++) {
    // The reference is bound before i moves on, so it still names the option after the value has
    // been taken.
    const std::string &a = args[i];
    std::string value;
    if (a != "-h") {
      // The next argument is taken as the value even if it starts with a dash, which is what lets
      // "-seed -5" work. For a last option without a value the string stays empty: number and flag
      // options then throw, while a text option is set to empty.
      if (i + 1 < args.size()) value = args[++i];
    }
    if (!set(a, value)) rest.push_back(a);
  }
  return rest;
}

std::vector<std::string> Options::parse(int argc, const char *const *argv) {
  std::vector<std::string> args;
  // Starts at 1 because argv[0] is by convention the program name.
  for (int i = 1; i < argc; i++) args.push_back(argv[i]);
  return parse(args);
}

}  // namespace ostrel
