// The abstraction object: predicates by refinement step and mirrors.
#include "addons/absbmc/absbmcAbstraction.h"

#include <cstdlib>
#include <unordered_set>

#include "addons/absbmc/absbmcUtils.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/node_types.h"
#include "core/node/printers/printers.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/OStream.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/VamorEnv.h"

bool AbsBmcAbstraction::NodeSet::insert(node_ptr n) {
  if (!members.insert(n).second) return false;
  order.push_back(n);
  return true;
}

AbsBmcAbstraction::AbsBmcAbstraction(VamorEnv* env) : EnvObject(env), sets(1) {}

AbsBmcAbstraction* AbsBmc_Abstraction_create(VamorEnv* env) { return new AbsBmcAbstraction(env); }
void AbsBmc_Abstraction_destroy(AbsBmcAbstraction* self) { Object_destroy(self); }
int AbsBmc_Abstraction_get_step(const AbsBmcAbstraction* self) { return self->step; }
uint32_t AbsBmc_Abstraction_get_num_predicates(const AbsBmcAbstraction* self) { return self->num_predicates; }
int AbsBmc_Abstraction_get_num_mirrors(const AbsBmcAbstraction* self) {
  return static_cast<int>(self->mirrors.order.size());
}
bool AbsBmc_Abstraction_is_nonempty(const AbsBmcAbstraction* self) {
  return self->num_predicates > 0 || !self->mirrors.order.empty();
}

namespace {

void grow_to(AbsBmcAbstraction* self, int i) {
  if (i >= static_cast<int>(self->sets.size())) self->sets.resize(static_cast<size_t>(i) + 1);
}

}  // namespace

void AbsBmc_Abstraction_next_step(AbsBmcAbstraction* self) {
  self->step += 1;
  grow_to(self, self->step);
}

/* ------------------------------------------------------------ node shapes */

node_ptr AbsBmc_pred_create(VamorEnv* env, node_ptr name, node_ptr expr, int step) {
  NodeMgr_ptr nodes = absbmc_nodes(env);
  if (name == nullptr) {
    char* text = MasterPrinter_sprint_node(absbmc_wff_printer(env), expr);
    UStringMgr* strings = static_cast<UStringMgr*>(VamorEnv_get_value(env, ENV_STRING_MGR));
    node_ptr atom = NodeMgr_find_node(nodes, ATOM, NODE_PTR(ustring_mgr_string_alloc(strings, text)), nullptr);
    std::free(text);
    name = NodeMgr_find_node(nodes, DOT, nullptr, atom);
  }
  return NodeMgr_find_node(nodes, PRED, NodeMgr_find_node(nodes, EQDEF, name, expr),
                           NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(step), nullptr));
}

node_ptr AbsBmc_make_pred(VamorEnv* env, node_ptr expr, int step) { return AbsBmc_pred_create(env, nullptr, expr, step); }
node_ptr AbsBmc_make_mirror(VamorEnv* env, node_ptr var) {
  return NodeMgr_find_node(absbmc_nodes(env), MIRROR, var, nullptr);
}
int AbsBmc_pred_get_step(node_ptr pred) { return NODE_TO_INT(car(cdr(pred))); }
node_ptr AbsBmc_pred_get_expr(node_ptr pred) { return cdr(car(pred)); }

/* ------------------------------------------------------------- contents */

bool AbsBmc_Abstraction_has_predicate(const AbsBmcAbstraction* self, node_ptr expr, int n) {
  const int limit = n < static_cast<int>(self->sets.size()) ? n : static_cast<int>(self->sets.size());
  for (int i = 0; i < limit; ++i)
    for (node_ptr p : self->sets[static_cast<size_t>(i)].order)
      if (AbsBmc_pred_get_expr(p) == expr) return true;
  if (n < 0 || n >= static_cast<int>(self->sets.size())) return false;
  node_ptr own = AbsBmc_make_pred(self->environment(), expr, n);
  return self->sets[static_cast<size_t>(n)].members.count(own) != 0;
}

void AbsBmc_Abstraction_add_pred(AbsBmcAbstraction* self, node_ptr pred) {
  const int i = AbsBmc_pred_get_step(pred);
  grow_to(self, i);
  if (AbsBmc_Abstraction_has_predicate(self, AbsBmc_pred_get_expr(pred), i)) return;
  if (self->sets[static_cast<size_t>(i)].insert(pred)) self->num_predicates += 1;
}

void AbsBmc_Abstraction_add_preds(AbsBmcAbstraction* self, NodeList_ptr preds) {
  ListIter_ptr it;
  NODE_LIST_FOREACH(preds, it) AbsBmc_Abstraction_add_pred(self, NodeList_elem_at(preds, it));
}

void AbsBmc_Abstraction_add_mirror(AbsBmcAbstraction* self, node_ptr mirror) { self->mirrors.insert(mirror); }
void AbsBmc_Abstraction_add_mirrors(AbsBmcAbstraction* self, NodeList_ptr mirrors) {
  ListIter_ptr it;
  NODE_LIST_FOREACH(mirrors, it) AbsBmc_Abstraction_add_mirror(self, NodeList_elem_at(mirrors, it));
}

NodeList_ptr AbsBmc_Abstraction_filter_new(const AbsBmcAbstraction* self, NodeList_ptr list, int n) {
  NodeList_ptr result = NodeList_create();
  ListIter_ptr it;
  NODE_LIST_FOREACH(list, it) {
    node_ptr e = NodeList_elem_at(list, it);
    if (!AbsBmc_Abstraction_has_predicate(self, e, n)) NodeList_append(result, e);
  }
  return result;
}

NodeList_ptr AbsBmc_Abstraction_collect_atoms(const AbsBmcAbstraction*, node_ptr expr) {
  NodeList_ptr atoms = NodeList_create();
  std::unordered_set<node_ptr> seen;
  // Explicit stack, left child on top so that left is visited before right.
  std::vector<node_ptr> stack{expr};
  while (!stack.empty()) {
    node_ptr e = stack.back();
    stack.pop_back();
    if (e == nullptr || !seen.insert(e).second) continue;
    switch (node_get_type(e)) {
      case IMPLIES: case IFF: case OR: case XOR: case XNOR: case AND:
        stack.push_back(cdr(e));
        stack.push_back(car(e));
        break;
      case NOT:
        stack.push_back(car(e));
        break;
      default:
        NodeList_append(atoms, e);
    }
  }
  return atoms;
}

int AbsBmc_Abstraction_add_atoms(AbsBmcAbstraction* self, node_ptr expr, int n) {
  NodeList_ptr atoms = AbsBmc_Abstraction_collect_atoms(self, expr);
  const int count = static_cast<int>(NodeList_get_length(atoms));
  ListIter_ptr it;
  NODE_LIST_FOREACH(atoms, it)
  AbsBmc_Abstraction_add_pred(self, AbsBmc_make_pred(self->environment(), NodeList_elem_at(atoms, it), n));
  NodeList_destroy(atoms);
  return count;
}

void AbsBmc_Abstraction_add_predicates(AbsBmcAbstraction* self, NodeList_ptr exprs, int n) {
  VamorEnv* env = self->environment();
  OStream* dump = self->dump_file != nullptr ? OStream_create_file(self->dump_file, false) : nullptr;
  ListIter_ptr it;
  NODE_LIST_FOREACH(exprs, it) {
    node_ptr e = NodeList_elem_at(exprs, it);
    AbsBmc_Abstraction_add_pred(self, AbsBmc_make_pred(env, e, n));
    if (absbmc_verbose_ge(env, 4))
      StreamMgr_nprint_output(absbmc_streams(env), absbmc_wff_printer(env), "On bound %d added predicate;%N;", n, e);
    if (dump != nullptr) OStream_nprintf(dump, absbmc_wff_printer(env), "\nPRED[%d] %N", n, e);
  }
  if (dump != nullptr) OStream_destroy(dump);
}

/* ------------------------------------------------------------ from model */

namespace {

/* The declarations of a hierarchy list, in declaration order (the
   hierarchy conses each new one in front). */
std::vector<node_ptr> in_order(node_ptr list) {
  std::vector<node_ptr> v;
  for (node_ptr l = list; l != nullptr; l = cdr(l)) v.push_back(car(l));
  return std::vector<node_ptr>(v.rbegin(), v.rend());
}

[[noreturn]] void refuse(VamorEnv* env, AbsBmcAbstraction* a) {
  AbsBmc_Abstraction_destroy(a);
  ErrorMgr_exit(absbmc_errors(env), 1);
}

}  // namespace

AbsBmcAbstraction* AbsBmc_Abstraction_create_from_model(VamorEnv* env, SexpFsm* fsm, DrevEnc* enc, int mode) {
  AbsBmcAbstraction* a = AbsBmc_Abstraction_create(env);
  FlatHierarchy* fh = SexpFsm_get_hierarchy(fsm);
  SymbTable* st = SexpFsm_get_symb_table(fsm);
  TypeChecker_ptr tc = SymbTable_get_type_checker(st);
  StreamMgr* streams = absbmc_streams(env);
  for (node_ptr decl : in_order(FlatHierarchy_get_preds(fh))) {
    node_ptr eqdef = car(decl);
    node_ptr expr = cdr(eqdef);
    const int step = NODE_TO_INT(car(cdr(decl)));
    SymbType_ptr type = nullptr;
    const bool ok = ErrorMgr_protect(absbmc_errors(env), [&] {
      Compile_check_next(st, expr, nullptr, false);
      type = TypeChecker_get_expression_type(tc, expr, nullptr);
    });
    if (!ok) refuse(env, a);
    if (!SymbType_is_boolean(type)) {
      if (!SymbType_is_error(type))
        StreamMgr_nprint_error(streams, absbmc_wff_printer(env), "Error: found non boolean predicate\n%N\n", expr);
      refuse(env, a);
    }
    node_ptr flat = Compile_FlattenExpr(st, expr, nullptr);
    if (enc != nullptr)
      AbsBmc_Abstraction_add_atoms(a, DrevEnc_normalize_expr(enc, flat), step);
    else
      AbsBmc_Abstraction_add_pred(a, AbsBmc_make_pred(env, flat, step));
  }
  if (static_cast<unsigned>(mode) <= 1u) {
    for (node_ptr decl : in_order(FlatHierarchy_get_mirrors(fh))) {
      node_ptr var = Compile_FlattenExpr(st, car(decl), nullptr);
      const char* error = nullptr;
      if (!SymbTable_is_symbol_var(st, var)) {
        error = "Error: mirror %N is not a variable\n";
      } else {
        SymbType_ptr type = SymbTable_get_var_type(st, var);
        if (SymbType_is_infinite_precision(type))
          error = "Error: mirror %N has infinite precision domain, which is not supported yet\n";
        else if (SymbType_is_intarray(type))
          error = "Error: mirror %N has unbounded array , which is not supported yet\n";
      }
      if (error != nullptr) {
        StreamMgr_nprint_error(streams, absbmc_wff_printer(env), error, var);
        refuse(env, a);
      }
      AbsBmc_Abstraction_add_mirror(a, AbsBmc_make_mirror(env, var));
    }
  }
  if (absbmc_verbose_ge(env, 1)) {
    StreamMgr_print_output(streams, "Initial Condition\n");
    StreamMgr_print_output(streams, "Number of Predicates: %d\n", a->num_predicates);
    StreamMgr_print_output(streams, "Number of Mirrors: %d\n", AbsBmc_Abstraction_get_num_mirrors(a));
  }
  return a;
}

AbsBmcAbstraction* AbsBmc_Abstraction_create_from_fsm(VamorEnv* env, SexpFsm* fsm, int mode) {
  return AbsBmc_Abstraction_create_from_model(env, fsm, nullptr, mode);
}

/* ------------------------------------------------------------ iteration */

namespace {

/* Moves past exhausted predicate sets up to the step; with kind 2 goes on
   to the mirrors once they are all exhausted. */
void settle(AbsBmcAbstractionIter* it) {
  while (it->index >= 0 && it->pos >= it->set->order.size()) {
    if (it->index < it->abs->step) {
      it->index += 1;
      it->set = &it->abs->sets[static_cast<size_t>(it->index)];
      it->pos = 0;
    } else if (it->kind == 2) {
      it->index = -1;
      it->set = &it->abs->mirrors;
      it->pos = 0;
    } else {
      break;
    }
  }
}

}  // namespace

void AbsBmc_Abstraction_gen_iter(const AbsBmcAbstraction* self, AbsBmcAbstractionIter* iter, int kind, int index) {
  iter->abs = self;
  iter->kind = kind;
  iter->pos = 0;
  if (kind == 1) {
    iter->index = -1;
    iter->set = &self->mirrors;
    return;
  }
  if (kind != 0 && kind != 2)
    absbmc_invalid_code(self->environment(), __FILE__, __LINE__, "AbsBmc_Abstraction_gen_iter");
  if (index < 0 || index >= static_cast<int>(self->sets.size())) {
    // Nothing to iterate over among the predicates.
    iter->index = kind == 2 ? -1 : index;
    iter->set = kind == 2 ? &self->mirrors : nullptr;
    return;
  }
  iter->index = index;
  iter->set = &self->sets[static_cast<size_t>(index)];
  settle(iter);
}

bool AbsBmc_Abstraction_iter_is_end(const AbsBmcAbstractionIter* iter) {
  return iter->set == nullptr || iter->pos >= iter->set->order.size();
}

node_ptr AbsBmc_Abstraction_iter_get(const AbsBmcAbstractionIter* iter) { return iter->set->order[iter->pos]; }

void AbsBmc_Abstraction_iter_next(AbsBmcAbstractionIter* iter) {
  iter->pos += 1;
  if (iter->kind != 1) settle(iter);
}

/* ------------------------------------------------------------- printing */

void AbsBmc_Abstraction_print(const AbsBmcAbstraction* self, OStream* stream) {
  VamorEnv* env = self->environment();
  MasterPrinter* wff = absbmc_wff_printer(env);
  OStream_printf(stream, "Abstraction details:\nNumber of predicates: %d\nNumber of mirrors: %d\nRefinement step: %d\n",
                 self->num_predicates, AbsBmc_Abstraction_get_num_mirrors(self), self->step);
  AbsBmcAbstractionIter it;
  for (AbsBmc_Abstraction_gen_iter(self, &it, 2, 0); !AbsBmc_Abstraction_iter_is_end(&it);
       AbsBmc_Abstraction_iter_next(&it)) {
    node_ptr n = AbsBmc_Abstraction_iter_get(&it);
    if (node_get_type(n) == PRED)
      OStream_nprintf(stream, wff, "PRED [%d] %N\n", AbsBmc_pred_get_step(n), AbsBmc_pred_get_expr(n));
    else if (node_get_type(n) == MIRROR)
      OStream_nprintf(stream, wff, "MIRROR %N\n", car(n));
    else
      absbmc_invalid_code(env, __FILE__, __LINE__, "AbsBmc_Abstraction_print");
  }
}
