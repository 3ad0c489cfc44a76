// Decision diagrams back to expressions: the assignments one path of a BDD
// fixes, if-then-else trees of ADDs and BDDs, and readable formulas that
// pull out the values a set of states fixes.
#include <string>
#include <unordered_map>
#include <vector>

#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/operators/AddArray.h"
#include "core/node/WordNumber.h"
#include "core/node/printers/printers.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

namespace {

constexpr const char* kSource = "enc/bdd/BddEncToExpr.cpp";

VamorEnv* env_of(BddEnc_ptr self) { return self->environment(); }
NodeMgr_ptr nodes_of(BddEnc_ptr self) {
  return static_cast<NodeMgr_ptr>(VamorEnv_get_value(env_of(self), ENV_NODE_MGR));
}
ExprMgr_ptr exprs_of(BddEnc_ptr self) {
  return static_cast<ExprMgr_ptr>(VamorEnv_get_value(env_of(self), ENV_EXPR_MANAGER));
}
ErrorMgr* errors_of(BddEnc_ptr self) {
  return static_cast<ErrorMgr*>(VamorEnv_get_value(env_of(self), ENV_ERROR_MANAGER));
}
std::string text_of(BddEnc_ptr self, node_ptr n) {
  auto* printer = static_cast<MasterPrinter_ptr>(VamorEnv_get_value(env_of(self), ENV_WFF_PRINTER));
  char* t = MasterPrinter_sprint_node(printer, n);
  std::string r = t != nullptr ? t : "";
  // The printer hands over a heap buffer, so it is released once the string has its copy; a null
  // result becomes an empty string.
  std::free(t);
  return r;
}

/* The type of a symbol that can be printed as an assignment: a variable
   (also under `next`) or a DEFINE. */
SymbType_ptr symbol_type(BddEnc_ptr self, node_ptr s) {
  SymbTable_ptr st = self->symbTable;
  // The type belongs to the variable, so the NEXT wrapper is taken off before the lookup.
  node_ptr var = node_get_type(s) == NEXT ? car(s) : s;
  if (SymbTable_is_symbol_var(st, var)) return SymbTable_get_var_type(st, var);
  if (SymbTable_is_symbol_define(st, s))
    return TypeChecker_get_expression_type(BaseEnc_get_type_checker(self), s, nullptr);
  Utils_reached_invalid_code(kSource, __LINE__, "BddEnc_assign_symbols");
}

// Says whether a symbol has a finite encoding in bits. BddEnc_assign_symbols silently skips
// symbols whose type fails this test, a null type included.
bool booleanisable(SymbType_ptr t) {
  if (t == nullptr) return false;
  if (SymbType_is_word(t) || SymbType_is_boolean(t)) return true;
  return SymbType_is_enum(t) && !SymbType_is_infinite_precision(t);
}

/* Suspends dynamic reordering for the lifetime of the object: memos keyed
   by diagram nodes must stay valid. */
class NoReordering {
 public:
  explicit NoReordering(DdManager* dd) : dd_(dd) {
    on_ = dd_get_reordering_status(dd, &method_) != 0;
    // Reordering is switched off only if it was on, and the method is kept so that the destructor
    // restores the same one. A nested guard finds it already off and leaves it off when it ends.
    if (on_) dd_autodyn_disable(dd);
  }
  ~NoReordering() {
    if (on_) dd_autodyn_enable(dd_, method_);
  }

 private:
  DdManager* dd_;
  int method_ = 0;
  bool on_ = false;
};

}  // namespace

// Cuts `bdd` down to one path and reads from it a value for each symbol, returned as a list of AND
// cells whose car is an EQUAL node. With only_required, symbols outside the path are skipped;
// otherwise an unconstrained symbol gets the first leaf value found. The callers here rule out
// false before calling. The list goes to BddEnc_free_assignment_list, and *resulting_bdd belongs
// to the caller.
node_ptr BddEnc_assign_symbols(BddEnc_ptr self, bdd_handle bdd, NodeList_ptr symbols, bool only_required,
                               bdd_handle* resulting_bdd) {
  DdManager* dd = self->dd;
  NodeMgr_ptr nm = nodes_of(self);
  bdd_handle q = bdd_get_one_path_cube(dd, bdd);
  add_handle g = bdd_to_add(dd, q);
  bdd_free(dd, q);
  add_handle support = only_required ? add_support(dd, g) : nullptr;
  // Starts at true, the neutral element of the conjunction, so the result stays true when no
  // symbol is assigned.
  if (resulting_bdd != nullptr) *resulting_bdd = bdd_true(dd);
  node_ptr result = nullptr;
  for (ListIter_ptr i = NodeList_first_iter(symbols); !NodeListIter_is_end(i); i = NodeListIter_next(i)) {
    node_ptr s = NodeList_elem_at(symbols, i);
    SymbType_ptr type = symbol_type(self, s);
    if (!booleanisable(type)) continue;
    if (only_required && !bdd_enc_is_var_in_cube(self, s, support)) continue;
    AddArray_ptr a = BddEnc_eval(self, s, nullptr);
    node_ptr value;
    if (SymbType_is_word(type)) {
      const int width = AddArray_get_size(a);
      uint64_t w = 0;
      // Bits are read from the highest index down and shifted in, so element 0 of the array is the
      // least significant bit. For width 3 with bits 2, 1, 0 being TRUE, FALSE, TRUE, `w` goes 1,
      // 2, 5.
      for (int k = width - 1; k >= 0; --k) {
        if (width > 1) w <<= 1;
        add_handle r = add_if_then(dd, g, AddArray_get_n(a, k));
        node_ptr leaf = add_first_leaf_value(dd, r);
        add_free(dd, r);
        // A missing leaf counts as 0, the same as FALSE.
        if (leaf != nullptr && node_get_type(leaf) == TRUE) w |= 1;
      }
      auto* words = static_cast<WordNumberMgr_ptr>(VamorEnv_get_value(env_of(self), ENV_WORD_NUMBER_MGR));
      WordNumber_ptr num = WordNumberMgr_integer_to_word_number(words, w, width);
      value = NodeMgr_find_node(nm, SymbType_is_signed_word(type) ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD,
                                reinterpret_cast<node_ptr>(num), nullptr);
    } else {
      // A non-word symbol is a single ADD whose leaves are its values, so limiting it to the path
      // leaves the value at the first leaf.
      add_handle r = add_if_then(dd, g, AddArray_get_add(a));
      value = add_first_leaf_value(dd, r);
      add_free(dd, r);
    }
    node_ptr eq = NodeMgr_find_node(nm, EQUAL, s, value);
    TypeChecker_is_expression_wellformed(BaseEnc_get_type_checker(self), eq, nullptr);
    // The cells come from new_node while the equalities come from find_node. The cells are
    // relinked in place below and freed later, which must not be done to nodes that other
    // expressions may share.
    result = NodeMgr_new_node(nm, AND, eq, result);
    if (resulting_bdd != nullptr) {
      bdd_handle b = BddEnc_expr_to_bdd(self, eq, nullptr);
      bdd_and_accumulate(dd, resulting_bdd, b);
      bdd_free(dd, b);
    }
    AddArray_destroy(dd, a);
  }
  if (support != nullptr) add_free(dd, support);
  add_free(dd, g);
  // the cells were pushed in front: turn them into symbol order
  node_ptr reversed = nullptr;
  while (result != nullptr) {
    node_ptr next = cdr(result);
    node_set_right(result, reversed);
    reversed = result;
    result = next;
  }
  return reversed;
}

// Frees only the list cells. The EQUAL nodes, symbols and values stay with the node manager, so
// pointers read from the list can still be used afterwards.
void BddEnc_free_assignment_list(BddEnc_ptr self, node_ptr list) {
  NodeMgr_ptr nm = nodes_of(self);
  while (list != nullptr) {
    node_ptr next = cdr(list);
    NodeMgr_free_node(nm, list);
    list = next;
  }
}

// ------------------------------------------------------------ ADD to expression

namespace {

// Turns an ADD into nested if-then-else expressions, bottom up, visiting a shared inner node once
// thanks to the memo. A null return means failure and is passed up without being stored. The memo
// is keyed by node address, so the diagram must not be reordered during the walk.
node_ptr add2expr_recur(BddEnc_ptr self, SymbLayer_ptr layer, add_handle a,
                        std::unordered_map<add_handle, node_ptr>& memo, bool no_simplify) {
  DdManager* dd = self->dd;
  ExprMgr_ptr em = exprs_of(self);
  if (add_is_constant_node(dd, a)) {
    node_ptr v = add_get_leaf(dd, a);
    // A leaf is either a single value or a CONS list of possible values; a list of one is
    // unwrapped to the value itself.
    if (v == nullptr || node_get_type(v) != CONS) return v;
    if (cdr(v) == nullptr) return car(v);
    if (layer != nullptr) {
      Set_t bits = Set_make_empty();
      // With a layer, the choice among several values is made by fresh Boolean variables. `bits`
      // collects them so that they can be declared in the layer as state variables, because the
      // returned expression refers to them.
      node_ptr e = BoolEnc_encode_values_with_fresh_var(self->boolEnc, v, &bits);
      if (!no_simplify) e = Expr_simplify(em, self->symbTable, e);
      for (Set_Iterator_t it = Set_get_first(bits); !Set_iter_is_end(it); it = Set_iter_next(it))
        SymbLayer_declare_state_var(layer, Set_iter_get_member(it),
                                    SymbType_create(env_of(self), SYMB_TYPE_BOOLEAN, nullptr));
      Set_release(bits);
      return e;
    }
    node_ptr u = car(v);
    // Without a layer the choice stays a set expression. The list (1 2 3) becomes union(3,
    // union(2, 1)).
    for (node_ptr l = cdr(v); l != nullptr; l = cdr(l)) u = ExprMgr_union(em, car(l), u);
    return u;
  }
  auto hit = memo.find(a);
  if (hit != memo.end()) return hit->second;
  node_ptr t = add2expr_recur(self, layer, add_then_child(dd, a), memo, no_simplify);
  if (t == nullptr) return nullptr;
  node_ptr e = add2expr_recur(self, layer, add_else_child(dd, a), memo, no_simplify);
  if (e == nullptr) return nullptr;
  const int index = add_top_index(dd, a);
  // An index may have no variable behind it, so it is checked before the name is asked for, and a
  // missing name is reported below.
  node_ptr name = BddEnc_has_var_at_index(self, index) ? BddEnc_get_var_name_from_index(self, index) : nullptr;
  if (name == nullptr) {
    auto* streams = static_cast<StreamMgr*>(VamorEnv_get_value(env_of(self), ENV_STREAM_MANAGER));
    StreamMgr_print_error(streams, "bdd_enc_add2expr_recur: No variable associated to BDD variable %d\n", index);
    return nullptr;
  }
  node_ptr r = ExprMgr_ite(em, name, t, e, self->symbTable);
  memo[a] = r;
  return r;
}

node_ptr add_to_expr(BddEnc_ptr self, add_handle a, SymbLayer_ptr layer, bool no_simplify) {
  // The guard covers the whole walk, and the memo lives for this one call, so no node address is
  // kept once reordering is allowed again.
  NoReordering guard(self->dd);
  std::unordered_map<add_handle, node_ptr> memo;
  return add2expr_recur(self, layer, a, memo, no_simplify);
}

}  // namespace

node_ptr BddEnc_bdd_to_expr(BddEnc_ptr self, bdd_handle bdd) {
  add_handle a = bdd_to_add(self->dd, bdd);
  // No layer is needed, since a BDD has only the two Boolean constants as leaves and never a set
  // of values.
  node_ptr r = add_to_expr(self, a, nullptr, false);
  add_free(self->dd, a);
  return r;
}

node_ptr BddEnc_add_to_expr(BddEnc_ptr self, add_handle add, SymbLayer_ptr det_layer) {
  return add_to_expr(self, add, det_layer, false);
}

node_ptr BddEnc_add_to_expr_no_simplify(BddEnc_ptr self, add_handle add, SymbLayer_ptr det_layer) {
  return add_to_expr(self, add, det_layer, true);
}

// ------------------------------------------------------------ BDD to readable formula

namespace {

struct WffContext {
  BddEnc_ptr self;
  NodeList_ptr vars;  // expanded: bits and `next` forms
  // Owns its keys: wff_recur stores duplicated handles, and Release in BddEnc_bdd_to_wff frees
  // them.
  std::unordered_map<bdd_handle, node_ptr> memo;
};

/* A bit of a word variable as a Boolean expression: bool(w[i:i]), under
   `next` when the bit is a next one. */
node_ptr word_bit_literal(BddEnc_ptr self, node_ptr bit, bool is_next) {
  NodeMgr_ptr nm = nodes_of(self);
  node_ptr word = BoolEnc_get_scalar_var_from_bit(bit);
  // The selection uses the bit's index as both bounds: index 2 of w gives bool(w[2:2]), and
  // next(bool(w[2:2])) for a next bit.
  node_ptr i = NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(BoolEnc_get_index_from_bit(bit)), nullptr);
  node_ptr sel = NodeMgr_find_node(nm, BIT_SELECTION, word, NodeMgr_find_node(nm, COLON, i, i));
  node_ptr lit = NodeMgr_find_node(nm, CAST_BOOL, sel, nullptr);
  return is_next ? NodeMgr_find_node(nm, NEXT, lit, nullptr) : lit;
}

bool is_word_bit(BddEnc_ptr self, node_ptr bit) {
  if (node_get_type(bit) != BIT) return false;
  node_ptr v = BoolEnc_get_scalar_var_from_bit(bit);
  return SymbTable_is_symbol_var(self->symbTable, v) && SymbType_is_word(SymbTable_get_var_type(self->symbTable, v));
}

node_ptr wff_recur(WffContext& c, bdd_handle f);

/* The literal of one assignment x = value. */
node_ptr literal(BddEnc_ptr self, node_ptr x, node_ptr value) {
  ExprMgr_ptr em = exprs_of(self);
  const bool is_next = node_get_type(x) == NEXT;
  node_ptr var = is_next ? car(x) : x;
  SymbTable_ptr st = self->symbTable;
  // A Boolean equality is written as the bare literal, so x = TRUE becomes x and x = FALSE becomes
  // !x. Other types keep the form x = value.
  const bool boolean = node_get_type(var) == BIT ||
                       (SymbTable_is_symbol_var(st, var) && SymbType_is_boolean(SymbTable_get_var_type(st, var)));
  if (!boolean) return NodeMgr_find_node(nodes_of(self), EQUAL, x, value);
  node_ptr lit = is_word_bit(self, var) ? word_bit_literal(self, var, is_next) : x;
  return node_get_type(value) == TRUE ? lit : ExprMgr_not(em, lit);
}

// Builds the formula for `f` in two parts joined by AND: first the values that hold throughout
// `f`, then a case split on the top variable of what remains. For x & (y | z) the first part is x,
// and the split handles y | z.
node_ptr wff_recur(WffContext& c, bdd_handle f) {
  BddEnc_ptr self = c.self;
  DdManager* dd = self->dd;
  ExprMgr_ptr em = exprs_of(self);
  NodeMgr_ptr nm = nodes_of(self);
  auto hit = c.memo.find(f);
  if (hit != c.memo.end()) return hit->second;
  if (bdd_is_true(dd, f)) return ExprMgr_true(em);
  if (bdd_is_false(dd, f)) return ExprMgr_false(em);

  // The essentials are the literals implied by `f`, as a cube. A constant cube means that nothing
  // is fixed and there is nothing to pull out.
  bdd_handle ess = bdd_compute_essentials(dd, f);
  if (!bdd_is_constant_node(dd, ess)) {
    // keep only the symbols the essentials determine completely
    bdd_handle kept = bdd_true(dd);
    // Stops as soon as the essentials are used up, since each accepted symbol is quantified out of
    // `ess` below.
    for (ListIter_ptr i = NodeList_first_iter(c.vars); !NodeListIter_is_end(i) && !bdd_is_true(dd, ess);
         i = NodeListIter_next(i)) {
      node_ptr v = NodeList_elem_at(c.vars, i);
      bdd_handle support = bdd_support(dd, ess);
      add_handle support_add = bdd_to_add(dd, support);
      const bool in = bdd_enc_is_var_in_cube(self, v, support_add);
      add_free(dd, support_add);
      if (in) {
        NodeList_ptr one = NodeList_create_with_elem(v);
        bdd_handle k = nullptr;
        node_ptr l = BddEnc_assign_symbols(self, ess, one, true, &k);
        BddEnc_free_assignment_list(self, l);
        NodeList_destroy(one);
        bdd_handle ks = bdd_support(dd, k);
        // Compares cubes of variables: it holds when `k` mentions no variable outside the
        // essentials. If an enum needs bits b1 and b0 but only b1 is essential, `k` has both, the
        // test fails, and the enum is left to the case split rather than given a value that `f`
        // does not force.
        if (bdd_is_included(dd, support, ks)) {
          bdd_and_accumulate(dd, &kept, k);
          bdd_handle rest = bdd_forsome(dd, ess, ks);
          bdd_free(dd, ess);
          ess = rest;
        }
        bdd_free(dd, ks);
        bdd_free(dd, k);
      }
      bdd_free(dd, support);
    }
    bdd_free(dd, ess);
    // From here on `ess` describes whole symbols only, so writing it as equalities claims nothing
    // beyond what `f` implies.
    ess = kept;
  }
  node_ptr result = ExprMgr_true(em);
  bdd_handle g = bdd_dup(dd, f);
  if (!bdd_is_constant_node(dd, ess)) {
    node_ptr l = BddEnc_assign_symbols(self, ess, c.vars, true, nullptr);
    for (node_ptr p = l; p != nullptr; p = cdr(p)) {
      node_ptr eq = car(p);
      result = ExprMgr_and(em, result, literal(self, car(eq), cdr(eq)));
    }
    BddEnc_free_assignment_list(self, l);
    bdd_handle s = bdd_support(dd, ess);
    // The variables already written out are quantified away. As `f` implies `ess`, the conjunction
    // of `ess` and the remainder is still `f`.
    bdd_handle rest = bdd_forsome(dd, g, s);
    bdd_free(dd, g);
    bdd_free(dd, s);
    g = rest;
  }
  bdd_free(dd, ess);
  if (!bdd_is_true(dd, g)) {
    const int index = bdd_top_index(dd, g);
    node_ptr name = BddEnc_get_var_name_from_index(self, index);
    const bool is_next = node_get_type(name) == NEXT;
    node_ptr var = is_next ? car(name) : name;
    node_ptr split = nullptr;
    if (node_get_type(var) == BIT && !is_word_bit(self, var)) {
      // a bit of a scalar variable: a case on the variable's values
      node_ptr scalar = BoolEnc_get_scalar_var_from_bit(var);
      node_ptr s = is_next ? NodeMgr_find_node(nm, NEXT, scalar, nullptr) : scalar;
      NodeList_ptr bits = BoolEnc_get_var_bits(self->boolEnc, scalar);
      // Cube of all the bits that encode the scalar. Abstracting it below removes the whole
      // variable at once, so the recursion does not meet it again.
      bdd_handle cube = bdd_true(dd);
      for (ListIter_ptr i = NodeList_first_iter(bits); !NodeListIter_is_end(i); i = NodeListIter_next(i)) {
        node_ptr b = NodeList_elem_at(bits, i);
        // For a next variable the bits must be wrapped in NEXT too, or the cube would quantify the
        // current copy and leave the next one in place.
        bdd_handle bv = BddEnc_expr_to_bdd(self, is_next ? NodeMgr_find_node(nm, NEXT, b, nullptr) : b, nullptr);
        bdd_handle sup = bdd_support(dd, bv);
        bdd_and_accumulate(dd, &cube, sup);
        bdd_free(dd, sup);
        bdd_free(dd, bv);
      }
      NodeList_destroy(bits);
      // The chain starts from FALSE and is wrapped once per value. For values a, b, c where b is
      // impossible it becomes ite(s = c, Rc, ite(s = a, Ra, FALSE)).
      split = ExprMgr_false(em);
      for (node_ptr u = SymbType_get_enum_type_values(SymbTable_get_var_type(self->symbTable, scalar)); u != nullptr;
           u = cdr(u)) {
        node_ptr eq = NodeMgr_find_node(nm, EQUAL, s, car(u));
        bdd_handle gu = BddEnc_expr_to_bdd(self, eq, nullptr);
        // Fixes the scalar to one value and drops its bits in a single step; a false result means
        // the value cannot occur, so it gets no branch.
        bdd_handle r = bdd_and_abstract(dd, g, gu, cube);
        if (!bdd_is_false(dd, r)) split = ExprMgr_ite(em, eq, wff_recur(c, r), split, self->symbTable);
        bdd_free(dd, r);
        bdd_free(dd, gu);
      }
      bdd_free(dd, cube);
    } else {
      node_ptr x = node_get_type(var) == BIT ? word_bit_literal(self, var, is_next) : name;
      // The children are borrowed from `g` and are not freed, unlike the negated copies made
      // below.
      bdd_handle t = bdd_then(dd, g), e = bdd_else(dd, g);
      // A complemented handle shares the node of the opposite function, so its children have to be
      // negated. For g = !x the node's children are true and false, and the negation gives false
      // and true.
      if (bdd_is_complemented(dd, g)) {
        bdd_handle nt = bdd_not(dd, t), ne = bdd_not(dd, e);
        split = ExprMgr_ite(em, x, wff_recur(c, nt), wff_recur(c, ne), self->symbTable);
        bdd_free(dd, nt);
        bdd_free(dd, ne);
      } else {
        split = ExprMgr_ite(em, x, wff_recur(c, t), wff_recur(c, e), self->symbTable);
      }
    }
    result = ExprMgr_and(em, result, split);
  }
  bdd_free(dd, g);
  // The duplicate keeps the node alive while it is a key. Intermediate BDDs are freed as the
  // recursion returns, and a reused address could otherwise match a different function.
  c.memo[bdd_dup(dd, f)] = result;
  return result;
}

}  // namespace

// Expects plain variable names in `vars` and adds the bits and next forms itself. The constants
// are answered at once, before the list is built or a name is checked.
node_ptr BddEnc_bdd_to_wff(BddEnc_ptr self, bdd_handle bdd, NodeList_ptr vars) {
  DdManager* dd = self->dd;
  ExprMgr_ptr em = exprs_of(self);
  if (bdd_is_false(dd, bdd)) return ExprMgr_false(em);
  if (bdd_is_true(dd, bdd)) return ExprMgr_true(em);
  NodeMgr_ptr nm = nodes_of(self);
  SymbTable_ptr st = self->symbTable;
  WffContext c{self, NodeList_create(), {}};
  // The list and the memo's handles go on every way out, an error report
  // about a variable or inside the walk included.
  struct Release {
    DdManager* dd;
    WffContext& c;
    // `release` is declared after `c`, so it is destroyed first and finds the list and the memo
    // still in place.
    ~Release() {
      for (auto& [k, v] : c.memo) bdd_free(dd, k);
      NodeList_destroy(c.vars);
    }
  } release{dd, c};
  for (ListIter_ptr i = NodeList_first_iter(vars); !NodeListIter_is_end(i); i = NodeListIter_next(i)) {
    node_ptr v = NodeList_elem_at(vars, i);
    if (node_get_type(v) == NEXT)
      ErrorMgr_internal_error(errors_of(self), "No NEXT variables allowed here (got %s)", text_of(self, v).c_str());
    if (node_get_type(v) == BIT)
      ErrorMgr_internal_error(errors_of(self), "No bit encoding variables allowed here (got %s)",
                              text_of(self, v).c_str());
    // Only state variables have a next copy; inputs and frozen variables are entered once.
    const bool state = SymbTable_is_symbol_state_var(st, v);
    if (SymbTable_is_symbol_var(st, v) && SymbType_is_word(SymbTable_get_var_type(st, v))) {
      // A word is entered bit by bit, so that a set fixing only some of its bits can still pull
      // those out as literals. Each bit of a state word is followed by its next form, so a 2-bit
      // one adds four entries.
      NodeList_ptr bits = BoolEnc_get_var_bits(self->boolEnc, v);
      for (ListIter_ptr j = NodeList_first_iter(bits); !NodeListIter_is_end(j); j = NodeListIter_next(j)) {
        node_ptr b = NodeList_elem_at(bits, j);
        NodeList_append(c.vars, b);
        if (state) NodeList_append(c.vars, NodeMgr_find_node(nm, NEXT, b, nullptr));
      }
      NodeList_destroy(bits);
    } else {
      // Scalars go in whole and not as bits, so that they come out as variable = value.
      NodeList_append(c.vars, v);
      if (state) NodeList_append(c.vars, NodeMgr_find_node(nm, NEXT, v, nullptr));
    }
  }
  return wff_recur(c, bdd);
}
