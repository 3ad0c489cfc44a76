// The AIGER-to-model reader.
#include "addons/aig/Aig2Smv.h"

#include <cstdlib>
#include <string>

#include "addons/aig/aigInt.h"
#include "addons/aig/aigPkg.h"
#include "aiger/aiger.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/node/NodePkg.h"
#include "core/node/node_env.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/prop/PropDb.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

namespace {

using aig_bridge::env_get;
using aig_bridge::identifier;
using aig_bridge::printed;

// Turns an AIGER record into a model: inputs and latches become Boolean variables, gates and
// property signals become DEFINEs, and latch updates become either assignments or INIT and TRANS
// formulas. The work is lazy: aig2smv_process runs once, started by the first function that needs
// its results, and fills the reader's tables that map literals to names and names to bodies.
// Aig2Smv_build_flat_hierarchy then assembles the model and its properties from them. Options must
// be set before that first use. Aig2Smv_read_model runs the whole path and registers the results
// in the environment.
const char* const kSource = "addons/aig/Aig2Smv";

ExprMgr_ptr exprs(VamorEnv* env) { return env_get<ExprMgr>(env, ENV_EXPR_MANAGER); }
StreamMgr* streams(VamorEnv* env) { return env_get<StreamMgr>(env, ENV_STREAM_MANAGER); }

// True for a bare name only; constants and negated names fail the test.
bool is_identifier(node_ptr e) { return e != nullptr && (node_get_type(e) == DOT || node_get_type(e) == ATOM); }

// A signal's name: its AIGER symbol when it has one and the name is still
// free, else the generated one (made unique if a symbol of the file took it).
node_ptr signal_name(Aig2Smv* self, const char* symbol, const std::string& generated) {
  // This only picks a name. It counts as taken once the caller has declared it or recorded a
  // define for it. If "_aiger_i0__" is taken, the next candidate is "_aiger_i0___1".
  VamorEnv* env = self->environment();
  if (symbol != nullptr && *symbol != '\0') {
    node_ptr n = identifier(env, symbol);
    // Both places must be asked: defines wait in define_body and reach the symbol table only at
    // the end of aig2smv_process.
    if (!SymbTable_is_symbol_declared(self->st, n) && self->define_body.count(n) == 0) return n;
  }
  node_ptr n = identifier(env, generated);
  for (int k = 1; SymbTable_is_symbol_declared(self->st, n) || self->define_body.count(n) != 0; ++k)
    n = identifier(env, generated + "_" + std::to_string(k));
  return n;
}

// An AIGER literal is twice the variable index, plus one if negated: 6 is variable 3 and 7 is its
// negation. Literals 0 and 1 are the constants, so variable 0 never needs a name.
node_ptr lit_expr(Aig2Smv* self, unsigned lit) {
  ExprMgr_ptr em = exprs(self->environment());
  if (lit == 0) return ExprMgr_false(em);
  if (lit == 1) return ExprMgr_true(em);
  node_ptr v = self->lit_symbols.at(lit / 2);
  // An index inside the table but without a name belongs to no input, latch or gate of the record,
  // which is an internal error.
  if (v == nullptr) UTILS_UNREACHABLE(kSource);
  return (lit & 1u) != 0 ? ExprMgr_not(em, v) : v;
}

// A DEFINE for a signal; a name that is the body itself (an output named
// after the gate that drives it) needs none.
node_ptr add_define(Aig2Smv* self, node_ptr name, node_ptr body) {
  // Comparing pointers is enough because equal identifiers are the same node. A define whose body
  // is itself would keep aig2smv_expand_defines pushing the same name forever.
  if (name == body) return name;
  // The vector keeps the order in which the defines are later declared; the map serves lookups by
  // name.
  self->defines.emplace_back(name, body);
  self->define_body[name] = body;
  return name;
}

// Rebuilds a Boolean expression with a substitution of identifiers and the
// expression manager's simplifications.
node_ptr sub_and_simp(Aig2Smv* self, node_ptr e, const std::unordered_map<node_ptr, node_ptr>& subst,
                      std::unordered_map<node_ptr, node_ptr>& memo) {
  if (e == nullptr) return nullptr;
  // The memo is valid for one substitution only. Whoever changes subst must clear it, or results
  // of the earlier substitution come back.
  auto hit = memo.find(e);
  if (hit != memo.end()) return hit->second;
  VamorEnv* env = self->environment();
  ExprMgr_ptr em = exprs(env);
  node_ptr r = nullptr;
  switch (node_get_type(e)) {
    case TRUE:
    case FALSE:
      r = e;
      break;
    case DOT:
    case ATOM: {
      // The replacement is used as it is and not substituted again, so an input may be mapped to
      // next(x) even if x were a key too.
      auto s = subst.find(e);
      r = s != subst.end() ? s->second : e;
      break;
    }
    case NOT:
      r = ExprMgr_not(em, sub_and_simp(self, car(e), subst, memo));
      break;
    case AND:
      r = ExprMgr_and(em, sub_and_simp(self, car(e), subst, memo), sub_and_simp(self, cdr(e), subst, memo));
      break;
    case OR:
      r = ExprMgr_or(em, sub_and_simp(self, car(e), subst, memo), sub_and_simp(self, cdr(e), subst, memo));
      break;
    case IMPLIES:
      r = ExprMgr_implies(em, sub_and_simp(self, car(e), subst, memo), sub_and_simp(self, cdr(e), subst, memo));
      break;
    case IFF:
      r = ExprMgr_iff(em, sub_and_simp(self, car(e), subst, memo), sub_and_simp(self, cdr(e), subst, memo));
      break;
    // These are rebuilt with their own type and without simplification, unlike the cases above.
    case NEXT:
    case XOR:
    case XNOR:
    case CASE:
    case COLON:
    case IFTHENELSE:
      r = NodeMgr_find_node(NodeMgr_get(env), node_get_type(e), sub_and_simp(self, car(e), subst, memo),
                            sub_and_simp(self, cdr(e), subst, memo));
      break;
    default:
      UTILS_UNREACHABLE(kSource);
  }
  memo.emplace(e, r);
  return r;
}

}  // namespace
node_ptr aig2smv_expand_defines(Aig2Smv* self, node_ptr expr);
namespace {

// What the latch loop of aig2smv_process finds out about each latch, for use by
// recognize_monitors. It is filled only when monitor recognition is switched on.
struct MvrRecord {
  std::unordered_map<node_ptr, node_ptr> nondet;  // input -> latch
  // The keys of nondet in the order they were found, so that the variables are removed in a fixed
  // order.
  std::vector<node_ptr> nondet_inputs;
  // Latches that reset to FALSE and have TRUE as next value: FALSE in the first state and TRUE
  // from then on.
  std::vector<node_ptr> initialised;
  std::vector<std::pair<node_ptr, node_ptr>> unrecognised;  // latch -> next value or null
};

void print_unrecognised(FILE* out, VamorEnv* env, node_ptr latch, node_ptr next) {
  std::fprintf(out, "[MVR] Pattern not recognized for variable '%s'\n", printed(env, latch).c_str());
  std::fprintf(out, "-- Next value is '%s'\n", printed(env, next).c_str());
}

// Recovers INIT and TRANS from a circuit that encodes them in the next value e of one latch v,
// with a latch i telling the first step from the later ones. Suppose x latches the input in, and e
// is (!i & I(in)) | (i & v & T(x, in)). Setting i to FALSE and in to x leaves I(x); setting i and
// v to TRUE and in to next(x) leaves T(x, next(x)).
void recognize_monitors(Aig2Smv* self, MvrRecord& mvr) {
  VamorEnv* env = self->environment();
  FILE* out = StreamMgr_get_output_stream(streams(env));
  ExprMgr_ptr em = exprs(env);
  NodeMgr_ptr nm = NodeMgr_get(env);
  // The pattern needs exactly one candidate for i, exactly one for v with a known next value, and
  // no constraints. Otherwise the model stays as it was read.
  if (self->record->num_constraints != 0 || mvr.initialised.size() != 1 || mvr.unrecognised.size() != 1 ||
      mvr.unrecognised[0].second == nullptr) {
    std::fprintf(out, "[MVR] Cannot apply Monitor Variables Recognition\n");
    return;
  }
  node_ptr i = mvr.initialised[0];
  node_ptr v = mvr.unrecognised[0].first;
  // Substitution sees only names that appear in the expression. The gates are defines, so i, v and
  // the inputs would stay hidden inside them without this expansion.
  node_ptr e = aig2smv_expand_defines(self, mvr.unrecognised[0].second);
  std::fprintf(out, "[MVR] Using \"%s\" as initialization variable\n", printed(env, i).c_str());
  std::fprintf(out, "[MVR] Using \"%s\" as model valid variable\n", printed(env, v).c_str());

  std::fprintf(out, "[MVR] Init Substitution\n");
  std::unordered_map<node_ptr, node_ptr> subst{{i, ExprMgr_false(em)}};
  for (const auto& [in, latch] : mvr.nondet) subst[in] = latch;
  std::unordered_map<node_ptr, node_ptr> memo;
  self->init = sub_and_simp(self, e, subst, memo);

  std::fprintf(out, "[MVR] Trans Substitution\n");
  subst = {{i, ExprMgr_true(em)}, {v, ExprMgr_true(em)}};
  // The latch stores this input at each step, so the input's value now is the latch's value in the
  // next state.
  for (const auto& [in, latch] : mvr.nondet) subst[in] = NodeMgr_find_node(nm, NEXT, latch, nullptr);
  // The cached results still carry the substitution made for init.
  memo.clear();
  self->trans = sub_and_simp(self, e, subst, memo);

  // The signals are read with the monitors set: past the reset step and
  // inside a run. Besides the outputs, the bad, justice and fairness
  // signals get the substitution too: their DEFINEs are not declared once
  // the monitors are gone.
  std::fprintf(out, "[MVR] Outputs Substitution\n");
  subst = {{i, ExprMgr_true(em)}, {v, ExprMgr_true(em)}};
  memo.clear();
  // Replaces the recorded body under the unchanged name. Aig2Smv_build_flat_hierarchy reads the
  // bodies from define_body once monitors have been recognised.
  auto resubst = [&](node_ptr name) {
    node_ptr body = sub_and_simp(self, aig2smv_expand_defines(self, name), subst, memo);
    self->define_body[name] = body;
    return name;
  };
  std::vector<node_ptr> outputs;
  // Walking backwards reverses the list: outputs o0, o1, o2 are kept as o2, o1, o0.
  for (auto it = self->outputs.rbegin(); it != self->outputs.rend(); ++it) outputs.push_back(resubst(*it));
  self->outputs = outputs;
  for (node_ptr b : self->bads) resubst(b);
  for (node_ptr f : self->fairness) resubst(f);
  for (auto& js : self->justice)
    for (node_ptr j : js) resubst(j);

  std::fprintf(out, "[MVR] Cleanup: Removing monitor variables\n");
  SymbLayer_remove_var(self->layer, i);
  SymbLayer_remove_var(self->layer, v);
  // latch_vars must follow the layer, because the flat hierarchy takes its variables from this
  // list.
  std::erase(self->latch_vars, i);
  std::erase(self->latch_vars, v);
  std::fprintf(out, "[MVR] Cleanup: Removing unused input variables\n");
  for (node_ptr in : mvr.nondet_inputs) {
    SymbLayer_remove_var(self->layer, in);
    std::erase(self->input_vars, in);
  }
  // From here on the DEFINEs stay undeclared, and the flat hierarchy uses init and trans even if
  // assignments were asked for.
  self->monitors_recognised = true;
}

}  // namespace

// Takes ownership of the record, which the destructor destroys. The layer "model" is created at
// once, so the table must not have one of that name yet.
Aig2Smv::Aig2Smv(SymbTable* table, aiger_record* r) : EnvObject(SymbTable_get_environment(table)), record(r), st(table) {
  layer = SymbTable_create_layer(st, "model", INSERT_LOW);
  SymbTable_add_layer_to_class(st, "model", "Model Class");
  SymbTable_set_default_layers_class_name(st, "Model Class");
}

Aig2Smv::~Aig2Smv() {
  if (record != nullptr) aiger_record_destroy(record);
}

Aig2Smv* Aig2Smv_create(SymbTable* st, aiger_record* record) { return new Aig2Smv(st, record); }
void Aig2Smv_destroy(Aig2Smv* self) { delete self; }
// Like the setter below, this has an effect only before aig2smv_process has run, since the flag is
// read there.
void Aig2Smv_set_recognize_monitors(Aig2Smv* self, bool flag) { self->recognise_monitors = flag; }
// The stored flag is the opposite of the argument: true here means INIT and TRANS formulas, false
// means assignments.
void Aig2Smv_set_keep_outputs(Aig2Smv* self, bool flag) { self->use_assignments = !flag; }

// The order of the steps matters. Inputs, latches and gates all get their names first, because
// next values and gate operands may refer to any of them. Gate bodies and property signals follow,
// then the latch updates. Monitor recognition comes after these, as it needs every define and
// latch, and the DEFINEs are declared last.
void aig2smv_process(Aig2Smv* self) {
  if (self->processed) return;
  VamorEnv* env = self->environment();
  ExprMgr_ptr em = exprs(env);
  NodeMgr_ptr nm = NodeMgr_get(env);
  FILE* out = StreamMgr_get_output_stream(streams(env));
  SymbType_ptr boolean = SymbTablePkg_get_boolean_type(env);
  aiger_record* r = self->record;
  MvrRecord mvr;
  self->init = ExprMgr_true(em);
  self->trans = ExprMgr_true(em);
  // Indexed by variable, which is half the literal. Entry 0 stays null, as lit_expr answers the
  // constants before looking here.
  self->lit_symbols.assign(r->maxvar + 1, nullptr);

  for (unsigned k = 0; k < r->num_inputs; ++k) {
    node_ptr n = signal_name(self, r->inputs[k].name, "_aiger_i" + std::to_string(k) + "__");
    self->lit_symbols[r->inputs[k].lit / 2] = n;
    SymbLayer_declare_input_var(self->layer, n, boolean);
    self->input_vars.push_back(n);
  }
  for (unsigned k = 0; k < r->num_latches; ++k) {
    node_ptr n = signal_name(self, r->latches[k].name, "_aiger_l" + std::to_string(k) + "__");
    self->lit_symbols[r->latches[k].lit / 2] = n;
    SymbLayer_declare_state_var(self->layer, n, boolean);
  }
  // Gates are named in a pass of their own, before any gate body is built, so a body may use a
  // gate that comes later in the record.
  for (unsigned k = 0; k < r->num_ands; ++k) {
    const char* sym = aiger_record_symbol(r, r->ands[k].lhs);
    node_ptr n = signal_name(self, sym, "___aiger_a" + std::to_string(r->ands[k].lhs / 2) + "__");
    self->lit_symbols[r->ands[k].lhs / 2] = n;
  }
  self->has_latches = r->num_latches > 0;
  for (unsigned k = 0; k < r->num_ands; ++k)
    add_define(self, self->lit_symbols[r->ands[k].lhs / 2],
               ExprMgr_and(em, lit_expr(self, r->ands[k].rhs0), lit_expr(self, r->ands[k].rhs1)));

  for (unsigned k = 0; k < r->num_fairness; ++k) {
    node_ptr n = signal_name(self, r->fairness[k].name, "_aiger_f" + std::to_string(k) + "__");
    self->fairness.push_back(add_define(self, n, lit_expr(self, r->fairness[k].lit)));
  }
  for (unsigned k = 0; k < r->num_justice; ++k) {
    std::vector<node_ptr> js;
    // A justice property is a set of literals with one name for the whole set, so each literal
    // gets an index. A set named "live" with two literals gives live_0 and live_1; unnamed set 0
    // gives _aiger_j_0_0__ and _aiger_j_0_1__.
    for (unsigned j = 0; j < r->justice[k].size; ++j) {
      const std::string generated = r->justice[k].name != nullptr
                                        ? std::string(r->justice[k].name) + "_" + std::to_string(j)
                                        : "_aiger_j_" + std::to_string(k) + "_" + std::to_string(j) + "__";
      node_ptr n = signal_name(self, nullptr, generated);
      js.push_back(add_define(self, n, lit_expr(self, r->justice[k].lits[j])));
    }
    self->justice.push_back(js);
  }
  for (unsigned k = 0; k < r->num_bad; ++k) {
    node_ptr n = signal_name(self, r->bad[k].name, "_aiger_o" + std::to_string(k) + "__");
    self->bads.push_back(add_define(self, n, lit_expr(self, r->bad[k].lit)));
  }

  // Outputs count as properties only if the file has no bad, justice or fairness entries. A single
  // output is then a bad signal, and several are justice signals.
  const bool has_props = r->num_bad + r->num_justice + r->num_fairness > 0;
  if (!has_props && r->num_outputs > 0) {
    if (r->num_outputs == 1) {
      std::fprintf(out, "AIG input file cotains %d output\n", 1);
      std::fprintf(out, "We consider it as a bad property.\n");
    } else {
      std::fprintf(out, "AIG input file cotains %u outputs\n", r->num_outputs);
      std::fprintf(out, "We consider them as justice properties.\n");
    }
    self->outputs_as_justice = r->num_outputs > 1;
    for (unsigned k = 0; k < r->num_outputs; ++k) {
      // An output that bears the name of the signal driving it reuses that signal. For an output
      // "g" driven by gate "g", signal_name would find the name taken and make up another; passing
      // the body as name makes add_define record nothing.
      node_ptr body = lit_expr(self, r->outputs[k].lit);
      node_ptr n = r->outputs[k].name != nullptr && is_identifier(body) &&
                           identifier(env, r->outputs[k].name) == body
                       ? body
                       : signal_name(self, r->outputs[k].name, "_aiger_o" + std::to_string(k) + "__");
      self->outputs.push_back(add_define(self, n, body));
    }
  } else if (has_props && r->num_outputs > 0) {
    // In this case self->outputs stays empty, so the output getters report none.
    std::fprintf(out,
                 "AIG input file cotains %u bads %u justice constraints, %u fairness constraints, and %u outputs.\n",
                 r->num_bad, r->num_justice, r->num_fairness, r->num_outputs);
    std::fprintf(out, "We ignore the outputs as properties, and we consider only bds, justice, and fairness as "
                      "properties\n");
  }

  for (unsigned k = 0; k < r->num_latches; ++k) {
    node_ptr l = self->lit_symbols[r->latches[k].lit / 2];
    self->latch_vars.push_back(l);
    const unsigned reset_lit = r->latches[k].reset;
    const unsigned next_lit = r->latches[k].next;
    node_ptr next = lit_expr(self, next_lit);
    // A reset equal to the latch itself is an undefined initial value.
    node_ptr reset = reset_lit == r->latches[k].lit ? nullptr : lit_expr(self, reset_lit);
    if (self->recognise_monitors) {
      // A plain, not negated, input literal; the test above 1 excludes the constants.
      const bool next_is_input = (next_lit & 1u) == 0 && next_lit > 1 && aiger_record_is_input(r, next_lit) != nullptr;
      // Recognition expects latches that start FALSE. Any other reset, an undefined one included,
      // is recorded without a next value, which makes recognize_monitors give up.
      if (reset_lit != 0) {
        print_unrecognised(out, env, l, next);
        mvr.unrecognised.emplace_back(l, nullptr);
      } else if (next_is_input && mvr.nondet.count(next) == 0) {
        std::fprintf(out, "[MVR] \"next(%s) := %s\" -> ", printed(env, l).c_str(), printed(env, next).c_str());
        std::fprintf(out, "Non determinism pattern recognized\n");
        // An input is paired with one latch only. A second latch fed by the same input ends up
        // among the unrecognised ones.
        mvr.nondet[next] = l;
        mvr.nondet_inputs.push_back(next);
      } else if (next_lit == 1) {
        std::fprintf(out, "[MVR] \"next(%s) := TRUE\" -> Aiger initialized pattern recognized\n",
                     printed(env, l).c_str());
        mvr.initialised.push_back(l);
      } else {
        print_unrecognised(out, env, l, next);
        mvr.unrecognised.emplace_back(l, next);
      }
    }
    node_ptr init_form = NodeMgr_find_node(nm, SMALLINIT, l, nullptr);
    node_ptr next_form = NodeMgr_find_node(nm, NEXT, l, nullptr);
    // The two forms exclude each other: with assignments, init and trans remain TRUE unless
    // monitor recognition replaces them. In both forms a latch with undefined reset gets no
    // initial condition and so may start with either value.
    if (!self->use_assignments) {
      if (reset != nullptr) self->init = ExprMgr_and(em, self->init, ExprMgr_iff(em, l, reset));
      self->trans = ExprMgr_and(em, self->trans, ExprMgr_iff(em, next_form, next));
    } else {
      if (reset != nullptr) self->assignments.emplace_back(init_form, reset);
      self->assignments.emplace_back(next_form, next);
    }
  }
  if (r->num_constraints > 0) {
    // Set only when the record has constraints. A null invar tells the flat hierarchy that there
    // is no INVAR to add.
    self->invar = ExprMgr_true(em);
    for (unsigned k = 0; k < r->num_constraints; ++k)
      self->invar = ExprMgr_and(em, self->invar, lit_expr(self, r->constraints[k].lit));
  }
  if (self->recognise_monitors) recognize_monitors(self, mvr);
  // After recognition the bodies could still mention the monitor latches, whose variables are gone
  // from the layer, so the DEFINEs are declared only if recognition did not succeed.
  if (!self->monitors_recognised)
    for (const auto& [name, body] : self->defines) SymbLayer_declare_define(self->layer, name, nullptr, body);
  // Set at the very end, so code called from this function must use lit_expr and
  // aig2smv_expand_defines. The public functions would start the processing anew.
  self->processed = true;
}

node_ptr Aig2Smv_lit_to_symbol_expr(Aig2Smv* self, unsigned lit) {
  aig2smv_process(self);
  return lit_expr(self, lit);
}

// Takes an expression rather than a literal number. Processing must come first, as it fills the
// bodies that the expansion looks up.
node_ptr Aig2Smv_expand_lit(Aig2Smv* self, node_ptr expr) {
  aig2smv_process(self);
  return aig2smv_expand_defines(self, expr);
}

// Replaces defined names by their bodies, in depth. An entry is seen twice: first it pushes what
// it depends on, then it combines the memoised results. With a defined as x & y, expanding !a
// stores x & y, then the same result for a, then !(x & y). The memo lives in the reader and serves
// later calls too.
node_ptr aig2smv_expand_defines(Aig2Smv* self, node_ptr expr) {
  if (expr == nullptr) return nullptr;
  auto hit = self->expansion_memo.find(expr);
  if (hit != self->expansion_memo.end()) return hit->second;
  ExprMgr_ptr em = exprs(self->environment());
  // Gate chains are as deep as the circuit: expand with an explicit stack.
  std::vector<std::pair<node_ptr, bool>> stack{{expr, false}};
  while (!stack.empty()) {
    // The entry is copied out because the pushes below may move the stack's storage. For the same
    // reason the flag is set through back() before anything is pushed.
    auto [e, children_done] = stack.back();
    // A shared node can be on the stack more than once; the later copies are dropped here.
    if (self->expansion_memo.count(e) != 0) {
      stack.pop_back();
      continue;
    }
    const int t = node_get_type(e);
    if (t == DOT || t == ATOM) {
      auto d = self->define_body.find(e);
      if (d == self->define_body.end()) {
        // A name without a define is a variable and stands for itself.
        self->expansion_memo[e] = e;
        stack.pop_back();
      } else if (!children_done) {
        stack.back().second = true;
        stack.push_back({d->second, false});
      } else {
        self->expansion_memo[e] = self->expansion_memo.at(d->second);
        stack.pop_back();
      }
      continue;
    }
    if (t == TRUE || t == FALSE) {
      self->expansion_memo[e] = e;
      stack.pop_back();
      continue;
    }
    if (t != NOT && t != AND && t != OR && t != IMPLIES && t != IFF && t != XOR && t != XNOR && t != NEXT &&
        t != CASE && t != COLON && t != IFTHENELSE)
      UTILS_UNREACHABLE(kSource);
    if (!children_done) {
      stack.back().second = true;
      if (car(e) != nullptr) stack.push_back({car(e), false});
      if (cdr(e) != nullptr) stack.push_back({cdr(e), false});
      continue;
    }
    // By the second visit both children are in the memo, so at() finds them.
    auto sub = [&](node_ptr c) { return c == nullptr ? nullptr : self->expansion_memo.at(c); };
    node_ptr a = sub(car(e));
    node_ptr b = sub(cdr(e));
    node_ptr r;
    if (t == NOT)
      r = ExprMgr_not(em, a);
    else if (t == AND)
      r = ExprMgr_and(em, a, b);
    else
      r = NodeMgr_find_node(NodeMgr_get(self->environment()), t, a, b);
    self->expansion_memo[e] = r;
    stack.pop_back();
  }
  return self->expansion_memo.at(expr);
}

// Builds a new hierarchy on each call and hands it to the caller. The property lists are consed
// back to front and put in order just before they are stored.
FlatHierarchy* Aig2Smv_build_flat_hierarchy(Aig2Smv* self) {
  aig2smv_process(self);
  VamorEnv* env = self->environment();
  ExprMgr_ptr em = exprs(env);
  NodeMgr_ptr nm = NodeMgr_get(env);
  FlatHierarchy* fh = FlatHierarchy_create(self->st);
  auto name = [&](const std::string& text) { return identifier(env, text); };
  auto context = [&](node_ptr f) { return NodeMgr_find_node(nm, CONTEXT, nullptr, f); };
  node_ptr invarspecs = nullptr;
  node_ptr ltlspecs = nullptr;
  node_ptr justice = nullptr;
  auto add_invar = [&](node_ptr f, const std::string& n) {
    FlatHierarchy_add_property_name(fh, name(n));
    invarspecs = NodeMgr_cons(nm, NodeMgr_find_node(nm, INVARSPEC, context(f), name(n)), invarspecs);
  };
  auto add_ltl = [&](node_ptr f, const std::string& n) {
    FlatHierarchy_add_property_name(fh, name(n));
    ltlspecs = NodeMgr_cons(nm, NodeMgr_find_node(nm, LTLSPEC, context(f), name(n)), ltlspecs);
  };
  // ¬(G F j1 ∧ G F j2 ∧ …), from TRUE.
  auto no_fair_path = [&](const std::vector<node_ptr>& js) {
    // For j1 and j2 the result is !((TRUE & G F j1) & G F j2). A path that violates it makes every
    // signal true infinitely often. An empty set gives !TRUE, which no path satisfies.
    node_ptr conj = ExprMgr_true(em);
    for (node_ptr j : js)
      conj = NodeMgr_find_node(nm, AND, conj, NodeMgr_find_node(nm, G, NodeMgr_find_node(nm, F, j, nullptr), nullptr));
    return NodeMgr_find_node(nm, NOT, conj, nullptr);
  };
  // Once the monitors are gone the signals' DEFINEs are not declared: the
  // properties use their (substituted) bodies.
  auto signal = [&](node_ptr n) { return self->monitors_recognised ? self->define_body.at(n) : n; };
  auto signals = [&](const std::vector<node_ptr>& ns) {
    std::vector<node_ptr> r;
    for (node_ptr n : ns) r.push_back(signal(n));
    return r;
  };
  // A single output is a bad signal, so the invariant demands that it is never true.
  if (!self->outputs.empty() && !self->outputs_as_justice)
    add_invar(ExprMgr_not(em, signal(self->outputs[0])), "AIGER_ALWAYS");
  // Numbered from 0 with the last signal first.
  for (size_t k = 0; k < self->bads.size(); ++k)
    add_invar(ExprMgr_not(em, signal(self->bads[self->bads.size() - 1 - k])), "AIGER_ALWAYS_" + std::to_string(k));
  // With several outputs each one becomes a fairness constraint and also a conjunct of the LTL
  // property.
  if (self->outputs_as_justice) {
    for (node_ptr o : self->outputs) justice = NodeMgr_cons(nm, signal(o), justice);
    // No path on which every output holds infinitely often.
    add_ltl(no_fair_path(signals(self->outputs)), "AIGER_LTL_SPEC");
  }
  for (node_ptr f : self->fairness) justice = NodeMgr_cons(nm, signal(f), justice);
  // With three sets, AIGER_JUSTICE_0 speaks of set 2 and AIGER_JUSTICE_2 of set 0.
  for (size_t k = 0; k < self->justice.size(); ++k)
    add_ltl(no_fair_path(signals(self->justice[self->justice.size() - 1 - k])), "AIGER_JUSTICE_" + std::to_string(k));

  // Recognised monitors force this branch: the recovered model exists only as init and trans,
  // while the assignments still mention the removed variables.
  if (!self->use_assignments || self->monitors_recognised) {
    FlatHierarchy_set_init(fh, self->init);
    FlatHierarchy_set_trans(fh, self->trans);
  } else {
    node_ptr chain = nullptr;
    // Going backwards gives a chain nested to the right in the order of the assignments: for e1,
    // e2, e3 it is e1 & (e2 & e3).
    for (auto it = self->assignments.rbegin(); it != self->assignments.rend(); ++it) {
      node_ptr eq = NodeMgr_new_node(nm, EQDEF, it->first, it->second);
      chain = chain == nullptr ? eq : NodeMgr_new_node(nm, AND, eq, chain);
      FlatHierarchy_insert_assign(fh, it->first, it->second);
    }
    if (chain != nullptr) FlatHierarchy_set_assign(fh, NodeMgr_cons(nm, NodeMgr_cons(nm, nullptr, chain), nullptr));
  }
  if (self->invar != nullptr) FlatHierarchy_set_invar(fh, self->invar);
  // The reversal reuses the cells of the list, so the local heads must not be used afterwards.
  FlatHierarchy_set_justice(fh, node_list_reverse_in_place(justice));
  FlatHierarchy_set_ltlspec(fh, node_list_reverse_in_place(ltlspecs));
  FlatHierarchy_set_invarspec(fh, node_list_reverse_in_place(invarspecs));
  for (node_ptr v : self->input_vars) FlatHierarchy_add_var(fh, v);
  for (node_ptr v : self->latch_vars) FlatHierarchy_add_var(fh, v);
  // Comes after the sections and variables have been stored, since it works on the hierarchy as
  // filled so far.
  FlatHierarchy_calculate_vars_constrains(fh);
  return fh;
}

// Returns 0 on success and 1 if the record cannot be read. The stream is not closed here, and
// filename only ends up in the input_file option.
int Aig2Smv_read_model(VamorEnv* env, FILE* in, const char* filename, bool use_constraints, bool recognise_monitors) {
  StreamMgr* sm = streams(env);
  aiger_record* r = aiger_record_create();
  if (const char* error = aiger_record_read_from_file(r, in)) {
    // No reader owns the record yet, so it is destroyed here. The failure comes before anything is
    // stored in the environment.
    std::fprintf(StreamMgr_get_error_stream(sm), "ERROR: %s\n", error);
    aiger_record_destroy(r);
    return 1;
  }
  Compile_init_flattener(env);
  Aig2Smv* reader = Aig2Smv_create(env_get<SymbTable>(env, ENV_SYMB_TABLE), r);
  Aig2Smv_set_recognize_monitors(reader, recognise_monitors);
  // Asking for constraints selects INIT and TRANS formulas instead of assignments. Both options
  // must be set before the hierarchy is built, since that starts the processing.
  Aig2Smv_set_keep_outputs(reader, use_constraints);
  CompileStatus_ptr status = Compile_get_status(env);
  CompileStatus_set_read_model(status);
  FlatHierarchy* fh = Aig2Smv_build_flat_hierarchy(reader);
  VamorEnv_set_value(env, ENV_FLAT_HIERARCHY, fh);
  CompileStatus_set_hrc_built(status);
  CompileStatus_set_flatten_hierarchy(status);
  PropDb_fill(env_get<PropDb>(env, ENV_PROP_DB), reader->st, FlatHierarchy_get_spec(fh), FlatHierarchy_get_compute(fh),
              FlatHierarchy_get_ltlspec(fh), FlatHierarchy_get_pslspec(fh), FlatHierarchy_get_invarspec(fh));
  TraceMgr_register_layer(TraceMgr_from_env(env), "model");
  // The reader stays registered, and with it the record and the map from literals to names, for
  // use after the model has been read.
  VamorEnv_set_value(env, ENV_AIG2SMV, reader);
  OptsHandler_set_option_value(env_get<OptsHandler>(env, ENV_OPTS_HANDLER), "input_file", filename);
  return 0;
}

// The record remains the reader's and must not be destroyed by the caller. This getter does not
// start the processing.
aiger_record* Aig2Smv_get_aiger(Aig2Smv* self) { return self->record; }
bool Aig2Smv_has_latches(Aig2Smv* self) {
  aig2smv_process(self);
  return self->has_latches;
}
size_t Aig2Smv_get_num_outputs(Aig2Smv* self) {
  aig2smv_process(self);
  return self->outputs.size();
}
// The reference points into the reader and is valid only as long as the reader lives.
const std::vector<node_ptr>& Aig2Smv_get_outputs(Aig2Smv* self) {
  aig2smv_process(self);
  return self->outputs;
}
// Gives TRUE when the latches were turned into assignments and no monitors were recognised; the
// same goes for Aig2Smv_get_init.
node_ptr Aig2Smv_get_trans(Aig2Smv* self) {
  aig2smv_process(self);
  return self->trans;
}
node_ptr Aig2Smv_get_init(Aig2Smv* self) {
  aig2smv_process(self);
  return self->init;
}
SymbTable* Aig2Smv_get_symb_table(Aig2Smv* self) { return self->st; }
