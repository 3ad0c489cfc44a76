// Property rewriting with monitors: input and next rewriting, and LTL
// properties of the shapes G p, p -> G q and G p -> G q turned into
// invariants.
#include "core/wff/wffRewrite.h"

#include <vector>

#include "core/cinit/opt.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compileCone.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/node/NodePkg.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/exprWff.h"

namespace {

// Replaces the parts of a property that read inputs or next-state values with fresh Boolean state
// variables, and turns some LTL shapes into an invariant plus constraints on the model. The
// generic entry point goes either straight to fill_layer_and_hierarchy or to ltl2invar, which may
// itself end there. During the walk, rewrite_input only collects monitors in State; their
// declarations and constraints are written to the layer and the flat hierarchy afterwards. The
// returned pair of formula and specification type is therefore meaningful only together with those
// two.
const char* const kSource = "core/wff/wffRewrite";

// INPUT and NEXTS can occur together as 6; PURE and TEMPORAL are returned alone.
enum Code { PURE = 1, INPUT = 2, NEXTS = 4, TEMPORAL = 8 };

// What one rewriting run hands down the recursion. The pointers are borrowed; only the
// substitution list belongs to it.
struct State {
  VamorEnv* env;
  int method;
  int kind;
  SymbLayer* layer;
  FlatHierarchy* fh;
  short spec_type;
  std::vector<std::pair<node_ptr, node_ptr>> substitutions;  // (monitor, formula)

  SymbTable_ptr st() const { return FlatHierarchy_get_symb_table(fh); }
  NodeMgr_ptr nodes() const { return NodeMgr_get(env); }
};

[[noreturn]] void stop(const char* message) {
  std::fprintf(stdout, "%s\n", message);
  // Flushed first, so that the message is out before the run ends.
  std::fflush(stdout);
  UTILS_UNREACHABLE_IN(kSource, "Wff_Rewrite_rewrite_formula_generic");
}

ExprMgr_ptr exprs(VamorEnv* env) {
  return static_cast<ExprMgr_ptr>(VamorEnv_get_value(env, ENV_EXPR_MANAGER));
}

bool is_input_or_next(SymbTable_ptr st, node_ptr e) { return Compile_is_input_or_next_expression(st, e, nullptr); }

// Stands a fresh monitor in for f and returns what goes into the formula instead. The monitor is
// not declared yet; fill_layer_and_hierarchy does that from the list.
node_ptr create_substitution(State& s, node_ptr f) {
  node_ptr v = SymbTable_get_fresh_symbol(s.st(), "__WFF_MONITOR_");
  auto* opts = static_cast<OptsHandler_ptr>(VamorEnv_get_value(s.env, ENV_OPTS_HANDLER));
  if (opt_verbose_level_gt(opts, 2))
    Logger_nlog(static_cast<Logger*>(VamorEnv_get_value(s.env, ENV_LOGGER)), MasterPrinter_get_wff(s.env),
                "%s: Associating %N to %N\n", "_wff_rewrite_create_substitution", v, f);
  s.substitutions.push_back({v, f});
  if (s.method == WFF_REWRITE_METHOD_STANDARD || s.spec_type == INVARSPEC) return v;
  // In the other method the monitor lags one step, since its next value is f. If f holds at step
  // 3, v holds at step 4, so X v is true at step 3. An invariant cannot contain X and gets v
  // itself.
  return NodeMgr_new_node(s.nodes(), X, v, nullptr);
}

bool has_input_or_next(int code) { return (code & (INPUT | NEXTS)) != 0; }

// Rewrites the expression in *cell bottom-up; its classification code.
int rewrite_input(State& s, node_ptr* cell) {
  node_ptr e = *cell;
  // A missing operand counts as PURE, which lets the two-operand branches below also serve nodes
  // with one operand, such as casts.
  if (e == nullptr) return PURE;
  NodeMgr_ptr nodes = s.nodes();
  const int t = node_get_type(e);
  switch (t) {
    case FAILURE: case FALSE: case TRUE: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case UWCONST: case SWCONST: case WSIZEOF:
    case CAST_TOINT:
      return PURE;
    case ARRAY: case ATOM: case DOT: {
      SymbTable_ptr st = s.st();
      // Only variables and constants are known here; defines must have been expanded beforehand,
      // otherwise the name ends in the error below.
      if (SymbTable_is_symbol_input_var(st, e)) return INPUT;
      if (SymbTable_is_symbol_state_var(st, e) || SymbTable_is_symbol_constant(st, e) ||
          SymbTable_is_symbol_frozen_var(st, e))
        return PURE;
      Logger* logger = static_cast<Logger*>(VamorEnv_get_value(s.env, ENV_LOGGER));
      Logger_log(logger, "%s: ", "_wff_rewrite_input");
      Logger_nlog(logger, MasterPrinter_get_wff(s.env),
                  "Internal error: Unknown identifier %N is met during PROP REWRITE\n", e);
      ErrorMgr_exit(static_cast<ErrorMgr*>(VamorEnv_get_value(s.env, ENV_ERROR_MANAGER)), 1);
    }
    case CONTEXT: {
      // The operand is rewritten through a local and a new node is built, so e, which other
      // formulas may share, stays unchanged.
      node_ptr body = cdr(e);
      const int code = rewrite_input(s, &body);
      *cell = NodeMgr_new_node(nodes, CONTEXT, car(e), body);
      return code;
    }
    case NEXT:
      // The operand is not visited: the enclosing temporal operator or connective replaces the
      // whole expression around the NEXT.
      return NEXTS;
    case NOT: case UMINUS: case FLOOR: {
      node_ptr a = car(e);
      const int code = rewrite_input(s, &a);
      *cell = NodeMgr_new_node(nodes, t, a, cdr(e));
      return code;
    }
    case WRESIZE: {
      node_ptr a = car(e);
      const int code = rewrite_input(s, &a);
      *cell = NodeMgr_new_node(nodes, t, a, cdr(e));
      return code;
    }
    case X: case G: case F: case Y: case Z: case H: case O: {
      node_ptr a = car(e);
      // The operand is replaced as a whole: G (i & p) with input i becomes G m, where m stands for
      // i & p. A temporal operand needs nothing more, as its own inputs were replaced further
      // down.
      if (has_input_or_next(rewrite_input(s, &a))) a = create_substitution(s, a);
      *cell = NodeMgr_new_node(nodes, t, a, cdr(e));
      return TEMPORAL;
    }
    case S: case U: case T: case V: {
      node_ptr a = car(e), b = cdr(e);
      if (has_input_or_next(rewrite_input(s, &a))) a = create_substitution(s, a);
      if (has_input_or_next(rewrite_input(s, &b))) b = create_substitution(s, b);
      *cell = NodeMgr_new_node(nodes, t, a, b);
      return TEMPORAL;
    }
    case TWODOTS: case IMPLIES: case IFF: case OR: case XOR: case XNOR: case AND: {
      node_ptr a = car(e), b = cdr(e);
      const int l = rewrite_input(s, &a), r = rewrite_input(s, &b);
      int code;
      // In i & G p the conjunction is temporal and cannot become a single monitor, so the input
      // side is replaced here, at the last point where it stands alone.
      if (has_input_or_next(l) && r == TEMPORAL) {
        a = create_substitution(s, a);
        code = TEMPORAL;
      } else if (has_input_or_next(r) && l == TEMPORAL) {
        b = create_substitution(s, b);
        code = TEMPORAL;
      } else if (l == r) {
        // Two sides that both read inputs are left as they are, so that one monitor further up can
        // cover them together.
        code = l;
      } else if (l == TEMPORAL || r == TEMPORAL) {
        // The other side is PURE here, as the branches above took the input and next cases.
        code = TEMPORAL;
      } else {
        // The mask drops the PURE bit: PURE with INPUT gives (1 | 2) & 6 = 2, and INPUT with NEXTS
        // gives 6.
        code = (l | r) & (INPUT | NEXTS);
      }
      *cell = NodeMgr_new_node(nodes, t, a, b);
      return code;
    }
    case CASE: case COLON: case IFTHENELSE: case EQUAL: case NOTEQUAL: case LT: case GT: case LE:
    case GE: case UNION: case SETIN: case MOD: case PLUS: case MINUS: case TIMES: case DIVIDE:
    case BIT: case LSHIFT: case RSHIFT: case BIT_SELECTION: case CONCATENATION: case CAST_BOOL:
    case CAST_WORD1: case CAST_SIGNED: case CAST_UNSIGNED: case EXTEND: {
      node_ptr a = car(e), b = cdr(e);
      const int l = rewrite_input(s, &a), r = rewrite_input(s, &b);
      *cell = NodeMgr_new_node(nodes, t, a, b);
      const int code = (l | r) & (INPUT | NEXTS);
      // Two PURE operands mask to (1 | 1) & 6 = 0, which is not a code.
      return code != 0 ? code : PURE;
    }
    default: {
      auto* streams = static_cast<StreamMgr*>(VamorEnv_get_value(s.env, ENV_STREAM_MANAGER));
      StreamMgr_print_error(streams, "Error: %s:%d:%s: unexpected operator of type %d\n", kSource, __LINE__,
                            "_wff_rewrite_input", t);
      ErrorMgr_exit(static_cast<ErrorMgr*>(VamorEnv_get_value(s.env, ENV_ERROR_MANAGER)), 1);
    }
  }
}

Pair* fill_layer_and_hierarchy(VamorEnv* env, int method, int kind, SymbLayer* layer, FlatHierarchy* fh,
                               node_ptr spec, short spec_type, bool init_value) {
  if (method != WFF_REWRITE_METHOD_STANDARD && method != WFF_REWRITE_METHOD_DEADLOCK_FREE)
    UTILS_UNREACHABLE_IN(kSource, "_wff_rewrite_fill_layer_and_hierarchy");
  State s{env, method, kind, layer, fh, spec_type, {}};
  SymbTable_ptr st = s.st();
  ExprMgr_ptr x = exprs(env);
  node_ptr e = Compile_FlattenExprExpandDefines(st, spec, nullptr);
  int code;
  if (spec_type == INVARSPEC) {
    // Under a G the invariant is treated like any temporal operand and becomes a monitor as a
    // whole if it reads inputs or next values. The code is then TEMPORAL, so no second
    // substitution follows below.
    node_ptr wrapper = NodeMgr_new_node(s.nodes(), G, e, nullptr);
    code = rewrite_input(s, &wrapper);
    // Take the body out before the wrapper is freed.
    e = car(wrapper);
    NodeMgr_free_node(s.nodes(), wrapper);
  } else {
    code = rewrite_input(s, &e);
  }
  // Reached with such a code only when no temporal operator encloses the inputs; the entire
  // formula then becomes one monitor.
  if (has_input_or_next(code)) e = create_substitution(s, e);
  for (auto& [v, f] : s.substitutions) {
    FlatHierarchy_add_var(fh, v);
    SymbLayer_declare_state_var(layer, v, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
    if (method == WFF_REWRITE_METHOD_STANDARD) {
      // This fixes v in the current step, so a state with the wrong v has no successor: with f = i
      // & p, p false and v true, no input i fits.
      FlatHierarchy_add_trans(fh, ExprMgr_iff(x, v, f));
    } else {
      // The monitor has no earlier step to report on at step 0, so its value there is set
      // explicitly.
      FlatHierarchy_add_init(fh, init_value ? v : ExprMgr_not(x, v));
      // Only the next value of v is tied to f, so the current value of v never blocks a step.
      FlatHierarchy_add_trans(fh, ExprMgr_iff(x, ExprMgr_next(x, v, st), f));
    }
  }
  // The type travels as an integer in the pointer slot; it must be cast back, not dereferenced.
  return Pair_create(e, reinterpret_cast<void*>(static_cast<intptr_t>(spec_type)));
}

// Returns 0 for a propositional formula, 1 for G p, 2 for p -> G q, 3 for G p -> G q and 4 for
// anything else. Mode 4 means outside any G, mode 1 inside one, where an implication is accepted
// only if it is propositional.
int ltl2invar_kind(SymbTable_ptr st, node_ptr e, node_ptr context, int mode) {
  while (e != nullptr && node_get_type(e) == CONTEXT) {
    context = car(e);
    e = cdr(e);
  }
  if (Wff_is_propositional(st, e, context, true)) return 0;
  switch (node_get_type(e)) {
    case IMPLIES: {
      if (mode != 4) return 4;
      const int l = ltl2invar_kind(st, car(e), context, 4);
      if (l > 1) return 4;
      const int r = ltl2invar_kind(st, cdr(e), context, 4);
      if (l == 0 && r == 0) return 0;
      if (l == 0 && r == 1) return 2;
      if (l == 1 && r == 1) return 3;
      return 4;
    }
    case AND: {
      if (mode != 1 && mode != 4) return 4;
      const int l = ltl2invar_kind(st, car(e), context, mode);
      if (l > 1) return 4;
      const int r = ltl2invar_kind(st, cdr(e), context, mode);
      if (r > 1) return 4;
      // Inside a G both sides hold at all steps, so p & G q may be mixed there. Outside, p would
      // concern the first step only, and the mix is rejected below.
      if (mode == 1) return 1;
      return l == 1 && r == 1 ? 1 : 4;
    }
    case G:
      if (mode != 1 && mode != 4) return 4;
      // A nested G adds nothing, as G G p equals G p.
      return ltl2invar_kind(st, car(e), context, 1) <= 1 ? 1 : 4;
    default:
      return 4;
  }
}

// (antecedent, invariant) of a flattened formula of one of the shapes.
std::pair<node_ptr, node_ptr> invariant_members(SymbTable_ptr st, NodeMgr_ptr nodes, node_ptr e) {
  // Expects a formula that ltl2invar_kind put in class 1, 2 or 3; other structures stop the run.
  for (;;) {
    if (Wff_is_propositional(st, e, nullptr, true)) return {nullptr, e};
    switch (node_get_type(e)) {
      case CONTEXT: stop("Expression expected to be already flattened");
      case G: e = car(e); continue;
      case IMPLIES:
        // Each side yields its formula in the second member, with the outer G already stripped.
        return {invariant_members(st, nodes, car(e)).second, invariant_members(st, nodes, cdr(e)).second};
      case AND:
        // G p & G q equals G (p & q), so the two sides merge into one invariant.
        return {nullptr, NodeMgr_new_node(nodes, AND, invariant_members(st, nodes, car(e)).second,
                                          invariant_members(st, nodes, cdr(e)).second)};
      default: stop("Unexpected expression structure");
    }
  }
}

Pair* ltl2invar(VamorEnv* env, int method, int kind, SymbLayer* layer, FlatHierarchy* fh, node_ptr spec,
                short spec_type, bool init_value, bool negate) {
  if (spec_type == INVARSPEC)
    return fill_layer_and_hierarchy(env, method, kind, layer, fh, spec, spec_type, init_value);
  SymbTable_ptr st = FlatHierarchy_get_symb_table(fh);
  NodeMgr_ptr nodes = NodeMgr_get(env);
  ExprMgr_ptr x = exprs(env);
  const int k = ltl2invar_kind(st, spec, nullptr, 4);
  // A propositional formula speaks of the first step only and is not an invariant, so it is
  // returned like an unsupported one, with its type kept.
  if (k == 0 || k == 4)
    return Pair_create(NodeMgr_new_node(nodes, node_get_type(spec), car(spec), cdr(spec)),
                       reinterpret_cast<void*>(static_cast<intptr_t>(spec_type)));
  // Flattening removes the CONTEXT nodes, which invariant_members does not accept.
  auto [p, q] = invariant_members(st, nodes, Compile_FlattenExprExpandDefines(st, spec, nullptr));
  // Only the invariant is negated; the antecedent keeps its sense.
  if (negate) q = ExprMgr_not(x, q);
  if (k == 1) return fill_layer_and_hierarchy(env, method, kind, layer, fh, q, INVARSPEC, init_value);
  if (k != 2 && k != 3) stop("Unexpected expression kind");
  FlatHierarchy* extra = FlatHierarchy_create(st);
  // For p -> G q only runs where p holds at the first step matter, so p becomes a constraint on
  // that step and q is left to check.
  if (k == 2) {
    if (is_input_or_next(st, p)) {
      node_ptr m = SymbTable_get_fresh_symbol(st, "__WFF_MONITOR_");
      FlatHierarchy_add_var(extra, m);
      SymbLayer_declare_state_var(layer, m, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
      FlatHierarchy_add_init(extra, m);
      // An initial condition cannot read inputs or next values, so m marks the first step: it
      // starts true and is false in each successor. At step 0 m -> p forces p; from step 1 on m is
      // false and p is free.
      FlatHierarchy_add_trans(extra, ExprMgr_and(x, ExprMgr_not(x, ExprMgr_next(x, m, st)), ExprMgr_implies(x, m, p)));
    } else {
      FlatHierarchy_add_init(extra, p);
    }
  } else if (is_input_or_next(st, p)) {
    // For G p the antecedent must hold at every step: as a transition constraint if it reads
    // inputs or next values, otherwise as a state invariant.
    FlatHierarchy_add_trans(extra, p);
  } else {
    FlatHierarchy_add_invar(extra, p);
  }
  // If q reads only the current state it is already a valid invariant and needs no monitor.
  Pair* result = is_input_or_next(st, q)
                     ? fill_layer_and_hierarchy(env, method, kind, layer, fh, q, INVARSPEC, init_value)
                     : Pair_create(q, reinterpret_cast<void*>(static_cast<intptr_t>(INVARSPEC)));
  FlatHierarchy_mergeinto(fh, extra);
  FlatHierarchy_destroy(extra);
  return result;
}

}  // namespace

bool Compile_expression_depends_on(SymbTable* st, node_ptr expr, node_ptr context, int filter) {
  // Defines are expanded first, so an input hidden behind a define is found. The result carries
  // its context in the names, hence the null context below.
  node_ptr flat = Compile_FlattenExprExpandDefines(st, expr, context);
  Set_t deps = Compile_get_expression_dependencies_by_kind(st, flat, nullptr, filter, false);
  // The answer is taken before the set is released.
  const bool result = !Set_is_empty(deps);
  Set_release(deps);
  return result;
}

bool Compile_is_input_or_next_expression(SymbTable* st, node_ptr expr, node_ptr context) {
  return Compile_expression_depends_on(st, expr, context, DEP_FILTER_NEXT | DEP_FILTER_INPUT);
}

Pair* Wff_Rewrite_rewrite_formula_generic(VamorEnv* env, int method, int kind, SymbLayer* layer,
                                          FlatHierarchy* fh, node_ptr spec, short spec_type,
                                          bool init_value, bool negate) {
  // Tested before the null check, so a bad type stops the run even without a formula.
  if (spec_type < SPEC || spec_type > COMPUTE) stop("Unrecognized specification type");
  if (spec == nullptr) return nullptr;
  SymbTable_ptr st = FlatHierarchy_get_symb_table(fh);
  bool needed = false;
  // This kind goes on regardless; ltl2invar itself decides whether the shape fits.
  if (kind == WFF_REWRITER_LTL_2_INVAR) needed = true;
  else if (kind == WFF_REWRITER_REWRITE_INPUT_NEXT) needed = is_input_or_next(st, spec);
  else UTILS_UNREACHABLE_IN(kSource, "_wff_rewrite_is_rewriting_needed");
  if (!needed)
    return Pair_create(NodeMgr_new_node(NodeMgr_get(env), node_get_type(spec), car(spec), cdr(spec)),
                       reinterpret_cast<void*>(static_cast<intptr_t>(spec_type)));
  if (kind == WFF_REWRITER_REWRITE_INPUT_NEXT)
    return fill_layer_and_hierarchy(env, method, kind, layer, fh, spec, spec_type, init_value);
  return ltl2invar(env, method, kind, layer, fh, spec, spec_type, init_value, negate);
}

Pair* Wff_Rewrite_rewrite_formula(VamorEnv* env, int method, int kind, SymbLayer* layer, FlatHierarchy* fh,
                                  node_ptr spec, short spec_type) {
  // Monitors start true, so in the deadlock-free method an invariant replaced by its monitor is
  // not violated at step 0, before anything was observed.
  return Wff_Rewrite_rewrite_formula_generic(env, method, kind, layer, fh, spec, spec_type, true, false);
}
