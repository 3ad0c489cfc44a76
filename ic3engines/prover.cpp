/*
 * Picks and allocates the engine for a mode number and the model's features, and turns counters
 * and times into the text entries of an engine's statistics.
 */
#include "ic3engines/prover.h"

#include <cstdio>

#include "ic3engines/bmc_prover.h"
#include "ic3engines/bmc_smt.h"
#include "ic3engines/ic3_sat.h"
#include "ic3engines/ipa_ic3.h"
#include "ic3engines/smt_ic3.h"

namespace drev::ic3 {

void add_stat(Stats &s, const char *name, unsigned value)
{
    s.emplace_back(name, std::to_string(value));
}

// Times are kept as text with three decimals, so 1.23456 is stored as "1.235". An argument of type
// int fits neither overload better and would not compile.
void add_stat(Stats &s, const char *name, double seconds)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", seconds);
    s.emplace_back(name, buf);
}

// The engine for an operating mode and the model's features. Parameter
// synthesis does not exist yet: those choices answer null, which the
// interface reports.
Prover *create_prover(Logger &logger, SmtModelManager &model, OptionsManager &options, int mode)
{
    // The engine is allocated with new and not kept here, so the caller has to delete it. Modes 1
    // and 4 and the default test boolean before anything else, so a model with FEATURE_BOOL never
    // reaches their exceptions.
    unsigned f = model.features();
    bool boolean = f & FEATURE_BOOL;
    bool restricted = f & (FEATURE_UF | FEATURE_BV | FEATURE_ARRAYS);
    switch (mode) {
    case 2:
        if (restricted) throw Exception("model features incompatible with parameter synthesis");
        return nullptr;
    case 3:
        return nullptr;
    case 1:
        if (boolean) return new IC3Sat(logger, model, options);
        if (restricted) throw Exception("model features incompatible with implicit abstraction");
        return new IC3SmtAbs(logger, model, options);
    case 5:
        return boolean ? new IC3Sat(logger, model, options) : nullptr;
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
