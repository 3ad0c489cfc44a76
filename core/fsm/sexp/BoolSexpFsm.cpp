// The boolean expression state machine: the scalar machine's constraints
// with every scalar and word variable replaced by its bits.
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compileBool.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/fsm/sexp/fsmBool.h"
#include "core/fsm/sexp/fsmInt.h"
#include "core/node/NodePkg.h"

using namespace fsm_int;

namespace {

// Restores "verbose_level" on every way out: the booleanisation runs
// silent, and an error during it must not leave the level at 0.
class QuietScope {
 public:
  // saved_ takes the old level in the initialiser list, before the body sets 0; the other way
  // round the destructor would restore 0.
  explicit QuietScope(OptsHandler_ptr o) : opts_(o), saved_(get_verbose_level(o)) { set_verbose_level(o, 0); }
  ~QuietScope() { set_verbose_level(opts_, saved_); }
  QuietScope(const QuietScope&) = delete;
  QuietScope& operator=(const QuietScope&) = delete;

 private:
  OptsHandler_ptr opts_;
  int saved_;
};

// Top-level conjunctions are taken apart and each conjunct is converted on its own: a & (b & c)
// leads to three conversions, whose results are conjoined again. A null expression stays null.
node_ptr booleanize(BddEnc* enc, SymbLayer* layer, ExprMgr_ptr ex, node_ptr e) {
  if (e == nullptr) return nullptr;
  if (node_get_type(e) == AND)
    return ExprMgr_and(ex, booleanize(enc, layer, ex, car(e)), booleanize(enc, layer, ex, cdr(e)));
  return Compile_expr2bexpr_in_layer(enc, layer, e);
}

// Lists of justice or compassion constraints: each element (or each side of
// a compassion pair) booleanised.
node_ptr booleanize_list(NodeMgr_ptr nm, BddEnc* enc, SymbLayer* layer, ExprMgr_ptr ex, node_ptr list,
                         bool pairs) {
  if (list == nullptr) return nullptr;
  // The tail is converted before the head, and the head is then put in front, so the result keeps
  // the order of list. The recursion goes as deep as the list is long.
  node_ptr rest = booleanize_list(nm, enc, layer, ex, cdr(list), pairs);
  node_ptr e = car(list);
  node_ptr b = pairs ? NodeMgr_cons(nm, booleanize(enc, layer, ex, car(e)), booleanize(enc, layer, ex, cdr(e)))
                     : booleanize(enc, layer, ex, e);
  return NodeMgr_cons(nm, b, rest);
}

}  // namespace

void fsm_check_finite_precision(SymbTable* st, Set_t vars, const char* what) {
  for (Set_Iterator_t it = Set_get_first(vars); !Set_iter_is_end(it); it = Set_iter_next(it)) {
    SymbType_ptr t = SymbTable_get_var_type(st, Set_iter_get_member(it));
    // A variable for which the table gives no type passes the check.
    if (t != nullptr && SymbType_is_infinite_precision(t))
      ErrorMgr_report_error(errmgr(SymbTable_get_environment(st)),
                            "Impossible to build a %s FSM with infinite precision variables", what);
  }
}

BoolSexpFsm::BoolSexpFsm(FlatHierarchy* fh, Set_t variables, BddEnc* e, SymbLayer* layer)
    : enc(e), det_layer(layer) {
  SymbTable* table = FlatHierarchy_get_symb_table(fh);
  VamorEnv* env = FlatHierarchy_get_env(fh);
  // Checked before build, so that a refused machine has allocated nothing: its family is still
  // null and the base destructor returns at once.
  fsm_check_finite_precision(table, variables, "boolean");
  // Builds the scalar form first, on this machine's own copy of fh. The steps below then overwrite
  // INIT, INVAR, TRANS and both fairness lists of that copy with their boolean form, while the
  // triples per variable stay as build made them.
  build(fh, variables);
  is_boolean = true;

  QuietScope quiet(opts(env));
  ExprMgr_ptr ex = exprs(env);
  NodeMgr_ptr nm = NodeMgr_get(env);
  BoolEnc* bool_enc = BoolEncClient_get_bool_enc(enc);
  node_ptr state_mask = ExprMgr_true(ex);
  node_ptr input_mask = ExprMgr_true(ex);
  for (Set_Iterator_t it = Set_get_first(vars); !Set_iter_is_end(it); it = Set_iter_next(it)) {
    node_ptr v = Set_iter_get_member(it);
    // Masks of state variables are gathered for INVAR and masks of input variables for TRANS,
    // since an invariant speaks of states and inputs belong to transitions. A variable that is
    // neither adds to neither mask, and with no variables both masks stay TRUE.
    if (SymbTable_is_symbol_state_var(st, v))
      state_mask = ExprMgr_and(ex, state_mask, BoolEnc_get_var_mask(bool_enc, v));
    else if (SymbTable_is_symbol_input_var(st, v))
      input_mask = ExprMgr_and(ex, input_mask, BoolEnc_get_var_mask(bool_enc, v));
  }
  FlatHierarchy_set_init(hierarchy, booleanize(enc, det_layer, ex, FlatHierarchy_get_init(hierarchy)));
  // The mask is conjoined after the conversion, as it comes from the boolean encoder and must not
  // be converted itself.
  FlatHierarchy_set_invar(hierarchy,
                          ExprMgr_and(ex, state_mask, booleanize(enc, det_layer, ex, FlatHierarchy_get_invar(hierarchy))));
  FlatHierarchy_set_trans(hierarchy,
                          ExprMgr_and(ex, input_mask, booleanize(enc, det_layer, ex, FlatHierarchy_get_trans(hierarchy))));
  FlatHierarchy_set_justice(hierarchy,
                            booleanize_list(nm, enc, det_layer, ex, FlatHierarchy_get_justice(hierarchy), false));
  FlatHierarchy_set_compassion(
      hierarchy, booleanize_list(nm, enc, det_layer, ex, FlatHierarchy_get_compassion(hierarchy), true));
}

Object* BoolSexpFsm::copy() const { return new BoolSexpFsm(*this); }

BoolSexpFsm_ptr BoolSexpFsm_create(FlatHierarchy* hierarchy, Set_t vars, BddEnc* enc, SymbLayer* det_layer) {
  return new BoolSexpFsm(hierarchy, vars, enc, det_layer);
}

BoolSexpFsm_ptr BoolSexpFsm_create_from_scalar_fsm(const SexpFsm* fsm, BddEnc* enc, SymbLayer* det_layer) {
  // A machine that is boolean already is copied, and enc and det_layer are not used. The cast
  // holds because is_boolean is set in the BoolSexpFsm constructor and the virtual copy() then
  // yields that type again.
  if (SexpFsm_is_boolean(fsm)) return static_cast<BoolSexpFsm_ptr>(SexpFsm_copy(fsm));
  // The new machine keeps no pointer to fsm's sets or hierarchy, as build copies both; fsm can be
  // destroyed independently.
  return BoolSexpFsm_create(SexpFsm_get_hierarchy(fsm), SexpFsm_get_vars(fsm), enc, det_layer);
}

BoolSexpFsm_ptr BoolSexpFsm_copy(const BoolSexpFsm* self) { return static_cast<BoolSexpFsm_ptr>(self->copy()); }
void BoolSexpFsm_destroy(BoolSexpFsm_ptr self) { delete self; }
BoolEnc* BoolSexpFsm_get_bool_enc(const BoolSexpFsm* self) { return BoolEncClient_get_bool_enc(self->enc); }
