#include "smt/euf/eq_proof.h"

namespace drev::euf {

EqNeq::~EqNeq() { release(sub_); }

EqNumericNeq::~EqNumericNeq() { release(sub_); }

EqNumericRel::~EqNumericRel()
{
    release(p1_);
    release(p2_);
}

} // namespace drev::euf
