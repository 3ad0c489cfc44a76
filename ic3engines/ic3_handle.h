// The object behind drev_ic3_handle, shared by the C interface and the
// model file reader and writer.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ic3engines/drev_ic3.h"
#include "ic3engines/smt_model_manager.h"
#include "ic3engines/options_manager.h"
#include "ic3engines/prover.h"
#include "smt/utils/logger.h"

namespace drev::ic3 {

// Hands the engines' search-bound reports to a C function.
class CSearchBoundCallback : public Prover::SearchBoundCallback {
public:
    CSearchBoundCallback(void (*fn)(int, void *), void *data) : fn_(fn), data_(data) {}
    void operator()(std::uint64_t bound) override
    {
        if (fn_) fn_(static_cast<int>(bound), data_);
    }

private:
    void (*fn_)(int, void *);
    void *data_;
};

enum class Status { HOLDS, VIOLATED, UNKNOWN };

// A property as the caller gave it: kind 0 invariant, 1 liveness.
struct TermProperty {
    const Term *formula;
    int kind;
};

Prover *create_prover(Logger &logger, SmtModelManager &model, OptionsManager &options, int mode);
bool write_model(drev_ic3_handle *h, std::ostream &out);
bool read_model(drev_ic3_handle *h, std::istream &in);

} // namespace drev::ic3

struct drev_ic3_handle {
    explicit drev_ic3_handle(drev::TermManager *tm) : tm(tm), model(tm) {}

    drev::TermManager *tm;
    drev::ic3::SmtModelManager model;
    drev::Logger logger;
    drev::ic3::OptionsManager options;
    std::unique_ptr<drev::ic3::Prover> prover;
    bool initialised = false;
    std::vector<const drev::Term *> state_vars;
    drev::TermMap next_map; // state variable -> next-state variable
    drev::TermMap state_map; // next-state variable -> state variable
    drev::TermSet visible;
    const drev::Term *init = nullptr;
    const drev::Term *trans = nullptr;
    std::vector<drev::ic3::TermProperty> properties;
    // The index under which the model file read last gave each property
    // (the properties are in the order of these indices).
    std::vector<int32_t> property_labels;
    std::vector<const drev::Term *> params;
    std::vector<const drev::Term *> predicates;
    const drev::Term *kzeno_time_var = nullptr;
    std::vector<std::pair<const drev::Term *, int32_t>> kzeno_bounds;
    // Literals true in every reachable state of a model read from Horn
    // clauses that its reduced transition relation does not keep; each
    // becomes one more clause of an invariant witness.
    std::vector<const drev::Term *> invariant_facts;
    // The constants that stand for the term if-then-elses of the model,
    // each with its term: an invariant over them is written over the
    // model's own variables.
    drev::TermMap ite_definitions;
    drev::ic3::Status status = drev::ic3::Status::UNKNOWN;
    int32_t last_property = -1;
    std::vector<std::vector<const drev::Term *>> witness; // as terms
    std::string last_error;
    double last_time = 0;
    uint64_t last_memory = 0;
    // The prover keeps the adapter it got at init; replaced adapters stay
    // alive with the handle, so the prover never holds a dangling one.
    std::vector<std::unique_ptr<drev::ic3::CSearchBoundCallback>> callbacks;
};
