// A stack of terms that holds each term at most once: pushing a term that is
// already there changes nothing; once taken off, it can be pushed again.
#pragma once

#include <unordered_set>
#include <vector>

namespace drev {

class Term;

namespace la {

class UniqueStack {
public:
    void push(const Term *t)
    {
        if (members.insert(t).second) items.push_back(t);
    }
    bool empty() const { return items.empty(); }
    size_t size() const { return items.size(); }
    bool contains(const Term *t) const { return members.count(t) != 0; }
    // the terms, the first pushed first
    const std::vector<const Term *> &terms() const { return items; }
    // Takes the last term pushed off the stack (the stack is not empty).
    const Term *pop()
    {
        const Term *t = items.back();
        items.pop_back();
        members.erase(t);
        return t;
    }
    // Takes t off wherever it is (nothing when it is not there).
    void erase(const Term *t)
    {
        if (!members.erase(t)) return;
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            if (*it == t) {
                items.erase(std::next(it).base());
                break;
            }
        }
    }

private:
    std::vector<const Term *> items;
    std::unordered_set<const Term *> members;
};

} // namespace la
} // namespace drev
