// The term classifier of one theory lemma: the lemma's atoms are recorded on
// the side their interpolation groups give (each subterm as a term, each
// symbol as a symbol; a term-level if-then-else as one opaque part), and a
// term is classified by its parts: A-local when every part is recorded on A
// and some part not on B, AB-common when every part is recorded on both
// sides, AB-mixed when each part is on some side but neither side holds all,
// unknown when some part is recorded on neither. The splitters add the shared
// equalities they introduce as formulas of their sides.
#pragma once

#include <iosfwd>
#include <memory>
#include <vector>

#include "smt/dpll/clause.h"
#include "smt/euf/sig_table.h"
#include "smt/terms/term.h"
#include "smt/theory/itp_services.h"
#include "smt/utils/hash_table.h"

namespace drev {

class Symbol;
class TermManager;

namespace itp {

class AtomClassifier;

class GroupTermClassifier : public TermClassifier {
public:
    // true is recorded on both sides from the start
    explicit GroupTermClassifier(AtomClassifier *c);
    GroupTermClassifier(const GroupTermClassifier &) = delete;
    GroupTermClassifier &operator=(const GroupTermClassifier &) = delete;

    // Forgets what was recorded, for the next lemma (true is recorded on
    // both sides again); the subterms of the formulas recorded so far stay
    // known, so that an atom met in many lemmas is walked once.
    void reset();
    // The atoms of a theory lemma's clause (backtrack labels left out); an
    // atom that mixes A-only and B-only symbols leaves its subterms that both
    // sides' symbols cover to be recorded on both sides. With split, every
    // positive equality of no group that neither side's symbols cover has
    // its two arguments recorded on different sides.
    void add_clause(const Clause *c, bool split);
    // A formula of a side; an atom with a DPLL variable also joins that
    // side's atoms in the atom classifier.
    void add_a_formula(const Term *t) override;
    void add_b_formula(const Term *t) override;
    void add_atom(int var) override { add_atom(var, nullptr); }
    // The atom of var on the sides its groups give, else on the side whose
    // symbols cover it (B first); an atom that neither side's
    // symbols cover is recorded nowhere, and its subterms are appended to
    // mixed when it is given.
    void add_atom(int var, std::vector<const Term *> *mixed);
    // An AB-mixed equality atom of no group: its first argument on A when
    // the A symbols cover it, else on B, the other argument on the other side.
    bool split_equality_atom(int var);
    Partition classify(const Term *t, bool strict) override;
    Partition classify_recorded(const Term *t) override;
    Partition classify_by_symbol_sets(const Symbol *s) const;
    // A new classifier over the same atom classifier whose A sets are
    // copies of this one's B sets and whose B sets are copies of its A sets
    // (each copy keeps the order of its members): it answers as this one
    // does with A-local and B-local exchanged, and what is recorded in it
    // later stays its own.
    std::unique_ptr<TermClassifier> swapped_copy() override;

    // A formula recorded on a side, by the clause or by a theory's
    // splitter. The recorded sets are the union of what each recorded
    // formula brings, so two classifiers that recorded the same formulas on
    // the same sides (in any order) answer every query alike.
    struct Recorded {
        const Term *formula;
        bool b;
        bool operator==(const Recorded &) const = default;
    };
    // What was recorded since the last reset, in order.
    const std::vector<Recorded> &recorded() const { return recorded_; }

    // The recorded sets, for debugging (standard output without a stream).
    void dump(std::ostream &os) const;
    void dump() const;

private:
    // A set of terms or symbols by their ids, emptied in constant time, that
    // lists its members in the order they joined. The classifier of the
    // theory lemmas is emptied for every lemma and records every subterm of
    // the lemma's atoms: chained sets gave back their nodes one by one and
    // walked their buckets, which never shrink, at each reset.
    template <class T> class RecordedSet {
    public:
        bool insert(const T *x)
        {
            if (!index_.insert(x->get_id(), 1)) return false;
            members_.push_back(x);
            return true;
        }
        bool contains(const T *x) const { return index_.contains(x->get_id()); }
        void clear()
        {
            index_.clear();
            members_.clear();
        }
        typename std::vector<const T *>::const_iterator begin() const { return members_.begin(); }
        typename std::vector<const T *>::const_iterator end() const { return members_.end(); }

    private:
        // small: a classifier is made for every lemma of some subproofs
        euf::ScratchTable<uint8_t> index_{4};
        std::vector<const T *> members_;
    };
    using SymbolSet = RecordedSet<Symbol>;
    using TermSet = RecordedSet<Term>;
    enum Step { DESCEND, SKIP, STOP };
    template <class Visit>
    void walk(const Term *t, Visit visit);
    void record_formula(const Term *t, bool b);
    const TermManager *tm() const;

    AtomClassifier *atom_classifier_;
    SymbolSet a_symbols_;
    TermSet a_terms_;
    SymbolSet b_symbols_;
    TermSet b_terms_;
    // the work stack and the visited set of every walk
    std::vector<const Term *> stack_;
    TermSet visited_;
    // The distinct subterms of each recorded formula in the order of their
    // walk, none below a term-level if-then-else (kept over resets).
    HashMap<const Term *, std::vector<const Term *>> parts_;
    // The summaries of the terms classified since the last recording (see
    // classify), by term id and strictness.
    euf::ScratchTable<uint8_t> summaries_{4};
    std::vector<Recorded> recorded_;
};

} // namespace itp
} // namespace drev
