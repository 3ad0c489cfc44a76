#include "smt/preprocess/term_ite_encoder.h"

#include <algorithm>

#include "smt/dpll/foundation.h"
#include "smt/terms/term_manager.h"

namespace drev {

TermIteEncoder::TermIteEncoder(TermManager &tm, bool ite_minimization, int64_t call_limit,
                               bool term_ite_simplification)
    : tm_(tm), ite_minimization_(ite_minimization), call_limit_(call_limit),
      term_ite_simplification_(term_ite_simplification)
{
}

TermIteEncoder::~TermIteEncoder() = default;

bool TermIteEncoder::encode(TermManager &tm, const Term *t, std::vector<const Term *> &out)
{
    const Term *c = t->get_arg(0);
    const Term *then_eq = tm.make_equal(t, t->get_arg(1)), *else_eq = tm.make_equal(t, t->get_arg(2));
    if (definition_sink_) {
        definition_sink_(then_eq);
        definition_sink_(else_eq);
    }
    out.push_back(tm.make_or(tm.make_not(c), then_eq));
    out.push_back(tm.make_or(c, else_eq));
    return true;
}

void TermIteEncoder::check_termination()
{
    if (termination_test_) {
        termination_test_->check();
    }
}

const Term *TermIteEncoder::simplify(const Term *f)
{
    if (ite_minimization_) {
        active_conditions_.clear();
        minimized_terms_.clear();
        call_count_ = 0;
        bool changed = false;
        f = minimize(f, changed);
    }
    if (term_ite_simplification_) {
        if (!tm_.get_simplification_enabled()) {
            throw ConstraintEncoder::error(
                "can't perform Term-ITE simplifications because they are not enabled in the TermManager");
        }
        // The rebuild merges nested if-then-else terms and lifts atoms over
        // them: with none in the term manager there is nothing to do, and
        // the walk that makes every term of a large formula again was a
        // twentieth of the run on a small problem of difference logic.
        if (tm_.may_have_term_ites()) f = simplify_term_ites(f);
    }
    return f;
}

const Term *TermIteEncoder::minimize_for_test(const Term *t)
{
    active_conditions_.clear();
    minimized_terms_.clear();
    call_count_ = 0;
    bool changed = false;
    return minimize(t, changed);
}

// Inside the then-branch of ite(c, a, b), c holds: a nested ite(c, x, y)
// there is x. Else-branches are left alone. The walk keeps its own stack of
// frames, since ITE chains can be far deeper than the machine stack allows.
const Term *TermIteEncoder::minimize(const Term *root, bool &changed_out)
{
    struct Frame {
        const Term *t;
        int stage; // ITE: 0 start, 1 condition known, 2 then-branch under an active condition, 3 then-branch
        uint64_t next_arg;
        std::vector<const Term *> args;
        bool changed;
        const Term *cond;
    };
    std::vector<Frame> stack;
    const Term *ret = nullptr;
    bool ret_changed = false;
    bool have_ret = false;
    // Starts minimising t: true when the answer is known at once (in ret).
    auto begin = [&](const Term *t) {
        if (call_limit_ != 0 && int64_t(call_count_++) >= call_limit_) {
            ret = t;
            ret_changed = false;
            return true;
        }
        if (minimized_terms_.contains(t)) {
            ret = t;
            ret_changed = false;
            return true;
        }
        stack.push_back(Frame{t, 0, 0, {}, false, nullptr});
        return false;
    };
    auto finish = [&](const Term *r, bool changed) {
        stack.pop_back();
        ret = r;
        ret_changed = changed;
        have_ret = true;
    };
    if (begin(root)) {
        changed_out = ret_changed;
        return ret;
    }
    while (!stack.empty()) {
        Frame &f = stack.back();
        const Term *t = f.t;
        if (!tm_.is_term_ite(t->get_symbol())) {
            if (have_ret) {
                have_ret = false;
                f.args.push_back(ret);
                f.changed = f.changed || ret_changed;
                ++f.next_arg;
            }
            if (f.next_arg < t->get_arity()) {
                have_ret = begin(t->get_arg(f.next_arg));
                continue;
            }
            const Term *r = tm_.intern_term(t->get_symbol(), f.args);
            if (!f.changed) {
                minimized_terms_.insert(r);
            }
            finish(r, f.changed);
            continue;
        }
        if (have_ret) {
            have_ret = false;
            if (f.stage == 1) {
                f.cond = ret;
            } else if (f.stage == 2) {
                if (!ret_changed) {
                    minimized_terms_.insert(ret);
                }
                finish(ret, ret_changed);
                continue;
            } else {
                active_conditions_.erase(f.cond);
                finish(tm_.make_term_ite(f.cond, ret, t->get_arg(2)), true);
                continue;
            }
        }
        if (f.stage == 0) {
            f.stage = 1;
            const Term *c = t->get_arg(0);
            if (!active_conditions_.contains(c)) {
                have_ret = begin(c);
            } else {
                f.cond = c;
            }
            continue;
        }
        // stage 1: the condition is known.
        if (active_conditions_.contains(f.cond)) {
            f.stage = 2;
        } else {
            active_conditions_.insert(f.cond);
            f.stage = 3;
        }
        have_ret = begin(t->get_arg(1));
    }
    changed_out = ret_changed;
    return ret;
}

bool TermIteEncoder::is_connective(const Symbol *s) const
{
    return s == tm_.get_and_symbol() || s == tm_.get_or_symbol() || s == tm_.get_not_symbol() ||
           s == tm_.get_iff_symbol() || s == tm_.get_true_symbol() || s == tm_.get_false_symbol();
}

const Term *TermIteEncoder::simplify_term_ites(const Term *f)
{
    mode_ = 0;
    {
        TermDagWalker walker(*this, &tm_.get_term_marks());
        walker.walk(f, true);
    }
    // The memo of pushed atom pairs serves one rebuild: it holds every pair
    // of ITE subterms met on the way, often millions, while the images kept
    // in the rebuild and push caches are what later calls reuse.
    pushed_atoms_ = {};
    return rebuild_cache_[f];
}

bool TermIteEncoder::enter(const Term *t)
{
    if (mode_ == 0) {
        // A term rebuilt in an earlier call keeps its image.
        return rebuild_cache_.contains(t);
    }
    auto it = push_cache_.find(t);
    if (it != push_cache_.end() && it->second != nullptr) {
        return true;
    }
    if (is_pushable_atom(t)) {
        push_cache_[t] = push_atom(t);
        return true;
    }
    return false;
}

void TermIteEncoder::finish(const Term *t)
{
    if (mode_ == 0) {
        if (!rebuild_cache_.contains(t)) {
            rebuild_node(t);
        }
        return;
    }
    auto it = push_cache_.find(t);
    if (it != push_cache_.end() && it->second != nullptr) {
        return;
    }
    check_termination();
    scratch_args_.clear();
    for (uint64_t i = 0; i < t->get_arity(); ++i) {
        scratch_args_.push_back(push_cache_[t->get_arg(i)]);
    }
    push_cache_[t] = t->get_arity() == 0 ? t : tm_.make_term(t->get_symbol(), scratch_args_);
}

void TermIteEncoder::rebuild_node(const Term *t)
{
    check_termination();
    const Term *r = t;
    if (t->get_arity() > 0) {
        scratch_args_.clear();
        for (uint64_t i = 0; i < t->get_arity(); ++i) {
            scratch_args_.push_back(rebuild_cache_[t->get_arg(i)]);
        }
        r = tm_.make_term(t->get_symbol(), scratch_args_);
    }
    auto known = rebuild_cache_.find(r);
    if (known != rebuild_cache_.end()) {
        rebuild_cache_[t] = known->second;
        return;
    }
    if (tm_.is_term_ite(r->get_symbol())) {
        const Term *m = merge_nested_ites(r);
        rebuild_cache_[r] = m;
        r = m;
    } else if (r->get_type() == tm_.get_bool_type() && !is_connective(r->get_symbol())) {
        r = lift_ites_from_atom(r);
    }
    rebuild_cache_[t] = r;
}

const Term *TermIteEncoder::merge_nested_ites(const Term *t)
{
    const Term *c = t->get_arg(0);
    const Term *n = tm_.make_not(c);
    const Term *a = t->get_arg(1);
    const Term *b = t->get_arg(2);
    if (tm_.is_term_ite(a->get_symbol())) {
        if (a->get_arg(0) == c) {
            t = tm_.make_term_ite(c, a->get_arg(1), b);
        } else if (a->get_arg(0) == n) {
            t = tm_.make_term_ite(c, a->get_arg(2), b);
        }
    }
    if (!tm_.is_term_ite(t->get_symbol())) {
        return t;
    }
    a = t->get_arg(1);
    if (tm_.is_term_ite(b->get_symbol())) {
        if (b->get_arg(0) == n) {
            return tm_.make_term_ite(c, a, b->get_arg(1));
        }
        if (b->get_arg(0) == c) {
            return tm_.make_term_ite(c, a, b->get_arg(2));
        }
    }
    return t;
}

// Pushes a binary atom into the ITE trees of its arguments when all their
// leaves are constants, so that the atom folds at the leaves.
const Term *TermIteEncoder::lift_ites_from_atom(const Term *t)
{
    if (t->get_arity() != 2) {
        return t;
    }
    if (!constant_leaves(t->get_arg(0)) || !constant_leaves(t->get_arg(1))) {
        return t;
    }
    struct ModeGuard {
        int &mode;
        int saved;
        ~ModeGuard() { mode = saved; }
    } guard{mode_, mode_};
    mode_ = 1;
    TermDagWalker walker(*this);
    walker.walk(t, false);
    return push_cache_[t];
}

// True when every leaf of the ITE tree of t (t itself when it is no ITE) is a
// numeral or a Boolean constant. Memoised by term id: the atoms of a formula
// share their ITE trees, and a walk per atom went through the shared parts
// once per atom (on a problem of bounded model checking a seventh of the run).
bool TermIteEncoder::constant_leaves(const Term *root)
{
    auto known = [this](const Term *t) -> uint8_t {
        return t->get_id() < leaf_shape_.size() ? leaf_shape_[t->get_id()] : 0;
    };
    auto settle = [this](const Term *t, bool constant) {
        if (t->get_id() >= leaf_shape_.size()) {
            leaf_shape_.resize(std::max<uint64_t>(2 * leaf_shape_.size(), t->get_id() + 1), 0);
        }
        leaf_shape_[t->get_id()] = constant ? 1 : 2;
    };
    std::vector<const Term *> stack{root};
    while (!stack.empty()) {
        const Term *u = stack.back();
        if (known(u) != 0) {
            stack.pop_back();
            continue;
        }
        if (!tm_.is_term_ite(u->get_symbol())) {
            const Symbol *s = u->get_symbol();
            settle(u, u->get_arity() == 0 && (s == tm_.get_true_symbol() || s == tm_.get_false_symbol() ||
                                             tm_.get_number(s, nullptr)));
            stack.pop_back();
            continue;
        }
        const Term *x = u->get_arg(1), *y = u->get_arg(2);
        const uint8_t kx = known(x), ky = known(y);
        if (kx == 2 || ky == 2 || (kx == 1 && ky == 1)) {
            settle(u, kx == 1 && ky == 1);
            stack.pop_back();
            continue;
        }
        if (kx == 0) stack.push_back(x);
        if (ky == 0) stack.push_back(y);
    }
    return known(root) == 1;
}

bool TermIteEncoder::is_pushable_atom(const Term *t) const
{
    return t->get_type() == tm_.get_bool_type() && !is_connective(t->get_symbol()) && t->get_arity() == 2 &&
           tm_.is_interpreted(t->get_symbol());
}

const Term *TermIteEncoder::push_atom(const Term *t)
{
    if (t->get_arity() != 2) {
        return t;
    }
    auto it = push_cache_.find(t);
    if (it != push_cache_.end() && it->second != nullptr) {
        return it->second;
    }
    return push_atom_into_ites(t, t->get_arg(0), t->get_arg(1));
}

// The atom over every pair of leaves, combined by the ITE conditions; an
// explicit stack of frames, memoised per (symbol, argument, argument).
const Term *TermIteEncoder::push_atom_into_ites(const Term *t, const Term *a0, const Term *b0)
{
    const Symbol *s = t->get_symbol();
    struct Frame {
        const Term *a, *b;
        int stage; // 0 start, 1 waiting for the then-part, 2 waiting for the else-part
        const Term *then_part;
    };
    std::vector<Frame> stack{Frame{a0, b0, 0, nullptr}};
    const Term *ret = nullptr;
    bool have_ret = false;
    auto finish = [&](const Term *r) {
        stack.pop_back();
        ret = r;
        have_ret = true;
    };
    while (!stack.empty()) {
        Frame &f = stack.back();
        // The ITE being split: the first argument's, else the second's.
        const bool split_a = tm_.is_term_ite(f.a->get_symbol());
        const Term *ite = split_a ? f.a : f.b;
        if (have_ret) {
            have_ret = false;
            if (f.stage == 1) {
                f.then_part = ret;
                f.stage = 2;
                const Term *e = ite->get_arg(2);
                const Frame next = split_a ? Frame{e, f.b, 0, nullptr} : Frame{f.a, e, 0, nullptr};
                stack.push_back(next);
            } else {
                const Term *r = make_bool_ite(ite->get_arg(0), f.then_part, ret);
                pushed_atoms_[AtomKey{s, f.a, f.b}] = r;
                finish(r);
            }
            continue;
        }
        auto memo = pushed_atoms_.find(AtomKey{s, f.a, f.b});
        if (memo != pushed_atoms_.end()) {
            finish(memo->second);
            continue;
        }
        check_termination();
        if (split_a || tm_.is_term_ite(f.b->get_symbol())) {
            f.stage = 1;
            const Term *th = ite->get_arg(1);
            const Frame next = split_a ? Frame{th, f.b, 0, nullptr} : Frame{f.a, th, 0, nullptr};
            stack.push_back(next);
            continue;
        }
        std::vector<const Term *> args{f.a, f.b};
        const Term *r = tm_.make_term(s, args);
        pushed_atoms_[AtomKey{s, f.a, f.b}] = r;
        finish(r);
    }
    return ret;
}

const Term *TermIteEncoder::make_bool_ite(const Term *c, const Term *x, const Term *y)
{
    const Symbol *not_symbol = tm_.get_not_symbol();
    if (x == y) {
        return x;
    }
    if (x == tm_.get_true_term() && y == tm_.get_false_term()) {
        return c;
    }
    if (x == tm_.get_false_term() && y == tm_.get_true_term()) {
        return tm_.make_not(c);
    }
    if (y->get_symbol() == not_symbol && y->get_arg(0) == x) {
        return tm_.make_iff(c, x);
    }
    if (x->get_symbol() == not_symbol && x->get_arg(0) == y) {
        return tm_.make_not(tm_.make_iff(c, y));
    }
    return tm_.make_or(tm_.make_and(c, x), tm_.make_and(tm_.make_not(c), y));
}

} // namespace drev
