// The model-to-AIGER converter.
#include "addons/aig/Smv2Aig.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "addons/aig/Aig2Smv.h"
#include "addons/aig/aigInt.h"
#include "addons/aig/aigPkg.h"
#include "aiger/aiger.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compileBool.h"
#include "core/compile/compileCone.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/FsmBuilder.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/ltl/ltl.h"
#include "core/ltl/ltl2smv.h"
#include "core/cinit/opt.h"
#include "core/node/NodePkg.h"
#include "core/node/node_env.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/Pair.h"
#include "core/node/Set.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/wffRewrite.h"

namespace {

using aig_bridge::env_get;
using aig_bridge::identifier;
using aig_bridge::printed;

// Turns a Boolean machine and one property into an AIGER record, then writes it out. Adding a
// property either prepares a copy of the AIGER file the model was read from, or strengthens the
// machine's INIT, TRANS and INVAR with what the property needs. The build then creates inputs,
// latches and gates and encodes the property literals last, through a map from expressions to
// literals that the steps share. It runs once per converter, so properties must be added before
// the first call that builds, which includes the record, symbol lookup and write functions.
const char* const kSource = "addons/aig/Smv2Aig";

ExprMgr_ptr exprs(VamorEnv* env) { return env_get<ExprMgr>(env, ENV_EXPR_MANAGER); }
ErrorMgr* errors(VamorEnv* env) { return env_get<ErrorMgr>(env, ENV_ERROR_MANAGER); }


// Prints the node on the error stream and stops through UTILS_UNREACHABLE. It does not return, so
// the encoders call it where they have no literal to give.
[[noreturn]] void invalid_node(Smv2Aig_ptr self, node_ptr n) {
  const std::string text = printed(self->environment(), n);
  std::fprintf(stderr, "%s\n", text.c_str());
  UTILS_UNREACHABLE(kSource);
}

// ---------------------------------------------------------------- variables

// The declared variables of a Boolean constraint (a next-value occurrence
// counts for its variable). Outside the Boolean connectives the framework's
// dependency analysis answers for the whole expression.
bool collect_vars_walk(SymbTable* st, node_ptr e, Set_t* vars) {
  if (e == nullptr) return true;
  switch (node_get_type(e)) {
    case TRUE:
    case FALSE:
      return true;
    case AND:
    case OR:
    case NOT:
    case IMPLIES:
    case IFF:
    case XOR:
    case XNOR:
    case CASE:
    case IFTHENELSE:
    case COLON:
    case CONS:
      // A case chain ending in FAILURE falls to the default branch below, so such an expression is
      // answered by the fallback in collect_vars and not by this walk.
      return collect_vars_walk(st, car(e), vars) && collect_vars_walk(st, cdr(e), vars);
    case NEXT:
      return collect_vars_walk(st, car(e), vars);
    case ATTIME:
      return collect_vars_walk(st, car(e), vars);
    case DOT:
    case BIT:
    case ARRAY:
    case ATOM:
      // A symbol that is not a variable, such as a DEFINE, ends the walk: its variables lie in its
      // body, which the walk does not open.
      if (!SymbTable_is_symbol_var(st, e)) return false;
      *vars = Set_add_member(*vars, e);
      return true;
    default:
      return false;
  }
}

Set_t collect_vars(SymbTable* st, node_ptr e) {
  Set_t vars = Set_make_empty();
  if (!collect_vars_walk(st, e, &vars)) {
    // The walk may have collected some variables before it gave up. That partial set is dropped
    // and the analysis starts again from the whole expression. The caller releases the set
    // returned in either case.
    Set_release(vars);
    vars = Compile_get_expression_dependencies(st, e, nullptr);
  }
  return vars;
}

// ------------------------------------------------------------- substitution

struct SubstMemo {
  // One node can have two results in timed mode: x stays x as a current value but becomes its next
  // input under next(). A single table would hand one of them out for the other.
  std::unordered_map<node_ptr, node_ptr> plain;
  std::unordered_map<node_ptr, node_ptr> under_next;
};

// Replaces every state variable that has a next input by that input: in
// untimed mode everywhere, in timed mode only under next() (current values
// stay the latches).
node_ptr subst_var_with_input(Smv2Aig_ptr self, node_ptr e, bool timed, bool in_next, SubstMemo& memo) {
  if (e == nullptr) return nullptr;
  auto& table = in_next ? memo.under_next : memo.plain;
  auto hit = table.find(e);
  if (hit != table.end()) return hit->second;
  NodeMgr_ptr nm = NodeMgr_get(self->environment());
  node_ptr result = nullptr;
  switch (node_get_type(e)) {
    case NUMBER:
    case ATOM:
      // Variables are expected here as DOT, BIT or ARRAY nodes, so a bare ATOM or a NUMBER means
      // the expression was not flattened and made Boolean beforehand.
      UTILS_UNREACHABLE(kSource);
    case TRUE:
    case FALSE:
      result = e;
      break;
    case DOT:
    case BIT:
    case ARRAY: {
      auto in = self->next_inputs.find(e);
      if (in == self->next_inputs.end()) {
        // A symbol without a next input, such as a frozen variable, gets its NEXT back here,
        // because the timed NEXT case below drops the operator and pushes it down to the leaves.
        result = in_next ? NodeMgr_find_node(nm, NEXT, e, nullptr) : e;
      } else if (!timed || in_next) {
        result = in->second;
      } else {
        result = e;
      }
      break;
    }
    case NEXT:
      if (!timed) {
        result = subst_var_with_input(self, car(e), timed, false, memo);
        result = NodeMgr_find_node(nm, NEXT, result, nullptr);
      } else {
        // No NEXT node is rebuilt: the flag carries it down. With a next input for x but none for
        // f, next(x & f) becomes __aig_next_x & next(f), and x outside next() stays x.
        result = subst_var_with_input(self, car(e), timed, true, memo);
      }
      break;
    default:
      result = NodeMgr_find_node(nm, node_get_type(e), subst_var_with_input(self, car(e), timed, in_next, memo),
                                 subst_var_with_input(self, cdr(e), timed, in_next, memo));
      break;
  }
  table.emplace(e, result);
  return result;
}

// ----------------------------------------------------------------- encoding

unsigned fresh_lit(Smv2Aig_ptr self) {
  // AIGER literals are twice the variable number, with the low bit as negation. Stepping by 2
  // keeps every new literal even, so `^ 1u` elsewhere negates it: 6 is a variable and 7 its
  // complement.
  const unsigned g = self->next_lit;
  self->next_lit += 2;
  return g;
}

unsigned expr_to_aig(Smv2Aig_ptr self, node_ptr e, bool next);

unsigned and_gate(Smv2Aig_ptr self, unsigned a, unsigned b) {
  const unsigned g = fresh_lit(self);
  aiger_record_add_and(self->record, g, a, b);
  return g;
}

// A symbol's literal: an input, a latch (its next function encoded after its
// own literal is known, so latches may depend on themselves), or an internal
// error.
unsigned symbol_to_aig(Smv2Aig_ptr self, node_ptr sym) {
  auto hit = self->var_to_lit.find(sym);
  if (hit != self->var_to_lit.end()) return hit->second;
  VamorEnv* env = self->environment();
  const unsigned lit = fresh_lit(self);
  // The literal is entered before the next function is encoded. A function that mentions its own
  // symbol, as the model-valid latch does, then finds the literal instead of recursing without
  // end.
  self->var_to_lit.emplace(sym, lit);
  self->lit_to_symbol.emplace(lit, sym);
  const std::string name = printed(env, sym);
  if (self->inputs.count(sym) != 0) {
    aiger_record_add_input(self->record, lit, name.c_str());
    return lit;
  }
  auto fn = self->next_functions.find(sym);
  // A symbol that is neither a known input nor a latch with a next function has no meaning in the
  // record, so the conversion stops instead of leaving it unconstrained.
  if (fn == self->next_functions.end()) invalid_node(self, sym);
  const bool frozen = fn->second == sym;
  const unsigned next = frozen ? lit : expr_to_aig(self, fn->second, false);
  aiger_record_add_latch(self->record, lit, next, name.c_str());
  // In AIGER a latch whose reset is its own literal starts with an arbitrary value. Together with
  // next = itself, this gives a frozen variable: free at step 0, then constant. Other latches keep
  // the default reset of 0.
  if (frozen) aiger_record_set_latch_reset(self->record, lit, lit);
  // Stores the literal of next(sym) so that expr_to_aig can resolve it. Inputs return earlier and
  // get no such entry, so next() of an input ends in invalid_node.
  self->var_to_lit[NodeMgr_find_node(NodeMgr_get(env), NEXT, sym, nullptr)] = next;
  return lit;
}

unsigned ite_to_aig(Smv2Aig_ptr self, node_ptr e, bool next) {
  // The end of a case chain becomes the constant false. For `case c : t; TRUE : u; esac` the inner
  // step has condition 1, value u and rest 0, which reduces to u.
  if (e == nullptr || node_get_type(e) == FAILURE) return 0;
  if (node_get_type(e) != CASE && node_get_type(e) != IFTHENELSE) return expr_to_aig(self, e, next);
  node_ptr branch = car(e);
  const unsigned c = expr_to_aig(self, car(branch), next);
  const unsigned t = expr_to_aig(self, cdr(branch), next);
  const unsigned rest = ite_to_aig(self, cdr(e), next);
  // Builds (c & t) | (!c & rest) by De Morgan: g3 is the conjunction of the two negated products,
  // and its complement is the value. With c = 1 and t = 1, g1 is 1, g3 is 0 and the result is 1.
  const unsigned g1 = and_gate(self, c, t);
  const unsigned g2 = and_gate(self, c ^ 1u, rest);
  const unsigned g3 = and_gate(self, g1 ^ 1u, g2 ^ 1u);
  return g3 ^ 1u;
}

unsigned expr_to_aig(Smv2Aig_ptr self, node_ptr e, bool next) {
  NodeMgr_ptr nm = NodeMgr_get(self->environment());
  // The map is keyed by the expression, wrapped in NEXT when its next value is wanted. The two
  // values of an expression therefore never share an entry, and next(x) met as a node finds the
  // entry a latch stored for it. Shared subexpressions are encoded once.
  node_ptr key = next ? NodeMgr_find_node(nm, NEXT, e, nullptr) : e;
  auto hit = self->var_to_lit.find(key);
  if (hit != self->var_to_lit.end()) return hit->second;
  unsigned result = 0;
  switch (node_get_type(e)) {
    case FALSE:
      result = 0;
      break;
    case TRUE:
      result = 1;
      break;
    case NOT:
      result = expr_to_aig(self, car(e), next) ^ 1u;
      break;
    case NEXT:
      result = expr_to_aig(self, car(e), true);
      break;
    case AND: {
      // The gate's literal is taken before its operands are encoded, so it can be smaller than
      // theirs. Code that walks the gates must not assume that a left side is larger than its
      // right sides.
      const unsigned g = fresh_lit(self);
      const unsigned a = expr_to_aig(self, car(e), next);
      const unsigned b = expr_to_aig(self, cdr(e), next);
      aiger_record_add_and(self->record, g, a, b);
      result = g;
      break;
    }
    case OR: {
      const unsigned a = expr_to_aig(self, car(e), next);
      const unsigned b = expr_to_aig(self, cdr(e), next);
      // AIGER has AND gates only, so OR is the negated AND of the negated operands. For a = 4, b =
      // 6 and a fresh gate 8, the gate is 8 = 5 & 7 and the result is 9.
      result = and_gate(self, a ^ 1u, b ^ 1u) ^ 1u;
      break;
    }
    case IMPLIES: {
      const unsigned a = expr_to_aig(self, car(e), next);
      const unsigned b = expr_to_aig(self, cdr(e), next);
      result = and_gate(self, a, b ^ 1u) ^ 1u;
      break;
    }
    case IFF:
    case XNOR:
    case XOR: {
      const unsigned a = expr_to_aig(self, car(e), next);
      const unsigned b = expr_to_aig(self, cdr(e), next);
      // g1 and g2 hold the two ways the operands can differ, and g3 is true when neither does,
      // which is equivalence. XOR is the complement of g3. For a = 1 and b = 0, g1 is 1 and g3 is
      // 0, so IFF gives 0 and XOR gives 1.
      const unsigned g1 = and_gate(self, a, b ^ 1u);
      const unsigned g2 = and_gate(self, b, a ^ 1u);
      const unsigned g3 = and_gate(self, g1 ^ 1u, g2 ^ 1u);
      result = node_get_type(e) == XOR ? g3 ^ 1u : g3;
      break;
    }
    case CASE:
    case IFTHENELSE:
      result = ite_to_aig(self, e, next);
      break;
    case DOT:
    case BIT:
    case ARRAY:
    case ATOM:
      if (next) {
        // next(symbol): the latch's next literal, known once the latch is.
        symbol_to_aig(self, e);
        // The lookup is repeated because symbol_to_aig adds entries, which also may invalidate the
        // earlier iterator. A latch still being encoded has no next literal yet, and asking for it
        // here stops the conversion.
        hit = self->var_to_lit.find(key);
        if (hit == self->var_to_lit.end()) invalid_node(self, key);
        return hit->second;
      }
      return symbol_to_aig(self, e);
    default:
      invalid_node(self, e);
  }
  // The entry is written through the key after the recursion, not through an iterator taken before
  // it, since the recursive calls may have rehashed the map.
  self->var_to_lit[key] = result;
  return result;
}

// -------------------------------------------------------- gathering symbols

void gather_layer(Smv2Aig_ptr self, SymbLayer* layer, std::vector<node_ptr>& out, std::unordered_set<node_ptr>& seen) {
  if (layer == nullptr) return;
  SymbLayerIter iter;
  SYMB_LAYER_FOREACH(layer, iter, KIND_MASK_VARS) {
    node_ptr s = SymbLayer_iter_get_symbol(layer, &iter);
    // Variables that are not Boolean are passed over. Their bits are Boolean variables of the twin
    // layer that gather_symbols visits next to the scalar one.
    if (!SymbTable_is_symbol_bool_var(self->st, s)) continue;
    if (seen.insert(s).second) out.push_back(s);
  }
}

// Collects the Boolean variables of the default layers, the artifacts layers, their Boolean twins
// and the converter's own layer, each once. The order of the result matters: it becomes the order
// of the latches in the record.
std::vector<node_ptr> gather_symbols(Smv2Aig_ptr self) {
  VamorEnv* env = self->environment();
  BoolEnc* bool_enc = BoolEncClient_get_bool_enc(self->enc);
  std::vector<node_ptr> out;
  std::unordered_set<node_ptr> seen;
  const char* classes[] = {SymbTable_get_default_layers_class_name(self->st), "Artifacts Class"};
  for (const char* cls : classes) {
    if (cls == nullptr) continue;
    array_t* names = SymbTable_get_class_layer_names(self->st, cls);
    if (names == nullptr) continue;
    for (int i = 0; i < array_n(names); ++i) {
      const char* name = array_fetch(const char*, names, i);
      gather_layer(self, SymbTable_get_layer(self->st, name), out, seen);
      const char* twin = BoolEnc_scalar_layer_to_bool_layer(env, name);
      // A twin name can exist for a layer that was never encoded, so the twin is read only when
      // the Boolean encoder holds it.
      if (twin != nullptr && BaseEnc_layer_occurs(bool_enc, twin))
        gather_layer(self, SymbTable_get_layer(self->st, twin), out, seen);
    }
  }
  gather_layer(self, self->own_layer, out, seen);
  return out;
}

// ------------------------------------------------------------ fast path

// Whether the property can be copied from the AIGER file the model was read
// from: every node a known signal, a constant, a Boolean connective or a
// DEFINE whose expansion is such a node.
struct FastCheck {
  Aig2Smv* reader;
  std::unordered_set<node_ptr> known;
  std::unordered_set<node_ptr> seen;

  bool accept(node_ptr e) {
    if (e == nullptr) return true;
    // Answering true for a node met before is sound because one rejected node makes the whole
    // check fail. It also keeps shared subexpressions from being walked again.
    if (!seen.insert(e).second) return true;
    if (known.count(e) != 0) return true;
    switch (node_get_type(e)) {
      case TRUE:
      case FALSE:
        return true;
      case CASE:
      case IFTHENELSE:
      case COLON:
      case IMPLIES:
      case IFF:
      case OR:
      case XOR:
      case XNOR:
      case AND:
      case NOT:
        return accept(car(e)) && accept(cdr(e));
      case DOT:
      case ATOM: {
        node_ptr expansion = Aig2Smv_expand_lit(reader, e);
        // An expansion equal to the symbol itself means the reader has no body for it. The symbol
        // is then foreign to the file, and the property must take the general path.
        if (expansion == e) return false;
        return accept(expansion);
      }
      default:
        return false;
    }
  }
};

// Splits ¬(G F j1 ∧ G F j2 ∧ …) into its j's; false for any other shape.
bool split_justice(node_ptr e, std::vector<node_ptr>& js) {
  // The negation of such a property is the conjunction of the G F parts, which is what an AIGER
  // justice property states. The j's can therefore be used as they are, with no tableau.
  if (e == nullptr || node_get_type(e) != NOT) return false;
  std::vector<node_ptr> stack{car(e)};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n == nullptr) return false;
    if (node_get_type(n) == AND) {
      // The right operand is pushed first, so the left one is taken first and the j's come out in
      // the order of the formula.
      stack.push_back(cdr(n));
      stack.push_back(car(n));
    } else if (node_get_type(n) == TRUE) {
      continue;
    } else if (node_get_type(n) == G && car(n) != nullptr && node_get_type(car(n)) == F) {
      js.push_back(car(car(n)));
    } else {
      return false;
    }
  }
  return true;
}

// Tries to express the property over the signals of the input file. On success it fills the
// property list and selects build_fast. On a false return it has changed nothing in the converter,
// and the caller goes on with the general path.
bool add_property_fast(Smv2Aig_ptr self, Prop_ptr prop, node_ptr e) {
  VamorEnv* env = self->environment();
  auto* reader = env_get<Aig2Smv>(env, ENV_AIG2SMV);
  // A file whose monitors were recognised is not the machine it now
  // stands for: its latches include the reset and model-valid monitors.
  if (reader == nullptr || reader->monitors_recognised) return false;
  ExprMgr_ptr em = exprs(env);
  FastCheck check{reader, {}, {}};
  aiger_record* r = Aig2Smv_get_aiger(reader);
  for (unsigned i = 0; i < r->num_inputs; ++i) check.known.insert(Aig2Smv_lit_to_symbol_expr(reader, r->inputs[i].lit));
  for (unsigned i = 0; i < r->num_latches; ++i)
    check.known.insert(Aig2Smv_lit_to_symbol_expr(reader, r->latches[i].lit));
  for (unsigned i = 0; i < r->num_ands; ++i) check.known.insert(Aig2Smv_lit_to_symbol_expr(reader, r->ands[i].lhs));
  for (unsigned i = 0; i < r->num_outputs; ++i)
    check.known.insert(Aig2Smv_lit_to_symbol_expr(reader, r->outputs[i].lit));
  std::vector<node_ptr> items;
  std::vector<node_ptr> justice;
  const bool ltl = Prop_get_type(prop) == Prop_Ltl;
  if (ltl) {
    if (!split_justice(e, justice)) return false;
    items = justice;
  } else {
    items.push_back(e);
  }
  for (node_ptr item : items)
    if (!check.accept(item)) return false;
  self->properties.clear();
  if (ltl) {
    // The leading TRUE is harmless in a conjunction of justice literals, and with at least one j
    // it makes the list longer than one element, which Smv2Aig_build reads as a justice property.
    self->properties.push_back(Aig2Smv_expand_lit(reader, ExprMgr_true(em)));
    for (node_ptr j : justice) self->properties.push_back(Aig2Smv_expand_lit(reader, j));
  } else {
    // An invariant is stored as its negation, since an AIGER bad literal is true in the violating
    // states.
    self->properties.push_back(ExprMgr_not(em, Aig2Smv_expand_lit(reader, e)));
  }
  self->input_aiger = true;
  return true;
}

// Copies inputs, latches, constraints, fairness and gates with their literals unchanged, and fills
// the symbol maps to match. The file's own bad and justice entries are not copied: the build adds
// the converter's property instead.
void build_fast(Smv2Aig_ptr self) {
  VamorEnv* env = self->environment();
  auto* reader = env_get<Aig2Smv>(env, ENV_AIG2SMV);
  aiger_record* src = Aig2Smv_get_aiger(reader);
  aiger_record* dst = self->record;
  auto note = [&](unsigned lit) {
    node_ptr sym = Aig2Smv_lit_to_symbol_expr(reader, lit);
    self->var_to_lit[sym] = lit;
    self->lit_to_symbol[lit] = sym;
    return sym;
  };
  for (unsigned i = 0; i < src->num_inputs; ++i) {
    aiger_record_add_input(dst, src->inputs[i].lit, src->inputs[i].name);
    self->inputs.insert(note(src->inputs[i].lit));
  }
  for (unsigned i = 0; i < src->num_latches; ++i) {
    aiger_record_add_latch(dst, src->latches[i].lit, src->latches[i].next, src->latches[i].name);
    aiger_record_set_latch_reset(dst, src->latches[i].lit, src->latches[i].reset);
    note(src->latches[i].lit);
  }
  for (unsigned i = 0; i < src->num_constraints; ++i)
    aiger_record_add_constraint(dst, src->constraints[i].lit, src->constraints[i].name);
  for (unsigned i = 0; i < src->num_fairness; ++i)
    aiger_record_add_fairness(dst, src->fairness[i].lit, src->fairness[i].name);
  for (unsigned i = 0; i < src->num_ands; ++i) {
    aiger_record_add_and(dst, src->ands[i].lhs, src->ands[i].rhs0, src->ands[i].rhs1);
    self->var_to_lit[Aig2Smv_lit_to_symbol_expr(reader, src->ands[i].lhs)] = src->ands[i].lhs;
  }
  for (unsigned i = 0; i < src->num_outputs; ++i)
    self->var_to_lit[Aig2Smv_lit_to_symbol_expr(reader, src->outputs[i].lit)] = src->outputs[i].lit;
  // Gates made for the property must start above every copied literal. With maxvar 7 the highest
  // literals in use are 14 and 15, so the next one is 16.
  self->next_lit = 2 * src->maxvar + 2;
  if (opt_verbose_level_gt(env_get<OptsHandler>(env, ENV_OPTS_HANDLER), 0))
    Logger_log(env_get<Logger>(env, ENV_LOGGER), "smv2aig: using fast conversion from the input aiger\n");
}

// ------------------------------------------------------------ general path

void build_general(Smv2Aig_ptr self) {
  VamorEnv* env = self->environment();
  ExprMgr_ptr em = exprs(env);
  NodeMgr_ptr nm = NodeMgr_get(env);
  node_ptr init = FlatHierarchy_get_init(self->hierarchy);
  node_ptr invar = FlatHierarchy_get_invar(self->hierarchy);
  node_ptr trans = FlatHierarchy_get_trans(self->hierarchy);
  if (init == nullptr) init = ExprMgr_true(em);
  if (trans == nullptr) trans = ExprMgr_true(em);
  node_ptr init0 = init;
  node_ptr trans0 = trans;
  if (invar != nullptr) {
    init0 = ExprMgr_and(em, invar, init);
    // INVAR has to hold in both states of a transition, so it is added for the current and for the
    // next one. INIT needs it as well, since a run may consist of the first state alone.
    trans0 = ExprMgr_and(em, ExprMgr_and(em, invar, trans), NodeMgr_find_node(nm, NEXT, invar, nullptr));
  }
  Set_t init_vars = collect_vars(self->st, init0);
  Set_t trans_vars = collect_vars(self->st, trans0);
  auto occurs = [&](node_ptr v) { return Set_is_member(init_vars, v) || Set_is_member(trans_vars, v); };

  for (node_ptr sym : gather_symbols(self)) {
    if (SymbTable_is_symbol_frozen_var(self->st, sym)) {
      // A frozen variable is its own next function, the mark by which symbol_to_aig recognises it.
      if (self->next_functions.emplace(sym, sym).second) self->latch_order.push_back(sym);
    } else if (SymbTable_is_symbol_input_var(self->st, sym)) {
      self->inputs.insert(sym);
    } else if (SymbTable_is_symbol_state_var(self->st, sym) && occurs(sym)) {
      // A constrained state variable becomes a latch fed by a new free input. The input chooses
      // the next value, and the model-valid latch records whether the choice obeyed the
      // constraints.
      const std::string name = "__aig_next_" + printed(env, sym);
      node_ptr in = identifier(env, name.c_str());
      self->next_inputs[sym] = in;
      if (self->next_functions.emplace(sym, in).second) self->latch_order.push_back(sym);
      self->inputs.insert(in);
    } else {
      // A state variable that occurs in neither INIT nor TRANS may take any value at any step, so
      // it needs no latch and is treated as an input.
      self->inputs.insert(sym);
    }
  }
  Set_release(init_vars);
  Set_release(trans_vars);

  // The memo key does not include the timed flag, so the two substitutions need separate memos: x
  // becomes its next input in INIT but stays the latch in TRANS.
  SubstMemo init_memo;
  SubstMemo trans_memo;
  // INIT is read over the next inputs. At step 0 the input __aig_next_x carries the initial value
  // of x, INIT is tested on it, and the latch x holds it from step 1 on.
  node_ptr init1 = subst_var_with_input(self, init0, false, false, init_memo);
  node_ptr trans1 = subst_var_with_input(self, trans0, true, false, trans_memo);
  // Both monitor latches start false: step 0 is the reset step; model-valid
  // becomes INIT at step 1 and stays true while every step is a transition.
  self->next_functions[self->initialized] = ExprMgr_true(em);
  self->latch_order.push_back(self->initialized);
  self->next_functions[self->model_valid] =
      NodeMgr_find_node(nm, CASE,
                        NodeMgr_find_node(nm, COLON, ExprMgr_not(em, self->initialized), init1),
                        NodeMgr_find_node(nm, CASE,
                                          NodeMgr_find_node(nm, COLON, ExprMgr_true(em),
                                                            ExprMgr_and(em, self->model_valid, trans1)),
                                          NodeMgr_find_node(nm, FAILURE, nullptr, nullptr)));
  self->latch_order.push_back(self->model_valid);
  // The model-valid latch comes last, when the others already have their literals, so latches
  // enter the record in the order of latch_order.
  for (node_ptr sym : self->latch_order) symbol_to_aig(self, sym);
}

}  // namespace

// ------------------------------------------------------------------- object

Smv2Aig::Smv2Aig(BoolEncClient* e, const BoolSexpFsm* f)
    : EnvObject(SymbTable_get_environment(BaseEnc_get_symb_table(e))), enc(e) {
  // The converter owns this copy of the machine. The symbol table and the hierarchy used below are
  // reached through it, so it has to outlive them.
  fsm = BoolSexpFsm_copy(f);
  st = SexpFsm_get_symb_table(fsm);
  hierarchy = SexpFsm_get_hierarchy(fsm);
  record = aiger_record_create();
  initialized = identifier(environment(), "__aig_initialized__");
  model_valid = identifier(environment(), "__aig_model_valid__");
  // Holds the variables made for the property, such as a tableau or an invariant monitor, so that
  // the destructor can remove them together.
  own_layer = SymbTable_create_layer(st, nullptr, INSERT_DEFAULT);
}

Smv2Aig::~Smv2Aig() {
  if (record != nullptr) aiger_record_destroy(record);
  if (own_layer != nullptr) {
    const std::string name = SymbLayer_get_name(own_layer);
    // The layer leaves the given encoder first and the Boolean encoder second, the reverse of the
    // order of commitment, and leaves the symbol table last. The encoder itself belongs to the
    // caller.
    BaseEnc* encoders[] = {enc, BoolEncClient_get_bool_enc(enc)};
    for (BaseEnc* e : encoders)
      if (e != nullptr && BaseEnc_layer_occurs(e, name.c_str())) BaseEnc_remove_layer(e, name.c_str());
    SymbTable_remove_layer(st, own_layer);
  }
  if (fsm != nullptr) BoolSexpFsm_destroy(fsm);
}

Smv2Aig_ptr Smv2Aig_create(BoolEncClient* enc, const BoolSexpFsm* fsm) { return new Smv2Aig(enc, fsm); }
void Smv2Aig_destroy(Smv2Aig_ptr self) { delete self; }

void Smv2Aig_add_property(Smv2Aig_ptr self, Prop_ptr prop) {
  VamorEnv* env = self->environment();
  ExprMgr_ptr em = exprs(env);
  NodeMgr_ptr nm = NodeMgr_get(env);
  node_ptr init = FlatHierarchy_get_init(self->hierarchy);
  node_ptr trans = FlatHierarchy_get_trans(self->hierarchy);
  node_ptr invar = FlatHierarchy_get_invar(self->hierarchy);
  if (init == nullptr) init = ExprMgr_true(em);
  if (trans == nullptr) trans = ExprMgr_true(em);
  if (invar == nullptr) invar = ExprMgr_true(em);
  node_ptr e = Compile_FlattenExpr(self->st, Prop_get_expr_core(prop), nullptr);
  // The fast path leaves INIT, TRANS and INVAR alone, since build_fast does not read them.
  if (add_property_fast(self, prop, e)) return;
  self->properties.clear();
  const char* layer_name = SymbLayer_get_name(self->own_layer);
  if (Prop_get_type(prop) == Prop_Ltl) {
    FlatHierarchy* fh = FlatHierarchy_create(self->st);
    Pair* pair = Wff_Rewrite_rewrite_formula(env, 1, WFF_REWRITER_REWRITE_INPUT_NEXT, self->own_layer, fh, e, LTLSPEC);
    node_ptr rewritten = static_cast<node_ptr>(Pair_get_first(pair));
    Pair_destroy(pair);
    node_ptr context = nullptr;
    if (rewritten != nullptr && node_get_type(rewritten) == CONTEXT) {
      context = car(rewritten);
      rewritten = cdr(rewritten);
    }
    // The tableau is built for the negated formula, so its fair paths are the violations. A
    // counterexample is then a run that satisfies the justice literals infinitely often.
    Ltl_spec_to_hierarchy(env, ExprMgr_not(em, rewritten), context, ltl2smv_with_justices, self->own_layer, fh);
    BaseEnc_commit_layer(BoolEncClient_get_bool_enc(self->enc), layer_name);
    BaseEnc* client = self->enc;
    auto* bdd_enc = dynamic_cast<BddEnc*>(client);
    // The tableau's machine is built with a BddEnc, so this branch requires one as the converter's
    // encoder.
    if (bdd_enc == nullptr) UTILS_UNREACHABLE(kSource);
    BaseEnc_commit_layer(self->enc, layer_name);
    SymbLayerIter iter;
    Set_t vars = Set_make_empty();
    SYMB_LAYER_FOREACH(self->own_layer, iter, KIND_MASK_VARS) {
      vars = Set_add_member(vars, SymbLayer_iter_get_symbol(self->own_layer, &iter));
    }
    // The machine builder keeps a constraint under the variables it
    // mentions: the tableau of a state formula (the negation of x = 0 is
    // the initial constraint x != 0, over no tableau variable) would be
    // lost without the machine's own variables.
    Set_t model_vars = SexpFsm_get_vars(self->fsm);
    for (Set_Iterator_t it = Set_get_first(model_vars); !Set_iter_is_end(it); it = Set_iter_next(it))
      vars = Set_add_member(vars, Set_iter_get_member(it));
    auto* builder = env_get<FsmBuilder>(env, ENV_FSM_BUILDER);
    BoolSexpFsm* tableau = FsmBuilder_create_boolean_sexp_fsm(builder, fh, vars, bdd_enc, self->own_layer);
    Set_release(vars);
    FlatHierarchy_destroy(fh);
    // The tableau's constraints are conjoined with the machine's, giving the product of the two. A
    // null constraint stands for TRUE and adds nothing.
    auto conj = [&](node_ptr a, node_ptr b) { return b == nullptr ? a : ExprMgr_and(em, a, b); };
    init = conj(init, SexpFsm_get_init(tableau));
    trans = conj(trans, SexpFsm_get_trans(tableau));
    invar = conj(invar, SexpFsm_get_invar(tableau));
    std::vector<node_ptr> list;
    // Every justice condition is joined with model-valid. Once a step breaks TRANS, model-valid
    // stays false, so no such path can be fair.
    for (node_ptr j = SexpFsm_get_justice(tableau); j != nullptr; j = cdr(j))
      list.insert(list.begin(), ExprMgr_and(em, car(j), self->model_valid));
    for (node_ptr j = SexpFsm_get_justice(self->fsm); j != nullptr; j = cdr(j))
      list.insert(list.begin(), ExprMgr_and(em, car(j), self->model_valid));
    // Without a justice constraint (the negation of X p, of p, or of TRUE
    // has none), every element would be TRUE: every infinite sequence of
    // the AIGER model, run of the machine or not, would be fair, and a
    // property that holds would be refuted. A fair path must still stay a
    // run of the machine: the model-valid symbol holds infinitely often.
    if (list.empty()) list.push_back(self->model_valid);
    list.insert(list.begin(), ExprMgr_true(em));
    list.insert(list.begin(), ExprMgr_true(em));
    self->properties = list;
    BoolSexpFsm_destroy(tableau);
  } else {
    node_ptr p;
    if (Compile_is_input_or_next_expression(self->st, e, nullptr)) {
      // A monitor copies the invariant's value one step late, so that the
      // bad state is one of the latches' states.
      node_ptr m = SymbTable_get_fresh_symbol(self->st, "aig_invar_monitor_var");
      SymbLayer_declare_state_var(self->own_layer, m, SymbTablePkg_get_boolean_type(env));
      BaseEnc_commit_layer(BoolEncClient_get_bool_enc(self->enc), layer_name);
      BaseEnc_commit_layer(self->enc, layer_name);
      // The monitor starts true because there is no earlier step to report. If e is false at step
      // 3 of a run, m is false at step 4, and that is the state the bad literal points to.
      init = ExprMgr_and(em, init, m);
      node_ptr step = NodeMgr_find_node(nm, IFF, NodeMgr_find_node(nm, NEXT, m, nullptr), e);
      trans = ExprMgr_and(em, trans, Compile_expr2bexpr_in_layer(self->enc, self->own_layer, step));
      p = m;
    } else {
      p = Compile_expr2bexpr_in_layer(self->enc, self->own_layer, e);
    }
    // The negated implication equals model_valid & !p, so a state counts as bad only on a path
    // that has kept to the machine.
    self->properties.push_back(ExprMgr_not(em, ExprMgr_implies(em, self->model_valid, p)));
  }
  // The strengthened constraints are stored back because build_general reads them from the
  // hierarchy, and it needs the new variables to occur there to make latches of them.
  FlatHierarchy_set_init(self->hierarchy, init);
  FlatHierarchy_set_trans(self->hierarchy, trans);
  FlatHierarchy_set_invar(self->hierarchy, invar);
}

int Smv2Aig_build(Smv2Aig_ptr self) {
  if (self->built) return 0;
  if (self->input_aiger)
    build_fast(self);
  else
    build_general(self);
  std::vector<unsigned> lits;
  // This must follow the chosen build function, which fills the literal map. Encoding a property
  // can still add gates and inputs to the record.
  for (node_ptr p : self->properties) lits.push_back(expr_to_aig(self, p, false));
  // The length of the list decides the kind: one literal is a bad state, several form one justice
  // property, and none leaves a record of the model alone.
  if (lits.size() == 1)
    aiger_record_add_bad(self->record, lits[0], nullptr);
  else if (!lits.empty())
    aiger_record_add_justice(self->record, static_cast<unsigned>(lits.size()), lits.data(), nullptr);
  // The variable numbers a reencoding (binary writing) gives: inputs first,
  // then latches, in record order.
  aiger_record* r = self->record;
  // The numbering waits until the properties are encoded, since a late input would shift every
  // latch. With 2 inputs, the first latch has variable 3 and so literal 6 after reencoding.
  for (unsigned i = 0; i < r->num_inputs; ++i) {
    auto s = self->lit_to_symbol.find(r->inputs[i].lit);
    if (s != self->lit_to_symbol.end()) self->index_to_symbol[i + 1] = s->second;
  }
  for (unsigned i = 0; i < r->num_latches; ++i) {
    auto s = self->lit_to_symbol.find(r->latches[i].lit);
    if (s != self->lit_to_symbol.end()) self->index_to_symbol[r->num_inputs + i + 1] = s->second;
  }
  if (const char* error = aiger_record_check(r))
    ErrorMgr_internal_error(errors(self->environment()), "Aiger reported an error: '%s'\n", error);
  self->built = true;
  return 0;
}

aiger_record* Smv2Aig_get_aiger(Smv2Aig_ptr self) {
  Smv2Aig_build(self);
  return self->record;
}

// Returns the input or latch behind a literal, ignoring its sign: 13 is looked up as 12, or as
// variable 6 when reencoded. Gates and constants have no entry and give null.
node_ptr Smv2Aig_find_lit_symbol(Smv2Aig_ptr self, unsigned lit, bool reencoded) {
  Smv2Aig_build(self);
  if (reencoded) {
    auto s = self->index_to_symbol.find(lit / 2);
    return s == self->index_to_symbol.end() ? nullptr : s->second;
  }
  auto s = self->lit_to_symbol.find(lit & ~1u);
  return s == self->lit_to_symbol.end() ? nullptr : s->second;
}

node_ptr Smv2Aig_lit_to_symbol(Smv2Aig_ptr self, unsigned lit, bool reencoded) {
  node_ptr s = Smv2Aig_find_lit_symbol(self, lit, reencoded);
  if (s == nullptr) std::printf("Error: %u (%d)", lit, reencoded ? 1 : 0);
  return s;
}

// An unknown symbol gives 0, which is also the literal of constant false. Unlike the functions
// above, this one does not start the build, so the map is filled only after a build has run.
unsigned Smv2Aig_var_to_lit(Smv2Aig_ptr self, node_ptr var) {
  auto hit = self->var_to_lit.find(var);
  return hit == self->var_to_lit.end() ? 0 : hit->second;
}

bool Smv2Aig_is_own_var(Smv2Aig_ptr self, node_ptr symbol) {
  return SymbLayer_is_symbol_in_layer(self->own_layer, symbol);
}

bool Smv2Aig_has_input_aiger(Smv2Aig_ptr self) { return self->input_aiger; }

void Smv2Aig_write(Smv2Aig_ptr self, FILE* out, bool binary) {
  Smv2Aig_build(self);
  aiger_record_write_to_file(self->record, binary ? aiger_binary_mode : aiger_ascii_mode, out);
}

namespace {

bool write_record_file(Smv2Aig_ptr conv, const std::string& path, bool binary) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) {
    ErrorMgr_warning_msg(errors(conv->environment()), "File %s cannot be opened for writing\n", path.c_str());
    return false;
  }
  Smv2Aig_write(conv, f, binary);
  std::fflush(f);
  std::fclose(f);
  return true;
}

}  // namespace

std::vector<std::string> Smv2Aig_write_files(Smv2Aig_ptr self, bool binary, const char* name, const char* dir,
                                             const char* prefix, const std::vector<Prop_ptr>& props) {
  VamorEnv* env = self->environment();
  const std::string ext = binary ? "aig" : "aag";
  const std::string directory = dir != nullptr ? dir : ".";
  std::vector<std::string> names;
  // With a name, this converter is written as it stands and props plays no part. Without one, self
  // supplies only the environment, and each property gets a converter of its own.
  if (name != nullptr) {
    const std::string path = directory + "/" + name + "." + ext;
    if (write_record_file(self, path, binary)) names.push_back(path);
    return names;
  }
  auto* bdd_enc = env_get<BddEnc>(env, ENV_BDD_ENCODER);
  auto* bool_fsm = env_get<BoolSexpFsm>(env, ENV_BOOL_FSM);
  for (Prop_ptr p : props) {
    Smv2Aig_ptr conv = Smv2Aig_create(bdd_enc, bool_fsm);
    Smv2Aig_add_property(conv, p);
    Smv2Aig_build(conv);
    // The number counts the files written so far, not the position in props. For prefix "m", an
    // invariant and then an LTL property give m_invar_0.aag and m_ltl_1.aag. A file that could not
    // be opened does not use up its number.
    const std::string path = directory + "/" + (prefix != nullptr ? prefix : "") + "_" +
                             (Prop_get_type(p) == Prop_Invar ? "invar" : "ltl") + "_" +
                             std::to_string(names.size()) + "." + ext;
    if (write_record_file(conv, path, binary)) names.push_back(path);
    // Destroying the converter before the next one is made removes its private layer from the
    // encoders and the symbol table, so property variables do not pile up.
    Smv2Aig_destroy(conv);
  }
  return names;
}

std::vector<std::string> AigPkg_write_model(VamorEnv* env, bool binary, const char* name, const char* dir,
                                            const char* prefix, const std::vector<Prop_ptr>& props) {
  // No property is added to this converter, so a named file holds the machine without any bad or
  // justice entry.
  Smv2Aig_ptr conv = Smv2Aig_create(env_get<BddEnc>(env, ENV_BDD_ENCODER), env_get<BoolSexpFsm>(env, ENV_BOOL_FSM));
  std::vector<std::string> names = Smv2Aig_write_files(conv, binary, name, dir, prefix, props);
  Smv2Aig_destroy(conv);
  return names;
}
