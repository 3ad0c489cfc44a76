// Model-based projection of integer variables out of a conjunction of
// literals.
//
// The rational projections (Fourier-Motzkin, virtual substitution) read an
// integer variable as a real one, which over-approximates: taking i out of
// y = 2*i leaves true where the integer answer is "y is even". Over the
// integers one projection of a conjunction G at a model M is a conjunction P
// over the kept variables that M satisfies and that implies the existence of
// integer values of the eliminated variables under which G holds. It need not
// be all of the exact projection (a disjunction in general); for
// predecessors in IC3 this is what is wanted: every state of P is a real
// predecessor, and the predecessor found is one of them.
//
// A variable goes, in this order of preference:
//  - by an equality in which it has the coefficient 1 or -1: solved for it
//    and substituted (exact);
//  - by an equality a*x = t with |a| > 1: a*x replaced by t in the other
//    literals (each scaled by a) and t = 0 (mod a) added (exact);
//  - by its bounds alone, when each has the coefficient 1 or -1, few enough
//    and no congruence mentions it: every lower bound below every upper one
//    (exact);
//  - otherwise by the witness the model selects: the tightest lower bound
//    a*x >= L at the model (the tightest upper one without lower bounds) and
//    the least integer w above it that agrees with the model's value of x
//    modulo the congruences on x; a*w = L + d for a constant d, so x is
//    replaced by (L + d)/a, with L + d = a*M(x) modulo a times the moduli.
// A variable beside a real one takes its value in the model; one the linear
// reading does not reach (under a product, an uninterpreted function) has no
// projection here.
#pragma once

#include <optional>
#include <unordered_map>
#include <vector>

#include "smt/la/linear_combination.h"
#include "smt/la/term_mapper.h"
#include "smt/qe/projection.h"
#include "smt/terms/term_manager.h"

namespace drev::existelim {

class IntProjection {
public:
    // Without `congruences` no congruence is made: where one would be, the
    // variable takes its value in the model (for solvers that cannot read
    // a congruence that was not part of their formula). With
    // `split_equalities` an equality the projection makes is written as two
    // <= literals (of which a generalisation can drop one).
    IntProjection(TermManager *tm, bool congruences, bool split_equalities = false);
    IntProjection(const IntProjection &) = delete;
    IntProjection &operator=(const IntProjection &) = delete;

    // Takes the integer variables among `vars` out of `lits` (in place) at
    // the model `values`, which must give a value to every variable of the
    // literals. The other variables of `vars` are left where they are.
    // False, with `lits` unspecified, when a variable is out of reach, a
    // value is missing or the result does not hold at the model.
    bool project(std::vector<Literal> &lits, const std::vector<const Term *> &vars, const TermMap &values);

    // How often a variable took its model value (beside a real variable, or
    // where a congruence would be made without congruences), and
    // how often the witness of the model was taken (the other ways are
    // exact).
    unsigned num_model_values = 0;
    unsigned num_witnesses = 0;

private:
    // lc <= k, lc = k, or lc = k (mod m); integer coefficients throughout.
    struct Row {
        enum Rel { le, eq, cong } rel;
        la::LinearCombination lc;
        Number k, m;
    };

    bool linear_form(const Term *t, const Number &factor, la::LinearCombination &lc, Number &constant);
    bool read_row(const Term *atom, bool negated, Row &out);
    bool value_of(const la::LinearCombination &lc, Number &out);
    // whether the row holds at the model (false without a value)
    bool holds_at_model(const Row &r);
    bool normalize(Row &r);
    bool eliminate(int32_t x, std::vector<Row> &rows);
    void drop_subsumed(std::vector<Row> &rows, const std::vector<Literal> &kept);
    const Term *row_term(const Row &r);
    int open_literal(const Term *&t, bool &neg) const;

    TermManager *tm_;
    bool congruences_, split_equalities_;
    la::LinearTermMapper mapper_;
    const TermMap *values_ = nullptr;
    // set by linear_form when it meets a term that is not an integer
    bool mixed_ = false;
    std::unordered_map<int32_t, Number> var_values_;
    // the model with the values of the terms evaluated so far
    std::optional<TermMap> evaluated_;
};

} // namespace drev::existelim
