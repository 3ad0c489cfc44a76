// The base of every verification engine: one property at a time is proved
// or refuted; afterwards the engine gives the inductive invariant or the
// counterexample of its last answer, and its statistics.
#pragma once

#include <cstdint>
#include <string>

#include "ic3engines/ic3_types.h"
#include "smt/utils/exception.h"

namespace drev::ic3 {

class Prover {
public:
    // A failure that carries the result code the C interface returns for it:
    // -4 the k-liveness bound was exceeded, -5 a refinement failed.
    class error : public Exception {
    public:
        error(const std::string &msg, int code) : Exception(msg), code_(code) {}
        int code() const { return code_; }

    private:
        int code_;
    };

    // Told each bound up to which every cube has been shown unreachable.
    class SearchBoundCallback {
    public:
        virtual ~SearchBoundCallback() = default;
        virtual void operator()(std::uint64_t bound) = 0;
    };

    virtual ~Prover() = default;

    // true: the property holds; false: violated; undefined: no answer.
    virtual lbool prove(int prop_index) = 0;
    // After false: appends the trace, initial step first.
    virtual bool get_counterexample(CubeVector &out) = 0;
    // After true: appends the clauses of an inductive invariant.
    virtual bool get_witness(CubeVector &out) = 0;
    virtual Stats get_stats() = 0;
    // The callback stays owned by the caller; the base ignores it.
    virtual void set_search_bound_callback(SearchBoundCallback *) {}
};

} // namespace drev::ic3
