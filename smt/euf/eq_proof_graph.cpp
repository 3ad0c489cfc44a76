// The e-graph's proofs as nodes of the proof graph, children before
// parents with an explicit stack; a step of a kind without a node (or a
// null step) stops the translation and the lemma gets no theory node.
#include "smt/euf/eq_proof.h"
#include "smt/euf/euf_solver_interface.h"
#include "smt/terms/term_manager.h"
#include "smt/theory/itp_services.h"

namespace drev {

using namespace euf;

ProofNode *EufSolverInterface::export_proof(ProofManager *pm, proof::Proof *root)
{
    // a deferred step is written as the proof it stands for, which the step
    // keeps (the graph's nodes are found by the address of their proofs)
    if (auto *e = dynamic_cast<EqProof *>(root)) root = proof_of_step(e);
    return export_proof_children_first(pm, root, [&](proof::Proof *p, auto &&sub, auto &&pending) -> ProofNode * {
        std::vector<ProofNode *> children;
        auto child = [&](proof::Proof *q) { children.push_back(sub(q)); };
        const char *name = nullptr;
        if (auto *h = dynamic_cast<EqHyp *>(p)) {
            name = "euf-hyp";
            const Term *eq = h->atom() ? h->atom() : tm_->make_equal(h->lhs(), h->rhs());
            children.push_back(pm->make_term_leaf(eq));
        } else if (auto *t = dynamic_cast<EqTrans *>(p)) {
            name = "euf-trans";
            for (EqProof *s : t->steps()) child(s);
        } else if (auto *c = dynamic_cast<EqCongr *>(p)) {
            name = "euf-congr";
            for (EqProof *s : c->args()) {
                if (s)
                    child(s);
                else
                    children.push_back(pm->make_term_leaf(tm_->get_true_term()));
            }
        } else if (auto *n = dynamic_cast<EqNeq *>(p)) {
            name = "euf-neq";
            children.push_back(pm->make_term_leaf(n->atom()));
            child(n->sub());
        } else if (auto *k = dynamic_cast<EqNumericNeq *>(p)) {
            name = "euf-numneq";
            children.push_back(pm->make_term_leaf(k->lhs()));
            children.push_back(pm->make_term_leaf(k->rhs()));
            child(k->sub());
        } else {
            return nullptr;
        }
        return pending() ? nullptr : pm->make_node_from_vector(name, children);
    });
}

} // namespace drev
