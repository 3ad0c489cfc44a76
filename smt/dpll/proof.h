// Reference-counted proof nodes and the resolution steps of the DPLL engine.
#pragma once

#include <cstdint>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <iterator>
#include <vector>

#include "smt/dpll/clause.h"

namespace drev {

class TheorySolver;

namespace proof {

// Base of all proof nodes. release() frees nodes iteratively, so that long
// resolution DAGs do not exhaust the stack when they go away.
class Proof {
public:
    Proof() = default;
    Proof(const Proof &) = delete;
    Proof &operator=(const Proof &) = delete;
    virtual ~Proof();
    int32_t refcount() const { return count_; }
    void retain() { ++count_; }
    static void release(Proof *p);
    // A number a walk over a proof may give the nodes it visited, in place
    // of a map from node to number; 0 when none is given, and the walk sets
    // every number it gave back to 0. It fills the room the count leaves
    // before the next field: a node costs no more for it.
    uint32_t walk_number() const { return walk_number_; }
    void set_walk_number(uint32_t n) const { walk_number_ = n; }

private:
    int32_t count_ = 1;
    mutable uint32_t walk_number_ = 0;
};
static_assert(sizeof(void *) != 8 || sizeof(Proof) == 16, "the walk number fills the padding after the count");

} // namespace proof

namespace dpll {
namespace proof {

using drev::proof::Proof;

class ClauseHyp : public Proof {
public:
    explicit ClauseHyp(Clause *c) : clause_(c) {}
    ~ClauseHyp() override;
    Clause *clause() const { return clause_; }

private:
    Clause *clause_;
};

class BooleanResolutionChain : public Proof {
public:
    // A step as read: the pivot and the antecedent resolved on it.
    class Step {
    public:
        Step(Lit pivot, Proof *proof) : pivot_(pivot), proof_(proof) {}
        Lit pivot() const { return pivot_; }
        Proof *proof() const { return proof_; }

    private:
        Lit pivot_;
        Proof *proof_;
    };

    // The steps of a chain, read in order (values, not references: they are
    // decoded as they are read).
    //
    // A chain keeps its steps coded, each as two numbers: its pivot's
    // difference from the pivot before it and its antecedent's distance from
    // the antecedent before it (in words), zigzag-coded so that small
    // differences of either sign are small numbers, each in 7-bit groups, low
    // first, the high bit set on all but the last. The chains of learnt
    // clauses hold thousands of steps each, over the reasons met along the
    // trail: neighbouring pivots and the nodes of clauses made together lie
    // close, and a step takes four or five bytes where a pivot and a pointer
    // took twelve. The steps of the chains the engine holds were the largest
    // part of a proof solver's memory over a long unrolling.
    class Steps {
    public:
        class iterator {
        public:
            using value_type = Step;
            using difference_type = std::ptrdiff_t;
            using iterator_category = std::input_iterator_tag;
            using reference = Step;
            using pointer = void;
            iterator() = default;
            Step operator*() const { return Step(pivot_, reinterpret_cast<Proof *>(word_ << 3)); }
            iterator &operator++()
            {
                if (--left_ > 0) decode();
                return *this;
            }
            bool operator==(const iterator &o) const { return left_ == o.left_; }
            bool operator!=(const iterator &o) const { return left_ != o.left_; }

        private:
            friend class Steps;
            friend class BooleanResolutionChain;
            iterator(const uint8_t *at, uint32_t n) : at_(at), left_(n)
            {
                if (left_ > 0) decode();
            }
            // inline: every walk over a proof reads each step through it
            void decode()
            {
                pivot_ = Lit(int64_t(pivot_) + unzigzag(read_number()));
                word_ = uintptr_t(int64_t(word_) + unzigzag(read_number()));
            }
            uint64_t read_number()
            {
                uint64_t u = *at_++;
                if (u < 0x80) return u;
                u &= 0x7f;
                for (unsigned shift = 7;; shift += 7) {
                    const uint8_t b = *at_++;
                    u |= uint64_t(b & 0x7f) << shift;
                    if (!(b & 0x80)) return u;
                }
            }
            static int64_t unzigzag(uint64_t z) { return int64_t(z >> 1) ^ -int64_t(z & 1); }
            const uint8_t *at_ = nullptr;
            uint32_t left_ = 0;
            Lit pivot_ = 0;
            uintptr_t word_ = 0; // the antecedent's address in words
        };
        explicit Steps(const BooleanResolutionChain &c) : c_(&c) {}
        iterator begin() const { return iterator(c_->code_, c_->count_); }
        iterator end() const { return iterator(nullptr, 0); }
        uint32_t size() const { return c_->count_; }
        bool empty() const { return c_->count_ == 0; }
        Step front() const { return *begin(); }
        // Decodes the steps up to i: reading them all through [] takes time
        // quadratic in their number, where the iterators take linear time.
        Step operator[](size_t i) const;

    private:
        const BooleanResolutionChain *c_;
    };

    explicit BooleanResolutionChain(Proof *first) : first_(first) {}
    ~BooleanResolutionChain() override;
    void add_step(Lit pivot, Proof *p);
    // gives back the room that growing the steps left over, once the chain
    // is complete
    void shrink();
    Proof *first() const { return first_; }
    Steps steps() const { return Steps(*this); }
    // Gives up the chain's antecedents (and the room of its steps): a walk
    // that holds the only references to a proof can free it node by node,
    // each node once the last chain that uses it has been read.
    void release_antecedents();
    // The bytes the coded steps take (the room reserved beyond them not
    // counted).
    uint32_t step_bytes() const { return used_; }

private:
    void put_number(uint64_t u);
    // Moves the code to a block of at least `bytes` (at least used_).
    void move_code(std::size_t bytes);
    // Frees the code, leaving no steps.
    void drop_code();

    Proof *first_;
    uint8_t *code_ = nullptr; // the coded steps, a block of the chains' own store
    uint32_t used_ = 0, room_ = 0, count_ = 0;
    Lit last_pivot_ = 0;        // the last step's pivot,
    uintptr_t last_word_ = 0;   // and its antecedent's address in words
};
static_assert(alignof(Proof) >= 8, "antecedents are coded by their address in 8-byte words");

// The chunks the chains' coded steps take in their own store (mapped for
// them alone, given back once no chain holds steps), and the room a block
// asked for `bytes` gets there.
std::size_t chain_step_chunks();
std::size_t chain_step_room(std::size_t bytes);

// Computes, as clauses are derived, a label of each from the labels of the
// clauses it was resolved from (an interpolation system's partial
// interpolants: the engine keeps a label per clause in place of its chain of
// resolution steps, and a clause deleted frees all its proof held).
class ProofLabeller {
public:
    virtual ~ProofLabeller() = default;
    // The label of an input clause (a unit the engine made of an assumption
    // included).
    virtual uint64_t input_label(const Lit *lits, uint32_t n) = 0;
    // The label of the resolvent of a clause labelled `acc` and one labelled
    // `other` on variable `pivot_var`. Within a chain, acc is the chain's
    // own label (see open_label), which the labeller may update in place.
    virtual uint64_t resolve_labels(uint64_t acc, int pivot_var, uint64_t other) = 0;
    // Called at every restart of a search, where every label the engine
    // holds is that of a clause (map_proof_labels reaches them all): the
    // labeller may collect the labels of the clauses deleted since, which a
    // long query makes by the million.
    virtual void at_restart() {}
    // The label a chain starts from, its first antecedent's given: a label
    // of the chain's own, for resolve_labels to work on.
    virtual uint64_t open_label(uint64_t first) { return first; }
    // The label of a chain once all its steps are resolved.
    virtual uint64_t close_label(uint64_t acc) { return acc; }
    // Called after the engine dropped learnt clauses, whose labels it no
    // longer holds: map_all(f) puts f(label) in place of every label the
    // engine holds, through which a labeller may collect the room of labels
    // no longer held.
    using MapLabels = std::function<void(const std::function<uint64_t(uint64_t)> &)>;
    virtual void after_reduction(const MapLabels &map_all) { (void)map_all; }
};

// The proof of a clause as its label: no antecedents held.
class LabelledProof : public Proof {
public:
    explicit LabelledProof(uint64_t label) : label_(label) {}
    ~LabelledProof() override;
    uint64_t label() const { return label_; }
    void set_label(uint64_t l) { label_ = l; }

private:
    uint64_t label_;
};

class TheoryLemma : public Proof {
public:
    TheoryLemma(Clause *c, Proof *p) : clause_(c), proof_(p) {}
    ~TheoryLemma() override;
    Clause *clause() const { return clause_; }
    Proof *proof() const { return proof_; }

private:
    Clause *clause_;
    Proof *proof_;
};

class TheoryProof : public Proof {
public:
    TheoryProof(TheorySolver *s, Proof *p) : solver_(s), proof_(p) {}
    ~TheoryProof() override;
    TheorySolver *solver() const { return solver_; }
    Proof *proof() const { return proof_; }

private:
    TheorySolver *solver_;
    Proof *proof_;
};

} // namespace proof
} // namespace dpll

namespace proof {
// Clauses that entered through the lemma channel without a theory proof.
class AllSatNewClause : public dpll::proof::ClauseHyp {
public:
    using ClauseHyp::ClauseHyp;
};

// Writes a proof tree: one blank of indentation per depth, "@" and a running
// number at the first visit, "#" and the number when a node is met again.
// term_text gives the text of a variable's term (empty: no term).
void print_proof(std::ostream &os, const Proof *p,
                 std::string (*term_text)(const void *ctx, int var) = nullptr,
                 const void *ctx = nullptr);
} // namespace proof

} // namespace drev
