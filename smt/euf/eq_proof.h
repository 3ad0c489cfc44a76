// Proof steps of the e-graph: reference-counted proof nodes relating two
// terms. A proof handed to a caller carries one reference for it; a step
// stored as a child is owned by its parent.
#pragma once

#include <algorithm>
#include <new>
#include <span>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "smt/dpll/proof.h"
#include "smt/terms/term.h"
#include "smt/utils/exception.h"

namespace drev {
class TermManager;
}

namespace drev::euf {

class Solver;

class EqProof : public proof::Proof {
public:
    virtual const Term *lhs() const { return nullptr; }
    virtual const Term *rhs() const { return nullptr; }
};

// An asserted atom: (= a b) gives (a, b); any other atom gives (atom, true).
class EqHyp final : public EqProof {
public:
    EqHyp(const Term *l, const Term *r, const Term *atom) : l_(l), r_(r), atom_(atom) {}
    const Term *lhs() const override { return l_; }
    const Term *rhs() const override { return r_; }
    const Term *atom() const { return atom_; }

private:
    const Term *l_, *r_, *atom_;
};

// The sub-proofs of a transitivity or congruence step live right after the
// step's own fields, in one allocation: refutations keep the steps of every
// explanation they use, and a separate array per step (with its header and
// the allocator's rounding) cost as much again. The number of sub-proofs is
// known when the step is made; they are appended up to it.
template <class Self> class InlineSteps : public EqProof {
public:
    static Self *make(const Term *l, const Term *r, uint32_t capacity)
    {
        void *mem = ::operator new(sizeof(Self) + capacity * sizeof(EqProof *));
        return new (mem) Self(l, r, capacity);
    }
    static void operator delete(void *p) { ::operator delete(p); }
    const Term *lhs() const override { return l_; }
    const Term *rhs() const override { return r_; }
    void append(EqProof *p)
    {
        if (size_ == capacity_) throw Exception("proof step: more sub-proofs than its room");
        slots()[size_++] = p;
    }

protected:
    InlineSteps(const Term *l, const Term *r, uint32_t capacity) : l_(l), r_(r), capacity_(capacity) {}
    ~InlineSteps() override
    {
        for (uint32_t i = 0; i < size_; ++i) release(slots()[i]);
    }
    // The steps add no fields of their own (checked below), so the slots
    // follow this part of the object; reaching them without converting to
    // the step's own type keeps the destructor, which runs after that type
    // is gone, well defined.
    EqProof **slots() { return reinterpret_cast<EqProof **>(this + 1); }
    EqProof *const *slots() const { return reinterpret_cast<EqProof *const *>(this + 1); }
    std::span<EqProof *const> items() const { return {slots(), size_}; }
    uint32_t size_ = 0;
    const Term *l_, *r_;
    uint32_t capacity_;
};

// A chain of equalities from lhs to rhs; each step may state its equality
// in either orientation.
class EqTrans final : public InlineSteps<EqTrans> {
public:
    std::span<EqProof *const> steps() const { return items(); }
    // a chain whose steps from i on were appended from its far end
    void reverse_steps_from(size_t i) { std::reverse(slots() + i, slots() + size_); }

private:
    friend class InlineSteps<EqTrans>;
    EqTrans(const Term *l, const Term *r, uint32_t capacity) : InlineSteps(l, r, capacity) {}
};

// f(a1..an) = f(b1..bn): one sub-proof per argument position, null where the
// two arguments are the same term.
class EqCongr final : public InlineSteps<EqCongr> {
public:
    std::span<EqProof *const> args() const { return items(); }

private:
    friend class InlineSteps<EqCongr>;
    EqCongr(const Term *l, const Term *r, uint32_t capacity) : InlineSteps(l, r, capacity) {}
};

static_assert(sizeof(EqTrans) == sizeof(InlineSteps<EqTrans>) && sizeof(EqCongr) == sizeof(InlineSteps<EqCongr>),
              "the sub-proof slots follow the shared part of a step");

// The step as T when it is one. The step kinds walked over in large proofs
// are final, so a comparison of types does what a dynamic cast would, at a
// fraction of its cost.
template <class T> T *step_as(EqProof *p)
{
    static_assert(std::is_final_v<T>, "only a final step kind is told by its type alone");
    return p && typeid(*p) == typeid(T) ? static_cast<T *>(p) : nullptr;
}

// The atom was asserted false while the sub-proof shows its two sides equal.
// With the third term t the sides are (atom, t), else the atom's arguments.
class EqNeq : public EqProof {
public:
    EqNeq(const Term *atom, EqProof *sub, const Term *third = nullptr)
        : atom_(atom), sub_(sub), third_(third)
    {
    }
    ~EqNeq() override;
    const Term *lhs() const override { return third_ ? atom_ : atom_->get_arg(0); }
    const Term *rhs() const override { return third_ ? third_ : atom_->get_arg(1); }
    const Term *atom() const { return atom_; }
    EqProof *sub() const { return sub_; }
    // the true term for a Boolean atom found true, else null
    const Term *other() const { return third_; }

private:
    const Term *atom_;
    EqProof *sub_;
    const Term *third_;
};

// Two different numerals proven equal.
class EqNumericNeq : public EqProof {
public:
    EqNumericNeq(const Term *k1, const Term *k2, EqProof *sub) : k1_(k1), k2_(k2), sub_(sub) {}
    ~EqNumericNeq() override;
    const Term *lhs() const override { return k1_; }
    const Term *rhs() const override { return k2_; }
    EqProof *sub() const { return sub_; }

private:
    const Term *k1_, *k2_;
    EqProof *sub_;
};

// A negated "<=" atom over x and y with x = k1 and y = k2 that violate it.
class EqNumericRel : public EqProof {
public:
    EqNumericRel(const Term *k1, const Term *k2, const Term *atom, EqProof *p1, EqProof *p2)
        : k1_(k1), k2_(k2), atom_(atom), p1_(p1), p2_(p2)
    {
    }
    ~EqNumericRel() override;
    const Term *lhs() const override { return k1_; }
    const Term *rhs() const override { return k2_; }
    const Term *atom() const { return atom_; }
    EqProof *first() const { return p1_; }
    EqProof *second() const { return p2_; }

private:
    const Term *k1_, *k2_, *atom_;
    EqProof *p1_, *p2_;
};

// A conflict kept as its literal list, proven on demand by the e-graph.
class EqConflict : public EqProof {
public:
    EqConflict(Solver *g, std::vector<const Term *> lits) : egraph_(g), lits_(std::move(lits)) {}
    Solver *egraph() const { return egraph_; }
    const std::vector<const Term *> &literals() const { return lits_; }

private:
    Solver *egraph_;
    std::vector<const Term *> lits_;
};

// A proof the search did not build: the literals it rests on, proven by an
// e-graph of their own when a proof is read (see EufSolverInterface). The
// e-graph of the search then runs as it does without proofs (shortcut edges,
// equality atoms decided by their sides, explanations made only when the
// engine asks), which changes the explanations it gives and so the search
// itself; only the lemmas a refutation keeps are ever proven. Without sides
// the literals are inconsistent and the proof is a refutation of them; with
// sides (a, b) they imply a = b, and the proof is the path from a to b, under
// the disequality of the two when they are not Boolean.
class EqDeferred final : public EqProof {
public:
    using Literal = std::pair<const Term *, bool>;
    explicit EqDeferred(std::vector<Literal> literals) : literals_(std::move(literals)) {}
    EqDeferred(std::vector<Literal> literals, const Term *a, const Term *b)
        : literals_(std::move(literals)), a_(a), b_(b)
    {
    }
    ~EqDeferred() override
    {
        if (made_) release(made_);
    }
    const std::vector<Literal> &literals() const { return literals_; }
    const Term *lhs() const override { return a_; }
    const Term *rhs() const override { return b_; }
    // the proof once made, kept as long as this step: the proof graph and
    // the interpolator may meet the lemma more than once
    EqProof *made() const { return made_; }
    void set_made(EqProof *p) const { made_ = p; }

private:
    std::vector<Literal> literals_;
    const Term *a_ = nullptr, *b_ = nullptr;
    mutable EqProof *made_ = nullptr;
};

// Whether atom is the equality of a and b, in either order. The term manager
// folds an equality of two arithmetic terms into a bound of their
// difference (x - y = 5 and z - w = 5 chained through 5 give x - y - z + w =
// 0), which no equality step can name.
bool is_equality_of(const TermManager *tm, const Term *atom, const Term *a, const Term *b);

// The lemma of one dynamic Ackermann pair (a, b): for applications of one
// function the argument equalities imply a = b; for applications of one
// predicate they imply that a implies b. A transitivity lemma also holds its
// premises: the asserted equalities r1 and r2 that chain a to b.
class EqDynAck : public EqProof {
public:
    EqDynAck(const Term *a, const Term *b) : a_(a), b_(b) {}
    EqDynAck(const Term *a, const Term *b, const Term *r1, const Term *r2) : a_(a), b_(b), r1_(r1), r2_(r2) {}
    const Term *lhs() const override { return a_; }
    const Term *rhs() const override { return b_; }
    // the premises of a transitivity lemma, null for the others
    const Term *first_premise() const { return r1_; }
    const Term *second_premise() const { return r2_; }
    // The conflict of the lemma (its premises true, its conclusion false) as
    // an ordinary refutation, with one reference for the caller; null when
    // the lemma's clause does not have the form its kind gives.
    EqProof *refutation(TermManager *tm) const;

private:
    EqProof *congruence_refutation(TermManager *tm) const;
    EqProof *predicate_refutation(TermManager *tm) const;
    EqProof *transitivity_refutation(TermManager *tm) const;

    const Term *a_, *b_;
    const Term *r1_ = nullptr, *r2_ = nullptr;
};

} // namespace drev::euf
