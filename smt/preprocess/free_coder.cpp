/*
 * Works in passes: begin_pass resets the pass, rewrite may then run several times, and
 * restore_constraints ends it by handing out the equations that came back and settling the
 * variables seen. Within rewrite a worklist spreads freedom from variables up to their parents,
 * and rebuild swaps the free terms for fresh variables, recording in definitions_ and proxies_
 * what they stand for and what they absorbed. Those records outlive the pass and lead
 * collect_restorations from an input met again to the equations it needs. Propagation and
 * restoration share one queue, each draining it before the other starts. Changes go on a trail
 * that pop unwinds to the last push.
 */
#include "smt/preprocess/free_coder.h"

#include <algorithm>
#include <string>

#include "smt/preprocess/dag_walk.h"
#include "smt/terms/term_manager.h"
#include "smt/utils/logger.h"

namespace drev {

// Looked up on demand, because the step is added before rebuild has written the definition, and a
// later pass may write it anew. The coder must therefore outlive its steps.
const Term *FreeCoder::FreeCodeRewriteStep::get_definition() { return fc_->definition_of(var_); }

// Once the equation is asserted again there is nothing left to invert. A pop that takes the
// restoration back makes the step active again.
bool FreeCoder::FreeCodeRewriteStep::is_active() { return !fc_->restored_.contains(var_); }

FreeCoder::FreeCoder(TermManager *tm, RewriteStepList *steps)
    : tm_(tm), logger_(new Logger()), steps_(steps), restored_constraint_(tm->get_true_term())
{
    tests_.push_back(new BVFreeCoderTest(tm, this));
    tests_.push_back(new BoolFreeCoderTest(tm, this));
    tests_.push_back(new ArrayFreeCoderTest(tm, this));
}

FreeCoder::~FreeCoder()
{
    for (test_fun *t : tests_) {
        delete t;
    }
    if (owns_logger_) {
        delete logger_;
    }
}

// The coder's own logger is deleted here, or an earlier borrowed one is let go. The new one stays
// the caller's and must outlive the coder.
void FreeCoder::set_logger(Logger *logger)
{
    if (owns_logger_) {
        delete logger_;
    }
    logger_ = logger;
    owns_logger_ = false;
}

Logger &FreeCoder::log()
{
    Logger &l = logger_->section("FREECODER") << set_level(2);
    return l << "FREECODER - ";
}

const Term *FreeCoder::definition_of(const Term *f) const
{
    auto it = definitions_.find(f);
    return it == definitions_.end() ? nullptr : it->second;
}

// An equation left in restored_constraint_ is lost here, so restore_constraints has to be called
// before the next pass begins. The zero count makes the next rewrite look for absorbed inputs that
// have returned.
void FreeCoder::begin_pass()
{
    call_count_ = 0;
    restored_constraint_ = tm_->get_true_term();
}

// ---- predicates ----

bool FreeCoder::is_free(const Term *t) const
{
    // A variable is free until settled. Any other term is free once make_replaceable has accepted
    // it.
    if (tm_->is_variable(t->get_symbol())) {
        return !settled_.contains(t);
    }
    return replaced_.contains(t);
}

// True when at most one active parent is left: `p` is that parent, or null when there is none.
// With two or more it returns false and `p` is null, so callers that need a real parent must test
// `p` as well.
bool FreeCoder::single_parent(const Term *t, const Term *&p)
{
    const Parents &parents = occurrences_[t];
    p = nullptr;
    if (parents.active != 1) {
        return parents.active == 0;
    }
    for (const auto &[parent, on] : parents.list) {
        if (on) {
            p = parent;
        }
    }
    return true;
}

// A free term with exactly one active parent; a root, which has no parent, does not count. The
// answer can change as propagate deactivates occurrences.
bool FreeCoder::is_free_child(const Term *t)
{
    const Term *p = nullptr;
    if (!is_free(t) || !single_parent(t, p) || p == nullptr) {
        return false;
    }
    // A free input stands for itself. The entry makes is_free_coded true for it, and
    // collect_restorations knows by d == t that there is no equation to put back.
    if (tm_->is_variable(t->get_symbol()) && !definitions_.contains(t)) {
        definitions_[t] = t;
    }
    return true;
}

bool FreeCoder::is_replaceable(const Term *t)
{
    if (tm_->is_variable(t->get_symbol())) {
        return is_free_child(t);
    }
    return is_free_input(t, true);
}

bool FreeCoder::is_proxied_by(const Term *t, const Term *parent) const
{
    auto it = proxies_.find(t);
    return it != proxies_.end() && it->second == parent && !restored_.contains(t);
}

bool FreeCoder::is_free_input(const Term *t, bool forward)
{
    for (test_fun *test : tests_) {
        if (test->test(t, forward)) {
            return true;
        }
    }
    return false;
}

bool FreeCoder::is_active_occurrence(const Term *child, const Term *parent)
{
    for (const auto &[p, on] : occurrences_[child].list) {
        if (p == parent) {
            return on;
        }
    }
    return false;
}

// The entry stays in the list with its flag off. Testing the flag first keeps the count right when
// a term such as x + x deactivates the same pair twice.
void FreeCoder::deactivate(const Term *child, const Term *parent)
{
    Parents &parents = occurrences_[child];
    for (auto &[p, on] : parents.list) {
        if (p == parent && on) {
            on = false;
            --parents.active;
        }
    }
}

// Does not look for duplicates: callers test queued first. With two copies in the queue, taking
// out the first would clear the mark while the second still waits.
void FreeCoder::enqueue(const Term *t)
{
    queue_.push_back(t);
    queued_.insert(t);
}

const Term *FreeCoder::dequeue()
{
    const Term *t = queue_.front();
    queue_.pop_front();
    queued_.erase(t);
    return t;
}

// The same term always gets the same fresh variable ".free_<id>_".
const Term *FreeCoder::fresh_variable(const Term *t)
{
    // The name is built from the term's id and the symbol stays in the signature after a pop, so a
    // term replaced again later gets its old variable back.
    const std::string name = ".free_" + std::to_string(t->id) + "_";
    const Symbol *s = tm_->get_signature()->find(name.c_str());
    if (s == nullptr) {
        s = tm_->make_symbol(name, t->get_symbol()->get_result_type());
    }
    return tm_->make_constant(s);
}

// ---- the pass ----

void FreeCoder::analyse_occurrences(const Term *formula, uint64_t &visits)
{
    // Gives the root an entry although it has no parent, so that a formula that is just a variable
    // is still found among the variables.
    occurrences_[formula];
    walk_shared(
        *tm_, formula,
        [&](const Term *) {
            ++visits;
            return false;
        },
        [&](const Term *t) {
            ++visits;
            for (uint64_t i = 0; i < t->get_arity(); ++i) {
                // A parent with a repeated argument (x + x) counts once.
                Parents &parents = occurrences_[t->get_arg(i)];
                // The arguments of `t` are handled in one run, so an earlier entry for `t` can
                // only be the last in the list.
                if (parents.list.empty() || parents.list.back().first != t) {
                    parents.list.emplace_back(t, true);
                    ++parents.active;
                }
            }
        });
}

const Term *FreeCoder::rewrite(const Term *formula)
{
    occurrences_.clear();
    free_children_.clear();
    new_fresh_vars_.clear();
    replaced_count_ = 0;
    // Terms replaced in earlier passes become their fresh variables again before occurrences are
    // counted. free_children_ was just cleared, so this rebuild leaves the proxies as they are.
    if (call_count_ == 0 && !proxies_.empty()) {
        formula = rebuild(formula);
    }
    uint64_t visits = 0;
    analyse_occurrences(formula, visits);

    std::vector<const Term *> vars, parents, returning;
    for (const auto &entry : occurrences_) {
        if (tm_->is_variable(entry.first->get_symbol())) {
            vars.push_back(entry.first);
        }
    }
    for (const Term *t : vars) {
        if (!settled_.contains(t)) {
            pass_vars_.insert(t);
            const Term *p = nullptr;
            // Fetches the parent for the push below; is_free_child then makes sure that it is not
            // null.
            single_parent(t, p);
            if (is_free_child(t)) {
                parents.push_back(p);
            }
        }
        // This variable was absorbed earlier and now occurs again, so the equation that was
        // dropped for its sake may no longer be free to choose.
        if (proxies_.contains(t)) {
            returning.push_back(t);
        }
    }
    // Restorations come before propagation: collect_restorations empties the queue, and only then
    // do the parents go in. In the other order those parents would be taken for variables to
    // restore.
    if (call_count_ == 0) {
        note_substituted_inputs(returning);
        for (const Term *t : returning) {
            if (!queued(t) && !restored_.contains(t)) {
                enqueue(t);
            }
        }
        restored_constraint_ = collect_restorations();
    }
    for (const Term *p : parents) {
        if (!queued(p)) {
            enqueue(p);
        }
    }
    const Term *result = propagate(formula);

    log() << "We can replace " << replaced_count_ << " / " << visits << " .." << endl;
    log() << "We can replace: " << endl;
    for (const Term *f : new_fresh_vars_) {
        log() << term_to_string(f) << " <== " << term_head_to_string(definition_of(f)) << endl;
    }
    ++call_count_;
    // Set after propagate, so the steps this call added count as seen, and the next pass reads
    // what others have added since.
    if (steps_) {
        steps_seen_ = steps_->num_entries();
    }
    return result;
}

// Another step (a top-level substitution x := t) may have taken an absorbed
// input into its definition since the last pass: the input then occurs
// outside the term that absorbed it, and a model built backwards would fix
// it while evaluating t, before the absorbing term's step could choose it.
// Such an input counts as met again, so its equations come back.
void FreeCoder::note_substituted_inputs(std::vector<const Term *> &returning)
{
    if (steps_ == nullptr) {
        return;
    }
    // Starts with the inputs already returning, so that none is listed twice.
    TermSet met;
    for (const Term *t : returning) {
        met.insert(t);
    }
    // The list may have become shorter than the count remembered, hence the minimum.
    for (std::size_t i = std::min(steps_seen_, steps_->num_entries()); i < steps_->num_entries(); ++i) {
        RewriteStep *s = steps_->entry(i);
        const Term *d = s ? s->get_definition() : nullptr;
        // Steps that invert their definition, this coder's among them, are passed over: their
        // definitions hold absorbed inputs by design, and reading them would bring those inputs
        // back for no reason.
        if (d == nullptr || s->inverts_definition()) {
            continue;
        }
        walk_shared(
            *tm_, d, [](const Term *) { return false; },
            [&](const Term *v) {
                if (tm_->is_variable(v->get_symbol()) && proxies_.contains(v) && met.insert(v).second) {
                    returning.push_back(v);
                }
            });
    }
}

void FreeCoder::make_replaceable(const Term *t)
{
    log() << term_head_to_string(t) << " (" << t->id << ") is replaceable " << endl;
    replaced_.insert(t);
    const Term *f = fresh_variable(t);
    // Kept for pop, which has to take the term as met out of replaced_; definitions_ holds the
    // rebuilt term, which can differ.
    originals_[f] = t;
    ++replaced_count_;
    // The free arguments are noted now, while the occurrence counts are those that made `t` free.
    // rebuild turns them into proxies.
    std::vector<const Term *> &children = free_children_[t];
    children.clear();
    for (uint64_t i = 0; i < t->get_arity(); ++i) {
        const Term *c = t->get_arg(i);
        if (is_free_child(c)) {
            log() << term_head_to_string(c) << " is a free child responsible for this .." << endl;
            children.push_back(c);
        }
    }
    new_fresh_vars_.push_back(f);
    if (steps_) {
        steps_->add(FreeCodeRewriteStep(this, f));
    }
    pass_vars_.insert(f);
    trail_.emplace_back(REPLACED, f);
}

// Freedom travels upwards: a replaced term's constrained arguments lose one
// occurrence (they may become free children), and the parent of a new free
// child may become replaceable in turn.
const Term *FreeCoder::propagate(const Term *formula)
{
    const Term *last = nullptr;
    while (!queue_.empty()) {
        const Term *t = dequeue();
        const Term *up = nullptr;
        // A settled variable gets past the first test but fails the second, since is_free_child
        // needs it free. So only applications are replaced.
        if (!is_free(t) && is_replaceable(t)) {
            make_replaceable(t);
            for (uint64_t i = 0; i < t->get_arity(); ++i) {
                const Term *c = t->get_arg(i);
                if (is_free_child(c) || !is_active_occurrence(c, t)) {
                    continue;
                }
                // Example: `c` occurs under `t` and `u`, so active is 2. Replacing `t` brings it
                // to 1, and `c` is queued because `u` may now be its single parent and become
                // replaceable through it.
                deactivate(c, t);
                if (single_parent(c, up) && !queued(c)) {
                    enqueue(c);
                }
            }
        } else if (single_parent(t, up) && t != formula && up == nullptr) {
            // t occurs nowhere any more: neither do its arguments through it.
            for (uint64_t i = 0; i < t->get_arity(); ++i) {
                const Term *c = t->get_arg(i);
                if (is_active_occurrence(c, t)) {
                    deactivate(c, t);
                    if (!queued(c)) {
                        enqueue(c);
                    }
                }
            }
        }
        // Freedom goes one level up: the parent is tried again now that one more of its arguments
        // is free. A parent already replaced is not queued again.
        if (is_free_child(t) && single_parent(t, last) && last != nullptr && !is_free(last) && !queued(last)) {
            enqueue(last);
        }
    }
    return rebuild(formula);
}

const Term *FreeCoder::rebuild(const Term *formula)
{
    TermMap cache;
    return map_post_order(
        formula, cache, [](const Term *) -> const Term * { return nullptr; },
        [&](const Term *t, std::vector<const Term *> &args) {
            // Example: x + y with id 7 and x its free child gives .free_7_, with definition x + y
            // and x proxied by .free_7_. If that sum is in turn the free child of a replaced term
            // with id 9, .free_9_ is defined over .free_7_ and becomes its proxy.
            const Term *rebuilt = rebuild_with(*tm_, t, args);
            if (!is_free(t) || tm_->is_variable(t->get_symbol())) return rebuilt;
            const Term *f = fresh_variable(t);
            definitions_[f] = rebuilt;
            auto fc = free_children_.find(t);
            if (fc != free_children_.end()) {
                // Arguments are mapped before their parent, so the cache already holds the child
                // as rebuilt: the variable itself, or the fresh variable of a replaced child.
                for (const Term *c : fc->second) proxies_[cache[c]] = f;
            }
            return f;
        });
}

// Puts back the dropped equations that depend on inputs met again, and the
// ones that depend on those in turn.
const Term *FreeCoder::collect_restorations()
{
    const Term *acc = tm_->get_true_term();
    TermSet vars;
    while (!queue_.empty()) {
        const Term *t = dequeue();
        // Marked before the proxy is tested below, since is_proxied_by must no longer count `t` as
        // free. The mark also keeps a variable from being queued a second time, which ends the
        // loop.
        restored_.insert(t);
        const Term *d = definition_of(t);
        if (d != nullptr && d != t) {
            const Term *c = t->get_symbol()->get_result_type() == tm_->get_bool_type() ? tm_->make_iff(d, t)
                                                                                       : tm_->make_equal(d, t);
            log() << "restoring the constraint for " << term_to_string(t) << " <== " << term_head_to_string(c)
                  << endl;
            acc = tm_->make_and(acc, c);
        }
        trail_.emplace_back(RESTORED, t);
        auto px = proxies_.find(t);
        if (px != proxies_.end()) {
            const Term *p = px->second;
            const Term *dp = definition_of(p);
            // The absorbing term is judged again without `t`. If another input still lets it take
            // any value, its equation stays dropped; otherwise it comes back too.
            if ((dp == nullptr || !is_free_input(dp, false)) && !queued(p) && !restored_.contains(p)) {
                enqueue(p);
            }
        }
        if (d != nullptr) {
            vars.clear();
            walk_shared(
                *tm_, d, [](const Term *) { return false; },
                [&](const Term *s) {
                    if (tm_->is_variable(s->get_symbol())) {
                        vars.insert(s);
                    }
                });
            for (const Term *v : vars) {
                auto pv = proxies_.find(v);
                // The restored equation constrains the variables of `d`, so those absorbed by
                // another term return as well. One absorbed by `t` itself stays absorbed, because
                // this equation is the place it was absorbed in.
                if (pv != proxies_.end() && pv->second != t && !queued(v) && !restored_.contains(v)) {
                    enqueue(v);
                }
            }
        }
    }
    return acc;
}

void FreeCoder::restore_constraints(const Term *&out)
{
    out = restored_constraint_;
    log() << "Restoring the following constraints: " << term_head_to_string(out) << " .." << endl;
    restored_constraint_ = tm_->get_true_term();
    // Variables stay free across the rewrite calls of a pass and are settled here, so later
    // formulas cannot absorb them. Only new insertions go on the trail, so a pop leaves alone what
    // was settled before its push.
    for (const Term *v : pass_vars_) {
        if (settled_.insert(v).second) {
            trail_.emplace_back(SETTLED, v);
        }
    }
    pass_vars_.clear();
}

const Term *FreeCoder::settle(const Term *t)
{
    std::vector<const Term *> vars;
    walk_shared(
        *tm_, t, [](const Term *) { return false; },
        [&](const Term *s) {
            if (tm_->is_variable(s->get_symbol())) {
                vars.push_back(s);
            }
        });
    // Absorbed variables are queued and their equations collected first. The result goes straight
    // to the caller and does not touch restored_constraint_.
    for (const Term *v : vars) {
        if (proxies_.contains(v) && !queued(v) && !restored_.contains(v)) {
            enqueue(v);
        }
    }
    const Term *restored = collect_restorations();
    for (const Term *v : vars) {
        if (settled_.insert(v).second) {
            trail_.emplace_back(SETTLED, v);
        }
    }
    return restored;
}

void FreeCoder::push()
{
    log() << "pushing bt point " << endl;
    trail_.emplace_back(MARK, nullptr);
    // The count of steps seen is not on the trail, so it is saved on a stack of its own.
    steps_seen_at_push_.push_back(steps_seen_);
}

void FreeCoder::pop()
{
    log() << "poping bt point " << endl;
    if (!steps_seen_at_push_.empty()) {
        // Steps added after the push may be gone and others put in their place, so the count falls
        // back to the value saved then.
        steps_seen_ = std::min(steps_seen_, steps_seen_at_push_.back());
        steps_seen_at_push_.pop_back();
    } else {
        steps_seen_ = 0;
    }
    // Undoes the newest entries first, down to the mark of the matching push. Without a mark the
    // whole trail is undone.
    while (!trail_.empty()) {
        auto [kind, t] = trail_.back();
        trail_.pop_back();
        switch (kind) {
        case MARK: return;
        case RESTORED:
            restored_.erase(t);
            log() << "The constraints corresponding to " << term_to_string(t) << " are no longer restored .." << endl;
            break;
        case SETTLED:
            settled_.erase(t);
            // A variable is absorbed while unsettled and settled when its pass ends, so the
            // absorption is forgotten along with the settling.
            proxies_.erase(t);
            log() << term_to_string(t) << " will be considered a fresh var again .." << endl;
            break;
        // Here `t` is the fresh variable. Its term may be tried again in a later pass.
        case REPLACED: {
            auto o = originals_.find(t);
            if (o != originals_.end()) {
                replaced_.erase(o->second);
                originals_.erase(o);
            }
            definitions_.erase(t);
            proxies_.erase(t);
            log() << "The term proxied by " << term_to_string(t) << " is no longer replacable .." << endl;
            break;
        }
        default: break;
        }
    }
}

} // namespace drev
