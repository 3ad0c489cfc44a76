// C interface: the Boolean solver handle. A private environment sharing the
// caller's term manager takes the formulas once; the repeated checks then go
// straight to its DPLL engine under a stack of assumption literals, so no
// preprocessing runs between them.
#include <unordered_set>

#include "smt/api/c_api_internal.h"

using namespace drev;
using namespace drev::capi;

namespace {

// The state behind one handle. The configuration is declared before the environment and is
// therefore destroyed after it.
struct BoolSolver {
    Configuration config;
    std::unique_ptr<Environment> environment;
    std::vector<dpll::Lit> assumptions;
    // From an atom to the term the caller registered for it, possibly a negation, so that
    // conflicts are reported in the caller's own terms.
    std::unordered_map<const Term *, const Term *> atom_terms;
    // How many leading assumptions the last successful check covered. Popping and clearing keep it
    // no larger than the stack; pushing leaves it alone.
    size_t consistent_prefix = 0;
    std::vector<const Term *> formulas;

    DpllSolver *engine() const { return environment->get_dpll(); }
    TermManager *tm() const { return environment->get_term_manager(); }

    // The atom under the term's negations, and whether their number is odd.
    std::pair<const Term *, bool> atom_of(const Term *t) const
    {
        // Three negations of p give p and true; two give p and false.
        bool odd = false;
        while (t->get_symbol() == tm()->get_not_symbol()) {
            t = t->get_arg(0);
            odd = !odd;
        }
        return {t, odd};
    }

    void set_decisions(bool on) const
    {
        for (int v = 0; v < engine()->num_vars(); ++v) engine()->set_decision_var(v, on);
    }

    // Ignores the literal's sign and gives null for an atom that was never registered.
    const Term *term_of_lit(dpll::Lit p) const
    {
        const Term *atom = engine()->term_of_var(dpll::var(p));
        if (!atom) return nullptr;
        auto it = atom_terms.find(atom);
        return it == atom_terms.end() ? nullptr : it->second;
    }
};

BoolSolver *bs(drev_bool_solver s)
{
    return static_cast<BoolSolver *>(s.impl);
}

// Every function but create and destroy reports failures by -1 alone.
template <class F>
int quiet(drev_bool_solver s, F &&f) noexcept
{
    // A null handle also gives -1. Exceptions end here because the callers are C functions and
    // this one is noexcept, so an escaping exception would terminate the program.
    BoolSolver *b = bs(s);
    if (!b) return -1;
    try {
        return f(*b);
    } catch (...) {
    }
    return -1;
}

// Engine variables stop being decision variables on every way out of a
// full check.
struct NoDecisions {
    const BoolSolver &b;
    ~NoDecisions()
    {
        // A destructor must not let an exception out, least of all while another one is unwinding
        // the stack.
        try {
            b.set_decisions(false);
        } catch (...) {
        }
    }
};

} // namespace

extern "C" {

drev_bool_solver drev_bool_solver_create(drev_env e)
{
    EnvRecord *r = rec(e);
    if (!r) return drev_bool_solver{nullptr};
    auto *b = new BoolSolver();
    try {
        // The settings below change a private copy, so the caller's environment keeps its own.
        b->config = r->environment->get_config();
        b->config.proof_generation = false;
        b->config.interpolation = false;
        b->config.unsat_core_generation = 0;
        b->config.preprocessor.toplevel_propagation = false;
        // its assumptions reach the engine without the polarity checker,
        // which the polarity filters would then trust wrongly
        b->config.theory.pure_literal_filtering = false;
        b->config.theory.la.pure_equality_filtering = false;
        b->environment = std::make_unique<Environment>(b->config, r->tm());
        return drev_bool_solver{b};
    } catch (...) {
        delete b;
    }
    return drev_bool_solver{nullptr};
}

void drev_bool_solver_destroy(drev_bool_solver s)
{
    delete bs(s);
}

// The verdict of the solve is not reported: 0 means the formula was taken, even if the formulas
// now contradict each other.
int drev_bool_solver_assert(drev_bool_solver s, drev_term f)
{
    return quiet(s, [&](BoolSolver &b) {
        b.formulas.push_back(T(f));
        b.environment->assert_formula(T(f));
        b.set_decisions(false);
        b.environment->solve();
        return 0;
    });
}

int drev_bool_solver_add_term(drev_bool_solver s, drev_term t)
{
    return quiet(s, [&](BoolSolver &b) {
        const Term *atom = b.atom_of(T(t)).first;
        // Replaces an earlier registration of the same atom, whereas push_assumption keeps the
        // existing one.
        b.atom_terms[atom] = T(t);
        int v = -1;
        b.engine()->var_for_term(atom, v);
        b.set_decisions(false);
        return 0;
    });
}

int drev_bool_solver_push_assumption(drev_bool_solver s, drev_term t, int polarity)
{
    return quiet(s, [&](BoolSolver &b) {
        auto [atom, odd] = b.atom_of(T(t));
        int v = b.engine()->var_of_term(atom);
        if (v < 0) b.engine()->var_for_term(atom, v);
        // Each negation flips the polarity: pushing not p with polarity 1 has odd set, so
        // atom_true is false and the literal is ¬p.
        bool atom_true = (polarity != 0) != odd;
        b.assumptions.push_back(dpll::mk_lit(v, !atom_true));
        b.atom_terms.emplace(atom, T(t));
        return 0;
    });
}

int drev_bool_solver_pop_assumption(drev_bool_solver s, drev_term t)
{
    return quiet(s, [&](BoolSolver &b) {
        int v = b.engine()->var_of_term(b.atom_of(T(t)).first);
        // Removes everything down to and including the latest assumption on this atom, whatever
        // its polarity. From p, q, r, popping q leaves p, and a consistent prefix of 3 drops to 1.
        // An atom that is not on the stack empties it.
        while (!b.assumptions.empty()) {
            dpll::Lit p = b.assumptions.back();
            b.assumptions.pop_back();
            if (dpll::var(p) == v) break;
        }
        b.consistent_prefix = std::min(b.consistent_prefix, b.assumptions.size());
        return 0;
    });
}

int drev_bool_solver_clear_assumptions(drev_bool_solver s)
{
    return quiet(s, [&](BoolSolver &b) {
        b.assumptions.clear();
        b.consistent_prefix = 0;
        return 0;
    });
}

int drev_bool_solver_solve(drev_bool_solver s, drev_term *conflict)
{
    return quiet(s, [&](BoolSolver &b) {
        // Set up before decisions are switched on, so that an exception halfway through still
        // switches them off.
        NoDecisions restore{b};
        b.set_decisions(true);
        if (conflict) *conflict = drev_term{nullptr};
        if (b.engine()->solve(b.assumptions)) {
            b.consistent_prefix = b.assumptions.size();
            return 1;
        }
        std::unordered_set<dpll::Lit> in_conflict(b.engine()->conflict().begin(), b.engine()->conflict().end());
        // The engine's conflict holds complements of assumptions, hence the flipped bit. Scanning
        // from the top picks the latest one involved: with p, q, r assumed and ¬p, ¬q in the
        // conflict, q is reported.
        for (size_t i = b.assumptions.size(); i-- > 0;) {
            if (!in_conflict.count(b.assumptions[i] ^ 1)) continue;
            const Term *t = b.term_of_lit(b.assumptions[i]);
            if (t && conflict) *conflict = mk(t);
            break;
        }
        return 0;
    });
}

// Unlike the full check, this does not switch decisions on, so a 1 is a weaker answer than the one
// from drev_bool_solver_solve.
int drev_bool_solver_next_conflict(drev_bool_solver s, void *unused, drev_term *conflict)
{
    (void)unused;
    return quiet(s, [&](BoolSolver &b) {
        if (conflict) *conflict = drev_term{nullptr};
        if (b.engine()->solve(b.assumptions)) {
            b.consistent_prefix = b.assumptions.size();
            return 1;
        }
        // Reports the first assumption past the last consistent prefix, without consulting the
        // engine's conflict: with a prefix of 2 and five assumptions it is the third. If the
        // prefix already spans the stack, the conflict stays null.
        if (b.consistent_prefix < b.assumptions.size()) {
            const Term *t = b.term_of_lit(b.assumptions[b.consistent_prefix]);
            if (t && conflict) *conflict = mk(t);
        }
        return 0;
    });
}

// Gives -1 for an atom the engine does not know or has not assigned, as well as for failures. For
// not p with p true, odd flips the value and the result is 0.
int drev_bool_solver_value(drev_bool_solver s, drev_term t)
{
    return quiet(s, [&](BoolSolver &b) {
        auto [atom, odd] = b.atom_of(T(t));
        int v = b.engine()->var_of_term(atom);
        if (v < 0) return -1;
        dpll::lbool x = b.engine()->var_value(v);
        if (dpll::is_undef(x)) return -1;
        bool value = (x == dpll::l_True) != odd;
        return value ? 1 : 0;
    });
}

} // extern "C"
