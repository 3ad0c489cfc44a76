/*
 * Makes leaf copies at the level of SMT terms: a leaf becomes a term, the abstractor times or
 * untimes it, and the result becomes a literal again. Leaves without a term fall back to the plain
 * handling.
 */
#include "ic3engines/unroller_smt.h"

#include "ic3engines/ipa_encoding.h"
#include "ic3engines/smt_model_manager.h"
#include "ic3engines/smt_support.h"

namespace drev::ic3 {

SmtAbstractorUnroller::SmtAbstractorUnroller(SmtModelManager &model)
    : Unroller(&model), smt_(model), sys_(std::make_unique<SmtSystem>(model)),
      abs_(std::make_unique<SmtAbstractor>(*sys_)), known_state_(model.state_terms.size()),
      known_inputs_(model.input_terms.size())
{
}

SmtAbstractorUnroller::~SmtAbstractorUnroller()
{
    // The abstractor was built on *sys_, so it goes first.
    abs_.reset();
    sys_.reset();
}

SmtAbstractor &SmtAbstractorUnroller::abstractor()
{
    refresh();
    return *abs_;
}

void SmtAbstractorUnroller::refresh()
{
    // Growth is noticed by the two counts alone; sys_ is reloaded in place, so abs_ keeps
    // referring to the same object.
    if (smt_.state_terms.size() == known_state_ && smt_.input_terms.size() == known_inputs_) return;
    sys_->reload(smt_);
    known_state_ = smt_.state_terms.size();
    known_inputs_ = smt_.input_terms.size();
}

// A leaf without a term (an input of the graph that an engine made for
// itself) is copied as the plain unroller copies it.
AigLiteral SmtAbstractorUnroller::var_at_time(const AigNode *leaf, std::int32_t step)
{
    const Term *t = smt_.to_term(aig_literal(leaf));
    if (!t || step < 0) return Unroller::var_at_time(leaf, step);
    refresh();
    return smt_.to_aig(abs_->at_time(t, static_cast<unsigned>(step)));
}

AigLiteral SmtAbstractorUnroller::untime_leaf(const AigNode *leaf)
{
    const Term *t = smt_.to_term(aig_literal(leaf));
    if (!t) return aig_literal(leaf);
    const Term *u = abs_->untime(t);
    // A null result means no untimed term, and the leaf then stands for itself.
    return u ? smt_.to_aig(u) : aig_literal(leaf);
}

} // namespace drev::ic3
