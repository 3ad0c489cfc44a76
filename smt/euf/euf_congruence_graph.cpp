// Congruence graphs of equality proofs: the build from a proof (with one
// retry on an equality re-proved over the conflict's own atoms), the
// colorable transformation, and the texts of edges and paths.
#include <memory>
#include <sstream>

#include "smt/euf/egraph.h"
#include "smt/euf/euf_interpolator.h"
#include "smt/terms/term_manager.h"

namespace drev::euf {

namespace {

// Owns the paths of a walk until they are handed to a graph.
// When an error leaves the walk, the graph forgets the pool's paths (the
// pool frees them) and keeps only what it owns itself.
struct PathPool {
    std::vector<std::unique_ptr<Interpolator::Path>> all;
    Interpolator::CongruenceGraph *graph = nullptr;
    bool handed_over = false;
    explicit PathPool(Interpolator::CongruenceGraph *g) : graph(g) {}
    PathPool(const PathPool &) = delete;
    PathPool &operator=(const PathPool &) = delete;
    ~PathPool()
    {
        if (handed_over) return;
        std::unordered_set<const Interpolator::Path *> mine;
        for (auto &p : all) mine.insert(p.get());
        for (auto &kv : graph->parents)
            for (Interpolator::Path *&q : kv.second)
                if (mine.count(q)) q = nullptr;
        if (mine.count(graph->root)) graph->root = nullptr;
    }
    Interpolator::Path *make()
    {
        all.push_back(std::make_unique<Interpolator::Path>());
        return all.back().get();
    }
    // the graph takes the paths it keeps; the others go with the pool
    void hand_over(const std::unordered_set<Interpolator::Path *> &kept)
    {
        for (auto &up : all)
            if (kept.count(up.get())) (void)up.release();
        handed_over = true;
    }
};

// Switches the term manager's simplification off (or on) for a scope and
// restores the previous setting on every way out.
struct SimplificationScope {
    TermManager *tm;
    bool saved;
    SimplificationScope(TermManager *t, bool on) : tm(t), saved(t->get_simplification_enabled())
    {
        tm->set_simplification_enabled(on);
    }
    ~SimplificationScope() { tm->set_simplification_enabled(saved); }
};

} // namespace

void Interpolator::CongruenceGraph::clear()
{
    std::unordered_set<Path *> owned;
    for (auto &kv : parents)
        for (Path *p : kv.second)
            if (p && p != root) owned.insert(p);
    for (Path *p : owned) delete p;
    delete root;
    root = nullptr;
    parents.clear();
    colors.clear();
}

// Whether every one of the ends is a subterm of one of the atoms; a
// term-level if-then-else counts as a whole. The walk stops at the last end
// found.
static bool ends_within(TermManager *tm, const std::vector<const Term *> &atoms,
                        const std::unordered_set<const Term *> &ends)
{
    if (ends.empty()) return true;
    size_t found = 0;
    std::unordered_set<const Term *> seen;
    std::vector<const Term *> stack;
    for (const Term *t : atoms) {
        stack.push_back(t);
        while (!stack.empty()) {
            const Term *u = stack.back();
            stack.pop_back();
            if (!seen.insert(u).second) continue;
            if (ends.count(u) && ++found == ends.size()) return true;
            if (tm->is_term_ite(u->get_symbol())) continue;
            for (uint64_t i = 0; i < u->get_arity(); ++i) stack.push_back(u->get_arg(i));
        }
    }
    return false;
}

bool Interpolator::congruences_named(const Term *atom, EqProof *proof, std::vector<const Term *> &hyps)
{
    std::unordered_set<const Term *> ends;
    for_each_step(
        proof, "Unrecognized proof step", [&](EqHyp *h) { hyps.push_back(h->atom()); },
        [&](EqCongr *c) {
            ends.insert(c->lhs());
            ends.insert(c->rhs());
        });
    if (atom) hyps.push_back(atom);
    bool named = ends_within(mgr_, hyps, ends);
    if (atom) hyps.pop_back();
    return named;
}

void Interpolator::build_graph(const Term *atom, EqProof *proof, CongruenceGraph &graph)
{
    // Most proofs of the main e-graph go through applications that no atom
    // of the conflict mentions: the interpolant could not name them. That is
    // told from the steps alone, before any graph is built; such a proof is
    // made again from the hypotheses alone, where congruences stay among the
    // atoms' own subterms.
    std::vector<const Term *> atoms;
    if (congruences_named(atom, proof, atoms)) {
        graph_from_proof(proof, graph, nullptr);
        return;
    }
    EqProof *p2 = reprove(atom, proof, atoms);
    bool ok = false;
    try {
        ok = graph_from_proof(p2, graph, &atoms);
    } catch (...) {
        proof::Proof::release(p2);
        throw;
    }
    proof::Proof::release(p2);
    if (!ok) throw error("impossible to build a suitable congruence graph!");
}

bool Interpolator::graph_from_proof(EqProof *proof, CongruenceGraph &graph, const std::vector<const Term *> *allowed)
{
    PathPool pool(&graph);
    std::vector<EqProof *> work{proof};
    std::unordered_map<const EqProof *, Path *> built;
    std::unordered_set<Path *> kept;
    // the congruence ends, which must be subterms of the allowed atoms
    std::unordered_set<const Term *> ends;
    while (!work.empty()) {
        EqProof *p = work.back();
        if (built.count(p)) {
            work.pop_back();
            continue;
        }
        if (!p) throw error("Unrecognized proof step");
        // the edge of a hypothesis, colored by the side of its atom
        auto hyp_edge = [&](EqHyp *h) {
            itp::Partition c = classifier_->classify_recorded(h->atom());
            if (c == itp::AB_MIXED || c == itp::UNKNOWN) throw error("AB-mixed or UNKNOWN basic edge");
            Edge e{h->lhs(), h->rhs()};
            graph.colors[key_of(e)] = itp::TermClassifier::in_b(c);
            return e;
        };
        if (auto *h = step_as<EqHyp>(p)) {
            work.pop_back();
            Path *n = pool.make();
            n->edges.push_back(hyp_edge(h));
            built[p] = n;
        } else if (auto *t = step_as<EqTrans>(p)) {
            // the hypotheses of a chain join its path directly: most steps
            // are hypotheses, and a path of their own would be copied only
            bool ready = true;
            for (EqProof *q : t->steps())
                if (!step_as<EqHyp>(q) && !built.count(q)) {
                    work.push_back(q);
                    ready = false;
                }
            if (!ready) continue;
            work.pop_back();
            Path *n = pool.make();
            n->edges.reserve(t->steps().size());
            const Term *cur = t->lhs();
            for (EqProof *q : t->steps()) {
                if (auto *h = step_as<EqHyp>(q)) {
                    Edge e = hyp_edge(h);
                    n->edges.push_back(e.from == cur ? e : Edge{e.to, e.from});
                } else {
                    const Path *s = built[q];
                    if (s->first() == cur) {
                        n->edges.insert(n->edges.end(), s->edges.begin(), s->edges.end());
                    } else {
                        for (auto it = s->edges.rbegin(); it != s->edges.rend(); ++it)
                            n->edges.push_back({it->to, it->from});
                    }
                }
                cur = n->last();
            }
            if (n->empty()) throw error("Unrecognized proof step");
            built[p] = n;
        } else if (auto *c = step_as<EqCongr>(p)) {
            bool ready = true;
            for (EqProof *q : c->args())
                if (q && !built.count(q)) {
                    work.push_back(q);
                    ready = false;
                }
            if (!ready) continue;
            work.pop_back();
            Edge e{c->lhs(), c->rhs()};
            ends.insert(e.from);
            ends.insert(e.to);
            // Two congruence steps over the same pair of applications keep
            // the parent paths of the first.
            auto [it, fresh] = graph.parents.try_emplace(key_of(e));
            if (fresh) {
                for (EqProof *q : c->args()) {
                    Path *pp = q ? built[q] : nullptr;
                    it->second.push_back(pp);
                    if (pp) kept.insert(pp);
                }
            }
            Path *n = pool.make();
            n->edges.push_back(e);
            built[p] = n;
        } else {
            throw error("Unrecognized proof step");
        }
    }
    if (allowed && !ends_within(mgr_, *allowed, ends)) {
        graph.parents.clear();
        graph.colors.clear();
        graph.root = nullptr;
        return false;
    }
    graph.root = built[proof];
    kept.insert(graph.root);
    pool.hand_over(kept);
    return true;
}

EqProof *Interpolator::reprove(const Term *atom, EqProof *proof, std::vector<const Term *> &atoms)
{
    Solver &s = *local_solver_;
    LocalLevel level(s);
    for (const Term *h : atoms) {
        s.add_term(h);
        s.assert_atom(h, true);
    }
    if (atom) {
        if (!s.has_node(atom)) s.add_term(atom);
        atoms.push_back(atom);
    }
    explanation_.clear();
    if (s.is_consistent()) {
        s.add_term(proof->lhs());
        s.add_term(proof->rhs());
        if (s.find_representative(proof->lhs()) != s.find_representative(proof->rhs()))
            throw error("Unrecognized proof step");
        return s.explain_equality(proof->lhs(), proof->rhs(), explanation_);
    }
    bool first_negated = false;
    EqProof *conflict = s.get_conflict_explanation(explanation_, first_negated);
    auto *num = dynamic_cast<EqNumericNeq *>(conflict);
    if (!num || !num->sub()) {
        proof::Proof::release(conflict);
        throw error("Unrecognized proof step");
    }
    EqProof *sub = num->sub();
    sub->retain();
    proof::Proof::release(conflict);
    return sub;
}

bool Interpolator::colorable(itp::Partition ca, itp::Partition cb)
{
    if (ca == itp::UNKNOWN || cb == itp::UNKNOWN) throw error("UKNOWN reported by the classifier");
    if (ca == itp::AB_MIXED || cb == itp::AB_MIXED) return false;
    if (itp::TermClassifier::in_b(ca) && itp::TermClassifier::in_b(cb)) return true;
    return itp::TermClassifier::in_a(ca) && itp::TermClassifier::in_a(cb);
}

bool Interpolator::make_colorable(CongruenceGraph &in, CongruenceGraph &out)
{
    using itp::TermClassifier;
    PathPool pool(&out);
    std::vector<Path *> work{in.root};
    std::unordered_map<const Path *, Path *> copy;
    std::unordered_set<Path *> kept;
    while (!work.empty()) {
        Path *p = work.back();
        if (copy.count(p)) {
            work.pop_back();
            continue;
        }
        bool ready = true;
        for (const Edge &e : p->edges)
            if (const std::vector<Path *> *ps = in.parents_of(e))
                for (Path *q : *ps)
                    if (q && !copy.count(q)) {
                        work.push_back(q);
                        ready = false;
                    }
        if (!ready) continue;
        work.pop_back();
        Path *n = pool.make();
        for (const Edge &e : p->edges) {
            const std::vector<Path *> *ps = in.parents_of(e);
            if (!ps) {
                n->edges.push_back(e);
                out.colors[key_of(e)] = in.color(e);
                continue;
            }
            // each end is classified once: the color of a kept edge follows
            // from the same classes
            itp::Partition cf = term_class(e.from), ct = term_class(e.to);
            if (colorable(cf, ct)) {
                n->edges.push_back(e);
                auto [it, fresh] = out.parents.try_emplace(key_of(e));
                if (fresh)
                    for (Path *q : *ps) {
                        Path *d = q ? copy[q] : nullptr;
                        it->second.push_back(d);
                        if (d) kept.insert(d);
                    }
                out.colors[key_of(e)] = TermClassifier::in_b(cf) && TermClassifier::in_b(ct);
                continue;
            }
            // Cut the edge at f(u1..un), each uj a shared term of the j-th
            // parent path: f(a..) -- f(u..) lies on from's side, f(u..) --
            // f(b..) on to's side.
            std::vector<const Term *> args;
            std::vector<Path *> left_parents, right_parents;
            for (size_t j = 0; j < ps->size(); ++j) {
                Path *q = (*ps)[j];
                Path *l = nullptr, *r = nullptr;
                const Term *u;
                if (q) {
                    Path *d = copy[q];
                    u = split_at_common_term(d, l, r);
                    if (e.from->get_arg(j) != d->first()) std::swap(l, r);
                } else {
                    u = e.from->get_arg(j);
                }
                args.push_back(u);
                left_parents.push_back(l);
                right_parents.push_back(r);
            }
            const Term *mid = make_middle_term(e.from->get_symbol(), args);
            auto add_half = [&](Edge h, std::vector<Path *> &hp, bool color) {
                if (h.from == h.to) {
                    for (Path *x : hp) delete x;
                    return;
                }
                auto [it, fresh] = out.parents.try_emplace(key_of(h));
                if (fresh) {
                    it->second = hp;
                } else {
                    for (Path *x : hp) delete x;
                }
                n->edges.push_back(h);
                out.colors[key_of(h)] = color;
            };
            add_half({e.from, mid}, left_parents, TermClassifier::in_b(cf));
            add_half({mid, e.to}, right_parents, TermClassifier::in_b(ct));
        }
        copy[p] = n;
    }
    out.root = copy[in.root];
    kept.insert(out.root);
    pool.hand_over(kept);
    return true;
}

const Term *Interpolator::split_at_common_term(const Path *path, Path *&left, Path *&right)
{
    left = right = nullptr;
    const std::vector<Edge> &es = path->edges;
    for (size_t k = 0; k < es.size(); ++k) {
        const Term *t = es[k].from;
        itp::Partition c = term_class(t);
        bool numeral = mgr_->get_number(t->get_symbol(), nullptr);
        if (c == itp::AB_COMMON || (c == itp::UNKNOWN && numeral)) {
            if (k > 0) {
                left = new Path;
                left->edges.assign(es.begin(), es.begin() + long(k));
            }
            right = new Path;
            right->edges.assign(es.begin() + long(k), es.end());
            return t;
        }
    }
    left = new Path(*path);
    return es.back().to;
}

const Term *Interpolator::make_middle_term(const Symbol *symbol, std::vector<const Term *> &args)
{
    auto type_of = [](const Term *t) { return t->get_type(); };
    switch (mgr_->symbol_tag(symbol)) {
    case SymbolTag::PLUS:
        if (type_of(args[0]) != type_of(args[1])) symbol = mgr_->get_rat_plus_symbol();
        break;
    case SymbolTag::TIMES:
        if (type_of(args[0]) != type_of(args[1])) symbol = mgr_->get_rat_times_symbol();
        break;
    case SymbolTag::LEQ:
        if (type_of(args[0]) != type_of(args[1])) symbol = mgr_->get_rat_leq_symbol();
        break;
    case SymbolTag::EQ:
        if (type_of(args[0]) != type_of(args[1]) && mgr_->is_subtype(type_of(args[0]), mgr_->get_real_type()))
            symbol = mgr_->make_equal_symbol(mgr_->get_real_type());
        break;
    case SymbolTag::ITE:
        if (type_of(args[1]) != type_of(args[2]) && mgr_->is_subtype(type_of(args[1]), mgr_->get_real_type()))
            symbol = mgr_->make_term_ite_symbol(mgr_->get_real_type());
        break;
    default: break;
    }
    std::vector<const Term *> a1 = args, a2 = args;
    const Term *s = mgr_->make_term(symbol, a1);
    const Term *raw;
    {
        SimplificationScope off(mgr_, false);
        raw = mgr_->make_term(symbol, a2);
    }
    if (s != raw) middle_terms_[raw] = s;
    return raw;
}

void Interpolator::print_edge(const Edge &e, std::ostream &os) const
{
    os << "(" << mgr_->term_to_string(e.from) << " -- " << mgr_->term_to_string(e.to) << ")";
}

void Interpolator::print_path(const Path *p, std::ostream &os) const
{
    os << "[ ";
    if (p)
        for (const Edge &e : p->edges) {
            print_edge(e, os);
            os << " ";
        }
    os << "]";
}

std::string Interpolator::edge_to_string(const Edge &e) const
{
    std::ostringstream os;
    print_edge(e, os);
    return os.str();
}

std::string Interpolator::path_to_string(const Path *p) const
{
    std::ostringstream os;
    print_path(p, os);
    return os.str();
}

std::string Interpolator::graph_to_string(const CongruenceGraph &g) const
{
    std::ostringstream os;
    write_graph(g, os);
    return os.str();
}

} // namespace drev::euf
