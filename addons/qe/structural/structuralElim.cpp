// The structural engine: supports, BDD leaves and their combinators, the
// constraint stack, the projection of a cluster by the hybrid or the SMT
// engine, conjunct clusters, the elimination of one existential problem and
// the two entry operations.
#include "addons/qe/structural/structural.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/drevlin/models/drevModels.h"
#include "addons/qe/drev/drev.h"
#include "addons/qe/drev/drevExistElim.h"
#include "addons/qe/hybrid/hybrid.h"
#include "addons/qe/qe.h"
#include "addons/qe/qe_nodes.h"
#include "addons/qe/structural/structuralInt.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/node/NodeList.h"
#include "core/node/NodePkg.h"
#include "core/node/node_env.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/parser/ord/ParserOrd.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/object.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprTime.h"

// Orders by node id rather than by address, so the order of variables does not hang on where nodes
// happen to lie in memory.
bool StructuralById::operator()(node_ptr a, node_ptr b) const { return node_get_id(a) < node_get_id(b); }

// Atoms are where the recursive walks stop. NEXT and ATTIME are among them, so next(x) is a
// variable of its own, distinct from x. Null counts as an atom, which lets the walks go into
// absent children.
bool structural_is_atomic(node_ptr e) {
  if (e == nullptr) return true;
  switch (node_get_type(e)) {
    case DOT: case ATOM: case ARRAY: case BIT: case ATTIME: case NEXT: case FAILURE: case TRUE: case FALSE:
    case BDD: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL:
    case NUMBER_EXP: case QE_BDD:
      return true;
    default:
      return false;
  }
}

bool structural_is_quantifier_free(node_ptr e) { return !qe_holds_quantifier(e); }

// For these operators the walks treat only the left child as a formula and carry the right one
// over untouched.
bool structural_is_bounded_temporal(int type) {
  return type == EBU || type == ABU || type == EBF || type == EBG || type == ABF || type == ABG;
}

namespace {

VamorEnv* env_of(BddEnc* bdd_enc) { return EnvObject_get_environment(reinterpret_cast<EnvObject*>(bdd_enc)); }

int verbosity(VamorEnv* env) {
  return OptsHandler_get_int_option_value(static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER)),
                                          "verbose_level");
}

// The caller has to release the set; the projections do so by handing it to a SetOwner.
Set_t to_set(const StructuralVars& vars) {
  Set_t s = Set_make_empty();
  for (node_ptr v : vars) s = Set_add_member(s, v);
  return s;
}

// Releases the set on the way out of a scope, also when an engine call leaves by an exception.
struct SetOwner {
  Set_t s;
  ~SetOwner() { Set_release(s); }
};

StructuralVars minus(const StructuralVars& a, const StructuralVars& b) {
  StructuralVars r;
  for (node_ptr v : a)
    if (b.count(v) == 0) r.insert(v);
  return r;
}

}  // namespace

/* ------------------------------------------------------------- the engine */

StructuralAbstraction::StructuralAbstraction(BddEnc* enc_bdd, std::vector<std::string> names, bool is_untimed,
                                             StructuralOptions options)
    : StructuralAbstraction(enc_bdd, std::move(names), nullptr, nullptr, is_untimed, options) {}

StructuralAbstraction::StructuralAbstraction(BddEnc* enc_bdd, std::vector<std::string> names, const char* pivot_name,
                                             const char* pivot_values, bool is_untimed, StructuralOptions options)
    : untimed(is_untimed), opts(options), bdd_enc(enc_bdd), layer_names(std::move(names)) {
  env = env_of(bdd_enc);
  st = static_cast<SymbTable*>(VamorEnv_get_value(env, ENV_SYMB_TABLE));
  exprs = static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER));
  nodes = NodeMgr_get(env);
  dd = BddEnc_get_dd_manager(bdd_enc);
  // One empty set is shared by the sub-formulas without layer variables, instead of one allocation
  // for each.
  empty_ = std::make_shared<const StructuralVars>();
  enc = DrevEnc_create_default(bdd_enc, true);
  DrevEnc_reset(enc);
  // The layers have to be committed before formulas over their variables can be given to this
  // encoder.
  for (const std::string& name : layer_names) BaseEnc_commit_layer(DrevEnc_as_base_enc(enc), name.c_str());
  DrevEnc_reset(enc);
  // Without a pivot name the sampling variables and the pivot equalities stay empty, and the
  // ordering parser is not needed.
  if (pivot_name == nullptr) return;
  auto* strings = static_cast<UStringMgr*>(VamorEnv_get_value(env, ENV_STRING_MGR));
  // the whole name is the pivot: a name listing several sampling variables
  // names no variable, and then only the sampling splits
  pivot = NodeMgr_find_node(nodes, DOT, nullptr, node_env_find_atom(env, pivot_name));
  // the sampling variables: the pivot name read as a variable ordering
  ParserOrd_ptr reader = ParserOrd_create(env);
  // Destroys the reader on the early return below and also when parsing leaves by an exception.
  struct Destroy {
    ParserOrd_ptr r;
    ~Destroy() { ParserOrd_destroy(r); }
  } destroy{reader};
  ParserOrd_parse_from_string(reader, pivot_name);
  NodeList_ptr names_read = ParserOrd_get_vars_list(reader);
  for (ListIter_ptr it = NodeList_first_iter(names_read); !NodeListIter_is_end(it); it = NodeListIter_next(it)) {
    // Names are normalised first because std::find compares pointers: equal names are the same
    // node only then. A repeated name keeps its first position.
    node_ptr v = normalize_predicates(NodeList_elem_at(names_read, it));
    if (std::find(sampling_vars.begin(), sampling_vars.end(), v) == sampling_vars.end()) sampling_vars.push_back(v);
  }
  // a pivot name that lists several variables names none: it takes no value
  if (pivot_values == nullptr || !SymbTable_is_symbol_var(st, pivot)) return;
  // one equality per listed value; an empty piece ("1,,2" or a trailing
  // comma) names no value and is passed over
  const std::string text = pivot_values;
  // For "1,,2" the loop starts at 0, 2 and 3 and gets "1", an empty piece and "2"; the next start,
  // 5, is beyond the length 4 and ends it. The test is <= because a trailing comma leaves a start
  // equal to the length, which gives one last empty piece.
  for (size_t from = 0; from <= text.size();) {
    size_t comma = text.find(',', from);
    if (comma == std::string::npos) comma = text.size();
    const std::string piece = text.substr(from, comma - from);
    if (!piece.empty()) {
      // The piece is kept as text in a NUMBER_REAL node, whatever its spelling, and spaces around
      // it are not removed.
      node_ptr value = NodeMgr_find_node(nodes, NUMBER_REAL,
                                         reinterpret_cast<node_ptr>(ustring_mgr_string_alloc(strings, piece.c_str())),
                                         nullptr);
      pivot_eqs.push_back(ExprMgr_equal(exprs, pivot, value, st));
    }
    from = comma + 1;
  }
}

StructuralAbstraction::~StructuralAbstraction() {
  // The engine owns the BDDs of the leaves it made, while the leaf nodes hold bare handles. A
  // formula with leaves is therefore valid only while its engine lives, and has to go through
  // bdd_leaves_to_expr or expr_to_bdd before that.
  for (bdd_handle b : leaf_bdds) bdd_free(dd, b);
  if (verbosity(env) >= 1)
    Logger_log(static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER)), "StructuralAbstraction: memoize hits = %d\n",
               hits);
  DrevEnc_destroy(enc);
}

int StructuralAbstraction::verbose_level() const { return verbosity(env); }

void StructuralAbstraction::report(const char* function, int line, const char* text, node_ptr formula) const {
  FILE* out = StreamMgr_get_output_stream(static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)));
  std::fprintf(out, "%s/%s/%d: %s", __FILE__, function, line, text);
  // Without a formula no newline is added, so the caller's text or the next log message finishes
  // the line.
  if (formula != nullptr) {
    MasterPrinter_print_node(static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER)), out, formula);
    std::fprintf(out, "\n");
  }
}

// The model enumeration reads its constraints from the solver; the other engines are handed the
// conjunction as a formula. This answer decides whether a constraint stack mirrors its contents
// into the encoder.
bool StructuralAbstraction::asserts_in_solver() const {
  return opts.core_engine == QE_ENGINE_DREV && opts.drev_opts.engine == QE_DREV_ALLSMT;
}

/* ------------------------------------------------------------- supports */

bool StructuralAbstraction::is_layer_var(node_ptr e) const {
  if (e == nullptr) return false;
  // The symbol table knows declared names, not their next or timed forms, so one such operator is
  // taken off before the lookup.
  node_ptr base = e;
  if (node_get_type(base) == NEXT) base = car(base);
  else if (node_get_type(base) == ATTIME) base = ExprMgr_attime_get_untimed(exprs, base);
  switch (node_get_type(base)) {
    case DOT: case ATOM: case ARRAY: case BIT: break;
    default: return false;
  }
  if (!SymbTable_is_symbol_var(st, base)) return false;
  SymbLayer_ptr layer = SymbTable_get_var_layer(st, base);
  if (layer == nullptr) return false;
  const char* name = SymbLayer_get_name(layer);
  // A variable of a layer outside this engine is not counted, so it does not appear in supports
  // and is neither kept nor quantified.
  return std::find(layer_names.begin(), layer_names.end(), name) != layer_names.end();
}

// Walks the smaller set and looks its members up in the larger one.
bool StructuralAbstraction::meets(const StructuralVars& a, const StructuralVars& b) {
  const StructuralVars& small = a.size() <= b.size() ? a : b;
  const StructuralVars& large = a.size() <= b.size() ? b : a;
  for (node_ptr v : small)
    if (large.count(v) != 0) return true;
  return false;
}

// The set of layer variables in `e`, computed once per node. The returned reference stays good
// while further nodes are added, because the memo holds the sets by shared pointer. Bound
// variables are not taken out: the variable list of an existential counts like its body.
const StructuralVars& StructuralAbstraction::support(node_ptr e) {
  if (e == nullptr) return *empty_;
  auto hit = support_memo.find(e);
  if (hit != support_memo.end()) return *hit->second;
  StructuralSupport s;
  if (structural_is_atomic(e)) {
    if (is_layer_var(e)) s = std::make_shared<const StructuralVars>(StructuralVars{e});
    else s = empty_;
  } else {
    const StructuralVars& l = support(car(e));
    const StructuralVars& r = structural_is_bounded_temporal(node_get_type(e)) ? *empty_ : support(cdr(e));
    // When one side has no variables the other side's set is shared rather than copied, so x &
    // TRUE uses the very set of x.
    if (r.empty()) {
      // A null left child is answered without a memo entry, hence the test; the right child below
      // has a non-empty support and so is sure to have one.
      s = support_memo.count(car(e)) != 0 ? support_memo[car(e)] : empty_;
    } else if (l.empty()) {
      s = support_memo[cdr(e)];
    } else {
      auto u = std::make_shared<StructuralVars>(l);
      u->insert(r.begin(), r.end());
      s = u;
    }
  }
  return *(support_memo[e] = s);
}

/* ---------------------------------------------------------- BDD leaves */

node_ptr StructuralAbstraction::make_leaf(bdd_handle owned) {
  // Takes over the caller's reference, which is released with the engine. Two calls with the same
  // handle give the same node but record two references, matching the two that were handed in.
  leaf_bdds.push_back(owned);
  return NodeMgr_find_node(nodes, QE_BDD, reinterpret_cast<node_ptr>(owned), nullptr);
}
bool StructuralAbstraction::is_leaf(node_ptr e) const { return e != nullptr && node_get_type(e) == QE_BDD; }
bdd_handle StructuralAbstraction::leaf_bdd(node_ptr e) const { return reinterpret_cast<bdd_handle>(car(e)); }

bool StructuralAbstraction::holds_leaf(node_ptr e) const {
  if (e == nullptr) return false;
  // Has to come before the test for atoms, which counts a leaf as an atom and would answer false.
  if (is_leaf(e)) return true;
  if (structural_is_atomic(e)) return false;
  return holds_leaf(car(e)) || (!structural_is_bounded_temporal(node_get_type(e)) && holds_leaf(cdr(e)));
}

// Recognises both the constant node and a leaf whose BDD is TRUE, so callers need not care in
// which form a result came.
bool StructuralAbstraction::is_true(node_ptr a) const {
  return is_leaf(a) ? bdd_is_true(dd, leaf_bdd(a)) : a != nullptr && node_get_type(a) == TRUE;
}
bool StructuralAbstraction::is_false(node_ptr a) const {
  return is_leaf(a) ? bdd_is_false(dd, leaf_bdd(a)) : a != nullptr && node_get_type(a) == FALSE;
}

namespace {
bool is_const(node_ptr a, int type) { return a != nullptr && node_get_type(a) == type; }
}  // namespace

// Simplifies before building: equal operands, constants, complementary operands, constant leaves,
// then two leaves, which merge into one BDD. A leaf next to an ordinary expression stays as an OR
// node and is resolved later by bdd_leaves_to_expr or expr_to_bdd.
node_ptr StructuralAbstraction::make_or(node_ptr a, node_ptr b) {
  if (a == b) return a;
  if (is_const(a, FALSE)) return b;
  if (is_const(b, FALSE) || is_const(a, TRUE)) return a;
  if (is_const(b, TRUE)) return b;
  // Negations are shared nodes, so comparing pointers is enough to turn x | !x into TRUE without
  // any BDD.
  if (a == ExprMgr_not(exprs, b) || b == ExprMgr_not(exprs, a)) return ExprMgr_true(exprs);
  if (is_leaf(a) && bdd_is_false(dd, leaf_bdd(a))) return b;
  if (is_leaf(a) && bdd_is_true(dd, leaf_bdd(a))) return a;
  if (is_leaf(b) && bdd_is_false(dd, leaf_bdd(b))) return a;
  if (is_leaf(b) && bdd_is_true(dd, leaf_bdd(b))) return b;
  if (is_leaf(a) && is_leaf(b)) return make_leaf(bdd_or(dd, leaf_bdd(a), leaf_bdd(b)));
  return NodeMgr_find_node(nodes, OR, a, b);
}

node_ptr StructuralAbstraction::make_and(node_ptr a, node_ptr b) {
  if (a == b) return a;
  // Null stands for TRUE here, the empty conjunction; make_or has no such reading.
  if (a == nullptr || is_const(a, TRUE)) return b;
  if (b == nullptr || is_const(b, TRUE) || is_const(a, FALSE)) return a;
  if (is_const(b, FALSE)) return b;
  if (a == ExprMgr_not(exprs, b) || b == ExprMgr_not(exprs, a)) return ExprMgr_false(exprs);
  // A FALSE leaf absorbs the other operand, and a TRUE leaf gives way to it.
  if (is_leaf(a) && bdd_is_false(dd, leaf_bdd(a))) return a;
  if (is_leaf(a) && bdd_is_true(dd, leaf_bdd(a))) return b;
  if (is_leaf(b) && bdd_is_false(dd, leaf_bdd(b))) return b;
  if (is_leaf(b) && bdd_is_true(dd, leaf_bdd(b))) return a;
  if (is_leaf(a) && is_leaf(b)) return make_leaf(bdd_and(dd, leaf_bdd(a), leaf_bdd(b)));
  return NodeMgr_find_node(nodes, AND, a, b);
}

// The negation of a leaf is again a leaf with its own BDD; the operand keeps its own reference.
node_ptr StructuralAbstraction::make_not(node_ptr a) {
  if (is_leaf(a)) return make_leaf(bdd_not(dd, leaf_bdd(a)));
  return ExprMgr_not(exprs, a);
}

node_ptr StructuralAbstraction::bdd_leaves_to_expr(node_ptr a) {
  // Sub-formulas without leaves are returned as they are, so only the paths down to leaves are
  // rebuilt.
  if (a == nullptr || !holds_leaf(a)) return a;
  if (is_leaf(a)) return BddEnc_bdd_to_expr(bdd_enc, leaf_bdd(a));
  node_ptr l = bdd_leaves_to_expr(car(a));
  node_ptr r = structural_is_bounded_temporal(node_get_type(a)) ? cdr(a) : bdd_leaves_to_expr(cdr(a));
  // The node is rebuilt directly with its old kind, so no simplification takes place on the way.
  return NodeMgr_find_node(nodes, node_get_type(a), l, r);
}

// Returns a reference the caller must free. Only AND, OR and NOT can stand above a leaf here; a
// part without leaves goes to the encoder whole.
bdd_handle StructuralAbstraction::expr_to_bdd(node_ptr f) {
  if (is_leaf(f)) return bdd_dup(dd, leaf_bdd(f));
  if (!structural_is_atomic(f) && holds_leaf(f)) {
    switch (node_get_type(f)) {
      case AND: case OR: {
        bdd_handle l = expr_to_bdd(car(f));
        bdd_handle r = expr_to_bdd(cdr(f));
        bdd_handle res = node_get_type(f) == AND ? bdd_and(dd, l, r) : bdd_or(dd, l, r);
        bdd_free(dd, l);
        bdd_free(dd, r);
        return res;
      }
      case NOT: {
        bdd_handle l = expr_to_bdd(car(f));
        bdd_handle res = bdd_not(dd, l);
        bdd_free(dd, l);
        return res;
      }
      default: UTILS_UNREACHABLE_IN("structuralElim", "_expr_to_bdd");
    }
  }
  return BddEnc_expr_to_bdd(bdd_enc, f, nullptr);
}

node_ptr StructuralAbstraction::rebuild(node_ptr f, node_ptr left, node_ptr right) {
  const int type = node_get_type(f);
  // Existentials, wrappers and lists, and nodes above a BDD leaf, are built as plain nodes. The
  // others go through ExprMgr_resolve, which may simplify, so the result can have another kind
  // than `f`.
  if (type == QE_EXISTS || type == QE_WRAPPER || type == COLON || type == CONS || holds_leaf(left) || holds_leaf(right))
    return NodeMgr_find_node(nodes, type, left, right);
  if (structural_is_bounded_temporal(type)) return NodeMgr_find_node(nodes, type, left, cdr(f));
  return ExprMgr_resolve(exprs, st, type, left, right);
}

/* ------------------------------------------------------ constraint stack */

void StructuralAbstraction::Stack::assert_expr(node_ptr f) {
  // The list and the solver are kept in step: what is recorded here is also asserted there when
  // the stack mirrors into the solver. The solver gets the formula with its BDD leaves written
  // out.
  constraints_.push_back(f);
  if (in_solver_) DrevEnc_assert_expr(e_.enc, e_.bdd_leaves_to_expr(f));
}
void StructuralAbstraction::Stack::push_level() {
  // A level is the number of constraints at its start. With 3 constraints a push records 3; after
  // two more asserts a pop cuts the list from 5 back to 3.
  levels_.push_back(constraints_.size());
  if (in_solver_) DrevEnc_push_backtrack_point(e_.enc);
}
void StructuralAbstraction::Stack::pop_level() {
  // Needs an open level; each pop answers one push_level, and the solver's backtrack points are
  // popped along with it.
  constraints_.resize(levels_.back());
  levels_.pop_back();
  if (in_solver_) DrevEnc_pop_backtrack_point(e_.enc);
}
/* Back to the stack's own start: the solver keeps what the stacks below
   this one asserted (a reset would drop them too). */
void StructuralAbstraction::Stack::clear() {
  while (!levels_.empty()) pop_level();
  if (in_solver_) {
    // Constraints asserted outside any level sit above the backtrack point made by ScopedStack.
    // Popping that point drops them, and pushing it again leaves the stack ready for use and for
    // its destructor.
    DrevEnc_pop_backtrack_point(e_.enc);
    DrevEnc_push_backtrack_point(e_.enc);
  }
  constraints_.clear();
}
node_ptr StructuralAbstraction::Stack::conjunction() const {
  node_ptr acc = ExprMgr_true(e_.exprs);
  // Built from the newest constraint to the oldest: a, b, c give (c & b) & a, and an empty stack
  // gives TRUE.
  for (auto it = constraints_.rbegin(); it != constraints_.rend(); ++it) acc = e_.make_and(acc, *it);
  return acc;
}

namespace {

/* A stack that gives the solver back as it found it on every way out:
   constraints asserted without a level would otherwise stay asserted and
   narrow the next problem's projection. */
class ScopedStack : public StructuralAbstraction::Stack {
 public:
  ScopedStack(StructuralAbstraction& e, bool in_solver) : Stack(e, in_solver), e_(e), in_solver_(in_solver) {
    // The base point under this stack's own constraints; clear() relies on it being there.
    if (in_solver_) DrevEnc_push_backtrack_point(e_.enc);
  }
  ~ScopedStack() {
    // The destructor may run while an exception is already passing, when a second one would end
    // the program, so errors from the solver stop here.
    try {
      clear();
      if (in_solver_) DrevEnc_pop_backtrack_point(e_.enc);
    } catch (...) {
    }
  }

 private:
  StructuralAbstraction& e_;
  bool in_solver_;
};

}  // namespace

/* ------------------------------------------------------------ projection */

node_ptr StructuralAbstraction::project(Stack& stack, const StructuralVars& keep, const StructuralVars& quantified) {
  // The engines read ordinary formulas, so BDD leaves from earlier partial results are written out
  // first.
  node_ptr conj = bdd_leaves_to_expr(stack.conjunction());
  if (opts.core_engine == QE_ENGINE_HYBRID) {
    // The hybrid engine is told what to keep and returns an owned BDD. With `genbdds` the leaf
    // takes that reference over; otherwise the BDD is turned into an expression and released.
    SetOwner k{to_set(keep)};
    bdd_handle b = Qe_Hybrid_project(opts.hybrid_opts, env, k.s, conj);
    if (opts.genbdds) return make_leaf(b);
    node_ptr r = BddEnc_bdd_to_expr(bdd_enc, b);
    bdd_free(dd, b);
    return r;
  }
  if (opts.core_engine != QE_ENGINE_DREV) UTILS_UNREACHABLE_IN("structuralElim", "structural_project");
  switch (opts.drev_opts.engine) {
    // These engines are told what to eliminate rather than what to keep, and their result stays an
    // expression even when `genbdds` is set.
    case QE_DREV_FM: case QE_DREV_LW: {
      SetOwner q{to_set(quantified)};
      return untimed ? exist_elim_to_expr(enc, conj, q.s, opts.drev_opts)
                     : exist_elim_to_expr_timed(enc, conj, q.s, opts.drev_opts);
    }
    // Here `conj` is not used: the models come from what the stack has asserted in `enc`, so this
    // branch needs a stack that mirrors into the solver.
    case QE_DREV_ALLSMT: {
      // the cubes are over Boolean literals: another kept variable would be
      // dropped from them, and the projection would be wrong
      for (node_ptr v : keep) {
        // The type is declared for the plain variable, so the next or timed form is taken off
        // before asking whether it is Boolean.
        node_ptr base = node_get_type(v) == NEXT ? car(v) : v;
        if (node_get_type(base) == ATTIME) base = ExprMgr_attime_get_untimed(exprs, base);
        if (!SymbTable_is_symbol_bool_var(st, base))
          qe_refuse_kept_variable(env, v, "qe.structural.core_engine \"drev\" with qe.drev.engine \"allsmt\"",
                                  "Boolean variables", "\"fm\" or \"lw\"");
      }
      SetOwner k{to_set(keep)};
      node_ptr r = untimed ? Qe_Drev_project_models(enc, k.s) : Qe_Drev_project_models_timed(enc, k.s);
      // The encoder's BDD passes straight to the new leaf, which owns it from then on.
      if (opts.genbdds) return make_leaf(BddEnc_expr_to_bdd(bdd_enc, r, nullptr));
      return r;
    }
    default: UTILS_UNREACHABLE_IN("structuralElim", "structural_project");
  }
}

void StructuralAbstraction::partition_clusters(const StructuralVars& quantified, std::vector<node_ptr>& out,
                                               node_ptr formula) {
  // the conjuncts with their polarity, distinct, in order
  std::vector<node_ptr> conjuncts;
  // Duplicates are found by pointer, after polarity has been applied, so a conjunct met as !(!a)
  // is the same as a.
  std::unordered_set<node_ptr> seen;
  // Splits through negations as well. For !(a | !b) the negation flips the polarity, the OR then
  // acts as a conjunction, and the conjuncts are !a and b.
  std::function<void(node_ptr, bool)> collect = [&](node_ptr f, bool positive) {
    const int t = f == nullptr ? -1 : node_get_type(f);
    if ((positive && t == AND) || (!positive && t == OR)) {
      collect(car(f), positive);
      collect(cdr(f), positive);
      return;
    }
    if (t == NOT) {
      collect(car(f), !positive);
      return;
    }
    node_ptr c = positive ? f : make_not(f);
    if (seen.insert(c).second) conjuncts.push_back(c);
  };
  collect(formula, true);
  std::vector<node_ptr> a = conjuncts;
  node_ptr free = ExprMgr_true(exprs);
  std::vector<node_ptr> clusters;
  // Goes from the last conjunct to the first and merges each into the nearest earlier one sharing
  // a quantified variable. The merged conjunct has both supports, so links pass on: with x and y
  // quantified, the conjuncts over {x}, {y}, {x, y} first join the third into the second, then the
  // second into the first, giving one cluster.
  for (size_t k = a.size(); k-- > 0;) {
    node_ptr e = a[k];
    StructuralVars s;
    for (node_ptr v : support(e))
      if (quantified.count(v) != 0) s.insert(v);
    // Without a quantified variable there is nothing to eliminate, and the conjunct can stand
    // outside the quantifier.
    if (s.empty()) {
      free = make_and(free, e);
      continue;
    }
    bool merged = false;
    for (size_t j = k; j-- > 0;) {
      if (meets(support(a[j]), s)) {
        a[j] = make_and(a[j], e);
        merged = true;
        break;
      }
    }
    // No earlier conjunct shares a quantified variable, so the cluster is complete, with
    // everything merged into it on the way.
    if (!merged) clusters.push_back(e);
  }
  // The free part comes first, as TRUE when there is none. Callers rely on this: they take the
  // front element apart and subtract one when they report the number of clusters.
  out.push_back(free);
  out.insert(out.end(), clusters.begin(), clusters.end());
}

// Prints one row per cluster: a column for each quantified variable, a space, a column for each
// other variable of the layers, then the formula. Expects the layout of partition_clusters, with
// the free part in front.
void StructuralAbstraction::print_clusters(const StructuralVars& quantified, const std::vector<node_ptr>& clusters) {
  std::vector<node_ptr> vars;
  for (const std::string& name : layer_names) {
    SymbLayer_ptr layer = SymbTable_get_layer(st, name.c_str());
    if (layer == nullptr) continue;
    SymbLayerIter iter;
    SYMB_LAYER_FOREACH(layer, iter, KIND_MASK_VARS) { vars.push_back(SymbLayer_iter_get_symbol(layer, &iter)); }
  }
  // the free part first, then the clusters in the order they are eliminated
  std::vector<node_ptr> order{clusters.front()};
  std::vector<node_ptr> rest(clusters.begin() + 1, clusters.end());
  while (!rest.empty()) {
    size_t best = 0;
    // The same choice as `smallest`, first on ties, so that the rows follow the order of
    // elimination.
    for (size_t i = 1; i < rest.size(); ++i)
      if (support(rest[i]).size() < support(rest[best]).size()) best = i;
    order.push_back(rest[best]);
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(best));
  }
  FILE* out = StreamMgr_get_output_stream(static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)));
  auto* printer = static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER));
  for (node_ptr c : order) {
    const StructuralVars& s = support(c);
    for (node_ptr v : vars)
      if (quantified.count(v) != 0) std::fputc(s.count(v) != 0 ? 'x' : '.', out);
    std::fputc(' ', out);
    for (node_ptr v : vars) {
      if (quantified.count(v) != 0) continue;
      if (s.count(v) == 0) {
        std::fputc('.', out);
        continue;
      }
      // Counts the clusters, the free part included, in which the variable occurs: '3' means three
      // of them. Counting stops one past '9', so ten or more show as ':'.
      char shared = '0';
      for (node_ptr other : clusters)
        if (shared <= '9' && support(other).count(v) != 0) ++shared;
      std::fprintf(out, "%c", shared);
    }
    std::fprintf(out, "  ");
    MasterPrinter_print_node(printer, out, c);
    std::fprintf(out, "\n");
  }
}

namespace {
/* The position of the cluster with the smallest support (the first on
   ties), from position `from` on. */
size_t smallest(StructuralAbstraction& e, const std::vector<node_ptr>& list, size_t from) {
  size_t best = from;
  // The strict comparison keeps the earlier position on ties. `from` has to be a valid position.
  for (size_t i = from + 1; i < list.size(); ++i)
    if (e.support(list[i]).size() < e.support(list[best]).size()) best = i;
  return best;
}
}  // namespace

/* With the pivot fixed, a cluster falls apart into the clusters of its
   other quantified variables, each projected by itself. The assignments
   are the listed values, then the solver's models of the constraints with
   the cubes found so far excluded; a model outside them always adds a
   cube, so the loop ends once the kept (Boolean) variables are covered.
   Only the model enumeration asserts in the solver: elsewhere no model
   would ever be excluded, and the cluster is projected as a whole. */
node_ptr StructuralAbstraction::pivot_eliminate(Stack& stack, node_ptr cluster, const StructuralVars& quantified) {
  const char* me = "pivot_eliminate";
  Logger* logger = static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER));
  node_ptr result = ExprMgr_false(exprs);
  StructuralVars others = quantified;
  // The pivot counts as fixed during the split, so conjuncts linked only through it fall into
  // different parts. A conjunct with no quantified variable besides the pivot lands in the free
  // part.
  others.erase(pivot);
  std::vector<node_ptr> parts;
  partition_clusters(others, parts, cluster);
  if (verbosity(env) >= 1) {
    report(me, __LINE__, "pivot var ", pivot);
    report(me, __LINE__, "", nullptr);
    Logger_log(logger, "%d pivot clusters\n", static_cast<int>(parts.size()) - 1);
  }
  if (verbosity(env) >= 2) print_clusters(quantified, parts);
  // This level holds the exclusions of cubes found so far; popping it at the end hides them from
  // the caller's next cluster.
  stack.push_level();
  NodeList_ptr pivot_list = NodeList_create();
  // Frees the list on every way out, since the solver calls in the loop may leave by an exception.
  struct Destroy {
    NodeList_ptr l;
    ~Destroy() { NodeList_destroy(l); }
  } destroy{pivot_list};
  NodeList_append(pivot_list, pivot);
  for (size_t listed = 0;;) {
    node_ptr assignment;
    // Listed values are used in their order and without asking the solver first; its models take
    // over when the list is used up.
    if (listed < pivot_eqs.size()) {
      assignment = pivot_eqs[listed++];
    } else {
      if (DrevEnc_solve(enc) != 1) break;
      assignment = drev_model_get_assignment(enc, pivot_list);
    }
    if (verbosity(env) >= 1) report(me, __LINE__, "pivot assignment ", assignment);
    // The pivot value lives in a level of its own, so the next value starts from constraints that
    // no longer hold this one.
    stack.push_level();
    stack.assert_expr(converted(assignment));
    node_ptr cubes = ExprMgr_true(exprs);
    // A fresh copy for each assignment, with the free part included, because conjuncts over the
    // pivot alone are in there. The constraints themselves were put on the stack by the caller;
    // the parts only tell which variables to keep in each projection.
    std::vector<node_ptr> rest = parts;
    while (!rest.empty()) {
      const size_t i = smallest(*this, rest, 0);
      const StructuralVars keep = minus(support(rest[i]), quantified);
      rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
      if (!keep.empty()) cubes = make_and(cubes, project(stack, keep, quantified));
    }
    if (verbosity(env) >= 2) report(me, __LINE__, "sampled cubes ", cubes);
    // The projection is the disjunction over the pivot values of what the kept variables can be
    // under each.
    result = make_or(result, cubes);
    stack.pop_level();
    // Asserted after the pop, for otherwise the exclusion would go away with the pivot value. With
    // cubes p, the constraint !p makes the solver look outside p next; with cubes TRUE the
    // constraint is FALSE and no further model exists.
    stack.assert_expr(converted(make_not(cubes)));
  }
  stack.pop_level();
  return result;
}

// Eliminates `quantified` from a body, as one projection or cluster by cluster, and returns a
// formula that may hold BDD leaves.
node_ptr StructuralAbstraction::eliminate_problem(const StructuralVars& quantified, node_ptr body) {
  ScopedStack stack(*this, asserts_in_solver());
  // The key is the body node alone, so within one engine a body has to come with the same
  // quantified variables each time.
  auto hit = cache.find(body);
  if (hit != cache.end()) {
    if (verbosity(env) >= 2) report("eliminate_problem", __LINE__, "cache hit:", body);
    else if (verbosity(env) >= 1) report("eliminate_problem", __LINE__, "cache hit\n", nullptr);
    ++hits;
    return hit->second;
  }
  node_ptr r;
  // Without the conjunct analysis the whole body is one problem and a single projection answers
  // it.
  if (!opts.analyze_conjuncts) {
    const StructuralVars keep = minus(support(body), quantified);
    stack.assert_expr(converted(body));
    r = project(stack, keep, quantified);
  } else {
    std::vector<node_ptr> list;
    partition_clusters(quantified, list, body);
    if (verbosity(env) >= 1) {
      report("eliminate_problem", __LINE__, "", nullptr);
      Logger_log(static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER)), "partial problem, %d clusters\n",
                 static_cast<int>(list.size()) - 1);
    }
    if (verbosity(env) >= 2) print_clusters(quantified, list);
    // The free part needs no projection and starts the accumulated result.
    node_ptr acc = list.front();
    list.erase(list.begin());
    // Three ways to feed the stack. Preasserting puts the whole body there once, and the
    // projections differ just in the variables they keep. The incremental way starts from the free
    // part and adds to it. The plain way starts empty and loads what it needs for each cluster.
    if (opts.preassert_conjuncts) stack.assert_expr(converted(body));
    else if (opts.incrementality) stack.assert_expr(converted(acc));
    while (!list.empty()) {
      // The cluster with the fewest variables goes first; in the other two modes its result then
      // constrains the projections of the larger ones.
      const size_t i = smallest(*this, list, 0);
      node_ptr c = list[i];
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      const StructuralVars keep = minus(support(c), quantified);
      if (!opts.preassert_conjuncts) {
        if (opts.incrementality) {
          // For a free part F and clusters C1, C2 with the result P1 for C1, the stack grows as F,
          // C1, P1, C2. These levels are not popped in the loop; the ScopedStack drops them on
          // return.
          stack.push_level();
          stack.assert_expr(converted(c));
        } else {
          // The accumulated result stands in for the clusters already done, so the stack holds
          // just that and the current cluster.
          stack.assert_expr(converted(acc));
          stack.assert_expr(converted(c));
        }
      }
      // The pivot is used where its assignments can be asserted in the solver, the cluster
      // contains it and some variable is kept; with nothing to keep, the plain projection is
      // taken.
      const bool by_pivot =
          pivot != nullptr && asserts_in_solver() && !keep.empty() && support(c).count(pivot) != 0;
      node_ptr part = by_pivot ? pivot_eliminate(stack, c, quantified) : project(stack, keep, quantified);
      // After the last cluster nothing reads the stack again, so this update is skipped.
      if (!opts.preassert_conjuncts && !list.empty()) {
        if (opts.incrementality) {
          stack.push_level();
          stack.assert_expr(converted(part));
        } else {
          // Empties the stack for the next cluster, which reloads the accumulated result with this
          // part included.
          stack.clear();
        }
      }
      acc = make_and(acc, part);
    }
    if (verbosity(env) >= 2) Logger_log(static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER)), "\n");
    r = acc;
  }
  // A cached result may hold BDD leaves, which is sound because the cache and the leaf BDDs belong
  // to the same engine.
  cache[body] = r;
  return r;
}

/* ------------------------------------------------------------ entries */

namespace {

std::vector<std::string> qe_layer_names(VamorEnv* env) {
  std::vector<std::string> names;
  // A null array of names gives an empty list, and the engine then sees no variable as its own.
  if (array_t* a = Qe_get_layer_names(env))
    for (int i = 0; i < array_n(a); ++i) names.emplace_back(array_fetch(const char*, a, i));
  return names;
}

BddEnc* bdd_encoder(VamorEnv* env) {
  auto* bdd_enc = static_cast<BddEnc*>(VamorEnv_get_value(env, ENV_BDD_ENCODER));
  if (bdd_enc == nullptr)
    ErrorMgr_report_error(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)),
                          "Quantifier elimination needs the BDD encoding of the variables\n");
  return bdd_enc;
}

// Both entry operations come through here, so `low_level` picks the pipeline for the expression
// and the BDD result alike.
node_ptr run(StructuralAbstraction& engine, node_ptr x) {
  return engine.opts.low_level ? engine.low_level_eliminate(x) : engine.eliminate_quantifiers(x);
}

bool timed(VamorEnv* env, node_ptr f) {
  return ExprMgr_is_timed(static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)), f, nullptr);
}

}  // namespace

node_ptr Structural_quantifier_elimination(VamorEnv* env, node_ptr formula, StructuralOptions opts) {
  // A formula with timed variables selects the timed variants of the projections for the engine's
  // whole life.
  StructuralAbstraction engine(bdd_encoder(env), qe_layer_names(env), !timed(env, formula), opts);
  // The leaves are written out while `engine` still lives; its destructor, run on return, frees
  // their BDDs.
  return engine.bdd_leaves_to_expr(run(engine, formula));
}

bdd_handle Structural_abstract_to_bdd(VamorEnv* env, Set_t keep_set, node_ptr formula, StructuralOptions opts) {
  const bool untimed = !timed(env, formula);
  Set_t free = Qe_get_free_variables(env, formula);
  SetOwner owner{free};
  NodeMgr_ptr nodes = NodeMgr_get(env);
  node_ptr list = nullptr;
  // The free variables not in `keep_set` are put in front of the list one by one, so they end up
  // in reverse order of the set. When there are none the list stays null and the existential binds
  // nothing.
  for (Set_Iterator_t it = Set_get_first(free); !Set_iter_is_end(it); it = Set_iter_next(it))
    if (!Set_is_member(keep_set, Set_iter_get_member(it)))
      list = NodeMgr_find_node(nodes, CONS, Set_iter_get_member(it), list);
  node_ptr x = NodeMgr_find_node(nodes, QE_EXISTS, list, formula);
  StructuralAbstraction engine(bdd_encoder(env), qe_layer_names(env), untimed, opts);
  // expr_to_bdd hands out a reference of its own, so the result outlives the engine's leaves,
  // which are freed on return.
  return engine.expr_to_bdd(run(engine, x));
}

/* ------------------------------------------------- the engine's procedures */

StructuralAbstraction* StructuralAbstraction_create(BddEnc* bdd_enc, std::vector<std::string> layer_names,
                                                    const char* pivot_name, const char* pivot_values, bool untimed,
                                                    StructuralOptions opts) {
  return new StructuralAbstraction(bdd_enc, std::move(layer_names), pivot_name, pivot_values, untimed, opts);
}

void StructuralAbstraction_destroy(StructuralAbstraction* engine) { delete engine; }

// The symbol table argument is not used: the engine works with the one it took from the
// environment when it was made.
node_ptr Structural_EliminateQuantifiers(StructuralAbstraction* engine, SymbTable*, node_ptr formula) {
  return engine->eliminate_quantifiers(formula);
}

node_ptr structural_low_level_eliminate(StructuralAbstraction* engine, SymbTable*, node_ptr formula) {
  return engine->low_level_eliminate(formula);
}

// The result holds no handles of the engine, so it can be used after the engine is destroyed,
// unlike the results of the two pipelines.
node_ptr structural_bdd_leaves_to_expr(StructuralAbstraction* engine, node_ptr formula) {
  return engine->bdd_leaves_to_expr(formula);
}
