#include "smt/fp/acdcl/fp_acdcl_search.h"

#include <ctime>
#include <gmpxx.h>
#include <unordered_set>

#include "smt/fp/acdcl/fp_proof_builder.h"
#include "smt/fp/acdcl/fp_relax_arith.h"

namespace drev::fp {

constexpr size_t kTrailBudget = 2000000;
constexpr size_t kSlowPropagation = 64;

void FpDependency::release(FpDependency *d)
{
    std::vector<FpDependency *> todo{d};
    while (!todo.empty()) {
        FpDependency *r = todo.back();
        todo.pop_back();
        if (!r || --r->references > 0) continue;
        for (FpDependency *p : r->parents) todo.push_back(p);
        delete r;
    }
}

// ---- propagation of one constraint ----

FpConstraintPropagator::FpConstraintPropagator(FpBoundPool &pool, int single_propagation_limit)
    : pool_(pool), engine_(pool.term_manager(), true)
{
    engine_.set_single_propagation_limit(single_propagation_limit);
}

bool FpConstraintPropagator::propagate(FpValueDomain &domain, const FpConstraint *c,
                                       std::vector<FpBoundElement *> &out)
{
    ++counters_[0];
    if (domain.conflict_variable()) return false;
    if (!engine_.propagate(domain.map(), c, 1, true)) return false;
    out.clear();
    TermManager &tm = domain.term_manager();
    for (const auto &[x, d] : engine_.changed_domains) {
        // only variables carry bounds on the trail; the intervals of
        // operator applications are recomputed from them
        if (!is_atomic_term(tm, x)) continue;
        const FpVarDomain &cur = domain.entry(x);
        if (!same_value(d.lower(), cur.lower())) out.push_back(pool_.allocate(x, true, d.lower()));
        if (!same_value(d.upper(), cur.upper())) out.push_back(pool_.allocate(x, false, d.upper()));
    }
    return true;
}

// ---- decisions ----

IEEEFloat split_point(const IEEEFloat &low, const IEEEFloat &high)
{
    const mpz_class kl = order_key(low), kh = order_key(high);
    mpz_class mid = kl + kh;
    mpz_fdiv_q_2exp(mid.get_mpz_t(), mid.get_mpz_t(), 1);
    mid += 1; // in (low, high]
    return from_order_key(mid, low.get_e(), low.get_m());
}

uint32_t FpDecisionHeuristic::random_below(uint32_t n)
{
    state_ = (state_ * 0x5DEECE66DULL + 11) & 0xFFFDFFFFFFFFFFFFULL;
    return uint32_t(state_ >> 16) % n;
}

bool FpDecisionHeuristic::random_side()
{
    state_ = (state_ * 0x5DEECE66DULL + 11) & 0xFFFDFFFFFFFFFFFFULL;
    return (state_ >> 16) & 1;
}

bool FpDecisionHeuristic::is_fixed(const Term *x) { return domain_.entry(x).is_singleton(); }

FpBoundElement *FpDecisionHeuristic::decide()
{
    candidates_.clear();
    // a variable no examined constraint mentions is left alone
    auto open = [&](const Term *x) { return domain_.map().count(x) && !is_fixed(x); };
    for (size_t i = 0; i < split_ && i < order_.size(); ++i)
        if (open(order_[i])) candidates_.push_back(order_[i]);
    if (candidates_.empty())
        for (size_t i = split_; i < order_.size(); ++i)
            if (open(order_[i])) candidates_.push_back(order_[i]);
    if (candidates_.empty()) return nullptr;
    FpBoundPool &pool = domain_.pool();
    // NaN first, then the infinities: the split arithmetic needs finite ends
    for (const Term *x : candidates_) {
        const FpVarDomain &d = domain_.entry(x);
        if (!d.is_empty() && d.lower().is_nan()) {
            last_ = x;
            return pool.allocate(x, true, fp_inf(d.lower().get_e(), d.lower().get_m(), true));
        }
    }
    for (const Term *x : candidates_) {
        const FpVarDomain &d = domain_.entry(x);
        if (d.lower().is_inf()) {
            IEEEFloat v = d.lower();
            v.next_value(true);
            last_ = x;
            return pool.allocate(x, true, v);
        }
        if (d.upper().is_inf()) {
            IEEEFloat v = d.upper();
            v.next_value(false);
            last_ = x;
            return pool.allocate(x, false, v);
        }
    }
    size_t pick = candidates_.size();
    for (size_t i = 0; i < candidates_.size(); ++i)
        if (candidates_[i] == last_) pick = (i + 1) % candidates_.size();
    if (!last_ || pick == candidates_.size()) pick = random_below(uint32_t(candidates_.size()));
    const Term *x = candidates_[pick];
    const FpVarDomain &d = domain_.entry(x);
    IEEEFloat v = split_point(d.lower(), d.upper());
    const bool lower = random_side();
    if (!lower) v.step(false); // x <= (the value below the split point)
    last_ = x;
    return pool.allocate(x, lower, v);
}

// ---- the search ----

FpAcdclSearch::FpAcdclSearch(Logger *logger, FpValueDomain &domain, FpConstraintPropagator &propagator,
                             FpConflictGeneralizer &generalizer, FpDecisionHeuristic &heuristic, bool no_analysis,
                             TerminationTest *termination)
    : logger_(logger), domain_(domain), pool_(domain.pool()), propagator_(propagator), generalizer_(generalizer),
      heuristic_(heuristic), no_analysis_(no_analysis), termination_(termination)
{
}

FpAcdclSearch::~FpAcdclSearch()
{
    clear_marking();
    FpDependency::release(final_dep_);
    for (auto it = store_.rbegin(); it != store_.rend(); ++it) {
        FpDependency::release(deps_[*it]);
        delete *it;
    }
}

void FpAcdclSearch::add_constraint(FpConstraint *c, FpDependency *dep)
{
    store_.push_back(c);
    deps_[c] = dep;
    if (proof_) proof_->set_constraint_proof(c);
    if (const auto *clause = c->as_clause()) {
        for (const FpBoundElement &e : *clause) {
            std::vector<const FpConstraint *> &l = occurrences_[e.term()];
            if (l.empty() || l.back() != c) l.push_back(c);
        }
        return;
    }
    // a literal: listed under every term of its atom, operator applications
    // included, so that a bound on any variable below wakes it
    const Term *atom = tlit_atom(static_cast<const FpTLitConstraint *>(c)->literal);
    TermManager &tm = domain_.term_manager();
    walk_terms(atom, [&](const Term *t) {
        occurrences_[t].push_back(c);
        return t->get_arity() > 0 && (t == atom || !is_atomic_term(tm, t));
    });
}

void FpAcdclSearch::enqueue(FpBoundElement *b, const FpConstraint *reason)
{
    positions_[b->term()].push_back(domain_.trail().size());
    domain_.push_bound(b);
    reasons_.push_back(reason);
    if (chains_ && level_starts_.empty()) chains_->set_root_bound_count(domain_.trail().size());
}

void FpAcdclSearch::pop_bound()
{
    reasons_.pop_back();
    FpBoundElement *b = domain_.pop_bound();
    positions_[b->term()].pop_back();
    pool_.release(b);
}

bool FpAcdclSearch::examine(const FpConstraint *c)
{
    learnt_.clear();
    if (!propagator_.propagate(domain_, c, learnt_)) {
        conflict_ = c;
        head_ = domain_.trail().size();
        return false;
    }
    for (size_t i = 0; i < learnt_.size(); ++i) {
        // A deduced bound that empties its variable's interval makes c the
        // conflict, with the bounds c was propagated from. Enqueued, the
        // empty interval would be found by whichever constraint came next,
        // and explained by that one's variables, which need not include
        // the emptied one: the learnt clause would not follow.
        if (would_empty(*learnt_[i])) {
            for (size_t k = i; k < learnt_.size(); ++k) pool_.release(learnt_[k]);
            learnt_.clear();
            conflict_ = c;
            head_ = domain_.trail().size();
            return false;
        }
        enqueue(learnt_[i], c);
        ++counters_.propagations;
    }
    learnt_.clear();
    return true;
}

bool FpAcdclSearch::would_empty(const FpBoundElement &b)
{
    const FpVarDomain &d = domain_.entry(b.term());
    return b.is_lower() ? total_less(d.upper(), b.value) : total_less(b.value, d.lower());
}

void FpAcdclSearch::backtrack(size_t level)
{
    if (logger_ && logger_->verbosity >= 2)
        logger_->section("ACDCL") << set_level(2) << "ACDCL - backtracking to level: " << level << endl;
    if (level >= level_starts_.size()) return;
    while (domain_.trail().size() > level_starts_[level]) pop_bound();
    if (head_ < domain_.trail().size()) skipped_ = true;
    head_ = domain_.trail().size();
    level_starts_.resize(level);
}

size_t FpAcdclSearch::level_of(size_t position) const
{
    size_t l = 0;
    while (l < level_starts_.size() && level_starts_[l] <= position) ++l;
    return l;
}

void FpAcdclSearch::clear_marking()
{
    for (auto &[p, b] : marking_) pool_.release(b);
    marking_.clear();
}

void FpAcdclSearch::explain(const FpBoundElement *b, const FpConstraint *reason, bool exact,
                            std::vector<FpBoundElement *> &out)
{
    for (FpBoundElement *e : out) pool_.release(e);
    out.clear();
    generalizer_.explain(domain_, b, reason, exact, out);
    if (logger_ && logger_->verbosity >= 2) {
        Logger &l = logger_->section("ACDCL") << set_level(2);
        if (l.is_visible()) {
            l << "ACDCL - generalized to [";
            for (const FpBoundElement *e : out) l << " " << e->to_string();
            l << " ]" << endl;
        }
    }
}

// Each explaining bound is marked at the first trail position whose bound
// implies it; n counts the marks at the current level, l is the highest
// level among the others.
void FpAcdclSearch::update_marking(const std::vector<FpBoundElement *> &expl, int &n, size_t &l)
{
    const std::vector<FpBoundElement *> &trail = domain_.trail();
    for (const FpBoundElement *e : expl) {
        size_t k = trail.size();
        if (e->word >= 2)
            for (size_t q : positions_[e->term()])
                if (pool_.implies(trail[q], e)) {
                    k = q;
                    break;
                }
        if (k == trail.size())
            throw TheorySolver::error("floating-point search: an explaining bound has no source on the trail");
        auto it = marking_.find(k);
        if (it != marking_.end()) {
            // one bound is needed per position: the tighter of the two, and
            // the proof weakens the other one's negation into it
            if (pool_.implies(e, it->second)) {
                if (proof_) proof_->add_marking_step(k, *e, *it->second);
                pool_.release(it->second);
                it->second = pool_.allocate(e->word, e->value);
            } else if (proof_) {
                proof_->add_marking_step(k, *it->second, *e);
            }
            continue;
        }
        const size_t level = level_of(k);
        if (level == level_starts_.size())
            ++n;
        else if (level > l)
            l = level;
        marking_[k] = pool_.allocate(e->word, e->value);
    }
}

int FpAcdclSearch::analyze(std::vector<FpBoundElement *> &learnt, FpDependency *&dep)
{
    if (no_analysis_) {
        dep = nullptr;
        for (size_t i = level_starts_.size(); i-- > 0;) {
            const FpBoundElement *d = domain_.trail()[level_starts_[i]];
            learnt.push_back(pool_.allocate(d->word, d->value));
        }
        return learnt.size() == 1 ? 0 : int(level_starts_.size()) - 1;
    }
    clear_marking();
    int n = 0;
    size_t l = 0;
    explain(&pool_.false_element, conflict_, false, explanation_);
    begin_proof_analysis();
    update_marking(explanation_, n, l);
    if (n == 0) {
        // the conflict holds below the current level: go there and analyse
        clear_marking();
        backtrack(l);
        l = 0;
        if (level_starts_.empty()) {
            dep = analyze_root();
            return -1;
        }
        begin_proof_analysis();
        update_marking(explanation_, n, l);
    }
    dep = new FpDependency;
    dep->parents.push_back(deps_.at(conflict_)->acquire());
    while (n > 0 && !domain_.trail().empty()) {
        const size_t p = domain_.trail().size() - 1;
        auto it = marking_.find(p);
        if (it == marking_.end()) {
            pop_bound();
            continue;
        }
        if (n == 1) break; // the first unique implication point
        --n;
        FpBoundElement *b = it->second;
        marking_.erase(it);
        const FpConstraint *reason = reasons_[p];
        if (!reason) throw TheorySolver::error("floating-point search: a decision below the implication point");
        const FpBoundElement on_trail = *domain_.trail()[p];
        pop_bound();
        explain(b, reason, false, explanation_);
        if (proof_) proof_->add_analysis_step(p, on_trail, *b, reason, explanation_);
        pool_.release(b);
        update_marking(explanation_, n, l);
        dep->parents.push_back(deps_.at(reason)->acquire());
    }
    for (auto it = marking_.rbegin(); it != marking_.rend(); ++it) learnt.push_back(it->second);
    marking_.clear();
    if (proof_) proof_->end_analysis();
    return learnt.size() == 1 ? 0 : int(l);
}

// A conflict with no decision open: every mark is resolved down to the
// first trail position, so that the record reaches every literal the
// conflict rests on.
FpDependency *FpAcdclSearch::analyze_root()
{
    if (no_analysis_) return nullptr;
    clear_marking();
    int n = 0;
    size_t l = 0;
    explain(&pool_.false_element, conflict_, true, explanation_);
    begin_proof_analysis();
    update_marking(explanation_, n, l);
    auto *dep = new FpDependency;
    dep->parents.push_back(deps_.at(conflict_)->acquire());
    while (!domain_.trail().empty()) {
        const size_t p = domain_.trail().size() - 1;
        auto it = marking_.find(p);
        if (it == marking_.end()) {
            pop_bound();
            continue;
        }
        FpBoundElement *b = it->second;
        marking_.erase(it);
        const FpConstraint *reason = reasons_[p];
        const FpBoundElement on_trail = *domain_.trail()[p];
        pop_bound();
        if (reason) {
            explain(b, reason, true, explanation_);
            if (proof_) proof_->add_analysis_step(p, on_trail, *b, reason, explanation_);
            update_marking(explanation_, n, l);
            dep->parents.push_back(deps_.at(reason)->acquire());
        }
        pool_.release(b);
    }
    clear_marking();
    if (proof_) {
        proof_->end_analysis();
        proof_->take_final_proof();
    }
    return dep;
}

void FpAcdclSearch::begin_proof_analysis()
{
    if (!proof_) return;
    proof_->begin_analysis();
    proof_->add_analysis_step(domain_.trail().size(), pool_.false_element, pool_.false_element, conflict_,
                              explanation_);
}

void FpAcdclSearch::record_simplifications(const std::vector<FpBoundElement *> &before,
                                           const std::vector<FpBoundElement *> &after)
{
    std::vector<FpIntervalLit> done;
    for (const FpBoundElement *e : before) {
        if (std::find(after.begin(), after.end(), e) != after.end()) continue;
        const FpIntervalLit l = proof_->make_literal(*e, false);
        if (std::find(done.begin(), done.end(), l) != done.end()) continue;
        done.push_back(l);
        for (const FpBoundElement *k : after)
            if (k->word == e->word) {
                proof_->record_simplification(*e, *k);
                break;
            }
    }
}

bool FpAcdclSearch::search()
{
    for (size_t i = 0; i < store_.size() && !conflict_; ++i) examine(store_[i]);
    uint64_t limit = 10, since_restart = 0;
    std::vector<FpBoundElement *> learnt;
    for (;;) {
        if (termination_) termination_->check();
        if (!conflict_) {
            bool found = false;
            size_t steps = 0;
            while (!found && head_ < domain_.trail().size()) {
                // Propagation that creeps (x < y and y < x + 1 move their
                // bounds one value per step) is cut short by a decision,
                // which is then propagated first; the bounds skipped are
                // checked again before a model is accepted.
                if (++steps > kSlowPropagation) {
                    skipped_ = true;
                    break;
                }
                // Interval propagation may converge one representable value
                // at a time (x < y + 1 and y < x): give the problem up
                // before the trail exhausts memory.
                if (domain_.trail().size() > kTrailBudget)
                    throw TheorySolver::error(
                        "floating point: the interval search gave up (propagation does not converge)");
                if (termination_ && (head_ & 1023) == 0) termination_->check();
                const Term *v = domain_.trail()[head_++]->term();
                auto it = occurrences_.find(v);
                if (it == occurrences_.end()) continue;
                // the list may grow while it is walked (a learnt clause)
                for (size_t k = 0; k < it->second.size(); ++k)
                    if (!examine(it->second[k])) {
                        ++counters_.conflicts;
                        found = true;
                        break;
                    }
            }
            if (!found) {
                level_starts_.push_back(domain_.trail().size());
                FpBoundElement *d = heuristic_.decide();
                if (!d) {
                    level_starts_.pop_back();
                    if (!skipped_ && head_ == domain_.trail().size()) return true;
                    // everything fixed, but some bounds went unpropagated:
                    // every constraint once more
                    skipped_ = false;
                    const size_t before = domain_.trail().size();
                    for (size_t i = 0; i < store_.size(); ++i)
                        if (!examine(store_[i])) {
                            ++counters_.conflicts;
                            break;
                        }
                    if (!conflict_ && domain_.trail().size() == before) return true;
                    continue;
                }
                if (logger_ && logger_->verbosity >= 2) {
                    logger_->section("ACDCL") << set_level(2) << "ACDCL - got decision: " << d->to_string() << endl;
                }
                enqueue(d, nullptr);
                if (skipped_) head_ = domain_.trail().size() - 1;
                ++counters_.decisions;
                continue;
            }
        }
        if (level_starts_.empty()) {
            final_dep_ = analyze_root();
            return false;
        }
        learnt.clear();
        FpDependency *dep = nullptr;
        const int level = analyze(learnt, dep);
        if (level < 0) {
            for (FpBoundElement *b : learnt) pool_.release(b);
            final_dep_ = dep;
            return false;
        }
        // the clause of the negated marks; a mark that cannot be negated
        // (a bound that always holds) contributes nothing
        std::vector<FpBoundElement *> negated;
        for (FpBoundElement *b : learnt)
            if (negate_element(*b)) negated.push_back(b);
        if (proof_) {
            const std::vector<FpBoundElement *> before = negated;
            simplify_clause(negated);
            record_simplifications(before, negated);
        } else {
            simplify_clause(negated);
        }
        FpBoundsConstraint *c = make_bounds_constraint(negated);
        for (FpBoundElement *b : learnt) pool_.release(b);
        add_constraint(c, dep);
        ++counters_.learnts;
        backtrack(size_t(level));
        conflict_ = nullptr;
        if (!c->empty() && !would_empty(c->front())) enqueue(pool_.allocate(c->front().word, c->front().value), c);
        else if (!c->empty()) {
            conflict_ = c; // every element false here
        } else {
            conflict_ = c; // an empty clause: the conflict holds everywhere
            backtrack(0);
        }
        // (a conflict found here is analysed first: its bounds are those
        // of this level)
        if (++since_restart >= limit && !conflict_) {
            if (logger_ && logger_->verbosity >= 2)
                logger_->section("ACDCL") << set_level(2) << "ACDCL - restarting after " << counters_.conflicts
                                          << " conflicts" << endl;
            backtrack(0);
            ++counters_.restarts;
            limit = uint64_t(double(limit) * 1.5);
            since_restart = 0;
        }
    }
}

} // namespace drev::fp
