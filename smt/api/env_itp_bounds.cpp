// Environment: the bounds of an interpolant that the others of their
// conjunction or disjunction imply.
//
// The partial interpolants of a refutation conjoin and disjoin the A shares
// of its arithmetic lemmas, one bound each, and bounds of nearby lemmas over
// the same shared variables often follow from one another: in a conjunction
// a bound that the other bounds beside it imply says nothing, in a
// disjunction a bound that implies the disjunction of the others beside it
// adds nothing. Each such bound goes, as a search over the bounds alone (the
// simplex, no Boolean structure) shows; what is left is equivalent to what
// was there, so the interpolant stays one. The number of searches is
// bounded, so that a large interpolant costs a bounded amount of work; the
// bound is a count, not a time, so that the same query gives the same
// interpolant.
#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "smt/api/environment.h"
#include "smt/api/itp_bounds.h"

namespace drev {

namespace {

// Searches over the bounds of all the interpolant's conjunctions together,
// and the most bounds of one conjunction looked at.
constexpr size_t itp_bounds_search_budget = 20000;
constexpr size_t itp_bounds_group_limit = 400;

bool itp_bounds_is_real_atom(TermManager *tm, const Term *t)
{
    const SymbolTag tag = tm->symbol_tag(t->get_symbol());
    if ((tag != SymbolTag::LEQ && tag != SymbolTag::EQ) || t->get_arity() != 2) return false;
    // over the reals, numerals of integer type included; integer bounds
    // would need the integer layer's searches
    const Type *real = tm->get_real_type(), *integer = tm->get_int_type();
    const Type *a = t->get_arg(0)->get_type(), *b = t->get_arg(1)->get_type();
    return (a == real || a == integer) && (b == real || b == integer) && (a == real || b == real);
}

} // namespace

const Term *drop_implied_itp_bounds(TermManager *tm, const Configuration &plain, const Term *itp)
{
    auto tag = [&](const Term *t) { return tm->symbol_tag(t->get_symbol()); };
    auto is_junction = [&](const Term *t) { return tag(t) == SymbolTag::AND || tag(t) == SymbolTag::OR; };
    auto is_bound_literal = [&](const Term *t) {
        if (tag(t) == SymbolTag::NOT) t = t->get_arg(0);
        return itp_bounds_is_real_atom(tm, t);
    };
    // the Boolean nodes and how many Boolean nodes use each: a conjunction
    // below a conjunction is opened into it only where nothing else uses
    // it; with fewer than two bounds in all there is nothing to drop
    std::unordered_map<const Term *, uint32_t> uses;
    size_t atoms = 0;
    {
        std::vector<const Term *> stack{itp};
        uses[itp] = 0;
        while (!stack.empty()) {
            const Term *t = stack.back();
            stack.pop_back();
            if (!is_junction(t) && tag(t) != SymbolTag::NOT) {
                atoms += itp_bounds_is_real_atom(tm, t);
                continue;
            }
            for (uint64_t i = 0; i < t->get_arity(); ++i) {
                auto [it, fresh] = uses.try_emplace(t->get_arg(i), 0);
                ++it->second;
                if (fresh) stack.push_back(it->first);
            }
        }
    }
    if (atoms < 2) return itp;
    auto operands = [&](const Term *t) {
        std::vector<const Term *> out, stack{t};
        const SymbolTag op = tag(t);
        while (!stack.empty()) {
            const Term *x = stack.back();
            stack.pop_back();
            if (x == t || (tag(x) == op && uses[x] == 1)) {
                for (uint64_t i = x->get_arity(); i-- > 0;) stack.push_back(x->get_arg(i));
            } else {
                out.push_back(x);
            }
        }
        return out;
    };

    std::unique_ptr<Environment> check;
    size_t searches = 0;
    // whether the formulas are inconsistent together
    auto refuted = [&](const std::vector<const Term *> &formulas) {
        if (!check) check = std::make_unique<Environment>(plain, tm);
        ++searches;
        check->push_backtrack_point();
        for (const Term *f : formulas) check->assert_formula(f);
        const bool unsat = check->solve() == 0;
        check->pop_backtrack_point();
        return unsat;
    };
    // The bounds of one conjunction that the others imply, marked in turn:
    // each search asks whether the bounds still kept, less one, hold with
    // that one's negation. A disjunction is the negation of the
    // conjunction of its operands' negations. False when the bounds are
    // inconsistent together.
    auto prune = [&](const std::vector<const Term *> &lits, std::vector<bool> &gone) -> bool {
        gone.assign(lits.size(), false);
        if (lits.size() < 2 || lits.size() > itp_bounds_group_limit) return true;
        if (searches + lits.size() + 1 > itp_bounds_search_budget) return true;
        if (refuted(lits)) return false;
        std::vector<const Term *> query;
        for (size_t i = 0; i < lits.size(); ++i) {
            query.clear();
            for (size_t j = 0; j < lits.size(); ++j)
                if (j != i && !gone[j]) query.push_back(lits[j]);
            query.push_back(tm->make_not(lits[i]));
            gone[i] = refuted(query);
        }
        return true;
    };

    std::unordered_map<const Term *, const Term *> done;
    std::unordered_map<const Term *, std::vector<const Term *>> opened;
    std::vector<const Term *> stack{itp};
    while (!stack.empty()) {
        const Term *t = stack.back();
        if (done.count(t)) {
            stack.pop_back();
            continue;
        }
        if (tag(t) == SymbolTag::NOT) {
            auto it = done.find(t->get_arg(0));
            if (it == done.end()) {
                stack.push_back(t->get_arg(0));
                continue;
            }
            stack.pop_back();
            done[t] = it->second == t->get_arg(0) ? t : tm->make_not(it->second);
            continue;
        }
        if (!is_junction(t)) {
            stack.pop_back();
            done[t] = t;
            continue;
        }
        auto [slot, first] = opened.try_emplace(t);
        if (first) slot->second = operands(t);
        const std::vector<const Term *> &ops = slot->second;
        bool ready = true;
        for (const Term *x : ops)
            if (!done.count(x)) {
                stack.push_back(x);
                ready = false;
            }
        if (!ready) continue;
        stack.pop_back();
        const bool is_and = tag(t) == SymbolTag::AND;
        std::vector<const Term *> bounds;
        for (const Term *x : ops) {
            const Term *y = done[x];
            if (is_bound_literal(y)) bounds.push_back(is_and ? y : tm->make_not(y));
        }
        std::vector<bool> gone;
        const Term *r = t;
        if (!prune(bounds, gone)) {
            r = is_and ? tm->get_false_term() : tm->get_true_term();
        } else if (std::find(gone.begin(), gone.end(), true) != gone.end() ||
                   std::any_of(ops.begin(), ops.end(), [&](const Term *x) { return done[x] != x; })) {
            // the operands left, in their order
            r = is_and ? tm->get_true_term() : tm->get_false_term();
            size_t k = 0;
            for (const Term *x : ops) {
                const Term *y = done[x];
                if (is_bound_literal(y) && gone[k++]) continue;
                r = is_and ? tm->make_and(r, y) : tm->make_or(r, y);
            }
        }
        done[t] = r;
        opened.erase(slot);
    }
    return done[itp];
}

} // namespace drev
