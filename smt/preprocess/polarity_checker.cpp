#include "smt/preprocess/polarity_checker.h"

#include "smt/terms/term_manager.h"
#include "smt/utils/configuration.h"

namespace drev {

bool polarity_filters_on(const TheoryConfig &c) { return c.pure_literal_filtering || c.la.pure_equality_filtering; }

PolarityChecker::PolarityChecker(TermManager *tm) : tm_(tm) {}

void PolarityChecker::push() { trail_.push_back({0, nullptr}); }

void PolarityChecker::pop()
{
    while (!trail_.empty()) {
        TrailEntry e = trail_.back();
        trail_.pop_back();
        switch (e.kind) {
        case 0: return;
        case 1: polarity_.erase(e.term); break;
        case 2: polarity_[e.term] = 2; break;
        case 3: polarity_[e.term] = 1; break;
        default: break;
        }
    }
}

int32_t PolarityChecker::merge(const Term *t, int32_t p)
{
    auto it = polarity_.find(t);
    if (it == polarity_.end()) {
        polarity_[t] = p;
        trail_.push_back({1, t});
        return p;
    }
    const int32_t old = it->second;
    if (old == p || old == 3) {
        return 0;
    }
    // old is 1 or 2 and differs from p: the term now occurs both ways.
    trail_.push_back({old == 2 ? 2 : 3, t});
    it->second = 3;
    return 3;
}

void PolarityChecker::add_literal(const Term *atom, bool negated) { merge(atom, negated ? 1 : 2); }

void PolarityChecker::add_literal_if_recorded(const Term *atom, bool negated)
{
    if (polarity_.find(atom) != polarity_.end()) merge(atom, negated ? 1 : 2);
}

// Descends below a term only when its entry changed, so a shared subterm is
// entered at most twice between pops (once per polarity).
void PolarityChecker::add_formula(const Term *f)
{
    static const int32_t flip[4] = {0, 2, 1, 3};
    stack_.clear();
    stack_.push_back({f, 2});
    const Type *bool_type = tm_->get_bool_type();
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
            stack_.push_back({w.term->get_arg(0), q});
            stack_.push_back({w.term->get_arg(1), q});
        } else if (s == tm_->get_not_symbol()) {
            stack_.push_back({w.term->get_arg(0), flip[q]});
        } else if (s == tm_->get_iff_symbol()) {
            stack_.push_back({w.term->get_arg(0), 3});
            stack_.push_back({w.term->get_arg(1), 3});
        }
    }
}

int32_t PolarityChecker::get_polarity(const Term *t) const
{
    if (t->get_type() != tm_->get_bool_type()) {
        throw error("polarity information is meaningful only for terms of type Bool");
    }
    auto it = polarity_.find(t);
    return it == polarity_.end() ? 0 : it->second;
}

} // namespace drev
