// The history of the bounds of a conflict's variables on the trail: per
// variable and side, the bound in force now, the bound in force at the root
// level (no decision open), and each bound set above the root with the
// trail position where it came and the value it replaced. The relaxation
// of explanations reads them: a premise needs no value weaker than its
// root-level bound, which holds whatever the decisions.
#pragma once

#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "smt/fp/acdcl/fp_interval.h"

namespace drev::fp {

struct FpBoundChain {
    uintptr_t bound = 0; // the variable, bit 0 set for the lower side
    IEEEFloat value;     // the newest bound of the side
    IEEEFloat base;      // the newest root-level bound, or the trivial one
    // (-1, base), then per bound above the root, oldest first: its 1-based
    // trail position and the value in force just before it
    std::deque<std::pair<int32_t, IEEEFloat>> steps;
    int32_t score = 0;

    const Term *term() const { return reinterpret_cast<const Term *>(bound & ~uintptr_t(1)); }
    bool is_lower() const { return bound & 1; }
    // the first step's value is no bound (NaN below, +infinity above)
    bool base_is_trivial() const;
    std::string to_string() const;
};

class FpBoundChainCollector {
public:
    explicit FpBoundChainCollector(FpValueDomain &domain) : domain_(domain) {}
    // the number of trail bounds set with no decision open
    void set_root_bound_count(size_t n) { root_count_ = n; }
    size_t root_bound_count() const { return root_count_; }
    // Rebuilds the chains of the given variables from the trail.
    std::vector<FpBoundChain> &collect(const std::unordered_set<const Term *, TermIdHash> &variables);
    std::vector<FpBoundChain> &chains() { return chains_; }

private:
    FpValueDomain &domain_;
    size_t root_count_ = 0;
    std::vector<FpBoundChain> chains_;
};

// Sorts pairs in place by the caller's strict order: selection sort below
// 16 elements, else an introspective quicksort followed by insertion sort
// (not stable).
void sort_pairs(std::vector<std::pair<uintptr_t, uintptr_t>> &v,
                bool (*less)(const std::pair<uintptr_t, uintptr_t> &, const std::pair<uintptr_t, uintptr_t> &));

} // namespace drev::fp
