// The integer layer behind the arithmetic adaptor. After the rational simplex
// finds a model it tests integrality; a fractional model first goes through
// the equational check (the asserted integer equalities through the
// Diophantine solver, and every integer row's bounds tightened to multiples of
// the gcd of its coefficients), and what survives is split by a
// branch-and-bound lemma (x <= f) or (f+1 <= x) on a fractional variable.
#pragma once

#include "smt/la/laz_solver.h"

namespace drev::laz {

// The factory that the adaptor uses by default.
Solver *make_int_solver(LaConfig &config, TermManager *tm, Logger *logger, la::Solver *simplex,
                        la::LinearTermMapper *mapper, la::SlackManager *slacks);

} // namespace drev::laz
