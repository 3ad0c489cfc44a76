/*
 * Builds a formula over shared symbols from a refutation: one walk gives nodes and literals a
 * side, a second combines one partial formula per node, antecedents first. interpolate lets
 * inline_equalities try before that; when it answers null, color_proof must fill the colour tables
 * before the per-node rules read them. The tables hold raw colours, and the shared policy is
 * applied on each read. The walks reuse work_stack_, so they must run one after another. What
 * cannot be coloured is reported by throwing error.
 */
#include "smt/fp/acdcl/fp_interval_interpolator.h"

#include "smt/itp/eq_substituter.h"

namespace drev::fp {

namespace {

const Term *literal_term(TermManager &tm, uintptr_t word)
{
    const Term *t = reinterpret_cast<const Term *>(word & ~uintptr_t(1));
    return (word & 1) ? tm.make_not(t) : t;
}

bool is_rounding_constant_term(const TermManager &tm, const Term *t)
{
    const Symbol *s = t->get_symbol();
    return tm.is_fprounding_constant(s);
}

} // namespace

const Term *FpIntervalInterpolator::get_interpolant(itp::TermClassifier *classifier, const proof::Proof *p)
{
    // The tables are keyed by node and term addresses, so entries left from an earlier proof could
    // be mistaken for nodes of this one.
    partial_.clear();
    work_stack_.clear();
    literal_colors_.clear();
    bound_colors_.clear();
    node_colors_.clear();
    classifier_ = classifier;
    if (const auto *s = dynamic_cast<const FpIntervalSymbolicRounding *>(p)) {
        // the interval proof holds under the equalities of rounding terms
        // with constants: the interpolant, with each such term replaced by
        // its constant
        const Term *i = interpolate(s->interval_proof);
        TermManager::TermVector from, to;
        for (const Term *eq : s->rounding_atoms) {
            const Term *a = eq->get_arg(0), *b = eq->get_arg(1);
            // The constant may stand on either side of the equality. After the swap a is the term
            // to replace and b its constant, so for c = r with constant c, r is replaced by c.
            if (is_rounding_constant_term(tm_, a)) std::swap(a, b);
            from.push_back(a);
            to.push_back(b);
        }
        return tm_.substitute(i, from, to);
    }
    if (const auto *r = dynamic_cast<const FpRoundingEqProof *>(p)) return rounding_conflict(*r);
    if (!p) throw error("unknown proof step");
    // A proof of another kind casts to null here; null passes through the inlining and colouring
    // walks without effect and ends in the unknown-step error of interpolate's loop.
    return interpolate(dynamic_cast<const FpIntervalProof *>(p));
}

// A conflict among rounding-mode equalities: one side's literals, when they
// are over shared symbols, are an interpolant (or their negation for B's).
const Term *FpIntervalInterpolator::rounding_conflict(const FpRoundingEqProof &p)
{
    std::vector<const Term *> side[2];
    for (TLit l : p.literals) {
        const int32_t c = classifier_->classify_recorded(tlit_atom(l));
        if (c == itp::A_LOCAL || c == itp::AB_COMMON) side[0].push_back(literal_term(tm_, l));
        else if (c == itp::B_LOCAL) side[1].push_back(literal_term(tm_, l));
        else throw error("uncolorable rounding variable");
    }
    for (int k = 0; k < 2; ++k) {
        const Term *conj = tm_.get_true_term();
        bool shared = true;
        for (const Term *t : side[k]) {
            shared = shared && classifier_->classify(t, false) == itp::AB_COMMON;
            conj = tm_.make_and(conj, t);
        }
        // A's conjunction follows from A and contradicts B, and so does the negation of B's. An
        // empty side leaves conj true: with no A literal the answer is true, since B alone
        // conflicts, and with no B literal it is not true, since A alone conflicts.
        if (shared || side[k].empty()) return k == 0 ? conj : tm_.make_not(conj);
    }
    throw error("uncolorable rounding variable");
}

const Term *FpIntervalInterpolator::interpolate(const FpIntervalProof *p)
{
    if (equality_inlining_)
        if (const Term *r = inline_equalities(p)) return r;
    color_proof(p);
    partial_.clear();
    work_stack_.assign(1, p);
    while (!work_stack_.empty()) {
        const FpIntervalProof *n = work_stack_.back();
        auto it = partial_.find(n);
        if (it != partial_.end() && it->second) {
            work_stack_.pop_back();
            continue;
        }
        const Term *t = nullptr;
        if (const auto *h = dynamic_cast<const FpIntervalHyp *>(n)) {
            t = hyp_interpolant(*h);
        } else if (const auto *m = dynamic_cast<const FpIntervalLemma *>(n)) {
            t = lemma_interpolant(*m);
        } else if (const auto *r = dynamic_cast<const FpIntervalRes *>(n)) {
            t = res_interpolant(*r);
            // The missing antecedents now lie above n, which stays on the stack and is tried again
            // once they are done.
            if (!t) continue;
        } else {
            throw error("unknown proof step");
        }
        work_stack_.pop_back();
        partial_[n] = t;
    }
    return partial_.at(p);
}

const Term *FpIntervalInterpolator::inline_equalities(const FpIntervalProof *p)
{
    itp::EqSubstituter substituter(&tm_, classifier_);
    std::vector<itp::EqSubstituter::Literal> a, b;
    std::unordered_map<const FpIntervalProof *, bool> seen;
    work_stack_.assign(1, p);
    while (!work_stack_.empty()) {
        const FpIntervalProof *n = work_stack_.back();
        work_stack_.pop_back();
        if (!n || !seen.emplace(n, true).second) continue;
        if (const auto *h = dynamic_cast<const FpIntervalHyp *>(n)) {
            const int32_t c = classifier_->classify_recorded(tlit_atom(h->literal));
            // a literal of both sides is a fact of each
            if (c == itp::A_LOCAL || c == itp::AB_COMMON) a.push_back(h->literal);
            if (c == itp::B_LOCAL || c == itp::AB_COMMON) b.push_back(h->literal);
            if (c != itp::A_LOCAL && c != itp::B_LOCAL && c != itp::AB_COMMON) throw error("bad status hyp");
            node_colors_[n] = c == itp::A_LOCAL ? A : c == itp::B_LOCAL ? B : AB;
        } else if (const auto *r = dynamic_cast<const FpIntervalRes *>(n)) {
            work_stack_.push_back(r->first);
            for (const FpResolutionStep &s : r->steps) work_stack_.push_back(s.antecedent);
        }
    }
    // no hypothesis: nothing to substitute (and nothing refuted)
    const Term *r = a.empty() && b.empty() ? nullptr : substituter.run(a, b);
    // color_proof runs next in this case and must not find colours left by this attempt. After a
    // success they stay, so the hypotheses are coloured on either route.
    if (!r) node_colors_.clear();
    return r;
}

void FpIntervalInterpolator::color_proof(const FpIntervalProof *p)
{
    std::unordered_map<const FpIntervalProof *, bool> seen;
    work_stack_.assign(1, p);
    // color_of turns every code other than the two local ones into AB, so known has to be asked
    // first.
    auto color_of = [](int32_t c) { return c == itp::A_LOCAL ? A : c == itp::B_LOCAL ? B : AB; };
    auto known = [](int32_t c) { return c == itp::A_LOCAL || c == itp::B_LOCAL || c == itp::AB_COMMON; };
    while (!work_stack_.empty()) {
        const FpIntervalProof *n = work_stack_.back();
        work_stack_.pop_back();
        if (!n || !seen.emplace(n, true).second) continue;
        if (const auto *h = dynamic_cast<const FpIntervalHyp *>(n)) {
            const Term *atom = tlit_atom(h->literal);
            const int32_t r = classifier_->classify_recorded(atom);
            if (!known(r)) throw error("unclassifiable hyp");
            const int c = color_of(r);
            node_colors_[n] = c;
            // The recorded class says where the atom was asserted, this one which symbols it
            // holds. The two must agree: an atom over B's own symbols that was asserted in A, or
            // in both, throws below.
            const int32_t k = classifier_->classify(atom, false);
            if (!known(k)) throw error("uncolorable atom in hyp");
            if ((k == itp::B_LOCAL && c != B) || (k == itp::A_LOCAL && c != A))
                throw error("mismatch between hyp and lit color");
            literal_colors_[atom] = color_of(k);
        } else if (const auto *m = dynamic_cast<const FpIntervalLemma *>(n)) {
            const FpIntervalLit &first = m->literals.front();
            const Term *t = reinterpret_cast<const Term *>(first.to_term(tm_) & ~uintptr_t(1));
            const int32_t r = first.is_bound() ? classifier_->classify(t, false) : classifier_->classify_recorded(t);
            if (!known(r)) throw error("uncolorable atom in lemma");
            const int c = color_of(r);
            node_colors_[n] = c;
            // Bounds alone are coloured here, a leading one included. A theory literal has the
            // colour its hypothesis stored in literal_colors_, and literal_color throws when there
            // is none.
            for (size_t i = first.is_bound() ? 0 : 1; i < m->literals.size(); ++i) {
                const FpIntervalLit &l = m->literals[i];
                if (!l.is_bound()) continue;
                const int32_t k = classifier_->classify(l.var, false);
                int bc;
                if (k == itp::A_LOCAL) {
                    // A lemma of one side may mention shared variables but none local to the
                    // other, or its partial interpolant could not be confined to shared symbols.
                    if (c == B) throw error("mixed lemma");
                    bc = A;
                } else if (k == itp::B_LOCAL) {
                    if (c == A) throw error("mixed lemma");
                    bc = B;
                } else if (k == itp::AB_COMMON) {
                    bc = AB;
                } else {
                    throw error("uncolorable bound in lemma");
                }
                // The key leaves out the sign, so x >= c and its negation share one colour.
                bound_colors_[l.var][l.atom & ~uintptr_t(1)] = bc;
            }
        } else if (const auto *res = dynamic_cast<const FpIntervalRes *>(n)) {
            work_stack_.push_back(res->first);
            for (const FpResolutionStep &s : res->steps) work_stack_.push_back(s.antecedent);
        }
    }
}

// Local colours pass unchanged. For AB, policy 0 gives B and policy 2 gives A, for nodes and
// literals alike; policy 1 gives B for a node but keeps AB for a literal. A node therefore reads
// as A or B, which the hypothesis and lemma rules require.
int FpIntervalInterpolator::apply_policy(int c, bool node) const
{
    if (c != AB) return c;
    if (shared_policy_ == 0 || (node && shared_policy_ == 1)) return B;
    if (shared_policy_ == 2) return A;
    return AB;
}

int FpIntervalInterpolator::node_color(const FpIntervalProof *n) const
{
    auto it = node_colors_.find(n);
    if (it == node_colors_.end()) throw error("uncolored proof");
    return apply_policy(it->second, true);
}

int FpIntervalInterpolator::literal_color(uintptr_t atom_word) const
{
    auto it = literal_colors_.find(reinterpret_cast<const Term *>(atom_word & ~uintptr_t(1)));
    if (it == literal_colors_.end()) throw error("uncolored lit");
    return apply_policy(it->second, false);
}

int FpIntervalInterpolator::bound_color(const FpIntervalLit &l) const
{
    if (!l.is_bound()) return literal_color(l.atom);
    auto it = bound_colors_.find(l.var);
    if (it != bound_colors_.end()) {
        auto jt = it->second.find(l.atom & ~uintptr_t(1));
        if (jt != it->second.end()) return apply_policy(jt->second, false);
    }
    throw error("uncolored bound");
}

const Term *FpIntervalInterpolator::hyp_interpolant(const FpIntervalHyp &h)
{
    const int c = node_color(&h);
    // In A, a literal that counts as A's own leaves nothing to tell B, hence false; otherwise the
    // literal itself is what B may rely on. The B case is the dual, with true and the negated
    // literal.
    if (c == A) return literal_color(h.literal) == A ? tm_.get_false_term() : literal_term(tm_, h.literal);
    if (c == B) return literal_color(h.literal) == B ? tm_.get_true_term() : tm_.make_not(literal_term(tm_, h.literal));
    throw error("bad color for hyp");
}

const Term *FpIntervalInterpolator::lemma_interpolant(const FpIntervalLemma &m)
{
    const int c = node_color(&m);
    if (c == AB) throw error("bad color for lemma");
    const Term *i = tm_.get_false_term();
    for (const FpIntervalLit &l : m.literals) {
        const int s = bound_color(l);
        if (s != A && s != B && s != AB) throw error("bad status for literal in lemma");
        // Takes the literals that do not count as the node's own side. With a local to A and s
        // shared, an A lemma {a, s} gives s under policies 0 and 1, but false under policy 2,
        // where s counts as A's.
        if (s == AB || (s == B && c == A) || (s == A && c == B)) i = tm_.make_or(i, l.to_formula(tm_));
    }
    return c == A ? i : tm_.make_not(i);
}

const Term *FpIntervalInterpolator::res_interpolant(const FpIntervalRes &r)
{
    bool missing = false;
    auto need = [&](const FpIntervalProof *q) {
        auto it = partial_.find(q);
        if (it == partial_.end() || !it->second) {
            work_stack_.push_back(q);
            missing = true;
        }
    };
    need(r.first);
    for (const FpResolutionStep &s : r.steps) need(s.antecedent);
    if (missing) return nullptr;
    const Term *i = partial_.at(r.first);
    for (const FpResolutionStep &s : r.steps) {
        const Term *ii = partial_.at(s.antecedent);
        const int c = bound_color(s.pivot);
        if (c == B) {
            i = tm_.make_and(i, ii);
        } else if (c == A) {
            i = tm_.make_or(i, ii);
        } else if (c == AB) {
            // The running clause holds the negated pivot x and the antecedent holds the pivot.
            // When x is false i has to hold, and when x is true ii has to, so the formula selects
            // between the two by the pivot's value.
            const Term *x = (~s.pivot).to_formula(tm_);
            i = tm_.make_and(tm_.make_or(x, i), tm_.make_or(tm_.make_not(x), ii));
        } else {
            throw error("bad status for pivot");
        }
    }
    return i;
}

} // namespace drev::fp
