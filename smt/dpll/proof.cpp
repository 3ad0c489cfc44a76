#include "smt/dpll/proof.h"

#include <ostream>
#include <string>
#include <unordered_map>

namespace drev {
namespace proof {

namespace {
// Nodes whose count dropped to zero while another node was being destroyed.
thread_local std::vector<Proof *> *pending_release = nullptr;
} // namespace

Proof::~Proof() = default;

void Proof::release(Proof *p)
{
    if (!p) return;
    if (--p->count_ > 0) return;
    if (pending_release) {
        // inside a destructor: defer, the outermost release deletes it
        pending_release->push_back(p);
        return;
    }
    std::vector<Proof *> work;
    pending_release = &work;
    work.push_back(p);
    try {
        while (!work.empty()) {
            Proof *q = work.back();
            work.pop_back();
            delete q;
        }
    } catch (...) {
        pending_release = nullptr;
        throw;
    }
    pending_release = nullptr;
}

} // namespace proof

namespace dpll {
namespace proof {

ClauseHyp::~ClauseHyp() { Clause::release(clause_); }

BooleanResolutionChain::~BooleanResolutionChain()
{
    Proof::release(first_);
    for (auto &s : steps_) Proof::release(s.proof());
}

void BooleanResolutionChain::release_antecedents()
{
    Proof *first = first_;
    std::vector<Step> steps;
    steps.swap(steps_);
    first_ = nullptr;
    Proof::release(first);
    for (auto &s : steps) Proof::release(s.proof());
}

TheoryLemma::~TheoryLemma()
{
    Clause::release(clause_);
    Proof::release(proof_);
}

TheoryProof::~TheoryProof() { Proof::release(proof_); }

} // namespace proof
} // namespace dpll

namespace proof {

namespace {

struct Printer {
    std::ostream &os;
    std::string (*term_text)(const void *, int);
    const void *ctx;
    std::unordered_map<const Proof *, int> numbers;
    int next = 0;

    void lit(dpll::Lit p, bool in_list)
    {
        std::string t = term_text ? term_text(ctx, dpll::var(p)) : std::string();
        if (!t.empty()) {
            if (dpll::sign(p)) os << "!";
            os << t;
        } else {
            os << "<";
            if (dpll::sign(p)) os << "~";
            os << dpll::var(p) << ">";
        }
        if (in_list) os << " ";
    }
    void clause_lits(const Clause *c)
    {
        for (uint32_t i = 0; i < c->size(); ++i) lit((*c)[i], true);
    }

    // iterative depth-first walk, so that long chains print without recursion
    void print(const Proof *root)
    {
        struct Frame {
            const Proof *p;
            int depth;
            size_t step; // next step of a chain to print, SIZE_MAX: not started
        };
        std::vector<Frame> stack;
        stack.push_back({root, 0, SIZE_MAX});
        while (!stack.empty()) {
            Frame &f = stack.back();
            const Proof *p = f.p;
            auto *chain = dynamic_cast<const dpll::proof::BooleanResolutionChain *>(p);
            if (f.step == SIZE_MAX) {
                os << std::string(size_t(f.depth), ' ');
                auto it = numbers.find(p);
                if (it != numbers.end()) {
                    os << "#" << it->second;
                    stack.pop_back();
                    if (!stack.empty()) os << "\n";
                    continue;
                }
                int n = next++;
                numbers[p] = n;
                os << "@" << n;
                if (auto *h = dynamic_cast<const dpll::proof::ClauseHyp *>(p)) {
                    os << "(HYP: ";
                    clause_lits(h->clause());
                    os << ")";
                } else if (auto *tl = dynamic_cast<const dpll::proof::TheoryLemma *>(p)) {
                    os << "(TLEMMA: ";
                    clause_lits(tl->clause());
                    os << ")";
                } else if (chain) {
                    os << "(RES:\n";
                    f.step = 0;
                    int d = f.depth + 1;
                    stack.push_back({chain->first(), d, SIZE_MAX});
                    continue;
                } else {
                    // a theory's own node: no stable text of it exists here
                    os << "(PROOF: " << n << ")";
                }
                stack.pop_back();
                if (!stack.empty()) os << "\n";
                continue;
            }
            // a chain whose previous sub-proof is done
            if (f.step < chain->steps().size()) {
                const auto &s = chain->steps()[f.step++];
                os << std::string(size_t(f.depth), ' ') << " [";
                std::string t = term_text ? term_text(ctx, dpll::var(s.pivot())) : std::string();
                if (!t.empty()) {
                    os << t;
                } else {
                    os << "<";
                    if (dpll::sign(s.pivot())) os << "~";
                    os << dpll::var(s.pivot()) << ">";
                }
                os << "]\n";
                int d = f.depth + 1;
                stack.push_back({s.proof(), d, SIZE_MAX});
                continue;
            }
            os << std::string(size_t(f.depth), ' ') << ")";
            stack.pop_back();
            if (!stack.empty()) os << "\n";
        }
    }
};

} // namespace

void print_proof(std::ostream &os, const Proof *p, std::string (*term_text)(const void *, int),
                 const void *ctx)
{
    Printer pr{os, term_text, ctx, {}, 0};
    if (p) pr.print(p);
}

} // namespace proof
} // namespace drev
