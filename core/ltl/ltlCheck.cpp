// Deciding LTL properties by BDDs through a tableau: the check record's
// steps (tableau construction in a temporary layer, product with the
// model's machine, fair initial states, counterexample) with the layer
// removed on every way out.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/compile/FlatHierarchy.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/ltl/ltl.h"
#include "core/ltl/ltl2smv.h"
#include "core/mc/mcCheck.h"
#include "core/mc/mcInt.h"
#include "core/mc/mcTrace.h"
#include "core/node/node_types.h"
#include "core/prop/Prop.h"
#include "core/wff/ExprMgr.h"

namespace {

const char* const kArtifactsClass = "Artifacts Class";
const char* const kCounterKey = "ltl_spec_counter";

/* The tableau layer of one check, removed from both encoders and the table
   when the check ends, however it ends. */
class TableauLayer {
 public:
  TableauLayer(VamorEnv* env, BddEnc_ptr enc) : env_(env), enc_(enc), st_(BaseEnc_get_symb_table(enc)) {
    /* the table names it ("__TempLayer_<n>"), so that it never meets
       another temporary layer of the table, such as a property rewriter's */
    layer_ = SymbTable_create_layer(st_, nullptr, 3);
    name_ = SymbLayer_get_name(layer_);
    if (!SymbTable_layer_class_exists(st_, kArtifactsClass)) SymbTable_create_layer_class(st_, kArtifactsClass);
    SymbTable_add_layer_to_class(st_, name_.c_str(), kArtifactsClass);
  }
  ~TableauLayer() {
    BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(enc_);
    if (BaseEnc_layer_occurs(enc_, name_.c_str())) BaseEnc_remove_layer(enc_, name_.c_str());
    if (BaseEnc_layer_occurs(bool_enc, name_.c_str())) BaseEnc_remove_layer(bool_enc, name_.c_str());
    if (SymbTable_layer_class_exists(st_, kArtifactsClass))
      SymbTable_remove_layer_from_class(st_, name_.c_str(), kArtifactsClass);
    SymbTable_remove_layer(st_, layer_);
  }
  void commit() {
    BaseEnc_commit_layer(BoolEncClient_get_bool_enc(enc_), name_.c_str());
    BaseEnc_commit_layer(enc_, name_.c_str());
  }
  SymbLayer_ptr layer() const { return layer_; }

 private:
  VamorEnv* env_;
  BddEnc_ptr enc_;
  SymbTable_ptr st_;
  std::string name_;
  SymbLayer_ptr layer_;
};

/* Whether an operator of the kind `wanted` asks for occurs among the
   temporal and Boolean operators of a formula (the tableau reads
   everything else as a proposition). */
template <class Wanted>
bool has_operator(node_ptr root, Wanted wanted) {
  std::vector<node_ptr> stack{root};
  while (!stack.empty()) {
    node_ptr f = stack.back();
    stack.pop_back();
    if (f == nullptr) continue;
    const int type = node_get_type(f);
    if (wanted(type)) return true;
    switch (type) {
      case AND: case OR: case XOR: case XNOR: case IMPLIES: case IFF: case U: case V: case S: case T:
        stack.push_back(cdr(f));
        [[fallthrough]];
      case NOT: case X: case G: case F: case Y: case Z: case H: case O:
        stack.push_back(car(f));
        break;
      default: break;
    }
  }
  return false;
}

bool has_past_operator(node_ptr root) {
  return has_operator(root, [](int type) {
    switch (type) {
      case Y: case Z: case H: case O: case S: case T: return true;
      default: return false;
    }
  });
}

/* No temporal operator, future or past (nor a branching one), among the
   Boolean operators of f. */
bool is_proposition(node_ptr root) {
  return !has_operator(root, [](int type) {
    switch (type) {
      case X: case G: case F: case U: case V: case Y: case Z: case H: case O: case S: case T:
      case EX: case AX: case EF: case AF: case EG: case AG: case EU: case AU:
        return true;
      default: return false;
    }
  });
}

/* A future formula f as X^k g with k as large as the operators allow: X
   commutes with every future operator on infinite paths (G X a = X G a,
   X a U X b = X (a U b), !X a = X !a), so X's under operators whose
   operands all begin with them move to the top. A formula without such X's
   is returned as it is (k = 0). The walk keeps its own stack: chains of X
   run thousands deep. */
std::pair<int, node_ptr> pull_nexts_up(NodeMgr_ptr nm, node_ptr root) {
  std::unordered_map<node_ptr, std::pair<int, node_ptr>> done;
  auto kids = [](node_ptr f) -> int {
    switch (node_get_type(f)) {
      case X: case NOT: case G: case F: return 1;
      case AND: case OR: case XOR: case XNOR: case IMPLIES: case IFF: case U: case V: return 2;
      default: return 0;
    }
  };
  auto with_nexts = [nm](int k, node_ptr g) {
    for (; k > 0; --k) g = NodeMgr_find_node(nm, X, g, nullptr);
    return g;
  };
  std::vector<node_ptr> stack{root};
  while (!stack.empty()) {
    node_ptr f = stack.back();
    if (done.count(f) != 0) {
      stack.pop_back();
      continue;
    }
    const int n = kids(f);
    bool pending = false;
    for (int i = 0; i < n; ++i) {
      node_ptr c = i == 0 ? car(f) : cdr(f);
      if (done.count(c) == 0) {
        stack.push_back(c);
        pending = true;
      }
    }
    if (pending) continue;
    stack.pop_back();
    std::pair<int, node_ptr> r{0, f};
    if (n == 1) {
      const auto [k, g] = done.at(car(f));
      if (node_get_type(f) == X) r = {k + 1, g};
      else if (k > 0) r = {k, NodeMgr_find_node(nm, node_get_type(f), g, nullptr)};
    } else if (n == 2) {
      const auto [ka, ga] = done.at(car(f));
      const auto [kb, gb] = done.at(cdr(f));
      const int k = std::min(ka, kb);
      if (k > 0) r = {k, NodeMgr_find_node(nm, node_get_type(f), with_nexts(ka - k, ga), with_nexts(kb - k, gb))};
    }
    done.emplace(f, r);
  }
  return done.at(root);
}

/* G (a -> X^k b) with propositions a and b and k >= 1 decided on the model
   alone: it fails exactly when a state of a, reachable, has after k steps a
   state outside b from which a fair path starts (the fairness of a path
   lies in its infinite suffix, so the steps before do not matter). That is
   k images of the model, where the tableau's register of k bits made every
   fixpoint of the product take k iterations over sets spanning the
   register. Answers nothing (false) when the formula is not of that form or
   the model has compassion constraints or reachable states given from
   outside (no layers to go back through), or a or b speaks of inputs;
   otherwise sets *holds, and *cex_path (when asked) to a fair path from an
   initial state that breaks the formula. */
bool check_delayed_response(BddFsm_ptr model, BddEnc_ptr enc, node_ptr context, node_ptr body, bool* holds,
                            node_ptr* cex_path) {
  if (body == nullptr || node_get_type(body) != G || car(body) == nullptr || node_get_type(car(body)) != IMPLIES)
    return false;
  node_ptr a = car(car(body));
  node_ptr b = cdr(car(body));
  int k = 0;
  for (; b != nullptr && node_get_type(b) == X; b = car(b)) ++k;
  if (k == 0 || !is_proposition(a) || !is_proposition(b)) return false;
  if (!FairnessList_is_empty(model->compassion) || BddFsm_has_given_reachable_states(model)) return false;
  BddRef fa = McRef(model, Mc_eval_spec(model, enc, a, context));
  BddRef fb = McRef(model, Mc_eval_spec(model, enc, b, context));
  BddRef inputs(model->dd, BddEnc_get_input_vars_cube(enc));
  if (fa.exists(inputs.get()) != fa || fb.exists(inputs.get()) != fb) return false;
  /* layers[j]: the states reached in j steps from a reachable state of a */
  std::vector<BddRef> layers{McRef(model, BddFsm_get_reachable_states(model)) & fa & model->invar};
  for (int j = 0; j < k; ++j) layers.push_back(McRef(model, BddFsm_get_image(model, layers.back().get())));
  BddRef bad = layers.back() & (!fb) & McRef(model, BddFsm_get_fair_states(model));
  *holds = bad.is_false();
  if (*holds || cex_path == nullptr) return true;
  /* From a bad state: a fair path forwards, the k steps back to a state of
     a, and the way back from it to an initial state. */
  BddRef last = mc_pick_one_state(model, bad);
  NodeMgr_ptr nm = mc_nodes(model);
  node_ptr start = Mc_path_push(model->dd, nullptr, BddRef(last).release());
  node_ptr tru = NodeMgr_find_node(nm, TRUE, nullptr, nullptr);
  node_ptr spec = NodeMgr_find_node(nm, NOT, NodeMgr_find_node(nm, EG, tru, nullptr), nullptr);
  node_ptr expl = Mc_explain(model, enc, start, spec, nullptr);
  node_ptr newest = expl != nullptr ? expl : start;
  node_ptr path = Mc_path_reverse(model->dd, newest);
  Mc_path_free(model->dd, newest);
  std::vector<BddRef> before =
      mc_path_back_through_layers(model, last, k, [&layers](int j) { return layers[j]; });
  const BddRef first = before.back();
  const int n = BddFsm_get_distance_of_states(model, first.get());
  const std::vector<BddRef> way = mc_path_back_through_layers(
      model, first, n, [model](int j) { return McRef(model, BddFsm_get_reachable_layer(model, j)); });
  before.insert(before.end(), way.begin(), way.end());
  for (const BddRef& s : before) path = Mc_path_push(model->dd, path, BddRef(s).release());
  *cex_path = path;
  return true;
}

/* The machine of the product, destroyed with the check. */
struct FsmHolder {
  BddFsm_ptr fsm = nullptr;
  ~FsmHolder() { BddFsm_destroy(fsm); }
};

}  // namespace

void Ltl_spec_to_hierarchy(VamorEnv* env, node_ptr formula, node_ptr context, LtlTranslator translator,
                           SymbLayer_ptr layer, FlatHierarchy* hierarchy) {
  ExprMgr_ptr em = static_cast<ExprMgr_ptr>(VamorEnv_get_value(env, ENV_EXPR_MANAGER));
  if (ExprMgr_is_true(em, formula)) return;
  const intptr_t stored = reinterpret_cast<intptr_t>(VamorEnv_get_value(env, kCounterKey));
  const unsigned n = stored == 0 ? 0 : static_cast<unsigned>(stored - 2);
  VamorEnv_set_value(env, kCounterKey, reinterpret_cast<void*>(static_cast<intptr_t>(n + 1 + 2)));
  node_ptr module = translator(env, n, formula);
  compile_insert_module(env, module);
  if (opt_verbose_level_gt(mc_opts_env(env), 0))
    Logger_log(static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER)), "Flattening the generated tableau....");
  SymbTable_ptr st = SymbTable_from_env(env);
  FlatHierarchy* fh = Compile_MakeFlatHierarchyOfModule(env, st, layer, car(car(module)), context, nullptr, false,
                                                        true, false, nullptr);
  FlatHierarchy_mergeinto(hierarchy, fh);
  FlatHierarchy_destroy(fh);
}

bool Ltl_check_formula(VamorEnv* env, BddFsm_ptr model, node_ptr formula, node_ptr* cex_path) {
  OptsHandler* opts = mc_opts_env(env);
  const bool el_fwd = get_oreg_justice_emptiness_bdd_algorithm(opts) == BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD;
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(model);
  SymbTable_ptr st = BaseEnc_get_symb_table(enc);
  if (!opt_cone_of_influence(opts) && opt_use_reachable_states(opts) && !opt_ltl_tableau_forward_search(opts))
    bdd_free(model->dd, BddFsm_get_reachable_states(model));
  TableauLayer layer(env, enc);
  FsmHolder product;
  /* The formula's leading X operators are taken as steps of the model:
     X^k g fails exactly when a state reached in k steps starts a fair path
     on which g fails, so g alone goes to the tableau, with the product's
     initial states those reached in k steps. In the tableau each X is a
     variable holding its operand one step ahead, a shift register whose
     product with the model takes k iterations of every fixpoint, each over
     sets that span the register: a chain k deep cost time quadratic in k
     and more, where k images of the model alone cost time linear in k. */
  node_ptr context = nullptr;
  node_ptr body = formula;
  if (body != nullptr && node_get_type(body) == CONTEXT) {
    context = car(body);
    body = cdr(body);
  }
  /* A delayed response G (a -> X^k b) needs no tableau at all. */
  bool holds = false;
  if (check_delayed_response(model, enc, context, body, &holds, cex_path)) return holds;
  /* A past operator in g would look back before the tableau's start. The
     X's that commute up to the top (G X^k p is X^k G p) are taken so too. */
  std::vector<BddRef> steps{McDup(model, model->init) & model->invar};  // states reached in 0, 1, ... steps
  if (body != nullptr && !has_past_operator(body)) {
    const auto [k, g] = pull_nexts_up(mc_nodes(model), body);
    body = g;
    for (int i = 0; i < k; ++i) steps.push_back(McRef(model, BddFsm_get_image(model, steps.back().get())));
  }
  const int delay = static_cast<int>(steps.size()) - 1;
  ErrorMgr* em = mc_errmgr(model);
  const bool built = ErrorMgr_protect(em, [&] {
    FlatHierarchy* fh = FlatHierarchy_create(st);
    node_ptr f = ExprMgr_not(static_cast<ExprMgr_ptr>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)), body);
    LtlTranslator tr = opt_ltl2smv_single_justice(opts) ? ltl2smv_with_single_justice : ltl2smv_with_justices;
    Ltl_spec_to_hierarchy(env, f, context, tr, layer.layer(), fh);
    if (opt_verbose_level_gt(opts, 0)) {
      Logger_log(mc_logger(model), ".... done\n");
      Logger_log(mc_logger(model), "Creating LTL tableau variables...\n");
    }
    layer.commit();
    product.fsm = BddFsm_create_from_hierarchy(enc, fh, BaseTrans_get_type(model->trans));
    BddRef tableau_init = McDup(product.fsm, product.fsm->init);
    BddFsm_apply_synchronous_product(product.fsm, model);
    if (delay > 0) {
      BddRef init = tableau_init & steps.back();
      bdd_free(product.fsm->dd, product.fsm->init);
      product.fsm->init = init.release();
    }
    FlatHierarchy_destroy(fh);
  });
  if (!built) {
    std::fprintf(StreamMgr_get_error_stream(mc_streams(model)), "An error occured during tableau construction.\n");
    ErrorMgr_exit(em, 1);
  }
  BddFsm_ptr fsm = product.fsm;
  BddRef s0;
  const bool with_compassion = !FairnessList_is_empty(fsm->compassion);
  if (!with_compassion) {
    BddRef fair = McRef(fsm, el_fwd ? BddFsm_get_revfair_states(fsm) : BddFsm_get_fair_states(fsm));
    if (opt_verbose_level_gt(opts, 0) && fair.is_false()) ErrorMgr_warning_fsm_fairness_empty(em);
    if (!el_fwd) {
      /* NOT EG TRUE fails exactly in the fair initial states. */
      s0 = McDup(fsm, fsm->init) & fsm->invar & fair;
    } else {
      /* Forward Emerson-Lei: the states reached from a fair cycle, taken
         within the product's reachable states (the check runs with
         "use_reachable_states" on; they are taken here too, so that no
         unreachable cycle counts). There is one exactly when some initial
         state starts a fair path, but those states lie on or after the
         cycle: an initial state has no predecessor to come from, so they
         are not cut down to the initial states (which would keep only
         initial states on a cycle and leave a formula false on a path that
         leaves its first state unrefuted). A counterexample starts at an
         initial state: it is taken from the fair initial states of the
         backward fixpoint. */
      s0 = fair & McRef(fsm, BddFsm_get_reachable_states(fsm));
      if (!s0.is_false() && cex_path != nullptr)
        s0 = McDup(fsm, fsm->init) & fsm->invar & McRef(fsm, BddFsm_get_fair_states(fsm));
    }
  } else {
    s0 = McRef(fsm, ltl_compassion_feasible_states(fsm));
  }
  if (s0.is_false() || cex_path == nullptr) return s0.is_false();
  node_ptr path;
  if (with_compassion) {
    path = ltl_compassion_witness(fsm, s0.get());
  } else {
    BddRef one = mc_pick_one_state(fsm, s0);
    node_ptr start = Mc_path_push(fsm->dd, nullptr, one.release());
    NodeMgr_ptr nm = mc_nodes(fsm);
    node_ptr tru = NodeMgr_find_node(nm, TRUE, nullptr, nullptr);
    node_ptr spec = NodeMgr_find_node(nm, NOT, NodeMgr_find_node(nm, EG, tru, nullptr), nullptr);
    node_ptr expl = Mc_explain(fsm, enc, start, spec, nullptr);
    node_ptr newest = expl != nullptr ? expl : start;
    path = Mc_path_reverse(fsm->dd, newest);
    Mc_path_free(fsm->dd, newest);
  }
  /* The steps taken before the tableau's start, back to an initial state. */
  if (delay > 0) {
    const std::vector<BddRef> before = mc_path_back_through_layers(
        model, McDup(model, reinterpret_cast<bdd_handle>(car(path))), delay, [&steps](int k) { return steps[k]; });
    for (const BddRef& b : before) path = Mc_path_push(model->dd, path, BddRef(b).release());
  }
  /* No tableau variable reaches the trace. */
  BddRef cube(fsm->dd, BddEnc_get_layer_vars_cube(enc, layer.layer(), 15));
  for (node_ptr p = path; p != nullptr; p = cdr(p)) {
    bdd_handle old = reinterpret_cast<bdd_handle>(car(p));
    p->left = reinterpret_cast<node_ptr>(bdd_forsome(fsm->dd, old, cube.get()));
    bdd_free(fsm->dd, old);
  }
  *cex_path = path;
  return false;
}

