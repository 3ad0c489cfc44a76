// Function normalisation: before encoding an expression of a table that
// declares functions, the arguments of every function application are
// brought to predicate normal form, so that a Boolean or finite-domain
// argument is an expression the encoder can translate as an argument.
#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/drevlin/enc/drevEncInt.h"
#include "core/compile/PredicateNormaliser.h"
#include "core/wff/ExprTime.h"

namespace {

// Rebuilds the expression from the leaves up: rec answers from the memo or calls compute, which
// rewrites one node and sends its children back to rec.
struct Normalise {
  DrevEnc_ptr self;
  PredicateNormaliser_ptr pn;
  ExprMgr* em;
  SymbTable_ptr st;

  node_ptr rec(node_ptr e, int t) {
    if (e == nullptr) return nullptr;
    NodeMgr* nm = drev_enc_nodes(self);
    // The pair of expression and time is a shared node, so its address can serve as the key. One
    // expression met at two steps gets two entries.
    node_ptr key = NodeMgr_find_node(nm, CONS, e, drev_enc_number(self, t));
    if (void* hit = find_assoc(self->normalisation_memo, key)) return static_cast<node_ptr>(hit);
    node_ptr r = compute(e, t);
    insert_assoc(self->normalisation_memo, key, r);
    return r;
  }

  node_ptr compute(node_ptr e, int t) {
    switch (node_get_type(e)) {
      case NFUNCTION: {
        node_ptr args = nullptr;
        // Consing in front turns the arguments of f(a, b) into the list (b, a), which the in-place
        // reversal below puts back as (a, b). Applications nested in an argument are rewritten by
        // rec before the argument itself is normalised.
        for (node_ptr l = cdr(e); l != nullptr; l = cdr(l))
          args = NodeMgr_cons(drev_enc_nodes(self), PredicateNormaliser_normalise_specification(pn, rec(car(l), t)), args);
        args = node_list_reverse_in_place(args);
        return ExprMgr_function(em, car(e), args);
      }
      case CASE:
      case IFTHENELSE:
        return ExprMgr_ite(em, rec(car(car(e)), t), rec(cdr(car(e)), t), rec(cdr(e), t), st);
      case ATTIME: {
        const int k = ExprMgr_attime_get_time(em, e);
        // The body is rewritten at k and not at the surrounding time t, so its memo entries carry
        // the step it is read at.
        return ExprMgr_attime(em, rec(car(e), k), k, st);
      }
      case NEXT: return ExprMgr_next(em, rec(car(e), t), st);
      case ATOM: case DOT: case ARRAY: case BIT: case WORDARRAY: case INTARRAY: case NUMBER: case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case TRUE: case FALSE: case FAILURE:
        return e;
      default: break;
    }
    if (node_is_leaf(e)) return e;
    // A unary operator has a null right child, which rec hands back as null.
    return ExprMgr_resolve(em, st, node_get_type(e), rec(car(e), t), rec(cdr(e), t));
  }
};

}  // namespace

node_ptr drev_enc_normalize(DrevEnc_ptr self, node_ptr expr) {
  SymbTable_ptr st = drev_enc_st(self);
  Normalise n{self, PredicateNormaliser_create(st), drev_enc_exprs(self), st};
  node_ptr r = n.rec(expr, DREV_ENC_UNTIMED_CURRENT);
  PredicateNormaliser_destroy(n.pn);
  return r;
}
