/* The bdd_ and add_ operations of the decision-diagram layer.

   Every operation has the same shape: call the package, turn a null result
   into the user error that names the operation, take one reference on the
   result.  Composite operations release their intermediates on every way
   out, also when a later step fails. */
#include "core/dd/dd.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "core/dd/dd_private.h"
#include "core/node/NodePkg.h"
#include "core/node/node_types.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"


/* ---------------------------------------------------------------- helpers */

ErrorMgr* dd_error_manager(DdManager* dd) {
  // The cast relies on the environment holding an ErrorMgr under ENV_ERROR_MANAGER. All user
  // errors of this layer go through the manager's own environment, so two managers with different
  // environments report separately.
  return static_cast<ErrorMgr*>(VamorEnv_get_value(dd->environment(), ENV_ERROR_MANAGER));
}

// Called before the operations that may print, so that package output follows the environment's
// current streams even if they were redirected since the last call.
void dd_sync_streams(DdManager* dd) {
  StreamMgr* streams =
      static_cast<StreamMgr*>(VamorEnv_get_value(dd->environment(), ENV_STREAM_MANAGER));
  // An environment without a stream manager leaves the package's files as they are. Below, a null
  // output or error stream is likewise skipped, and the other one is still set.
  if (streams == nullptr) return;
  if (FILE* out = StreamMgr_get_output_stream(streams)) dd->dd->setOutFile(out);
  if (FILE* err = StreamMgr_get_error_stream(streams)) dd->dd->setErrFile(err);
}

// The package's error state is cleared before the report, because the report may leave by an
// exception and the next operation must not find the old error. The message goes through "%s", so
// a percent sign in it is not read as a format.
void dd_raise(DdManager* dd, const char* message) {
  dd->dd->clearError();
  ErrorMgr_report_error(dd_error_manager(dd), "%s", message);
}

namespace {

/* Releases the held handles unless dismissed: intermediates of composite
   operations are given back also when a later step raises. */
class Held {
 public:
  // The handles kept must belong to this manager, and it must outlive the object, since the
  // destructor gives the references back to it.
  explicit Held(DdManager* dd) : dd_(dd) {}
  ~Held() {
    for (DdNode* n : nodes_) dd_->dd->recursiveDeref(n);
  }
  // Takes over one reference the caller already owns; it does not add one. Returning the argument
  // lets a call be wrapped in place, as in held.keep(bdd_not(dd, p)).
  DdNode* keep(DdNode* n) {
    nodes_.push_back(n);
    return n;
  }
  // Gives one reference back early, so that long loops do not pile up dead intermediates. The
  // search runs from the newest entry and stops at the first match: a node kept twice loses one
  // entry per call, and the other stays held. A node that is not held is ignored.
  void release(DdNode* n) {
    for (std::size_t i = nodes_.size(); i-- > 0;)
      if (nodes_[i] == n) {
        // The entry is erased before the dereference, so the destructor cannot give the same
        // reference back a second time.
        nodes_.erase(nodes_.begin() + static_cast<std::ptrdiff_t>(i));
        dd_->dd->recursiveDeref(n);
        return;
      }
  }
  /* Hands a held handle over to the caller. */
  DdNode* give(DdNode* n) {
    for (std::size_t i = nodes_.size(); i-- > 0;)
      if (nodes_[i] == n) {
        nodes_.erase(nodes_.begin() + static_cast<std::ptrdiff_t>(i));
        return n;
      }
    // A node that was not held is returned as it came, with no change to its references.
    return n;
  }

 private:
  DdManager* dd_;
  std::vector<DdNode*> nodes_;
};

/* The referenced result, or the user error `message` on null. */
DdNode* checked(DdManager* dd, DdNode* result, const char* message) {
  // The line after this one needs a non-null node, so dd_raise is expected not to come back. The
  // reference is taken at once, before any further package call could reclaim the fresh result.
  if (result == nullptr) dd_raise(dd, message);
  dd->dd->ref(result);
  return result;
}

// For nodes that are already known to exist, such as constants and arguments. The caller gets a
// reference of its own and must free it, even for true and false.
DdNode* ref_and_return(DdManager* dd, DdNode* n) {
  dd->dd->ref(n);
  return n;
}

/* ---- leaf operators: one package function per framework operator.  The
   package keys its computed table by the address of the function it gets,
   so each framework operator is given a trampoline of its own. */
constexpr std::size_t kLeafOpSlots = 256;
// Slot i belongs to trampoline i for the life of the program. The table is shared by all managers
// and a slot is never reassigned: results cached under a trampoline's address would otherwise be
// taken for those of another operator.
DdLeafOperator g_leaf_ops[kLeafOpSlots] = {};
std::size_t g_leaf_op_count = 0;

// N is fixed at compile time, so each instance has its own address and reads its own slot. The
// package's leaf values are node pointers in this layer, and `user` must be the VamorEnv that the
// operator expects.
template <std::size_t N>
ddpkg::LeafValue leaf_trampoline(ddpkg::LeafValue a, ddpkg::LeafValue b, void* user) {
  node_ptr r = g_leaf_ops[N](reinterpret_cast<node_ptr>(a), reinterpret_cast<node_ptr>(b),
                             static_cast<VamorEnv*>(user));
  return reinterpret_cast<ddpkg::LeafValue>(r);
}

// Expands to the addresses of leaf_trampoline<0>, leaf_trampoline<1> and so on, in slot order,
// which keeps the index in g_trampolines equal to the index in g_leaf_ops.
template <std::size_t... I>
constexpr std::array<ddpkg::LeafBinaryOp, sizeof...(I)> make_trampolines(std::index_sequence<I...>) {
  return {&leaf_trampoline<I>...};
}
constexpr std::array<ddpkg::LeafBinaryOp, kLeafOpSlots> g_trampolines =
    make_trampolines(std::make_index_sequence<kLeafOpSlots>());

// Finds the slot of an operator or assigns the next one. The same operator gets the same
// trampoline each time, so its cached results can be found again. With two operators registered, a
// third new one takes slot 2 and raises the count to 3.
ddpkg::LeafBinaryOp package_op_of(DdLeafOperator op) {
  for (std::size_t i = 0; i < g_leaf_op_count; ++i)
    if (g_leaf_ops[i] == op) return g_trampolines[i];
  // Slots are not given back, so the limit is 256 distinct operators in one run; the 257th ends
  // here. Repeated use of a known operator returns above and costs no slot.
  if (g_leaf_op_count == kLeafOpSlots)
    Utils_reached_invalid_code("core/dd/dd", __LINE__, "package_op_of");
  g_leaf_ops[g_leaf_op_count] = op;
  return g_trampolines[g_leaf_op_count++];
}

/* Integer leaf operators used until the word operators install theirs. */
node_ptr integer_leaf_op(node_ptr a, node_ptr b, VamorEnv* env, bool plus) {
  // A failure leaf passes through unchanged instead of being computed with. When both sides are
  // failures, the left one wins.
  if (node_get_type(a) == FAILURE) return a;
  if (node_get_type(b) == FAILURE) return b;
  NodeMgr_ptr nodes = NodeMgr_get(env);
  if (node_get_type(a) != NUMBER || node_get_type(b) != NUMBER) {
    ErrorMgr* errmgr = static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
    ErrorMgr_report_error(errmgr, "%s", "integer leaves expected");
  }
  // Only after both types are known to be NUMBER may the left fields be read as integers. Leaves 2
  // and 3 give the leaf 5 for plus; for the comparison 3 and 2 give TRUE, while 3 and 3 give FALSE
  // because it is strict.
  const long x = NODE_TO_INT(a->left), y = NODE_TO_INT(b->left);
  if (plus) return NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(x + y), nullptr);
  return NodeMgr_find_node(nodes, x > y ? TRUE : FALSE, nullptr, nullptr);
}
node_ptr default_plus(node_ptr a, node_ptr b, VamorEnv* env) { return integer_leaf_op(a, b, env, true); }
node_ptr default_gt(node_ptr a, node_ptr b, VamorEnv* env) { return integer_leaf_op(a, b, env, false); }

DdLeafOperator g_plus = &default_plus;
DdLeafOperator g_greater = &default_gt;

}  // namespace

// A null argument restores the integer default for that operator alone. The setting is global: it
// applies to every manager, and to later calls of add_exist_abstract and add_greater_than_to_bdd.
void dd_set_leaf_operators(DdLeafOperator plus, DdLeafOperator greater) {
  g_plus = plus != nullptr ? plus : &default_plus;
  g_greater = greater != nullptr ? greater : &default_gt;
}

/* ---------------------------------------------------- node access, constants */

bdd_handle bdd_then(DdManager* dd, bdd_handle f) {
  // The child is that of the regular node: a complement mark on f is not carried over to it, so a
  // caller who wants the cofactor of f must apply bdd_is_complemented himself. The child is
  // returned without a reference of its own.
  DdNode* n = ddpkg::regular(f);
  if (n->index == ddpkg::kConstIndex) dd_raise(dd, "bdd_then: called on a constant bdd.");
  return dd->dd->thenChild(n);
}

bdd_handle bdd_else(DdManager* dd, bdd_handle f) {
  DdNode* n = ddpkg::regular(f);
  if (n->index == ddpkg::kConstIndex) dd_raise(dd, "bdd_else: called on a constant bdd.");
  return dd->dd->elseChild(n);
}

add_handle add_then_child(DdManager* dd, add_handle f) { return dd->dd->thenChild(f); }
add_handle add_else_child(DdManager* dd, add_handle f) { return dd->dd->elseChild(f); }

// Unlike the test add_is_constant_node, this raises on an inner node, whose storage holds children
// and not a leaf value.
node_ptr add_get_leaf(DdManager* dd, add_handle f) {
  if (f->index != ddpkg::kConstIndex) dd_raise(dd, "add_get_leaf: not a leaf!");
  return reinterpret_cast<node_ptr>(ddpkg::Manager::leafValue(f));
}

bool add_is_constant_node(DdManager*, add_handle f) { return ddpkg::isConstant(f); }
bool bdd_is_constant_node(DdManager*, bdd_handle f) { return ddpkg::isConstant(f); }
bool bdd_is_complemented(DdManager*, bdd_handle f) { return ddpkg::isComplement(f); }

int dd_get_ref_count(DdManager* dd, DdNode* f) {
  DdNode* n = ddpkg::regular(f);
  if (n == nullptr) dd_raise(dd, "Could not make node regular, while getting ref-count.");
  return static_cast<int>(n->ref);
}

void bdd_ref(DdManager* dd, bdd_handle f) { dd->dd->ref(f); }
void add_ref(DdManager* dd, add_handle f) { dd->dd->ref(f); }
// The copy is the same pointer with one more reference, so each duplicate needs its own bdd_free.
bdd_handle bdd_dup(DdManager* dd, bdd_handle f) { return ref_and_return(dd, f); }
add_handle add_dup(DdManager* dd, add_handle f) { return ref_and_return(dd, f); }
void bdd_deref(DdManager* dd, bdd_handle f) { dd->dd->deref(f); }
void add_deref(DdManager* dd, add_handle f) { dd->dd->deref(f); }

void bdd_free(DdManager* dd, bdd_handle f) {
  if (f == nullptr) dd_raise(dd, "bdd_free: dd_node = NULL");
  dd->dd->recursiveDeref(f);
}

void add_free(DdManager* dd, add_handle f) {
  if (f == nullptr) dd_raise(dd, "add_free: dd_node = NULL");
  dd->dd->recursiveDeref(f);
}

bdd_handle bdd_true(DdManager* dd) { return ref_and_return(dd, dd->dd->one()); }
bdd_handle bdd_false(DdManager* dd) { return ref_and_return(dd, dd->dd->zero()); }
// Constants are unique in a manager and false is the complement of one, so comparing pointers
// decides the question without looking into the diagram. Handles of another manager would not
// compare equal.
bool bdd_is_true(DdManager* dd, bdd_handle f) { return f == dd->dd->one(); }
bool bdd_isnot_true(DdManager* dd, bdd_handle f) { return f != dd->dd->one(); }
bool bdd_is_false(DdManager* dd, bdd_handle f) { return f == dd->dd->zero(); }
bool bdd_isnot_false(DdManager* dd, bdd_handle f) { return f != dd->dd->zero(); }
add_handle add_true(DdManager* dd) { return ref_and_return(dd, dd->dd->addTrue()); }
add_handle add_false(DdManager* dd) { return ref_and_return(dd, dd->dd->addFalse()); }
add_handle add_one(DdManager* dd) { return ref_and_return(dd, dd->dd->addOne()); }
add_handle add_zero(DdManager* dd) { return ref_and_return(dd, dd->dd->addZero()); }
bool add_is_true(DdManager* dd, add_handle f) { return f == dd->dd->addTrue(); }
bool add_is_false(DdManager* dd, add_handle f) { return f == dd->dd->addFalse(); }
bool add_is_one(DdManager* dd, add_handle f) { return f == dd->dd->addOne(); }
bool add_is_zero(DdManager* dd, add_handle f) { return f == dd->dd->addZero(); }

int bdd_top_index(DdManager*, bdd_handle f) { return static_cast<int>(ddpkg::regular(f)->index); }
int add_top_index(DdManager*, add_handle f) { return static_cast<int>(f->index); }

int bdd_top_level(DdManager* dd, bdd_handle f) { return dd->dd->perm(ddpkg::regular(f)->index); }

// The constant index is passed through as its own level, before the range test that would reject
// it. A negative index or one not yet in use gives -1 and no error, unlike dd_get_index_at_level.
int dd_level_of_index(DdManager* dd, int index) {
  if (static_cast<std::uint32_t>(index) == ddpkg::kConstIndex) return index;
  if (index < 0 || static_cast<unsigned>(index) >= dd->dd->numVars()) return -1;
  return dd->dd->perm(static_cast<std::uint32_t>(index));
}

int dd_get_index_at_level(DdManager* dd, int level) {
  if (static_cast<std::uint32_t>(level) == ddpkg::kConstIndex) return level;
  // A negative level is turned into -1 here and never reaches invPerm. Both this case and a
  // negative answer from the package end in the same error, which names the level asked for.
  const int index = level < 0 ? -1 : dd->dd->invPerm(level);
  if (index < 0) {
    ErrorMgr_report_error(dd_error_manager(dd), "dd_get_index_at_level: level %d out of bound.",
                          level);
  }
  return index;
}

int bdd_size(DdManager* dd, bdd_handle f) { return dd->dd->dagSize(f); }
int add_size(DdManager* dd, add_handle f) { return dd->dd->dagSize(f); }

double bdd_count_minterm(DdManager* dd, bdd_handle f, int nvars) {
  return dd->dd->countMinterm(f, nvars);
}

double bdd_count_minterm_floor(DdManager* dd, bdd_handle f, int nvars) {
  return std::floor(bdd_count_minterm(dd, f, nvars));
}

int bdd_get_bottom_var_index(DdManager* dd, bdd_handle f) {
  std::vector<std::uint32_t> support = dd->dd->supportIndices(f);
  // A constant depends on no variable; the index of the variable at level 0 is returned for it.
  if (support.empty()) return dd->dd->invPerm(0);
  return static_cast<int>(support.back());
}

bool bdd_is_included(DdManager* dd, bdd_handle f, bdd_handle g) { return dd->dd->bddLeq(f, g); }

bool bdd_overlaps(DdManager* dd, bdd_handle f, bdd_handle g) {
  if (bdd_is_false(dd, f) || bdd_is_false(dd, g)) return false;
  // f and g share a point exactly when f does not imply the complement of g. The implication test
  // answers this without building the conjunction. For f = x and g = x or y, x does not imply not
  // (x or y), so they overlap.
  return !dd->dd->bddLeq(f, ddpkg::complement(g));
}

// Walks one path from the root, reading `values` by variable index, not by level, so the array
// must reach the highest index in f.
bool bdd_evaluate(DdManager* dd, bdd_handle f, const int* values) {
  bool negate = false;
  DdNode* n = f;
  while (!ddpkg::isConstant(n)) {
    // Complement marks met on the way are counted by parity. For f = not x with x = 1, the root's
    // mark sets negate, the then child is the constant one without a mark, and the result is
    // false.
    negate ^= ddpkg::isComplement(n);
    DdNode* r = ddpkg::regular(n);
    n = values[r->index] != 0 ? dd->dd->thenChild(r) : dd->dd->elseChild(r);
  }
  negate ^= ddpkg::isComplement(n);
  return !negate;
}

// Depth-first search for a leaf other than the package's undefined value. An f that is itself a
// leaf is answered directly, even when that leaf is the undefined value; an inner f whose leaves
// are all undefined gives null.
node_ptr add_first_leaf_value(DdManager* dd, add_handle f) {
  const ddpkg::LeafValue undefined = dd->dd->undefinedValue();
  if (f->index == ddpkg::kConstIndex) return reinterpret_cast<node_ptr>(ddpkg::Manager::leafValue(f));
  std::vector<DdNode*> stack{f};
  while (!stack.empty()) {
    DdNode* n = stack.back();
    stack.pop_back();
    if (n->index == ddpkg::kConstIndex) {
      const ddpkg::LeafValue v = ddpkg::Manager::leafValue(n);
      if (v != undefined) return reinterpret_cast<node_ptr>(v);
      continue;
    }
    stack.push_back(dd->dd->thenChild(n)); /* the else child is visited first */
    stack.push_back(dd->dd->elseChild(n));
  }
  return nullptr;
}

void add_walk_leaves(DdManager* dd, DdLeafVisitor op, add_handle f) { Cudd_addWalkLeaves(dd, op, f); }

void dd_print_minterms(DdManager* dd, DdNode* f) {
  dd_sync_streams(dd);
  dd->dd->printMinterms(f);
}

int dd_write_dot(DdManager* dd, FILE* out, int n, DdNode** f, const char** inames,
                 const char** onames) {
  return dd->dd->dumpDot(out, n, f, inames, onames);
}

int dd_write_davinci(DdManager* dd, FILE* out, int n, DdNode** f, const char** inames,
                     const char** onames) {
  return dd->dd->dumpDaVinci(out, n, f, inames, onames);
}

int dd_write_blif(DdManager* dd, FILE* out, int n, DdNode** f, const char** inames,
                  const char** onames, const char* mname) {
  return dd->dd->dumpBlif(out, n, f, inames, onames, mname);
}

int dd_write_blif_body(DdManager* dd, FILE* out, int n, DdNode** f, const char** inames,
                       const char** onames) {
  return dd->dd->dumpBlifBody(out, n, f, inames, onames);
}

DdNode* dd_make_node(DdManager* dd, int index, DdNode* T, DdNode* E) {
  // A node with equal children would not test anything, and a reduced diagram has no such node;
  // the child itself stands for it, with a new reference.
  if (T == E) return ref_and_return(dd, T);
  /* The package answers null only for an index that is not above both
     children: retrying could never succeed, so that is a user error. */
  return checked(dd, dd->dd->makeNode(static_cast<std::uint32_t>(index), T, E),
                 "dd_make_node: result = NULL");
}

void dd_list_apply(DdManager* dd, NodeList_ptr list, DdListApplyFun op) {
  ListIter_ptr iter;
  NODE_LIST_FOREACH(list, iter) { op(dd, NodeList_elem_at(list, iter)); }
}

// Builds a new list in the order of the old one, which is left as it is; the caller owns the new
// list.
NodeList_ptr dd_list_map(DdManager* dd, NodeList_ptr list, DdListMapFun op) {
  NodeList_ptr result = NodeList_create();
  ListIter_ptr iter;
  NODE_LIST_FOREACH(list, iter) { NodeList_append(result, op(dd, NodeList_elem_at(list, iter))); }
  return result;
}

/* ------------------------------------------------------------ BDD operations */

bdd_handle bdd_not(DdManager* dd, bdd_handle f) {
  // This comparison is true only for the marked null pointer, whose complement is plain null.
  // Negation itself only flips the mark, so no node is made and the cost does not depend on the
  // size of f.
  if (f == ddpkg::complement(nullptr)) dd_raise(dd, "bdd_not: result == NULL");
  return ref_and_return(dd, ddpkg::complement(f));
}

bdd_handle bdd_and(DdManager* dd, bdd_handle a, bdd_handle b) {
  return checked(dd, dd->dd->bddAnd(a, b), "bdd_and: result = NULL");
}

bdd_handle bdd_or(DdManager* dd, bdd_handle a, bdd_handle b) {
  return checked(dd, dd->dd->bddOr(a, b), "bdd_or: result = NULL");
}

bdd_handle bdd_xor(DdManager* dd, bdd_handle a, bdd_handle b) {
  return checked(dd, dd->dd->bddXor(a, b), "bdd_xor: result = NULL");
}

void bdd_and_accumulate(DdManager* dd, bdd_handle* a, bdd_handle b) {
  // The new result is referenced before the old value is released, since both may share nodes or
  // be the same node. If the operation raises, *a still holds its old value and reference.
  DdNode* r = checked(dd, dd->dd->bddAnd(*a, b), "bdd_and_accumulate: result = NULL");
  dd->dd->recursiveDeref(*a);
  *a = r;
}

void bdd_or_accumulate(DdManager* dd, bdd_handle* a, bdd_handle b) {
  DdNode* r = checked(dd, dd->dd->bddOr(*a, b), "bdd_or_accumulate: result = NULL");
  dd->dd->recursiveDeref(*a);
  *a = r;
}

bdd_handle bdd_imply(DdManager* dd, bdd_handle a, bdd_handle b) {
  // The test must come before the complement is taken: the complement of null is a marked pointer
  // that no longer compares equal to null.
  if (a == nullptr) dd_raise(dd, "bdd_imply: not(a) = NULL");
  Held held(dd);
  // Computes a -> b as (not a) or b. The complement shares its node with a, and the reference
  // taken here is dropped by `held` after the result has its own.
  DdNode* not_a = held.keep(ref_and_return(dd, ddpkg::complement(a)));
  return checked(dd, dd->dd->bddOr(not_a, b), "bdd_imply: result = NULL");
}

bdd_handle bdd_iff(DdManager* dd, bdd_handle a, bdd_handle b) {
  DdNode* x = dd->dd->bddXor(a, b);
  // Equivalence is the complement of exclusive or. Null is tested on x itself, as its complement
  // would hide it, and the single reference taken below is the one the caller gets.
  if (x == nullptr) dd_raise(dd, "bdd_iff: bdd_xor(a,b) = NULL");
  return ref_and_return(dd, ddpkg::complement(x));
}

bdd_handle bdd_ite(DdManager* dd, bdd_handle i, bdd_handle t, bdd_handle e) {
  return checked(dd, dd->dd->bddIte(i, t, e), "bdd_ite: result = NULL");
}

bdd_handle bdd_forsome(DdManager* dd, bdd_handle f, bdd_handle cube) {
  dd_sync_streams(dd);
  return checked(dd, dd->dd->bddExists(f, cube), "bdd_forsome: result = NULL");
}

bdd_handle bdd_forall(DdManager* dd, bdd_handle f, bdd_handle cube) {
  dd_sync_streams(dd);
  return checked(dd, dd->dd->bddForall(f, cube), "bdd_forall: result = NULL");
}

bdd_handle bdd_and_abstract(DdManager* dd, bdd_handle f, bdd_handle g, bdd_handle cube) {
  dd_sync_streams(dd);
  return checked(dd, dd->dd->bddAndExists(f, g, cube), "bdd_and_abstract: result = NULL");
}

bdd_handle bdd_permute(DdManager* dd, bdd_handle f, int* permutation) {
  return checked(dd, dd->dd->bddPermute(f, permutation), "bdd_permute: result = NULL");
}

bdd_handle bdd_swap_variables(DdManager* dd, bdd_handle f, bdd_handle* x, bdd_handle* y, int n) {
  return checked(dd, dd->dd->bddSwapVariables(f, x, y, n), "bdd_swap_variables: result == NULL");
}

bdd_handle bdd_compose(DdManager* dd, bdd_handle f, bdd_handle g, int index) {
  return checked(dd, dd->dd->bddCompose(f, g, static_cast<std::uint32_t>(index)),
                 "bdd_compose: result == NULL");
}

bdd_handle bdd_cofactor(DdManager* dd, bdd_handle f, bdd_handle g) {
  return checked(dd, dd->dd->bddCofactor(f, g), "bdd_cofactor: result = NULL");
}

bdd_handle bdd_minimize(DdManager* dd, bdd_handle f, bdd_handle care) {
  return checked(dd, dd->dd->bddRestrict(f, care), "bdd_minimize: result = NULL");
}

bdd_handle bdd_simplify_assuming(DdManager* dd, bdd_handle f, bdd_handle care) {
  return checked(dd, dd->dd->bddRestrict(f, care), "bdd_simplify_assuming: result = NULL");
}

bdd_handle bdd_support(DdManager* dd, bdd_handle f) {
  return checked(dd, dd->dd->support(f), "bdd_support: result = NULL");
}

bdd_handle bdd_new_var_with_index(DdManager* dd, int index) {
  // A negative index would turn into a huge unsigned one in the cast, so it is mapped to null and
  // raises the ordinary error.
  DdNode* r = index < 0 ? nullptr : dd->dd->bddIthVar(static_cast<std::uint32_t>(index));
  return checked(dd, r, "bdd_new_var_with_index: result = NULL");
}

bdd_handle bdd_compute_essentials(DdManager* dd, bdd_handle f) {
  return checked(dd, dd->dd->bddEssentials(f), "bdd_compute_essentials: result = NULL");
}

bdd_handle bdd_largest_cube(DdManager* dd, bdd_handle f, int* length) {
  int len = 0;
  DdNode* r = checked(dd, dd->dd->bddLargestCube(f, &len), "bdd_largest_cube: result = NULL");
  // The length is written only after a successful search, and callers who do not need it may pass
  // null.
  if (length != nullptr) *length = len;
  return r;
}

bdd_handle bdd_make_prime(DdManager* dd, bdd_handle cube, bdd_handle f) {
  return checked(dd, dd->dd->bddMakePrime(cube, f), "bdd_make_prime: result = NULL");
}

bdd_handle bdd_cube_diff(DdManager* dd, bdd_handle a, bdd_handle b) {
  return checked(dd, Cudd_bddCubeDiff(dd, a, b), "bdd_cube_diff: result = NULL");
}

// What a has in common with b is a without the part that is missing in b. For a = x y z and b = x
// y, the first difference is z, and a without z is x y.
bdd_handle bdd_cube_common(DdManager* dd, bdd_handle a, bdd_handle b) {
  Held held(dd);
  DdNode* d = held.keep(bdd_cube_diff(dd, a, b));
  return bdd_cube_diff(dd, a, d);
}

bdd_handle bdd_pick_one_minterm(DdManager* dd, bdd_handle f, bdd_handle* vars, int n) {
  // False has no minterm to pick, so it is returned as the answer instead of being treated as a
  // failed operation.
  if (bdd_is_false(dd, f)) return ref_and_return(dd, f);
  return checked(dd, dd->dd->bddPickOneMinterm(f, vars, n), "bdd_pick_one_minterm: result = NULL");
}

bdd_handle bdd_pick_one_minterm_rand(DdManager* dd, bdd_handle f, bdd_handle* vars, int n) {
  if (bdd_is_false(dd, f)) return ref_and_return(dd, f);
  return checked(dd, dd->dd->bddPickOneMintermRandom(f, vars, n),
                 "bdd_pick_one_minterm_rand: result = NULL");
}

/* ------------------------------------------------------------ ADD operations */

add_handle add_and(DdManager* dd, add_handle a, add_handle b) {
  return checked(dd, dd->dd->addAnd(a, b), "add_and: result = NULL");
}

add_handle add_or(DdManager* dd, add_handle a, add_handle b) {
  return checked(dd, dd->dd->addOr(a, b), "add_or: result = NULL");
}

add_handle add_xor(DdManager* dd, add_handle a, add_handle b) {
  return checked(dd, dd->dd->addXor(a, b), "add_xor: result = NULL");
}

add_handle add_not(DdManager* dd, add_handle a) {
  return checked(dd, dd->dd->addNot(a), "add_not: result = NULL");
}

void add_and_accumulate(DdManager* dd, add_handle* a, add_handle b) {
  DdNode* r = checked(dd, dd->dd->addAnd(*a, b), "add_and_accumulate: result = NULL");
  dd->dd->recursiveDeref(*a);
  *a = r;
}

void add_or_accumulate(DdManager* dd, add_handle* a, add_handle b) {
  DdNode* r = checked(dd, dd->dd->addOr(*a, b), "add_or_accumulate: result = NULL");
  dd->dd->recursiveDeref(*a);
  *a = r;
}

// Built in two steps, since an ADD has no complement marks to flip: the negation is an operation
// of its own with its own null check. The intermediate is held until the second step is done, also
// if that raises.
add_handle add_iff(DdManager* dd, add_handle a, add_handle b) {
  Held held(dd);
  DdNode* x = held.keep(checked(dd, dd->dd->addXor(a, b), "add_iff: xor(a,b) = NULL"));
  return checked(dd, dd->dd->addNot(x), "add_iff: result = NULL");
}

add_handle add_implies(DdManager* dd, add_handle a, add_handle b) {
  Held held(dd);
  DdNode* not_a = held.keep(checked(dd, dd->dd->addNot(a), "add_implies: not(a) = NULL"));
  return checked(dd, dd->dd->addOr(not_a, b), "add_implies: result = NULL");
}

add_handle add_xnor(DdManager* dd, add_handle a, add_handle b) {
  Held held(dd);
  // Uses the identity that a xor (not b) equals not (a xor b), so only one operand is negated, not
  // the result.
  DdNode* not_b = held.keep(checked(dd, dd->dd->addNot(b), "add_xnor: not(b) = NULL"));
  return checked(dd, dd->dd->addXor(a, not_b), "add_xor: result = NULL");
}

add_handle add_apply(DdManager* dd, DdLeafOperator op, add_handle a, add_handle b) {
  return checked(dd, dd->dd->addApply(package_op_of(op), a, b), "add_apply: result = NULL");
}

add_handle add_monadic_apply(DdManager* dd, DdLeafOperator op, add_handle a) {
  return checked(dd, dd->dd->addMonadicApply(package_op_of(op), a),
                 "add_monadic_apply: result = NULL");
}

add_handle add_ifthenelse(DdManager* dd, add_handle c, add_handle t, add_handle e) {
  return checked(dd, dd->dd->addIte(c, t, e), "add_ifthenelse: result = NULL");
}

add_handle add_if_then(DdManager* dd, add_handle c, add_handle t) {
  return checked(dd, dd->dd->addIfThen(c, t), "add_if_then: result = NULL");
}

// The leaves reached through the two values of each cube variable are combined with g_plus, so the
// result depends on the operator installed at the time. The cube comes as a BDD and is converted
// first; the conversion is held only for this call.
add_handle add_exist_abstract(DdManager* dd, add_handle a, bdd_handle cube) {
  Held held(dd);
  DdNode* c = held.keep(checked(dd, dd->dd->bddToAdd(cube), "add_exist_abstract: cube = NULL"));
  return checked(dd, dd->dd->addExistAbstract(package_op_of(g_plus), a, c),
                 "add_exist_abstract: result = NULL");
}

add_handle add_simplify_assuming(DdManager* dd, add_handle a, bdd_handle care) {
  return checked(dd, dd->dd->addRestrict(a, care), "add_simplify_assuming: result = NULL");
}

add_handle add_permute(DdManager* dd, add_handle f, int* permutation) {
  return checked(dd, dd->dd->addPermute(f, permutation), "add_permute: result = NULL");
}

add_handle add_support(DdManager* dd, add_handle f) {
  Held held(dd);
  // The package gives the support as a BDD cube, also for an ADD, so it is converted before it is
  // returned.
  DdNode* cube = held.keep(checked(dd, dd->dd->support(f), "add_support: tmp_1 = NULL"));
  return checked(dd, dd->dd->bddToAdd(cube), "add_support: result = NULL");
}

add_handle add_cube_diff(DdManager* dd, add_handle a, add_handle b) {
  return checked(dd, Cudd_addCubeDiff(dd, a, b), "add_cube_diff: result = NULL");
}

add_handle bdd_to_add(DdManager* dd, bdd_handle f) {
  return checked(dd, dd->dd->bddToAdd(f), "bdd_to_add: result = NULL");
}

add_handle bdd_to_01_add(DdManager* dd, bdd_handle f) {
  return checked(dd, dd->dd->bddTo01Add(f), "bdd_to_01_add: result = NULL");
}

bdd_handle add_to_bdd(DdManager* dd, add_handle f) {
  dd_sync_streams(dd);
  return checked(dd, dd->dd->addToBdd(f), "add_to_bdd: result = NULL");
}

// Compares every leaf of f with the number n through g_greater and turns the resulting truth
// leaves into a BDD. With the default operator and n = 3, a leaf 5 becomes true and a leaf 3
// false.
bdd_handle add_greater_than_to_bdd(DdManager* dd, add_handle f, int n) {
  Held held(dd);
  node_ptr number = NodeMgr_find_node(NodeMgr_get(dd->environment()), NUMBER, NODE_FROM_INT(n), nullptr);
  DdNode* leaf = held.keep(add_leaf(dd, number));
  DdNode* applied = held.keep(add_apply(dd, g_greater, f, leaf));
  return add_to_bdd(dd, applied);
}

add_handle add_leaf(DdManager* dd, node_ptr expr) {
  return checked(dd, dd->dd->addConst(reinterpret_cast<ddpkg::LeafValue>(expr)),
                 "add_leaf: result = NULL");
}

add_handle add_new_var_with_index(DdManager* dd, int index) {
  // The range is tested here while the index is still signed, so that the error can name the
  // number asked for and the cast below cannot wrap.
  if (index < 0 || static_cast<std::uint32_t>(index) > ddpkg::kMaxIndex) {
    ErrorMgr_report_error(dd_error_manager(dd),
                          "Unable to allocate a new BDD variable, max. number exceeded (%d)", index);
  }
  return checked(dd, dd->dd->addIthVar(static_cast<std::uint32_t>(index)),
                 "add_new_var_with_index: result = NULL");
}

add_handle add_new_var_at_level(DdManager* dd, int level) {
  return checked(dd, dd->dd->addNewVarAtLevel(level), "add_new_var_at_level: result = NULL");
}

/* ----------------------------------------------------- cubes and implicants */

int bdd_enumerate_minterms(DdManager* dd, bdd_handle f, bdd_handle* vars, int n, int size,
                           bdd_handle* result) {
  int status;
  if (!bdd_is_true(dd, f)) {
    status = Cudd_PickAllTerms(dd, f, vars, n, result);
  } else {
    // For the constant true the minterms are listed in two halves, first those with vars[0] true
    // and then those with it false. This reads vars[0], so n must be at least 1.
    status = Cudd_PickAllTerms(dd, vars[0], vars, n, result);
    if (status == 0) {
      DdNode* not_v0 = bdd_not(dd, vars[0]);
      // The second half starts at size / 2, so `size` must be the full number of minterms: with n
      // = 3 and size = 8, entries 0 to 3 come from vars[0] and entries 4 to 7 from its complement.
      status = Cudd_PickAllTerms(dd, not_v0, vars, n, result + size / 2);
      bdd_free(dd, not_v0);
    }
  }
  // A failure is printed and returned as 1 rather than raised, so callers have to look at the
  // status.
  if (status != 0) {
    StreamMgr* streams =
        static_cast<StreamMgr*>(VamorEnv_get_value(dd->environment(), ENV_STREAM_MANAGER));
    StreamMgr_print_error(streams, "Error from Cudd_PickAllTerms.\n");
    return 1;
  }
  return 0;
}

// Collects primes of f until they cover g: w is the part of g not yet covered, and each round
// widens one of its largest cubes to a prime of f and removes that prime from w. The caller owns
// the array and one reference on each element. A false g gives an empty array.
array_t* bdd_primes_covering(DdManager* dd, bdd_handle f, bdd_handle g) {
  array_t* primes = array_alloc(bdd_handle, 0);
  Held held(dd);
  // w is released and replaced in each round, so it starts with a reference of its own; otherwise
  // the first round would give back the caller's.
  DdNode* w = held.keep(bdd_dup(dd, g));
  try {
    while (bdd_isnot_false(dd, w)) {
      DdNode* c = held.keep(bdd_largest_cube(dd, w, nullptr));
      DdNode* p = held.keep(bdd_make_prime(dd, c, f));
      held.release(c);
      DdNode* not_p = held.keep(bdd_not(dd, p));
      // The prime contains the cube c it was grown from, and c lies in w, so w loses at least c in
      // each round and the loop ends.
      DdNode* next = bdd_and(dd, w, not_p);
      held.release(not_p);
      // The prime leaves `held` as it enters the array, so that exactly one of the two gives it
      // back if a later round raises.
      array_insert_last(bdd_handle, primes, held.give(p));
      held.release(w);
      w = held.keep(next);
    }
  } catch (...) {
    // Covers only the primes already handed to the array; the cubes and remainders of the
    // interrupted round are given back by the destructor of `held`.
    for (int i = 0; i < array_n(primes); ++i) bdd_free(dd, array_fetch(bdd_handle, primes, i));
    array_free(primes);
    throw;
  }
  return primes;
}

array_t* bdd_prime_implicants(DdManager* dd, bdd_handle f) {
  Held held(dd);
  // With f as both arguments the primes cover f itself. The extra reference keeps f alive for the
  // whole run.
  DdNode* own = held.keep(bdd_dup(dd, f));
  return bdd_primes_covering(dd, own, own);
}

bdd_handle bdd_largest_prime(DdManager* dd, bdd_handle f, bdd_handle g) {
  Held held(dd);
  DdNode* cube = held.keep(bdd_largest_cube(dd, f, nullptr));
  return bdd_make_prime(dd, cube, g);
}

namespace {
/* Switches dynamic reordering off for its lifetime and back on with the
   same method afterwards. */
class ReorderingSuspended {
 public:
  explicit ReorderingSuspended(DdManager* dd) : dd_(dd) {
    // The method is read together with the status, because it is needed to switch reordering on
    // again. If reordering was already off, neither the constructor nor the destructor changes
    // anything, so nested use leaves the outer state as it was.
    was_on_ = dd->dd->reorderingStatus(&method_);
    if (was_on_) dd->dd->autodynDisable();
  }
  ~ReorderingSuspended() {
    if (was_on_) dd_->dd->autodynEnable(method_);
  }

 private:
  DdManager* dd_;
  bool was_on_ = false;
  ddpkg::Reorder method_ = ddpkg::Reorder::Same;
};
}  // namespace

// Follows one path from the root to true and returns the conjunction of its literals. For x and
// not y it takes x, moves to the then child, and finishes there with not y. Constants are returned
// as they are.
bdd_handle bdd_get_one_path_cube(DdManager* dd, bdd_handle a) {
  // Declared before `held`, so it is destroyed after it: reordering comes back only once all
  // intermediates are released.
  ReorderingSuspended suspended(dd);
  if (bdd_is_true(dd, a)) return bdd_true(dd);
  if (bdd_is_false(dd, a)) return bdd_false(dd);
  Held held(dd);
  DdNode* p = held.keep(bdd_true(dd));
  DdNode* d = held.keep(bdd_false(dd));
  for (;;) {
    // The children are used without references of their own. They stay alive through the caller's
    // reference on the root, which must be kept during the call.
    DdNode* t = dd->dd->thenOf(a);
    DdNode* e = dd->dd->elseOf(a);
    DdNode* x = held.keep(bdd_new_var_with_index(dd, static_cast<int>(ddpkg::regular(a)->index)));
    // With d being false this is p and x: the path ends here with a positive literal.
    if (bdd_is_true(dd, t)) return bdd_ite(dd, p, x, d);
    if (bdd_is_true(dd, e)) {
      DdNode* not_x = held.keep(bdd_not(dd, x));
      return bdd_and(dd, p, not_x);
    }
    DdNode* literal = x;
    DdNode* not_x = nullptr;
    // The then child is preferred, and the else child is taken only if the then child is false.
    // Both cannot be false in a reduced diagram, so the walk never steps onto false.
    if (bdd_is_false(dd, t)) {
      not_x = held.keep(bdd_not(dd, x));
      literal = not_x;
      a = e;
    } else {
      a = t;
    }
    // The longer cube is built before the old one is released, since it is computed from it. The
    // literals of this step are released too, so `held` does not grow with the length of the path.
    DdNode* next = bdd_and(dd, p, literal);
    held.release(p);
    p = held.keep(next);
    if (not_x != nullptr) held.release(not_x);
    held.release(x);
  }
}

bdd_handle bdd_smaller_restriction(DdManager* dd, bdd_handle f, bdd_handle g) {
  Held held(dd);
  // The care set leaves out just the points in f but not in g. When g implies f, the minimized r
  // is therefore true on g, false outside f and free in between, so it lies between g and f.
  DdNode* i = held.keep(bdd_imply(dd, f, g));
  DdNode* r = held.keep(bdd_minimize(dd, f, i));
  // The restriction is returned only if it has strictly fewer nodes; with equal sizes g is kept.
  // `held` gives r up in the first case and frees it in the second.
  if (bdd_size(dd, g) > bdd_size(dd, r)) return held.give(r);
  return bdd_dup(dd, g);
}

// Callback for a table whose keys are owned BDD handles; the third argument must be their manager.
// It frees the key's reference, ignores the value, and returns ASSOC_DELETE so that the entry with
// the freed key does not stay. A null key is passed over, as bdd_free would raise on it.
assoc_retval bdd_free_assoc_key(void* key, void*, void* dd) {
  if (key != nullptr) bdd_free(static_cast<DdManager*>(dd), static_cast<bdd_handle>(key));
  return ASSOC_DELETE;
}
