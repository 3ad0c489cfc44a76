// Writing, dumping and reading quantifier-elimination problems.
#include "addons/qe/qeProblem.h"

#include <cstdio>
#include <string>
#include <vector>

#include "addons/qe/qe.h"
#include "addons/qe/qePkg.h"
#include "addons/qe/qe_nodes.h"
#include "core/compile/compile.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/enc/enc.h"
#include "core/node/NodePkg.h"
#include "core/node/normalizers/normalizers.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"

namespace {

// The environment stores untyped pointers, so the cast in each of these accessors must match the
// type stored under that key.
SymbTable_ptr symb_table(VamorEnv* env) { return static_cast<SymbTable_ptr>(VamorEnv_get_value(env, ENV_SYMB_TABLE)); }
OptsHandler* opts_of(VamorEnv* env) { return static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER)); }
StreamMgr* streams(VamorEnv* env) { return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)); }
MasterPrinter* printer(VamorEnv* env) { return static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER)); }

// Visitor for qe_walk_leaves; data must point to an initialised Set_t, which is reassigned because
// adding a member returns the set to go on with.
void collect_leaf(VamorEnv* env, node_ptr leaf, void* data) {
  if (leaf_is_variable(env, leaf)) {
    auto* set = static_cast<Set_t*>(data);
    *set = Set_add_member(*set, leaf);
  }
}

/* The flattener knows no quantifier: the existentials are rebuilt around
   the flattened names and bodies, every quantifier-free part is flattened
   as a whole. */
node_ptr flatten(VamorEnv* env, node_ptr n) {
  // Ends the recursion at an absent operand, such as the right side of a unary node.
  if (n == nullptr) return nullptr;
  // Flattening the largest quantifier-free part in one call is what splits the work: in "a &
  // (exists x : p)", "a" goes to the flattener whole, and only the conjunction and the existential
  // are rebuilt here.
  if (!qe_holds_quantifier(n)) return Compile_FlattenExprExpandDefines(symb_table(env), n, nullptr);
  NodeMgr_ptr nodes = NodeMgr_get(env);
  if (node_get_type(n) == QE_EXISTS) {
    std::vector<node_ptr> vars;
    for (node_ptr l = car(n); l != nullptr; l = cdr(l)) vars.push_back(flatten(env, car(l)));
    node_ptr list = nullptr;
    // Consing from the last element back keeps the order: for x, y it makes (y) and then (x, y).
    for (size_t i = vars.size(); i-- > 0;) list = NodeMgr_cons(nodes, vars[i], list);
    return NodeMgr_new_lined_node(nodes, QE_EXISTS, list, flatten(env, cdr(n)), node_get_lineno(n));
  }
  // An operator above some quantifier: same type and line number, with both operands flattened
  // separately.
  return NodeMgr_new_lined_node(nodes, node_get_type(n), flatten(env, car(n)), flatten(env, cdr(n)),
                                node_get_lineno(n));
}

/* The encodings the engines read the problem's variables through: the
   environment's own when it has them, else ones made for this problem and
   removed afterwards. */
class Encodings {
 public:
  // QE_LAYER_NAME must already exist in the symbol table, so the problem's variables are declared
  // before this object is made.
  explicit Encodings(VamorEnv* env) : env_(env) {
    // The BDD encoder alone decides: when it is absent, the Boolean and the BDD encodings are both
    // set up here.
    if (VamorEnv_get_value(env, ENV_BDD_ENCODER) == nullptr) {
      OptsHandler* opts = opts_of(env);
      if (OptsHandler_is_option_registered(opts, "bdd_static_order_heuristics"))
        OptsHandler_set_enum_option_value(opts, "bdd_static_order_heuristics", "none");
      const char* order = OptsHandler_is_option_registered(opts, "input_order_file")
                              ? OptsHandler_get_string_option_value(opts, "input_order_file")
                              : nullptr;
      Enc_init_bool_encoding(env);
      Enc_init_bdd_encoding(env, order);
      own_ = true;
    }
    // Fetched after the block above, since the encoders may only have come into being there.
    bool_enc_ = static_cast<BaseEnc*>(VamorEnv_get_value(env, ENV_BOOL_ENCODER));
    bdd_enc_ = static_cast<BaseEnc*>(VamorEnv_get_value(env, ENV_BDD_ENCODER));
    BaseEnc_commit_layer(bool_enc_, QE_LAYER_NAME);
    BaseEnc_commit_layer(bdd_enc_, QE_LAYER_NAME);
  }
  ~Encodings() {
    if (own_) {
      // The whole encodings go, so the layer needs no separate removal from them.
      Enc_quit_encodings(env_);
    } else {
      // The environment's own encoders stay and merely give up the problem's layer, in the reverse
      // of the commit order. The layer itself remains in the symbol table until the next problem
      // replaces it.
      BaseEnc_remove_layer(bdd_enc_, QE_LAYER_NAME);
      BaseEnc_remove_layer(bool_enc_, QE_LAYER_NAME);
    }
  }
  // A copy would run the destructor's teardown a second time.
  Encodings(const Encodings&) = delete;
  Encodings& operator=(const Encodings&) = delete;

 private:
  VamorEnv* env_;
  bool own_ = false;
  BaseEnc* bool_enc_ = nullptr;
  BaseEnc* bdd_enc_ = nullptr;
};

/* A problem replaces the variables of the previous one: "qe_layer" is made
   anew for each file read. */
SymbLayer_ptr fresh_problem_layer(VamorEnv* env) {
  SymbTable_ptr st = symb_table(env);
  // The name is reused, so the old layer has to leave the table before the new one is created.
  if (SymbLayer_ptr old = SymbTable_get_layer(st, QE_LAYER_NAME)) SymbTable_remove_layer(st, old);
  SymbLayer_ptr layer = SymbTable_create_layer(st, QE_LAYER_NAME, 3);
  SymbTable_add_layer_to_class(st, QE_LAYER_NAME, QE_LAYER_CLASS);
  return layer;
}

}  // namespace

// Writes one VAR line per declared variable, then the formula after ABSTRACT. The file stays open
// and belongs to the caller.
void Qe_write_problem(VamorEnv* env, node_ptr formula, FILE* file) {
  Set_t vars = Set_make_empty();
  qe_walk_leaves(env, formula, collect_leaf, &vars);
  SymbTable_ptr st = symb_table(env);
  MasterPrinter* p = printer(env);
  // A variable met only under next() is declared too, or the file would
  // not read back.
  Set_t declared = Set_make_empty();
  for (Set_Iterator_t it = Set_get_first(vars); !Set_iter_is_end(it); it = Set_iter_next(it)) {
    node_ptr v = Set_iter_get_member(it);
    // x and next(x) are separate members of the set but share one declaration, so the operator is
    // stripped before the duplicate check.
    if (node_get_type(v) == NEXT) v = car(v);
    if (Set_is_member(declared, v)) continue;
    SymbType_ptr type = SymbTable_get_var_type(st, v);
    if (type == nullptr) continue;
    declared = Set_add_member(declared, v);
    std::fprintf(file, "VAR ");
    MasterPrinter_print_node(p, file, v);
    std::fprintf(file, " : ");
    SymbType_print(type, p, file);
    std::fprintf(file, ";\n");
  }
  Set_release(declared);
  Set_release(vars);
  std::fprintf(file, "\nABSTRACT\n");
  MasterPrinter_print_node(p, file, formula);
  std::fprintf(file, ";");
}

// Dumping is optional: without the option, or when the name or file cannot be made, it returns
// silently and the index stays put.
void Qe_dump_problem(VamorEnv* env, node_ptr formula) {
  OptsHandler* opts = opts_of(env);
  if (!OptsHandler_is_option_registered(opts, "qe.output_dir")) return;
  const char* dir = OptsHandler_get_string_option_value(opts, "qe.output_dir");
  char name[4096];
  // Index 1 gives "qe001.aprob"; the width is a minimum, so index 1000 gives "qe1000.aprob".
  const int n = std::snprintf(name, sizeof name, "%s/qe%03d.aprob", dir != nullptr ? dir : "",
                              QePkg_next_output_index(env));
  // snprintf returns the length the full name would have had, so a value of at least the buffer
  // size means a truncated path.
  if (n < 0 || static_cast<size_t>(n) >= sizeof name) return;
  FILE* f = std::fopen(name, "w");
  if (f == nullptr) return;
  Qe_write_problem(env, formula, f);
  // fclose flushes the last buffered output and can fail; the number is then kept, and the next
  // dump overwrites the file.
  if (std::fclose(f) == 0) QePkg_advance_output_index(env);
}

// Binds each variable of the formula that is not kept: with variables x, y, z and y kept, the
// result is the existential over x and z. A NEXT leaf counts as its own variable, so keeping x
// does not keep next(x). When all are kept, the list is null but the node is still QE_EXISTS.
node_ptr Qe_make_projection_problem(VamorEnv* env, Set_t keep_set, node_ptr formula) {
  Set_t vars = Qe_get_variables(env, formula);
  NodeMgr_ptr nodes = NodeMgr_get(env);
  // a list like the grammar's (right-nested, in the set's order), so that
  // the problem is the same in memory and read back from its text
  std::vector<node_ptr> bound;
  for (Set_Iterator_t it = Set_get_first(vars); !Set_iter_is_end(it); it = Set_iter_next(it))
    if (!Set_is_member(keep_set, Set_iter_get_member(it))) bound.push_back(Set_iter_get_member(it));
  Set_release(vars);
  node_ptr list = nullptr;
  for (size_t i = bound.size(); i-- > 0;) list = NodeMgr_find_node(nodes, CONS, bound[i], list);
  return NodeMgr_find_node(nodes, QE_EXISTS, list, formula);
}

void Qe_dump_projection_problem(VamorEnv* env, Set_t keep_set, node_ptr formula) {
  Qe_dump_problem(env, Qe_make_projection_problem(env, keep_set, formula));
}

void Qe_declare_problem_variables(VamorEnv* env, node_ptr tree) {
  SymbTable_ptr st = symb_table(env);
  // Removes the previous problem's variables even if this tree declares none.
  SymbLayer_ptr layer = fresh_problem_layer(env);
  // the sections and their declarations as the tree holds them, last first
  for (node_ptr sections = Qe_problem_get_var_sections(tree); sections != nullptr; sections = cdr(sections)) {
    for (node_ptr decls = car(car(sections)); decls != nullptr; decls = cdr(decls)) {
      node_ptr decl = car(decls);
      node_ptr name = Compile_ConcatContexts(env, nullptr, car(decl));
      SymbType_ptr type = Compile_InstantiateType(st, layer, name, cdr(decl), nullptr, true);
      // Every variable of a problem is declared as a state variable, whatever its section.
      Compile_DeclareVariable(st, layer, name, type, nullptr, COMPILE_STATE_VAR);
    }
  }
}

// Needs the problem's variables declared first, since flattening and type checking look names up
// in the symbol table. Null means an empty or ill-typed formula.
node_ptr Qe_prepare_problem_formula(VamorEnv* env, node_ptr formula) {
  SymbTable_ptr st = symb_table(env);
  auto* normalizer = static_cast<MasterNormalizer*>(VamorEnv_get_value(env, ENV_NODE_NORMALIZER));
  node_ptr result = MasterNormalizer_normalize_node(normalizer, flatten(env, formula));
  if (result == nullptr || !TypeChecker_is_expression_wellformed(SymbTable_get_type_checker(st), result, nullptr))
    return nullptr;
  return result;
}

// Steps depend on each other: parse, declare, prepare the formula, set up the encodings,
// eliminate. Each failure caught here prints an error and returns null.
node_ptr Qe_eliminate_from_file(VamorEnv* env, const char* path, QeOptions opts) {
  StreamMgr* s = streams(env);
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) {
    StreamMgr_print_error(s, "Cannot open file %s.\n", path);
    return nullptr;
  }
  node_ptr tree = nullptr;
  int status = 1;
  {
    // Closes the file when the block is left, also if the parser leaves by an exception.
    struct Closer {
      FILE* f;
      ~Closer() { std::fclose(f); }
    } closer{f};
    status = Qe_parse_problem_file(env, f, path, &tree);
  }
  if (status != 0 || tree == nullptr) {
    StreamMgr_print_error(s, "Cannot parse file.\n");
    return nullptr;
  }
  // From here on the layer of an earlier problem is gone, even if a check below refuses this file.
  Qe_declare_problem_variables(env, tree);
  if (Qe_problem_get_preds(tree) != nullptr) {
    StreamMgr_print_error(s, "Cannot declare predicates.\n");
    return nullptr;
  }
  if (Qe_problem_get_mirrors(tree) != nullptr) {
    StreamMgr_print_error(s, "Cannot declare mirrors.\n");
    return nullptr;
  }
  node_ptr formula = Qe_prepare_problem_formula(env, Qe_problem_get_formula(tree));
  if (formula == nullptr) {
    StreamMgr_print_error(s, "Invalid formula.\n");
    return nullptr;
  }
  // A formula that is no existential is the existential over no variable:
  // its quantifiers are inner ones.
  if (node_get_type(formula) != QE_EXISTS) formula = NodeMgr_find_node(NodeMgr_get(env), QE_EXISTS, nullptr, formula);
  // Made only once the formula is accepted, and kept alive until the elimination has returned; its
  // destructor then runs on the way out.
  Encodings encodings(env);
  return Qe_quantifier_elimination(env, formula, opts);
}
