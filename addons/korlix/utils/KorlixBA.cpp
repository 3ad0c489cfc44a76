// Boolean abstraction over predicates.
#include "addons/korlix/utils/KorlixBA.h"

#include <string>

#include "addons/korlix/utils/korlixFlagsUtils.h"
#include "addons/korlix/utils/korlixModelUtils.h"
#include "addons/korlix/utils/korlixSymbTableView.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/compileCone.h"
#include "core/compile/dependency/FormulaDependency.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/dd/dd.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/NodePkg.h"
#include "core/node/normalizers/normalizers.h"
#include "core/node/printers/printers.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

namespace {

// Abstraction walks a formula top down, swaps every relation over an integer, real or continuous
// variable for a Boolean flag, and rebuilds the operators around it. KorlixBA_create does this for
// a whole machine, KorlixBA_abstract_formula for one later formula, and both share the two
// predicate tables, so a known predicate keeps its flag. Each of these passes opens its own layer,
// declares its flags there while walking, and commits it to the encoders before anything is turned
// into a BDD. KorlixBA_abstract_expr runs the other way, from flags back to predicates.
const char* const kSource = "KorlixBA";

ExprMgr* expr_mgr(VamorEnv* env) { return static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }

// Being noreturn, it lets the switch cases below end on it without a break or a return.
[[noreturn]] void invalid(const char* fun) { UTILS_UNREACHABLE_IN(kSource, fun); }

/* One abstraction pass: the layer that receives its new flags. */
struct Pass {
  KorlixBA* ba;
  SymbTable* st;
  SymbLayer* layer;
};

// These operators are matched whole: with a real x, x + 1 < y becomes a single flag and the sum
// below it is never visited.
bool is_relation(int type) {
  switch (type) {
    case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE: case EQDEF:
    // Set membership is a predicate too: i in {1, 2} over an integer i is
    // one flag, not a bare integer variable.
    case SETIN:
      return true;
    default:
      return false;
  }
}

node_ptr flag_of(Pass& pass, node_ptr relation) {
  KorlixBA* ba = pass.ba;
  // Both tables are keyed by the normalised node, so x > 3 met in INIT and again in TRANS finds
  // the same entry and declares one flag.
  node_ptr pred = MasterNormalizer_normalize_node(MasterNormalizer_get(ba->env), relation);
  if (auto* known = static_cast<node_ptr>(find_assoc(ba->pred2flag, pred))) return known;
  node_ptr flag =
      kor_lix_flags_utils_declare_flag_with_name(pass.st, pass.layer, "kor_lix_disc_abs_new_symb", ba->flag_kind);
  // The two tables must stay exact inverses: flag2pred is what tells flags from other symbols in
  // flag_cube, concretize and the printed map.
  insert_assoc(ba->pred2flag, pred, flag);
  insert_assoc(ba->flag2pred, flag, pred);
  return flag;
}

// Returns e with its relations over infinite-precision variables replaced by flags. ctx is the
// module context in which the names of e are resolved; it becomes null once an expression has been
// flattened.
node_ptr abstract(Pass& pass, node_ptr e, node_ptr ctx) {
  if (e == nullptr) return nullptr;
  VamorEnv* env = pass.ba->env;
  ExprMgr* em = expr_mgr(env);
  NodeMgr_ptr nodes = NodeMgr_get(env);
  SymbTable* st = pass.st;
  const int type = node_get_type(e);
  switch (type) {
    case ATTIME:
      // Only the timed expression is abstracted; the time in the second child is a plain number
      // and is put back unchanged.
      return ExprMgr_attime(em, abstract(pass, car(e), ctx), NODE_TO_INT(car(cdr(e))), st);
    case FAILURE: case TWODOTS: case FALSE: case TRUE: case NUMBER: case UNION:
    case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
    case LSHIFT: case RSHIFT: case BIT_SELECTION: case CONCATENATION: case CAST_BOOL: case CAST_WORD1:
    case EXTEND: case WAREAD: case WAWRITE: case UWCONST: case SWCONST: case WRESIZE: case WSIZEOF:
    case CAST_TOINT: case COUNT:
      return e;
    case CONTEXT:
      // The CONTEXT node itself disappears: its context is appended to the current one and used
      // for everything beneath it.
      return abstract(pass, cdr(e), Compile_ConcatContexts(env, ctx, car(e)));
    case CASE: case IFTHENELSE: {
      // The first child is a COLON pair of condition and value, taken apart here and rebuilt
      // below. That is why a COLON reached by the recursion itself is treated as impossible.
      node_ptr cond = abstract(pass, car(car(e)), ctx);
      node_ptr then = abstract(pass, cdr(car(e)), ctx);
      node_ptr rest = abstract(pass, cdr(e), ctx);
      return ExprMgr_resolve(em, st, type, NodeMgr_find_node(nodes, COLON, cond, then), rest);
    }
    case COLON:
      invalid("kor_lix_disc_abs_compute_ba_sexp_recur");
    case NOT: case UMINUS: case NEXT: case SMALLINIT: case CAST_SIGNED: case CAST_UNSIGNED: case FLOOR:
      // next(x > 3) becomes next over the flag of x > 3, while next(x) > 3 is a relation and is
      // matched whole further down.
      return ExprMgr_resolve(em, st, type, abstract(pass, car(e), ctx), nullptr);
    case MOD: case PLUS: case MINUS: case TIMES: case DIVIDE:
      // Arithmetic is expected only inside a relation, and relations are never descended into, so
      // meeting it here means a number stands where a Boolean or finite value was required.
      invalid("kor_lix_disc_abs_compute_ba_sexp_recur");
    case ARRAY:
    case ATOM: case DOT: case BIT: {
      ResolvedSymbol r = SymbTable_resolve_symbol(st, e, ctx);
      // An array element that does not resolve as a symbol, such as one with a computed index, is
      // flattened first and then abstracted without a context.
      if (type == ARRAY && !ResolvedSymbol_is_defined(&r))
        return abstract(pass, Compile_FlattenExpr(st, e, ctx), nullptr);
      node_ptr name = ResolvedSymbol_get_resolved_name(&r);
      if (ResolvedSymbol_is_var(&r)) {
        // A bare infinite-precision variable has no Boolean counterpart; only a relation around it
        // could have been given a flag.
        if (SymbType_is_infinite_precision(SymbTable_get_var_type(st, name)))
          invalid("kor_lix_disc_abs_compute_ba_sexp_recur");
        return name;
      }
      if (ResolvedSymbol_is_define(&r)) {
        // The body is flattened in the context of the define, not of its use, with nested defines
        // expanded too. Relations hidden behind a define are thus found.
        node_ptr body = Compile_FlattenExprExpandDefines(st, SymbTable_get_define_body(st, name),
                                                         SymbTable_get_define_context(st, name));
        return abstract(pass, body, nullptr);
      }
      if (ResolvedSymbol_is_parameter(&r))
        return abstract(pass, SymbTable_get_actual_parameter(st, name),
                        SymbTable_get_actual_parameter_context(st, name));
      if (ResolvedSymbol_is_variable_array(&r)) return name;
      return e;
    }
    default:
      break;
  }
  if (is_relation(type)) {
    // Either operand is enough. With a real x, x = y gets a flag; b = c over two Booleans is
    // returned as it stands.
    if (kor_lix_ba_depends_on_continuous(car(e), ctx, st) || kor_lix_ba_depends_on_continuous(cdr(e), ctx, st))
      return flag_of(pass, e);
    return e;
  }
  // The remaining operators, conjunction and implication among them, are rebuilt from their
  // abstracted children; a missing child stays null.
  return ExprMgr_resolve(em, st, type, abstract(pass, car(e), ctx), abstract(pass, cdr(e), ctx));
}

/* TRUE and the abstraction of every conjunct, without context. */
node_ptr abstract_constraint(Pass& pass, node_ptr c) {
  ExprMgr* em = expr_mgr(pass.ba->env);
  node_ptr result = ExprMgr_true(em);
  if (c == nullptr) return result;
  KorlixConjIter* it = KorlixConjIter_create(c);
  for (; !KorlixConjIter_is_end(it); KorlixConjIter_next(it)) {
    node_ptr conjunct = KorlixConjIter_get(it);
    // Conjuncts start without a context, so their names must be absolute or sit under a CONTEXT
    // node. Nil conjuncts are skipped, and a null constraint has already given TRUE.
    if (conjunct != nullptr) result = ExprMgr_and(em, result, abstract(pass, conjunct, nullptr));
  }
  KorlixConjIter_destroy(it);
  return result;
}

SymbLayer* new_flag_layer(KorlixBA* ba, SymbTable* st) {
  KorlixSymbTableView view(st);
  const std::string name = kor_lix_utils_create_fresh_layer(view, "kor_lix_disc_abs_ba", 2);
  SymbLayer* layer = SymbTable_get_layer(st, name.c_str());
  // The layer is recorded before it holds any flag; flag_cube and KorlixBA_print_map find the
  // flags by walking this list.
  Olist_append(ba->layers, layer);
  return layer;
}

// Call this once the pass has declared its last flag, and before quantify_flags, which needs the
// BDD encoding of those flags.
void commit_to_encoders(KorlixBA* ba, SymbLayer* layer) {
  for (OlistIter i = Olist_first_iter(ba->encoders); !OlistIter_is_end(i); i = OlistIter_next(i))
    BaseEnc_commit_layer(static_cast<BaseEnc*>(OlistIter_element(i)), SymbLayer_get_name(layer));
}

/* The conjunction of every flag: TRUE when there is none yet. */
node_ptr flag_cube(KorlixBA* ba) {
  ExprMgr* em = expr_mgr(ba->env);
  node_ptr cube = ExprMgr_true(em);
  // Stable order: the flags in the order they were made (layer by layer).
  for (OlistIter i = Olist_first_iter(ba->layers); !OlistIter_is_end(i); i = OlistIter_next(i)) {
    auto* layer = static_cast<SymbLayer*>(OlistIter_element(i));
    SymbLayerIter it;
    for (SymbLayer_gen_iter(layer, &it, KIND_MASK_VARS); !SymbLayer_iter_is_end(layer, &it);
         SymbLayer_iter_next(layer, &it)) {
      node_ptr f = SymbLayer_iter_get_symbol(layer, &it);
      // Only symbols known to flag2pred enter the cube. It spans the layers of all passes so far,
      // not just the latest.
      if (find_assoc(ba->flag2pred, f) != nullptr) cube = ExprMgr_and(em, cube, f);
    }
  }
  return cube;
}

// Existentially quantifies the cube's flags out of e by way of BDDs. With flag f and cube f, f & b
// becomes b, since some value of f satisfies it exactly when b holds.
node_ptr quantify_flags(KorlixBA* ba, node_ptr e, node_ptr cube) {
  DdManager* dd = BddEnc_get_dd_manager(ba->bdd_enc);
  bdd_handle f = BddEnc_expr_to_bdd(ba->bdd_enc, e, nullptr);
  bdd_handle c = BddEnc_expr_to_bdd(ba->bdd_enc, cube, nullptr);
  bdd_handle q = bdd_forsome(dd, f, c);
  node_ptr result = BddEnc_bdd_to_expr(ba->bdd_enc, q);
  bdd_free(dd, q);
  bdd_free(dd, c);
  bdd_free(dd, f);
  return result;
}

// Takes over acc and returns the enlarged set, so the caller must go on with the result. A null
// expression adds nothing.
Set_t add_vars(SymbTable* st, Set_t acc, node_ptr e) {
  if (e == nullptr) return acc;
  Set_t deps = Compile_get_expression_dependencies_by_kind(st, e, nullptr, DEP_FILTER_ALL_VARS, false);
  acc = Set_union(acc, deps);
  Set_release(deps);
  return acc;
}

}  // namespace

int kor_lix_ba_depends_on_continuous(node_ptr expr, node_ptr context, SymbTable* st) {
  if (expr == nullptr) return 0;
  Set_t deps = Compile_get_expression_dependencies_by_kind(st, expr, context, DEP_FILTER_ALL_VARS, false);
  int result = 0;
  // The loop stops at the first variable of infinite precision. The symbol check comes first
  // because a type is asked for only when the dependency is a variable.
  for (Set_Iterator_t i = Set_get_first(deps); !Set_iter_is_end(i) && result == 0; i = Set_iter_next(i)) {
    node_ptr v = Set_iter_get_member(i);
    if (SymbTable_is_symbol_var(st, v) && SymbType_is_infinite_precision(SymbTable_get_var_type(st, v))) result = 1;
  }
  Set_release(deps);
  return result;
}

KorlixBA* KorlixBA_create(VamorEnv* env, SexpFsm* source_fsm, BddEnc* bdd_enc, Olist* encoders, bool as_input,
                          Olist* extra_a, Olist* extra_b) {
  // The values follow the field order of the struct. The machine stays null until the end of this
  // function, and the lists are copied, so the caller keeps its own.
  auto* self = new KorlixBA{env,
                            nullptr,
                            source_fsm,
                            bdd_enc,
                            new_assoc(),
                            new_assoc(),
                            encoders != nullptr ? Olist_copy(encoders) : Olist_create(),
                            Olist_create(),
                            extra_a != nullptr ? Olist_copy(extra_a) : Olist_create(),
                            extra_b != nullptr ? Olist_copy(extra_b) : Olist_create(),
                            as_input ? 139 : 137};
  SymbTable* st = SexpFsm_get_symb_table(source_fsm);
  Pass pass{self, st, new_flag_layer(self, st)};
  FlatHierarchy* src = SexpFsm_get_hierarchy(source_fsm);
  FlatHierarchy* h = FlatHierarchy_create(st);
  NodeMgr_ptr nodes = NodeMgr_get(env);
  ExprMgr* em = expr_mgr(env);
  node_ptr init = abstract_constraint(pass, FlatHierarchy_get_init(src));
  node_ptr invar = abstract_constraint(pass, FlatHierarchy_get_invar(src));
  node_ptr trans = abstract_constraint(pass, FlatHierarchy_get_trans(src));
  FlatHierarchy_set_init(h, init);
  FlatHierarchy_set_invar(h, invar);
  FlatHierarchy_set_trans(h, trans);
  // Without an invariant specification this stays TRUE, adds no variables below, and the new
  // hierarchy gets none either.
  node_ptr spec = ExprMgr_true(em);
  if (node_ptr specs = FlatHierarchy_get_invarspec(src)) {
    spec = abstract_constraint(pass, car(specs));
    FlatHierarchy_set_invarspec(h, NodeMgr_find_node(nodes, INVARSPEC, spec, cdr(specs)));
  }
  Set_t vars = Set_make_empty();
  // The abstracted extra formulas are not put into the machine; only their variables, flags
  // included, are kept. They may still create flags, so this has to precede the commit.
  for (Olist* extra : {self->extra_a, self->extra_b})
    for (OlistIter i = Olist_first_iter(extra); !OlistIter_is_end(i); i = OlistIter_next(i))
      vars = add_vars(st, vars, abstract_constraint(pass, static_cast<node_ptr>(OlistIter_element(i))));
  // The constraints are read before quantification, so flags that later vanish from INIT and INVAR
  // are still declared as variables.
  for (node_ptr c : {init, invar, trans, spec}) vars = add_vars(st, vars, c);
  for (Set_Iterator_t i = Set_get_first(vars); !Set_iter_is_end(i); i = Set_iter_next(i))
    FlatHierarchy_add_var(h, Set_iter_get_member(i));
  Set_release(vars);
  commit_to_encoders(self, pass.layer);
  if (as_input) {
    node_ptr cube = flag_cube(self);
    // A TRUE cube means that no flag exists and there is nothing to quantify. TRANS and the
    // specification keep their flags in either case.
    if (node_get_type(cube) != TRUE) {
      FlatHierarchy_set_init(h, quantify_flags(self, init, cube));
      FlatHierarchy_set_invar(h, quantify_flags(self, invar, cube));
    }
  }
  // The per-variable constraints are computed once, over the final INIT
  // and INVAR.
  FlatHierarchy_calculate_vars_constrains(h);
  self->fsm = SexpFsm_create(h, FlatHierarchy_get_vars(h));
  FlatHierarchy_destroy(h);
  return self;
}

// The pass always opens a layer, which stays empty when every predicate already has a flag. The
// machine built earlier is not changed, so flags made here are not added to its variables.
node_ptr KorlixBA_abstract_formula(KorlixBA* self, node_ptr expr, bool quantify) {
  SymbTable* st = SexpFsm_get_symb_table(self->source_fsm);
  Pass pass{self, st, new_flag_layer(self, st)};
  node_ptr result = abstract_constraint(pass, expr);
  commit_to_encoders(self, pass.layer);
  // The request to quantify is ignored for state flags. For input flags the cube holds those of
  // earlier passes as well.
  if (quantify && self->flag_kind == 139) {
    node_ptr cube = flag_cube(self);
    if (node_get_type(cube) != TRUE) return quantify_flags(self, result, cube);
  }
  return result;
}

namespace {
node_ptr concretize(KorlixBA* self, SymbTable* st, node_ptr e) {
  if (e == nullptr) return nullptr;
  switch (node_get_type(e)) {
    case FAILURE: case TWODOTS: case FALSE: case TRUE: case ATOM: case NUMBER: case DOT: case BIT:
    case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
    case UWCONST: case SWCONST: {
      // Any leaf is looked up, and one that is no flag stays as it is. If f stands for x > 3, f &
      // b gives x > 3 & b.
      auto* pred = static_cast<node_ptr>(find_assoc(self->flag2pred, e));
      return pred != nullptr ? pred : e;
    }
    default:
      return ExprMgr_resolve(expr_mgr(self->env), st, node_get_type(e), concretize(self, st, car(e)),
                             concretize(self, st, cdr(e)));
  }
}
}  // namespace

node_ptr KorlixBA_abstract_expr(KorlixBA* self, node_ptr expr) {
  return concretize(self, SymbTable_from_env(self->env), expr);
}

void KorlixBA_print_map(KorlixBA* self, FILE* stream) {
  std::fprintf(stream, "Map for boolean abstraction\n");
  MasterPrinter* printer = MasterPrinter_get_wff(self->env);
  int count = 0;
  // In the order the flags were made, so that the map reads the same on
  // every run.
  for (OlistIter i = Olist_first_iter(self->layers); !OlistIter_is_end(i); i = OlistIter_next(i)) {
    auto* layer = static_cast<SymbLayer*>(OlistIter_element(i));
    SymbLayerIter it;
    for (SymbLayer_gen_iter(layer, &it, KIND_MASK_VARS); !SymbLayer_iter_is_end(layer, &it);
         SymbLayer_iter_next(layer, &it)) {
      node_ptr flag = SymbLayer_iter_get_symbol(layer, &it);
      auto* pred = static_cast<node_ptr>(find_assoc(self->flag2pred, flag));
      if (pred == nullptr) continue;
      MasterPrinter_print_node(printer, stream, pred);
      std::fprintf(stream, " : ");
      MasterPrinter_print_node(printer, stream, flag);
      std::fprintf(stream, "\n");
      ++count;
    }
  }
  // The count covers the lines just printed, that is the flags of all passes, not those added
  // since an earlier print.
  std::fprintf(stream, "New elements: %d\n", count);
}

// The machine stays owned by the abstraction and is gone after KorlixBA_destroy.
SexpFsm* KorlixBA_get_fsm(KorlixBA* self) { return self->fsm; }

node_ptr KorlixBA_get_flag(KorlixBA* self, node_ptr predicate) {
  // The argument is not normalised here, unlike in flag_of, so a predicate in another form can
  // miss its entry.
  return static_cast<node_ptr>(find_assoc(self->pred2flag, predicate));
}

void KorlixBA_destroy(KorlixBA* self) {
  if (self == nullptr) return;
  Olist_destroy(self->encoders);
  // This frees the list, not the layers: the flags remain declared in the symbol table. The source
  // machine and the BDD encoder are borrowed and left alone.
  Olist_destroy(self->layers);
  Olist_destroy(self->extra_a);
  Olist_destroy(self->extra_b);
  if (self->fsm != nullptr) SexpFsm_destroy(self->fsm);
  free_assoc(self->pred2flag);
  free_assoc(self->flag2pred);
  delete self;
}
