// Tests that read the integer layer's own state: the layer that the adaptor
// creates is captured through the factory hook while an instance lives.
#pragma once

#include "smt/la/int_solver_impl.h"

namespace drev::laz_test {

class IntLayerCapture {
public:
    IntLayerCapture() : previous(laz::get_solver_factory()) { laz::set_solver_factory(&make); }
    ~IntLayerCapture()
    {
        laz::set_solver_factory(previous);
        layer = nullptr;
    }
    IntLayerCapture(const IntLayerCapture &) = delete;
    IntLayerCapture &operator=(const IntLayerCapture &) = delete;

    // The layer made last (by the adaptor made last).
    static inline laz::IntSolver *layer = nullptr;

private:
    static laz::Solver *make(LaConfig &c, TermManager *t, Logger *l, la::Solver *s, la::LinearTermMapper *m,
                             la::SlackManager *k)
    {
        return layer = static_cast<laz::IntSolver *>(laz::make_int_solver(c, t, l, s, m, k));
    }
    laz::SolverFactory previous;
};

} // namespace drev::laz_test
