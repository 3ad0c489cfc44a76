#include "smt/euf/eq_proof.h"

namespace drev::euf {

EqTrans::~EqTrans()
{
    for (EqProof *p : steps_) release(p);
}

EqCongr::~EqCongr()
{
    for (EqProof *p : args_) release(p);
}

EqNeq::~EqNeq() { release(sub_); }

EqNumericNeq::~EqNumericNeq() { release(sub_); }

EqNumericRel::~EqNumericRel()
{
    release(p1_);
    release(p2_);
}

} // namespace drev::euf
