#include "smt/la/int_solver.h"

#include <algorithm>
#include <gmpxx.h>
#include <map>
#include <optional>

#include "smt/la/diophantine.h"
#include "smt/la/fresh_var_provider.h"
#include "smt/la/simplex.h"
#include "smt/la/slack_manager.h"
#include "smt/la/term_mapper.h"
#include "smt/terms/term_manager.h"

namespace drev::laz {

namespace {

Number floor_of(const Number &n)
{
    mpz_class q;
    mpz_fdiv_q(q.get_mpz_t(), n.get_num().get_mpz_t(), n.get_den().get_mpz_t());
    return Number(q, mpz_class(1));
}

Number ceil_of(const Number &n)
{
    mpz_class q;
    mpz_cdiv_q(q.get_mpz_t(), n.get_num().get_mpz_t(), n.get_den().get_mpz_t());
    return Number(q, mpz_class(1));
}

// The largest integer below or at a value a + k·delta (delta positive and
// infinitesimal).
Number floor_of(const la::DeltaValue &v)
{
    Number f = floor_of(v.real());
    if (v.real().is_integer() && v.delta().sign() < 0) f -= 1;
    return f;
}

Number ceil_of(const la::DeltaValue &v)
{
    Number c = ceil_of(v.real());
    if (v.real().is_integer() && v.delta().sign() > 0) c += 1;
    return c;
}

// The Diophantine solver is run one-shot: its fresh variables live only for
// one check and take ids far above every variable of the term mapper, so they
// never alias a problem variable or a slack.
class ScratchFreshVars : public FreshVarProvider {
public:
    int32_t new_var() override { return next++; }
    void release_var(int32_t) override {}
    int32_t next = 1 << 29;
};

class IntSolver : public Solver {
public:
    IntSolver(TermManager *tm, la::Solver *simplex, la::LinearTermMapper *mapper, la::SlackManager *slacks)
        : tm(tm), simplex(simplex), mapper(mapper), slacks(slacks)
    {
    }

    void set_logger(Logger *) override {}
    void set_termination_test(TerminationTest *t) override { termination = t; }
    void notify_asserted(int32_t) override {}
    void notify_popped(int32_t) override {}
    void add_constraint(int32_t, const la::Constraint &) override {}
    void remove_constraint(int32_t) override {}

    bool get_conflict(std::vector<int32_t> &ids) override
    {
        if (conflict.empty()) return false;
        ids = std::move(conflict);
        conflict.clear();
        return true;
    }
    proof::Proof *conflict_proof() override { return nullptr; }

    bool quick_check() override
    {
        lemma.clear();
        return !fractional_var().has_value();
    }

    bool first_check() override { return bounds_check() && equations_check(); }

    Tribool substitution_check(const std::unordered_set<const Term *> &, bool) override
    {
        return Tribool::Undefined;
    }

    bool branch_and_bound(std::unordered_set<const Term *> &lemma_atoms, itp::AtomClassifier *) override
    {
        const auto pick = fractional_var();
        if (!pick) return true;
        const auto &[v, f] = *pick;
        const Term *x = mapper->term_of_var(v);
        // The branch atoms are made exactly as written, so that the mapper
        // reads them as bounds on x.
        const Term *below = la::make_leq_as_written(tm, x, tm->make_number(f));
        const Term *above = la::make_leq_as_written(tm, tm->make_number(f + Number(1)), x);
        for (const Term *a : {below, above}) {
            if (!mapper->is_mapped_atom(a)) lemma_atoms.insert(a);
        }
        lemma = {below, above};
        ++branches;
        return true;
    }

    bool take_lemma(std::vector<const Term *> &out, bool &flag) override
    {
        if (lemma.empty()) return false;
        out = std::move(lemma);
        lemma.clear();
        flag = false;
        return true;
    }

    void build_model(const std::vector<la::LinearCombination> &diseqs) override { simplex->build_model(diseqs); }
    void build_abstract_model(const std::unordered_set<const Term *> &) override
    {
        if (!simplex->interface_vars.empty()) simplex->separate_interface_values(tm, mapper);
    }
    bool get_value(int32_t var, Number &out) override { return simplex->get_model_value(var, out); }
    bool get_delta_value(int32_t var, la::DeltaValue &out) override { return simplex->get_value(var, out); }
    bool values_equal(int32_t x, int32_t y) override { return simplex->values_equal(x, y); }
    void get_statistics(std::vector<std::pair<std::string, std::string>> &out) override
    {
        out.emplace_back("int-branches", std::to_string(branches));
        out.emplace_back("int-conflicts", std::to_string(conflicts));
    }

private:
    bool is_int_var(int32_t v) const
    {
        const Term *t = mapper->term_of_var(v);
        return t && t->get_type() == tm->get_int_type();
    }

    // The smallest integer variable whose current value is not integral,
    // with the floor of that value.
    std::optional<std::pair<int32_t, Number>> fractional_var()
    {
        std::vector<int32_t> vars;
        for (const auto &[t, v] : mapper->var_of) {
            if (t->get_type() == tm->get_int_type()) vars.push_back(v);
        }
        std::sort(vars.begin(), vars.end());
        for (int32_t v : vars) {
            la::DeltaValue val;
            if (!simplex->get_value(v, val)) continue;
            if (val.delta().is_zero() && val.real().is_integer()) continue;
            return std::make_pair(v, floor_of(val));
        }
        return std::nullopt;
    }

    // v·scale ranges over multiples of step when v is an integer variable or a
    // slack whose definition has only integer variables.
    bool integer_lattice(int32_t v, Number &scale, Number &step) const
    {
        if (!slacks->is_slack(v)) {
            if (!is_int_var(v)) return false;
            scale = Number(1);
            step = Number(1);
            return true;
        }
        mpz_class den = 1, g = 0;
        const la::LinearCombination &d = slacks->definition_of(v);
        for (const auto &t : d.terms) {
            if (!is_int_var(t.var)) return false;
            mpz_lcm(den.get_mpz_t(), den.get_mpz_t(), t.coeff.get_den().get_mpz_t());
        }
        for (const auto &t : d.terms) {
            mpz_class c = t.coeff.get_num() * (den / t.coeff.get_den());
            mpz_gcd(g.get_mpz_t(), g.get_mpz_t(), c.get_mpz_t());
        }
        if (g == 0) return false;
        scale = Number(den, mpz_class(1));
        step = Number(g, mpz_class(1));
        return true;
    }

    struct Bounds {
        int32_t lower_id = 0, upper_id = 0;
        la::DeltaValue lower, upper;
    };

    // Asserted bounds per variable, from the simplex trail.
    std::map<int32_t, Bounds> asserted_bounds() const
    {
        std::map<int32_t, Bounds> out;
        for (const auto &e : simplex->get_trail()) {
            const la::Solver::ConstraintRecord *r = simplex->record(e.constraint_id);
            if (!r || (r->flags & la::Solver::INTERNAL)) continue;
            Bounds &b = out[r->var];
            const uint8_t k = r->kind();
            if ((k == la::Solver::LOWER || k == la::Solver::EQUAL) && (b.lower_id == 0 || r->bound > b.lower)) {
                b.lower_id = e.constraint_id;
                b.lower = r->bound;
            }
            if ((k == la::Solver::UPPER || k == la::Solver::EQUAL) && (b.upper_id == 0 || r->bound < b.upper)) {
                b.upper_id = e.constraint_id;
                b.upper = r->bound;
            }
        }
        return out;
    }

    // An integer row whose bounds admit no multiple of the gcd of its
    // coefficients is infeasible: 1 <= 3x - 3y <= 2 has no integer solution
    // although it has rational ones, and branching alone would never end.
    bool bounds_check()
    {
        for (const auto &[v, b] : asserted_bounds()) {
            if (b.lower_id == 0 || b.upper_id == 0) continue;
            Number scale, step;
            if (!integer_lattice(v, scale, step)) continue;
            Number factor = scale;
            factor /= step;
            const Number lo = ceil_of(b.lower * factor), hi = floor_of(b.upper * factor);
            if (hi < lo) {
                conflict = {b.lower_id};
                if (b.upper_id != b.lower_id) conflict.push_back(b.upper_id);
                ++conflicts;
                return false;
            }
        }
        return true;
    }

    // The integer rows fixed to one value (by an equality, or by a lower and
    // an upper bound that meet) must have a common integer solution.
    bool equations_check()
    {
        ScratchFreshVars fresh;
        DiophantineSolver dio(&fresh, false);
        dio.set_termination_test(termination);
        // Equation k (tag variable -k) stands for the bound constraints in
        // sources[k - 1].
        std::vector<std::vector<int32_t>> sources;
        for (const auto &[v, b] : asserted_bounds()) {
            if (b.lower_id == 0 || b.upper_id == 0 || b.lower != b.upper || !b.lower.delta().is_zero()) continue;
            Number scale, step;
            if (!integer_lattice(v, scale, step)) continue;
            la::LinearCombination lc;
            if (slacks->is_slack(v)) {
                for (const auto &t : slacks->definition_of(v).terms) lc.add_term(t.var, t.coeff * scale);
            } else {
                lc.add_term(v, Number(1));
            }
            lc.add_to_constant(-(b.lower.real() * scale));
            sources.push_back({b.lower_id});
            if (b.upper_id != b.lower_id) sources.back().push_back(b.upper_id);
            const int32_t k = static_cast<int32_t>(sources.size());
            lc.add_term(-k, Number(1));
            if (!dio.add_equation(k, lc)) break;
        }
        if (sources.empty()) return true;
        if (dio.is_consistent() && dio.solve()) return rows_check(dio, sources);
        std::vector<int32_t> eqs;
        dio.get_conflict_explanation(eqs, nullptr);
        conflict.clear();
        for (int32_t k : eqs) {
            if (k < 1 || k > static_cast<int32_t>(sources.size())) continue;
            for (int32_t id : sources[k - 1]) conflict.push_back(id);
        }
        std::sort(conflict.begin(), conflict.end());
        conflict.erase(std::unique(conflict.begin(), conflict.end()), conflict.end());
        // An unexplained refusal decides nothing: an empty conflict would
        // read as unsatisfiable outright.
        if (conflict.empty()) return true;
        ++conflicts;
        return false;
    }

    // With the fixed rows solved, every bounded integer row is rewritten over
    // the variables they leave free: it equals c + g·k for integers k, so its
    // bounds must admit such a value. This refuses 1 <= 3x - 3y + z <= 2 with
    // z = 0, on which branching would never end.
    bool rows_check(const DiophantineSolver &dio, const std::vector<std::vector<int32_t>> &sources)
    {
        for (const auto &[v, b] : asserted_bounds()) {
            if (b.lower_id == 0 && b.upper_id == 0) continue;
            Number scale, step;
            if (!integer_lattice(v, scale, step)) continue;
            la::LinearCombination in, out;
            if (slacks->is_slack(v)) {
                for (const auto &t : slacks->definition_of(v).terms) in.add_term(t.var, t.coeff * scale);
            } else {
                in.add_term(v, Number(1));
            }
            std::vector<int32_t> eqs;
            Number g;
            if (!dio.substitute(in, out, eqs, &g, nullptr)) continue;
            // out is (c + Σ a_j y_j) / g with g the gcd of the a_j: the row
            // takes exactly the values c + g·k.
            Number c = out.constant() ? *out.constant() : Number(0);
            if (!g.is_zero()) c *= g;
            const la::DeltaValue offset = la::DeltaValue::make(c, 0);
            bool empty = false;
            if (g.is_zero()) {
                empty = (b.lower_id != 0 && b.lower * scale > offset) || (b.upper_id != 0 && b.upper * scale < offset);
            } else if (b.lower_id != 0 && b.upper_id != 0) {
                const Number inv = g.reciprocal();
                empty = floor_of((b.upper * scale - offset) * inv) < ceil_of((b.lower * scale - offset) * inv);
            }
            if (!empty) continue;
            conflict.clear();
            if (b.lower_id != 0) conflict.push_back(b.lower_id);
            if (b.upper_id != 0) conflict.push_back(b.upper_id);
            for (int32_t k : eqs) {
                if (k < 1 || k > static_cast<int32_t>(sources.size())) return true; // cannot explain
                for (int32_t id : sources[k - 1]) conflict.push_back(id);
            }
            std::sort(conflict.begin(), conflict.end());
            conflict.erase(std::unique(conflict.begin(), conflict.end()), conflict.end());
            ++conflicts;
            return false;
        }
        return true;
    }

    TermManager *tm;
    la::Solver *simplex;
    la::LinearTermMapper *mapper;
    la::SlackManager *slacks;
    TerminationTest *termination = nullptr;
    std::vector<int32_t> conflict;
    std::vector<const Term *> lemma;
    uint64_t branches = 0, conflicts = 0;
};

} // namespace

Solver *make_int_solver(LaConfig &, TermManager *tm, Logger *, la::Solver *simplex, la::LinearTermMapper *mapper,
                        la::SlackManager *slacks)
{
    return new IntSolver(tm, simplex, mapper, slacks);
}

} // namespace drev::laz
