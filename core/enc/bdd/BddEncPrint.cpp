// Looking at sets of states and inputs held as BDDs: picking, enumeration,
// counting and printing them as assignments of the model's variables.
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/enc/bdd/BddEnc.h"
#include "core/node/printers/printers.h"
#include "core/utils/OStream.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"

/* One nested printing: its symbols, and the values printed last under it
   when only changes are printed. */
struct BddEncPrintFrame {
  // Borrowed from the caller of BddEnc_print_bdd_begin: deleting the frame leaves the list alone,
  // so the list has to outlive the matching BddEnc_print_bdd_end.
  NodeList_ptr symbols;
  bool changesOnly;
  // Filled only under changesOnly. Values are compared by node pointer, so two values count as
  // equal only when they are the same node.
  std::unordered_map<node_ptr, node_ptr> last;
};

namespace {

MasterPrinter_ptr printer_of(BddEnc_ptr self) {
  return static_cast<MasterPrinter_ptr>(VamorEnv_get_value(self->environment(), ENV_WFF_PRINTER));
}
StreamMgr* streams_of(BddEnc_ptr self) {
  return static_cast<StreamMgr*>(VamorEnv_get_value(self->environment(), ENV_STREAM_MANAGER));
}

// The data() of an empty vector need not be null, so the empty case is turned into an explicit
// null to go with a length of 0.
bdd_handle* vars(std::vector<bdd_handle>& v) { return v.empty() ? nullptr : v.data(); }
int num(const std::vector<bdd_handle>& v) { return static_cast<int>(v.size()); }

// Both branches pick over exactly the variables in `over`, so the list the caller passes decides
// which variables the result fixes.
bdd_handle pick(BddEnc_ptr self, bdd_handle f, std::vector<bdd_handle>& over, bool random) {
  return random ? bdd_pick_one_minterm_rand(self->dd, f, vars(over), num(over))
                : bdd_pick_one_minterm(self->dd, f, vars(over), num(over));
}

// Tested with a strict greater-than, so a set of exactly 65536 entries is still printed and one of
// 65537 is not.
constexpr double kPrintLimit = 65536.0;

}  // namespace

// ------------------------------------------------------------ picking

bdd_handle BddEnc_pick_one_state(BddEnc_ptr self, bdd_handle states) {
  return pick(self, states, self->stateFrozenVars, false);
}
bdd_handle BddEnc_pick_one_state_rand(BddEnc_ptr self, bdd_handle states) {
  return pick(self, states, self->stateFrozenVars, true);
}
bdd_handle BddEnc_pick_one_input(BddEnc_ptr self, bdd_handle inputs) {
  return pick(self, inputs, self->inputVars, false);
}
bdd_handle BddEnc_pick_one_input_rand(BddEnc_ptr self, bdd_handle inputs) {
  return pick(self, inputs, self->inputVars, true);
}
bdd_handle BddEnc_pick_one_state_input(BddEnc_ptr self, bdd_handle si) {
  return pick(self, si, self->allCurrentVars, false);
}
bdd_handle BddEnc_pick_one_state_input_rand(BddEnc_ptr self, bdd_handle si) {
  return pick(self, si, self->allCurrentVars, true);
}

// ------------------------------------------------------------ enumeration

int BddEnc_pick_all_terms_states(BddEnc_ptr self, bdd_handle states, bdd_handle* result, int size) {
  if (size == 0 && bdd_is_false(self->dd, states)) return 0;  // nothing to enumerate
  if (self->stateFrozenVars.empty()) {
    // With no state or frozen variables the only assignment is the empty one, which is the
    // constant true; each slot gets a handle of its own.
    for (int i = 0; i < size; ++i) result[i] = bdd_true(self->dd);
    return 0;
  }
  // `result` must have room for `size` handles, and `size` is meant to be the number of minterms
  // over this same variable list. print_set keeps that pairing by taking its count over the
  // variables it enumerates.
  return bdd_enumerate_minterms(self->dd, states, vars(self->stateFrozenVars), num(self->stateFrozenVars), size,
                                result);
}

int BddEnc_pick_all_terms_inputs(BddEnc_ptr self, bdd_handle inputs, bdd_handle* result, int size) {
  if (self->inputVars.empty()) return 1;
  if (size == 0 && bdd_is_false(self->dd, inputs)) return 0;
  return bdd_enumerate_minterms(self->dd, inputs, vars(self->inputVars), num(self->inputVars), size, result);
}

int BddEnc_pick_all_terms_states_inputs(BddEnc_ptr self, bdd_handle si, bdd_handle* result, int size) {
  if (self->allCurrentVars.empty()) return 1;
  if (size == 0 && bdd_is_false(self->dd, si)) return 0;
  return bdd_enumerate_minterms(self->dd, si, vars(self->allCurrentVars), num(self->allCurrentVars), size,
                                result);
}

// ------------------------------------------------------------ counting

double BddEnc_count_states_of_bdd(BddEnc_ptr self, bdd_handle bdd) {
  // The state variables are halved because a state is counted over one copy of them, not current
  // and next together; frozen variables have a single copy and count in full. With stateVarsNum 4
  // and frozenVarsNum 1 the count runs over 3 variables, so the constant true yields 8 states.
  return bdd_count_minterm_floor(self->dd, bdd, self->stateVarsNum / 2 + self->frozenVarsNum);
}
double BddEnc_count_inputs_of_bdd(BddEnc_ptr self, bdd_handle bdd) {
  return bdd_count_minterm_floor(self->dd, bdd, self->inputVarsNum);
}
double BddEnc_count_states_inputs_of_bdd(BddEnc_ptr self, bdd_handle bdd) {
  return bdd_count_minterm_floor(self->dd, bdd, self->frozenVarsNum + self->inputVarsNum + self->stateVarsNum / 2);
}
double BddEnc_count_minterms_of_bdd(BddEnc_ptr self, bdd_handle bdd) {
  return bdd_count_minterm_floor(self->dd, bdd, num(self->allCurrentVars));
}
double BddEnc_get_minterms_of_bdd(BddEnc_ptr self, bdd_handle bdd) {
  // This skips the floor variant that BddEnc_count_minterms_of_bdd uses, so code that needs a
  // whole number, for instance to size an array, should take that one.
  return bdd_count_minterm(self->dd, bdd, num(self->allCurrentVars));
}
double BddEnc_get_state_minterms_of_bdd(BddEnc_ptr self, bdd_handle bdd) {
  return bdd_count_minterm(self->dd, bdd, self->stateVarsNum / 2 + self->frozenVarsNum);
}

// ------------------------------------------------------------ printing

array_t* bdd_enc_committed_layers_array(BddEnc_ptr self) {
  array_t* layers = array_alloc(const char*, 0);
  // Only the name pointers are stored, not copies of the names. The array itself belongs to the
  // caller, and state_symbols frees it once the symbols are fetched.
  for (const char* n : BaseEnc_get_committed_layer_names(self)) array_insert_last(const char*, layers, n);
  return layers;
}

// Opens a printing level. Levels nest as a stack and BddEnc_print_bdd uses the innermost one, with
// its own symbols and its own memory of printed values. Each call needs a matching
// BddEnc_print_bdd_end.
void BddEnc_print_bdd_begin(BddEnc_ptr self, NodeList_ptr symbols, bool changes_only) {
  self->printStack.push_back(new BddEncPrintFrame{symbols, changes_only, {}});
}

void BddEnc_print_bdd_end(BddEnc_ptr self) {
  if (self->printStack.empty()) return;
  delete self->printStack.back();
  self->printStack.pop_back();
}

// Prints one assignment taken from `bdd`, limited to the symbols of the innermost frame, and
// returns how many lines were printed, not how many symbols were assigned. If several assignments
// satisfy `bdd`, BddEnc_assign_symbols settles on one path.
int BddEnc_print_bdd(BddEnc_ptr self, bdd_handle bdd, VPFBEFNNV p_fun, OStream* file, void* arg) {
  if (bdd_is_false(self->dd, bdd)) {
    OStream_printf(file, "FALSE\n");
    return 0;
  }
  // A frame must be open by now, since back() on an empty stack is undefined; only the false case
  // above returns without needing one.
  BddEncPrintFrame* frame = self->printStack.back();
  node_ptr list = BddEnc_assign_symbols(self, bdd, frame->symbols, false, nullptr);
  int count = 0;
  for (node_ptr p = list; p != nullptr; p = cdr(p)) {
    node_ptr symbol = car(car(p)), value = cdr(car(p));
    // The memory lives as long as the frame, so a value is compared with the last one printed for
    // that symbol. After x = 1, y = 2, a second state x = 1, y = 3 prints only y = 3 and returns
    // 1.
    if (frame->changesOnly) {
      auto it = frame->last.find(symbol);
      if (it != frame->last.end() && it->second == value) continue;
      frame->last[symbol] = value;
    }
    if (p_fun != nullptr)
      p_fun(self, file, symbol, value, arg);
    else
      OStream_nprintf(file, printer_of(self), "%N = %N\n", symbol, value);
    ++count;
  }
  // The list cells were made for this call; the symbols and values that `last` keeps pointing to
  // are separate nodes and are not freed with them.
  BddEnc_free_assignment_list(self, list);
  return count;
}

namespace {

/* The state symbols of the committed layers: state and frozen variables that
   are not bits, with DEFINEs over them when asked. */
NodeList_ptr state_symbols(BddEnc_ptr self, bool defines) {
  SymbTable_ptr st = self->symbTable;
  NodeList_ptr result = NodeList_create();
  array_t* layers = bdd_enc_committed_layers_array(self);
  NodeList_ptr all = SymbTable_get_layers_state_symbols(st, layers);
  array_free(layers);
  for (ListIter_ptr i = NodeList_first_iter(all); !NodeListIter_is_end(i); i = NodeListIter_next(i)) {
    node_ptr s = NodeList_elem_at(all, i);
    // The define test comes first, so a DEFINE is either appended or dropped here and never
    // reaches the test for bits.
    if (SymbTable_is_symbol_define(st, s)) {
      if (defines) NodeList_append(result, s);
    } else if (node_get_type(s) != BIT) {
      NodeList_append(result, s);
    }
  }
  NodeList_destroy(all);
  return result;
}

NodeList_ptr kind_vars(BddEnc_ptr self, uint32_t mask) {
  SymbTable_ptr st = self->symbTable;
  NodeList_ptr result = NodeList_create();
  SymbTableIter it;
  for (SymbTable_gen_iter(st, &it, mask); !SymbTable_iter_is_end(st, &it); SymbTable_iter_next(st, &it)) {
    node_ptr s = SymbTable_iter_get_symbol(st, &it);
    // Bits are left out because the variable they encode is listed itself, and its value already
    // says what they hold.
    if (node_get_type(s) != BIT) NodeList_append(result, s);
  }
  return result;
}

/* Prints every minterm of `bdd` over `over` with a header each, or warns
   when there are more than 2^16 (`what` names them). */
void print_set(BddEnc_ptr self, bdd_handle bdd, double n, std::vector<bdd_handle>& over, NodeList_ptr symbols,
               bool changes_only, const char* header, VPFBEFNNV p_fun, OStream* file, void* arg) {
  DdManager* dd = self->dd;
  const int count = static_cast<int>(n);
  // The enumeration fills exactly `count` slots, so `n` has to be the count over the same
  // variables as `over`. A count of 0 skips the enumeration, and only the closing dashes are
  // printed.
  std::vector<bdd_handle> minterms(static_cast<size_t>(count), nullptr);
  if (over.empty()) {
    // Over no variables a non-false set has one minterm, the empty assignment, so the array holds
    // a single true and one header is printed.
    for (auto& m : minterms) m = bdd_true(dd);
  } else if (count > 0 &&
             bdd_enumerate_minterms(dd, bdd, vars(over), num(over), count, minterms.data()) != 0) {
    // Leaving here comes before the frame is pushed and the indent raised, so both stay balanced.
    return;
  }
  BddEnc_print_bdd_begin(self, symbols, changes_only);
  OStream_inc_indent_size(file);
  for (int i = 0; i < count; ++i) {
    // `header` is used as the format string and gets one int, the position counted from 1, so it
    // must hold exactly one integer conversion.
    OStream_printf(file, header, i + 1);
    BddEnc_print_bdd(self, minterms[i], p_fun, file, arg);
    bdd_free(dd, minterms[i]);
  }
  OStream_printf(file, "-------------------------\n");
  OStream_dec_indent_size(file);
  BddEnc_print_bdd_end(self);
}

}  // namespace

void BddEnc_print_set_of_states(BddEnc_ptr self, bdd_handle states, bool changes_only, bool show_defines,
                                VPFBEFNNV p_fun, OStream* file, void* arg) {
  const double n = BddEnc_count_states_of_bdd(self, states);
  // The test is made on the double, before print_set narrows it to int and allocates an array of
  // that size. It also comes before the symbol list is built, so the early return has nothing to
  // release.
  if (n > kPrintLimit) {
    StreamMgr_print_error(streams_of(self), "\nwarning: the %s are more than 2^16: they will not be printed\n",
                          "states");
    return;
  }
  NodeList_ptr symbols = state_symbols(self, show_defines);
  print_set(self, states, n, self->stateFrozenVars, symbols, changes_only, "------- State %4.d ------\n", p_fun,
            file, arg);
  NodeList_destroy(symbols);
}

void BddEnc_print_set_of_inputs(BddEnc_ptr self, bdd_handle inputs, bool changes_only, VPFBEFNNV p_fun,
                                OStream* file, void* arg) {
  const double n = BddEnc_count_inputs_of_bdd(self, inputs);
  NodeList_ptr symbols = kind_vars(self, KIND_INPUT_VAR);
  print_set(self, inputs, n, self->inputVars, symbols, changes_only, "------- Input %4.d ------\n", p_fun, file,
            arg);
  // print_set and its frame only borrow the list, so it is destroyed here, after the frame has
  // been closed.
  NodeList_destroy(symbols);
}

void BddEnc_print_set_of_trans(BddEnc_ptr self, bdd_handle trans, bool changes_only, VPFBEFNNV p_fun,
                               OStream* file, void* arg) {
  DdManager* dd = self->dd;
  const double n = BddEnc_count_minterms_of_bdd(self, trans);
  if (n > kPrintLimit) {
    StreamMgr_print_error(streams_of(self), "\nwarning: the %s are more than 2^16: they will not be printed\n",
                          "transitions");
    return;
  }
  const int count = static_cast<int>(n);
  std::vector<bdd_handle> minterms(static_cast<size_t>(count), nullptr);
  if (self->allCurrentVars.empty()) {
    for (auto& m : minterms) m = bdd_true(dd);
  } else if (count > 0 && bdd_enumerate_minterms(dd, trans, vars(self->allCurrentVars), num(self->allCurrentVars),
                                                 count, minterms.data()) != 0) {
    // The symbol lists and the frame are created further down, so this return leaves none of them
    // behind.
    return;
  }
  NodeList_ptr s = kind_vars(self, KIND_MASK_STATE_FROZEN);
  NodeList_ptr in = kind_vars(self, KIND_INPUT_VAR);
  OStream_inc_indent_size(file);
  // The state frame stays open across the whole loop, so with changes_only a pair shows just the
  // state values that differ from the pair before.
  BddEnc_print_bdd_begin(self, s, changes_only);
  for (int i = 0; i < count; ++i) {
    OStream_printf(file, "------- State-Input Pair %4.d ------\n", i + 1);
    BddEnc_print_bdd(self, minterms[i], p_fun, file, arg);
    OStream_inc_indent_size(file);
    // The input frame is opened anew for each pair and starts with an empty memory, so inputs are
    // printed in full even with changes_only. It sits on top of the state frame, which becomes
    // current again when this one is closed.
    BddEnc_print_bdd_begin(self, in, changes_only);
    BddEnc_print_bdd(self, minterms[i], p_fun, file, arg);
    BddEnc_print_bdd_end(self);
    // The same minterm serves both the state and the input printing, so it can be released only
    // after the second one.
    bdd_free(dd, minterms[i]);
    OStream_dec_indent_size(file);
  }
  OStream_printf(file, "-------------------------\n");
  OStream_dec_indent_size(file);
  BddEnc_print_bdd_end(self);
  NodeList_destroy(s);
  NodeList_destroy(in);
}

// Returns a new list, owned by the caller, of the entries of `names` on which `bdd` depends, in
// the order of `names`. The BDD goes through an ADD because bdd_enc_is_var_in_cube is given its
// cube in that form.
NodeList_ptr BddEnc_get_vars_in_bdd(BddEnc_ptr self, bdd_handle bdd, NodeList_ptr names) {
  DdManager* dd = self->dd;
  add_handle a = bdd_to_add(dd, bdd);
  add_handle support = add_support(dd, a);
  NodeList_ptr result = NodeList_create();
  for (ListIter_ptr i = NodeList_first_iter(names); !NodeListIter_is_end(i); i = NodeListIter_next(i))
    if (bdd_enc_is_var_in_cube(self, NodeList_elem_at(names, i), support))
      NodeList_append(result, NodeList_elem_at(names, i));
  add_free(dd, support);
  add_free(dd, a);
  return result;
}

void BddEnc_print_vars_in_cube(BddEnc_ptr self, bdd_handle cube, node_ptr list_of_sym, OStream* file) {
  DdManager* dd = self->dd;
  auto* nm = static_cast<NodeMgr_ptr>(VamorEnv_get_value(self->environment(), ENV_NODE_MGR));
  // The cube is tested as it stands, without taking its support first, so the argument should
  // already be a cube of variables. The same symbols are looked up twice, first plain and then
  // wrapped in NEXT.
  add_handle a = bdd_to_add(dd, cube);
  OStream_printf(file, "Current VARS:\n");
  for (node_ptr l = list_of_sym; l != nullptr; l = cdr(l))
    if (bdd_enc_is_var_in_cube(self, car(l), a)) OStream_nprintf(file, printer_of(self), "%N ", car(l));
  OStream_printf(file, "\nNext VARS:\n");
  for (node_ptr l = list_of_sym; l != nullptr; l = cdr(l)) {
    node_ptr n = NodeMgr_find_node(nm, NEXT, car(l), nullptr);
    if (bdd_enc_is_var_in_cube(self, n, a)) OStream_nprintf(file, printer_of(self), "%N ", n);
  }
  OStream_printf(file, "\n");
  add_free(dd, a);
}

// Prints the BDD as disjoint cubes, one per line: take one path, print its symbols, remove what
// they cover, and repeat until nothing is left. For x | y, if the first path gives x = TRUE, the
// rest is !x & y, which prints x = FALSE and y = TRUE, and the loop ends.
void BddEnc_print_formula_cubes(BddEnc_ptr self, bdd_handle bdd, OStream* file) {
  DdManager* dd = self->dd;
  if (bdd_is_false(dd, bdd)) {
    OStream_printf(file, "-- The BDD is the constant 0\n");
    return;
  }
  SymbTable_ptr st = self->symbTable;
  auto* nm = static_cast<NodeMgr_ptr>(VamorEnv_get_value(self->environment(), ENV_NODE_MGR));
  array_t* layers = SymbTable_get_class_layer_names(st, nullptr);
  NodeList_ptr all = SymbTable_get_layers_vars(st, layers);
  NodeList_ptr sf = SymbTable_get_layers_state_frozen_vars(st, layers);
  for (ListIter_ptr i = NodeList_first_iter(sf); !NodeListIter_is_end(i); i = NodeListIter_next(i)) {
    node_ptr v = NodeList_elem_at(sf, i);
    // Frozen variables keep their value and have no next form, so only true state variables get a
    // NEXT entry.
    if (SymbTable_is_symbol_state_var(st, v)) NodeList_append(all, NodeMgr_find_node(nm, NEXT, v, nullptr));
  }
  NodeList_destroy(sf);
  // The loop frees `r` on every round, so it works on a duplicate and the caller's handle stays
  // valid.
  bdd_handle r = bdd_dup(dd, bdd);
  while (!bdd_is_false(dd, r)) {
    bdd_handle k = nullptr;
    // `k` is the conjunction of the printed equalities and not the raw path. Subtracting it
    // removes exactly what the line describes, which may be more than the path when a symbol's
    // encoding leaves bits open.
    node_ptr l = BddEnc_assign_symbols(self, r, all, true, &k);
    for (node_ptr p = l; p != nullptr; p = cdr(p))
      OStream_nprintf(file, printer_of(self), "%N = %N\t", car(car(p)), cdr(car(p)));
    OStream_printf(file, "\n");
    BddEnc_free_assignment_list(self, l);
    bdd_handle nk = bdd_not(dd, k);
    bdd_handle rest = bdd_and(dd, r, nk);
    bdd_free(dd, nk);
    bdd_free(dd, k);
    bdd_free(dd, r);
    r = rest;
  }
  bdd_free(dd, r);
  NodeList_destroy(all);
}
