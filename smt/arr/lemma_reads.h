// The read of a write that an array lemma speaks of. The term manager
// resolves a read over a store whose index it can tell apart from the
// read's (or equal to it) into the element or a read below, so
// read(store(a, 1, v), 2) is made as read(a, 2). A lemma about the write
// w = store(a, i, v) must keep the read of w itself: the reads it connects
// are those of the arrays in w's class (read(m, j) with m = w), and only a
// read with w as its array is congruent to them. The read is built as it
// stands, not resolved; its index is an existing, already canonical term.
#pragma once

#include "smt/terms/term_manager.h"

namespace drev::arr {

inline const Term *read_of_write(TermManager &tm, const Term *w, const Term *i)
{
    const Type *index = nullptr, *element = nullptr;
    if (!tm.is_array_write(w->get_symbol(), &index, &element)) return tm.make_array_read(w, i);
    TermManager::TermVector args{w, i};
    return tm.intern_term(tm.make_array_read_symbol(index, element), args);
}

} // namespace drev::arr
