// Algorithm names and the prover factory.
#pragma once

#include <string>
#include <vector>

#include "ostrel/model.h"
#include "ostrel/options.h"
#include "ostrel/prover.h"

namespace ostrel {

std::vector<std::string> algorithm_names();
// A new prover owned by the caller, or null when no prover is available for the name.
Prover *create_prover(const std::string &name, const Options &options, Model &model, int32_t property);

}  // namespace ostrel
