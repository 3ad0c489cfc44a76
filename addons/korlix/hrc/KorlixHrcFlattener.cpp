// Declaring the symbols of a hybrid hierarchy and building its network.
#include "addons/korlix/hrc/KorlixHrcFlattener.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "addons/korlix/KorlixSymbolicHA.h"
#include "addons/abstraction/utils/e2e.h"
#include "addons/korlix/hrc/KorlixHrcNode.h"
#include "addons/korlix/network/KorlixNetwork.h"
#include "addons/korlix/parser/korlix_nodes.h"
#include "addons/korlix/utils/korlixExprUtils.h"
#include "addons/korlix/utils/korlixModelUtils.h"
#include "addons/korlix/utils/korlixTreeUtils.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/hrc/HrcFlattener.h"
#include "core/node/NodePkg.h"
#include "core/node/node_env.h"
#include "core/node/normalizers/normalizers.h"
#include "core/node/printers/printers.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Slist.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

namespace {

ExprMgr* expr_mgr(VamorEnv* env) { return static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }
ErrorMgr* errmgr(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }
node_ptr norm(VamorEnv* env, node_ptr n) { return MasterNormalizer_normalize_node(MasterNormalizer_get(env), n); }
node_ptr join(VamorEnv* env, node_ptr ctx, node_ptr name) { return Compile_ConcatContexts(env, ctx, name); }

typedef KorlixLineScope LineScope;

/* The children of a node in the order of its child list (the last declared
   first). */
std::vector<KorlixHrcNode*> children(HrcNode* node) {
  std::vector<KorlixHrcNode*> result;
  Slist* kids = HrcNode_get_child_hrc_nodes(node);
  for (SlistIter i = Slist_first_iter(kids); !SlistIter_is_end(i); i = SlistIter_next(i))
    result.push_back(static_cast<KorlixHrcNode*>(SlistIter_element(i)));
  return result;
}

template <class F>
void each(OlistIter it, F&& f) {
  for (; !OlistIter_is_end(it); it = OlistIter_next(it)) f(static_cast<node_ptr>(OlistIter_element(it)));
}

/* ---------------------------------------------------- declaring symbols */

void declare_event_var(KorlixHrcFlattener* self, KorlixHrcNode* node, node_ptr ctx) {
  VamorEnv* env = self->environment();
  NodeMgr_ptr nodes = NodeMgr_get(env);
  node_ptr decl = KorlixHrcNode_get_event_decl(node);
  if (decl == nullptr) {
    decl = NodeMgr_find_node(nodes, EVENT, NodeMgr_cons(nodes, node_env_find_atom(env, "discrete"), nullptr), nullptr);
    KorlixHrcNode_set_event_decl(node, decl);
  }
  node_ptr name = KorlixHrcNode_get_event_name(node);
  LineScope line(node_get_lineno(decl));
  // The type depends only on the declaration: its values become constants
  // when the first process declares it, and its later instantiations would
  // find them declared and make the same type again.
  SymbType_ptr& known = self->event_types[decl];
  SymbType_ptr t;
  if (known != nullptr) {
    t = SymbType_copy(known);
  } else {
    node_ptr values = nullptr;
    for (node_ptr l = car(decl); l != nullptr; l = cdr(l)) values = NodeMgr_cons(nodes, norm(env, car(l)), values);
    values = NodeMgr_list_reverse_copy(nodes, values);
    node_ptr type = NodeMgr_new_lined_node(nodes, SCALAR, values, nullptr, node_get_lineno(decl));
    t = Compile_InstantiateType(self->st, self->layer, name, type, ctx, false);
    known = SymbType_copy(t);
  }
  // A single event must stay a variable, not become a constant. The name
  // is given as the plain EVENT in the instance's context, which resolves
  // to `name` with one look-up of the node made just above, where the flat
  // name resolved its context again and asked whether it is a parameter.
  Compile_DeclareVariable(self->st, self->layer, cdr(name), t, ctx, COMPILE_INPUT_VAR, true);
}

void check_reserved(KorlixHrcFlattener* self, KorlixHrcNode* node, node_ptr ctx) {
  VamorEnv* env = self->environment();
  // Nothing declared, nothing to clash: a main module that only lists its
  // processes need not name every process's time and delta.
  bool any = false;
  for (OlistIter it : {HrcNode_get_formal_parameters(node), HrcNode_get_state_variables(node),
                       HrcNode_get_frozen_variables(node), HrcNode_get_input_variables(node),
                       HrcNode_get_defines(node)})
    any = any || !OlistIter_is_end(it);
  if (!any) return;
  // A process has its own two names; main also those of every process,
  // looked up in a set made only for it.
  const node_ptr own[2] = {KorlixHrcNode_get_time_name(node), KorlixHrcNode_get_delta_name(node)};
  std::unordered_set<node_ptr> of_processes;
  if (KorlixHrcNode_is_root(node)) {
    const std::vector<KorlixHrcNode*> kids = children(node);
    of_processes.reserve(2 * kids.size());
    for (KorlixHrcNode* p : kids) {
      of_processes.insert(KorlixHrcNode_get_time_name(p));
      of_processes.insert(KorlixHrcNode_get_delta_name(p));
    }
  }
  auto check = [&](node_ptr item) {
    // The join of a plain name is already normalised.
    node_ptr name = join(env, ctx, car(item));
    if (node_get_type(car(item)) != ATOM) name = norm(env, name);
    if (name == own[0] || name == own[1] || of_processes.count(name) != 0) {
      LineScope line(node_get_lineno(car(item)));
      ErrorMgr_error_multiple_declaration(errmgr(env), name);
    }
  };
  each(HrcNode_get_formal_parameters(node), check);
  each(HrcNode_get_state_variables(node), check);
  each(HrcNode_get_frozen_variables(node), check);
  each(HrcNode_get_input_variables(node), check);
  each(HrcNode_get_defines(node), check);
}

void declare_rec(KorlixHrcFlattener* self, KorlixHrcNode* node, node_ptr ctx) {
  const bool is_root = KorlixHrcNode_is_root(node);
  const bool is_process = KorlixHrcNode_is_process(node);
  if (is_root || is_process) check_reserved(self, node, ctx);
  hrc_symb_table_utils_declare_node_symbols(self->st, self->layer, node, ctx);
  if (is_process) declare_event_var(self, node, ctx);
  if (KorlixHrcNode_get_event_decl(node) != nullptr && !is_process) {
    LineScope line(node_get_lineno(KorlixHrcNode_get_event_decl(node)));
    if (is_root) ErrorMgr_report_error(errmgr(self->environment()), "Error, found EVENT declarations in the main node.");
    ErrorMgr_report_error(errmgr(self->environment()),
                          "Error, found an EVENT declarations in a MODULE that does not define a process");
  }
  for (KorlixHrcNode* child : children(node)) declare_rec(self, child, KorlixHrcNode_get_context(child));
}

/* ---------------------------------------------------- building the network */

/* What the nodes of one process's subtree hold, flattened. */
struct Accumulator {
  std::vector<std::pair<node_ptr, node_ptr>> state_vars, input_vars, frozen_vars;
  std::vector<node_ptr> init, trans, invar, compassion, justice, flow, explicit_flow, urgent;
  std::vector<node_ptr> init_assigns, invar_assigns, next_assigns;  // ASSIGN(name, rhs)
  std::set<std::pair<int, node_ptr>> assigned;
  node_ptr event_decl = nullptr;
  std::vector<node_ptr> syncs;
  // Known to hold no variable array (a renamed process whose first one held
  // none): the names are the variables, with no look-up of their kinds.
  bool plain_vars = false;
};

/* The node's properties in its context, appended to the flattener's list. */
void add_properties(KorlixHrcFlattener* self, KorlixHrcNode* node, node_ptr ctx) {
  VamorEnv* env = self->environment();
  NodeMgr_ptr nodes = NodeMgr_get(env);
  struct SpecKind {
    OlistIter it;
    int kind;
  };
  for (const SpecKind& k : {SpecKind{HrcNode_get_invar_properties(node), INVARSPEC},
                            SpecKind{HrcNode_get_ctl_properties(node), SPEC},
                            SpecKind{HrcNode_get_ltl_properties(node), LTLSPEC},
                            SpecKind{HrcNode_get_psl_properties(node), PSLSPEC},
                            SpecKind{HrcNode_get_compute_properties(node), COMPUTE}})
    each(k.it, [&](node_ptr spec) {
      node_ptr name = cdr(spec) != nullptr ? join(env, ctx, norm(env, cdr(spec))) : nullptr;
      // The context carries the line of the specification: reports on the
      // property (a type error, a property an untiming cannot take) name it,
      // where a shared node would carry whatever line was current when it
      // was first made.
      const int line = node_get_lineno(spec);
      node_ptr prop = NodeMgr_new_lined_node(nodes, k.kind, NodeMgr_new_lined_node(nodes, CONTEXT, ctx, car(spec), line),
                                             name, line);
      Olist_append(self->properties, prop);
    });
}

void merge(KorlixHrcFlattener* self, KorlixHrcNode* node, node_ptr ctx, Accumulator& acc) {
  VamorEnv* env = self->environment();
  SymbTable* st = self->st;
  NodeMgr_ptr nodes = NodeMgr_get(env);
  auto flat = [&](node_ptr e) { return Compile_FlattenExpr(st, e, ctx); };
  auto flat_name = [&](node_ptr name) {
    ResolvedSymbol rs = SymbTable_resolve_symbol(st, name, ctx);
    return ResolvedSymbol_get_resolved_name(&rs);
  };
  // Variables by their normalised flat names: a plain name resolves to its
  // DOT node in the (normalised) context, normalised already.
  auto vars = [&](OlistIter it, std::vector<std::pair<node_ptr, node_ptr>>& out) {
    each(it, [&](node_ptr p) {
      node_ptr name = flat_name(car(p));
      out.emplace_back(node_get_type(car(p)) == ATOM ? name : norm(env, name), cdr(p));
    });
  };
  vars(HrcNode_get_state_variables(node), acc.state_vars);
  vars(HrcNode_get_input_variables(node), acc.input_vars);
  vars(HrcNode_get_frozen_variables(node), acc.frozen_vars);
  auto exprs = [&](OlistIter it, std::vector<node_ptr>& out) { each(it, [&](node_ptr e) { out.push_back(flat(e)); }); };
  exprs(HrcNode_get_init_exprs(node), acc.init);
  exprs(HrcNode_get_trans_exprs(node), acc.trans);
  exprs(HrcNode_get_invar_exprs(node), acc.invar);
  each(HrcNode_get_compassion_exprs(node),
       [&](node_ptr p) { acc.compassion.push_back(NodeMgr_cons(nodes, flat(car(p)), flat(cdr(p)))); });
  exprs(HrcNode_get_justice_exprs(node), acc.justice);
  exprs(KorlixHrcNode_get_flows(node), acc.flow);
  exprs(KorlixHrcNode_get_explicit_flows(node), acc.explicit_flow);
  exprs(KorlixHrcNode_get_urgents(node), acc.urgent);

  struct AssignKind {
    OlistIter it;
    int kind;
    const char* text;
    std::vector<node_ptr>* out;
  };
  for (const AssignKind& k : {AssignKind{HrcNode_get_init_assign_exprs(node), SMALLINIT, "init", &acc.init_assigns},
                              AssignKind{HrcNode_get_invar_assign_exprs(node), INVAR, "invar", &acc.invar_assigns},
                              AssignKind{HrcNode_get_next_assign_exprs(node), NEXT, "next", &acc.next_assigns}})
    each(k.it, [&](node_ptr a) {
      node_ptr name = flat_name(car(a));
      if (!acc.assigned.insert({k.kind, name}).second) {
        LineScope line(node_get_lineno(a));
        ErrorMgr_start_error(errmgr(env));
        StreamMgr_nprint_error(static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)),
                               MasterPrinter_get_wff(env), "Double definition of %s assign for %N.\n", k.text, name);
        ErrorMgr_finish_error(errmgr(env));
      }
      k.out->push_back(NodeMgr_new_lined_node(nodes, ASSIGN, name, flat(cdr(a)), node_get_lineno(a)));
    });

  if (acc.event_decl == nullptr && KorlixHrcNode_get_event_decl(node) != nullptr) {
    node_ptr decl = KorlixHrcNode_get_event_decl(node);
    acc.event_decl = NodeMgr_new_lined_node(nodes, EVENT, NodeMgr_list_copy(nodes, car(decl)), nullptr,
                                            node_get_lineno(decl));
  }
  // Equal constraints flatten to one shared node, which carries the line of
  // the first: a repeated one gets a node of its own at its own line, so
  // that the refusal of the repetition (KorlixEvents_update) names it.
  each(KorlixHrcNode_get_syncs(node), [&](node_ptr s) {
    node_ptr f = flat(s);
    if (std::find(acc.syncs.begin(), acc.syncs.end(), f) != acc.syncs.end())
      f = NodeMgr_new_lined_node(nodes, node_get_type(f), car(f), cdr(f), node_get_lineno(s));
    acc.syncs.push_back(f);
  });

  add_properties(self, node, ctx);
}

void merge_subtree(KorlixHrcFlattener* self, KorlixHrcNode* node, node_ptr ctx, Accumulator& acc) {
  merge(self, node, ctx, acc);
  for (KorlixHrcNode* child : children(node)) merge_subtree(self, child, KorlixHrcNode_get_context(child), acc);
}

void add_subtree_properties(KorlixHrcFlattener* self, KorlixHrcNode* node, node_ptr ctx) {
  add_properties(self, node, ctx);
  for (KorlixHrcNode* child : children(node)) add_subtree_properties(self, child, KorlixHrcNode_get_context(child));
}

/* A flat expression of one instance made into the same expression of
   another instance alike (KorlixHrcNode_uniform_key): the first instance's
   name, wherever it stands (alone or as the context of a longer name), is
   replaced by the other's. Flattening makes names as shared nodes, passes
   constants and ranges on as they are and makes the operators of this
   list fresh, stamped with the line of the module's text: each is made
   again the same way, children first, so that the expression is the one
   flattening the other instance would have given. An expression with any
   other node (arrays, bit selections, word and time operators, which the
   flattener makes in other ways) is not renamed: the instances of its kind
   are flattened one by one. */
bool renamed_as_fresh(int kind) {
  switch (kind) {
    case AND: case CONS: case OR: case NOT: case IMPLIES: case IFF: case XOR: case XNOR: case EQUAL: case NOTEQUAL:
    case LT: case GT: case LE: case GE: case PLUS: case MINUS: case TIMES: case DIVIDE: case MOD: case UMINUS:
    case NEXT: case CASE: case COLON: case IFTHENELSE: case SETIN: case UNION: case DER: case ASSIGN:
      return true;
    default:
      return false;
  }
}
bool passed_on(node_ptr n) { return node_is_leaf(n) || node_get_type(n) == ATOM || node_get_type(n) == TWODOTS; }

bool renamable(node_ptr n) {
  if (n == nullptr || passed_on(n)) return true;
  if (node_get_type(n) != DOT && !renamed_as_fresh(node_get_type(n))) return false;
  return renamable(car(n)) && renamable(cdr(n));
}

/* The node lists of an accumulator and its lists of variables (the names
   renamed, the types kept), in one order. */
template <class A>
auto expression_lists(A& a) {
  return std::array{&a.init, &a.trans, &a.invar, &a.compassion, &a.justice, &a.flow, &a.explicit_flow, &a.urgent,
                    &a.init_assigns, &a.invar_assigns, &a.next_assigns, &a.syncs};
}
template <class A>
auto variable_lists(A& a) {
  return std::array{&a.state_vars, &a.input_vars, &a.frozen_vars};
}

/* The renaming of one instance's expressions, worked out once: each node
   of them to be made again is a step, children before parents, in the
   order a walk of the lists meets them (a node met twice is made once);
   renaming for another instance runs the steps with its name. */
class RenameProgram {
 public:
  RenameProgram(SymbTable* st, node_ptr from, const Accumulator& a) : from_(from), template_(a) {
    // Alike instances declare their variables alike.
    for (const auto* list : variable_lists(a))
      for (const auto& v : *list) plain_vars_ = plain_vars_ && !SymbTable_is_symbol_variable_array(st, v.first);
    std::unordered_map<node_ptr, int> index;
    for (const auto* list : variable_lists(a))
      for (const auto& v : *list) roots_.push_back(compile(v.first, index));
    for (const auto* list : expression_lists(a))
      for (node_ptr e : *list) roots_.push_back(compile(e, index));
  }

  void run(NodeMgr_ptr nodes, node_ptr to, Accumulator& acc) {
    made_.resize(steps_.size());
    for (size_t i = 0; i < steps_.size(); ++i) {
      const Step& s = steps_[i];
      node_ptr left = value(s.left, to);
      node_ptr right = value(s.right, to);
      made_[i] = s.kind == DOT ? NodeMgr_find_node(nodes, DOT, left, right)
                               : NodeMgr_new_lined_node(nodes, s.kind, left, right, s.line);
    }
    size_t k = 0;
    auto in = variable_lists(template_);
    auto out = variable_lists(acc);
    for (size_t l = 0; l < in.size(); ++l) {
      out[l]->reserve(in[l]->size());
      for (const auto& v : *in[l]) out[l]->emplace_back(value(roots_[k++], to), v.second);
    }
    auto in_e = expression_lists(template_);
    auto out_e = expression_lists(acc);
    for (size_t l = 0; l < in_e.size(); ++l) {
      out_e[l]->reserve(in_e[l]->size());
      for (size_t j = 0; j < in_e[l]->size(); ++j) out_e[l]->push_back(value(roots_[k++], to));
    }
    // Only whether there is one counts from here on.
    acc.event_decl = template_.event_decl;
    acc.plain_vars = plain_vars_;
  }

 private:
  // A node as it is (`step` -1, null included), the new name (-2) or what
  // a step made.
  struct Ref {
    int step;
    node_ptr fixed;
  };
  struct Step {
    int kind;
    int line;
    Ref left;
    Ref right;
  };

  Ref compile(node_ptr n, std::unordered_map<node_ptr, int>& index) {
    if (n == nullptr || passed_on(n)) return {-1, n};
    if (n == from_) return {-2, nullptr};
    auto known = index.find(n);
    if (known != index.end()) return {known->second, nullptr};
    const Ref left = compile(car(n), index);
    const Ref right = compile(cdr(n), index);
    steps_.push_back({node_get_type(n), node_get_lineno(n), left, right});
    const int at = static_cast<int>(steps_.size()) - 1;
    index.emplace(n, at);
    return {at, nullptr};
  }
  node_ptr value(const Ref& r, node_ptr to) const { return r.step >= 0 ? made_[r.step] : r.step == -2 ? to : r.fixed; }

  node_ptr from_;
  Accumulator template_;
  bool plain_vars_ = true;
  std::vector<Step> steps_;
  std::vector<Ref> roots_;
  std::vector<node_ptr> made_;
};

bool renamable(const Accumulator& a) {
  for (const auto* list : variable_lists(a))
    for (const auto& v : *list)
      if (!renamable(v.first)) return false;
  for (const auto* list : expression_lists(a))
    for (node_ptr e : *list)
      if (!renamable(e)) return false;
  return true;
}

/* Every element of a variable array, recursively; any other name itself. */
void add_var_names(SymbTable* st, node_ptr name, Set_t* vars) {
  if (!SymbTable_is_symbol_variable_array(st, name)) {
    *vars = Set_add_member(*vars, name);
    return;
  }
  NodeMgr_ptr nodes = NodeMgr_get(SymbTable_get_environment(st));
  SymbType_ptr t = SymbTable_get_variable_array_type(st, name);
  for (int i = SymbType_get_array_lower_bound(t); i <= SymbType_get_array_upper_bound(t); ++i)
    add_var_names(st, NodeMgr_find_node(nodes, ARRAY, name, NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(i), nullptr)),
                  vars);
}

/* lhs := rhs as a constraint: membership for a set-valued rhs, else
   equality; the target is next(lhs) for a next assignment. */
node_ptr assign_constraint(KorlixHrcFlattener* self, node_ptr a, bool is_next) {
  ExprMgr* em = expr_mgr(self->environment());
  node_ptr target = is_next ? ExprMgr_next(em, car(a), self->st) : car(a);
  SymbType_ptr t = TypeChecker_get_expression_type(SymbTable_get_type_checker(self->st), cdr(a), nullptr);
  if (t != nullptr && SymbType_is_set(t)) return ExprMgr_setin(em, target, cdr(a), self->st);
  return ExprMgr_equal(em, target, cdr(a), self->st);
}

node_ptr cases_to_implications(VamorEnv* env, node_ptr e, node_ptr guard);

/* A case expression under a guard: (G & c1) -> v1 conjoined with the rest of
   the branches under G & !c1. */
node_ptr case_to_implications(VamorEnv* env, node_ptr c, node_ptr guard) {
  ExprMgr* em = expr_mgr(env);
  node_ptr cond = car(car(c));
  node_ptr value = cdr(car(c));
  node_ptr impl = NodeMgr_find_node(NodeMgr_get(env), IMPLIES, ExprMgr_and(em, guard, cond), value);
  node_ptr rest = cdr(c);
  if (rest == nullptr || node_get_type(rest) == FAILURE) return impl;
  return ExprMgr_and(em, impl, cases_to_implications(env, rest, ExprMgr_and(em, guard, ExprMgr_not(em, cond))));
}

node_ptr cases_to_implications(VamorEnv* env, node_ptr e, node_ptr guard) {
  ExprMgr* em = expr_mgr(env);
  node_ptr result = ExprMgr_true(em);
  KorlixConjIter* it = KorlixConjIter_create(e);
  for (; !KorlixConjIter_is_end(it); KorlixConjIter_next(it)) {
    node_ptr c = KorlixConjIter_get(it);
    result = ExprMgr_and(em, result, node_get_type(c) == CASE ? case_to_implications(env, c, guard) : c);
  }
  KorlixConjIter_destroy(it);
  return result;
}

/* The process of the instance (null: of main) from what its subtree holds. */
void make_process(KorlixHrcFlattener* self, Accumulator& acc, KorlixHrcNode* instance) {
  node_ptr name = instance != nullptr ? KorlixHrcNode_get_context(instance) : nullptr;
  VamorEnv* env = self->environment();
  ExprMgr* em = expr_mgr(env);
  SymbTable* st = self->st;
  Set_t vars = Set_make_empty();
  for (auto* list : {&acc.state_vars, &acc.input_vars, &acc.frozen_vars})
    for (auto& v : *list) {
      if (acc.plain_vars) vars = Set_add_member(vars, v.first);
      else add_var_names(st, v.first, &vars);
    }
  if (acc.event_decl != nullptr)
    vars = Set_add_member(vars, instance != nullptr ? KorlixHrcNode_get_event_name(instance)
                                                    : norm(env, join(env, name, node_env_find_atom(env, "EVENT"))));

  // Frozen, the set is shared with the process rather than copied.
  vars = Set_freeze(vars);
  KorlixNetworkProcess* process;
  if (!self->discrete) {
    KorlixHybridProcess* p = KorlixHybridProcess_create(env, name, vars);
    KorlixSymbolicHA* ha = KorlixHybridProcess_get_automaton(p);
    for (node_ptr e : acc.init) KorlixSymbolicHA_add_init(ha, e);
    for (node_ptr e : acc.trans) KorlixSymbolicHA_add_trans(ha, e);
    for (node_ptr e : acc.invar) KorlixSymbolicHA_add_invar(ha, e);
    for (node_ptr e : acc.compassion) KorlixSymbolicHA_add_compassion(ha, e);
    for (node_ptr e : acc.justice) KorlixSymbolicHA_add_justice(ha, e);
    for (node_ptr e : acc.flow) KorlixSymbolicHA_add_flow(ha, cases_to_implications(env, e, ExprMgr_true(em)));
    for (node_ptr e : acc.explicit_flow)
      KorlixSymbolicHA_add_explicit_flow(ha, cases_to_implications(env, e, ExprMgr_true(em)));
    for (node_ptr e : acc.urgent) KorlixSymbolicHA_add_urgent(ha, e);
    for (node_ptr a : acc.init_assigns) KorlixSymbolicHA_add_init(ha, assign_constraint(self, a, false));
    for (node_ptr a : acc.invar_assigns) KorlixSymbolicHA_add_invar(ha, assign_constraint(self, a, false));
    for (node_ptr a : acc.next_assigns) KorlixSymbolicHA_add_trans(ha, assign_constraint(self, a, true));
    process = p;
  } else {
    KorlixDiscreteProcess* p = KorlixDiscreteProcess_create(env, name, vars);
    FlatHierarchy* fh = FlatHierarchy_create(st);
    node_ptr init = ExprMgr_true(em), invar = ExprMgr_true(em), trans = ExprMgr_true(em);
    for (node_ptr e : acc.init) init = ExprMgr_and(em, init, e);
    for (node_ptr e : acc.invar) invar = ExprMgr_and(em, invar, e);
    for (node_ptr e : acc.trans) trans = ExprMgr_and(em, trans, e);
    for (node_ptr a : acc.init_assigns) init = ExprMgr_and(em, init, assign_constraint(self, a, false));
    for (node_ptr a : acc.invar_assigns) invar = ExprMgr_and(em, invar, assign_constraint(self, a, false));
    for (node_ptr a : acc.next_assigns) trans = ExprMgr_and(em, trans, assign_constraint(self, a, true));
    if (!ExprMgr_is_true(em, init)) FlatHierarchy_add_init(fh, init);
    if (!ExprMgr_is_true(em, invar)) FlatHierarchy_add_invar(fh, invar);
    if (!ExprMgr_is_true(em, trans)) FlatHierarchy_add_trans(fh, trans);
    NodeMgr_ptr nodes = NodeMgr_get(env);
    node_ptr justice = nullptr, compassion = nullptr;
    for (auto it = acc.justice.rbegin(); it != acc.justice.rend(); ++it) justice = NodeMgr_cons(nodes, *it, justice);
    for (auto it = acc.compassion.rbegin(); it != acc.compassion.rend(); ++it)
      compassion = NodeMgr_cons(nodes, *it, compassion);
    FlatHierarchy_set_justice(fh, justice);
    FlatHierarchy_set_compassion(fh, compassion);
    for (Set_Iterator_t i = Set_get_first(vars); !Set_iter_is_end(i); i = Set_iter_next(i))
      FlatHierarchy_add_var(fh, Set_iter_get_member(i));
    FlatHierarchy_calculate_vars_constrains(fh);
    KorlixDiscreteProcess_build_sexp_fsm(p, fh, FlatHierarchy_get_vars(fh));
    FlatHierarchy_destroy(fh);
    process = p;
  }
  Set_release(vars);
  KorlixNetwork_add_process(self->network, process);
  for (node_ptr s : acc.syncs) KorlixNetworkAsync_add_sync_constraint(self->network, s, false);
}

}  // namespace

KorlixHrcFlattener::KorlixHrcFlattener(VamorEnv* env, bool d, KorlixHrcNode* r, SymbTable* s, SymbLayer* l)
    : EnvObject(env), root(r), discrete(d), properties(Olist_create()), st(s), layer(l) {}

KorlixHrcFlattener::~KorlixHrcFlattener() {
  Olist_destroy(properties);
  for (auto& entry : event_types) SymbType_destroy(entry.second);
}

KorlixHrcFlattener* KorlixHrcFlattener_create(VamorEnv* env, bool discrete, KorlixHrcNode* root, SymbTable* st,
                                              SymbLayer* layer) {
  return new KorlixHrcFlattener(env, discrete, root, st, layer);
}
void KorlixHrcFlattener_destroy(KorlixHrcFlattener* self) { delete self; }

void KorlixHrcFlattener_declare_symbols(KorlixHrcFlattener* self) { declare_rec(self, self->root, nullptr); }

void KorlixHrcFlattener_build_network(KorlixHrcFlattener* self) {
  VamorEnv* env = self->environment();
  node_ptr event = node_env_find_atom(env, "EVENT");
  if (self->discrete) self->network = KorlixDiscreteNetwork_create(env, event);
  else self->network = KorlixHybridNetwork_create(env, event);
  Olist_clear(self->properties);

  Accumulator acc;
  merge(self, self->root, nullptr, acc);
  KorlixHrcNode* previous = nullptr;
  // Each process's subtree is freed once its process is made (what the
  // process keeps are nodes of their own), so that the network's blocks
  // take the place of the hierarchy's: the root lets go of its children,
  // and the list owns those not freed yet, also when an error ends the
  // build.
  struct OwnedKids {
    std::vector<KorlixHrcNode*> list;
    ~OwnedKids() {
      for (KorlixHrcNode* k : list)
        if (k != nullptr) KorlixHrcNode_destroy_recur(k);
    }
  } owned{children(self->root)};
  std::vector<KorlixHrcNode*>& kids = owned.list;
  HrcNode_replace_child_hrc_nodes(self->root, Slist_create());
  auto make_and_free_previous = [&](std::vector<KorlixHrcNode*>::reverse_iterator at) {
    make_process(self, acc, previous);
    if (previous == nullptr) return;
    KorlixHrcNode_destroy_recur(previous);
    *std::prev(at) = nullptr;
  };
  // A process alike an earlier one (the same module, the same values as
  // actual parameters) is that one's flat expressions renamed, not its
  // module flattened again: looking up every name of every process in the
  // symbol table was most of the work.
  // The renaming for each kind of process, null where its first process's
  // expressions cannot be renamed.
  std::map<std::string, std::unique_ptr<RenameProgram>> templates;
  NodeMgr_ptr nodes = NodeMgr_get(env);
  std::string key;
  // The child list keeps the last declared first: processes are made in
  // declaration order.
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    make_and_free_previous(it);
    acc = Accumulator();
    previous = *it;
    node_ptr ctx = KorlixHrcNode_get_context(*it);
    if (!KorlixHrcNode_uniform_key(*it, key)) {
      merge_subtree(self, *it, ctx, acc);
      continue;
    }
    auto known = templates.find(key);
    if (known == templates.end()) {
      merge_subtree(self, *it, ctx, acc);
      templates.emplace(key, renamable(acc) ? std::make_unique<RenameProgram>(self->st, ctx, acc) : nullptr);
      continue;
    }
    if (known->second == nullptr) {
      merge_subtree(self, *it, ctx, acc);
      continue;
    }
    known->second->run(nodes, ctx, acc);
    add_subtree_properties(self, *it, ctx);
  }
  make_and_free_previous(kids.rend());
  kor_lix_network_async_update_events(self->network);
}

KorlixNetworkAsync* KorlixHrcFlattener_get_network(KorlixHrcFlattener* self) { return self->network; }

Olist* KorlixHrcFlattener_get_properties(KorlixHrcFlattener* self) { return Olist_copy(self->properties); }

/* -------------------------------------------------- flat-hierarchy utilities */

void kor_lix_hrc_utils_copy_justice(VamorEnv* src_env, VamorEnv* dst_env, FlatHierarchy* src, FlatHierarchy* dst) {
  NodeMgr_ptr nodes = NodeMgr_get(dst_env);
  std::vector<node_ptr> copied;
  for (node_ptr l = FlatHierarchy_get_justice(src); l != nullptr; l = cdr(l))
    copied.push_back(e2e_port_expr(src_env, dst_env, car(l)));
  node_ptr list = nullptr;
  for (auto it = copied.rbegin(); it != copied.rend(); ++it) list = NodeMgr_cons(nodes, *it, list);
  FlatHierarchy_set_justice(dst, list);
}

void kor_lix_hrc_utils_calculate_vars_constraints(FlatHierarchy* hierarchy) {
  FlatHierarchy_clear_var_constraints(hierarchy);
  FlatHierarchy_calculate_vars_constrains(hierarchy);
  node_ptr assign = FlatHierarchy_get_assign(hierarchy);
  if (assign == nullptr || car(assign) == nullptr) return;
  for (node_ptr a : korlix_tree_leaves(cdr(car(assign)))) {
    if (node_get_type(a) != EQDEF) continue;
    if (FlatHierarchy_lookup_assign(hierarchy, car(a)) == nullptr) FlatHierarchy_insert_assign(hierarchy, car(a), a);
  }
}
