// Arithmetic proofs as nodes of the proof graph: children before parents
// with an explicit stack, one node per step (shared steps stay shared); a
// constraint without a literal, or a step of a kind without a rule here,
// gives no node at all.
#include "smt/itp/la_interpolator.h"
#include "smt/terms/term_manager.h"
#include "smt/theory/itp_services.h"

namespace drev::la {

// Builds the node of each step from the nodes of its premises. The callback can run more than once
// for a step: it asks for the premises through sub and gives up with null while pending() holds,
// so anything before that test must bear repetition.
ProofNode *Interpolator::export_proof(ProofManager *pm, proof::Proof *root)
{
    // Depends on the root step alone; a branch step further down does not set it.
    internal_bb = dynamic_cast<laz::LaZInternalBBProof *>(root) != nullptr;
    auto leaf_of = [&](TLit l) -> ProofNode * { return l == tlit_Undef ? nullptr : pm->make_term_leaf(literal_term(l)); };
    auto literal = [&](int64_t id) -> ProofNode * {
        // The narrowing matters for the trivial id: get_zero_hyp casts it to uint32_t, so -1
        // arrives as 4294967295 and only the cast back to int32_t lets is_trivial see it. A step
        // that needs this literal then gets no node.
        if (id == 0 || is_trivial(int32_t(id))) return nullptr;
        return leaf_of(constraint_literal(int32_t(id)));
    };
    auto number = [&](const Number &n) { return pm->make_term_leaf(mgr->make_number(n)); };
    auto hypothesis = [&](ProofNode *lit, int32_t sign) {
        std::vector<ProofNode *> c;
        // The rule name tells a reader whether a sign comes first: sign -1 gives la-hyp-eq with -1
        // and the literal, sign 0 gives la-hyp with the literal alone.
        if (sign != 0) c.push_back(number(Number(sign)));
        c.push_back(lit);
        return pm->make_node_from_vector(sign != 0 ? "la-hyp-eq" : "la-hyp", c);
    };
    return export_proof_children_first(pm, root, [&](proof::Proof *p, auto &&sub, auto &&pending) -> ProofNode * {
        ProofNode *made = nullptr;
        if (auto *h = dynamic_cast<LaHyp *>(p)) {
            ProofNode *l = literal(h->constraint_id);
            if (!l) return nullptr;
            made = hypothesis(l, h->sign);
        } else if (auto *c = dynamic_cast<LaComb *>(p)) {
            // Both premises are requested before pending() is tested, so one visit covers the two
            // of them.
            ProofNode *a = sub(c->premise1), *b = sub(c->premise2);
            if (pending()) return nullptr;
            // Children alternate coefficient and premise. A null coefficient means 1 and is
            // written out, so the node has four children in every case.
            made = pm->make_node_from_vector("la-comb", {number(c->coefficient1 ? *c->coefficient1 : Number(1)), a,
                                                         number(c->coefficient2 ? *c->coefficient2 : Number(1)), b});
        } else if (auto *ci = dynamic_cast<LaCombImp *>(p)) {
            ProofNode *d = sub(ci->derivation);
            if (pending()) return nullptr;
            // the hypothesis on the negated implied constraint
            TLit l = constraint_literal(ci->implied_id);
            // This test has to precede the flip, since tlit_Undef with its low bit changed would
            // no longer be recognized by leaf_of.
            if (l == tlit_Undef) return nullptr;
            ProofNode *neg = leaf_of(l ^ 1);
            // LaCombImp has no rule of its own and becomes a la-comb with both coefficients 1. The
            // sign is turned along with the literal: 1 becomes -1, and 0 stays 0 and yields a
            // plain la-hyp.
            made = pm->make_node_from_vector("la-comb",
                                             {number(Number(1)), hypothesis(neg, -ci->sign), number(Number(1)), d});
        } else if (auto *n = dynamic_cast<LaNeq *>(p)) {
            ProofNode *a = sub(n->first), *b = sub(n->second);
            if (pending()) return nullptr;
            ProofNode *l = literal(n->constraint_id);
            if (!l) return nullptr;
            made = pm->make_node_from_vector("la-neq", {l, a, b});
        } else if (auto *s = dynamic_cast<LaEqSplitLemma *>(p)) {
            made = pm->make_node_from_vector("la-spliteq", {pm->make_term_leaf(s->equality),
                                                            pm->make_term_leaf(s->lower), pm->make_term_leaf(s->upper)});
        } else if (auto *u = dynamic_cast<LaUnitLemma *>(p)) {
            made = pm->make_node_from_vector("la-unit", {leaf_of(u->literal)});
        } else if (auto *bb = dynamic_cast<laz::LaZInternalBBProof *>(p)) {
            // The branch constraints are registered before descending, because hypotheses inside
            // the subproofs may name these ids, and so do the literal lookups below. Once both
            // subproofs have nodes there is nothing left to register.
            if (!pm->find_node(bb->left_proof) || !pm->find_node(bb->right_proof)) {
                register_branch_constraint(bb->left_id, bb->left_constraint);
                register_branch_constraint(bb->right_id, bb->right_constraint);
            }
            ProofNode *l = sub(bb->left_proof), *r = sub(bb->right_proof);
            if (pending()) return nullptr;
            ProofNode *ll = literal(bb->left_id), *rl = literal(bb->right_id);
            if (!ll || !rl) return nullptr;
            made = pm->make_node_from_vector("la-branch-and-bound", {ll, l, rl, r});
        } else if (auto *lem = dynamic_cast<laz::LaZBBLemma *>(p)) {
            // Two literals are required and the third is optional, so the lemma has two or three
            // children.
            if (lem->first_literal == tlit_Undef || lem->second_literal == tlit_Undef) return nullptr;
            std::vector<ProofNode *> c{leaf_of(lem->first_literal), leaf_of(lem->second_literal)};
            if (lem->third_literal != tlit_Undef) c.push_back(leaf_of(lem->third_literal));
            made = pm->make_node_from_vector("la-branch-and-bound-lemma", c);
        } else if (auto *e = dynamic_cast<laz::LaZEqSubProof *>(p)) {
            std::vector<ProofNode *> c;
            for (size_t i = 0; i < e->constraints.size(); ++i) {
                ProofNode *l = literal(e->constraints[i]);
                if (!l) return nullptr;
                // coefficients[i] belongs to constraints[i]; the pairs are laid out flat, two
                // constraints giving four children. One constraint without a literal drops the
                // whole step.
                c.push_back(number(e->coefficients[i]));
                c.push_back(l);
            }
            made = pm->make_node_from_vector("la-dioph", c);
        } else if (auto *t = dynamic_cast<laz::LaZTighteningProof *>(p)) {
            // the divisor, then each source with its multiplier
            std::vector<ProofNode *> c{number(t->constant)};
            for (size_t i = 0; i < t->constraints.size(); ++i) {
                ProofNode *l = literal(t->constraints[i]);
                if (!l) return nullptr;
                // Missing multipliers count as 1: divisor 2 with two constraints and the single
                // coefficient 3 gives the children 2, 3, first literal, 1, second literal.
                c.push_back(number(i < t->coefficients.size() ? t->coefficients[i] : Number(1)));
                c.push_back(l);
            }
            made = pm->make_node_from_vector("la-tight", c);
        } else {
            return nullptr;
        }
        return made;
    });
}

} // namespace drev::la
