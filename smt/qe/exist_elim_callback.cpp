#include "smt/qe/exist_elim_callback.h"

namespace drev::existelim {

bool ExistElimCallback::model_found(const std::vector<uintptr_t> &model)
{
    ++models_seen_;
    logger_->section("EXISTELIM") << set_level(4) << "; projecting model: " << models_seen_ << "..." << endl;
    pending_.emplace_back();
    std::vector<Literal> &clause = pending_.back();
    projection_->project(model, clause);
    // The cube of the projection, and the clause that blocks it: the same
    // literals with their signs flipped.
    const Term *cube = manager_->get_true_term();
    for (Literal &l : clause) {
        const Term *a = literal_atom(l);
        cube = manager_->make_and(cube, literal_negated(l) ? manager_->make_not(a) : a);
        l ^= 1;
    }
    result_ = manager_->make_or(result_, cube);
    if (simplifier_) result_ = simplifier_->simplify(result_);
    if (max_models_ > 0 && models_seen_ == max_models_) return false;
    // Once the result is true no further disjunct can change it.
    return result_->get_symbol() != manager_->get_true_symbol();
}

void ExistElimCallback::get_lemma(std::vector<uintptr_t> &out)
{
    out = std::move(pending_.front());
    pending_.pop_front();
}

} // namespace drev::existelim
