// The nodes each step of the pipeline makes in its own environment, per
// variable of a long model: a chain of Booleans beside a small hybrid
// process, taken through untiming, composition and the monolithic machine.
// Each step once made a context node for every key of the memo of its
// dependency walks, also where there is no context (nearly always, in a
// flat model), and the keys live as long as the environment; and it kept the
// memo itself, a set for each sub-formula, after the step. The counts are
// exact, whatever the load of the machine.
#include <string>

#include "addons/korlix/translate/korlixTranslate.h"
#include "core/compile/dependency/FormulaDependency.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/node/NodePkg.h"
#include "core/utils/st.h"
#include "korlix_fixture.h"

namespace {

class PipelineFootprint : public KorlixTest {
 protected:
  static constexpr int kChain = 2000;

  /* next(b_i) is b_{i-1} xor b_i: b_2 first holds after three steps. */
  static std::string chain_model() {
    std::string m =
        "MODULE Timer\n"
        "VAR x : continuous; y : continuous; c : continuous;\n"
        "EVENT tick;\n"
        "INIT x = 0 & y = 0 & c = 0\n"
        "INVAR c <= 1\n"
        "FLOW der(x) = 1 & der(y) = 2 & der(c) = 1\n"
        "TRANS EVENT = tick -> (c >= 1 & next(c) = 0 & next(x) = x & next(y) = y)\n"
        "MODULE main\nVAR t : Timer;\n";
    for (int i = 0; i < kChain; ++i) m += "  b" + std::to_string(i) + " : boolean;\n";
    m += "ASSIGN\n";
    for (int i = 0; i < kChain; ++i) m += "  init(b" + std::to_string(i) + ") := FALSE;\n";
    m += "  next(b0) := !b0;\n";
    for (int i = 1; i < kChain; ++i)
      m += "  next(b" + std::to_string(i) + ") := b" + std::to_string(i - 1) + " xor b" + std::to_string(i) + ";\n";
    m += "INVARSPEC !(b2 & t.x >= 0)\n";
    return m;
  }

  /* The answers a step's environment keeps of the dependency questions
     asked while the step was built. */
  static double memo_entries_per_variable(VamorEnv* step_env) {
    return static_cast<double>(st_count(formula_dependency_get_hash(SymbTable_from_env(step_env)))) / kChain;
  }
  static double nodes_per_variable(VamorEnv* step_env) {
    return static_cast<double>(NodeMgr_get(step_env)->created_count()) / kChain;
  }
};

TEST_F(PipelineFootprint, EachStepMakesFewNodesPerVariable) {
  const std::string model = write_file("chain.smv", chain_model());
  run_or_stop({"korlix_read_model -i " + model, "korlix_compile_model", "korlix_untime_network -m timed",
               "korlix_async2sync_network", "korlix_net2mono"});
  // Before: 33, 35 and 39 nodes per variable.
  EXPECT_LT(nodes_per_variable(KorlixTranslate_get_disc_env(env)), 29.5) << "untimed network";
  EXPECT_LT(nodes_per_variable(KorlixTranslate_get_async2sync_env(env)), 31.5) << "synchronous network";
  EXPECT_LT(nodes_per_variable(KorlixTranslate_get_net2mono_env(env)), 35.5) << "monolithic machine";
  // Before: 6 of each, for as long as the session keeps the step.
  for (VamorEnv* step : {KorlixTranslate_get_disc_env(env), KorlixTranslate_get_async2sync_env(env),
                         KorlixTranslate_get_net2mono_env(env)})
    EXPECT_LT(memo_entries_per_variable(step), 0.5) << "dependency memo";
  // The machine still has the chain's behaviour: b2 first holds after three
  // steps (b0 = F T F T, b1 = F F T T, b2 = F F F T).
  run_or_stop({"korlix_check_invar_bmc -k 3"});
  EXPECT_NE(out.take().find("is false, a counter-example of size 3 exists"), std::string::npos);
}

}  // namespace
