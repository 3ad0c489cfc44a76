// Proof steps of the e-graph: reference-counted proof nodes relating two
// terms. A proof handed to a caller carries one reference for it; a step
// stored as a child is owned by its parent.
#pragma once

#include <algorithm>
#include <vector>

#include "smt/dpll/proof.h"
#include "smt/terms/term.h"

namespace drev::euf {

class Solver;

class EqProof : public proof::Proof {
public:
    virtual const Term *lhs() const { return nullptr; }
    virtual const Term *rhs() const { return nullptr; }
};

// An asserted atom: (= a b) gives (a, b); any other atom gives (atom, true).
class EqHyp : public EqProof {
public:
    EqHyp(const Term *l, const Term *r, const Term *atom) : l_(l), r_(r), atom_(atom) {}
    const Term *lhs() const override { return l_; }
    const Term *rhs() const override { return r_; }
    const Term *atom() const { return atom_; }

private:
    const Term *l_, *r_, *atom_;
};

// A chain of equalities from lhs to rhs.
class EqTrans : public EqProof {
public:
    EqTrans(const Term *l, const Term *r) : l_(l), r_(r) {}
    ~EqTrans() override;
    const Term *lhs() const override { return l_; }
    const Term *rhs() const override { return r_; }
    void append(EqProof *p) { steps_.push_back(p); }
    // a chain built from its far end: steps appended, then turned round
    void reverse_steps() { std::reverse(steps_.begin(), steps_.end()); }
    const std::vector<EqProof *> &steps() const { return steps_; }

private:
    const Term *l_, *r_;
    // a vector, not a deque: proofs keep one chain per explained path for
    // as long as the refutation lives, and a deque's first block alone is
    // half a kilobyte
    std::vector<EqProof *> steps_;
};

// f(a1..an) = f(b1..bn): one sub-proof per argument position, null where the
// two arguments are the same term.
class EqCongr : public EqProof {
public:
    EqCongr(const Term *l, const Term *r) : l_(l), r_(r) {}
    ~EqCongr() override;
    const Term *lhs() const override { return l_; }
    const Term *rhs() const override { return r_; }
    void append(EqProof *p) { args_.push_back(p); }
    const std::vector<EqProof *> &args() const { return args_; }

private:
    const Term *l_, *r_;
    std::vector<EqProof *> args_;
};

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

// The lemma of one dynamic Ackermann pair.
class EqDynAck : public EqProof {
public:
    EqDynAck(const Term *a, const Term *b) : a_(a), b_(b) {}
    const Term *lhs() const override { return a_; }
    const Term *rhs() const override { return b_; }

private:
    const Term *a_, *b_;
};

} // namespace drev::euf
