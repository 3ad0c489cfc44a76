/*
 * Keeps a two-bit set of signs per term id, which merging can only widen, so a term seen with both
 * signs stays at 3 until a pop. The table's entries change only in merge, which logs the old value
 * while a push is open, and in pop, which puts it back. Formulas are walked with an explicit stack
 * rather than recursion, while a single literal touches one entry. Definition marks sit in a
 * separate table that push and pop leave alone.
 */
#include "smt/preprocess/polarity_checker.h"

#include <algorithm>

#include "smt/terms/term_manager.h"
#include "smt/utils/configuration.h"

namespace drev {

bool polarity_filters_on(const TheoryConfig &c) { return c.pure_literal_filtering || c.la.pure_equality_filtering; }

bool records_signs(const TheoryConfig &c, const PolarityChecker &checker, const Term *atom)
{
    return polarity_filters_on(c) || (c.ite_definition_filtering && checker.is_ite_definition(atom));
}

PolarityChecker::PolarityChecker(TermManager *tm) : tm_(tm) {}

void PolarityChecker::push()
{
    trail_.push_back({no_id, 0});
    ++levels_;
}

void PolarityChecker::pop()
{
    // With no push open, merge has logged nothing, so clearing is the only way back; definitions_
    // is kept.
    if (levels_ == 0) {
        polarity_.clear();
        trail_.clear();
        return;
    }
    // Restoring newest first matters when one term changed twice in a level: going 0, 2, 3 logs 0
    // then 2, and undoing writes 2, then 0. The mark left by push ends the loop.
    while (trail_.back().id != no_id) {
        polarity_[trail_.back().id] = trail_.back().old;
        trail_.pop_back();
    }
    trail_.pop_back();
    --levels_;
}

int32_t PolarityChecker::merge(const Term *t, int32_t p)
{
    const int32_t old = polarity_of(t);
    const int32_t merged = old | p;
    if (merged == old) {
        return 0;
    }
    const uint64_t id = t->get_id();
    if (id >= polarity_.size()) {
        // Doubling keeps repeated growth cheap; id + 1 covers an empty table or a far larger id.
        polarity_.resize(std::max<uint64_t>(2 * polarity_.size(), id + 1), 0);
    }
    if (levels_ != 0) {
        trail_.push_back({id, uint8_t(old)});
    }
    polarity_[id] = uint8_t(merged);
    return merged;
}

void PolarityChecker::add_literal(const Term *atom, bool negated) { merge(atom, negated ? 1 : 2); }

void PolarityChecker::add_literal_if_recorded(const Term *atom, bool negated)
{
    if (polarity_of(atom) != 0) merge(atom, negated ? 1 : 2);
}

// Descends below a term only when its entry changed, so a shared subterm is
// entered at most twice between pops (once per polarity); a child whose
// entry already holds the signs it would get is not pushed at all.
void PolarityChecker::add_formula(const Term *f)
{
    // Indexed by a sign set, it swaps the two bits: 1 becomes 2, 2 becomes 1, and 3 stays 3.
    static const int32_t flip[4] = {0, 2, 1, 3};
    stack_.clear();
    stack_.push_back({f, 2});
    const Type *bool_type = tm_->get_bool_type();
    auto visit = [this](const Term *t, int32_t p) {
        if ((polarity_of(t) | p) != polarity_of(t)) stack_.push_back({t, p});
    };
    while (!stack_.empty()) {
        Work w = stack_.back();
        stack_.pop_back();
        const int32_t q = merge(w.term, w.polarity);
        if (q == 0 || w.term->get_type() != bool_type) {
            continue;
        }
        const Symbol *s = w.term->get_symbol();
        if (s == tm_->get_and_symbol() || s == tm_->get_or_symbol()) {
            // Popped second-argument-first; the order does not change the result.
            visit(w.term->get_arg(0), q);
            visit(w.term->get_arg(1), q);
        } else if (s == tm_->get_not_symbol()) {
            visit(w.term->get_arg(0), flip[q]);
        } else if (s == tm_->get_iff_symbol()) {
            // Either value of an equivalence can need either value of a side, so both sides get
            // both signs whatever q is.
            visit(w.term->get_arg(0), 3);
            visit(w.term->get_arg(1), 3);
        }
    }
    if (stack_.capacity() > 4096) std::vector<Work>().swap(stack_);
}

void PolarityChecker::mark_ite_definition(const Term *atom)
{
    const uint64_t id = atom->get_id();
    if (id >= definitions_.size()) definitions_.resize(std::max<uint64_t>(2 * definitions_.size(), id + 1), false);
    definitions_[id] = true;
}

void PolarityChecker::add_ite_definitions_of(const Term *f)
{
    if (definitions_.empty()) return;
    std::vector<const Term *> stack{f};
    TermSet seen;
    while (!stack.empty()) {
        const Term *t = stack.back();
        stack.pop_back();
        if (!seen.insert(t).second) continue;
        if (is_ite_definition(t)) {
            // Together the two calls turn 1 or 2 into 3, while an entry of 0 stays 0 through both.
            add_literal_if_recorded(t, false);
            add_literal_if_recorded(t, true);
        }
        for (uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_arg(i));
    }
}

int32_t PolarityChecker::get_polarity(const Term *t) const
{
    if (t->get_type() != tm_->get_bool_type()) {
        throw error("polarity information is meaningful only for terms of type Bool");
    }
    return polarity_of(t);
}

} // namespace drev
