// Hash-consed terms and the term table that owns them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "smt/terms/symbol.h"
#include "smt/utils/hash_table.h"
#include "smt/utils/memory.h"

namespace drev {

// A term applies a symbol to `symbol->arity` arguments, stored inline right
// after the two fixed words. Terms are unique per symbol and argument list
// within one table, so they are compared by pointer or id.
class Term {
public:
    Term(const Term &) = delete;
    Term &operator=(const Term &) = delete;

    uint64_t get_id() const { return id; }
    const Symbol *get_symbol() const { return symbol; }
    uint64_t get_arity() const { return symbol->arity; }
    const Term *get_arg(uint64_t i) const { return args()[i]; }
    const Term *const *args() const { return reinterpret_cast<const Term *const *>(this + 1); }
    const Term *const *args_begin() const { return args(); }
    const Term *const *args_end() const { return args() + symbol->arity; }
    const Type *get_type() const { return symbol->get_result_type(); }

    // The id must stay the first field: hash tables keyed by id read it.
    uint64_t id;
    const Symbol *symbol;

private:
    friend class TermTable;
    Term() = default;
    const Term **mutable_args() { return reinterpret_cast<const Term **>(this + 1); }
};

static_assert(sizeof(Term) == 16, "arguments follow the two fixed words");

using TermSet = HashSet<const Term *>;
using TermMap = HashMap<const Term *, const Term *>;

// Growable bit vector indexed by term id (marks, keep sets).
using TermBits = std::vector<bool>;

inline bool test_bit(const TermBits &bits, uint64_t i) { return i < bits.size() && bits[i]; }
// Sets bit i, growing the vector to the larger of twice its size and i + 2.
void set_bit(TermBits &bits, uint64_t i);
inline void clear_bit(TermBits &bits, uint64_t i)
{
    if (i < bits.size()) {
        bits[i] = false;
    }
}

class TermTable {
public:
    struct TermHash {
        uint64_t operator()(const Term *t) const;
    };
    struct TermEqual {
        bool operator()(const Term *a, const Term *b) const;
    };
    using TermStore = HashSet<const Term *, TermHash, TermEqual>;

    TermTable();
    ~TermTable();
    TermTable(const TermTable &) = delete;
    TermTable &operator=(const TermTable &) = delete;

    // The unique term of `s` over the `s->arity` arguments at `args` (null
    // for a constant), created when absent.
    const Term *find_or_create(const Symbol *s, const Term *const *args);
    // The unique term of `s` over `args` when it exists, else null; creates
    // nothing.
    const Term *find(const Symbol *s, const Term *const *args);
    // Removes every term whose bit is not set; ids continue after the largest
    // surviving one. Answers the number of terms removed.
    uint64_t collect_garbage(const TermBits &keep);

    uint64_t size() const { return terms_.size(); }
    uint64_t next_id() const { return next_id_; }
    TermStore::const_iterator begin() const { return terms_.begin(); }
    TermStore::const_iterator end() const { return terms_.end(); }

private:
    Term *allocate(uint64_t arity);
    // A term of `s` over `args` that is in no table yet, id 0.
    Term *candidate(const Symbol *s, const Term *const *args);
    void release(Term *t);

    NodePool pools_[4];
    TermStore terms_;
    uint64_t next_id_ = 1;
};

// "(name _ _)": the symbol's name and one " _" per argument; a constant's name alone.
std::string term_head_to_string(const Term *t);
// The full text, every argument written out; built without recursion.
std::string term_to_string(const Term *t);

} // namespace drev
