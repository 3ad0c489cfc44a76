// The iterative depth-first walk of the array solver: an explicit stack and
// two mark bits per term id (2*id done, 2*id+1 in progress). The pre-visit
// answers 0 (stop the whole walk), 1 (do not walk the arguments) or 2 (walk
// them, last argument first); the post-visit answers 0 to stop. Every term
// is visited once per walk, arguments before the term that holds them, and
// the marks the walk set are cleared when it ends.
#pragma once

#include <cstdint>
#include <vector>

#include "smt/terms/term.h"
#include "smt/utils/scratch_lease.h"

namespace drev::arr {

template <class Pre, class Post>
void term_walk(const Term *root, TermBits &marks, Pre pre, Post post)
{
    // The stacks keep their room between the walks of a thread: a walk is
    // made for every atom told and removed, and two fresh vectors each time
    // were most of the cost of the small ones.
    static thread_local std::vector<const Term *> kept_stack;
    static thread_local std::vector<uint64_t> kept_touched;
    ScratchLease stack_lease(kept_stack), touched_lease(kept_touched);
    std::vector<const Term *> &stack = *stack_lease;
    std::vector<uint64_t> &touched = *touched_lease;
    stack.push_back(root);
    auto finish = [&]() {
        for (uint64_t id : touched) {
            clear_bit(marks, 2 * id);
            clear_bit(marks, 2 * id + 1);
        }
    };
    while (!stack.empty()) {
        const Term *t = stack.back();
        uint64_t id = t->get_id();
        if (test_bit(marks, 2 * id)) {
            stack.pop_back();
            continue;
        }
        bool post_now = false;
        if (test_bit(marks, 2 * id + 1)) {
            post_now = true;
        } else {
            int a = pre(t);
            if (a == 0) break;
            set_bit(marks, 2 * id + 1);
            touched.push_back(id);
            if (a == 1) {
                post_now = true;
            } else {
                bool pushed = false;
                for (uint64_t k = 0; k < t->get_arity(); ++k) {
                    const Term *c = t->get_arg(k);
                    if (!test_bit(marks, 2 * c->get_id())) {
                        stack.push_back(c);
                        pushed = true;
                    }
                }
                post_now = !pushed;
            }
        }
        if (post_now) {
            if (stack.back() == t) stack.pop_back();
            int r = post(t);
            set_bit(marks, 2 * id);
            if (r == 0) break;
        }
    }
    finish();
}

} // namespace drev::arr
