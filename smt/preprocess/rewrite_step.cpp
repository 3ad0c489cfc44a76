/*
 * Holds steps and backtrack marks in one vector and lets iteration see only the steps. The list
 * owns the clones made by add and releases them through their own destroy(), newest first after
 * undo() on a pop, or front to back without undo() when the whole list goes.
 */
#include "smt/preprocess/rewrite_step.h"

namespace drev {

RewriteStepList::iterator::iterator(const RewriteStepList *list, std::size_t index) : list_(list), index_(index)
{
    settle();
}

// Moves forward over marks and loads the step at the resting index.
void RewriteStepList::iterator::settle()
{
    const auto &e = list_->entries_;
    while (index_ < e.size() && e[index_] == nullptr) {
        ++index_;
    }
    // A list of marks alone settles at the vector's size, so begin() equals end() and
    // dereferencing there gives null.
    step_ = index_ < e.size() ? e[index_] : nullptr;
}

RewriteStepList::iterator &RewriteStepList::iterator::operator++()
{
    if (index_ < list_->entries_.size()) {
        ++index_;
    }
    settle();
    return *this;
}

RewriteStepList::iterator RewriteStepList::iterator::operator++(int)
{
    iterator before = *this;
    ++*this;
    return before;
}

RewriteStepList::~RewriteStepList() { destroy(); }

void RewriteStepList::add(const RewriteStep &step) { entries_.push_back(step.clone()); }

void RewriteStepList::push_mark() { entries_.push_back(nullptr); }

void RewriteStepList::pop_to_mark()
{
    while (!entries_.empty()) {
        RewriteStep *s = entries_.back();
        entries_.pop_back();
        if (s == nullptr) {
            return;
        }
        s->undo();
        s->destroy();
    }
}

void RewriteStepList::destroy()
{
    for (RewriteStep *s : entries_) {
        if (s != nullptr) {
            s->destroy();
        }
    }
    entries_.clear();
}

} // namespace drev
