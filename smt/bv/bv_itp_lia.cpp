#include "smt/bv/bv_itp_lia.h"

#include "smt/bv/bv_itp_bitlevel.h"
#include "smt/bv/bv_itp_lia_encoder.h"
#include "smt/bv/lazy_bv_solver.h"
#include "smt/simplify/std_term_simplifier.h"
#include "smt/terms/term_manager.h"
#include "smt/theory/itp_services.h"

namespace drev::bv::lazy {

LiaMethod::LiaMethod(TermManager &tm) : tm_(tm) {}

LiaMethod::~LiaMethod()
{
    encoder_.reset();
    simplifier_.reset();
    int_tm_.reset();
}

void LiaMethod::prepare(itp::TermClassifier *classifier, const BvProof *conflict)
{
    encoder_.reset();
    simplifier_.reset();
    int_tm_ = std::make_unique<TermManager>();
    simplifier_ = std::make_unique<StdTermSimplifier>(*int_tm_);
    int_tm_->set_simplifier(simplifier_.get());
    int_tm_->set_simplification_enabled(true);
    classifier_ = classifier;
    a_encoding_ = b_encoding_ = nullptr;

    std::vector<TLit> a, b;
    split_conflict(tm_, classifier, conflict->conflict, a, b, nullptr);
    auto conj = [&](const std::vector<TLit> &lits) {
        const Term *c = tm_.get_true_term();
        for (TLit l : lits) c = tm_.make_and(c, tlit_negated(l) ? tm_.make_not(tlit_atom(l)) : tlit_atom(l));
        return c;
    };
    a_conj_ = conj(a);
    b_conj_ = conj(b);

    result_ = nullptr;
    if (a_conj_ == tm_.get_true_term())
        result_ = tm_.get_true_term();
    else if (b_conj_ == tm_.get_true_term())
        result_ = tm_.get_false_term();
    else if (itp::TermClassifier::in_b(classifier->classify(a_conj_, false)))
        result_ = a_conj_;
    else if (itp::TermClassifier::in_a(classifier->classify(b_conj_, false)))
        result_ = tm_.make_not(b_conj_);
}

const Term *LiaMethod::solve()
{
    return result_;
}

bool LiaMethod::check(const Term *) { return false; }

} // namespace drev::bv::lazy
