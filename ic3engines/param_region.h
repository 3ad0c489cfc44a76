// The parameter region of the parametric engines: the conjunction of the
// blocking constraints (negated bad regions) of the counterexamples found so
// far. A bad region is a set of parameter values under which the
// counterexample's behaviour exists: over Boolean parameters it is read off
// the counterexample's first state; otherwise it is the projection onto the
// parameters of the initial states in the first state's cube, or of the
// unrolled trace from the initial states.
//
// Every bad region computed here holds only values that truly have a
// counterexample: the first cube is always intersected with the initial
// states before it is projected (a cube that merely meets init may hold
// parameter values with no initial state in it, whose exclusion would cut
// safe values out of the region).
#pragma once

#include <cstdint>
#include <vector>

#include "ic3engines/options_manager.h"
#include "ic3engines/smt_support.h"
#include "smt/utils/logger.h"

namespace drev::ic3 {

class ParamRegionManager {
public:
    ParamRegionManager(SmtSystem &sys, OptionsManager &options);

    // Throws "non-Boolean parameters incompatible with monotonic option".
    void set_problem(const Term *property, const std::vector<const Term *> &params);
    bool all_boolean() const { return all_boolean_; }

    // The blocking constraint of a counterexample whose cubes are given
    // (first state first), conjoined to the region as well. Null (and
    // nothing changed) only when a bounded trace projection gave up.
    const Term *bad_region(const std::vector<SmtCube> &trace, bool first_state_only);
    // The good region; under param_minreg with non-Boolean parameters it is
    // restricted to the values that leave an initial state.
    const Term *final_region();
    const Term *region() const { return region_; }

private:
    const Term *boolean_region(const SmtCube &first);
    const Term *cube_region(const SmtCube &first);
    const Term *trace_region(const std::vector<SmtCube> &trace);
    // The values of the parameters the cube leaves open, in an initial
    // state of the region inside the cube.
    void complete_parameters(SmtCube &cube);
    const Term *conjoin(const Term *c);
    // The variables of f that are not kept, sorted by term id, each once.
    std::vector<const Term *> eliminated_vars(const Term *f, const TermSet &kept) const;

    SmtSystem &sys_;
    OptionsManager &options_;
    TermManager *tm_;
    Logger qe_logger_;
    TermSet params_;
    std::vector<const Term *> param_list_;
    const Term *property_ = nullptr;
    const Term *region_;
    const Term *minimized_ = nullptr;
    bool all_boolean_ = true;
    bool monotonic_;
};

} // namespace drev::ic3
