// The property rewriter: the monitors of a property over input or
// next-state variables, in a layer of their own, and the machines of the
// model extended by them.
#include "core/prop/PropRewriter.h"

#include <cstdio>
#include <string>

#include "core/compile/FlatHierarchy.h"
#include "core/compile/compileWrite.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/be/BeEnc.h"
#include "core/fsm/FsmBuilder.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/prop/propEngines.h"
#include "core/prop/propInt.h"
#include "core/utils/Pair.h"
#include "core/utils/array.h"
#include "core/utils/utils.h"
#include "core/wff/wffRewrite.h"

using namespace prop_int;

namespace {

// The symbol table of the property's machines: BDD, then BE, then scalar.
SymbTable* table_of(const Prop* prop) {
  // One of these three machines has to exist before a rewriter is created, since the constructor
  // calls this while setting up its members. A boolean machine alone does not count.
  if (Prop_get_bdd_fsm(prop) != nullptr || Prop_get_be_fsm(prop) != nullptr ||
      Prop_get_scalar_sexp_fsm(prop) != nullptr)
    return Prop_get_symb_table(prop);
  std::printf("At least one FSM built is assumed");
  UTILS_UNREACHABLE_IN(kPropSource, "prop_rewriter_init");
}

// Whether the rewriting changes the model: then its layer goes away with
// the rewriter.
bool layer_is_rewritten(const Prop_Rewriter* self) {
  return Prop_has_input_or_next_vars(self->st, self->prop) || self->kind == 1;
}

// Null when the property has no BE machine. Both the commit in rewrite and the removal in the
// destructor come through here, so they address the encoding of the same source property.
BeEnc* source_be_enc(const Prop_Rewriter* self) {
  BeFsm* be = Prop_get_be_fsm(self->prop);
  return be != nullptr ? BeFsm_get_be_encoding(be) : nullptr;
}

}  // namespace

Prop_Rewriter::Prop_Rewriter(Prop_ptr p, int m, int k, int kinds, BddEnc* e, SymbLayer* l)
    : prop(p), method(m), kind(k), st(table_of(p)), layer(l), enc(e), fsm_kinds(kinds) {}

// Prop_Rewriter_update_original_property has to come first, even when no rewriting took place; the
// `updated` flag is checked before anything is released.
Prop_Rewriter::~Prop_Rewriter() {
  if (!updated) {
    std::printf("Error: You have to call Prop_Rewriter_update_original_property before destroying the "
                "Property Rewriter");
    UTILS_UNREACHABLE_IN(kPropSource, "prop_rewriter_deinit");
  }
  if (layer != nullptr && layer_is_rewritten(this)) {
    const std::string name = SymbLayer_get_name(layer);
    BeEnc* be_enc = (fsm_kinds & PROP_REWRITER_BE_FSM) != 0 ? source_be_enc(this) : nullptr;
    // The reverse of the order in which rewrite commits the layer: BE, BDD, then the boolean
    // encoder under the BDD one. An encoder may lack the layer, for example when the rewriting
    // stopped before the commit, hence the test for each.
    BaseEnc* encoders[] = {be_enc, enc, enc != nullptr ? BoolEncClient_get_bool_enc(enc) : nullptr};
    for (BaseEnc* e : encoders)
      if (e != nullptr && BaseEnc_layer_occurs(e, name.c_str())) BaseEnc_remove_layer(e, name.c_str());
  }
  // The property returned by rewrite belongs to the rewriter, so callers must not use it after
  // this point.
  if (rewritten != nullptr) Prop_destroy(rewritten);
}

Prop_Rewriter_ptr Prop_Rewriter_create(Prop_ptr prop, int method, int kind, int fsm_kinds, BddEnc* enc) {
  return new Prop_Rewriter(prop, method, kind, fsm_kinds, enc, nullptr);
}

Prop_ptr Prop_Rewriter_rewrite(Prop_Rewriter_ptr self) { return self->rewrite(); }

// Returns a property the rewriter owns, either a plain copy or the rewritten one with its own
// machines. A further call destroys the result of the one before.
Prop_ptr Prop_Rewriter::rewrite() {
  VamorEnv* env = prop->environment();
  if (verbose_ge(env, 3)) {
    Logger_log(logger(env), "%s: ", "prop_rewriter_rewrite");
    Logger_nlog(logger(env), wff_printer(env), "Input property\n%N\n", Prop_get_expr(prop));
  }
  const Prop_Type type = Prop_get_type(prop);
  // Only invariants and LTL formulas are rewritten, and a nonzero `kind` forces it even without
  // input or next-state variables. A CTL property with kind 1 still takes the copy path below,
  // which creates no layer.
  const bool rewrite_it = (type == Prop_Invar || type == Prop_Ltl) &&
                          (Prop_has_input_or_next_vars(st, prop) || kind != 0);
  if (!rewrite_it) {
    Prop_ptr copy = Prop_copy(prop);
    // An index is a position in the database; -1 marks a property that is not stored there.
    Prop_set_index(copy, -1);
    if (rewritten != nullptr) Prop_destroy(rewritten);
    rewritten = copy;
    return copy;
  }
  // The layer is made on first need, and its class is chosen here from `model_class`; changing
  // that flag later has no effect on an existing layer.
  if (layer == nullptr) {
    layer = SymbTable_create_layer(st, nullptr, INSERT_LOW);
    SymbTable_add_layer_to_class(st, SymbLayer_get_name(layer), model_class ? "Model Class" : "Artifacts Class");
  }
  FlatHierarchy* fh = FlatHierarchy_create(st);
  // Releases the hierarchy on every way out. It has to outlive the machines' construction and the
  // copy of `vars` further down, as both draw on it.
  struct Free {
    FlatHierarchy* fh;
    ~Free() { FlatHierarchy_destroy(fh); }
  } free_fh{fh};
  // The rewriting receives the layer and the empty hierarchy for its monitors and returns a pair:
  // the new formula and its specification kind.
  Pair* pair = Wff_Rewrite_rewrite_formula_generic(env, method, kind, layer, fh, Prop_get_expr_core(prop),
                                                   static_cast<short>(PropType_to_node_type(type)), init_monitor,
                                                   negate);
  node_ptr expr = static_cast<node_ptr>(Pair_get_first(pair));
  // The kind is an integer stored in a pointer. It may differ from the source's: an LTL property
  // whose pair carries INVARSPEC becomes an invariant, and any other value gives an LTL property.
  const int spec_kind = static_cast<int>(reinterpret_cast<intptr_t>(Pair_get_second(pair)));
  Pair_destroy(pair);
  Prop_ptr result = Prop_create_from_expr(env, expr, spec_kind == INVARSPEC ? Prop_Invar : Prop_Ltl);
  Prop_set_index(result, -1);

  const char* layer_name = SymbLayer_get_name(layer);
  // The monitors' variables need an encoding before any machine over them is built, so the commits
  // precede all the construction below. The boolean and BDD encoders are used here whatever
  // `fsm_kinds` asks for.
  BaseEnc_commit_layer(BoolEncClient_get_bool_enc(enc), layer_name);
  BaseEnc_commit_layer(enc, layer_name);
  BeEnc* be_enc = (fsm_kinds & PROP_REWRITER_BE_FSM) != 0 ? source_be_enc(this) : nullptr;
  if (be_enc != nullptr) BaseEnc_commit_layer(be_enc, layer_name);

  Set_t vars = FlatHierarchy_get_vars(fh);
  SexpFsm* source = Prop_get_scalar_sexp_fsm(prop);
  auto* builder = static_cast<FsmBuilder_ptr>(VamorEnv_get_value(env, ENV_FSM_BUILDER));
  SexpFsm* scalar = nullptr;
  BoolSexpFsm* boolean = nullptr;
  BddFsm* bdd = nullptr;
  BeFsm* be = nullptr;
  // The product of the monitors' machine with the source property's scalar
  // machine (conjoined once).
  auto product = [&]() {
    // Each call builds a new machine from the monitors and conjoins the source into it; the caller
    // destroys it.
    SexpFsm* s = SexpFsm_create(fh, vars);
    if (source != nullptr) SexpFsm_apply_synchronous_product(s, source);
    return s;
  };
  // The boolean and BDD machines are both built from the scalar one, so asking for either also
  // gives the result a scalar machine.
  if ((fsm_kinds & (PROP_REWRITER_SCALAR_FSM | PROP_REWRITER_BOOL_FSM | PROP_REWRITER_BDD_FSM)) != 0)
    scalar = product();
  if ((fsm_kinds & PROP_REWRITER_BOOL_FSM) != 0) boolean = BoolSexpFsm_create_from_scalar_fsm(scalar, enc, layer);
  if ((fsm_kinds & PROP_REWRITER_BDD_FSM) != 0)
    bdd = FsmBuilder_create_bdd_fsm(builder, enc, scalar, get_partition_method(opts(env)));
  if ((fsm_kinds & PROP_REWRITER_BE_FSM) != 0) {
    // A boolean machine built above already contains the source, so the BE machine follows from it
    // directly. Otherwise the BE machine starts from the monitors alone and is then multiplied
    // with the source's BE machine.
    if (boolean != nullptr) {
      be = BeFsm_create_from_sexp_fsm(be_enc, boolean);
    } else {
      BoolSexpFsm* monitors = FsmBuilder_create_boolean_sexp_fsm(builder, fh, vars, enc, layer);
      be = BeFsm_create_from_sexp_fsm(be_enc, monitors);
      BeFsm_apply_synchronous_product(be, Prop_get_be_fsm(prop));
      // The result gets a boolean machine even when only the BE one was asked for. In that case
      // its scalar machine stays null, as the product made here is temporary.
      if (source != nullptr) {
        SexpFsm* s = product();
        boolean = BoolSexpFsm_create_from_scalar_fsm(s, enc, layer);
        SexpFsm_destroy(s);
        BoolSexpFsm_destroy(monitors);
      } else {
        /* Without a scalar machine (a cone of influence built for BMC
           only) the source's boolean machine joins the monitors': the
           engines take the justice constraints and the variables that tell
           states apart from the boolean machine. */
        if (BoolSexpFsm* source_bool = Prop_get_bool_sexp_fsm(prop))
          SexpFsm_apply_synchronous_product(monitors, source_bool);
        // `boolean` takes over the monitors' machine, which is released with the others below and
        // not here.
        boolean = monitors;
      }
    }
  }
  // The property keeps copies; the rewriter's own machines go.
  Prop_set_fsms(result, scalar, boolean, bdd, be);
  if (be != nullptr) BeFsm_destroy(be);
  if (bdd != nullptr) BddFsm_destroy(bdd);
  if (boolean != nullptr) BoolSexpFsm_destroy(boolean);
  if (scalar != nullptr) SexpFsm_destroy(scalar);

  // A cone is set only when the source has one; a null `vars` then counts as the empty set.
  if (!Set_is_empty(Prop_get_cone(prop))) Prop_set_cone(result, vars == nullptr ? Set_make_empty() : Set_copy(vars));
  if (verbose_ge(env, 3)) {
    Logger_log(logger(env), "%s: ", "prop_rewriter_rewrite");
    Logger_nlog(logger(env), wff_printer(env), "Output property\n%N\n", expr);
  }
  // The dump needs a scalar machine, so a rewriting for BE alone writes none at any verbosity.
  if (Prop_get_scalar_sexp_fsm(result) != nullptr && verbose_ge(env, 5)) {
    array_t* names = array_alloc(const char*, 1);
    array_insert_last(const char*, names, layer_name);
    Compile_write_flat_model_no_dag(env, Logger_get_stream(logger(env)), st, names, "MODULE main",
                                    SexpFsm_get_hierarchy(Prop_get_scalar_sexp_fsm(result)), true);
    array_free(names);
  }
  // The earlier result goes only once the new one is complete, so a failure on the way leaves it
  // in place.
  if (rewritten != nullptr) Prop_destroy(rewritten);
  rewritten = result;
  return result;
}

Prop_ptr Prop_Rewriter_get_original_property(const Prop_Rewriter* self) { return self->prop; }

// To be called after the rewritten property has been checked and before the rewriter is destroyed:
// it carries the trace and the status back, and sets the flag the destructor requires.
void Prop_Rewriter_update_original_property(Prop_Rewriter_ptr self) {
  /* no rewritten property when the rewriting itself failed: nothing to copy */
  if (self->rewritten != nullptr) {
    Prop_set_trace(self->prop, Prop_get_trace(self->rewritten));
    Prop_set_status(self->prop, Prop_get_status(self->rewritten));
  }
  self->updated = true;
}

void Prop_Rewriter_destroy(Prop_Rewriter_ptr self) {
  SymbTable* st = self->st;
  // The table, the layer name and the decision are taken before the delete, since all three come
  // from the object.
  const std::string name = self->layer != nullptr ? SymbLayer_get_name(self->layer) : "";
  const bool remove = self->layer != nullptr && layer_is_rewritten(self);
  delete self;
  if (remove) {
    // The layer leaves the symbol table only now, after the destructor has taken it out of the
    // encoders.
    SymbLayer* layer = SymbTable_get_layer(st, name.c_str());
    if (layer != nullptr) SymbTable_remove_layer(st, layer);
  }
}

void Prop_Rewriter_set_model_class_layer(Prop_Rewriter_ptr self) { self->model_class = true; }
void Prop_Rewriter_unset_model_class_layer(Prop_Rewriter_ptr self) { self->model_class = false; }
// This flag and the negate flag are read at each rewriting, so they have to be set before the
// rewrite call they are meant for.
void Prop_Rewriter_set_init_monitor(Prop_Rewriter_ptr self) { self->init_monitor = true; }
void Prop_Rewriter_unset_init_monitor(Prop_Rewriter_ptr self) { self->init_monitor = false; }
void Prop_Rewriter_set_negate_invariant(Prop_Rewriter_ptr self) { self->negate = true; }
void Prop_Rewriter_unset_negate_invariant(Prop_Rewriter_ptr self) { self->negate = false; }
