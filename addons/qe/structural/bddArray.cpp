// Conjunctions of BDDs held apart, and stacks of them.
#include "addons/qe/structural/bddArray.h"

#include "core/node/node_order.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/enc/bdd/BddEnc.h"
#include "core/node/NodePkg.h"
#include "core/node/printers/printers.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/object.h"

namespace {

// Constants get the largest int, so taking a minimum over levels passes them by and a real
// variable wins.
int level_of(DdManager* dd, bdd_handle f) {
  return bdd_is_constant_node(dd, f) ? BDD_ARRAY_NO_LEVEL : bdd_top_level(dd, f);
}
int index_of(DdManager* dd, bdd_handle f) {
  return bdd_is_constant_node(dd, f) ? BDD_ARRAY_NO_LEVEL : bdd_top_index(dd, f);
}

// Returns a reference into the array, so callers can also overwrite the slot; the reference counts
// are then theirs to settle.
bdd_handle& slot(BddArray_ptr a, int i) { return array_fetch(bdd_handle, a->bdds, i); }
// The number of allocated slots, which may be larger than `count`: preallocated arrays have null
// slots, and reset arrays may have old BDDs there.
int slots(BddArray_ptr a) { return array_n(a->bdds); }

/* The then- or else-child of f as a function (complement edges resolved),
   with its own reference. */
bdd_handle child(DdManager* dd, bdd_handle f, bool then) {
  // A complemented handle shares its node with the plain function, so the raw child has to be
  // negated too. For f = !x the node is that of x with children TRUE and FALSE, and the results
  // are FALSE and TRUE.
  bdd_handle raw = then ? bdd_then(dd, f) : bdd_else(dd, f);
  return bdd_is_complemented(dd, f) ? bdd_not(dd, raw) : bdd_dup(dd, raw);
}

/* The two-bit value (bit 0 true possible, bit 1 false possible) that the
   BDD f rooted at the variable leaves to it. */
int forced_values(DdManager* dd, bdd_handle f) {
  // For x & y the else-child is FALSE, so bit 1 is cleared and 1 is returned (x must be true); for
  // !x & y the result is 2. When neither child is FALSE both values stay possible and the result
  // is 3.
  bdd_handle t = child(dd, f, true);
  bdd_handle e = child(dd, f, false);
  int values = 3;
  if (bdd_is_false(dd, t) && !bdd_is_false(dd, e)) values &= ~1;
  else if (bdd_is_false(dd, e) && !bdd_is_false(dd, t)) values &= ~2;
  bdd_free(dd, t);
  bdd_free(dd, e);
  return values;
}

// Only the bookkeeping is cleared: the slots keep their BDDs and references, which BddArray_add
// releases when it overwrites them, or BddArray_clear and BddArray_destroy later.
void reset(BddArray_ptr a) {
  a->count = 0;
  a->top_level = BDD_ARRAY_NO_LEVEL;
  a->top_index = BDD_ARRAY_NO_LEVEL;
}

// Only BDDs rooted exactly at `level` are replaced by a child; the others are copied unchanged.
// That is right when `level` is the top of the array, because a BDD rooted deeper cannot depend on
// the variable.
void cofactor(BddArray_ptr a, BddArray_ptr target, int level, bool then) {
  DdManager* dd = a->dd;
  for (int i = 0; i < slots(a) && static_cast<unsigned>(i) < a->count; ++i) {
    bdd_handle b = slot(a, i);
    if (b == nullptr) break;
    if (level_of(dd, b) == level) {
      bdd_handle c = child(dd, b, then);
      // One FALSE conjunct decides the result, so the target is cut down to FALSE alone, including
      // what it held before the call.
      if (bdd_is_false(dd, c)) {
        // the whole conjunction is FALSE under this value
        reset(target);
        BddArray_add(target, c);
        bdd_free(dd, c);
        return;
      }
      // TRUE is neutral in a conjunction and is left out; this is how the target can end up empty.
      if (!bdd_is_true(dd, c)) BddArray_add(target, c);
      bdd_free(dd, c);
    } else if (!bdd_is_true(dd, b)) {
      BddArray_add(target, b);
    }
  }
  // An empty target would have no BDD to stand for the result, so TRUE is stored explicitly.
  if (target->count == 0) {
    reset(target);
    bdd_handle t = bdd_true(dd);
    BddArray_add(target, t);
    bdd_free(dd, t);
  }
}

void print_header(FILE* file, int i) { std::fprintf(file, "BDD at index %d : ", i); }

void print_expr(BddArray_ptr a, BddEnc* bdd_enc, int i, FILE* file) {
  VamorEnv* env = EnvObject_get_environment(reinterpret_cast<EnvObject*>(bdd_enc));
  auto* printer = static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER));
  MasterPrinter_print_node(printer, file, BddEnc_bdd_to_expr(bdd_enc, slot(a, i)));
}

void print_minterms(BddArray_ptr a, int i, FILE* file) {
  // dd_print_minterms is given no file, so the header still buffered in `file` is flushed first to
  // keep it ahead of the minterms when both go to the same output.
  std::fflush(file);
  dd_print_minterms(a->dd, slot(a, i));
}

}  // namespace

BddArray_ptr BddArray_create(DdManager* dd) { return BddArray_create_with_slots(dd, 1); }

// The slots start as null and `count` as 0, so the array is an empty conjunction however many
// slots it has.
BddArray_ptr BddArray_create_with_slots(DdManager* dd, int n) {
  auto* a = new BddArray{dd, array_alloc(bdd_handle, std::max(n, 1)), BDD_ARRAY_NO_LEVEL, BDD_ARRAY_NO_LEVEL, 0};
  for (int i = 0; i < n; ++i) array_insert(bdd_handle, a->bdds, i, nullptr);
  return a;
}

void BddArray_destroy(BddArray_ptr a) {
  // Slots are filled from 0 upwards, so the first null ends the owned ones. The walk does not use
  // `count`, because BDDs left behind by a reset lie beyond it.
  for (int i = 0; i < slots(a) && slot(a, i) != nullptr; ++i) bdd_free(a->dd, slot(a, i));
  array_free(a->bdds);
  delete a;
}

// Releases the BDDs but keeps the slots, so the array can be filled again without growing.
void BddArray_clear(BddArray_ptr a) {
  for (int i = 0; i < slots(a) && slot(a, i) != nullptr; ++i) {
    bdd_free(a->dd, slot(a, i));
    slot(a, i) = nullptr;
  }
  reset(a);
}

// The top is a running minimum: adding can only move it up in the variable order, and a constant
// leaves it alone. It falls back to "no level" through a reset.
void BddArray_add(BddArray_ptr a, bdd_handle bdd) {
  a->top_level = std::min(a->top_level, level_of(a->dd, bdd));
  a->top_index = std::min(a->top_index, index_of(a->dd, bdd));
  const int at = static_cast<int>(a->count);
  bdd_handle kept = bdd_dup(a->dd, bdd);  // before the old one goes: bdd may be it
  // A slot at or beyond `count` may still own a BDD from before a reset, and that reference would
  // leak if it were just overwritten.
  if (at < slots(a) && slot(a, at) != nullptr) bdd_free(a->dd, slot(a, at));
  array_insert(bdd_handle, a->bdds, at, kept);
  ++a->count;
}

void BddArray_add_conjuncts(BddArray_ptr a, BddEnc* bdd_enc, node_ptr expr) {
  for (node_ptr e : node_chain_leaves(expr, AND)) {
    bdd_handle b = BddEnc_expr_to_bdd(bdd_enc, e, nullptr);
    // A FALSE conjunct is kept, so an unsatisfiable expression still shows as such in the array.
    if (!bdd_is_true(a->dd, b)) BddArray_add(a, b);
    bdd_free(a->dd, b);
  }
}

BddArray_ptr BddArray_from_expr(BddEnc* bdd_enc, node_ptr expr) {
  BddArray_ptr a = BddArray_create(BddEnc_get_dd_manager(bdd_enc));
  BddArray_add_conjuncts(a, bdd_enc, expr);
  if (a->count == 0) {
    bdd_handle t = bdd_true(a->dd);
    BddArray_add(a, t);
    bdd_free(a->dd, t);
  }
  return a;
}

// With threshold 100 and sizes 60, 150, 70 the first BDD opens a cluster, the second is stored
// alone, and the third joins the open cluster, giving the second BDD followed by the conjunction
// of the other two. An array with nothing but TRUE gives an empty result.
BddArray_ptr BddArray_cluster(BddArray_ptr a, int threshold) {
  DdManager* dd = a->dd;
  BddArray_ptr result = BddArray_create(dd);
  if (a->count == 0) return result;
  bdd_handle acc = bdd_true(dd);
  for (unsigned i = 0; i < a->count; ++i) {
    bdd_handle b = slot(a, static_cast<int>(i));
    if (bdd_size(dd, b) > threshold) BddArray_add(result, b);
    else bdd_and_accumulate(dd, &acc, b);
    // After the last BDD the open cluster is left to the code below the loop, which stores it
    // whatever its size.
    if (i + 1 == a->count) break;
    if (bdd_size(dd, acc) > threshold) {
      if (!bdd_is_true(dd, acc)) BddArray_add(result, acc);
      bdd_free(dd, acc);
      acc = bdd_true(dd);
    }
  }
  if (!bdd_is_true(dd, acc)) BddArray_add(result, acc);
  bdd_free(dd, acc);
  return result;
}

namespace {

/* TRUE when empty, FALSE when one BDD is FALSE, else the conjunction of
   `part` of each BDD that is not TRUE. */
template <class Part>
bdd_handle conjoin(BddArray_ptr a, Part part) {
  DdManager* dd = a->dd;
  bdd_handle acc = bdd_true(dd);
  for (unsigned i = 0; i < a->count; ++i) {
    bdd_handle b = slot(a, static_cast<int>(i));
    // A FALSE member makes the result FALSE for the support as well, not an empty support.
    if (bdd_is_false(dd, b)) {
      bdd_free(dd, acc);
      return bdd_false(dd);
    }
    if (bdd_is_true(dd, b)) continue;
    bdd_handle p = part(dd, b);
    bdd_and_accumulate(dd, &acc, p);
    bdd_free(dd, p);
  }
  return acc;
}

}  // namespace

// Both callbacks return a reference that conjoin releases after use. Conjoining the supports as
// cubes gives the union of their variables.
bdd_handle BddArray_get_support(BddArray_ptr a) { return conjoin(a, bdd_support); }
bdd_handle BddArray_get_conjunction(BddArray_ptr a) { return conjoin(a, bdd_dup); }

void BddArray_cofactor_then(BddArray_ptr a, BddArray_ptr target, int level) { cofactor(a, target, level, true); }
void BddArray_cofactor_else(BddArray_ptr a, BddArray_ptr target, int level) { cofactor(a, target, level, false); }

// An empty array counts as TRUE.
bool BddArray_is_true(BddArray_ptr a) {
  for (unsigned i = 0; i < a->count; ++i)
    if (!bdd_is_true(a->dd, slot(a, static_cast<int>(i)))) return false;
  return true;
}

// A quick test that can miss: x & y with !x & z gives 1 & 2 = 0 and is found, but x & y with x &
// !y both leave x true, so false is returned although the conjunction is FALSE.
bool BddArray_is_trivially_false(BddArray_ptr a) {
  DdManager* dd = a->dd;
  int values = 3;
  for (unsigned i = 0; i < a->count; ++i) {
    bdd_handle b = slot(a, static_cast<int>(i));
    if (bdd_is_false(dd, b)) return true;
    if (bdd_is_true(dd, b)) continue;
    if (level_of(dd, b) != a->top_level) continue;
    values &= forced_values(dd, b);
    if (values == 0) return true;
  }
  return false;
}

// Looks only at BDDs rooted at the variable; one that has it further down does not narrow the
// answer. A result of 3 therefore means that no restriction was seen, not that both values are
// possible.
int BddArray_get_var_values(BddArray_ptr a, bdd_handle var) {
  DdManager* dd = a->dd;
  const int level = level_of(dd, var);
  int values = 3;
  for (unsigned i = 0; i < a->count; ++i) {
    bdd_handle b = slot(a, static_cast<int>(i));
    if (bdd_is_constant_node(dd, b) || level_of(dd, b) != level) continue;
    values &= forced_values(dd, b);
    if (values == 0) return 0;
  }
  return values;
}

void BddArray_sort_by_level(BddArray_ptr a) {
  DdManager* dd = a->dd;
  // Sorts the array's storage in place. The references move with their handles, and only the slots
  // below `count` take part. Levels 2, 7, 4 become 7, 4, 2; constants come first, and equal levels
  // keep their order.
  bdd_handle* data = reinterpret_cast<bdd_handle*>(a->bdds->space);
  std::stable_sort(data, data + a->count,
                   [dd](bdd_handle x, bdd_handle y) { return level_of(dd, x) > level_of(dd, y); });
}

int BddArray_get_top_level(BddArray_ptr a) { return a->top_level; }
int BddArray_get_top_index(BddArray_ptr a) { return a->top_index; }
unsigned BddArray_get_count(BddArray_ptr a) { return a->count; }
DdManager* BddArray_get_dd_manager(BddArray_ptr a) { return a->dd; }
bdd_handle BddArray_get_bdd(BddArray_ptr a, int i) { return slot(a, i); }
bdd_handle BddArray_cursor_get(BddArray_ptr a, unsigned c) { return slot(a, static_cast<int>(c)); }

void BddArray_print(BddArray_ptr a, BddEnc* bdd_enc, FILE* file) {
  for (unsigned i = 0; i < a->count; ++i) {
    print_header(file, static_cast<int>(i));
    std::fputc('\n', file);
    print_expr(a, bdd_enc, static_cast<int>(i), file);
    std::fputc('\n', file);
  }
}

void BddArray_print_bdd(BddArray_ptr a, BddEnc* bdd_enc, int i, FILE* file) {
  print_header(file, i);
  print_expr(a, bdd_enc, i, file);
  std::fputc('\n', file);
}

void BddArray_print_minterms(BddArray_ptr a, FILE* file) {
  for (unsigned i = 0; i < a->count; ++i) {
    print_header(file, static_cast<int>(i));
    std::fputc('\n', file);
    print_minterms(a, static_cast<int>(i), file);
    std::fputc('\n', file);
  }
}

void BddArray_print_bdd_minterms(BddArray_ptr a, int i, FILE* file) {
  print_header(file, i);
  print_minterms(a, i, file);
  std::fputc('\n', file);
}

// Three BDDs of 5, 12 and 140 nodes print as "[[ ( 3) :   5; 12;140;]]".
void BddArray_print_sizes(BddArray_ptr a, FILE* file) {
  std::fprintf(file, "[[ (%2d) : ", static_cast<int>(a->count));
  for (unsigned i = 0; i < a->count; ++i) std::fprintf(file, "%3d;", bdd_size(a->dd, slot(a, static_cast<int>(i))));
  std::fprintf(file, "]]\n");
}

/* ---------------------------------------------------------------- stacks */

BddArrayStack_ptr BddArrayStack_create(DdManager* dd, int n, int slots_per_array) {
  // `top` starts at 0, so the first array is the top before any push.
  auto* s = new BddArrayStack{array_alloc(BddArray_ptr, std::max(n, 1)), 0};
  for (int i = 0; i < n; ++i) array_insert(BddArray_ptr, s->arrays, i, BddArray_create_with_slots(dd, slots_per_array));
  return s;
}

// Moves to the next array made at creation without clearing it; the caller has to keep the depth
// below the `n` given there.
void BddArrayStack_push(BddArrayStack_ptr s) { ++s->top; }
BddArray_ptr BddArrayStack_top(BddArrayStack_ptr s) {
  return array_fetch(BddArray_ptr, s->arrays, static_cast<int>(s->top));
}
// The array returned still belongs to the stack and keeps its BDDs, so the caller must not destroy
// it, and a later push to the same depth meets its old contents unless it is cleared.
BddArray_ptr BddArrayStack_pop(BddArrayStack_ptr s) {
  BddArray_ptr a = BddArrayStack_top(s);
  --s->top;
  return a;
}

void BddArrayStack_destroy(BddArrayStack_ptr s) {
  // Goes over the arrays made at creation, not just those up to `top`.
  for (int i = 0; i < array_n(s->arrays); ++i) BddArray_destroy(array_fetch(BddArray_ptr, s->arrays, i));
  array_free(s->arrays);
  delete s;
}
