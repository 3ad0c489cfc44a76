// The type rules of the PSL operators of PSLSPEC properties and their
// violation messages; the Boolean and arithmetic leaves are core nodes,
// typed by the core checker through the type checker.
#include <cstdio>

#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/type_checking/checkers/checkersInt.h"
#include "core/node/printers/printers.h"
#include "core/parser/psl/pslNode.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/symb_services.h"

namespace {

const char* const SOURCE = "core/compile/type_checking/checkers/CheckerPsl";

// The repetition names "[*", "[=", "[->" and "[+" stay open on purpose: the handler prints the
// count and the closing bracket after them. The select and brace concatenation operators are named
// in the handler, not here. An unlisted code is printed to standard output before the internal
// failure.
const char* psl_operator_name(int op) {
  switch (op) {
    case 1002: return ";";
    case 1003: return ":";
    case 1007: return "forall";
    case 1008: return "inf";
    case 1011: return "|->";
    case 1013: return "|=>";
    case 1014: return "always";
    case 1015: return "never";
    case 1016: return "eventually!";
    case 1017: return "within!";
    case 1018: return "within";
    case 1019: return "within!_";
    case 1020: return "within_";
    case 1021: return "whilenot!";
    case 1022: return "whilenot";
    case 1023: return "whilenot!_";
    case 1024: return "whilenot_";
    case 1025: return "next_event_a!";
    case 1026: return "next_event_a";
    case 1027: return "next_event_e!";
    case 1028: return "next_event_e";
    case 1029: return "next_event!";
    case 1030: return "next_event";
    case 1031: return "next_a!";
    case 1032: return "next_e!";
    case 1033: return "next_a";
    case 1034: return "next_e";
    case 1035: return "next!";
    case 1036: return "next";
    case 1037: return "before!";
    case 1038: return "before";
    case 1039: return "before!_";
    case 1040: return "before_";
    case 1041: return "until!";
    case 1042: return "until";
    case 1043: return "until!_";
    case 1044: return "until_";
    case 1045: return "abort";
    case 1046: return "X!";
    case 1047: return "X";
    case 1048: return "W";
    case 1049: return "||";
    case 1050: return "&&";
    case 1051: return "or";
    case 1052: return "^";
    case 1053: return "[*";
    case 1054: return "[=";
    case 1055: return "[->";
    case 1056: return "[+";
    case 1057: return "~";
    case 1058: return "==";
    case 1060: return "ITE";
    case OR: return "|";
    case AND: return "&";
    default:
      printf("\n%d\n", op);
      UTILS_UNREACHABLE_IN(SOURCE, "psl_print_operator");
  }
}

// Operators with one operand on the left and one on the right. The ranges depend on the numbering
// of the codes: 1046 and 1047 are left out between 1045 and 1048 because they belong to the next
// family. Both rule and viol_handler use this test, so a change here alters typing and message
// together.
bool is_two_operand(int op) {
  return op == PSL_SERE_CONCAT || op == PSL_SERE_FUSION || (op >= 1021 && op <= 1024) ||
         (op >= 1037 && op <= 1045) || (op >= 1048 && op <= 1052) || op == 1057 || op == 1058;
}

// Operators whose right side, if present, holds an optional count and an optional condition;
// next_rule types them and the handler unpacks them the same way.
bool is_next_family(int op) { return (op >= 1025 && op <= 1036) || op == 1046 || op == 1047; }

// Types one PSL node at a time. check_expression handles the memo and the range of operators, rule
// and its two helpers compute the type, and viol_handler words the complaints. The class adds no
// data of its own; results live in the type checker.
class CheckerPsl : public CheckerBase {
 public:
  explicit CheckerPsl(VamorEnv* env) : CheckerBase(env, "PSL Type Checker", 1000, 62) {}
  SymbType_ptr check_expression(node_ptr expression, node_ptr context) override;
  bool viol_handler(int violation, node_ptr expression) override;

 private:
  // In all three rules e is the bare node used to reach the operands, while key is the same node
  // with its context attached. Violations must be reported with key, because viol_handler takes
  // the context from it to print operand types.
  SymbType_ptr rule(node_ptr e, node_ptr ctx, node_ptr key);
  SymbType_ptr next_rule(node_ptr e, node_ptr ctx, node_ptr key);
  SymbType_ptr replicated_rule(node_ptr e, node_ptr ctx, node_ptr key);
  bool is_bool(SymbType_ptr t) const { return SymbType_is_boolean(t); }
  // Being noreturn, it lets the default case of rule end without a return value.
  [[noreturn]] void not_supported() {
    ErrorMgr_internal_error(static_cast<ErrorMgr*>(VamorEnv_get_value(env(), ENV_ERROR_MANAGER)),
                            "checker_psl_check_expr: not supported type");
  }
};

SymbType_ptr CheckerPsl::check_expression(node_ptr e, node_ptr ctx) {
  TypeChecker_ptr tc = type_checker();
  NodeMgr_ptr nm = static_cast<NodeMgr_ptr>(VamorEnv_get_value(env(), ENV_NODE_MGR));
  // The context is part of the key, so one expression used in two contexts gets two memo entries.
  // Without a context the node is its own key.
  node_ptr key = ctx == nullptr ? e : psl_node_make_context(nm, psl_node_context_to_main_context(env(), ctx), e);
  SymbType_ptr memo = TypeChecker_lookup_memoized_type(tc, key);
  if (memo != nullptr) return memo;
  const int op = psl_node_get_op(e);
  if (op < 1001 || op > 1061) not_supported();
  // Error types are stored like any other result, so a later lookup that finds one returns it
  // without running the rule, and its report, again.
  return TypeChecker_memoize_type(tc, key, rule(e, ctx, key));
}

SymbType_ptr CheckerPsl::rule(node_ptr e, node_ptr ctx, node_ptr key) {
  CheckerKit k(this);
  const int op = psl_node_get_op(e);
  auto ty = [&](node_ptr x) { return operand_type(x, ctx); };
  // Ignores the handler's verdict and gives the error type in any case, unlike report43, whose
  // callers continue when the violation is not an error.
  auto fail = [&](int violation) {
    viol_handler(violation, key);
    return k.error();
  };
  if (is_two_operand(op)) {
    // Both operands are typed before either is tested, so problems in both are reported in one
    // pass. An operand that is already an error passes the error on without a further message for
    // this node.
    SymbType_ptr a = ty(psl_node_get_left(e)), b = ty(psl_node_get_right(e));
    if (SymbType_is_error(a) || SymbType_is_error(b)) return k.error();
    if (is_bool(a) && is_bool(b)) return k.boolean();
    // For a boolean and an integer operand, report43 raises the backward compatible violation. If
    // the verdict is not an error, the node still counts as boolean.
    return k.report43(key, a, b) ? k.error() : k.boolean();
  }
  if (is_next_family(op)) return next_rule(e, ctx, key);
  switch (op) {
    case PSL_SERE_BRACED:
    case PSL_SERE_COMPOUND: {
      SymbType_ptr a = ty(psl_node_get_left(e));
      // Braces pass on the type of their content, so an accepted non-boolean type stays as it is
      // here and does not become boolean.
      if (SymbType_is_error(a) || is_bool(a)) return a;
      return k.report43(key, a) ? k.error() : a;
    }
    case PSL_SERE_REPEATED: {
      // The count is on the right. The left node carries the repetition operator and has the
      // repeated sere as its own left child. Count and sere may each be absent, and a null type
      // then stands for the missing one.
      node_ptr count = psl_node_get_right(e);
      node_ptr rep = psl_node_get_left(e);
      node_ptr sere = rep != nullptr ? psl_node_get_left(rep) : nullptr;
      SymbType_ptr tc = count != nullptr ? ty(count) : nullptr;
      SymbType_ptr ts = sere != nullptr ? ty(sere) : nullptr;
      if ((tc != nullptr && SymbType_is_error(tc)) || (ts != nullptr && SymbType_is_error(ts)))
        return k.error();
      if (tc != nullptr && tc != k.integer() && tc != k.boolean()) {
        if (viol_handler(TYPE_VIOLATION_TYPE_ERROR, key)) return k.error();
      }
      return k.boolean();
    }
    case PSL_BRACE_CONCATENATION: {
      node_ptr right = psl_node_get_right(e);
      if (right != nullptr) {
        SymbType_ptr r = ty(right);
        if (SymbType_is_error(r)) return r;
        if (!is_bool(r) && k.report43(key, r)) return k.error();
      }
      // The left side is a linked list: each cell has an element on its left and the next cell on
      // its right. The first element that is an error or not boolean decides the result at once.
      for (node_ptr l = psl_node_get_left(e); l != nullptr; l = psl_node_get_right(l)) {
        SymbType_ptr t = ty(psl_node_get_left(l));
        if (SymbType_is_error(t)) return t;
        if (!is_bool(t)) return k.report43(key, t) ? k.error() : k.boolean();
      }
      return k.boolean();
    }
    case PSL_REPLICATED:
      return replicated_rule(e, ctx, key);
    case PSL_INFINITY:
    case PSL_RANGE:
      // The bounds are not examined here. next_rule does that for its own counts and recognises a
      // range by this integer set type.
      return SymbTablePkg_get_integer_set_type(env());
    case PSL_SUFFIX_IMPL:
    case PSL_SUFFIX_IMPL_NEXT: {
      // Both operands of the implication are children of the left node, not of the node itself.
      node_ptr left = psl_node_get_left(e);
      SymbType_ptr a = ty(psl_node_get_left(left)), b = ty(psl_node_get_right(left));
      if (SymbType_is_error(a) || SymbType_is_error(b)) return k.error();
      if (is_bool(a) && is_bool(b)) return k.boolean();
      return k.report43(key, a, b) ? k.error() : k.boolean();
    }
    case PSL_ALWAYS:
    case PSL_NEVER:
    case PSL_EVENTUALLY_S: {
      SymbType_ptr a = ty(psl_node_get_left(e));
      if (SymbType_is_error(a)) return a;
      if (is_bool(a)) return k.boolean();
      return k.report43(key, a) ? k.error() : k.boolean();
    }
    case PSL_WITHIN_S: case PSL_WITHIN: case PSL_WITHIN_S_INCL: case PSL_WITHIN_INCL: {
      // The first two operands are paired below the left node and the third is the right child,
      // which is also the order the message prints them in.
      node_ptr left = psl_node_get_left(e);
      SymbType_ptr a = ty(psl_node_get_left(left)), b = ty(psl_node_get_right(left)),
                   c = ty(psl_node_get_right(e));
      if (SymbType_is_error(a) || SymbType_is_error(b) || SymbType_is_error(c)) return k.error();
      if (is_bool(a) && is_bool(b) && is_bool(c)) return k.boolean();
      return k.report43(key, a, b, c) ? k.error() : k.boolean();
    }
    case PSL_CONDITIONAL: {
      SymbType_ptr c = ty(psl_node_get_ite_cond(e));
      SymbType_ptr t = ty(psl_node_get_ite_then(e));
      SymbType_ptr f = ty(psl_node_get_ite_else(e));
      if (SymbType_is_error(c) || SymbType_is_error(t) || SymbType_is_error(f)) return k.error();
      // A condition that is not boolean but was accepted does not stop the rule; the branches are
      // still merged.
      if (!is_bool(c) && k.report43(key, c)) return k.error();
      SymbType_ptr v = t, r = f;
      // If one branch is a set, the other is lifted to its minimal set type so that the two can
      // merge. The tests are crossed: f decides about t, and t about f. With an integer t and a
      // set f, only t is lifted.
      if (SymbType_is_set(f)) v = SymbType_get_minimal_set_type(t);
      if (SymbType_is_set(t)) r = SymbType_get_minimal_set_type(f);
      if (v != nullptr && r != nullptr) {
        SymbType_ptr m = SymbType_get_merged_type(v, r);
        if (m != nullptr) return m;
      }
      // Reached when lifting or merging gave null. If the violation is not an error, the type of
      // the "then" branch becomes the result.
      return k.report43(key, t, f) ? k.error() : t;
    }
    case PSL_SELECT: {
      SymbTable_ptr st = symb_table();
      node_ptr range = psl_node_get_right(e);
      SymbType_ptr w = ty(psl_node_get_left(e));
      if (SymbType_is_error(w)) return w;
      // The bounds are flattened in the context, so any expression that reduces to a NUMBER is
      // accepted, not just a literal. Anything else is reported as a missing constant.
      node_ptr hi = Compile_FlattenToNumber(st, car(range), ctx);
      node_ptr lo = Compile_FlattenToNumber(st, cdr(range), ctx);
      if (hi == nullptr || lo == nullptr || node_get_type(hi) != NUMBER || node_get_type(lo) != NUMBER)
        return fail(TYPE_VIOLATION_CONSTANT_EXPECTED);
      const int h = NODE_TO_INT(car(hi)), l = NODE_TO_INT(car(lo));
      // Not a word or out of range: an error, reported as a type error.
      if (!SymbType_is_word(w) || !(0 <= l && l <= h && h < SymbType_get_word_width(w)))
        return fail(TYPE_VIOLATION_TYPE_ERROR);
      // Both ends are included. On a word of width 8, bits 5 down to 2 pass the test 0 <= 2 <= 5 <
      // 8 and give width 4, while a high bit of 8 fails because 8 < 8 is false. The result is an
      // unsigned word whatever kind of word was selected from.
      return SymbTablePkg_get_unsigned_word_type(env(), h - l + 1);
    }
    default:
      not_supported();
  }
}

// Types the operand and, where present, the count and the condition, then checks that the count is
// a literal of the right shape and size. A wrong type and a bad count value end in the same
// violation code path, and an accepted violation leaves the result boolean.
SymbType_ptr CheckerPsl::next_rule(node_ptr e, node_ptr ctx, node_ptr key) {
  CheckerKit k(this);
  const int op = psl_node_get_op(e);
  node_ptr right = psl_node_get_right(e);
  // A plain operator such as X may have no right node at all, so count and condition both depend
  // on it being there.
  node_ptr count = right != nullptr ? psl_node_get_left(right) : nullptr;
  node_ptr cond = right != nullptr ? psl_node_get_right(right) : nullptr;
  SymbType_ptr a = operand_type(psl_node_get_left(e), ctx);
  SymbType_ptr tc = count != nullptr ? operand_type(count, ctx) : nullptr;
  SymbType_ptr tb = cond != nullptr ? operand_type(cond, ctx) : nullptr;
  for (SymbType_ptr t : {a, tc, tb})
    if (t != nullptr && SymbType_is_error(t)) return k.error();
  bool ok = is_bool(a) && (tb == nullptr || is_bool(tb));
  if (ok && tc != nullptr) {
    // Going by psl_operator_name, these are the _a and _e forms, which need a range; the rest of
    // the family takes a single number.
    const bool ranged = (op >= 1025 && op <= 1028) || (op >= 1031 && op <= 1034);
    if (ranged) {
      // The next_event forms count from 1 and the next forms from 0. A range 0:3 is thus refused
      // for next_event_a! (1025) but accepted for next_a! (1031).
      const int least = op <= 1028 ? 1 : 0;
      node_ptr lower = psl_node_get_left(count), upper = psl_node_get_right(count);
      // The order of the tests matters: the bounds are read as numbers only after both are known
      // to be finite NUMBER nodes. Equal bounds such as 2:2 are allowed.
      ok = SymbType_get_tag(tc) == SYMB_TYPE_SET_INT && psl_node_get_op(count) == PSL_RANGE &&
           !psl_node_is_infinite(upper) && node_get_type(lower) == NUMBER &&
           node_get_type(upper) == NUMBER && psl_node_number_get_value(lower) >= least &&
           psl_node_number_get_value(upper) >= psl_node_number_get_value(lower);
    } else {
      // next_event! and next_event need at least 1; next!, next, X! and X also accept 0. The count
      // has to be a NUMBER node itself, as nothing is flattened here.
      const int least = (op == 1029 || op == 1030) ? 1 : 0;
      ok = (SymbType_is_integer(tc) || SymbType_is_pure_int_enum(tc) || is_bool(tc)) &&
           node_get_type(count) == NUMBER && psl_node_number_get_value(count) >= least;
    }
  }
  if (ok) return k.boolean();
  // The violation depends on the types alone, not on what failed. A count of 0 for next_event!
  // with a boolean operand has acceptable types, so it is reported as backward compatible.
  bool all = true;
  for (SymbType_ptr t : {a, tc, tb})
    if (t != nullptr && !SymbType_is_boolean_enum_or_integer(t)) all = false;
  const int violation = all ? TYPE_VIOLATION_TYPE_BACKWARD_COMPATIBLE : TYPE_VIOLATION_TYPE_ERROR;
  return viol_handler(violation, key) ? k.error() : k.boolean();
}

// Types the property once per value of the replicated identifier, binding the identifier to that
// value as a temporary define. The result is boolean unless some round gives an error, which ends
// the loop. With an empty value list the property is not typed at all and the result is boolean.
SymbType_ptr CheckerPsl::replicated_rule(node_ptr e, node_ptr ctx, node_ptr key) {
  CheckerKit k(this);
  SymbTable_ptr st = symb_table();
  TypeChecker_ptr tc = type_checker();
  node_ptr rep = psl_node_get_replicator(e);
  node_ptr property = psl_node_get_replicated_property(e);
  node_ptr id = psl_node_get_replicator_id(rep);
  ResolvedSymbol rs = SymbTable_resolve_symbol(st, id, ctx);
  node_ptr name = ResolvedSymbol_get_resolved_name(&rs);
  node_ptr value_set = psl_node_get_replicator_value_set(rep);
  node_ptr values = psl_node_get_replicator_normalized_value_set(env(), rep);
  // A value set other than the boolean type is first checked as a temporary enum type. That type
  // belongs to this function and is destroyed before the outcome is tested, so neither path leaks
  // it.
  if (!psl_node_is_boolean_type(value_set)) {
    SymbType_ptr set_type = SymbType_create(env(), SYMB_TYPE_ENUM, values);
    const bool wellformed = TypeChecker_is_type_wellformed(tc, set_type, name);
    SymbType_destroy(set_type);
    if (!wellformed) return k.error();
  }
  // Tells whether this call has turned memoizing off, and so whether the catch block and the end
  // of the function must turn it on again.
  bool switched_off = false;
  SymbType_ptr result = k.boolean();
  for (node_ptr l = values; l != nullptr; l = cdr(l)) {
    // Each round gets its own layer, so the define of one value can be dropped without touching
    // the rest of the symbol table.
    SymbLayer_ptr layer = SymbTable_create_layer(st, nullptr, INSERT_DEFAULT);
    SymbType_ptr t = nullptr;
    // A name that cannot be declared is already taken. The identifier itself is reported, not the
    // whole property, and the round counts as an error whatever the handler answers.
    if (!SymbLayer_can_declare_define(layer, name)) {
      viol_handler(TYPE_VIOLATION_AMBIGUOUS_IDENTIFIER, name);
      t = k.error();
    } else {
      SymbLayer_declare_define(layer, name, ctx, car(l));
      try {
        t = operand_type(property, ctx);
      } catch (...) {
        // An exception from typing the property must not leave the temporary define or the
        // disabled memo behind, so both are undone before it travels on.
        SymbTable_remove_layer(st, layer);
        if (switched_off) TypeChecker_set_memoizing(tc, true);
        throw;
      }
      // Must run while the layer still exists: the message prints the type of the property, which
      // can depend on the identifier being defined.
      if (!SymbType_is_error(t) && !is_bool(t) && k.report43(key, t)) t = k.error();
    }
    // Without this, the next round would find the name still declared and report it as ambiguous.
    SymbTable_remove_layer(st, layer);
    if (SymbType_is_error(t)) {
      result = t;
      break;
    }
    // The first value is typed with memoizing on, the later ones with it off. The memo key holds
    // only context and expression, not the bound value, so types for different values would share
    // one entry. For the values 1 and 2, only the round for 1 can store types.
    if (!switched_off) {
      TypeChecker_set_memoizing(tc, false);
      switched_off = true;
    }
  }
  if (switched_off) TypeChecker_set_memoizing(tc, true);
  return result;
}

// Messages that are whole sentences return from the switch. Type violations leave it and are
// worded by operator below, where each branch must reach the operands by the same path as the
// typing rule does.
bool CheckerPsl::viol_handler(int violation, node_ptr expression) {
  CheckerKit k(this);
  node_ptr ctx;
  node_ptr expr = CheckerKit::reported(expression, &ctx);
  bool print_it = true;
  const bool is_error = k.open_message(expr, violation, &print_it);
  if (!print_it) return is_error;
  auto type_of = [&](node_ptr x) { k.print_type(x, ctx); };
  auto op_name = [&](node_ptr x) { k.print(psl_operator_name(psl_node_get_op(x))); };
  switch (violation) {
    case TYPE_VIOLATION_AMBIGUOUS_IDENTIFIER:
      k.print("identifier '");
      k.print_node(expr);
      k.print("' is ambiguous\n");
      return is_error;
    case TYPE_VIOLATION_CONSTANT_EXPECTED:
      k.print("Expected constant expression in '");
      k.print_node(expr);
      k.print("'\n");
      return is_error;
    case TYPE_VIOLATION_TYPE_ERROR:
    case TYPE_VIOLATION_TYPE_BACKWARD_COMPATIBLE:
    case TYPE_VIOLATION_TYPE_WARNING:
      break;
    default:
      UTILS_UNREACHABLE_IN(SOURCE, "checker_psl_viol_handler");
  }
  const int op = psl_node_get_op(expr);
  node_ptr left = psl_node_get_left(expr), right = psl_node_get_right(expr);
  if (op == PSL_SERE_BRACED || op == PSL_SERE_COMPOUND) {
    k.print("sere type of {");
    k.print_node(left);
    k.print("} : ");
    type_of(left);
  } else if (op == PSL_SERE_CONCAT || op == PSL_SERE_FUSION) {
    k.print(op == PSL_SERE_CONCAT ? "operand types of sere concatenation: " : "operand types of sere fusion: ");
    type_of(left);
    k.print(" ");
    op_name(expr);
    k.print(" ");
    type_of(right);
  } else if (op == PSL_SERE_REPEATED) {
    k.print("operand types of sere repeated: ");
    // A missing sere or count is skipped. With a sere of type T and a count of type C, the
    // operator "[*" gives "T[* C ]", the bracket opened by the name being closed at the end.
    if (left != nullptr && psl_node_get_left(left) != nullptr) type_of(psl_node_get_left(left));
    if (left != nullptr) op_name(left);
    k.print(" ");
    if (right != nullptr) type_of(right);
    k.print(" ]");
  } else if (op == PSL_REPLICATED) {
    k.print("operand type of ");
    op_name(expr);
    k.print(" property: ");
    type_of(psl_node_get_replicated_property(expr));
  } else if (op == PSL_SUFFIX_IMPL || op == PSL_SUFFIX_IMPL_NEXT) {
    k.print("operand types of suffix implication: ");
    type_of(psl_node_get_left(left));
    k.print(" ");
    op_name(expr);
    k.print(" ");
    type_of(psl_node_get_right(left));
  } else if (op >= PSL_ALWAYS && op <= PSL_EVENTUALLY_S) {
    k.print("operand types of \"");
    op_name(expr);
    k.print("\" : ");
    type_of(left);
  } else if (op >= PSL_WITHIN_S && op <= PSL_WITHIN_INCL) {
    k.print("operand types of \"");
    op_name(expr);
    k.print("\" : (");
    type_of(psl_node_get_left(left));
    k.print(", ");
    type_of(psl_node_get_right(left));
    k.print(") ");
    type_of(right);
  } else if (is_two_operand(op)) {
    k.print("operand types of \"");
    op_name(expr);
    k.print("\" : ");
    type_of(left);
    k.print(" and ");
    type_of(right);
  } else if (is_next_family(op)) {
    k.print("operand types of \"");
    op_name(expr);
    k.print("\" : ");
    // Condition and count are printed before the operand and only if present: a full form reads
    // "(condition) [count] (operand)", and X without either shows just its operand.
    node_ptr count = right != nullptr ? psl_node_get_left(right) : nullptr;
    node_ptr cond = right != nullptr ? psl_node_get_right(right) : nullptr;
    if (cond != nullptr) {
      k.print(" (");
      type_of(cond);
      k.print(")");
    }
    if (count != nullptr) {
      k.print(" [");
      type_of(count);
      k.print("]");
    }
    k.print(" (");
    type_of(left);
    k.print(")");
  } else if (op == PSL_CONDITIONAL) {
    k.print("operand types of \"");
    op_name(expr);
    k.print("\" : ");
    type_of(psl_node_get_ite_cond(expr));
    k.print(" ? ");
    type_of(psl_node_get_ite_then(expr));
    k.print(" : ");
    type_of(psl_node_get_ite_else(expr));
  } else if (op == PSL_BRACE_CONCATENATION || op == PSL_SELECT) {
    k.print("operand types of \"");
    // These two names are written out here because psl_operator_name fails for codes it does not
    // list.
    k.print(op == PSL_SELECT ? "select" : "{ }");
    k.print("\" : ");
    type_of(left);
  } else {
    UTILS_UNREACHABLE_IN(SOURCE, "checker_psl_viol_handler");
  }
  // Ends the line for every branch above; none of them prints its own newline.
  k.print("\n");
  return is_error;
}

}  // namespace

// The checker is allocated with new and handed over as a raw pointer, so the receiver becomes
// responsible for deleting it.
CheckerBase_ptr CheckerPsl_create(VamorEnv* env) { return new CheckerPsl(env); }
