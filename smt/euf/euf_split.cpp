// Splitting equality conflicts at AB-mixed equalities, and the texts of
// proofs and congruence graphs.
//
// Inside a subproof that resolves on equalities of no side, a conflict may
// rest on equalities that an earlier lemma of the same subproof cut in two,
// or its own atom may be an AB-mixed equality. The conflict is proved again
// in the private core from its hypotheses, each cut equality (= x y)
// replaced by its halves x = m and y = m; a mixed conflict atom (= s t) is
// cut itself at the first term m on the B side met along the colorable path
// from its non-B end, giving an A conflict over (x = m) and a B conflict
// over (y = m).
#include <cstdio>
#include <iomanip>
#include <iostream>

#include "smt/euf/egraph.h"
#include "smt/euf/euf_interpolator.h"
#include "smt/terms/term_manager.h"
#include "smt/theory/interface_eq.h"

namespace drev::euf {

// Appends to atoms the hypothesis atoms of the proof in the order they are first met. The set
// starts from what atoms already holds, so with p in atoms and hypotheses p, q, q the result is p,
// q.
void Interpolator::extract_constraints(EqProof *proof, std::vector<const Term *> &atoms)
{
    std::unordered_set<const Term *> have(atoms.begin(), atoms.end());
    for_each_hypothesis(proof, "unexpected proof step in extract_constraints", [&](EqHyp *h) {
        if (have.insert(h->atom()).second) atoms.push_back(h->atom());
    });
}

// The second proof of the result is null unless the conflict atom itself is cut; then the first
// proof refutes (= x m) for A and the second (= y m) for B. A mixed atom's cut is also entered in
// splits, so a later call that meets the atom as a hypothesis replaces it by its halves. Throws
// when the proof is no conflict step or when the conflict can't be derived again.
std::pair<EqProof *, EqProof *> Interpolator::split_mixed_proof(itp::TermClassifier *classifier, EqProof *proof,
                                                                itp::EqItpMap *splits)
{
    using itp::TermClassifier;
    // The classifier and these containers are members, so what an earlier call left in them is
    // dropped before any new graph is built.
    classifier_ = classifier;
    constraints_.clear();
    middle_terms_.clear();
    reclaim_paths();
    auto *neq = dynamic_cast<EqNeq *>(proof);
    auto *num = dynamic_cast<EqNumericNeq *>(proof);
    const Term *atom = nullptr;
    bool mixed = false;
    if (neq) {
        atom = neq->atom();
        itp::Partition c = classifier->classify(atom, false);
        if (c == itp::UNKNOWN) throw error("UNKNOWN status returned by the classifier");
        mixed = c == itp::AB_MIXED;
        if (mixed && !mgr_->is_equality(atom->get_symbol())) throw error("only equalities can be split");
        // An atom with no recorded side gets one here, since the proof returned below still
        // concludes on this same atom.
        if (!mixed && classifier->classify_recorded(atom) == itp::UNKNOWN) {
            if (TermClassifier::in_b(c))
                classifier->add_b_formula(atom);
            else
                classifier->add_a_formula(atom);
        }
        extract_constraints(neq->sub(), constraints_);
    } else if (num) {
        extract_constraints(num->sub(), constraints_);
    } else {
        throw error("unkown proof step");
    }
    // Proving again is needed only if the atom is mixed or some hypothesis has been cut. Otherwise
    // the proof itself is returned, with one more reference so that the caller holds its own, as
    // with a newly built proof.
    bool touched = mixed;
    for (const Term *t : constraints_)
        if (splits->find(t)) touched = true;
    if (!touched) {
        proof->retain();
        return {proof, nullptr};
    }

    Solver &s = *local_solver_;
    LocalLevel level(s);
    // Several constraints may share terms, and the solver may know some already, so a node is made
    // only where there is none.
    auto add = [&](const Term *t) {
        if (!s.has_node(t)) s.add_term(t);
    };
    for (const Term *t : constraints_) {
        if (const itp::EqItpMap::Entry *e = splits->find(t)) {
            add(e->a_side);
            add(e->b_side);
            add(e->shared);
        } else {
            add(t);
        }
    }
    // For a cut (= x y) with shared term m, x = m and y = m are asserted in its place; x = y still
    // follows, but only by way of m.
    for (const Term *t : constraints_) {
        if (const itp::EqItpMap::Entry *e = splits->find(t)) {
            s.assert_equality(e->a_side, e->shared, true);
            s.assert_equality(e->b_side, e->shared, true);
        } else {
            s.assert_atom(t, true);
        }
    }
    // The conflict atom is not asserted, so an EqNeq conflict leaves the core consistent and its
    // equality is looked up in the classes below. A numeric conflict must come out of the
    // hypotheses alone, and its proof is then the core's own explanation.
    bool consistent = s.is_consistent();
    if (atom) add(atom);
    explanation_.clear();
    if (!consistent) {
        if (!num || mixed) throw error("unexpected conflict in splitting a proof");
        bool first_negated = false;
        return {s.get_conflict_explanation(explanation_, first_negated), nullptr};
    }
    if (!neq) throw error("a numeric conflict not found again in splitting a proof");
    add(proof->lhs());
    add(proof->rhs());
    if (s.find_representative(proof->lhs()) != s.find_representative(proof->rhs()))
        throw error("the conflict equality does not follow from the split constraints");
    EqProof *v = s.explain_equality(proof->lhs(), proof->rhs(), explanation_);
    if (!mixed) return {new EqNeq(atom, v, neq->other()), nullptr};

    // the conflict atom (= x y) itself is cut, x being the side not in B
    CongruenceGraph &g1 = graph_, &g2 = colorable_;
    // v serves only to build the graphs here, so it is released whether or not building them
    // throws.
    try {
        build_graph(atom, v, g1);
        make_colorable(g1, g2);
    } catch (...) {
        proof::Proof::release(v);
        throw;
    }
    proof::Proof::release(v);
    const Term *x = atom->get_arg(0), *y = atom->get_arg(1);
    if (TermClassifier::in_b(classifier->classify(x, true))) std::swap(x, y);
    const Term *m = nullptr;
    const std::vector<Edge> &es = g2.root->edges;
    // The root path may run from x to y or from y to x, and the search must start at x in both
    // cases. On x, u, m, y with only m and y in B, it passes u and stops at m; a path stored the
    // other way is walked from its back, looking at the from ends.
    if (es.front().from == x) {
        for (const Edge &e : es)
            if (TermClassifier::in_b(classifier->classify(e.to, true))) {
                m = e.to;
                break;
            }
    } else {
        for (auto it = es.rbegin(); it != es.rend(); ++it)
            if (TermClassifier::in_b(classifier->classify(it->from, true))) {
                m = it->from;
                break;
            }
    }
    // Reaching y first leaves nothing to cut at: the halves would be (= x y) again and (= y y).
    if (!m || m == y) throw error("no shared term to split an AB-mixed equality at");
    const Term *ea = make_interface_equality(mgr_, x, m);
    const Term *eb = make_interface_equality(mgr_, y, m);
    splits->insert(atom, {x, y, m});
    add(m);
    // Both halves are explained from the same assertions that gave v, so together they rest on the
    // constraints with their cuts applied.
    EqProof *va = s.explain_equality(x, m, explanation_);
    EqProof *vb = s.explain_equality(y, m, explanation_);
    auto *first = new EqNeq(ea, va, nullptr);
    auto *second = new EqNeq(eb, vb, nullptr);
    // The new equalities get their sides recorded here, x's half in A and y's half in B, matching
    // the order of the pair returned.
    classifier->add_a_formula(ea);
    classifier->add_b_formula(eb);
    return {first, second};
}

// ---------------------------------------------------------------- texts

void Interpolator::print_proof_rec(const EqProof *p, int depth, std::ostream &os) const
{
    // Each nested step is indented one space more than its parent. A null step is printed as
    // reflexivity.
    os << std::string(size_t(depth), ' ');
    if (!p) {
        os << "(REFL)";
        return;
    }
    // Leaves its parenthesis open; the branch that calls it closes it after printing the
    // subproofs.
    auto sides = [&](const char *tag) {
        os << "(" << tag << ": <" << mgr_->term_to_string(p->lhs()) << " : " << mgr_->term_to_string(p->rhs())
           << ">";
    };
    if (dynamic_cast<const EqHyp *>(p)) {
        os << "(EQHYP: (= " << mgr_->term_to_string(p->lhs()) << " " << mgr_->term_to_string(p->rhs()) << "))";
    } else if (auto *t = dynamic_cast<const EqTrans *>(p)) {
        sides("EQTRANS");
        for (const EqProof *q : t->steps()) {
            os << "\n";
            print_proof_rec(q, depth + 1, os);
        }
        os << ")";
    } else if (auto *c = dynamic_cast<const EqCongr *>(p)) {
        sides("EQCONGR");
        for (const EqProof *q : c->args()) {
            os << "\n";
            print_proof_rec(q, depth + 1, os);
        }
        os << ")";
    } else if (auto *n = dynamic_cast<const EqNeq *>(p)) {
        sides("EQNEQ");
        os << "\n";
        print_proof_rec(n->sub(), depth + 1, os);
        os << ")";
    } else if (auto *k = dynamic_cast<const EqNumericNeq *>(p)) {
        sides("EQNUMNEQ");
        os << "\n";
        print_proof_rec(k->sub(), depth + 1, os);
        os << ")";
    } else {
        // The base set by std::hex stays with the stream, so it is put back to decimal for later
        // output.
        os << "(UNKNOWN: " << std::hex << reinterpret_cast<uintptr_t>(p) << std::dec << ")";
    }
    os.flush();
}

void Interpolator::print_proof(const EqProof *p) const
{
    print_proof_rec(p, 0, std::cout);
    std::cout << "\n";
    std::cout.flush();
}

void Interpolator::write_graph(const CongruenceGraph &g, std::ostream &os) const
{
    os << "BEGIN GRAPH\n";
    print_path(g.root, os);
    os << "\nPARENTS\n";
    // A key holds only the two term ids, so an edge printed from it runs from lo to hi, whatever
    // its direction on a path.
    auto edge_of = [&](const EdgeKey &k) {
        return Edge{mgr_->find_term_by_id(k.lo), mgr_->find_term_by_id(k.hi)};
    };
    for (const CongruenceGraph::ParentEntry &entry : g.parent_entries()) {
        print_edge(edge_of(entry.key), os);
        os << " := {\n";
        for (const Path *p : entry.paths) {
            os << "    ";
            print_path(p, os);
            os << "\n";
        }
        os << "  }\n";
    }
    os << "EDGE COLORS\n";
    // Lists just the edges that have been given a color, where true stands for B and false for A.
    for (const EdgeKey &k : g.colored()) {
        print_edge(edge_of(k), os);
        os << " " << (g.color_of(k) ? "B" : "A") << "\n";
    }
    os << "END GRAPH\n";
    os.flush();
}

} // namespace drev::euf
