// An independent reader of the integer layer's conflict proofs. It
// recomputes every combination exactly from the constraints as the simplex
// solvers hold them and states what each node concludes; a refutation must end
// in a false statement. Leaves must name constraints of the reported conflict
// (or branch constraints of an enclosing split), and every tightening leaf of a
// private-simplex refutation is judged by z3: its sources, with the solution
// equations of the eliminated variables, imply it over the integers.
#pragma once

#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adaptor_fixture.h"
#include "la_test_util.h"
#include "smt/la/int_solver_impl.h"
#include "smt/la/laz_proof.h"

namespace drev::laz_test {

using proof::Proof;

// Σ lc (dir) bound: dir +1 for <=, -1 for >=, 0 for =.
struct Fact {
    la::LinearCombination lc;
    int dir = 0;
    la::DeltaValue bound;
    bool valid = true;

    static Fact falsity()
    {
        Fact f;
        f.bound = la::DeltaValue::make(Number(1), 0);
        return f;
    }
    bool is_false() const
    {
        if (!valid || !lc.terms.empty()) return false;
        const int c = la::DeltaValue::compare(la::DeltaValue::zero(), bound);
        return dir == 0 ? c != 0 : (dir > 0 ? c > 0 : c < 0);
    }
    Fact scaled(const Number &k) const
    {
        Fact f;
        f.valid = valid;
        if (k.is_zero()) return f;
        f.lc = lc;
        f.lc.scale(k);
        f.bound = bound * k;
        f.dir = k.sign() < 0 ? -dir : dir;
        return f;
    }
    Fact plus(const Fact &o) const
    {
        Fact f;
        f.valid = valid && o.valid && (dir == 0 || o.dir == 0 || dir == o.dir);
        f.dir = dir != 0 ? dir : o.dir;
        f.lc = lc;
        for (const auto &t : o.lc.terms) f.lc.add_term(t.var, t.coeff);
        f.bound = bound + o.bound;
        return f;
    }
    bool integral_coefficients() const
    {
        for (const auto &t : lc.terms) {
            if (!t.coeff.is_integer()) return false;
        }
        return true;
    }
    // Integer rounding of the bound (the combination takes integer values).
    Fact rounded() const
    {
        Fact f = *this;
        if (dir > 0) f.bound = la::DeltaValue::make(laz::floor_of(bound), 0);
        if (dir < 0) f.bound = la::DeltaValue::make(laz::ceil_of(bound), 0);
        if (dir == 0 && (!bound.delta().is_zero() || !bound.real().is_integer())) {
            if (lc.terms.empty() || integral_coefficients()) return falsity();
        }
        return f;
    }
};

// A constraint record of a simplex (a bound on a variable, read through the
// variable's definition) as a fact; sign picks the half of an equation or a
// disequality as the simplex's hypotheses do.
inline Fact fact_of(const la::Solver::ConstraintRecord &r, const la::LinearCombination &def, int32_t sign)
{
    Fact f;
    f.lc = def;
    f.bound = r.bound;
    switch (r.kind()) {
    case la::Solver::LOWER:
        f.dir = -1;
        break;
    case la::Solver::UPPER:
        f.dir = 1;
        break;
    case la::Solver::EQUAL:
        f.dir = -sign;
        break;
    default: // a disequality: one side of it, strictly
        f.dir = -sign;
        f.bound = r.bound + la::DeltaValue::make(Number(0), sign);
        f.valid = sign != 0;
        break;
    }
    return f;
}

// What the checked proofs contained.
struct ProofCounts {
    int bare = 0, splits = 0, tightenings = 0, refutations = 0, judged = 0, cut_splits = 0;
    ProofCounts &operator+=(const ProofCounts &o)
    {
        bare += o.bare;
        splits += o.splits;
        tightenings += o.tightenings;
        refutations += o.refutations;
        judged += o.judged;
        cut_splits += o.cut_splits;
        return *this;
    }
};

class ProofChecker {
public:
    ProofChecker(AdaptorFixture &fx, LaSolverInterface &la, laz::IntSolver &layer, const std::vector<TLit> &conflict)
        : fx(fx), la(la), layer(layer), conflict(conflict.begin(), conflict.end())
    {
    }

    // Checks a whole conflict proof; failures are reported with the context.
    void check(const Proof *p, const std::string &what)
    {
        context = what;
        ASSERT_NE(p, nullptr) << what;
        if (auto *c = dynamic_cast<const laz::LaZConflict *>(p)) {
            std::set<TLit> named;
            for (int32_t id : c->conflict) named.insert(literal(id));
            EXPECT_EQ(named, conflict) << what << ": the bare record names the conflict";
            ++counts.bare;
            return;
        }
        const Fact f = conclude(p, false);
        run_judgements();
        EXPECT_TRUE(f.is_false()) << what << ": the proof does not end in a false statement\n" << describe(p, 0);
        EXPECT_EQ(leaves, conflict) << what << ": the leaves are not the conflict";
    }

    ProofCounts counts;

    // The proof tree as text, for failure messages.
    std::string describe(const Proof *p, int depth)
    {
        const std::string pad(2 * depth, ' ');
        if (auto *h = dynamic_cast<const la::LaHyp *>(p)) {
            return pad + "hyp " + std::to_string(h->constraint_id) + " sign " + std::to_string(h->sign) + "\n";
        }
        if (auto *c = dynamic_cast<const la::LaComb *>(p)) {
            return pad + "comb " + (c->coefficient1 ? c->coefficient1->to_str() : "1") + " , " +
                   (c->coefficient2 ? c->coefficient2->to_str() : "1") + "\n" + describe(c->premise1, depth + 1) +
                   describe(c->premise2, depth + 1);
        }
        if (auto *n = dynamic_cast<const la::LaNeq *>(p)) {
            return pad + "neq " + std::to_string(n->constraint_id) + "\n" + describe(n->first, depth + 1) +
                   describe(n->second, depth + 1);
        }
        if (auto *t = dynamic_cast<const laz::LaZTighteningProof *>(p)) {
            std::string s = pad + "tight /" + t->constant.to_str();
            for (size_t i = 0; i < t->constraints.size(); ++i) {
                s += " " + t->coefficients[i].to_str() + "*" + std::to_string(t->constraints[i]);
            }
            return s + "\n";
        }
        if (auto *b = dynamic_cast<const laz::LaZInternalBBProof *>(p)) {
            return pad + "split " + std::to_string(b->left_id) + " " + std::to_string(b->right_id) + "\n" +
                   describe(b->left_proof, depth + 1) + describe(b->right_proof, depth + 1);
        }
        return pad + typeid(*p).name() + "\n";
    }

private:
    TLit literal(int32_t id) const
    {
        const TLit l = const_cast<LaSolverInterface &>(la).get_mapper().term_of_constraint(id);
        EXPECT_NE(l, tlit_Undef) << context << ": constraint " << id << " has no atom";
        return l;
    }
    void leaf(int32_t id)
    {
        const TLit l = literal(id);
        EXPECT_TRUE(conflict.count(l)) << context << ": leaf " << id << " is not in the conflict";
        leaves.insert(l);
    }
    la::LinearCombination outer_definition(int32_t var)
    {
        if (la.get_slacks().is_slack(var)) return la.get_slacks().definition_of(var);
        la::LinearCombination lc;
        lc.add_term(var, Number(1));
        return lc;
    }
    Fact outer_fact(int32_t id, int32_t sign)
    {
        const la::Solver::ConstraintRecord *r = la.get_simplex().record(id);
        EXPECT_NE(r, nullptr) << context << ": no record of " << id;
        if (!r) return Fact{{}, 0, {}, false};
        return fact_of(*r, outer_definition(r->var), sign);
    }
    Fact inner_fact(int32_t id, int32_t sign)
    {
        const la::Solver::ConstraintRecord *r = layer.inner ? layer.inner->simplex.record(id) : nullptr;
        EXPECT_NE(r, nullptr) << context << ": no private record of " << id;
        if (!r) return Fact{{}, 0, {}, false};
        return fact_of(*r, layer.inner->definition_of(r->var), sign);
    }

    // Σ coefficients·constraints as listed by a tightening leaf or a
    // Diophantine refutation: a lower and an upper bound that meet, listed
    // one after the other with one multiplier, are one equation.
    Fact combination(const std::vector<int32_t> &ids, const std::vector<Number> &coeffs)
    {
        Fact sum;
        EXPECT_EQ(ids.size(), coeffs.size()) << context;
        for (size_t i = 0; i < ids.size() && i < coeffs.size(); ++i) {
            leaf(ids[i]);
            Fact f = outer_fact(ids[i], 0);
            if (i + 1 < ids.size() && coeffs[i] == coeffs[i + 1]) {
                const la::Solver::ConstraintRecord *a = la.get_simplex().record(ids[i]);
                const la::Solver::ConstraintRecord *b = la.get_simplex().record(ids[i + 1]);
                if (a && b && a->var == b->var && a->bound == b->bound && a->kind() == la::Solver::LOWER &&
                    b->kind() == la::Solver::UPPER) {
                    leaf(ids[i + 1]);
                    f.dir = 0;
                    ++i;
                }
            }
            sum = sum.plus(f.scaled(coeffs[i]));
        }
        return sum;
    }

    Fact conclude(const Proof *p, bool inner)
    {
        if (auto *h = dynamic_cast<const la::LaHyp *>(p)) {
            const int32_t id = static_cast<int32_t>(h->constraint_id);
            if (branches.count(id)) return inner_fact(id, h->sign);
            EXPECT_LT(id, laz::first_rewrite_id) << context << ": a private constraint left untranslated";
            leaf(id);
            return inner ? inner_fact(id, h->sign) : outer_fact(id, h->sign);
        }
        if (auto *c = dynamic_cast<const la::LaComb *>(p)) {
            const Fact a = conclude(c->premise1, inner).scaled(c->coefficient1 ? *c->coefficient1 : Number(1));
            const Fact b = conclude(c->premise2, inner).scaled(c->coefficient2 ? *c->coefficient2 : Number(1));
            Fact f = a.plus(b);
            if (!f.valid && !c->coefficient1 && !c->coefficient2 && a.valid && b.valid &&
                la::LinearCombinationEqual()(a.lc, b.lc)) {
                // The simplex's record of two bounds of one variable that
                // cross: the upper one minus the lower one.
                f = (a.dir > 0 ? a : b).plus((a.dir > 0 ? b : a).scaled(Number(-1)));
            }
            EXPECT_TRUE(f.valid) << context << ": a combination adds opposite inequalities";
            return f;
        }
        if (auto *n = dynamic_cast<const la::LaNeq *>(p)) {
            EXPECT_TRUE(conclude(n->first, inner).is_false()) << context << ": first side of a disequality";
            EXPECT_TRUE(conclude(n->second, inner).is_false()) << context << ": second side of a disequality";
            return Fact::falsity();
        }
        if (auto *t = dynamic_cast<const laz::LaZTighteningProof *>(p)) return tightening(*t);
        if (auto *e = dynamic_cast<const laz::LaZEqSubProof *>(p)) {
            ++counts.refutations;
            const Fact f = combination(e->constraints, e->coefficients);
            EXPECT_EQ(f.dir, 0) << context << ": a Diophantine refutation combines equations only";
            EXPECT_TRUE(f.integral_coefficients()) << context;
            Number g;
            for (const auto &t : f.lc.terms) g = gcd_of(g, t.coeff);
            const Number k = f.bound.real();
            const bool refuted = g.is_zero() ? !k.is_zero() : !(k / g).is_integer();
            EXPECT_TRUE(refuted) << context << ": the combination has integer solutions";
            return Fact::falsity();
        }
        if (auto *b = dynamic_cast<const laz::LaZInternalBBProof *>(p)) return split(*b);
        ADD_FAILURE() << context << ": unexpected proof step " << typeid(*p).name();
        return Fact{{}, 0, {}, false};
    }

    Fact split(const laz::LaZInternalBBProof &b)
    {
        ++counts.splits;
        const la::Solver::ConstraintRecord *l = layer.inner->simplex.record(b.left_id);
        const la::Solver::ConstraintRecord *r = layer.inner->simplex.record(b.right_id);
        EXPECT_TRUE(l && r) << context << ": branch constraints unknown";
        if (!l || !r) return Fact{{}, 0, {}, false};
        // The branches t <= k and t >= k + 1 (either order) of an integer
        // variable t, or of a cut t: a row of integer coefficients over
        // integer variables, each with a term of its own (the proof names it).
        EXPECT_EQ(l->var, r->var) << context;
        const la::LinearCombination t = layer.inner->definition_of(l->var);
        const bool cut = t.terms.size() > 1;
        if (cut) ++counts.cut_splits;
        for (const auto &term : t.terms) {
            EXPECT_TRUE(std::binary_search(layer.inner->int_vars.begin(), layer.inner->int_vars.end(), term.var))
                << context << ": variable " << term.var;
            EXPECT_TRUE(term.coeff.is_integer()) << context;
            if (cut) {
                EXPECT_NE(const_cast<LaSolverInterface &>(la).get_mapper().term_of_var(term.var), nullptr) << context;
            }
        }
        const la::Solver::ConstraintRecord *le = l->kind() == la::Solver::UPPER ? l : r;
        const la::Solver::ConstraintRecord *ge = l->kind() == la::Solver::UPPER ? r : l;
        EXPECT_EQ(ge->kind(), la::Solver::LOWER) << context;
        EXPECT_EQ(ge->bound, le->bound + la::DeltaValue::make(Number(1), 0)) << context;
        EXPECT_TRUE(le->bound.real().is_integer()) << context;
        // The copies say the same.
        EXPECT_TRUE(la::LinearCombinationEqual()(b.left_constraint.lc, t)) << context;
        EXPECT_TRUE(la::LinearCombinationEqual()(b.right_constraint.lc, t)) << context;
        EXPECT_EQ(b.left_constraint.bound, l->bound.real()) << context;
        EXPECT_EQ(b.right_constraint.bound, r->bound.real()) << context;
        EXPECT_EQ(b.left_constraint.kind, l->kind() == la::Solver::UPPER ? 1 : 4) << context;
        branches.insert(b.left_id);
        branches.insert(b.right_id);
        EXPECT_TRUE(conclude(b.left_proof, true).is_false()) << context << ": left branch not refuted";
        EXPECT_TRUE(conclude(b.right_proof, true).is_false()) << context << ": right branch not refuted";
        return Fact::falsity();
    }

    Fact tightening(const laz::LaZTighteningProof &t)
    {
        ++counts.tightenings;
        EXPECT_GT(t.constant.sign(), 0) << context;
        // What the sources give, divided by the constant, over the problem's
        // own variables.
        const Fact sum = combination(t.constraints, t.coefficients).scaled(t.constant.reciprocal());
        EXPECT_TRUE(sum.valid) << context << ": a tightening adds opposite inequalities";
        int32_t origin = 0;
        for (auto it = layer.tightening_origins.rbegin(); it != layer.tightening_origins.rend(); ++it) {
            if (it->first == &t) {
                origin = it->second;
                break;
            }
        }
        if (origin == 0) {
            // Over the problem's variables alone: an integer row, rounded.
            EXPECT_TRUE(sum.integral_coefficients()) << context;
            return sum.rounded();
        }
        // A private constraint over the parameters of the equations' solution.
        const Fact derived = inner_fact(origin, 0);
        // With every eliminated variable replaced by its solution the sources'
        // combination is the private constraint before rounding, up to a
        // factor.
        Fact over_params = sum;
        for (const auto &[x, sol] : solutions()) {
            const Number c = over_params.lc.coeff_of(x);
            if (c.is_zero()) continue;
            over_params.lc.add_term(x, -c);
            for (const auto &s : sol.first.terms) over_params.lc.add_term(s.var, c * s.coeff);
            over_params.bound = over_params.bound - la::DeltaValue::make(c * sol.second, 0);
        }
        if (!derived.lc.terms.empty() && !over_params.lc.terms.empty()) {
            // (The private simplex keeps a constraint on one variable as a
            // bound on it: divided by its coefficient, which may be negative.)
            const Number k = derived.lc.terms.front().coeff / over_params.lc.terms.front().coeff;
            const Fact scaled = over_params.scaled(k);
            EXPECT_TRUE(la::LinearCombinationEqual()(scaled.lc, derived.lc)) << context << ": leaf and constraint differ";
            EXPECT_EQ(scaled.dir, derived.dir) << context;
            if (derived.dir != 0) {
                // Rounding never moves the bound by a whole unit or more.
                const la::DeltaValue gap = (derived.bound - scaled.bound) * Number(derived.dir);
                EXPECT_LE(gap, la::DeltaValue::make(Number(0), 0)) << context << ": weaker than the rational bound";
                EXPECT_GT(gap, la::DeltaValue::make(Number(-1), 0)) << context << ": rounded too far";
            }
        }
        // One judgement per private constraint: the search's branches share them.
        if (judged_origins.insert(origin).second) judge(t, derived);
        return derived;
    }

    // x = Σ a·p + k for every eliminated variable (the private problem's
    // solution equations).
    std::vector<std::pair<int32_t, std::pair<la::LinearCombination, Number>>> solutions()
    {
        std::vector<std::pair<int32_t, std::pair<la::LinearCombination, Number>>> out;
        for (const auto &[id, x] : layer.inner->solutions) {
            const la::Solver::ConstraintRecord *r = layer.inner->simplex.record(id);
            EXPECT_TRUE(r && r->kind() == la::Solver::EQUAL) << context;
            if (!r) continue;
            la::LinearCombination def = layer.inner->definition_of(r->var);
            if (def.terms.size() == 1) {
                out.push_back({x, {{}, r->bound.real()}});
                continue;
            }
            // def = Σ a·p - x.
            EXPECT_EQ(def.coeff_of(x), Number(-1)) << context;
            def.add_term(x, Number(1));
            out.push_back({x, {def, -r->bound.real()}});
        }
        return out;
    }

    std::string name(int32_t v)
    {
        const Term *t = la.get_mapper().term_of_var(v);
        return t ? fx.smt(t) : "p" + std::to_string(v);
    }
    std::string text(const la::LinearCombination &lc)
    {
        std::string s = "(+ 0";
        for (const auto &t : lc.terms) {
            const mpz_class n = t.coeff.get_num(), d = t.coeff.get_den();
            std::string c = mpz_class(abs(n)).get_str();
            if (n < 0) c = "(- " + c + ")";
            s += " (* " + c + " " + name(t.var) + ")";
            EXPECT_EQ(d, 1) << context; // atom() clears the denominators
        }
        return s + ")";
    }
    std::string atom(const Fact &f)
    {
        // Integral private constraints: the bound's infinitesimal moves it by one.
        Number b = f.bound.real();
        la::LinearCombination lc = f.lc;
        mpz_class den = b.get_den();
        for (const auto &t : lc.terms) mpz_lcm(den.get_mpz_t(), den.get_mpz_t(), t.coeff.get_den().get_mpz_t());
        lc.scale(Number(den, mpz_class(1)));
        b *= Number(den, mpz_class(1));
        std::string bound = mpz_class(abs(b.get_num())).get_str();
        if (b.sign() < 0) bound = "(- " + bound + ")";
        const char *op = f.dir == 0 ? "=" : f.dir > 0 ? (f.bound.delta().sign() < 0 ? "<" : "<=")
                                                      : (f.bound.delta().sign() > 0 ? ">" : ">=");
        return std::string("(") + op + " " + text(lc) + " " + bound + ")";
    }
    // z3: the leaf's sources and the solution equations imply it. The
    // queries of one proof go to z3 in one script, one scope each.
    void judge(const laz::LaZTighteningProof &t, const Fact &derived)
    {
        auto collect = [&](const la::LinearCombination &lc) {
            for (const auto &x : lc.terms) {
                if (!la.get_mapper().term_of_var(x.var)) params.insert(x.var);
            }
        };
        collect(derived.lc);
        std::string query = "(push 1)\n";
        for (int32_t id : t.constraints) query += "(assert " + fx.lit_smt(literal(id)) + ")\n";
        for (const auto &[x, sol] : solutions()) {
            collect(sol.first);
            Fact f;
            f.lc = sol.first;
            f.lc.add_term(x, Number(-1));
            f.bound = la::DeltaValue::make(-sol.second, 0);
            query += "(assert " + atom(f) + ")\n";
        }
        queries.push_back(query + "(assert (not " + atom(derived) + "))\n(check-sat)\n(pop 1)\n");
        ++counts.judged;
    }
    void run_judgements()
    {
        if (queries.empty()) return;
        std::string decls;
        for (int32_t p : params) decls += "(declare-fun p" + std::to_string(p) + " () Int)\n";
        std::string s = fx.script({}, "QF_LIA", decls);
        s = s.substr(0, s.rfind("(check-sat)"));
        for (const std::string &q : queries) s += q;
        std::istringstream answers(la_test::oracle_output("z3", s));
        std::string line;
        for (const std::string &q : queries) {
            std::getline(answers, line);
            EXPECT_EQ(line, "unsat") << context << ": tightening leaf not implied\n" << q;
        }
        queries.clear();
    }

    AdaptorFixture &fx;
    LaSolverInterface &la;
    laz::IntSolver &layer;
    std::set<TLit> conflict;
    std::set<TLit> leaves;
    std::set<int32_t> branches;
    std::set<int32_t> judged_origins;
    std::set<int32_t> params;
    std::vector<std::string> queries;
    std::string context;
};

} // namespace drev::laz_test
