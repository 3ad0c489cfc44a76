/*
 * Copies graph formulas to a time step and maps such copies back. at_time walks a formula
 * bottom-up, takes leaf copies from var_at_time and rebuilds the AND nodes over them; untime does
 * the reverse with untime_leaf. cache_ (per node and step) and origin_ (per copy) memoize results
 * for the unnegated node, so a negation on the argument is put back at the end.
 */
#include "ic3engines/unroller.h"

#include "ic3engines/model_manager.h"

namespace drev::ic3 {

AigLiteral Unroller::cached(const AigNode *n, std::int32_t step) const
{
    auto it = cache_.find(n);
    // Literal 0 means "no copy yet", whether the step is past the vector's end or in a gap inside
    // it.
    if (it == cache_.end() || static_cast<size_t>(step) >= it->second.size()) return 0;
    return it->second[step];
}

void Unroller::store(const AigNode *n, std::int32_t step, AigLiteral copy)
{
    std::vector<AigLiteral> &v = cache_[n];
    // A first store at step 3 grows the vector to 4 slots; slots 0 to 2 hold 0, which cached()
    // reads as missing.
    if (v.size() <= static_cast<size_t>(step)) v.resize(step + 1, 0);
    v[step] = copy;
}

AigLiteral Unroller::var_at_time(const AigNode *leaf, std::int32_t step)
{
    // The constant node is its own copy at every step.
    if (leaf == aig_node(model_->aig().true_literal())) return aig_literal(leaf);
    AigLiteral v = aig_literal(leaf);
    // Filing the copy under the current-state variable lets x' at step 2 and x at step 3 share one
    // input.
    if (model_->is_next_var(v)) {
        v = model_->get_cur(v);
        ++step;
    }
    const AigNode *n = aig_node(v);
    if (AigLiteral c = cached(n, step)) return c;
    AigLiteral copy = model_->aig().make_input(model_->take_input_id());
    // A copy first reached through x' still maps back to x, not to x'.
    origin_[aig_node(copy)] = v;
    store(n, step, copy);
    return copy;
}

// Post-order with an explicit stack: transition relations nest deep.
AigLiteral Unroller::at_time(AigLiteral l, std::int32_t step)
{
    const AigNode *root = aig_node(l);
    if (!cached(root, step)) {
        // untime uses the same stack_, so an override of var_at_time must not call either method
        // on this object.
        stack_.assign(1, root);
        while (!stack_.empty()) {
            const AigNode *d = stack_.back();
            // A node with two parents can be pushed twice; the later visit ends here.
            if (cached(d, step)) {
                stack_.pop_back();
            } else if (d->is_leaf()) {
                stack_.pop_back();
                store(d, step, var_at_time(d, step));
            } else {
                AigLiteral ca = cached(aig_node(d->child0), step), cb = cached(aig_node(d->child1), step);
                if (ca && cb) {
                    stack_.pop_back();
                    store(d, step,
                          model_->aig().make_and(aig_is_negated(d->child0) ? aig_not(ca) : ca,
                                                 aig_is_negated(d->child1) ? aig_not(cb) : cb));
                } else {
                    if (!cb) stack_.push_back(aig_node(d->child1));
                    if (!ca) stack_.push_back(aig_node(d->child0));
                }
            }
        }
    }
    AigLiteral r = cached(root, step);
    return aig_is_negated(l) ? aig_not(r) : r;
}

AigLiteral Unroller::untime(AigLiteral l)
{
    auto done = [this](const AigNode *n) {
        auto it = origin_.find(n);
        return it == origin_.end() ? AigLiteral(0) : it->second;
    };
    const AigNode *root = aig_node(l);
    if (!done(root)) {
        stack_.assign(1, root);
        while (!stack_.empty()) {
            const AigNode *d = stack_.back();
            if (done(d)) {
                stack_.pop_back();
            } else if (d->is_leaf()) {
                stack_.pop_back();
                // A leaf without a recorded origin is stored too, by default as its own origin, so
                // the walk can finish.
                origin_[d] = untime_leaf(d);
            } else {
                AigLiteral ca = done(aig_node(d->child0)), cb = done(aig_node(d->child1));
                if (ca && cb) {
                    stack_.pop_back();
                    origin_[d] = model_->aig().make_and(aig_is_negated(d->child0) ? aig_not(ca) : ca,
                                                       aig_is_negated(d->child1) ? aig_not(cb) : cb);
                } else {
                    if (!cb) stack_.push_back(aig_node(d->child1));
                    if (!ca) stack_.push_back(aig_node(d->child0));
                }
            }
        }
    }
    AigLiteral r = done(root);
    return aig_is_negated(l) ? aig_not(r) : r;
}

} // namespace drev::ic3
