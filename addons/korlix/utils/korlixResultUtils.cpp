// Verdicts, statistics and the outside-solver utilities.
#include "addons/korlix/utils/korlixResultUtils.h"

#include <regex.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "core/cinit/opt.h"
#include "core/compile/compileCone.h"
#include "core/compile/dependency/FormulaDependency.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/base/BaseEnc.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "core/mc/mcCheck.h"
#include "core/node/NodeList.h"
#include "core/node/NodePkg.h"
#include "core/node/NodeWalker.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/prop/Prop.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "smt/api/drev.h"

namespace {

// Reports verdicts, traces and statistics through the environment's streams, and prepares formulas
// and answers for outside solvers. The verdict printer takes status and trace number from the
// property and leaves the trace itself to kor_lix_utils_print_trace. Two entries stored in an
// engine's environment let kor_lix_utils_print_no_result name the user's property instead of the
// engine's own. On the solver side, formulas go out as SMT-LIB or RAHD text, and answers come back
// through the stream reader and the pattern matcher.
const char* const kSource = "korlixResultUtils";

StreamMgr* streams_of(VamorEnv* env) { return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)); }
ErrorMgr* errmgr(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }
TraceMgr* traces(VamorEnv* env) { return static_cast<TraceMgr*>(VamorEnv_get_value(env, ENV_TRACE_MGR)); }
OptsHandler* opts(VamorEnv* env) { return static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER)); }

}  // namespace

// The option is tested before the heading is printed, so a disabled trace leaves no heading
// behind. Layers registered here stay registered afterwards.
void kor_lix_utils_print_trace(VamorEnv* env, StreamMgr* streams, Trace* trace, const char* heading) {
  if (!opt_counter_examples(opts(env))) return;
  StreamMgr_print_output(streams, "%s", heading);
  TraceMgr* mgr = traces(env);
  NodeList_ptr layers = SymbTable_get_layers(SymbTable_from_env(env));
  ListIter_ptr i;
  NODE_LIST_FOREACH(layers, i) {
    const char* name = SymbLayer_get_name(reinterpret_cast<SymbLayer*>(NodeList_elem_at(layers, i)));
    if (!TraceMgr_is_layer_registered(mgr, name)) TraceMgr_register_layer(mgr, name);
  }
  // Trace ids count from 1 and the plugin call takes an index from 0, so the trace with id 1 is
  // shown as index 0.
  TraceMgr_execute_plugin(mgr, nullptr, -1, Trace_get_id(trace) - 1);
}

// The property text comes first and the verdict is appended to the same line, which is why the
// verdict strings begin with a blank. Kinds and statuses outside the two switches are treated as
// unreachable.
void kor_lix_utils_print_mc_result(VamorEnv* env, Prop* prop, int bound) {
  StreamMgr* s = streams_of(env);
  OStream* out = StreamMgr_get_output_ostream(s);
  StreamMgr_print_output(s, "-- ");
  switch (Prop_get_type(prop)) {
    case Prop_Ctl: print_spec(env, out, prop); break;
    case Prop_Ltl: print_ltlspec(env, out, prop); break;
    case Prop_Invar: print_invariant(env, out, prop); break;
    case Prop_Compute: print_compute(env, out, prop); break;
    case Prop_Psl:
      StreamMgr_print_output(s, "PSL ");
      Prop_print(prop, out, get_prop_print_method(opts(env)));
      StreamMgr_print_output(s, " ");
      break;
    default: UTILS_UNREACHABLE_IN(kSource, "kor_lix_utils_print_mc_result");
  }
  // The property stores the trace number plus one, so that 0 can mean no trace: 1 fetches index 0.
  const int k = Prop_get_trace(prop);
  Trace* trace = k > 0 ? TraceMgr_get_trace_at_index(traces(env), k - 1) : nullptr;
  switch (Prop_get_status(prop)) {
    case Prop_True: StreamMgr_print_output(s, " is true\n"); break;
    case Prop_False:
      if (trace == nullptr) {
        StreamMgr_print_output(s, " is false.\nThere are no available counter-examples\n");
      } else {
        StreamMgr_print_output(s, " is false, a counter-example of size %d exists\n", Trace_get_length(trace));
        kor_lix_utils_print_trace(env, s, trace, "-- as demonstrated by the following execution sequence\n");
      }
      break;
    // An unchecked property can still carry a trace. It is then shown as a candidate and the bound
    // is not printed.
    case Prop_Unchecked:
      if (trace == nullptr) {
        StreamMgr_print_output(s, " is unknown\n--  no proof or counter-example found with bound %d\n", bound);
      } else {
        StreamMgr_print_output(s, " is unknown, but a CANDIDATE counter-example of size %d exists \n",
                               Trace_get_length(trace));
        kor_lix_utils_print_trace(env, s, trace, "CANDIDATE counter-example (it may be spurious!)\n");
      }
      break;
    default: UTILS_UNREACHABLE_IN(kSource, "kor_lix_utils_print_mc_result");
  }
}

namespace {
// Keys of the two entries in the engine's environment. They are set and cleared as a pair.
const char* const kUserEnv = "korlix_user_prop_env";
const char* const kUserProp = "korlix_user_prop";
}  // namespace

// Both values are needed together: kor_lix_utils_print_no_result tests for the property alone and
// then reads the environment as well.
void kor_lix_utils_set_user_prop(VamorEnv* engine_env, VamorEnv* user_env, Prop* user_prop) {
  VamorEnv_set_value(engine_env, kUserEnv, user_env);
  VamorEnv_set_value(engine_env, kUserProp, user_prop);
}

// Each key is tested before it is removed, so clearing without an earlier set does nothing.
void kor_lix_utils_clear_user_prop(VamorEnv* engine_env) {
  if (VamorEnv_has_value(engine_env, kUserEnv)) VamorEnv_remove_value(engine_env, kUserEnv);
  if (VamorEnv_has_value(engine_env, kUserProp)) VamorEnv_remove_value(engine_env, kUserProp);
}

void kor_lix_utils_print_no_result(VamorEnv* env, Prop* prop, int k) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_output(s, "-- no proof or counter-example found with bound %d ", k);
  StreamMgr_print_output(s, " for ");
  VamorEnv* shown_env = env;
  Prop* shown = prop;
  // The user's property has to be printed with its own environment, so the two are switched
  // together. The output stream remains that of the engine's environment.
  if (VamorEnv_has_value(env, kUserProp)) {
    shown_env = static_cast<VamorEnv*>(VamorEnv_get_value(env, kUserEnv));
    shown = static_cast<Prop*>(VamorEnv_get_value(env, kUserProp));
  }
  print_invariant(shown_env, StreamMgr_get_output_ostream(s), shown);
  StreamMgr_print_output(s, "\n");
}

// Statistics go to the error stream, which keeps them out of the verdicts on the output stream.
void kor_lix_utils_print_stat(StreamMgr* streams, const char* name, double value) {
  StreamMgr_print_error(streams, "%s: %f\n", name, value);
}

void kor_lix_utils_print_process(VamorEnv* env, const char* name, int id, node_ptr node) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s, "PROCESS %s: ID: %d\n", name, id);
  StreamMgr_print_error(s, "PROCESS %s NAME: ", name);
  StreamMgr_nprint_error(s, MasterPrinter_get_wff(env), "%N", node);
  StreamMgr_print_error(s, "\n");
}

// Time spent in the kernel and in child processes is not included. With tv_sec 2 and tv_usec
// 500000 the result is 2.5.
double kor_lix_utils_get_user_time() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) * 1e-06;
}

// The search is not anchored: the pattern sat is also found in unsat. A caller that wants the
// whole text matched has to put ^ and $ into the pattern.
bool kor_lix_match_pattern(VamorEnv* env, const char* regex, const char* text) {
  regex_t compiled;
  if (regcomp(&compiled, regex, REG_EXTENDED | REG_NOSUB) != 0)
    ErrorMgr_internal_error(errmgr(env), "%s:%d:%s: processing regular expression: %s", kSource, __LINE__,
                            "kor_lix_match_pattern", regex);
  // REG_NOSUB was set at compile time, so no match positions are requested. A nonzero result of
  // any kind counts as no match.
  const bool matched = regexec(&compiled, text, 0, nullptr, 0) == 0;
  regfree(&compiled);
  return matched;
}

char* kor_lix_utils_read_stream(FILE* stream) {
  size_t capacity = 1024;
  size_t size = 0;
  char* buffer = static_cast<char*>(std::malloc(capacity));
  // The character is held in an int so that the byte 0xFF stays distinct from EOF. A read error
  // also yields EOF and ends the text like the end of the stream.
  for (int c; (c = std::fgetc(stream)) != EOF;) {
    // One byte is kept free for the closing NUL: with capacity 1024 the buffer grows once 1023
    // bytes are stored, before the next one is written.
    if (size + 1 >= capacity) {
      capacity += 1024;
      buffer = static_cast<char*>(std::realloc(buffer, capacity));
    }
    buffer[size++] = static_cast<char>(c);
  }
  buffer[size] = '\0';
  return buffer;
}

// Opens the file before converting the expression, so existing content is gone even if the
// conversion does not succeed. The environment is reached through the encoder's symbol table,
// since no environment is passed in.
char* kor_lix_utils_dump_smtlib2(DrevEnc* enc, node_ptr expr, const char* file_name, bool smtlib1, const char* heading,
                                 const char* closing) {
  VamorEnv* env = SymbTable_get_environment(BaseEnc_get_symb_table(DrevEnc_as_base_enc(enc)));
  FILE* out = std::fopen(file_name, "w");
  if (out == nullptr) {
    // Said to the user rather than writing nowhere: the caller's solver
    // would read a file that does not hold the query.
    ErrorMgr_report_error(errmgr(env), "Cannot open file %s for writing: %s\n", file_name, std::strerror(errno));
  }
  std::fputs(heading != nullptr ? heading : "", out);
  drev_term term = DrevEnc_expr_to_term(enc, expr);
  if (smtlib1) drev_write_smtlib1_term_file(DrevEnc_get_solver_env(enc), term, out);
  else drev_write_smtlib2_term_file(DrevEnc_get_solver_env(enc), term, out);
  std::fputs(closing != nullptr ? closing : "", out);
  // A query cut short (a full disk) would be read as a smaller one.
  const bool written = std::fflush(out) == 0 && !std::ferror(out);
  // The error of the flush is saved now because fclose may overwrite errno.
  const int error = errno;
  // The call to fclose stands first so that the stream is closed even when the write has already
  // failed. Its own result counts too, since closing can report a late write error.
  if (std::fclose(out) != 0 || !written) {
    // Just a regular file is removed. A device such as /dev/null, or a symbolic link, which lstat
    // does not follow, stays in place.
    struct stat st;
    if (lstat(file_name, &st) == 0 && S_ISREG(st.st_mode)) unlink(file_name);
    ErrorMgr_report_error(errmgr(env), "Cannot write file %s: %s\n", file_name,
                          std::strerror(written ? errno : error));
  }
  return strdup(file_name);
}

namespace {

// Gives the relation that holds exactly when the given one does not, over the same operands: x < 3
// becomes x >= 3. Null means that the node is not one of the six relations, which the caller uses
// as its test.
node_ptr complement(NodeMgr_ptr nodes, node_ptr relation) {
  int type;
  switch (node_get_type(relation)) {
    case EQUAL: type = NOTEQUAL; break;
    case NOTEQUAL: type = EQUAL; break;
    case LT: type = GE; break;
    case GT: type = LE; break;
    case LE: type = GT; break;
    case GE: type = LT; break;
    default: return nullptr;
  }
  return NodeMgr_find_node(nodes, type, car(relation), cdr(relation));
}

}  // namespace

// Rebuilds the formula bottom up with no NOT left in the parts it visits. Negations must already
// stand directly above an atom, a bit or a relation; a negated conjunction, for instance, reaches
// the unreachable branch.
node_ptr korlix_utils_expr_to_rahd(VamorEnv* env, node_ptr e) {
  if (e == nullptr) return nullptr;
  NodeMgr_ptr nodes = NodeMgr_get(env);
  ExprMgr* em = static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER));
  node_ptr zero = ExprMgr_number(em, 0);
  node_ptr one = ExprMgr_number(em, 1);
  switch (node_get_type(e)) {
    case FALSE: case TRUE: case ATOM: case NUMBER: case DOT:
    case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
    case WORDARRAY: case UWCONST: case SWCONST:
      return e;
    case FAILURE: case ARRAY:
      return nullptr;
    // A bit used as a formula becomes the relation b = 1, and its negation below becomes b = 0.
    case BIT:
      return NodeMgr_find_node(nodes, EQUAL, e, one);
    case ATTIME:
      // The comparison has to go around the timed bit, as (b at t) = 1. Plain recursion would put
      // it inside the ATTIME node, as (b = 1) at t.
      if (node_get_type(car(e)) == BIT)
        return NodeMgr_find_node(nodes, EQUAL, ExprMgr_attime(em, car(e), NODE_TO_INT(car(cdr(e))), nullptr), one);
      return NodeMgr_find_node(nodes, ATTIME, korlix_utils_expr_to_rahd(env, car(e)), cdr(e));
    case NOT: {
      node_ptr a = car(e);
      switch (node_get_type(a)) {
        case ATOM: case DOT: return ExprMgr_iff(em, a, zero);
        case BIT: return NodeMgr_find_node(nodes, EQUAL, a, zero);
        default:
          if (node_ptr c = complement(nodes, a)) return c;
          UTILS_UNREACHABLE_IN(kSource, "korlix_utils_expr_to_rahd");
      }
    }
    // Unary operators come here too: their missing operand is null and stays null through the test
    // at the top.
    default:
      return NodeMgr_find_node(nodes, node_get_type(e), korlix_utils_expr_to_rahd(env, car(e)),
                               korlix_utils_expr_to_rahd(env, cdr(e)));
  }
}

// A private printer is built for this call, so the RAHD walker does not affect the environment's
// own printers.
NodeWalker* kor_lix_utils_print_rahd(VamorEnv* env, node_ptr expr, FILE* vars, FILE* formula) {
  MasterPrinter* printer = MasterPrinter_create(env);
  NodeWalker* rahd = KorlixPrinterRAHD_create(env, "RAHD Printer");
  MasterNodeWalker_register_walker(printer, rahd);
  Set_t deps = Compile_get_expression_dependencies_by_kind(SymbTable_from_env(env), expr, nullptr, DEP_FILTER_ALL_VARS,
                                                           false);
  for (Set_Iterator_t i = Set_get_first(deps); !Set_iter_is_end(i); i = Set_iter_next(i)) {
    MasterPrinter_print_node(printer, vars, Set_iter_get_member(i));
    std::fputs(" ", vars);
  }
  Set_release(deps);
  MasterPrinter_print_node(printer, formula, korlix_utils_expr_to_rahd(env, expr));
  // The walker is taken out before the printer is deleted, because it outlives the printer: it is
  // returned, and the caller takes it over.
  MasterNodeWalker_unregister_walker(printer, "RAHD Printer");
  delete printer;
  return rahd;
}
