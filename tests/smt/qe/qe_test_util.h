// Shared pieces of the elimination tests: an environment with real and
// Boolean variables, linear atoms built from coefficient lists, and the
// reading of a result literal back as a constraint.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "smt/api/environment.h"
#include "smt/la/term_mapper.h"
#include "smt/qe/projection.h"
#include "smt/terms/term_manager.h"

namespace qe_test {

using drev::Number;
using drev::Term;
using drev::TermManager;
using drev::existelim::Literal;

// coefficients by variable name, e.g. {{"x", 1}, {"y", -1}}
using Coeffs = std::vector<std::pair<std::string, Number>>;

struct QeEnv {
    drev::Configuration config;
    std::unique_ptr<drev::Environment> env;
    TermManager &tm;
    QeEnv() : env(std::make_unique<drev::Environment>(config)), tm(*env->get_term_manager()) {}

    const Term *real(const std::string &name) { return tm.make_constant(tm.make_symbol(name, tm.get_real_type())); }
    const Term *boolean(const std::string &name)
    {
        return tm.make_constant(tm.make_symbol(name, tm.get_bool_type()));
    }
    const Term *num(const Number &n) { return tm.make_number(n); }
    const Term *sum(const Coeffs &cs)
    {
        const Term *s = num(0);
        for (const auto &[v, c] : cs) s = tm.make_plus(s, tm.make_times(num(c), real(v)));
        return s;
    }
    // sum(cs) <= b, sum(cs) = b
    const Term *leq(const Coeffs &cs, const Number &b) { return tm.make_leq(sum(cs), num(b)); }
    const Term *eq(const Coeffs &cs, const Number &b) { return tm.make_equal(sum(cs), num(b)); }
    // sum(cs) < b as the negation of b <= sum(cs)
    Literal lt_lit(const Coeffs &cs, const Number &b)
    {
        return drev::existelim::make_literal(tm.make_leq(num(b), sum(cs)), true);
    }
    Literal lit(const Term *atom, bool negated = false) { return drev::existelim::make_literal(atom, negated); }
};

// A constraint with its kind normalised to <= (1), < (0) or = (2), entries by
// variable name, scaled so that the first entry's coefficient is +1 or -1.
struct Normal {
    std::map<std::string, Number> coeffs;
    int kind = -1;
    Number bound;
    bool operator==(const Normal &o) const { return coeffs == o.coeffs && kind == o.kind && bound == o.bound; }
};

inline std::ostream &operator<<(std::ostream &os, const Normal &n)
{
    for (const auto &[v, c] : n.coeffs) os << c << "*" << v << " ";
    return os << (n.kind == 0 ? "<" : n.kind == 1 ? "<=" : n.kind == 2 ? "=" : "?") << " " << n.bound;
}

inline Normal normal(TermManager &tm, Literal l)
{
    drev::la::LinearTermMapper m(&tm);
    drev::la::Constraint c = m.linearize(drev::existelim::literal_atom(l), drev::existelim::literal_negated(l));
    std::map<std::string, Number> by_name;
    for (const auto &t : c.lc.terms) by_name[m.term_of_var(t.var)->get_symbol()->get_name()] = t.coeff;
    // scaled by the coefficient of the first variable in name order
    Number scale = by_name.empty() ? Number(1) : by_name.begin()->second.abs().reciprocal();
    if (c.kind == 2 && !by_name.empty() && by_name.begin()->second < Number(0)) scale.negate();
    int kind = c.kind;
    if (kind == 4 || kind == 5) {
        scale.negate();
        kind = kind == 4 ? 1 : 0;
    }
    Normal n;
    n.kind = kind;
    for (const auto &[v, k] : by_name) n.coeffs[v] = k * scale;
    n.bound = c.bound * scale;
    return n;
}

inline Normal make_normal(const Coeffs &cs, int kind, const Number &b)
{
    Normal n;
    for (const auto &[v, c] : cs) n.coeffs[v] = c;
    n.kind = kind;
    n.bound = b;
    return n;
}

} // namespace qe_test
