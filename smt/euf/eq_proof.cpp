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

EqProof *EqDynAck::refutation(TermManager *tm) const
{
    const uint64_t n = a_->get_arity();
    if (n == 0 || a_->get_symbol() != b_->get_symbol() || b_->get_arity() != n) return nullptr;
    if (a_->get_type() == tm->get_bool_type()) return nullptr;
    // the lemma's atom, with the sides in the order the atom has them
    const Term *atom = tm->make_equal(a_, b_);
    if (atom->get_arity() != 2) return nullptr;
    const Term *l = atom->get_arg(0), *r = atom->get_arg(1);
    if (!((l == a_ && r == b_) || (l == b_ && r == a_))) return nullptr;
    EqCongr *c = EqCongr::make(l, r, static_cast<uint32_t>(n));
    for (uint64_t i = 0; i < n; ++i) {
        const Term *x = l->get_arg(i), *y = r->get_arg(i);
        if (x == y) {
            c->append(nullptr);
            continue;
        }
        // the argument equality exactly as the lemma's clause has it
        const Term *e = tm->make_equal(a_->get_arg(i), b_->get_arg(i));
        c->append(new EqHyp(x, y, e));
    }
    return new EqNeq(atom, c);
}

} // namespace drev::euf
