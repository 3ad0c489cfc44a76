// The value of a floating-point term in a model that gives values to its
// floating-point leaves: the floating-point solvers answer a model value of
// an operation this way, from the values of its operands.
#pragma once

#include <unordered_map>

#include "smt/fp/acdcl/fp_interval.h"
#include "smt/terms/term_manager.h"
#include "smt/utils/ieee_float.h"

namespace drev::fp {

// A term whose value a floating-point solver takes from outside: a
// constant, an if-then-else, an array read, a conversion from a
// bit-vector, or an application of an uninterpreted function.
bool is_fp_leaf_term(const TermManager &tm, const Term *t);

// The value of `t` under the values of its floating-point leaves, built
// bottom-up through the term manager with its simplifier on, so that
// constant arguments fold into a numeral or a truth value. A rounding-mode
// constant is its own value; another rounding-mode term takes its value
// from `rounding` when that is given. Null when a leaf or a rounding-mode
// term below has no value.
const Term *evaluate_in_model(TermManager &tm, const std::unordered_map<const Term *, IEEEFloat, TermIdHash> &values,
                              const Term *t,
                              const std::unordered_map<const Term *, const Term *, TermIdHash> *rounding = nullptr);

} // namespace drev::fp
