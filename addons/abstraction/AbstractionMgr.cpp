// The abstraction manager: the abstract environment it creates and owns,
// the predicate and mirror maps, the model layers of the abstract symbol
// table and the abstract machines of a build.
#include "addons/abstraction/AbstractionMgr.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "addons/abstraction/abstraction.h"
#include "addons/abstraction/utils/AbstractionUtils.h"
#include "addons/abstraction/utils/e2e.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "core/cinit/cinit.h"
#include "core/cinit/opt.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/dd/dd.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/be/BeEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/enc/enc.h"
#include "core/fsm/FsmBuilder.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/NodePkg.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/prop/PropDb.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/assoc.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

namespace {

// Maintains one predicate abstraction and builds machines from it. Each added predicate or mirror
// gets a counterpart in the open layer of a private abstract environment, and a pair of two-way
// maps links the concrete and abstract sides. A build commits that layer to the encoders, runs the
// abstraction engine and stores the chosen machines in the abstract environment. It leaves no
// layer open, so AbstractionMgr_new_layer must run before further variables can be declared. The
// expression cache depends on both maps and is dropped when either one grows.
constexpr const char* kSource = "addons/abstraction/AbstractionMgr";
/* Placement of new model layers: after the existing ones. */
constexpr uint32_t kDefaultPosition = 3;

VamorEnv* abstract_of(const AbstractionMgr* m);
// Goes through abstract_of, so merely asking for this table can create the abstract environment
// and its first layer.
SymbTable* abstract_st(const AbstractionMgr* m) { return SymbTable_from_env(abstract_of(m)); }
SymbTable* concrete_st(const AbstractionMgr* m) { return SymbTable_from_env(m->concrete_env); }

/* What the abstract environment shares with the concrete one; removed
   before the abstract environment's own packages quit. */
const char* const kShared[] = {ENV_ERROR_MANAGER, ENV_STREAM_MANAGER, ENV_LOGGER};

void init_abstract_env(VamorEnv* concrete, VamorEnv* abs) {
  UStringMgr_Pkg_init(abs);
  // These entries point to the concrete environment's own managers, so both environments report
  // errors and write output through the same objects.
  for (const char* key : {ENV_ERROR_MANAGER, ENV_STREAM_MANAGER})
    VamorEnv_set_value(abs, key, VamorEnv_get_value(concrete, key));
  Opt_Pkg_init(abs);
  cinit_node_packages_init(abs);
  Prop_Pkg_init(abs);
  ExprMgr_Pkg_init(abs);
  VamorEnv_set_value(abs, ENV_LOGGER, VamorEnv_get_value(concrete, ENV_LOGGER));
  Compile_Pkg_init(abs);
  Fsm_Pkg_init(abs);
  Dd_package_init(abs);
  Dd_init(abs);
  Trace_Pkg_init(abs);
  Enc_init_bool_encoding(abs);
  Enc_init_be_encoding(abs);
  auto* opts = static_cast<OptsHandler*>(VamorEnv_get_value(abs, ENV_OPTS_HANDLER));
  // No layer exists yet when the BDD encoder is made, since variables arrive later, one layer per
  // build. The heuristic is therefore switched off before that encoder is initialised.
  OptsHandler_set_option_value(opts, "bdd_static_order_heuristics", "none");
  Enc_init_bdd_encoding(abs, get_input_order_file(opts));
  DrevEnc_init_global_encoding(abs);
}

void quit_abstract_env(VamorEnv* abs) {
  // Encoders and decision diagrams are torn down before the symbol table and expression packages
  // they were set up on.
  DrevEnc_quit_global_encoding(abs);
  Trace_Pkg_quit(abs);
  Prop_Pkg_quit(abs);
  Dd_quit(abs);
  Fsm_Pkg_quit(abs);
  Enc_quit_encodings(abs);
  Compile_Pkg_quit(abs);
  ExprMgr_Pkg_quit(abs);
  Dd_package_quit(abs);
  cinit_node_packages_quit(abs);
  Opt_Pkg_quit(abs);
  // The borrowed services stay reachable while the packages above quit. They are then only
  // unhooked, not destroyed, because the concrete environment goes on using them.
  for (const char* key : kShared)
    if (VamorEnv_has_value(abs, key)) VamorEnv_remove_value(abs, key);
  UStringMgr_Pkg_quit(abs);
}

void open_layer(AbstractionMgr* m) {
  char name[32];
  // Two digits is a minimum width: the names run model00, model01 and so on, and the hundred and
  // first is model100. The count only grows, so a name is not reused within one manager.
  std::snprintf(name, sizeof name, "model%02u", m->layer_count);
  SymbTable* st = abstract_st(m);
  m->layer = SymbTable_create_layer(st, name, kDefaultPosition);
  // The first layer creates the class; later layers only join it.
  if (!SymbTable_layer_class_exists(st, ABSTRACTION_MODEL_CLASS))
    SymbTable_create_layer_class(st, ABSTRACTION_MODEL_CLASS);
  SymbTable_add_layer_to_class(st, name, ABSTRACTION_MODEL_CLASS);
  SymbTable_set_default_layers_class_name(st, ABSTRACTION_MODEL_CLASS);
  ++m->layer_count;
  m->built = false;
}

/* The abstract environment is made on first use, with its first model
   layer: most environments never abstract, and each abstract environment
   carries a decision-diagram manager and encoders of its own. */
VamorEnv* abstract_of(const AbstractionMgr* cm) {
  // Read-only accessors take a const manager but may still trigger the lazy creation, hence the
  // cast.
  auto* m = const_cast<AbstractionMgr*>(cm);
  if (m->abstract_env == nullptr) {
    // The pointer is stored before open_layer runs, because open_layer asks abstract_of for the
    // symbol table again. With the field still null, that would recurse without end.
    m->abstract_env = VamorEnv_create();
    init_abstract_env(m->concrete_env, m->abstract_env);
    open_layer(m);
  }
  return m->abstract_env;
}

// A null cache stands for an empty one; AbstractionMgr_overapprox_expr makes a new table when it
// next has a result to keep.
void drop_cache(AbstractionMgr* m) {
  if (m->expr_cache != nullptr) free_assoc(m->expr_cache);
  m->expr_cache = nullptr;
}

std::string print_concrete(VamorEnv* env, node_ptr n) {
  char* text = MasterPrinter_sprint_node(MasterPrinter_get_wff(env), n);
  // The printer hands over a heap string, which is copied and then released with free.
  std::string s = text;
  std::free(text);
  return s;
}

void add_pred(AbstractionMgr* m, node_ptr pred, const char* given_name, bool input) {
  std::string name;
  if (given_name != nullptr) {
    name = given_name;
  } else {
    // The name is drawn from the concrete table because the BDD engine later declares this
    // variable there too, where it must not clash with a symbol of the model.
    node_ptr fresh = SymbTable_get_fresh_symbol(concrete_st(m), "p_");
    name = print_concrete(m->concrete_env, fresh);
  }
  // This must come before m->layer is read: on a manager's first use, abstract_st creates the
  // environment and opens the layer.
  node_ptr var = Abstraction_name_to_var(abstract_st(m), name.c_str());
  SymbType* boolean = SymbType_create(abstract_of(m), SYMB_TYPE_BOOLEAN, nullptr);
  if (input) SymbLayer_declare_input_var(m->layer, var, boolean);
  else SymbLayer_declare_state_var(m->layer, var, boolean);
  BiMap_put(m->predicates, pred, var);
  // Cached abstractions were computed without this predicate and could now be expressed more
  // precisely.
  drop_cache(m);
}

void store(VamorEnv* env, const char* key, void* value) {
  // The old value is only taken out, not destroyed. The build avoids losing a machine this way by
  // calling AbstractionMgr_clear_fsms first.
  if (VamorEnv_has_value(env, key)) VamorEnv_remove_value(env, key);
  VamorEnv_set_value(env, key, value);
}

/* Every variable of the "Model Class" layers of the abstract table. */
void add_model_vars(AbstractionMgr* m, FlatHierarchy* fh) {
  SymbTable* st = abstract_st(m);
  array_t* layers = SymbTable_get_class_layer_names(st, ABSTRACTION_MODEL_CLASS);
  // Layers of earlier rounds are visited as well as the newest, since the machine ranges over all
  // abstract variables declared so far.
  for (int i = 0; layers != nullptr && i < array_n(layers); ++i) {
    SymbLayer* layer = SymbTable_get_layer(st, array_fetch(char*, layers, i));
    SymbLayerIter it;
    for (SymbLayer_gen_iter(layer, &it, KIND_MASK_VARS); !SymbLayer_iter_is_end(layer, &it);
         SymbLayer_iter_next(layer, &it))
      FlatHierarchy_add_var(fh, SymbLayer_iter_get_symbol(layer, &it));
  }
}

// Consumes the caller's reference to b, so a getter's result can be passed in directly.
node_ptr bdd_expr(BddEnc* enc, bdd_handle b) {
  node_ptr e = BddEnc_bdd_to_expr(enc, b);
  bdd_free(BddEnc_get_dd_manager(enc), b);
  return e;
}

}  // namespace

AbstractionMgr* AbstractionMgr_create(VamorEnv* env) {
  auto* m = new AbstractionMgr;
  m->concrete_env = env;
  // Only the maps are made here; the abstract environment waits for its first use.
  m->predicates = BiMap_create();
  m->mirrors = BiMap_create();
  return m;
}

void AbstractionMgr_destroy(AbstractionMgr* self) {
  if (self == nullptr) return;
  // The machines must go while the abstract environment and its decision-diagram manager are still
  // alive.
  if (self->built) AbstractionMgr_clear_fsms(self);
  drop_cache(self);
  BiMap_destroy(self->mirrors);
  BiMap_destroy(self->predicates);
  if (self->abstract_env != nullptr) {
    quit_abstract_env(self->abstract_env);
    VamorEnv_destroy(self->abstract_env);
  }
  delete self;
}

AbstractionMgr* AbstractionMgr_copy(const AbstractionMgr* self) {
  // The copy gets its own abstract environment and starts out unbuilt. Replaying the lists from
  // front to back keeps the insertion order.
  AbstractionMgr* copy = AbstractionMgr_create(self->concrete_env);
  NodeList_ptr preds = AbstractionMgr_get_predicates(self);
  for (ListIter_ptr i = NodeList_first_iter(preds); !NodeListIter_is_end(i); i = NodeListIter_next(i))
    AbstractionMgr_add_predicate(copy, NodeList_elem_at(preds, i));
  NodeList_ptr mirrors = AbstractionMgr_get_mirrors(self);
  for (ListIter_ptr i = NodeList_first_iter(mirrors); !NodeListIter_is_end(i); i = NodeListIter_next(i))
    AbstractionMgr_add_mirror(copy, NodeList_elem_at(mirrors, i));
  return copy;
}

void AbstractionMgr_add_predicate(AbstractionMgr* self, node_ptr pred) { add_pred(self, pred, nullptr, false); }
void AbstractionMgr_add_input_predicate(AbstractionMgr* self, node_ptr pred) { add_pred(self, pred, nullptr, true); }
void AbstractionMgr_add_named_predicate(AbstractionMgr* self, node_ptr pred, const char* name) {
  add_pred(self, pred, name, false);
}
void AbstractionMgr_add_named_input_predicate(AbstractionMgr* self, node_ptr pred, const char* name) {
  add_pred(self, pred, name, true);
}

void AbstractionMgr_add_mirror(AbstractionMgr* self, node_ptr mirror) {
  SymbTable* cst = concrete_st(self);
  SymbTable* ast = abstract_st(self);
  const bool is_bit = node_get_type(mirror) == BIT;
  // For a bit, the whole scalar variable is declared on the abstract side, not just that bit.
  node_ptr var = is_bit ? BoolEnc_get_scalar_var_from_bit(mirror) : mirror;
  VamorEnv* abs = abstract_of(self);
  node_ptr avar = e2e_port_expr(self->concrete_env, abs, var);
  // Several bits can share one variable. Mirroring bit 0 and then bit 1 of the same variable
  // declares it once; the second call only adds a map entry.
  if (!SymbTable_is_symbol_declared(ast, avar)) {
    SymbType* type = is_bit ? e2e_port_type(self->concrete_env, abs, SymbTable_get_var_type(cst, var))
                            : SymbType_create(abs, SYMB_TYPE_BOOLEAN, nullptr);
    // a bit has no kind of its own: it is its variable's
    if (SymbTable_is_symbol_frozen_var(cst, var)) SymbLayer_declare_frozen_var(self->layer, avar, type);
    else if (SymbTable_is_symbol_state_var(cst, var)) SymbLayer_declare_state_var(self->layer, avar, type);
    else if (SymbTable_is_symbol_input_var(cst, var)) SymbLayer_declare_input_var(self->layer, avar, type);
    else Utils_reached_invalid_code(kSource, __LINE__, "AbstractionMgr_add_mirror");
  }
  node_ptr image = avar;
  if (is_bit) {
    auto* abool = static_cast<BoolEnc*>(VamorEnv_get_value(abs, ENV_BOOL_ENCODER));
    // Bit i of the concrete variable maps to bit i of its abstract twin, which works because the
    // type was ported unchanged.
    image = BoolEnc_bit_of_var(abool, avar, BoolEnc_get_index_from_bit(mirror));
  }
  BiMap_put(self->mirrors, mirror, image);
  drop_cache(self);
}

NodeList_ptr AbstractionMgr_get_predicates(const AbstractionMgr* self) { return BiMap_get_domain(self->predicates); }
NodeList_ptr AbstractionMgr_get_mirrors(const AbstractionMgr* self) { return BiMap_get_domain(self->mirrors); }
bool AbstractionMgr_is_predicate(const AbstractionMgr* self, node_ptr expr) {
  return BiMap_domain_contains(self->predicates, expr);
}
bool AbstractionMgr_is_mirror(const AbstractionMgr* self, node_ptr node) {
  return BiMap_codomain_contains(self->mirrors, node) || BiMap_domain_contains(self->mirrors, node);
}
node_ptr AbstractionMgr_get_abstract_var(const AbstractionMgr* self, node_ptr x) {
  // Predicates win: an expression that is both a predicate and a mirror yields its predicate
  // variable.
  if (BiMap_domain_contains(self->predicates, x)) return BiMap_get(self->predicates, x);
  return BiMap_get(self->mirrors, x);
}
node_ptr AbstractionMgr_get_predicate_of_var(const AbstractionMgr* self, node_ptr var) {
  return BiMap_inverse_get(self->predicates, var);
}
VamorEnv* AbstractionMgr_get_abstract_env(const AbstractionMgr* self) { return abstract_of(self); }
VamorEnv* AbstractionMgr_get_concrete_env(const AbstractionMgr* self) { return self->concrete_env; }
bool AbstractionMgr_is_built(const AbstractionMgr* self) { return self->built; }
int AbstractionMgr_get_input_kind(const AbstractionMgr* self) { return self->input_kind; }
void AbstractionMgr_set_input_kind(AbstractionMgr* self, int kind) { self->input_kind = kind; }
int AbstractionMgr_get_outputs(const AbstractionMgr* self) { return self->outputs; }
void AbstractionMgr_set_outputs(AbstractionMgr* self, int outputs) { self->outputs = outputs; }

int AbstractionMgr_new_layer(AbstractionMgr* self) {
  // Called for its side effect. On a fresh manager it opens model00, so the open_layer call below
  // then moves on to model01.
  abstract_of(self);
  if (self->built) AbstractionMgr_clear_fsms(self);
  open_layer(self);
  return 0;
}

int AbstractionMgr_make_from_fsm(AbstractionMgr* self, SexpFsm* sexp_fsm, BddFsm* bdd_fsm, AbstractionOpts opts) {
  VamorEnv* abs = abstract_of(self);
  if (self->built) AbstractionMgr_clear_fsms(self);
  // A null layer means the variables are already committed, so building again without new
  // predicates goes straight to the abstraction.
  if (self->layer != nullptr) {
    const char* name = SymbLayer_get_name(self->layer);
    // The Boolean encoder comes first because the BE and BDD encoders work on the bits it defines.
    for (const char* key : {ENV_BOOL_ENCODER, ENV_BE_ENCODER, ENV_BDD_ENCODER})
      BaseEnc_commit_layer(static_cast<BaseEnc*>(VamorEnv_get_value(abs, key)), name);
    BaseEnc_commit_layer(DrevEnc_get_global_encoding(abs), name);
    TraceMgr_register_layer(static_cast<TraceMgr*>(VamorEnv_get_value(abs, ENV_TRACE_MGR)), name);
    // Marks the layer as committed, which keeps a second build from committing it twice.
    self->layer = nullptr;
  }
  NodeList_ptr mirrors = AbstractionMgr_get_mirrors(self);
  BddFsm* result = nullptr;
  // Whichever input is chosen, the result is a BDD machine, and the other outputs are derived from
  // it. Only the concrete machine that matches input_kind is read, so the other may be null.
  switch (self->input_kind) {
    case ABSTRACTION_INPUT_BDD:
      result = Abstraction_overapprox_bddfsm_from_bddfsm(self->concrete_env, abs, self->predicates, mirrors, bdd_fsm,
                                                         opts);
      break;
    case ABSTRACTION_INPUT_SEXP:
      result = Abstraction_overapprox_bddfsm_from_sexpfsm(self->concrete_env, abs, self->predicates, mirrors,
                                                          sexp_fsm, opts);
      break;
    default:
      Utils_reached_invalid_code(kSource, __LINE__, "AbstractionMgr_make_from_fsm");
  }
  if ((self->outputs & ABSTRACTION_OUTPUT_BDD) != 0) store(abs, ENV_BDD_FSM, result);
  // Both symbolic machines start from one flat hierarchy, so it is made once if either is wanted.
  if ((self->outputs & (ABSTRACTION_OUTPUT_SEXP | ABSTRACTION_OUTPUT_BOOLSEXP)) != 0) {
    auto* enc = static_cast<BddEnc*>(VamorEnv_get_value(abs, ENV_BDD_ENCODER));
    // The flattener's module table is not needed: the hierarchy is made
    // of the abstract machine's expressions, not of a parsed model (whose
    // parse tree is the concrete environment's).
    FlatHierarchy* fh = FlatHierarchy_create(SymbTable_from_env(abs));
    add_model_vars(self, fh);
    // Each BDD of the abstract machine is turned back into an expression, and bdd_expr releases
    // the reference that the getter returned.
    FlatHierarchy_set_init(fh, bdd_expr(enc, BddFsm_get_init(result)));
    FlatHierarchy_set_invar(fh, bdd_expr(enc, BddFsm_get_state_constraints(result)));
    FlatHierarchy_set_input(fh, bdd_expr(enc, BddFsm_get_input_constraints(result)));
    FlatHierarchy_set_trans(fh, bdd_expr(enc, BddFsm_get_monolithic_trans(result)));
    if ((self->outputs & ABSTRACTION_OUTPUT_SEXP) != 0)
      store(abs, ENV_SEXP_FSM, SexpFsm_create(fh, FlatHierarchy_get_vars(fh)));
    if ((self->outputs & ABSTRACTION_OUTPUT_BOOLSEXP) != 0) {
      SymbLayer* det = SymbTable_create_layer(SymbTable_from_env(abs), nullptr, kDefaultPosition);
      store(abs, ENV_BOOL_FSM, BoolSexpFsm_create(fh, FlatHierarchy_get_vars(fh), enc, det));
    }
    // Kept in the environment so that AbstractionMgr_clear_fsms can find and destroy it later.
    store(abs, ENV_FLAT_HIERARCHY, fh);
  }
  // Without the BDD output nobody else holds the machine. It is destroyed only now because the
  // hierarchy above was read from it.
  if ((self->outputs & ABSTRACTION_OUTPUT_BDD) == 0) BddFsm_destroy(result);
  self->built = true;
  return 0;
}

int AbstractionMgr_make(AbstractionMgr* self, AbstractionOpts opts) {
  VamorEnv* env = self->concrete_env;
  // A machine that is absent is passed on as null; this matters only if input_kind selects it.
  auto* sexp = static_cast<SexpFsm*>(VamorEnv_has_value(env, ENV_SEXP_FSM) ? VamorEnv_get_value(env, ENV_SEXP_FSM)
                                                                            : nullptr);
  auto* bdd = static_cast<BddFsm*>(VamorEnv_has_value(env, ENV_BDD_FSM) ? VamorEnv_get_value(env, ENV_BDD_FSM)
                                                                         : nullptr);
  return AbstractionMgr_make_from_fsm(self, sexp, bdd, opts);
}

void AbstractionMgr_clear_fsms(AbstractionMgr* self) {
  // Reads the field directly, so clearing does not create an environment. Call it only on a built
  // manager, for which the environment exists.
  VamorEnv* abs = self->abstract_env;
  auto take = [&](const char* key) { return VamorEnv_has_value(abs, key) ? VamorEnv_remove_value(abs, key) : nullptr; };
  // The output bits must still be those of the build, since they decide what is destroyed. With
  // outputs = 1, only the BDD machine is looked for.
  if ((self->outputs & ABSTRACTION_OUTPUT_BOOLSEXP) != 0)
    if (void* f = take(ENV_BOOL_FSM)) BoolSexpFsm_destroy(static_cast<BoolSexpFsm*>(f));
  if ((self->outputs & ABSTRACTION_OUTPUT_SEXP) != 0)
    if (void* f = take(ENV_SEXP_FSM)) SexpFsm_destroy(static_cast<SexpFsm*>(f));
  // The hierarchy goes after the two machines that were created from it.
  if ((self->outputs & (ABSTRACTION_OUTPUT_SEXP | ABSTRACTION_OUTPUT_BOOLSEXP)) != 0) {
    if (void* fh = take(ENV_FLAT_HIERARCHY)) FlatHierarchy_destroy(static_cast<FlatHierarchy*>(fh));
  }
  if ((self->outputs & ABSTRACTION_OUTPUT_BDD) != 0)
    if (void* f = take(ENV_BDD_FSM)) BddFsm_destroy(static_cast<BddFsm*>(f));
  self->built = false;
}

node_ptr AbstractionMgr_overapprox_expr(AbstractionMgr* self, node_ptr expr, AbstractionOpts opts) {
  if (self->expr_cache != nullptr)
    if (auto* hit = static_cast<node_ptr>(find_assoc(self->expr_cache, expr))) return hit;
  node_ptr result = Abstraction_overapprox_expr_from_expr(self->concrete_env, abstract_of(self), self->predicates,
                                                          AbstractionMgr_get_mirrors(self), expr, opts);
  if (self->expr_cache == nullptr) self->expr_cache = new_assoc();
  insert_assoc(self->expr_cache, expr, result);
  return result;
}

AbstractionMgr* Abstraction_get_mgr(VamorEnv* env) {
  return VamorEnv_has_value(env, ABSTRACTION_MGR_KEY)
             ? static_cast<AbstractionMgr*>(VamorEnv_get_value(env, ABSTRACTION_MGR_KEY))
             : nullptr;
}
