// The state-machine builder: scalar and boolean expression machines of a
// variable set.
#include "core/fsm/FsmBuilder.h"

#include <cstdio>

#include "core/compile/FlatHierarchy.h"
#include "core/compile/flattening/Flattener.h"
#include "core/dd/dd.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/bdd/FairnessList.h"
#include "core/node/NodePkg.h"
#include "core/node/printers/printers.h"
#include "core/parser/idlist/ParserIdList.h"
#include "core/parser/parser.h"
#include "core/trans/bdd/BddTrans.h"
#include "core/trans/bdd/ClusterList.h"
#include "core/trans/bdd/ClusterOptions.h"
#include "core/fsm/sexp/fsmBool.h"
#include "core/fsm/sexp/fsmInt.h"

using namespace fsm_int;

FsmBuilder::FsmBuilder(VamorEnv* env)
    : EnvObject(env), conjuncts(new_assoc()), bdd_fsms(new_assoc()), sexp_fsms(new_assoc()), bool_fsms(new_assoc()) {}

FsmBuilder::~FsmBuilder() {
  // Nothing is ever stored in the machine tables (see fsm_builder_lookup),
  // so freeing them frees no machine.
  free_assoc(bool_fsms);
  free_assoc(sexp_fsms);
  free_assoc(bdd_fsms);
  free_assoc(conjuncts);
}

FsmBuilder_ptr FsmBuilder_create(VamorEnv* env) { return new FsmBuilder(env); }
void FsmBuilder_destroy(FsmBuilder_ptr self) { delete self; }

namespace {

// The hierarchy copy without INIT, INVAR, TRANS and input: the machine is
// rebuilt from the per-variable constraints of the variables asked for and
// the constraints of no variable, so those of other variables are left out.
FlatHierarchy* stripped_copy(FlatHierarchy* fh) {
  FlatHierarchy_calculate_vars_constrains(fh);
  FlatHierarchy* copy = FlatHierarchy_copy(fh);
  FlatHierarchy_set_init(copy, nullptr);
  FlatHierarchy_set_invar(copy, nullptr);
  FlatHierarchy_set_trans(copy, nullptr);
  FlatHierarchy_set_input(copy, nullptr);
  return copy;
}

// Destroys the hierarchy copy on every way out of a build.
struct HierarchyGuard {
  FlatHierarchy* fh;
  ~HierarchyGuard() { FlatHierarchy_destroy(fh); }
};

}  // namespace

SexpFsm_ptr FsmBuilder_create_scalar_sexp_fsm(FsmBuilder_ptr, FlatHierarchy* hierarchy, Set_t vars) {
  HierarchyGuard copy{stripped_copy(hierarchy)};
  return SexpFsm_create(copy.fh, vars);
}

BoolSexpFsm_ptr FsmBuilder_create_boolean_sexp_fsm(FsmBuilder_ptr, FlatHierarchy* hierarchy, Set_t vars,
                                                   BddEnc* enc, SymbLayer* det_layer) {
  fsm_check_finite_precision(FlatHierarchy_get_symb_table(hierarchy), vars, "boolean");
  HierarchyGuard copy{stripped_copy(hierarchy)};
  return BoolSexpFsm_create(copy.fh, vars, enc, det_layer);
}

// ------------------------------------------------------------ BDD machines

namespace {

// The variables of the machine in the order the transition relation is to
// follow: the listed ones (trans ordering file, else the encoder's current
// order by level) that belong to the machine, then the others in their
// order.
Set_t order_vars(FsmBuilder_ptr self, BddEnc* enc, const SexpFsm* fsm) {
  Set_t vars = SexpFsm_get_vars(fsm);
  VamorEnv* env = self->environment();
  OptsHandler_ptr o = opts(env);
  Set_t result = Set_make_empty();
  if (opt_trans_order_file_is_set(o)) {
    const char* path = get_trans_order_file(o);
    if (verbose_gt(env, 1)) Logger_log(logger(env), "Reading the trans variable ordering from file '%s'\n", path);
    FILE* file = std::fopen(path, "r");
    if (file == nullptr) {
      StreamMgr_print_error(streams(env), "While opening the specified trans ordering file:\n");
      ErrorMgr_error_file_not_found(errmgr(env), path);
    }
    ParserIdList_ptr ids = ParserIdList_create(env);
    bool parsed = false;
    {
      // A failed read is reported as of the ordering file, not at a line
      // of the model (or scenario) being checked.
      InputFileScope input(env, path);
      const int line = vamor_yylineno;
      vamor_yylineno = 0;
      parsed = ErrorMgr_protect(errmgr(env), [&] { ParserIdList_parse_from_file(ids, file, path); });
      vamor_yylineno = line;
    }
    std::fclose(file);
    if (!parsed) {
      ParserIdList_destroy(ids);
      ErrorMgr_exit(errmgr(env), 1);
    }
    NodeList_ptr listed = ParserIdList_get_id_list(ids);
    SymbTable* st = BaseEnc_get_symb_table(enc);
    for (ListIter_ptr it = NodeList_first_iter(listed); !NodeListIter_is_end(it); it = NodeListIter_next(it)) {
      node_ptr name = Compile_resolve_symbol_expr(st, NodeList_elem_at(listed, it), nullptr);
      if (name != nullptr && Set_is_member(vars, name)) result = Set_add_member(result, name);
    }
    ParserIdList_destroy(ids);
  } else {
    if (verbose_gt(env, 1)) Logger_log(logger(env), "Reading the trans variable ordering from the BDD encoder\n");
    /* A machine without a triple of its own for any variable conjoins
       TRUE for each, in whatever order (see FsmBuilder_create_bdd_fsm). */
    if (!SexpFsm_has_var_triples(fsm)) return result;
    DdManager* dd = BddEnc_get_dd_manager(enc);
    const int count = dd_get_var_count(dd);
    for (int level = 0; level < count; ++level) {
      const int index = dd_get_index_at_level(dd, level);
      if (!BddEnc_has_var_at_index(enc, index)) continue;
      node_ptr name = BddEnc_get_var_name_from_index(enc, index);
      if (name == nullptr || node_get_type(name) == NEXT) continue;
      if (BoolEnc_is_var_bit(name)) name = BoolEnc_get_scalar_var_from_bit(name);
      if (Set_is_member(vars, name)) result = Set_add_member(result, name);
    }
  }
  for (Set_Iterator_t it = Set_get_first(vars); !Set_iter_is_end(it); it = Set_iter_next(it))
    result = Set_add_member(result, Set_iter_get_member(it));
  return result;
}

// The BDDs already made into clusters (or dropped) during one clustering.
struct SeenBdds {
  DdManager* dd;
  hash_ptr table = new_assoc();
  ~SeenBdds() {
    assoc_foreach(table, bdd_free_assoc_key, dd);
    free_assoc(table);
  }
};

void clusterize(FsmBuilder_ptr self, BddEnc* enc, ClusterList_ptr clusters, SeenBdds& seen, node_ptr e,
                bool in_conjunction) {
  if (e == nullptr) return;
  VamorEnv* env = self->environment();
  vamor_yylineno = node_get_lineno(e);
  if (node_get_type(e) == AND) {
    clusterize(self, enc, clusters, seen, car(e), true);
    clusterize(self, enc, clusters, seen, cdr(e), true);
    if (!in_conjunction && ClusterList_length(clusters) == 0) {
      Cluster_ptr c = Cluster_create(seen.dd);
      bdd_handle t = bdd_true(seen.dd);
      Cluster_set_relation(c, t);
      bdd_free(seen.dd, t);
      ClusterList_append_cluster(clusters, c);
      if (verbose_gt(env, 2)) Logger_log(logger(env), "FsmBuilder: created cluster for expression: True\n");
    }
    return;
  }
  bdd_handle b = BddEnc_expr_to_bdd(enc, e, nullptr);
  if (find_assoc(seen.table, b) != nullptr) {
    bdd_free(seen.dd, b);
    return;
  }
  if (!(in_conjunction && bdd_is_true(seen.dd, b))) {
    Cluster_ptr c = Cluster_create(seen.dd);
    Cluster_set_relation(c, b);
    ClusterList_append_cluster(clusters, c);
    if (verbose_gt(env, 3)) {
      Logger_log(logger(env), "FsmBuilder: created cluster for expression");
      if (verbose_gt(env, 5)) Logger_nlog(logger(env), MasterPrinter_get_wff(env), ": %N", e);
      Logger_log(logger(env), "\n");
    }
  }
  insert_assoc(seen.table, b, reinterpret_cast<void*>(1));
}

ClusterList_ptr clusterize_expr(FsmBuilder_ptr self, BddEnc* enc, node_ptr expr) {
  DdManager* dd = static_cast<DdManager*>(VamorEnv_get_value(self->environment(), ENV_DD_MGR));
  ClusterList_ptr clusters = ClusterList_create(dd);
  SeenBdds seen{dd};
  const int line = vamor_yylineno;
  try {
    clusterize(self, enc, clusters, seen, expr, false);
  } catch (...) {
    ClusterList_destroy(clusters);  // an error report while encoding a conjunct
    throw;
  }
  vamor_yylineno = line;
  return clusters;
}

// Conjuncts met before (by node identity) become TRUE.
node_ptr remove_duplicate_conjuncts(FsmBuilder_ptr self, ExprMgr_ptr ex, node_ptr e) {
  if (e == nullptr || find_assoc(self->conjuncts, e) != nullptr) return ExprMgr_true(ex);
  node_ptr result = e;
  if (node_get_type(e) == AND)
    result = ExprMgr_and(ex, remove_duplicate_conjuncts(self, ex, car(e)), remove_duplicate_conjuncts(self, ex, cdr(e)));
  insert_assoc(self->conjuncts, e, reinterpret_cast<void*>(1));
  return result;
}

// Frees a BDD on every way out.
struct BddGuard {
  DdManager* dd;
  bdd_handle b;
  ~BddGuard() {
    if (b != nullptr) bdd_free(dd, b);
  }
};

}  // namespace

ClusterList* FsmBuilder_clusterize_expr(FsmBuilder_ptr self, BddEnc* enc, node_ptr expr) {
  ExprMgr_ptr ex = exprs(self->environment());
  clear_assoc(self->conjuncts);
  node_ptr unique = remove_duplicate_conjuncts(self, ex, expr);
  clear_assoc(self->conjuncts);
  return clusterize_expr(self, enc, unique);
}

BddFsm* FsmBuilder_create_bdd_fsm(FsmBuilder_ptr self, BddEnc* enc, SexpFsm_ptr sexp_fsm, int method) {
  VamorEnv* env = self->environment();
  DdManager* dd = BddEnc_get_dd_manager(enc);
  BddGuard state_cube{dd, BddEnc_get_state_vars_cube(enc)};
  BddGuard input_cube{dd, BddEnc_get_input_vars_cube(enc)};
  BddGuard next_cube{dd, BddEnc_get_next_state_vars_cube(enc)};
  fsm_check_finite_precision(SexpFsm_get_symb_table(sexp_fsm), SexpFsm_get_vars(sexp_fsm), "BDD");

  Set_t ordered = order_vars(self, enc, sexp_fsm);
  ExprMgr_ptr ex = exprs(env);
  node_ptr trans = SexpFsm_get_trans(sexp_fsm);
  for (Set_Iterator_t it = Set_get_first(ordered); !Set_iter_is_end(it); it = Set_iter_next(it))
    trans = ExprMgr_and_nil(ex, trans, SexpFsm_get_var_trans(sexp_fsm, Set_iter_get_member(it)));
  /* where no variable has a triple, what the conjunction of their TRUE parts
     gives: TRUE for an absent relation, the relation itself otherwise */
  if (Set_is_empty(ordered) && trans == nullptr && !Set_is_empty(SexpFsm_get_vars(sexp_fsm)))
    trans = ExprMgr_true(ex);
  Set_release(ordered);

  ClusterList_ptr clusters = clusterize_expr(self, enc, trans);
  ClusterOptions_ptr options = ClusterOptions_create(opts(env));
  BddTrans_ptr bdd_trans = BddTrans_create(dd, clusters, state_cube.b, input_cube.b, next_cube.b, method, options);
  ClusterList_destroy(clusters);
  ClusterOptions_destroy(options);

  JusticeList_ptr justice = JusticeList_create(dd);
  for (node_ptr l = SexpFsm_get_justice(sexp_fsm); l != nullptr; l = cdr(l)) {
    BddGuard p{dd, BddEnc_expr_to_bdd(enc, car(l), nullptr)};
    JusticeList_append_p(justice, p.b);
  }
  CompassionList_ptr compassion = CompassionList_create(dd);
  for (node_ptr l = SexpFsm_get_compassion(sexp_fsm); l != nullptr; l = cdr(l)) {
    BddGuard p{dd, BddEnc_expr_to_bdd(enc, car(car(l)), nullptr)};
    BddGuard q{dd, BddEnc_expr_to_bdd(enc, cdr(car(l)), nullptr)};
    CompassionList_append_p_q(compassion, p.b, q.b);
  }
  BddGuard init{dd, BddEnc_expr_to_bdd(enc, SexpFsm_get_init(sexp_fsm), nullptr)};
  BddGuard invar{dd, BddEnc_expr_to_bdd(enc, SexpFsm_get_invar(sexp_fsm), nullptr)};
  BddGuard input{dd, BddEnc_expr_to_bdd(enc, SexpFsm_get_input(sexp_fsm), nullptr)};
  return BddFsm_create(enc, init.b, invar.b, input.b, bdd_trans, justice, compassion);
}
