// The e-graph: congruence closure over terms with uninterpreted functions,
// fully backtrackable through an undo stack, with explanations and proofs of
// every derived equality.
//
// Terms are curried: f(a1..an) is the term node (leaf(f), cell(a1, cell(a2,
// ... cell(a(n-1), an)))), so every node has at most two children and one
// congruence table keyed by the signatures of the two children's classes
// covers every arity. The last argument closes the list itself, and a unary
// term is (leaf(f), a1): a cell (an, nil) would only mirror an's class, and
// every union of two last arguments cost a union of their cells on top. A
// binary term is (a1, a2) under its leaf's head, a small number the table key
// carries beside the two signatures: the cell (a1, a2) would join another
// class on every congruence of two such terms, and those were most of the
// unions on problems over a binary function. (Heads are 16 bits; a leaf made
// when all are taken keeps its binary terms curried.)
// Constants and if-then-else terms get nil as their argument list (an
// if-then-else term is opaque, with a leaf of its own).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "smt/euf/chunked_stack.h"
#include "smt/euf/eq_proof.h"
#include "smt/euf/sig_table.h"
#include "smt/terms/term_manager.h"
#include "smt/utils/hash_table.h"

namespace drev {
class Logger;
}

namespace drev::euf {

struct ENode;
struct DiseqRecord;

// May exchange the two roots before a union (the survivor comes first).
class EqRootSelector {
public:
    virtual ~EqRootSelector() = default;
    virtual void select(ENode **survivor, ENode **absorbed) = 0;
};

// Told of each equality the e-graph derives between two of its terms.
class EqPropagator {
public:
    virtual ~EqPropagator() = default;
    virtual void propagate(const Term *a, const Term *b, uint64_t stamp) = 0;
};

enum class ENodeKind : uint8_t { Term = 0, Leaf = 1, Cell = 2 };

// An entry of a use ring: a node and, in bit 0, which of its children puts
// it into the ring (0: the first, 1: the second). A term's class holds the
// cells whose first child is in it and the nodes that end with it, so one
// node can stand in a ring twice (f(a, a)); each entry links through its
// own field of the node. Nodes are 64-byte aligned, so bit 0 is free.
using UseRef = uintptr_t;

// A node fills two cache lines, the fields that congruence closure reads on
// every node it passes in the first: the walks of a use ring read each
// user's partner, children and ring link and then the root and signature of
// its children's classes, and a walk of a member ring sets each member's
// root. A node straddling lines, as it did when the fields came in the order
// of their size, cost a second line on most of these reads.
struct alignas(64) ENode {
    ENode *root;
    ENode *next;    // member ring
    ENode *partner; // itself when registered in the congruence table
    ENode *c1, *c2;
    // the next entries after this node's two, indexed by the entry's bit 0
    UseRef next_use[2];
    uint32_t sig;
    // a leaf: the head of its binary terms (0: curried); a binary term: its
    // leaf's head; 0 for every other node
    uint16_t head;
    ENodeKind kind;
    uint8_t mark : 1;
    // a side-decided equality atom asserted while nothing uses its node: 1
    // true, 2 false, and the node not yet merged with that constant
    uint8_t held : 2;
    // a term node of a numeral (every union asks of both roots)
    uint8_t numeral : 1;
    // --- second line ---
    uint32_t id;
    uint32_t size;  // on a root: members of the class
    uint32_t nuses; // on a root: number of entries of the use ring
    uint32_t nwatch; // on a root: equality-atom watches of the members
    uint32_t watches; // term nodes: 1 + index of the list of equality-atom watches (0: none)
    uint32_t shortcuts; // term nodes: 1 + position of the newest shortcut (0: none)
    // undo-stack position of the forest edge to the parent (a stack of 2^32
    // entries would take 128 GB)
    uint32_t ppos;
    uint16_t stamp;  // on a root: scratch mark of a set of classes (Solver::stamp_apart)
    // watched equality atoms: 2 * the report generation + the value of the
    // atom's report in that generation (see Solver::imply_eq_atom)
    uint16_t reported;
    UseRef uses;    // on a root: entry of the use ring
    const Term *term; // term nodes
    ENode *parent;    // proof forest (term nodes)
    DiseqRecord *diseq;
};
static_assert(sizeof(ENode) == 128 && offsetof(ENode, id) == 64, "the first line of a node holds what closure reads");

inline UseRef use_ref(ENode *n, bool second) { return reinterpret_cast<UseRef>(n) | UseRef(second); }
inline ENode *use_node(UseRef e) { return reinterpret_cast<ENode *>(e & ~UseRef(1)); }
// the link field of an entry, holding the ring's next entry
inline UseRef &use_next(UseRef e) { return use_node(e)->next_use[e & 1]; }
// calls f on the node of each entry of a root's use ring
template <class F>
void for_each_use(const ENode *r, F f)
{
    if (const UseRef h = r->uses) {
        UseRef e = h;
        do {
            ENode *w = use_node(e);
            e = use_next(e);
            f(w);
        } while (e != h);
    }
}

struct DiseqRecord {
    ENode *other;
    const Term *reason;
    DiseqRecord *next;
    uint64_t pos; // undo-stack size when the disequality was recorded
};

class Solver {
public:
    struct Stats {
        uint64_t nodes_created = 0, nodes_deleted = 0, merge_calls = 0, diseq_calls = 0, unions = 0,
                 unions_undone = 0, retold = 0;
    };

    explicit Solver(TermManager *tm);
    ~Solver();
    Solver(const Solver &) = delete;
    Solver &operator=(const Solver &) = delete;

    // --- settings (written by the owner before the first term is added) ---
    void set_logger(Logger *l) { logger_ = l; }
    void set_propagator(EqPropagator *p) { propagator_ = p; }
    EqPropagator *get_propagator() const { return propagator_; }
    void set_proofs_enabled(bool b) { proofs_ = b; }
    // An e-graph of its own for proofs of literals handed to it afterwards
    // (the deferred steps, the interpolator's local checks): proofs on, no
    // implied atoms queued.
    static std::unique_ptr<Solver> make_prover(TermManager *tm);
    bool proofs_enabled() const { return proofs_; }
    void set_record_congruence_pairs(bool b) { record_pairs_ = b; }
    void set_root_selector(EqRootSelector *s) { selector_ = s; }
    // 0 none, 1 terms merged into true's class, 2 also false's
    void set_implied_mode(int m) { implied_mode_ = m; }
    int implied_mode() const { return implied_mode_; }
    void set_retell_mode(bool b) { retell_ = b; }
    bool retell_mode() const { return retell_; }
    // Also report equality atoms (= x y) over non-Boolean terms: true once x
    // and y share a class, false once their classes are disequal (with
    // implied-literal mode 2). Only atoms added after the setting are watched.
    void set_eq_atom_propagation(bool b) { watch_eq_atoms_ = b; }
    bool eq_atom_propagation() const { return watch_eq_atoms_; }

    // --- asserting ---
    void add_term(const Term *t);
    bool has_node(const Term *t) const
    {
        return t->get_id() < term_nodes_.size() && term_nodes_[t->get_id()] != nullptr;
    }
    bool assert_atom(const Term *atom, bool positive);
    bool assert_equality(const Term *a, const Term *b, bool positive);
    bool is_consistent() const { return consistent_; }
    // A literal the engine has assigned and will assert next: a watched
    // equality atom among them is not reported back as implied with that
    // value until the reports start a new generation (the engine would
    // only find it assigned already). Other literals are left alone.
    void expect_literal(const Term *atom, bool positive)
    {
        if (!watch_eq_atoms_ || !has_node(atom)) return;
        ENode *n = term_nodes_[atom->get_id()];
        // a report of the other value made in this generation stays on record
        if (n->reported >> 1 != report_gen_) n->reported = uint16_t(2 * report_gen_ + uint32_t(positive));
    }
    // Merges every held atom (see ENode::held) with its value's constant,
    // so that the classes show the whole assignment (before a model is read
    // from them).
    void settle_held_atoms();

    // --- queries ---
    const Term *find_representative(const Term *t) const;
    void get_class_members(const Term *t, std::vector<const Term *> &out) const;
    void get_classes(std::vector<const Term *> &out) const;
    bool are_disequal(const Term *a, const Term *b);
    bool get_disequality_reasons(const Term *a, const Term *b, std::vector<const Term *> &out) const;
    bool get_head_key(const Term *t, int64_t &key) const;
    // `watched` (when asked for) tells an equality atom decided by the
    // classes of its sides (explain it with explain_since) from a term merged
    // into true's or false's class
    bool pop_implied(const Term *&atom, bool &negated, uint64_t *stamp = nullptr, bool *watched = nullptr);

    // --- levels and undo ---
    void push_level();
    void backtrack(uint64_t levels);
    void backtrack_to_size(uint64_t n);
    void retract_term(const Term *t);
    void set_push_depth(uint64_t d);
    void reset();
    uint64_t undo_size() const { return undo_.size(); }
    uint64_t decision_level() const { return level_; }

    // --- explanations and proofs ---
    EqProof *explain_equality(const Term *a, const Term *b, std::vector<const Term *> &out);
    EqProof *get_conflict_explanation(std::vector<const Term *> &out, bool &first_negated);
    EqProof *explain_implied(const Term *atom, uint64_t stamp, bool negated,
                             std::vector<const Term *> &out, bool &first_negated);
    // Explains a literal implied when the undo stack had `cutoff` entries,
    // at any later time before backtracking below that point, from what was
    // asserted before it only. The state and the queues stay as they are.
    EqProof *explain_since(const Term *atom, bool negated, uint64_t cutoff, std::vector<const Term *> &out,
                           bool &first_negated);
    // Proves a set of literals (terms, possibly under "not") inconsistent;
    // throws an internal error when they are consistent.
    EqProof *get_proof(const std::vector<const Term *> &literals);
    EqProof *get_proof(const EqConflict *c) { return get_proof(c->literals()); }
    // The same for atoms with their values, and the proof of a deferred
    // step (see EqDeferred), made at a level of its own that is taken back
    // after; throws an internal error when the literals do not give what the
    // step states.
    EqProof *get_proof(const std::vector<std::pair<const Term *, bool>> &atoms);
    EqProof *prove_deferred(const EqDeferred &d);
    EqHyp *make_hypothesis(const Term *atom) const;
    // congruence pairs met by the last explanation (smaller term id first)
    const std::vector<std::pair<const Term *, const Term *>> &congruence_pairs() const
    {
        return cong_pairs_;
    }
    bool empty_set_flag() const { return empty_set_flag_; }
    // Two consecutive asserted equalities a = b, b = c met by the last
    // explanation: the reasons and the outer terms.
    struct Chain {
        const Term *r1, *r2, *a, *c;
    };
    const std::vector<Chain> &transitivity_chains() const { return chains_; }

    const Stats &stats() const { return stats_; }
    TermManager *term_manager() const { return tm_; }
    // writes the undo stack and the classes (debugging aid)
    void dump(std::ostream &os) const;
    // Whether the table of disequalities by their sides holds exactly the
    // newest record of each pair of nodes that a negated equality separated,
    // as found on the undo stack (for tests).
    bool disequality_table_consistent() const;

    class error : public Exception {
    public:
        using Exception::Exception;
    };

private:
    enum UndoKind : uint8_t { LEVEL, LEAF, NODE, TELL, MERGE, EQ, NEQ, EDGE, SHORTCUT, HELD };
    // 32 bytes: a disequality keeps only its two records, which name the
    // two roots it joined
    struct Undo {
        UndoKind kind;
        uintptr_t w1, w2, w3;
    };
    struct Witness {
        ENode *x = nullptr, *y = nullptr;
        const Term *reason = nullptr;
        bool numeric = false;
        ENode *r1 = nullptr, *r2 = nullptr;
        const Term *k1 = nullptr, *k2 = nullptr;
    };
    struct PairHash {
        size_t operator()(const std::pair<const void *, const void *> &p) const
        {
            return std::hash<const void *>()(p.first) * 31 + std::hash<const void *>()(p.second);
        }
    };
    using TermPair = std::pair<const Term *, const Term *>;
    static TermPair ordered(const Term *a, const Term *b)
    {
        return b->get_id() < a->get_id() ? TermPair(b, a) : TermPair(a, b);
    }

    // Every assertion looks its terms' nodes up: the lookup is inline, the
    // walk that builds missing nodes is not.
    ENode *get_node(const Term *t, bool create)
    {
        if (ENode *n = known_node(t)) return n;
        return build_node(t, create);
    }
    ENode *build_node(const Term *t, bool create);
    // a term being built by build_node, its arguments added from the last
    struct BuildFrame {
        const Term *term;
        ENode *leaf;
        ENode *list;
        ENode *first;  // a binary term's first argument
        uint64_t next; // arguments still to add, from the last one
        bool cons;     // whether the arguments go into the term's cell list
        bool binary;   // whether the term is its two arguments under its leaf's head
    };
    // build_node's stack, kept between calls (every atom told builds a node)
    std::vector<BuildFrame> build_stack_;
    // An equality atom over terms that are not Boolean, with its sides
    // watched and no proofs: decided by its sides alone, it is a leaf of its
    // own, out of the congruence of its arguments (see get_node).
    bool side_decided(const Term *t) const
    {
        return watch_eq_atoms_ && !proofs_ && t->get_arity() == 2 && tm_->is_equality(t->get_symbol()) &&
               t->get_arg(0)->get_type() != tm_->get_bool_type();
    }
    // the key of a term's leaf: its symbol, or the term itself for the terms
    // that are leaves of their own (if-then-else terms, side-decided atoms)
    int64_t leaf_key(const Term *t) const
    {
        return leaf_key(t, tm_->is_term_ite(t->get_symbol()) || side_decided(t));
    }
    static int64_t leaf_key(const Term *t, bool own)
    {
        return own ? -int64_t(t->get_id()) : int64_t(t->get_symbol()->id);
    }
    // The node of a term when it has one, else null (the node table grows to
    // the term's id).
    ENode *known_node(const Term *t)
    {
        const uint64_t id = t->get_id();
        return id < term_nodes_.size() ? term_nodes_[id] : grow_known(t);
    }
    ENode *grow_known(const Term *t);
    // the leaf of key leaf_key(t), made when missing
    ENode *get_leaf(const Term *t, int64_t key);
    ENode *&leaf_slot(int64_t key);
    ENode *find_leaf(int64_t key) const;
    ENode *intern_node(ENode *x, ENode *y, const Term *t, uint16_t head = 0);
    ENode *alloc_node();
    void free_node(ENode *n);
    bool merge(ENode *x, ENode *y, const Term *reason);
    // the terms a union of u's and v's classes that no atom asserted tells
    // the propagator
    std::pair<ENode *, ENode *> told_pair(ENode *u, ENode *v) const;
    void settle_held(ENode *x);
    bool assert_disequality(ENode *x, ENode *y, const Term *reason);
    bool check_disequality(ENode *x, ENode *y);
    void choose_survivor(ENode *u, ENode *v, ENode *&b, ENode *&a);
    void add_forest_edge(ENode *u, ENode *v);
    void collect_implied(ENode *u, ENode *v, uint64_t stamp);
    // equality-atom watches (egraph_watch.cpp)
    // one side's watch of an atom
    struct EqWatch {
        ENode *atom, *other;
    };
    void watch_eq_atom(ENode *n);
    void unwatch_eq_atom(ENode *n);
    // gives back a node's list of watches (when it has one)
    void release_watch_list(ENode *n);
    // calls f on each watch of node m, newest first
    template <class F>
    void for_each_watch(const ENode *m, F f) const
    {
        if (m->watches == 0) return;
        const std::vector<EqWatch> &l = watch_lists_[m->watches - 1];
        for (size_t i = l.size(); i-- > 0;) f(l[i]);
    }
    bool roots_disequal(ENode *c, ENode *d) const;
    // Stamps the roots of the classes that the records from `first` to
    // `last` (ring order, both included) hold apart; returns the stamp.
    uint32_t stamp_apart(DiseqRecord *first, DiseqRecord *last);
    // a stamp no root carries yet
    uint32_t new_stamp();
    // The walks after a union call this for every watch they pass, and most
    // calls find the atom decided or reported already: those tests are
    // inline, the report is not.
    void imply_eq_atom(ENode *atom, bool value, uint64_t stamp)
    {
        // an atom whose node is already with true or false (or held) was reported then
        ENode *r = atom->root;
        if (atom->held || r == true_node()->root || r == false_node()->root) return;
        // The unions that one check makes find the same atom again and again
        // (from both of its sides, and from each class that a union newly holds
        // apart): the first report stands, with the earliest stamp.
        if (atom->reported != 2 * report_gen_ + uint32_t(value)) report_eq_atom(atom, value, stamp);
    }
    void report_eq_atom(ENode *atom, bool value, uint64_t stamp);
    void eq_atoms_after_union(ENode *b, ENode *a, DiseqRecord *a_ring);
    void eq_atoms_after_disequality(ENode *r, ENode *s);
    void imply_false_towards(ENode *first, ENode *end, ENode *target, uint64_t stamp);
    void imply_false_between(ENode *first, ENode *end, ENode *target, uint64_t stamp);
    static uint64_t pair_key(const ENode *x, const ENode *y)
    {
        return x->id < y->id ? key2(x->id, y->id) : key2(y->id, x->id);
    }
    const Term *disequality_before(ENode *d, ENode *c, uint64_t cutoff, ENode *&o, ENode *&t);
    // key of an equality reason's sides in diseq_by_sides_ (0: none)
    uint64_t reason_sides_key(const Term *reason) const;
    void push_undo(UndoKind k, uintptr_t w1 = 0, uintptr_t w2 = 0, uintptr_t w3 = 0)
    {
        undo_.push_back({k, w1, w2, w3});
    }
    void undo_last(bool retell);
    // undo_last's body, inline into the loops of backtracking (egraph_undo.cpp)
    void undo_step(bool retell);
    void undo_merge(ENode *b, ENode *a, ENode *l);
    void retell_pass();
    void clear_queues()
    {
        implied_true_.clear();
        implied_false_.clear();
        next_report_generation();
    }
    void next_report_generation()
    {
        if (++report_gen_ == uint32_t(1) << 15) {
            for_each_carved_node([](ENode &n) { n.reported = 0; });
            report_gen_ = 1;
        }
    }
    // Calls f on every node handed out so far (live or freed): the rest of
    // the newest chunk is never read before a node is made there, and
    // writing it would make all of it resident.
    template <class F>
    void for_each_carved_node(F f)
    {
        for (size_t c = 0; c < chunks_.size(); ++c) {
            const size_t n = c + 1 == chunks_.size() ? chunk_used_ : node_chunk;
            for (size_t i = 0; i < n; ++i) f(chunks_[c][i]);
        }
    }
    static uint64_t key2(uint32_t a, uint32_t b) { return uint64_t(a) | (uint64_t(b) << 32); }
    static SigKey sig_key(const ENode *w) { return {key2(w->c1->root->sig, w->c2->root->sig), w->head}; }
    bool is_numeral(const Term *t) const { return tm_->get_number(t->get_symbol(), nullptr); }
    static bool is_numeral(const ENode *n) { return n->numeral; }
    bool is_leq(const Term *t) const
    {
        return t->get_symbol() == tm_->get_rat_leq_symbol() || t->get_symbol() == tm_->get_int_leq_symbol();
    }
    bool is_eq_atom(const Term *t) const
    {
        return tm_->is_equality(t->get_symbol()) || t->get_type() != tm_->get_bool_type();
    }
    // asked for by every union and every report: the lookup is inline, the
    // making of the nodes is not
    ENode *true_node() { return true_node_ ? true_node_ : make_true_node(); }
    ENode *false_node() { return false_node_ ? false_node_ : make_false_node(); }
    ENode *make_true_node();
    ENode *make_false_node();

    // explanations
    void clear_workspace();
    EqProof *explain_nodes(ENode *x, ENode *y);
    EqProof *explain_congruence(ENode *x, ENode *y);
    EqProof *explain_edge(ENode *w, ENode *p, bool left);
    EqProof *explain_path(ENode *x, ENode *r, ENode *y);
    void explain_path_shortcut(ENode *x, ENode *r, ENode *y);
    void record_chains(ENode *x, ENode *r, ENode *y);
    static uint64_t memo_key(const ENode *x, const ENode *y) { return pair_key(x, y); }
    bool memo_hit(uint64_t key, EqProof *&p);
    bool path_older_than(ENode *x, ENode *y, uint64_t cutoff);
    // one past the undo position of the newest forest edge between x and y
    // (UINT64_MAX when they are in different trees)
    uint64_t joined_at(ENode *x, ENode *y);
    EqProof *explain_disequal_sides(const Term *atom, ENode *d, ENode *c, const Term *m, ENode *o, ENode *t,
                                    std::vector<const Term *> &out, bool &first_negated);
    void undo_to(uint64_t n);
    EqProof *explain_literal(const Term *atom, bool negated, std::vector<const Term *> &out,
                             bool &first_negated);
    EqProof *conflict_proof(std::vector<const Term *> *out, bool &first_negated);
    void add_reason(const Term *r);
    EqProof *hyp_of(const TermPair &p);
    ENode *false_neighbour(ENode *n, ENode *m);

    static constexpr size_t node_chunk = 9362;
    TermManager *tm_;
    Logger *logger_ = nullptr;
    EqPropagator *propagator_ = nullptr;
    EqRootSelector *selector_ = nullptr;
    ENode nil_;
    std::vector<ENode *> chunks_;
    std::vector<ENode *> free_nodes_;
    size_t chunk_used_ = 0;
    size_t diseq_used_ = 0;
    std::vector<DiseqRecord *> diseq_chunks_;
    std::vector<DiseqRecord *> free_diseq_;
    uint32_t last_id_ = 0;
    std::vector<std::pair<ENode *, ENode *>> pending_;
    std::vector<ENode *> term_nodes_;
    std::vector<ENode *> live_terms_; // the term nodes, oldest first
    WideSigTable cong_table_;
    // (child id, child id, head) to the node: hash-consing of terms and cells
    WideSigTable node_table_;
    // heads of the leaves undone, to be given again; the next new one
    std::vector<uint16_t> free_heads_;
    uint32_t next_head_ = 1;
    std::unordered_map<TermPair, EqHyp *, PairHash> hyp_cache_;
    // asserted equalities by their sides; pooled entries, as the search
    // asserts and undoes them all the time
    HashTable<TermPair, const Term *, IdPairHash, IdPairEqual> asserted_;
    // The leaves by their keys (leaf_key): a symbol's at its id in the
    // first, a term's own at the term's id in the second. A side-decided
    // atom that a backjump removed makes its own leaf again when it is told
    // again, and a node-based map allocated and freed an entry each time.
    std::vector<ENode *> symbol_leaves_, own_leaves_;
    ChunkedStack<Undo> undo_;
    bool consistent_ = true;
    Witness witness_;
    // explanation workspace
    std::vector<const Term *> reasons_;
    // reasons_ holds the terms whose mark is reason_gen_
    std::vector<uint32_t> reason_mark_;
    uint32_t reason_gen_ = 1;
    void clear_reasons()
    {
        reasons_.clear();
        if (++reason_gen_ != 0) return;
        std::fill(reason_mark_.begin(), reason_mark_.end(), 0);
        reason_gen_ = 1;
    }
    // node pairs (pair_key) explained in this explanation, with their proofs
    ScratchTable<EqProof *> memo_;
    std::vector<TermPair> cong_pairs_;
    bool empty_set_flag_ = false;
    int implied_mode_ = 2;
    struct Implied {
        const Term *atom;
        uint64_t stamp;
        bool watched;
    };
    std::deque<Implied> implied_true_, implied_false_;
    ENode *true_node_ = nullptr, *false_node_ = nullptr;
    bool record_pairs_ = false;
    bool proofs_ = false;
    bool retracting_ = false;
    uint64_t level_ = 0;
    bool retell_ = false;
    uint64_t push_depth_ = 0;
    // Terms to tell again, newest last, behind level markers (see
    // retell_pass). Entries below retell_floor_ are gone; retell_marks_
    // holds the positions of the markers, oldest first.
    std::vector<uintptr_t> retell_list_;
    size_t retell_floor_ = 0;
    std::deque<size_t> retell_marks_;
    void mark_retell_level(uint64_t left);
    void drop_retell_top();
    // equalities asserted between nodes already in one class: explanations
    // without proofs may take them instead of the longer forest path
    struct Shortcut {
        ENode *other;
        const Term *reason;
        uint64_t pos;   // undo-stack size when it was recorded
        uint32_t older; // 1 + position of the node's next older one (0: none)
    };
    // Each node's shortcuts are a list through this pool, newest first
    // (ENode::shortcuts). They are recorded and undone in stack order, two
    // at a time (one for each side), so undo takes them off the top.
    ChunkedStack<Shortcut, 1024> shortcut_pool_;
    uint64_t num_shortcuts_ = 0;
    // explanations take only shortcuts and disequalities recorded below this
    uint64_t cutoff_ = UINT64_MAX;
    bool watch_eq_atoms_ = false;
    // the nodes held so far, in the order of their undo entries (a settled
    // one stays, with its flag cleared)
    std::vector<ENode *> held_;
    // The watches of each side of the equality atoms over non-Boolean terms,
    // oldest first: undo takes an atom's watch off the end of both its
    // sides' lists. A union walks the lists of all members of one class,
    // and one array per node holds a member's watches in a line or two,
    // where a pool in creation order spread them over a line each. Lists
    // given back keep their blocks for the next node that needs one.
    std::vector<std::vector<EqWatch>> watch_lists_;
    std::vector<uint32_t> free_watch_lists_;
    // (side, side) to the watched atom over exactly these two nodes; &nil_
    // once two atoms share their sides (their watch lists hold them apart)
    SigTable eq_pairs_;
    // (side, side) of an equality reason to the newest disequality record
    // it made (the one in the first side's ring); the record it hides is kept
    // in the undo entry and comes back when the newer one is undone. An
    // explanation looks its disequality up here instead of walking a ring
    // that a `distinct` over n terms makes n long.
    BasicSigTable<DiseqRecord> diseq_by_sides_;
    uint16_t last_stamp_ = 0; // wraps with the field it is written to
    // Reports of watched atoms made in the current generation are still in
    // the queues or were popped since: a step undone or the queues emptied
    // starts a new one.
    uint32_t report_gen_ = 1;
    // eq_atoms_after_union: the classes that a union newly holds apart from
    // the survivor's former members
    std::vector<ENode *> newly_apart_;
    // explain_path_shortcut: the positions of the nodes on the path being
    // explained, by node id (an open-addressing table of that path)
    std::vector<uint64_t> path_slots_;
    // the nodes of the paths being explained, the outermost call's first
    std::vector<ENode *> path_nodes_;
    // the jumps over shortcuts chosen for the paths being explained
    struct Jump {
        size_t to;
        const Term *reason;
    };
    std::vector<Jump> jumps_;
    std::vector<Chain> chains_;
    Stats stats_;
};

} // namespace drev::euf
