// Records with which polarity each Boolean subterm occurs in the formulas
// handed to the search: 1 negative only, 2 positive only, 3 both, 0 absent.
// The clause sink, the theory manager, the theory solvers and the model
// store read it; it follows the backtrack points of its solver context.
#pragma once

#include <cstdint>
#include <vector>

#include "smt/terms/term.h"
#include "smt/utils/exception.h"

namespace drev {

class TermManager;
struct TheoryConfig;
class PolarityChecker;

// Either polarity filter is on. Only then do the signs that lemmas,
// assumptions, the clauses made at a check and the interface equalities give
// their atoms join the polarity checker: the filters must let those signs
// through, while with the filters off its other readers (the array solver's
// extensionality by polarity, the arithmetic solver's deferred splits) keep
// to the signs of the formulas, as they did before the filters acted.
bool polarity_filters_on(const TheoryConfig &c);

// Whether the signs that lemmas, assumptions and the clauses made at a check
// give `atom` must join the polarity checker: with a polarity filter on,
// every atom's; otherwise those of the if-then-else definitions, which the
// filter of their negations covers.
bool records_signs(const TheoryConfig &c, const PolarityChecker &checker, const Term *atom);

class PolarityChecker {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
    };

    explicit PolarityChecker(TermManager *tm);
    ~PolarityChecker() = default;
    PolarityChecker(const PolarityChecker &) = delete;
    PolarityChecker &operator=(const PolarityChecker &) = delete;

    void push();
    // Undoes every change back to the last push (everything without one).
    void pop();
    // Records `f` as occurring positively, and its Boolean structure below.
    void add_formula(const Term *f);
    // The equalities t = x and t = y of the two implications that define a
    // term if-then-else t (c -> t = x, not c -> t = y), as the term manager
    // made them (an arithmetic one is normalised: (= (+ (f a) (* -1 t)) -1)).
    // Kept as long as the checker: a mark only says which atoms the filter
    // of negated definitions looks at, their polarity whether it may.
    void mark_ite_definition(const Term *atom);
    bool is_ite_definition(const Term *atom) const
    {
        return atom->get_id() < definitions_.size() && definitions_[atom->get_id()];
    }
    // Every if-then-else definition that `f` holds and some formula already
    // holds is recorded with both signs (the filter of their negations then
    // leaves them alone), whatever the sign `f` holds it with.
    void add_ite_definitions_of(const Term *f);
    // Merges one polarity into an atom's entry; nothing below it is visited.
    void add_literal(const Term *atom, bool negated);
    // The same for an atom that some formula holds; an atom of no formula
    // (one that only a lemma or an assumption holds) stays unrecorded, so
    // that no reader takes it for an atom the formulas hold with one sign.
    void add_literal_if_recorded(const Term *atom, bool negated);
    // The recorded polarity of a Boolean term (0 when absent); raises for
    // terms of other types.
    int32_t get_polarity(const Term *t) const;

private:
    // A polarity is a set of signs: bit 0 negative, bit 1 positive.
    struct TrailEntry {
        uint64_t id; // no_id marks a push
        uint8_t old;
    };
    static constexpr uint64_t no_id = ~uint64_t(0);
    struct Work {
        const Term *term;
        int32_t polarity;
    };

    int32_t polarity_of(const Term *t) const
    {
        return t->get_id() < polarity_.size() ? polarity_[t->get_id()] : 0;
    }
    // Merges p into t's entry; answers the merged value, or 0 when nothing changed.
    int32_t merge(const Term *t, int32_t p);

    TermManager *tm_;
    // Indexed by term id: one byte a term, where a table keyed by term
    // would take some thirty, and a large formula records most of its terms.
    std::vector<uint8_t> polarity_;
    // The entries' old values, kept only while a push is open: without one
    // a pop clears everything.
    std::vector<TrailEntry> trail_;
    uint64_t levels_ = 0;
    std::vector<Work> stack_;
    std::vector<bool> definitions_;
};

} // namespace drev
