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
    bool is_alien_term(const Term *t) override;
    std::vector<std::pair<std::string, std::string>> get_statistics() override;

    // Floating point shared bit for bit with bit-vector terms is lowered
    // before the search, never shared through a combination: a term the
    // combination would announce is refused.
    void set_fpbv_combination(FpBvCombination *c) override { combination_ = c; }
    void add_fpbv_term(const Term *t) override;
    void get_bit_values(const Term *, std::vector<dpll::lbool> &out) override { out.clear(); }

private:
    const Term *value(const Term *t, bool current);
    // bit-blasts a Boolean term of the encoding; its clausifier literal
    int clausify(const Term *t);

    DpllSolver *engine_;
    std::unique_ptr<bv::WordClausifierInterface> clausifier_;
    bv::eager::EagerClauseSink sink_;
    FpBvEncoder encoder_;
    FpIteDefinitions ites_;
    // atoms whose encoding folded to a constant: unit lemmas
    std::deque<TLit> unit_lemmas_;
    FpBvCombination *combination_ = nullptr;
    uint64_t atoms_ = 0, side_constraints_ = 0;
};

} // namespace drev::fp
