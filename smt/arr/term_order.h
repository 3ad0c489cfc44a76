// Terms in the order of their ids: the order the array solvers use wherever
// a choice or a lemma must not follow the history of a hash table.
#pragma once

#include <algorithm>
#include <vector>

#include "smt/terms/term.h"

namespace drev::arr {

inline bool by_term_id(const Term *x, const Term *y) { return x->get_id() < y->get_id(); }

// the terms in id order, each once (the literals of an explanation)
inline void sort_unique_by_id(std::vector<const Term *> &terms)
{
    std::sort(terms.begin(), terms.end(), by_term_id);
    terms.erase(std::unique(terms.begin(), terms.end()), terms.end());
}

} // namespace drev::arr
