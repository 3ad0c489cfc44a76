// Interpolants of equality conflicts from their colorable congruence graphs.
//
// Every path is cut into maximal single-colored factors. An A-colored path
// relies on B facts only through the parent paths of its congruence edges:
// its B premises. A B-colored path contributes what its parents' partial
// interpolants say. With the disequality on the B side, the interpolant is
// the partial interpolant of the main path; on the A side, the A-colored
// ends of the main path are stripped and the interpolant says that, under
// their premises, the end terms of the remaining middle differ.
#include "smt/euf/euf_interpolator.h"

#include "smt/euf/egraph.h"
#include "smt/terms/term_manager.h"
#include "smt/theory/interface_eq.h"

namespace drev::euf {

// Turns a conflict proof into an interpolant in stages that share member tables indexed by path
// id. get_interpolant first takes back the paths of the previous call, then builds the graph,
// makes a colorable one from it and hands that one's main path to b_interpolant or a_interpolant.
// Both rest on get_factors for the cut by color and on get_premises for the B paths an A path
// depends on. The walks over paths use explicit work lists instead of recursion, and cached
// entries count only while their generation is current.
Interpolator::Interpolator(TermManager *mgr, Solver *egraph)
    : mgr_(mgr), egraph_(egraph), local_solver_(Solver::make_prover(mgr))
{
}

Interpolator::~Interpolator() { local_solver_.reset(); }

Interpolator::Path *Interpolator::new_path()
{
    // The pool grows only when each path made so far is handed out. A path's id is its index and
    // stays with it through reuse, and unique_ptr keeps its address fixed while the vector grows.
    if (paths_used_ == paths_.size()) {
        paths_.push_back(std::make_unique<Path>());
        paths_.back()->id = uint32_t(paths_used_);
    }
    Path *p = paths_[paths_used_++].get();
    // A reused path still holds the edges of its previous use.
    p->edges.clear();
    return p;
}

// The Path objects are kept for reuse, so pointers from before this call must not be used after
// it. As ids start again from 0, both caches have to go too: otherwise the new path 0 would be
// given the factors of the old one.
void Interpolator::reclaim_paths()
{
    paths_used_ = 0;
    graph_.clear();
    colorable_.clear();
    clear_factor_cache();
    clear_premise_cache();
}

Interpolator::LocalLevel::LocalLevel(Solver &solver) : s(solver) { s.push_level(); }

Interpolator::LocalLevel::~LocalLevel() { s.backtrack(1); }

const Term *Interpolator::get_interpolant(itp::TermClassifier *classifier, EqProof *proof)
{
    using itp::TermClassifier;
    classifier_ = classifier;
    // A call that ended in an exception never reached the clearing at the end, so leftovers are
    // dropped here.
    middle_terms_.clear();
    reclaim_paths();
    const Term *atom = nullptr;
    EqProof *sub = nullptr;
    bool b_side = false;
    if (auto *neq = dynamic_cast<EqNeq *>(proof)) {
        atom = neq->atom();
        sub = neq->sub();
        itp::Partition c = classifier->classify_recorded(atom);
        if (c == itp::AB_MIXED || c == itp::UNKNOWN) throw error("AB-mixed term in get_interpolant");
        b_side = TermClassifier::in_b(c);
    } else if (auto *num = dynamic_cast<EqNumericNeq *>(proof)) {
        // There is no atom for two distinct numerals: atom stays null, and the side comes from the
        // numerals. Unless both count as B, the conflict is handled on the A side.
        sub = num->sub();
        itp::Partition c1 = classifier->classify(num->lhs(), true);
        itp::Partition c2 = classifier->classify(num->rhs(), true);
        b_side = TermClassifier::in_b(c1) && TermClassifier::in_b(c2);
    } else if (dynamic_cast<EqNumericRel *>(proof)) {
        throw error("EqNumericRel unsupported");
    } else {
        throw error("unrecognized proof");
    }
    CongruenceGraph &g1 = graph_, &g2 = colorable_;
    build_graph(atom, sub, g1);
    make_colorable(g1, g2);
    const Term *result = b_side ? b_interpolant(g2, g2.root) : a_interpolant(g2);
    if (!middle_terms_.empty()) {
        // the middle terms were built raw, so that each argument is exactly
        // the shared term chosen; the interpolant gets their simplified forms
        TermManager::TermVector keys, values;
        for (const auto &[k, v] : middle_terms_) {
            keys.push_back(k);
            values.push_back(v);
        }
        result = mgr_->substitute_cached(result, keys, values, middle_terms_, true);
        middle_terms_.clear();
    }
    return result;
}

const Term *Interpolator::path_equality(const Path *path)
{
    // A missing or empty path joins a term to itself, so its equality is simply true; first() and
    // last() must not be called on it.
    if (!path || path->empty()) return mgr_->get_true_term();
    const Term *a = path->first(), *b = path->last();
    if (a->get_type() == mgr_->get_bool_type()) return mgr_->make_iff(a, b);
    return make_interface_equality(mgr_, a, b);
}

const std::vector<Interpolator::Factor> &Interpolator::get_factors(CongruenceGraph &graph, Path *path)
{
    FactorEntry &entry = entry_of(factors_, path);
    std::vector<Factor> &out = entry.factors;
    // The returned reference stays usable while factors of other paths are made, but its content
    // is replaced once the cache is cleared and this path is asked for again.
    if (entry.gen == factor_gen_) return out;
    entry.gen = factor_gen_;
    out.clear();
    if (path->empty()) return out;
    const std::vector<Edge> &es = path->edges;
    // Asking for a color also records an uncolored edge as A.
    bool c = graph.color(es.front());
    size_t start = 0;
    for (size_t k = 1; k < es.size(); ++k) {
        bool ck = graph.color(es[k]);
        if (ck == c) continue;
        Path *f = new_path();
        // Colors A A B A give the edge ranges [0,2) in A, [2,3) in B and, after the loop, [3,4) in
        // A.
        f->edges.assign(es.begin() + long(start), es.begin() + long(k));
        out.push_back({f, c});
        start = k;
        c = ck;
    }
    // No change of color was met. The null path spares a copy, and it is never followed, since
    // callers read factor paths only when there are several factors.
    if (start == 0) {
        out.push_back({nullptr, c});
    } else {
        Path *f = new_path();
        f->edges.assign(es.begin() + long(start), es.end());
        out.push_back({f, c});
    }
    return out;
}

// A path that is one B factor is its own only premise; one A factor has the premises of its edges'
// parent paths; a mixed path has those of its factors, and an empty path has none. For an A edge
// f(a) = f(b) whose parent path is colored A B, the set is just the B stretch of that parent path.
// The walk ends only if no path rests on itself.
const std::vector<Interpolator::Path *> &Interpolator::get_premises(CongruenceGraph &graph, Path *path)
{
    // Bottom-up with a work list: a path's set is made once the sets of the
    // paths it rests on are there.
    std::vector<Path *> &work = premise_work_, &deps = premise_deps_;
    work.assign(1, path);
    auto dependencies = [&](Path *p) {
        deps.clear();
        const std::vector<Factor> &fs = get_factors(graph, p);
        if (fs.size() == 1 && fs[0].in_b) return;
        if (fs.size() == 1) {
            for (const Edge &e : p->edges)
                if (const std::vector<Path *> *ps = graph.parents_of(e))
                    for (Path *q : *ps)
                        if (q) deps.push_back(q);
            return;
        }
        for (const Factor &f : fs) deps.push_back(f.path);
    };
    while (!work.empty()) {
        Path *p = work.back();
        // A path can be pushed several times before its set is made; the later copies are dropped
        // here.
        if (has_premises(p)) {
            work.pop_back();
            continue;
        }
        dependencies(p);
        bool ready = true;
        for (Path *q : deps)
            if (!has_premises(q)) {
                // The path p stays below its missing dependencies and is looked at again once they
                // are done.
                work.push_back(q);
                ready = false;
            }
        if (!ready) continue;
        work.pop_back();
        PremiseEntry &set = entry_of(premises_, p);
        set.gen = premise_gen_;
        set.order.clear();
        const std::vector<Factor> &fs = get_factors(graph, p);
        if (fs.size() == 1 && fs[0].in_b) {
            set.order.push_back(p);
            continue;
        }
        // the union of the sets of the dependencies, each path once
        ++mark_gen_;
        for (Path *q : deps)
            for (Path *r : premises_[q->id].order) {
                // Marks of earlier unions hold older generations, so they need no clearing.
                // Keeping the first occurrence of each path makes the order repeatable.
                if (path_marks_.size() <= r->id) path_marks_.resize(size_t(r->id) + 1, 0);
                if (path_marks_[r->id] == mark_gen_) continue;
                path_marks_[r->id] = mark_gen_;
                set.order.push_back(r);
            }
    }
    return premises_[path->id].order;
}

// Builds "not all premises, or the ends are equal". Without premises the left part is the negation
// of true, which leaves the path's equality alone.
const Term *Interpolator::premise_implication(CongruenceGraph &graph, Path *path)
{
    const Term *q = mgr_->get_true_term();
    for (Path *p : get_premises(graph, path)) q = mgr_->make_and(q, path_equality(p));
    return mgr_->make_or(mgr_->make_not(q), path_equality(path));
}

// Conjoins what the path's parts say: a B factor takes the results of its parent paths, so
// asserted B equalities add nothing; an A factor adds its premise implication to the results of
// its premises; a mixed path joins its factors. An empty path gives true. Results are shared
// within one call only.
const Term *Interpolator::b_interpolant(CongruenceGraph &graph, Path *path)
{
    // the partial interpolants of this call, by path id
    const uint64_t gen = ++itp_gen_;
    // The reference points into a vector that a later memo call may resize, so use it at once.
    auto memo = [&](const Path *p) -> const Term *& {
        if (path_itps_.size() <= p->id) path_itps_.resize(size_t(p->id) + 1, {0, nullptr});
        auto &slot = path_itps_[p->id];
        if (slot.first != gen) slot = {gen, nullptr};
        return slot.second;
    };
    // This test must not go through memo, which claims the slot for the current generation and
    // would make an unfinished path look known with a null result.
    auto known = [&](const Path *p) { return p->id < path_itps_.size() && path_itps_[p->id].first == gen; };
    std::vector<Path *> &work = itp_work_, &needs = itp_needs_;
    work.assign(1, path);
    while (!work.empty()) {
        Path *p = work.back();
        if (known(p)) {
            work.pop_back();
            continue;
        }
        const std::vector<Factor> &fs = get_factors(graph, p);
        needs.clear();
        int kind; // 0: one B factor, 1: one A factor, 2: several (or none)
        if (fs.size() == 1 && fs[0].in_b) {
            kind = 0;
            for (const Edge &e : p->edges)
                if (const std::vector<Path *> *ps = graph.parents_of(e))
                    for (Path *q : *ps)
                        if (q) needs.push_back(q);
        } else if (fs.size() == 1) {
            kind = 1;
            // get_premises works on lists of its own, so calling it in the middle of this walk
            // leaves work and needs intact.
            const std::vector<Path *> &premises = get_premises(graph, p);
            needs.assign(premises.begin(), premises.end());
        } else {
            kind = 2;
            for (const Factor &f : fs) needs.push_back(f.path);
        }
        bool ready = true;
        for (Path *q : needs)
            if (!known(q)) {
                work.push_back(q);
                ready = false;
            }
        if (!ready) continue;
        work.pop_back();
        const Term *r = kind == 1 ? premise_implication(graph, p) : mgr_->get_true_term();
        for (Path *q : needs) r = mgr_->make_and(r, memo(q));
        memo(p) = r;
    }
    return memo(path);
}

const Term *Interpolator::a_interpolant(CongruenceGraph &graph)
{
    Path *pi = graph.root;
    const std::vector<Edge> &es = pi->edges;
    // These starting values mean that no B edge was found.
    long n = long(es.size()), first_b = n, last_b = -1;
    for (long k = 0; k < n; ++k)
        if (graph.color(es[size_t(k)])) {
            if (first_b == n) first_b = k;
            last_b = k;
        }
    // With B edges at both ends there is nothing to strip. An empty main path also lands here and
    // gives false, since its equality is true and gets negated.
    if (n == 0 || (first_b == 0 && last_b == n - 1))
        return mgr_->make_and(b_interpolant(graph, pi), mgr_->make_not(path_equality(pi)));
    // the stripped ends and the middle, paths of their own
    Path *prefix = new_path(), *suffix = new_path(), *middle = new_path();
    // With no B edge the whole path becomes the prefix and the middle stays empty. Its equality is
    // then true, so the final disjunction comes down to the negated premises, or to false when
    // there are none.
    if (last_b < 0) {
        prefix->edges = es;
    } else {
        // Colors A B A B A give first_b = 1 and last_b = 3: prefix [0,1), middle [1,4), suffix
        // [4,5). The middle may still contain A edges, which b_interpolant treats as factors of
        // their own.
        prefix->edges.assign(es.begin(), es.begin() + first_b);
        suffix->edges.assign(es.begin() + last_b + 1, es.end());
        middle->edges.assign(es.begin() + first_b, es.begin() + last_b + 1);
    }
    const Term *m = middle->empty() ? mgr_->get_true_term() : b_interpolant(graph, middle);
    const Term *acc = mgr_->get_true_term(), *eqs = mgr_->get_true_term();
    for (Path *end : {prefix, suffix}) {
        if (end->empty()) continue;
        std::vector<Path *> premises = get_premises(graph, end);
        for (Path *p : premises) {
            // A premise is a B path whose congruences may rest on A facts in turn, so its partial
            // interpolant is needed beside its equality.
            acc = mgr_->make_and(acc, b_interpolant(graph, p));
            eqs = mgr_->make_and(eqs, path_equality(p));
        }
    }
    const Term *result = mgr_->make_and(
        m, mgr_->make_and(acc, mgr_->make_or(mgr_->make_not(eqs), mgr_->make_not(path_equality(middle)))));
    clear_premise_cache();
    clear_factor_cache();
    return result;
}

} // namespace drev::euf
