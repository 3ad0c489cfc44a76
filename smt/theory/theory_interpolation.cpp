// Interpolation and proof conversion of the theory proofs the manager makes.
//
// A theory proof names the solver that made it and holds that solver's own
// proof data, which the solver itself interpolates, splits and converts. A
// conflict that relied on equalities received from other theories comes as a
// chain: the final step's proof and, per interface equality it used, the
// proof of that equality in the theory that derived it. The manager handles
// chains itself: each link is interpolated (or split) in its own theory and
// the partial interpolants are combined with the final one, conjoined for
// equalities the B side may use and disjoined for A-local ones.
#include <memory>

#include "smt/itp/atom_classifier.h"
#include "smt/theory/cardinality_checker.h"
#include "smt/theory/interface_eq.h"
#include "smt/theory/itp_services.h"
#include "smt/theory/theory_manager.h"

namespace drev {

namespace {

const dpll::proof::TheoryProof *theory_proof(proof::Proof *p)
{
    auto *tp = dynamic_cast<dpll::proof::TheoryProof *>(p);
    if (!tp) throw TheoryManager::error("not a proof of the theories");
    return tp;
}

const proof::TheoryCombinationChain *chain_of(const dpll::proof::TheoryProof *tp)
{
    return dynamic_cast<const proof::TheoryCombinationChain *>(tp->proof());
}

// Owns the two parts of a split until they are handed on.
struct Parts {
    proof::Proof *first = nullptr, *second = nullptr;
    explicit Parts(std::pair<proof::Proof *, proof::Proof *> p) : first(p.first), second(p.second) {}
    Parts(const Parts &) = delete;
    Parts &operator=(const Parts &) = delete;
    ~Parts()
    {
        proof::Proof::release(first);
        proof::Proof::release(second);
    }
};

} // namespace

const Term *TheoryManager::get_interpolant(itp::TermClassifier *partition, proof::Proof *p)
{
    if (!atom_classifier_) throw error("no AtomClassifier available");
    const dpll::proof::TheoryProof *tp = theory_proof(p);
    if (const proof::TheoryCombinationChain *chain = chain_of(tp)) return chain_interpolant(partition, chain);
    if (!tp->solver()) return CardinalityChecker::get_interpolant();
    return tp->solver()->get_interpolant(partition, tp->proof());
}

std::pair<proof::Proof *, proof::Proof *> TheoryManager::split_mixed_proof(itp::TermClassifier *partition,
                                                                           proof::Proof *p, itp::EqItpMap *splits)
{
    if (!atom_classifier_) throw error("no AtomClassifier available");
    const dpll::proof::TheoryProof *tp = theory_proof(p);
    if (const proof::TheoryCombinationChain *chain = chain_of(tp))
        return split_chain(partition, tp->solver(), chain, splits);
    // a lemma of the cardinality checker: its interpolation error
    if (!tp->solver()) CardinalityChecker::get_interpolant();
    auto parts = tp->solver()->split_proof(partition, tp->proof(), splits);
    std::pair<proof::Proof *, proof::Proof *> out{nullptr, nullptr};
    if (parts.first) out.first = new dpll::proof::TheoryProof(tp->solver(), parts.first);
    if (parts.second) out.second = new dpll::proof::TheoryProof(tp->solver(), parts.second);
    return out;
}

// An interface equality of a link goes to the partition: as the atom of its
// engine variable when it has one, else on the side its symbols give, else
// each of its arguments on its own side.
void TheoryManager::classify_link(itp::TermClassifier *partition, const Term *e)
{
    int v = dpll_->var_of_term(e);
    if (v >= 0) {
        partition->add_atom(v);
        return;
    }
    switch (atom_classifier_->term_side(e)) {
    case 0: partition->add_a_formula(e); return;
    case 1: partition->add_b_formula(e); return;
    default:
        for (uint64_t i = 0; i < e->get_arity(); ++i) {
            const Term *x = e->get_arg(i);
            int side = atom_classifier_->term_side(x);
            if (side == 0)
                partition->add_a_formula(x);
            else if (side == 1)
                partition->add_b_formula(x);
        }
    }
}

const Term *TheoryManager::chain_interpolant(itp::TermClassifier *partition,
                                             const proof::TheoryCombinationChain *chain)
{
    itp::EqItpMap splits(tm_);
    splits.set_classifier(partition);
    std::vector<Collected> collected;
    for (const auto &[teq, sub] : chain->links()) {
        const Term *e = make_interface_equality(tm_, teq->lhs, teq->rhs);
        classify_link(partition, e);
        Parts parts(split_mixed_proof(partition, sub, &splits));
        const itp::EqItpMap::Entry *cut = splits.find(e);
        const Term *first_eq = cut ? make_interface_equality(tm_, cut->a_side, cut->shared) : e;
        collected.push_back({first_eq, get_interpolant(partition, parts.first)});
        if (parts.second) {
            const Term *second_eq = cut ? make_interface_equality(tm_, cut->b_side, cut->shared) : e;
            collected.push_back({second_eq, get_interpolant(partition, parts.second)});
        }
    }
    Parts final_parts(split_mixed_proof(partition, chain->head(), &splits));
    const Term *itp = get_interpolant(partition, final_parts.first);
    for (const Collected &c : collected) {
        itp::Partition cls = partition->classify(c.eq, false);
        if (cls == itp::B_LOCAL || cls == itp::AB_COMMON)
            itp = tm_->make_and(itp, c.itp);
        else if (cls == itp::A_LOCAL)
            itp = tm_->make_or(itp, c.itp);
        else
            throw error("AB-mixed TheoryEq has not been split");
    }
    return itp;
}

std::pair<proof::Proof *, proof::Proof *> TheoryManager::split_chain(itp::TermClassifier *partition,
                                                                     TheorySolver *owner,
                                                                     const proof::TheoryCombinationChain *chain,
                                                                     itp::EqItpMap *splits)
{
    // A local map: the links' own equalities are split afresh here, the
    // caller's other splits stay known.
    itp::EqItpMap local(tm_);
    for (const Term *k : splits->keys()) local.insert(k, *splits->find(k));
    for (const auto &link : chain->links())
        local.erase(make_interface_equality(tm_, link.first->lhs, link.first->rhs));
    local.set_classifier(partition);

    // the new links, each holding its equality and one reference to its proof
    struct NewLinks {
        std::vector<std::pair<TheoryEq *, proof::Proof *>> v;
        ~NewLinks()
        {
            for (auto &l : v) {
                TheoryEq::destroy(l.first);
                proof::Proof::release(l.second);
            }
        }
    } links;
    for (const auto &[teq, sub] : chain->links()) {
        const Term *e = make_interface_equality(tm_, teq->lhs, teq->rhs);
        classify_link(partition, e);
        Parts parts(split_mixed_proof(partition, sub, &local));
        if (!parts.second) {
            links.v.push_back({teq->clone(), parts.first});
            parts.first = nullptr;
            continue;
        }
        const itp::EqItpMap::Entry *cut = local.find(e);
        if (!cut) throw error("AB-mixed TheoryEq has not been split");
        links.v.push_back({new TheoryEq(cut->a_side, cut->shared), parts.first});
        parts.first = nullptr;
        links.v.push_back({new TheoryEq(cut->b_side, cut->shared), parts.second});
        parts.second = nullptr;
    }
    Parts final_parts(split_mixed_proof(partition, chain->head(), &local));

    auto first = std::make_unique<proof::TheoryCombinationChain>(final_parts.first);
    final_parts.first = nullptr;
    std::unique_ptr<proof::TheoryCombinationChain> second;
    if (final_parts.second) {
        second = std::make_unique<proof::TheoryCombinationChain>(final_parts.second);
        final_parts.second = nullptr;
        for (auto &[eq, p] : links.v) {
            if (p) p->retain();
            second->add_link(eq->clone(), p);
        }
    }
    for (auto &l : links.v) first->add_link(l.first, l.second);
    links.v.clear();

    for (const Term *k : local.keys())
        if (!splits->find(k)) splits->insert(k, *local.find(k));

    std::pair<proof::Proof *, proof::Proof *> out{nullptr, nullptr};
    out.first = new dpll::proof::TheoryProof(owner, first.release());
    if (second) out.second = new dpll::proof::TheoryProof(owner, second.release());
    return out;
}

ProofNode *TheoryManager::get_proof_node(ProofManager *pm, proof::Proof *p)
{
    if (ProofNode *n = pm->find_node(p)) return n;
    const dpll::proof::TheoryProof *tp = theory_proof(p);
    const proof::TheoryCombinationChain *chain = chain_of(tp);
    if (!chain) return tp->solver() ? tp->solver()->export_proof(pm, tp->proof()) : nullptr;
    std::vector<ProofNode *> children;
    ProofNode *head = get_proof_node(pm, chain->head());
    if (!head) return nullptr;
    children.push_back(head);
    for (const auto &[teq, sub] : chain->links()) {
        children.push_back(pm->make_term_leaf(make_interface_equality(tm_, teq->lhs, teq->rhs)));
        ProofNode *n = sub ? get_proof_node(pm, sub) : nullptr;
        if (!n) return nullptr;
        children.push_back(n);
    }
    ProofNode *node = pm->make_node_from_vector("nelson-oppen", children);
    pm->cache_node(p, node);
    return node;
}

} // namespace drev
