// Flow handler: classification and the dynamical systems of an automaton.
#include "addons/korlix/dynamics/KorlixDynHandler.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "addons/korlix/dynamics/KorlixDynSys.h"
#include "addons/korlix/dynamics/korlixDynEnv.h"
#include "addons/korlix/dynamics/korlixDynServices.h"
#include "addons/korlix/dynamics/korlixDynUtils.h"
#include "addons/korlix/utils/korlixModelUtils.h"
#include "addons/korlix/utils/korlixTreeUtils.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/utils/Pair.h"

using namespace korlix_dyn;

namespace {

// Turns the flow and explicit-solution constraints of an automaton into a list of (condition,
// dynamical system) pairs held in the handler. Classification runs once, on first need, and its
// result picks the construction: constant rates give each top-level conjunct a system directly,
// while other dynamics go through the solver, which enumerates the combinations of conditions that
// can hold. Both routes end by refusing a variable that would get two rates in one location. The
// list starts out null, so one of the build functions has to run before the iterator functions are
// used. The handler owns the list, its pairs and its systems until it is destroyed.
const char* const SOURCE = "addons/korlix/dynamics/KorlixDynHandler.cpp";

SymbTable* symbols(KorlixDynHandler* self) {
  return static_cast<SymbTable*>(VamorEnv_get_value(self->environment(), ENV_SYMB_TABLE));
}

// Null passes through as null, so the later tests for an absent flow or solution still work on the
// flattened members.
node_ptr flatten(SymbTable* st, node_ptr e) {
  return e == nullptr ? nullptr : Compile_FlattenExprExpandDefines(st, e, nullptr);
}

// A non-null class set marks the work as done, so later calls return at once and the set and the
// constant-rate flag stay as first computed.
void classify(KorlixDynHandler* self) {
  if (self->classes != nullptr) return;
  VamorEnv* env = self->environment();
  SymbTable* st = symbols(self);
  ExprMgr* em = em_of(env);
  // Set to true before the analysis, because both calls below receive its address and may change
  // it.
  self->constant_rate = true;
  // An absent constraint (or TRUE) adds nothing: the classes {1} of an empty
  // constraint are those of a handler with neither flows nor solutions, not
  // a class of every handler.
  auto empty = [&](node_ptr c) { return c == nullptr || ExprMgr_is_true(em, c); };
  Set_t a = Set_make_empty();
  // With no solution, the flow is analysed even when it is absent, with TRUE standing in for it.
  // With a solution and an empty flow this step is skipped, so the classes come from the solution
  // alone.
  if (!empty(self->flow) || empty(self->solution_flow)) {
    node_ptr flow = self->flow != nullptr ? self->flow : ExprMgr_true(em);
    Set_t f = kor_lix_dyn_utils_guess_expr_dynamics(env, st, flow, false, &self->constant_rate);
    a = Set_union(a, f);
    Set_release(f);
  }
  if (!empty(self->solution_flow)) {
    Set_t b = kor_lix_dyn_utils_guess_expr_dynamics(env, st, self->solution_flow, true, &self->constant_rate);
    a = Set_union(a, b);
    Set_release(b);
  }
  if (verbose_level(env) >= 2) {
    StreamMgr_print_error(streams_of(env), "Found dynamics:\n");
    for (Set_Iterator_t it = Set_get_first(a); !Set_iter_is_end(it); it = Set_iter_next(it))
      StreamMgr_print_error(streams_of(env), "%d\n", NODE_TO_INT(Set_iter_get_member(it)));
  }
  // Freezing comes last, after both unions; the frozen set is released in the destructor.
  self->classes = Set_freeze(a);
}

// Every system starts from the same encoder, invariant, continuous variables and delta; only the
// constraints added afterwards tell one from another.
KorlixDynSys* new_system(KorlixDynHandler* self) {
  return KorlixDynSys_create(self->environment(), self->encoder, self->invariant, self->continuous_vars,
                             self->delta);
}

// Splits the body at its top-level conjunctions, so that each equation reaches the system as a
// separate constraint.
void add_conjuncts(KorlixDynSys* sys, node_ptr body, bool is_solution) {
  KorlixConjIter* it = KorlixConjIter_create(body);
  for (; !KorlixConjIter_is_end(it); KorlixConjIter_next(it))
    KorlixDynSys_add_constraint(sys, KorlixConjIter_get(it), is_solution);
  KorlixConjIter_destroy(it);
}

// Appends one pair for each conjunct that is not TRUE. For example, (c -> p & q) & r gives the
// pair (c, system of p and q) and the pair (TRUE, system of r). The list must exist already, and
// since pairs are only appended, the flow and the solution can be handled by two calls in a row.
void build_lha_aux(KorlixDynHandler* self, node_ptr constraint, bool is_solution) {
  ExprMgr* em = em_of(self->environment());
  KorlixConjIter* it = KorlixConjIter_create(constraint);
  for (; !KorlixConjIter_is_end(it); KorlixConjIter_next(it)) {
    node_ptr c = KorlixConjIter_get(it);
    switch (node_get_type(c)) {
      case IMPLIES: {
        KorlixDynSys* sys = new_system(self);
        Olist_append(self->systems, Pair_create(car(c), sys));
        add_conjuncts(sys, cdr(c), is_solution);
        break;
      }
      case OR:
        UTILS_UNREACHABLE_IN(SOURCE, "kor_lix_dyn_handler_build_flow_expr_lha_aux");
      case TRUE:
        // A TRUE conjunct makes no pair, so an absent constraint passed in as TRUE leaves the list
        // as it was.
        break;
      default: {
        KorlixDynSys* sys = new_system(self);
        Olist_append(self->systems, Pair_create(ExprMgr_true(em), sys));
        add_conjuncts(sys, c, is_solution);
      }
    }
  }
  KorlixConjIter_destroy(it);
}

/* The direct construction gives every top-level conjunct a system of its
   own, and the translation conjoins their discretisations: two systems
   whose conditions hold together form one location, where two equations
   of one variable would only stop time. They are refused as the
   enumeration refuses them within one system, at the line of the later
   one. Conditions that are the same, or TRUE, meet; conditions with
   conjuncts that exclude each other (c and !c, v = a and v = b of two
   constants, as case branches become) do not; of the others the solver
   decides. */
bool is_constant(SymbTable* st, node_ptr e) {
  if (e == nullptr) return false;
  if (node_is_leaf(e)) return true;
  return (node_get_type(e) == ATOM || node_get_type(e) == DOT) && SymbTable_is_symbol_constant(st, e);
}

// A syntactic test on two single conjuncts that compares node pointers, not meaning. True means
// the two cannot hold together; false only means that no exclusion was recognised, and the caller
// then has to look further.
bool exclude(SymbTable* st, node_ptr a, node_ptr b) {
  if (node_get_type(a) == NOT && car(a) == b) return true;
  if (node_get_type(b) == NOT && car(b) == a) return true;
  const int ta = node_get_type(a), tb = node_get_type(b);
  if (((ta == EQUAL && tb == NOTEQUAL) || (ta == NOTEQUAL && tb == EQUAL)) && car(a) == car(b) && cdr(a) == cdr(b))
    return true;
  if (node_get_type(a) != EQUAL || node_get_type(b) != EQUAL) return false;
  // Tries both sides of each equality as the variable, so v = 1 and 2 = v exclude each other too:
  // with i = 0 and j = 1, va and vb are both v, while ka is 1 and kb is 2. Both values must be
  // constants, because v = a and v = w can hold together when w is a variable.
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      node_ptr va = i == 0 ? car(a) : cdr(a), ka = i == 0 ? cdr(a) : car(a);
      node_ptr vb = j == 0 ? car(b) : cdr(b), kb = j == 0 ? cdr(b) : car(b);
      if (va == vb && ka != kb && is_constant(st, ka) && is_constant(st, kb)) return true;
    }
  return false;
}

// Goes from cheap to costly: identical or TRUE conditions meet, then one excluding pair of
// conjuncts is enough to keep them apart, and only then is a solver asked.
bool conditions_meet(KorlixDynHandler* self, node_ptr c1, node_ptr c2) {
  ExprMgr* em = em_of(self->environment());
  if (c1 == c2 || ExprMgr_is_true(em, c1) || ExprMgr_is_true(em, c2)) return true;
  SymbTable* st = symbols(self);
  for (node_ptr a : korlix_tree_leaves(c1, true))
    for (node_ptr b : korlix_tree_leaves(c2, true))
      if (exclude(st, a, b)) return false;
  DrevEnc* enc = self->encoder;
  // The supplier is called only here, so a handler whose conditions are settled by the tests above
  // never asks for a solver. With neither an encoder nor a supplier, the conditions count as not
  // meeting.
  if (enc == nullptr && self->encoder_on_demand) enc = self->encoder_on_demand();
  if (enc == nullptr) return false;
  // The backtrack point confines the assertion to this query, so the conjunction of one pair does
  // not constrain the next query on the same encoder.
  DrevEnc_push_backtrack_point(enc);
  DrevEnc_assert_expr(enc, ExprMgr_and(em, c1, c2));
  // Only the result 1 counts as meeting; any other result lets the pair stand.
  const bool meet = DrevEnc_solve(enc) == 1;
  DrevEnc_pop_backtrack_point(enc);
  return meet;
}

void refuse_rates_that_meet(KorlixDynHandler* self) {
  std::vector<Pair*> systems;
  for (OlistIter it = Olist_first_iter(self->systems); !OlistIter_is_end(it); it = OlistIter_next(it))
    systems.push_back(static_cast<Pair*>(OlistIter_element(it)));
  // A rate and an explicit solution of one variable meet as two rates do.
  const std::pair<bool, bool> kinds[] = {{false, false}, {true, true}, {false, true}, {true, false}};
  // Only two systems that give one variable a rate or a solution can
  // share one: the systems before j are found through j's variables, where
  // every pair was tried (a flow of one conjunct per variable gives a system
  // per variable and no shared one: the square of the variables). The pairs
  // that share are taken in the order the search of every pair took them.
  std::unordered_map<node_ptr, std::vector<size_t>> systems_of;
  // Indices of the earlier systems that share a variable with system j. If systems 0, 1 and 2 give
  // x, y and x, then j = 2 finds only 0 and the pair (1, 2) is never looked at.
  std::vector<size_t> before;
  for (size_t j = 0; j < systems.size(); ++j) {
    auto* b = static_cast<KorlixDynSys*>(Pair_get_second(systems[j]));
    before.clear();
    for (Set_t vars : {b->ode_vars, b->solution_vars})
      for (Set_Iterator_t v = Set_get_first(vars); !Set_iter_is_end(v); v = Set_iter_next(v)) {
        std::vector<size_t>& of = systems_of[Set_iter_get_member(v)];
        // The earlier indices are copied before j is added to the list, so j does not meet itself
        // through this variable. The exception is a variable in both sets of j, whose second visit
        // finds j already listed.
        before.insert(before.end(), of.begin(), of.end());
        if (of.empty() || of.back() != j) of.push_back(j);
      }
    // Sorting gives the ascending order of i and puts equal indices side by side, which the
    // removal of duplicates needs; two systems that share several variables are then compared
    // once. It also puts j, the largest index possible, last, where the next step can drop it.
    std::sort(before.begin(), before.end());
    before.erase(std::unique(before.begin(), before.end()), before.end());
    if (!before.empty() && before.back() == j) before.pop_back();  // a variable of both its kinds
    for (size_t i : before) {
      auto* a = static_cast<KorlixDynSys*>(Pair_get_second(systems[i]));
      // The line of the first kind of equation the two share; whether the
      // conditions meet does not depend on it, so it is decided once.
      int line = 0;
      bool shared = false;
      for (const auto& [a_solution, b_solution] : kinds) {
        int line_a = 0, line_b = 0;
        if (KorlixDynSys_shared_rate(a, b, a_solution, b_solution, &line_a, &line_b) == nullptr) continue;
        line = std::max(line_a, line_b);
        shared = true;
        break;
      }
      // The shared flag is tested first, so the conditions, which may cost a solver call, are
      // compared only for systems that really share a rate.
      if (shared && conditions_meet(self, static_cast<node_ptr>(Pair_get_first(systems[i])),
                                       static_cast<node_ptr>(Pair_get_first(systems[j]))))
        KorlixDynSys_refuse_duplicate_rate(self->environment(), line);
    }
  }
}

/* Conditions in the order first met, each with (flow part, solution
   part). */
struct Factorised {
  // Holds the order, which the unordered map beside it does not keep; each condition is listed
  // once, when its entry in the map is made.
  std::vector<node_ptr> conditions;
  std::unordered_map<node_ptr, std::pair<node_ptr, node_ptr>> parts;
};

// Groups the conjuncts by condition, and is run on the flow and then on the solution with the same
// table. From c -> p, c -> q in the flow and c -> r in the solution, c ends with the parts (q & p,
// r). A conjunct without an implication goes under TRUE. Conditions are matched by node pointer.
void factorize(KorlixDynHandler* self, node_ptr constraint, bool solution, Factorised& table) {
  ExprMgr* em = em_of(self->environment());
  auto conjoin = [&](node_ptr condition, node_ptr part) {
    auto found = table.parts.find(condition);
    if (found == table.parts.end()) {
      table.conditions.push_back(condition);
      // Both parts start as TRUE, the neutral element of the conjunction; a part that is still
      // TRUE later means that the condition says nothing of that kind.
      found = table.parts.emplace(condition, std::make_pair(ExprMgr_true(em), ExprMgr_true(em))).first;
    }
    node_ptr& slot = solution ? found->second.second : found->second.first;
    slot = ExprMgr_and(em, part, slot);
  };
  if (constraint == nullptr) return;
  KorlixConjIter* it = KorlixConjIter_create(constraint);
  for (; !KorlixConjIter_is_end(it); KorlixConjIter_next(it)) {
    node_ptr c = KorlixConjIter_get(it);
    if (node_get_type(c) == IMPLIES) {
      conjoin(car(c), cdr(c));
    } else if (node_get_type(c) == OR) {
      UTILS_UNREACHABLE_IN(SOURCE, "kor_lix_dyn_handler_factorize_lhs");
    } else {
      conjoin(ExprMgr_true(em), c);
    }
  }
  KorlixConjIter_destroy(it);
}

struct Enumeration {
  KorlixDynHandler* self;
  std::unordered_map<node_ptr, node_ptr> condition_of;  // flag -> condition
  Factorised* table;
};

// Callback that turns one model of the flags into one location. With flags f1 for c1 and f2 for
// c2, the model f1, !f2 gives the condition c1 & !c2 and a system with the parts of c1 alone.
// Models that differ in the sign of a flag therefore get conditions that exclude each other.
int on_model(NodeList_ptr literals, void* data) {
  auto* e = static_cast<Enumeration*>(data);
  KorlixDynHandler* self = e->self;
  ExprMgr* em = em_of(self->environment());
  node_ptr m = ExprMgr_true(em);
  KorlixDynSys* sys = new_system(self);
  ListIter_ptr it;
  NODE_LIST_FOREACH(literals, it) {
    node_ptr literal = NodeList_elem_at(literals, it);
    const bool negative = node_get_type(literal) == NOT;
    node_ptr flag = negative ? car(literal) : literal;
    auto found = e->condition_of.find(flag);
    // Literals that are not among the declared flags are passed over.
    if (found == e->condition_of.end()) continue;
    node_ptr c = found->second;
    if (negative) {
      // A false flag adds its negated condition but no equations; without the negation this
      // location would overlap the one in which the condition holds.
      m = ExprMgr_and(em, m, ExprMgr_not(em, c));
      continue;
    }
    m = ExprMgr_and(em, m, c);
    const auto& parts = e->table->parts.at(c);
    if (!ExprMgr_is_true(em, parts.first)) add_conjuncts(sys, parts.first, false);
    if (!ExprMgr_is_true(em, parts.second)) add_conjuncts(sys, parts.second, true);
  }
  Olist_append(self->systems, Pair_create(m, sys));
  return 1;
}

// Gives each distinct condition a Boolean flag in a temporary layer and has the solver enumerate
// the flags' models, one location for each. It uses the handler's encoder directly and does not
// turn to the on-demand supplier, so the encoder must be set.
void enumerate_locations(KorlixDynHandler* self) {
  SymbTable* st = symbols(self);
  Factorised table;
  factorize(self, self->flow, false, table);
  factorize(self, self->solution_flow, true, table);

  SymbLayer* layer = SymbTable_create_layer(st, nullptr, 0);
  const std::string layer_name = SymbLayer_get_name(layer);
  Enumeration e{self, {}, &table};
  Set_t flags = Set_make_empty();
  for (node_ptr c : table.conditions) {
    node_ptr flag = kor_lix_flags_utils_declare_flag_with_name(st, layer, "FLAG", 137);
    e.condition_of[flag] = c;
    flags = Set_add_member(flags, flag);
  }
  BddEnc* bdd = DrevEnc_get_bdd_encoding(self->encoder);
  BaseEnc* bool_enc = BoolEncClient_get_bool_enc(bdd);
  // The flags must be known to the Boolean, BDD and solver encodings before an expression over
  // them is asserted. The layer is taken out again in the reverse order, and leaves the symbol
  // table last.
  BaseEnc_commit_layer(bool_enc, layer_name.c_str());
  BaseEnc_commit_layer(bdd, layer_name.c_str());
  BaseEnc_commit_layer(DrevEnc_as_base_enc(self->encoder), layer_name.c_str());

  ExprMgr* em = em_of(self->environment());
  // Clears earlier assertions, so that the models depend only on the equivalences asserted next.
  DrevEnc_reset(self->encoder);
  for (Set_Iterator_t it = Set_get_first(flags); !Set_iter_is_end(it); it = Set_iter_next(it)) {
    node_ptr f = Set_iter_get_member(it);
    // An equivalence is needed, not an implication: a false flag must mean that its condition is
    // false, since the callback then puts the negated condition into the location.
    DrevEnc_assert_expr(self->encoder, ExprMgr_iff(em, f, e.condition_of.at(f)));
  }
  // Made before the enumeration starts, because the callback appends to it.
  self->systems = Olist_create();
  drev_models_enumerate(self->encoder, flags, on_model, &e);

  // Drops the assertions that mention the flags before their layer is removed.
  DrevEnc_reset(self->encoder);
  BaseEnc_remove_layer(DrevEnc_as_base_enc(self->encoder), layer_name.c_str());
  BaseEnc_remove_layer(bdd, layer_name.c_str());
  BaseEnc_remove_layer(bool_enc, layer_name.c_str());
  SymbTable_remove_layer(st, layer);
  Set_release(flags);
  // A location of a rate and an explicit solution of one variable is
  // refused as one of two rates, now that the flags' layer is gone.
  for (OlistIter it = Olist_first_iter(self->systems); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    auto* sys = static_cast<KorlixDynSys*>(Pair_get_second(static_cast<Pair*>(OlistIter_element(it))));
    int line_rate = 0, line_solution = 0;
    // The system is compared with itself, rate against solution, so a hit is one variable that has
    // both.
    if (KorlixDynSys_shared_rate(sys, sys, false, true, &line_rate, &line_solution) != nullptr)
      KorlixDynSys_refuse_duplicate_rate(self->environment(), std::max(line_rate, line_solution));
  }
}

void print_systems(KorlixDynHandler* self) {
  VamorEnv* env = self->environment();
  if (verbose_level(env) < 1) return;
  FILE* err = StreamMgr_get_error_stream(streams_of(env));
  StreamMgr_print_error(streams_of(env), "DynHandler print nodes:\n");
  for (OlistIter it = Olist_first_iter(self->systems); !OlistIter_is_end(it); it = OlistIter_next(it))
    KorlixDynSys_print(static_cast<KorlixDynSys*>(Pair_get_second(static_cast<Pair*>(OlistIter_element(it)))),
                       wff_of(env), err);
}

}  // namespace

KorlixDynHandler::KorlixDynHandler(VamorEnv* env, DrevEnc* encoder_, node_ptr flow_, node_ptr solution_flow_,
                                   node_ptr invariant_, Set_t continuous_vars_, node_ptr delta_)
    : EnvObject(env),
      encoder(encoder_),
      delta(delta_),
      continuous_vars(Set_copy(continuous_vars_)),
      invariant(invariant_) {
  // The flow and the solution are flattened once here, so classification and construction work on
  // the same expanded expressions; the invariant and delta are kept as given.
  auto* st = static_cast<SymbTable*>(VamorEnv_get_value(env, ENV_SYMB_TABLE));
  flow = flatten(st, flow_);
  solution_flow = flatten(st, solution_flow_);
}

// Frees the copied variable set, the classes and the list with its pairs and systems; the encoder
// and the expressions are left alone. Systems and iterators taken from the handler are not valid
// afterwards.
KorlixDynHandler::~KorlixDynHandler() {
  Set_release(continuous_vars);
  if (classes != nullptr) Set_release(classes);
  if (systems != nullptr) {
    for (OlistIter it = Olist_first_iter(systems); !OlistIter_is_end(it); it = OlistIter_next(it)) {
      auto* pair = static_cast<Pair*>(OlistIter_element(it));
      // The system goes before its pair, since its pointer is read from the pair.
      KorlixDynSys_destroy(static_cast<KorlixDynSys*>(Pair_get_second(pair)));
      Pair_destroy(pair);
    }
    Olist_destroy(systems);
  }
}

KorlixDynHandler* KorlixDynHandler_create(VamorEnv* env, DrevEnc* encoder, node_ptr flow, node_ptr solution_flow,
                                          node_ptr invariant, Set_t continuous_vars, node_ptr delta) {
  return new KorlixDynHandler(env, encoder, flow, solution_flow, invariant, continuous_vars, delta);
}

void KorlixDynHandler_destroy(KorlixDynHandler* self) { delete self; }

// The set stays with the handler and is frozen, so callers must neither change nor release it.
Set_t KorlixDynHandler_get_dyn_classes(KorlixDynHandler* self) {
  classify(self);
  return self->classes;
}

// True only if the rates are constant and the classes are exactly constant rate, linear solution
// or both. An empty set fails, and so does constant rate together with some other class, because a
// set of two must contain both.
bool KorlixDynHandler_is_lha(KorlixDynHandler* self) {
  classify(self);
  if (!self->constant_rate) return false;
  const int size = Set_get_size(self->classes);
  const bool has1 = Set_is_member(self->classes, NODE_FROM_INT(KORLIX_DYN_CONSTANT_RATE));
  const bool has2 = Set_is_member(self->classes, NODE_FROM_INT(KORLIX_DYN_LINEAR_SOLUTION));
  return (size == 1 && (has1 || has2)) || (size == 2 && has1 && has2);
}

void KorlixDynHandler_build_dyn_systems(KorlixDynHandler* self) {
  if (KorlixDynHandler_is_lha(self)) {
    ExprMgr* em = em_of(self->environment());
    self->systems = Olist_create();
    // TRUE stands in for an absent constraint so that there is an expression to iterate over.
    build_lha_aux(self, self->flow != nullptr ? self->flow : ExprMgr_true(em), false);
    build_lha_aux(self, self->solution_flow != nullptr ? self->solution_flow : ExprMgr_true(em), true);
    // Runs after both calls, as a rate from the flow may clash with a solution from the other
    // constraint.
    refuse_rates_that_meet(self);
  } else {
    enumerate_locations(self);
  }
  print_systems(self);
}

// Takes the solver route even where the direct construction would do, and does not print the
// systems.
void KorlixDynHandler_build_dyn_systems_by_enumeration(KorlixDynHandler* self) {
  classify(self);
  enumerate_locations(self);
}

// Needs a built list. Pairs come in the order in which they were appended.
KorlixDynHandlerIter KorlixDynHandler_iter_first(KorlixDynHandler* self) { return Olist_first_iter(self->systems); }
bool KorlixDynHandlerIter_is_end(KorlixDynHandlerIter iter) { return OlistIter_is_end(iter); }
KorlixDynHandlerIter KorlixDynHandlerIter_next(KorlixDynHandlerIter iter) { return OlistIter_next(iter); }
node_ptr KorlixDynHandlerIter_get_condition(KorlixDynHandlerIter iter) {
  return static_cast<node_ptr>(Pair_get_first(static_cast<Pair*>(OlistIter_element(iter))));
}
// The system remains owned by the handler; callers only borrow it.
KorlixDynSys* KorlixDynHandlerIter_get_dyn_sys(KorlixDynHandlerIter iter) {
  return static_cast<KorlixDynSys*>(Pair_get_second(static_cast<Pair*>(OlistIter_element(iter))));
}
