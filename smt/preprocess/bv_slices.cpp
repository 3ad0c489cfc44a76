#include "smt/preprocess/bv_slices.h"

#include <algorithm>
#include <set>
#include <vector>

#include "smt/preprocess/dag_walk.h"
#include "smt/terms/term_manager.h"

namespace drev {

namespace {

// Bits lo..hi of a base term.
struct Piece {
    const Term *base;
    uint64_t hi, lo;
};

uint64_t width_of(const TermManager &tm, const Term *t)
{
    uint64_t w = 0;
    tm.is_bv_type(t->get_symbol()->get_result_type(), &w);
    return w;
}

bool is_slice_op(const TermManager &tm, const Term *t)
{
    return tm.is_bv_concat(t->get_symbol()) || tm.is_bv_extract(t->get_symbol());
}

// The pieces of t, least significant first. A chain of concatenations is
// followed with a stack of its own: a chain of a million pieces nests as
// deep.
void pieces_of(const TermManager &tm, const Term *t, std::vector<Piece> &out)
{
    std::vector<const Term *> todo{t};
    while (!todo.empty()) {
        const Term *u = todo.back();
        todo.pop_back();
        uint64_t msb = 0, lsb = 0;
        if (tm.is_bv_concat(u->get_symbol())) {
            // the low part, the second argument, comes first
            todo.push_back(u->get_arg(0));
            todo.push_back(u->get_arg(1));
        } else if (tm.is_bv_extract(u->get_symbol(), &msb, &lsb)) {
            std::vector<Piece> inner;
            pieces_of(tm, u->get_arg(0), inner);
            uint64_t offset = 0;
            for (const Piece &p : inner) {
                const uint64_t size = p.hi - p.lo + 1, begin = offset, end = offset + size;
                offset = end;
                if (end <= lsb || begin > msb) continue;
                const uint64_t from = std::max(begin, lsb), to = std::min(end - 1, msb);
                out.push_back({p.base, p.lo + (to - begin), p.lo + (from - begin)});
            }
        } else {
            out.push_back({u, width_of(tm, u) - 1, 0});
        }
    }
}

// Word offsets where the pieces end, and the cuts of their bases inside them.
void add_cuts(const std::vector<Piece> &pieces, const HashMap<const Term *, std::set<uint64_t>> &cuts,
              std::set<uint64_t> &out)
{
    uint64_t offset = 0;
    for (const Piece &p : pieces) {
        auto c = cuts.find(p.base);
        if (c != cuts.end()) {
            for (auto it = c->second.upper_bound(p.lo); it != c->second.end() && *it <= p.hi; ++it)
                out.insert(offset + (*it - p.lo));
        }
        offset += p.hi - p.lo + 1;
        out.insert(offset);
    }
}

// A place in a list of pieces: the piece and the word offset it starts at.
struct Cursor {
    size_t index = 0;
    uint64_t offset = 0;
};

// Bits from..to (word offsets) of the word the pieces make, which lie in one
// piece, searched from the cursor on: the slices of one equality are asked
// for in increasing order, so that they cost one pass over its pieces
// (searching from the first piece for each made an equality of two chains of
// n pieces cost n^2: 100,000 copies of a byte on each side took 11 s).
const Term *slice(TermManager &tm, const std::vector<Piece> &pieces, Cursor &at, uint64_t from, uint64_t to)
{
    for (; at.index < pieces.size(); ++at.index) {
        const Piece &p = pieces[at.index];
        const uint64_t size = p.hi - p.lo + 1;
        if (from < at.offset + size) {
            const uint64_t lo = p.lo + (from - at.offset), hi = p.lo + (to - at.offset);
            if (lo == 0 && hi + 1 == width_of(tm, p.base)) return p.base;
            return tm.make_bv_extract(hi, lo, p.base);
        }
        at.offset += size;
    }
    return nullptr;
}

} // namespace

const Term *slice_bv_equalities(TermManager &tm, const Term *formula, TerminationTest *termination)
{
    // the bits at which the formula extracts from each term: a slice lo..hi
    // cuts before lo and after hi
    HashMap<const Term *, std::set<uint64_t>> cuts;
    bool candidates = false;
    walk_shared(
        tm, formula, [](const Term *) { return false; },
        [&](const Term *t) {
            uint64_t msb = 0, lsb = 0;
            if (tm.is_bv_extract(t->get_symbol(), &msb, &lsb)) {
                std::set<uint64_t> &c = cuts[t->get_arg(0)];
                if (lsb > 0) c.insert(lsb);
                if (msb + 1 < width_of(tm, t->get_arg(0))) c.insert(msb + 1);
            } else if (tm.is_equality(t->get_symbol()) && t->get_arity() == 2 &&
                       (is_slice_op(tm, t->get_arg(0)) || is_slice_op(tm, t->get_arg(1)))) {
                candidates = true;
            }
        });
    if (!candidates) return formula;
    TermMap cache;
    std::vector<Piece> left, right;
    std::set<uint64_t> at;
    return map_post_order(
        formula, cache, [](const Term *) -> const Term * { return nullptr; },
        [&](const Term *t, std::vector<const Term *> &args) -> const Term * {
            const Term *r = rebuild_with(tm, t, args);
            if (!tm.is_equality(r->get_symbol()) || r->get_arity() != 2) return r;
            const Term *a = r->get_arg(0), *b = r->get_arg(1);
            if (!(is_slice_op(tm, a) || is_slice_op(tm, b)) || width_of(tm, a) == 0) return r;
            left.clear();
            right.clear();
            at.clear();
            pieces_of(tm, a, left);
            pieces_of(tm, b, right);
            add_cuts(left, cuts, at);
            add_cuts(right, cuts, at);
            if (at.size() < 2) return r;
            const Term *conjunction = nullptr;
            uint64_t from = 0;
            Cursor in_left, in_right;
            for (uint64_t end : at) {
                const Term *x = slice(tm, left, in_left, from, end - 1), *y = slice(tm, right, in_right, from, end - 1);
                if (!x || !y) return r;
                const Term *e = tm.make_equal(x, y);
                conjunction = conjunction ? tm.make_and(conjunction, e) : e;
                from = end;
            }
            return conjunction;
        },
        termination);
}

} // namespace drev
