// The record a term walk keeps of the visit marks it set: two bits per term
// id (2·id+1 entered, 2·id finished) in a bit vector that is either shared
// with later walks or the walk's own. A walk over shared marks must hand
// them back clear; clearing the whole vector would cost time in proportion
// to the largest id ever visited, so the walk lists every term it marks and
// `reset` clears exactly those.
#pragma once

#include <vector>

#include "smt/terms/term.h"

namespace drev {

struct TermMarkTracker {
    // true when `marks` is shared with later walks and must be left clear
    bool marks_shared = false;
    TermBits *marks = nullptr;
    // every term the walk marked, in the order it first entered them (a
    // walk that does not cache finished terms may list a term twice)
    std::vector<const Term *> *marked_terms = nullptr;

    // With shared marks: clears both marks of every listed term and empties
    // the list (its storage stays). With the walk's own marks: nothing.
    void reset()
    {
        if (!marks_shared) return;
        TermBits &bits = *marks;
        for (const Term *t : *marked_terms) {
            uint64_t b = 2 * t->get_id();
            bits[b + 1] = false;
            bits[b] = false;
        }
        marked_terms->clear();
    }
};

} // namespace drev
