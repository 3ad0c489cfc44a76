// The proof graph handed to users of the C interface: the refutation of the
// last unsatisfiable answer as plain nodes, term leaves and named rules,
// converted on demand and cached, so that shared subproofs stay shared and
// converting again gives the same nodes. Theory lemmas' own proofs are
// converted by the theory manager and the solvers that made them.
//
//   "clause-hyp"   one leaf per literal of an input clause
//   "res-chain"    the node of the first premise, then per step the leaf
//                  of the pivot's atom and the node of the step's premise
//   "theory-lemma" one leaf per literal of the lemma, then the node of its
//                  theory proof when the theory makes one
#pragma once

#include <cstdint>
#include <iosfwd>
#include <unordered_map>
#include <vector>

#include "smt/theory/itp_services.h"

namespace drev {

class DpllSolver;
class TheoryManager;
class TermManager;
class Clause;

namespace proof {

class Proof;

class ProofGraph : public ProofManager {
public:
    // Holds one reference to root while it lives.
    ProofGraph(TermManager *tm, DpllSolver *dpll, TheoryManager *theories, Proof *root);
    ProofGraph(const ProofGraph &) = delete;
    ProofGraph &operator=(const ProofGraph &) = delete;
    ~ProofGraph() override;

    ProofNode *convert_proof();

    ProofNode *find_node(Proof *p) override;
    void cache_node(Proof *p, ProofNode *n) override;
    ProofNode *make_node(const char *name, size_t count, ProofNode *const *children) override;
    ProofNode *make_term_leaf(const Term *t) override;

    // The graph as text: every inner node once, children before parents,
    // as "(@id name child ...)" with leaves written as terms and inner
    // children as "@id".
    void print(std::ostream &os, ProofNode *root, void (*write_term)(std::ostream &, const Term *, void *),
               void *ctx) const;

private:
    ProofNode *literal_leaf(uint32_t lit, bool atom_only);
    void literal_leaves(const Clause *c, std::vector<ProofNode *> &out);

    TermManager *tm_;
    DpllSolver *dpll_;
    TheoryManager *theories_;
    Proof *root_;
    uint64_t next_id_ = 1;
    std::unordered_map<const Proof *, ProofNode *> cache_;
    std::unordered_map<const Term *, ProofNode *> leaves_;
    std::vector<ProofNode *> nodes_;
    std::vector<Proof *> held_;
};

// Writes an internal proof: "(res" with the first premise and, per step,
// the pivot and the step's premise; "(leaf" with the literals of input
// clauses and theory lemmas. Literals are signed: the variable index plus
// one, negated for a negative literal.
void print_proof(std::ostream &os, const Proof *p, int indentation);
void dump_proof(const Proof *p);

} // namespace proof
} // namespace drev
