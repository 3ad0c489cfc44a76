// Resolution of a parsed scenario into an ESMC: MS definitions become MS
// records (expressions flattened in their process's context), abstraction
// hints attach to MSs, MSCs collect their MSs by name and the single ESMC
// definition strings MSCs between conditions.
#include <map>
#include <set>
#include <vector>

#include "addons/korlix/network/KorlixNetwork.h"
#include "addons/korlix/parser/korlix_nodes.h"
#include "addons/korlix/scenario/KorlixScenario.h"
#include "addons/korlix/scenario/korlixScenarioUtils.h"
#include "addons/korlix/scenario/parser/scenario_parser.h"
#include "core/compile/compile.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/NodePkg.h"
#include "core/node/normalizers/normalizers.h"
#include "core/node/printers/printers.h"
#include "core/parser/parser.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"

namespace {

struct Resolver {
  VamorEnv* env;
  bool flatten;
  MasterNormalizer_ptr normalizer;
  NodeMgr* nodes;
  SymbTable* symbols;
  ErrorMgr* errmgr;
  StreamMgr* streams;
  MasterPrinter* printer;

  node_ptr norm(node_ptr n) const { return MasterNormalizer_normalize_node(normalizer, n); }

  /* The expression as stored in an MS of the process. */
  node_ptr expr_in(node_ptr expr, node_ptr process) const {
    if (flatten && expr != nullptr)
      expr = Compile_FlattenExpr(symbols, expr, Compile_ConcatContexts(env, nullptr, process));
    return norm(expr);
  }

  /* An invariant or event condition of an MS, as stored. */
  node_ptr condition_in(node_ptr expr, node_ptr process) const {
    node_ptr stored = expr_in(expr, process);
    if (flatten && expr != nullptr) require_condition(stored, node_get_lineno(expr));
    return stored;
  }

  /* Invariants and event conditions are conditions: a term of another type
     (a continuous variable, a sum) would reach the encoder as if it were
     one, and the check would give a verdict on a scenario that means
     nothing. The type checker reports its own violations (on the flattened
     condition, which has no line: the condition's line follows); another
     type is reported at the condition's line of the scenario file. */
  void require_condition(node_ptr flat, int line) const {
    SymbType* type = TypeChecker_get_expression_type(SymbTable_get_type_checker(symbols), flat, nullptr);
    if (type != nullptr && SymbType_is_boolean(type)) return;
    const bool badly_typed = type != nullptr && SymbType_is_error(type);
    refuse(line,
           badly_typed ? "The scenario condition %N is not well typed\n"
                       : "The scenario condition %N is not a boolean expression\n",
           flat);
  }

  template <class... Nodes>
  [[noreturn]] void refuse(int line, const char* fmt, Nodes... nodes) const {
    korlix_scenario::refuse(env, line, fmt, nodes...);
  }
};

/* The elements of a CONS list, first to last. */
std::vector<node_ptr> elements(node_ptr list) {
  std::vector<node_ptr> out;
  for (node_ptr l = list; l != nullptr; l = cdr(l)) out.push_back(car(l));
  return out;
}

/* The elements of a list the parser built newest first, in file order. */
std::vector<node_ptr> in_file_order(node_ptr list) {
  std::vector<node_ptr> out = elements(list);
  return {out.rbegin(), out.rend()};
}

MS* build_ms(const Resolver& r, node_ptr definition) {
  node_ptr ms_name = car(car(definition));
  node_ptr process = cdr(car(definition));
  MS* ms = MS_create(r.env, ms_name, process);
  ms->line = node_get_lineno(definition);
  // An undeclared name in a step unwinds past here: the chart goes with it.
  struct Guard {
    MS* ms;
    ~Guard() {
      if (ms != nullptr) MS_destroy(ms);
    }
  } guard{ms};
  node_ptr proc = MS_get_process(ms);
  // invariant, event block, next-event condition, invariant, ..., invariant
  const std::vector<node_ptr> steps = in_file_order(cdr(definition));
  size_t i = 0;
  for (; i + 3 < steps.size(); i += 3) {
    node_ptr invariant = car(steps[i]);
    node_ptr item = steps[i + 1];
    node_ptr event = car(car(item));
    node_ptr event_condition = car(cdr(item));
    node_ptr next_condition = car(steps[i + 2]);
    MS_add_step(ms, r.condition_in(invariant, proc), r.norm(event), r.condition_in(event_condition, proc),
                r.condition_in(next_condition, proc));
  }
  MS_add_last_invariant(ms, r.condition_in(car(steps[i]), proc));
  guard.ms = nullptr;
  return ms;
}

}  // namespace

ESMC* KorlixScenario_resolve(node_ptr definitions, KorlixNetwork* network, bool flatten) {
  VamorEnv* env = network->environment();
  Resolver r{env,
             flatten,
             static_cast<MasterNormalizer_ptr>(VamorEnv_get_value(env, ENV_NODE_NORMALIZER)),
             NodeMgr_get(env),
             static_cast<SymbTable*>(VamorEnv_get_value(env, ENV_SYMB_TABLE)),
             static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)),
             static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)),
             static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER))};

  // 1. sort the definitions (file order; a later definition of a name wins)
  std::vector<node_ptr> ms_defs, msc_defs, abs_defs;
  node_ptr esmc_def = nullptr;
  for (node_ptr d : in_file_order(definitions)) {
    switch (node_get_type(d)) {
      case SCENARIO_MS: ms_defs.push_back(d); break;
      case SCENARIO_MSC: msc_defs.push_back(d); break;
      case SCENARIO_ABSTRACTION: abs_defs.push_back(d); break;
      case SCENARIO_ESMC:
        if (esmc_def != nullptr) r.refuse(node_get_lineno(d), "The scenario contains more than one EXTENDED MSC");
        esmc_def = d;
        break;
      default:
        ErrorMgr_internal_error(r.errmgr, "Unkwnow type of scenario %d\n", node_get_type(d));
    }
  }

  // Every MS made here is either reached from the ESMC or freed before the
  // return, also when an undeclared name ends the command.
  struct Pool {
    std::vector<MS*> made;
    std::vector<MSC*> mscs;
    ESMC* esmc = nullptr;
    bool done = false;
    ~Pool() {
      std::set<MS*> kept;
      if (done && esmc != nullptr)
        for (int i = 0; i < ESMC_get_num_mscs(esmc); ++i)
          for (auto& entry : ESMC_get_msc(esmc, i)->ms_by_process) kept.insert(entry.second);
      std::set<MSC*> kept_mscs;
      if (done && esmc != nullptr)
        for (int i = 0; i < ESMC_get_num_mscs(esmc); ++i) kept_mscs.insert(ESMC_get_msc(esmc, i));
      for (MSC* msc : mscs) {
        if (kept_mscs.count(msc) != 0) continue;
        msc->ms_by_process.clear();
        MSC_destroy(msc);
      }
      if (!done && esmc != nullptr) {
        // its MSCs are in `mscs` and already gone: drop them from the ESMC
        esmc->num_mscs = 0;
        ESMC_destroy(esmc);
      }
      for (MS* ms : made)
        if (kept.count(ms) == 0) MS_destroy(ms);
    }
  } pool;

  // 2. the MSs
  std::map<node_ptr, MS*> ms_by_name;
  for (node_ptr d : ms_defs) {
    MS* ms = build_ms(r, d);
    pool.made.push_back(ms);
    ms_by_name[MS_get_name(ms)] = ms;
  }

  // 3. the abstractions
  std::map<node_ptr, node_ptr> abstraction_by_name;
  for (node_ptr d : abs_defs) {
    node_ptr name = r.norm(car(d));
    auto found = ms_by_name.find(name);
    if (found == ms_by_name.end()) r.refuse(node_get_lineno(d), "The MS %N needed by an ABSTRACTION was not declared!", car(d));
    node_ptr process = MS_get_process(found->second);
    node_ptr list = nullptr;
    for (node_ptr item : in_file_order(cdr(d))) {
      node_ptr resolved = NodeMgr_find_node(r.nodes, node_get_type(item), r.norm(car(item)),
                                            r.expr_in(cdr(item), process));
      list = NodeMgr_cons(r.nodes, resolved, list);
    }
    abstraction_by_name[name] = list;
  }

  // 4. the MSCs
  std::map<node_ptr, MSC*> msc_by_name;
  for (node_ptr d : msc_defs) {
    MSC* msc = MSC_create(r.nodes, car(d));
    msc->line = node_get_lineno(d);
    pool.mscs.push_back(msc);
    for (node_ptr ms_name : in_file_order(cdr(d))) {
      auto found = ms_by_name.find(r.norm(ms_name));
      if (found == ms_by_name.end())
        r.refuse(msc->line, "The MS %N needed by the MSC %N was not declared!", ms_name, car(d));
      // (an MSC joins at most one MS per process: a second one would
      // replace the first unseen)
      MS* other = MSC_get_ms(msc, MSC_process_key(msc, MS_get_process(found->second)));
      if (other != nullptr && other != found->second)
        r.refuse(msc->line, "The MSC %N has two MSs for the process %N: %N and %N", car(d),
                 MS_get_process(found->second), MS_get_name(other), MS_get_name(found->second));
      MSC_add_ms(msc, found->second, MS_get_process(found->second));
      auto abstraction = abstraction_by_name.find(r.norm(ms_name));
      if (abstraction != abstraction_by_name.end()) MSC_set_abstraction(msc, found->second, abstraction->second);
    }
    msc_by_name[r.norm(car(d))] = msc;
  }

  // 5. the ESMC
  if (esmc_def == nullptr) r.refuse(0, "No EMSC defined in the scenario!");
  pool.esmc = ESMC_create(car(esmc_def));
  const std::vector<node_ptr> items = in_file_order(cdr(esmc_def));
  size_t i = 0;
  for (; i + 2 < items.size(); i += 2) {
    auto found = msc_by_name.find(r.norm(items[i + 1]));
    if (found == msc_by_name.end())
      r.refuse(node_get_lineno(esmc_def), "The MSC %N needed by the EMSC %N was not declared!", items[i + 1],
               car(esmc_def));
    ESMC_add_msc(pool.esmc, r.norm(items[i]), found->second);
  }
  ESMC_add_last_condition(pool.esmc, r.norm(items[i]));
  pool.done = true;
  return pool.esmc;
}
