// Symmetry breaking for constants of uninterpreted sorts.
//
// A set of constants c_0 .. c_{n-1} of one uninterpreted sort is
// interchangeable in a formula F when every permutation of the set maps F to
// a formula equivalent to it. A model of F with the constants permuted is a
// model of F again, so a search that refutes F refutes each permutation of
// every partial assignment it meets: pigeonhole problems over hole constants
// take a number of conflicts exponential in the number of holes.
//
// Given terms t_0, t_1, .. of which F says that each equals one of the c_j
// (a top-level clause t = c_j1 or .. or t = c_jk), the clauses
//     t_0 = c_0,   t_1 = c_0 or t_1 = c_1,   ..,   t_i = c_0 or .. or t_i = c_i
// keep F satisfiable and add no model: from a model M of F, swap the value
// of c_i with that of the constant t_i equals when it is none of c_0 .. c_i;
// the swap fixes c_0 .. c_{i-1}, hence the clauses before, and t_i when t_i
// holds none of the constants swapped (a term that holds constants of the
// set counts them among the used ones before it takes a new one). Every
// model of F and the clauses is a model of F.
//
// Invariance is checked syntactically, modulo the order of the arguments of
// commutative operators and the nesting of conjunctions and disjunctions:
// each term gets a canonical number from its head and the canonical numbers
// of its arguments, and a transposition of two constants is a symmetry when
// it maps the set of canonical numbers of the top-level conjuncts onto
// itself. The transpositions (p c) of one pivot p with the other members
// generate every permutation of the set. Candidates are constants of one
// sort that occur under the same heads at the same places; a check
// re-numbers only the terms above the two constants it swaps, and the whole
// analysis works within a budget linear in the size of the formula.
#pragma once

#include <cstdint>
#include <vector>

#include "smt/terms/term.h"

namespace drev {

class TermManager;

class SymmetryBreaker {
public:
    struct Limits {
        // formulas with more distinct subterms are left alone
        uint64_t max_terms = uint64_t(1) << 21;
        // the invariance checks visit at most this many terms per subterm
        // of the formula (plus a small constant)
        uint64_t work_per_term = 16;
        // the clauses added hold at most this many literals per subterm of
        // the formula (plus a small constant)
        uint64_t literals_per_term = 2;
    };

    struct Stats {
        uint64_t classes = 0;   // sets of interchangeable constants found
        uint64_t constants = 0; // constants in those sets
        uint64_t clauses = 0;   // symmetry-breaking clauses added
        uint64_t checks = 0;    // transpositions checked
        bool gave_up = false;   // a limit stopped the analysis
    };

    explicit SymmetryBreaker(TermManager &tm) : tm_(tm) {}
    SymmetryBreaker(TermManager &tm, const Limits &limits) : tm_(tm), limits_(limits) {}

    // The sets (two or more members each, in order of term id) of constants
    // of uninterpreted sorts that are interchangeable in `f`.
    std::vector<std::vector<const Term *>> find_classes(const Term *f);

    // `f` and the symmetry-breaking clauses of the sets found in it; `f`
    // itself when there are none. Only the candidates that hold two or more
    // constants of a clause saying some term equals one of them are checked:
    // no clause can be made for the others.
    const Term *strengthen(const Term *f);

    const Stats &stats() const { return stats_; }

private:
    TermManager &tm_;
    Limits limits_;
    Stats stats_;
};

} // namespace drev
