// The base of every IC3-family engine: one property at a time is proved or
// refuted; afterwards the engine gives the inductive invariant or the
// counterexample of its last answer, and its statistics.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ic3engines/model_manager.h"
#include "ic3engines/options_manager.h"
#include "smt/utils/exception.h"
#include "smt/utils/logger.h"

namespace drev::ic3 {

// One step of a witness: a clause of the invariant (its literals' disjunction)
// or one state of a counterexample (its literals' conjunction).
using Cube = std::vector<const Term *>;
using CubeVector = std::vector<Cube>;
using Stats = std::vector<std::pair<std::string, std::string>>;

class Prover {
public:
    enum class Answer { HOLDS, VIOLATED, UNKNOWN };

    // A failure of the engine that carries the result code the C interface
    // returns for it.
    class error : public Exception {
    public:
        error(const std::string &msg, int code) : Exception(msg), code_(code) {}
        int code() const { return code_; }

    private:
        int code_;
    };

    class SearchBoundCallback {
    public:
        virtual ~SearchBoundCallback() {}
        virtual void operator()(int bound) = 0;
    };

    Prover(Logger &logger, SmtModelManager &model, OptionsManager &options)
        : logger_(logger), model_(model), options_(options)
    {
    }
    virtual ~Prover() {}
    Prover(const Prover &) = delete;
    Prover &operator=(const Prover &) = delete;

    virtual Answer prove(int prop_index) = 0;
    virtual bool get_witness(CubeVector &out) = 0;
    virtual bool get_counterexample(CubeVector &out) = 0;
    virtual Stats get_stats() = 0;
    // The engine's class name (what the engine selection created).
    virtual const char *name() const = 0;

    void set_search_bound_callback(SearchBoundCallback *cb) { search_bound_cb_ = cb; }

protected:
    void report_search_bound(int bound)
    {
        if (search_bound_cb_) (*search_bound_cb_)(bound);
    }

    Logger &logger_;
    SmtModelManager &model_;
    OptionsManager &options_;
    SearchBoundCallback *search_bound_cb_ = nullptr;
};

// Appends a counter in decimal and a timer (CPU seconds) with 3 decimals.
void add_stat(Stats &s, const char *name, unsigned value);
void add_stat(Stats &s, const char *name, double seconds);

} // namespace drev::ic3
