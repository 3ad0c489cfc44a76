/*
 * Interns terms so that structurally equal applications share one node, and prints them. A lookup
 * builds a full candidate node, hashes it by symbol id and argument ids, and then either keeps it
 * or gives it back to its allocator. Arguments are compared by id, so they must already be
 * interned in the same table. Ids grow with creation, which puts each term above its arguments;
 * garbage collection relies on that order and afterwards lowers the next id.
 */
#include "smt/terms/term.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

namespace drev {

void set_bit(TermBits &bits, uint64_t i)
{
    // Growing to at least i + 2 also covers the bit after i, so marking bit 2·id leaves room for
    // 2·id+1; on an empty vector i = 6 gives size 8.
    if (i >= bits.size()) {
        bits.resize(std::max<uint64_t>(2 * bits.size(), i + 2), false);
    }
    bits[i] = true;
}

uint64_t TermTable::TermHash::operator()(const Term *t) const
{
    uint64_t h = t->symbol->id;
    const Term *const *a = t->args();
    for (uint64_t i = 0, n = t->symbol->arity; i < n; ++i) {
        h ^= (h << 6) + (h >> 2) + a[i]->id;
    }
    return h;
}

bool TermTable::TermEqual::operator()(const Term *a, const Term *b) const
{
    if (a->symbol != b->symbol) {
        return false;
    }
    const Term *const *x = a->args();
    const Term *const *y = b->args();
    for (uint64_t i = 0, n = a->symbol->arity; i < n; ++i) {
        if (x[i]->id != y[i]->id) {
            return false;
        }
    }
    return true;
}

TermTable::TermTable()
    : pools_{NodePool(sizeof(Term), 1024, 1.0f, 0), NodePool(sizeof(Term) + 8, 1024, 1.0f, 0),
             NodePool(sizeof(Term) + 16, 1024, 1.0f, 0), NodePool(sizeof(Term) + 24, 1024, 1.0f, 0)}
{
}

TermTable::~TermTable()
{
    // Pool chunks go with the pools; only large terms are freed one by one.
    for (const Term *t : terms_) {
        if (t->symbol->arity > 3) {
            std::free(const_cast<Term *>(t));
        }
    }
    terms_.clear();
}

Term *TermTable::allocate(uint64_t arity)
{
    // Arities 0 to 3 use the pool of that index; larger nodes are malloced with 8 bytes per
    // argument behind the Term. `release` must make the same split.
    void *mem = arity <= 3 ? pools_[arity].allocate() : checked_malloc(sizeof(Term) + 8 * arity);
    return ::new (mem) Term();
}

void TermTable::release(Term *t)
{
    uint64_t arity = t->symbol->arity;
    if (arity <= 3) {
        pools_[arity].deallocate(t);
    } else {
        std::free(t);
    }
}

Term *TermTable::candidate(const Symbol *s, const Term *const *args)
{
    Term *cand = allocate(s->arity);
    cand->id = 0;
    cand->symbol = s;
    const Term **dst = cand->mutable_args();
    for (uint64_t i = 0; i < s->arity; ++i) {
        dst[i] = args[i];
    }
    return cand;
}

const Term *TermTable::find_or_create(const Symbol *s, const Term *const *args)
{
    Term *cand = candidate(s, args);
    std::pair<TermStore::iterator, bool> r;
    try {
        r = terms_.insert(cand);
    } catch (...) {
        release(cand);
        throw;
    }
    if (!r.second) {
        release(cand);
        return *r.first;
    }
    // The id can be set after insertion because the hash leaves out a term's own id; duplicates
    // use up no id.
    cand->id = next_id_++;
    return cand;
}

const Term *TermTable::find(const Symbol *s, const Term *const *args)
{
    // a probe from the pool: the table hashes and compares whole terms
    Term *probe = candidate(s, args);
    auto it = terms_.find(probe);
    const Term *found = it == terms_.end() ? nullptr : *it;
    release(probe);
    return found;
}

// `keep` is indexed by plain id and must contain the arguments of every kept term, since nothing
// here follows them. Ids above the largest survivor are issued again, so side tables keyed by id
// go stale.
uint64_t TermTable::collect_garbage(const TermBits &keep)
{
    std::vector<const Term *> dead;
    uint64_t largest = 0;
    for (const Term *t : terms_) {
        if (test_bit(keep, t->id)) {
            largest = std::max(largest, t->id);
        } else {
            dead.push_back(t);
        }
    }
    // Parents have larger ids than their arguments: freeing in decreasing id
    // order keeps every argument alive while its parents are hashed.
    std::sort(dead.begin(), dead.end(), [](const Term *a, const Term *b) { return a->id > b->id; });
    for (const Term *t : dead) {
        terms_.erase(t);
        release(const_cast<Term *>(t));
    }
    next_id_ = largest + 1;
    return dead.size();
}

std::string term_head_to_string(const Term *t)
{
    uint64_t n = t->symbol->arity;
    if (n == 0) {
        return t->symbol->name;
    }
    std::string s = "(";
    s += t->symbol->name;
    for (uint64_t i = 0; i < n; ++i) {
        s += " _";
    }
    s += ")";
    return s;
}

std::string term_to_string(const Term *t)
{
    std::string out;
    // Each frame is a term whose opening has been written and the index of
    // its next argument.
    std::vector<std::pair<const Term *, uint64_t>> stack;
    auto open = [&](const Term *u) {
        if (u->symbol->arity == 0) {
            out += u->symbol->name;
            return;
        }
        out += '(';
        out += u->symbol->name;
        stack.emplace_back(u, 0);
    };
    open(t);
    while (!stack.empty()) {
        auto &[u, next] = stack.back();
        if (next == u->symbol->arity) {
            out += ')';
            stack.pop_back();
            continue;
        }
        // `next` is advanced before `open`, whose push may reallocate the stack and invalidate
        // both references.
        const Term *arg = u->get_arg(next++);
        out += ' ';
        open(arg);
    }
    return out;
}

} // namespace drev
