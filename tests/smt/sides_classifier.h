// A term classifier for tests: each uninterpreted symbol is given to A, B
// or both; a term is recorded as a whole only when added as a formula.
#pragma once

#include <map>
#include <vector>

#include "smt/terms/term_manager.h"
#include "smt/theory/itp_services.h"

namespace test_util {

// Answers which side of an interpolation problem a term belongs to, using bit 1 for A and bit 2
// for B. Tests fill the symbols map directly, and classify intersects the bits of the symbols it
// meets in a term. The add_*_formula calls fill the separate recorded map, which classify_recorded
// reads without looking inside the term. The term manager is held by reference and must outlive
// the object.
class Sides : public drev::itp::TermClassifier {
public:
    explicit Sides(drev::TermManager &tm) : tm_(tm) {}
    void add_a_formula(const drev::Term *t) override { record(t, 1); }
    void add_b_formula(const drev::Term *t) override { record(t, 2); }
    void add_atom(int) override {}
    drev::itp::Partition classify(const drev::Term *t, bool strict) override
    {
        // Starts with both bits, so a term with no listed symbol to check is AB_COMMON. A symbol
        // of side 1 next to one of side 2 leaves 3 & 1 & 2 = 0, which is AB_MIXED.
        int in = 3;
        std::vector<const drev::Term *> stack{t};
        while (!stack.empty()) {
            const drev::Term *u = stack.back();
            stack.pop_back();
            // Arguments are pushed before the skips below, so symbols under an interpreted
            // operator still count.
            for (uint64_t i = 0; i < u->get_arity(); ++i) stack.push_back(u->get_arg(i));
            if (!strict && tm_.is_interpreted(u->get_symbol())) continue;
            if (tm_.get_number(u->get_symbol(), nullptr) || u == tm_.get_true_term()) continue;
            auto it = symbols.find(u->get_symbol());
            if (it == symbols.end()) return drev::itp::UNKNOWN;
            in &= it->second;
        }
        return in == 3 ? drev::itp::AB_COMMON : in == 1 ? drev::itp::A_LOCAL : in == 2 ? drev::itp::B_LOCAL : drev::itp::AB_MIXED;
    }
    drev::itp::Partition classify_recorded(const drev::Term *t) override
    {
        auto it = recorded.find(t);
        if (it == recorded.end()) return drev::itp::UNKNOWN;
        return it->second == 3 ? drev::itp::AB_COMMON : it->second == 1 ? drev::itp::A_LOCAL : drev::itp::B_LOCAL;
    }
    void record(const drev::Term *t, int side) { recorded[t] |= side; }
    std::map<const drev::Symbol *, int> symbols;
    std::map<const drev::Term *, int> recorded;

private:
    drev::TermManager &tm_;
};

} // namespace test_util
