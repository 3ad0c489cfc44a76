// Equality of two index terms decided from their structure alone: two
// numerals are equal exactly when their values are, and x + c1 against
// x + c2 (the same base, constant offsets) exactly when the offsets are
// (modulo 2^w over bit-vectors of width w, where addition is a bijection).
// Reads over stores at such indices resolve without a case split: the
// memory of a program that addresses bytes as a base plus constants, or at
// pinned addresses, reads through every store it can tell apart.
#pragma once

#include <cstdint>

#include "smt/terms/term_manager.h"
#include "smt/utils/number.h"

namespace drev {

// t as base + offset: the base (null for a numeral) and the constant. Over
// bit-vectors nested additions of a numeral are followed (up to a bound of
// levels, so a long chain costs a bounded walk); over Int and Real the
// canonical linear form is base + numeral at the top.
inline const Term *index_base_offset(const TermManager &tm, const Term *t, Number &offset)
{
    constexpr int max_levels = 64;
    offset = 0;
    Number c;
    if (tm.get_number(t->get_symbol(), &c)) {
        offset = c;
        return nullptr;
    }
    const Symbol *s = t->get_symbol();
    if (s == tm.get_int_plus_symbol() || s == tm.get_rat_plus_symbol()) {
        if (t->get_arity() == 2 && tm.get_number(t->get_arg(1)->get_symbol(), &c)) {
            offset = c;
            return t->get_arg(0);
        }
        return t;
    }
    for (int level = 0; level < max_levels && tm.is_bv_add(t->get_symbol()) && t->get_arity() == 2; ++level) {
        if (tm.get_number(t->get_arg(1)->get_symbol(), &c)) {
            t = t->get_arg(0);
        } else if (tm.get_number(t->get_arg(0)->get_symbol(), &c)) {
            t = t->get_arg(1);
        } else {
            break;
        }
        offset += c;
        if (tm.get_number(t->get_symbol(), &c)) {
            offset += c;
            return nullptr;
        }
    }
    return t;
}

// 1 when the index terms i and j (of one sort) are equal, -1 when they
// differ, 0 when their structure does not tell.
inline int compare_index_terms(const TermManager &tm, const Term *i, const Term *j)
{
    if (i == j) return 1;
    Number ci, cj;
    const Term *bi = index_base_offset(tm, i, ci), *bj = index_base_offset(tm, j, cj);
    if (bi != bj) return 0;
    Number d = ci - cj;
    uint64_t w = 0;
    if (tm.is_bv_type(i->get_type(), &w) && !d.is_zero()) {
        Number q, r;
        d.divmod(Number::pow2(w), q, r);
        d = r;
    }
    return d.is_zero() ? 1 : -1;
}

} // namespace drev
