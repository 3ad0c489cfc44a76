#include "smt/dpll/proof.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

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

LabelledProof::~LabelledProof() = default;

namespace {
uint64_t zigzag(int64_t d) { return (uint64_t(d) << 1) ^ uint64_t(d >> 63); }
} // namespace

BooleanResolutionChain::Step BooleanResolutionChain::Steps::operator[](size_t i) const
{
    iterator it = begin();
    for (; i > 0; --i) ++it;
    return *it;
}

BooleanResolutionChain::~BooleanResolutionChain()
{
    Proof::release(first_);
    for (const Step s : steps()) Proof::release(s.proof());
    std::free(code_);
}

void BooleanResolutionChain::put_number(uint64_t u)
{
    // a step's two numbers take at most 20 bytes
    if (room_ - used_ < 10) {
        const uint32_t room = std::max<uint32_t>(32, room_ + room_ / 2);
        auto *code = static_cast<uint8_t *>(std::realloc(code_, room));
        if (!code) throw std::bad_alloc();
        code_ = code;
        room_ = room;
    }
    for (; u >= 0x80; u >>= 7) code_[used_++] = uint8_t(u | 0x80);
    code_[used_++] = uint8_t(u);
}

void BooleanResolutionChain::add_step(Lit pivot, Proof *p)
{
    if (count_ == UINT32_MAX || used_ > UINT32_MAX / 2) throw std::length_error("resolution chain too long");
    const uintptr_t word = reinterpret_cast<uintptr_t>(p) >> 3;
    put_number(zigzag(int64_t(pivot) - int64_t(last_pivot_)));
    put_number(zigzag(int64_t(word) - int64_t(last_word_)));
    last_pivot_ = pivot;
    last_word_ = word;
    ++count_;
}

void BooleanResolutionChain::shrink()
{
    if (used_ == room_ || used_ == 0) return;
    if (auto *code = static_cast<uint8_t *>(std::realloc(code_, used_))) {
        code_ = code;
        room_ = used_;
    }
}

void BooleanResolutionChain::drop_code()
{
    std::free(code_);
    code_ = nullptr;
    used_ = room_ = count_ = 0;
    last_pivot_ = 0;
    last_word_ = 0;
}

void BooleanResolutionChain::release_antecedents()
{
    // the chain lets go of everything first, then the references go
    Proof *first = std::exchange(first_, nullptr);
    uint8_t *code = code_;
    const uint32_t n = count_;
    code_ = nullptr;
    drop_code();
    Proof::release(first);
    for (Steps::iterator it(code, n), end; it != end; ++it) Proof::release((*it).proof());
    std::free(code);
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
