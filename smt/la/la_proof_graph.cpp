// The simplex's proofs as nodes of the proof graph: children before parents
// with an explicit stack; a constraint without a literal, or a step of a
// kind without a rule here (the integer layer's), gives no node at all.
#include "smt/la/la_proof.h"
#include "smt/la/la_solver_interface.h"
#include "smt/terms/term_manager.h"
#include "smt/theory/itp_services.h"

namespace drev {

using namespace la;

// Walks the proof depth first without recursion, so deep proofs cannot exhaust the call stack.
// Nodes are cached in pm by proof step, and those made before a null return stay there.
ProofNode *LaSolverInterface::export_proof(ProofManager *pm, proof::Proof *root)
{
    // The parameter is 64 bits wide so that LaHyp's unsigned ids and LaNeq's signed ones both
    // arrive unchanged; zero and below have no literal.
    auto literal = [&](int64_t id) -> ProofNode * {
        if (id <= 0) return nullptr;
        TLit l = mapper.term_of_constraint(int32_t(id));
        if (l == tlit_Undef) return nullptr;
        const Term *a = tlit_atom(l);
        return pm->make_term_leaf(tlit_negated(l) ? tm_->make_not(a) : a);
    };
    auto number = [&](const Number *n) { return pm->make_term_leaf(tm_->make_number(n ? *n : Number(1))); };
    // A sign other than 0 becomes a leading child: sign -1 gives la-hyp-eq with children -1 and
    // the literal, sign 0 gives la-hyp with the literal alone.
    auto hypothesis = [&](ProofNode *lit, int32_t sign) {
        std::vector<ProofNode *> c;
        if (sign != 0) c.push_back(number(std::make_unique<Number>(sign).get()));
        c.push_back(lit);
        return pm->make_node_from_vector(sign != 0 ? "la-hyp-eq" : "la-hyp", c);
    };
    std::vector<proof::Proof *> stack{root};
    while (!stack.empty()) {
        proof::Proof *p = stack.back();
        if (!p) return nullptr;
        // A step shared by several parents can be on the stack more than once; later visits find
        // its node and just pop it.
        if (pm->find_node(p)) {
            stack.pop_back();
            continue;
        }
        bool ready = true;
        // Pushes a premise that has no node yet. A null premise is pushed too, and the next turn
        // of the loop then ends the export with null.
        auto sub = [&](proof::Proof *q) {
            ProofNode *n = q ? pm->find_node(q) : nullptr;
            if (!n) {
                stack.push_back(q);
                ready = false;
            }
            return n;
        };
        ProofNode *made = nullptr;
        if (auto *h = dynamic_cast<LaHyp *>(p)) {
            ProofNode *l = literal(h->constraint_id);
            if (!l) return nullptr;
            made = hypothesis(l, h->sign);
        } else if (auto *c = dynamic_cast<LaComb *>(p)) {
            ProofNode *a = sub(c->premise1), *b = sub(c->premise2);
            // The step stays on the stack beneath its premises and is visited again once they have
            // nodes.
            if (!ready) continue;
            made = pm->make_node_from_vector("la-comb", {number(c->coefficient1), a, number(c->coefficient2), b});
        } else if (auto *ci = dynamic_cast<LaCombImp *>(p)) {
            ProofNode *d = sub(ci->derivation);
            if (!ready) continue;
            // the hypothesis on the negated implied constraint
            TLit l = ci->implied_id > 0 ? mapper.term_of_constraint(ci->implied_id) : tlit_Undef;
            if (l == tlit_Undef) return nullptr;
            const Term *a = tlit_atom(l);
            ProofNode *neg = pm->make_term_leaf(tlit_negated(l) ? a : tm_->make_not(a));
            // Adds the negated conclusion to its derivation, both with coefficient 1. The sign is
            // flipped with the literal: an implied half of sign 1 gives a hypothesis of sign -1,
            // while 0 stays 0.
            made = pm->make_node_from_vector("la-comb", {number(nullptr), hypothesis(neg, -ci->sign), number(nullptr), d});
        } else if (auto *n = dynamic_cast<LaNeq *>(p)) {
            ProofNode *a = sub(n->first), *b = sub(n->second);
            if (!ready) continue;
            ProofNode *l = literal(n->constraint_id);
            if (!l) return nullptr;
            made = pm->make_node_from_vector("la-neq", {l, a, b});
        } else if (auto *s = dynamic_cast<LaEqSplitLemma *>(p)) {
            made = pm->make_node_from_vector(
                "la-spliteq", {pm->make_term_leaf(s->equality), pm->make_term_leaf(s->lower), pm->make_term_leaf(s->upper)});
        } else if (auto *u = dynamic_cast<LaUnitLemma *>(p)) {
            const Term *a = tlit_atom(u->literal);
            made = pm->make_node_from_vector("la-unit", {pm->make_term_leaf(tlit_negated(u->literal) ? tm_->make_not(a) : a)});
        } else {
            // LaFakeHyp ends here as well, and one such step anywhere below the root leaves the
            // whole proof without a node.
            return nullptr;
        }
        stack.pop_back();
        // Parents waiting on the stack find their premise through this entry; without it they
        // would push the same step forever.
        pm->cache_node(p, made);
    }
    return pm->find_node(root);
}

} // namespace drev
