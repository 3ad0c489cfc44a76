// Flattening, dependencies and typing of the hybrid node kinds.
#include "addons/korlix/compile/korlixCompileWalkers.h"

#include "addons/korlix/parser/korlix_nodes.h"
#include "addons/korlix/utils/korlixTreeUtils.h"
#include "core/compile/compile.h"
#include "core/compile/dependency/FormulaDependency.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/type_checking/checkers/CheckerBase.h"
#include "core/node/NodePkg.h"
#include "core/node/node_env.h"
#include "core/node/normalizers/normalizers.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

namespace {

ErrorMgr* errmgr(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }
NodeMgr_ptr nodes(VamorEnv* env) { return NodeMgr_get(env); }
node_ptr ctx_join(VamorEnv* env, node_ptr context, node_ptr name) { return Compile_ConcatContexts(env, context, name); }

/* Keeps the current input line on the node while a part is handled. */
class LineScope : public KorlixLineScope {
 public:
  explicit LineScope(node_ptr n) : KorlixLineScope(node_get_lineno(n)) {}
};

/* ---------------------------------------------------------------- flattener */

class FlattenerKorlix : public FlattenerBase {
 public:
  explicit FlattenerKorlix(VamorEnv* env)
      : FlattenerBase(env, KORLIX_FLATTENER_NAME, KORLIX_NODE_FIRST, KORLIX_NODE_COUNT, true) {}
  node_ptr flatten(SymbTable_ptr st, hash_ptr def_hash, node_ptr expr, node_ptr context, int mode) override;

 private:
  // Operands can be ordinary expressions that this walker does not handle, so recursion goes
  // through the base entry point and not directly through flatten.
  node_ptr sub(SymbTable_ptr st, hash_ptr def_hash, node_ptr e, node_ptr ctx, int mode) {
    return FlattenerBase_flatten(this, st, def_hash, e, ctx, mode);
  }
  /* A pair (a . b) of the two processes becomes a = b, each side in its
     process's context; any other condition is flattened in the context. */
  node_ptr condition(SymbTable_ptr st, hash_ptr def_hash, node_ptr cond, node_ptr ctx, node_ptr c1, node_ptr c2,
                     int mode) {
    // A synchronisation without a condition stays without one.
    if (cond == nullptr) return nullptr;
    if (node_get_type(cond) == CONS) {
      // For processes p and q inside m, the pair (x . y) becomes m.p.x = m.q.y. After this the
      // condition is a plain expression and no longer a CONS.
      ExprMgr* em = static_cast<ExprMgr*>(VamorEnv_get_value(env(), ENV_EXPR_MANAGER));
      return ExprMgr_equal(em, sub(st, def_hash, car(cond), c1, mode), sub(st, def_hash, cdr(cond), c2, mode), st);
    }
    return sub(st, def_hash, cond, ctx, mode);
  }
};

// Rebuilds a SYNC or WEAK with the full names of both processes and with its condition and guards
// already flattened, so the result no longer depends on the context. In context m, process p
// becomes m.p.
node_ptr FlattenerKorlix::flatten(SymbTable_ptr st, hash_ptr def_hash, node_ptr e, node_ptr ctx, int mode) {
  // This test must come before the LineScope, which reads the line number from the node.
  if (e == nullptr) return nullptr;
  VamorEnv* env = this->env();
  LineScope line(e);
  switch (node_get_type(e)) {
    case SYNC: {
      node_ptr c1 = ctx_join(env, ctx, korlix_expr_sync_get_process1(e));
      node_ptr c2 = ctx_join(env, ctx, korlix_expr_sync_get_process2(e));
      node_ptr cond = condition(st, def_hash, korlix_expr_sync_get_condition(env, e), ctx, c1, c2, mode);
      // The events are passed on unchanged: they are names of enumeration values, not variables,
      // and take no context.
      return korlix_expr_make_sync(env, c1, c2, korlix_expr_sync_get_event1(e), korlix_expr_sync_get_event2(e), cond);
    }
    case WEAK: {
      node_ptr c1 = ctx_join(env, ctx, korlix_expr_sync_get_process1(e));
      node_ptr c2 = ctx_join(env, ctx, korlix_expr_sync_get_process2(e));
      node_ptr cond = condition(st, def_hash, korlix_expr_sync_get_condition(env, e), ctx, c1, c2, mode);
      node_ptr can_do = cdr(e);
      // The CAN_DO node holds ((event1 . event2) . (guard1 . guard2)) on its left and the
      // CONDITION node on its right.
      node_ptr tuple = car(can_do);
      node_ptr x1, x2;
      {
        // The guards are flattened under the line of the CAN_DO part. The inner block ends the
        // scope before the WEAK node is made, so that node is built under the line of the whole
        // expression again.
        LineScope can_do_line(can_do);
        x1 = sub(st, def_hash, car(cdr(tuple)), c1, mode);
        x2 = sub(st, def_hash, cdr(cdr(tuple)), c2, mode);
      }
      return korlix_expr_make_weak(env, c1, c2,
                                   korlix_expr_make_can_do_tuple(env, car(car(tuple)), cdr(car(tuple)), x1, x2), cond);
    }
    case DER:
      // Unshared: a derivative is never hash-consed with another.
      return NodeMgr_new_node(nodes(env), DER, sub(st, def_hash, car(e), ctx, mode), nullptr);
    // The SYNC and WEAK cases take their own parts apart, so these kinds are not expected here as
    // whole expressions.
    case EVENTS: case CONDITION: case CAN_DO: case EVENT: case FLOW: case URGENT: case EXPLICIT_FLOW:
      ErrorMgr_report_error(errmgr(env), "This expression type of korlix cannot be flattened: %d ", node_get_type(e));
    default:
      return nullptr;
  }
}

/* --------------------------------------------------------------- dependency */

class DependencyKorlix : public DependencyBase {
 public:
  explicit DependencyKorlix(VamorEnv* env)
      : DependencyBase(env, KORLIX_DEPENDENCY_NAME, KORLIX_NODE_FIRST, KORLIX_NODE_COUNT, true) {}
  // The dependencies of a derivative are those of its operand. DER is the one kind handled;
  // another kind prints a message and ends the program with code 1.
  Set_t get_dependencies(SymbTable_ptr st, node_ptr e, node_ptr ctx, int filter, bool preserve_time, int time,
                         hash_ptr memo) override {
    // With no kind of symbol asked for, or no expression, the answer is the empty set and the memo
    // is not touched.
    if (filter == 0 || e == nullptr) return Set_make_empty();
    // The key covers the expression, context, filter and time arguments, since a change in one of
    // them can change the set. It is built from the DER node itself, so the entry is separate from
    // that of the operand.
    node_ptr key = dependency_memo_key(env(), e, ctx, filter, preserve_time, time);
    if (node_get_type(e) == DER) {
      Set_t result = DependencyBase_get_dependencies(this, st, car(e), ctx, filter, preserve_time, time, memo);
      // The memo takes its own reference; copying here as well would leave
      // one reference that nobody releases.
      dependency_memo_insert(memo, key, result);
      return result;
    }
    auto* streams = static_cast<StreamMgr*>(VamorEnv_get_value(env(), ENV_STREAM_MANAGER));
    StreamMgr_print_error(streams, "\ndependency_kor_lix_get_dependencies: Reached undefined connective (%d)\n",
                          node_get_type(e));
    ErrorMgr_exit(errmgr(env()), 1);
  }
};

/* ------------------------------------------------------------------ checker */

class CheckerKorlix : public CheckerBase {
 public:
  explicit CheckerKorlix(VamorEnv* env) : CheckerBase(env, KORLIX_CHECKER_NAME, KORLIX_NODE_FIRST, KORLIX_NODE_COUNT) {}
  SymbType_ptr check_expression(node_ptr e, node_ptr ctx) override;
  bool viol_handler(int violation, node_ptr e) override;

 private:
  SymbType_ptr error() { return SymbTablePkg_get_error_type(env()); }
  SymbType_ptr boolean() { return SymbTablePkg_get_boolean_type(env()); }
  // Builds the memo and report key. An expression without a context is its own key, a form
  // viol_handler accepts as well.
  node_ptr wrap(node_ptr e, node_ptr ctx) {
    return ctx == nullptr ? e : NodeMgr_find_node(nodes(env()), CONTEXT, ctx, e);
  }
  /* CONTEXT(CONTEXT(ctx, CONTEXT(c1, c2)), part), the outer one omitted
     without a context. */
  node_ptr wrap2(node_ptr part, node_ptr ctx, node_ptr c1, node_ptr c2) {
    // Both process contexts travel inside the key because the violation handler receives a single
    // node and must print each side's type in its own context.
    node_ptr inner = NodeMgr_find_node(nodes(env()), CONTEXT, c1, c2);
    if (ctx != nullptr) inner = NodeMgr_find_node(nodes(env()), CONTEXT, ctx, inner);
    return NodeMgr_find_node(nodes(env()), CONTEXT, inner, part);
  }
  SymbType_ptr type_of(node_ptr e, node_ptr ctx) { return operand_type(e, ctx); }
  /* Violation 4 when every type is boolean, an enumeration or integer,
     else 3; the result when it is an error, otherwise `warning`. */
  SymbType_ptr violate(node_ptr key, std::initializer_list<SymbType_ptr> types, SymbType_ptr warning) {
    // For example, two enumerations and an integer count as backward compatible and may be let
    // through by an option, whereas a boolean with a real is a plain type error.
    bool all = true;
    for (SymbType_ptr t : types) all = all && SymbType_is_boolean_enum_or_integer(t);
    return viol_handler(all ? TYPE_VIOLATION_TYPE_BACKWARD_COMPATIBLE : TYPE_VIOLATION_TYPE_ERROR, key) ? error()
                                                                                                         : warning;
  }
  // Checks that the process exists and has the event; returns the event's type, or the error type
  // once a message has been printed.
  SymbType_ptr check_event(node_ptr sync, node_ptr process, node_ptr event, node_ptr ctx);
  SymbType_ptr check_condition(node_ptr n, node_ptr ctx);
  SymbType_ptr rule(node_ptr e, node_ptr ctx, node_ptr key);
};

// Types each pair of expression and context once. The memo also keeps messages from repeating: a
// second request for a faulty expression returns the stored error type without running the rule
// again.
SymbType_ptr CheckerKorlix::check_expression(node_ptr e, node_ptr ctx) {
  TypeChecker_ptr tc = type_checker();
  node_ptr key = wrap(e, ctx);
  if (SymbType_ptr known = TypeChecker_lookup_memoized_type(tc, key)) return known;
  return TypeChecker_memoize_type(tc, key, rule(e, ctx, key));
}

/* True when some symbol of the table is declared inside the instance
   `name` (its name has `name` as a prefix). */
static bool has_symbols_inside(SymbTable_ptr st, node_ptr name) {
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(st, iter, KIND_MASK_ALL) {
    // Walks from the full name towards its root. For the symbol p.q.x and the instance p, the
    // first prefix p.q does not match and the next one, p, does. Names are compared by address,
    // which relies on equal names sharing one node.
    for (node_ptr n = SymbTable_iter_get_symbol(st, &iter); n != nullptr && node_get_type(n) == DOT; n = car(n))
      if (car(n) == name) return true;
  }
  return false;
}

SymbType_ptr CheckerKorlix::check_event(node_ptr sync, node_ptr process, node_ptr event, node_ptr ctx) {
  VamorEnv* env = this->env();
  SymbTable_ptr st = symb_table();
  node_ptr instance = ctx_join(env, ctx, process);
  // A process with events is recognised by its variable EVENT: process p in context m needs
  // m.p.EVENT to be declared as a variable.
  node_ptr var = ctx_join(env, instance, node_env_find_atom(env, "EVENT"));
  auto* streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
  MasterPrinter_ptr wff = MasterPrinter_get_wff(env);
  // A name that is no process with events is told as such at the
  // synchronisation's line (it was only "illegal type of SYNC").
  if (!SymbTable_is_symbol_var(st, var)) {
    // Three cases are told apart: the name is declared as some other symbol, it is only a prefix
    // of declared symbols, or it is not known at all.
    TypeChecker_print_error_message(type_checker(), sync, true);
    if (SymbTable_is_symbol_declared(st, instance))
      StreamMgr_nprint_error(streams, wff, "'%N' is not a process\n", instance);
    else if (has_symbols_inside(st, instance))
      StreamMgr_nprint_error(streams, wff, "'%N' is not a process (an instance within a process)\n", instance);
    else
      StreamMgr_nprint_error(streams, wff, "unknown process '%N'\n", instance);
    // The error is stored under the name of the EVENT variable, not under the event or the
    // synchronisation, whose own results are stored by their callers.
    return TypeChecker_memoize_type(type_checker(), var, error());
  }
  // The event is typed in the surrounding context, not in that of the process. Whether it belongs
  // to the process is decided separately, by the search below.
  SymbType_ptr t = type_of(event, ctx);
  if (SymbType_is_error(t)) return t;  // reported where the event is typed
  SymbType_ptr vt = SymbTable_get_var_type(st, var);
  if (SymbType_is_pure_symbolic_enum(vt)) {
    MasterNormalizer_ptr normalizer = MasterNormalizer_get(env);
    // Values are compared by address, so both the event and each listed value are normalised first
    // to bring equal names to the same node. A variable that is not a purely symbolic enumeration
    // skips the search and ends in the report below.
    node_ptr e = MasterNormalizer_normalize_node(normalizer, event);
    for (node_ptr l = SymbType_get_enum_type_values(vt); l != nullptr; l = cdr(l))
      if (MasterNormalizer_normalize_node(normalizer, car(l)) == e) return t;
  }
  TypeChecker_print_error_message(type_checker(), sync, true);
  StreamMgr_nprint_error(streams, wff, "'%N' is not an event of process '%N'\n", event, instance);
  return TypeChecker_memoize_type(type_checker(), var, error());
}

// Gives boolean when there is no condition, the condition's own type when it is a single
// expression, and boolean for a pair whose sides can be compared. The caller decides whether a
// single expression's type is acceptable.
SymbType_ptr CheckerKorlix::check_condition(node_ptr n, node_ptr ctx) {
  node_ptr cond = korlix_expr_sync_get_condition(env(), n);
  if (cond == nullptr) return boolean();
  if (node_get_type(cond) != CONS) return type_of(cond, ctx);
  node_ptr c1 = ctx_join(env(), ctx, korlix_expr_sync_get_process1(n));
  node_ptr c2 = ctx_join(env(), ctx, korlix_expr_sync_get_process2(n));
  SymbType_ptr a = type_of(car(cond), c1);
  SymbType_ptr b = type_of(cdr(cond), c2);
  // The faulty side has already been reported, so a second message about the pair would only add
  // noise.
  if (SymbType_is_error(a) || SymbType_is_error(b)) return error();
  // The sides need a common type that can hold both; null means there is none. The kinds listed
  // are those accepted for the equality that the flattener later makes of the pair.
  SymbType_ptr g = SymbType_get_greater(a, b);
  if (g != nullptr && (SymbType_is_enum(g) || SymbType_is_word(g) || SymbType_is_wordarray(g) ||
                       SymbType_is_integer(g) || SymbType_is_real(g) || SymbType_is_continuous(g) ||
                       SymbType_is_boolean(g)))
    return boolean();
  // The report names the CONDITION part with both processes' contexts.
  node_ptr part = cdr(cdr(n));  // the CONDITION node of a SYNC or a WEAK
  // If the violation is tolerated, the pair still counts as boolean and the check goes on.
  return violate(wrap2(part, ctx, c1, c2), {a, b}, boolean());
}

// Applies the typing rule of one node kind. The caller has already looked in the memo and stores
// the result; `key` is the node with its context, as reports need it.
SymbType_ptr CheckerKorlix::rule(node_ptr e, node_ptr ctx, node_ptr key) {
  VamorEnv* env = this->env();
  switch (node_get_type(e)) {
    case SYNC: {
      // Both events and the condition are checked before the results are looked at, so one run
      // reports the mistakes in all three.
      SymbType_ptr t1 = check_event(e, korlix_expr_sync_get_process1(e), korlix_expr_sync_get_event1(e), ctx);
      SymbType_ptr t2 = check_event(e, korlix_expr_sync_get_process2(e), korlix_expr_sync_get_event2(e), ctx);
      SymbType_ptr tc = check_condition(e, ctx);
      // each error has been told where it was found
      if (SymbType_is_error(t1) || SymbType_is_error(t2) || SymbType_is_error(tc)) return error();
      if (SymbType_is_enum(t1) && SymbType_is_enum(t2) && SymbType_is_boolean(tc)) return boolean();
      return violate(key, {t1, t2, tc}, boolean());
    }
    case WEAK: {
      node_ptr can_do = cdr(e);
      node_ptr tuple = car(can_do);
      node_ptr p1 = korlix_expr_sync_get_process1(e);
      node_ptr p2 = korlix_expr_sync_get_process2(e);
      node_ptr c1 = ctx_join(env, ctx, p1);
      node_ptr c2 = ctx_join(env, ctx, p2);
      SymbType_ptr tb = check_event(e, p1, car(car(tuple)), ctx);
      SymbType_ptr td = check_event(e, p2, cdr(car(tuple)), ctx);
      SymbType_ptr tf = type_of(car(cdr(tuple)), c1);
      SymbType_ptr th = type_of(cdr(cdr(tuple)), c2);
      SymbType_ptr tcd;
      // The type of the CAN_DO part is stored under this plain key, while its report uses the
      // longer key with both process contexts.
      node_ptr can_do_key = wrap(can_do, ctx);
      // Events must be enumerations and guards boolean. An operand already in error gives the
      // error type with no further message.
      if (SymbType_is_error(tb) || SymbType_is_error(td) || SymbType_is_error(tf) || SymbType_is_error(th))
        tcd = error();
      else if (SymbType_is_boolean(tf) && SymbType_is_boolean(th) && SymbType_is_enum(tb) && SymbType_is_enum(td))
        tcd = boolean();
      else
        tcd = violate(wrap2(can_do, ctx, c1, c2), {tf, th, td, tb}, boolean());
      TypeChecker_memoize_type(type_checker(), can_do_key, tcd);
      SymbType_ptr tc = check_condition(e, ctx);
      if (SymbType_is_error(tcd) || SymbType_is_error(tc)) return error();
      // The CAN_DO part is boolean or in error by now, so what can still fail here is a single
      // condition that is not boolean.
      if (SymbType_is_boolean(tcd) && SymbType_is_boolean(tc)) return boolean();
      return violate(key, {tcd, tc}, boolean());
    }
    case FLOW: case URGENT: case EXPLICIT_FLOW: {
      // These constraints are typed without a context, whatever `ctx` is. The report below
      // therefore uses the bare node as its key, and the handler prints the operand without a
      // context too.
      SymbType_ptr t = type_of(car(e), nullptr);
      if (SymbType_is_error(t)) return error();
      if (SymbType_is_boolean(t) || SymbType_is_statement(t)) return t;
      // A tolerated violation hands back the operand's own type: an integer constraint accepted
      // for backward compatibility stays integer and does not turn into boolean.
      return violate(e, {t}, t);
    }
    case DER: {
      SymbType_ptr t = type_of(car(e), ctx);
      if (SymbType_is_error(t)) return error();
      if (SymbType_is_continuous(t)) return SymbTablePkg_get_continuous_type(env);
      // Reported as a plain type error, so the backward_compatibility option cannot relax it: the
      // operand of a derivative must be continuous.
      return viol_handler(TYPE_VIOLATION_TYPE_ERROR, key) ? error() : SymbTablePkg_get_continuous_type(env);
    }
    default:
      // Parts such as CONDITION and CAN_DO have no rule of their own and end here if typed
      // directly; the SYNC and WEAK rules check them in place.
      ErrorMgr_internal_error(errmgr(env), "%s: not supported type", "checker_korlix_check_expr");
  }
}

// Prints the report for a violation and returns true when it counts as an error, false when it is
// a warning or is suppressed. The callers turn true into the error type.
bool CheckerKorlix::viol_handler(int violation, node_ptr key) {
  VamorEnv* env = this->env();
  // Unwrap the contexts of the report.
  node_ptr ctx = nullptr, c1 = nullptr, c2 = nullptr, e = key;
  // Undoes wrap and wrap2. CONTEXT(CONTEXT(m, CONTEXT(m.p, m.q)), part) gives ctx = m, c1 = m.p
  // and c2 = m.q. With the outer context omitted, the head is CONTEXT(p, q) and ctx stays null.
  if (node_get_type(key) == CONTEXT) {
    e = cdr(key);
    node_ptr head = car(key);
    if (head != nullptr && node_get_type(head) == CONTEXT) {
      if (car(head) != nullptr && node_get_type(car(head)) == CONTEXT) {
        c1 = car(car(head));
        c2 = cdr(car(head));
      } else if (cdr(head) != nullptr && node_get_type(cdr(head)) == CONTEXT) {
        ctx = car(head);
        c1 = car(cdr(head));
        c2 = cdr(cdr(head));
      } else {
        c1 = car(head);
        c2 = cdr(head);
      }
    } else {
      // The key came from wrap: a single context and no process contexts.
      ctx = head;
    }
  }
  auto* opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  // An option that is not registered counts as off, so without backward_compatibility such
  // violations are errors.
  auto bool_opt = [&](const char* name) {
    return OptsHandler_is_option_registered(opts, name) && OptsHandler_get_bool_option_value(opts, name);
  };
  bool is_error = true;
  if (violation == TYPE_VIOLATION_TYPE_WARNING) is_error = false;
  else if (violation == TYPE_VIOLATION_TYPE_BACKWARD_COMPATIBLE) is_error = !bool_opt("backward_compatibility");
  // A tolerated violation is silent unless warnings are on, and typing continues. Errors are
  // printed whatever this option says.
  if (!is_error && !bool_opt("type_checking_warning_on")) return false;

  TypeChecker_print_error_message(type_checker(), e, is_error);
  if (violation < TYPE_VIOLATION_TYPE_ERROR || violation > TYPE_VIOLATION_TYPE_WARNING)
    UTILS_UNREACHABLE_IN("KorlixCompileWalkers", "checker_korlix_viol_handler");
  auto* streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
  FILE* err = StreamMgr_get_error_stream(streams);
  StreamMgr_print_error(streams, is_error ? "illegal " : "potentially incorrect ");
  // Prints the type of one part. The context passed must be the one used when the part was
  // checked, otherwise its names would be resolved differently.
  auto type = [&](node_ptr part, node_ptr in_ctx) { check_base_print_type(this, err, part, in_ctx); };
  const int kind = node_get_type(e);
  switch (kind) {
    case SYNC: case WEAK: {
      if (kind == SYNC) {
        StreamMgr_print_error(streams, "type of SYNC synchronization.\nFirst event type : ");
        type(korlix_expr_sync_get_event1(e), ctx);
        StreamMgr_print_error(streams, "\nSecond event type : ");
        type(korlix_expr_sync_get_event2(e), ctx);
      } else {
        node_ptr tuple = car(cdr(e));
        StreamMgr_print_error(streams, "type of WEAK syncrhonization\nFirst event type : ");
        type(car(car(tuple)), ctx);
        StreamMgr_print_error(streams, "\nSecond event type : ");
        type(cdr(car(tuple)), ctx);
        StreamMgr_print_error(streams, "\nFirst guard : ");
        // The key of a whole WEAK carries just the surrounding context, so the process contexts
        // are joined again here. The CAN_DO report finds them in its key.
        type(car(cdr(tuple)), ctx_join(env, ctx, korlix_expr_sync_get_process1(e)));
        StreamMgr_print_error(streams, "\nSecond guard : ");
        type(cdr(cdr(tuple)), ctx_join(env, ctx, korlix_expr_sync_get_process2(e)));
      }
      // A pair is left out because a mismatch between its sides has its own CONDITION report; its
      // type is boolean or an error by the time the synchronisation is judged.
      if (node_ptr cond = korlix_expr_sync_get_condition(env, e); cond != nullptr && node_get_type(cond) != CONS) {
        StreamMgr_print_error(streams, "\nCondition type: ");
        type(cond, ctx);
      }
      StreamMgr_print_error(streams, "\n");
      break;
    }
    case CONDITION: {
      StreamMgr_print_error(streams, "type of CONDITION expression: \n");
      node_ptr cond = car(e);
      if (cond != nullptr && node_get_type(cond) == CONS) {
        StreamMgr_print_error(streams, "Left condition: ");
        // Each side of a pair is typed in its own process, as check_condition did.
        type(car(cond), c1);
        StreamMgr_print_error(streams, "\nRight condition: ");
        type(cdr(cond), c2);
      } else {
        type(cond, ctx);
      }
      StreamMgr_print_error(streams, "\n");
      break;
    }
    case CAN_DO: {
      node_ptr tuple = car(e);
      StreamMgr_print_error(streams, "type of CAN_DO expression: \nFirst event type : ");
      // Events use the surrounding context and guards that of their process, matching the WEAK
      // rule.
      type(car(car(tuple)), ctx);
      StreamMgr_print_error(streams, "\nSecond event type : ");
      type(cdr(car(tuple)), ctx);
      StreamMgr_print_error(streams, "\nFirst guard : ");
      type(car(cdr(tuple)), c1);
      StreamMgr_print_error(streams, "\nSecond guard : ");
      type(cdr(cdr(tuple)), c2);
      StreamMgr_print_error(streams, "\n");
      break;
    }
    case DER:
      StreamMgr_print_error(streams, "operand type of: der\" : ");
      type(car(e), ctx);
      StreamMgr_print_error(streams, "\n");
      break;
    case FLOW: case URGENT: case EXPLICIT_FLOW:
      StreamMgr_print_error(streams, "type of %s constraint: ", kind == FLOW ? "FLOW" : kind == URGENT ? "URGENT"
                                                                                                     : "EXPLICIT_FLOW");
      // No context, as in the rule for these constraints.
      type(car(e), nullptr);
      StreamMgr_print_error(streams, "\n");
      break;
    default:
      StreamMgr_print_error(streams, "\n");
      break;
  }
  // A printed warning returns false, so the caller keeps the expression's normal type.
  return is_error;
}

}  // namespace

// The three walkers are allocated here and registered by KorlixCompile_init; KorlixCompile_quit
// unregisters them by name and destroys them.
NodeWalker* FlattenerKorlix_create(VamorEnv* env) { return new FlattenerKorlix(env); }
NodeWalker* DependencyKorlix_create(VamorEnv* env) { return new DependencyKorlix(env); }
NodeWalker* CheckerKorlix_create(VamorEnv* env) { return new CheckerKorlix(env); }
