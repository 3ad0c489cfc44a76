#include "smt/proof/refutation_trim.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "smt/dpll/dpll_solver.h"
#include "smt/utils/configuration.h"

namespace drev {
namespace proof {

using dpll::proof::BooleanResolutionChain;
using dpll::proof::ClauseHyp;
using dpll::proof::TheoryLemma;

namespace {

using Key = std::vector<dpll::Lit>;

// The literals of a clause as a search stores them: sorted, each once.
Key sorted_lits(const Clause *c)
{
    Key k;
    k.reserve(c->size());
    for (uint32_t i = 0; i < c->size(); ++i) k.push_back((*c)[i]);
    std::sort(k.begin(), k.end());
    k.erase(std::unique(k.begin(), k.end()), k.end());
    return k;
}

const Clause *clause_of_leaf(const Proof *p)
{
    if (auto *h = dynamic_cast<const ClauseHyp *>(p)) return h->clause();
    if (auto *l = dynamic_cast<const TheoryLemma *>(p)) return l->clause();
    return nullptr;
}

// The leaves of the refutation in the order a walk from the root meets
// them, and its resolution steps; false when a node is of another kind.
bool collect_leaves(Proof *root, std::vector<Proof *> &leaves, uint64_t &steps)
{
    leaves.clear();
    steps = 0;
    std::unordered_set<const Proof *> seen;
    std::vector<Proof *> stack{root};
    while (!stack.empty()) {
        Proof *n = stack.back();
        stack.pop_back();
        if (!n) return false;
        if (!seen.insert(n).second) continue;
        if (auto *ch = dynamic_cast<BooleanResolutionChain *>(n)) {
            steps += ch->steps().size();
            // the antecedents are walked in their order: pushed last first
            const size_t at = stack.size();
            for (const auto &s : ch->steps()) stack.push_back(s.proof());
            std::reverse(stack.begin() + std::ptrdiff_t(at), stack.end());
            stack.push_back(ch->first());
            continue;
        }
        if (!clause_of_leaf(n)) return false;
        leaves.push_back(n);
    }
    return true;
}

// A refutation of the leaves found by a propositional search of its own,
// rebuilt over the given leaf nodes (one reference for the caller), or null.
Proof *refute_again(const std::vector<Proof *> &leaves, uint64_t steps, const TrimLimits &limits)
{
    int vars = 0;
    for (Proof *l : leaves) {
        const Clause *c = clause_of_leaf(l);
        for (uint32_t i = 0; i < c->size(); ++i) vars = std::max(vars, dpll::var((*c)[i]) + 1);
    }
    Configuration config;
    config.proof_generation = true;
    DpllSolver sat(config.dpll, nullptr);
    // the same variable numbers, so that the pivots of the new chains name
    // the atoms the leaves' consumers know
    sat.reserve_vars(vars);
    for (int v = 0; v < vars; ++v) sat.new_var();
    if (limits.branch_last)
        for (int v = 0; v < vars; ++v)
            if (limits.branch_last(v)) sat.set_branch_last(v);
    // a clause two leaves share (an input clause of both sides, a lemma
    // learnt twice) is given once and stands for the first leaf with it
    std::map<Key, Proof *> origin;
    for (Proof *l : leaves) {
        Key k = sorted_lits(clause_of_leaf(l));
        auto [it, fresh] = origin.emplace(k, l);
        if (!fresh) continue;
        std::vector<dpll::Lit> lits = it->first;
        sat.add_clause(lits);
    }
    sat.set_proof_step_budget(limits.proof_steps ? limits.proof_steps : std::max<uint64_t>(16 * steps, 1000000));
    if (sat.solve_with_budget({}, limits.conflicts, 0, 0) != 1) return nullptr;
    Proof *found = sat.get_proof();
    if (!found) return nullptr;

    // children before parents; each image holds one reference of the map
    std::unordered_map<const Proof *, Proof *> image;
    struct Drop {
        std::unordered_map<const Proof *, Proof *> &m;
        ~Drop()
        {
            for (auto &[from, to] : m) Proof::release(to);
        }
    } drop{image};
    std::vector<Proof *> stack{found};
    while (!stack.empty()) {
        Proof *n = stack.back();
        if (image.count(n)) {
            stack.pop_back();
            continue;
        }
        if (auto *h = dynamic_cast<ClauseHyp *>(n)) {
            stack.pop_back();
            auto it = h->clause() ? origin.find(sorted_lits(h->clause())) : origin.end();
            if (it == origin.end()) return nullptr;
            it->second->retain();
            image[n] = it->second;
            continue;
        }
        auto *ch = dynamic_cast<BooleanResolutionChain *>(n);
        if (!ch) return nullptr;
        bool ready = true;
        auto need = [&](Proof *p) {
            if (!image.count(p)) {
                stack.push_back(p);
                ready = false;
            }
        };
        need(ch->first());
        for (const auto &s : ch->steps()) need(s.proof());
        if (!ready) continue;
        stack.pop_back();
        Proof *first = image.at(ch->first());
        first->retain();
        auto *copy = new BooleanResolutionChain(first);
        image[n] = copy;
        for (const auto &s : ch->steps()) {
            Proof *p = image.at(s.proof());
            p->retain();
            copy->add_step(s.pivot(), p);
        }
        copy->shrink();
    }
    Proof *result = image.at(found);
    result->retain();
    return result;
}

} // namespace

Proof *trim_refutation(Proof *root, const TrimLimits &limits, TrimStats *stats)
{
    std::vector<Proof *> leaves;
    uint64_t steps = 0;
    root->retain();
    Proof *best = root;
    if (!collect_leaves(root, leaves, steps)) return best;
    if (stats) {
        stats->leaves_before = stats->leaves_after = leaves.size();
        stats->steps_before = stats->steps_after = steps;
    }
    for (int round = 0; round < limits.rounds; ++round) {
        Proof *next = nullptr;
        try {
            next = refute_again(leaves, steps, limits);
        } catch (...) {
            Proof::release(best);
            throw;
        }
        if (!next) break;
        std::vector<Proof *> next_leaves;
        uint64_t next_steps = 0;
        collect_leaves(next, next_leaves, next_steps);
        if (next_leaves.size() > leaves.size() ||
            (next_leaves.size() == leaves.size() && next_steps >= steps)) {
            Proof::release(next);
            break;
        }
        const bool fewer = next_leaves.size() < leaves.size();
        Proof::release(best);
        best = next;
        leaves.swap(next_leaves);
        steps = next_steps;
        if (stats) {
            stats->leaves_after = leaves.size();
            stats->steps_after = steps;
            stats->rounds = round + 1;
        }
        if (!fewer) break;
    }
    return best;
}

} // namespace proof
} // namespace drev
