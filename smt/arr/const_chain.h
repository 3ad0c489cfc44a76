// When two arrays built by writes over constant arrays K(c) and K(d) are
// equal, c = d follows only if some index escapes every write of both
// chains: always for an infinite index sort, and for a finite one when the
// writes are fewer than its values. Otherwise the writes may cover every
// index (store(store(K(1), #b0, 0), #b1, 0) = K(0) over one-bit indices), and
// only the elements at each index value can be compared.
#pragma once

#include <cstdint>
#include <vector>

#include "smt/terms/term_manager.h"
#include "smt/utils/number.h"

namespace drev::arr {

inline uint64_t writes_above_constant(const TermManager &tm, const Term *t)
{
    uint64_t n = 0;
    for (; tm.is_array_write(t->get_symbol()); t = t->get_arg(0)) ++n;
    return n;
}

// True when equal x and y force their base constants equal, with
// `more_writes` writes between y's chain and its constant (y's bottom equal
// to writes over a constant array). Otherwise
// `indices` receives every value of the index sort when the sort is small
// enough to list (bit-vectors and Booleans), and stays empty when not.
inline bool constants_must_agree(TermManager &tm, const Term *x, const Term *y, std::vector<const Term *> &indices,
                                 uint64_t more_writes = 0)
{
    indices.clear();
    const Type *index = nullptr;
    tm.is_array_type(x->get_type(), &index);
    Number card;
    if (!index || !tm.get_type_cardinality(index, &card)) return true;
    const uint64_t writes = writes_above_constant(tm, x) + writes_above_constant(tm, y) + more_writes;
    if (Number(static_cast<long>(writes)) < card) return true;
    uint64_t width = 0;
    if (tm.is_bv_type(index, &width)) {
        for (uint64_t v = 0; v < (uint64_t(1) << width); ++v)
            indices.push_back(tm.make_bv_number(Number(static_cast<long>(v)), width));
    } else if (index == tm.get_bool_type()) {
        indices = {tm.get_false_term(), tm.get_true_term()};
    }
    return false;
}

} // namespace drev::arr
