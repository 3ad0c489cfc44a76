#include "smt/itp/la_interpolator.h"

#include "smt/itp/interpolator.h"

#include <memory>
#include <typeinfo>

#include "smt/la/simplex.h"
#include "smt/terms/term_manager.h"

namespace drev::la {

namespace {

std::string type_name_of(const proof::Proof *p)
{
    std::string name = p ? typeid(*p).name() : typeid(proof::Proof *).name();
    return name;
}

} // namespace

Number common_denominator(const LinearCombination &c)
{
    mpz_class d = 1;
    for (const auto &t : c.terms) mpz_lcm(d.get_mpz_t(), d.get_mpz_t(), t.coeff.get_den().get_mpz_t());
    if (const Number *k = c.constant()) mpz_lcm(d.get_mpz_t(), d.get_mpz_t(), k->get_den().get_mpz_t());
    return Number(d, mpz_class(1));
}

NoSimplification::NoSimplification(TermManager *m) : tm(m), was(m->get_simplification_enabled())
{
    tm->set_simplification_enabled(false);
}

NoSimplification::~NoSimplification() { tm->set_simplification_enabled(was); }

Interpolator::Interpolator(TermManager *tm, Solver *s, ItpLinearTermMapper *m, int32_t md, bool floor)
    : mgr(tm), simplex(s), mapper(m), mode(md > 2 || md < 0 ? 0 : md), use_floor(floor), delta(m->delta_var()),
      trivial_id(m->trivial_constraint_id())
{
}

Interpolator::~Interpolator()
{
    clear_split_map();
    clear_caches();
    if (zero_hyp) proof::Proof::release(zero_hyp);
}

void Interpolator::clear_caches()
{
    partials.clear();
    b_parts.clear();
    fresh_vars.clear();
    next_fresh_var = kFirstFreshVar;
    for (auto it = comb_pool.rbegin(); it != comb_pool.rend(); ++it) delete *it;
    comb_pool.clear();
}

LinearCombination *Interpolator::new_comb()
{
    comb_pool.push_back(new LinearCombination());
    return comb_pool.back();
}

// The inverse system interpolates (B, A) with a copy of the classifier whose
// sides are exchanged, and negates the result: an interpolant of (A, B) in
// which the shared atoms count for A. The copy goes with the call, also when
// a rule throws.
const Term *Interpolator::get_interpolant(itp::TermClassifier *c, proof::Proof *proof)
{
    std::unique_ptr<itp::TermClassifier> swapped;
    classifier = c;
    if (mode == itp::ITP_INVERSE_MCMILLAN) {
        swapped = c->swapped_copy();
        classifier = swapped.get();
    }
    struct Restore {
        itp::TermClassifier *&slot;
        itp::TermClassifier *value;
        ~Restore() { slot = value; }
    } restore{classifier, c};
    const Term *itp;
    if (dynamic_cast<laz::LaZInternalBBProof *>(proof)) {
        internal_bb = true;
        itp = interpolate_internal_bb(proof);
    } else {
        internal_bb = false;
        itp = interpolate_tree(proof);
    }
    if (mode == itp::ITP_INVERSE_MCMILLAN) itp = mgr->make_not(itp);
    return itp;
}

TLit Interpolator::constraint_literal(int32_t id)
{
    if (internal_bb) {
        auto it = branch_atoms.find(id);
        if (it != branch_atoms.end()) return it->second;
    }
    return mapper->atom_of_id(id);
}

itp::Partition Interpolator::atom_class(const Term *t)
{
    itp::Partition p = classifier->classify_recorded(t);
    if (p == itp::UNKNOWN) p = classifier->classify(t, false);
    return p;
}

const Term *Interpolator::literal_term(TLit l)
{
    const Term *a = tlit_atom(l);
    return tlit_negated(l) ? mgr->make_not(a) : a;
}

void Interpolator::collect_b_atom(const Term *atom, std::unordered_set<const Term *> &set)
{
    term_stack.clear();
    term_stack.push_back(atom);
    while (!term_stack.empty()) {
        const Term *t = term_stack.back();
        term_stack.pop_back();
        if (!mgr->is_interpreted(t->get_symbol())) set.insert(t);
        for (uint64_t i = 0; i < t->get_arity(); ++i) term_stack.push_back(t->get_arg(i));
    }
}

LinearCombination *Interpolator::constraint_comb(int32_t id, int32_t direction)
{
    if (is_trivial(id)) return &zero;
    Constraint c;
    auto bit = internal_bb ? branch_constraints.find(id) : branch_constraints.end();
    if (bit != branch_constraints.end())
        c = bit->second;
    else
        c = mapper->constraint_of_id(id);
    HypothesisFact f = LaItpMapper::fact_of_constraint(c, direction);
    // as C >= 0
    LinearCombination *r = new_comb();
    const Number s(f.dir > 0 ? -1 : 1);
    for (const auto &t : f.lc.terms) r->add_term(t.var, s * t.coeff);
    if (!f.bound.is_zero()) r->add_to_constant(-s * f.bound);
    if (!f.delta_coeff.is_zero()) r->add_term(delta, -s * f.delta_coeff);
    return r;
}

LinearCombination *Interpolator::combine(const Number *k1, const LinearCombination *c1, const Number *k2,
                                         const LinearCombination *c2)
{
    LinearCombination *r = new_comb();
    const Number one(1);
    const Number &m1 = k1 ? *k1 : one, &m2 = k2 ? *k2 : one;
    if (!c1 || m1.is_zero()) c1 = nullptr;
    if (!c2 || m2.is_zero()) c2 = nullptr;
    // one merge of the two sorted term lists: adding the second's terms one
    // by one shifted the first's for every insertion
    const size_t n1 = c1 ? c1->terms.size() : 0, n2 = c2 ? c2->terms.size() : 0;
    r->terms.reserve(n1 + n2);
    size_t i = 0, j = 0;
    while (i < n1 || j < n2) {
        if (j == n2 || (i < n1 && c1->terms[i].var < c2->terms[j].var)) {
            r->terms.push_back({c1->terms[i].var, m1 * c1->terms[i].coeff});
            ++i;
        } else if (i == n1 || c2->terms[j].var < c1->terms[i].var) {
            r->terms.push_back({c2->terms[j].var, m2 * c2->terms[j].coeff});
            ++j;
        } else {
            Number k = m1 * c1->terms[i].coeff;
            k.add_product(m2, c2->terms[j].coeff);
            if (!k.is_zero()) r->terms.push_back({c1->terms[i].var, std::move(k)});
            ++i;
            ++j;
        }
    }
    if (c1 && c1->constant()) r->add_to_constant(m1 * *c1->constant());
    if (c2 && c2->constant()) r->add_to_constant(m2 * *c2->constant());
    return r;
}

const Term *Interpolator::comb_to_term(const LinearCombination *c, bool as_atom)
{
    LinearCombination scaled;
    if (as_atom) {
        // a positive multiple means the same and keeps the numerals integral
        scaled = *c;
        scaled.scale(common_denominator(scaled));
        c = &scaled;
    }
    const Number k = c->coeff_of(delta);
    const Number cst = c->constant() ? *c->constant() : Number(0);
    bool has_vars = false;
    for (const auto &t : c->terms) has_vars |= t.var != delta;
    if (!has_vars) {
        if (!as_atom) return mgr->make_number(cst);
        const bool holds = cst.sign() > 0 || (cst.is_zero() && k.sign() >= 0);
        return holds ? mgr->get_true_term() : mgr->get_false_term();
    }
    const Term *s = nullptr;
    {
        NoSimplification off(mgr);
        for (const auto &t : c->terms) {
            if (t.var == delta) continue;
            const Term *x = mapper->term_of_var(t.var);
            if (!x) throw error("unknown variable in an interpolant");
            const Term *p = mgr->make_times(mgr->make_number(t.coeff), x);
            s = s ? mgr->make_plus(s, p) : p;
        }
        if (!cst.is_zero()) s = mgr->make_plus(s, mgr->make_number(cst));
    }
    if (k.sign() < 0) return mgr->make_not(mgr->make_leq(s, mgr->make_number(Number(0))));
    if (as_atom) return mgr->make_leq(mgr->make_number(Number(0)), s);
    return s;
}

Interpolator::Partial *Interpolator::find_partial(const proof::Proof *p)
{
    auto it = partials.find(p);
    return it == partials.end() ? nullptr : &it->second;
}

Interpolator::Partial &Interpolator::partial_of(const proof::Proof *p)
{
    Partial &r = partials[p];
    r = Partial{};
    return r;
}

// The constraint of a hypothesis as the solver holds it.
void Interpolator::read_hypothesis(int32_t id, int32_t half, HypothesisFact &f, const char *what)
{
    auto bit = internal_bb ? branch_constraints.find(id) : branch_constraints.end();
    if (bit != branch_constraints.end())
        f = LaItpMapper::fact_of_constraint(bit->second, half);
    else if (!mapper->hypothesis_fact(id, half, f))
        throw error(what);
}

// The fact of a hypothesis as E (dir) 0 with E = lc - bound.
Interpolator::HypFact Interpolator::hypothesis(int32_t id, int32_t half, const char *what)
{
    HypothesisFact f;
    read_hypothesis(id, half, f, what);
    LinearCombination *e = new_comb();
    *e = f.lc;
    if (!f.bound.is_zero()) e->add_to_constant(-f.bound);
    if (!f.delta_coeff.is_zero()) e->add_term(delta, -f.delta_coeff);
    return {e, f.dir};
}

void Interpolator::hyp_rule(const LaHyp *h, std::unordered_set<const Term *> &b_terms)
{
    const int32_t id = static_cast<int32_t>(h->constraint_id);
    if (is_trivial(id)) {
        Partial &p = partial_of(h);
        p.entries.push_back({Number(1), &zero, 0});
        p.full = &zero;
        return;
    }
    TLit lit;
    const bool in_a = hypothesis_in_a(id, lit);
    HypFact f = hypothesis(id, h->sign, "unknown constraint in LaHyp");
    Partial &p = partial_of(h);
    p.full = f.comb;
    p.dir = f.dir;
    if (in_a) {
        p.entries.push_back({Number(1), f.comb, f.dir});
    } else {
        collect_b_atom(tlit_atom(lit), b_terms);
        p.entries.push_back({Number(1), &zero, 0});
    }
}

// Whether the atom of a (non-trivial) hypothesis is A's, where it is not
// B's; its literal goes to lit.
bool Interpolator::hypothesis_in_a(int32_t id, TLit &lit)
{
    lit = constraint_literal(id);
    if (lit == tlit_Undef) throw error("unknown constraint in LaHyp");
    const itp::Partition c = atom_class(tlit_atom(lit));
    if (itp::TermClassifier::in_b(c)) return false;
    if (itp::TermClassifier::in_a(c)) return true;
    throw error("AB-mixed term in LaHyp");
}

void Interpolator::fake_hyp_rule(const LaFakeHyp *h, std::unordered_set<const Term *> &b_terms)
{
    TLit lit = constraint_literal(h->constraint_id);
    if (lit == tlit_Undef) throw error("unknown constraint in LaFakeHyp");
    const itp::Partition c = atom_class(tlit_atom(lit));
    Partial &p = partial_of(h);
    // the step's own combination C stands for C >= 0
    p.full = h->combination;
    p.dir = -1;
    if (itp::TermClassifier::in_b(c)) {
        collect_b_atom(tlit_atom(lit), b_terms);
        p.entries.push_back({Number(1), &zero, 0});
    } else if (itp::TermClassifier::in_a(c)) {
        p.entries.push_back({Number(1), h->combination, -1});
    } else {
        throw error("AB-mixed term in LaFakeHyp");
    }
}

bool Interpolator::comb_imp_rule(LaCombImp *s, std::unordered_set<const Term *> &b_terms)
{
    Partial *sub = find_partial(s->derivation);
    if (!sub) {
        work_stack.push_back(s->derivation);
        return false;
    }
    if (sub->refutation) throw error("a refuted equation below the root of a proof");
    TLit lit = constraint_literal(s->implied_id);
    if (lit == tlit_Undef) throw error("unkonwn constraint in LaCombImp");
    const itp::Partition c = atom_class(tlit_atom(lit));
    // The lemma is derivation -> implied; its conflict holds the negation of
    // the implied constraint, strictly beyond its bound.
    HypFact implied = hypothesis(s->implied_id, s->sign, "unkonwn constraint in LaCombImp");
    if (implied.dir == 0) throw error("an implied equality in LaCombImp");
    LinearCombination *neg = new_comb();
    *neg = *implied.comb;
    neg->add_term(delta, Number(implied.dir > 0 ? -1 : 1));
    const int32_t neg_dir = -implied.dir;
    // the multiple of the negation that cancels the derivation's variables
    Number lambda;
    for (const auto &t : implied.comb->terms) {
        if (t.var == delta) continue;
        lambda = sub->full->coeff_of(t.var) / t.coeff;
        break;
    }
    if (lambda.is_zero()) throw error("LaCombImp derives another constraint");
    const Number mu = -lambda;
    std::vector<ItpEntry> mine;
    if (itp::TermClassifier::in_b(c)) {
        collect_b_atom(tlit_atom(lit), b_terms);
        mine.push_back({Number(1), &zero, 0});
    } else if (itp::TermClassifier::in_a(c)) {
        mine.push_back({mu, neg, neg_dir});
    } else {
        throw error("AB-mixed term in LaCombImp");
    }
    const std::vector<ItpEntry> sub_entries = sub->entries;
    LinearCombination *full = combine(nullptr, sub->full, &mu, neg);
    const int32_t dir = sub->dir;
    Partial &p = partial_of(s);
    p.full = full;
    p.dir = dir;
    merge_partials(mine, sub_entries, p, b_terms);
    return true;
}

bool Interpolator::comb_rule(LaComb *s, std::unordered_set<const Term *> &b_terms)
{
    Partial *p1 = find_partial(s->premise1), *p2 = find_partial(s->premise2);
    if (!p1) work_stack.push_back(s->premise1);
    if (!p2) work_stack.push_back(s->premise2);
    if (!p1 || !p2) return false;
    if (p1->refutation || p2->refutation) throw error("a refuted equation below the root of a proof");
    Number k1 = s->coefficient1 ? *s->coefficient1 : Number(1);
    Number k2 = s->coefficient2 ? *s->coefficient2 : Number(1);
    const int32_t d1 = k1.sign() * p1->dir, d2 = k2.sign() * p2->dir;
    // Two facts of opposite directions (the crossing bounds of a variable, or
    // a bound written as its negation): the second is subtracted.
    if (d1 != 0 && d2 != 0 && d1 != d2) k2 = -k2;
    std::vector<ItpEntry> l1 = p1->entries, l2 = p2->entries;
    for (ItpEntry &e : l1) e.coeff *= k1;
    for (ItpEntry &e : l2) e.coeff *= k2;
    LinearCombination *full = combine(&k1, p1->full, &k2, p2->full);
    const int32_t dir = d1 != 0 ? d1 : k2.sign() * p2->dir;
    Partial &p = partial_of(s);
    p.full = full;
    p.dir = dir;
    merge_partials(l1, l2, p, b_terms);
    return true;
}

void Interpolator::merge_partials(const std::vector<ItpEntry> &l1, const std::vector<ItpEntry> &l2, Partial &out,
                                  const std::unordered_set<const Term *> &b_terms)
{
    // One entry per combination: a combination met twice (a hypothesis shared
    // by both premises) counts with the sum of its coefficients.
    std::vector<ItpEntry> entries;
    for (const auto *l : {&l1, &l2}) {
        for (const ItpEntry &e : *l) {
            if (e.comb == &zero || e.coeff.is_zero()) continue;
            bool merged = false;
            for (ItpEntry &f : entries) {
                if (f.comb == e.comb) {
                    f.coeff += e.coeff;
                    merged = true;
                    break;
                }
            }
            if (!merged) entries.push_back(e);
        }
    }
    std::erase_if(entries, [](const ItpEntry &e) { return e.coeff.is_zero(); });
    if (mode != itp::ITP_SYMMETRIC && entries.size() > 1) {
        // Only the symmetric system reads the entries apart (a conjunction
        // of bounds); the others take their sum at the root, so it is kept
        // summed as it goes: entries set apart and summed at every step
        // cost the square of their number, and a Farkas sum of a thousand
        // bounds made most of an interpolant's time.
        LinearCombination *sum = nullptr;
        int32_t d = 0;
        for (const ItpEntry &e : entries) {
            sum = combine(nullptr, sum, &e.coeff, e.comb);
            if (d == 0) d = e.effective_dir();
        }
        entries.assign(1, ItpEntry{Number(1), sum, d});
    }
    auto summable = [&](int32_t v) {
        if (v == delta) return false;
        const Term *t = mapper->term_of_var(v);
        return !t || !b_terms.count(t);
    };
    // Entries that share a variable no B hypothesis mentions are added up
    // until every such variable occurs in one entry at most.
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 0; i < entries.size() && !changed; ++i) {
            for (const auto &t : entries[i].comb->terms) {
                if (!summable(t.var)) continue;
                size_t j = i + 1;
                while (j < entries.size() && entries[j].comb->coeff_of(t.var).is_zero()) ++j;
                if (j == entries.size()) continue;
                const ItpEntry a = entries[i], b = entries[j];
                LinearCombination *sum = combine(&a.coeff, a.comb, &b.coeff, b.comb);
                const int32_t d = a.effective_dir() != 0 ? a.effective_dir() : b.effective_dir();
                entries.erase(entries.begin() + static_cast<long>(j));
                entries[i] = {Number(1), sum, d};
                changed = true;
                break;
            }
        }
    }
    if (entries.empty()) entries.push_back({Number(1), &zero, 0});
    out.entries = std::move(entries);
}

int32_t Interpolator::refuted_direction(const Partial &root)
{
    const LinearCombination &f = *root.full;
    for (const auto &t : f.terms)
        if (t.var != delta) throw error("LA proof does not refute its hypotheses");
    const Number c = f.constant() ? *f.constant() : Number(0);
    const Number k = f.coeff_of(delta);
    // E (dir) 0 with E = c + k delta
    int32_t d = root.dir;
    if (d == 0) d = c.sign() != 0 ? c.sign() : k.sign();
    const bool refuted = d > 0 ? (c.sign() > 0 || (c.is_zero() && k.sign() > 0))
                               : d < 0 && (c.sign() < 0 || (c.is_zero() && k.sign() < 0));
    if (!refuted) throw error("LA proof does not refute its hypotheses");
    return d;
}

// The root's A entries, each as C >= 0.
std::vector<LinearCombination *> Interpolator::root_bounds(const Partial &root)
{
    const int32_t d = refuted_direction(root);
    std::vector<LinearCombination *> cs;
    for (const ItpEntry &e : root.entries) {
        if (e.comb == &zero) continue;
        int32_t ed = e.effective_dir();
        if (ed == 0) ed = d;
        const Number m = ed < 0 ? e.coeff : -e.coeff;
        cs.push_back(combine(&m, e.comb, nullptr, nullptr));
    }
    return cs;
}

// Their sum, or null where the interpolant is no single bound (symmetric
// systems keep the bounds apart).
LinearCombination *Interpolator::summed_bound(const std::vector<LinearCombination *> &cs)
{
    if (cs.empty() || (mode == itp::ITP_SYMMETRIC && fresh_vars.empty() && cs.size() > 1)) return nullptr;
    LinearCombination *sum = cs.back();
    for (size_t i = cs.size() - 1; i-- > 0;) sum = combine(nullptr, sum, nullptr, cs[i]);
    return sum;
}

const Term *Interpolator::root_interpolant(const Partial &root)
{
    if (root.refutation) return root.refutation;
    std::vector<LinearCombination *> cs = root_bounds(root);
    // nothing from A: B alone is inconsistent
    if (cs.empty()) return mgr->get_true_term();
    LinearCombination *sum = summed_bound(cs);
    if (!sum) {
        const Term *r = mgr->get_true_term();
        for (LinearCombination *c : cs) r = mgr->make_and(r, comb_to_term(c, true));
        return r;
    }
    if (!fresh_vars.empty()) return eliminate_fresh_vars(*sum);
    return comb_to_term(sum, true);
}

namespace {

// Whether k + m delta is below 0 (strictly when strict).
bool below_zero(const LinearCombination &c, int32_t delta, bool strict)
{
    const Number k = c.constant() ? *c.constant() : Number(0);
    const Number m = c.coeff_of(delta);
    return k.sign() < 0 || (k.is_zero() && (strict ? m.sign() < 0 : m.sign() <= 0));
}

} // namespace

// The bound s + a >= 0 that A's share of a Farkas sum gives holds with any
// constant c from a up to (not including) the one at which B's share,
// -l s + b >= 0 for some l > 0, meets it: A implies s + c >= 0 for c >= a,
// and B refutes it for c < -b / l. A sum over a path of difference bounds
// says x0 + 11 <= x5 where x0 <= x5 is enough; c = 0 is taken where it lies
// in that range, as it leaves the constant out of the printed bound. B's
// share is the whole sum less A's: the entries and the whole sum carry the
// same multipliers. Only for a walk of hypotheses, combinations and implied
// bounds (no disequality split, no integer rule); null where it does not
// apply, before the root's bound is made as a term.
const Term *Interpolator::relaxed_bound(proof::Proof *root)
{
    Partial *p = find_partial(root);
    if (!p || p->refutation || internal_bb || !fresh_vars.empty() || !b_parts.empty()) return nullptr;
    const LinearCombination *sum = summed_bound(root_bounds(*p));
    if (!sum || !below_zero(*sum, delta, false)) return nullptr;
    // a bound whose constant is the infinitesimal alone keeps its strictness
    if (!sum->constant() || sum->constant()->is_zero()) return nullptr;
    if (!farkas_only) return nullptr;
    const Number one(1), minus_one(-1);
    const LinearCombination *whole = combine(refuted_direction(*p) < 0 ? &one : &minus_one, p->full, nullptr, nullptr);
    const LinearCombination *b = combine(nullptr, whole, &minus_one, sum);
    if (!below_zero(*b, delta, true)) return nullptr;
    LinearCombination a;
    for (const auto &t : sum->terms)
        if (t.var != delta) a.add_term(t.var, t.coeff);
    size_t n = 0;
    Number l;
    for (const auto &t : b->terms) {
        if (t.var == delta) continue;
        const Number ka = a.coeff_of(t.var);
        if (ka.is_zero()) return nullptr;
        const Number r = -t.coeff / ka;
        if (n++ == 0) {
            if (r.sign() <= 0) return nullptr;
            l = r;
        } else if (r != l) {
            return nullptr;
        }
    }
    if (n == 0 || n != a.terms.size()) return nullptr;
    return comb_to_term(&a, true);
}

const Term *Interpolator::eq_split_lemma_rule(const LaEqSplitLemma *l)
{
    bool side_a[3];
    const Term *atoms[3] = {l->equality, l->lower, l->upper};
    // Shared atoms count as B, as the Boolean level resolves on them (the
    // inverse system sees the sides exchanged).
    for (int i = 0; i < 3; ++i) {
        // B first, as everywhere: the Boolean level takes a shared atom for
        // a B atom, and so must the lemma's interpolant (a shared equality
        // taken for A gave, for a lower bound in A and an upper one in B,
        // the negated upper bound, which A does not imply)
        const itp::Partition c = atom_class(atoms[i]);
        if (itp::TermClassifier::in_b(c))
            side_a[i] = false;
        else if (itp::TermClassifier::in_a(c))
            side_a[i] = true;
        else
            throw error("AB-mixed term in LaEqSplitLemma");
    }
    const Term *eq = atoms[0], *le = atoms[1], *ge = atoms[2];
    const int pattern = (side_a[0] ? 0 : 4) + (side_a[1] ? 0 : 2) + (side_a[2] ? 0 : 1);
    switch (pattern) {
    case 0: return mgr->get_false_term();
    case 1: return mgr->make_not(ge);
    case 2: return mgr->make_not(le);
    case 3: return mgr->make_not(eq);
    case 4: return eq;
    case 5: return le;
    case 6: return ge;
    default: return mgr->get_true_term();
    }
}

// Children first with an explicit stack; every shared step is done once.
bool Interpolator::walk(proof::Proof *root, std::unordered_set<const Term *> &b_terms)
{
    work_stack.clear();
    work_stack.push_back(root);
    farkas_only = true;
    while (!work_stack.empty()) {
        proof::Proof *s = work_stack.back();
        if (find_partial(s)) {
            work_stack.pop_back();
            continue;
        }
        if (auto *c = dynamic_cast<LaComb *>(s)) {
            if (comb_rule(c, b_terms)) work_stack.pop_back();
        } else if (auto *h = dynamic_cast<LaHyp *>(s)) {
            work_stack.pop_back();
            hyp_rule(h, b_terms);
        } else if (auto *i = dynamic_cast<LaCombImp *>(s)) {
            if (comb_imp_rule(i, b_terms)) work_stack.pop_back();
        } else if (auto *n = dynamic_cast<LaNeq *>(s)) {
            if (s != root) throw error("a LaNeq below the root of a proof");
            farkas_only = false;
            bool ready = true;
            for (proof::Proof *q : {n->first, n->second}) {
                if (!find_partial(q)) {
                    work_stack.push_back(q);
                    ready = false;
                }
            }
            if (ready) work_stack.pop_back();
        } else if (auto *f = dynamic_cast<LaFakeHyp *>(s)) {
            work_stack.pop_back();
            farkas_only = false;
            fake_hyp_rule(f, b_terms);
        } else if (auto *t = dynamic_cast<laz::LaZTighteningProof *>(s)) {
            work_stack.pop_back();
            farkas_only = false;
            tightening_rule(t, b_terms);
        } else {
            throw error("Unrecognized proof rule: " + type_name_of(s));
        }
    }
    return true;
}

const Term *Interpolator::interpolate_tree(proof::Proof *root)
{
    clear_caches();
    struct Clear {
        Interpolator *self;
        ~Clear() { self->clear_caches(); }
    } clear{this};
    if (auto *l = dynamic_cast<LaEqSplitLemma *>(root)) return eq_split_lemma_rule(l);
    if (auto *e = dynamic_cast<laz::LaZEqSubProof *>(root)) return interpolate_eq_sub(e);
    if (auto *b = dynamic_cast<laz::LaZBBLemma *>(root)) return interpolate_bb_lemma(b);
    if (auto *u = dynamic_cast<LaUnitLemma *>(root)) {
        // a literal that holds by itself: false when A holds its negation
        const itp::Partition c = atom_class(tlit_atom(u->literal));
        return itp::TermClassifier::in_b(c) ? mgr->get_true_term() : mgr->get_false_term();
    }
    std::unordered_set<const Term *> b_terms;
    auto *neq = dynamic_cast<LaNeq *>(root);
    if (neq ? summed_farkas(neq->first) && summed_farkas(neq->second) : summed_farkas(root))
        farkas_only = !neq;
    else
        walk(root, b_terms);
    const Term *itp;
    if (LaNeq *n = neq) {
        const Term *i1 = root_interpolant(*find_partial(n->first));
        const Term *i2 = root_interpolant(*find_partial(n->second));
        TLit lit = constraint_literal(n->constraint_id);
        if (lit == tlit_Undef) throw error("unmapped neq in a LaNeq rule");
        const itp::Partition c = atom_class(tlit_atom(lit));
        if (itp::TermClassifier::in_b(c))
            itp = mgr->make_and(i1, i2);
        else if (itp::TermClassifier::in_a(c))
            itp = mgr->make_or(i1, i2);
        else
            throw error("AB-mixed neq in a LaNeq rule");
    } else {
        itp = relaxed_bound(root);
        if (!itp) itp = root_interpolant(*find_partial(root));
    }
    if (!b_parts.empty()) {
        const Term *h = mgr->get_true_term();
        for (LinearCombination *c : b_parts) h = mgr->make_and(h, comb_to_term(c, true));
        itp = mgr->make_or(mgr->make_not(h), itp);
    }
    return itp;
}

} // namespace drev::la
