// The hybrid abstraction engine. The theory atoms live on in the concrete
// environment (the SMT solver decides their consistency there); the
// Boolean abstraction, the predicate definitions and the resulting BDDs
// live in the abstract environment.
#include "addons/abstraction/absHybrid.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "addons/abstraction/absCommon.h"
#include "addons/abstraction/utils/AbstractionUtils.h"
#include "addons/abstraction/utils/e2e.h"
#include "addons/drevlin/enc/DrevBoolSolverEnc.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/qe/hybrid/hybrid.h"
#include "addons/qe/hybrid/hybridBA.h"
#include "addons/qe/qeProblem.h"
#include "addons/qe/structural/bddArray.h"
#include "addons/qe/utils/EnvTimer.h"
#include "core/compile/PredicateNormaliser.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/parser/parser.h"
#include "core/enc/bdd/BddEncOrder.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/StreamMgr.h"
#include "core/compile/compileBool.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/bdd/FairnessList.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/NodePkg.h"
#include "core/node/node_types.h"
#include "core/utils/assoc.h"
#include "smt/api/drev.h"

using abstraction::errors;
using abstraction::exprs;
using abstraction::flat_norm;
using abstraction::ScopedTimer;
using abstraction::value;

namespace {

// One name serves the creation of the layer, its commit to the two abstract encoders and its
// removal from them, so the three stay in step.
constexpr const char* kBaLayer = "abstraction_hybrid_ba_layer";
constexpr uint32_t kDefaultPosition = 3;
constexpr uint32_t kTopPosition = 2;

// Holds what the abstraction walk, the order files and the elimination share: the map from theory
// atoms to their variables, the variables to keep, and the concrete SMT encoder. The walk over the
// formulas fills `atoms` and declares variables in `ba_layer`, then `commit()` hands that layer to
// the abstract encoders, and after that the map is just read. The static members at the end have
// the form of callbacks whose `data` is this object.
class AbsHybridCtx {
 public:
  AbsHybridCtx(VamorEnv* concrete, VamorEnv* abstract, BiMap_ptr preds, NodeList_ptr mirrors)
      : concrete_env(concrete), abstract_env(abstract), predicates(preds) {
    SymbTable* cst = SymbTable_from_env(concrete);
    pred_normaliser = PredicateNormaliser_create(cst);
    enc = DrevEnc_create_default(value<BddEnc>(concrete, ENV_BDD_ENCODER), false);
    // The encoder has to know the model's symbols before atoms over them can be normalised in it.
    Abstraction_commit_class_layers(cst, "Model Class", DrevEnc_as_base_enc(enc));
    booleanizable_cache = new_assoc();
    atoms = BiMap_create();
    // The mirrors arrive as concrete nodes and are ported first, because `is_kept` compares node
    // pointers with variables taken from the abstract BDDs.
    for (ListIter_ptr i = NodeList_first_iter(mirrors); !NodeListIter_is_end(i); i = NodeListIter_next(i))
      keep.push_back(e2e_port_expr(concrete, abstract, NodeList_elem_at(mirrors, i)));
    // The predicate variables are already abstract nodes, so they join the kept set without
    // porting.
    NodeList_ptr vars = BiMap_get_codomain(predicates);
    for (ListIter_ptr i = NodeList_first_iter(vars); !NodeListIter_is_end(i); i = NodeListIter_next(i))
      keep.push_back(NodeList_elem_at(vars, i));
    ba_layer = SymbTable_create_layer(SymbTable_from_env(abstract), kBaLayer, kDefaultPosition);
  }
  ~AbsHybridCtx() {
    // An error during the abstraction walk can end the context before `commit()`, and then the
    // encoders never received the layer. When they did, they must let go of it before the symbol
    // table drops it, the BDD encoder first because it was the last to get it.
    if (committed) {
      BaseEnc_remove_layer(value<BaseEnc>(abstract_env, ENV_BDD_ENCODER), kBaLayer);
      BaseEnc_remove_layer(value<BaseEnc>(abstract_env, ENV_BOOL_ENCODER), kBaLayer);
    }
    free_assoc(booleanizable_cache);
    BiMap_destroy(atoms);
    SymbTable_remove_layer(SymbTable_from_env(abstract_env), ba_layer);
    DrevEnc_destroy(enc);
    PredicateNormaliser_destroy(pred_normaliser);
  }
  AbsHybridCtx(const AbsHybridCtx&) = delete;
  AbsHybridCtx& operator=(const AbsHybridCtx&) = delete;

  void commit() {
    // The Boolean encoder takes the layer before the BDD encoder, and the destructor undoes this
    // in reverse. Variables declared in the layer must exist by now, so no formula may be
    // abstracted after this call.
    BaseEnc_commit_layer(value<BaseEnc>(abstract_env, ENV_BOOL_ENCODER), kBaLayer);
    BaseEnc_commit_layer(value<BaseEnc>(abstract_env, ENV_BDD_ENCODER), kBaLayer);
    committed = true;
  }

  /* A concrete symbol declared in the Boolean-abstraction layer and
     copied; enumeration constants are declared too. */
  node_ptr copy_symbol(node_ptr n) {
    SymbTable* cst = SymbTable_from_env(concrete_env);
    if (SymbTable_is_symbol_declared(cst, n))
      e2e_declare_from_symbol(cst, n, SymbTable_from_env(abstract_env), ba_layer);
    return e2e_port_expr(concrete_env, abstract_env, n);
  }

  // Rebuilds a concrete expression bottom up in the abstract environment, declaring the symbols it
  // meets on the way. An absent child stays null, so unary nodes keep their shape.
  node_ptr copy(node_ptr n) {
    if (n == nullptr) return nullptr;
    switch (node_get_type(n)) {
      case ARRAY: case ATOM: case DOT: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
      case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
        return copy_symbol(n);
      case BIT:
        // The result is dropped on purpose: the call declares the variable the bit belongs to, and
        // the bit is then ported as a whole.
        copy_symbol(car(n));
        return e2e_port_expr(concrete_env, abstract_env, n);
      case NEXT:
        // The next is rebuilt through the expression manager of the abstract environment instead
        // of as a raw node, after its operand has been copied there.
        return ExprMgr_next(exprs(abstract_env), copy(car(n)), SymbTable_from_env(abstract_env));
      // The marker is dropped and its operand stands alone, so init(x) & y is copied as x & y.
      case SMALLINIT:
        return copy(car(n));
      default: {
        node_ptr l = copy(car(n));
        node_ptr r = copy(cdr(n));
        return NodeMgr_find_node(NodeMgr_get(abstract_env), node_get_type(n), l, r);
      }
    }
  }

  /* The abstraction of one atom of the Boolean abstraction walk. */
  node_ptr abstract_atom(node_ptr atom) {
    SymbTable* cst = SymbTable_from_env(concrete_env);
    // An atom that can be expressed in Booleans keeps its meaning in the abstract environment and
    // is copied as it is. What remains needs the theory solver and is replaced by a fresh Boolean
    // variable below.
    if (Compile_is_expr_booleanizable(cst, atom, false, booleanizable_cache)) return copy(atom);
    // The normal form is the key of `atoms`, so two spellings that normalise to the same node
    // share one variable and the solver sees one atom instead of two.
    node_ptr normal = DrevEnc_normalize_expr(enc, atom);
    const int t = node_get_type(normal);
    // Normalising can decide an atom outright. A constant needs no variable and is just ported.
    if (t == TRUE || t == FALSE) return e2e_port_expr(concrete_env, abstract_env, normal);
    if (node_ptr var = BiMap_get(atoms, normal)) return var;
    // The map's size is the next free index because entries are added here and not removed: the
    // first atom gets index 0, a second distinct one gets 1, and a repeat of the first returns
    // above without using an index.
    node_ptr var = Abstraction_indexed_name_to_var(SymbTable_from_env(abstract_env), "a_", BiMap_size(atoms));
    SymbLayer_declare_input_var(ba_layer, var, SymbType_create(abstract_env, SYMB_TYPE_BOOLEAN, nullptr));
    BiMap_put(atoms, normal, var);
    return var;
  }

  node_ptr boolean_abstraction(node_ptr f) {
    // The library walks the Boolean structure and calls back into `abstract_atom` for the atoms,
    // with this object as its data. As a side effect `atoms` and `ba_layer` may grow.
    return HybridBA_abstract_formula(f, exprs(concrete_env), SymbTable_from_env(concrete_env), exprs(abstract_env),
                                     SymbTable_from_env(abstract_env), atom_callback, this);
  }
  // Formulas and order file entries both pass through here, which is what lets an entry be matched
  // with an atom found during the abstraction.
  node_ptr prepare(node_ptr f) { return PredicateNormaliser_normalise_expr(pred_normaliser, flat_norm(concrete_env, f)); }

  static node_ptr atom_callback(node_ptr atom, void* data) { return static_cast<AbsHybridCtx*>(data)->abstract_atom(atom); }
  static node_ptr strip_next(node_ptr v) { return node_get_type(v) == NEXT ? car(v) : v; }
  static bool is_kept(node_ptr v, void* data) {
    // A variable and its next are kept or eliminated together, since the next is stripped before
    // the search. With x in `keep`, both x and next(x) answer true.
    auto* c = static_cast<AbsHybridCtx*>(data);
    node_ptr base = strip_next(v);
    for (node_ptr k : c->keep)
      if (k == base) return true;
    return false;
  }
  static bool is_concrete(node_ptr v, void* data) {
    // Whatever does not stand for a theory atom counts as concrete here, the predicate variables
    // included.
    return !BiMap_codomain_contains(static_cast<AbsHybridCtx*>(data)->atoms, strip_next(v));
  }
  static node_ptr to_literal(node_ptr v, void* data) {
    // Used without backjumping, where the solver holds just the theory atoms and an atom variable
    // is turned back into its atom.
    return BiMap_inverse_get(static_cast<AbsHybridCtx*>(data)->atoms, v);
  }
  /* With backjumping every variable is assumed: an atom variable as its
     atom, any other as its concrete copy. */
  static node_ptr to_term_literal(node_ptr v, void* data) {
    auto* c = static_cast<AbsHybridCtx*>(data);
    // A next cannot be an atom variable itself, so it goes straight to porting. Ported names are
    // known to the concrete side through the layer `AbstractLayers` declares.
    if (node_get_type(v) != NEXT && BiMap_codomain_contains(c->atoms, v)) return BiMap_inverse_get(c->atoms, v);
    return e2e_port_expr(c->abstract_env, c->concrete_env, v);
  }
  static node_ptr concrete_leaf(node_ptr leaf, void* data) {
    // Maps the leaves of the formula in the same way as `to_term_literal` maps assumptions. The
    // two must agree, or the solver would assume literals unrelated to the formula it holds.
    auto* c = static_cast<AbsHybridCtx*>(data);
    if (BiMap_codomain_contains(c->atoms, leaf)) return BiMap_inverse_get(c->atoms, leaf);
    return e2e_port_expr(c->abstract_env, c->concrete_env, leaf);
  }

  VamorEnv* concrete_env;
  VamorEnv* abstract_env;
  // Belongs to the caller; the destructor leaves it alone.
  BiMap_ptr predicates;
  PredicateNormaliser_ptr pred_normaliser = nullptr;
  DrevEnc* enc = nullptr;
  hash_ptr booleanizable_cache = nullptr;
  BiMap_ptr atoms = nullptr;  // normalised theory atom -> its abstract variable
  // Abstract nodes without a next around them: the ported mirrors followed by the predicate
  // variables.
  std::vector<node_ptr> keep;
  SymbLayer* ba_layer = nullptr;
  bool committed = false;
};

/* ---------------------------------------------------------- order files
   A variable-order file of the abstract encoder: one line per variable,
   "AA <predicate>", "BA <theory atom>" or "MM <variable or bit>", both
   written in the concrete language (a bit as the variable, a dot and the
   bit position). */

constexpr const char* kInputOrderOption = "abstraction.hybrid.inputorderfile";
constexpr const char* kOutputOrderOption = "abstraction.hybrid.outputorderfile";
constexpr size_t kMaxOrderExpression = 1024;

[[noreturn]] void order_file_error(VamorEnv* env, const char* file, int line, const char* what) {
  StreamMgr_print_error(value<StreamMgr>(env, ENV_STREAM_MANAGER), "file %s: line %d: %s\n", file, line, what);
  ErrorMgr_exit(errors(env), 1);
}

/* The concrete Boolean variable of an "MM" entry: a Boolean variable, or
   the bit "x.N" of a scalar variable x. */
node_ptr order_mirror(VamorEnv* env, node_ptr e) {
  SymbTable* st = SymbTable_from_env(env);
  // The parser reads "x.3" as a dot with a number on its right. If x is a variable and not
  // Boolean, the expression is replaced by bit 3 of x in the Boolean encoding; otherwise it is
  // left for the flattener to resolve.
  if (node_get_type(e) == DOT && cdr(e) != nullptr && node_get_type(cdr(e)) == NUMBER) {
    node_ptr var = flat_norm(env, car(e));
    if (SymbTable_is_symbol_var(st, var) && !SymbType_is_boolean(SymbTable_get_var_type(st, var)))
      e = BoolEnc_bit_of_var(value<BoolEnc>(env, ENV_BOOL_ENCODER), var, NODE_TO_INT(car(cdr(e))));
  }
  node_ptr v = e;
  // A bit is already resolved and skips flattening. A flattening error is caught and becomes null,
  // so that the caller can report it with the file name and line.
  if (node_get_type(e) != BIT &&
      !ErrorMgr_protect(errors(env), [&] { v = Compile_FlattenExpr(st, e, nullptr); }))
    return nullptr;
  v = abstraction::normalise(env, v);
  return SymbTable_is_symbol_bool_var(st, v) ? v : nullptr;
}

void read_order_file(AbsHybridCtx& ctx) {
  VamorEnv* env = ctx.concrete_env;
  auto* options = value<OptsHandler>(env, ENV_OPTS_HANDLER);
  // The order can be forced only on variables the abstract BDD encoder knows, so this runs after
  // `commit()`, and before encoding so that the BDDs are built in the wanted order.
  const char* file = OptsHandler_get_string_option_value(options, kInputOrderOption);
  if (file == nullptr || file[0] == '\0') {
    StreamMgr_print_error(value<StreamMgr>(env, ENV_STREAM_MANAGER), "The option %s has no file name\n",
                          kInputOrderOption);
    ErrorMgr_exit(errors(env), 1);
  }
  const std::string name = file;
  FILE* in = std::fopen(name.c_str(), "r");
  if (in == nullptr) order_file_error(env, name.c_str(), 0, "cannot be opened for reading");
  struct Close {
    FILE* f;
    ~Close() { std::fclose(f); }
  } close{in};
  NodeList_ptr order = NodeList_create();
  struct Destroy {
    NodeList_ptr l;
    ~Destroy() { NodeList_destroy(l); }
  } destroy{order};
  // The longest legal line is 3 characters of prefix, 1024 of expression, a newline and the
  // terminating zero, 1029 in all, which fits the 1032 bytes here.
  std::vector<char> buffer(kMaxOrderExpression + 8);
  for (int line = 1; std::fgets(buffer.data(), static_cast<int>(buffer.size()), in) != nullptr; ++line) {
    std::string text = buffer.data();
    // `fgets` cuts an overlong line without a newline, and a last line lacking its newline looks
    // the same, so both are refused.
    if (text.empty() || text.back() != '\n') order_file_error(env, name.c_str(), line, "line too long or unterminated");
    text.pop_back();
    // The shortest accepted line is four characters, such as "AA p"; the longest is 1027, three of
    // prefix and 1024 of expression.
    if (text.size() < 4 || text[2] != ' ' || text.size() - 3 > kMaxOrderExpression)
      order_file_error(env, name.c_str(), line, "expected two kind letters, a blank and an expression");
    const std::string kind = text.substr(0, 2);
    // a bit "x.N" is no expression of the model: parsed, not type-checked,
    // for the mirrors
    node_ptr parsed = nullptr;
    if (Parser_read_next_expr_from_string(env, text.c_str() + 3, &parsed) != 0 || parsed == nullptr ||
        node_get_type(parsed) != NEXTWFF)
      order_file_error(env, name.c_str(), line, "the expression does not parse");
    node_ptr e = car(parsed);
    // The parser may wrap the expression in an empty context, which is removed so that the checks
    // on node types see the expression itself.
    if (node_get_type(e) == CONTEXT && car(e) == nullptr) e = cdr(e);
    if (kind != "MM" &&
        !TypeChecker_is_expression_wellformed(SymbTable_get_type_checker(SymbTable_from_env(env)), e, nullptr))
      order_file_error(env, name.c_str(), line, "the expression does not parse");
    node_ptr taken = nullptr;
    if (kind == "AA") {
      node_ptr p = ctx.prepare(e);
      if (BiMap_domain_contains(ctx.predicates, p)) taken = BiMap_get(ctx.predicates, p);
    } else if (kind == "BA") {
      node_ptr a = ctx.prepare(e);
      // The prepared form is tried first, as it may already be a key. Otherwise the encoder's
      // normal form is looked up, the one `abstract_atom` stores.
      if (!BiMap_domain_contains(ctx.atoms, a)) a = DrevEnc_normalize_expr(ctx.enc, a);
      if (BiMap_domain_contains(ctx.atoms, a)) taken = BiMap_get(ctx.atoms, a);
    } else if (kind == "MM") {
      if (node_ptr v = order_mirror(env, e)) taken = e2e_port_expr(env, ctx.abstract_env, v);
    } else {
      order_file_error(env, name.c_str(), line, "the kind is none of AA, BA and MM");
    }
    if (taken == nullptr) order_file_error(env, name.c_str(), line, "no such predicate, atom or Boolean variable");
    NodeList_append(order, taken);
  }
  // The list follows the lines of the file and holds abstract nodes, whichever kind they came
  // from.
  BddEnc_force_order(value<BddEnc>(ctx.abstract_env, ENV_BDD_ENCODER), order);
}

/* Every level is written, the topmost too: an order without it would lose
   that variable's place. */
void write_order_file(AbsHybridCtx& ctx) {
  VamorEnv* env = ctx.concrete_env;
  const char* file = OptsHandler_get_string_option_value(value<OptsHandler>(env, ENV_OPTS_HANDLER), kOutputOrderOption);
  if (file == nullptr || file[0] == '\0') {
    StreamMgr_print_error(value<StreamMgr>(env, ENV_STREAM_MANAGER), "The option %s has no file name\n",
                          kOutputOrderOption);
    ErrorMgr_exit(errors(env), 1);
  }
  const std::string name = file;
  FILE* out = std::fopen(name.c_str(), "w");
  if (out == nullptr) order_file_error(env, name.c_str(), 0, "cannot be opened for writing");
  BddEnc* aenc = value<BddEnc>(ctx.abstract_env, ENV_BDD_ENCODER);
  DdManager* dd = BddEnc_get_dd_manager(aenc);
  // The printed text is owned by the caller of the printer and freed here. The environment is a
  // parameter because predicates and atoms are concrete nodes, while the remaining variables are
  // printed as abstract ones.
  auto put = [&](const char* kind, VamorEnv* printer_env, node_ptr n) {
    char* text = MasterPrinter_sprint_node(MasterPrinter_get_wff(printer_env), n);
    std::fprintf(out, "%s %s\n", kind, text);
    std::free(text);
  };
  for (int level = 0; level < dd_get_var_count(dd); ++level) {
    node_ptr v = BddEnc_get_var_name_from_index(aenc, dd_get_index_at_level(dd, level));
    // Levels without a named variable are passed over, and so are next variables: the file lists
    // just the current ones.
    if (v == nullptr || node_get_type(v) == NEXT) continue;
    // Both maps are asked in reverse, from the abstract variable found in the BDD order to the
    // concrete expression it stands for. A variable in neither map is written as a mirror.
    if (BiMap_codomain_contains(ctx.predicates, v)) put("AA", env, BiMap_inverse_get(ctx.predicates, v));
    else if (BiMap_codomain_contains(ctx.atoms, v)) put("BA", env, BiMap_inverse_get(ctx.atoms, v));
    else put("MM", ctx.abstract_env, v);
  }
  // Output is buffered, so a full disk may show only when the file is closed; that is why the
  // result is tested.
  if (std::fclose(out) != 0) order_file_error(env, name.c_str(), 0, "cannot be written");
}

bool option_registered(VamorEnv* env, const char* name) {
  // Registration decides whether an order file is read or written at all. Once an option is
  // registered, an empty value is an error, not a way to switch it off.
  return OptsHandler_is_option_registered(value<OptsHandler>(env, ENV_OPTS_HANDLER), name);
}

/* The abstract symbols declared in the concrete table for the searches
   with backjumping, whose solver holds the concretised formula: removed
   on every way out. */
class AbstractLayers {
 public:
  AbstractLayers(VamorEnv* concrete, VamorEnv* abstract, bool wanted) : concrete_(concrete) {
    // Without backjumping nothing is declared, and `active_` stays false so that the destructor
    // has nothing to undo.
    if (!wanted) return;
    SymbTable* cst = SymbTable_from_env(concrete);
    SymbLayer* layer = SymbTable_create_layer(cst, ABSTRACTION_HYBRID_ABSTRACT_LAYERS, kTopPosition);
    e2e_declare_layers(SymbTable_from_env(abstract), "Model Class", cst, layer);
    BaseEnc_commit_layer(value<BaseEnc>(concrete, ENV_BOOL_ENCODER), ABSTRACTION_HYBRID_ABSTRACT_LAYERS);
    BaseEnc_commit_layer(value<BaseEnc>(concrete, ENV_BDD_ENCODER), ABSTRACTION_HYBRID_ABSTRACT_LAYERS);
    active_ = true;
  }
  ~AbstractLayers() {
    // The encoders release the layer before the symbol table removes it. The object must outlive
    // the solver encoders made in `eliminate`, which commit the same layer.
    if (!active_) return;
    BaseEnc_remove_layer(value<BaseEnc>(concrete_, ENV_BDD_ENCODER), ABSTRACTION_HYBRID_ABSTRACT_LAYERS);
    BaseEnc_remove_layer(value<BaseEnc>(concrete_, ENV_BOOL_ENCODER), ABSTRACTION_HYBRID_ABSTRACT_LAYERS);
    SymbTable* cst = SymbTable_from_env(concrete_);
    SymbTable_remove_layer(cst, SymbTable_get_layer(cst, ABSTRACTION_HYBRID_ABSTRACT_LAYERS));
  }
  AbstractLayers(const AbstractLayers&) = delete;
  AbstractLayers& operator=(const AbstractLayers&) = delete;

 private:
  VamorEnv* concrete_;
  bool active_ = false;
};

/* One formula to eliminate: its Boolean abstraction as an expression and
   as a BDD or a conjunction of BDDs (with partitioning). */
struct Encoded {
  // Kept beside the BDD form because backjumping asserts the formula itself, turned back into
  // concrete terms, in the solver.
  node_ptr expr = nullptr;
  // Either this or `array` is set by `encode`, depending on partitioning; the other stays null.
  bdd_handle bdd = nullptr;
  BddArray_ptr array = nullptr;
};

/* The hybrid elimination of the atom variables from one formula, with a
   Boolean-solver encoder of its own: without backjumping it knows every
   atom; with backjumping it holds the concretised formula. */
bdd_handle eliminate(AbsHybridCtx& ctx, const QeHybridOptions& opts, const Encoded& f) {
  VamorEnv* concrete = ctx.concrete_env;
  SymbTable* cst = SymbTable_from_env(concrete);
  DrevBoolSolverEnc* solver_enc = DrevBoolSolverEnc_create(value<BddEnc>(concrete, ENV_BDD_ENCODER), false);
  // Destroys the encoder on every way out, after the projection in the return statement has
  // finished with it.
  struct Release {
    DrevBoolSolverEnc* e;
    ~Release() { DrevBoolSolverEnc_destroy(e); }
  } release{solver_enc};
  BaseEnc* solver_base = DrevEnc_as_base_enc(solver_enc);
  Abstraction_commit_class_layers(cst, "Model Class", solver_base);
  drev_bool_solver solver = DrevBoolSolverEnc_get_bool_solver(solver_enc);
  // The solver is given the atoms as terms but nothing is asserted: the Boolean part stays in the
  // BDDs, and the solver judges which combinations of atoms are consistent.
  if (!opts.backjumping) {
    NodeList_ptr atoms = BiMap_get_domain(ctx.atoms);
    for (ListIter_ptr i = NodeList_first_iter(atoms); !NodeListIter_is_end(i); i = NodeListIter_next(i))
      drev_bool_solver_add_term(solver, DrevBoolSolverEnc_expr_to_term(solver_enc, NodeList_elem_at(atoms, i)));
  } else {
    // The concretised formula also mentions ported abstract variables, so their layer has to be in
    // this encoder before the formula becomes a term. `AbstractLayers` must therefore be active.
    BaseEnc_commit_layer(solver_base, ABSTRACTION_HYBRID_ABSTRACT_LAYERS);
    node_ptr formula = HybridBA_concretize_formula(f.expr, exprs(ctx.abstract_env), SymbTable_from_env(ctx.abstract_env),
                                                   exprs(concrete), cst, AbsHybridCtx::concrete_leaf, &ctx);
    drev_bool_solver_assert(solver, DrevBoolSolverEnc_expr_to_term(solver_enc, formula));
    if (opts.partitioning) {
      // The dumped problem is stated over the concrete formula, so the kept variables are ported
      // back to that environment first.
      Set_t keep = Set_make_empty();
      for (node_ptr k : ctx.keep) keep = Set_add_member(keep, e2e_port_expr(ctx.abstract_env, concrete, k));
      Qe_dump_projection_problem(concrete, keep, formula);
      Set_release(keep);
    }
  }
  BddEnc* aenc = value<BddEnc>(ctx.abstract_env, ENV_BDD_ENCODER);
  // The choice must match what the solver was given above: theory atoms alone, or a whole formula
  // whose other variables are assumed too.
  QeHybridToLiteral literal = opts.backjumping ? AbsHybridCtx::to_term_literal : AbsHybridCtx::to_literal;
  // The input form and the search are independent choices, which gives four entry points. The
  // array versions read `f.array` and the others `f.bdd`. The caller owns the returned BDD.
  if (opts.partitioning && opts.backjumping)
    return Qe_Hybrid_project_bdd_array_backjumping(f.array, aenc, solver_enc, AbsHybridCtx::is_kept,
                                                   AbsHybridCtx::is_concrete, literal, opts.dagostino, &ctx);
  if (opts.partitioning)
    return Qe_Hybrid_project_bdd_array(f.array, aenc, solver_enc, AbsHybridCtx::is_kept, AbsHybridCtx::is_concrete,
                                       literal, opts.dagostino, &ctx);
  if (opts.backjumping)
    return Qe_Hybrid_project_bdd_backjumping(f.bdd, aenc, solver_enc, AbsHybridCtx::is_kept,
                                             AbsHybridCtx::is_concrete, literal, opts.dagostino, &ctx);
  return Qe_Hybrid_project_bdd(f.bdd, aenc, solver_enc, AbsHybridCtx::is_kept, AbsHybridCtx::is_concrete, literal,
                               &ctx);
}

/* The formula as a BDD, or as the conjunction of its conjuncts' BDDs
   (clustered under the threshold when it is on). */
Encoded encode(BddEnc* aenc, const QeHybridOptions& opts, node_ptr formula) {
  Encoded e;
  e.expr = formula;
  if (!opts.partitioning) {
    e.bdd = BddEnc_expr_to_bdd(aenc, formula, nullptr);
    return e;
  }
  e.array = BddArray_from_expr(aenc, formula);
  if (opts.threshold_enabled) {
    // Clustering yields a new array, so the unclustered one is destroyed before its handle is
    // overwritten.
    BddArray_ptr clustered = BddArray_cluster(e.array, opts.threshold_value);
    BddArray_destroy(e.array);
    e.array = clustered;
  }
  return e;
}

void release(DdManager* dd, Encoded& e) {
  // Handles are cleared after being freed, so a second call does nothing. The expression is not
  // touched, since it is a node of the environment.
  if (e.bdd != nullptr) bdd_free(dd, e.bdd);
  if (e.array != nullptr) BddArray_destroy(e.array);
  e.bdd = nullptr;
  e.array = nullptr;
}

}  // namespace

BddFsm* Abstraction_Hybrid_overapprox_bddfsm_from_sexpfsm(QeHybridOptions hybrid_opts, VamorEnv* concrete_env,
                                                          VamorEnv* abstract_env, BiMap_ptr predicates,
                                                          NodeList_ptr mirrors, SexpFsm* sexp_fsm) {
  DdManager* add = DdManager_get(abstract_env);
  BddEnc* aenc = value<BddEnc>(abstract_env, ENV_BDD_ENCODER);
  SymbTable* cst = SymbTable_from_env(concrete_env);
  SymbTable* ast = SymbTable_from_env(abstract_env);
  ExprMgr_ptr cem = exprs(concrete_env);
  ExprMgr_ptr aem = exprs(abstract_env);
  bdd_handle init = nullptr;
  bdd_handle trans = nullptr;
  {
    // The context lives in this inner block so that its layer is gone from the abstract
    // environment before the machine is built. Just `init` and `trans` leave the block.
    AbsHybridCtx ctx(concrete_env, abstract_env, predicates, mirrors);
    // The pairs are stored in the order of iteration over `predicates` and read back by position
    // further down, so the map must not change in between.
    std::vector<std::pair<node_ptr, node_ptr>> pred_ba;
    BiMapIter it;
    BI_MAP_FOREACH(predicates, it) {
      node_ptr p = BiMap_iter_get_domain_node(predicates, &it);
      node_ptr b = ctx.boolean_abstraction(ctx.prepare(p));
      // The next form is abstracted separately because its atoms speak of the next state and need
      // variables of their own, distinct from those of the current state.
      node_ptr b_next = ctx.boolean_abstraction(ctx.prepare(Abstraction_expr_next(concrete_env, p)));
      pred_ba.emplace_back(b, b_next);
    }
    node_ptr invar = SexpFsm_get_invar(sexp_fsm);
    node_ptr init_ba =
        ctx.boolean_abstraction(ctx.prepare(abstraction::conj(concrete_env, SexpFsm_get_init(sexp_fsm), invar)));
    // The invariant is flattened before the next is applied, so that the next is taken over its
    // expanded definitions.
    node_ptr next_invar = invar == nullptr ? nullptr : ExprMgr_next(cem, flat_norm(concrete_env, invar), cst);
    node_ptr tr = SexpFsm_get_trans(sexp_fsm);
    // A transition has to respect the invariant at both ends and the input constraint; absent
    // parts are skipped. With none present `tr` stays null and becomes true below.
    for (node_ptr part : {invar, SexpFsm_get_input(sexp_fsm), next_invar}) tr = abstraction::conj(concrete_env, tr, part);
    node_ptr trans_ba = ctx.boolean_abstraction(ctx.prepare(tr == nullptr ? ExprMgr_true(cem) : tr));
    if (init_ba == nullptr) init_ba = ExprMgr_true(aem);
    // This comes after the last call to `boolean_abstraction`, when every atom variable has been
    // declared, and before the order file and the encoding, which need those variables in the
    // encoders.
    ctx.commit();
    if (option_registered(concrete_env, kInputOrderOption)) read_order_file(ctx);

    node_ptr defs = ExprMgr_true(aem);
    node_ptr next_defs = ExprMgr_true(aem);
    size_t k = 0;
    BI_MAP_FOREACH(predicates, it) {
      node_ptr v = BiMap_iter_get_codomain_node(predicates, &it);
      // Ties each predicate variable to its abstraction. For a predicate x > 3 with variable v,
      // where x > 3 and its next form become atoms a and b, the two lines add v <-> a and next(v)
      // <-> b.
      defs = ExprMgr_and(aem, defs, ExprMgr_iff(aem, v, pred_ba[k].first));
      next_defs = ExprMgr_and(aem, next_defs, ExprMgr_iff(aem, ExprMgr_next(aem, v, ast), pred_ba[k].second));
      ++k;
    }
    // Both start empty and are registered for release before encoding begins, so an error halfway
    // frees whatever has been built.
    Encoded trans_f;
    Encoded init_f;
    struct Free {
      DdManager* dd;
      Encoded& a;
      Encoded& b;
      ~Free() {
        release(dd, a);
        release(dd, b);
      }
    } free_inputs{add, trans_f, init_f};
    {
      ScopedTimer timer(concrete_env, ABSTRACTION_HYBRID_BA2BDD_TIMER);
      // The transition relates two states and needs both sets of definitions, while the initial
      // states need those of the current state alone.
      trans_f = encode(aenc, hybrid_opts, ExprMgr_and(aem, ExprMgr_and(aem, trans_ba, defs), next_defs));
      init_f = encode(aenc, hybrid_opts, ExprMgr_and(aem, init_ba, defs));
    }
    // Written after encoding, so the file records the levels as they stand once the BDDs have been
    // built.
    if (option_registered(concrete_env, kOutputOrderOption)) write_order_file(ctx);
    // Declared after the context and the encoded formulas, so it is undone before them, and one
    // layer serves both eliminations.
    AbstractLayers layers(concrete_env, abstract_env, hybrid_opts.backjumping);
    ScopedTimer timer(concrete_env, ABSTRACTION_HYBRID_QE_TIMER);
    trans = eliminate(ctx, hybrid_opts, trans_f);
    // If the second elimination leaves through the error manager, the finished `trans` is freed
    // here. The guard is disarmed once both succeed, because `abstract_fsm` then takes the two
    // BDDs.
    struct FreeOnError {
      DdManager* dd;
      bdd_handle* b;
      bool armed = true;
      ~FreeOnError() {
        if (armed && *b != nullptr) bdd_free(dd, *b);
      }
    } trans_guard{add, &trans};
    init = eliminate(ctx, hybrid_opts, init_f);
    trans_guard.armed = false;
  }
  return abstraction::abstract_fsm(abstract_env, init, trans);
}
