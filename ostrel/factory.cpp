#include "ostrel/factory.h"

#include "ostrel/abs_ic3.h"
#include "ostrel/avy.h"
#include "ostrel/bmc.h"
#include "ostrel/ic3.h"
#include "ostrel/itp.h"
#include "ostrel/itp_dar.h"
#include "ostrel/itp_seq.h"
#include "ostrel/kind.h"
#include "ostrel/l2s.h"
#include "ostrel/param_bmc.h"
#include "ostrel/param_bmc_ic3.h"
#include "ostrel/param_ic3.h"

namespace ostrel {

std::vector<std::string> algorithm_names() {
  return {"ic3",       "aic3",     "bmc",     "ind",     "itp",     "itps",     "dar",     "avy",      "paramic3",
          "parambmc",  "parambmcic3", "l2s-ic3", "l2s-ind", "l2s-itp", "l2s-avy", "l2s-aic3", "l2s-itps", "l2s-dar"};
}

namespace {

// A maker gets the name of the wrapped algorithm (empty except for the
// liveness-to-safety wrapper), the options, the model and the property.
using Maker = Prover *(*)(const std::string &inner, const Options &, Model &, int32_t);

template <class P>
Prover *make(const std::string &, const Options &o, Model &m, int32_t p) {
  return new P(o, m, p);
}

// The provers of this build, one line each. The entry named "l2s-" builds the
// liveness-to-safety wrapper around the algorithm named after that prefix.
const std::pair<const char *, Maker> kProvers[] = {
    {"ic3", make<IC3>},
    {"aic3", make<AbsIC3>},
    {"bmc", make<BMC>},
    {"ind", make<KInduction>},
    {"itp", make<ItpMc>},
    {"itps", make<ItpSeq>},
    {"dar", make<ItpDar>},
    {"avy", make<Avy>},
    {"paramic3", make<ParamIC3>},
    {"parambmc", make<ParamBMC>},
    {"parambmcic3", make<ParamBMCIC3>},
    {"l2s-", [](const std::string &inner, const Options &o, Model &m, int32_t p) -> Prover * {
       return new L2S(inner, o, m, p);
     }},
};

Maker find_maker(const std::string &name) {
  for (const auto &entry : kProvers)
    if (name == entry.first) return entry.second;
  return nullptr;
}

}  // namespace

Prover *create_prover(const std::string &name, const Options &options, Model &model, int32_t property) {
  static const std::string l2s = "l2s-";
  if (name.compare(0, l2s.size(), l2s) != 0) {
    Maker m = find_maker(name);
    return m ? m("", options, model, property) : nullptr;
  }
  // Only the wrapped names of the algorithm list ("l2s-ic3", ...) qualify.
  bool listed = false;
  for (const std::string &n : algorithm_names()) listed = listed || n == name;
  Maker m = listed ? find_maker(l2s) : nullptr;
  return m ? m(name.substr(l2s.size()), options, model, property) : nullptr;
}

}  // namespace ostrel
