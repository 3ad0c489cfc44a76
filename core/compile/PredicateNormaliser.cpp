// Predicate normalisation and the predicates of a normal form.
//
// The walk rebuilds an expression bottom-up.  At every non-Boolean operator
// the normalised operands may be case splits; the operator is pushed into
// them (`push_into_case`), a split of the left operand ending up outside
// one of the right operand, so that every comparison is finally made of
// case-free terms and the splits sit at the Boolean level.
#include "core/compile/PredicateNormaliser.h"

#include <vector>

#include "core/compile/compile.h"
#include "core/compile/compileInt.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/NodePkg.h"
#include "core/node/WordNumber.h"
#include "core/node/printers/printers.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

namespace {

// Rewrites expressions so that case splits inside non-Boolean terms move outwards to the Boolean
// level, and collects the comparisons left in such a normal form. The public functions create a
// short-lived Norm over the normaliser, whose memo lives on between calls. Norm::normalise()
// rebuilds an expression from its normalised operands and uses push() to carry an operator into
// their splits. Norm::predicates() is a separate walk that expects an expression already in normal
// form, so normalise before collecting.
constexpr const char* kSource = "core/compile/PredicateNormaliser.cpp";
constexpr const char* kMemoName = "___predicate_normalizer_hash___";


// Working state for one call: it fetches the managers from the environment once and refers to the
// normaliser for memo, checker and symbol table. It owns nothing, so creating one per call or per
// recursion level is cheap.
struct Norm {
  PredicateNormaliser_ptr self;
  VamorEnv* env;
  NodeMgr_ptr nodes;
  ExprMgr_ptr exprs;
  ErrorMgr* errmgr;

  explicit Norm(PredicateNormaliser_ptr s)
      : self(s),
        env(s->environment()),
        nodes(static_cast<NodeMgr_ptr>(VamorEnv_get_value(env, ENV_NODE_MGR))),
        exprs(static_cast<ExprMgr_ptr>(VamorEnv_get_value(env, ENV_EXPR_MANAGER))),
        errmgr(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER))) {}

  node_ptr find(int t, node_ptr l, node_ptr r) { return NodeMgr_find_node(nodes, t, l, r); }
  node_ptr resolve(int t, node_ptr l, node_ptr r) { return ExprMgr_resolve(exprs, self->st, t, l, r); }
  SymbType_ptr type_of(node_ptr e, node_ptr ctx) { return TypeChecker_get_expression_type(self->checker, e, ctx); }
  static bool is(node_ptr n, int t) { return n != nullptr && node_get_type(n) == t; }
  static bool is_bool(SymbType_ptr t) { return t != nullptr && SymbType_is_boolean(t); }
  [[noreturn]] void unreachable(const char* fun, int line) { Utils_reached_invalid_code(kSource, line, fun); }
  void print_on_error(node_ptr n) {
    StreamMgr* streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
    StreamMgr_nprint_error(streams, MasterPrinter_get_sexp(env), "%N", n);
  }

  // Tells truth values from Boolean-typed expressions that are already written as numbers: a
  // NUMBER or MOD node, also directly under NEXT, gives false here and is not turned into a split.
  bool genuine_boolean(node_ptr e, node_ptr ctx) {
    if (!is_bool(type_of(e, ctx))) return false;
    node_ptr inner = is(e, NEXT) ? car(e) : e;
    return !is(inner, NUMBER) && !is(inner, MOD);
  }
  // Makes a Boolean usable as an operand of a non-Boolean operator: b becomes case b : TRUE; else
  // FALSE, so push() can apply the operator to the two constants. A constant needs no split.
  node_ptr to_case(node_ptr e) {
    if (is(e, TRUE) || is(e, FALSE)) return e;
    return resolve(CASE, resolve(COLON, e, ExprMgr_true(exprs)), ExprMgr_false(exprs));
  }
  node_ptr word1(int value) {
    WordNumberMgr_ptr words = static_cast<WordNumberMgr_ptr>(VamorEnv_get_value(env, ENV_WORD_NUMBER_MGR));
    return resolve(NUMBER_UNSIGNED_WORD, NODE_PTR(WordNumberMgr_integer_to_word_number(words, value, 1)), nullptr);
  }
  // Gives the one-bit word form of a truth value: constants, also when written as 1 or 0, map
  // directly to a word, and another expression e becomes case e : word 1; else word 0.
  node_ptr to_word1(node_ptr e) {
    if (is(e, TRUE) || (is(e, NUMBER) && NODE_TO_INT(car(e)) == 1)) return word1(1);
    if (is(e, FALSE) || (is(e, NUMBER) && NODE_TO_INT(car(e)) == 0)) return word1(0);
    return resolve(CASE, resolve(COLON, e, word1(1)), word1(0));
  }
  static bool known_operator(int t) {
    switch (t) {
      case ATTIME: case FAILURE: case CONTEXT: case EU: case AU: case EBU: case ABU: case ARRAY: case EQDEF:
      case TWODOTS: case FALSE: case TRUE: case SELF: case CASE: case COLON: case ATOM: case NUMBER:
      case NFUNCTION: case COUNT: case FLOOR: case CONSTARRAY: case TYPEOF:
        return true;
      default:
        // These ranges rely on the numeric order of the node types, so a type inserted between two
        // of the bounds is accepted without being named here.
        return (t >= IMPLIES && t <= U) || (t >= EBF && t <= O) || (t >= EQUAL && t <= DOT) ||
               (t >= NUMBER_UNSIGNED_WORD && t <= RSHIFT) || (t >= BIT_SELECTION && t <= EXTEND) ||
               (t >= WAREAD && t <= CAST_TOINT);
    }
  }
  node_ptr find_node(int t, node_ptr l, node_ptr r) {
    if (!known_operator(t)) {
      // The node is printed as built by find(), without simplification, so the message shows the
      // operands as they arrived.
      print_on_error(find(t, l, r));
      unreachable("pred_norm_find_node", __LINE__);
    }
    return resolve(t, l, r);
  }
  // Carries op into the splits of its operands until it meets case-free ones. The left operand is
  // opened first: (c ? x : 3) = (d ? y : 5) becomes c ? (d ? x = y : x = 5) : (d ? 3 = y : 3 = 5).
  // The leaves multiply, two by two giving four here.
  node_ptr push(int op, node_ptr l, node_ptr r) {
    if (is(l, CASE)) {
      node_ptr cond = car(car(l)), value = cdr(car(l)), rest = cdr(l);
      // A FAILURE tail marks the end of the split and is not a value, so the operator is not
      // applied to it.
      rest = is(rest, FAILURE) ? rest : push(op, rest, r);
      // These operators move an expression in time and so apply to the condition too: next of (c ?
      // x : y) is next(c) ? next(x) : next(y). For other operators the condition stays as it is.
      if (op == NEXT || op == SMALLINIT || op == ATTIME) cond = resolve(op, cond, r);
      value = push(op, value, r);
      return resolve(CASE, resolve(COLON, cond, value), rest);
    }
    if (is(r, CASE)) {
      // The left operand has no split at this point, so it is repeated unchanged in both branches.
      node_ptr cond = car(car(r)), value = cdr(car(r)), rest = cdr(r);
      value = push(op, l, value);
      rest = is(rest, FAILURE) ? rest : push(op, l, rest);
      return resolve(CASE, resolve(COLON, cond, value), rest);
    }
    return find_node(op, l, r);
  }

  node_ptr normalise(node_ptr e, node_ptr ctx, bool expand);
  node_ptr symbol(node_ptr e, node_ptr ctx, bool expand);
  node_ptr relation(node_ptr e, node_ptr ctx, bool expand);

  void predicates(Set_t* preds, node_ptr e, hash_ptr visited);
};

// Resolves a name. With expand off a define stays as its name, with it on its flattened body is
// normalised in the null context; actual parameters are substituted in both modes.
node_ptr Norm::symbol(node_ptr e, node_ptr ctx, bool expand) {
  SymbTable_ptr st = self->st;
  ResolvedSymbol rs = SymbTable_resolve_symbol(st, e, ctx);
  node_ptr name = ResolvedSymbol_get_resolved_name(&rs);
  if (ResolvedSymbol_is_var(&rs) || ResolvedSymbol_is_constant(&rs) || ResolvedSymbol_is_function(&rs))
    return name;
  if (ResolvedSymbol_is_parameter(&rs))
    return normalise(SymbTable_get_actual_parameter(st, name), SymbTable_get_actual_parameter_context(st, name),
                     expand);
  if (ResolvedSymbol_is_define(&rs))
    return expand ? normalise(SymbTable_get_define_flatten_body(st, name), nullptr, expand) : name;
  char* text = MasterPrinter_sprint_node(MasterPrinter_get_wff(env), e);
  // The printed text is copied so that the C string can be freed before the error is raised, as
  // control does not come back afterwards.
  std::string msg = text != nullptr ? text : "";
  free(text);
  ErrorMgr_internal_error(errmgr, "Symbol is unexpectedly undefined: %s", msg.c_str());
}

// Normalises both sides of a comparison and decides from their types whether it may stay whole or
// has to be pushed into the splits. The types are taken from the original operands, not from the
// rebuilt ones.
node_ptr Norm::relation(node_ptr e, node_ptr ctx, bool expand) {
  int op = node_get_type(e);
  SymbType_ptr lt = type_of(car(e), ctx), rt = type_of(cdr(e), ctx);
  node_ptr l = normalise(car(e), ctx, expand), r = normalise(cdr(e), ctx, expand);
  auto tag = [](SymbType_ptr t) { return t == nullptr ? SYMB_TYPE_NONE : SymbType_get_tag(t); };
  // Two Boolean sides are already at the Boolean level, so splits inside them can stay where they
  // are.
  if ((is_bool(lt) || tag(lt) == SYMB_TYPE_SET_BOOL) && (is_bool(rt) || tag(rt) == SYMB_TYPE_SET_BOOL))
    return find_node(op, l, r);
  if (tag(lt) == SYMB_TYPE_INTARRAY && tag(rt) == SYMB_TYPE_INTARRAY) return find_node(op, l, r);
  // A Boolean against an unsigned one-bit word is compared as Booleans, by casting the word side;
  // the next test handles the mirrored order.
  if (is_bool(lt) && rt != nullptr && SymbType_is_word_1(rt) && SymbType_is_unsigned_word(rt))
    return find_node(op, l, resolve(CAST_BOOL, r, nullptr));
  if (lt != nullptr && SymbType_is_word_1(lt) && SymbType_is_unsigned_word(lt) && is_bool(rt))
    return find_node(op, resolve(CAST_BOOL, l, nullptr), r);
  // A Boolean defined by an integer or a set of integers becomes a membership test, since the
  // right side may hold several values.
  if (op == EQDEF && is_bool(lt) && (tag(rt) == SYMB_TYPE_INTEGER || tag(rt) == SYMB_TYPE_SET_INT)) op = SETIN;
  // What is left compares a truth value with something else, or has no Boolean side. The truth
  // value is split so that its two constants are compared one at a time.
  if (genuine_boolean(car(e), ctx)) l = to_case(l);
  if (genuine_boolean(cdr(e), ctx)) r = to_case(r);
  return push(op, l, r);
}

// Returns the normal form of e read in ctx. Operators with a Boolean result are rebuilt over their
// operands, the others go through push(), and the outcome is kept in the memo.
node_ptr Norm::normalise(node_ptr e, node_ptr ctx, bool expand) {
  if (e == nullptr) return nullptr;
  // The two modes give different results for the same expression, so the mode is part of the key
  // through the node type.
  node_ptr key = find(expand ? CONTEXT + 1 : CONTEXT, ctx, e);
  if (node_ptr hit = static_cast<node_ptr>(find_assoc(self->memo, key))) return hit;
  const int t = node_get_type(e);
  const bool boolean = is_bool(type_of(e, ctx));
  auto sub = [&](node_ptr n) { return normalise(n, ctx, expand); };
  auto case_if_genuine = [&](node_ptr orig, node_ptr norm) {
    return orig != nullptr && genuine_boolean(orig, ctx) ? to_case(norm) : norm;
  };
  node_ptr res = nullptr;
  switch (t) {
    case FAILURE: case TWODOTS: case FALSE: case TRUE: case NUMBER: case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
      res = resolve(t, car(e), cdr(e));
      break;
    case ATOM: case DOT: case BIT:
      res = symbol(e, ctx, expand);
      break;
    case ARRAY: {
      ResolvedSymbol rs = SymbTable_resolve_symbol(self->st, e, ctx);
      // Not a declared symbol: the access is flattened, and the result is normalised without a
      // context since flattening has applied it.
      if (ResolvedSymbol_is_undefined(&rs)) {
        res = normalise(Compile_FlattenExpr(self->st, e, ctx), nullptr, expand);
        break;
      }
      res = symbol(e, ctx, expand);
      node_ptr name = ResolvedSymbol_get_resolved_name(&rs);
      if (expand && !boolean && ResolvedSymbol_is_define(&rs) &&
          is_bool(type_of(SymbTable_get_define_flatten_body(self->st, name), nullptr)) &&
          genuine_boolean(e, ctx))
        res = to_case(res);
      break;
    }
    case CONTEXT:
      res = normalise(cdr(e), Compile_ConcatContexts(env, ctx, car(e)), expand);
      break;
    case CASE: case IFTHENELSE:
      // Both kinds of split come out as CASE, the one form that push() and predicates() look for.
      res = resolve(CASE, resolve(COLON, sub(car(car(e))), sub(cdr(car(e)))), sub(cdr(e)));
      break;
    case COLON:
      unreachable("pred_norm_normalise", __LINE__);
    case CONS: {
      node_ptr l = sub(car(e));
      // A missing tail counts as TRUE, so the Boolean list a, b ends up as a and (b and TRUE).
      node_ptr r = cdr(e) != nullptr ? sub(cdr(e)) : ExprMgr_true(exprs);
      res = boolean ? find_node(AND, l, r) : push(AND, l, r);
      break;
    }
    case EU: case AU: case IMPLIES: case IFF: case OR: case XOR: case XNOR: case AND: case S: case U: {
      node_ptr l = sub(car(e)), r = sub(cdr(e));
      res = boolean ? find_node(t, l, r) : push(t, l, r);
      break;
    }
    case EBU: case ABU: case NOT: case EX: case AX: case EF: case AF: case EG: case AG: case EBF: case EBG:
    case ABF: case ABG: case X: case G: case F: case Y: case Z: case H: case O: case UMINUS: case NEXT:
    case SMALLINIT: case FLOOR: case TYPEOF: {
      node_ptr l = sub(car(e));
      // The second child is shared, not normalised, and stays as written.
      node_ptr r = cdr(e) != nullptr ? NodeMgr_share_node(nodes, cdr(e)) : nullptr;
      if (boolean) res = resolve(t, l, r);
      else res = push(t, t == UMINUS ? case_if_genuine(car(e), l) : l, r);
      break;
    }
    case ATTIME: {
      node_ptr l = sub(car(e));
      node_ptr time = NodeMgr_share_node(nodes, cdr(e));
      res = boolean ? resolve(ATTIME, l, time) : push(ATTIME, l, time);
      break;
    }
    case EQDEF: case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE: case SETIN:
      res = relation(e, ctx, expand);
      break;
    case UNION:
    case MOD: case PLUS: case MINUS: case TIMES: case DIVIDE: case LSHIFT: case RSHIFT: case CAST_SIGNED:
    case CAST_UNSIGNED: case EXTEND: case WAREAD: case CONSTARRAY:
      // Truth values among the operands are split first, so b + 1 becomes case b : TRUE + 1; else
      // FALSE + 1, with the operator built on constants.
      res = push(t, case_if_genuine(car(e), sub(car(e))), case_if_genuine(cdr(e), sub(cdr(e))));
      break;
    case CONCATENATION: {
      SymbType_ptr lt = type_of(car(e), ctx), rt = type_of(cdr(e), ctx);
      node_ptr l = sub(car(e)), r = sub(cdr(e));
      // Concatenation needs words on both sides, so a Boolean side is turned into a one-bit word
      // and not into a split over TRUE and FALSE.
      res = push(t, is_bool(lt) ? to_word1(l) : l, is_bool(rt) ? to_word1(r) : r);
      break;
    }
    case BIT_SELECTION: {
      node_ptr w = sub(car(e));
      // The bounds are expanded even when expand is off, so a define used as a bound is replaced
      // by its body. The COLON node around them is built with find(), which does no splitting.
      node_ptr hi = normalise(car(cdr(e)), ctx, true), lo = normalise(cdr(cdr(e)), ctx, true);
      res = push(t, w, find(COLON, hi, lo));
      break;
    }
    case WAWRITE: {
      node_ptr a = case_if_genuine(car(e), sub(car(e)));
      node_ptr i = case_if_genuine(car(cdr(e)), sub(car(cdr(e))));
      node_ptr v = case_if_genuine(cdr(cdr(e)), sub(cdr(cdr(e))));
      // Index and value are combined first, so their splits rise to the level of the inner node;
      // the outer push then lifts them past the array, whose own splits end up outermost.
      res = push(t, a, push(t, i, v));
      break;
    }
    case WRESIZE:
      // The new width is expanded in both modes, like the bounds of a bit selection.
      res = push(t, sub(car(e)), normalise(cdr(e), ctx, true));
      break;
    case CAST_BOOL: case WSIZEOF: case CAST_TOINT:
      res = push(t, sub(car(e)), nullptr);
      break;
    case CAST_WORD1:
      res = to_word1(sub(car(e)));
      break;
    case UWCONST: case SWCONST:
      res = resolve(t, sub(car(e)), sub(cdr(e)));
      break;
    case NFUNCTION:
    case COUNT: {
      std::vector<node_ptr> args;
      for (node_ptr l = t == NFUNCTION ? cdr(e) : car(e); l != nullptr; l = cdr(l)) args.push_back(sub(car(l)));
      node_ptr list = nullptr;
      // Built from the last argument to the first, because a list grows at its head; this keeps
      // the arguments in their original order.
      for (size_t i = args.size(); i-- > 0;) list = find(CONS, args[i], list);
      res = t == NFUNCTION ? ExprMgr_function(exprs, car(e), list) : push(COUNT, list, nullptr);
      break;
    }
    case WORDARRAY_TYPE: case INTARRAY_TYPE:
      res = e;
      break;
    default:
      print_on_error(e);
      StreamMgr_print_error(static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)),
                            "unknown token = %d\n", t);
      unreachable("pred_norm_normalise", __LINE__);
  }
  insert_assoc(self->memo, key, res);
  return res;
}

// Walks the Boolean structure of a normal form and adds to preds the comparisons at its leaves.
// The set goes in by pointer because adding a member may give back a different set.
void Norm::predicates(Set_t* preds, node_ptr e, hash_ptr visited) {
  if (e == nullptr) return;
  const int t = node_get_type(e);
  if (t == FAILURE || t == FALSE || t == TRUE) return;
  // Subexpressions are shared nodes, so one that occurs several times is walked once; its
  // predicates are in the set already.
  if (find_assoc(visited, e) != nullptr) return;
  switch (t) {
    case EQDEF: case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE: case SETIN: {
      SymbType_ptr lt = type_of(car(e), nullptr), rt = type_of(cdr(e), nullptr);
      // A comparison between truth values is structure, so the walk goes on into both sides; with
      // other operand types the comparison itself is the predicate.
      if (is_bool(lt) && (is_bool(rt) || (rt != nullptr && SymbType_get_tag(rt) == SYMB_TYPE_SET_BOOL))) {
        predicates(preds, car(e), visited);
        predicates(preds, cdr(e), visited);
      } else {
        *preds = Set_add_member(*preds, e);
      }
      break;
    }
    // Recorded as an equality with the one-bit word 1, the form the extractor uses for the same
    // cast.
    case CAST_BOOL:
      *preds = Set_add_member(*preds, resolve(EQUAL, car(e), word1(1)));
      break;
    case CASE:
      predicates(preds, car(car(e)), visited);
      predicates(preds, cdr(car(e)), visited);
      if (!is(cdr(e), FAILURE)) predicates(preds, cdr(e), visited);
      break;
    case UNION: case EU: case AU: case CONS: case IMPLIES: case IFF: case OR: case XOR: case XNOR: case AND:
    case S: case U:
      predicates(preds, car(e), visited);
      predicates(preds, cdr(e), visited);
      break;
    case EBU: case ABU: case NOT: case EX: case AX: case EF: case AF: case EG: case AG: case EBF: case EBG:
    case ABF: case ABG: case X: case G: case F: case Y: case Z: case H: case O: case NEXT: case SMALLINIT:
      predicates(preds, car(e), visited);
      break;
    case ARRAY: case ATOM: case DOT:
      // A plain symbol adds no predicate; asking for its type runs the type checker on it.
      type_of(e, nullptr);
      break;
    // These are non-Boolean terms. The walk stops at the comparisons around them, so meeting one
    // here means the expression was not in normal form.
    case NUMBER: case CONTEXT: case TWODOTS: case COLON: case MOD: case PLUS: case MINUS: case TIMES:
    case DIVIDE: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL:
    case NUMBER_EXP: case LSHIFT: case RSHIFT: case BIT_SELECTION: case CONCATENATION: case CAST_SIGNED:
    case CAST_UNSIGNED: case EXTEND: case WAREAD: case WAWRITE: case UWCONST: case SWCONST: case WRESIZE:
    case WSIZEOF: case CAST_TOINT: case COUNT: case CONSTARRAY: case TYPEOF:
      unreachable("pred_norm_get_predicates_only", __LINE__);
    default:
      print_on_error(e);
      ErrorMgr_internal_error(errmgr, "unknown kind of an expression (see above)");
  }
  insert_assoc(visited, e, e);
}

// Keeps the top-level list or conjunction intact and normalises its parts one by one, so a CONS
// stays a CONS here while one met deeper becomes an AND. Null parts stay null.
node_ptr normalise_top(PredicateNormaliser_ptr self, node_ptr e, bool expand) {
  if (e == nullptr) return nullptr;
  Norm n(self);
  const int t = node_get_type(e);
  if (t == CONS || t == AND)
    return ExprMgr_resolve(n.exprs, self->st, t, normalise_top(self, car(e), expand),
                           normalise_top(self, cdr(e), expand));
  return n.normalise(e, nullptr, expand);
}

}  // namespace

PredicateNormaliser::PredicateNormaliser(VamorEnv* env, SymbTable* table)
    : EnvObject(env),
      memo(SymbTable_get_cache_hash(table, kMemoName, nullptr, nullptr, nullptr, nullptr,
                                    symb_table_hash_cleaner_trigger, nullptr)),
      checker(SymbTable_get_type_checker(table)),
      st(table) {}

PredicateNormaliser::~PredicateNormaliser() {
  // The memo, checker and symbol table were obtained from outside, so the pointers are dropped and
  // nothing is freed.
  memo = nullptr;
  checker = nullptr;
  st = nullptr;
}

PredicateNormaliser_ptr PredicateNormaliser_create(SymbTable* st) {
  return new PredicateNormaliser(SymbTable_get_environment(st), st);
}

void PredicateNormaliser_destroy(PredicateNormaliser_ptr self) { delete self; }

// Normalises with defines expanded. The line scope holds -1 until the call returns or throws.
node_ptr PredicateNormaliser_normalise_expr(PredicateNormaliser_ptr self, node_ptr expr) {
  compile_int::LineScope line(-1);
  return normalise_top(self, expr, true);
}

// Leaves defines as names, apart from bounds and widths, which are still expanded.
node_ptr PredicateNormaliser_normalise_specification(PredicateNormaliser_ptr self, node_ptr expr) {
  compile_int::LineScope line(-1);
  return normalise_top(self, expr, false);
}

// Calls normalise() directly instead of going through the top-level split, so a Boolean list comes
// back as a conjunction. The result is wrapped in a SPEC node for the type checker alone; the
// caller gets it bare.
node_ptr PredicateNormaliser_normalise_and_check(PredicateNormaliser_ptr self, node_ptr expr) {
  compile_int::LineScope line(-1);
  Norm n(self);
  node_ptr res = n.normalise(expr, nullptr, true);
  (void)TypeChecker_is_specification_wellformed(self->checker, n.find(SPEC, res, nullptr));
  return res;
}

void PredicateNormaliser_get_predicates_only(PredicateNormaliser_ptr self, Set_t* preds, node_ptr expr) {
  if (expr == nullptr) return;
  const int t = node_get_type(expr);
  // Conjuncts are handled separately, with a visited table for each; a predicate they have in
  // common is still stored once, because preds is a set.
  if (t == AND || t == CONS) {
    PredicateNormaliser_get_predicates_only(self, preds, car(expr));
    PredicateNormaliser_get_predicates_only(self, preds, cdr(expr));
    return;
  }
  Norm n(self);
  n.type_of(expr, nullptr);
  hash_ptr visited = new_assoc();
  try {
    n.predicates(preds, expr, visited);
  } catch (...) {
    free_assoc(visited);
    throw;
  }
  free_assoc(visited);
}

void PredicateNormaliser_print_predicates_only(PredicateNormaliser_ptr self, FILE* out, node_ptr expr) {
  // The set lives for this call only; a null expression leaves it empty and nothing is printed.
  Set_t preds = Set_make_empty();
  PredicateNormaliser_get_predicates_only(self, &preds, expr);
  MasterPrinter_ptr wff = MasterPrinter_get_wff(self->environment());
  Set_Iterator_t it;
  SET_FOREACH(preds, it) {
    MasterPrinter_print_node(wff, out, Set_iter_get_member(it));
    std::fputs("\n\n", out);
  }
  Set_release(preds);
}
