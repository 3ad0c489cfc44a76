/* Control side of the decision-diagram layer: reordering methods and
   actions, package parameters read from the "BDD." options, statistics and
   variable blocks. */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/dd/dd.h"
#include "core/dd/dd_private.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

// Translates between the numeric codes and names of reordering methods and actions, and drives the
// package with them. Dd_dynamic_var_ordering carries out a user's enable, disable or force request
// and, for the first two, mirrors the new state in the options. Dd_set_bdd_parameters goes the
// other way: it copies the "BDD." options into a table, then hands the pairs one by one to
// apply_parameter, which parses the text and writes straight into the manager's Params. The
// methods noted in the DdManager let the enabling and method parameters arrive in either order.
// Variable blocks are created and dissolved here too, with a message at verbosity 6.
struct MethodName {
  int code;
  const char* name;
};

/* Code 20 (lazy sifting) has no name. */
const MethodName kMethods[] = {
    {0, "same"},
    {1, ""},
    {2, "random"},
    {3, "random_pivot"},
    {4, "sift"},
    {5, "sift_converge"},
    {6, "symmetry_sift"},
    {7, "symmetry_sift_converge"},
    {8, "window2"},
    {9, "window3"},
    {10, "window4"},
    {11, "window2_converge"},
    {12, "window3_converge"},
    {13, "window4_converge"},
    {14, "group_sift"},
    {15, "group_sift_converge"},
    {16, "annealing"},
    {17, "genetic"},
    {18, "linear"},
    {19, "linear_converge"},
    {21, "exact"},
};

// The position is the action code, as used by the switch in Dd_dynamic_var_ordering. Slot 0 is
// null and must not reach strcmp, so searches start at 1.
const char* const kActions[] = {nullptr, "disable_dyn_var_order", "enable_dyn_var_order",
                                "force_dyn_var_order"};

/* The package's method for a code; codes the package does not know leave
   the order as it is. */
ddpkg::Reorder package_method(int code) {
  // Range check before the cast: a negative code or one above Exact becomes None, so an arbitrary
  // integer from an option cannot produce an enumerator outside the range.
  if (code < 0 || code > static_cast<int>(ddpkg::Reorder::Exact)) return ddpkg::Reorder::None;
  return static_cast<ddpkg::Reorder>(code);
}

StreamMgr* env_streams(VamorEnv* env) {
  return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
}

OptsHandler* env_options(VamorEnv* env) {
  return static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
}

}  // namespace

int Dd_dynamic_var_ordering_string_to_method(const char* name) {
  // Code 1 stands for "no such method": null, the empty string (the table's own entry for 1) and
  // an unknown name all give it, while "sift" gives 4. Callers that must tell these cases apart
  // have to look at the name themselves.
  if (name == nullptr) return 1;
  for (const MethodName& m : kMethods)
    if (std::strcmp(m.name, name) == 0) return m.code;
  return 1;
}

const char* Dd_dynamic_var_ordering_method_to_string(int method) {
  for (const MethodName& m : kMethods)
    if (m.code == method) return m.name;
  // Reached for a code without a table entry, such as 20 or 22. The process ends here, so stdout
  // is flushed first; abort need not write out buffered text.
  std::fflush(stdout);
  std::fprintf(stderr, "Fatal error: file %s, line %d\n%s\n", "core/dd/dd", 423, "unrecognized method");
  std::abort();
}

// Gives the action code for a name, such as 2 for "enable_dyn_var_order", or -1 for null and for
// unknown names.
int Dd_dynamic_var_ordering_type_from_string(const char* name) {
  if (name == nullptr) return -1;
  for (int i = 1; i <= 3; ++i)
    if (std::strcmp(kActions[i], name) == 0) return i;
  return -1;
}

const char* Dd_dynamic_var_ordering_type_to_string(int type) {
  if (type < 1 || type > 3) return nullptr;
  return kActions[type];
}

void dd_autodyn_enable(DdManager* dd, int method) { dd->dd->autodynEnable(package_method(method)); }

void dd_autodyn_disable(DdManager* dd) { dd->dd->autodynDisable(); }

int dd_get_reordering_status(DdManager* dd, int* method) {
  ddpkg::Reorder m = ddpkg::Reorder::Same;
  const bool on = dd->dd->reorderingStatus(&m);
  // The caller may pass null when just the on/off answer matters, as the disable action does.
  if (method != nullptr) *method = static_cast<int>(m);
  return on ? 1 : 0;
}

int dd_reorder(DdManager* dd, int method, int minsize) {
  const bool ok = dd->dd->reduceHeap(package_method(method), minsize);
  // Failure is raised as a user error, so a caller that gets control back can rely on 1.
  // dd_shuffle_order differs: it returns 0 on failure and raises nothing.
  if (!ok) dd_raise(dd, "dd_reorder: reordering of ADD/BDD fails.");
  return 1;
}

int dd_get_reordering_count(DdManager* dd) { return static_cast<int>(dd->dd->reorderings()); }

int dd_shuffle_order(DdManager* dd, int* permutation) {
  return dd->dd->shuffleHeap(permutation) ? 1 : 0;
}

int dd_get_var_count(DdManager* dd) { return static_cast<int>(dd->dd->numVars()); }

std::uint64_t dd_order_stamp(DdManager* dd) { return dd->dd->orderStamp(); }

long dd_get_node_count(DdManager* dd) { return static_cast<long>(dd->dd->keys()); }

void dd_clear_death_row(DdManager* dd) { dd->dd->clearDeathRow(); }

dd_block* dd_new_var_block(DdManager* dd, int index, int size) {
  // The index reserved for constants yields null quietly. This test must come before the one for
  // negative values, because that path ends in an error.
  if (static_cast<std::uint32_t>(index) == ddpkg::kConstIndex) return nullptr;
  // Negative arguments are caught before the casts, which would turn -1 into 4294967295. They
  // share the error path of a block the package could not make.
  dd_block* block = index < 0 || size < 0
                        ? nullptr
                        : dd->dd->makeBlock(static_cast<std::uint32_t>(index),
                                            static_cast<std::uint32_t>(size));
  if (block == nullptr) dd_raise(dd, "dd_new_var_block: group = NULL");
  dd_log_if_verbose(dd, 6, "dd_new_var_block: low=%d, idx=%d, size=%d\n",
                    dd_level_of_index(dd, index), index, size);
  return block;
}

int dd_free_var_block(DdManager* dd, dd_block* block) {
  // The message is built from the block's fields, so it has to come before dissolveBlock, after
  // which the block must not be read.
  const int index = static_cast<int>(block->firstIndex);
  dd_log_if_verbose(dd, 6, "dd_free_var_block: low=%d, idx=%d, size=%d\n",
                    dd_level_of_index(dd, index), index, static_cast<int>(block->size));
  return dd->dd->dissolveBlock(block);
}

void dd_free_var_blocks(DdManager* dd, const std::vector<dd_block*>& blocks) {
  // The level is tested once for the whole list, so at lower verbosity no variable levels are
  // looked up. All messages are written before the first block is dissolved, while their fields
  // can still be read.
  if (dd_logs_at(dd, 6))
    for (const dd_block* block : blocks) {
      const int index = static_cast<int>(block->firstIndex);
      dd_log_if_verbose(dd, 6, "dd_free_var_block: low=%d, idx=%d, size=%d\n", dd_level_of_index(dd, index), index,
                        static_cast<int>(block->size));
    }
  dd->dd->dissolveBlocks(blocks);
}

int Dd_dynamic_var_ordering(VamorEnv* env, DdManager* dd, int method, int action) {
  StreamMgr* streams = env_streams(env);
  OptsHandler* opts = env_options(env);
  switch (action) {
    case 2: { /* enable */
      // The name is fetched first on purpose: an unknown method aborts here, before the package or
      // the options have been changed.
      const char* name = Dd_dynamic_var_ordering_method_to_string(method);
      dd_autodyn_enable(dd, method);
      // With no options handler the package is still switched; there is just nothing to record the
      // state in.
      if (opts != nullptr) {
        OptsHandler_set_option_value(opts, "reorder_method", name);
        OptsHandler_set_bool_option_value(opts, "dynamic_reorder", true);
      }
      StreamMgr_print_output(streams, "Dynamic variable ordering is enabled ");
      StreamMgr_print_output(streams, "with method \"%s\".\n", name);
      break;
    }
    case 3: { /* force */
      const char* name = Dd_dynamic_var_ordering_method_to_string(method);
      StreamMgr_print_output(streams, "Dynamic variable ordering forced ");
      StreamMgr_print_output(streams, "with method %s....\n", name);
      // A one-time reordering: it leaves the "dynamic_reorder" and "reorder_method" options alone.
      // The 10 is the minimum size handed to the package; a failure is raised by dd_reorder and
      // does not come back here.
      dd_reorder(dd, method, 10);
      break;
    }
    case 1: /* disable */
      // The status is asked first so that the message matches what happens; when reordering is
      // already off, neither the package nor the option is touched.
      if (dd_get_reordering_status(dd, nullptr) == 0) {
        StreamMgr_print_output(streams, "Dynamic variable ordering is already disabled.\n");
      } else {
        StreamMgr_print_output(streams, "Dynamic variable ordering is disabled.\n");
        dd_autodyn_disable(dd);
        if (opts != nullptr) OptsHandler_set_bool_option_value(opts, "dynamic_reorder", false);
      }
      break;
    default:
      Utils_reached_invalid_code("core/dd/dd", 2104, "Dd_dynamic_var_ordering");
  }
  return 0;
}

/* ------------------------------------------------------- package parameters */

namespace {

bool parse_unsigned(const char* text, unsigned* out) {
  // Requiring a leading digit rejects null-free but empty text, and also blanks and signs, which
  // strtoul would accept: it would turn "-1" into a huge positive number.
  if (text == nullptr || *text < '0' || *text > '9') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long v = std::strtoul(text, &end, 10);
  // The whole text must be consumed and fit 32 bits. "12k" stops at 'k' and fails; "4294967295"
  // passes; "4294967296" fails on the bound where long has 64 bits and through errno where it has
  // 32. The output is left untouched on failure.
  if (*end != '\0' || errno != 0 || v > 0xFFFFFFFFul) return false;
  *out = static_cast<unsigned>(v);
  return true;
}

bool parse_integer(const char* text, int* out) {
  // Unlike parse_unsigned this lets strtol take a sign or leading blanks, so "-5" is valid. Text
  // of blanks alone still fails, because strtol then leaves end at the start.
  if (text == nullptr || *text == '\0') return false;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // The lower bound is written as a subtraction because 2147483648 does not fit a 32-bit long.
  if (*end != '\0' || errno != 0 || v < -2147483647L - 1 || v > 2147483647L) return false;
  *out = static_cast<int>(v);
  return true;
}

bool parse_real(const char* text, double* out) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  // Trailing characters make the text invalid, so "1.2" is accepted and "1.2x" is not.
  if (*end != '\0') return false;
  *out = v;
  return true;
}

// The match is exact and case-sensitive: "Yes" or "1" is refused and leaves the output unchanged.
bool parse_yes_no(const char* text, bool* out) {
  if (text == nullptr) return false;
  if (std::strcmp(text, "yes") == 0) {
    *out = true;
    return true;
  }
  if (std::strcmp(text, "no") == 0) {
    *out = false;
    return true;
  }
  return false;
}

void warn_type(FILE* out, const char* parameter, const char* type) {
  std::fprintf(out, "Warning: In parameter \"%s\"\n", parameter);
  std::fprintf(out, "Illegal type detected. %s expected\n", type);
}

/* Applies one parameter; writes the warnings on `out`. */
void apply_parameter(DdManager* dd, FILE* out, const char* name, const char* value) {
  ddpkg::Manager& m = *dd->dd;
  // A reference to the manager's own parameters, so an assignment through p or through a row's
  // field pointer takes effect at once.
  ddpkg::Params& p = m.params();
  unsigned u = 0;
  int i = 0;
  double r = 0;
  bool b = false;

  struct UnsignedRow {
    const char* name;
    unsigned* field;
  };
  // The rows hold addresses inside this manager's Params, so the tables are built per call and
  // cannot be static.
  const UnsignedRow unsigned_rows[] = {
      {"Hard limit for cache size", &p.maxCacheHard},
      {"Cache hit threshold for resizing", &p.minHit},
      {"Limit for fast unique table growth", &p.looseUpTo},
  };
  for (const UnsignedRow& row : unsigned_rows) {
    if (std::strcmp(name, row.name) != 0) continue;
    if (parse_unsigned(value, &u)) *row.field = u;
    else warn_type(out, name, "unsigned integer");
    // A matched name ends the search even when its value was refused; otherwise the "not
    // recognized" warning would follow the type warning.
    return;
  }
  struct IntRow {
    const char* name;
    int* field;
    bool is_unsigned;
  };
  const IntRow int_rows[] = {
      {"Maximum number of variables sifted per reordering", &p.siftMaxVar, true},
      {"Maximum number of variable swaps per reordering", &p.siftMaxSwap, true},
      {"Group checking criterion", &p.groupcheck, false},
      {"Recombination threshold", &p.recomb, false},
      {"Symmetry violation threshold", &p.symmviolation, false},
      {"Arc violation threshold", &p.arcviolation, false},
      {"GA population size", &p.populationSize, false},
      {"Number of crossovers for GA", &p.numberXovers, false},
  };
  for (const IntRow& row : int_rows) {
    if (std::strcmp(name, row.name) != 0) continue;
    if (row.is_unsigned) {
      // The field is an int though the parameter is described as unsigned, so the upper half of
      // the unsigned range is refused too: 3000000000 parses but exceeds 2147483647 and gives the
      // warning.
      if (parse_unsigned(value, &u) && u <= 2147483647u) *row.field = static_cast<int>(u);
      else warn_type(out, name, "unsigned integer");
    } else {
      if (parse_integer(value, &i)) *row.field = i;
      else warn_type(out, name, "integer");
    }
    return;
  }
  struct FlagRow {
    const char* name;
    bool* field;
  };
  const FlagRow flag_rows[] = {
      {"Garbage collection enabled", &p.gcEnabled},
      {"Realignment of ZDDs to BDDs enabled", &p.realignZdd},
      {"Realignment of BDDs to ZDDs enabled", &p.realignBdd},
      {"Dead nodes counted in triggering reordering", &p.countDead},
  };
  for (const FlagRow& row : flag_rows) {
    if (std::strcmp(name, row.name) != 0) continue;
    if (parse_yes_no(value, &b)) *row.field = b;
    else warn_type(out, name, "(yes,no)");
    return;
  }
  if (std::strcmp(name, "Maximum growth while sifting a variable") == 0) {
    if (parse_real(value, &r)) p.maxGrowth = r;
    else warn_type(out, name, "real");
  } else if (std::strcmp(name, "Dynamic reordering of BDDs enabled") == 0) {
    // Uses the method noted so far, which is 0 if the method parameter has not been applied yet.
    if (!parse_yes_no(value, &b)) warn_type(out, name, "(yes,no)");
    else if (b) dd_autodyn_enable(dd, dd->bdd_method);
    else dd_autodyn_disable(dd);
  } else if (std::strcmp(name, "Default BDD reordering method") == 0) {
    if (!parse_integer(value, &i) || i < 0) {
      warn_type(out, name, "integer");
    } else {
      dd->bdd_method = i;
      // Covers the case where enabling came first. With "yes" and then 4, reordering is enabled
      // with 0 and enabled again here with 4; with 4 first, the method is noted and "yes" picks it
      // up. Both orders end with method 4.
      if (dd_get_reordering_status(dd, nullptr) != 0) dd_autodyn_enable(dd, i);
    }
  } else if (std::strcmp(name, "Dynamic reordering of ZDDs enabled") == 0) {
    if (!parse_yes_no(value, &b)) {
      warn_type(out, name, "(yes,no)");
    } else {
      p.autodynZdd = b;
      // The same pairing for ZDDs, written directly into Params. A noted method of 0 means none
      // was chosen, and the package's current ZDD method is kept.
      if (b && dd->zdd_method != 0) p.autoMethodZdd = package_method(dd->zdd_method);
    }
  } else if (std::strcmp(name, "Default ZDD reordering method") == 0) {
    if (!parse_integer(value, &i)) {
      warn_type(out, name, "integer");
    } else {
      dd->zdd_method = i;
      if (p.autodynZdd && i != 0) p.autoMethodZdd = package_method(i);
    }
  } else {
    std::fprintf(out, "Warning: Parameter %s not recognized.", name);
    std::fprintf(out, " Ignored.\n");
  }
}

}  // namespace

int Dd_set_bdd_parameters(VamorEnv* env, DdManager* dd, bool print_stats) {
  OptsHandler* opts = env_options(env);
  StreamMgr* streams = env_streams(env);
  // Without options there is nothing to read; 1 reports this. Refused parameters cause warnings
  // and still end in 0.
  if (opts == nullptr) {
    StreamMgr_print_error(streams, "Something went wrong creating the cudd bdd parameters table\n");
    return 1;
  }
  /* The parameters in the option table's order. */
  std::vector<std::pair<std::string, std::string>> table;
  static const char kPrefix[] = "BDD.";
  char* name = nullptr;
  char* value = nullptr;
  Opts_Gen_init(opts);
  while (Opts_Gen_next(opts, &name, &value)) {
    // sizeof counts the terminating zero, so the prefix length is 5 - 1 = 4, and "BDD.Arc
    // violation threshold" is stored as "Arc violation threshold". Name and value are copied into
    // strings, so nothing depends on the generator's pointers once it is freed. A null value
    // becomes empty text, which the parsers refuse with a type warning.
    if (name != nullptr && std::strncmp(name, kPrefix, sizeof(kPrefix) - 1) == 0)
      table.emplace_back(name + sizeof(kPrefix) - 1, value != nullptr ? value : "");
  }
  Opts_Gen_free(opts);

  FILE* out = StreamMgr_get_output_stream(streams);
  for (const auto& [parameter, text] : table) apply_parameter(dd, out, parameter.c_str(), text.c_str());
  // Printed after the loop so that the statistics show the parameters just applied.
  if (print_stats) dd_print_package_info(dd, out);
  return 0;
}

int dd_print_package_info(DdManager* dd, FILE* file) {
  dd->dd->printInfo(file);
  std::fprintf(file, "\nMore detailed information about the semantics ");
  std::fprintf(file, "and values of these parameters\n");
  /* the package is our own: its parameters are described where they are
     declared */
  std::fprintf(file, "can be found in the documentation of ddpkg, the Korlix decision-diagram package:\n");
  std::fprintf(file, "the comments of its parameters in ddpkg/ddpkg.h (Params and Config).\n");
  return 0;
}
