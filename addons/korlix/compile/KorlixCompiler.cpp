// The compiler of hybrid models: hierarchy, symbols, network, properties.
#include "addons/korlix/compile/KorlixCompiler.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "addons/korlix/hrc/KorlixHrcFlattener.h"
#include "addons/korlix/hrc/KorlixHrcNode.h"
#include "addons/korlix/korlixFsmServices.h"
#include "addons/korlix/parser/korlix_nodes.h"
#include "addons/korlix/utils/korlixExprUtils.h"
#include "addons/korlix/utils/korlixModelUtils.h"
#include "addons/korlix/utils/korlixSymbTableView.h"
#include "core/node/node_order.h"
#include "addons/korlix/utils/korlixTreeUtils.h"
#include "core/compile/compile.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/node/NodePkg.h"
#include "core/node/node_env.h"
#include "core/node/normalizers/normalizers.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Olist.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/alloc.h"
#include "core/utils/utils.h"

namespace {

const char* const SOURCE = "KorlixCompiler";
const char* const MODEL_CLASS = "Model Class";

ErrorMgr* errmgr(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }
node_ptr norm(VamorEnv* env, node_ptr n) { return MasterNormalizer_normalize_node(MasterNormalizer_get(env), n); }

typedef KorlixLineScope LineScope;

const char* atom_text(node_ptr n) {
  return node_get_type(n) == ATOM ? UString_get_text(reinterpret_cast<UString*>(car(n))) : "";
}

/* The elements of a list the parser built newest first, in text order. */
std::vector<node_ptr> in_text_order(node_ptr list) { return node_list_in_source_order(list); }

/* The names one module declares: most modules declare a few, looked up in
   a short list; main may declare a million processes, in an open-addressing
   table of the names themselves (a node-based set took a block for each). */
class DeclaredNames {
 public:
  DeclaredNames() = default;
  ~DeclaredNames() { std::free(table_); }
  DeclaredNames(const DeclaredNames&) = delete;
  DeclaredNames& operator=(const DeclaredNames&) = delete;

  // false: the name was there already
  bool insert(node_ptr name) {
    if (size_ == 0) {
      if (std::find(few_.begin(), few_.begin() + count_, name) != few_.begin() + count_) return false;
      if (count_ < few_.size()) {
        few_[count_++] = name;
        return true;
      }
      expect(1);
    }
    if (2 * (count_ + 1) > size_) rehash(2 * size_);
    return place(name);
  }
  void expect(size_t more) {
    const size_t wanted = count_ + more;
    if (wanted <= few_.size() && size_ == 0) return;
    size_t capacity = 64;
    while (capacity < 2 * wanted) capacity *= 2;
    if (capacity > size_) rehash(capacity);
  }

 private:
  static size_t hash(node_ptr n) {
    // Fibonacci hashing: node addresses share their low bits.
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(n) * 0x9E3779B97F4A7C15ull) >> 32);
  }
  bool place(node_ptr name) {
    const size_t mask = size_ - 1;
    size_t i = hash(name) & mask;
    for (; table_[i] != nullptr; i = (i + 1) & mask)
      if (table_[i] == name) return false;
    table_[i] = name;
    ++count_;
    return true;
  }
  void rehash(size_t capacity) {
    node_ptr* old = table_;
    const size_t old_size = size_;
    // Zeros, advised as huge pages while untouched when large.
    table_ = static_cast<node_ptr*>(utils_calloc_table(capacity, sizeof(node_ptr)));
    size_ = capacity;
    const size_t before = count_;
    count_ = 0;
    if (old == nullptr) {
      for (size_t k = 0; k < before; ++k) place(few_[k]);
    } else {
      for (size_t k = 0; k < old_size; ++k)
        if (old[k] != nullptr) place(old[k]);
    }
    std::free(old);
  }

  // In the object itself: a module's build makes one, and most modules
  // declare a few names. Once the table is made the names are in it.
  std::array<node_ptr, 16> few_;
  size_t count_ = 0;
  node_ptr* table_ = nullptr;
  size_t size_ = 0;
};

struct Builder {
  KorlixCompiler* self;
  VamorEnv* env;
  NodeMgr_ptr nodes;
  // The modules whose instances are being built, the outermost first.
  std::vector<node_ptr> recursion;

  void build(KorlixHrcNode* node, node_ptr module_name);
  // `declared`: the names the module's variable sections declared so far
  void add_vars(KorlixHrcNode* node, node_ptr decls, int mode, DeclaredNames& declared);
  void add_assigns(KorlixHrcNode* node, node_ptr assigns);
  // The name normalised.
  node_ptr declare_once(DeclaredNames& declared, node_ptr name, int line);
};

/* A name declared twice in one module (two instances, an instance and a
   variable, two variables or DEFINEs, a DEFINE and a variable) is the
   user's error at its second line: two instances of one name reached the
   declaration of their time variables as an internal error, an instance
   beside a variable of its name compiled into a network without a discrete
   machine, and a DEFINE given twice was refused by the symbol layer as an
   internal error. */
node_ptr Builder::declare_once(DeclaredNames& declared, node_ptr name, int line) {
  node_ptr flat = norm(env, name);
  if (declared.insert(flat)) return flat;
  LineScope at(line);
  ErrorMgr_error_multiple_declaration(errmgr(env), name);
}

void Builder::add_assigns(KorlixHrcNode* node, node_ptr assigns) {
  for (node_ptr e : korlix_tree_leaves(assigns)) {
    node_ptr lhs = car(e);
    const int kind = node_get_type(lhs);
    const int line = node_get_lineno(e);
    if (kind == SMALLINIT)
      HrcNode_add_init_assign_expr(node, NodeMgr_new_lined_node(nodes, ASSIGN, car(lhs), cdr(e), line));
    else if (kind == NEXT)
      HrcNode_add_next_assign_expr(node, NodeMgr_new_lined_node(nodes, ASSIGN, car(lhs), cdr(e), line));
    else
      HrcNode_add_invar_assign_expr(node, NodeMgr_new_lined_node(nodes, ASSIGN, lhs, cdr(e), line));
  }
}

void Builder::add_vars(KorlixHrcNode* node, node_ptr decls, int mode, DeclaredNames& declared) {
  ErrorMgr* em = errmgr(env);
  const std::vector<node_ptr> in_order = in_text_order(decls);
  declared.expect(in_order.size());
  for (node_ptr decl : in_order) {
    node_ptr name = car(decl);
    node_ptr type = cdr(decl);
    LineScope line(node_get_lineno(decl));
    node_ptr flat = declare_once(declared, name, node_get_lineno(decl));
    switch (node_get_type(type)) {
      case MODTYPE: {
        if (mode != 0) ErrorMgr_internal_error(em, "kor_lix_compiler_add_vars: Instance cannot be declared outside VAR");
        node_ptr module = norm(env, car(type));
        node_ptr def = static_cast<node_ptr>(find_assoc(self->modules, module));
        if (def == nullptr) ErrorMgr_error_undefined(em, car(type));
        KorlixHrcNode* child = KorlixHrcNode_create(env);
        HrcNode_set_symbol_table(child, HrcNode_get_symbol_table(node));
        HrcNode_set_name(child, module);
        HrcNode_set_lineno(child, node_get_lineno(def));
        HrcNode_set_instance_name(child, name);
        KorlixHrcNode_set_flat_instance_name(child, flat);
        HrcNode_set_parent(child, node);
        HrcNode_add_child_hrc_node(node, child);
        // Without formal or actual parameters the lists stay unmade (empty).
        if (car(def) != nullptr || cdr(type) != nullptr) compile_make_params(env, name, cdr(type), car(def), child);
        build(child, car(type));
        break;
      }
      case PROCESS:
      case ARRAY:
        // "process M" and "array r of M" come from the user's text: refused
        // with the declaration's line. A network's processes are the module
        // instances named one by one in main (an array of them would need
        // element names in every synchronisation and event).
        ErrorMgr_report_error_with_node(em, name, "%s are not supported in a hybrid model: ",
                                        node_get_type(type) == PROCESS ? "process instances"
                                                                       : "arrays of module instances");
      case BOOLEAN: case SCALAR: case TWODOTS: case UNSIGNED_WORD: case SIGNED_WORD: case INT: case REAL:
      case CONTINUOUS: case WORDARRAY: case WORDARRAY_TYPE: case ARRAY_TYPE: {
        node_ptr pair = NodeMgr_cons(nodes, name, type);
        if (mode == 0) HrcNode_add_state_variable(node, pair);
        else if (mode == 1) HrcNode_add_frozen_variable(node, pair);
        else if (mode == 2) HrcNode_add_input_variable(node, pair);
        else ErrorMgr_internal_error(em, "kor_lix_compiler_add_vars: impossible mode");
        break;
      }
      default:
        ErrorMgr_internal_error(em, "kor_lix_compiler_add_vars: type = %d", node_get_type(type));
    }
  }
}

void Builder::build(KorlixHrcNode* node, node_ptr module_name) {
  ErrorMgr* em = errmgr(env);
  node_ptr key = norm(env, module_name);
  node_ptr def = static_cast<node_ptr>(find_assoc(self->modules, key));
  if (def == nullptr) {
    LineScope line(node_get_lineno(module_name));
    ErrorMgr_error_undefined(em, module_name);
  }
  if (std::find(recursion.begin(), recursion.end(), key) != recursion.end()) {
    LineScope line(node_get_lineno(def));
    ErrorMgr_report_error(em, "module \"%s\" is recursively defined", atom_text(key));
  }
  recursion.push_back(key);
  DeclaredNames declared;
  for (node_ptr l = cdr(def); l != nullptr; l = cdr(l)) {
    node_ptr section = car(l);
    node_ptr e = car(section);
    LineScope line(node_get_lineno(section));
    switch (node_get_type(section)) {
      case TRANS: HrcNode_add_trans_expr(node, e); break;
      case INIT: HrcNode_add_init_expr(node, e); break;
      case INVAR: HrcNode_add_invar_expr(node, e); break;
      case JUSTICE: HrcNode_add_justice_expr(node, e); break;
      case COMPASSION: HrcNode_add_compassion_expr(node, NodeMgr_cons(nodes, car(e), cdr(e))); break;
      case ASSIGN: add_assigns(node, e); break;
      case SPEC: HrcNode_add_ctl_property(node, section); break;
      case LTLSPEC: HrcNode_add_ltl_property(node, section); break;
      case PSLSPEC: HrcNode_add_psl_property(node, section); break;
      case INVARSPEC: HrcNode_add_invar_property(node, section); break;
      case COMPUTE: HrcNode_add_compute_property(node, section); break;
      case DEFINE: {
        const std::vector<node_ptr> defines = in_text_order(e);
        declared.expect(defines.size());
        for (node_ptr d : defines) {
          declare_once(declared, car(d), node_get_lineno(d));
          node_ptr pair = NodeMgr_cons(nodes, car(d), cdr(d));
          if (cdr(d) != nullptr && node_get_type(cdr(d)) == ARRAY_DEF) HrcNode_add_array_define(node, pair);
          else HrcNode_add_define(node, pair);
        }
        break;
      }
      case CONSTANTS: {
        node_ptr list = NodeMgr_list_reverse_copy(nodes, e);
        HrcNode_add_constants(node, list);
        NodeMgr_free_list(nodes, list);
        break;
      }
      case FUN:
        for (node_ptr f : in_text_order(e)) HrcNode_add_function(node, NodeMgr_cons(nodes, car(f), cdr(f)));
        break;
      case VAR: add_vars(node, e, 0, declared); break;
      case FROZENVAR: add_vars(node, e, 1, declared); break;
      case IVAR: add_vars(node, e, 2, declared); break;
      case SYNC: case WEAK: KorlixHrcNode_add_sync(node, section); break;
      case EVENT: KorlixHrcNode_set_event_decl(node, section); break;
      case FLOW: KorlixHrcNode_add_flow(node, e); break;
      case EXPLICIT_FLOW: KorlixHrcNode_add_explicit_flow(node, e); break;
      case URGENT: KorlixHrcNode_add_urgent(node, e); break;
      case ISA: ErrorMgr_report_error(em, "ISA declarations are not supported!");
      case PRED: ErrorMgr_report_error(em, "PRED declarations are not supported!");
      case MIRROR: ErrorMgr_report_error(em, "MIRROR declarations are not supported!");
      default: UTILS_UNREACHABLE_IN(SOURCE, "kor_lix_compiler_construct_hierarchy_rec");
    }
  }
  recursion.pop_back();
}

}  // namespace

KorlixCompiler::KorlixCompiler(VamorEnv* env, bool d, node_ptr tree) : EnvObject(env), parse_tree(tree), discrete(d) {}

KorlixCompiler::~KorlixCompiler() {
  if (root != nullptr) KorlixHrcNode_destroy_recur(root);
  if (flattener != nullptr) KorlixHrcFlattener_destroy(flattener);
  if (modules != nullptr) free_assoc(modules);
}

KorlixCompiler* KorlixCompiler_create(VamorEnv* env, bool discrete, node_ptr parse_tree) {
  return new KorlixCompiler(env, discrete, parse_tree);
}
void KorlixCompiler_destroy(KorlixCompiler* compiler) { delete compiler; }

void KorlixCompiler_construct_hierarchy(KorlixCompiler* self) {
  VamorEnv* env = self->environment();
  NodeMgr_ptr nodes = NodeMgr_get(env);
  ErrorMgr* em = errmgr(env);
  self->modules = new_assoc();
  // The parse tree lists the modules newest first: registered in the
  // file's order, a module declared twice is refused at its second
  // declaration, where the fault is.
  std::vector<node_ptr> in_file_order;
  for (node_ptr l = self->parse_tree; l != nullptr; l = cdr(l)) in_file_order.push_back(car(l));
  std::reverse(in_file_order.begin(), in_file_order.end());
  for (node_ptr module : in_file_order) {
    node_ptr header = car(module);
    node_ptr name = norm(env, car(header));
    if (find_assoc(self->modules, name) != nullptr) {
      LineScope line(node_get_lineno(module));
      ErrorMgr_error_multiple_declaration(em, name);
    }
    // The sections in text order; the parameters stay as the parser made
    // them (newest first), like the actual parameters of an instance.
    node_ptr body = NodeMgr_list_reverse_copy(nodes, cdr(module));
    insert_assoc(self->modules, name, NodeMgr_new_lined_node(nodes, LAMBDA, cdr(header), body, node_get_lineno(module)));
  }
  self->root = KorlixHrcNode_create(env);
  HrcNode_set_symbol_table(self->root, SymbTable_from_env(env));
  Builder builder{self, env, nodes, {}};
  const bool ok = ErrorMgr_protect(em, [&] {
    node_ptr main = node_env_find_atom(env, "main");
    HrcNode_set_name(self->root, main);
    builder.build(self->root, main);
  });
  free_assoc(self->modules);
  self->modules = nullptr;
  if (!ok) {
    KorlixHrcNode_destroy_recur(self->root);
    self->root = nullptr;
    ErrorMgr_long_jmp(em);
  }
}

void KorlixCompiler_populate_symb_table(KorlixCompiler* self) {
  VamorEnv* env = self->environment();
  SymbTable* st = SymbTable_from_env(env);
  SymbTable_set_default_layers_class_name(st, MODEL_CLASS);
  KorlixSymbTableView view(st);
  kor_lix_utils_get_or_create_layer(view, "model", INSERT_LOW, MODEL_CLASS);
  kor_lix_utils_get_or_create_layer(view, "korlix_reserved_symbols_layer", INSERT_LOW, MODEL_CLASS);
  SymbLayer* model = SymbTable_get_layer(st, "model");
  SymbLayer* reserved = SymbTable_get_layer(st, "korlix_reserved_symbols_layer");
  if (!self->discrete) {
    SymbType_ptr real = SymbTablePkg_get_real_type(env);
    Slist* kids = HrcNode_get_child_hrc_nodes(self->root);
    for (SlistIter i = Slist_first_iter(kids); !SlistIter_is_end(i); i = SlistIter_next(i)) {
      auto* process = static_cast<KorlixHrcNode*>(SlistIter_element(i));
      SymbLayer_declare_state_var(reserved, KorlixHrcNode_get_time_name(process), real);
      SymbLayer_declare_input_var(reserved, KorlixHrcNode_get_delta_name(process), real);
    }
    node_ptr timed = node_env_find_atom(env, "timed");
    if (!SymbTable_is_symbol_constant(st, timed)) SymbLayer_declare_constant(model, timed);
  }
  node_ptr stutter = node_env_find_atom(env, "stutter");
  if (!SymbTable_is_symbol_constant(st, stutter)) SymbLayer_declare_constant(model, stutter);
  self->flattener = KorlixHrcFlattener_create(env, self->discrete, self->root, st, model);
  KorlixHrcFlattener_declare_symbols(self->flattener);
}

bool KorlixCompiler_type_check(KorlixCompiler* self) { return kor_lix_compiler_type_check(self); }

void KorlixCompiler_build_network(KorlixCompiler* self) { KorlixHrcFlattener_build_network(self->flattener); }

void kor_lix_compiler_fill_prop_db(KorlixCompiler* self) {
  VamorEnv* env = self->environment();
  ErrorMgr* em = errmgr(env);
  SymbTable* st = SymbTable_from_env(env);
  Olist* props = KorlixHrcFlattener_get_properties(self->flattener);
  for (OlistIter i = Olist_first_iter(props); !OlistIter_is_end(i); i = OlistIter_next(i)) {
    node_ptr p = static_cast<node_ptr>(OlistIter_element(i));
    int type;
    switch (node_get_type(p)) {
      case SPEC: type = 102; break;
      case LTLSPEC: type = 103; break;
      case PSLSPEC: type = 104; break;
      case INVARSPEC: type = 105; break;
      case COMPUTE: type = 106; break;
      default: UTILS_UNREACHABLE_IN(SOURCE, "kor_lix_compiler_fill_prop_db");
    }
    LineScope line(node_get_lineno(p));
    const int index = korlix_prop_db_create_and_add(env, st, car(p), type);
    if (index < 0) {
      Olist_destroy(props);
      ErrorMgr_report_error(em, "Error creating the property database!");
    }
    if (node_ptr name = cdr(p)) {
      if (korlix_prop_db_name_index(env, name) >= 0) {
        Olist_destroy(props);
        ErrorMgr_report_error(em, "Redeclaring the same property name twice!");
      }
      korlix_prop_set_name(korlix_prop_db_get(env, index), name);
    }
  }
  Olist_destroy(props);
}

KorlixNetworkAsync* KorlixCompiler_get_network(KorlixCompiler* self) {
  return KorlixHrcFlattener_get_network(self->flattener);
}

KorlixHrcNode* KorlixCompiler_get_root(KorlixCompiler* self) { return self->root; }
