// C interface: proof access, and the entry points of existential
// elimination and AIG simplification (not available in this build).
#include <unordered_map>

#include "smt/api/c_api_internal.h"
#include "smt/dpll/proof.h"
#include "smt/dpll/theory_solver.h"

using namespace drev;
using namespace drev::capi;

namespace {

constexpr drev_term no_term{nullptr};

// One node of a converted proof: a term leaf, or a rule with children.
struct GraphNode {
    size_t id;
    const Term *term = nullptr;
    std::string name;
    std::vector<GraphNode *> children;
};

// Turns the DPLL engine's proof of its last unsatisfiable answer into named
// nodes: "clause-hyp" over the literals of an input clause, "res-chain" over
// the proofs it resolves, "theory-lemma" over the lemma's clause and the
// theory's own step. Shared steps and terms get one node each.
class GraphBuilder {
public:
    GraphBuilder(TermManager *tm, DpllSolver *dpll, proof::Proof *root) : tm_(tm), dpll_(dpll), root_(root)
    {
        root_->retain();
    }
    ~GraphBuilder()
    {
        proof::Proof::release(root_);
        for (GraphNode *n : nodes_) delete n;
    }
    GraphBuilder(const GraphBuilder &) = delete;
    GraphBuilder &operator=(const GraphBuilder &) = delete;

    GraphNode *convert_proof()
    {
        std::vector<proof::Proof *> stack{root_};
        while (!stack.empty()) {
            proof::Proof *p = stack.back();
            if (done_.count(p)) {
                stack.pop_back();
                continue;
            }
            std::vector<proof::Proof *> kids = children_of(p);
            bool ready = true;
            for (proof::Proof *k : kids)
                if (!done_.count(k)) {
                    stack.push_back(k);
                    ready = false;
                }
            if (!ready) continue;
            stack.pop_back();
            done_[p] = build(p, kids);
        }
        return done_[root_];
    }

private:
    static std::vector<proof::Proof *> children_of(proof::Proof *p)
    {
        using namespace dpll::proof;
        std::vector<proof::Proof *> out;
        if (auto *r = dynamic_cast<BooleanResolutionChain *>(p)) {
            out.push_back(r->first());
            for (const auto &s : r->steps()) out.push_back(s.proof);
        } else if (auto *l = dynamic_cast<TheoryLemma *>(p)) {
            if (l->proof()) out.push_back(l->proof());
        } else if (auto *t = dynamic_cast<TheoryProof *>(p)) {
            if (t->proof()) out.push_back(t->proof());
        }
        return out;
    }

    GraphNode *node(const std::string &name)
    {
        auto *n = new GraphNode{next_id_++, nullptr, name, {}};
        nodes_.push_back(n);
        return n;
    }

    GraphNode *leaf(const Term *t)
    {
        auto it = leaves_.find(t);
        if (it != leaves_.end()) return it->second;
        GraphNode *n = node("");
        n->term = t;
        leaves_[t] = n;
        return n;
    }

    GraphNode *clause_node(const Clause *c)
    {
        GraphNode *n = node("clause-hyp");
        for (uint32_t i = 0; i < c->size(); ++i) {
            dpll::Lit p = (*c)[i];
            const Term *t = dpll_->term_of_var(dpll::var(p));
            if (!t) continue;
            n->children.push_back(leaf((p & 1) ? tm_->make_not(t) : t));
        }
        return n;
    }

    GraphNode *build(proof::Proof *p, const std::vector<proof::Proof *> &kids)
    {
        using namespace dpll::proof;
        GraphNode *n;
        if (auto *h = dynamic_cast<ClauseHyp *>(p)) {
            return clause_node(h->clause());
        } else if (dynamic_cast<BooleanResolutionChain *>(p)) {
            n = node("res-chain");
        } else if (auto *l = dynamic_cast<TheoryLemma *>(p)) {
            n = node("theory-lemma");
            n->children.push_back(clause_node(l->clause()));
        } else if (auto *t = dynamic_cast<TheoryProof *>(p)) {
            n = node(t->solver() ? std::string(t->solver()->get_name()) : std::string("theory"));
        } else {
            n = node("theory-step");
        }
        for (proof::Proof *k : kids) n->children.push_back(done_[k]);
        return n;
    }

    TermManager *tm_;
    DpllSolver *dpll_;
    proof::Proof *root_;
    size_t next_id_ = 1;
    std::vector<GraphNode *> nodes_;
    std::unordered_map<proof::Proof *, GraphNode *> done_;
    std::unordered_map<const Term *, GraphNode *> leaves_;
};

GraphNode *pn(drev_proof p)
{
    return static_cast<GraphNode *>(p.impl);
}

} // namespace

extern "C" {

drev_proof_manager drev_get_proof_manager(drev_env e)
{
    if (!rec(e)) return drev_proof_manager{nullptr};
    Environment *x = env(e);
    if (x->get_status() != 0) return drev_proof_manager{nullptr};
    proof::Proof *p = x->get_dpll()->get_proof();
    if (!p) return drev_proof_manager{nullptr};
    return drev_proof_manager{new GraphBuilder(x->get_term_manager(), x->get_dpll(), p)};
}

void drev_destroy_proof_manager(drev_proof_manager m)
{
    delete static_cast<GraphBuilder *>(m.impl);
}

drev_proof drev_get_proof(drev_proof_manager m)
{
    if (!m.impl) return drev_proof{nullptr};
    return drev_proof{static_cast<GraphBuilder *>(m.impl)->convert_proof()};
}

size_t drev_proof_id(drev_proof p)
{
    return pn(p)->id;
}

int drev_proof_is_term(drev_proof p)
{
    return pn(p)->term ? 1 : 0;
}

drev_term drev_proof_get_term(drev_proof p)
{
    return pn(p)->term ? mk(pn(p)->term) : no_term;
}

const char *drev_proof_get_name(drev_proof p)
{
    return pn(p)->term ? nullptr : pn(p)->name.c_str();
}

size_t drev_proof_get_arity(drev_proof p)
{
    return pn(p)->children.size();
}

drev_proof drev_proof_get_child(drev_proof p, size_t i)
{
    if (i >= pn(p)->children.size()) return drev_proof{nullptr};
    return drev_proof{pn(p)->children[i]};
}

// Existential elimination and the AIG simplifier are not part of this
// build: the entry points answer the error term.
drev_term drev_exist_elim(drev_env e, drev_term f, drev_term *vars, size_t n, int algorithm,
                          drev_exist_elim_options options)
{
    (void)e, (void)f, (void)vars, (void)n, (void)algorithm, (void)options;
    return no_term;
}

drev_term drev_aig_simplify_ext(drev_env e, drev_term f)
{
    (void)f;
    return guarded(e, no_term, [](EnvRecord &) -> drev_term {
        throw Environment::error("AIG simplification is not available");
    });
}

drev_term drev_aig_simplify(drev_env e, drev_term f)
{
    (void)e, (void)f;
    return no_term;
}

} // extern "C"
