/*
 * Runs the bounded search first and, if it ends undecided, hands its region clauses as a model
 * constraint to an IC3 run. Whether ic3 is set records which phase gave the result, and the other
 * methods choose their source by it.
 */
#include "ostrel/param_bmc_ic3.h"

#include "ostrel/param_common.h"

namespace ostrel {

namespace {
// Conjoins an edge to the model's constraints for the life of the object and
// sets them back on every way out, exceptions included.
class ConstraintScope {
 public:
  ConstraintScope(Model &m, AigEdge saved, AigEdge extra) : m_(m), saved_(saved) { m_.add_constraint(extra); }
  ~ConstraintScope() { m_.set_constraints(saved_); }

 private:
  Model &m_;
  AigEdge saved_;
};
}  // namespace

ParamBMCIC3::ParamBMCIC3(const Options &opts, Model &m, int32_t prop)
    : options(opts), model(m), property(prop), bmc(std::make_unique<ParamBMC>(opts, m, prop)),
      saved_constraints(m.constraints()), bmc_regions(m.aig().aig_true()) {}

ParamBMCIC3::~ParamBMCIC3() {
  ic3.reset();
  bmc.reset();
}

int ParamBMCIC3::prove() {
  return stop_on_interrupt([&]() -> int {
    int r = bmc->prove();
    if (r != 2) return r;
    std::vector<Cube> regions;
    bmc->get_invariant(regions);
    AigEdge c = clauses_edge(model.aig(), regions);
    // The depth limit served the bounded phase only; options is this object's own copy, so the
    // caller's value stays.
    options.maxdepth = 0;
    // Kept because the scope below drops the constraint when prove returns, and get_counterexample
    // has to put it back.
    bmc_regions = c;
    ConstraintScope scope(model, saved_constraints, c);
    ic3 = std::make_unique<ParamIC3>(options, model, property);
    return ic3->prove();
  });
}

int ParamBMCIC3::get_counterexample(std::vector<Cube> &out) {
  if (!ic3) return bmc->get_counterexample(out);
  ConstraintScope scope(model, saved_constraints, bmc_regions);
  return ic3->get_counterexample(out);
}

bool ParamBMCIC3::get_invariant(std::vector<Cube> &out) {
  if (!bmc->get_invariant(out)) return false;
  if (!ic3) return true;
  // ParamIC3 overwrites the vector it is given, so its regions go through a second one.
  std::vector<Cube> more;
  if (!ic3->get_invariant(more)) return false;
  out.insert(out.end(), more.begin(), more.end());
  return true;
}

std::vector<std::pair<std::string, std::string>> ParamBMCIC3::get_stats() {
  std::vector<std::pair<std::string, std::string>> s;
  // Prefixes keep apart names that both phases report, such as num_bad_regions.
  for (auto &p : bmc->get_stats()) s.emplace_back("bmc_" + p.first, p.second);
  if (ic3)
    for (auto &p : ic3->get_stats()) s.emplace_back("ic3_" + p.first, p.second);
  return s;
}

}  // namespace ostrel
