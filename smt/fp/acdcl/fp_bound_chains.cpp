#include "smt/fp/acdcl/fp_bound_chains.h"

#include <algorithm>
#include <map>
#include <sstream>

namespace drev::fp {

namespace {

IEEEFloat trivial_bound(bool lower, const IEEEFloat &like)
{
    return lower ? fp_nan(like.get_e(), like.get_m()) : fp_inf(like.get_e(), like.get_m(), false);
}

} // namespace

bool FpBoundChain::base_is_trivial() const
{
    const IEEEFloat &v = steps.empty() ? base : steps.front().second;
    return is_lower() ? v.is_nan() : v.is_inf() && !v.is_negative();
}

std::string FpBoundChain::to_string() const
{
    std::ostringstream os;
    FpBoundElement e;
    e.word = bound;
    e.value = value;
    os << "S[";
    e.print(os);
    if (!steps.empty()) {
        os << ", ";
        steps.back().second.print(os);
        os << ", " << steps.back().first;
    }
    os << ", " << steps.size() << ", " << score << "]";
    return os.str();
}

std::vector<FpBoundChain> &FpBoundChainCollector::collect(const std::unordered_set<const Term *, TermIdHash> &variables)
{
    // per (variable, side) in order of creation numbers, so that the order
    // of the chains does not depend on addresses
    auto key_less = [](uintptr_t a, uintptr_t b) {
        const auto *ta = reinterpret_cast<const Term *>(a & ~uintptr_t(1));
        const auto *tb = reinterpret_cast<const Term *>(b & ~uintptr_t(1));
        return ta->get_id() != tb->get_id() ? ta->get_id() < tb->get_id() : (a & 1) < (b & 1);
    };
    std::map<uintptr_t, FpBoundChain, decltype(key_less)> map(key_less);
    std::unordered_set<uintptr_t> at_root;
    const std::vector<FpBoundElement *> &trail = domain_.trail();
    for (size_t i = trail.size(); i-- > 0;) {
        const FpBoundElement &b = *trail[i];
        if (b.word < 2 || !variables.count(b.term())) continue;
        auto [it, fresh] = map.try_emplace(b.word);
        FpBoundChain &c = it->second;
        if (fresh) {
            c.bound = b.word;
            c.value = b.value;
            c.base = trivial_bound(b.is_lower(), b.value);
        }
        if (i + 1 > root_count_) {
            // walking backwards: the step goes in front; its value is
            // settled below
            c.steps.emplace_front(int32_t(i + 1), b.value);
            c.base = b.value;
        } else if (at_root.insert(b.word).second) {
            c.base = b.value; // the newest root-level bound
        }
    }
    chains_.clear();
    for (auto &[k, c] : map) {
        if (!at_root.count(k)) c.base = trivial_bound(c.is_lower(), c.value);
        // finish: (-1, base) in front, then each step takes the value of
        // the step before it, so that a step holds the value its bound
        // replaced
        c.steps.emplace_front(-1, c.base);
        for (size_t j = c.steps.size() - 1; j >= 2; --j) c.steps[j].second = c.steps[j - 1].second;
        if (c.steps.size() >= 2) c.steps[1].second = c.base;
        chains_.push_back(std::move(c));
    }
    return chains_;
}

void sort_pairs(std::vector<std::pair<uintptr_t, uintptr_t>> &v,
                bool (*less)(const std::pair<uintptr_t, uintptr_t> &, const std::pair<uintptr_t, uintptr_t> &))
{
    if (v.size() < 2) return;
    if (v.size() < 16) {
        for (size_t i = 0; i + 1 < v.size(); ++i) {
            size_t best = i;
            for (size_t j = i + 1; j < v.size(); ++j)
                if (less(v[j], v[best])) best = j;
            std::swap(v[i], v[best]);
        }
        return;
    }
    // the library's introspective sort: median-of-three quicksort, heap
    // sort past the depth budget, insertion sort over the short ranges
    std::sort(v.begin(), v.end(), less);
}

} // namespace drev::fp
