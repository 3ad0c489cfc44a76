#include "smt/fp/acdcl/fp_conflict_generalizer.h"

#include <algorithm>
#include <ctime>

#include "smt/fp/acdcl/fp_relax_arith.h"

namespace drev::fp {

namespace {

bool is_trivial(bool lower, const IEEEFloat &v) { return lower ? v.is_nan() : v.is_inf() && !v.is_negative(); }

IEEEFloat trivial_bound(bool lower, const IEEEFloat &like)
{
    return lower ? fp_nan(like.get_e(), like.get_m()) : fp_inf(like.get_e(), like.get_m(), false);
}

// v lies strictly beyond w in the direction in which the bound relaxes
// (downward for a lower bound, upward for an upper one)
bool weaker(bool lower, const IEEEFloat &v, const IEEEFloat &w) { return lower ? total_less(v, w) : total_less(w, v); }

// the candidate whose last target was set most recently comes first
bool heap_less(const FpRelaxCandidate *a, const FpRelaxCandidate *b)
{
    return a->targets.back().first < b->targets.back().first;
}

} // namespace

bool droppable(const FpRelaxCandidate &c) { return !c.targets.empty() && is_trivial(c.is_lower(), c.targets.front().second); }

std::vector<FpRelaxCandidate> build_candidates(FpBoundChainCollector &chains,
                                               const std::unordered_set<const Term *, TermIdHash> &terms)
{
    std::vector<FpRelaxCandidate> out;
    for (FpBoundChain &ch : chains.collect(terms)) {
        FpRelaxCandidate c;
        c.word = ch.bound;
        c.value = ch.value;
        c.last_good = trivial_bound(ch.is_lower(), ch.value);
        // the chains are rebuilt by the next collection: their steps are
        // taken over, not copied
        c.targets = std::move(ch.steps);
        if (c.targets.empty()) c.targets.emplace_back(-1, ch.base);
        out.push_back(std::move(c));
    }
    return out;
}

FpConflictGeneralizer::FpConflictGeneralizer(Logger *logger, FpBoundPool &pool, bool enabled, bool relax_exact,
                                             bool cheap_mode, int single_generalization_limit, bool unfair)
    : logger_(logger), pool_(pool), tm_(pool.term_manager()), enabled_(enabled), relax_exact_(relax_exact),
      cheap_mode_(cheap_mode || !enabled), single_generalization_limit_(single_generalization_limit > 0 ? single_generalization_limit : -1),
      unfair_(unfair), engine_(pool.term_manager(), false)
{
}

// The leaves below a literal: variables (declared constants, if-then-else
// terms, array reads, conversions from bit-vectors, uninterpreted
// applications) of floating-point sort, once per literal.
const std::vector<const Term *> &FpConflictGeneralizer::relevant_terms(const Term *atom)
{
    auto it = relevant_.find(atom);
    if (it != relevant_.end()) return it->second;
    std::vector<const Term *> &out = relevant_[atom];
    walk_terms(atom, [&](const Term *t) {
        if (t == atom) return true;
        if (t->get_arity() > 0 && !is_atomic_term(tm_, t)) return true;
        if (is_atomic_term(tm_, t) && tm_.is_fp_type(t->get_type())) out.push_back(t);
        return false;
    });
    std::sort(out.begin(), out.end(), [](const Term *a, const Term *b) { return a->get_id() < b->get_id(); });
    return out;
}

void FpConflictGeneralizer::explain(FpValueDomain &domain, const FpBoundElement *deduced, const FpConstraint *reason,
                                    bool exact, std::vector<FpBoundElement *> &out)
{
    ++counters_->calls;
    const Term *deduced_term = deduced->word >= 2 ? deduced->term() : nullptr;
    const bool on = exact ? relax_exact_ : enabled_;
    const FpBoundsConstraint *clause = reason->as_clause();
    if (!on && clause) {
        // the other elements of the clause were false
        for (const FpBoundElement &e : *clause) {
            if (pool_.implies(&e, deduced)) continue;
            FpBoundElement n = e;
            if (negate_element(n)) out.push_back(pool_.allocate(n.word, n.value));
        }
        return;
    }
    const std::vector<const Term *> *terms;
    if (clause) {
        scratch_terms_.clear();
        for (const FpBoundElement &e : *clause)
            if (std::find(scratch_terms_.begin(), scratch_terms_.end(), e.term()) == scratch_terms_.end())
                scratch_terms_.push_back(e.term());
        terms = &scratch_terms_;
    } else {
        terms = &relevant_terms(tlit_atom(static_cast<const FpTLitConstraint *>(reason)->literal));
    }
    working_table_.clear();
    // only the current bounds of the histories are read
    auto copy = [&](const Term *x) {
        if (!is_atomic_term(tm_, x) || !tm_.is_fp_type(x->get_type())) return;
        const FpVarDomain &d = domain.entry(x);
        FpVarDomain &w = working_table_[x];
        w.lowers.assign(1, d.lower());
        w.uppers.assign(1, d.upper());
        w.flags.assign(1, false);
    };
    for (const Term *x : *terms) copy(x);
    if (deduced_term) copy(deduced_term);
    if (on) {
        reason_ = reason;
        deduced_ = deduced;
        const std::clock_t start = std::clock();
        try {
            if (clause)
                relax_clause_reason(domain, *clause);
            else
                relax_literal_reason(domain, exact);
        } catch (...) {
            counters_->time += double(std::clock() - start) / CLOCKS_PER_SEC;
            throw;
        }
        counters_->time += double(std::clock() - start) / CLOCKS_PER_SEC;
    }
    for (const auto &[x, d] : working_table_) {
        if (!is_trivial(true, d.lower())) out.push_back(pool_.allocate(x, true, d.lower()));
        if (!is_trivial(false, d.upper())) out.push_back(pool_.allocate(x, false, d.upper()));
    }
}

// The premises of a clause are the negations of its other elements, which
// are false now: each may be weaker than the bound its term has now (a
// generalisation for free, counted as syntactic).
void FpConflictGeneralizer::relax_clause_reason(FpValueDomain &domain, const FpBoundsConstraint &clause)
{
    // the element that the deduction came from is left out: the first on
    // the deduced term that the negated deduction makes false
    const FpBoundElement *skipped = nullptr;
    if (deduced_->word >= 2) {
        FpBoundElement d = *deduced_;
        if (negate_element(d)) {
            FpVarDomain t;
            t.init_full_range(d.value.get_e(), d.value.get_m());
            (d.is_lower() ? t.lowers : t.uppers).back() = d.value;
            for (const FpBoundElement &e : clause) {
                if (e.term() != d.term()) continue;
                if (e.is_lower() ? total_less(t.upper(), e.value) : total_less(e.value, t.lower())) {
                    skipped = &e;
                    break;
                }
            }
        }
    }
    FpDomainMap m;
    for (const FpBoundElement &e : clause) {
        if (&e == skipped) continue;
        FpBoundElement n = e;
        if (!negate_element(n)) continue; // an element that always holds
        const FpVarDomain &w = working_table_.count(e.term()) ? working_table_.at(e.term()) : domain.entry(e.term());
        FpVarDomain &d = m[e.term()];
        if (!d.initialised()) d.init_full_range(w.lower().get_e(), w.lower().get_m());
        if (n.is_lower()) {
            if (total_less(d.lower(), w.lower())) d.lowers.back() = w.lower();
            if (total_less(n.value, w.lower())) {
                ++counters_->syntactic;
                d.lowers.back() = n.value;
            }
        } else {
            if (total_less(w.upper(), d.upper())) d.uppers.back() = w.upper();
            if (total_less(w.upper(), n.value)) {
                ++counters_->syntactic;
                d.uppers.back() = n.value;
            }
        }
    }
    working_table_ = std::move(m);
}

void FpConflictGeneralizer::relax_literal_reason(FpValueDomain &domain, bool exact)
{
    scratch_.clear();
    undo_stack_.clear();
    const Term *excluded = nullptr;
    if (deduced_->word >= 2) {
        FpBoundElement d = *deduced_;
        if (!negate_element(d)) return; // a deduction that always holds: nothing to weaken against
        assert_bound(d);
        if (d.is_lower() && tlit_negated(static_cast<const FpTLitConstraint *>(reason_)->literal)) excluded = d.term();
    }
    std::unordered_set<const Term *, TermIdHash> terms;
    for (const auto &[x, d] : working_table_) terms.insert(x);
    FpBoundChainCollector local(domain);
    std::vector<FpRelaxCandidate> store = build_candidates(chains_ ? *chains_ : local, terms);
    // arranged through pointers: the heap moves no histories
    std::vector<FpRelaxCandidate *> cands;
    for (FpRelaxCandidate &c : store) {
        c.score = single_generalization_limit_ > 0 ? single_generalization_limit_ * int32_t(c.targets.size()) : -1;
        cands.push_back(&c);
    }
    if (!unfair_) std::make_heap(cands.begin(), cands.end(), heap_less);
    if (cands.empty()) return;
    // as they stand the premises may not conflict in one pass (the
    // deduction took several): then they stay as they are
    if (!exact && !premises_conflict(cands)) return;

    // dropping: a premise that was no bound at the root level, without
    // which the reason still conflicts
    for (size_t i = 0; i < cands.size();) {
        const FpRelaxCandidate &c = *cands[i];
        if (!droppable(c) || (c.is_lower() && c.term() == excluded)) {
            ++i;
            continue;
        }
        push_mark();
        assert_all_but(cands, i);
        ++counters_->attempts;
        const bool conflict = scratch_conflict();
        undo_to_mark();
        if (!conflict) {
            ++i;
            continue;
        }
        ++counters_->generalizations;
        if (logger_ && logger_->verbosity >= 3) {
            Logger &l = logger_->section("FPACDCL") << set_level(3);
            if (l.is_visible()) l << "FPABD - " << "REMOVED: " << i << ", " << c.element().to_string() << endl;
        }
        cands[i] = cands.back();
        cands.pop_back();
    }
    if (!unfair_) std::make_heap(cands.begin(), cands.end(), heap_less);

    // relaxation of the rest: the first active candidate is relaxed until it
    // is exhausted, when it joins the finished ones behind the active
    size_t k = cands.size();
    while (k > 0) {
        FpRelaxCandidate &c = *cands[0];
        const IEEEFloat &last = c.targets.back().second;
        const bool exhausted = c.is_lower() ? same_or_less(c.value, last) : same_or_less(last, c.value);
        if (!exhausted) {
            try_relax(cands);
            continue;
        }
        // Only the first candidate's key changed (it went down, or the
        // candidate left): the heap is restored by moving the first down,
        // not rebuilt.
        const auto first = cands.begin(), end = cands.begin() + long(k);
        if (c.targets.size() < 2) {
            if (unfair_)
                std::swap(cands[0], cands[k - 1]);
            else
                std::pop_heap(first, end, heap_less);
            --k;
        } else {
            c.targets.pop_back();
            if (!unfair_) {
                std::pop_heap(first, end, heap_less);
                std::push_heap(first, end, heap_less);
            }
        }
    }

    working_table_.clear();
    for (const FpRelaxCandidate *c : cands) {
        FpVarDomain &d = working_table_[c->term()];
        if (!d.initialised()) d.init_full_range(c->value.get_e(), c->value.get_m());
        (c->is_lower() ? d.lowers : d.uppers).back() = c->value;
    }
}

// One step of relaxation of the first candidate: cheaply to its newest
// earlier value, or half-way toward its oldest one (the whole way when its
// steps are used up). A failed step makes the failed value the candidate's
// last target, so that the next bisection stays above it and a second
// failure at the same point exhausts the candidate.
void FpConflictGeneralizer::try_relax(std::vector<FpRelaxCandidate *> &cands)
{
    FpRelaxCandidate &c = *cands[0];
    IEEEFloat v;
    if (cheap_mode_) {
        v = c.targets.back().second;
    } else {
        const IEEEFloat &t = c.targets.front().second;
        if (c.score != 0) {
            v = relax_midpoint(c.value, t);
            if (same_value(v, c.value)) v = bits_midpoint(c.value, t);
        } else {
            v = t;
        }
        // never a bound tighter than the one the trail gives
        if (!weaker(c.is_lower(), v, c.value)) v = t;
    }
    // The other candidates only ever get weaker, and propagation is
    // monotone: a value at or beyond one that already lost the conflict
    // loses it again (the search repeats such values: a failure makes the
    // failed value the last target, the next step meets it once more, and
    // in cheap mode each older target is weaker than the one that failed).
    if (c.has_failed && !weaker(c.is_lower(), c.failed, v)) {
        c.last_good = c.value;
        if (c.score > 0) --c.score;
        if (same_value(v, c.targets.back().second)) v = c.last_good;
        c.targets.back().second = v;
        return;
    }
    push_mark();
    ++counters_->attempts;
    assert_all_but(cands, 0);
    if (logger_ && logger_->verbosity >= 3) {
        Logger &l = logger_->section("FPACDCL") << set_level(3);
        if (l.is_visible())
            l << "FPABD - " << "Try relaxing from: " << c.element().to_string() << " to: " << v.to_string()
              << ", constr: " << static_cast<const void *>(reason_) << endl;
    }
    c.last_good = c.value;
    c.value = v;
    if (c.score > 0) --c.score;
    assert_bound(c.element());
    const bool ok = scratch_conflict();
    undo_to_mark();
    if (logger_ && logger_->verbosity >= 3) {
        Logger &l = logger_->section("FPACDCL") << set_level(3);
        if (l.is_visible()) l << "FPABD - " << "   " << (ok ? "OK" : "FAIL") << endl;
    }
    if (ok) {
        ++counters_->generalizations;
        c.last_good = v;
        return;
    }
    if (!c.has_failed || weaker(c.is_lower(), c.failed, v)) {
        c.has_failed = true;
        c.failed = v;
    }
    if (same_value(v, c.targets.back().second)) v = c.last_good;
    c.targets.back().second = v;
    c.value = c.last_good;
}

bool FpConflictGeneralizer::premises_conflict(const std::vector<FpRelaxCandidate *> &cands)
{
    push_mark();
    assert_all_but(cands, cands.size());
    const bool conflict = scratch_conflict();
    undo_to_mark();
    return conflict;
}

FpVarDomain &FpConflictGeneralizer::scratch_entry(const Term *x)
{
    FpVarDomain &d = scratch_[x];
    if (!d.initialised()) {
        uint64_t e = 0, m = 0;
        fp_format(tm_, x, e, m);
        d.init_full_range(e, m);
    }
    return d;
}

void FpConflictGeneralizer::assert_bound(const FpBoundElement &e)
{
    FpVarDomain &d = scratch_entry(e.term());
    if (e.is_lower() ? d.push_lower(e.value) : d.push_upper(e.value)) undo_stack_.push_back(e.term());
}

void FpConflictGeneralizer::assert_all_but(const std::vector<FpRelaxCandidate *> &cands, size_t skip)
{
    for (size_t j = 0; j < cands.size(); ++j)
        if (j != skip) assert_bound(cands[j]->element());
}

void FpConflictGeneralizer::undo_to_mark()
{
    while (!undo_stack_.empty()) {
        const Term *x = undo_stack_.back();
        undo_stack_.pop_back();
        if (!x) return;
        scratch_.at(x).undo_push();
    }
}

bool FpConflictGeneralizer::scratch_conflict()
{
    // bounds that contradict each other need no propagation (and the rules
    // expect intervals that are not empty)
    for (const Term *x : undo_stack_)
        if (x && scratch_.at(x).is_empty()) return true;
    return !engine_.propagate(scratch_, reason_, passes_, false);
}

} // namespace drev::fp
