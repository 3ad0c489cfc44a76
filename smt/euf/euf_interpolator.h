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
#include <iosfwd>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "smt/euf/eq_proof.h"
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
    // handled by pointer, which is their identity in every table.
    struct Path {
        std::vector<Edge> edges;
        bool empty() const { return edges.empty(); }
        const Term *first() const { return edges.front().from; }
        const Term *last() const { return edges.back().to; }
    };
    // An edge in a table stands for the unordered pair of its terms.
    struct EdgeKey {
        uint64_t lo, hi;
        bool operator==(const EdgeKey &o) const { return lo == o.lo && hi == o.hi; }
    };
    struct EdgeKeyHash {
        size_t operator()(const EdgeKey &k) const { return size_t(k.lo * 0x9e3779b97f4a7c15ULL ^ k.hi); }
    };
    static EdgeKey key_of(const Edge &e)
    {
        uint64_t a = e.from->get_id(), b = e.to->get_id();
        return a < b ? EdgeKey{a, b} : EdgeKey{b, a};
    }

    // The main path, the parent paths of each congruence edge (one entry
    // per argument position, null where the arguments are the same term)
    // and the colors of the edges (true: B). The graph owns its root and
    // every distinct parent path.
    struct CongruenceGraph {
        Path *root = nullptr;
        std::unordered_map<EdgeKey, std::vector<Path *>, EdgeKeyHash> parents;
        std::unordered_map<EdgeKey, bool, EdgeKeyHash> colors;
        CongruenceGraph() = default;
        CongruenceGraph(const CongruenceGraph &) = delete;
        CongruenceGraph &operator=(const CongruenceGraph &) = delete;
        ~CongruenceGraph() { clear(); }
        void clear();
        const std::vector<Path *> *parents_of(const Edge &e) const
        {
            auto it = parents.find(key_of(e));
            return it == parents.end() ? nullptr : &it->second;
        }
        // an edge without a color counts as (and becomes) A
        bool color(const Edge &e) { return colors[key_of(e)]; }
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
    void clear_factor_cache();
    void clear_premise_cache();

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
    // the class of a term, every symbol counting as uninterpreted
    itp::Partition term_class(const Term *t) { return classifier_->classify(t, true); }
    // The union of a set of paths in first-seen order: conjunctions built
    // over it must not depend on addresses.
    struct PathSet {
        std::vector<Path *> order;
        std::unordered_set<Path *> members;
        void add(Path *p)
        {
            if (members.insert(p).second) order.push_back(p);
        }
    };

    std::unordered_map<Path *, std::vector<Factor>> factor_cache_;
    std::unordered_map<Path *, std::unique_ptr<PathSet>> premise_cache_;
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
    std::vector<EqProof *> stack{proof};
    std::unordered_set<const EqProof *> seen;
    while (!stack.empty()) {
        EqProof *p = stack.back();
        stack.pop_back();
        if (!seen.insert(p).second) continue;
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
