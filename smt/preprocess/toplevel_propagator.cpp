#include "smt/preprocess/toplevel_propagator.h"

#include <algorithm>
#include <set>

#include "smt/dpll/foundation.h"
#include "smt/preprocess/dag_walk.h"
#include "smt/terms/term_manager.h"
#include "smt/utils/logger.h"

namespace drev {

namespace {

// Restores the term manager's type checking on every way out.
class TypeCheckingOff {
public:
    explicit TypeCheckingOff(TermManager &tm) : tm_(tm), saved_(tm.get_type_checking()) { tm.set_type_checking(false); }
    ~TypeCheckingOff() { tm_.set_type_checking(saved_); }

private:
    TermManager &tm_;
    bool saved_;
};

} // namespace

ToplevelPropagator::ToplevelPropagator(TermManager *tm, RewriteStepList *steps)
    : tm_(tm), steps_(steps), logger_(new Logger())
{
}

ToplevelPropagator::~ToplevelPropagator()
{
    if (owns_logger_) {
        delete logger_;
    }
}

void ToplevelPropagator::set_logger(Logger *logger)
{
    if (owns_logger_) {
        delete logger_;
    }
    logger_ = logger;
    owns_logger_ = false;
}

void ToplevelPropagator::add_rule(SymbolTag tag, subst_check_fun *rule)
{
    rules_[static_cast<uint32_t>(tag)].emplace_back(rule);
}

Logger &ToplevelPropagator::log(int level)
{
    Logger &l = logger_->section("TOPLEVELPROP") << set_level(level);
    if (l.is_visible()) {
        l.clear_spinner();
    }
    return l << "TOPLEVELPROP - ";
}

// Null when the substitution is not committed (an interrupted propagation
// can leave such steps behind until the components are rebuilt).
const Term *ToplevelPropagator::substitution_of(const Term *var) const
{
    auto it = substitutions_.find(var);
    return it == substitutions_.end() ? nullptr : it->second;
}

// One post-order pass; the replacement values themselves are not entered.
const Term *ToplevelPropagator::substitute_once(const Term *root, const TermMap &map)
{
    if (map.empty()) {
        return root;
    }
    return substitute_post_order(*tm_, root, map, cache_, termination_test_);
}

const Term *ToplevelPropagator::substitute_fully(const Term *t)
{
    for (;;) {
        cache_.clear();
        const Term *r = substitute_once(t, substitutions_);
        if (r == t) {
            return r;
        }
        t = r;
    }
}

const Term *ToplevelPropagator::apply_iteration_substitutions(const Term *t)
{
    return substitute_once(t, iteration_substitutions_);
}

const Term *ToplevelPropagator::lookup(const Term *t)
{
    auto it = substitutions_.find(t);
    if (it == substitutions_.end()) {
        return nullptr;
    }
    TypeCheckingOff guard(*tm_);
    return substitute_fully(it->second);
}

void ToplevelPropagator::push() { level_trail_.push_back(nullptr); }

void ToplevelPropagator::pop()
{
    while (!level_trail_.empty()) {
        const Term *v = level_trail_.back();
        level_trail_.pop_back();
        if (v == nullptr) {
            return;
        }
        known_vars_.erase(v);
    }
}

// Terms are created after their arguments, so x can only occur in t when
// its id is not larger; leaf-id ranges cached per subterm prune the walk.
bool ToplevelPropagator::occurs(const Term *x, const Term *t)
{
    if (collecting_ || x->id > t->id) {
        return false;
    }
    const bool leaf = x->get_arity() == 0;
    bool found = false;
    walk_shared(
        *tm_, t,
        [&](const Term *s) {
            if (found) {
                return true;
            }
            if (s == x) {
                found = true;
                return true;
            }
            if (leaf) {
                auto r = leaf_ranges_.find(s);
                if (r != leaf_ranges_.end() && (x->id < r->second.first || x->id > r->second.second)) {
                    return true;
                }
            }
            return false;
        },
        [&](const Term *s) {
            if (found || leaf_ranges_.contains(s)) {
                return;
            }
            if (s->get_arity() == 0) {
                leaf_ranges_[s] = {s->id, s->id};
                return;
            }
            std::pair<uint64_t, uint64_t> range{UINT64_MAX, 0};
            for (uint64_t i = 0; i < s->get_arity(); ++i) {
                auto r = leaf_ranges_.find(s->get_arg(i));
                if (r == leaf_ranges_.end()) {
                    return;
                }
                range.first = std::min(range.first, r->second.first);
                range.second = std::max(range.second, r->second.second);
            }
            leaf_ranges_[s] = range;
        });
    return found;
}

void ToplevelPropagator::collect_variables(const Term *t, TermSet &out)
{
    walk_shared(
        *tm_, t, [](const Term *) { return false; },
        [&](const Term *s) {
            if (tm_->is_variable(s->get_symbol())) {
                out.insert(s);
            }
        });
}

void ToplevelPropagator::collect_dependencies(const Term *t, TermSet &deps)
{
    walk_shared(
        *tm_, t, [](const Term *) { return false; },
        [&](const Term *s) {
            if (candidate_vars_.contains(s)) {
                deps.insert(s);
            }
        });
}

bool ToplevelPropagator::is_var_or_numeral(const Term *t) const
{
    return tm_->is_variable(t->get_symbol()) || tm_->get_number(t->get_symbol(), nullptr);
}

void ToplevelPropagator::collect_candidates(const Term *f, std::vector<std::pair<const Term *, const Term *>> &out)
{
    visited_.clear();
    candidate_vars_.clear();
    stack_.assign(1, f);
    const Symbol *and_symbol = tm_->get_and_symbol();
    const Symbol *or_symbol = tm_->get_or_symbol();
    const Symbol *not_symbol = tm_->get_not_symbol();
    // The top-level bounds a <= b met so far, by the ids of a and b.
    std::set<std::pair<uint64_t, uint64_t>> bounds;
    while (!stack_.empty()) {
        const Term *t = stack_.back();
        stack_.pop_back();
        if (!visited_.insert(t).second) {
            continue;
        }
        if (t->get_symbol() == and_symbol) {
            for (uint64_t i = t->get_arity(); i-- > 0;) {
                stack_.push_back(t->get_arg(i));
            }
            continue;
        }
        // A negated disjunction is a conjunction of the negated disjuncts: a
        // verification condition asserts (not (=> (and a1 ... an) b)), whose
        // antecedent's definitions (x = f(c), y = 3) are top-level facts
        // once the negation is pushed in.
        if (t->get_symbol() == not_symbol) {
            const Term *a = t->get_arg(0);
            if (a->get_symbol() == or_symbol) {
                for (uint64_t i = a->get_arity(); i-- > 0;) {
                    stack_.push_back(tm_->make_not(a->get_arg(i)));
                }
                continue;
            }
            if (a->get_symbol() == not_symbol) {
                stack_.push_back(a->get_arg(0));
                continue;
            }
        }
        // Two bounds a <= b and b <= a make the equality a = b a top-level
        // fact, as in (and (<= i j) (<= j i)): arithmetic alone would find
        // i and j equal, and the other solvers would hear of it only when
        // the combination asks, after a search over the terms that read at
        // i and j (a chain of reads decreasing from i to j ran for minutes).
        // Only variables and numerals are paired: a bound on a sum pinned to
        // one value stays a pair of bounds, as solving it for one of its
        // variables gave integer arithmetic a system of thin strips on which
        // its branching did not end.
        const SymbolTag tag = tm_->symbol_tag(t->get_symbol());
        if (tag == SymbolTag::LEQ && t->get_arity() == 2 && is_var_or_numeral(t->get_arg(0)) &&
            is_var_or_numeral(t->get_arg(1))) {
            const uint64_t a = t->get_arg(0)->get_id(), b = t->get_arg(1)->get_id();
            if (bounds.contains({b, a})) stack_.push_back(tm_->make_equal(t->get_arg(0), t->get_arg(1)));
            bounds.insert({a, b});
        }
        auto rules = rules_.find(static_cast<uint32_t>(tag));
        if (rules == rules_.end()) {
            continue;
        }
        for (auto &rule : rules->second) {
            if (!first_iteration_ && rule->first_iteration_only()) {
                continue;
            }
            const Term *x = nullptr;
            const Term *v = nullptr;
            if (!(*rule)(*this, *tm_, t, x, v)) {
                continue;
            }
            if (candidate_vars_.insert(x).second) {
                out.emplace_back(x, v);
                // printed only when shown: a term's text can be far larger than its graph
                if (Logger &l = log(2); l.is_visible())
                    l << "candidate: " << term_to_string(x) << " --> " << term_to_string(v) << endl;
            }
            break;
        }
    }
}

// Numbers the candidates so that every candidate variable in a value comes
// before the variable the value defines; a variable met again while it is
// in progress closes a cycle and is erased (it keeps its place in the formula).
void ToplevelPropagator::order_candidates(const std::vector<std::pair<const Term *, const Term *>> &candidates,
                                          HashMap<const Term *, TermSet> &deps)
{
    order_.clear();
    visited_.clear(); // now the erased variables
    stack_.clear();
    int32_t counter = 1;
    for (auto c = candidates.rbegin(); c != candidates.rend(); ++c) {
        if (order_.contains(c->first)) {
            continue;
        }
        stack_.push_back(c->first);
        while (!stack_.empty()) {
            const Term *y = stack_.back();
            auto o = order_.find(y);
            if (o != order_.end() && o->second != 0) {
                stack_.pop_back();
                continue;
            }
            order_[y] = 0;
            bool pushed = false;
            auto d = deps.find(y);
            if (d != deps.end()) {
                for (const Term *z : d->second) {
                    auto oz = order_.find(z);
                    if (oz == order_.end()) {
                        stack_.push_back(z);
                        pushed = true;
                    } else if (oz->second == 0 && visited_.insert(z).second) {
                        if (Logger &l = log(2); l.is_visible()) l << "erased: " << term_to_string(z) << endl;
                    }
                }
            }
            if (!pushed) {
                stack_.pop_back();
                order_[y] = counter++;
            }
        }
    }
}

const Term *ToplevelPropagator::propagate(const Term *formula, int limit)
{
    TypeCheckingOff guard(*tm_);
    formula_vars_.clear();
    const Term *f = substitute_fully(formula);
    collect_variables(f, formula_vars_);
    first_iteration_ = true;
    std::vector<const Term *> returning; // known variables eliminated now
    TermSet returning_set;
    std::vector<std::pair<const Term *, const Term *>> candidates;
    HashMap<const Term *, TermSet> deps;
    std::vector<const Term *> committed;
    for (int n = 0; limit <= 0 || n < limit;) {
        log(2) << "iter: " << n << endl;
        candidates.clear();
        deps.clear();
        cache_.clear();

        collecting_ = true;
        collect_candidates(f, candidates);
        for (const auto &c : candidates) {
            collect_dependencies(c.second, deps[c.first]);
        }
        collecting_ = false;

        order_candidates(candidates, deps);

        iteration_substitutions_.clear();
        std::sort(candidates.begin(), candidates.end(),
                  [&](const auto &a, const auto &b) { return order_[a.first] < order_[b.first]; });
        cache_.clear();
        committed.clear();
        for (const auto &[x, v] : candidates) {
            if (visited_.contains(x)) {
                continue;
            }
            const Term *value = deps[x].empty() ? v : substitute_once(v, iteration_substitutions_);
            iteration_substitutions_[x] = value;
            committed.push_back(x);
            if (Logger &l = log(2); l.is_visible())
                l << "subst: " << term_to_string(x) << " --> " << term_to_string(value) << endl;
            if (steps_) {
                steps_->add(ToplevelpropRewriteStep(this, x));
            }
        }
        const Term *g = substitute_once(f, iteration_substitutions_);
        first_iteration_ = false;
        for (const Term *x : committed) {
            if (known_vars_.contains(x) && returning_set.insert(x).second) {
                returning.push_back(x);
            }
            substitutions_[x] = iteration_substitutions_[x];
        }
        if (g == f) {
            break;
        }
        ++n;
        f = g;
    }
    // A variable of an earlier formula keeps its occurrences there: the
    // definition must join the problem as an equation.
    for (const Term *x : returning) {
        const Term *r = substitute_fully(substitutions_[x]);
        f = tm_->make_and(f, x->get_type() == tm_->get_bool_type() ? tm_->make_iff(x, r) : tm_->make_equal(x, r));
    }
    for (const Term *v : formula_vars_) {
        if (known_vars_.insert(v).second) {
            level_trail_.push_back(v);
        }
    }
    iteration_substitutions_.clear();
    leaf_ranges_.clear();
    stack_.clear();
    visited_.clear();
    candidate_vars_.clear();
    order_.clear();
    formula_vars_.clear();
    return f;
}

} // namespace drev
