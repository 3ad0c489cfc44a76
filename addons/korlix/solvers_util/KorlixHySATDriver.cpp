// The HySAT driver.
#include "addons/korlix/solvers_util/KorlixHySATDriver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/korlix/solvers_util/korlixChildProcess.h"
#include "core/utils/util.h"
#include "addons/korlix/solvers_util/korlixSolverPrinters.h"
#include "addons/korlix/solvers_util/korlixSolverUtils.h"
#include "addons/korlix/utils/korlixRationals.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/node/NodePkg.h"
#include "core/node/node_env.h"
#include "core/node/node_types.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"

namespace {

// Answers a query by running the external HySAT program on a generated text file. The constructor
// gathers the program path, the variable ranges and the command flags from the options; solving
// then normalizes the query, prints it with its declarations, runs the program and searches its
// output for a result. Normalization replaces variables by plain atoms and records each in the
// driver's atoms list, from which the declarations are printed, so it must come before the text is
// built. The atoms and the memo live as long as the driver and are shared by successive queries.
const char* const kSource = "addons/korlix/solvers_util/KorlixHySATDriver.cpp";
const char* const SANITIZE = ".@{}[]\"";

ErrorMgr* errmgr(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }
StreamMgr* streams(VamorEnv* env) { return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)); }

// A switch is passed as the bare flag when its option is "1"; any other flag is passed as
// flag=value.
struct Flag {
  const char* option;
  const char* flag;
  bool is_switch;
};
// A row added here makes its option mandatory, because the constructor raises an error for each
// one it cannot read.
const Flag FLAGS[] = {
    {"HY_SAT_HEU", "--heu", false},         {"HY_SAT_MSW", "--msw", false},
    {"HY_SAT_PRABS", "--prabs", false},     {"HY_SAT_PRREL", "--prrel", false},
    {"HY_SAT_RESTART", "--restart", true},  {"HY_SAT_IDV", "--idv", false},
    {"HY_SAT_CH_SAT_OFTEN", "--ch-sat-often", true}, {"HY_SAT_PSPL", "--pspl", true},
    {"HY_SAT_PURIFICATION", "--purification", true}, {"HY_SAT_PDPOS", "--pdpos", false},
};


}  // namespace

// Returns 0 for unsatisfiable, 1 for satisfiable, -1 for unknown and -2 when no result line is
// found. The blanks required right before the word keep "RESULT: unsatisfiable" from matching the
// satisfiable pattern.
int kor_lix_hy_sat_driver_match_result(const std::string& output) {
  if (kor_lix_solver_occurs("RESULT:[ \t\r\n\v\f]+unsatisfiable", output)) return 0;
  if (kor_lix_solver_occurs("RESULT:[ \t\r\n\v\f]+satisfiable", output)) return 1;
  if (kor_lix_solver_occurs("RESULT:[ \t\r\n\v\f]+unknown", output)) return -1;
  return -2;
}

KorlixHySATDriver::KorlixHySATDriver(VamorEnv* env, DrevEnc* e) : EnvObject(env), enc(e) {
  path = kor_lix_solver_required_option(env, "HY_SAT_PATH");
  file_prefix = kor_lix_solver_required_option(env, "HY_SAT_FILE_NAME_PATH");
  // Unlike the flags below, a missing bound is no error: the fallback is used, and mentioned from
  // verbosity 1 on.
  auto bound = [&](const char* name, const char* fallback, const char* message) {
    std::string v;
    if (kor_lix_solver_option(env, name, &v)) return v;
    if (kor_lix_solver_verbosity(env) >= 1) StreamMgr_print_output(streams(env), message, fallback);
    return std::string(fallback);
  };
  // These ranges go into the declarations and confine the search, so an unsatisfiable answer holds
  // only for values inside them, by default -1000 to 1000.
  float_lb = bound("HY_SAT_FLOAT_LB", "-1000", "Using default bound for float lower bound %s\n");
  float_ub = bound("HY_SAT_FLOAT_UB", "1000", "Using default bound for float upper bound %s\n");
  int_lb = bound("HY_SAT_INT_LB", "-1000", "Using default bound for int lower  bound %s\n");
  int_ub = bound("HY_SAT_INT_UB", "1000", "Using default bound for int upper bound %s\n");
  for (const Flag& f : FLAGS) {
    std::string v;
    if (!kor_lix_solver_option(env, f.option, &v))
      ErrorMgr_report_error(errmgr(env), "%s:%d:%s: Option %s not provided!\n", kSource, __LINE__,
                            "kor_lix_hy_sat_driver_opt_create", f.option);
    options.push_back({f.flag, v, f.is_switch});
  }
}

KorlixHySATDriver* KorlixHySATDriver_create(DrevEnc* enc) {
  return new KorlixHySATDriver(kor_lix_solver_enc_env(enc), enc);
}
void KorlixHySATDriver_destroy(KorlixHySATDriver* self) { delete self; }
const char* KorlixHySATDriver_get_path(const KorlixHySATDriver* self) { return self->path.c_str(); }

// Builds the flags in the order of the table. A switch with a value other than "1" and a valued
// flag with an empty value are left out.
std::vector<std::string> kor_lix_hy_sat_driver_option_words(const KorlixHySATDriver* self) {
  std::vector<std::string> words;
  for (const KorlixHySATOption& o : self->options) {
    if (o.is_switch) {
      if (o.value == "1") words.push_back(o.flag);
    } else if (!o.value.empty()) {
      words.push_back(o.flag + "=" + o.value);
    }
  }
  return words;
}

namespace {

// Records the atom with the expression it replaces, once per atom, and returns it. The list keeps
// the order of first use, which becomes the order of the declarations.
node_ptr name_atom(KorlixHySATDriver* self, node_ptr expr, const std::string& name) {
  VamorEnv* env = self->environment();
  node_ptr atom = node_env_find_atom(env, name.c_str());
  bool known = false;
  for (const auto& a : self->atoms) known = known || a.first == atom;
  if (!known) {
    self->atoms.emplace_back(atom, expr);
    if (kor_lix_solver_verbosity(env) >= 2)
      StreamMgr_nprint_error(streams(env), kor_lix_solver_wff_printer(env), "Adding hysat atom: %N for %N\n", atom, expr);
  }
  return atom;
}

// Rebuilds the expression bottom up with atoms in place of variables. A null child gives null,
// which lets unary operators such as NOT share the binary case.
node_ptr normalize_rec(KorlixHySATDriver* self, node_ptr e) {
  if (e == nullptr) return nullptr;
  // A hit skips name_atom, so the memo and the atoms list must stay in step: emptying only the
  // list would lose the declarations of expressions already seen.
  auto hit = self->memo.find(e);
  if (hit != self->memo.end()) return hit->second;
  VamorEnv* env = self->environment();
  ExprMgr* em = static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER));
  NodeMgr_ptr nodes = NodeMgr_get(env);
  node_ptr result = nullptr;
  const int type = node_get_type(e);
  switch (type) {
    // A timed variable gets its step in the name, so x at step 3 becomes x_AT__3 and differs from
    // x at step 4.
    case ATTIME:
      result = name_atom(self, e,
                         kor_lix_solver_sanitized_name(env, car(e), SANITIZE) + "_AT__" +
                             std::to_string(NODE_TO_INT(car(cdr(e)))));
      break;
    case ATOM:
    case DOT:
    case BIT: result = name_atom(self, e, kor_lix_solver_sanitized_name(env, e, SANITIZE)); break;
    case FALSE:
    case TRUE:
    case NUMBER:
    case NUMBER_REAL: result = e; break;
    case CONS: case IMPLIES: case IFF: case OR: case XOR: case XNOR: case AND: case NOT:
    case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE:
    case PLUS: case MINUS: case TIMES: case UMINUS:
      result = NodeMgr_find_node(nodes, type, normalize_rec(self, car(e)), normalize_rec(self, cdr(e)));
      break;
    case IFTHENELSE: {
      node_ptr c = normalize_rec(self, car(car(e)));
      node_ptr a = normalize_rec(self, cdr(car(e)));
      node_ptr b = normalize_rec(self, cdr(e));
      // The choice is written as two implications: c ? a : b becomes (c -> a) & (!c -> b).
      result = ExprMgr_and(em, ExprMgr_implies(em, c, a), ExprMgr_implies(em, ExprMgr_not(em, c), b));
      break;
    }
    case NFUNCTION: {
      // Only the argument is rewritten; the function's name is kept as it is and gets no
      // declaration.
      const std::string f = kor_lix_solver_sanitized_name(env, car(e), "");
      if (f != "sin" && f != "cos" && f != "exp")
        ErrorMgr_report_error(errmgr(env), "Unsupported function in the formula.\n");
      result = NodeMgr_find_node(nodes, NFUNCTION, car(e), normalize_rec(self, cdr(e)));
      break;
    }
    case FAILURE:
      ErrorMgr_report_error(errmgr(env), "%s", node_env_atom_text(car(e)) != nullptr ? node_env_atom_text(car(e)) : "");
    default:
      ErrorMgr_report_error(errmgr(env), "%s:%d:%s: Unsupported operator %d\n", kSource, __LINE__,
                            "kor_lix_hy_sat_driver_normalize_rec", type);
  }
  self->memo.emplace(e, result);
  return result;
}

/* The printed node through a master printer holding the HySAT printer. */
class HySATText {
 public:
  explicit HySATText(VamorEnv* env) : printer_(MasterPrinter_create(env)) {
    MasterNodeWalker_register_walker(printer_.get(), KorlixPrinterHySAT_create(env, "HySAT Printer"));
  }
  std::string operator()(node_ptr n) {
    char* text = MasterPrinter_sprint_node(printer_.get(), n);
    std::string s = text != nullptr ? text : "";
    // The printed string belongs to the caller and is freed once copied.
    std::free(text);
    return s;
  }

 private:
  std::unique_ptr<MasterPrinter> printer_;
};

}  // namespace

// Naming comes last, so the two earlier steps still see the original variables rather than the
// atoms that replace them.
node_ptr kor_lix_hy_sat_driver_normalize(KorlixHySATDriver* self, node_ptr expr) {
  VamorEnv* env = self->environment();
  node_ptr e = DrevEnc_normalize_expr(self->enc, expr);
  e = korlix_utils_normalize_denominator(env, self->enc, e, false);
  return normalize_rec(self, e);
}

// Declares each recorded atom with its range and then prints the formula. Since the list outlives
// a query, atoms of earlier queries are declared as well. A real x at step 3 under the default
// bounds gives "float  [-1000, 1000] x_AT__3;".
std::string kor_lix_hy_sat_driver_input_text(KorlixHySATDriver* self, node_ptr normalized) {
  VamorEnv* env = self->environment();
  SymbTable* st = kor_lix_solver_symb_table(self->enc);
  HySATText print(env);
  std::string text = "DECL\n";
  for (const auto& [atom, expr] : self->atoms) {
    // The type belongs to the variable, so the step is stripped before the lookup.
    node_ptr var = node_get_type(expr) == ATTIME ? car(expr) : expr;
    // A symbol that is not a variable gets no type and ends in the error below.
    SymbType_ptr type = SymbTable_is_symbol_var(st, var) ? SymbTable_get_var_type(st, var) : nullptr;
    if (type != nullptr && (SymbType_is_real(type) || SymbType_get_tag(type) == SYMB_TYPE_CONTINUOUS))
      text += "float  [" + self->float_lb + ", " + self->float_ub + "] ";
    else if (type != nullptr && SymbType_get_tag(type) == SYMB_TYPE_INTEGER)
      text += "int  [" + self->int_lb + ", " + self->int_ub + "] ";
    else if (type != nullptr && SymbType_is_boolean(type))
      text += "boole ";
    else
      ErrorMgr_report_error(errmgr(env), "%s:%d:%s: Unsupported type!\n", kSource, __LINE__,
                            "kor_lix_hy_sat_driver_dump_file");
    text += print(atom) + ";\n";
  }
  text += "EXPR\n" + print(normalized) + ";";
  return text;
}

int KorlixHySATDriver_solve(KorlixHySATDriver* self, node_ptr query, bool dump) {
  VamorEnv* env = self->environment();
  StreamMgr* s = streams(env);
  const int verbose = kor_lix_solver_verbosity(env);
  node_ptr normalized = kor_lix_hy_sat_driver_normalize(self, query);
  self->last_input = kor_lix_hy_sat_driver_input_text(self, normalized);
  KorlixTempFile file(env, self->file_prefix, "hys");
  std::fputs(self->last_input.c_str(), file.stream());
  // Closing writes out buffered text before the program opens the file.
  file.close();
  // With dump the program is not run, so this 0 means that the input was written, not that the
  // query is unsatisfiable.
  if (dump) {
    file.keep();
    return 0;
  }
  // The path option is split at blanks, so it may hold arguments after the program name. The input
  // file goes last.
  std::vector<std::string> argv = util_split_blanks(self->path);
  for (std::string& w : kor_lix_hy_sat_driver_option_words(self)) argv.push_back(w);
  argv.push_back(file.path());
  if (verbose >= 2) StreamMgr_print_output(s, "Running HySAT...\n");
  std::string output;
  kor_lix_utils_run_program(env, argv, &output);
  if (verbose >= 4) StreamMgr_print_output(s, "%s\n", output.c_str());
  const int answer = kor_lix_hy_sat_driver_match_result(output);
  if (answer == -2)
    ErrorMgr_report_error(errmgr(env), "%s:%d:%s: Unrecognized result.\n", kSource, __LINE__,
                          "kor_lix_hy_sat_driver_match_result");
  // Both a satisfiable and an unknown answer may come with values to show.
  if (answer != 0 && verbose >= 1) {
    const size_t from = output.find("SOLUTION:");
    const size_t to = output.rfind("RESULT");
    // The text is cut from the first "SOLUTION:" through the last "RESULT", whose six letters are
    // the 6 added: with from 10 and to 50, 46 characters are printed. If either marker is missing,
    // nothing is shown and the answer still stands.
    if (from != std::string::npos && to != std::string::npos && to > from)
      StreamMgr_print_error(s, "Model:%s\n", output.substr(from, to + 6 - from).c_str());
  }
  if (verbose >= 2) StreamMgr_print_output(s, "Terminating HySAT...\n");
  return answer;
}
