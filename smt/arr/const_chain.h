// When two arrays built by writes over constant arrays K(c) and K(d) are
// equal, c = d follows only if some index escapes every write of both
// chains: always for an infinite index sort, and for a finite one when the
// writes are fewer than its values. Otherwise the writes may cover every
// index (store(store(K(1), #b0, 0), #b1, 0) = K(0) over one-bit indices), and
// only the elements at each index value can be compared.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "smt/arr/term_order.h"
#include "smt/terms/term_manager.h"
#include "smt/terms/term_union_find.h"
#include "smt/theory/interface_eq.h"
#include "smt/utils/hash_table.h"
#include "smt/utils/number.h"

namespace drev::arr {

inline uint64_t writes_above_constant(const TermManager &tm, const Term *t)
{
    uint64_t n = 0;
    for (; tm.is_array_write(t->get_symbol()); t = t->get_arg(0)) ++n;
    return n;
}

// Every value of the index sort `index`, as numerals, into `values` when the
// sort is a bit-vector or Boolean sort of at most `limit` values; `values`
// stays empty otherwise. True when the values were listed.
inline bool list_index_values(TermManager &tm, const Type *index, uint64_t limit, std::vector<const Term *> &values)
{
    values.clear();
    uint64_t width = 0;
    if (tm.is_bv_type(index, &width)) {
        if (width >= 64 || (uint64_t(1) << width) > limit) return false;
        for (uint64_t v = 0; v < (uint64_t(1) << width); ++v)
            values.push_back(tm.make_bv_number(Number(static_cast<long>(v)), width));
    } else if (index == tm.get_bool_type() && limit >= 2) {
        values = {tm.get_false_term(), tm.get_true_term()};
    }
    return !values.empty();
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
    list_index_values(tm, index, UINT64_MAX, indices);
    return false;
}

// A write w = store(b, j, v) whose array b is in the class of a
// constant-based array s equals store(s, j, v), which is constant-based too.
// The constant-based arrays are a write chain's own, so without this lemma a
// constant that reached b through an equality (an ite, a variable) never
// reached the arrays built over b: two constants store(b, j, v) =
// store(c, k, u) with b = K(1) and c = K(2) met in one class without a
// comparison, and over an infinite index sort the model had to take both
// defaults at once (a wrong sat).
//
// Calls emit(w, s) for each write w of `writes` (a table keyed by writes)
// that is not constant-based itself and whose array's class holds an array
// s of `const_base` (array -> the constant at the bottom of its chain); one
// such s per class. `rep` answers the class of a term, or null for a term
// that is in none.
//
// An instance is made over one array s of the class, and its lemma speaks of
// that s only (s = b gives w = store(s, j, v)): once s leaves b's class the
// lemma says nothing, though the class may hold other constant-based arrays
// over the same constant. `made(s, w)` tells whether the instance of w over s
// exists; w is passed over while one of the constant-based arrays of its
// array's class has its instance. Passed over whenever an instance with the
// same constant existed, w lost the constant for good once that instance's
// array left the class, and K(5) and K(x) with x = 0 met in one component of
// classes tied by writes with no class holding both: no comparison, a model
// with two defaults for one component.
template <class ConstBase, class Writes, class Rep, class Made, class Emit>
void for_writes_over_based(const ConstBase &const_base, const Writes &writes, Rep rep, Made made, Emit emit)
{
    // by class: its constant-based arrays; a new instance is made over the
    // one of the lowest id, so that the choice does not follow the order
    // of the table's history
    HashMap<const Term *, std::vector<const Term *>> based_in_class;
    for (const auto &se : const_base)
        if (const Term *r = rep(se.first)) based_in_class[r].push_back(se.first);
    if (based_in_class.empty()) return;
    for (const auto &we : writes) {
        const Term *w = we.first;
        if (const_base.contains(w)) continue;
        const Term *r = rep(w->get_arg(0));
        if (!r) continue;
        auto it = based_in_class.find(r);
        if (it == based_in_class.end()) continue;
        const std::vector<const Term *> &based = it->second;
        if (std::none_of(based.begin(), based.end(), [&](const Term *s) { return made(s, w); }))
            emit(w, *std::min_element(based.begin(), based.end(), by_term_id));
    }
}

// The classes tied by the writes (a write's class with its array's class)
// make components, joined into `components`; `mixed` gets those whose
// constant-based arrays rest on constants of two element classes (two
// classes whose values happen to agree count as two). Only there does the
// lemma over a write and a constant reached through an equality bring a
// comparison: a component of one constant's element class has no second
// default to compare its copies with. rep gives an array's class (null when
// it has none), element_rep an element's.
template <class ConstBase, class Writes, class Rep, class ElementRep>
void mixed_components(const ConstBase &const_base, const Writes &writes, Rep rep, ElementRep element_rep,
                      TermUnionFind &components, TermSet &mixed)
{
    for (const auto &we : writes)
        if (const Term *rw = rep(we.first), *ra = rep(we.first->get_arg(0)); rw && ra) components.join(rw, ra);
    // component -> the element class of one of its constants
    HashMap<const Term *, const Term *> element_of;
    for (const auto &se : const_base) {
        const Term *r = rep(se.first);
        if (!r) continue;
        const Term *c = components.find(r), *e = element_rep(se.second->get_arg(0));
        auto [it, fresh] = element_of.emplace(c, e);
        if (!fresh && it->second != e) mixed.insert(c);
    }
}

// store(s, j, v) with the writes of s's chain at j's own term left out:
// equal to it, since the write at j hides every earlier write at j (the
// writes between them, at other indices, keep their elements either way).
// A lemma that rebuilds writes over arrays that earlier instances built
// thus makes chains that hold each index term once, and finitely many of
// them: stacked up as store(s, j, v), each instance along classes tied in a
// cycle (a class holding a write over an array of its own class) built a
// chain one write longer than the last, without end. `built` receives the
// writes made, innermost first.
inline const Term *write_over_chain(TermManager &tm, const Term *s, const Term *j, const Term *v,
                                    std::vector<const Term *> &built)
{
    std::vector<const Term *> chain; // s's writes, outermost first
    const Term *bottom = s;
    bool hides = false;
    for (; tm.is_array_write(bottom->get_symbol()); bottom = bottom->get_arg(0)) {
        chain.push_back(bottom);
        hides |= bottom->get_arg(1) == j;
    }
    const Term *r = s;
    if (hides) {
        r = bottom;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            if ((*it)->get_arg(1) == j) continue;
            r = tm.make_array_write(r, (*it)->get_arg(1), (*it)->get_arg(2));
            built.push_back(r);
        }
    }
    r = tm.make_array_write(r, j, v);
    built.push_back(r);
    return r;
}

// The lemma's terms for the write w over the class of the constant-based
// array s: the lemma is not(same_array) or same_write.
struct WriteOverBased {
    const Term *rebuilt;    // store(s, j, v)
    const Term *same_array; // s = b
    const Term *same_write; // w = store(s, j, v)
};

inline WriteOverBased write_over_based(TermManager &tm, const Term *w, const Term *s)
{
    const Term *rebuilt = tm.make_array_write(s, w->get_arg(1), w->get_arg(2));
    return {rebuilt, make_interface_equality(&tm, s, w->get_arg(0)), tm.make_equal(w, rebuilt)};
}

} // namespace drev::arr
