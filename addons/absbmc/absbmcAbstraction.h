// The abstraction of abstraction-based BMC: predicates grouped by the
// refinement step that introduced them, and mirrors (state variables whose
// exact value survives an abstract jump). It only grows: nothing is removed
// and the step only increases.
//
// A predicate is the hash-consed node PRED(EQDEF(name, expr), NUMBER(step));
// without a given name the name is DOT(null, ATOM(expr as printed)). A mirror
// is MIRROR(var, null).
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "core/node/NodeList.h"
#include "core/node/node.h"
#include "core/utils/object.h"

class VamorEnv;
class SexpFsm;
class DrevEnc;
struct OStream;

class AbsBmcAbstraction : public EnvObject {
 public:
  explicit AbsBmcAbstraction(VamorEnv* env);

  /* One set of predicate nodes per refinement step, in insertion order. */
  struct NodeSet {
    std::vector<node_ptr> order;
    std::unordered_set<node_ptr> members;
    bool insert(node_ptr n);
  };

  int32_t step = 0;
  std::vector<NodeSet> sets;  // capacity() == sets.size() > step
  uint32_t num_predicates = 0;
  NodeSet mirrors;
  const char* dump_file = nullptr;  // not owned
};

/* Iteration over an abstraction: kind 0 predicates only, 1 mirrors only, 2
   predicates (sets index..step) then mirrors. */
struct AbsBmcAbstractionIter {
  const AbsBmcAbstraction* abs = nullptr;
  const AbsBmcAbstraction::NodeSet* set = nullptr;
  size_t pos = 0;
  int index = -1;  // -1 while on the mirrors
  int kind = 0;
};

AbsBmcAbstraction* AbsBmc_Abstraction_create(VamorEnv* env);
void AbsBmc_Abstraction_destroy(AbsBmcAbstraction* self);
int AbsBmc_Abstraction_get_step(const AbsBmcAbstraction* self);
uint32_t AbsBmc_Abstraction_get_num_predicates(const AbsBmcAbstraction* self);
int AbsBmc_Abstraction_get_num_mirrors(const AbsBmcAbstraction* self);
bool AbsBmc_Abstraction_is_nonempty(const AbsBmcAbstraction* self);
void AbsBmc_Abstraction_next_step(AbsBmcAbstraction* self);

node_ptr AbsBmc_pred_create(VamorEnv* env, node_ptr name, node_ptr expr, int step);
node_ptr AbsBmc_make_pred(VamorEnv* env, node_ptr expr, int step);
node_ptr AbsBmc_make_mirror(VamorEnv* env, node_ptr var);
int AbsBmc_pred_get_step(node_ptr pred);
node_ptr AbsBmc_pred_get_expr(node_ptr pred);

/* True when a set below n holds a predicate of exactly this expression, or
   sets[n] holds the default-named predicate of expr at step n. */
bool AbsBmc_Abstraction_has_predicate(const AbsBmcAbstraction* self, node_ptr expr, int n);
void AbsBmc_Abstraction_add_pred(AbsBmcAbstraction* self, node_ptr pred);
void AbsBmc_Abstraction_add_preds(AbsBmcAbstraction* self, NodeList_ptr preds);
void AbsBmc_Abstraction_add_mirror(AbsBmcAbstraction* self, node_ptr mirror);
void AbsBmc_Abstraction_add_mirrors(AbsBmcAbstraction* self, NodeList_ptr mirrors);
/* A new list of the expressions of `list` that are not predicates up to n. */
NodeList_ptr AbsBmc_Abstraction_filter_new(const AbsBmcAbstraction* self, NodeList_ptr list, int n);
/* A new list of the atoms of a Boolean expression, each once, depth first. */
NodeList_ptr AbsBmc_Abstraction_collect_atoms(const AbsBmcAbstraction* self, node_ptr expr);
int AbsBmc_Abstraction_add_atoms(AbsBmcAbstraction* self, node_ptr expr, int n);
void AbsBmc_Abstraction_add_predicates(AbsBmcAbstraction* self, NodeList_ptr exprs, int n);

/* The abstraction of the PRED and MIRROR declarations of M's hierarchy.
   Errors in the declarations are reported and leave through the error
   manager (the abstraction built so far is freed first). */
AbsBmcAbstraction* AbsBmc_Abstraction_create_from_model(VamorEnv* env, SexpFsm* fsm, DrevEnc* enc, int mode);
AbsBmcAbstraction* AbsBmc_Abstraction_create_from_fsm(VamorEnv* env, SexpFsm* fsm, int mode);

void AbsBmc_Abstraction_gen_iter(const AbsBmcAbstraction* self, AbsBmcAbstractionIter* iter, int kind, int index);
bool AbsBmc_Abstraction_iter_is_end(const AbsBmcAbstractionIter* iter);
node_ptr AbsBmc_Abstraction_iter_get(const AbsBmcAbstractionIter* iter);
void AbsBmc_Abstraction_iter_next(AbsBmcAbstractionIter* iter);

void AbsBmc_Abstraction_print(const AbsBmcAbstraction* self, OStream* stream);
