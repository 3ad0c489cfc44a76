/*
 * Releases what proof steps own when they die, and flattens a tree of combinations into one
 * multiplier per hypothesis and sign.
 */
#include "smt/la/la_proof.h"

namespace drev::la {

LaComb::~LaComb()
{
    delete coefficient1;
    delete coefficient2;
    Proof::release(premise1);
    Proof::release(premise2);
}

LaCombImp::~LaCombImp() { Proof::release(derivation); }

LaNeq::~LaNeq()
{
    Proof::release(first);
    Proof::release(second);
}

LaFakeHyp::~LaFakeHyp() { delete combination; }

void collect_farkas(const Proof *p, const Number &scale, std::vector<FarkasEntry> &out)
{
    if (auto *h = dynamic_cast<const LaHyp *>(p)) {
        // Multipliers of a repeated hypothesis add up, and an entry whose sum reaches zero stays
        // in the list.
        for (auto &e : out) {
            if (e.constraint_id == h->constraint_id && e.sign == h->sign) {
                e.coeff += scale;
                return;
            }
        }
        out.push_back({h->constraint_id, h->sign, scale});
    } else if (auto *c = dynamic_cast<const LaComb *>(p)) {
        // Scales multiply on the way down: with scale 2 and coefficient1 3, a hypothesis directly
        // below gets 6.
        collect_farkas(c->premise1, c->coefficient1 ? scale * *c->coefficient1 : scale, out);
        collect_farkas(c->premise2, c->coefficient2 ? scale * *c->coefficient2 : scale, out);
    } else if (auto *i = dynamic_cast<const LaCombImp *>(p)) {
        collect_farkas(i->derivation, scale, out);
    }
}

} // namespace drev::la
