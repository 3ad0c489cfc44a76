// The state-machine builder: scalar and boolean expression machines of a
// variable set.
#include "core/fsm/FsmBuilder.h"

#include "core/compile/FlatHierarchy.h"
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

// Until the BDD machines are linked, asking for one is an error of the
// request, reported through the error manager.
BddFsm* FsmBuilder_create_bdd_fsm(FsmBuilder_ptr self, BddEnc*, SexpFsm_ptr, int) {
  ErrorMgr_report_error(errmgr(self->environment()), "BDD state machines are not available in this program\n");
}
