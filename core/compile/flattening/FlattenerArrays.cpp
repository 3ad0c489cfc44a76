// Array rules of the core flattener: subscripts, whole-array comparisons and
// assignments, READ, WRITE and constant arrays, and the array-value records.
#include <memory>

#include "core/compile/compileInt.h"
#include "core/compile/flattening/FlattenerCoreInt.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/WordNumber.h"
#include "core/utils/utils.h"

using namespace compile_int;

// ------------------------------------------------------------ array values

namespace {
// Expands operations on bounded arrays into expressions over single elements, and keeps READ,
// WRITE and constant arrays as operators when the array is unbounded. A computed array has no name
// to subscript, so it is held as a record of entries behind an ARRAY_ELEMENTS node, owned by a
// pool stored in the environment. The rules first flatten their operands, then take the index
// range from bounded_range and fetch elements through element_of. An index that reduces to a
// constant picks one element; any other index yields an if-then-else chain ending in a failure
// node, or, for a write, one guarded entry per index.
const char* const kArrayValuesKey = "compile_array_values";
using ArrayValuePool = std::vector<std::unique_ptr<ArrayValue>>;
}  // namespace

// Wraps the entries in a record and returns the node that refers to it. The node holds only a raw
// pointer in its cdr, so the pool must own the record for as long as the node can be read. The
// pool is created on first use.
node_ptr ArrayValue_make_node(VamorEnv* env, int lower, std::vector<node_ptr> entries) {
  auto* pool = static_cast<ArrayValuePool*>(VamorEnv_get_value(env, kArrayValuesKey));
  if (pool == nullptr) {
    pool = new ArrayValuePool();
    VamorEnv_set_value(env, kArrayValuesKey, pool);
  }
  auto value = std::make_unique<ArrayValue>();
  value->lower = lower;
  value->entries = std::move(entries);
  NodeMgr_ptr nodes = NodeMgr_get(env);
  // The raw pointer is taken before the record moves into the pool. It stays valid afterwards,
  // because moving a unique_ptr or growing the vector does not move the record itself.
  node_ptr n = NodeMgr_new_node(
      nodes, ARRAY_ELEMENTS,
      NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(value->size()), nullptr),
      NODE_PTR(value.get()));
  pool->push_back(std::move(value));
  return n;
}

bool ArrayValue_is(node_ptr node) { return node != nullptr && node_get_type(node) == ARRAY_ELEMENTS; }

// The cdr is reinterpreted without a check, so callers must have tested the node with
// ArrayValue_is first.
const ArrayValue* ArrayValue_of(node_ptr node) {
  return reinterpret_cast<const ArrayValue*>(cdr(node));
}

// Removes the pool from the environment and frees each record with it. ARRAY_ELEMENTS nodes made
// earlier then hold dangling pointers, so none of them may be read after this call.
void ArrayValue_release_all(VamorEnv* env) {
  delete static_cast<ArrayValuePool*>(VamorEnv_remove_value(env, kArrayValuesKey));
}

// ----------------------------------------------------------------- helpers

namespace {

// Both bounds are inclusive. The defaults describe an empty range, and ok stays false for anything
// that is not a bounded array, so callers test ok before trusting the bounds.
struct Range {
  bool ok = false;
  int lower = 0;
  int upper = -1;
};

// The index range of a bounded array: a variable array, an array define or
// an array value.
Range bounded_range(SymbTable_ptr st, node_ptr a) {
  // An array value is tested first because it is a record and not a symbol the table could look
  // up.
  Range r;
  if (a == nullptr) return r;
  if (ArrayValue_is(a)) {
    const ArrayValue* v = ArrayValue_of(a);
    r = {true, v->lower, v->upper()};
  } else if (SymbTable_is_symbol_variable_array(st, a)) {
    SymbType_ptr t = SymbTable_get_variable_array_type(st, a);
    r = {true, SymbType_get_array_lower_bound(t), SymbType_get_array_upper_bound(t)};
  } else if (SymbTable_is_symbol_array_define(st, a)) {
    node_ptr body = SymbTable_get_array_define_body(st, a);
    // Array defines carry no declared bounds: they start at 0 and the element list gives the
    // length, so a body of three elements has the range 0..2.
    r = {true, 0, node_list_length(car(body)) - 1};
  }
  return r;
}

node_ptr wrap_next(NodeMgr_ptr nodes, node_ptr e, bool next) {
  return next ? NodeMgr_find_node(nodes, NEXT, e, nullptr) : e;
}

node_ptr number(NodeMgr_ptr nodes, int k) {
  return NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(k), nullptr);
}

// The constant a subscript is compared with: NUMBER k, or the word constant
// of k with the width and signedness of a word subscript.
struct SubscriptKind {
  // When word is false, the subscript is compared with plain numbers and the two other fields have
  // no meaning.
  bool word = false;
  bool is_signed = false;
  int width = 0;
};

SubscriptKind subscript_kind(SymbTable_ptr st, node_ptr index) {
  SubscriptKind k;
  // The context is null because the index passed in has already been flattened.
  SymbType_ptr t = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), index, nullptr);
  if (t != nullptr && SymbType_is_word(t)) {
    k.word = true;
    k.is_signed = SymbType_is_signed_word(t);
    k.width = SymbType_get_word_width(t);
  }
  return k;
}

// Whether a word subscript of that kind can hold k at all.
bool representable(const SubscriptKind& sk, long long k) {
  // A plain number subscript has no width, so no index is ruled out. For words of width 3, the
  // signed range is -4..3 and the unsigned range is 0..7.
  if (!sk.word) return true;
  // This must come before the shifts: 1LL << 63 does not fit in a signed 64-bit value.
  if (sk.width >= 63) return true;
  if (sk.is_signed) return k >= -(1LL << (sk.width - 1)) && k < (1LL << (sk.width - 1));
  return k >= 0 && k < (1LL << sk.width);
}

// Builds k in the same kind as the subscript, so that the equality made from it compares a word
// with a word of equal width and signedness. For word subscripts, callers test representable
// first.
node_ptr subscript_constant(VamorEnv* env, const SubscriptKind& sk, int k) {
  NodeMgr_ptr nodes = NodeMgr_get(env);
  if (!sk.word) return number(nodes, k);
  auto* words = static_cast<WordNumberMgr_ptr>(VamorEnv_get_value(env, ENV_WORD_NUMBER_MGR));
  if (sk.is_signed)
    return NodeMgr_find_node(nodes, NUMBER_SIGNED_WORD,
                             NODE_PTR(WordNumberMgr_signed_integer_to_word_number(words, k, sk.width)),
                             nullptr);
  return NodeMgr_find_node(nodes, NUMBER_UNSIGNED_WORD,
                           NODE_PTR(WordNumberMgr_integer_to_word_number(words, k, sk.width)),
                           nullptr);
}

// A constant subscript as a plain number, or false when it is not constant.
bool constant_index(SymbTable_ptr st, node_ptr index, node_ptr context, int* value) {
  // The index is reduced in the caller's context, so callers pass the subscript as written and not
  // its flattened form. On failure, value is left untouched.
  node_ptr n = compile_flatten_to_number(st, index, context);
  if (n == nullptr) return false;
  *value = node_get_type(n) == NUMBER
               ? NODE_TO_INT(car(n))
               : static_cast<int>(WordNumber_get_unsigned_value(reinterpret_cast<WordNumber_ptr>(car(n))));
  return true;
}

// The final else of a subscript chain, reached when the index equals none of the elements'
// indices. It is a node inside the result, so flattening itself goes on.
node_ptr out_of_bounds(VamorEnv* env) {
  return ErrorMgr_failure_make(errmgr(env), "array access out of bounds", FAILURE_ARRAY_OUT_OF_BOUNDS,
                               vamor_yylineno);
}

}  // namespace

// The element k of a bounded array: its record entry for an array value,
// otherwise the flattened name A[k].
static node_ptr element_of(FlattenerCore* self, const FlattenerCore::Call& c, node_ptr a, int k) {
  // Entries of a record are already flattened and are returned as they are, after a bounds check.
  // For a named array the caller must supply k within range, since the bounds are not checked
  // here.
  if (ArrayValue_is(a)) {
    const ArrayValue* v = ArrayValue_of(a);
    if (!v->has_index(k))
      ErrorMgr_error_array_index_out_of_range(errmgr(self->env()), k, v->lower, v->upper());
    return v->at_index(k);
  }
  NodeMgr_ptr nodes = NodeMgr_get(self->env());
  // The name is already flat, hence the null context. Flattening it again lets an element that is
  // itself a define follow the call's mode.
  return self->rec(c, NodeMgr_find_node(nodes, ARRAY, a, number(nodes, k)), nullptr);
}

// ---------------------------------------------------------------- subscripts

node_ptr FlattenerCore::push_array_index(const Call& c, node_ptr array, node_ptr index, bool next) {
  NodeMgr_ptr nodes = NodeMgr_get(env());
  // A failure branch has no elements, so it stays as it is instead of being subscripted.
  if (array == nullptr || node_get_type(array) == FAILURE) return array;
  switch (node_get_type(array)) {
    case CASE: case IFTHENELSE: {
      // The subscript moves into the branches: (c ? A : B)[i] becomes c ? A[i] : B[i]. If a NEXT
      // enclosed the whole conditional, it must cover the condition as well as both branches.
      node_ptr colon = car(array);
      node_ptr cond = wrap_next(nodes, car(colon), next);
      node_ptr value = push_array_index(c, cdr(colon), index, next);
      return NodeMgr_find_node(nodes, node_get_type(array), NodeMgr_find_node(nodes, COLON, cond, value),
                               push_array_index(c, cdr(array), index, next));
    }
    case NEXT:
      return push_array_index(c, car(array), index, true);
    default: {
      // With a constant index the NEXT goes around the element, as in next(A[2]). With any other
      // index it goes around the array alone, as in next(A)[i], because next(A[i]) would also
      // advance the index.
      node_ptr access = node_get_type(index) == NUMBER
                            ? wrap_next(nodes, NodeMgr_find_node(nodes, ARRAY, array, index), next)
                            : NodeMgr_find_node(nodes, ARRAY, wrap_next(nodes, array, next), index);
      return rec(c, access, nullptr);
    }
  }
}

node_ptr FlattenerCore::flatten_subscript(const Call& c, node_ptr expr, node_ptr context) {
  VamorEnv* env = this->env();
  NodeMgr_ptr nodes = NodeMgr_get(env);
  ErrorMgr* em = errmgr(env);
  auto* master_ = static_cast<Flattener_ptr>(master());

  // The whole subscript is tried as a symbol first, since an element such as A[2] may be declared
  // under that very name. Only when that fails are the array and the index treated separately.
  ResolvedSymbol rs = SymbTable_resolve_symbol(c.st, expr, context);
  node_ptr resolved = ResolvedSymbol_get_resolved_name(&rs);
  if (resolved != nullptr && SymbTable_is_symbol_declared(c.st, resolved))
    return Flattener_get_definition(master_, c.st, resolved, c.mode);

  bool next = false;
  // NEXT is peeled off here and again after flattening, because a define's body can bring in its
  // own. The flag puts it back on the chosen elements, leaving the index in the current state.
  node_ptr a = car(expr);
  if (a != nullptr && node_get_type(a) == NEXT) {
    a = car(a);
    next = true;
  }
  node_ptr A = rec(c, a, context);
  // Defines are opened even in mode 0, because the rule needs the underlying array or conditional
  // to find the elements. Each body is flattened in the define's own context, not in the caller's.
  while (A != nullptr && SymbTable_is_symbol_define(c.st, A))
    A = rec(c, SymbTable_get_define_body(c.st, A), SymbTable_get_define_context(c.st, A));
  if (A != nullptr && node_get_type(A) == NEXT) {
    A = car(A);
    next = true;
  }
  node_ptr I = rec(c, cdr(expr), context);
  if (I == nullptr) UTILS_UNREACHABLE_IN("core/compile/flattening/FlattenerCore", "flattener_core_flatten");
  int k = 0;
  const bool constant = constant_index(c.st, cdr(expr), context, &k);
  // The reduced number replaces the index expression, so that A[1 + 1] and A[2] give the same
  // element name.
  if (constant) I = number(nodes, k);

  if (A != nullptr && (node_get_type(A) == CASE || node_get_type(A) == IFTHENELSE))
    return push_array_index(c, A, I, next);

  Range range = bounded_range(c.st, A);
  if (constant) {
    // Array values are handled before the range check below, as element_of does its own check and
    // returns the entry directly.
    if (ArrayValue_is(A)) return wrap_next(nodes, element_of(this, c, A, k), next);
    // The array may be typed as one without being a symbol that bounded_range knows, so the type
    // checker supplies the bounds.
    if (!range.ok) {
      SymbType_ptr t = A == nullptr ? nullptr
                                    : TypeChecker_get_expression_type(SymbTable_get_type_checker(c.st), A, nullptr);
      if (t == nullptr || !SymbType_is_array(t)) ErrorMgr_error_index_not_array(em);
      range = {true, SymbType_get_array_lower_bound(t), SymbType_get_array_upper_bound(t)};
    }
    if (k < range.lower || k > range.upper)
      ErrorMgr_error_array_index_out_of_range(em, k, range.lower, range.upper);
    node_ptr result = NodeMgr_find_node(nodes, ARRAY, A, I);
    // Mode 1 asks for bodies, so the element name is replaced by its definition. In mode 0 the
    // name A[k] is the result.
    if (c.mode == 1) result = Flattener_get_definition(master_, c.st, result, 1);
    return wrap_next(nodes, result, next);
  }

  if (!range.ok) ErrorMgr_error_index_not_array(em);
  const SubscriptKind sk = subscript_kind(c.st, I);
  ExprMgr_ptr x = exprs(env);
  node_ptr chain = out_of_bounds(env);
  // Going downwards puts the lowest index outermost. For the range 0..2 the chain is: if I = 0
  // then A[0] else if I = 1 then A[1] else if I = 2 then A[2] else failure.
  for (int i = range.upper; i >= range.lower; --i) {
    // Indices that a word subscript of its width cannot hold are never
    // selected: they are left out of the chain.
    if (!representable(sk, i)) continue;
    node_ptr element = wrap_next(nodes, element_of(this, c, A, i), next);
    chain = ExprMgr_ite(x, ExprMgr_equal(x, I, subscript_constant(env, sk, i), c.st), element, chain,
                        c.st);
  }
  return chain;
}

// ------------------------------------------------------- whole-array rules

node_ptr FlattenerCore::flatten_array_comparison(const Call& c, int type, node_ptr left,
                                                 node_ptr right) {
  VamorEnv* env = this->env();
  NodeMgr_ptr nodes = NodeMgr_get(env);
  ErrorMgr* em = errmgr(env);
  bool lnext = false, rnext = false;
  // NEXT on a whole array is removed so that the range can be found, then put back on each
  // element. The two sides are tracked apart, as in next(A) = B.
  if (left != nullptr && node_get_type(left) == NEXT) { left = car(left); lnext = true; }
  if (right != nullptr && node_get_type(right) == NEXT) { right = car(right); rnext = true; }
  const Range lr = bounded_range(c.st, left);
  const Range rr = bounded_range(c.st, right);
  if (!lr.ok || !rr.ok) ErrorMgr_error_index_not_array(em);
  if (lr.lower > lr.upper) return nullptr;
  ExprMgr_ptr x = exprs(env);
  node_ptr result = nullptr;
  // Equality needs all pairs to match and inequality needs one to differ. Over 0..1, A = B becomes
  // A[0] = B[0] & A[1] = B[1], and A != B becomes A[0] != B[0] | A[1] != B[1].
  for (int k = lr.upper; k >= lr.lower; --k) {
    node_ptr l = wrap_next(nodes, element_of(this, c, left, k), lnext);
    node_ptr r = wrap_next(nodes, element_of(this, c, right, k), rnext);
    node_ptr cmp = type == EQUAL ? ExprMgr_equal(x, l, r, c.st) : ExprMgr_notequal(x, l, r, c.st);
    if (result == nullptr)
      result = cmp;
    else
      result = type == EQUAL ? ExprMgr_and(x, cmp, result) : ExprMgr_or(x, cmp, result);
  }
  return result;
}

node_ptr FlattenerCore::flatten_whole_array_assign(const Call& c, node_ptr list, node_ptr flat_left,
                                                   node_ptr eqdef, node_ptr context) {
  VamorEnv* env = this->env();
  NodeMgr_ptr nodes = NodeMgr_get(env);
  const int list_type = node_get_type(list);
  node_ptr l = car(eqdef);
  node_ptr r = cdr(eqdef);
  // Zero means that the left side has no wrapper; otherwise it holds the NEXT or SMALLINIT type to
  // put around each element.
  int lwrap = 0;
  bool rnext = false;
  if (l != nullptr && (node_get_type(l) == NEXT || node_get_type(l) == SMALLINIT)) {
    lwrap = node_get_type(l);
    l = car(l);
  }
  if (r != nullptr && node_get_type(r) == NEXT) {
    r = car(r);
    rnext = true;
  }
  node_ptr A = rec(c, l, context);
  // An ordinary assignment passes through here too. It is flattened whole in its context and
  // appended to the list unchanged in shape.
  if (!is_variable_array(c, A))
    return NodeMgr_new_node(nodes, list_type, flat_left, rec(c, eqdef, context));
  node_ptr R = rec(c, r, context);
  const Range rr = bounded_range(c.st, R);
  if (!rr.ok) ErrorMgr_error_index_not_array(errmgr(env));
  const Range ar = bounded_range(c.st, A);
  if (ar.lower > ar.upper) return nullptr;
  node_ptr result = flat_left;
  // One assignment is added per element, around the part already flattened. For A := B over 0..1
  // the list holds flat_left, then A[1] := B[1], then A[0] := B[0].
  for (int k = ar.upper; k >= ar.lower; --k) {
    node_ptr lhs = NodeMgr_find_node(nodes, ARRAY, A, number(nodes, k));
    if (lwrap != 0) lhs = NodeMgr_find_node(nodes, lwrap, lhs, nullptr);
    node_ptr rhs = wrap_next(nodes, element_of(this, c, R, k), rnext);
    result = NodeMgr_new_node(nodes, list_type, result, NodeMgr_new_node(nodes, EQDEF, lhs, rhs));
  }
  return result;
}

// --------------------------------------------------------- READ and WRITE

namespace {
// Decides whether READ and WRITE stay operators: an array with an integer or word index type has
// no finite element list to expand.
bool is_unbounded_array(SymbTable_ptr st, node_ptr a) {
  if (a == nullptr || ArrayValue_is(a)) return false;  // array values are bounded
  SymbType_ptr t = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), a, nullptr);
  return t != nullptr && (SymbType_is_intarray(t) || SymbType_is_wordarray(t));
}
}  // namespace

node_ptr FlattenerCore::flatten_read(const Call& c, node_ptr expr, node_ptr context) {
  VamorEnv* env = this->env();
  NodeMgr_ptr nodes = NodeMgr_get(env);
  node_ptr A = rec(c, car(expr), context);
  node_ptr I = rec(c, cdr(expr), context);
  if (ArrayValue_is(A)) {
    const ArrayValue* v = ArrayValue_of(A);
    int k = 0;
    // The subscript is passed as written because constant_index needs its context, whereas the
    // chain below compares the flattened I.
    if (constant_index(c.st, cdr(expr), context, &k)) return element_of(this, c, A, k);
    const SubscriptKind sk = subscript_kind(c.st, I);
    ExprMgr_ptr x = exprs(env);
    node_ptr chain = out_of_bounds(env);
    for (int i = v->upper(); i >= v->lower; --i) {
      if (!representable(sk, i)) continue;
      chain = ExprMgr_ite(x, ExprMgr_equal(x, I, subscript_constant(env, sk, i), c.st), v->at_index(i),
                          chain, c.st);
    }
    return chain;
  }
  if (is_unbounded_array(c.st, A)) return NodeMgr_new_node(nodes, WAREAD, A, I);
  // A bounded array read as a subscript: a constant index names the element,
  // any other index gives the guarded chain over the elements.
  return rec(c, NodeMgr_find_node(nodes, ARRAY, A, I), nullptr);
}

node_ptr FlattenerCore::flatten_write(const Call& c, node_ptr expr, node_ptr context) {
  VamorEnv* env = this->env();
  NodeMgr_ptr nodes = NodeMgr_get(env);
  ErrorMgr* em = errmgr(env);
  node_ptr A = rec(c, car(expr), context);
  // The operands are nested as (array, (index, value)), and the unbounded result below is rebuilt
  // in the same shape.
  node_ptr I = rec(c, car(cdr(expr)), context);
  node_ptr V = rec(c, cdr(cdr(expr)), context);
  if (is_unbounded_array(c.st, A))
    return NodeMgr_new_node(nodes, WAWRITE, A, NodeMgr_new_node(nodes, WAWRITE, I, V));
  const Range range = bounded_range(c.st, A);
  if (!range.ok) ErrorMgr_error_index_not_array(em);
  std::vector<node_ptr> entries;
  int k = 0;
  if (constant_index(c.st, car(cdr(expr)), context, &k)) {
    if (k < range.lower || k > range.upper)
      ErrorMgr_error_array_index_out_of_range(em, k, range.lower, range.upper);
    // Only entry k changes. Writing V at index 1 of an array over 0..2 gives A[0], V, A[2].
    for (int i = range.lower; i <= range.upper; ++i)
      entries.push_back(i == k ? V : element_of(this, c, A, i));
  } else {
    const SubscriptKind sk = subscript_kind(c.st, I);
    ExprMgr_ptr x = exprs(env);
    // Each entry chooses between its old element and V. Over 0..1 the result is (I != 0 ? A[0] :
    // V), (I != 1 ? A[1] : V), so an index outside the range leaves the old elements in place.
    for (int i = range.lower; i <= range.upper; ++i) {
      node_ptr old = element_of(this, c, A, i);
      // An index the subscript cannot hold is never written.
      entries.push_back(!representable(sk, i)
                            ? old
                            : ExprMgr_ite(x, ExprMgr_notequal(x, I, subscript_constant(env, sk, i), c.st),
                                          old, V, c.st));
    }
  }
  // The result is a new record: the operand's record may be shared with
  // memoised bodies and must not change.
  return ArrayValue_make_node(env, range.lower, std::move(entries));
}

node_ptr FlattenerCore::flatten_constarray(const Call& c, node_ptr expr, node_ptr context) {
  VamorEnv* env = this->env();
  NodeMgr_ptr nodes = NodeMgr_get(env);
  node_ptr T = rec(c, car(expr), context);
  node_ptr V = rec(c, cdr(expr), context);
  // The type operand may be typeof(x) or the variable itself; either way the variable is what
  // gives the array type.
  node_ptr var = T != nullptr && node_get_type(T) == TYPEOF ? car(T) : T;
  SymbType_ptr t = nullptr;
  if (var != nullptr && SymbTable_is_symbol_variable_array(c.st, var))
    t = SymbTable_get_variable_array_type(c.st, var);
  else if (var != nullptr && SymbTable_is_symbol_var(c.st, var))
    t = SymbTable_get_var_type(c.st, var);
  if (t != nullptr && (SymbType_is_intarray(t) || SymbType_is_wordarray(t)))
    return NodeMgr_new_node(nodes, CONSTARRAY, T, V);
  if (t != nullptr && SymbType_is_array(t)) {
    const int lo = SymbType_get_array_lower_bound(t);
    const int hi = SymbType_get_array_upper_bound(t);
    // Each entry refers to the same node V, so bounds 2..4 give three references to it. The test
    // on the bounds keeps an empty range from producing a negative size.
    return ArrayValue_make_node(env, lo, std::vector<node_ptr>(hi >= lo ? hi - lo + 1 : 0, V));
  }
  return NodeMgr_new_node(nodes, CONSTARRAY, rec(c, car(expr), context), rec(c, cdr(expr), context));
}
