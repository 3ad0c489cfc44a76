// What a theory solver was told and has not yet asserted, with the decision
// level each entry was assumed at. Neither the engine (which tells a literal
// once per level it keeps) nor another theory (which propagates an equality
// once) tells an entry again, so a backtrack keeps the entries of the levels
// it keeps, and an entry asserted above its own level is queued again when a
// backtrack undoes its assertion but keeps its level.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

namespace drev {

template <class T>
class AssumptionQueue {
public:
    void push(const T &item, uint32_t level) { queued_.push_back({item, level}); }
    bool empty() const { return queued_.empty(); }
    const T &front() const { return queued_.front().item; }
    uint32_t front_level() const { return queued_.front().level; }
    // Removes the front entry, asserted at level `now`.
    void pop_front(uint32_t now)
    {
        const Entry &e = queued_.front();
        if (e.level < now) late_.push_back({e.item, e.level, now});
        queued_.pop_front();
    }
    // calls f on each entry still queued, front first
    template <class F>
    void for_each_queued(F f) const
    {
        for (const Entry &e : queued_) f(e.item);
    }
    void backtrack(uint32_t level)
    {
        std::vector<Entry> again;
        while (!late_.empty() && late_.back().asserted_at > level) {
            const Late &a = late_.back();
            if (a.level <= level) again.push_back({a.item, a.level});
            late_.pop_back();
        }
        while (!queued_.empty() && queued_.back().level > level) queued_.pop_back();
        for (const Entry &e : again) queued_.push_front(e);
    }
    // Drops every entry, queued or asserted, whose item satisfies `gone`.
    template <class P>
    void forget(P gone)
    {
        std::erase_if(queued_, [&](const Entry &e) { return gone(e.item); });
        std::erase_if(late_, [&](const Late &a) { return gone(a.item); });
    }

private:
    struct Entry {
        T item;
        uint32_t level;
    };
    struct Late {
        T item;
        uint32_t level, asserted_at;
    };
    std::deque<Entry> queued_;
    // oldest first
    std::vector<Late> late_;
};

} // namespace drev
