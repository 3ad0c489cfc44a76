// What the theory manager's interpolation and proof conversion need of the
// interpolation machinery: the classification of terms for one A/B
// partition, the map of AB-mixed equalities that splitting cut in two, and
// the graph of proof nodes that theory proofs are converted into.
//
// The classifier and the proof manager are interfaces here: their full
// implementations belong to the proof and interpolation layer and plug in
// behind them. The equality-interpolation map is small and complete.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "smt/terms/term.h"
#include "smt/terms/term_manager.h"
#include "smt/utils/hash_table.h"

namespace drev {

class StdTermSimplifier;

namespace proof {
class Proof;
} // namespace proof

namespace itp {

// The class of a term under one A/B partition.
enum Partition : int32_t { A_LOCAL = 0, B_LOCAL = 1, AB_COMMON = 2, AB_MIXED = 3, UNKNOWN = 4 };

std::string partition_name(int32_t p);

// The partition of one interpolation query: terms recorded on the A and the
// B side, and the class of any term built over them.
class TermClassifier {
public:
    virtual ~TermClassifier() = default;
    virtual void add_a_formula(const Term *t) = 0;
    virtual void add_b_formula(const Term *t) = 0;
    // records the atom of a DPLL variable on the side its groups give
    virtual void add_atom(int var) = 0;
    virtual Partition classify(const Term *t, bool strict) = 0;
    // The class of a term recorded as a whole (as an atom or formula of a
    // side): never AB_MIXED, UNKNOWN when neither side recorded it.
    virtual Partition classify_recorded(const Term *) { return UNKNOWN; }
    static bool in_a(int32_t p) { return p == A_LOCAL || p == AB_COMMON; }
    static bool in_b(int32_t p) { return p == B_LOCAL || p == AB_COMMON; }
    // A classifier of the same terms with the two sides exchanged (A-local
    // and B-local swap, the rest stays), owned by the caller; by default a
    // view of this one (see SwappedTermClassifier).
    virtual std::unique_ptr<TermClassifier> swapped_copy();
};

// A view of a classifier with the two sides exchanged: what one side
// records, the other sees. An interpolant of (B, A), negated, is one of
// (A, B) in which the shared atoms count for A.
class SwappedTermClassifier : public TermClassifier {
public:
    explicit SwappedTermClassifier(TermClassifier *c) : inner_(c) {}
    void add_a_formula(const Term *t) override { inner_->add_b_formula(t); }
    void add_b_formula(const Term *t) override { inner_->add_a_formula(t); }
    void add_atom(int var) override { inner_->add_atom(var); }
    Partition classify(const Term *t, bool strict) override { return swap(inner_->classify(t, strict)); }
    Partition classify_recorded(const Term *t) override { return swap(inner_->classify_recorded(t)); }

private:
    static Partition swap(Partition p) { return p == A_LOCAL ? B_LOCAL : p == B_LOCAL ? A_LOCAL : p; }
    TermClassifier *inner_;
};

// The AB-mixed equalities cut in two through a shared term: each key atom
// stands for (a_side = shared) on the A side and (b_side = shared) on the B
// side. An installed classifier learns both halves of every entry.
class EqItpMap {
public:
    struct Entry {
        const Term *a_side = nullptr;
        const Term *b_side = nullptr;
        const Term *shared = nullptr;
    };

    explicit EqItpMap(TermManager *tm);
    ~EqItpMap();
    EqItpMap(const EqItpMap &) = delete;
    EqItpMap &operator=(const EqItpMap &) = delete;

    // records or overwrites the entry of a split atom
    void insert(const Term *key, const Entry &e);
    void set_classifier(TermClassifier *c);
    TermClassifier *classifier() const { return classifier_; }
    // null when the atom was not split
    const Entry *find(const Term *key) const;
    bool erase(const Term *key) { return entries.erase(key); }
    size_t size() const { return entries.size(); }
    // the keys in table order
    std::vector<const Term *> keys() const;
    // The entries, for debugging (standard output without a stream).
    void dump(std::ostream &os) const;
    void dump() const;

private:
    void tell(const Entry &e);

    TermManager *mgr;
    // a standard simplifier over mgr, made and destroyed with the map; the
    // map's own operations do not call it
    std::unique_ptr<StdTermSimplifier> simplifier;
    TermClassifier *classifier_ = nullptr;
    HashMap<const Term *, Entry> entries;
};

} // namespace itp

// A node of the proof graph handed to users: a leaf holding a term, or an
// inner node with a rule name and its children in rule order.
struct ProofNode {
    uint64_t id = 0;
    const Term *term = nullptr;   // leaves only
    const char *name = nullptr;   // inner nodes only
    std::vector<ProofNode *> children;
    bool is_term() const { return term != nullptr; }
    size_t arity() const { return children.size(); }
    ProofNode *child(size_t i) const { return i < children.size() ? children[i] : nullptr; }
};

// Builds the proof graph and caches the node made for each internal proof,
// so that shared subproofs stay shared. Theory conversions use these
// operations.
class ProofManager {
public:
    virtual ~ProofManager() = default;
    virtual ProofNode *find_node(proof::Proof *p) = 0;
    // records the node of a proof that has none yet
    virtual void cache_node(proof::Proof *p, ProofNode *n) = 0;
    virtual ProofNode *make_node(const char *name, size_t count, ProofNode *const *children) = 0;
    ProofNode *make_node_from_vector(const char *name, const std::vector<ProofNode *> &children)
    {
        return make_node(name, children.size(), children.data());
    }
    // the term's leaf, made on first request
    virtual ProofNode *make_term_leaf(const Term *t) = 0;
};

// A theory's proof as nodes of the proof graph: children before parents
// with an explicit stack (deep proofs need no call stack), each proof made
// once so that shared sub-proofs stay shared. `make(p, sub, pending)`
// answers p's node; it reaches each sub-proof q through `sub(q)`, which
// answers q's node or null when q is still to be made. Once `pending()`
// holds, `make` builds nothing and its answer is dropped: p is made again
// after its missing sub-proofs. A null answer otherwise means a step the
// theory cannot translate, and the export gives no node.
template <class Make> ProofNode *export_proof_children_first(ProofManager *pm, proof::Proof *root, Make make)
{
    std::vector<proof::Proof *> stack{root};
    while (!stack.empty()) {
        proof::Proof *p = stack.back();
        if (!p) return nullptr;
        if (pm->find_node(p)) {
            stack.pop_back();
            continue;
        }
        bool ready = true;
        auto sub = [&](proof::Proof *q) {
            ProofNode *n = q ? pm->find_node(q) : nullptr;
            if (!n) {
                stack.push_back(q);
                ready = false;
            }
            return n;
        };
        auto pending = [&] { return !ready; };
        ProofNode *made = make(p, sub, pending);
        if (!ready) continue;
        if (!made) return nullptr;
        stack.pop_back();
        pm->cache_node(p, made);
    }
    return pm->find_node(root);
}

} // namespace drev
