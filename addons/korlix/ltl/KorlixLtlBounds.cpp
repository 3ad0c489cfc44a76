// Candidate values of the K-zeno time factor.
#include "addons/korlix/ltl/KorlixLtlBounds.h"

#include <memory>
#include <string>
#include <unordered_set>

#include "addons/korlix/KorlixSymbolicHA.h"
#include "addons/korlix/dynamics/KorlixDynHandler.h"
#include "addons/korlix/dynamics/KorlixDynSys.h"
#include "addons/korlix/dynamics/korlixDynUtils.h"
#include "addons/korlix/network/KorlixNetwork.h"
#include "addons/korlix/translate/KorlixTranslateBase.h"
#include "addons/korlix/translate/korlixTranslate.h"
#include "addons/korlix/utils/korlixExprUtils.h"
#include "addons/korlix/utils/korlixModelUtils.h"
#include "core/cinit/opt.h"
#include "core/compile/compileCone.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/node/NodePkg.h"
#include "core/node/printers/printers.h"
#include "core/node/Set.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Pair.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

namespace {

const char* const kSource = "addons/korlix/ltl/KorlixLtlBounds";

ExprMgr_ptr exprs(VamorEnv* env) { return static_cast<ExprMgr_ptr>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }

bool is_real_constant(int t) { return t == NUMBER_REAL || t == NUMBER_FRAC || t == NUMBER_EXP; }
bool is_word_constant(int t) {
  return t == NUMBER_UNSIGNED_WORD || t == NUMBER_SIGNED_WORD || t == UWCONST || t == SWCONST;
}

// The named processes of the translator's input network, in order.
template <class F>
void for_each_process(KorlixLtlBounds* self, F f) {
  KorlixNetwork* network = KorlixTranslateBase_get_network(self->translator);
  if (network == nullptr) return;
  KorlixNetworkIter it;
  for (KorlixNetworkIter_init(&it, network, 1); !KorlixNetworkIter_is_end(&it); KorlixNetworkIter_next(&it))
    f(static_cast<KorlixHybridProcess*>(KorlixNetworkIter_get_process(&it)));
}

// Frozen variables and numeric constants of an expression, in the order met.
void collect_constants(SymbTable* st, node_ptr e, std::vector<node_ptr>& out, std::unordered_set<node_ptr>& seen) {
  std::vector<node_ptr> stack{e};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n == nullptr) continue;
    const int t = node_get_type(n);
    if (t == FAILURE || t == TRUE || t == FALSE || is_word_constant(t)) continue;
    if (t == ATOM || t == ARRAY || t == DOT || t == BIT) {
      if (SymbTable_is_symbol_frozen_var(st, n) && seen.insert(n).second) out.push_back(n);
      continue;
    }
    if (t == NUMBER || is_real_constant(t)) {
      if (seen.insert(n).second) out.push_back(n);
      continue;
    }
    stack.push_back(cdr(n));
    stack.push_back(car(n));
  }
}

std::vector<node_ptr> model_constants(KorlixLtlBounds* self) {
  SymbTable* st = SymbTable_from_env(self->environment());
  std::vector<node_ptr> all;
  std::unordered_set<node_ptr> seen;
  for_each_process(self, [&](KorlixHybridProcess* p) {
    KorlixSymbolicHA* ha = KorlixHybridProcess_get_automaton(p);
    collect_constants(st, KorlixSymbolicHA_get_invar(ha), all, seen);
    collect_constants(st, KorlixSymbolicHA_get_trans(ha), all, seen);
  });
  // Of the integers only the largest stays, and it goes last.
  std::vector<node_ptr> result;
  node_ptr largest = nullptr;
  for (node_ptr n : all) {
    if (node_get_type(n) != NUMBER) {
      result.push_back(n);
    } else if (largest == nullptr || NODE_TO_INT(car(n)) > NODE_TO_INT(car(largest))) {
      largest = n;
    }
  }
  if (largest != nullptr) result.push_back(largest);
  return result;
}

bool has_continuous_var(SymbTable* st, node_ptr predicate) {
  Set_t deps = Compile_get_expression_dependencies(st, predicate, nullptr);
  bool found = false;
  for (Set_Iterator_t it = Set_get_first(deps); !Set_iter_is_end(it) && !found; it = Set_iter_next(it)) {
    SymbType_ptr type = SymbTable_get_var_type(st, Set_iter_get_member(it));
    found = type != nullptr && SymbType_is_continuous(type);
  }
  Set_release(deps);
  return found;
}

struct Collector {
  KorlixLtlBounds* self;
  KorlixDynSys* dyn;
  std::vector<node_ptr>* out;

  void predicate(node_ptr e) {
    node_ptr b = kor_lix_ltl_bounds_get_bound_for_vars(self, dyn, e);
    if (b != nullptr) out->push_back(b);
  }

  void conjunction(node_ptr e) {
    if (e == nullptr) return;
    switch (node_get_type(e)) {
      case TRUE:
        return;
      case CASE:
        for (node_ptr c = e; c != nullptr && node_get_type(c) == CASE; c = cdr(c)) conjunction(cdr(car(c)));
        return;
      case IMPLIES:
        conjunction(cdr(e));
        return;
      case OR:
        // A disjunction of the invariant fixes no single comparison that
        // must hold: no bound.
        return;
      default: {
        KorlixConjIter* it = KorlixConjIter_create(e);
        for (; !KorlixConjIter_is_end(it); KorlixConjIter_next(it)) predicate(KorlixConjIter_get(it));
        KorlixConjIter_destroy(it);
      }
    }
  }

  void comparison(node_ptr e) {
    if (!kor_lix_utils_mentions_next(e)) conjunction(e);
  }

  // The comparisons of a Boolean combination, each rewritten to hold in
  // the polarity it occurs in.
  void bool_comb(node_ptr e, bool positive) {
    if (e == nullptr) return;
    VamorEnv* env = self->environment();
    NodeMgr_ptr nm = NodeMgr_get(env);
    const int t = node_get_type(e);
    auto make = [&](int kind) { return NodeMgr_find_node(nm, kind, car(e), cdr(e)); };
    switch (t) {
      case ATOM: case DOT: case BIT: case ARRAY: case NUMBER: case TRUE: case FALSE: case SETIN:
        return;
      case CASE:
        for (node_ptr c = e; c != nullptr && node_get_type(c) == CASE; c = cdr(c)) {
          bool_comb(car(car(c)), true);
          bool_comb(car(car(c)), false);
          bool_comb(cdr(car(c)), positive);
        }
        return;
      case IMPLIES:
        bool_comb(car(e), !positive);
        bool_comb(cdr(e), positive);
        return;
      case IFF:
        bool_comb(car(e), true);
        bool_comb(car(e), false);
        bool_comb(cdr(e), positive);
        bool_comb(cdr(e), !positive);
        return;
      case AND:
      case OR:
        bool_comb(car(e), positive);
        bool_comb(cdr(e), positive);
        return;
      case NOT:
        bool_comb(car(e), !positive);
        return;
      case XOR:
      case XNOR:
        bool_comb(car(e), true);
        bool_comb(car(e), false);
        bool_comb(cdr(e), true);
        bool_comb(cdr(e), false);
        return;
      case IFTHENELSE:
        bool_comb(car(car(e)), true);
        bool_comb(car(car(e)), false);
        bool_comb(cdr(car(e)), positive);
        bool_comb(cdr(e), positive);
        return;
      case NEXT:
        bool_comb(car(e), positive);
        return;
      case EQUAL:
        if (positive) comparison(e);
        return;
      case NOTEQUAL:
        if (!positive) comparison(make(EQUAL));
        return;
      case LT:
        comparison(positive ? e : make(GE));
        return;
      case LE:
        comparison(positive ? e : make(GT));
        return;
      case GT:
        comparison(positive ? e : make(LE));
        return;
      case GE:
        comparison(positive ? e : make(LT));
        return;
      default:
        // Any other Boolean-valued term (a cast, a word bit, a function of
        // the model) holds no comparison a bound could come from. A bound
        // is only a candidate for the factor: none is lost by passing it.
        return;
    }
  }
};

// A term of sums, differences and products of variables and constants: the
// terms whose relations the dynamics utilities can split.
bool is_linear_form(node_ptr t) {
  if (t == nullptr) return false;
  switch (node_get_type(t)) {
    case ATOM: case DOT: case BIT: case ARRAY: case NUMBER:
      return true;
    case PLUS: case MINUS: case TIMES: case DIVIDE:
      return is_linear_form(car(t)) && is_linear_form(cdr(t));
    case UMINUS:
      return is_linear_form(car(t));
    default:
      return is_real_constant(node_get_type(t));
  }
}

bool is_relation(int kind) {
  return kind == EQUAL || kind == NOTEQUAL || kind == LT || kind == LE || kind == GT || kind == GE;
}

std::vector<node_ptr> predicate_bounds(KorlixLtlBounds* self) {
  VamorEnv* env = self->environment();
  SymbTable* st = SymbTable_from_env(env);
  std::vector<node_ptr> bounds;
  for_each_process(self, [&](KorlixHybridProcess* p) {
    OwnedSet owned_vars(KorlixHybridProcess_get_continuous_vars(p));
    Set_t vars = owned_vars.get();
    if (vars == nullptr || Set_is_empty(vars)) return;
    KorlixSymbolicHA* ha = KorlixHybridProcess_get_automaton(p);
    node_ptr delta = kor_lix_utils_get_delta_name(env, KorlixNetworkProcess_get_name(p));
    node_ptr invariant = Compile_FlattenExprExpandDefines(st, KorlixSymbolicHA_get_invar(ha), nullptr);
    Set_t copy = Set_freeze(Set_copy(vars));
    KorlixDynHandler* handler = KorlixDynHandler_create(env, nullptr, KorlixSymbolicHA_get_flow(ha),
                                                        KorlixSymbolicHA_get_explicit_flow(ha), invariant, copy,
                                                        delta);
    struct Free {
      KorlixDynHandler* h;
      Set_t s;
      ~Free() {
        KorlixDynHandler_destroy(h);
        Set_release(s);
      }
    } owned{handler, copy};
    // Only constant-rate flows have rates to bound the predicates with; the
    // others would need the solver to split their modes, and contribute no
    // candidate.
    if (!KorlixDynHandler_is_lha(handler)) return;
    KorlixDynHandler_build_dyn_systems(handler);
    node_ptr trans = Compile_FlattenExprExpandDefines(st, KorlixSymbolicHA_get_trans(ha), nullptr);
    // In every mode: the comparisons of the invariant (conjunct by conjunct:
    // "mode -> x <= c" gives x <= c) and of the transitions, under the
    // mode's rates. (The flow constraints themselves are over derivatives:
    // they say how fast, not when.)
    for (KorlixDynHandlerIter it = KorlixDynHandler_iter_first(handler); !KorlixDynHandlerIter_is_end(it);
         it = KorlixDynHandlerIter_next(it)) {
      Collector c{self, KorlixDynHandlerIter_get_dyn_sys(it), &bounds};
      KorlixConjIter* k = KorlixConjIter_create(KorlixDynSys_get_invariant(c.dyn));
      for (; !KorlixConjIter_is_end(k); KorlixConjIter_next(k)) c.conjunction(KorlixConjIter_get(k));
      KorlixConjIter_destroy(k);
      c.bool_comb(trans, true);
    }
  });
  std::vector<node_ptr> unique;
  std::unordered_set<node_ptr> seen;
  for (node_ptr b : bounds)
    if (seen.insert(b).second) unique.push_back(b);
  return unique;
}

}  // namespace

KorlixLtlBounds::KorlixLtlBounds(KorlixTranslateBase* t) : EnvObject(KorlixTranslateBase_get_src_env(t)), translator(t) {}

KorlixLtlBounds* KorlixLtlBounds_create(KorlixTranslateBase* translator) { return new KorlixLtlBounds(translator); }
void KorlixLtlBounds_destroy(KorlixLtlBounds* self) { delete self; }

std::vector<node_ptr> KorlixLtlBounds_get_factors(KorlixLtlBounds* self, int mode) {
  ExprMgr_ptr em = exprs(self->environment());
  if (mode == KORLIX_FACTOR_DEFAULT) return {ExprMgr_number(em, 1)};
  std::vector<node_ptr> r = model_constants(self);
  r.push_back(ExprMgr_number(em, 1));
  if (mode == KORLIX_FACTOR_GUESS)
    for (node_ptr b : predicate_bounds(self)) r.push_back(b);
  return r;
}

node_ptr kor_lix_ltl_bounds_get_bound_for_vars(KorlixLtlBounds* self, KorlixDynSys* dyn, node_ptr predicate) {
  VamorEnv* env = self->environment();
  SymbTable* st = SymbTable_from_env(env);
  ExprMgr_ptr em = exprs(env);
  const int kind = node_get_type(predicate);
  node_ptr bound = nullptr;
  // Only a relation between sums of (scaled) variables and constants has a
  // bound; anything else (a Boolean combination inside a mode's condition,
  // a conditional or a function of a continuous variable) has none.
  if (is_relation(kind) && is_linear_form(car(predicate)) && is_linear_form(cdr(predicate)) &&
      has_continuous_var(st, predicate)) {
    Pair* split = kor_lix_dyn_utils_split_relation(env, st, predicate, kor_lix_dyn_utils_is_continuous_term);
    node_ptr lhs = static_cast<node_ptr>(Pair_get_first(split));
    node_ptr rhs = static_cast<node_ptr>(Pair_get_second(split));
    Pair_destroy(split);
    const bool up = kind == GT || kind == GE;
    // Each variable term v that moves at a rate r ≠ 0 reaches v + r·delta:
    // the predicate can change its value once the sum of these meets the
    // constant side, at delta = (C - Σ v) / Σ r.
    node_ptr rates = ExprMgr_number(em, 0);
    node_ptr rest = ExprMgr_number(em, 0);
    bool any = false;
    std::vector<std::pair<node_ptr, bool>> stack{{lhs, true}};
    while (!stack.empty()) {
      auto [t, positive] = stack.back();
      stack.pop_back();
      if (t == nullptr) continue;
      switch (node_get_type(t)) {
        case PLUS:
          stack.push_back({car(t), positive});
          stack.push_back({cdr(t), positive});
          continue;
        case MINUS:
          stack.push_back({car(t), positive});
          stack.push_back({cdr(t), !positive});
          continue;
        case UMINUS:
          stack.push_back({car(t), !positive});
          continue;
        case TIMES:
          // A scaled variable: the dynamics give rates of variables only,
          // so a product contributes no bound.
          continue;
        case ATOM: case DOT: case BIT: case ARRAY: {
          node_ptr r = KorlixDynSys_get_rate(dyn, t, positive ? up : !up);
          if (r == nullptr || (node_get_type(r) == NUMBER && NODE_TO_INT(car(r)) == 0)) continue;
          any = true;
          rates = positive ? ExprMgr_plus(em, rates, r) : ExprMgr_minus(em, rates, r);
          rest = positive ? ExprMgr_plus(em, rest, t) : ExprMgr_minus(em, rest, t);
          continue;
        }
        default:
          UTILS_UNREACHABLE_IN(kSource, "kor_lix_ltl_bounds_get_bound_for_vars");
      }
    }
    const bool zero = node_get_type(rates) == NUMBER && NODE_TO_INT(car(rates)) == 0;
    if (any && !zero) bound = ExprMgr_divide(em, ExprMgr_minus(em, rhs, rest), rates);
  }
  if (opt_verbose_level_ge(static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER)), 2)) {
    MasterPrinter* p = static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER));
    FILE* out = StreamMgr_get_output_stream(static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)));
    char* text = MasterPrinter_sprint_node(p, predicate);
    if (bound != nullptr) {
      char* b = MasterPrinter_sprint_node(p, bound);
      std::fprintf(out, "Bound for predicate %s: %s\n", text, b);
      std::free(b);
    } else {
      std::fprintf(out, "No bound for predicate predicate %s.\n", text);
    }
    std::free(text);
  }
  return bound;
}

int kor_lix_print_kzeno_bounds(VamorEnv* env, FILE* out) {
  std::fprintf(out, "List of bounds found for the models:\n");
  KorlixTranslateBase* t = KorlixTranslate_get_hyb2disc(env);
  if (t == nullptr) return 0;
  // released also when a reported error ends the analysis
  std::unique_ptr<KorlixLtlBounds, void (*)(KorlixLtlBounds*)> b(KorlixLtlBounds_create(t), KorlixLtlBounds_destroy);
  MasterPrinter* p = static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER));
  for (node_ptr f : KorlixLtlBounds_get_factors(b.get(), KORLIX_FACTOR_GUESS)) {
    char* text = MasterPrinter_sprint_node(p, f);
    std::fprintf(out, "%s\n", text);
    std::free(text);
  }
  return 0;
}
