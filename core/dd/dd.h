/* The framework's decision-diagram layer over ddpkg.

   One `DdManager` per environment ("+2_dd_manager") wraps the package's
   manager.  Every operation takes the DdManager first; an operation that
   returns a handle returns it with one reference taken for the caller, who
   gives it back with bdd_free / add_free.  A null result of the package
   never reaches a caller: it becomes a user error reported through the
   environment's error manager (the message names the operation), which
   resumes at the innermost recovery point.  The package stays consistent
   after such an error, also when it is raised from inside a recursion (a
   type error on an ADD leaf, an out-of-memory condition).

   ADD leaves hold framework expressions (node_ptr); the four constant
   leaves are the TRUE, FALSE, NUMBER 1 and NUMBER 0 expressions. */
#ifndef CORE_DD_DD_H
#define CORE_DD_DD_H

#include <cstdio>
#include <vector>

#include "core/node/NodeList.h"
#include "core/node/node.h"
#include "core/utils/array.h"
#include "core/utils/assoc.h"
#include "core/utils/object.h"
#include "ddpkg/ddpkg.h"

class VamorEnv;
class ErrorMgr;

/* Handles of the package's nodes.  A BDD handle may carry the complement
   flag in its lowest bit; an ADD handle never does. */
typedef ddpkg::Node* bdd_handle;
typedef ddpkg::Node* add_handle;
typedef ddpkg::Node DdNode;

/* A leaf operator: the value of the new leaf from the values of two
   leaves.  One function must always compute the same thing (its address is
   part of the computed-table key). */
typedef node_ptr (*DdLeafOperator)(node_ptr a, node_ptr b, VamorEnv* env);
/* Called on every distinct leaf by add_walk_leaves. */
typedef void (*DdLeafVisitor)(class DdManager* dd, node_ptr leaf);
/* Element operations of dd_list_apply and dd_list_map. */
typedef void (*DdListApplyFun)(class DdManager* dd, node_ptr element);
typedef node_ptr (*DdListMapFun)(class DdManager* dd, node_ptr element);

/* The value of the undefined leaf made by add_if_then. */
#define DD_UNDEFINED_LEAF_VALUE (-100)

class DdManager : public EnvObject {
 public:
  explicit DdManager(VamorEnv* env);
  ~DdManager() override;

  ddpkg::Manager* dd = nullptr; /* owned */
  ErrorMgr* errmgr = nullptr;
  /* BDD and ZDD reordering methods noted by the package parameters. */
  int bdd_method = 0;
  int zdd_method = 0;
  /* While a DdLogScope is open, the layer's messages are decided on the
     verbosity it read (logVerbosity, INT_MIN when there is no logger to
     write to) instead of reading the option at every message. */
  bool logFixed = false;
  int logVerbosity = 0;
};

/* Reads "verbose_level" once for the layer's messages over a span of many
   operations (a commit of many variables makes and frees blocks and groups,
   each with a message); scopes nest. */
class DdLogScope {
 public:
  explicit DdLogScope(DdManager* dd);
  ~DdLogScope();
  DdLogScope(const DdLogScope&) = delete;
  DdLogScope& operator=(const DdLogScope&) = delete;

 private:
  DdManager* dd_;
  bool fixed_;
  int verbosity_;
};

/* ---- start-up */
DdManager* DdManager_create(VamorEnv* env);
void init_dd_package(DdManager* self, VamorEnv* env);
void dd_manager_finalize(DdManager* self);
void DdManager_destroy(DdManager* self);
void Dd_package_init(VamorEnv* env);
void Dd_package_quit(VamorEnv* env);
/* The two hooks of the framework's package list; they do nothing. */
void Dd_init(VamorEnv* env);
void Dd_quit(VamorEnv* env);
/* The DdManager of an environment (null before Dd_package_init). */
DdManager* DdManager_get(VamorEnv* env);

/* Hooks through which the package prints leaves and reports errors. */
void dd_print_leaf_hook(FILE* file, node_ptr expr, VamorEnv* env);
char* dd_sprint_leaf_hook(node_ptr expr, VamorEnv* env);
[[noreturn]] void dd_type_error_hook(FILE* file, node_ptr expr, VamorEnv* env);
[[noreturn]] void dd_fatal_hook(FILE* file, const char* message, VamorEnv* env);

/* ---- package additions (written over the package's nodes) */
add_handle Cudd_addCubeDiff(DdManager* dd, add_handle f, add_handle g);
bdd_handle Cudd_bddCubeDiff(DdManager* dd, bdd_handle f, bdd_handle g);
void Cudd_addWalkLeaves(DdManager* dd, DdLeafVisitor op, add_handle f);
int Cudd_PickAllTerms(DdManager* dd, bdd_handle f, bdd_handle* vars, int n, bdd_handle* result);

/* ---- node access and constants */
bdd_handle bdd_then(DdManager* dd, bdd_handle f);
bdd_handle bdd_else(DdManager* dd, bdd_handle f);
add_handle add_then_child(DdManager* dd, add_handle f);
add_handle add_else_child(DdManager* dd, add_handle f);
node_ptr add_get_leaf(DdManager* dd, add_handle f);
bool add_is_constant_node(DdManager* dd, add_handle f);
bool bdd_is_constant_node(DdManager* dd, bdd_handle f);
bool bdd_is_complemented(DdManager* dd, bdd_handle f);
int dd_get_ref_count(DdManager* dd, DdNode* f);
void bdd_ref(DdManager* dd, bdd_handle f);
void add_ref(DdManager* dd, add_handle f);
bdd_handle bdd_dup(DdManager* dd, bdd_handle f);
add_handle add_dup(DdManager* dd, add_handle f);
void bdd_deref(DdManager* dd, bdd_handle f);
void add_deref(DdManager* dd, add_handle f);
void bdd_free(DdManager* dd, bdd_handle f);
void add_free(DdManager* dd, add_handle f);
bdd_handle bdd_true(DdManager* dd);
bdd_handle bdd_false(DdManager* dd);
bool bdd_is_true(DdManager* dd, bdd_handle f);
bool bdd_isnot_true(DdManager* dd, bdd_handle f);
bool bdd_is_false(DdManager* dd, bdd_handle f);
bool bdd_isnot_false(DdManager* dd, bdd_handle f);
add_handle add_true(DdManager* dd);
add_handle add_false(DdManager* dd);
add_handle add_one(DdManager* dd);
add_handle add_zero(DdManager* dd);
bool add_is_true(DdManager* dd, add_handle f);
bool add_is_false(DdManager* dd, add_handle f);
bool add_is_one(DdManager* dd, add_handle f);
bool add_is_zero(DdManager* dd, add_handle f);
int bdd_top_index(DdManager* dd, bdd_handle f);
int add_top_index(DdManager* dd, add_handle f);
int bdd_top_level(DdManager* dd, bdd_handle f);
int dd_level_of_index(DdManager* dd, int index);
int dd_get_index_at_level(DdManager* dd, int level);
int bdd_size(DdManager* dd, bdd_handle f);
int add_size(DdManager* dd, add_handle f);
double bdd_count_minterm(DdManager* dd, bdd_handle f, int nvars);
double bdd_count_minterm_floor(DdManager* dd, bdd_handle f, int nvars);
int bdd_get_bottom_var_index(DdManager* dd, bdd_handle f);
bool bdd_is_included(DdManager* dd, bdd_handle f, bdd_handle g);
bool bdd_overlaps(DdManager* dd, bdd_handle f, bdd_handle g);
bool bdd_evaluate(DdManager* dd, bdd_handle f, const int* values);
node_ptr add_first_leaf_value(DdManager* dd, add_handle f);
void add_walk_leaves(DdManager* dd, DdLeafVisitor op, add_handle f);
void dd_print_minterms(DdManager* dd, DdNode* f);
int dd_write_dot(DdManager* dd, FILE* out, int n, DdNode** f, const char** inames, const char** onames);
int dd_write_davinci(DdManager* dd, FILE* out, int n, DdNode** f, const char** inames, const char** onames);
int dd_write_blif(DdManager* dd, FILE* out, int n, DdNode** f, const char** inames, const char** onames,
                  const char* mname);
int dd_write_blif_body(DdManager* dd, FILE* out, int n, DdNode** f, const char** inames, const char** onames);
DdNode* dd_make_node(DdManager* dd, int index, DdNode* T, DdNode* E);
void dd_list_apply(DdManager* dd, NodeList_ptr list, DdListApplyFun op);
NodeList_ptr dd_list_map(DdManager* dd, NodeList_ptr list, DdListMapFun op);

/* ---- BDD operations */
bdd_handle bdd_not(DdManager* dd, bdd_handle f);
bdd_handle bdd_and(DdManager* dd, bdd_handle a, bdd_handle b);
bdd_handle bdd_or(DdManager* dd, bdd_handle a, bdd_handle b);
bdd_handle bdd_xor(DdManager* dd, bdd_handle a, bdd_handle b);
void bdd_and_accumulate(DdManager* dd, bdd_handle* a, bdd_handle b);
void bdd_or_accumulate(DdManager* dd, bdd_handle* a, bdd_handle b);
bdd_handle bdd_imply(DdManager* dd, bdd_handle a, bdd_handle b);
bdd_handle bdd_iff(DdManager* dd, bdd_handle a, bdd_handle b);
bdd_handle bdd_ite(DdManager* dd, bdd_handle i, bdd_handle t, bdd_handle e);
bdd_handle bdd_forsome(DdManager* dd, bdd_handle f, bdd_handle cube);
bdd_handle bdd_forall(DdManager* dd, bdd_handle f, bdd_handle cube);
bdd_handle bdd_and_abstract(DdManager* dd, bdd_handle f, bdd_handle g, bdd_handle cube);
bdd_handle bdd_permute(DdManager* dd, bdd_handle f, int* permutation);
bdd_handle bdd_swap_variables(DdManager* dd, bdd_handle f, bdd_handle* x, bdd_handle* y, int n);
bdd_handle bdd_compose(DdManager* dd, bdd_handle f, bdd_handle g, int index);
bdd_handle bdd_cofactor(DdManager* dd, bdd_handle f, bdd_handle g);
bdd_handle bdd_minimize(DdManager* dd, bdd_handle f, bdd_handle care);
bdd_handle bdd_simplify_assuming(DdManager* dd, bdd_handle f, bdd_handle care);
bdd_handle bdd_support(DdManager* dd, bdd_handle f);
bdd_handle bdd_new_var_with_index(DdManager* dd, int index);
bdd_handle bdd_compute_essentials(DdManager* dd, bdd_handle f);
bdd_handle bdd_largest_cube(DdManager* dd, bdd_handle f, int* length);
bdd_handle bdd_make_prime(DdManager* dd, bdd_handle cube, bdd_handle f);
bdd_handle bdd_cube_diff(DdManager* dd, bdd_handle a, bdd_handle b);
bdd_handle bdd_cube_common(DdManager* dd, bdd_handle a, bdd_handle b);
bdd_handle bdd_pick_one_minterm(DdManager* dd, bdd_handle f, bdd_handle* vars, int n);
bdd_handle bdd_pick_one_minterm_rand(DdManager* dd, bdd_handle f, bdd_handle* vars, int n);

/* ---- ADD operations */
add_handle add_and(DdManager* dd, add_handle a, add_handle b);
add_handle add_or(DdManager* dd, add_handle a, add_handle b);
add_handle add_xor(DdManager* dd, add_handle a, add_handle b);
add_handle add_not(DdManager* dd, add_handle a);
void add_and_accumulate(DdManager* dd, add_handle* a, add_handle b);
void add_or_accumulate(DdManager* dd, add_handle* a, add_handle b);
add_handle add_iff(DdManager* dd, add_handle a, add_handle b);
add_handle add_implies(DdManager* dd, add_handle a, add_handle b);
add_handle add_xnor(DdManager* dd, add_handle a, add_handle b);
add_handle add_apply(DdManager* dd, DdLeafOperator op, add_handle a, add_handle b);
add_handle add_monadic_apply(DdManager* dd, DdLeafOperator op, add_handle a);
add_handle add_ifthenelse(DdManager* dd, add_handle c, add_handle t, add_handle e);
add_handle add_if_then(DdManager* dd, add_handle c, add_handle t);
add_handle add_exist_abstract(DdManager* dd, add_handle a, bdd_handle cube);
add_handle add_simplify_assuming(DdManager* dd, add_handle a, bdd_handle care);
add_handle add_permute(DdManager* dd, add_handle f, int* permutation);
add_handle add_support(DdManager* dd, add_handle f);
add_handle add_cube_diff(DdManager* dd, add_handle a, add_handle b);
add_handle bdd_to_add(DdManager* dd, bdd_handle f);
add_handle bdd_to_01_add(DdManager* dd, bdd_handle f);
bdd_handle add_to_bdd(DdManager* dd, add_handle f);
bdd_handle add_greater_than_to_bdd(DdManager* dd, add_handle f, int n);
add_handle add_leaf(DdManager* dd, node_ptr expr);
add_handle add_new_var_with_index(DdManager* dd, int index);
add_handle add_new_var_at_level(DdManager* dd, int level);

/* The leaf operators that add_exist_abstract (integer sum) and
   add_greater_than_to_bdd (greater than) combine leaves with.  The word
   operators package installs its own; until then the layer uses its
   integer versions (NUMBER leaves, failure leaves passed through). */
void dd_set_leaf_operators(DdLeafOperator plus, DdLeafOperator greater);

/* ---- cubes and implicants */
int bdd_enumerate_minterms(DdManager* dd, bdd_handle f, bdd_handle* vars, int n, int size,
                           bdd_handle* result);
array_t* bdd_prime_implicants(DdManager* dd, bdd_handle f);
array_t* bdd_primes_covering(DdManager* dd, bdd_handle f, bdd_handle g);
bdd_handle bdd_largest_prime(DdManager* dd, bdd_handle f, bdd_handle g);
bdd_handle bdd_get_one_path_cube(DdManager* dd, bdd_handle a);
bdd_handle bdd_smaller_restriction(DdManager* dd, bdd_handle f, bdd_handle g);
/* An assoc_foreach operation: releases a BDD key (unless null) and asks
   for the entry to be deleted. */
assoc_retval bdd_free_assoc_key(void* key, void* value, void* dd);

/* ---- dynamic reordering, parameters and variable blocks */
typedef ddpkg::Block dd_block;

int Dd_dynamic_var_ordering_string_to_method(const char* name);
const char* Dd_dynamic_var_ordering_method_to_string(int method);
int Dd_dynamic_var_ordering_type_from_string(const char* name);
const char* Dd_dynamic_var_ordering_type_to_string(int type);
void dd_autodyn_enable(DdManager* dd, int method);
void dd_autodyn_disable(DdManager* dd);
int dd_get_reordering_status(DdManager* dd, int* method);
int dd_reorder(DdManager* dd, int method, int minsize);
int dd_get_reordering_count(DdManager* dd);
int dd_shuffle_order(DdManager* dd, int* permutation);
int dd_get_var_count(DdManager* dd);
/* A number that changes whenever a variable changes level. */
std::uint64_t dd_order_stamp(DdManager* dd);
long dd_get_node_count(DdManager* dd);
void dd_clear_death_row(DdManager* dd);
dd_block* dd_new_var_block(DdManager* dd, int index, int size);
int dd_free_var_block(DdManager* dd, dd_block* block);
/* Frees the blocks as dd_free_var_block would one after the other (with
   its messages, in the order given), in one walk of the block tree. */
void dd_free_var_blocks(DdManager* dd, const std::vector<dd_block*>& blocks);
int Dd_dynamic_var_ordering(VamorEnv* env, DdManager* dd, int method, int action);
int Dd_set_bdd_parameters(VamorEnv* env, DdManager* dd, bool print_stats);
int dd_print_package_info(DdManager* dd, FILE* file);

#endif
