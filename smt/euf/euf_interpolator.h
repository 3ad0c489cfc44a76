// Craig interpolants of equality conflicts, and the splitting of conflict
// proofs at AB-mixed equalities.
//
// A conflict is a disequality (an asserted negated equality, or two distinct
// numerals) and a proof that its two sides are equal. The proof is turned
// into a congruence graph: one main path of equality steps between the two
// sides, each step either an asserted equality (a basic edge, colored by the
// side its atom comes from) or a congruence between two applications of one
// symbol, justified by one parent path per argument. The graph is then made
// colorable (no congruence edge joins an A-only term to a B-only one) by
// cutting such edges at a middle application built from shared terms of the
// parent paths. Cutting every path into maximal single-colored factors gives
// the interpolant: an A factor contributes "its B premises imply its end
// terms equal", a B factor the partial interpolants of its parent paths.
#pragma once

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "smt/euf/eq_proof.h"
#include "smt/euf/sig_table.h"
#include "smt/terms/term.h"
#include "smt/theory/itp_services.h"
#include "smt/utils/exception.h"

namespace drev {
class TermManager;
}

namespace drev::euf {

class Solver;

class Interpolator {
public:
    struct error : public Exception {
        using Exception::Exception;
    };

    // One oriented equality step from = to.
    struct Edge {
        const Term *from, *to;
    };
    // Consecutive edges: each edge's `to` is the next one's `from`. Paths are
    // handled by pointer; they belong to the interpolator, which numbers them
    // (`id`, the index of the per-path tables) and hands them out again at
    // the next interpolant or split.
    struct Path {
        std::vector<Edge> edges;
        uint32_t id = 0;
        bool empty() const { return edges.empty(); }
        const Term *first() const { return edges.front().from; }
        const Term *last() const { return edges.back().to; }
    };
    // An edge in a table stands for the unordered pair of its terms.
    struct EdgeKey {
        uint64_t lo, hi;
        bool operator==(const EdgeKey &o) const { return lo == o.lo && hi == o.hi; }
    };
    static EdgeKey key_of(const Edge &e)
    {
        uint64_t a = e.from->get_id(), b = e.to->get_id();
        return a < b ? EdgeKey{a, b} : EdgeKey{b, a};
    }
    // the pair as one word, the key of the graph's tables (term ids are
    // counts of terms made, far below 2^32)
    static uint64_t code_of(const EdgeKey &k)
    {
        if ((k.lo | k.hi) >> 32) throw error("term id beyond the range of congruence graph keys");
        return k.lo << 32 | k.hi;
    }
    static uint64_t code_of(const Edge &e) { return code_of(key_of(e)); }

    // The main path, the parent paths of each congruence edge (one entry
    // per argument position, null where the arguments are the same term)
    // and the colors of the edges (true: B). The paths belong to the
    // interpolator. The tables are emptied in constant time and keep their
    // room, so that a graph made for every lemma of a refutation allocates
    // only while it grows past the largest one before it.
    struct CongruenceGraph {
        struct ParentEntry {
            EdgeKey key;
            std::vector<Path *> paths;
        };
        Path *root = nullptr;
        CongruenceGraph() = default;
        CongruenceGraph(const CongruenceGraph &) = delete;
        CongruenceGraph &operator=(const CongruenceGraph &) = delete;
        void clear()
        {
            root = nullptr;
            live_parents_ = 0;
            parent_index_.clear();
            colors_.clear();
            colored_.clear();
        }
        const std::vector<Path *> *parents_of(const Edge &e) const
        {
            const uint32_t *i = parent_index_.get(code_of(e));
            return i ? &parents_[*i].paths : nullptr;
        }
        // The parent list of the edge; `fresh` when it was made by this call
        // (then empty, to be filled by the caller).
        std::vector<Path *> &add_parents(const Edge &e, bool &fresh)
        {
            uint32_t *at;
            fresh = parent_index_.insert(code_of(e), uint32_t(live_parents_), &at);
            if (!fresh) return parents_[*at].paths;
            if (live_parents_ == parents_.size()) parents_.emplace_back();
            ParentEntry &entry = parents_[live_parents_++];
            entry.key = key_of(e);
            entry.paths.clear();
            return entry.paths;
        }
        // the parent lists in the order their edges were met
        std::span<const ParentEntry> parent_entries() const { return {parents_.data(), live_parents_}; }
        // an edge without a color counts as (and becomes) A
        bool color(const Edge &e)
        {
            uint8_t *at;
            if (colors_.insert(code_of(e), 0, &at)) colored_.push_back(key_of(e));
            return *at != 0;
        }
        void set_color(const Edge &e, bool in_b)
        {
            uint8_t *at;
            if (colors_.insert(code_of(e), 0, &at)) colored_.push_back(key_of(e));
            *at = in_b;
        }
        // the colored edges in the order they got their colors
        const std::vector<EdgeKey> &colored() const { return colored_; }
        bool color_of(const EdgeKey &k) const
        {
            const uint8_t *c = colors_.get(code_of(k));
            return c && *c;
        }

    private:
        std::vector<ParentEntry> parents_;
        size_t live_parents_ = 0;
        ScratchTable<uint32_t> parent_index_;
        ScratchTable<uint8_t> colors_;
        std::vector<EdgeKey> colored_;
    };

    // A maximal single-colored stretch of a path; `path` is null when the
    // stretch is the whole path.
    struct Factor {
        Path *path;
        bool in_b;
    };

    Interpolator(TermManager *mgr, Solver *egraph);
    ~Interpolator();
    Interpolator(const Interpolator &) = delete;
    Interpolator &operator=(const Interpolator &) = delete;

    // The interpolant of the conflict proved by `proof` (an EqNeq or an
    // EqNumericNeq step; the caller keeps its reference).
    const Term *get_interpolant(itp::TermClassifier *classifier, EqProof *proof);
    // Splits a conflict proof at split and AB-mixed equalities: re-proves it
    // over the halves of the equalities split earlier (recorded in `splits`)
    // and, when the conflict's own atom is AB-mixed, cuts it through a shared
    // term into an A conflict and a B conflict. Each non-null part carries
    // one reference for the caller.
    std::pair<EqProof *, EqProof *> split_mixed_proof(itp::TermClassifier *classifier, EqProof *proof,
                                                      itp::EqItpMap *splits);

    // ---- congruence graphs, over the classifier of the current call
    void set_classifier(itp::TermClassifier *c) { classifier_ = c; }
    void build_graph(const Term *atom, EqProof *proof, CongruenceGraph &graph);
    // Whether every congruence end of the proof is a subterm of the atom or
    // of a hypothesis: the interpolant can name only those. `hyps` gets the
    // hypothesis atoms, once per step, in the order of for_each_hypothesis.
    bool congruences_named(const Term *atom, EqProof *proof, std::vector<const Term *> &hyps);
    // The graph of the proof; false (and an empty graph) when a congruence
    // end is no subterm of the allowed atoms. With no allowed atoms given
    // the caller has checked the ends.
    bool graph_from_proof(EqProof *proof, CongruenceGraph &graph, const std::vector<const Term *> *allowed);
    // The equality of the proof's sides proved again in the private core
    // from the hypothesis atoms in `atoms` (as congruences_named gives
    // them), to which the conflict atom is added.
    EqProof *reprove(const Term *atom, EqProof *proof, std::vector<const Term *> &atoms);
    // whether terms of the two classes may join by a congruence edge
    static bool colorable(itp::Partition ca, itp::Partition cb);
    bool make_colorable(CongruenceGraph &in, CongruenceGraph &out);
    const Term *split_at_common_term(const Path *path, Path *&left, Path *&right);
    const Term *make_middle_term(const Symbol *symbol, std::vector<const Term *> &args);

    // ---- path interpolation
    const Term *path_equality(const Path *path);
    const std::vector<Factor> &get_factors(CongruenceGraph &graph, Path *path);
    const std::vector<Path *> &get_premises(CongruenceGraph &graph, Path *path);
    const Term *premise_implication(CongruenceGraph &graph, Path *path);
    const Term *b_interpolant(CongruenceGraph &graph, Path *path);
    const Term *a_interpolant(CongruenceGraph &graph);
    void clear_factor_cache() { ++factor_gen_; }
    void clear_premise_cache() { ++premise_gen_; }

    // ---- splitting
    void extract_constraints(EqProof *proof, std::vector<const Term *> &atoms);

    // ---- texts (debugging aids)
    void print_edge(const Edge &e, std::ostream &os) const;
    void print_path(const Path *p, std::ostream &os) const;
    void write_graph(const CongruenceGraph &g, std::ostream &os) const;
    std::string edge_to_string(const Edge &e) const;
    std::string path_to_string(const Path *p) const;
    std::string graph_to_string(const CongruenceGraph &g) const;
    void print_proof_rec(const EqProof *p, int depth, std::ostream &os) const;
    void print_proof(const EqProof *p) const;

    Solver *local_solver() const { return local_solver_.get(); }

private:
    // One level of the private core, taken back on every way out: the core
    // is left at the level where it was found.
    struct LocalLevel {
        Solver &s;
        explicit LocalLevel(Solver &solver);
        ~LocalLevel();
    };
    // Calls on_hyp on every hypothesis and on_congr on every congruence
    // step reachable through transitivity and congruence, once per step; any
    // other step raises `bad_step`.
    template <class H, class C> void for_each_step(EqProof *proof, const char *bad_step, H on_hyp, C on_congr);
    template <class F> void for_each_hypothesis(EqProof *proof, const char *bad_step, F f)
    {
        for_each_step(proof, bad_step, f, [](EqCongr *) {});
    }
    // the class of a term, every symbol counting as uninterpreted (the
    // classifier keeps its answers until it records something new)
    itp::Partition term_class(const Term *t) { return classifier_->classify(t, true); }
    // a path of the interpolator's, empty
    Path *new_path();
    // every path handed out goes back to the interpolator (at the start of
    // an interpolant or a split: nobody holds a graph across them)
    void reclaim_paths();
    // Whether every one of the ends (a table of term ids) is a subterm of
    // one of the atoms; a term-level if-then-else counts as a whole.
    bool ends_within(const std::vector<const Term *> &atoms, const ScratchTable<uint8_t> &ends);
    // The per-path tables: an entry counts while its generation is the
    // table's, so that each is emptied in constant time.
    struct FactorEntry {
        uint64_t gen = 0;
        std::vector<Factor> factors;
    };
    struct PremiseEntry {
        uint64_t gen = 0;
        // the union of the premise paths in first-seen order: conjunctions
        // built over it must not depend on addresses
        std::vector<Path *> order;
    };
    // (deques: an entry stays where it is while the table grows, and
    // callers hold the factors of one path while those of others are made)
    template <class E> E &entry_of(std::deque<E> &table, const Path *p)
    {
        if (table.size() <= p->id) table.resize(size_t(p->id) + 1);
        return table[p->id];
    }
    bool has_premises(const Path *p) const { return p->id < premises_.size() && premises_[p->id].gen == premise_gen_; }

    std::vector<std::unique_ptr<Path>> paths_;
    size_t paths_used_ = 0;
    std::deque<FactorEntry> factors_;
    uint64_t factor_gen_ = 1;
    std::deque<PremiseEntry> premises_;
    uint64_t premise_gen_ = 1;
    // marks of paths (by id) and their generation, for unions of path sets
    std::vector<uint64_t> path_marks_;
    uint64_t mark_gen_ = 0;
    // the partial interpolants of one b_interpolant call, by path id
    std::vector<std::pair<uint64_t, const Term *>> path_itps_;
    uint64_t itp_gen_ = 0;
    // the graphs of the conflict at hand
    CongruenceGraph graph_, colorable_;
    // the workspaces of the walks over proofs and terms
    ScratchTable<uint8_t> steps_seen_, ends_, terms_seen_;
    ScratchTable<Path *> built_, copies_;
    std::vector<const Term *> middle_args_;
    std::vector<Path *> left_parents_, right_parents_;
    std::vector<EqProof *> step_stack_;
    std::vector<const Term *> term_stack_;
    std::vector<Path *> path_stack_, premise_work_, premise_deps_, itp_work_, itp_needs_;
    TermManager *mgr_;
    Solver *egraph_;
    itp::TermClassifier *classifier_ = nullptr;
    std::unique_ptr<Solver> local_solver_;
    TermMap middle_terms_;
    std::vector<const Term *> explanation_;
    // the hypothesis atoms of the proof being split
    std::vector<const Term *> constraints_;
};

template <class H, class C>
void Interpolator::for_each_step(EqProof *proof, const char *bad_step, H on_hyp, C on_congr)
{
    std::vector<EqProof *> &stack = step_stack_;
    stack.assign(1, proof);
    steps_seen_.clear();
    while (!stack.empty()) {
        EqProof *p = stack.back();
        stack.pop_back();
        if (!steps_seen_.insert(reinterpret_cast<uintptr_t>(p), 1)) continue;
        if (auto *h = step_as<EqHyp>(p)) {
            on_hyp(h);
        } else if (auto *t = step_as<EqTrans>(p)) {
            for (EqProof *q : t->steps()) stack.push_back(q);
        } else if (auto *c = step_as<EqCongr>(p)) {
            on_congr(c);
            for (EqProof *q : c->args())
                if (q) stack.push_back(q);
        } else {
            throw error(bad_step);
        }
    }
}

} // namespace drev::euf
