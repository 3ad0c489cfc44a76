/*
 * Builds, shrinks and prints clause records, which are packed blocks of arena words. Everything
 * after the literals sits at an offset computed from the literal count, so the count must be right
 * before any trailing word is accessed.
 */
#include "smt/dpll/clause.h"

#include <new>
#include <ostream>
#include <sstream>

namespace drev {

Clause *Clause::create(bool extended, uint64_t id, const dpll::Lit *lits, size_t n, bool learnt,
                       bool theory)
{
    // The count has only 24 bits of the header, below the LBD.
    if (n > max_size) {
        std::ostringstream s;
        s << "max clause size exceeded (size: " << n << ", max: " << max_size << ")";
        throw Exception(s.str());
    }
    // Three literals take 8 words, or 10 when extended.
    size_t words = n + 5 + (extended ? 2 : 0);
    Clause *c = reinterpret_cast<Clause *>(dpll::ClauseArena::allocate(words));
    uint32_t *w = c->w_;
    w[0] = uint32_t(n);
    if (n) std::memcpy(w + 1, lits, n * sizeof(dpll::Lit));
    uint64_t idw = (id << 1) | (extended ? 1 : 0);
    w[n + 1] = uint32_t(idw);
    w[n + 2] = uint32_t(idw >> 32);
    w[n + 3] = 1u | (learnt ? (1u << 30) : 0) | (theory ? (1u << 31) : 0);
    w[n + 4] = 0;
    // Learnt clauses keep the zero word, which reads as activity 0.0. The abstraction needs the
    // header and literals already written.
    if (!learnt) c->compute_abstraction();
    if (extended) {
        w[n + 5] = 0;
        w[n + 6] = uint32_t(-1);
    }
    return c;
}

void Clause::remove_lit_at(uint32_t i)
{
    // Read before the header changes, because the old count locates the trailing words. With n =
    // 3, i = 1 and no extension, words 3 to 7 move down to 2 to 6 and word 7 is given back.
    uint32_t n = size();
    uint32_t *w = w_;
    // literal i lives at word i + 1; shift literals and the trailing words down
    uint32_t tail = 4 + (extended() ? 2 : 0);
    for (uint32_t k = i + 1; k < n + tail; ++k) w[k] = w[k + 1];
    w[0] = (w[0] & 0xFF000000u) | (n - 1);
    // the last word is no longer part of the record
    dpll::ClauseArena::release(w + n + tail, 1);
}

namespace dpll {

std::ostream &write_lit(std::ostream &os, Lit p)
{
    // Variables print from 0, so code 7 gives "~3".
    if (sign(p)) os << "~";
    return os << var(p);
}

std::ostream &write_lits(std::ostream &os, const Lit *lits, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (i) os << ' ';
        write_lit(os, lits[i]);
    }
    return os;
}

} // namespace dpll

std::ostream &operator<<(std::ostream &os, const Clause &c)
{
    os << "C" << c.id();
    if (c.learnt()) os << "L";
    if (c.theory()) os << "T";
    os << "(";
    dpll::write_lits(os, c.lits(), c.size());
    os << " S:";
    // Plain records have no preprocessor words to read, so fixed defaults are printed.
    if (!c.extended()) {
        os << "A L:" << -1;
    } else {
        static const char states[] = "ANILD";
        uint32_t s = c.pp_state();
        if (s < 5) os << states[s];
        os << " L:" << c.guard_var();
    }
    os << " lrnt:" << (c.learnt() ? 1 : 0) << ")";
    return os;
}

} // namespace drev
