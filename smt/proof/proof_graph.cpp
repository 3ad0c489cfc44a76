#include "smt/proof/proof_graph.h"

#include <iostream>
#include <string>

#include "smt/dpll/dpll_solver.h"
#include "smt/dpll/proof.h"
#include "smt/terms/term_manager.h"
#include "smt/theory/theory_manager.h"

namespace drev {
namespace proof {

using dpll::proof::BooleanResolutionChain;
using dpll::proof::ClauseHyp;
using dpll::proof::TheoryLemma;

ProofGraph::ProofGraph(TermManager *tm, DpllSolver *dpll, TheoryManager *theories, Proof *root)
    : tm_(tm), dpll_(dpll), theories_(theories), root_(root)
{
    if (root_) root_->retain();
}

ProofGraph::~ProofGraph()
{
    for (Proof *p : held_) Proof::release(p);
    if (root_) Proof::release(root_);
    for (ProofNode *n : nodes_) delete n;
}

ProofNode *ProofGraph::find_node(Proof *p)
{
    auto it = cache_.find(p);
    return it == cache_.end() ? nullptr : it->second;
}

void ProofGraph::cache_node(Proof *p, ProofNode *n)
{
    if (!cache_.emplace(p, n).second) return;
    p->retain();
    held_.push_back(p);
}

ProofNode *ProofGraph::make_node(const char *name, size_t count, ProofNode *const *children)
{
    auto *n = new ProofNode;
    nodes_.push_back(n);
    n->id = next_id_++;
    n->name = name;
    n->children.assign(children, children + count);
    return n;
}

ProofNode *ProofGraph::make_term_leaf(const Term *t)
{
    auto it = leaves_.find(t);
    if (it != leaves_.end()) return it->second;
    auto *n = new ProofNode;
    nodes_.push_back(n);
    n->id = next_id_++;
    n->term = t;
    leaves_.emplace(t, n);
    return n;
}

// The leaf of a literal: its atom, negated for a negative literal (the
// pivot of a step is always the atom itself); none for a variable without
// an atom.
ProofNode *ProofGraph::literal_leaf(uint32_t lit, bool atom_only)
{
    const Term *a = dpll_->term_of_var(dpll::var(lit));
    if (!a) return nullptr;
    return make_term_leaf(!atom_only && dpll::sign(lit) ? tm_->make_not(a) : a);
}

void ProofGraph::literal_leaves(const Clause *c, std::vector<ProofNode *> &out)
{
    if (!c) return;
    for (uint32_t i = 0; i < c->size(); ++i)
        if (ProofNode *l = literal_leaf((*c)[i], false)) out.push_back(l);
}

// Depth first with an explicit stack, the cache serving as the visited set.
ProofNode *ProofGraph::convert_proof()
{
    if (!root_) return nullptr;
    std::vector<Proof *> stack{root_};
    while (!stack.empty()) {
        Proof *n = stack.back();
        if (find_node(n)) {
            stack.pop_back();
            continue;
        }
        std::vector<ProofNode *> children;
        if (auto *h = dynamic_cast<ClauseHyp *>(n)) {
            stack.pop_back();
            literal_leaves(h->clause(), children);
            cache_node(n, make_node_from_vector("clause-hyp", children));
        } else if (auto *ch = dynamic_cast<BooleanResolutionChain *>(n)) {
            bool ready = true;
            if (!find_node(ch->first())) {
                stack.push_back(ch->first());
                ready = false;
            }
            for (const auto &s : ch->steps())
                if (!find_node(s.proof())) {
                    stack.push_back(s.proof());
                    ready = false;
                }
            if (!ready) continue;
            stack.pop_back();
            children.push_back(find_node(ch->first()));
            for (const auto &s : ch->steps()) {
                ProofNode *pivot = literal_leaf(s.pivot(), true);
                if (!pivot) continue;
                children.push_back(pivot);
                children.push_back(find_node(s.proof()));
            }
            cache_node(n, make_node_from_vector("res-chain", children));
        } else if (auto *l = dynamic_cast<TheoryLemma *>(n)) {
            stack.pop_back();
            literal_leaves(l->clause(), children);
            ProofNode *t = l->proof() && theories_ ? theories_->get_proof_node(this, l->proof()) : nullptr;
            if (t) children.push_back(t);
            cache_node(n, make_node_from_vector("theory-lemma", children));
        } else {
            // no other kind reaches a refutation of the engine
            stack.pop_back();
            cache_node(n, make_node_from_vector("unknown-step", children));
        }
    }
    return find_node(root_);
}

void ProofGraph::print(std::ostream &os, ProofNode *root, void (*write_term)(std::ostream &, const Term *, void *),
                       void *ctx) const
{
    if (!root) return;
    std::unordered_map<const ProofNode *, bool> done;
    std::vector<const ProofNode *> stack{root};
    os << "(proof";
    while (!stack.empty()) {
        const ProofNode *n = stack.back();
        if (n->is_term() || done.count(n)) {
            stack.pop_back();
            continue;
        }
        bool ready = true;
        for (const ProofNode *c : n->children)
            if (!c->is_term() && !done.count(c)) {
                stack.push_back(c);
                ready = false;
            }
        if (!ready) continue;
        stack.pop_back();
        done[n] = true;
        os << "\n (@" << n->id << " (" << n->name;
        for (const ProofNode *c : n->children) {
            os << " ";
            if (c->is_term())
                write_term(os, c->term, ctx);
            else
                os << "@" << c->id;
        }
        os << "))";
    }
    os << ")";
}

namespace {

void write_lit(std::ostream &os, uint32_t l)
{
    os << (dpll::sign(l) ? -(dpll::var(l) + 1) : dpll::var(l) + 1);
}

void blanks(std::ostream &os, int n)
{
    for (int i = 0; i < n; ++i) os << ' ';
}

} // namespace

void print_proof(std::ostream &os, const Proof *p, int indentation)
{
    blanks(os, indentation);
    if (!p) {
        os << "<NULL>";
        return;
    }
    if (auto *ch = dynamic_cast<const BooleanResolutionChain *>(p)) {
        os << "(res\n";
        print_proof(os, ch->first(), indentation + 2);
        for (const auto &s : ch->steps()) {
            os << " ";
            write_lit(os, s.pivot());
            os << "\n";
            print_proof(os, s.proof(), indentation + 2);
        }
        os << ")";
        return;
    }
    const Clause *c = nullptr;
    if (auto *h = dynamic_cast<const ClauseHyp *>(p)) c = h->clause();
    if (auto *l = dynamic_cast<const TheoryLemma *>(p)) c = l->clause();
    os << "(leaf";
    if (c)
        for (uint32_t i = 0; i < c->size(); ++i) {
            os << " ";
            write_lit(os, (*c)[i]);
        }
    os << ")";
}

void dump_proof(const Proof *p)
{
    print_proof(std::cout, p, 0);
    std::cout << "\n" << std::flush;
}

} // namespace proof
} // namespace drev
