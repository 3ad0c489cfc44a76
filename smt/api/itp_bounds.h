// The bounds of an interpolant that the others of their conjunction or
// disjunction imply, dropped (see env_itp_bounds.cpp).
#pragma once

#include "smt/terms/term.h"
#include "smt/terms/term_manager.h"
#include "smt/utils/configuration.h"

namespace drev {

// f with every bound over the reals (an arithmetic atom or its negation)
// that the other bounds of its conjunction imply, or that implies the
// disjunction of the other bounds of its disjunction, left out; a
// conjunction whose bounds are inconsistent is false, a disjunction whose
// bounds cover everything true. The result is equivalent to f. The searches
// run in environments of the given configuration over tm, a bounded number
// of them.
const Term *drop_implied_itp_bounds(TermManager *tm, const Configuration &plain, const Term *f);

} // namespace drev
