// What both word clausifiers keep of the terms they have bit-blasted: the bit
// vectors (from a pool of recycled vectors), the cache from term to bits, and
// the trail of terms in the order they got bits, which retract unwinds.
// Also the table of per-symbol handlers, indexed by symbol tag.
//
// The trail is a sequence of spans, one per root given bits by a walk: the
// root, then the subterms that got bits with it. A later span may use the
// bits of any earlier one, so a span can only be taken back once it and
// every span after it are retracted; until then its bits stay (keeping bits
// costs memory only, while dropping bits an atom's clauses stand on would let
// the term get fresh, unconnected bits the next time).
#pragma once

#include <memory>
#include <vector>

#include "smt/terms/symbol.h"
#include "smt/terms/term.h"
#include "smt/utils/hash_table.h"

namespace drev::bv {

template <class Bit>
class BitStore {
public:
    using Bits = std::vector<Bit>;

    Bits *new_bits(std::size_t width)
    {
        if (free_.empty()) {
            constexpr std::size_t chunk = 1024;
            chunks_.emplace_back(new Bits[chunk]);
            for (std::size_t i = chunk; i-- > 0;) {
                free_.push_back(&chunks_.back()[i]);
            }
        }
        Bits *v = free_.back();
        free_.pop_back();
        v->assign(width, Bit{});
        return v;
    }

    // Gives a vector back; its element storage is released.
    void recycle(Bits *bits)
    {
        Bits().swap(*bits);
        free_.push_back(bits);
    }

    void store(const Term *t, Bits *bits)
    {
        cache_[t] = bits;
        trail_.push_back(t);
    }

    const Bits *find(const Term *t) const
    {
        auto it = cache_.find(t);
        return it == cache_.end() ? nullptr : it->second;
    }

    std::size_t trail_size() const { return trail_.size(); }

    // Gives bits to root and to every subterm that needs them, post-order
    // with an explicit stack: a term whose symbol has a handler waits until
    // its arguments have bits; any other term is dispatched at once (its
    // arguments are not walked: it gets bits of its own). The root is listed
    // on the trail before its new subterms, so retracting it undoes them.
    template <class HasHandler, class Dispatch, class Trace>
    void walk(const Term *root, HasHandler has_handler, Dispatch dispatch, Trace trace)
    {
        std::size_t mark = trail_.size();
        if (!find(root)) {
            root_index_[root] = roots_.size();
            roots_.push_back({root, trail_.size(), false});
            trail_.push_back(root);
            mark = trail_.size();
        } else if (retracted_roots_ > 0) {
            // a retracted root whose bits are still kept is in use again
            auto it = root_index_.find(root);
            if (it != root_index_.end() && roots_[it->second].retracted) {
                roots_[it->second].retracted = false;
                --retracted_roots_;
            }
        }
        std::vector<const Term *> stack{root};
        while (!stack.empty()) {
            const Term *t = stack.back();
            const bool done = find(t) != nullptr;
            trace(t, done);
            if (done) {
                stack.pop_back();
                continue;
            }
            if (has_handler(t) && t->get_arity() > 0) {
                bool pushed = false;
                for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
                    if (!find(t->get_arg(i))) {
                        stack.push_back(t->get_arg(i));
                        pushed = true;
                    }
                }
                if (pushed) {
                    continue;
                }
            }
            stack.pop_back();
            dispatch(t);
        }
        if (trail_.size() > mark) {
            // The root's handler listed it again last; the marker keeps it.
            trail_.pop_back();
        }
    }

    // Takes back the span of the root t once no later span is left (all
    // spans for a null t). A term that got its bits inside another root's
    // span is not a root: its bits belong to that root and stay.
    void retract(const Term *t)
    {
        if (!t) {
            retract_to(0);
            return;
        }
        auto it = root_index_.find(t);
        if (it == root_index_.end() || roots_[it->second].retracted) {
            return;
        }
        roots_[it->second].retracted = true;
        ++retracted_roots_;
        while (!roots_.empty() && roots_.back().retracted) {
            retract_to(roots_.back().pos);
        }
    }

    // Drops the bits of the terms that came after the first `size` of the
    // trail, and the spans that began there.
    void retract_to(std::size_t size)
    {
        while (trail_.size() > size) {
            drop_last();
        }
        while (!roots_.empty() && roots_.back().pos >= size) {
            const Root &r = roots_.back();
            if (r.retracted) {
                --retracted_roots_;
            }
            auto it = root_index_.find(r.term);
            if (it != root_index_.end() && it->second == roots_.size() - 1) {
                root_index_.erase(it);
            }
            roots_.pop_back();
        }
    }

private:
    const Term *drop_last()
    {
        const Term *u = trail_.back();
        trail_.pop_back();
        auto it = cache_.find(u);
        if (it != cache_.end()) {
            recycle(it->second);
            cache_.erase(u);
        }
        return u;
    }

    // where a root's span begins on the trail
    struct Root {
        const Term *term;
        std::size_t pos;
        bool retracted;
    };

    HashMap<const Term *, Bits *> cache_;
    std::vector<const Term *> trail_;
    std::vector<Root> roots_;
    // the newest span of each root
    HashMap<const Term *, std::size_t> root_index_;
    std::size_t retracted_roots_ = 0;
    std::vector<std::unique_ptr<Bits[]>> chunks_;
    std::vector<Bits *> free_;
};

template <class Fn>
class HookTable {
public:
    void set(SymbolTag tag, Fn fn)
    {
        const auto i = static_cast<std::size_t>(tag);
        if (hooks_.size() <= i) {
            hooks_.resize(i + 1, nullptr);
        }
        hooks_[i] = fn;
    }
    Fn get(SymbolTag tag) const
    {
        const auto i = static_cast<std::size_t>(tag);
        return i < hooks_.size() ? hooks_[i] : nullptr;
    }

private:
    std::vector<Fn> hooks_;
};

} // namespace drev::bv
