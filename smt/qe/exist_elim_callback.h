// The model hook that turns all-SMT enumeration into elimination: every model
// the search reports is projected onto the kept variables, the projection
// joins the result as one more disjunct, and its negation goes back to the
// search as a blocking clause, so that no later model has the same
// projection. The disjunction of the projections is the result.
#pragma once

#include <deque>
#include <vector>

#include "smt/dpll/theory_link.h"
#include "smt/qe/projection.h"
#include "smt/terms/term_manager.h"
#include "smt/utils/logger.h"

namespace drev::existelim {

class ExistElimCallback : public AllSatModelFoundHook {
public:
    // A positive `max_models` stops the enumeration after that many models.
    ExistElimCallback(TermManager *tm, Logger *logger, Projection *projection, BoolSimplifier *simplifier,
                      int max_models)
        : manager_(tm), logger_(logger), result_(tm->get_false_term()), projection_(projection),
          simplifier_(simplifier), max_models_(max_models)
    {
    }

    bool model_found(const std::vector<uintptr_t> &model) override;
    bool has_lemma() override { return !pending_.empty(); }
    void get_lemma(std::vector<uintptr_t> &out) override;
    const Term *get_result() const { return result_; }
    int models_seen() const { return models_seen_; }

protected:
    TermManager *manager_;
    Logger *logger_;
    const Term *result_;
    Projection *projection_;
    BoolSimplifier *simplifier_;
    int max_models_;
    int models_seen_ = 0;
    std::deque<std::vector<Literal>> pending_;
};

} // namespace drev::existelim
