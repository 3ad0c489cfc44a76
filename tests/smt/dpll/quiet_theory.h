// A theory side that does nothing: tests of the engine derive from it and
// override only what their case needs.
#pragma once

#include <vector>

#include "smt/dpll/theory_link.h"

class QuietTheory : public drev::dpll::TheoryManagerInterface {
public:
    using Lit = drev::dpll::Lit;
    void new_decision_level() override {}
    void backtrack(int) override {}
    void push() override {}
    void pop() override {}
    bool is_theory_var(int) const override { return false; }
    void tell(Lit) override {}
    void check_partial() override {}
    void check_complete() override {}
    bool has_conflict() const override { return false; }
    void get_conflict(std::vector<Lit> &) override {}
    Lit next_implied_literal() override { return drev::dpll::lit_Undef; }
    bool get_explanation(Lit, bool, std::vector<Lit> &) override { return false; }
    bool has_lemma() override { return false; }
    int get_next_lemma(std::vector<Lit> &, bool &, bool &) override { return 0; }
    void retract_lemma(int) override {}
};
