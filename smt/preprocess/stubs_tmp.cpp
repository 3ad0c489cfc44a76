// Temporary bodies so that the interfaces build; replaced by the real ones.
#include "smt/preprocess/adhoc_calculators.h"
#include "smt/preprocess/construct_encoders.h"
#include "smt/preprocess/free_coder.h"
#include "smt/preprocess/term_ite_encoder.h"
#include "smt/preprocess/toplevel_propagator.h"
#include "smt/terms/term_manager.h"
#include "smt/utils/logger.h"

namespace drev {

// Of the options only abstract_ites is read here; the unnamed integer has no effect.
ConstraintEncoder::ConstraintEncoder(TermManager &tm, Options o, int32_t) : tm_(tm), abstract_ites_(o.abstract_ites) {}
ConstraintEncoder::~ConstraintEncoder() = default;
void ConstraintEncoder::set_termination_test(TerminationTest *t) { termination_test_ = t; }
const Term *ConstraintEncoder::encode(const Term *f) { return f; }
const Term *ConstraintEncoder::encode_with_side_constraints(const Term *f, std::vector<const Term *> &out)
{
    // Drops whatever the caller left in the vector, so afterwards it holds no side constraints,
    // and the result is the same pointer that was passed in.
    out.clear();
    return f;
}
bool ConstraintEncoder::enter(const Term *) { return false; }

} // namespace drev
