#include "smt/terms/term_walker.h"

namespace drev {

void TermDagWalker::clear_marks()
{
    for (const Term *t : entered_) {
        clear_bit(*marks_, 2 * t->id);
        clear_bit(*marks_, 2 * t->id + 1);
    }
    entered_.clear();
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
