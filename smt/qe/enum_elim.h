// Elimination by model enumeration: models of F are found one at a time in a
// private environment; each is turned into a projection, a formula without
// the variables to eliminate that the model satisfies, by model-guided
// virtual substitution (a Boolean variable takes its value, an arithmetic
// variable the bound of the atoms that the model selects, plus or minus an
// infinitesimal, or an infinity). The projection joins the result and its
// negation is asserted; the search ends when no model is left.
//
// The projection alone (`project_model`) serves callers with a model of their
// own, such as preimage computations.
#pragma once

#include <initializer_list>
#include <vector>

#include "smt/la/term_mapper.h"
#include "smt/qe/projection.h"
#include "smt/terms/term_manager.h"
#include "smt/utils/logger.h"

namespace drev {
class Environment;
}

namespace drev::existelim {

// The bounds of one variable v, each a constraint relating a term t without v
// to v: t = v (kind 2), t > v (kind 5, strict upper), t < v (kind 0, strict
// lower). A non-strict bound gives an equality candidate and a strict bound.
struct VarBounds {
    std::vector<la::Constraint> equalities;
    std::vector<la::Constraint> upper;
    std::vector<la::Constraint> lower;
};

class EnumElim {
public:
    enum SubstitutionKind { exact = 0, plus_infinity, minus_infinity, lower_plus_epsilon, upper_minus_epsilon };

    // `env` is read for its configuration and term manager; the simplifier
    // is accepted for the common interface and not used.
    EnumElim(Environment *env, Logger *logger, const Term *formula, const std::vector<const Term *> &vars,
             BoolSimplifier *simplifier);
    EnumElim(const EnumElim &) = delete;
    EnumElim &operator=(const EnumElim &) = delete;

    const Term *run();
    // The projection of the formula for one model (values of the variables
    // of the formula, at least of those to eliminate).
    const Term *project_model(const TermMap &model);

private:
    struct Choice {
        SubstitutionKind kind;
        const Term *term;
    };
    struct Lit {
        const Term *atom;
        bool negated;
    };

    const Term *normalize(const Term *f);
    // The distinct subterms of f below the connectives `through` (each
    // once, not themselves such connectives).
    std::vector<const Term *> leaves_below(const Term *f, std::initializer_list<const Symbol *> through) const;
    const Term *project_cube(const std::vector<const Term *> &vars, std::vector<Lit> &lits, TermMap &model);
    const Term *substitute_value(const Term *f, const Term *v, const Term *value);
    bool is_arith_atom(const Term *t) const;
    void collect_atom(const Term *v, const Term *atom, bool negated, VarBounds &bounds);
    VarBounds collect_bounds(const Term *v, const Term *f);
    Choice choose_bound(bool lower_side, const Term *v, const Term *u, const VarBounds &bounds, TermMap &model);
    const Term *bound_term(const la::Constraint &c, int32_t v);
    const Term *substitute_atom(const Term *atom, const Term *v, Choice choice);
    const Term *virtual_substitute(const Term *f, const Term *v, Choice choice);
    bool value_of(const Term *t, TermMap &model, Number &out);
    void refuse_leftovers(const Term *p);

    Environment *env_;
    TermManager *manager_;
    Logger *logger_;
    BoolSimplifier *simplifier_;
    const Term *formula_;
    std::vector<const Term *> elim_vars_;
    la::LinearTermMapper mapper_;
};

} // namespace drev::existelim
