// The RAHD driver.
#include "addons/korlix/solvers_util/KorlixRAHDDriver.h"

#include <cstdio>
#include <cstdlib>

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

const char* const kSource = "addons/korlix/solvers_util/KorlixRAHDDriver.cpp";
// The characters handed to the name sanitizer. Timed and untimed symbols pass the same set, so
// both kinds of name are cleaned alike.
const char* const SANITIZE = ".@{}[]\"_";

ErrorMgr* errmgr(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }
StreamMgr* streams(VamorEnv* env) { return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)); }


// Gives the relation that holds exactly when the given one fails, so that a negated comparison
// needs no NOT: not (x < y) becomes x >= y. The default branch stands for GE, so a caller must
// pass one of the six relation types; rec does so.
int complement(int type) {
  switch (type) {
    case EQUAL: return NOTEQUAL;
    case NOTEQUAL: return EQUAL;
    case LT: return GE;
    case GT: return LE;
    case LE: return GT;
    default: return LT;  // GE
  }
}

// The type is asked for only once the symbol is known to be a variable. Anything else counts as
// not Boolean.
bool boolean_var(KorlixRAHDDriver* self, node_ptr var) {
  SymbTable* st = kor_lix_solver_symb_table(self->enc);
  return SymbTable_is_symbol_var(st, var) && SymbType_is_boolean(SymbTable_get_var_type(st, var));
}

// Turns a RAHD name into an atom node and records what it stands for. The list is searched by
// atom, so a name used many times is entered once and appears once in the variable file.
node_ptr name_atom(KorlixRAHDDriver* self, node_ptr expr, const std::string& name) {
  node_ptr atom = node_env_find_atom(self->environment(), name.c_str());
  bool known = false;
  for (const auto& a : self->atoms) known = known || a.first == atom;
  if (!known) self->atoms.emplace_back(atom, expr);
  return atom;
}

// Pushes negation down to the relations: pos tells whether e itself or its negation is wanted.
// Results are kept in one memo per polarity, since the same node has a different result under
// each. The memos outlive a call, and a hit skips name_atom. The atoms list must therefore live as
// long as the memos, or a later query would use names that the variable file lacks.
node_ptr rec(KorlixRAHDDriver* self, node_ptr e, bool pos) {
  if (e == nullptr) return nullptr;
  auto& memo = pos ? self->memo_pos : self->memo_neg;
  auto hit = memo.find(e);
  if (hit != memo.end()) return hit->second;
  VamorEnv* env = self->environment();
  NodeMgr_ptr nodes = NodeMgr_get(env);
  ExprMgr* em = static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER));
  node_ptr zero = ExprMgr_number(em, 0);
  auto mk = [&](int type, node_ptr a, node_ptr b) { return NodeMgr_find_node(nodes, type, a, b); };
  auto lor = [&](node_ptr a, node_ptr b) { return mk(OR, a, b); };
  auto land = [&](node_ptr a, node_ptr b) { return mk(AND, a, b); };
  node_ptr a = car(e), b = cdr(e);
  node_ptr result = nullptr;
  const int type = node_get_type(e);
  switch (type) {
    // The time becomes part of the name, so x at time 3 gets a name ending in AT3. A Boolean
    // variable is a 0/1 value here and turns into a relation, v != 0 when wanted true and v = 0
    // when wanted false. Another variable stays a bare term for the relation around it.
    case ATTIME: {
      node_ptr v = name_atom(self, e,
                             kor_lix_solver_sanitized_name(env, car(e), SANITIZE) + "AT" +
                                 std::to_string(NODE_TO_INT(car(cdr(e)))));
      result = boolean_var(self, car(e)) ? mk(pos ? NOTEQUAL : EQUAL, v, zero) : v;
      break;
    }
    case ATOM:
    case DOT:
    case BIT: {
      node_ptr v = name_atom(self, e, kor_lix_solver_sanitized_name(env, e, SANITIZE));
      result = mk(pos ? NOTEQUAL : EQUAL, v, zero);
      break;
    }
    case TRUE: result = pos ? e : ExprMgr_false(em); break;
    case FALSE: result = pos ? e : ExprMgr_true(em); break;
    // A negative constant is written as a subtraction: -5 becomes 0 - 5.
    case NUMBER: {
      const int v = NODE_TO_INT(car(e));
      result = v < 0 ? mk(MINUS, zero, ExprMgr_number(em, -v)) : e;
      break;
    }
    case NUMBER_FRAC:
    case NUMBER_REAL: result = e; break;
    // Negating an implication gives a conjunction: not (a -> b) is a and not b.
    case IMPLIES: result = pos ? lor(rec(self, a, false), rec(self, b, true)) : land(rec(self, a, true), rec(self, b, false)); break;
    case IFF:
    case XNOR:
    case XOR: {
      // True when both sides must agree: a positive IFF or XNOR, or a negated XOR. The first form
      // then is (not a or b) and (a or not b), the second (a and not b) or (not a and b). Each
      // side is needed in both polarities, which fills both memos.
      const bool same = (type != XOR) == pos;
      result = same ? land(lor(rec(self, a, false), rec(self, b, true)), lor(rec(self, a, true), rec(self, b, false)))
                    : lor(land(rec(self, a, true), rec(self, b, false)), land(rec(self, a, false), rec(self, b, true)));
      break;
    }
    case OR: result = pos ? lor(rec(self, a, true), rec(self, b, true)) : land(rec(self, a, false), rec(self, b, false)); break;
    case AND: result = pos ? land(rec(self, a, true), rec(self, b, true)) : lor(rec(self, a, false), rec(self, b, false)); break;
    // The NOT node itself vanishes; its operand is visited with the polarity flipped.
    case NOT: result = rec(self, a, !pos); break;
    case IFTHENELSE: {
      // The condition and the then-branch sit together under car(e), the else-branch is cdr(e).
      // The choice is rewritten as (c -> then) and (not c -> else), which the implication and
      // conjunction cases then handle in the wanted polarity.
      node_ptr c = car(a);
      node_ptr ite = ExprMgr_and(em, ExprMgr_implies(em, c, cdr(a)), ExprMgr_implies(em, ExprMgr_not(em, c), b));
      result = rec(self, ite, pos);
      break;
    }
    case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE:
      // The relation takes up the negation, so its two sides are visited as positive terms
      // whatever pos is.
      result = mk(pos ? type : complement(type), rec(self, a, true), rec(self, b, true));
      break;
    case PLUS: case MINUS: case TIMES: result = mk(type, rec(self, a, pos), rec(self, b, pos)); break;
    // Unary minus is expressed by binary MINUS, as for negative numbers.
    case UMINUS: result = mk(MINUS, zero, rec(self, a, pos)); break;
    case FAILURE:
      ErrorMgr_report_error(errmgr(env), "%s", node_env_atom_text(car(e)) != nullptr ? node_env_atom_text(car(e)) : "");
    case NFUNCTION: ErrorMgr_report_error(errmgr(env), "Functions are not supported yet\n");
    default:
      ErrorMgr_report_error(errmgr(env), "%s:%d:%s: Unsupported operator %d\n", kSource, __LINE__,
                            "kor_lix_rahd_driver_normalize_rec", type);
  }
  memo.emplace(e, result);
  return result;
}

// The printer returns an allocated buffer that must be freed here; a null result becomes an empty
// string.
std::string print(MasterPrinter* printer, node_ptr n) {
  char* text = MasterPrinter_sprint_node(printer, n);
  std::string s = text != nullptr ? text : "";
  std::free(text);
  return s;
}

}  // namespace

// Blanks must stand directly before the verdict word, so "[Decision] unsat" cannot match the sat
// pattern. The shortened "unknow" also matches "unknown".
int kor_lix_rahd_driver_match_result(const std::string& output) {
  if (kor_lix_solver_occurs("\\[Decision\\][ \t\r\n\v\f]+unsat", output)) return 0;
  if (kor_lix_solver_occurs("\\[Decision\\][ \t\r\n\v\f]+sat", output)) return 1;
  if (kor_lix_solver_occurs("\\[Decision\\][ \t\r\n\v\f]+unknow", output)) return -1;
  return -2;
}

KorlixRAHDDriver::KorlixRAHDDriver(VamorEnv* env, DrevEnc* e) : EnvObject(env), enc(e), printer(MasterPrinter_create(env)) {
  MasterNodeWalker_register_walker(printer, KorlixPrinterRAHD_create(env, "RAHD Printer"));
  try {
    path = kor_lix_solver_required_option(env, "RAHD_PATH");
    formula_file = kor_lix_solver_required_option(env, "RAHD_FILE_NAME_PATH");
    var_file = kor_lix_solver_required_option(env, "RAHD_VAR_FILE_NAME_PATH");
  } catch (...) {
    delete printer;
    printer = nullptr;
    throw;
  }
}

KorlixRAHDDriver::~KorlixRAHDDriver() { delete printer; }

KorlixRAHDDriver* KorlixRAHDDriver_create(DrevEnc* enc) { return new KorlixRAHDDriver(kor_lix_solver_enc_env(enc), enc); }
void KorlixRAHDDriver_destroy(KorlixRAHDDriver* self) { delete self; }

// Denominators are removed after the encoder's own normalisation and before rec, which has no case
// for division. As a side effect rec adds the variables it meets to self->atoms.
node_ptr kor_lix_rahd_driver_normalize(KorlixRAHDDriver* self, node_ptr expr) {
  VamorEnv* env = self->environment();
  node_ptr e = DrevEnc_normalize_expr(self->enc, expr);
  e = korlix_utils_normalize_denominator(env, self->enc, e, false);
  node_ptr result = rec(self, e, true);
  if (kor_lix_solver_verbosity(env) >= 5)
    StreamMgr_print_error(streams(env), "\nRAHD normalized expr:\n%s\n\n", print(self->printer, result).c_str());
  return result;
}

int KorlixRAHDDriver_solve(KorlixRAHDDriver* self, node_ptr query) {
  VamorEnv* env = self->environment();
  StreamMgr* s = streams(env);
  SymbTable* st = kor_lix_solver_symb_table(self->enc);
  const int verbose = kor_lix_solver_verbosity(env);
  // Must come before the loop below, because normalising is what fills the atoms list.
  node_ptr normal = kor_lix_rahd_driver_normalize(self, query);
  std::string vars;
  for (const auto& [atom, expr] : self->atoms) {
    // The type belongs to the untimed variable, so the time wrapper is taken off first. Real,
    // continuous and Boolean variables are accepted; an integer variable or a symbol that is no
    // variable is reported as an error.
    node_ptr var = node_get_type(expr) == ATTIME ? car(expr) : expr;
    SymbType_ptr type = SymbTable_is_symbol_var(st, var) ? SymbTable_get_var_type(st, var) : nullptr;
    if (type == nullptr || !(SymbType_is_real(type) || SymbType_get_tag(type) == SYMB_TYPE_CONTINUOUS ||
                             SymbType_is_boolean(type)))
      ErrorMgr_report_error(errmgr(env), "%s:%d:%s: Unsupported type!\n", kSource, __LINE__,
                            "kor_lix_rahd_driver_dump_file");
    vars += print(self->printer, atom) + " ";
  }
  self->last_vars = vars;
  self->last_formula = print(self->printer, normal);
  KorlixTempFile formula(env, self->formula_file, "rahd");
  KorlixTempFile var_list(env, self->var_file, "vars");
  std::fputs(self->last_formula.c_str(), formula.stream());
  std::fputs(vars.c_str(), var_list.stream());
  // Both files are closed before RAHD starts, so that buffered text has reached the disk when the
  // child process reads them.
  formula.close();
  var_list.close();
  // The configured path is split at blanks and may thus carry arguments of its own. The variable
  // file goes before the formula file.
  std::vector<std::string> argv = util_split_blanks(self->path);
  argv.push_back(var_list.path());
  argv.push_back(formula.path());
  if (verbose >= 2) StreamMgr_print_output(s, "Running RAHD...\n");
  std::string output;
  kor_lix_utils_run_program(env, argv, &output);
  if (verbose >= 4) StreamMgr_print_output(s, "%s\n", output.c_str());
  const int answer = kor_lix_rahd_driver_match_result(output);
  if (answer == -2)
    ErrorMgr_report_error(errmgr(env), "%s:%d:%s: Unrecognized result.\n", kSource, __LINE__,
                          "kor_lix_rahd_driver_match_result");
  if (verbose >= 2) StreamMgr_print_output(s, "Terminating RAHD...\n");
  return answer;
}
