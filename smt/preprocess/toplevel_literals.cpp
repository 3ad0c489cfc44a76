/*
 * Splits a formula into its top-level conjuncts and uses the literals among them to simplify the
 * other conjuncts. One walk through conjunctions and negations collects pairs of term and
 * polarity, and a thin wrapper turns them into terms. Each round fixes the atom of every literal
 * to true or false, substitutes those values and conjoins the results; rounds repeat until the
 * same term comes back or the bound is met. From p and (not p or q) the first round leaves p and
 * q, so q is a literal for the second.
 */
#include "smt/preprocess/toplevel_literals.h"

#include <vector>

#include "smt/dpll/foundation.h"
#include "smt/preprocess/dag_walk.h"
#include "smt/terms/term_manager.h"
#include "smt/utils/hash_table.h"

namespace drev {

bool collect_toplevel_literals(TermManager &tm, const Term *f, bool negated,
                               std::vector<std::pair<const Term *, bool>> &out, size_t limit)
{
    out.clear();
    HashSet<const Term *> seen[2]; // by polarity
    std::vector<std::pair<const Term *, bool>> stack{{f, negated}};
    for (size_t steps = 0; !stack.empty(); ++steps) {
        // The limit counts terms popped, connectives and repeats included, and is tested only
        // while work remains, so a walk of exactly `limit` steps still answers true.
        if (steps == limit) return false;
        auto [t, neg] = stack.back();
        stack.pop_back();
        const Symbol *s = t->get_symbol();
        if (s == tm.get_not_symbol()) {
            stack.emplace_back(t->get_arg(0), !neg);
            continue;
        }
        if (s == (neg ? tm.get_or_symbol() : tm.get_and_symbol())) {
            // not (a or not b) yields (a, true), then (b, false). Pushing from last to first makes
            // the stack hand the arguments back in their own order.
            for (uint64_t i = t->get_arity(); i-- > 0;) stack.emplace_back(t->get_arg(i), neg);
            continue;
        }
        // With one set per polarity, p and not p both reach `out`; the contradiction test in round
        // depends on seeing both.
        if (seen[neg].insert(t).second) out.emplace_back(t, neg);
    }
    return true;
}

bool collect_toplevel_conjuncts(TermManager &tm, const Term *f, std::vector<const Term *> &out, size_t limit)
{
    std::vector<std::pair<const Term *, bool>> literals;
    const bool complete = collect_toplevel_literals(tm, f, false, literals, limit);
    out.clear();
    for (const auto &[t, negated] : literals) out.push_back(negated ? tm.make_not(t) : t);
    return complete;
}

namespace {

class LiteralPropagation {
public:
    LiteralPropagation(TermManager &tm, TerminationTest *termination) : tm_(tm), termination_(termination) {}

    // One round: false when the literals contradict each other, the
    // formula unchanged when no literal occurs elsewhere.
    const Term *round(const Term *f)
    {
        values_.clear();
        collect_toplevel_conjuncts(tm_, f, conjuncts_);
        std::vector<const Term *> literals, rest;
        for (const Term *c : conjuncts_) {
            const bool negated = c->get_symbol() == tm_.get_not_symbol();
            const Term *atom = negated ? c->get_arg(0) : c;
            if (!is_atom(atom)) {
                rest.push_back(c);
                continue;
            }
            const Term *value = negated ? tm_.get_false_term() : tm_.get_true_term();
            auto [it, fresh] = values_.emplace(atom, value);
            // For p followed by not p the map already holds true where false is wanted, so the
            // whole conjunction is false.
            if (!fresh && it->second != value) return tm_.get_false_term();
            if (fresh) literals.push_back(c);
        }
        if (values_.empty()) return f;
        // Cached results are good for one values_ map only. Both loops below share the cache, as
        // the map no longer changes in this round.
        cache_.clear();
        bool changed = false;
        for (const Term *&c : rest) {
            const Term *r = substitute(c);
            changed |= r != c;
            c = r;
        }
        // A literal's own atom keeps its place; other fixed atoms inside
        // its arguments are replaced as well.
        for (const Term *&l : literals) {
            const bool negated = l->get_symbol() == tm_.get_not_symbol();
            const Term *atom = negated ? l->get_arg(0) : l;
            // Substituting the whole atom would turn the literal into true and lose the fact it
            // asserts, so only its arguments are rewritten.
            std::vector<const Term *> args;
            for (uint64_t i = 0; i < atom->get_arity(); ++i) args.push_back(substitute(atom->get_arg(i)));
            const Term *r = rebuild_with(tm_, atom, args);
            if (r == atom) continue;
            changed = true;
            l = negated ? tm_.make_not(r) : r;
        }
        // The caller detects the fixed point by comparing pointers, so f itself must come back,
        // not a rebuilt conjunction in another order.
        if (!changed) return f;
        const Term *g = tm_.get_true_term();
        for (const Term *l : literals) g = tm_.make_and(g, l);
        for (const Term *c : rest) {
            g = tm_.make_and(g, c);
            if (g == tm_.get_false_term()) return g;
        }
        return g;
    }

private:
    // A Boolean term that is no connective: a Boolean constant or a theory
    // atom.
    bool is_atom(const Term *t) const
    {
        if (t->get_type() != tm_.get_bool_type()) return false;
        if (t == tm_.get_true_term() || t == tm_.get_false_term()) return false;
        const Symbol *s = t->get_symbol();
        return s != tm_.get_and_symbol() && s != tm_.get_or_symbol() && s != tm_.get_not_symbol() &&
               s != tm_.get_iff_symbol();
    }

    // t with the fixed atoms replaced.
    const Term *substitute(const Term *t) { return substitute_post_order(tm_, t, values_, cache_, termination_); }

    TermManager &tm_;
    TerminationTest *termination_;
    std::vector<const Term *> conjuncts_;
    TermMap values_;
    TermMap cache_;
};

} // namespace

const Term *propagate_toplevel_literals(TermManager &tm, const Term *formula, int max_rounds,
                                        TerminationTest *termination)
{
    LiteralPropagation p(tm, termination);
    for (int n = 0; n < max_rounds; ++n) {
        const Term *g = p.round(formula);
        if (g == formula) break;
        formula = g;
    }
    return formula;
}

} // namespace drev
