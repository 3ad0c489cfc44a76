#include "smt/euf/eq_proof.h"

#include "smt/terms/term_manager.h"

namespace drev::euf {

EqNeq::~EqNeq() { release(sub_); }

EqNumericNeq::~EqNumericNeq() { release(sub_); }

EqNumericRel::~EqNumericRel()
{
    release(p1_);
    release(p2_);
}

bool is_equality_of(const TermManager *tm, const Term *atom, const Term *a, const Term *b)
{
    if (!tm->is_equality(atom->get_symbol()) || atom->get_arity() != 2) return false;
    const Term *l = atom->get_arg(0), *r = atom->get_arg(1);
    return (l == a && r == b) || (l == b && r == a);
}

EqProof *EqDynAck::refutation(TermManager *tm) const
{
    if (r1_) return transitivity_refutation(tm);
    const uint64_t n = a_->get_arity();
    if (n == 0 || a_->get_symbol() != b_->get_symbol() || b_->get_arity() != n) return nullptr;
    return a_->get_type() == tm->get_bool_type() ? predicate_refutation(tm) : congruence_refutation(tm);
}

namespace {

// f(l1..ln) = f(r1..rn) from the lemma's argument equalities, each made
// from the arguments of a and b as the lemma's clause has it; null when one
// of them is no equality of its two arguments.
EqCongr *argument_congruence(TermManager *tm, const Term *l, const Term *r, const Term *a, const Term *b)
{
    const uint64_t n = l->get_arity();
    EqCongr *c = EqCongr::make(l, r, static_cast<uint32_t>(n));
    for (uint64_t i = 0; i < n; ++i) {
        const Term *x = l->get_arg(i), *y = r->get_arg(i);
        if (x == y) {
            c->append(nullptr);
            continue;
        }
        const Term *e = tm->make_equal(a->get_arg(i), b->get_arg(i));
        if (!tm->is_equality(e->get_symbol()) || e->get_arity() != 2) {
            proof::Proof::release(c);
            return nullptr;
        }
        c->append(new EqHyp(x, y, e));
    }
    return c;
}

} // namespace

EqProof *EqDynAck::congruence_refutation(TermManager *tm) const
{
    // the lemma's atom, with the sides in the order the atom has them
    const Term *atom = tm->make_equal(a_, b_);
    if (!is_equality_of(tm, atom, a_, b_)) return nullptr;
    const Term *l = atom->get_arg(0), *r = atom->get_arg(1);
    EqCongr *c = argument_congruence(tm, l, r, a_, b_);
    return c ? new EqNeq(atom, c) : nullptr;
}

// The clause not(args equal), not a, b: with the arguments equal, b is found
// true (congruent to a, which holds) while it was asserted false.
EqProof *EqDynAck::predicate_refutation(TermManager *tm) const
{
    // both clauses of a predicate pair hold the argument equalities of the
    // pair as the e-graph recorded it, the smaller term id first
    const bool low_first = a_->get_id() < b_->get_id();
    EqCongr *c = argument_congruence(tm, b_, a_, low_first ? a_ : b_, low_first ? b_ : a_);
    if (!c) return nullptr;
    const Term *t = tm->get_true_term();
    EqTrans *chain = EqTrans::make(b_, t, 2);
    chain->append(c);
    chain->append(new EqHyp(a_, t, a_));
    return new EqNeq(b_, chain, t);
}

// The clause not r1, not r2, (= a b): the two equalities chain a to b while
// their equality was asserted false (or a and b are distinct numerals).
EqProof *EqDynAck::transitivity_refutation(TermManager *tm) const
{
    for (const Term *r : {r1_, r2_})
        if (!tm->is_equality(r->get_symbol()) || r->get_arity() != 2) return nullptr;
    const Term *atom = tm->make_equal(a_, b_);
    const bool numerals = atom == tm->get_false_term();
    if (!numerals && !is_equality_of(tm, atom, a_, b_)) return nullptr;
    const Term *l = numerals ? a_ : atom->get_arg(0), *r = numerals ? b_ : atom->get_arg(1);
    auto touches = [](const Term *eq, const Term *x) { return eq->get_arg(0) == x || eq->get_arg(1) == x; };
    // the premise at l's end first
    const Term *p1 = touches(r1_, l) ? r1_ : r2_, *p2 = p1 == r1_ ? r2_ : r1_;
    const Term *mid = p1->get_arg(0) == l ? p1->get_arg(1) : p1->get_arg(0);
    if (!touches(p1, l) || !touches(p2, mid) || !touches(p2, r)) return nullptr;
    EqTrans *chain = EqTrans::make(l, r, 2);
    chain->append(new EqHyp(p1->get_arg(0), p1->get_arg(1), p1));
    chain->append(new EqHyp(p2->get_arg(0), p2->get_arg(1), p2));
    if (numerals) return new EqNumericNeq(l, r, chain);
    return new EqNeq(atom, chain);
}

} // namespace drev::euf
