// Booleanisation of expressions.
//
// One recursive walk over the expression, memoised in the symbol table's
// "cbeh" memo under (context, expression, determinisation layer given,
// inside next).  Three routes meet in it:
//  - Boolean structure is rebuilt with the simplifying constructors of the
//    expression manager;
//  - word expressions become words of bits (UNSIGNED_WORD over the bit
//    list) through the word operators; two word constants are folded with
//    the word-number manager instead, so constant sub-words never turn
//    into bits unless they meet a variable;
//  - any other scalar sub-expression (enumerations, bounded integers,
//    their comparisons and arithmetic, sets) is evaluated by the BDD
//    encoder into an ADD, which is turned back into an if-then-else over
//    the encoding's bits.
#include "core/compile/compileBool.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/compile/FlatHierarchy.h"
#include "core/compile/PredicateNormaliser.h"
#include "core/compile/compileInt.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/operators/operators.h"
#include "core/node/WordNumber.h"
#include "core/node/NodePkg.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/symb_services.h"

namespace {


/* Booleanisability ----------------------------------------------------- */

constexpr intptr_t kNotBooleanizable = 1;
// Both answers are nonzero because they are stored as pointers in the memo, where a null result of
// the lookup means that the key is absent. A false answer stored as 0 would be read as a miss and
// worked out again at each visit.
constexpr intptr_t kBooleanizable = 2;

// What one booleanisability walk carries down its recursion. The memo may belong to the caller and
// outlive the walk, and neither the symbol table nor words_unbooleanizable is part of its key, so
// one memo must be used with a single table and a single setting of that flag.
struct BoolzState {
  SymbTable_ptr st;
  NodeMgr_ptr nodes;
  ErrorMgr* errmgr;
  bool words_unbooleanizable;
  hash_ptr memo;
};

// Lists the types that are refused and accepts what remains, such as Booleans, enumerations and
// bounded integers. A new type without a finite encoding has to be added to the first test, or it
// would pass as booleanisable. Words are refused only on request.
bool var_type_booleanizable(SymbType_ptr t, bool words_unbooleanizable) {
  if (SymbType_is_integer(t) || SymbType_is_real(t) || SymbType_is_continuous(t) ||
      SymbType_is_string(t) || SymbType_is_intarray(t) || SymbType_is_wordarray(t))
    return false;
  if (SymbType_is_word(t)) return !words_unbooleanizable;
  return true;
}

// Answers true if nothing below expr rules out a Boolean form: names are followed to their
// variable's type, DEFINE body or actual parameter, and operators need both operands to pass. A
// null child counts as true, so unary operators and list ends need no case of their own.
bool is_booleanizable_aux(BoolzState& s, node_ptr expr, node_ptr context) {
  if (expr == nullptr) return true;
  // Keyed as the type checker's memo: an expression without a context by
  // itself (no key node that would outlive the walk in the node manager),
  // and CONTEXT(c, e) taken without one shares the key of e in context c,
  // with the same answer.
  node_ptr key = context == nullptr ? expr : NodeMgr_find_node(s.nodes, CONTEXT, context, expr);
  if (void* v = find_assoc(s.memo, key)) return reinterpret_cast<intptr_t>(v) == kBooleanizable;
  bool res;
  switch (node_get_type(expr)) {
    case CONTEXT:
      res = is_booleanizable_aux(s, cdr(expr), car(expr));
      break;
    // Constants need their own case although the answer is plain: the left child of a NUMBER is an
    // integer and that of a word constant a word number, not a node, so the default case would
    // follow them as if they were expressions.
    case FAILURE: case FALSE: case TRUE: case NUMBER: case BIT:
    case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
      res = true;
      break;
    case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case NFUNCTION:
    case WORDARRAY_TYPE: case INTARRAY_TYPE:
      res = false;
      break;
    case ATOM: case DOT: case ARRAY: {
      ResolvedSymbol rs = SymbTable_resolve_symbol(s.st, expr, context);
      node_ptr name = ResolvedSymbol_get_resolved_name(&rs);
      if (ResolvedSymbol_is_var(&rs)) {
        res = var_type_booleanizable(SymbTable_get_var_type(s.st, name), s.words_unbooleanizable);
      } else if (ResolvedSymbol_is_define(&rs)) {
        // A DEFINE body is judged in the context where the DEFINE was declared, not in the one
        // where its name was met; the same holds for actual parameters below. With the wrong
        // context the names inside would resolve to other symbols or to none.
        res = is_booleanizable_aux(s, SymbTable_get_define_body(s.st, name),
                                   SymbTable_get_define_context(s.st, name));
      } else if (ResolvedSymbol_is_parameter(&rs)) {
        res = is_booleanizable_aux(s, SymbTable_get_actual_parameter(s.st, name),
                                   SymbTable_get_actual_parameter_context(s.st, name));
      } else if (ResolvedSymbol_is_function(&rs)) {
        res = false;
      } else if (ResolvedSymbol_is_constant(&rs)) {
        // The name is already resolved, so its type is asked for without a context. Only a
        // constant of real type is turned down; one for which the checker has no type passes.
        SymbType_ptr t = TypeChecker_get_expression_type(SymbTable_get_type_checker(s.st), name,
                                                         nullptr);
        res = t == nullptr || !SymbType_is_real(t);
      } else if (node_get_type(expr) == ARRAY && ResolvedSymbol_is_undefined(&rs)) {
        /* an element chosen by a non-constant index: its operands decide */
        res = is_booleanizable_aux(s, car(expr), context) &&
              is_booleanizable_aux(s, cdr(expr), context);
      } else {
        ErrorMgr_report_error(s.errmgr, "Unexpected symbol in Compile_is_expr_booleanizable.");
      }
      break;
    }
    default:
      // The && stops at the first operand that fails, so the right one may stay unvisited and have
      // no memo entry. That is harmless: the answer for this node is settled, and a later visit to
      // the right operand works it out then.
      res = is_booleanizable_aux(s, car(expr), context) &&
            is_booleanizable_aux(s, cdr(expr), context);
  }
  insert_assoc(s.memo, key, reinterpret_cast<void*>(res ? kBooleanizable : kNotBooleanizable));
  return res;
}

/* Booleanisation -------------------------------------------------------- */

constexpr const char* kSource = "core/compile/compileBool.cpp";

// The state of one booleanisation. The managers, the encoder and the memo are borrowed, so there
// is nothing to release. The memo lives in the symbol table and outlasts the object: a later
// Booleaniser over the same table finds the results of earlier ones, which is why the layer and
// next flags are part of the key.
struct Booleaniser {
  VamorEnv* env;
  SymbTable_ptr st;
  TypeChecker_ptr tc;
  BoolEncClient* enc;
  // Found by a dynamic cast in the constructor, so the scalar route and the range check of pushed
  // assignments must test it before use.
  BddEnc* bdd_enc;  // null when a BE encoder was given
  SymbLayer_ptr det_layer;
  NodeMgr_ptr nodes;
  ExprMgr_ptr exprs;
  ErrorMgr* errmgr;
  WordNumberMgr_ptr words;
  hash_ptr memo;
  int pushed_assignments = 0;  // assignments pushed into the case being booleanised

  // Members are initialised in the order they are declared, not in the order of this list. env and
  // st must therefore stay declared before the managers and the memo, whose initialisers read
  // them.
  Booleaniser(BoolEncClient* e, SymbLayer_ptr layer)
      : env(e->environment()),
        st(BaseEnc_get_symb_table(e)),
        tc(BaseEnc_get_type_checker(e)),
        enc(e),
        bdd_enc(dynamic_cast<BddEnc*>(e)),
        det_layer(layer),
        nodes(static_cast<NodeMgr_ptr>(VamorEnv_get_value(env, ENV_NODE_MGR))),
        exprs(static_cast<ExprMgr_ptr>(VamorEnv_get_value(env, ENV_EXPR_MANAGER))),
        errmgr(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER))),
        words(static_cast<WordNumberMgr_ptr>(VamorEnv_get_value(env, ENV_WORD_NUMBER_MGR))),
        memo(SymbTable_get_cache_hash(st, "cbeh", nullptr, nullptr, nullptr, nullptr,
                                      symb_table_hash_cleaner_trigger, nullptr)) {}

  node_ptr find(int type, node_ptr l, node_ptr r) { return NodeMgr_find_node(nodes, type, l, r); }
  node_ptr number(int64_t v) { return find(NUMBER, NODE_FROM_INT(v), nullptr); }
  node_ptr truth(bool b) { return b ? ExprMgr_true(exprs) : ExprMgr_false(exprs); }
  // Signedness is held by the node kind, while the word number is the same for both kinds. A cast
  // between signed and unsigned can thus wrap the same word number in the other kind.
  node_ptr word_const(int kind, WordNumber_ptr w) { return find(kind, NODE_PTR(w), nullptr); }
  static bool is_word_const(node_ptr n) {
    return n != nullptr &&
           (node_get_type(n) == NUMBER_UNSIGNED_WORD || node_get_type(n) == NUMBER_SIGNED_WORD);
  }
  static WordNumber_ptr wn(node_ptr n) { return reinterpret_cast<WordNumber_ptr>(car(n)); }
  /* A word constant as its word of bits; a word of bits unchanged. */
  node_ptr bits(node_ptr n) { return is_word_const(n) ? node_word_from_word_number(wn(n), env) : n; }
  static int width_of(node_ptr n) {
    return is_word_const(n) ? WordNumber_get_width(wn(n)) : node_word_get_width(n);
  }
  SymbType_ptr type_of(node_ptr e, node_ptr ctx) { return TypeChecker_get_expression_type(tc, e, ctx); }
  [[noreturn]] void internal(const char* fmt, int arg = 0) { ErrorMgr_internal_error(errmgr, fmt, arg); }
  void print_node_on_error(node_ptr n) {
    StreamMgr* streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
    StreamMgr_nprint_error(streams, MasterPrinter_get_sexp(env), "%N", n);
  }

  node_ptr recur(node_ptr e, node_ptr ctx, bool in_next);
  node_ptr symbol(node_ptr e, node_ptr ctx, bool in_next);
  node_ptr assignment(node_ptr e, node_ptr ctx, bool in_next);
  node_ptr unary(node_ptr e, node_ptr ctx, bool in_next);
  node_ptr binary(node_ptr e, node_ptr ctx, bool in_next);
  node_ptr binary_words(int op, node_ptr l, node_ptr r, bool is_signed, node_ptr e, node_ptr ctx,
                        bool in_next);
  node_ptr binary_booleans(node_ptr e, node_ptr ctx, bool in_next);
  node_ptr binary_scalars(node_ptr e, node_ptr ctx, bool in_next);
  node_ptr scalar(node_ptr e, node_ptr ctx, bool in_next);
  void commit_missing_bdd_layers();
  node_ptr case_expr(node_ptr e, node_ptr ctx, bool in_next);
  node_ptr amount(node_ptr rhs, node_ptr ctx, bool in_next, bool signed_too, int& width);
  node_ptr shift(node_ptr e, node_ptr ctx, bool in_next);
  node_ptr rotate(node_ptr e, node_ptr ctx, bool in_next);
  node_ptr extend(node_ptr e, node_ptr ctx, bool in_next);
  node_ptr resize(node_ptr e, node_ptr ctx, bool in_next);
  // Reads a bit position or a width that must be constant after flattening. A word constant is
  // accepted and read as unsigned, so a bound written as the word 3 counts as 3. What does not
  // flatten to a number or a word constant is reported at e.
  int flatten_to_int(node_ptr e, node_ptr ctx) {
    node_ptr n = Compile_FlattenToNumber(st, e, ctx);
    if (n == nullptr) ErrorMgr_error_msg_with_node(errmgr, "Expected a constant number", e);
    if (node_get_type(n) == NUMBER) return NODE_TO_INT(car(n));
    if (is_word_const(n)) return static_cast<int>(WordNumber_get_unsigned_value(wn(n)));
    ErrorMgr_error_msg_with_node(errmgr, "Expected a constant number", e);
  }
};

// Every sub-expression passes through here, which gives the memo its effect. The result has one of
// three shapes: a Boolean formula, a word constant left as a constant, or a word of bits. Callers
// that handle words must allow for both word shapes, through is_word_const, bits or width_of.
node_ptr Booleaniser::recur(node_ptr e, node_ptr ctx, bool in_next) {
  if (e == nullptr) return nullptr;
  // The right child of the key packs the two flags into 0 to 3: with a determinisation layer and
  // inside next it is 2 * 1 + 1 = 3, with neither it is 0. Without the next flag, a and next(a)
  // would share one entry, as both reach the same operand node.
  node_ptr key = find(CONTEXT, ctx == nullptr ? e : find(CONTEXT, ctx, e),
                      NODE_FROM_INT(2 * (det_layer != nullptr) + (in_next ? 1 : 0)));
  if (node_ptr hit = static_cast<node_ptr>(find_assoc(memo, key))) return hit;
  node_ptr res = nullptr;
  const int type = node_get_type(e);
  switch (type) {
    // The specification node is dropped: the result is the Boolean form of its body alone. A
    // context wrapped around the body replaces ctx.
    case SPEC: case LTLSPEC: case PSLSPEC: case INVARSPEC: case COMPUTE: {
      node_ptr body = car(e);
      if (body != nullptr && node_get_type(body) == CONTEXT) res = recur(cdr(body), car(body), in_next);
      else res = recur(body, ctx, in_next);
      break;
    }
    // A FAILURE is passed through as a value, so a case without a default keeps it as its last
    // alternative. Word constants also stay as they are, which lets the operators above them fold.
    case FAILURE: case FALSE: case TRUE: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
      res = e;
      break;
    case CONTEXT:
      res = recur(cdr(e), car(e), in_next);
      break;
    case EU: case AU: case MINU: case MAXU: case CONS: case S: case U: case T: case V:
      res = find(type, recur(car(e), ctx, in_next), recur(cdr(e), ctx, in_next));
      break;
    // Only the left child is booleanised and the right one is copied as it stands. Numbers held
    // there, such as the bounds of the bounded operators, would otherwise reach the NUMBER case
    // below, which reports an error.
    case EBU: case ABU: case EX: case AX: case EF: case AF: case EG: case AG:
    case EBF: case EBG: case ABF: case ABG: case X: case G: case F: case Y: case Z: case H: case O:
      res = find(type, recur(car(e), ctx, in_next), cdr(e));
      break;
    // The NEXT node disappears and the flag carries it down to the leaves: next(a & b) becomes
    // next(a) & next(b). symbol() and the BIT case put it back on the variables, and scalar() puts
    // it back around the whole expression it hands to the encoder.
    case NEXT:
      res = recur(car(e), ctx, true);
      break;
    case BIT: {
      ResolvedSymbol rs = SymbTable_resolve_symbol(st, e, ctx);
      node_ptr name = ResolvedSymbol_get_resolved_name(&rs);
      res = in_next ? find(NEXT, name, nullptr) : name;
      break;
    }
    case ATOM: case DOT:
      res = symbol(e, ctx, in_next);
      break;
    case ARRAY: {
      ResolvedSymbol rs = SymbTable_resolve_symbol(st, e, ctx);
      if (ResolvedSymbol_is_undefined(&rs)) {
        // Flattening has already applied ctx, so the flat expression is read at the top level.
        // Passing ctx again would prefix its names a second time.
        node_ptr flat = Compile_FlattenExpr(st, e, ctx);
        res = recur(flat, nullptr, in_next);
      } else {
        res = symbol(e, ctx, in_next);
      }
      break;
    }
    case CAST_BOOL:
      res = recur(Compile_FlattenExpr(st, e, ctx), nullptr, in_next);
      break;
    case COUNT:
      res = recur(Compile_FlattenExpr(st, e, ctx), ctx, in_next);
      break;
    case UWCONST: case SWCONST:
      res = Compile_FlattenExpr(st, e, ctx);
      break;
    case EQDEF:
      res = assignment(e, ctx, in_next);
      break;
    case CASE: case IFTHENELSE:
      res = case_expr(e, ctx, in_next);
      break;
    case IMPLIES: case IFF: case OR: case XOR: case XNOR: case AND:
    case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE:
    case MOD: case PLUS: case MINUS: case TIMES: case DIVIDE: case CONCATENATION:
      res = binary(e, ctx, in_next);
      break;
    case UNION: case SETIN:
      res = scalar(e, ctx, in_next);
      break;
    case NOT: case UMINUS:
      res = unary(e, ctx, in_next);
      break;
    case LSHIFT: case RSHIFT:
      res = shift(e, ctx, in_next);
      break;
    case LROTATE: case RROTATE:
      res = rotate(e, ctx, in_next);
      break;
    case BIT_SELECTION: {
      // The operand may come back as a word constant, which the bit selection cannot take apart,
      // so it is turned into bits first. The bounds are read as constants before use; a bound that
      // varies is an error.
      node_ptr w = bits(recur(car(e), ctx, in_next));
      node_ptr range = cdr(e);
      const int hi = flatten_to_int(car(range), ctx), lo = flatten_to_int(cdr(range), ctx);
      res = node_word_bit_select(w, find(COLON, number(hi), number(lo)), env);
      break;
    }
    case CAST_WORD1: {
      node_ptr b = recur(car(e), ctx, in_next);
      // A constant truth value becomes a constant word of width 1 rather than a word of one bit,
      // so that an operator above it, say word1(TRUE) + 0ud1_1, still meets two constants and
      // folds.
      if (node_get_type(b) == TRUE) res = word_const(NUMBER_UNSIGNED_WORD, WordNumberMgr_integer_to_word_number(words, 1, 1));
      else if (node_get_type(b) == FALSE) res = word_const(NUMBER_UNSIGNED_WORD, WordNumberMgr_integer_to_word_number(words, 0, 1));
      else res = node_word_make_repeated(b, 1, env);
      break;
    }
    case CAST_SIGNED: case CAST_UNSIGNED: {
      node_ptr w = recur(car(e), ctx, in_next);
      const int from = type == CAST_SIGNED ? NUMBER_UNSIGNED_WORD : NUMBER_SIGNED_WORD;
      const int to = type == CAST_SIGNED ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD;
      // Only a constant changes, by taking the other node kind. A word of bits carries no sign, so
      // it is returned as it is; operators that depend on the sign ask the type checker about the
      // original operand.
      res = node_get_type(w) == from ? word_const(to, wn(w)) : w;
      break;
    }
    case EXTEND:
      res = extend(e, ctx, in_next);
      break;
    case WRESIZE:
      res = resize(e, ctx, in_next);
      break;
    // This case and the two error cases after it have no break. They rely on the error report
    // leaving the function, since control would otherwise run on into the next case.
    case TWODOTS:
      ErrorMgr_report_error(errmgr, "Unexpected TWODOTS node");
    case NUMBER: case WSIZEOF: case CAST_TOINT:
      ErrorMgr_report_error(errmgr, "Number can not be casted to boolean");
    case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
      ErrorMgr_report_error(errmgr, "Real constant cannot be casted to boolean");
    case NFUNCTION: {
      // No Boolean encoding gives values to an application of an
      // uninterpreted function: the user's error, at its line.
      compile_int::LineScope at(node_get_lineno(e));
      ErrorMgr_report_error_with_node(errmgr, car(e), "uninterpreted functions cannot be encoded into a Boolean model: ");
    }
    default:
      internal("expr2bexpr_recur: type = %d\n", type);
  }
  // A null result is not stored, because the lookup above could not tell it from a missing entry.
  if (res != nullptr) insert_assoc(memo, key, res);
  return res;
}

// Gives the Boolean form of a name. Parameters and DEFINEs are replaced by what they stand for, a
// Boolean variable stands for itself, and a word variable is replaced by the bits of its Boolean
// encoding, so its layer must be committed to the Boolean encoder first.
node_ptr Booleaniser::symbol(node_ptr e, node_ptr ctx, bool in_next) {
  ResolvedSymbol rs = SymbTable_resolve_symbol(st, e, ctx);
  if (ResolvedSymbol_is_error(&rs)) ResolvedSymbol_throw_error(&rs, env);
  node_ptr name = ResolvedSymbol_get_resolved_name(&rs);
  /* Parameters and DEFINE bodies are taken flattened, so they are read at
     the top level whatever the context they were met in. */
  if (ResolvedSymbol_is_parameter(&rs))
    return recur(SymbTable_get_flatten_actual_parameter(st, name), nullptr, in_next);
  if (ResolvedSymbol_is_define(&rs)) {
    node_ptr body = SymbTable_get_define_flatten_body(st, name);
    if (body == nullptr) ErrorMgr_error_undefined(errmgr, name);
    return recur(body, nullptr, in_next);
  }
  if (ResolvedSymbol_is_var(&rs)) {
    SymbType_ptr t = SymbTable_get_var_type(st, name);
    if (SymbType_is_boolean(t)) return in_next ? find(NEXT, name, nullptr) : name;
    if (SymbType_is_word(t)) {
      node_ptr w = BoolEnc_var_encoding(BoolEncClient_get_bool_enc(enc), name);
      if (w == nullptr) ErrorMgr_error_undefined(errmgr, name);
      // The next is applied to the bits, not to the word: a two-bit w with bits w1 and w0 gives
      // the word of next(w1) and next(w0). The word operators can then go on working bit by bit.
      return in_next ? node_word_apply_unary(w, NEXT, env) : w;
    }
    // Enumerations and bounded integers are meant to be caught higher up, at the comparison or set
    // that contains them, and sent to the scalar route. One that arrives here stands where a truth
    // value is needed.
    ErrorMgr_report_error(errmgr, "Unexpected non boolean variable");
  }
  print_node_on_error(e);
  ErrorMgr_report_error(errmgr, "Unexpected data structure");
}

// Booleanises var := rhs, where the left side may be the variable, its next or its initial value.
// A Boolean variable gives an equivalence directly; words and scalars go on through binary(),
// which picks the route from the types.
node_ptr Booleaniser::assignment(node_ptr e, node_ptr ctx, bool in_next) {
  node_ptr lhs = car(e), rhs = cdr(e);
  node_ptr var = lhs;
  const int lt = node_get_type(lhs);
  if (lt == NEXT || lt == SMALLINIT) var = car(lhs);
  ResolvedSymbol rs = SymbTable_resolve_symbol(st, var, ctx);
  if (!ResolvedSymbol_is_var(&rs))
    ErrorMgr_report_error(errmgr, "Unexpected data structure, variable was expected");
  node_ptr name = ResolvedSymbol_get_resolved_name(&rs);
  SymbType_ptr ltype = type_of(lhs, ctx), rtype = type_of(rhs, ctx);
  if (ltype != nullptr && rtype != nullptr && SymbType_is_boolean(ltype) &&
      (SymbType_is_boolean(rtype) || SymbType_get_tag(rtype) == SYMB_TYPE_SET_INT)) {
    // A set on the right leaves the value open, and the choice has to be expressed with variables
    // of the determinisation layer. Without that layer there is nowhere to put it, so the formula
    // is printed and the walk stops.
    if (det_layer == nullptr && !SymbType_is_boolean(rtype)) {
      StreamMgr* streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
      StreamMgr_print_error(streams, "Attempting to booleanize the formula: '");
      StreamMgr_nprint_error(streams, MasterPrinter_get_sexp(env), "%N", e);
      StreamMgr_print_error(streams, "'\n");
      internal("Unexpected non-deterministic formula: determinization layer not specified");
    }
    node_ptr v = lt == NEXT ? find(NEXT, name, nullptr) : name;
    return ExprMgr_iff(exprs, v, recur(rhs, ctx, in_next));
  }
  // The initial-value marker is stripped because recur() has no case for it and would end in an
  // internal error. A NEXT on the left is kept, since recur() turns it into the next flag for that
  // side only.
  node_ptr l2 = lt == SMALLINIT ? var : lhs;
  return binary(find(EQDEF, l2, rhs), ctx, in_next);
}

node_ptr Booleaniser::unary(node_ptr e, node_ptr ctx, bool in_next) {
  SymbType_ptr t = type_of(car(e), ctx);
  if (t == nullptr || SymbType_is_error(t)) internal("expr2bexpr_recur_unary: operand has invalid type");
  node_ptr a = recur(car(e), ctx, in_next);
  const bool is_not = node_get_type(e) == NOT;
  if (SymbType_is_word(t)) {
    if (is_word_const(a))
      return word_const(node_get_type(a), is_not ? WordNumberMgr_not(words, wn(a))
                                                  : WordNumberMgr_unary_minus(words, wn(a)));
    // Makes errors raised by the word operators point at this expression. It is set after the
    // operand was booleanised, as the recursion may set it to a node further down.
    ErrorMgr_set_current_node(errmgr, e);
    return is_not ? node_word_not(a, env) : node_word_unary_minus(a, env);
  }
  return is_not ? ExprMgr_not(exprs, a) : find(UMINUS, a, nullptr);
}

// Chooses the route for a binary operator from its operand types, testing in this order: a word on
// either side means word operators, two Booleans mean Boolean structure, and what remains is
// scalar. The word test must come first, because a Boolean beside a word is lifted to a word.
node_ptr Booleaniser::binary(node_ptr e, node_ptr ctx, bool in_next) {
  node_ptr l = car(e), r = cdr(e);
  SymbType_ptr lt = type_of(l, ctx), rt = type_of(r, ctx);
  if (lt == nullptr || rt == nullptr || SymbType_is_error(lt) || SymbType_is_error(rt))
    internal("expr2bexpr_recur_binary: operands have invalid types");
  if (SymbType_is_word(lt) || SymbType_is_word(rt)) {
    /* A Boolean operand meets a word as a word of width 1; signedness is
       the word operand's. */
    bool is_signed;
    // For a Boolean b and a signed word w, b < w becomes word1(b) < w, and the sign is read from
    // the right type. In the other cases the left operand is a word or decides by its own type.
    if (SymbType_is_boolean(lt)) {
      l = find(CAST_WORD1, l, nullptr);
      is_signed = SymbType_is_signed_word(rt);
    } else {
      is_signed = SymbType_is_signed_word(lt);
    }
    if (SymbType_is_boolean(rt)) r = find(CAST_WORD1, r, nullptr);
    return binary_words(node_get_type(e), l, r, is_signed, e, ctx, in_next);
  }
  if (SymbType_is_boolean(lt) && SymbType_is_boolean(rt)) return binary_booleans(e, ctx, in_next);
  return binary_scalars(e, ctx, in_next);
}

// The operator comes apart from e because l and r may be wrapped versions of e's operands; e
// itself serves to locate errors. Comparisons return a truth value, the other operators return a
// word.
node_ptr Booleaniser::binary_words(int op, node_ptr l, node_ptr r, bool is_signed, node_ptr e,
                                   node_ptr ctx, bool in_next) {
  node_ptr a = recur(l, ctx, in_next), b = recur(r, ctx, in_next);
  if (is_word_const(a) && is_word_const(b)) {
    WordNumber_ptr x = wn(a), y = wn(b);
    // The folded result takes its signedness from the left operand's node kind. Concatenation is
    // the exception below: it yields an unsigned word whatever its operands are.
    const int kind = node_get_type(a);
    auto word = [&](WordNumber_ptr w) { return word_const(kind, w); };
    switch (op) {
      case EQDEF: case EQUAL: return truth(WordNumber_equal(x, y));
      case NOTEQUAL: return truth(WordNumber_not_equal(x, y));
      case IMPLIES: return word(WordNumberMgr_implies(words, x, y));
      case IFF: return word(WordNumberMgr_xnor(words, x, y));
      case OR: return word(WordNumberMgr_or(words, x, y));
      case XOR: return word(WordNumberMgr_xor(words, x, y));
      case XNOR: return word(WordNumberMgr_iff(words, x, y));
      case AND: return word(WordNumberMgr_and(words, x, y));
      case LT: return truth(is_signed ? WordNumber_signed_less(x, y) : WordNumber_unsigned_less(x, y));
      case GT: return truth(is_signed ? WordNumber_signed_greater(x, y) : WordNumber_unsigned_greater(x, y));
      case LE:
        return truth(is_signed ? WordNumber_signed_less_or_equal(x, y)
                               : WordNumber_unsigned_less_or_equal(x, y));
      case GE:
        return truth(is_signed ? WordNumber_signed_greater_or_equal(x, y)
                               : WordNumber_unsigned_greater_or_equal(x, y));
      case PLUS: return word(WordNumberMgr_plus(words, x, y));
      case MINUS: return word(WordNumberMgr_minus(words, x, y));
      case TIMES: return word(WordNumberMgr_times(words, x, y));
      case DIVIDE:
        return word(is_signed ? WordNumberMgr_signed_divide(words, x, y)
                              : WordNumberMgr_unsigned_divide(words, x, y));
      case MOD:
        return word(is_signed ? WordNumberMgr_signed_mod(words, x, y)
                              : WordNumberMgr_unsigned_mod(words, x, y));
      case CONCATENATION:
        return word_const(NUMBER_UNSIGNED_WORD, WordNumberMgr_concatenate(words, x, y));
      default: internal("expr2bexpr_recur_binary: illegal word expression");
    }
  }
  // Reached when at least one side is not constant. In w + 0ud8_3 the 3 is spread into its eight
  // bits here, so that both operands are words of bits as the operators below need.
  a = bits(a);
  b = bits(b);
  ErrorMgr_set_current_node(errmgr, e);
  (void)ctx;
  switch (op) {
    case EQDEF: case EQUAL: return node_word_equal(a, b, env);
    case NOTEQUAL: return node_word_not_equal(a, b, env);
    case IMPLIES: case IFF: case OR: case XOR: case XNOR: case AND:
      return node_word_apply_binary(a, b, op, env);
    case LT: return is_signed ? node_word_signed_less(a, b, env) : node_word_unsigned_less(a, b, env);
    case GT: return is_signed ? node_word_signed_greater(a, b, env) : node_word_unsigned_greater(a, b, env);
    case LE:
      return is_signed ? node_word_signed_less_equal(a, b, env) : node_word_unsigned_less_equal(a, b, env);
    case GE:
      return is_signed ? node_word_signed_greater_equal(a, b, env)
                       : node_word_unsigned_greater_equal(a, b, env);
    case PLUS: return node_word_plus(a, b, env);
    case MINUS: return node_word_minus(a, b, env);
    case TIMES: return node_word_times(a, b, env);
    case DIVIDE: return is_signed ? node_word_signed_divide(a, b, env) : node_word_unsigned_divide(a, b, env);
    case MOD: return is_signed ? node_word_signed_mod(a, b, env) : node_word_unsigned_mod(a, b, env);
    case CONCATENATION: return node_word_concatenate(a, b, env);
    default: internal("expr2bexpr_recur_binary: illegal expression");
  }
}

// Booleanises the left operand first and looks at it before touching the right. When FALSE -> x,
// TRUE | x or FALSE & x is already settled, x is not booleanised, which saves its work and also
// means that an error inside x is not reported.
node_ptr Booleaniser::binary_booleans(node_ptr e, node_ptr ctx, bool in_next) {
  const int op = node_get_type(e);
  node_ptr a = recur(car(e), ctx, in_next);
  switch (op) {
    case IMPLIES:
      if (node_get_type(a) == FALSE) return ExprMgr_true(exprs);
      return ExprMgr_implies(exprs, a, recur(cdr(e), ctx, in_next));
    case OR:
      if (node_get_type(a) == TRUE) return a;
      return ExprMgr_or(exprs, a, recur(cdr(e), ctx, in_next));
    case AND:
      if (node_get_type(a) == FALSE) return a;
      return ExprMgr_and(exprs, a, recur(cdr(e), ctx, in_next));
    // Arithmetic on truth values gives numbers, as in TRUE + TRUE = 2, which have no Boolean form;
    // the scalar route evaluates the whole expression instead.
    case MOD: case PLUS: case MINUS: case TIMES: case DIVIDE:
      return scalar(e, ctx, in_next);
    case CONCATENATION:
      // The operands are wrapped as one-bit words and the new node is sent through recur() again.
      // Its operand types are now words, so this second pass ends in binary_words().
      return recur(find(CONCATENATION, find(CAST_WORD1, car(e), nullptr), find(CAST_WORD1, cdr(e), nullptr)),
                   ctx, in_next);
    default:
      break;
  }
  node_ptr b = recur(cdr(e), ctx, in_next);
  switch (op) {
    case CONS: return find(CONS, a, b);
    case EQDEF: case IFF: case EQUAL: case SETIN: return ExprMgr_iff(exprs, a, b);
    case XOR: return ExprMgr_xor(exprs, a, b);
    case XNOR: return ExprMgr_xnor(exprs, a, b);
    case NOTEQUAL: return ExprMgr_not(exprs, ExprMgr_iff(exprs, a, b));
    // The order is FALSE < TRUE. So a < b holds just for a = FALSE and b = TRUE, which is !a & b,
    // and a <= b fails just for a = TRUE and b = FALSE, which gives !a | b.
    case LT: return ExprMgr_and(exprs, ExprMgr_not(exprs, a), b);
    case GT: return ExprMgr_and(exprs, a, ExprMgr_not(exprs, b));
    case LE: return ExprMgr_or(exprs, ExprMgr_not(exprs, a), b);
    case GE: return ExprMgr_or(exprs, a, ExprMgr_not(exprs, b));
    default: internal("impossible code location");
  }
}

/* The comparison pushed into the branches of a case on one side. */
node_ptr push_equality_into_case(Booleaniser& B, int op, node_ptr c, node_ptr other, bool case_on_left) {
  const int t = node_get_type(c);
  // The end of a case without a default stays a failure. Wrapping it in a comparison would hide it
  // from case_expr(), which looks for it as the last alternative.
  if (t == FAILURE) return c;
  if (t != CASE && t != IFTHENELSE)
    return case_on_left ? B.find(op, c, other) : B.find(op, other, c);
  // The left child of a case is its first branch, condition COLON value, and the right child is
  // the remaining case. So x = case c : 1; d : 2; esac becomes case c : x = 1; d : x = 2; esac. A
  // case inside a value is not opened here but when recur() reaches the new comparison.
  node_ptr branch = car(c);
  node_ptr v = case_on_left ? B.find(op, cdr(branch), other) : B.find(op, other, cdr(branch));
  return B.find(t, B.find(COLON, car(branch), v), push_equality_into_case(B, op, cdr(c), other, case_on_left));
}

// Handles operators with at least one operand that is neither a word nor a Boolean, or no word at
// all and not both Boolean. Equalities over a case are pushed into its branches, so that only the
// comparisons in the branches are evaluated as decision diagrams; other operators go to scalar()
// whole.
node_ptr Booleaniser::binary_scalars(node_ptr e, node_ptr ctx, bool in_next) {
  const int op = node_get_type(e);
  switch (op) {
    case EQDEF: case EQUAL: {
      // The case test looks at the resolved operands, so a name that resolves to a case is treated
      // as one. The plain scalar route further down still gets e as written.
      node_ptr l = Compile_resolve_symbol_expr(st, car(e), ctx);
      node_ptr r = Compile_resolve_symbol_expr(st, cdr(e), ctx);
      auto is_case = [](node_ptr n) {
        return n != nullptr && (node_get_type(n) == CASE || node_get_type(n) == IFTHENELSE);
      };
      /* values out of the variable's range are warnings here: the equality
         is simply false for them */
      auto warning_mode = [&](auto&& evaluate) {
        Utils_range_check_set_error_mode(env, false);
        const bool ok = ErrorMgr_protect(errmgr, evaluate);
        Utils_range_check_set_error_mode(env, true);
        if (!ok) ErrorMgr_report_error(errmgr, "");
      };
      if (is_case(r) || is_case(l)) {
        /* Pushed into the branches, each value would be assigned apart from
           its condition: n + 1 under n < 3 would be reported out of the
           range 0..3 at n = 3, where its branch is never taken. Below an
           assignment pushed into a case, the branches are booleanised as
           membership tests (the same relation, without a check of their
           own); once they are, the outermost assignment's values are
           checked over its whole right side, as the BDD model checks
           them. */
        const bool outermost = op == EQDEF && bdd_enc != nullptr && pushed_assignments == 0;
        // Counts the nesting of pushed assignments and takes the count back on any way out,
        // exceptions included. Plain equalities do not count, hence the on flag. The guard
        // subtracts what the next statement adds, so the two must stay together with nothing
        // between them that can throw.
        struct Depth {
          int& n;
          bool on;
          ~Depth() { n -= on ? 1 : 0; }
        } depth{pushed_assignments, op == EQDEF};
        pushed_assignments += depth.on ? 1 : 0;
        // If both sides are cases, the right one is opened first and the left is carried whole
        // into the branches. recur() then meets comparisons with a case on the left and opens that
        // one in a second round.
        node_ptr res = is_case(r) ? recur(push_equality_into_case(*this, op, r, l, false), ctx, in_next)
                                  : recur(push_equality_into_case(*this, op, l, r, true), ctx, in_next);
        if (outermost)
          warning_mode([&] {
            commit_missing_bdd_layers();
            // The evaluated array is thrown away at once: it is built for the range messages its
            // evaluation produces, while res already holds the formula. The missing layers are
            // committed first because the evaluation reads the variables of e.
            AddArray_ptr whole = BddEnc_eval(bdd_enc, in_next ? find(NEXT, e, nullptr) : e, ctx);
            AddArray_destroy(BddEnc_get_dd_manager(bdd_enc), whole);
          });
        return res;
      }
      if (op == EQDEF && pushed_assignments > 0) {
        node_ptr res = nullptr;
        // The new node carries the line of e, so messages from evaluating it still name the line
        // of the assignment.
        node_ptr member = NodeMgr_new_lined_node(nodes, SETIN, car(e), cdr(e), node_get_lineno(e));
        warning_mode([&] { res = scalar(member, ctx, in_next); });
        return res;
      }
      node_ptr res = nullptr;
      warning_mode([&] { res = scalar(e, ctx, in_next); });
      return res;
    }
    case IMPLIES: case IFF: case OR: case XOR: case XNOR: case AND: case CONCATENATION:
      internal("Only booleans can have above operators,but here are scalars");
    case NOTEQUAL:
      // Rewritten as !(a = b) so that inequalities over a case share the pushing into branches
      // done for EQUAL.
      return recur(find(NOT, find(EQUAL, car(e), cdr(e)), nullptr), ctx, in_next);
    case LT: case GT: case LE: case GE: case UNION: case SETIN:
    case MOD: case PLUS: case MINUS: case TIMES: case DIVIDE:
      return scalar(e, ctx, in_next);
    default:
      internal("Unexpected operators");
  }
}

/* A model of Boolean and word variables only is encoded for the SAT
   engines without BDDs ("encode_variables -n"), yet a set of Boolean
   expressions ({a, !b}) or an integer-valued subexpression (toint(w),
   count(a, b), a case of numbers) has no Boolean form of its own and takes
   the scalar route, whose evaluation needs the BDDs of the variables in it.
   The model's own layers (those of the default class: the model and its
   determinisation variables) that the Boolean encoder holds and the BDD
   encoder lacks are committed to the BDD encoder the first time that route
   is taken; "build_boolean_model" may have given it the determinisation
   layer already, so one layer there does not mean all are. Layers of other
   classes (tableaux, cones, loop variables) come and go with their owners,
   which commit and remove them on every encoder themselves. */
void Booleaniser::commit_missing_bdd_layers() {
  BoolEnc* bool_enc = BoolEncClient_get_bool_enc(bdd_enc);
  if (bool_enc == nullptr) return;
  SymbTable_ptr st = BaseEnc_get_symb_table(bdd_enc);
  if (SymbTable_get_class_layer_names(st, nullptr) == nullptr) return;
  // The names are gathered first and committed after the loop, so no layer is committed while the
  // encoder's list of names is being walked. Their order is that in which the Boolean encoder
  // lists them.
  std::vector<const char*> missing;
  for (const char* name : BaseEnc_get_committed_layer_names(bool_enc))
    if (!BaseEnc_layer_occurs(bdd_enc, name) && SymbTable_is_layer_in_class(st, name, nullptr))
      missing.push_back(name);
  for (const char* name : missing) BaseEnc_commit_layer(bdd_enc, name);
}

/* The scalar route: the BDD encoder evaluates the expression into an ADD,
   which is read back as an if-then-else over the encoding's bits. */
node_ptr Booleaniser::scalar(node_ptr e, node_ptr ctx, bool in_next) {
  if (bdd_enc == nullptr)
    internal("expr2bexpr_recur_scalar: a BDD encoder is needed for scalar expressions");
  commit_missing_bdd_layers();
  // The encoder knows nothing of the in_next flag, so the NEXT node that recur() removed is put
  // back around the expression.
  node_ptr x = in_next ? find(NEXT, e, nullptr) : e;
  // The diagram is held by this function and must be freed on both ways out. Reading it back may
  // throw, hence the catch that frees it and passes the error on.
  add_handle a = BddEnc_expr_to_add(bdd_enc, x, ctx);
  compile_int::LineScope line(node_get_lineno(e));
  node_ptr res = nullptr;
  try {
    res = BddEnc_add_to_expr(bdd_enc, a, det_layer);
  } catch (...) {
    add_free(BddEnc_get_dd_manager(bdd_enc), a);
    throw;
  }
  add_free(BddEnc_get_dd_manager(bdd_enc), a);
  return res;
}

// Booleanises a case or if-then-else. Constant conditions prune it: a FALSE one drops its branch,
// a TRUE one drops what follows, and the dropped parts are not booleanised. A case that is not
// word-valued becomes a single if-then-else whose tail is handled by recursion.
node_ptr Booleaniser::case_expr(node_ptr e, node_ptr ctx, bool in_next) {
  SymbType_ptr t = type_of(e, ctx);
  if (t == nullptr || !SymbType_is_word(t)) {
    node_ptr c = recur(car(car(e)), ctx, in_next);
    if (node_get_type(c) == TRUE) return recur(cdr(car(e)), ctx, in_next);
    if (node_get_type(c) == FALSE) return recur(cdr(e), ctx, in_next);
    return ExprMgr_ite(exprs, c, recur(cdr(car(e)), ctx, in_next), recur(cdr(e), ctx, in_next), st);
  }
  /* A word-valued case becomes one if-then-else per bit over the branches
     that can be taken. */
  std::vector<std::pair<node_ptr, node_ptr>> kept;  // (condition, word of bits)
  node_ptr deflt = nullptr;
  int width = -1;
  auto value_bits = [&](node_ptr v) {
    node_ptr w = bits(recur(v, ctx, in_next));
    if (width < 0) width = node_word_get_width(w);
    return w;
  };
  node_ptr n = e;
  // Walks down the chain of branches. For case FALSE : u; c : v; TRUE : w; esac it skips u, keeps
  // (c, v) and ends with w as the default, because a TRUE condition makes what follows
  // unreachable.
  while (true) {
    node_ptr c = recur(car(car(n)), ctx, in_next);
    if (node_get_type(c) != FALSE) {
      node_ptr w = value_bits(cdr(car(n)));
      if (node_get_type(c) == TRUE) {
        deflt = w;
        break;
      }
      kept.emplace_back(c, w);
    }
    node_ptr rest = cdr(n);
    if (rest != nullptr && node_get_type(rest) == FAILURE) {
      deflt = rest;
      break;
    }
    // The tail is either a further case, a failure or a plain default value. A further case is
    // followed in this loop rather than by recursion, so its branches join the same list and give
    // one flat if-then-else per bit.
    if (rest != nullptr && (node_get_type(rest) == CASE || node_get_type(rest) == IFTHENELSE)) {
      n = rest;
      continue;
    }
    deflt = value_bits(rest);
    break;
  }
  if (kept.empty() && node_get_type(deflt) == FAILURE)
    ErrorMgr_report_error_with_node(
        errmgr, e, "Error: in conditional expression all conditions are false and there is no default case :  ");
  // With no condition left the default is the value, so there is nothing to select. The test above
  // has already ruled out that it is a failure.
  if (kept.empty()) return deflt;
  std::vector<array_t*> arrays;
  for (auto& [c, w] : kept) arrays.push_back(node_word_to_array(w, env));
  array_t* dflt_bits = node_get_type(deflt) == FAILURE ? nullptr : node_word_to_array(deflt, env);
  array_t* out = array_alloc(node_ptr, width);
  for (int i = 0; i < width; ++i) {
    // With a failure as the default, the failure node itself becomes the last alternative of each
    // bit, so that it shows wherever no condition holds.
    node_ptr bit = dflt_bits == nullptr ? deflt : array_fetch(node_ptr, dflt_bits, i);
    // Built from the last branch back to the first, so the first condition ends up outermost and
    // wins as in the source: with two branches, bit i is ite(c0, w0[i], ite(c1, w1[i],
    // default[i])).
    for (size_t k = kept.size(); k-- > 0;)
      bit = ExprMgr_ite(exprs, kept[k].first, array_fetch(node_ptr, arrays[k], i), bit, st);
    array_insert(node_ptr, out, i, bit);
  }
  node_ptr res = node_word_from_array(out, env);
  array_free(out);
  for (array_t* a : arrays) array_free(a);
  if (dflt_bits != nullptr) array_free(dflt_bits);
  return res;
}

/* A word constant of `width` bits, as bits, for comparisons with amounts. */
node_ptr const_bits(Booleaniser& B, int64_t value, int width) {
  return node_word_from_integer(static_cast<uint64_t>(value), width, B.env);
}

/* The amount operand of a shift or rotation: a word amount (unsigned
   only for shifts) is booleanised; a constant one becomes a number,
   otherwise `width` receives its width. Any other amount stays as written. */
node_ptr Booleaniser::amount(node_ptr rhs, node_ptr ctx, bool in_next, bool signed_too, int& width) {
  // The caller passes width as -1, and it changes only when the amount is a word of bits. shift()
  // and rotate() therefore read a value below 1 as an amount to be compared as an expression, and
  // a larger one as a count of bits. The constant 0ud3_2 comes back as the number 2.
  SymbType_ptr rt = type_of(rhs, ctx);
  if (rt == nullptr || !(signed_too ? SymbType_is_word(rt) : SymbType_is_unsigned_word(rt))) return rhs;
  node_ptr a = recur(rhs, ctx, in_next);
  if (node_get_type(a) == NUMBER_UNSIGNED_WORD)
    return number(static_cast<int64_t>(WordNumber_get_unsigned_value(wn(a))));
  if (node_get_type(a) == NUMBER_SIGNED_WORD) return number(WordNumber_get_signed_value(wn(a)));
  width = node_word_get_width(a);
  return a;
}

// Shifts by selecting: a constant word with a constant amount is folded, and otherwise an
// if-then-else over the possible amounts is built for each result bit, with a fill value for bits
// shifted in from outside.
node_ptr Booleaniser::shift(node_ptr e, node_ptr ctx, bool in_next) {
  const int op = node_get_type(e);
  SymbType_ptr lt = type_of(car(e), ctx);
  if (lt == nullptr || SymbType_is_error(lt)) internal("expr2bexpr_shift: operand has invalid type");
  node_ptr w = recur(car(e), ctx, in_next);
  const int width = width_of(w);
  int m = -1;
  node_ptr a = amount(cdr(e), ctx, in_next, false, m);
  if (is_word_const(w)) {
    int64_t d = 0;
    bool constant = true;
    switch (node_get_type(a)) {
      case FALSE: return w;
      case TRUE: d = 1; break;
      case NUMBER: d = NODE_TO_INT(car(a)); break;
      case NUMBER_UNSIGNED_WORD: d = static_cast<int64_t>(WordNumber_get_unsigned_value(wn(a))); break;
      case NUMBER_SIGNED_WORD: d = WordNumber_get_signed_value(wn(a)); break;
      default: constant = false;
    }
    if (constant) {
      if (d == 0) return w;
      // A negative constant is not folded. It goes on to the general route, where the range test
      // below fails for it and the bits become the failure.
      if (d > 0) {
        if (width < d) ErrorMgr_error_msg_with_node(errmgr, "Right operand of shift is out of range", e);
        WordNumber_ptr r;
        if (op == LSHIFT) r = WordNumberMgr_left_shift(words, wn(w), static_cast<int>(d));
        else if (node_get_type(w) == NUMBER_UNSIGNED_WORD)
          r = WordNumberMgr_unsigned_right_shift(words, wn(w), static_cast<int>(d));
        else
          r = WordNumberMgr_signed_right_shift(words, wn(w), static_cast<int>(d));
        return word_const(node_get_type(w), r);
      }
    }
  }
  w = bits(w);
  ErrorMgr_set_current_node(errmgr, e);
  array_t* wb = node_word_to_array(w, env);
  // Bit 0 is the lowest and width - 1 the sign bit. A right shift of a signed word copies the sign
  // into the free places; the other shifts bring in FALSE.
  node_ptr fill = op == RSHIFT && SymbType_is_signed_word(lt) ? array_fetch(node_ptr, wb, width - 1)
                                                               : ExprMgr_false(exprs);
  node_ptr out_of_range = ErrorMgr_failure_make(errmgr, "Right operand of shift operator is out of range",
                                                FAILURE_UNSPECIFIED, node_get_lineno(e));
  /* amounts up to the width are meaningful (the width itself shifts
     every bit out); larger ones make the bits a failure */
  if (m < 1) {
    node_ptr in_range = ExprMgr_and(exprs, recur(find(GE, a, number(0)), ctx, in_next),
                                    recur(find(LE, a, number(width)), ctx, in_next));
    fill = ExprMgr_ite(exprs, in_range, fill, out_of_range, st);
  } else if (m < 62 && width < (int64_t{1} << m) - 1) {
    // The test is added only if the amount's m bits can hold more than the width. For a word of 8
    // bits, a 4-bit amount reaches 15 and needs it, while a 3-bit amount ends at 7 and cannot
    // leave the range.
    fill = ExprMgr_ite(exprs, node_word_unsigned_less_equal(a, const_bits(*this, width, m), env), fill,
                       out_of_range, st);
  }
  // The largest value an m-bit amount can take, 7 for three bits. It caps the loop below, so no
  // amount is compared with a constant that does not fit in m bits.
  const int64_t limit = m < 1 ? INT64_MAX : (m < 62 ? (int64_t{1} << m) - 1 : INT64_MAX);
  auto amount_is = [&](int64_t s) {
    return m < 1 ? recur(find(EQUAL, a, number(s)), ctx, in_next) : node_word_equal(a, const_bits(*this, s, m), env);
  };
  array_t* out = array_alloc(node_ptr, width);
  for (int j = 0; j < width; ++j) {
    node_ptr bit = fill;
    // Amounts above top would read past the end of the word and leave the fill in place. For width
    // 4 and j = 2, a left shift takes bits 2, 1, 0 for amounts 0, 1, 2; a right shift takes bits 2
    // and 3 for amounts 0 and 1.
    const int64_t top = op == LSHIFT ? std::min<int64_t>(limit, j) : std::min<int64_t>(limit, width - 1 - j);
    for (int64_t s = top; s >= 0; --s) {
      node_ptr src = array_fetch(node_ptr, wb, op == LSHIFT ? j - s : j + s);
      bit = ExprMgr_ite(exprs, amount_is(s), src, bit, st);
    }
    array_insert(node_ptr, out, j, bit);
  }
  node_ptr res = node_word_from_array(out, env);
  array_free(out);
  array_free(wb);
  return res;
}

// Builds each result bit as a choice over the amounts 0 to n, where n is the width. Unlike a shift
// it needs no fill value, since each amount in that range brings in a bit of the word.
node_ptr Booleaniser::rotate(node_ptr e, node_ptr ctx, bool in_next) {
  const int op = node_get_type(e);
  SymbType_ptr lt = type_of(car(e), ctx);
  if (lt == nullptr || SymbType_is_error(lt)) internal("expr2bexpr_rotate: operand has invalid type");
  node_ptr w = recur(car(e), ctx, in_next);
  const int n = width_of(w);
  int h = -1;
  node_ptr a = amount(cdr(e), ctx, in_next, true, h);
  if (is_word_const(w)) {
    // The value -1 means that there is no constant amount to fold. A constant above the width is
    // not folded either; it goes on to the general route and ends in the failure value.
    int64_t f = -1;
    if (node_get_type(a) == FALSE) return w;
    if (node_get_type(a) == TRUE) f = 1;
    else if (node_get_type(a) == NUMBER) f = NODE_TO_INT(car(a));
    if (f == 0) return w;
    if (f > 0 && f <= n) {
      WordNumber_ptr r = op == LROTATE ? WordNumberMgr_left_rotate(words, wn(w), static_cast<int>(f))
                                       : WordNumberMgr_right_rotate(words, wn(w), static_cast<int>(f));
      return word_const(node_get_type(w), r);
    }
  }
  w = bits(w);
  array_t* wb = node_word_to_array(w, env);
  node_ptr out_of_range = ErrorMgr_failure_make(errmgr, "Right operand of rotate operation is out of range",
                                                FAILURE_UNSPECIFIED, node_get_lineno(e));
  // Stops at the width or at the largest value the amount's h bits can hold, whichever is smaller:
  // with n = 8 and h = 3 the loop starts at 7.
  const int64_t top = h < 1 ? n : std::min<int64_t>(n, h < 62 ? (int64_t{1} << h) - 1 : INT64_MAX);
  array_t* out = array_alloc(node_ptr, n);
  for (int i = 0; i < n; ++i) {
    // Starting from the failure makes a separate range test needless: an amount that matches none
    // of the tested values leaves it as the result.
    node_ptr bit = out_of_range;
    for (int64_t s = top; s >= 0; --s) {
      node_ptr is_s = h < 1 ? recur(find(EQUAL, a, number(s)), ctx, in_next)
                            : node_word_equal(a, const_bits(*this, s, h), env);
      // The remainder of a negative number is negative in C++, hence the added n. For n = 4 and a
      // left rotation by 1, bit 0 gets ((0 - 1) % 4 + 4) % 4 = 3, the old top bit. An amount of n
      // gives back bit i itself.
      const int64_t src = op == LROTATE ? ((i - s) % n + n) % n : (i + s) % n;
      bit = ExprMgr_ite(exprs, is_s, array_fetch(node_ptr, wb, static_cast<int>(src)), bit, st);
    }
    array_insert(node_ptr, out, i, bit);
  }
  node_ptr res = node_word_from_array(out, env);
  array_free(out);
  array_free(wb);
  return res;
}

// The second operand is the number of bits to add, not the final width. A constant shows its
// signedness by its node kind, while a word of bits does not, so for that the type of the operand
// is asked.
node_ptr Booleaniser::extend(node_ptr e, node_ptr ctx, bool in_next) {
  const int n = flatten_to_int(cdr(e), ctx);
  node_ptr w = recur(car(e), ctx, in_next);
  if (node_get_type(w) == NUMBER_UNSIGNED_WORD)
    return word_const(NUMBER_UNSIGNED_WORD, WordNumberMgr_unsigned_extend(words, wn(w), n));
  if (node_get_type(w) == NUMBER_SIGNED_WORD)
    return word_const(NUMBER_SIGNED_WORD, WordNumberMgr_signed_extend(words, wn(w), n));
  SymbType_ptr t = type_of(car(e), ctx);
  return node_word_extend(w, number(n), t != nullptr && SymbType_is_signed_word(t), env);
}

// Changes the width from g to o by rewriting into selections, concatenations and extensions of the
// original operand, then booleanising the new expression. Constant folding and the memo thus apply
// as for an expression written by hand.
node_ptr Booleaniser::resize(node_ptr e, node_ptr ctx, bool in_next) {
  node_ptr operand = car(e);
  SymbType_ptr t = type_of(operand, ctx);
  if (t == nullptr || !SymbType_is_word(t)) internal("expr2bexpr_recur: type = %d\n", WRESIZE);
  const int g = SymbType_get_word_width(t);
  const int o = flatten_to_int(cdr(e), ctx);
  auto select = [&](int hi, int lo) { return find(BIT_SELECTION, operand, find(COLON, number(hi), number(lo))); };
  if (o == g) return recur(operand, ctx, in_next);
  if (o < g && SymbType_is_signed_word(t)) {
    /* the sign bit stays, the low bits are kept */
    node_ptr kept = o >= 2 ? find(CONCATENATION, select(g - 1, g - 1), select(o - 2, 0)) : select(g - 1, g - 1);
    return recur(find(CAST_SIGNED, kept, nullptr), ctx, in_next);
  }
  if (o < g) return recur(select(o - 1, 0), ctx, in_next);
  // Widening passes the difference: from 4 to 8 bits it adds 4. extend() then chooses between sign
  // and zero bits from the operand.
  return recur(find(EXTEND, operand, number(o - g)), ctx, in_next);
}

// The entry shared by the public functions. Each call makes a new Booleaniser, with its count of
// pushed assignments at zero, but results are still shared between calls through the symbol
// table's memo. The expression is read at the top level.
node_ptr booleanise(BoolEncClient* enc, SymbLayer_ptr det_layer, node_ptr expr, bool in_next) {
  if (expr == nullptr) return nullptr;
  Booleaniser b(enc, det_layer);
  compile_int::LineScope line(node_get_lineno(expr));
  return b.recur(expr, nullptr, in_next);
}

}  // namespace

// With a null cache a memo is made for this call and freed again, also when the walk throws. A
// cache that is passed in stays the caller's and keeps the answers for later calls, which must
// then use the same word_unbooleanizable.
bool Compile_is_expr_booleanizable(SymbTable* st, node_ptr expr, bool word_unbooleanizable,
                                   hash_ptr cache) {
  VamorEnv* env = SymbTable_get_environment(st);
  BoolzState s{st, static_cast<NodeMgr_ptr>(VamorEnv_get_value(env, ENV_NODE_MGR)),
               static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)), word_unbooleanizable,
               cache != nullptr ? cache : new_assoc()};
  bool res;
  try {
    res = is_booleanizable_aux(s, expr, nullptr);
  } catch (...) {
    if (cache == nullptr) free_assoc(s.memo);
    throw;
  }
  if (cache == nullptr) free_assoc(s.memo);
  return res;
}

// No determinisation layer is passed on, so assigning a set to a Boolean variable ends in an error
// here; such formulas need the variant below.
node_ptr Compile_expr2bexpr(BoolEncClient* enc, node_ptr expr) {
  return booleanise(enc, nullptr, expr, false);
}

node_ptr Compile_expr2bexpr_in_layer(BoolEncClient* enc, SymbLayer* det_layer, node_ptr expr) {
  if (expr == nullptr) return nullptr;
  OptsHandler* opts = static_cast<OptsHandler*>(VamorEnv_get_value(enc->environment(), ENV_OPTS_HANDLER));
  // Registration is tested before the value is read, so an environment without this option goes on
  // without normalisation.
  if (OptsHandler_is_option_registered(opts, "boolean_conversion_uses_predicate_normalization") &&
      OptsHandler_get_bool_option_value(opts, "boolean_conversion_uses_predicate_normalization")) {
    PredicateNormaliser_ptr normaliser = PredicateNormaliser_create(BaseEnc_get_symb_table(enc));
    node_ptr normal = nullptr;
    try {
      normal = PredicateNormaliser_normalise_expr(normaliser, expr);
    } catch (...) {
      PredicateNormaliser_destroy(normaliser);
      throw;
    }
    // The normal form is still usable once the normaliser is gone, since the memo that refers to
    // it belongs to the symbol table.
    PredicateNormaliser_destroy(normaliser);
    expr = normal;
  }
  return booleanise(enc, det_layer, expr, false);
}

// Booleanises a conjunction given as a list or as a right-nested AND, one element at a time. An
// outer NEXT is taken off first, because it would hide the list, and is applied to the elements
// through the flag.
node_ptr Compile_expr2bexpr_list(BoolEncClient* enc, node_ptr expr) {
  if (expr == nullptr) return nullptr;
  bool in_next = false;
  if (node_get_type(expr) == NEXT) {
    expr = car(expr);
    in_next = true;
  }
  std::vector<node_ptr> elements;
  node_ptr tail = expr;
  while (tail != nullptr && (node_get_type(tail) == CONS || node_get_type(tail) == AND)) {
    elements.push_back(car(tail));
    tail = cdr(tail);
  }
  ExprMgr_ptr exprs = static_cast<ExprMgr_ptr>(VamorEnv_get_value(enc->environment(), ENV_EXPR_MANAGER));
  // The chain may end in null, which counts as TRUE, or in a last conjunct that is not a list node
  // and is booleanised here.
  node_ptr res = tail == nullptr ? ExprMgr_true(exprs) : booleanise(enc, nullptr, tail, in_next);
  // Joins from the last element to the first and stops once the result is FALSE. For a, b, c with
  // c false, neither a nor b is booleanised.
  for (size_t i = elements.size(); i-- > 0 && !ExprMgr_is_false(exprs, res);)
    res = ExprMgr_and(exprs, booleanise(enc, nullptr, elements[i], in_next), res);
  return res;
}

// Normalises the formulas of the state machine and gathers their predicates in one set, so a
// predicate shared by several formulas is printed once. Printing starts after the gathering is
// complete; if that throws, the set and the normaliser are released and nothing is printed.
void Compile_print_fsm_predicates(VamorEnv* env) {
  SymbTable_ptr st = static_cast<SymbTable_ptr>(VamorEnv_get_value(env, ENV_SYMB_TABLE));
  FlatHierarchy* fh = static_cast<FlatHierarchy*>(VamorEnv_get_value(env, ENV_FLAT_HIERARCHY));
  PredicateNormaliser_ptr normaliser = PredicateNormaliser_create(st);
  Set_t preds = Set_make_empty();
  try {
    compile_foreach_fsm_formula(st, fh, [&](node_ptr n) {
      PredicateNormaliser_get_predicates_only(normaliser, &preds, PredicateNormaliser_normalise_expr(normaliser, n));
    });
  } catch (...) {
    Set_release(preds);
    PredicateNormaliser_destroy(normaliser);
    throw;
  }
  StreamMgr* streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
  StreamMgr_print_output(streams, "\nFSM consists of the following Predicates:\n");
  Set_Iterator_t it;
  SET_FOREACH(preds, it) StreamMgr_nprint_output(streams, MasterPrinter_get_wff(env), "%N\n\n", Set_iter_get_member(it));
  Set_release(preds);
  PredicateNormaliser_destroy(normaliser);
}
