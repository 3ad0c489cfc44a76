#include "smt/terms/term_walker.h"

namespace drev {

// The walk's own marks are cleared the same way as borrowed ones when a
// caller asks: by the list of what was marked.
void TermDagWalker::clear_marks()
{
    TermMarkTracker{true, marks_, &entered_}.reset();
}

void TermDagWalker::walk(const Term *t, bool clear_afterwards)
{
    TermBits &marks = *marks_;
    stack_.assign(1, t);
    while (!stack_.empty()) {
        const Term *u = stack_.back();
        uint64_t i = u->id;
        if (test_bit(marks, 2 * i)) {
            stack_.pop_back();
            continue;
        }
        if (test_bit(marks, 2 * i + 1)) {
            stack_.pop_back();
            visitor_.finish(u);
            set_bit(marks, 2 * i);
            continue;
        }
        bool skip = visitor_.enter(u);
        set_bit(marks, 2 * i + 1);
        entered_.push_back(u);
        bool pushed = false;
        if (!skip) {
            for (uint64_t k = 0; k < u->symbol->arity; ++k) {
                const Term *a = u->get_arg(k);
                if (!test_bit(marks, 2 * a->id)) {
                    stack_.push_back(a);
                    pushed = true;
                }
            }
        }
        if (!pushed) {
            stack_.pop_back();
            visitor_.finish(u);
            set_bit(marks, 2 * i);
        }
    }
    if (clear_afterwards) {
        clear_marks();
    }
}

} // namespace drev
