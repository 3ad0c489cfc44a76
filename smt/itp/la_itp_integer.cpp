// The rules particular to integer arithmetic: branch-and-bound lemmas,
// equations without integer solutions, tightened constraints and the case
// splits of the internal branch and bound.
#include "smt/itp/la_interpolator.h"

#include "smt/la/int_solver_impl.h"
#include "smt/terms/term_manager.h"

namespace drev::la {

using laz::floor_of;
using laz::gcd_of;

namespace {

Number lcm_of(const Number &a, const Number &b)
{
    mpz_class l;
    mpz_lcm(l.get_mpz_t(), a.get_num().get_mpz_t(), b.get_num().get_mpz_t());
    return Number(l, mpz_class(1));
}

} // namespace

const Term *Interpolator::interpolate_bb_lemma(const laz::LaZBBLemma *lemma)
{
    const TLit lits[3] = {lemma->first_literal, lemma->second_literal, lemma->third_literal};
    int on_a = 0, n = 0;
    TLit a_lit = tlit_Undef, b_lit = tlit_Undef;
    for (TLit l : lits) {
        if (l == tlit_Undef) continue;
        ++n;
        const itp::Partition c = atom_class(tlit_atom(l));
        if (itp::TermClassifier::in_a(c)) {
            ++on_a;
            a_lit = l;
        } else if (itp::TermClassifier::in_b(c)) {
            b_lit = l;
        } else {
            throw error("AB-mixed term in LaZBBLemma");
        }
    }
    if (on_a == n) return mgr->get_false_term();
    if (on_a == 0) return mgr->get_true_term();
    // The conflict is the negation of the clause: with one A literal l, A
    // holds not l; with two, B holds the negation of its one literal.
    if (on_a == 1) return mgr->make_not(literal_term(a_lit));
    return literal_term(b_lit);
}

const Term *Interpolator::interpolate_eq_sub(const laz::LaZEqSubProof *proof)
{
    Number g(1);
    LinearCombination *acc = nullptr;
    bool all_a = true;
    for (size_t i = 0; i < proof->constraints.size(); ++i) {
        const Number &k = proof->coefficients[i];
        g = lcm_of(g, k.denominator());
        TLit lit = constraint_literal(proof->constraints[i]);
        if (lit == tlit_Undef) throw error("unknown constraint in LaZEqSubProof");
        if (!itp::TermClassifier::in_a(atom_class(tlit_atom(lit)))) {
            all_a = false;
            continue;
        }
        // k * (lhs - bound): an equation enters with its own orientation
        HypFact f = hypothesis(proof->constraints[i], 0, "unknown constraint in LaZEqSubProof");
        acc = combine(nullptr, acc, &k, f.comb);
    }
    if (!acc) return mgr->get_true_term();
    if (all_a) return mgr->get_false_term();
    bool fractional = false;
    for (const auto &t : acc->terms) fractional |= !t.coeff.is_integer();
    if (fractional) acc->scale(g);
    return equation_to_term(*acc);
}

const Term *Interpolator::equation_to_term(const LinearCombination &l)
{
    const Term *s = nullptr;
    Number g(0);
    for (const auto &t : l.terms) {
        const Term *x = mapper->term_of_var(t.var);
        if (!x) throw error("unknown variable in LA(Z) Equation");
        if (itp::TermClassifier::in_b(classifier->classify(x, false))) {
            const Term *p = mgr->make_times(mgr->make_number(t.coeff), x);
            s = s ? mgr->make_plus(s, p) : p;
        } else {
            g = gcd_of(g, t.coeff);
        }
    }
    const Number c = l.constant() ? *l.constant() : Number(0);
    if (!s) {
        if (g.is_zero()) return c.is_zero() ? mgr->get_true_term() : mgr->get_false_term();
        return c.is_zero() || (c / g).is_integer() ? mgr->get_true_term() : mgr->get_false_term();
    }
    const Number k = -c;
    if (g.is_zero()) return mgr->make_equal(s, mgr->make_number(k));
    // the remainder of truncating division while both fit in a machine word
    Number q, r;
    int64_t ki, gi;
    if (k.get_int64(ki) && g.get_int64(gi)) {
        r = Number(ki % gi);
    } else {
        mpz_class m;
        mpz_fdiv_r(m.get_mpz_t(), k.get_num().get_mpz_t(), g.get_num().get_mpz_t());
        r = Number(m, mpz_class(1));
    }
    return mgr->make_int_modular_congruence(g, s, mgr->make_number(r));
}

// A tightened constraint: the sum of its sources, divided by the constant
// and rounded to integers. Where the sources lie on both sides the step is
// taken as a premise of the side whose part of the sum is over shared
// symbols, and the interpolant is made conditional on that part.
void Interpolator::tightening_rule(const laz::LaZTighteningProof *t, std::unordered_set<const Term *> &b_terms)
{
    LinearCombination *all = new_comb(), *a_part = new_comb(), *b_part = new_comb();
    int32_t dir = 0;
    bool any_a = false, any_b = false;
    const size_t n = t->constraints.size();
    for (size_t i = 0; i < n; ++i) {
        const int32_t id = t->constraints[i];
        const Number &k = i < t->coefficients.size() ? t->coefficients[i] : Number(1);
        TLit lit = constraint_literal(id);
        if (lit == tlit_Undef) throw error("unknown constraint in LaZTighteningProof");
        HypFact f = hypothesis(id, 0, "unknown constraint in LaZTighteningProof");
        // a lower and an upper bound of one equation, listed together with
        // one multiplier, are that equation
        if (i + 1 < n && i + 1 < t->coefficients.size() && t->coefficients[i + 1] == k) {
            HypFact g = hypothesis(t->constraints[i + 1], 0, "unknown constraint in LaZTighteningProof");
            if (f.dir == -1 && g.dir == 1 && LinearCombinationEqual()(*f.comb, *g.comb)) {
                f.dir = 0;
                ++i;
            }
        }
        const int32_t d = k.sign() * f.dir;
        if (d != 0) {
            if (dir != 0 && d != dir) throw error("a tightening adds opposite inequalities");
            dir = d;
        }
        const itp::Partition c = atom_class(tlit_atom(lit));
        LinearCombination *&side = itp::TermClassifier::in_b(c) ? b_part : a_part;
        if (itp::TermClassifier::in_b(c)) {
            collect_b_atom(tlit_atom(lit), b_terms);
            any_b = true;
        } else if (itp::TermClassifier::in_a(c)) {
            any_a = true;
        } else {
            throw error("AB-mixed term in LaHyp");
        }
        side = combine(nullptr, side, &k, f.comb);
        all = combine(nullptr, all, &k, f.comb);
    }
    // divide and round: E (dir) 0 over integers
    const Number inv = t->constant.reciprocal();
    all->scale(inv);
    for (const auto &x : all->terms)
        if (x.var == delta || !x.coeff.is_integer()) throw error("a tightening over a non-integral row");
    const Number c = all->constant() ? *all->constant() : Number(0);
    LinearCombination *tight = new_comb();
    *tight = *all;
    if (!c.is_integer()) {
        tight->clear_head();
        // lhs + c <= 0 gives lhs <= floor(-c); lhs + c >= 0 gives lhs >= ceil(-c)
        Number rounded = dir > 0 ? -floor_of(-c) : dir < 0 ? floor_of(c) : Number(0);
        if (dir == 0) {
            // an equation without integer solutions: 1 = 0
            tight->terms.clear();
            rounded = Number(1);
        }
        if (!rounded.is_zero()) tight->add_to_constant(rounded);
    }
    Partial &p = partial_of(t);
    p.full = tight;
    p.dir = dir;
    auto shared_only = [&](const LinearCombination *l) {
        for (const auto &x : l->terms) {
            const Term *v = mapper->term_of_var(x.var);
            if (!v || classifier->classify(v, false) != itp::AB_COMMON) return false;
        }
        return true;
    };
    // E (dir) 0 as atoms C >= 0 (an equation as both of its halves)
    auto add_atoms = [&](std::vector<LinearCombination *> &out, const LinearCombination *e) {
        const Number m(dir > 0 ? -1 : 1);
        out.push_back(combine(&m, e, nullptr, nullptr));
        if (dir == 0) {
            const Number minus(-1);
            out.push_back(combine(&minus, e, nullptr, nullptr));
        }
    };
    if (!any_b) {
        p.entries.push_back({Number(1), tight, dir});
    } else if (!any_a) {
        p.entries.push_back({Number(1), &zero, 0});
    } else if (shared_only(b_part)) {
        // A together with the B part implies the step: the interpolant
        // becomes conditional on that part
        p.entries.push_back({Number(1), tight, dir});
        add_atoms(b_parts, b_part);
    } else if (shared_only(a_part)) {
        // B together with the A part implies the step: that part joins the
        // interpolant
        p.entries.push_back({Number(1), &zero, 0});
        add_atoms(a_parts, a_part);
    } else {
        throw error("a tightening mixes both sides");
    }
}

void Interpolator::register_branch_constraint(int32_t id, const Constraint &c)
{
    const Term *s = mgr->make_number(Number(0));
    for (const auto &t : c.lc.terms) {
        const Term *x = mapper->term_of_var(t.var);
        if (!x) throw error("unknown variable in a branch constraint");
        s = mgr->make_plus(s, mgr->make_times(mgr->make_number(t.coeff), x));
    }
    const Term *b = mgr->make_number(c.bound);
    const Term *atom = c.kind == 1 ? mgr->make_leq(s, b) : c.kind == 4 ? mgr->make_leq(b, s) : nullptr;
    branch_atoms[id] = atom ? make_tlit(atom, false) : tlit_Undef;
    branch_constraints[id] = c;
}

const Term *Interpolator::interpolate_internal_bb(proof::Proof *root)
{
    std::unordered_map<const proof::Proof *, const Term *> memo;
    std::vector<proof::Proof *> stack{root};
    struct Done {
        Interpolator *self;
        ~Done()
        {
            self->internal_bb = false;
            self->branch_atoms.clear();
            self->branch_constraints.clear();
        }
    } done{this};
    while (!stack.empty()) {
        proof::Proof *p = stack.back();
        if (memo.count(p)) {
            stack.pop_back();
            continue;
        }
        auto *bb = dynamic_cast<laz::LaZInternalBBProof *>(p);
        if (!bb) {
            stack.pop_back();
            memo[p] = interpolate_tree(p);
            continue;
        }
        if (!memo.count(bb->left_proof) || !memo.count(bb->right_proof)) {
            if (!memo.count(bb->right_proof)) stack.push_back(bb->right_proof);
            if (!memo.count(bb->left_proof)) stack.push_back(bb->left_proof);
            register_branch_constraint(bb->left_id, bb->left_constraint);
            register_branch_constraint(bb->right_id, bb->right_constraint);
            continue;
        }
        stack.pop_back();
        // A branch atom is new: it belongs to the side whose symbols it uses,
        // B first (a shared split may serve either side's refutation).
        itp::Partition c[2];
        for (int i = 0; i < 2; ++i) {
            TLit l = constraint_literal(i ? bb->right_id : bb->left_id);
            c[i] = l == tlit_Undef ? itp::UNKNOWN : atom_class(tlit_atom(l));
            if (c[i] == itp::UNKNOWN) throw error("impossible to classify BB constraint in LaZInternalBBProof");
        }
        const Term *il = memo[bb->left_proof], *ir = memo[bb->right_proof];
        if (itp::TermClassifier::in_b(c[0]) && itp::TermClassifier::in_b(c[1]))
            memo[p] = mgr->make_and(il, ir);
        else if (itp::TermClassifier::in_a(c[0]) && itp::TermClassifier::in_a(c[1]))
            memo[p] = mgr->make_or(il, ir);
        else
            throw error("incompatible BB constraints in LaZInternalBBProof");
    }
    return memo[root];
}

} // namespace drev::la
