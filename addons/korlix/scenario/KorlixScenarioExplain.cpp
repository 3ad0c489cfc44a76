// Flags that guard the constraints of an MSC, and the explanation of an
// unreachable scenario from the unsat core of the inductive search.
#include "addons/korlix/scenario/KorlixScenarioExplain.h"

#include <cstdlib>

#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/korlix/network/KorlixNetwork.h"
#include "addons/korlix/scenario/KorlixLocalBounds.h"
#include "addons/korlix/scenario/KorlixPoGroups.h"
#include "addons/korlix/scenario/KorlixScenario.h"
#include "addons/korlix/scenario/KorlixScenarioBMC.h"
#include "addons/korlix/utils/korlixFlagsUtils.h"
#include "addons/korlix/utils/korlixSmtUtils.h"
#include "core/compile/compile.h"
#include "core/compile/compileCone.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/base/BaseEnc.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/dd/dd.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/node/node_env.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"
#include "addons/korlix/scenario/korlixScenarioUtils.h"
#include "smt/api/drev.h"

namespace {

using namespace korlix_scenario;

ErrorMgr* errors(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }
VamorEnv* env_of(KorlixDiscreteNetwork* n) { return reinterpret_cast<KorlixNetwork*>(n)->environment(); }

// Indexed by category: 0 is the invariant of a local path, 1 the event condition, 2 the condition
// after the event. The same numbers select the row in the flag tables and the text in the printed
// explanation, so they must change together.
const char* const PREFIX[] = {"scen_bmc_flag_layer_lp", "scen_bmc_flag_layer_evt", "scen_bmc_flag_layer_next_evt"};

// Declared as not returning, which is why the switches that end in this call need no value after
// it. The internal error must therefore not come back.
[[noreturn]] void bad_category(VamorEnv* env, int category) {
  ErrorMgr_internal_error(errors(env), "Unsupported type of category %d\n", category);
}

// The lookup with [] creates an empty row for an unknown process, so the range check in the setter
// then rejects any index for it.
std::vector<node_ptr>* row(KorlixScenarioFlags* self, node_ptr key, int category) {
  switch (category) {
    case 0: return &self->lp[key];
    case 1: return &self->evt[key];
    case 2: return &self->next_evt[key];
    default: bad_category(self->env, category);
  }
}

// The printer hands over a string allocated with malloc, which is copied and freed here; a null
// result becomes an empty string.
std::string printed(VamorEnv* env, node_ptr n) {
  char* text = MasterPrinter_sprint_node(printer(env), n);
  std::string s = text != nullptr ? text : "";
  std::free(text);
  return s;
}

/* An expression of the solver with every variable at a time step, x@t, written
   as the user names it: "x (step t)". Variables outside a time step, frozen
   variables (the same at every step) and constants are left as they are. */
node_ptr user_names(VamorEnv* env, node_ptr e, int t) {
  if (e == nullptr) return e;
  SymbTable* st = symbols(env);
  switch (node_get_type(e)) {
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case TRUE:
    case FALSE:
    case FAILURE: return e;
    case ATOM:
    case DOT:
    case ARRAY:
    case BIT: {
      const bool timed = node_get_type(e) == BIT || SymbTable_is_symbol_var(st, e) || SymbTable_is_symbol_define(st, e);
      // A negative t means that no time step encloses the expression, so names stay plain until an
      // ATTIME node supplies one.
      if (t < 0 || !timed || SymbTable_is_symbol_frozen_var(st, e)) return e;
      // The result is an atom whose name is the label, not a variable of the symbol table. Such
      // expressions are for printing and must not be given back to the solver.
      return node_env_find_atom(env, (printed(env, e) + " (step " + std::to_string(t) + ")").c_str());
    }
    case ATTIME: {
      // The time of the inner ATTIME replaces the current one and is not added to it. Without a
      // usable number the surrounding t stays in force.
      const int k = cdr(e) != nullptr && node_get_type(cdr(e)) == NUMBER ? NODE_TO_INT(car(cdr(e))) : -1;
      return user_names(env, car(e), k >= 0 ? k : t);
    }
    case NEXT:
      // Inside a step, next() is dissolved into the label: next(x) at step 3 is written as x (step
      // 4). Outside a step it is kept as an operator.
      if (t >= 0) return user_names(env, car(e), t + 1);
      break;
    default: break;
  }
  // Both fields are taken as child nodes here. Number nodes hold a value in that place, which is
  // why they have to be caught by the cases above; a new kind of leaf with a payload needs a case
  // too.
  node_ptr l = user_names(env, car(e), t), r = user_names(env, cdr(e), t);
  if (l == car(e) && r == cdr(e)) return e;
  return NodeMgr_find_node(node_env_get_node_mgr(env), node_get_type(e), l, r);
}

/* A formula of the core with a flag that guards it taken as true: the
   constraint itself, at the steps the search used it. */
node_ptr without_flag(VamorEnv* env, node_ptr e, node_ptr flag) {
  // A guarded constraint f & (f -> c) turns into TRUE & (TRUE -> c), which amounts to c. Only the
  // Boolean connectives and ATTIME are searched, so a flag below another operator would remain.
  if (e == nullptr) return e;
  ExprMgr* em = exprs(env);
  if (e == flag) return ExprMgr_true(em);
  switch (node_get_type(e)) {
    case ATTIME:
      if (cdr(e) == nullptr || node_get_type(cdr(e)) != NUMBER) return e;
      return ExprMgr_attime(em, without_flag(env, car(e), flag), NODE_TO_INT(car(cdr(e))), symbols(env));
    case NOT: return ExprMgr_not(em, without_flag(env, car(e), flag));
    case AND: return ExprMgr_and(em, without_flag(env, car(e), flag), without_flag(env, cdr(e), flag));
    case OR: return ExprMgr_or(em, without_flag(env, car(e), flag), without_flag(env, cdr(e), flag));
    case IMPLIES: return ExprMgr_implies(em, without_flag(env, car(e), flag), without_flag(env, cdr(e), flag));
    case IFF: return ExprMgr_iff(em, without_flag(env, car(e), flag), without_flag(env, cdr(e), flag));
    default: return e;
  }
}

void print_node(VamorEnv* env, FILE* out, node_ptr n) {
  // Expressions start without a time step, so an untimed constraint is printed under its plain
  // names while a formula of the core gets its step labels.
  MasterPrinter_print_node(printer(env), out, user_names(env, n, -1));
}

/* The conjuncts of an expression, AND nodes flattened, in order. */
void conjuncts(node_ptr e, std::vector<node_ptr>* out) {
  if (e == nullptr) return;
  if (node_get_type(e) == AND) {
    conjuncts(car(e), out);
    conjuncts(cdr(e), out);
  } else if (node_get_type(e) != TRUE) {
    // Nodes are shared, so equal conjuncts are the same pointer and a repeated one is dropped,
    // keeping the first position. Null and TRUE add nothing and are left out.
    for (node_ptr x : *out)
      if (x == e) return;
    out->push_back(e);
  }
}

// The caller gets a set that it has to release.
Set_t variables(VamorEnv* env, node_ptr e) {
  return Compile_get_expression_dependencies_by_kind(symbols(env), e, nullptr, DEP_FILTER_ALL_VARS, false);
}

/* EQUAL(ATTIME(x.time, a), ATTIME(y.time, b)) with x and y different. */
bool is_clock_equality(VamorEnv* env, node_ptr m) {
  // The test is on the shape alone: p.time@3 = q.time@5 is accepted, p.time@3 = p.time@5 is not,
  // since both sides belong to one process. This is the form in which the end-time links are
  // asserted.
  if (node_get_type(m) != EQUAL) return false;
  node_ptr l = car(m), r = cdr(m);
  if (l == nullptr || r == nullptr || node_get_type(l) != ATTIME || node_get_type(r) != ATTIME) return false;
  node_ptr x = car(l), y = car(r);
  node_ptr time = node_env_find_atom(env, "time");
  return x != y && node_get_type(x) == DOT && node_get_type(y) == DOT && cdr(x) == time && cdr(y) == time;
}

// The node is later compared by pointer with the sides of equalities from the core, so it must be
// built in the same way as in the encoding: concatenated name first, then the time.
node_ptr clock_at(VamorEnv* env, node_ptr key, int t) {
  return ExprMgr_attime(exprs(env), Compile_ConcatContexts(env, key, node_env_find_atom(env, "time")), t,
                        symbols(env));
}

/* The meaning of a bit of the Boolean encoding of a scalar variable: the
   disjunction of v = x over the values x whose encoding sets the bit (the
   solver returns interpolants over the bits of enumerations). */
node_ptr bit_meaning(VamorEnv* env, BddEnc* bdd, node_ptr bit) {
  SymbTable* st = symbols(env);
  ExprMgr* em = exprs(env);
  node_ptr v = car(bit);
  // Bits of other types, such as words, have no list of values to enumerate and are returned
  // unchanged.
  if (!SymbTable_is_symbol_var(st, v) || !SymbType_is_enum(SymbTable_get_var_type(st, v))) return bit;
  BoolEnc* bool_enc = BoolEncClient_get_bool_enc(bdd);
  DdManager* dd = BddEnc_get_dd_manager(bdd);
  bdd_handle b = BddEnc_expr_to_bdd(bdd, BoolEnc_bit_of_var(bool_enc, v, NODE_TO_INT(cdr(bit))), nullptr);
  node_ptr meaning = ExprMgr_false(em);
  for (node_ptr l = SymbType_get_enum_type_values(SymbTable_get_var_type(st, v)); l != nullptr; l = cdr(l)) {
    bdd_handle value = BddEnc_expr_to_bdd(bdd, ExprMgr_equal(em, v, car(l), st), nullptr);
    // A value belongs to the result when none of its codes lies outside the bit, that is, when "v
    // = x and not bit" is false. If the bit is set just in the codes of c and d, the result is v =
    // c | v = d.
    bdd_handle outside = bdd_and(dd, value, bdd_not(dd, b));
    if (bdd_is_false(dd, outside)) meaning = ExprMgr_or(em, meaning, ExprMgr_equal(em, v, car(l), st));
    bdd_free(dd, outside);
    bdd_free(dd, value);
  }
  // The BDD of the bit is used for all values and is released after the loop, while those of a
  // single value are released in each round.
  bdd_free(dd, b);
  return meaning;
}

/* An expression of the solver with the bits of enumerations written as
   conditions on the variables themselves, for printing. */
node_ptr readable(VamorEnv* env, BddEnc* bdd, node_ptr e) {
  if (e == nullptr) return e;
  ExprMgr* em = exprs(env);
  switch (node_get_type(e)) {
    case BIT: return bit_meaning(env, bdd, e);
    case ATTIME:
      // The meaning is built over the untimed variable, so the time of the bit is put back around
      // it: bit@4 becomes (v = c | v = d)@4. An ATTIME over anything else is returned untouched.
      if (car(e) != nullptr && node_get_type(car(e)) == BIT)
        return ExprMgr_attime(em, bit_meaning(env, bdd, car(e)), NODE_TO_INT(car(cdr(e))), symbols(env));
      return e;
    case NOT: return ExprMgr_not(em, readable(env, bdd, car(e)));
    case AND: return ExprMgr_and(em, readable(env, bdd, car(e)), readable(env, bdd, cdr(e)));
    case OR: return ExprMgr_or(em, readable(env, bdd, car(e)), readable(env, bdd, cdr(e)));
    case IFF: return ExprMgr_iff(em, readable(env, bdd, car(e)), readable(env, bdd, cdr(e)));
    case IMPLIES: return ExprMgr_implies(em, readable(env, bdd, car(e)), readable(env, bdd, cdr(e)));
    case XOR: return ExprMgr_xor(em, readable(env, bdd, car(e)), readable(env, bdd, cdr(e)));
    default: return e;
  }
}

}  // namespace

// Sizes the tables from the MSC: a process with 2 events gets 3 places for invariants, the last
// one for the path after the final event, and 2 places for each kind of event condition. Null
// marks a constraint without a flag.
KorlixScenarioFlags* KorlixScenarioFlags_create(VamorEnv* env, MSC* msc) {
  auto* self = new KorlixScenarioFlags;
  self->env = env;
  for (const auto& [key, ms] : msc->ms_by_process) {
    const int n = MS_get_num_events(ms);
    self->lp[key].assign(n + 1, nullptr);
    self->evt[key].assign(n, nullptr);
    self->next_evt[key].assign(n, nullptr);
  }
  self->all = Set_make_empty();
  return self;
}

void KorlixScenarioFlags_set(KorlixScenarioFlags* self, node_ptr key, int i, int category, node_ptr flag) {
  std::vector<node_ptr>* r = row(self, key, category);
  // Indices outside the table end in the same internal error as a wrong category, which also stops
  // a process that was not in the MSC at creation.
  if (i < 0 || i >= static_cast<int>(r->size())) bad_category(self->env, category);
  (*r)[i] = flag;
  // The set of all flags is what the explanation searches to recognise a flag in a core formula,
  // so it has to be kept in step with the tables.
  self->all = Set_add_member(self->all, flag);
}

node_ptr KorlixScenarioFlags_get(const KorlixScenarioFlags* self, node_ptr key, int i, int category) {
  const std::map<node_ptr, std::vector<node_ptr>>* m = nullptr;
  switch (category) {
    case 0: m = &self->lp; break;
    case 1: m = &self->evt; break;
    case 2: m = &self->next_evt; break;
    default: bad_category(self->env, category);
  }
  auto it = m->find(key);
  // The lookup does not insert anything. An unknown process, an index out of range and an
  // unguarded constraint all give null, so callers can ask for places that may not exist.
  if (it == m->end() || i < 0 || i >= static_cast<int>(it->second.size())) return nullptr;
  return it->second[i];
}

// The caller receives a copy and has to release it.
Set_t KorlixScenarioFlags_get_all(const KorlixScenarioFlags* self) { return Set_copy(self->all); }

// Frees the tables and the set only. The layer with the flag variables stays in the symbol table
// and the encoders, and its name is lost with this object, so it must be read before if the layer
// is to be removed.
void KorlixScenarioFlags_destroy(KorlixScenarioFlags* self) {
  Set_release(self->all);
  delete self;
}

node_ptr kor_lix_scenario_bmc_declare_flag(SymbTable* st, SymbLayer* layer, int category, node_ptr key, int i) {
  VamorEnv* env = SymbTable_get_environment(st);
  if (category < 0 || category > 2) bad_category(env, category);
  // The category, the process and the index make the name distinct: a process printed as p1 gets
  // scen_bmc_flag_layer_evt_p1_0 for the condition of its first event.
  const std::string base = std::string(PREFIX[category]) + "_" + printed(env, key) + "_" + std::to_string(i);
  return kor_lix_flags_utils_declare_flag_with_name(st, layer, base.c_str(), 137);
}

// Replaces the constraints inside the MSC by guarded ones, in place. The step formulas read their
// constraints from the MSs, so this has to happen before they are built; otherwise the flags do
// not occur in the asserted formulas and the core cannot be traced back to the constraints.
KorlixScenarioFlags* kor_lix_scenario_bmc_guard_constraints(KorlixScenarioBMC* checker, MSC* msc) {
  VamorEnv* env = env_of(checker->network);
  ExprMgr* em = exprs(env);
  SymbTable* st = symbols(env);
  KorlixScenarioFlags* flags = KorlixScenarioFlags_create(env, msc);
  std::string name;
  // Takes the first free number, so with layers 0 and 1 present the new one is
  // scen_bmc_flag_layer_2. A layer left by an earlier run is not reused.
  for (int k = 0;; ++k) {
    name = "scen_bmc_flag_layer_" + std::to_string(k);
    if (!SymbTable_has_layer(st, name.c_str())) break;
  }
  SymbLayer* layer = SymbTable_create_layer(st, name.c_str(), INSERT_HIGH);
  flags->layer = name;
  auto guard = [&](node_ptr c, node_ptr key, int i, int category, auto set) {
    // A missing or TRUE constraint cannot take part in a conflict, so it gets no flag and its
    // place in the table stays null.
    if (c == nullptr || ExprMgr_is_true(em, c)) return;
    // The flag is conjoined as well as put before the implication. The guarded formula f & (f ->
    // c) thus still enforces c, and as f occurs nowhere else it serves as the mark of this one
    // constraint.
    node_ptr f = kor_lix_scenario_bmc_declare_flag(st, layer, category, key, i);
    set(ExprMgr_and(em, f, ExprMgr_implies(em, f, c)));
    KorlixScenarioFlags_set(flags, key, i, category, f);
  };
  for (const auto& [key, m] : msc->ms_by_process) {
    const int n = MS_get_num_events(m);
    // The index runs up to and including n because the path after the last event has an invariant;
    // the two event conditions exist just below n.
    for (int i = 0; i <= n; ++i) {
      // Before C++20 a lambda may not capture a structured binding, so the pointer is copied into
      // an ordinary variable for the setters.
      MS* ms = m;
      guard(MS_get_invariant(ms, i), key, i, 0, [&](node_ptr g) { MS_set_invariant(ms, g, i); });
      if (i == n) continue;
      guard(MS_get_event_condition(ms, i), key, i, 1, [&](node_ptr g) { MS_set_event_condition(ms, g, i); });
      guard(MS_get_next_event_condition(ms, i), key, i, 2,
            [&](node_ptr g) { MS_set_next_event_condition(ms, g, i); });
    }
  }
  // The commits come after all flags are declared, so that the encoders take over the complete
  // layer, and go from the inner encoder to the outer one.
  BddEnc* bdd = DrevEnc_get_bdd_encoding(checker->enc);
  BaseEnc_commit_layer(BoolEncClient_get_bool_enc(bdd), name.c_str());
  BaseEnc_commit_layer(bdd, name.c_str());
  BaseEnc_commit_layer(DrevEnc_as_base_enc(checker->enc), name.c_str());
  // The encoder may already have created its variables for several time steps. This gives the new
  // flags their instances at those steps too, without raising the maximum time.
  DrevEnc_declare_vars_up_to_time(checker->enc, DrevEnc_get_max_time(checker->enc));
  return flags;
}

// Undoes the commits in the opposite order, the outer encoder first and the symbol table last, so
// that no encoder still holds the layer when its variables disappear.
void kor_lix_scenario_bmc_remove_layer(KorlixScenarioBMC* checker, const char* layer) {
  SymbTable* st = symbols(env_of(checker->network));
  BddEnc* bdd = DrevEnc_get_bdd_encoding(checker->enc);
  BaseEnc* const encoders[] = {DrevEnc_as_base_enc(checker->enc), static_cast<BaseEnc*>(bdd),
                               static_cast<BaseEnc*>(BoolEncClient_get_bool_enc(bdd))};
  // Each place is asked first, so a layer that was committed just in part, or was already removed,
  // does no harm.
  for (BaseEnc* enc : encoders)
    if (BaseEnc_layer_occurs(enc, layer)) BaseEnc_remove_layer(enc, layer);
  if (SymbTable_has_layer(st, layer)) SymbTable_remove_layer(st, SymbTable_get_layer(st, layer));
}

KorlixScenarioExplanation* KorlixScenarioExplanation_create(KorlixDiscreteNetwork* network, MSC* msc,
                                                            KorlixPoGroups* groups, KorlixSegmentTimes* times,
                                                            KorlixScenarioFlags* flags, DrevEnc* enc, int mode) {
  // The arguments are kept as plain pointers and not copied. The network, the MSC, the groups, the
  // times, the flags and the encoder must all outlive the explanation.
  auto* self = new KorlixScenarioExplanation;
  self->network = network;
  self->msc = msc;
  self->groups = groups;
  self->times = times;
  self->flags = flags;
  self->enc = enc;
  self->mode = mode;
  // TRUE is the neutral start for the conjunctions that the sorting of the core builds up in these
  // two fields.
  self->other = ExprMgr_true(exprs(env_of(network)));
  self->clock_equalities = self->other;
  return self;
}

// Deletes the explanation alone; what its pointers refer to stays with its owners.
void KorlixScenarioExplanation_destroy(KorlixScenarioExplanation* self) { delete self; }

// Sorts the conjuncts of the unsat core by origin. Those with a flag come from the MSC, clock
// equalities may come from synchronisations, and the rest goes to "other". Walking the groups then
// assigns the first two kinds to events. It needs an encoder whose last check was unsatisfiable,
// and it must run before the interpolants are printed, as they are computed from these results.
void kor_lix_scenario_explanation_get_formulas(KorlixScenarioExplanation* self) {
  VamorEnv* env = env_of(self->network);
  ExprMgr* em = exprs(env);
  node_ptr core = kor_lix_utils_get_unsat_core(self->enc);
  if (verbose_level(env) >= 5) {
    FILE* err = StreamMgr_get_error_stream(streams(env));
    std::fputs("Initial formulas: ", err);
    print_node(env, err, core);
    std::fputs("\n", err);
  }
  std::vector<node_ptr> C;
  conjuncts(core, &C);
  std::vector<node_ptr> H;
  std::map<node_ptr, node_ptr> L;  // flag -> its formulas
  for (node_ptr m : C) {
    Set_t vars = variables(env, m);
    node_ptr flag = nullptr;
    // The search stops at the first flag found, so a conjunct is filed under one flag only.
    for (Set_Iterator_t it = Set_get_first(vars); !Set_iter_is_end(it) && flag == nullptr; it = Set_iter_next(it))
      if (Set_is_member(self->flags->all, Set_iter_get_member(it))) flag = Set_iter_get_member(it);
    Set_release(vars);
    if (flag != nullptr) {
      auto [pos, fresh] = L.emplace(flag, m);
      // An invariant is used at each local step of its path, so one flag can stand for several
      // formulas of the core, for example at times 2, 3 and 4. They are kept together as one
      // conjunction.
      if (!fresh) pos->second = ExprMgr_and(em, pos->second, m);
    } else if (is_clock_equality(env, m)) {
      H.push_back(m);
    } else {
      self->other = ExprMgr_and(em, self->other, m);
    }
  }
  KorlixPoGroupIter* cursor = KorlixPoGroupIter_create(self->groups);
  for (; !KorlixPoGroupIter_groups_at_end(cursor); KorlixPoGroupIter_next_group(cursor)) {
    for (; !KorlixPoGroupIter_sets_at_end(cursor); KorlixPoGroupIter_next_set(cursor)) {
      // The last set of a group stands for the ends of the final local paths and not for events,
      // which changes both the categories and the times taken below.
      const bool last_set = KorlixPoGroupIter_is_last_set(cursor);
      struct Timed {
        node_ptr key;
        int index, time;
      };
      std::vector<Timed> T;
      for (KorlixPoGroupIter_restart_set(cursor); !KorlixPoGroupIter_events_at_end(cursor);
           KorlixPoGroupIter_next_event(cursor)) {
        const KorlixEventOcc* occ = KorlixPoGroupIter_get_event(cursor);
        MS* ms = KorlixEventOcc_get_ms(occ);
        const int w = KorlixEventOcc_get_index(occ);
        node_ptr v = MSC_get_process(self->msc, ms);
        // A final local path has an invariant but no event conditions, so just category 0 is asked
        // for; other occurrences have all three.
        for (int category = 0; category < (last_set ? 1 : 3); ++category) {
          node_ptr flag = KorlixScenarioFlags_get(self->flags, v, w, category);
          auto it = flag != nullptr ? L.find(flag) : L.end();
          // A flag that is absent from the core did not contribute to the conflict, and its
          // constraint is not reported.
          if (it != L.end()) self->constraints.push_back({v, w, category, it->second});
        }
        int a;
        if (last_set) {
          a = KorlixSegmentTimes_get_last(self->times, v, w);
        } else {
          // With the event at 4, the next segment may start at 5, 6 or 7, which gives a = 4, 5 or
          // 6: the time just before the new segment in each case. Any other gap is an error,
          // because the clock equalities are looked up by exact time and a wrong time would simply
          // not match.
          const int d = KorlixSegmentTimes_get_event(self->times, v, w);
          const int b = KorlixSegmentTimes_get_init(self->times, v, w + 1);
          if (b - d == 1) a = d;
          else if (b - d == 2 || b - d == 3) a = b - 1;
          else ErrorMgr_internal_error(errors(env), "Unexpected gap %d between an event and its next segment\n", b - d);
        }
        T.push_back({v, w, a});
      }
      for (const Timed& x : T) {
        for (const Timed& y : T) {
          if (x.key == y.key) continue;
          MS* mx = MSC_get_ms(self->msc, x.key);
          MS* my = MSC_get_ms(self->msc, y.key);
          // A final path has no event at its index, so there is no synchronisation to look up for
          // it and MS_get_event would be out of range.
          if (x.index >= MS_get_num_events(mx) || y.index >= MS_get_num_events(my)) continue;
          node_ptr A = clock_at(env, x.key, x.time), E = clock_at(env, y.key, y.time);
          auto eq = H.end();
          // The equality may have been built from either side, so both orders are tried. The nodes
          // are compared by pointer, which works because equal expressions share one node.
          for (auto h = H.begin(); h != H.end(); ++h)
            if ((car(*h) == A && cdr(*h) == E) || (car(*h) == E && cdr(*h) == A)) eq = h;
          if (eq == H.end()) continue;
          // The condition is asked from the network again for the report, since the core keeps
          // just the equality of the clocks. The equality itself goes to clock_equalities, which
          // the interpolants use.
          node_ptr S = KorlixNetworkAsync_get_link_condition(self->network, x.key, MS_get_event(mx, x.index), y.key,
                                                              x.time, y.time);
          self->syncs.push_back({x.key, x.index, y.key, y.index, S});
          self->clock_equalities = ExprMgr_and(em, self->clock_equalities, *eq);
          // Pairs are visited in both orders. Removing the equality keeps the visit from the other
          // side from recording the same one again.
          H.erase(eq);
        }
      }
    }
  }
  KorlixPoGroupIter_destroy(cursor);
  // Clock equalities that match no pair of events end up with the unflagged formulas, for instance
  // those that tie the end times of two processes.
  for (node_ptr h : H) self->other = ExprMgr_and(em, self->other, h);
  KorlixScenarioExplanation_print(self, StreamMgr_get_output_stream(streams(env)));
}

void KorlixScenarioExplanation_print(KorlixScenarioExplanation* self, FILE* out) {
  VamorEnv* env = env_of(self->network);
  const std::string dashes(80, '-');
  // The empty strings with widths 24 and 25 pad the 31 characters of the title to the 80 of the
  // dashed lines.
  std::fprintf(out, "\n%s\n%*s%s%*s\n%s\n", dashes.c_str(), 24, "", "Explanation of unsatisfiability", 25, "",
               dashes.c_str());
  std::fputs("\nSynchronizations\n", out);
  for (const KorlixScenarioSyncRecord& s : self->syncs) {
    std::fputs("SYNC: (", out);
    print_node(env, out, s.p);
    std::fputs(", ", out);
    print_node(env, out, MS_get_event(MSC_get_ms(self->msc, s.p), s.i));
    std::fprintf(out, ", %d) - (", s.i);
    print_node(env, out, s.q);
    std::fputs(", ", out);
    print_node(env, out, MS_get_event(MSC_get_ms(self->msc, s.q), s.j));
    std::fprintf(out, ", %d) - ", s.j);
    print_node(env, out, s.constraint);
    std::fputs("\n", out);
  }
  std::fputs("\nMSC Constraints\n", out);
  // A constraint as the user wrote it: the guard f & (f -> c) that the
  // flag f put around it (the implication simplified to c | !f) is left out.
  auto user_constraint = [&](node_ptr guarded, node_ptr flag) -> node_ptr {
    // The MS still holds the guarded form, so the flag has to be taken off for the user. This is
    // done by shape and pointer: f & (c | !f) gives c. A constraint without a flag passes through
    // unchanged.
    if (flag == nullptr || guarded == nullptr || node_get_type(guarded) != AND || car(guarded) != flag) return guarded;
    node_ptr rest = cdr(guarded);
    auto is_not_flag = [&](node_ptr n) { return n != nullptr && node_get_type(n) == NOT && car(n) == flag; };
    if (node_get_type(rest) == IMPLIES && car(rest) == flag) return cdr(rest);
    if (node_get_type(rest) == OR && is_not_flag(cdr(rest))) return car(rest);
    if (node_get_type(rest) == OR && is_not_flag(car(rest))) return cdr(rest);
    // A guard that was simplified into some other shape is printed whole, with its flag, so no
    // part of the constraint gets lost.
    return guarded;
  };
  for (const KorlixScenarioConstraintRecord& c : self->constraints) {
    MS* ms = MSC_get_ms(self->msc, c.key);
    std::fputs("Process ", out);
    print_node(env, out, c.key);
    std::fputs(" - event ", out);
    // the final local path has no event: it is named as such
    if (c.index < MS_get_num_events(ms)) print_node(env, out, MS_get_event(ms, c.index));
    else std::fputs("(final local path)", out);
    std::fprintf(out, " (index %d) ", c.index);
    node_ptr flag = KorlixScenarioFlags_get(self->flags, c.key, c.index, c.category);
    switch (c.category) {
      case 0:
        std::fputs(", invariant of local path: ", out);
        print_node(env, out, user_constraint(MS_get_invariant(ms, c.index), flag));
        break;
      case 1:
        std::fputs(", event condition: ", out);
        print_node(env, out, user_constraint(MS_get_event_condition(ms, c.index), flag));
        break;
      case 2:
        std::fputs(", next condition at: ", out);
        print_node(env, out, user_constraint(MS_get_next_event_condition(ms, c.index), flag));
        break;
      default: bad_category(env, c.category);
    }
    std::fputs("\n", out);
    // The report shows the constraint as it is in the MSC; this line adds the instances the core
    // really contains, with their steps. It goes to the error stream, so the report in "out" stays
    // the same at every verbosity.
    if (verbose_level(env) >= 1) {
      FILE* err = StreamMgr_get_error_stream(streams(env));
      std::fputs("Timed version: ", err);
      print_node(env, err, without_flag(env, c.formula, flag));
      std::fputs("\n", err);
    }
  }
  std::fprintf(out, "%s\n\n", dashes.c_str());
}

// Solves the formulas of the core again in a new encoder, split into interpolation groups: one for
// each process, one for the synchronisations and one for the constraints of the MSC. Each
// interpolant then shows what one side of such a split contributes to the conflict.
void KorlixScenarioExplanation_print_interpolants(KorlixScenarioExplanation* self, BddEnc* bdd_enc, FILE* out) {
  VamorEnv* env = env_of(self->network);
  ExprMgr* em = exprs(env);
  FILE* err = StreamMgr_get_error_stream(streams(env));
  DrevEnc* I = kor_lix_utils_create_smt_encoder(bdd_enc, true, true, false, nullptr);
  // Destroys the encoder on every way out of the method, including the early return when the
  // formulas turn out satisfiable.
  struct Owned {
    DrevEnc* enc;
    ~Owned() { DrevEnc_destroy(enc); }
  } owned{I};
  // the named processes, in network order
  std::vector<node_ptr> P;
  KorlixNetworkIter it;
  for (KorlixNetworkIter_init(&it, self->network, 1); !KorlixNetworkIter_is_end(&it); KorlixNetworkIter_next(&it))
    P.push_back(KorlixNetworkProcess_get_name(KorlixNetworkIter_get_process(&it)));
  auto in_P = [&](node_ptr n) {
    for (node_ptr p : P)
      if (p == n) return true;
    return false;
  };
  // the owner of a variable: the first of its left parts that names a process
  auto owner_of = [&](node_ptr v) -> node_ptr {
    while (v != nullptr && (node_get_type(v) == BIT || node_get_type(v) == ARRAY)) v = car(v);
    // Goes from the longest left part to the shortest: for p.m.x it tries p.m and then p. The name
    // itself is not tried, only what stands left of a dot. A variable outside the named processes,
    // such as a frozen exchange variable, has no owner and gives null.
    for (node_ptr l = v; l != nullptr && node_get_type(l) == DOT; l = car(l))
      if (in_P(car(l))) return car(l);
    return nullptr;
  };
  std::map<node_ptr, node_ptr> M;
  node_ptr S = ExprMgr_true(em);
  std::vector<node_ptr> Q;
  conjuncts(self->other, &Q);
  // A formula goes to a process only if all its variables belong to that process. In (p.x = g)@3
  // with g frozen, the owners are p and null, so it counts as mixed and joins the
  // synchronisations, which is where the values exchanged between processes belong.
  for (node_ptr q : Q) {
    Set_t vars = variables(env, q);
    node_ptr owner = nullptr;
    bool first = true, mixed = false;
    for (Set_Iterator_t v = Set_get_first(vars); !Set_iter_is_end(v); v = Set_iter_next(v)) {
      node_ptr o = owner_of(Set_iter_get_member(v));
      if (first) {
        owner = o;
        first = false;
      } else if (o != owner) {
        mixed = true;
        break;
      }
    }
    Set_release(vars);
    if (mixed) {
      std::fputs("Constraint from synchronization ", err);
      print_node(env, err, q);
      std::fputs("\n", err);
    }
    if (!mixed && owner != nullptr) {
      auto [pos, fresh] = M.emplace(owner, q);
      if (!fresh) pos->second = ExprMgr_and(em, pos->second, q);
    } else {
      // Reached by formulas without variables or with variables that no process owns. They cannot
      // be charged to a process and are kept in S so that the conflict stays complete.
      if (!mixed) {
        std::fputs("DEBUG info ", err);
        print_node(env, err, q);
        std::fputs("\n", err);
      }
      S = ExprMgr_and(em, S, q);
    }
  }
  drev_env solver = DrevEnc_get_solver_env(I);
  std::vector<int> process_group;
  self->group_formulas.clear();
  // Every process gets a group, even one without formulas, so that process_group[k] always belongs
  // to P[k]. The group must be set before the assertion, because a formula is counted to the group
  // that is current when it is asserted.
  for (node_ptr p : P) {
    process_group.push_back(drev_create_itp_group(solver));
    drev_set_itp_group(solver, process_group.back());
    auto m = M.find(p);
    node_ptr f = m != M.end() ? m->second : ExprMgr_true(em);
    if (m != M.end()) DrevEnc_assert_expr(I, f);
    self->group_formulas.push_back({printed(env, p), f});
  }
  const int g_sync = drev_create_itp_group(solver);
  const int g_msc = drev_create_itp_group(solver);
  drev_set_itp_group(solver, g_sync);
  // the synchronisations as the core has them: their clock equalities
  node_ptr sync = ExprMgr_and(em, self->clock_equalities, S);
  DrevEnc_assert_expr(I, sync);
  self->group_formulas.push_back({"sync", sync});
  drev_set_itp_group(solver, g_msc);
  node_ptr msc = ExprMgr_true(em);
  // These are the timed formulas from the core, still with their flags, and not the constraints
  // stored in the MSC.
  for (const KorlixScenarioConstraintRecord& c : self->constraints) msc = ExprMgr_and(em, msc, c.formula);
  DrevEnc_assert_expr(I, msc);
  self->group_formulas.push_back({"msc", msc});
  // Interpolants exist just for an unsatisfiable set, for which the result here is 0. Otherwise
  // the method stops with a message and leaves the interpolant fields as they were, while the
  // group formulas are already filled.
  if (DrevEnc_solve(I) != 0) {
    // the core's formulas, split this way, did not contradict each other
    std::fputs("No interpolant: the formulas of the explanation are satisfiable together\n", out);
    return;
  }
  // The listed groups form one side and all other groups the opposite side. The interpolant
  // follows from the first, contradicts the second and uses only symbols that occur in both.
  auto interpolant = [&](std::vector<int> groups) {
    drev_term t = drev_get_interpolant(solver, groups.data(), groups.size());
    if (DREV_ERROR_TERM(t))
      ErrorMgr_internal_error(errors(env), "Error in the computation of interpolant.\n%s\n",
                              drev_last_error_message(solver));
    // The term is turned into an expression at once, since the stored results have to outlive the
    // solver, which is destroyed on return.
    return DrevEnc_term_to_expr(I, t);
  };
  // With the processes and synchronisations on one side and the MSC on the other, the result is a
  // fact about the network that the constraints of the MSC contradict.
  std::vector<int> a = process_group;
  a.push_back(g_sync);
  self->global_interpolant = interpolant(a);
  std::fputs("The interpolant found is: \n", out);
  // The stored interpolant keeps the bits, and the readable form is made for printing alone. Bits
  // must be translated before print_node, which would turn them into plain step labels.
  print_node(env, out, readable(env, bdd_enc, self->global_interpolant));
  std::fputs("\n", out);
  std::fputs("\nInterpolants for the processes:\n:", out);
  self->process_interpolants.clear();
  for (size_t k = 0; k < P.size(); ++k) {
    // One process stands against everything else here, so the result is what this process alone
    // contributes. For a process without formulas that side is empty and can contribute nothing
    // beyond TRUE.
    node_ptr ip = interpolant({process_group[k]});
    self->process_interpolants.push_back({printed(env, P[k]), ip});
    print_node(env, out, P[k]);
    std::fputs(":\n ", out);
    print_node(env, out, readable(env, bdd_enc, ip));
    std::fputs("\n\n", out);
  }
  // The split seen from the other side: what the constraints of the MSC demand that the processes
  // and their synchronisations rule out.
  self->msc_interpolant = interpolant({g_msc});
  std::fputs("\nInterpolants for the constraints of the MSC:\n", out);
  print_node(env, out, readable(env, bdd_enc, self->msc_interpolant));
  std::fputs("\n\n", out);
}
