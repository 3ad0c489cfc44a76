#include "ostrel/factory.h"

#include "ostrel/bmc.h"
#include "ostrel/ic3.h"
#include "ostrel/kind.h"

namespace ostrel {

std::vector<std::string> algorithm_names() {
  return {"ic3",       "aic3",     "bmc",     "ind",     "itp",     "itps",     "dar",     "avy",      "paramic3",
          "parambmc",  "parambmcic3", "l2s-ic3", "l2s-ind", "l2s-itp", "l2s-avy", "l2s-aic3", "l2s-itps", "l2s-dar"};
}

Prover *create_prover(const std::string &name, const Options &options, Model &model, int32_t property) {
  if (name == "ic3") return new IC3(options, model, property);
  if (name == "bmc") return new BMC(options, model, property);
  if (name == "ind") return new KInduction(options, model, property);
  // The other algorithm names have no prover in this build.
  return nullptr;
}

}  // namespace ostrel
