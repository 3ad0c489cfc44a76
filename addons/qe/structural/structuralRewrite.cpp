// The structural engine's passes: next-state operators pushed onto the
// variables, negation normal form, definitions substituted inside each
// existential, scope reduction (over disjunctions, over clusters of
// conjuncts, by distribution), and the two elimination walks.
#include <functional>
#include <unordered_map>

#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/drevlin/models/drevModels.h"
#include "addons/qe/qe.h"
#include "addons/qe/qe_nodes.h"
#include "addons/qe/structural/structuralInt.h"
#include "core/compile/PredicateNormaliser.h"
#include "core/sexp/SexpInliner.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/node/NodeList.h"
#include "core/node/NodePkg.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/exprWff.h"

namespace {

bool is_numeric_constant(node_ptr e) {
  if (e == nullptr) return false;
  switch (node_get_type(e)) {
    case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL:
    case NUMBER_EXP:
      return true;
    default:
      return false;
  }
}

bool is_comparison(int t) {
  return t == EQUAL || t == NOTEQUAL || t == LT || t == GT || t == LE || t == GE || t == EQDEF;
}

/* The variable list of an existential as a set of its members. */
StructuralVars bound_vars(StructuralAbstraction& e, node_ptr list) {
  StructuralVars q;
  for (node_ptr l = list; l != nullptr; l = cdr(l))
    for (node_ptr v : e.support(car(l))) q.insert(v);
  return q;
}

}  // namespace

/* ------------------------------------------------------------ push next */

node_ptr StructuralAbstraction::push_next(node_ptr f, bool in_next) {
  if (f == nullptr) return f;
  switch (node_get_type(f)) {
    case FAILURE: case TRUE: case FALSE: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case QE_BDD:
      return f;
    case NEXT: return push_next(car(f), true);
    case DOT: case ATOM: case ARRAY: case BIT:
      return in_next && is_layer_var(f) ? ExprMgr_next(exprs, f, st) : f;
    case ATTIME: return f;
    default: {
      if (structural_is_bounded_temporal(node_get_type(f)))
        return NodeMgr_find_node(nodes, node_get_type(f), push_next(car(f), in_next), cdr(f));
      node_ptr r = push_next(cdr(f), in_next);
      return NodeMgr_find_node(nodes, node_get_type(f), push_next(car(f), in_next), r);
    }
  }
}

node_ptr StructuralAbstraction::normalize_predicates(node_ptr f) {
  PredicateNormaliser_ptr normaliser = PredicateNormaliser_create(st);
  struct Destroy {
    PredicateNormaliser_ptr p;
    ~Destroy() { PredicateNormaliser_destroy(p); }
  } destroy{normaliser};
  std::unordered_map<node_ptr, node_ptr> memo;
  std::function<node_ptr(node_ptr)> walk = [&](node_ptr e) -> node_ptr {
    if (e == nullptr || is_leaf(e)) return e;
    auto hit = memo.find(e);
    if (hit != memo.end()) return hit->second;
    node_ptr r;
    if (structural_is_atomic(e)) {
      r = node_get_type(e) == FAILURE ? e : PredicateNormaliser_normalise_expr(normaliser, e);
      if (r == nullptr) r = e;
    }
    else if (node_get_type(e) == QE_EXISTS) r = NodeMgr_find_node(nodes, QE_EXISTS, car(e), walk(cdr(e)));
    else r = rebuild(e, walk(car(e)), structural_is_bounded_temporal(node_get_type(e)) ? cdr(e) : walk(cdr(e)));
    memo[e] = r;
    return r;
  };
  return walk(f);
}

/* ------------------------------------------------------------ substitution */

node_ptr StructuralAbstraction::substitute(node_ptr f, std::unordered_map<node_ptr, node_ptr>& memo) {
  if (f == nullptr) return f;
  auto hit = memo.find(f);
  if (hit != memo.end()) return hit->second;
  node_ptr r = f;
  if (!structural_is_atomic(f)) {
    const int t = node_get_type(f);
    if (t == QE_EXISTS) {
      r = NodeMgr_find_node(nodes, QE_EXISTS, car(f), substitute(cdr(f), memo));
    } else {
      node_ptr right = structural_is_bounded_temporal(t) ? cdr(f) : substitute(cdr(f), memo);
      r = rebuild(f, substitute(car(f), memo), right);
    }
    // a comparison of two constants is decided by the solver's round trip
    if (r != nullptr && is_comparison(node_get_type(r)) && is_numeric_constant(car(r)) && is_numeric_constant(cdr(r)))
      r = DrevEnc_normalize_expr(enc, r);
  }
  memo[f] = r;
  return r;
}

/* ------------------------------------------------------- unit propagation */

node_ptr StructuralAbstraction::wrap(node_ptr e) { return NodeMgr_find_node(nodes, QE_WRAPPER, e, nullptr); }

node_ptr StructuralAbstraction::claim_unit(node_ptr e, node_ptr value, const StructuralVars& q,
                                           std::unordered_map<node_ptr, node_ptr>& units) {
  // a unit must hold a quantified variable, its value none; an existential
  // is no unit (its variable list is no place for a value)
  if (units.count(e) != 0 || !meets(support(e), q) || meets(support(value), q) || !structural_is_quantifier_free(e))
    return nullptr;
  units[e] = value;
  if (structural_is_atomic(e)) return e;
  return NodeMgr_find_node(nodes, node_get_type(e), wrap(car(e)), cdr(e) == nullptr ? nullptr : wrap(cdr(e)));
}

node_ptr StructuralAbstraction::mark_units(node_ptr e, bool pos, const StructuralVars& q,
                                           std::unordered_map<node_ptr, node_ptr>& units) {
  if (e == nullptr) return nullptr;
  const int t = node_get_type(e);
  if ((pos && t == AND) || (!pos && t == OR)) {
    node_ptr l = mark_units(car(e), pos, q, units);
    node_ptr r = mark_units(cdr(e), pos, q, units);
    if (l == nullptr && r == nullptr) return nullptr;
    return NodeMgr_find_node(nodes, t, l != nullptr ? l : wrap(car(e)), r != nullptr ? r : wrap(cdr(e)));
  }
  if (t == NOT) {
    node_ptr m = mark_units(car(e), !pos, q, units);
    return m == nullptr ? nullptr : NodeMgr_find_node(nodes, NOT, m, nullptr);
  }
  const bool boolean_equality = (t == EQUAL && qe_is_boolean_expr(env, car(e))) || t == IFF;
  if ((t == EQUAL && pos) || boolean_equality) {
    const bool negated = boolean_equality && !pos;
    if (node_ptr c = claim_unit(car(e), negated ? ExprMgr_not(exprs, cdr(e)) : cdr(e), q, units))
      return NodeMgr_find_node(nodes, t, c, wrap(cdr(e)));
    if (node_ptr c = claim_unit(cdr(e), negated ? ExprMgr_not(exprs, car(e)) : car(e), q, units))
      return NodeMgr_find_node(nodes, t, wrap(car(e)), c);
    return nullptr;
  }
  return claim_unit(e, pos ? ExprMgr_true(exprs) : ExprMgr_false(exprs), q, units);
}

node_ptr StructuralAbstraction::apply_marks(node_ptr e, std::unordered_map<node_ptr, node_ptr>& units) {
  if (e == nullptr || structural_is_atomic(e)) return e;
  if (node_get_type(e) == QE_WRAPPER) return substitute(car(e), units);
  return rebuild(e, apply_marks(car(e), units), apply_marks(cdr(e), units));
}

/* ------------------------------------------------------------- simplify */

namespace {

struct Candidate {
  int score = -2147483647 - 1;
  node_ptr var = nullptr;
  node_ptr value = nullptr;
  int kind = -1;
};

}  // namespace

node_ptr StructuralAbstraction::simplify(node_ptr f) {
  if (f == nullptr || structural_is_atomic(f)) return f;
  if (node_get_type(f) != QE_EXISTS) {
    const int t = node_get_type(f);
    node_ptr right = structural_is_bounded_temporal(t) ? cdr(f) : simplify(cdr(f));
    return rebuild(f, simplify(car(f)), right);
  }
  const StructuralVars q = bound_vars(*this, car(f));
  node_ptr body = simplify(cdr(f));
  node_ptr side = ExprMgr_true(exprs);
  while (opts.inlining) {
    // the first acceptable definition, in walk order, implied by the body
    Candidate best;
    auto consider = [&](node_ptr var, node_ptr value, int kind) {
      if (!is_layer_var(var) || support(value).count(var) != 0) return;
      if (best.score > 0) return;
      if (q.count(var) == 0 && meets(support(value), q)) return;
      best = Candidate{1, var, value, kind};
    };
    std::function<void(node_ptr, bool)> search = [&](node_ptr e, bool pos) {
      if (best.score > 0 || e == nullptr) return;
      const int t = node_get_type(e);
      if ((pos && t == AND) || (!pos && t == OR)) {
        search(car(e), pos);
        search(cdr(e), pos);
      } else if (t == NOT) {
        search(car(e), !pos);
      } else if (t == EQUAL && pos && !qe_is_boolean_expr(env, car(e))) {
        consider(car(e), cdr(e), EQUAL);
        consider(cdr(e), car(e), EQUAL);
      } else if (t == IFF || (t == EQUAL && qe_is_boolean_expr(env, car(e)))) {
        if (pos) {
          consider(car(e), cdr(e), IFF);
          consider(cdr(e), car(e), IFF);
        } else {
          consider(car(e), ExprMgr_not(exprs, cdr(e)), IFF);
          consider(cdr(e), ExprMgr_not(exprs, car(e)), IFF);
        }
      } else if (t != QE_EXISTS) {
        consider(e, pos ? ExprMgr_true(exprs) : ExprMgr_false(exprs), IFF);
      }
    };
    search(body, true);
    if (best.score <= 0) {
      // no definition left: unit atoms keep their own occurrence and stand
      // for their value everywhere else
      std::unordered_map<node_ptr, node_ptr> units;
      node_ptr marked = mark_units(body, true, q, units);
      if (marked == nullptr) break;
      node_ptr next = apply_marks(marked, units);
      if (next == body) break;
      body = next;
      continue;
    }
    std::unordered_map<node_ptr, node_ptr> memo{{best.var, best.value}};
    node_ptr next = substitute(body, memo);
    if (q.count(best.var) == 0)
      side = ExprMgr_and(exprs, side,
                         best.kind == IFF ? ExprMgr_iff(exprs, best.var, best.value)
                                          : ExprMgr_equal(exprs, best.var, best.value, st));
    if (next == body) break;
    body = next;
  }
  node_ptr rest = meets(support(body), q) ? NodeMgr_find_node(nodes, QE_EXISTS, car(f), body) : body;
  return make_and(side, rest);
}

/* --------------------------------------------------------------- inlining */

namespace {

/* The expression inliner on one quantifier-free formula: the inlined
   formula, its equivalences (each defining the variable on its left) and
   the conjunction of its invariants. */
struct Inlined {
  node_ptr expr;
  std::vector<node_ptr> equivalences;
  node_ptr invariants;
};

Inlined run_inliner(SymbTable* st, int mode, node_ptr f) {
  SexpInliner_ptr inliner = SexpInliner_create(st, static_cast<uint64_t>(mode < 0 ? 0 : mode));
  struct Destroy {
    SexpInliner_ptr i;
    ~Destroy() { SexpInliner_destroy(i); }
  } destroy{inliner};
  SexpInlineResult_ptr r = SexpInliner_inline(inliner, f, nullptr);
  struct DestroyResult {
    SexpInlineResult_ptr r;
    ~DestroyResult() { SexpInlineResult_destroy(r); }
  } destroy_result{r};
  Inlined out{SexpInlineResult_get_expr(r), {}, SexpInlineResult_get_invariant_expr(r)};
  Set_t eqs = SexpInlineResult_get_equivalences(r);
  for (Set_Iterator_t it = Set_get_first(eqs); !Set_iter_is_end(it); it = Set_iter_next(it))
    out.equivalences.push_back(Set_iter_get_member(it));
  return out;
}

}  // namespace

node_ptr StructuralAbstraction::inline_definitions(node_ptr f) {
  if (f == nullptr) return f;
  const int t = node_get_type(f);
  // the inliner takes quantifier-free formulas only: a conjunction holding
  // an existential is inlined operand by operand
  if (t == AND && structural_is_quantifier_free(f) && !holds_leaf(f)) {
    Inlined r = run_inliner(st, opts.inlining_value, f);
    node_ptr eqs = ExprMgr_true(exprs);
    for (node_ptr e : r.equivalences) eqs = ExprMgr_and(exprs, eqs, e);
    return ExprMgr_and(exprs, r.expr, ExprMgr_and(exprs, eqs, r.invariants));
  }
  if (t == AND || t == OR) {
    node_ptr right = inline_definitions(cdr(f));
    node_ptr left = inline_definitions(car(f));
    return t == AND ? make_and(left, right) : make_or(left, right);
  }
  if (t != QE_EXISTS || !structural_is_quantifier_free(cdr(f)) || holds_leaf(cdr(f))) return f;
  Inlined r = run_inliner(st, opts.inlining_value, cdr(f));
  const StructuralVars q = bound_vars(*this, car(f));
  // the definitions of the free variables stay, with those they need; the
  // quantified variables' other definitions are inlined away
  std::unordered_map<node_ptr, node_ptr> definition;
  std::vector<node_ptr> work;
  for (node_ptr m : r.equivalences) {
    node_ptr var = car(m);
    definition[var] = Expr_simplify(exprs, st, m);
    if (q.count(var) == 0) work.push_back(var);
  }
  node_ptr kept = ExprMgr_true(exprs);
  std::unordered_set<node_ptr> taken;
  while (!work.empty()) {
    node_ptr x = work.back();
    work.pop_back();
    auto d = definition.find(x);
    if (d == definition.end() || !taken.insert(x).second) continue;
    kept = ExprMgr_and(exprs, kept, d->second);
    for (node_ptr v : support(d->second))
      if (taken.count(v) == 0) work.push_back(v);
  }
  return NodeMgr_find_node(nodes, QE_EXISTS, car(f), ExprMgr_and(exprs, r.expr, ExprMgr_and(exprs, r.invariants, kept)));
}

/* ------------------------------------------------------- scope reduction */

namespace {

void flatten(node_ptr f, int type, std::vector<node_ptr>& out, std::unordered_set<node_ptr>& seen) {
  if (f != nullptr && node_get_type(f) == type) {
    flatten(car(f), type, out, seen);
    flatten(cdr(f), type, out, seen);
  } else if (seen.insert(f).second) {
    out.push_back(f);
  }
}

}  // namespace

node_ptr StructuralAbstraction::reduce(node_ptr f) {
  if (f == nullptr) return f;
  node_ptr x = nnf(normalize_predicates(push_next(f, false)));
  if (opts.inlining) x = inline_definitions(x);
  x = simplify(x);
  if (x == nullptr || reduce_memo.count(x) != 0) return x;
  if (structural_is_atomic(x)) return x;
  if (node_get_type(x) != QE_EXISTS && structural_is_quantifier_free(car(x)) && structural_is_quantifier_free(cdr(x)))
    return x;
  node_ptr y = x;
  for (;;) {
    if (node_get_type(y) != QE_EXISTS) {
      if (reduce_memo.count(y) != 0 || structural_is_atomic(y)) break;
      const int t = node_get_type(y);
      node_ptr right = structural_is_bounded_temporal(t) ? cdr(y) : reduce(cdr(y));
      node_ptr z = rebuild(y, reduce(car(y)), right);
      reduce_memo.insert(y);
      if (z == y) break;
      y = z;
      continue;
    }
    node_ptr body = cdr(y);
    const StructuralVars q = bound_vars(*this, car(y));
    if (body != nullptr && node_get_type(body) == OR) {
      // the disjuncts without a quantified variable go outside
      std::vector<node_ptr> disjuncts;
      std::unordered_set<node_ptr> seen;
      flatten(body, OR, disjuncts, seen);
      node_ptr inside = ExprMgr_false(exprs), outside = ExprMgr_false(exprs);
      for (node_ptr d : disjuncts) {
        if (meets(support(d), q)) inside = ExprMgr_or(exprs, inside, d);
        else outside = ExprMgr_or(exprs, outside, d);
      }
      if (node_get_type(outside) == FALSE) break;
      y = ExprMgr_or(exprs, outside, NodeMgr_find_node(nodes, QE_EXISTS, car(y), inside));
      continue;
    }
    if (opts.dnf && body != nullptr && node_get_type(body) == AND) {
      std::vector<node_ptr> conjuncts;
      std::unordered_set<node_ptr> seen;
      flatten(body, AND, conjuncts, seen);
      node_ptr context = ExprMgr_true(exprs);
      std::vector<std::vector<node_ptr>> alternatives;
      for (node_ptr c : conjuncts) {
        if (c != nullptr && node_get_type(c) == OR) {
          std::vector<node_ptr> ds;
          std::unordered_set<node_ptr> s2;
          flatten(c, OR, ds, s2);
          std::vector<node_ptr> alts;
          node_ptr plain = ExprMgr_false(exprs);
          for (node_ptr d : ds) {
            if (structural_is_quantifier_free(d)) plain = ExprMgr_or(exprs, plain, d);
            else alts.push_back(d);
          }
          if (node_get_type(plain) != FALSE) alts.insert(alts.begin(), plain);
          alternatives.push_back(alts);
        } else {
          context = ExprMgr_and(exprs, context, c);
        }
      }
      size_t products = 1;
      for (const auto& a : alternatives) products *= a.size();
      // a single product changes nothing: the distribution ends there
      if (!alternatives.empty() && products > 1 && products <= 64) {
        std::vector<node_ptr> all{context};
        for (const auto& alts : alternatives) {
          std::vector<node_ptr> grown;
          for (node_ptr p : all)
            for (node_ptr a : alts) grown.push_back(ExprMgr_and(exprs, a, p));
          all.swap(grown);
        }
        node_ptr inside = ExprMgr_false(exprs), outside = ExprMgr_false(exprs);
        for (node_ptr p : all) {
          if (meets(support(p), q)) inside = ExprMgr_or(exprs, inside, NodeMgr_find_node(nodes, QE_EXISTS, car(y), p));
          else outside = ExprMgr_or(exprs, outside, p);
        }
        y = ExprMgr_or(exprs, outside, inside);
        continue;
      }
    }
    if (opts.analyze_conjuncts && body != nullptr && node_get_type(body) == AND &&
        structural_is_quantifier_free(body) && reduce_memo.count(y) == 0) {
      std::vector<node_ptr> list;
      partition_clusters(q, list, body);
      node_ptr acc = list.front();
      std::vector<node_ptr> clusters(list.begin() + 1, list.end());
      std::stable_sort(clusters.begin(), clusters.end(),
                       [](node_ptr a, node_ptr b) { return node_get_id(a) < node_get_id(b); });
      while (!clusters.empty()) {
        size_t best = 0;
        for (size_t i = 1; i < clusters.size(); ++i)
          if (support(clusters[i]).size() < support(clusters[best]).size()) best = i;
        node_ptr c = clusters[best];
        clusters.erase(clusters.begin() + static_cast<std::ptrdiff_t>(best));
        node_ptr vars = nullptr;
        std::vector<node_ptr> qc;
        for (node_ptr v : support(c))
          if (q.count(v) != 0) qc.push_back(v);
        for (auto it = qc.rbegin(); it != qc.rend(); ++it) vars = NodeMgr_find_node(nodes, CONS, *it, vars);
        acc = ExprMgr_and(exprs, acc, NodeMgr_find_node(nodes, QE_EXISTS, vars, c));
      }
      reduce_memo.insert(y);
      if (acc == y) break;
      y = acc;
      continue;
    }
    break;
  }
  reduce_memo.insert(y);
  return y;
}

/* ------------------------------------------------------------ elimination */

node_ptr StructuralAbstraction::low_level_eliminate(node_ptr f) { return low_level_elim(reduce(f)); }

namespace {

/* A context asserted in the solver: what a model enumeration finds below
   it agrees with the exact result only where the context holds (the same
   existential under an unsatisfiable context is FALSE). */
struct ContextLevel {
  StructuralAbstraction& e;
  bool on;
  ContextLevel(StructuralAbstraction& engine, bool open) : e(engine), on(open && engine.asserts_in_solver()) {
    if (on) ++e.context_depth;
  }
  ~ContextLevel() {
    if (on) --e.context_depth;
  }
};

}  // namespace

node_ptr StructuralAbstraction::low_level_elim(node_ptr x) {
  if (x == nullptr || structural_is_quantifier_free(x)) return x;
  auto hit = cache.find(x);
  if (hit != cache.end()) return hit->second;
  Stack stack(*this, asserts_in_solver());
  node_ptr p = nullptr;
  const int t = node_get_type(x);
  if (t == OR) {
    std::vector<node_ptr> disjuncts;
    std::unordered_set<node_ptr> seen;
    flatten(x, OR, disjuncts, seen);
    p = ExprMgr_false(exprs);
    std::vector<node_ptr> quantified;
    for (node_ptr d : disjuncts) {
      if (structural_is_quantifier_free(d)) p = ExprMgr_or(exprs, p, d);
      else quantified.push_back(d);
    }
    // the disjuncts already done are asserted false: the next need only
    // find what they miss
    ContextLevel context(*this, opts.dagostino);
    if (opts.dagostino) {
      stack.push_level();
      stack.assert_expr(converted(make_not(p)));
    }
    for (size_t i = 0; i < quantified.size(); ++i) {
      node_ptr r = low_level_elim(quantified[i]);
      if (opts.dagostino && i + 1 < quantified.size()) stack.assert_expr(converted(make_not(r)));
      p = make_or(p, r);
    }
    if (opts.dagostino) stack.pop_level();
  } else if (t == QE_EXISTS) {
    const StructuralVars q = bound_vars(*this, car(x));
    // inner existentials first: a projection takes quantifier-free bodies
    node_ptr body = low_level_elim(cdr(x));
    if (samples(q, body)) {
      p = sample(stack, car(x), body);
    } else {
      StructuralVars keep;
      for (node_ptr v : support(body))
        if (q.count(v) == 0) keep.insert(v);
      stack.push_level();
      stack.assert_expr(converted(body));
      p = project(stack, keep, q);
      stack.pop_level();
    }
  } else if (t == NOT) {
    // negation normal form leaves a negation above an existential
    p = make_not(low_level_elim(car(x)));
  } else if (t == AND) {
    node_ptr l = low_level_elim(car(x));
    if (is_false(l)) {
      p = l;
    } else {
      node_ptr r;
      {
        ContextLevel context(*this, opts.assert_conjuncts);
        if (opts.assert_conjuncts) {
          stack.push_level();
          stack.assert_expr(converted(l));
        }
        r = low_level_elim(cdr(x));
        if (opts.assert_conjuncts) stack.pop_level();
      }
      p = make_and(l, r);
    }
  } else {
    node_ptr right = structural_is_bounded_temporal(t) ? cdr(x) : low_level_elim(cdr(x));
    p = rebuild(x, low_level_elim(car(x)), right);
  }
  // a result found under a context holds only there: kept for none
  if (context_depth == 0) cache[x] = p;
  return p;
}

/* Sampling asks the solver for models of the body outside the parts found
   so far: only the model enumeration asserts there (elsewhere the loop
   would never end), and a sampled problem is not sampled again (its own
   models would fix the same values, for ever). */
bool StructuralAbstraction::samples(const StructuralVars& quantified, node_ptr body) {
  if (!opts.varsampling || sampling_vars.empty() || !asserts_in_solver() || sampling_depth > 0) return false;
  bool bound = false, occurs = false;
  for (node_ptr v : sampling_vars) {
    bound = bound || quantified.count(v) != 0;
    occurs = occurs || support(body).count(v) != 0;
  }
  return bound && occurs;
}

/* The existential is the disjunction of its parts with the sampling
   variables fixed: the listed pivot values first, then each model of the
   body outside the parts already found. A part found with the earlier
   ones excluded is still a part of the whole, so the disjunction is exact;
   it is final once the body holds nowhere outside it. */
node_ptr StructuralAbstraction::sample(Stack& stack, node_ptr vars, node_ptr body) {
  // the parts depend on what is asserted beside them: none is cached
  ContextLevel context(*this, true);
  struct Depth {
    int& d;
    explicit Depth(int& depth) : d(depth) { ++d; }
    ~Depth() { --d; }
  } depth{sampling_depth};
  NodeList_ptr in_body = NodeList_create();
  struct Destroy {
    NodeList_ptr l;
    ~Destroy() { NodeList_destroy(l); }
  } destroy{in_body};
  for (node_ptr v : sampling_vars)
    if (support(body).count(v) != 0) NodeList_append(in_body, v);
  stack.push_level();
  node_ptr p = ExprMgr_false(exprs);
  stack.assert_expr(converted(body));
  auto part = [&](node_ptr fixed) {
    node_ptr sub = NodeMgr_find_node(nodes, QE_EXISTS, vars, ExprMgr_and(exprs, body, fixed));
    node_ptr o = low_level_elim(reduce(sub));
    p = make_or(p, o);
    if (!is_true(p)) stack.assert_expr(converted(make_not(o)));
  };
  for (node_ptr e : pivot_eqs) {
    if (is_true(p)) break;
    part(e);
  }
  while (!is_true(p) && DrevEnc_solve(enc) == 1) part(drev_model_get_assignment(enc, in_body));
  stack.pop_level();
  return p;
}

node_ptr StructuralAbstraction::eliminate_quantifiers(node_ptr f) {
  const char* me = "Structural_EliminateQuantifiers";
  node_ptr reduced = normalize_predicates(push_next(f, false));
  if (verbose_level() >= 2) report(me, __LINE__, "Reduced problem: ", reduced);
  node_ptr simplified = simplify(reduced);
  if (verbose_level() >= 2) report(me, __LINE__, "Simplified problem: ", simplified);
  node_ptr n = nnf(simplified);
  if (verbose_level() >= 2) report(me, __LINE__, "NNF problem: ", n);
  std::function<node_ptr(node_ptr)> elim = [&](node_ptr e) -> node_ptr {
    if (e == nullptr || structural_is_atomic(e) || structural_is_quantifier_free(e)) return e;
    switch (node_get_type(e)) {
      case QE_EXISTS: {
        // inner existentials first: a projection takes quantifier-free bodies
        node_ptr body = elim(cdr(e));
        return eliminate_problem(bound_vars(*this, car(e)), body);
      }
      case AND: {
        node_ptr l = elim(car(e));
        return make_and(l, elim(cdr(e)));
      }
      case OR: {
        node_ptr l = elim(car(e));
        return make_or(l, elim(cdr(e)));
      }
      case NOT: return make_not(elim(car(e)));
      default: {
        node_ptr l = elim(car(e));
        return rebuild(e, l, structural_is_bounded_temporal(node_get_type(e)) ? cdr(e) : elim(cdr(e)));
      }
    }
  };
  return elim(n);
}
