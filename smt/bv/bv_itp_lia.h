// The LA(Z) method of bit-vector interpolation: the conflict's A and B
// literals are encoded as linear integer arithmetic, interpolated there by a
// private DPLL(T) solver, and the answer is translated back and accepted only
// once a private bit-vector solver confirms that it separates the literals.
// Queries with a trivial or already shared side are settled without solving.
#pragma once

#include <memory>

#include "smt/utils/hash_table.h"

namespace drev {
class Logger;
class StdTermSimplifier;
class Term;
class TermManager;
namespace itp {
class TermClassifier;
}
} // namespace drev

namespace drev::bv::lazy {

class BvProof;
class BvToLiaEncoder;

class LiaMethod {
public:
    explicit LiaMethod(TermManager &tm);
    LiaMethod(const LiaMethod &) = delete;
    LiaMethod &operator=(const LiaMethod &) = delete;
    ~LiaMethod();

    void set_logger(Logger *logger) { logger_ = logger; }
    void prepare(itp::TermClassifier *classifier, const BvProof *conflict);
    // The interpolant, or null when the encoding cannot give one.
    const Term *solve();

    // For tests: the encodings of the last prepare (null when settled).
    const Term *a_encoding() const { return a_encoding_; }
    const Term *b_encoding() const { return b_encoding_; }
    TermManager *integer_term_manager() const { return int_tm_.get(); }

private:
    bool check(const Term *candidate);

    TermManager &tm_;
    Logger *logger_ = nullptr;
    itp::TermClassifier *classifier_ = nullptr;
    // the encoder and simplifier refer to the integer manager: released first
    std::unique_ptr<TermManager> int_tm_;
    std::unique_ptr<StdTermSimplifier> simplifier_;
    std::unique_ptr<BvToLiaEncoder> encoder_;
    const Term *a_encoding_ = nullptr;
    const Term *b_encoding_ = nullptr;
    const Term *result_ = nullptr;
    const Term *a_conj_ = nullptr;
    const Term *b_conj_ = nullptr;
};

} // namespace drev::bv::lazy
