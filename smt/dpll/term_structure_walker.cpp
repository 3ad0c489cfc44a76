#include "smt/dpll/term_structure_walker.h"

#include <algorithm>

#include "smt/terms/term_manager.h"

namespace drev {

namespace {

// Clears the walker's marks when a traversal ends, also when it unwinds.
template <class F>
struct OnExit {
    F f;
    ~OnExit() { f(); }
};
template <class F>
OnExit(F) -> OnExit<F>;

} // namespace

TermStructureWalker::TermStructureWalker(TermManager *tm) : tm_(tm) {}

void TermStructureWalker::CountTable::add(const Term *t, int delta)
{
    const uint64_t id = t->get_id();
    if (id >= counts_.size()) counts_.resize(std::max<uint64_t>(2 * counts_.size(), id + 1), 0);
    const int32_t old = counts_[id];
    counts_[id] = old + delta;
    if (old == 0) ++present_;
    if (counts_[id] == 0) --present_;
}

bool TermStructureWalker::CountTable::operator==(const CountTable &o) const
{
    const size_t n = std::min(counts_.size(), o.counts_.size());
    if (!std::equal(counts_.begin(), counts_.begin() + n, o.counts_.begin())) return false;
    auto zero = [](int32_t c) { return c == 0; };
    return std::all_of(counts_.begin() + n, counts_.end(), zero) &&
           std::all_of(o.counts_.begin() + n, o.counts_.end(), zero);
}

bool TermStructureWalker::is_atom(const Term *t) const
{
    if (t->get_type() != tm_->get_bool_type()) return false;
    const Symbol *s = t->get_symbol();
    return s != tm_->get_and_symbol() && s != tm_->get_or_symbol() && s != tm_->get_not_symbol() &&
           s != tm_->get_iff_symbol() && t != tm_->get_true_term() && t != tm_->get_false_term();
}

const Term *TermStructureWalker::strip_not(const Term *t) const
{
    while (t->get_symbol() == tm_->get_not_symbol()) t = t->get_arg(0);
    return t;
}

bool TermStructureWalker::is_iff(const Term *t) const { return t->get_symbol() == tm_->get_iff_symbol(); }

bool TermStructureWalker::is_not_of_iff(const Term *t) const
{
    return t->get_symbol() == tm_->get_not_symbol() && is_iff(t->get_arg(0));
}

void TermStructureWalker::mark(const Term *t, bool positive)
{
    set_bit(marks_, mark_index(t, positive));
    visited_.push_back({t, positive, false});
}

void TermStructureWalker::clear_marks()
{
    for (const Entry &e : visited_) clear_bit(marks_, mark_index(e.term, e.positive));
    visited_.clear();
    stack_.clear();
    // The walk over a whole formula visits every term of it once; the
    // lists of that walk need not stay allocated for the small checks
    // that follow.
    if (visited_.capacity() > 4096) std::vector<Entry>().swap(visited_);
    if (stack_.capacity() > 4096) std::vector<Entry>().swap(stack_);
}

void TermStructureWalker::walk(const Term *formula, CountTable &counts, bool add)
{
    OnExit done{[this] { clear_marks(); }};
    const int delta = add ? 1 : -1;
    std::vector<const Term *> todo{formula};
    mark(formula, true);
    while (!todo.empty()) {
        const Term *t = todo.back();
        todo.pop_back();
        if (is_atom(t)) continue;
        for (uint64_t i = 0; i < t->get_arity(); ++i) counts.add(t->get_arg(i), delta);
        // pushed in reverse so that the first argument is visited first
        for (uint64_t i = t->get_arity(); i-- > 0;) {
            const Term *a = t->get_arg(i);
            if (marked(a, true)) continue;
            mark(a, true);
            todo.push_back(a);
        }
    }
}

// True when t, read through or in positive polarity, and in negative
// polarity and not (which flips the polarity), ends only in atoms or in
// formulas already known to be single clauses reached in positive polarity:
// t is then equivalent to one disjunction of literals.
bool TermStructureWalker::is_one_clause(const Term *t, const ShapeTable &shapes)
{
    OnExit done{[this] { clear_marks(); }};
    bool result = true;
    stack_.push_back({t, true, false});
    while (!stack_.empty() && result) {
        Entry &e = stack_.back();
        if (e.entered) {
            stack_.pop_back();
            continue;
        }
        e.entered = true;
        const Term *u = e.term;
        const bool p = e.positive;
        // a term is visited once per polarity: reached under both, it must
        // pass the check under both
        if (marked(u, p)) continue;
        mark(u, p);
        auto known = shapes.find(u);
        const Symbol *s = u->get_symbol();
        if (known != shapes.end()) {
            if (!(known->second && p && !is_iff(u) && !is_not_of_iff(u))) result = false;
        } else if ((p && s == tm_->get_or_symbol()) || (!p && s == tm_->get_and_symbol())) {
            for (uint64_t i = u->get_arity(); i-- > 0;) stack_.push_back({u->get_arg(i), p, false});
        } else if (s == tm_->get_not_symbol()) {
            stack_.push_back({u->get_arg(0), !p, false});
        } else if (!is_atom(u)) {
            result = false;
        }
    }
    return result;
}

void TermStructureWalker::encode_structure(const Term *t, ShapeTable &shapes)
{
    if (shapes.count(t)) return;
    bool flag;
    if (is_iff(t)) {
        flag = is_atom(strip_not(t->get_arg(0))) && is_atom(strip_not(t->get_arg(1)));
    } else if (is_not_of_iff(t)) {
        const Term *g = t->get_arg(0);
        flag = is_atom(strip_not(g->get_arg(0))) && is_atom(strip_not(g->get_arg(1)));
    } else {
        flag = is_one_clause(t, shapes);
    }
    shapes[t] = flag;
}

} // namespace drev
