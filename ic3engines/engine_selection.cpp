#include "ic3engines/ic3_handle.h"

#include "ic3engines/bmc_prover.h"
#include "ic3engines/bmc_smt.h"
#include "ic3engines/ctigar.h"
#include "ic3engines/ic3_sat.h"
#include "ic3engines/ipa_ic3.h"
#include "ic3engines/param_ic3.h"
#include "ic3engines/smt_ic3.h"

namespace drev::ic3 {

// The engine for an operating mode and the model's features. The engines
// over predicates (modes 1, 3 and 5) take every theory: their predicates
// are atoms of the model and their refinements interpolate concrete
// queries, and a theory the interpolator cannot cut leaves the abstraction
// unrefined ("refinement failure"), never a wrong verdict.
Prover *create_prover(Logger &logger, SmtModelManager &model, OptionsManager &options, int mode)
{
    unsigned f = model.get_features();
    bool boolean = f & FEATURE_BOOL;
    bool restricted = f & (FEATURE_UF | FEATURE_BV | FEATURE_ARRAYS);
    switch (mode) {
    case 2:
        if (restricted) throw Exception("model features incompatible with parameter synthesis");
        return new IC3SmtParam(logger, model, options);
    case 3:
        if (boolean) return new IC3SmtParam(logger, model, options);
        return new IC3SmtAbsParam(logger, model, options);
    case 1:
        if (boolean) return new IC3Sat(logger, model, options);
        return new IC3SmtAbs(logger, model, options);
    case 5:
        if (boolean) return new IC3Sat(logger, model, options);
        return new CTIGAR(logger, model, options);
    case 4:
        if (boolean) return new BmcProver(logger, model, options);
        return new SmtBmcProver(logger, model, options);
    default:
        if (boolean) return new IC3Sat(logger, model, options);
        if (restricted) throw Exception("model features incompatible with concrete ic3");
        return new IC3Smt(logger, model, options);
    }
}

} // namespace drev::ic3
