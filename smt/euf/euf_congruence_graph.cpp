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

// Switches the term manager's simplification off (or on) for a scope and
// restores the previous setting on every way out.
struct SimplificationScope {
    TermManager *tm;
    bool saved;
    // The old setting is read in the initializer list, before the body changes it, so nested
    // scopes unwind to the setting each one found.
    SimplificationScope(TermManager *t, bool on) : tm(t), saved(t->get_simplification_enabled())
    {
        tm->set_simplification_enabled(on);
    }
    ~SimplificationScope() { tm->set_simplification_enabled(saved); }
};

} // namespace

// The walk stops at the last end found.
bool Interpolator::ends_within(const std::vector<const Term *> &atoms, const ScratchTable<uint8_t> &ends)
{
    // With no congruence ends there is nothing to look for, so the answer is true even for an
    // empty atom list.
    if (ends.size() == 0) return true;
    size_t found = 0;
    terms_seen_.clear();
    std::vector<const Term *> &stack = term_stack_;
    stack.clear();
    for (const Term *t : atoms) {
        stack.push_back(t);
        while (!stack.empty()) {
            const Term *u = stack.back();
            stack.pop_back();
            // A term is handled once however often it is shared, so found counts distinct ends and
            // can be compared with the table's size. With ends f(a) and f(b) and atoms f(a) = c
            // and c = f(b), it reaches 2 and the walk returns.
            if (!terms_seen_.insert(u->get_id(), 1)) continue;
            if (ends.contains(u->get_id()) && ++found == ends.size()) return true;
            // A term-level if-then-else can itself be an end, hence the test above comes first,
            // but its arguments are not entered: an end that occurs only below one counts as not
            // found.
            if (mgr_->is_term_ite(u->get_symbol())) continue;
            for (uint64_t i = 0; i < u->get_arity(); ++i) stack.push_back(u->get_arg(i));
        }
    }
    return false;
}

// Collects the atoms of the proof's hypotheses into hyps and tells whether both ends of every
// congruence step occur in those atoms or in atom, which may be null.
bool Interpolator::congruences_named(const Term *atom, EqProof *proof, std::vector<const Term *> &hyps)
{
    ends_.clear();
    for_each_step(
        proof, "Unrecognized proof step", [&](EqHyp *h) { hyps.push_back(h->atom()); },
        [&](EqCongr *c) {
            ends_.insert(c->lhs()->get_id(), 1);
            ends_.insert(c->rhs()->get_id(), 1);
        });
    // The atom joins the list for the walk only. The caller gets back just the hypotheses, because
    // reprove asserts everything in that list and the atom must not be among them.
    if (atom) hyps.push_back(atom);
    bool named = ends_within(hyps, ends_);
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
    // This call also appends the atom to atoms, so the check inside the second graph_from_proof
    // accepts its subterms too. The new proof carries a reference that has to be dropped on both
    // the normal and the throwing way out.
    EqProof *p2 = reprove(atom, proof, atoms);
    bool ok = false;
    try {
        ok = graph_from_proof(p2, graph, &atoms);
    } catch (...) {
        proof::Proof::release(p2);
        throw;
    }
    // The graph holds terms and paths, not proof steps, so the proof can go as soon as the graph
    // is built.
    proof::Proof::release(p2);
    if (!ok) throw error("impossible to build a suitable congruence graph!");
}

// Turns each step into a path of edges, sub-proofs first, using an explicit stack: a step stays on
// it until its sub-proofs have paths and is then met again. Returns false, with the graph emptied,
// only when allowed is given and some congruence end is not found in it; malformed steps and
// hypotheses that cannot be colored throw.
bool Interpolator::graph_from_proof(EqProof *proof, CongruenceGraph &graph, const std::vector<const Term *> *allowed)
{
    graph.clear();
    std::vector<EqProof *> &work = step_stack_;
    work.assign(1, proof);
    // the path of each step walked, by the step's address
    built_.clear();
    auto built = [&](EqProof *q) {
        Path *const *p = built_.get(reinterpret_cast<uintptr_t>(q));
        return p ? *p : nullptr;
    };
    // the congruence ends, which must be subterms of the allowed atoms
    ends_.clear();
    while (!work.empty()) {
        EqProof *p = work.back();
        // A step shared by several parents may be on the stack more than once; later copies are
        // dropped here. A null step has no path, so it falls through to the error below.
        if (built(p)) {
            work.pop_back();
            continue;
        }
        if (!p) throw error("Unrecognized proof step");
        // the edge of a hypothesis, colored by the side of its atom
        auto hyp_edge = [&](EqHyp *h) {
            itp::Partition c = classifier_->classify_recorded(h->atom());
            if (c == itp::AB_MIXED || c == itp::UNKNOWN) throw error("AB-mixed or UNKNOWN basic edge");
            Edge e{h->lhs(), h->rhs()};
            // The color is true for the B side. It is filed under the hypothesis's own
            // orientation, while a chain may hold the edge reversed, so lookups by edge have to
            // find it either way round.
            graph.set_color(e, itp::TermClassifier::in_b(c));
            return e;
        };
        if (auto *h = step_as<EqHyp>(p)) {
            work.pop_back();
            Path *n = new_path();
            n->edges.push_back(hyp_edge(h));
            built_.set(reinterpret_cast<uintptr_t>(p), n);
        } else if (auto *t = step_as<EqTrans>(p)) {
            // the hypotheses of a chain join its path directly: most steps
            // are hypotheses, and a path of their own would be copied only
            bool ready = true;
            for (EqProof *q : t->steps())
                if (!step_as<EqHyp>(q) && !built(q)) {
                    work.push_back(q);
                    ready = false;
                }
            if (!ready) continue;
            work.pop_back();
            Path *n = new_path();
            n->edges.reserve(t->steps().size());
            const Term *cur = t->lhs();
            for (EqProof *q : t->steps()) {
                if (auto *h = step_as<EqHyp>(q)) {
                    Edge e = hyp_edge(h);
                    // The chain is walked from its lhs, with cur the term reached so far, and
                    // every edge is turned to start there. If cur is b and the hypothesis states
                    // (a, b), the edge added is b -- a.
                    n->edges.push_back(e.from == cur ? e : Edge{e.to, e.from});
                } else {
                    const Path *s = built(q);
                    if (s->first() == cur) {
                        n->edges.insert(n->edges.end(), s->edges.begin(), s->edges.end());
                    } else {
                        // A sub-path met from its far end is read backwards with each edge
                        // flipped: a -- b, b -- c entered at c becomes c -- b, b -- a.
                        for (auto it = s->edges.rbegin(); it != s->edges.rend(); ++it)
                            n->edges.push_back({it->to, it->from});
                    }
                }
                cur = n->last();
            }
            // An empty chain is refused, so every path built here has at least one edge; taking
            // the first term of a sub-path above relies on that.
            if (n->empty()) throw error("Unrecognized proof step");
            built_.set(reinterpret_cast<uintptr_t>(p), n);
        } else if (auto *c = step_as<EqCongr>(p)) {
            bool ready = true;
            for (EqProof *q : c->args())
                if (q && !built(q)) {
                    work.push_back(q);
                    ready = false;
                }
            if (!ready) continue;
            work.pop_back();
            Edge e{c->lhs(), c->rhs()};
            ends_.insert(e.from->get_id(), 1);
            ends_.insert(e.to->get_id(), 1);
            // Two congruence steps over the same pair of applications keep
            // the parent paths of the first.
            bool fresh;
            std::vector<Path *> &parents = graph.add_parents(e, fresh);
            // A null entry marks an argument position where both applications have the same term.
            // Positions must stay aligned with the arguments, since make_colorable pairs the j-th
            // parent with the j-th argument.
            if (fresh)
                for (EqProof *q : c->args()) parents.push_back(q ? built(q) : nullptr);
            Path *n = new_path();
            n->edges.push_back(e);
            built_.set(reinterpret_cast<uintptr_t>(p), n);
        } else {
            throw error("Unrecognized proof step");
        }
    }
    // Without allowed the caller has already checked the ends from the steps. A proof made again
    // is checked here, after all its congruences have been collected.
    if (allowed && !ends_within(*allowed, ends_)) {
        graph.clear();
        return false;
    }
    graph.root = built(proof);
    return true;
}

// Proves the equality again in the local solver from the hypotheses alone and returns a proof with
// one reference for the caller. If the hypotheses contradict each other, the result may relate two
// numerals instead of the original sides.
EqProof *Interpolator::reprove(const Term *atom, EqProof *proof, std::vector<const Term *> &atoms)
{
    Solver &s = *local_solver_;
    // The level lives until the function returns, so the explanation is taken while the assertions
    // still hold.
    LocalLevel level(s);
    for (const Term *h : atoms) {
        s.add_term(h);
        s.assert_atom(h, true);
    }
    if (atom) {
        // The atom is added without being asserted: congruences may run through its subterms, but
        // it is no premise of the equality.
        if (!s.has_node(atom)) s.add_term(atom);
        atoms.push_back(atom);
    }
    explanation_.clear();
    if (s.is_consistent()) {
        s.add_term(proof->lhs());
        s.add_term(proof->rhs());
        // Different representatives mean the hypotheses do not imply the equality, so there is
        // nothing to explain.
        if (s.find_representative(proof->lhs()) != s.find_representative(proof->rhs()))
            throw error("Unrecognized proof step");
        return s.explain_equality(proof->lhs(), proof->rhs(), explanation_);
    }
    bool first_negated = false;
    EqProof *conflict = s.get_conflict_explanation(explanation_, first_negated);
    // Of the conflicts, only two numerals proven equal contain an equality proof that can stand
    // in. From x = 3 and x = 5 the sub-proof shows 3 = 5, and that is what is returned.
    auto *num = dynamic_cast<EqNumericNeq *>(conflict);
    if (!num || !num->sub()) {
        proof::Proof::release(conflict);
        throw error("Unrecognized proof step");
    }
    EqProof *sub = num->sub();
    // The conflict owns its sub-proof, so a reference is taken before the conflict is released; in
    // the other order the sub-proof could be destroyed with it.
    sub->retain();
    proof::Proof::release(conflict);
    return sub;
}

// An edge can be kept whole when one side covers both its ends. An unknown class throws even when
// the other end is mixed, because that test comes first.
bool Interpolator::colorable(itp::Partition ca, itp::Partition cb)
{
    if (ca == itp::UNKNOWN || cb == itp::UNKNOWN) throw error("UKNOWN reported by the classifier");
    if (ca == itp::AB_MIXED || cb == itp::AB_MIXED) return false;
    if (itp::TermClassifier::in_b(ca) && itp::TermClassifier::in_b(cb)) return true;
    return itp::TermClassifier::in_a(ca) && itp::TermClassifier::in_a(cb);
}

// Copies the graph into out, cutting each congruence edge whose ends no single side covers. Parent
// paths are copied before the path that uses them, as a cut splits the finished copies. Failure
// shows as an exception; the return value is true whenever the function returns.
bool Interpolator::make_colorable(CongruenceGraph &in, CongruenceGraph &out)
{
    using itp::TermClassifier;
    out.clear();
    std::vector<Path *> &work = path_stack_;
    work.assign(1, in.root);
    // the copy of each path of `in`, by the path's id
    ScratchTable<Path *> &copies = copies_;
    copies.clear();
    auto copy = [&](const Path *p) {
        Path *const *c = copies.get(p->id);
        return c ? *c : nullptr;
    };
    while (!work.empty()) {
        Path *p = work.back();
        if (copy(p)) {
            work.pop_back();
            continue;
        }
        bool ready = true;
        for (const Edge &e : p->edges)
            if (const std::vector<Path *> *ps = in.parents_of(e))
                for (Path *q : *ps)
                    if (q && !copy(q)) {
                        work.push_back(q);
                        ready = false;
                    }
        if (!ready) continue;
        work.pop_back();
        Path *n = new_path();
        for (const Edge &e : p->edges) {
            const std::vector<Path *> *ps = in.parents_of(e);
            // An edge without parents comes from a hypothesis and keeps the color of its atom.
            if (!ps) {
                n->edges.push_back(e);
                out.set_color(e, in.color(e));
                continue;
            }
            // each end is classified once: the color of a kept edge follows
            // from the same classes
            itp::Partition cf = term_class(e.from), ct = term_class(e.to);
            if (colorable(cf, ct)) {
                n->edges.push_back(e);
                bool fresh;
                std::vector<Path *> &parents = out.add_parents(e, fresh);
                if (fresh)
                    for (Path *q : *ps) parents.push_back(q ? copy(q) : nullptr);
                // When both ends belong to both sides, B wins; an edge that fails this test lies
                // in A, since colorable accepted it.
                out.set_color(e, TermClassifier::in_b(cf) && TermClassifier::in_b(ct));
                continue;
            }
            // Cut the edge at f(u1..un), each uj a shared term of the j-th
            // parent path: f(a..) -- f(u..) lies on from's side, f(u..) --
            // f(b..) on to's side.
            std::vector<const Term *> &args = middle_args_;
            std::vector<Path *> &left_parents = left_parents_, &right_parents = right_parents_;
            args.clear();
            left_parents.clear();
            right_parents.clear();
            for (size_t j = 0; j < ps->size(); ++j) {
                Path *q = (*ps)[j];
                Path *l = nullptr, *r = nullptr;
                const Term *u;
                if (q) {
                    Path *d = copy(q);
                    u = split_at_common_term(d, l, r);
                    // The parent path may run from to's argument to from's. For f(a) -- f(b) with
                    // path b -- s -- a, the split gives b -- s and s -- a; after the swap, s -- a
                    // justifies f(a) -- f(s).
                    if (e.from->get_arg(j) != d->first()) std::swap(l, r);
                } else {
                    // Both applications share this argument, so it serves as the middle one and
                    // neither half needs a path for it.
                    u = e.from->get_arg(j);
                }
                args.push_back(u);
                left_parents.push_back(l);
                right_parents.push_back(r);
            }
            const Term *mid = make_middle_term(e.from->get_symbol(), args);
            auto add_half = [&](Edge h, const std::vector<Path *> &hp, bool color) {
                // A half with equal ends says nothing and is dropped. For f(s) -- f(b) with s
                // shared, the middle term is f(s) itself and only f(s) -- f(b) remains, colored by
                // the class of f(b).
                if (h.from == h.to) return;
                bool fresh;
                std::vector<Path *> &parents = out.add_parents(h, fresh);
                // The vectors passed in are scratch space refilled for the next cut, so their
                // contents are copied.
                if (fresh) parents.assign(hp.begin(), hp.end());
                n->edges.push_back(h);
                out.set_color(h, color);
            };
            add_half({e.from, mid}, left_parents, TermClassifier::in_b(cf));
            add_half({mid, e.to}, right_parents, TermClassifier::in_b(ct));
        }
        copies.set(p->id, n);
    }
    out.root = copy(in.root);
    return true;
}

// Cuts the path at the first shared term and returns that term. A null half means the path already
// starts or ends there. For a -- s, s -- b, b -- t with s shared, left is a -- s and right is s --
// b, b -- t.
const Term *Interpolator::split_at_common_term(const Path *path, Path *&left, Path *&right)
{
    left = right = nullptr;
    const std::vector<Edge> &es = path->edges;
    for (size_t k = 0; k < es.size(); ++k) {
        const Term *t = es[k].from;
        itp::Partition c = term_class(t);
        bool numeral = mgr_->get_number(t->get_symbol(), nullptr);
        // A numeral the classifier does not know still counts as shared, since it belongs to
        // neither side in particular.
        if (c == itp::AB_COMMON || (c == itp::UNKNOWN && numeral)) {
            if (k > 0) {
                left = new_path();
                left->edges.assign(es.begin(), es.begin() + long(k));
            }
            right = new_path();
            right->edges.assign(es.begin() + long(k), es.end());
            return t;
        }
    }
    // The loop looks at the start of each edge only. If none qualifies, the far end is the cut and
    // the whole path goes to the left, so callers depend on that end being usable by both sides.
    left = new_path();
    left->edges = es;
    return es.back().to;
}

// Builds the application at which an edge is cut. The shared arguments may mix types that the
// original ones did not, for instance an integer beside a real, and then the symbol is exchanged
// for its rational or real variant; with equal types it stays.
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
        // The branches are arguments 1 and 2; argument 0 is the condition and has no part in the
        // result type.
        if (type_of(args[1]) != type_of(args[2]) && mgr_->is_subtype(type_of(args[1]), mgr_->get_real_type()))
            symbol = mgr_->make_term_ite_symbol(mgr_->get_real_type());
        break;
    default: break;
    }
    // Each make_term call gets its own copy, so both start from the same arguments whatever the
    // first does to its vector.
    std::vector<const Term *> a1 = args, a2 = args;
    const Term *s = mgr_->make_term(symbol, a1);
    const Term *raw;
    {
        // The graph needs an application whose j-th argument is the j-th cut term. Simplified, a
        // sum such as x + 0 could fold to x and lose that shape. The simplified form is remembered
        // in middle_terms_ when it differs.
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
    // A null path prints as "[ ]", the same as an empty one; a single edge gives "[ (a -- b) ]".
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
