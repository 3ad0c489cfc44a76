// Predicate extraction and variable clusters.
//
// The extraction of one expression gives either a code (constantly true,
// constantly false, arbitrary for a Boolean expression; over-approximated
// for a non-Boolean one whose value set was given up) or the value set of
// a non-Boolean expression: the case-free expressions it can evaluate to.
// Operators are applied pairwise over the value sets of their operands
// (pushing them through every case split), and each comparison records
// the elements of its value set that do not simplify to a constant.
#include "core/compile/PredicateExtractor.h"
#include "core/node/node_order.h"

#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/compileCone.h"
#include "core/compile/compileInt.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/NodePkg.h"
#include "core/node/WordNumber.h"
#include "core/node/printers/printers.h"
#include "core/utils/array.h"
#include "core/utils/utils.h"
#include "core/utils/object.h"

namespace {

// Turns an expression into either a truth code or a set of candidate terms, gathers predicates on
// the way, and groups the variables those predicates link. Extraction enters at
// PredicateExtractor_compute_preds, recurses through process() with a memo, and stores a new
// predicate both in all_preds and in the pending set unclustered. Asking for the clusters, or for
// the cluster of a variable, first runs update_clusters(), which empties the pending set, so
// extraction and queries may alternate. Sets inside results are shared through the memo and must
// not be modified; the destructor releases them.
constexpr const char* kSource = "core/compile/PredicateExtractor.cpp";
// The limit is inclusive and applies when use_approx is set: 1000 by 600 elements make 600000
// pairs and are still combined, while 1000 by 601 make 601000 and are given up.
constexpr long kMaxProduct = 600000;

enum Code { SET = 0, PREDS_TRUE = 1, PREDS_FALSE = 2, PREDS_ARBITRARY = 3, PREDS_OVERAPPROX = 4 };

/* A code, or a value set owned by the extractor. */
struct Result {
  Code code = SET;
  // Meaningful when code is SET; for the other codes int_set() supplies a set instead. A Result
  // does not release it, so results can be copied by value and kept in the memo.
  Set_t set = nullptr;
};


}  // namespace

class PredicateExtractor : public EnvObject {
 public:
  PredicateExtractor(SymbTable* table, bool approx);
  ~PredicateExtractor() override;

  // Holds the predicates found since creation, without duplicates. One that mentions no variable
  // stays here although it belongs to no cluster.
  Set_t all_preds = nullptr;
  // Predicates already in all_preds but not yet folded into the clusters.
  Set_t unclustered = nullptr;
  // The members are cluster sets cast to node_ptr, so a cluster that moves has to be taken out
  // under its old address and put back under the new one.
  Set_t all_clusters = nullptr;
  // Variables of one cluster point to the same set, so when that set moves or is merged, the
  // entries of its members have to be rewritten.
  std::unordered_map<node_ptr, Set_t> var2cluster;
  // Keyed by the address of the cluster, not by its contents. The predicate sets belong to this
  // map, and a cluster has exactly one.
  std::unordered_map<Set_t, Set_t> cluster2preds;
  // Keyed by a CONTEXT node that pairs context and expression, because the same name can resolve
  // differently in two contexts.
  std::unordered_map<node_ptr, Result> memo;
  /* every set made for a result, released once at the end */
  std::vector<Set_t> owned;
  // Constant sets that int_set() lends out for codes. The destructor releases them separately from
  // owned, so they must be copied before they go into a result.
  Set_t int0, int1, int01, word0, word1, word01;
  node_ptr w0, w1;
  TypeChecker_ptr checker;
  SymbTable* st;
  bool use_approx;

  NodeMgr_ptr nodes() { return static_cast<NodeMgr_ptr>(VamorEnv_get_value(environment(), ENV_NODE_MGR)); }
  ExprMgr_ptr exprs() { return compile_int::exprs(environment()); }
  node_ptr find(int t, node_ptr l, node_ptr r) { return NodeMgr_find_node(nodes(), t, l, r); }
  // Goes through the expression manager, which may simplify, so 3 + 1 can come back as 4; find()
  // keeps the node as it is given.
  node_ptr resolve(int t, node_ptr l, node_ptr r) { return ExprMgr_resolve(exprs(), st, t, l, r); }
  SymbType_ptr type_of(node_ptr e, node_ptr ctx) { return TypeChecker_get_expression_type(checker, e, ctx); }
  // Takes over the caller's reference. The set must be a fresh one: passing a special set, or one
  // that is owned already, would release it twice in the destructor.
  Result own(Set_t s) {
    owned.push_back(s);
    return Result{SET, s};
  }
  Result copy_of(Set_t s) { return own(Set_copy(s)); }
  Result singleton(node_ptr n) { return own(Set_make_singleton(n)); }
  /* The integer set of a code (a special set, read only) or the set itself. */
  Set_t int_set(const Result& r) {
    switch (r.code) {
      case PREDS_FALSE: return int0;
      case PREDS_TRUE: return int1;
      case SET: return r.set;
      // Covers PREDS_ARBITRARY and also PREDS_OVERAPPROX, so a caller that must tell them apart
      // has to test for the latter first, as unary() and pairwise() do.
      default: return int01;
    }
  }
  Result unary(int op, const Result& r);
  Result pairwise(int op, const Result& l, const Result& r);
  Result fix_preds(const Result& r);
  Result process(node_ptr e, node_ptr ctx);
  Result symbol(node_ptr e, node_ptr ctx, bool boolean);
  Result boolean_connective(int op, node_ptr e, node_ptr ctx);
  Result relation(int op, node_ptr e, node_ptr ctx);
  Result union_of_args(int op, node_ptr args, node_ptr ctx);
  void update_clusters();
};

PredicateExtractor::PredicateExtractor(SymbTable* table, bool approx)
    : EnvObject(SymbTable_get_environment(table)), checker(SymbTable_get_type_checker(table)), st(table),
      use_approx(approx) {
  ExprMgr_ptr em = exprs();
  int0 = Set_make_singleton(ExprMgr_number(em, 0));
  int1 = Set_make_singleton(ExprMgr_number(em, 1));
  int01 = Set_add_member(Set_make_singleton(ExprMgr_number(em, 0)), ExprMgr_number(em, 1));
  WordNumberMgr_ptr words =
      static_cast<WordNumberMgr_ptr>(VamorEnv_get_value(environment(), ENV_WORD_NUMBER_MGR));
  w0 = find(NUMBER_UNSIGNED_WORD, NODE_PTR(WordNumberMgr_integer_to_word_number(words, 0, 1)), nullptr);
  w1 = find(NUMBER_UNSIGNED_WORD, NODE_PTR(WordNumberMgr_integer_to_word_number(words, 1, 1)), nullptr);
  word0 = Set_make_singleton(w0);
  word1 = Set_make_singleton(w1);
  word01 = Set_add_member(Set_make_singleton(w0), w1);
}

PredicateExtractor::~PredicateExtractor() {
  for (Set_t s : {int0, int1, int01, word0, word1, word01}) Set_release(s);
  for (Set_t s : owned) Set_release(s);
  for (auto& [cluster, preds] : cluster2preds) Set_release(preds);
  Set_Iterator_t it;
  // Clusters are released through all_clusters rather than var2cluster, where the same set appears
  // once for each of its variables.
  SET_FOREACH(all_clusters, it) Set_release(reinterpret_cast<Set_t>(Set_iter_get_member(it)));
  Set_release(all_clusters);
  Set_release(unclustered);
  Set_release(all_preds);
}

// Applies the operator to each element and collects the results in a new set, so {x, 3} under
// UMINUS gives the negations of x and of 3. A truth code is read as the numbers 0 and 1, and a
// value set that was given up stays given up.
Result PredicateExtractor::unary(int op, const Result& r) {
  if (r.code == PREDS_OVERAPPROX) return r;
  Set_t res = Set_make_empty();
  Set_Iterator_t it;
  Set_t in = int_set(r);
  SET_FOREACH(in, it) res = Set_add_member(res, resolve(op, Set_iter_get_member(it), nullptr));
  return own(res);
}

// Builds the operator over the full product of the two value sets: {x, 3} and {y, 5} give four
// terms, fewer if some of them simplify to the same node. The operands are read but not changed,
// since the memo may still refer to them.
Result PredicateExtractor::pairwise(int op, const Result& l, const Result& r) {
  if (l.code == PREDS_OVERAPPROX || r.code == PREDS_OVERAPPROX) return Result{PREDS_OVERAPPROX};
  Set_t a = int_set(l), b = int_set(r);
  // Tests the product before a single term is built, because the cost lies in building them.
  // Without use_approx the product is built whatever its size.
  if (use_approx && static_cast<long>(Set_get_size(a)) * Set_get_size(b) > kMaxProduct)
    return Result{PREDS_OVERAPPROX};
  Set_t res = Set_make_empty();
  Set_Iterator_t i, j;
  SET_FOREACH(a, i) {
    SET_FOREACH(b, j) res = Set_add_member(res, resolve(op, Set_iter_get_member(i), Set_iter_get_member(j)));
  }
  return own(res);
}

/* Records the elements of a set of Boolean expressions that are not
   constants as predicates, and says what the set as a whole is. */
Result PredicateExtractor::fix_preds(const Result& r) {
  if (r.code == PREDS_OVERAPPROX) return Result{PREDS_ARBITRARY};
  bool seen_true = false, seen_false = false, seen_other = false;
  Set_Iterator_t it;
  SET_FOREACH(r.set, it) {
    node_ptr p = Set_iter_get_member(it);
    if (node_get_type(p) == TRUE) {
      seen_true = true;
    } else if (node_get_type(p) == FALSE) {
      seen_false = true;
    } else {
      seen_other = true;
      // The membership test keeps a predicate that was already clustered from going back into the
      // pending set when another comparison yields it again.
      if (!Set_is_member(all_preds, p)) {
        all_preds = Set_add_member(all_preds, p);
        unclustered = Set_add_member(unclustered, p);
      }
    }
  }
  if (seen_false && !seen_true && !seen_other) return Result{PREDS_FALSE};
  if (seen_true && !seen_false && !seen_other) return Result{PREDS_TRUE};
  // A mixed set is arbitrary: {TRUE, x = 3} records x = 3 and can still be either value. An empty
  // set ends here too, as nothing was seen.
  return Result{PREDS_ARBITRARY};
}

// Gives the value of a name. Defines and parameters are replaced by what they stand for, so the
// value sets that come out mention variables, constants and functions rather than define names.
Result PredicateExtractor::symbol(node_ptr e, node_ptr ctx, bool boolean) {
  ResolvedSymbol rs = SymbTable_resolve_symbol(st, e, ctx);
  node_ptr name = ResolvedSymbol_get_resolved_name(&rs);
  // A Boolean variable is no predicate by itself; it gives just the arbitrary code, while a
  // non-Boolean one becomes a term that comparisons can use.
  if (ResolvedSymbol_is_var(&rs)) return boolean ? Result{PREDS_ARBITRARY} : singleton(name);
  if (ResolvedSymbol_is_define(&rs)) {
    // The body is processed in the context of the define, not in that of the use, because the
    // names inside it resolve there.
    Result body = process(SymbTable_get_define_body(st, name), SymbTable_get_define_context(st, name));
    /* an element of a Boolean array define used as a number */
    if (node_get_type(e) == ARRAY && !boolean && body.code != SET) return copy_of(int_set(body));
    return body;
  }
  if (ResolvedSymbol_is_constant(&rs) || ResolvedSymbol_is_function(&rs)) return singleton(name);
  // The actual parameter was written by the instantiating side, so it is paired with its own
  // context instead of ctx.
  if (ResolvedSymbol_is_parameter(&rs))
    return process(SymbTable_get_actual_parameter(st, name), SymbTable_get_actual_parameter_context(st, name));
  ResolvedSymbol_throw_error(&rs, environment());
}

Result PredicateExtractor::boolean_connective(int op, node_ptr e, node_ptr ctx) {
  Result l = process(car(e), ctx);
  // Once the left operand decides the result, the right one is not processed, so predicates that
  // occur just there are not recorded.
  if (op == AND && l.code == PREDS_FALSE) return Result{PREDS_FALSE};
  if ((op == OR && l.code == PREDS_TRUE) || (op == IMPLIES && l.code == PREDS_FALSE)) return Result{PREDS_TRUE};
  Result r = process(cdr(e), ctx);
  const Code a = l.code, b = r.code;
  switch (op) {
    case IMPLIES:
      if (b == PREDS_TRUE) return Result{PREDS_TRUE};
      if (a == PREDS_TRUE && b == PREDS_FALSE) return Result{PREDS_FALSE};
      return Result{PREDS_ARBITRARY};
    case OR:
      if (b == PREDS_TRUE) return Result{PREDS_TRUE};
      if (a == PREDS_FALSE && b == PREDS_FALSE) return Result{PREDS_FALSE};
      return Result{PREDS_ARBITRARY};
    case AND:
      if (b == PREDS_FALSE) return Result{PREDS_FALSE};
      if (a == PREDS_TRUE && b == PREDS_TRUE) return Result{PREDS_TRUE};
      return Result{PREDS_ARBITRARY};
    default:
      // Reached for IFF, XOR and XNOR, where one known side decides nothing. With both known the
      // codes are compared: TRUE xor FALSE gives PREDS_TRUE, and TRUE iff FALSE gives PREDS_FALSE.
      if (a == PREDS_ARBITRARY || b == PREDS_ARBITRARY) return Result{PREDS_ARBITRARY};
      if (op == XOR) return Result{a != b ? PREDS_TRUE : PREDS_FALSE};
      return Result{a == b ? PREDS_TRUE : PREDS_FALSE};
  }
}

// Evaluates a comparison. A side whose value set was given up makes the result arbitrary, with no
// predicate recorded for this comparison.
Result PredicateExtractor::relation(int op, node_ptr e, node_ptr ctx) {
  SymbType_ptr lt = type_of(car(e), ctx), rt = type_of(cdr(e), ctx);
  Result l = process(car(e), ctx);
  if (l.code == PREDS_OVERAPPROX) return Result{PREDS_ARBITRARY};
  Result r = process(cdr(e), ctx);
  if (r.code == PREDS_OVERAPPROX) return Result{PREDS_ARBITRARY};
  auto boolish = [](SymbType_ptr t) {
    return t != nullptr && (SymbType_is_boolean(t) || SymbType_get_tag(t) == SYMB_TYPE_SET_BOOL);
  };
  // Between two Boolean sides the comparison is a connective, not a predicate: processing the
  // operands has recorded what they contain, and what is left is to combine the two codes.
  if (boolish(lt) && boolish(rt)) {
    const Code a = l.code, b = r.code;
    const bool arb = a == PREDS_ARBITRARY || b == PREDS_ARBITRARY || a == SET || b == SET;
    /* FALSE is below TRUE */
    auto lt_codes = [&](Code x, Code y) -> Code {
      // One side can be enough: nothing is below FALSE and TRUE is below nothing, so an arbitrary
      // x against FALSE already gives PREDS_FALSE.
      if (y == PREDS_FALSE || x == PREDS_TRUE) return PREDS_FALSE;
      if (x == PREDS_FALSE && y == PREDS_TRUE) return PREDS_TRUE;
      return PREDS_ARBITRARY;
    };
    auto le_codes = [&](Code x, Code y) -> Code {
      if (y == PREDS_TRUE || x == PREDS_FALSE) return PREDS_TRUE;
      if (x == PREDS_TRUE && y == PREDS_FALSE) return PREDS_FALSE;
      return PREDS_ARBITRARY;
    };
    switch (op) {
      case EQDEF: case EQUAL: case SETIN:
        return Result{arb ? PREDS_ARBITRARY : (a == b ? PREDS_TRUE : PREDS_FALSE)};
      case NOTEQUAL:
        return Result{arb ? PREDS_ARBITRARY : (a != b ? PREDS_TRUE : PREDS_FALSE)};
      case LT: return Result{lt_codes(a, b)};
      case LE: return Result{le_codes(a, b)};
      // Greater-than is less-than with the sides swapped, and the default case treats GE the same
      // way through le_codes.
      case GT: return Result{lt_codes(b, a)};
      default: return Result{le_codes(b, a)};
    }
  }
  // With at least one side that is not Boolean, a code on the other side is read as numbers: an
  // arbitrary Boolean compared with x yields the two predicates 0 = x and 1 = x.
  return fix_preds(pairwise(op, l, r));
}

Result PredicateExtractor::union_of_args(int op, node_ptr args, node_ptr ctx) {
  Set_t res = Set_make_empty();
  for (node_ptr l = args; l != nullptr; l = cdr(l)) {
    Result a = process(car(l), ctx);
    if (a.code == SET) {
      Result u = unary(op, a);
      if (u.code == SET) res = Set_union(res, u.set);
    } else {
      res = Set_union(res, int_set(a));
    }
  }
  return own(res);
}

// Central recursion: looks up the memo, dispatches on the node type and stores the result. Boolean
// operators mostly answer with a code, others with a value set, and the type checker decides which
// reading applies when an operator has both.
Result PredicateExtractor::process(node_ptr e, node_ptr ctx) {
  node_ptr key = find(CONTEXT, ctx, e);
  auto hit = memo.find(key);
  if (hit != memo.end()) return hit->second;
  SymbType_ptr type = type_of(e, ctx);
  const bool boolean = type != nullptr && SymbType_is_boolean(type);
  const int t = node_get_type(e);
  Result res;
  switch (t) {
    case TRUE: res = Result{PREDS_TRUE}; break;
    case FALSE: res = Result{PREDS_FALSE}; break;
    case NUMBER: case TWODOTS: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC:
    case NUMBER_REAL: case NUMBER_EXP: case UWCONST: case SWCONST:
      res = singleton(resolve(t, car(e), cdr(e)));
      break;
    case ATOM: case DOT: case BIT:
      res = symbol(e, ctx, boolean);
      break;
    case ARRAY: {
      ResolvedSymbol rs = SymbTable_resolve_symbol(st, e, ctx);
      // An array access that does not resolve as a symbol is flattened first. The flattened form
      // has its context built in, so it is processed under the null context.
      if (ResolvedSymbol_is_undefined(&rs)) res = process(Compile_FlattenExpr(st, e, ctx), nullptr);
      else res = symbol(e, ctx, boolean);
      break;
    }
    case CONTEXT:
      // The context stored in the node is relative to the current one, so the two are joined
      // before the inner expression is processed.
      res = process(cdr(e), Compile_ConcatContexts(environment(), ctx, car(e)));
      break;
    case CASE: case IFTHENELSE: {
      // The condition is flattened and simplified first so that a constant one is recognised and
      // its dead branch is skipped. It is then processed for its code and for its own predicates.
      node_ptr cond = Expr_simplify(exprs(), st, Compile_FlattenExpr(st, car(car(e)), ctx));
      Result c = process(cond, nullptr);
      node_ptr rest = cdr(e);
      // A FAILURE tail means there is no further branch, so the value set is that of this branch
      // alone even when the condition is not known.
      if (c.code == PREDS_TRUE || node_get_type(rest) == FAILURE) {
        res = process(cdr(car(e)), ctx);
      } else if (c.code == PREDS_FALSE) {
        res = process(rest, ctx);
      } else {
        Result v = process(cdr(car(e)), ctx), r = process(rest, ctx);
        // A Boolean split is constant when both branches have the same constant code. A
        // non-Boolean one takes the union: case c : x; TRUE : 3; esac gives {x, 3}.
        if (boolean) res = Result{v.code == r.code && v.code != SET ? v.code : PREDS_ARBITRARY};
        else if (v.code == PREDS_OVERAPPROX || r.code == PREDS_OVERAPPROX) res = Result{PREDS_OVERAPPROX};
        else res = own(Set_union(Set_copy(int_set(v)), int_set(r)));
      }
      break;
    }
    case ATTIME: {
      Result l = process(car(e), ctx);
      // A truth code holds at whatever time, so it passes unchanged; for a value set each element
      // is wrapped with the time node.
      if (boolean) res = l;
      else res = pairwise(ATTIME, l, singleton(NodeMgr_share_node(nodes(), cdr(e))));
      break;
    }
    case NOT: {
      Result l = process(car(e), ctx);
      // The operand is walked for its predicates; the Boolean result is reported as arbitrary
      // whatever its code.
      res = boolean ? Result{PREDS_ARBITRARY} : unary(NOT, l);
      break;
    }
    case IMPLIES: case IFF: case OR: case XOR: case XNOR: case AND:
      if (boolean) res = boolean_connective(t, e, ctx);
      else res = pairwise(t, process(car(e), ctx), process(cdr(e), ctx));
      break;
    case EQDEF: case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE: case SETIN:
      res = relation(t, e, ctx);
      break;
    case CAST_BOOL:
      // Casting a word to Boolean is treated as comparing it with the one-bit word 1, so the
      // predicate recorded for w is an equality and not the cast.
      res = fix_preds(pairwise(EQUAL, process(car(e), ctx), Result{SET, word1}));
      break;
    case CAST_WORD1: {
      Result l = process(car(e), ctx);
      // A Boolean becomes a one-bit word: a known code gives one element, everything else gives
      // both. The special sets are copied because own() takes over what it receives.
      res = copy_of(l.code == PREDS_FALSE ? word0 : l.code == PREDS_TRUE ? word1 : word01);
      break;
    }
    case CAST_TOINT: {
      Result l = process(car(e), ctx);
      res = copy_of(l.code == SET ? int01 : int_set(l));
      break;
    }
    case CAST_SIGNED: case CAST_UNSIGNED: case UMINUS: case FLOOR:
      res = unary(t, process(car(e), ctx));
      break;
    case NEXT: case SMALLINIT: {
      Result l = process(car(e), ctx);
      // Constants do not change between states, so a code is passed on and the operator is put
      // around the elements of a value set alone.
      res = l.code == SET ? unary(t, l) : l;
      break;
    }
    case TYPEOF: {
      /* the type of an expression is the same whatever its value: one
         element per value, the operator kept around it */
      Result l = process(car(e), ctx);
      res = boolean ? Result{PREDS_ARBITRARY} : unary(TYPEOF, l);
      break;
    }
    case MOD: case PLUS: case MINUS: case TIMES: case DIVIDE: case LSHIFT: case RSHIFT: case EXTEND:
    case WAREAD: case WRESIZE: case CONSTARRAY: case CONCATENATION: {
      Result l = process(car(e), ctx);
      Result r = cdr(e) != nullptr ? process(cdr(e), ctx) : Result{SET, nullptr};
      // A divisor that may be zero is a user error of the model: it is
      // reported at the line of the division, not at the line -1 that the
      // extraction runs under.
      std::optional<compile_int::LineScope> line;
      // The scope has to last until pairwise() has built the terms, hence an optional declared
      // outside the test. Without a positive line on the node, the current line is kept.
      if ((t == DIVIDE || t == MOD) && node_get_lineno(e) > 0) line.emplace(node_get_lineno(e));
      res = pairwise(t, l, r);
      break;
    }
    case BIT_SELECTION: {
      Result w = process(car(e), ctx);
      // The bounds are taken as one COLON node and not as value sets, so the selection is applied
      // once per element of the word's set.
      node_ptr range = find(COLON, NodeMgr_share_node(nodes(), car(cdr(e))), NodeMgr_share_node(nodes(), cdr(cdr(e))));
      res = pairwise(BIT_SELECTION, w, singleton(range));
      break;
    }
    case WAWRITE: {
      Result a = process(car(e), ctx), i = process(car(cdr(e)), ctx), v = process(cdr(cdr(e)), ctx);
      // The inner call pairs index and value in a node that repeats the shape of the original
      // right operand; the outer call then combines those pairs with the array. Two arrays, two
      // indices and one value give up to four terms.
      res = pairwise(WAWRITE, a, pairwise(WAWRITE, i, v));
      break;
    }
    case WSIZEOF: {
      SymbType_ptr wt = type_of(car(e), ctx);
      // The size depends on the type alone, so the operand is not processed and adds no
      // predicates.
      res = singleton(find(NUMBER, NODE_FROM_INT(wt != nullptr ? SymbType_get_word_width(wt) : 0), nullptr));
      break;
    }
    case UNION: {
      // A set literal is a chain of unions as long as the literal: its
      // members are taken left to right into one set, instead of a copy of
      // the growing set at every link (quadratic in time and memory, and a
      // recursion as deep as the literal).
      const std::vector<node_ptr> leaves = node_chain_leaves(e, UNION);
      Set_t members = nullptr;
      for (size_t i = 0; i < leaves.size(); ++i) {
        // Boolean members join as numbers, so TRUE next to 5 gives {1, 5}. The first set is copied
        // because it may belong to the memo or be a special set, and the union grows in place of
        // it.
        Set_t s = int_set(process(leaves[i], ctx));
        members = i == 0 ? Set_copy(s) : Set_union(members, s);
      }
      res = own(members);
      break;
    }
    case NFUNCTION:
      res = union_of_args(NFUNCTION, cdr(e), ctx);
      break;
    case COUNT:
      res = union_of_args(COUNT, car(e), ctx);
      break;
    case CONS: case EU: case AU: case S: case U:
      // The operands are processed just for the predicates they record; the value of the operator
      // itself is not computed.
      process(car(e), ctx);
      if (cdr(e) != nullptr) process(cdr(e), ctx);
      res = Result{PREDS_ARBITRARY};
      break;
    case EBU: case ABU: case EX: case AX: case EF: case AF: case EG: case AG: case EBF: case EBG: case ABF:
    case ABG: case X: case G: case F: case Y: case Z: case H: case O:
      process(car(e), ctx);
      res = Result{PREDS_ARBITRARY};
      break;
    case FAILURE: case COLON:
      Utils_reached_invalid_code(kSource, __LINE__, "pred_extract_process_recur");
    default:
      StreamMgr_nprint_error(compile_int::streams(environment()), MasterPrinter_get_sexp(environment()), "%N", e);
      StreamMgr_print_error(compile_int::streams(environment()), "unknown token = %d\n", t);
      Utils_reached_invalid_code(kSource, __LINE__, "pred_extract_process_recur");
  }
  // Stored through a fresh lookup, because the recursion above may have added entries and
  // invalidated the iterator from the first one.
  memo[key] = res;
  return res;
}

/* Folds the predicates found since the last update into the clusters: the
   variables of one predicate end in one cluster, merging clusters where a
   predicate links them. */
void PredicateExtractor::update_clusters() {
  if (Set_is_empty(unclustered)) return;
  Set_Iterator_t pit;
  SET_FOREACH(unclustered, pit) {
    node_ptr pred = Set_iter_get_member(pit);
    Set_t vars = Compile_get_expression_dependencies(st, pred, nullptr);
    // A predicate without variables links nothing and creates no cluster.
    if (Set_is_empty(vars)) {
      Set_release(vars);
      continue;
    }
    Set_t current = nullptr;
    Set_Iterator_t vit;
    SET_FOREACH(vars, vit) {
      node_ptr v = Set_iter_get_member(vit);
      auto found = var2cluster.find(v);
      Set_t cv = found == var2cluster.end() ? nullptr : found->second;
      // The first variable fixes the cluster that the rest of the predicate joins, and the
      // predicate is filed there. With {x, y} already known, y < z starts from the cluster of y or
      // from a new one for z, depending on which comes first.
      if (current == nullptr) {
        if (cv == nullptr) {
          current = Set_make_singleton(v);
          var2cluster[v] = current;
          all_clusters = Set_add_member(all_clusters, NODE_PTR(current));
          cluster2preds[current] = Set_make_singleton(pred);
        } else {
          current = cv;
          cluster2preds[current] = Set_add_member(cluster2preds[current], pred);
        }
        continue;
      }
      // A variable not seen before is added to the current cluster.
      if (cv == nullptr) {
        Set_t grown = Set_add_member(current, v);
        /* the set may move when it grows: follow it everywhere */
        if (grown != current) {
          Set_Iterator_t m;
          SET_FOREACH(grown, m) var2cluster[Set_iter_get_member(m)] = grown;
          cluster2preds[grown] = cluster2preds[current];
          cluster2preds.erase(current);
          all_clusters = Set_remove_member(all_clusters, NODE_PTR(current));
          all_clusters = Set_add_member(all_clusters, NODE_PTR(grown));
          current = grown;
        }
        var2cluster[v] = current;
      } else if (cv != current) {
        // The variable belongs to another cluster, so the two are merged. After x = y and z = w,
        // the predicate y = z joins {x, y} and {z, w} into one cluster that carries the predicates
        // of both.
        Set_t target = cv;
        Set_Iterator_t m;
        SET_FOREACH(current, m) target = Set_add_member(target, Set_iter_get_member(m));
        Set_t preds = cluster2preds[cv];
        SET_FOREACH(cluster2preds[current], m) preds = Set_add_member(preds, Set_iter_get_member(m));
        // The predicates were copied into the surviving set just before, so the old set can go.
        // Both old keys are erased before the new one is stored, as target may be a different
        // address.
        Set_release(cluster2preds[current]);
        cluster2preds.erase(current);
        cluster2preds.erase(cv);
        cluster2preds[target] = preds;
        all_clusters = Set_remove_member(all_clusters, NODE_PTR(current));
        if (target != cv) {
          all_clusters = Set_remove_member(all_clusters, NODE_PTR(cv));
          all_clusters = Set_add_member(all_clusters, NODE_PTR(target));
        }
        SET_FOREACH(target, m) var2cluster[Set_iter_get_member(m)] = target;
        // Released last, once the maps no longer refer to it; from here on its address is invalid
        // for callers that kept it.
        Set_release(current);
        current = target;
      }
    }
    Set_release(vars);
  }
  Set_release(unclustered);
  unclustered = Set_make_empty();
}

// Calls f on each non-null constraint and fairness formula of the hierarchy, then on each
// assignment, rebuilt as an EQDEF node.
void compile_foreach_fsm_formula(SymbTable* st, FlatHierarchy* fh, const std::function<void(node_ptr)>& f) {
  for (node_ptr n : {FlatHierarchy_get_init(fh), FlatHierarchy_get_invar(fh), FlatHierarchy_get_trans(fh),
                     FlatHierarchy_get_input(fh), FlatHierarchy_get_justice(fh), FlatHierarchy_get_compassion(fh)})
    if (n != nullptr) f(n);
  /* without assignments no variable has one: the variables of the layers
     are not listed, nor their init and next forms made */
  hash_ptr assigns = FlatHierarchy_get_var_assign_hash(fh);
  if (assigns == nullptr || st_count(assigns) == 0) return;
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(VamorEnv_get_value(SymbTable_get_environment(st), ENV_NODE_MGR));
  array_t* layers = SymbTable_get_class_layer_names(st, nullptr);
  NodeList_ptr vars = SymbTable_get_layers_vars(st, layers);
  ListIter_ptr it;
  NODE_LIST_FOREACH(vars, it) {
    node_ptr v = NodeList_elem_at(vars, it);
    // A variable can be assigned directly, through its initial value or through its next value, so
    // three left-hand sides are looked up.
    for (node_ptr lhs : {v, NodeMgr_find_node(nodes, SMALLINIT, v, nullptr), NodeMgr_find_node(nodes, NEXT, v, nullptr)}) {
      node_ptr a = FlatHierarchy_lookup_assign(fh, lhs);
      if (a != nullptr) f(NodeMgr_find_node(nodes, EQDEF, lhs, a));
    }
  }
  NodeList_destroy(vars);
}

PredicateExtractor_ptr PredicateExtractor_create(SymbTable* st, bool use_approx) {
  return new PredicateExtractor(st, use_approx);
}

void PredicateExtractor_destroy(PredicateExtractor_ptr self) { delete self; }

// Splits top-level lists and conjunctions so that a conjunct is always processed, even after one
// that is constantly false; inside process() such a conjunct would stop the walk.
void PredicateExtractor_compute_preds(PredicateExtractor_ptr self, node_ptr expr) {
  if (expr == nullptr) return;
  if (node_get_type(expr) == CONS || node_get_type(expr) == AND) {
    PredicateExtractor_compute_preds(self, car(expr));
    PredicateExtractor_compute_preds(self, cdr(expr));
    return;
  }
  compile_int::LineScope line(-1);
  self->process(expr, nullptr);
}

void PredicateExtractor_compute_preds_from_hierarchy(PredicateExtractor_ptr self, FlatHierarchy* fh) {
  compile_foreach_fsm_formula(self->st, fh, [&](node_ptr n) { PredicateExtractor_compute_preds(self, n); });
}

Set_t PredicateExtractor_get_all_preds(PredicateExtractor_ptr self) { return self->all_preds; }

Set_t PredicateExtractor_get_all_clusters(PredicateExtractor_ptr self) {
  self->update_clusters();
  return self->all_clusters;
}

// May restructure clusters, since it folds in pending predicates first; fetch cluster pointers
// again after further extraction.
Set_t PredicateExtractor_get_var_cluster(PredicateExtractor_ptr self, node_ptr var) {
  self->update_clusters();
  auto it = self->var2cluster.find(var);
  return it == self->var2cluster.end() ? nullptr : it->second;
}

// Looks the set up by address and does not fold in pending predicates, so take the cluster from
// one of the two accessors above after the last extraction.
Set_t PredicateExtractor_get_preds_of_a_cluster(PredicateExtractor_ptr self, Set_t cluster) {
  auto it = self->cluster2preds.find(cluster);
  return it == self->cluster2preds.end() ? nullptr : it->second;
}

void PredicateExtractor_print(PredicateExtractor_ptr self, FILE* out, bool print_predicates, bool print_clusters) {
  VamorEnv* env = self->environment();
  if (!print_predicates && !print_clusters)
    ErrorMgr_report_error(compile_int::errmgr(env),
                          "Function PredicateExtractor_print needs at least one of printPredicates and "
                          "printClusters to be true.");
  MasterPrinter_ptr wff = MasterPrinter_get_wff(env);
  Set_Iterator_t it;
  // Without clusters the flat list is printed straight from all_preds, which includes predicates
  // that mention no variable. With clusters, predicates appear under their cluster if asked for,
  // and those without variables are left out.
  if (!print_clusters) {
    std::fputs("\nPredicates are :\n-------------------------------\n", out);
    SET_FOREACH(self->all_preds, it) {
      std::fputs("\n   ", out);
      MasterPrinter_print_node(wff, out, Set_iter_get_member(it));
    }
    std::fputs("\n------------------------------------\n", out);
    return;
  }
  Set_t clusters = PredicateExtractor_get_all_clusters(self);
  int number = 0;
  SET_FOREACH(clusters, it) {
    Set_t cluster = reinterpret_cast<Set_t>(Set_iter_get_member(it));
    std::fprintf(out, "\n--------------------------------------------------\n---- Cluster %d \n \t [\n", number);
    Set_Iterator_t v;
    SET_FOREACH(cluster, v) {
      std::fputs(" \t   ", out);
      MasterPrinter_print_node(wff, out, Set_iter_get_member(v));
      std::fputs(" : ", out);
      SymbType_print(SymbTable_get_var_type(self->st, Set_iter_get_member(v)), wff, out);
      std::fputs("\n", out);
    }
    std::fputs(" \t ]\n", out);
    if (print_predicates) {
      std::fprintf(out, " \t Predicates for Cluster %d\n \t (\n", number);
      Set_t preds = PredicateExtractor_get_preds_of_a_cluster(self, cluster);
      SET_FOREACH(preds, v) {
        std::fputs(" \t   ", out);
        MasterPrinter_print_node(wff, out, Set_iter_get_member(v));
        std::fputs("\n", out);
      }
      std::fputs(" \t )\n\n", out);
    }
    ++number;
  }
}
