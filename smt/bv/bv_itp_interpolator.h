// The interpolator of the lazy bit-vector solver: answers the interpolation
// queries for its theory conflicts by equality substitution, by an LA(Z)
// encoding of the conflict, and finally by bit-level interpolation, which
// always gives an answer. The configured mode chooses which of the first
// two run and in which order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "smt/utils/exception.h"

namespace drev {
class Logger;
class Term;
class TermManager;
namespace itp {
class EqItpMap;
class TermClassifier;
} // namespace itp
} // namespace drev

namespace drev::bv::lazy {

class AtomTable;
class BvProof;
class BitLevelMethod;
class EqSubstMethod;
class LiaMethod;

class Interpolator {
public:
    struct error : public Exception {
        using Exception::Exception;
    };

    // The internal mode of a value of theory.bv.interpolation_mode (any
    // value outside 0..4 gives 0).
    static uint32_t internal_mode(int32_t option_value);

    Interpolator(TermManager &tm, const AtomTable *atoms, uint32_t mode, bool proof_simplification);
    Interpolator(const Interpolator &) = delete;
    Interpolator &operator=(const Interpolator &) = delete;
    ~Interpolator();

    void set_logger(Logger *logger);
    const Term *get_interpolant(itp::TermClassifier *classifier, const BvProof *conflict);
    // A new conflict proof (one reference) in which each split AB-mixed
    // equality is replaced by its two interface equalities.
    BvProof *split_mixed_proof(itp::TermClassifier *classifier, const BvProof *conflict, itp::EqItpMap *splits);

    uint32_t mode() const { return mode_; }
    bool has_lia_method() const { return lia_ != nullptr; }
    bool has_eq_subst_method() const { return eq_subst_ != nullptr; }

private:
    TermManager &tm_;
    std::unique_ptr<BitLevelMethod> bit_level_;
    std::unique_ptr<LiaMethod> lia_;
    std::unique_ptr<EqSubstMethod> eq_subst_;
    std::unique_ptr<Logger> own_logger_;
    Logger *logger_ = nullptr;
    uint32_t mode_;
};

} // namespace drev::bv::lazy
