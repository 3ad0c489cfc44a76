// Floating point decided apart from the main search ("theory.fp.mode" 0):
// the floating-point atoms are encoded as Boolean terms over bit-vectors
// (FpBvEncoder) and handed to an inner lazy bit-vector solver, which
// bit-blasts them into a DPLL engine of its own (configured by the
// "theory.fp.dpll." keys). The main search sees the floating-point atoms as
// theory literals only. At every complete check the literals assumed so far
// are replayed into the inner solver at one decision level, which is undone
// before the answer; an inner conflict over encodings becomes a conflict
// over the atoms they encode.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "smt/bv/fpbv_combination.h"
#include "smt/bv/lazy_bv_solver.h"
#include "smt/dpll/theory_solver.h"
#include "smt/fp/fp_bv_encoder.h"
#include "smt/fp/fp_solver_terms.h"
#include "smt/utils/configuration.h"

namespace drev::fp {

// The combination as the inner bit-vector solver sees it: its terms are
// encodings, each standing for the shared term it encodes.
class FpBvEncCombination : public FpBvCombination {
public:
    std::unordered_map<const Term *, const Term *> origin; // encoding -> shared term
    FpBvCombination *target = nullptr;

    void tell_interface_term(const Term *) override {}
    void retract_interface_term(const Term *) override {}
    void get_bit_values(const Term *t, std::vector<dpll::lbool> &out) override;
    void get_bit_terms(const Term *t, std::vector<const Term *> &out) override;
    TLit get_bit_term(const Term *t, std::size_t i) override;
    bool is_interface_bit(const Term *) override { return false; }

private:
    const Term *shared(const Term *encoding) const;
};

class FpLazyBvInterpolator;

class FpBvLazySolver : public TheorySolver, public FpBvCombListener {
public:
    FpBvLazySolver(FpConfig &config, TermManager *tm);
    ~FpBvLazySolver() override;

    void set_logger(Logger *l) override;
    void set_termination_test(TerminationTest *t) override;
    std::pair<bool, bool> tell_atom(const Term *atom) override;
    void retract_atom(const Term *atom) override;
    void new_decision_level() override { level_marks_.push_back(trail_.size()); }
    void backtrack(unsigned level) override;
    void push() override;
    void pop() override;
    bool assume_literal(TLit l) override
    {
        trail_.push_back(l);
        return true;
    }
    bool check(bool approx) override;
    void get_conflict(std::vector<TLit> &out) override { out = conflict_; }
    void build_model() override { inner_->build_model(); }
    const Term *get_model_value(const Term *t) override;
    void build_abstract_model() override {}
    bool model_values_equal(const Term *a, const Term *b) override;
    ValueKey model_value_key(const Term *t) override { return value_term_key(get_model_value(t)); }
    bool is_alien_term(const Term *t) override;
    std::vector<std::pair<std::string, std::string>> get_statistics() override;

    // A floating-point term whose bits the bit-vector side also reads: the
    // inner solver bit-blasts its encoding and, at each check, forces those
    // bits to the values the main engine gives the combination's.
    void set_fpbv_combination(FpBvCombination *c) override;
    void add_fpbv_term(const Term *t) override;
    // the inner solver's values of its bits of a shared term
    void get_bit_values(const Term *t, std::vector<dpll::lbool> &out) override;

    // the number of complete checks so far
    uint64_t check_count() const { return check_count_; }

    // ---- interpolation: the conflict's literals, refuted again by the
    // interval solver, whose proof is interpolated (FpLazyBvInterpolator,
    // made on first use from "theory.fp.interpolation_mode") ----
    proof::Proof *get_conflict_proof() override;
    const Term *get_interpolant(itp::TermClassifier *partition, proof::Proof *p) override;
    // ---- end of interpolation ----

private:
    // encodes the atoms told since the last call and tells the inner solver
    void encode_pending();
    // asserts in the inner solver the side constraints of the encodings
    // made since the last call, and the definitions of the if-then-else
    // terms below `e`
    void assert_side_constraints(const Term *e);
    // hands the bit-vector terms the encodings left to the bit-vector side
    // to the combination, and the inner solver their encodings
    void share_interface_terms();
    // t, a shared term, has the encoding e in the inner solver
    void share_encoding(const Term *t, const Term *e);

    std::unique_ptr<bv::lazy::LazyBVSolverInterface> inner_;
    FpBvEncoder encoder_;
    FpIteDefinitions ites_;
    std::deque<const Term *> pending_;
    // the encoding of each encoded atom, and the atoms in the order they
    // were encoded with the position at each open push
    std::unordered_map<const Term *, const Term *> encoding_;
    std::vector<const Term *> encoded_;
    std::vector<size_t> scope_marks_;
    std::vector<TLit> trail_;
    std::vector<size_t> level_marks_;
    std::vector<TLit> conflict_;
    FpBvCombination *combination_ = nullptr;
    FpBvEncCombination enc_combination_;
    // the encoding of each shared term, and the shared terms in order with
    // the position at each open push (a pop forgets those shared since)
    std::unordered_map<const Term *, const Term *> shared_encoding_;
    std::vector<const Term *> shared_order_;
    std::vector<size_t> shared_marks_;
    uint64_t check_count_ = 0;
    // ---- interpolation ----
    int interpolation_mode_ = 0;
    std::unique_ptr<FpLazyBvInterpolator> interpolator_;
    // ---- end of interpolation ----
};

} // namespace drev::fp
