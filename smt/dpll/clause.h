// Literals, truth values and the reference-counted clause record of the DPLL
// engine.
#pragma once

#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <vector>

#include "smt/dpll/clause_arena.h"
#include "smt/dpll/foundation.h"

namespace drev {
namespace dpll {

using Lit = int32_t;
using lbool = uint8_t;

constexpr Lit lit_Undef = -2;
constexpr Lit lit_Error = -1;
constexpr lbool l_True = 0;
constexpr lbool l_False = 1;
constexpr lbool l_Undef = 2;

inline int var(Lit p) { return p >> 1; }
inline bool sign(Lit p) { return p & 1; }
inline Lit mk_lit(int v, bool neg = false) { return 2 * v + (neg ? 1 : 0); }
inline Lit neg(Lit p) { return p ^ 1; }
inline bool is_undef(lbool b) { return b & 2; }
// +v / -v (v from 1) to a literal code.
inline Lit from_dimacs(int l) { return 2 * (l < 0 ? -l : l) + (l < 0 ? 1 : 0) - 2; }
inline int to_dimacs(Lit p) { return sign(p) ? -(var(p) + 1) : var(p) + 1; }

} // namespace dpll

// The clause record: one block of 32-bit words in the clause arena.
//   0          header: literal count (bits 0-23), LBD (bits 24-31)
//   1 .. n     literals
//   n+1, n+2   64-bit word 2 x id + extended (low word first)
//   n+3        reference count (bits 0-29), learnt (30), theory (31)
//   n+4        abstraction (problem clause) or activity (float, learnt)
//   n+5, n+6   extended records only: preprocessor state, guard variable
class Clause {
public:
    static constexpr uint32_t max_size = 16777215;

    static Clause *create(bool extended, uint64_t id, const dpll::Lit *lits, size_t n,
                          bool learnt, bool theory);
    static Clause *create(bool extended, uint64_t id, const std::vector<dpll::Lit> &lits,
                          bool learnt, bool theory)
    {
        return create(extended, id, lits.data(), lits.size(), learnt, theory);
    }

    uint32_t size() const { return w_[0] & 0xFFFFFFu; }
    unsigned lbd() const { return w_[0] >> 24; }
    void set_lbd(unsigned b) { w_[0] = (w_[0] & 0xFFFFFFu) | ((b > 255 ? 255u : b) << 24); }

    dpll::Lit &operator[](size_t i) { return reinterpret_cast<dpll::Lit *>(w_ + 1)[i]; }
    dpll::Lit operator[](size_t i) const { return reinterpret_cast<const dpll::Lit *>(w_ + 1)[i]; }
    dpll::Lit *lits() { return reinterpret_cast<dpll::Lit *>(w_ + 1); }
    const dpll::Lit *lits() const { return reinterpret_cast<const dpll::Lit *>(w_ + 1); }

    uint64_t id_word() const
    {
        uint32_t n = size();
        return uint64_t(w_[n + 1]) | (uint64_t(w_[n + 2]) << 32);
    }
    // -1 (all ones) for the placeholder clause
    int64_t id() const { return int64_t(id_word()) >> 1; }
    bool extended() const { return id_word() & 1; }

    uint32_t &flags() { return w_[size() + 3]; }
    uint32_t flags() const { return w_[size() + 3]; }
    uint32_t refcount() const { return flags() & 0x3FFFFFFFu; }
    bool learnt() const { return flags() & (1u << 30); }
    bool theory() const { return flags() & (1u << 31); }
    void set_theory(bool t) { flags() = t ? (flags() | (1u << 31)) : (flags() & ~(1u << 31)); }
    void retain() { ++flags(); }
    // Gives up one reference; frees the record at zero.
    static void release(Clause *c)
    {
        if (!c) return;
        uint32_t &f = c->flags();
        if ((f & 0x3FFFFFFFu) <= 1) {
            dpll::ClauseArena::release(c->w_, c->words());
        } else {
            --f;
        }
    }

    uint32_t &abstraction() { return w_[size() + 4]; }
    float activity() const
    {
        float f;
        std::memcpy(&f, &w_[size() + 4], sizeof f);
        return f;
    }
    void set_activity(float a) { std::memcpy(&w_[size() + 4], &a, sizeof a); }
    void compute_abstraction()
    {
        uint32_t a = 0;
        for (uint32_t i = 0; i < size(); ++i) a |= 1u << (dpll::var((*this)[i]) & 31);
        abstraction() = a;
    }

    // preprocessor words (extended records only)
    uint32_t pp_state() const { return w_[size() + 5] & 0x3FFFFFFFu; }
    void set_pp_state(uint32_t s) { w_[size() + 5] = (w_[size() + 5] & 0xC0000000u) | s; }
    bool queued() const { return w_[size() + 5] & 0x80000000u; }
    void set_queued(bool q)
    {
        w_[size() + 5] = q ? (w_[size() + 5] | 0x80000000u) : (w_[size() + 5] & 0x7FFFFFFFu);
    }
    int guard_var() const { return extended() ? int32_t(w_[size() + 6]) : -1; }
    void set_guard_var(int v) { w_[size() + 6] = uint32_t(v); }

    // Removes the literal at position i, moving the trailing words down.
    void remove_lit_at(uint32_t i);

    uint32_t words() const { return size() + 5 + (extended() ? 2 : 0); }

private:
    Clause() = default;
    uint32_t w_[1];
};

std::ostream &operator<<(std::ostream &os, const Clause &c);

namespace dpll {
// "~" before the variable of a negated literal.
std::ostream &write_lit(std::ostream &os, Lit p);
// literals separated by one blank
std::ostream &write_lits(std::ostream &os, const Lit *lits, size_t n);
inline std::ostream &write_lits(std::ostream &os, const std::vector<Lit> &v)
{
    return write_lits(os, v.data(), v.size());
}
} // namespace dpll

} // namespace drev
