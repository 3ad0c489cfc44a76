// Negation normal form of the structural engine's formulas: negations
// pushed onto the atoms through the Boolean connectives, case expressions
// and existentials (a negated existential keeps its negation above it).
// Formulas without BDD leaves are converted once per environment; those
// with leaves belong to one engine (negating a leaf makes a BDD the engine
// owns) and are converted by it.
#include <functional>
#include <unordered_map>

#include "addons/qe/qe_nodes.h"
#include "addons/qe/structural/structural.h"
#include "addons/qe/structural/structuralInt.h"
#include "core/node/NodePkg.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/assoc.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/exprWff.h"

namespace {

/* The environment's memo, keyed by (formula . polarity). */
const char* const kMemo = "___structural_NNF_hash___";

class Nnf {
 public:
  /* `leaf` converts a BDD leaf (null: a leaf is an unexpected node);
     `memo` null keeps the results for this conversion only. */
  Nnf(VamorEnv* env, hash_ptr memo, std::function<node_ptr(node_ptr, bool)> leaf)
      : env_(env), nodes_(NodeMgr_get(env)), memo_(memo), leaf_(std::move(leaf)) {
    errors_ = static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
    exprs_ = static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER));
  }

  node_ptr mk(node_ptr f, bool pos) {
    if (f == nullptr) ErrorMgr_internal_error(errors_, "structural_mk_nnf: unexpected TOKEN %d\n", 0);
    node_ptr key = NodeMgr_find_node(nodes_, CONS, f, NODE_FROM_INT(pos ? 1 : 0));
    if (memo_ != nullptr) {
      if (auto* hit = static_cast<node_ptr>(find_assoc(memo_, key))) return hit;
    } else if (auto hit = local_.find(key); hit != local_.end()) {
      return hit->second;
    }
    node_ptr r = convert(f, pos);
    if (memo_ != nullptr) insert_assoc(memo_, key, r);
    else local_[key] = r;
    return r;
  }

 private:
  node_ptr and_(node_ptr a, node_ptr b) { return Wff_make_and(nodes_, a, b); }
  node_ptr or_(node_ptr a, node_ptr b) { return Wff_make_or(nodes_, a, b); }
  node_ptr not_(node_ptr a) { return Wff_make_not(nodes_, a); }

  node_ptr convert(node_ptr f, bool p) {
    node_ptr a = car(f), b = cdr(f);
    switch (node_get_type(f)) {
      case TRUE: return p ? f : ExprMgr_false(exprs_);
      case FALSE: return p ? f : ExprMgr_true(exprs_);
      case NOT: return mk(a, !p);
      case AND: return p ? and_(mk(a, true), mk(b, true)) : or_(mk(a, false), mk(b, false));
      case OR: return p ? or_(mk(a, true), mk(b, true)) : and_(mk(a, false), mk(b, false));
      case IMPLIES: return p ? or_(mk(a, false), mk(b, true)) : and_(mk(a, true), mk(b, false));
      case IFF: case XNOR: case XOR: {
        const bool same = (node_get_type(f) != XOR) == p;
        return same ? and_(or_(mk(a, false), mk(b, true)), or_(mk(a, true), mk(b, false)))
                    : or_(and_(mk(a, true), mk(b, false)), and_(mk(a, false), mk(b, true)));
      }
      case CASE: case IFTHENELSE: return mk(w2w_wff_expand_case(env_, f), p);
      case ATTIME: case NEXT: {
        node_ptr r = NodeMgr_find_node(nodes_, node_get_type(f), mk(a, true), b);
        return p ? r : not_(r);
      }
      case QE_EXISTS: {
        node_ptr r = NodeMgr_find_node(nodes_, QE_EXISTS, a, mk(b, true));
        return p ? r : not_(r);
      }
      case QE_BDD:
        if (leaf_) return leaf_(f, p);
        ErrorMgr_internal_error(errors_, "structural_mk_nnf: unexpected TOKEN %d\n", node_get_type(f));
      // Boolean casts and assignments are atoms of the formulas too
      case ARRAY: case DOT: case BIT: case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE: case SETIN:
      case EQDEF: case CAST_BOOL:
        return p ? f : not_(f);
      case ATOM: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC:
      case NUMBER_REAL: case NUMBER_EXP:
        ErrorMgr_internal_error(errors_, "structural_mk_nnf: unexpected leaf %d\n", node_get_type(f));
      case MOD: ErrorMgr_internal_error(errors_, "structural_mk_nnf: unexpected mod operator\n");
      default: ErrorMgr_internal_error(errors_, "structural_mk_nnf: unexpected TOKEN %d\n", node_get_type(f));
    }
  }

  VamorEnv* env_;
  NodeMgr_ptr nodes_;
  hash_ptr memo_;
  std::function<node_ptr(node_ptr, bool)> leaf_;
  ErrorMgr* errors_ = nullptr;
  ExprMgr* exprs_ = nullptr;
  std::unordered_map<node_ptr, node_ptr> local_;
};

}  // namespace

node_ptr Structural_nnf(VamorEnv* env, node_ptr formula) {
  return Nnf(env, VamorEnv_get_owned_hash(env, kMemo), nullptr).mk(formula, true);
}

node_ptr StructuralAbstraction::nnf(node_ptr f) {
  if (!holds_leaf(f)) return Structural_nnf(env, f);
  // a leaf's BDD lives as long as this engine: nothing of it goes into the
  // environment's memo
  Nnf local(env, nullptr, [this](node_ptr leaf, bool pos) { return pos ? leaf : make_not(leaf); });
  return local.mk(f, true);
}
