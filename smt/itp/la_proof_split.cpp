// Splitting arithmetic proofs at AB-mixed equalities. Theory combination may
// leave a conflict whose proof is a case split on the disequality of an
// equality (= a b) between an A-side term a and a B-side term b. The proof is
// cut in two: in each case the A hypotheses bound a by a term t over shared
// symbols and the B hypotheses bound b by the same t, so A implies (= a t) and
// B implies (= b t); each part becomes a case split of its own over that
// equality, with hypotheses (LaFakeHyp) that state the negation of the case's
// bound. The cut is recorded in the equality-interpolation map, so that later
// lemmas that use (= a b) as a hypothesis use its two halves instead.
//
// Rebuilt steps keep the orientation of the facts of the steps they replace
// and carry the coefficients with which the interpolator combined the
// originals, so that the parts derive exactly the A and the B share of the
// original facts.
#include <typeinfo>

#include "smt/itp/la_interpolator.h"
#include "smt/terms/term_manager.h"
#include "smt/theory/interface_eq.h"

namespace drev::la {

namespace {

void retain(proof::Proof *p)
{
    if (p) p->retain();
}

std::string split_type_name(const proof::Proof *p)
{
    return p ? typeid(*p).name() : typeid(proof::Proof *).name();
}

} // namespace

LaHyp *Interpolator::get_zero_hyp()
{
    if (!zero_hyp) zero_hyp = new LaHyp(static_cast<uint32_t>(trivial_id), 0);
    return zero_hyp;
}

void Interpolator::clear_split_map()
{
    for (auto &[p, e] : split_map) {
        proof::Proof::release(e.a_proof);
        proof::Proof::release(e.b_proof);
    }
    split_map.clear();
}

Interpolator::SplitEntry *Interpolator::find_split(const proof::Proof *p)
{
    auto it = split_map.find(p);
    return it == split_map.end() ? nullptr : &it->second;
}

Interpolator::SplitEntry &Interpolator::split_entry(const proof::Proof *p)
{
    return split_map[p];
}

void Interpolator::linearize(const Term *t, LinearCombination &out)
{
    std::vector<std::pair<const Term *, Number>> stack{{t, Number(1)}};
    Number k(0);
    while (!stack.empty()) {
        auto [u, c] = stack.back();
        stack.pop_back();
        if (int32_t v = mapper->var_of_term(u, false)) {
            out.add_term(v, c);
            continue;
        }
        const SymbolTag tag = mgr->symbol_tag(u->get_symbol());
        Number n;
        if (tag == SymbolTag::PLUS) {
            stack.push_back({u->get_arg(0), c});
            stack.push_back({u->get_arg(1), c});
        } else if (tag == SymbolTag::TIMES && mgr->get_number(u->get_arg(0)->get_symbol(), &n)) {
            stack.push_back({u->get_arg(1), n * c});
        } else if (tag == SymbolTag::TIMES && mgr->get_number(u->get_arg(1)->get_symbol(), &n)) {
            stack.push_back({u->get_arg(0), n * c});
        } else if (mgr->get_number(u->get_symbol(), &n)) {
            k += c * n;
        } else {
            int32_t v = mapper->var_of_term(u, true);
            if (!v) v = mapper->var_for_term(u);
            out.add_term(v, c);
        }
    }
    if (!k.is_zero()) out.add_to_constant(k);
}

// A hypothesis C >= 0 on the atom, as a new step with one reference.
LaFakeHyp *Interpolator::make_fake_hyp(const Term *atom, int32_t half, const LinearCombination &c)
{
    const int32_t id = mapper->new_constraint_id(make_tlit(atom, false));
    return new LaFakeHyp(id, half, c.clone());
}

void Interpolator::split_comb(LaComb *n, bool mixed)
{
    SplitEntry *e1 = find_split(n->premise1), *e2 = find_split(n->premise2);
    if (!e1) work_stack.push_back(n->premise1);
    if (!e2) work_stack.push_back(n->premise2);
    if (!e1 || !e2) return;
    work_stack.pop_back();
    Number k1 = n->coefficient1 ? *n->coefficient1 : Number(1);
    Number k2 = n->coefficient2 ? *n->coefficient2 : Number(1);
    const int32_t d1 = k1.sign() * e1->dir, d2 = k2.sign() * e2->dir;
    if (d1 != 0 && d2 != 0 && d1 != d2) k2 = -k2;
    const int32_t dir = d1 != 0 ? d1 : k2.sign() * e2->dir;
    // the entries may move when the map grows: copy what is needed first
    const SplitEntry c1 = *e1, c2 = *e2;
    SplitEntry &e = split_entry(n);
    e.dir = dir;
    retain(c1.a_proof);
    retain(c2.a_proof);
    e.a_proof = new LaComb(new Number(k1), c1.a_proof, new Number(k2), c2.a_proof);
    e.a_sum = combine(&k1, c1.a_sum, &k2, c2.a_sum);
    e.a_dir = dir;
    if (mixed) {
        retain(c1.b_proof);
        retain(c2.b_proof);
        e.b_proof = new LaComb(new Number(k1), c1.b_proof, new Number(k2), c2.b_proof);
        e.b_sum = combine(&k1, c1.b_sum, &k2, c2.b_sum);
        e.b_dir = dir;
    }
}

void Interpolator::split_hyp(LaHyp *n, const Term *root_atom, bool mixed, itp::EqItpMap *eq_map)
{
    work_stack.pop_back();
    SplitEntry e;
    auto finish = [&]() { split_entry(n) = e; };
    if (n == zero_hyp || is_trivial(static_cast<int32_t>(n->constraint_id))) {
        retain(n);
        e.a_proof = n;
        e.a_sum = &zero;
        if (mixed) {
            retain(n);
            e.b_proof = n;
            e.b_sum = &zero;
        }
        return finish();
    }
    const int32_t id = static_cast<int32_t>(n->constraint_id);
    TLit lit = constraint_literal(id);
    if (lit == tlit_Undef) throw error("unknown constraint in LaHyp");
    const Term *w = tlit_atom(lit);
    HypFact f = hypothesis(id, n->sign, "unknown constraint in LaHyp");
    e.dir = f.dir;
    auto zero_side = [&](proof::Proof *&p, LinearCombination *&s) {
        p = get_zero_hyp();
        p->retain();
        s = &zero;
    };
    if (mixed && w == root_atom) {
        // the case split's own hypothesis belongs to neither part
        zero_side(e.a_proof, e.a_sum);
        zero_side(e.b_proof, e.b_sum);
        return finish();
    }
    if (const itp::EqItpMap::Entry *cut = eq_map ? eq_map->find(w) : nullptr) {
        if (tlit_negated(lit)) throw error("can't handle negated AB-mixed equality");
        if (f.dir == 0) throw error("an AB-mixed equality used as a whole");
        // E = c (La - Lb) + k becomes c (La - v) + k on the A side and
        // c (v - Lb) on the B side, v standing for the shared term.
        LinearCombination la, lb;
        linearize(cut->a_side, la);
        linearize(cut->b_side, lb);
        const int32_t v = mapper->var_for_term(cut->shared);
        Number c;
        for (const auto &t : la.terms) {
            c = f.comb->coeff_of(t.var) / t.coeff;
            break;
        }
        if (c.is_zero()) throw error("AB-mixed term not found in eq_itp map");
        const Number k = f.comb->constant() ? *f.comb->constant() : Number(0);
        LinearCombination ea = la, eb;
        ea.scale(c);
        ea.add_term(v, -c);
        if (!k.is_zero()) ea.add_to_constant(k);
        eb = lb;
        eb.scale(-c);
        eb.add_term(v, c);
        // a fake hypothesis states C >= 0: an upper fact enters negated
        const Number s(f.dir > 0 ? -1 : 1);
        LinearCombination ca = ea, cb = eb;
        ca.scale(s);
        cb.scale(s);
        LaFakeHyp *fa = make_fake_hyp(make_interface_equality(mgr, cut->a_side, cut->shared), n->sign, ca);
        LaFakeHyp *fb = make_fake_hyp(make_interface_equality(mgr, cut->b_side, cut->shared), n->sign, cb);
        auto oriented = [&](LaFakeHyp *h) -> proof::Proof * {
            if (s.sign() > 0) return h;
            return new LaComb(new Number(-1), h, new Number(0), (get_zero_hyp()->retain(), get_zero_hyp()));
        };
        proof::Proof *pa = oriented(fa), *pb = oriented(fb);
        LinearCombination *sa = new_comb(), *sb = new_comb();
        *sa = ea;
        *sb = eb;
        if (mixed) {
            e.a_proof = pa;
            e.b_proof = pb;
            e.a_sum = sa;
            e.b_sum = sb;
            e.a_dir = e.b_dir = f.dir;
        } else {
            e.a_proof = new LaComb(nullptr, pa, nullptr, pb);
            e.a_sum = combine(nullptr, sa, nullptr, sb);
            e.a_dir = f.dir;
        }
        return finish();
    }
    const itp::Partition k = atom_class(w);
    if (!mixed || w == root_atom) {
        if (k == itp::AB_MIXED || k == itp::UNKNOWN) throw error("AB-mixed term not found in eq_itp map");
        retain(n);
        e.a_proof = n;
        e.a_sum = f.comb;
        e.a_dir = f.dir;
        return finish();
    }
    if (itp::TermClassifier::in_b(k)) {
        zero_side(e.a_proof, e.a_sum);
        retain(n);
        e.b_proof = n;
        e.b_sum = f.comb;
        e.b_dir = f.dir;
    } else if (itp::TermClassifier::in_a(k)) {
        retain(n);
        e.a_proof = n;
        e.a_sum = f.comb;
        e.a_dir = f.dir;
        zero_side(e.b_proof, e.b_sum);
    } else {
        throw error("AB-mixed term not found in eq_itp map");
    }
    finish();
}

void Interpolator::split_fake_hyp(LaFakeHyp *n, bool mixed)
{
    work_stack.pop_back();
    TLit lit = constraint_literal(n->constraint_id);
    const itp::Partition k = lit == tlit_Undef ? itp::UNKNOWN : atom_class(tlit_atom(lit));
    SplitEntry e;
    e.dir = -1;
    auto zero_side = [&](proof::Proof *&p, LinearCombination *&s) {
        p = get_zero_hyp();
        p->retain();
        s = &zero;
    };
    if (mixed) {
        if (itp::TermClassifier::in_b(k)) {
            zero_side(e.a_proof, e.a_sum);
            retain(n);
            e.b_proof = n;
            e.b_sum = n->combination;
            e.b_dir = -1;
        } else if (itp::TermClassifier::in_a(k)) {
            retain(n);
            e.a_proof = n;
            e.a_sum = n->combination;
            e.a_dir = -1;
            zero_side(e.b_proof, e.b_sum);
        } else {
            throw error("AB-mixed term in a LaFakeHyp");
        }
    } else {
        if (k == itp::AB_MIXED || k == itp::UNKNOWN) throw error("AB-mixed term in a LaFakeHyp");
        retain(n);
        e.a_proof = n;
        e.a_sum = n->combination;
        e.a_dir = -1;
    }
    split_entry(n) = e;
}

void Interpolator::split_comb_imp(LaCombImp *n, bool mixed, itp::EqItpMap *eq_map)
{
    if (mixed) throw error("can't split a LaCombImp");
    SplitEntry *m = find_split(n->derivation);
    if (!m) {
        work_stack.push_back(n->derivation);
        return;
    }
    work_stack.pop_back();
    TLit lit = constraint_literal(n->implied_id);
    if (lit != tlit_Undef && eq_map && eq_map->find(tlit_atom(lit)))
        throw error("constraint implied by LaCombImp is in the EqItpMap");
    proof::Proof *sub = m->a_proof;
    const int32_t dir = m->dir;
    retain(sub);
    SplitEntry e;
    e.a_proof = new LaCombImp(n->implied_id, n->sign, sub);
    e.dir = dir;
    split_entry(n) = e;
}

// The two parts of a case split on the AB-mixed equality eq = (= x y), with
// a the argument on the A side and b the one on the B side.
//
// In each case i the rebuilt A facts sum to N = g L + R >= 0 over L, the
// linear form of a, and shared terms R, a bound on a; the B facts likewise
// bound b. The shared term t is the bound of A's first case, -R/g. Each part
// is a case split over its side's term against t, whose case i puts the
// case's strict half of (= side t), as g (t - L) - delta >= 0, beside the
// side's facts of that case: together they leave g t + R - delta.
//
// When both cases of A bound a by t (and so both cases of B bound b by it),
// each residue is a contradiction on its own: A implies a = t and B implies
// b = t. When the cases bound a by different shared terms (t from below, s
// from above, say), neither side implies an equality with one term; then A
// and B each imply half of t = s, and a residue that is no contradiction is
// closed by the other side's facts of both cases, scaled so that the other
// side's term cancels. The part is still a valid lemma over atoms that both
// sides may see, and its interpolant is the condition under which its side's
// term meets t: for A's part, a shared bound between t and s (false when
// they are one term); for B's part, the share of A in t = s (true when they
// are one term). The Boolean level combines them McMillan-style.
std::pair<proof::Proof *, proof::Proof *> Interpolator::mixed_parts(LaNeq *root, const Term *eq,
                                                                    itp::EqItpMap *eq_map)
{
    const Term *x = eq->get_arg(0), *y = eq->get_arg(1);
    const bool y_in_b = itp::TermClassifier::in_b(classifier->classify(y, false));
    const Term *a = y_in_b ? x : y, *b = y_in_b ? y : x;
    const SplitEntry e1 = *find_split(root->first), e2 = *find_split(root->second);
    struct Side {
        const Term *term;
        LinearCombination lin;
        proof::Proof *proof[2];
        LinearCombination *sum[2];
        int32_t dir[2];
    };
    Side sides[2] = {{a, {}, {e1.a_proof, e2.a_proof}, {e1.a_sum, e2.a_sum}, {e1.a_dir, e2.a_dir}},
                     {b, {}, {e1.b_proof, e2.b_proof}, {e1.b_sum, e2.b_sum}, {e1.b_dir, e2.b_dir}}};
    for (Side &s : sides) linearize(s.term, s.lin);
    const char *const apart = "the cases of an AB-mixed split do not meet in one term";
    // Per side and case: the case's fact as N = sigma * sum >= 0 = g L + R.
    struct Bound {
        Number g, sigma;
        LinearCombination n, rest; // N and R
    };
    Bound bounds[2][2];
    for (int s = 0; s < 2; ++s) {
        if (sides[s].lin.terms.empty()) throw error(apart);
        const int32_t u = sides[s].lin.terms.front().var;
        for (int i = 0; i < 2; ++i) {
            LinearCombination c = *sides[s].sum[i];
            Number sigma(1);
            if (sides[s].dir[i] > 0) {
                c.scale(Number(-1));
                sigma = -sigma;
            }
            Number g = c.coeff_of(u) / sides[s].lin.terms.front().coeff;
            if (sides[s].dir[i] == 0 && i == 1 && g.sign() == bounds[s][0].g.sign()) {
                // an equation may be read either way
                c.scale(Number(-1));
                sigma = -sigma;
                g = -g;
            }
            if (g.is_zero()) throw error(apart);
            LinearCombination r = c;
            for (const auto &t : sides[s].lin.terms) r.add_term(t.var, -g * t.coeff);
            if (const Number *k = sides[s].lin.constant()) r.add_to_constant(-g * *k);
            bounds[s][i] = {g, sigma, std::move(c), std::move(r)};
        }
        if (bounds[s][0].g.sign() == bounds[s][1].g.sign()) throw error(apart);
    }
    // t = -R/g of A's first case, without the infinitesimal
    LinearCombination *tcomb = new_comb();
    {
        const Number m = -bounds[0][0].g.reciprocal();
        for (const auto &t : bounds[0][0].rest.terms)
            if (t.var != delta) tcomb->add_term(t.var, m * t.coeff);
        if (const Number *k = bounds[0][0].rest.constant()) tcomb->add_to_constant(m * *k);
    }
    for (const auto &t : tcomb->terms) {
        const Term *v = mapper->term_of_var(t.var);
        if (!v || classifier->classify(v, false) != itp::AB_COMMON) throw error(apart);
    }
    // an integer equality needs an integer term to cut it (a multiple of a
    // bound, 2a >= u + w, gives none)
    if (a->get_type() == mgr->get_int_type()) {
        bool integral = !tcomb->constant() || tcomb->constant()->is_integer();
        for (const auto &t : tcomb->terms) integral = integral && t.coeff.is_integer();
        if (!integral) throw error("no integer term cuts the AB-mixed equality");
    }
    auto refutes = [&](const LinearCombination &c) {
        for (const auto &t : c.terms)
            if (t.var != delta) return false;
        const Number c0 = c.constant() ? *c.constant() : Number(0);
        return c0.sign() < 0 || (c0.is_zero() && c.coeff_of(delta).sign() < 0);
    };
    auto add_scaled = [](LinearCombination &to, const Number &k, const LinearCombination &c) {
        for (const auto &t : c.terms) to.add_term(t.var, k * t.coeff);
        if (const Number *q = c.constant()) to.add_to_constant(k * *q);
    };
    // The halves g (t - L) - delta, and whether the case needs the other
    // side's facts; everything is checked before any step is made.
    LinearCombination halves[2][2];
    bool closed_alone[2][2];
    for (int s = 0; s < 2; ++s) {
        for (int i = 0; i < 2; ++i) {
            const Bound &bd = bounds[s][i];
            LinearCombination &h = halves[s][i];
            add_scaled(h, bd.g, *tcomb);
            add_scaled(h, -bd.g, sides[s].lin);
            h.add_term(delta, Number(-1));
            LinearCombination residue = h;
            add_scaled(residue, Number(1), bd.n);
            closed_alone[s][i] = refutes(residue);
            if (closed_alone[s][i]) continue;
            LinearCombination total;
            add_scaled(total, abs(bd.g).reciprocal(), residue);
            for (const Bound &o : bounds[1 - s]) add_scaled(total, abs(o.g).reciprocal(), o.n);
            if (!refutes(total)) throw error(apart);
        }
    }
    const Term *t = comb_to_term(tcomb, false);
    const Term *atoms[2] = {make_interface_equality(mgr, a, t), make_interface_equality(mgr, b, t)};
    auto coefficient = [](const Number &k) { return k == 1 ? nullptr : new Number(k); };
    // the coefficient that adds k times N of a case's fact (the combination
    // rule reads facts of opposite directions as a difference by itself)
    auto fact_coefficient = [&](int s, int i, const Number &k) {
        return coefficient(sides[s].dir[i] == 0 ? k * bounds[s][i].sigma : k);
    };
    auto part = [&](int s) {
        proof::Proof *cases[2];
        LaFakeHyp *fakes[2];
        for (int i = 0; i < 2; ++i) {
            const Bound &bd = bounds[s][i];
            fakes[i] = make_fake_hyp(atoms[s], bd.g.sign() > 0 ? -1 : 1, halves[s][i]);
            const Number lambda = closed_alone[s][i] ? Number(1) : abs(bd.g).reciprocal();
            retain(sides[s].proof[i]);
            proof::Proof *c =
                new LaComb(coefficient(lambda), fakes[i], fact_coefficient(s, i, lambda), sides[s].proof[i]);
            if (!closed_alone[s][i]) {
                for (int j = 0; j < 2; ++j) {
                    retain(sides[1 - s].proof[j]);
                    c = new LaComb(nullptr, c, fact_coefficient(1 - s, j, abs(bounds[1 - s][j].g).reciprocal()),
                                   sides[1 - s].proof[j]);
                }
            }
            cases[i] = c;
        }
        return new LaNeq(fakes[0]->constraint_id, cases[0], cases[1]);
    };
    proof::Proof *pa = part(0);
    proof::Proof *pb = part(1);
    eq_map->insert(eq, {a, b, t});
    classifier->add_a_formula(atoms[0]);
    classifier->add_b_formula(atoms[1]);
    return {pa, pb};
}

std::pair<proof::Proof *, proof::Proof *> Interpolator::split_mixed_proof(itp::TermClassifier *c, proof::Proof *proof,
                                                                          itp::EqItpMap *eq_map)
{
    classifier = c;
    clear_caches();
    clear_split_map();
    work_stack.clear();
    struct Done {
        Interpolator *self;
        ~Done()
        {
            self->clear_split_map();
            self->clear_caches();
        }
    } done{this};
    const Term *root_atom = nullptr;
    bool mixed = false;
    auto *neq = dynamic_cast<LaNeq *>(proof);
    if (neq) {
        TLit lit = constraint_literal(neq->constraint_id);
        if (lit == tlit_Undef) throw error("unmapped neq in a LaNeq rule");
        root_atom = tlit_atom(lit);
        const itp::Partition k = atom_class(root_atom);
        if (k == itp::UNKNOWN) throw error("atom unknown to the classifier");
        if (k == itp::AB_MIXED) {
            mixed = true;
            if (!mgr->is_equality(root_atom->get_symbol())) throw error("Only AB-mixed equalities can be split");
        } else if (classifier->classify_recorded(root_atom) == itp::UNKNOWN) {
            if (itp::TermClassifier::in_b(k))
                classifier->add_b_formula(root_atom);
            else
                classifier->add_a_formula(root_atom);
        }
        work_stack.push_back(neq->first);
        work_stack.push_back(neq->second);
    } else {
        work_stack.push_back(proof);
    }
    while (!work_stack.empty()) {
        proof::Proof *n = work_stack.back();
        if (find_split(n)) {
            work_stack.pop_back();
            continue;
        }
        if (!n) throw error("Unexpected proof rule to split: " + split_type_name(n));
        if (auto *cb = dynamic_cast<LaComb *>(n))
            split_comb(cb, mixed);
        else if (auto *h = dynamic_cast<LaHyp *>(n))
            split_hyp(h, root_atom, mixed, eq_map);
        else if (auto *f = dynamic_cast<LaFakeHyp *>(n))
            split_fake_hyp(f, mixed);
        else if (auto *i = dynamic_cast<LaCombImp *>(n))
            split_comb_imp(i, mixed, eq_map);
        else
            throw error("Unexpected proof rule to split: " + split_type_name(n));
    }
    if (mixed) return mixed_parts(neq, root_atom, eq_map);
    if (!neq) {
        proof::Proof *a = find_split(proof)->a_proof;
        retain(a);
        return {a, nullptr};
    }
    proof::Proof *p1 = find_split(neq->first)->a_proof, *p2 = find_split(neq->second)->a_proof;
    retain(p1);
    retain(p2);
    return {new LaNeq(neq->constraint_id, p1, p2), nullptr};
}

} // namespace drev::la
