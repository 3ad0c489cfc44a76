// The s-expression inliner: equalities learned from a flattened formula are
// substituted into it; equalities that cannot be used are conjoined back,
// so nothing is lost.
#include "core/sexp/SexpInliner.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "core/cinit/opt.h"
#include "core/compile/compileCone.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/NodePkg.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprTime.h"

namespace {

// Rewrites a flattened formula by pulling equalities out of it and putting their values in place
// of the variables. SexpInliner_inline pushes time down with mtl, then repeats passes: auto_learn
// replaces usable equalities by constants, the pass picks one per variable, remove_loops resolves
// them against each other, and substitute applies them to what is left, with the rejected ones
// conjoined back first. Forced definitions live in the SexpInliner and reach these helpers through
// Ctx, which is built on entry from the inliner and its environment. Maps and comparisons work on
// node pointers, so nodes must come from the node manager, which shares equal ones.
struct Ctx {
  SexpInliner* self;
  VamorEnv* env;
  NodeMgr_ptr nodes;
  ExprMgr_ptr x;
  SymbTable* st;
  ErrorMgr* em;
  OptsHandler_ptr opts;
  Logger* logger;

  explicit Ctx(SexpInliner* s)
      : self(s),
        env(s->environment()),
        nodes(NodeMgr_get(env)),
        x(static_cast<ExprMgr_ptr>(VamorEnv_get_value(env, ENV_EXPR_MANAGER))),
        st(s->symb_table),
        em(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER))),
        opts(static_cast<OptsHandler_ptr>(VamorEnv_get_value(env, ENV_OPTS_HANDLER))),
        logger(static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER))) {}

  bool verbose(int level) const { return opt_verbose_level_gt(opts, level); }
  node_ptr find(int t, node_ptr l, node_ptr r) const { return NodeMgr_find_node(nodes, t, l, r); }
  MasterPrinter* wff() const { return MasterPrinter_get_wff(env); }
};

bool is_constant_leaf(node_ptr e) {
  switch (node_get_type(e)) {
    case FAILURE: case FALSE: case TRUE: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case UWCONST: case SWCONST:
      return true;
    default:
      return false;
  }
}

bool is_name(node_ptr e) {
  const int t = node_get_type(e);
  return t == ARRAY || t == ATOM || t == DOT || t == BIT;
}

// The variables of e with their time kept (x, next(x), x at time k), so
// that an equality defining next(x) by x is not taken for a loop.
Set_t vars_of(const Ctx& c, node_ptr e) {
  // The caller owns the returned set and has to release it, as depends_on and the candidate loop
  // do.
  return Compile_get_expression_dependencies_by_kind(c.st, e, nullptr, DEP_FILTER_ALL_VARS, true);
}

bool depends_on(const Ctx& c, node_ptr e, node_ptr var) {
  Set_t deps = vars_of(c, e);
  const bool r = Set_is_member(deps, var);
  Set_release(deps);
  return r;
}

// Carries the time t down the tree and applies it only at the variables. With a define d := a & b,
// next(d) becomes next(a) & next(b), because the define's body is visited at the raised time.
node_ptr mtl(const Ctx& c, node_ptr e, int t) {
  if (e == nullptr) return nullptr;
  // The same expression has a different answer at each time, so the memo key pairs the node with t
  // in a COLON node.
  node_ptr key = c.find(COLON, e, c.find(NUMBER, NODE_FROM_INT(t), nullptr));
  if (node_ptr hit = static_cast<node_ptr>(find_assoc(c.self->time_memo, key))) return hit;
  node_ptr r = nullptr;
  switch (node_get_type(e)) {
    // The time of an ATTIME replaces the one carried down, whereas a NEXT adds one to it.
    case ATTIME: r = mtl(c, car(e), ExprMgr_attime_get_time(c.x, e)); break;
    case NEXT: r = mtl(c, car(e), t + 1); break;
    case CONTEXT:
      ErrorMgr_internal_error(c.em, "SexpInliner::mode_time_to_leaves: CONTEXT in expression assumed to be already flattened");
    case EBU: case ABU: case EBF: case EBG: case ABF: case ABG:
      // Only the left operand takes the time; the right child of a bounded operator is passed on
      // as it is, here and in substitute.
      r = ExprMgr_resolve(c.x, c.st, node_get_type(e), mtl(c, car(e), t), cdr(e));
      break;
    case ARRAY: case ATOM: case DOT: case BIT: {
      ResolvedSymbol rs = SymbTable_resolve_symbol(c.st, e, nullptr);
      node_ptr name = ResolvedSymbol_get_resolved_name(&rs);
      // Defines and actual parameters are visited again at the same t, since their bodies may
      // contain further defines. A constant has no time, and a variable at plain time needs no
      // wrapper.
      if (ResolvedSymbol_is_define(&rs)) r = mtl(c, SymbTable_get_define_flatten_body(c.st, name), t);
      else if (ResolvedSymbol_is_parameter(&rs)) r = mtl(c, SymbTable_get_flatten_actual_parameter(c.st, name), t);
      else if (ResolvedSymbol_is_constant(&rs) || t == EXPR_TIME_PLAIN) r = name;
      else if (t == EXPR_TIME_NEXT) r = ExprMgr_next(c.x, name, c.st);
      else r = ExprMgr_attime(c.x, name, t, c.st);
      break;
    }
    default:
      // Constants must be caught before the general case: a NUMBER node holds a raw integer where
      // other nodes hold a child, so recursing into it would treat that integer as a pointer.
      if (is_constant_leaf(e)) {
        r = e;
        break;
      }
      r = ExprMgr_resolve(c.x, c.st, node_get_type(e), mtl(c, car(e), t), mtl(c, cdr(e), t));
  }
  insert_assoc(c.self->time_memo, key, r);
  return r;
}

// Tells whether an expression may replace a variable. A range or a union anywhere inside forbids
// it, because it stands for a choice of values and not for one value.
bool inlinable(const Ctx& c, node_ptr e) {
  if (e == nullptr || is_constant_leaf(e) || is_name(e)) return true;
  if (node_get_type(e) == TWODOTS || node_get_type(e) == UNION) return false;
  // The memo stores 1 for yes and 2 for no, so that 0, which is what a missing entry converts to,
  // can mean not yet computed.
  const int memo = NODE_TO_INT(static_cast<node_ptr>(find_assoc(c.self->inlinable_memo, e)));
  if (memo == 1) return true;
  if (memo == 2) return false;
  if (memo != 0) ErrorMgr_internal_error(c.em, "impossible code");
  const bool r = inlinable(c, car(e)) && inlinable(c, cdr(e));
  insert_assoc(c.self->inlinable_memo, e, NODE_FROM_INT(r ? 1 : 2));
  return r;
}

// Accepts a variable, bare or under one NEXT, SMALLINIT or ATTIME. Just one wrapper is removed, so
// a doubly wrapped variable does not count.
bool is_var_side(const Ctx& c, node_ptr n) {
  if (n == nullptr) return false;
  if (node_get_type(n) == NEXT || node_get_type(n) == SMALLINIT || node_get_type(n) == ATTIME) n = car(n);
  return n != nullptr && is_name(n) && SymbTable_is_symbol_var(c.st, n);
}

node_ptr base_var(node_ptr n) {
  return node_get_type(n) == NEXT || node_get_type(n) == ATTIME || node_get_type(n) == SMALLINIT ? car(n) : n;
}

// A name with a forced definition must not be learned as well, or it would have two competing
// values.
bool is_forced(const Ctx& c, node_ptr m) {
  return find_assoc(c.self->invariants, m) != nullptr || find_assoc(c.self->equivalences, m) != nullptr;
}

// Holds what one pass learns. The equalities belong to the pass, which releases them at its end,
// while invariants points to a set owned by SexpInliner_inline that keeps growing from pass to
// pass.
struct Learning {
  Set_t equalities = nullptr;
  Set_t* invariants = nullptr;
  Set_t learned = nullptr;
  /* The answers of one pass, by polarity: e seen negated answers for !e,
     and its answer is not that of the expression !e seen plainly (that
     one is the negation of it), so one table keyed by !e for both gave a
     literal under a negation the truth of the other polarity. */
  std::unordered_map<node_ptr, node_ptr> memo[2];
};

// Tries to record e as variable = value and returns what takes its place in the formula. On
// success that is TRUE, or FALSE under a negation, so that the enclosing NOT yields TRUE again:
// !(x != 3) records x = 3 and leaves !FALSE.
node_ptr learn_equality(const Ctx& c, Learning& l, node_ptr e, bool negated) {
  int b = node_get_type(e);
  if (b == NOTEQUAL && negated) b = EQUAL;
  node_ptr left = car(e), right = cdr(e);
  const bool lv = is_var_side(c, left), rv = is_var_side(c, right);
  node_ptr m, value;
  if (lv && rv) {
    // Equal pointers mean the same expression on both sides; x = x defines nothing and would be a
    // loop.
    if (left == right) return e;
    m = left;
    value = right;
  } else if (rv) {
    m = right;
    value = left;
  } else if (lv) {
    m = left;
    value = right;
  } else {
    return e;
  }
  if (node_get_type(m) == SMALLINIT) m = car(m);
  SymbType_ptr mt = SymbTable_get_var_type(c.st, base_var(m));
  // An integer variable must not be replaced by a real value. If both sides are variables the
  // equality is turned round, so integer i = real r is learned as r = i; otherwise it stays in the
  // formula. This comes before the tests below because they must look at the variable finally
  // chosen.
  if (mt != nullptr && (SymbType_is_integer(mt) || SymbType_is_pure_int_enum(mt))) {
    SymbType_ptr vt = TypeChecker_get_expression_type(SymbTable_get_type_checker(c.st), value, nullptr);
    if (vt != nullptr && (SymbType_is_real(vt) || SymbType_is_continuous(vt))) {
      if (!(lv && rv)) return e;
      std::swap(m, value);
      if (node_get_type(m) == SMALLINIT) m = car(m);
    }
  }
  // The blacklist is checked for the wrapped and the bare form, so blacklisting x also blocks
  // learning next(x).
  if (Set_is_member(c.self->blacklist, m) || Set_is_member(c.self->blacklist, base_var(m)) ||
      !inlinable(c, value) || is_forced(c, m))
    return e;
  l.learned = Set_add_member(l.learned, m);
  // The variable is put on the left whichever side it came from; the later steps rely on car being
  // the variable and cdr the value.
  node_ptr eq = c.find(b, m, value);
  l.equalities = Set_add_member(l.equalities, eq);
  if (c.verbose(6)) Logger_nlog(c.logger, c.wff(), "SexpInliner: acquiring equality '%N'\n", eq);
  return negated ? ExprMgr_false(c.x) : ExprMgr_true(c.x);
}

// Turns an assignment into a membership constraint. It serves for right sides that are sets, such
// as x := {1, 2}, and for assignments that cannot act as the definition of their variable.
node_ptr assign_to_setin(const Ctx& c, node_ptr e) {
  return ExprMgr_setin(c.x, base_var(car(e)), cdr(e), c.st);
}

// Walks only through the parts of e that must hold if the whole formula holds, and learns there.
// The flag negated says that e stands under an odd number of negations and must therefore be
// false.
node_ptr auto_learn(const Ctx& c, Learning& l, node_ptr e, bool negated) {
  if (e == nullptr) return nullptr;
  auto& memo = l.memo[negated ? 1 : 0];
  if (auto hit = memo.find(e); hit != memo.end()) return hit->second;
  node_ptr r = nullptr;
  const int t = node_get_type(e);
  node_ptr inner = t == NEXT || t == ATTIME ? car(e) : e;
  if (inner != nullptr && is_name(inner) && SymbTable_is_symbol_var(c.st, inner)) {
    // A variable standing alone as a formula is itself an equality: a plain x is handled as x <->
    // TRUE, a negated one as x <-> FALSE.
    r = learn_equality(c, l, c.find(IFF, e, negated ? ExprMgr_false(c.x) : ExprMgr_true(c.x)), negated);
  } else if (t == CONTEXT) {
    ErrorMgr_internal_error(c.em, "SexpInliner::auto_learn_equals: CONTEXT in expression  assumed to be already flattened");
  } else if (t == NOT) {
    r = ExprMgr_not(c.x, auto_learn(c, l, car(e), !negated));
  } else if (!negated && t == EQDEF) {
    node_ptr lhs = car(e);
    // Assignments to next(x) or init(x) speak about one step or the first state, so they are
    // treated as equalities. A plain x := e holds in every state and becomes an invariant, which
    // substitute may also carry over to next(x).
    if (node_get_type(lhs) == NEXT || node_get_type(lhs) == SMALLINIT) {
      r = learn_equality(c, l, e, false);
    } else if (is_forced(c, lhs) || !inlinable(c, cdr(e))) {
      r = assign_to_setin(c, e);
    } else {
      *l.invariants = Set_add_member(*l.invariants, e);
      if (c.verbose(6)) Logger_nlog(c.logger, c.wff(), "SexpInliner: acquiring invar '%N'\n", e);
      r = ExprMgr_true(c.x);
    }
  } else if (!negated && (t == IFF || t == EQUAL)) {
    r = learn_equality(c, l, e, false);
  } else if (!negated && t == AND) {
    // Both sides of a true AND are true, and both sides of a false OR are false, so learning goes
    // on in each with the polarity unchanged.
    r = ExprMgr_and(c.x, auto_learn(c, l, car(e), false), auto_learn(c, l, cdr(e), false));
  } else if (negated && t == OR) {
    r = ExprMgr_or(c.x, auto_learn(c, l, car(e), true), auto_learn(c, l, cdr(e), true));
  } else if (negated && t == IMPLIES) {
    // A false implication has a true left side and a false right side. For !(x -> y) the left
    // learns x = TRUE and gives TRUE, the right learns y = FALSE and gives FALSE, and !(TRUE ->
    // FALSE) is TRUE.
    r = ExprMgr_implies(c.x, auto_learn(c, l, car(e), false), auto_learn(c, l, cdr(e), true));
  } else if (negated && t == NOTEQUAL) {
    r = learn_equality(c, l, e, true);
  } else {
    // Nothing below this point is known to hold by itself, for example one side of a true OR, so
    // the children are left unvisited.
    r = ExprMgr_resolve(c.x, c.st, t, car(e), cdr(e));
  }
  memo[e] = r;
  return r;
}

using Map = std::unordered_map<node_ptr, node_ptr>;

node_ptr lookup(const Map* m, node_ptr k) {
  if (m == nullptr) return nullptr;
  auto it = m->find(k);
  return it == m->end() ? nullptr : it->second;
}

/* Substitutes the map, the forced equivalences, the invariant map and the
   forced invariants into e.  The memo is private to one substitution: the
   map changes between calls, and a result memoised under another map could
   leave a substitution undone or a loop in place. */
node_ptr substitute(const Ctx& c, node_ptr e, const Map& s, const Map* m, bool* changed, Map& memo) {
  if (e == nullptr) return nullptr;
  auto hit = memo.find(e);
  // A memo hit need not set changed: the memo serves one traversal, so the first visit to this
  // node has already set it.
  if (hit != memo.end()) return hit->second;
  node_ptr r = e;
  auto found = [&](node_ptr v) {
    if (v != e && changed != nullptr) *changed = true;
    return v;
  };
  const int t = node_get_type(e);
  if (is_constant_leaf(e)) return e;
  if (is_name(e)) {
    // The first table with an entry wins: learned equalities, forced equivalences, learned
    // invariants, forced invariants. The value found is returned without being searched itself,
    // which is why the callers repeat passes or resolve the values beforehand.
    node_ptr v = lookup(&s, e);
    if (v == nullptr) v = static_cast<node_ptr>(find_assoc(c.self->equivalences, e));
    if (v == nullptr) v = lookup(m, e);
    if (v == nullptr) v = static_cast<node_ptr>(find_assoc(c.self->invariants, e));
    return v != nullptr ? found(v) : e;
  }
  switch (t) {
    case ATTIME: {
      node_ptr v = lookup(&s, e);
      if (v == nullptr) v = static_cast<node_ptr>(find_assoc(c.self->equivalences, e));
      return v != nullptr ? found(v) : e;
    }
    case NEXT: {
      // An equality learned for next(x) is found under the next(x) node itself. Failing that, an
      // invariant of x also holds in the next state: with x := a & b, next(x) becomes next(a) &
      // next(b). An equivalence stored for plain x is not shifted this way.
      node_ptr n = ExprMgr_next(c.x, car(e), c.st);
      node_ptr v = lookup(&s, n);
      if (v == nullptr) v = static_cast<node_ptr>(find_assoc(c.self->equivalences, n));
      if (v != nullptr) return found(v);
      node_ptr inv = lookup(m, car(e));
      if (inv == nullptr) inv = static_cast<node_ptr>(find_assoc(c.self->invariants, car(e)));
      if (inv != nullptr) return found(SexpInliner_mode_time_to_leaves(c.self, ExprMgr_next(c.x, inv, c.st), EXPR_TIME_PLAIN));
      return n;
    }
    case EQDEF:
      // The assigned side is left alone, otherwise the variable being defined would be replaced by
      // its own value and the assignment lost.
      r = ExprMgr_resolve(c.x, c.st, EQDEF, car(e), substitute(c, cdr(e), s, m, changed, memo));
      break;
    case AND:
      r = ExprMgr_and(c.x, substitute(c, car(e), s, m, changed, memo), substitute(c, cdr(e), s, m, changed, memo));
      break;
    case EBU: case ABU: case EBF: case EBG: case ABF: case ABG:
      r = ExprMgr_resolve(c.x, c.st, t, substitute(c, car(e), s, m, changed, memo), cdr(e));
      break;
    case CONTEXT:
      ErrorMgr_internal_error(c.em, "SexpInliner::substitute: CONTEXT in expression assumed to be already flattened");
    default:
      r = ExprMgr_resolve(c.x, c.st, t, substitute(c, car(e), s, m, changed, memo),
                          substitute(c, cdr(e), s, m, changed, memo));
  }
  memo[e] = r;
  return r;
}

node_ptr substitute(const Ctx& c, node_ptr e, const Map& s, const Map* m, bool* changed) {
  Map memo;
  return substitute(c, e, s, m, changed, memo);
}

// An equality with its variable on the left. The field deps counts the distinct variables of the
// value when the candidate was picked and is not updated when remove_loops rewrites eq; a removed
// candidate keeps its place in the array, so indices stay valid.
struct Candidate {
  node_ptr eq;
  int deps;
  bool removed = false;
};

void print_candidates(const Ctx& c, const std::vector<Candidate>& a) {
  StreamMgr* streams = static_cast<StreamMgr*>(VamorEnv_get_value(c.env, ENV_STREAM_MANAGER));
  StreamMgr_print_error(streams, "The ordered equalities array is:\npos:deps:equality\n");
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].removed)
      StreamMgr_print_error(streams, "%d: : REMOVED\n", static_cast<int>(i));
    else
      StreamMgr_nprint_error(streams, c.wff(), "%d:%d:%N\n", static_cast<int>(i), a[i].deps, a[i].eq);
  }
  StreamMgr_print_error(streams, "\n");
}

// Resolves the candidates against each other so that one substitution suffices for chains among
// them: x = y and y = z become x = z and y = z. Equalities that would close a loop go to back, the
// others to kept, and the returned map holds the kept ones.
Map remove_loops(const Ctx& c, std::vector<Candidate>& a, const Map& inv, Set_t* kept, Set_t* back) {
  Map s;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].removed) continue;
    s[car(a[i].eq)] = cdr(a[i].eq);
    for (size_t j = i + 1; j < a.size(); ++j) {
      if (a[j].removed) continue;
      node_ptr v = substitute(c, cdr(a[j].eq), s, &inv, nullptr);
      // Substituting the earlier equalities exposes indirect loops. With x = y first, y = x & z
      // turns into y = y & z, which defines y by itself and is therefore handed back as a
      // constraint.
      if (depends_on(c, v, car(a[j].eq))) {
        *back = Set_add_member(*back, a[j].eq);
        a[j].removed = true;
      } else {
        a[j].eq = c.find(node_get_type(a[j].eq), car(a[j].eq), v);
      }
    }
  }
  if (c.verbose(7)) {
    Logger_log(c.logger, "Removing loops: after first traversal:\n");
    print_candidates(c, a);
  }
  s.clear();
  // After the first traversal a value may still mention variables defined further down the array.
  // Going from the end upwards, each value is completed with entries that are already final.
  for (size_t k = a.size(); k-- > 0;) {
    if (a[k].removed) continue;
    if (k + 1 != a.size()) {
      bool changed = false;
      node_ptr v = substitute(c, cdr(a[k].eq), s, &inv, &changed);
      if (changed) a[k].eq = c.find(node_get_type(a[k].eq), car(a[k].eq), v);
    }
    *kept = Set_add_member(*kept, a[k].eq);
    s[car(a[k].eq)] = cdr(a[k].eq);
  }
  if (c.verbose(7)) {
    Logger_log(c.logger, "Removing loops, after re-traversing bottom-up:\n");
    print_candidates(c, a);
  }
  return s;
}

// Stores a definition supplied by the caller, after expanding it with mode_time_to_leaves. It
// returns false and stores nothing if the expression contains a set or range, or mentions the name
// itself.
bool force(SexpInliner* self, node_ptr name, node_ptr expr, bool invariant) {
  Ctx c(self);
  node_ptr v = SexpInliner_mode_time_to_leaves(self, expr, EXPR_TIME_PLAIN);
  if (!inlinable(c, v) || depends_on(c, v, name)) return false;
  if (invariant) {
    node_ptr prev = static_cast<node_ptr>(find_assoc(self->invariants, name));
    // Forcing the value already stored keeps it as it is instead of conjoining it with itself.
    node_ptr conj = prev != v ? ExprMgr_and_nil(c.x, prev, v) : v;
    insert_assoc(self->invariants, name, conj);
    // The equality is recorded besides the table entry because SexpInliner_inline adds this set to
    // the invariants of its results.
    self->invariant_set = Set_add_member(self->invariant_set, ExprMgr_equal(c.x, name, conj, c.st));
  } else {
    insert_assoc(self->equivalences, name, v);
  }
  if (c.verbose(6)) {
    StreamMgr* streams = static_cast<StreamMgr*>(VamorEnv_get_value(c.env, ENV_STREAM_MANAGER));
    StreamMgr_print_error(streams, invariant ? "SexpInliner: accepted invariant '"
                                             : "SexpInliner: accepted user-provided equivalence '");
    StreamMgr_nprint_error(streams, c.wff(), "%N ==> %N'\n", name, v);
  }
  clear_assoc(self->subst_memo);
  return true;
}

}  // namespace

SexpInliner::SexpInliner(SymbTable* st, uint64_t bound)
    : EnvObject(SymbTable_get_environment(st)),
      symb_table(st),
      equivalences(new_assoc()),
      invariants(new_assoc()),
      invariant_set(Set_make_empty()),
      fixpoint_bound(bound),
      blacklist(Set_make_empty()),
      time_memo(new_assoc()),
      subst_memo(new_assoc()),
      inlinable_memo(new_assoc()) {}

SexpInliner::~SexpInliner() {
  for (hash_ptr h : {time_memo, subst_memo, inlinable_memo, equivalences, invariants}) free_assoc(h);
  Set_release(invariant_set);
  Set_release(blacklist);
}

SexpInliner_ptr SexpInliner_create(SymbTable* st, uint64_t fixpoint_bound) { return new SexpInliner(st, fixpoint_bound); }
void SexpInliner_destroy(SexpInliner_ptr self) { Object_destroy(self); }

// The copy gets its own tables and sets, so forcing or clearing on one leaves the other alone. The
// empty ones made by the constructor are freed before being replaced, and the memo tables start
// empty.
SexpInliner_ptr SexpInliner_copy(SexpInliner_ptr self) {
  auto* copy = new SexpInliner(self->symb_table, self->fixpoint_bound);
  free_assoc(copy->equivalences);
  free_assoc(copy->invariants);
  copy->equivalences = copy_assoc(self->equivalences);
  copy->invariants = copy_assoc(self->invariants);
  Set_release(copy->invariant_set);
  Set_release(copy->blacklist);
  copy->invariant_set = Set_copy(self->invariant_set);
  copy->blacklist = Set_copy(self->blacklist);
  return copy;
}

SymbTable* SexpInliner_get_symb_table(SexpInliner_ptr self) { return self->symb_table; }
// This and the next getter hand out the inliner's own table, not a copy, so it is valid only as
// long as the inliner.
hash_ptr SexpInliner_get_equivalences(SexpInliner_ptr self) { return self->equivalences; }
hash_ptr SexpInliner_get_invariants(SexpInliner_ptr self) { return self->invariants; }

bool SexpInliner_force_equivalence(SexpInliner_ptr self, node_ptr name, node_ptr expr) {
  return force(self, name, expr, false);
}
bool SexpInliner_force_invariant(SexpInliner_ptr self, node_ptr name, node_ptr expr) {
  return force(self, name, expr, true);
}
bool SexpInliner_force_equivalences(SexpInliner_ptr self, Set_t pairs) {
  // Returns true if at least one pair was accepted. In the loop force stands on the left of the
  // ||, so the remaining pairs are still processed after a success.
  bool any = false;
  for (Set_Iterator_t it = Set_get_first(pairs); !Set_iter_is_end(it); it = Set_iter_next(it))
    any = force(self, car(Set_iter_get_member(it)), cdr(Set_iter_get_member(it)), false) || any;
  return any;
}
bool SexpInliner_force_invariants(SexpInliner_ptr self, Set_t pairs) {
  bool any = false;
  for (Set_Iterator_t it = Set_get_first(pairs); !Set_iter_is_end(it); it = Set_iter_next(it))
    any = force(self, car(Set_iter_get_member(it)), cdr(Set_iter_get_member(it)), true) || any;
  return any;
}
void SexpInliner_clear_equivalences(SexpInliner_ptr self) {
  clear_assoc(self->equivalences);
  clear_assoc(self->subst_memo);
}
// The table and invariant_set are emptied together; a leftover in the set would still be reported
// with later results.
void SexpInliner_clear_invariants(SexpInliner_ptr self) {
  clear_assoc(self->invariants);
  Set_release(self->invariant_set);
  self->invariant_set = Set_make_empty();
  clear_assoc(self->subst_memo);
}
void SexpInliner_blacklist_name(SexpInliner_ptr self, node_ptr name) {
  self->blacklist = Set_add_member(self->blacklist, name);
  clear_assoc(self->subst_memo);
}
void SexpInliner_clear_blacklist(SexpInliner_ptr self) {
  Set_release(self->blacklist);
  self->blacklist = Set_make_empty();
  clear_assoc(self->subst_memo);
}

node_ptr SexpInliner_mode_time_to_leaves(SexpInliner_ptr self, node_ptr expr, int time) {
  return mtl(Ctx(self), expr, time);
}

SexpInlineResult_ptr SexpInliner_inline(SexpInliner_ptr self, node_ptr expr, bool* changed) {
  Ctx c(self);
  if (c.verbose(5)) {
    StreamMgr* streams = static_cast<StreamMgr*>(VamorEnv_get_value(c.env, ENV_STREAM_MANAGER));
    StreamMgr_print_error(streams, "SexpInliner: Applying inlining...\n");
    StreamMgr_flush_streams(streams);
  }
  if (changed != nullptr) *changed = false;
  // Defines are expanded once, before the passes, so that variables hidden in their bodies can be
  // learned and replaced too.
  node_ptr f = mtl(c, expr, EXPR_TIME_PLAIN);
  Set_t kept = Set_make_empty();
  Set_t invariants = Set_make_empty();
  uint64_t passes = 0;
  bool pass_changed = true;
  // Repeats until a pass substitutes nothing. A bound of 0 sets no limit; since the test precedes
  // the increment, a bound of 2 allows three passes, entered with passes at 0, 1 and 2.
  while (pass_changed && (self->fixpoint_bound == 0 || passes <= self->fixpoint_bound)) {
    ++passes;
    pass_changed = false;
    // Learning answers depend on the sets of the pass they were made in
    // (the memo of a Learning lives for one pass).
    Learning l;
    // An invariant taken out in one pass is no longer in the formula of the next, so the set has
    // to outlive the pass to keep being applied and reported.
    l.invariants = &invariants;
    node_ptr learned = auto_learn(c, l, f, false);
    if (c.verbose(7))
      Logger_nlog(c.logger, c.wff(), "\nSexpInliner: before inlining (before re-introduction):\n%N", learned);
    // The learned formula has constants where the equalities stood. Whatever is not used for
    // substitution must therefore enter back, or its constraint would vanish.
    Set_t back = Set_make_empty();
    Map inv;
    for (Set_Iterator_t it = Set_get_first(invariants); !Set_iter_is_end(it); it = Set_iter_next(it)) {
      node_ptr i = Set_iter_get_member(it);
      // The first assignment to a variable becomes its definition and any further one returns as a
      // membership constraint.
      if (inv.count(car(i)) == 0) inv[car(i)] = cdr(i);
      else back = Set_add_member(back, assign_to_setin(c, i));
    }
    // Candidates: one per variable, the one whose value has fewest variables.
    std::vector<Candidate> cands;
    std::unordered_map<node_ptr, size_t> slot;
    for (Set_Iterator_t it = Set_get_first(l.equalities); !Set_iter_is_end(it); it = Set_iter_next(it)) {
      node_ptr q = Set_iter_get_member(it);
      node_ptr m = car(q);
      // The invariant already gives this variable a value, so the equality is put back as a
      // constraint on that value.
      if (inv.count(m) != 0) {
        back = Set_add_member(back, q);
        continue;
      }
      Set_t d = vars_of(c, cdr(q));
      const bool self_ref = Set_is_member(d, m);
      const int n = Set_get_size(d);
      Set_release(d);
      if (self_ref) {
        back = Set_add_member(back, q);
        continue;
      }
      auto s = slot.find(m);
      if (s == slot.end()) {
        slot[m] = cands.size();
        cands.push_back({q, n});
      } else if (n < cands[s->second].deps) {
        // The equality with fewer variables takes the slot and the loser goes back. With x = y and
        // x = y & z the first is kept, and the second, after substitution, still demands y = (y &
        // z).
        back = Set_add_member(back, cands[s->second].eq);
        cands[s->second] = {q, n};
      } else {
        back = Set_add_member(back, q);
      }
    }
    // Values with few variables come first, so constants reach the others early. The sort is
    // stable, which keeps candidates with equal counts in the order they were found.
    std::stable_sort(cands.begin(), cands.end(), [](const Candidate& a, const Candidate& b) { return a.deps < b.deps; });
    if (c.verbose(6)) {
      Logger_log(c.logger, "In sexp_inliner_extract_candidate_equals:\n");
      print_candidates(c, cands);
    }
    Map s = remove_loops(c, cands, inv, &kept, &back);
    if (c.verbose(6)) {
      Logger_log(c.logger, "\nSexpInliner: re-introduced equals are:\n");
      for (Set_Iterator_t it = Set_get_first(back); !Set_iter_is_end(it); it = Set_iter_next(it))
        Logger_nlog(c.logger, c.wff(), "%N\n", Set_iter_get_member(it));
    }
    node_ptr g = learned;
    for (Set_Iterator_t it = Set_get_first(back); !Set_iter_is_end(it); it = Set_iter_next(it))
      g = ExprMgr_and(c.x, g, Set_iter_get_member(it));
    if (c.verbose(7)) Logger_nlog(c.logger, c.wff(), "\nSexpInliner: before inlining (after re-introduction):\n%N", g);
    // The formula and the equalities put back are substituted together, so those constraints also
    // lose the replaced variables. Only this step sets pass_changed; equalities merely moved out
    // of the formula do not cause another pass.
    f = substitute(c, g, s, &inv, &pass_changed);
    if (pass_changed && changed != nullptr) *changed = true;
    Set_release(back);
    Set_release(l.equalities);
    Set_release(l.learned);
  }
  if (c.verbose(7)) {
    Logger_nlog(c.logger, c.wff(),
                "\nSexpInliner: Inlined expression was:\n%N\nSexpInliner: After inlining is:\n%N\nSexpInliner: Kept equalities are:\n",
                expr, f);
    for (Set_Iterator_t it = Set_get_first(kept); !Set_iter_is_end(it); it = Set_iter_next(it))
      Logger_nlog(c.logger, c.wff(), "%N\n", Set_iter_get_member(it));
    Logger_log(c.logger, "\nSexpInliner: Extracted invariants are:\n");
    for (Set_Iterator_t it = Set_get_first(invariants); !Set_iter_is_end(it); it = Set_iter_next(it))
      Logger_nlog(c.logger, c.wff(), "%N\n", Set_iter_get_member(it));
  }
  auto* result = new SexpInlineResult();
  result->env = c.env;
  result->input_expr = expr;
  result->inlined_expr = f;
  // The result takes over kept, which has collected the equalities of every pass. Forced
  // invariants are merged with the found ones below, while forced equivalences appear in neither
  // set.
  result->equivalences = kept;
  result->invariants = Set_union(invariants, self->invariant_set);
  return result;
}

// Applies only the definitions forced on the inliner and returns the formula alone, without a
// result object.
node_ptr SexpInliner_inline_no_learning(SexpInliner_ptr self, node_ptr expr, bool* changed) {
  Ctx c(self);
  StreamMgr* streams = static_cast<StreamMgr*>(VamorEnv_get_value(c.env, ENV_STREAM_MANAGER));
  if (c.verbose(5)) StreamMgr_print_error(streams, "\nSexpInliner: Applying inlining (no learning)...\n");
  if (changed != nullptr) *changed = false;
  node_ptr f = mtl(c, expr, EXPR_TIME_PLAIN);
  const Map empty;
  uint64_t passes = 0;
  bool pass_changed = true;
  while (pass_changed && (self->fixpoint_bound == 0 || passes <= self->fixpoint_bound)) {
    ++passes;
    pass_changed = false;
    // Several passes are needed when one forced value mentions another forced name. With x ==> y &
    // z and y ==> w, the first pass turns x into y & z, the second gives w & z, and the third
    // changes nothing and ends the loop.
    f = substitute(c, f, empty, nullptr, &pass_changed);
    if (pass_changed && changed != nullptr) *changed = true;
    if (c.verbose(6)) StreamMgr_print_error(streams, "SexpInliner: Done inlining iteration...\n");
  }
  if (c.verbose(7))
    Logger_nlog(c.logger, c.wff(), "\nSexpInliner: Inlined expression was:\n%N\nSexpInliner: After inlining is:\n%N\n",
                expr, f);
  return f;
}

namespace {
ExprMgr_ptr exprs_of(SexpInlineResult_ptr r) {
  return static_cast<ExprMgr_ptr>(VamorEnv_get_value(r->env, ENV_EXPR_MANAGER));
}
node_ptr conjoin(SexpInlineResult_ptr r, Set_t s) {
  ExprMgr_ptr x = exprs_of(r);
  // Starting from TRUE makes the conjunction of an empty set TRUE.
  node_ptr out = ExprMgr_true(x);
  for (Set_Iterator_t it = Set_get_first(s); !Set_iter_is_end(it); it = Set_iter_next(it))
    out = ExprMgr_and_nil(x, out, Set_iter_get_member(it));
  return out;
}
// Flattens nested ANDs into a list from left to right; null operands are skipped.
void conjuncts(node_ptr e, std::vector<node_ptr>& out) {
  if (e != nullptr && node_get_type(e) == AND) {
    conjuncts(car(e), out);
    conjuncts(cdr(e), out);
  } else if (e != nullptr) {
    out.push_back(e);
  }
}
}  // namespace

node_ptr SexpInlineResult_get_expr(SexpInlineResult_ptr self) {
  // A null formula, which the inliner passes through as null, is read as TRUE.
  return self->inlined_expr != nullptr ? self->inlined_expr : ExprMgr_true(exprs_of(self));
}
node_ptr SexpInlineResult_get_input_expr(SexpInlineResult_ptr self) {
  return self->input_expr != nullptr ? self->input_expr : ExprMgr_true(exprs_of(self));
}
Set_t SexpInlineResult_get_equivalences(SexpInlineResult_ptr self) { return self->equivalences; }
Set_t SexpInlineResult_get_invariants(SexpInlineResult_ptr self) { return self->invariants; }
node_ptr SexpInlineResult_get_equivalences_expr(SexpInlineResult_ptr self) { return conjoin(self, self->equivalences); }
node_ptr SexpInlineResult_get_invariant_expr(SexpInlineResult_ptr self) { return conjoin(self, self->invariants); }

node_ptr SexpInlineResult_get_result(SexpInlineResult_ptr self) {
  ExprMgr_ptr x = exprs_of(self);
  return ExprMgr_and(x, SexpInlineResult_get_expr(self),
                     ExprMgr_and(x, SexpInlineResult_get_equivalences_expr(self), SexpInlineResult_get_invariant_expr(self)));
}

node_ptr SexpInlineResult_get_result_ordered(SexpInlineResult_ptr self) {
  ExprMgr_ptr x = exprs_of(self);
  std::vector<node_ptr> parts;
  conjuncts(SexpInlineResult_get_equivalences_expr(self), parts);
  conjuncts(SexpInlineResult_get_invariant_expr(self), parts);
  // Sorting by node id makes the order of the conjuncts independent of the order in which the sets
  // list them. The inlined formula is not sorted in and stays in front.
  std::sort(parts.begin(), parts.end(), [](node_ptr a, node_ptr b) { return node_get_id(a) < node_get_id(b); });
  node_ptr rest = ExprMgr_true(x);
  for (node_ptr p : parts) rest = ExprMgr_and(x, rest, p);
  return ExprMgr_and(x, SexpInlineResult_get_expr(self), rest);
}

// Releases both sets with the result, so sets obtained from its getters must not be used
// afterwards.
void SexpInlineResult_destroy(SexpInlineResult_ptr self) {
  Set_release(self->equivalences);
  Set_release(self->invariants);
  delete self;
}
