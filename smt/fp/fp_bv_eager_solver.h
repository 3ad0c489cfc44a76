// Floating point decided by the main search ("theory.fp.mode" 1): every
// floating-point atom the engine registers is encoded as a Boolean term over
// bit-vectors (FpBvEncoder), the encoding is bit-blasted by a word
// clausifier of the solver's own into the main DPLL engine, and two clauses
// make the atom's engine variable equivalent to it. The search then does
// all the floating-point reasoning; the solver answers model values from
// the bits.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "smt/bv/eager_bv_solver.h"
#include "smt/bv/fpbv_combination.h"
#include "smt/bv/word_clausifier.h"
#include "smt/dpll/dpll_solver.h"
#include "smt/dpll/theory_solver.h"
#include "smt/fp/fp_bv_encoder.h"
#include "smt/fp/fp_solver_terms.h"
#include "smt/utils/configuration.h"

namespace drev::fp {

class FpBvEagerSolver : public TheorySolver, public FpBvCombListener {
public:
    FpBvEagerSolver(FpConfig &config, TermManager *tm, DpllSolver *engine);
    ~FpBvEagerSolver() override;

    void set_logger(Logger *l) override;
    void set_termination_test(TerminationTest *t) override;
    std::pair<bool, bool> tell_atom(const Term *atom) override;
    void retract_atom(const Term *atom) override;
    void push() override;
    void pop() override;
    bool has_lemma() override { return !unit_lemmas_.empty(); }
    TheoryLemmaInfo get_next_lemma(std::vector<TLit> &clause) override;
    void retract_lemma(uint64_t) override {}
    void build_model() override { engine_->build_model(); }
    const Term *get_model_value(const Term *t) override { return value(t, false); }
    void build_abstract_model() override {}
    bool model_values_equal(const Term *a, const Term *b) override;
    ValueKey model_value_key(const Term *t) override { return value_term_key(value(t, false)); }
    bool is_alien_term(const Term *t) override;
    std::vector<std::pair<std::string, std::string>> get_statistics() override;

    // A floating-point term whose bits the bit-vector side also reads, or a
    // conversion of floating point into bit-vectors that the bit-vector side
    // takes for a leaf: its encoding is bit-blasted and each bit made
    // equivalent to the combination's variable of that bit.
    void set_fpbv_combination(FpBvCombination *c) override
    {
        combination_ = c;
        encoder_.set_share_bit_vectors(c != nullptr);
    }
    void add_fpbv_term(const Term *t) override;
    // The engine's current values of this side's bits of a shared term.
    void get_bit_values(const Term *t, std::vector<dpll::lbool> &out) override;

private:
    const Term *value(const Term *t, bool current);
    // bit-blasts a Boolean term of the encoding; its clausifier literal
    int clausify(const Term *t);
    // asserts the side constraints of the encodings made since the last
    // call, and the definitions of the if-then-else terms below `e`
    void assert_side_constraints(const Term *e);
    // ties the bits of `enc`, the encoding of the shared term t, to the
    // combination's bits of t
    void tie_to_combination(const Term *t, const Term *enc);
    // hands the bit-vector terms the encodings left to the bit-vector side
    // to the combination and ties them
    void share_interface_terms();

    DpllSolver *engine_;
    std::unique_ptr<bv::WordClausifierInterface> clausifier_;
    bv::eager::EagerClauseSink sink_;
    FpBvEncoder encoder_;
    FpIteDefinitions ites_;
    // atoms whose encoding folded to a constant: unit lemmas
    std::deque<TLit> unit_lemmas_;
    FpBvCombination *combination_ = nullptr;
    // this side's clausifier literals of each shared term, and the terms in
    // the order they were shared (a pop forgets those shared since the push)
    std::unordered_map<const Term *, std::vector<int>> shared_bits_;
    std::vector<const Term *> shared_order_;
    std::vector<size_t> shared_marks_;
    uint64_t atoms_ = 0, side_constraints_ = 0;
};

} // namespace drev::fp
