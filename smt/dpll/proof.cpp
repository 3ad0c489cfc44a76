#include "smt/dpll/proof.h"

#include "smt/utils/memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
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

// The coded steps of the chains, in chunks mapped for them alone. A long
// search holds tens of MB of chains, a few KB each, made among the engine's
// long-lived allocations (watch lists, clauses): from malloc's heap, the
// pages they left once the chains went (a solver rebuilt for labels drops
// them all) stayed resident, each kept by a few bytes of a survivor (some
// 20 MB of 80 after avy's first long query of lamport_nonatomic.5). Blocks
// come in size classes (16 bytes apart up to 128, then 8 a doubling: at
// most an eighth of a larger block is unused room), a freed block goes to
// its class's list for reuse, and the chunks go back to the system as soon
// as no block is held.
class StepStore {
public:
    static constexpr std::size_t kChunkBytes = std::size_t(4) << 20, kLargest = std::size_t(1) << 20;
    static constexpr unsigned kClasses = 128;

    // The room a block asked for `bytes` gets.
    static std::size_t room_for(std::size_t bytes) { return bytes > kLargest ? bytes : class_room(class_of(bytes)); }

    void *take(std::size_t bytes)
    {
        if (bytes > kLargest) return huge_page_allocate(bytes);
        const unsigned c = class_of(bytes);
        const std::size_t room = class_room(c);
        std::lock_guard<std::mutex> hold(mutex_);
        ++held_;
        if (void *p = free_[c]) {
            free_[c] = *static_cast<void **>(p);
            return p;
        }
        if (fresh_left_ < room) {
            char *chunk = static_cast<char *>(huge_page_allocate(kChunkBytes));
            chunks_.push_back(chunk);
            fresh_ = chunk;
            fresh_left_ = kChunkBytes;
        }
        void *p = fresh_;
        fresh_ += room;
        fresh_left_ -= room;
        return p;
    }

    // Gives back a block of `room` (as room_for gave it).
    void give(void *p, std::size_t room)
    {
        if (!p) return;
        if (room > kLargest) {
            huge_page_deallocate(p, room);
            return;
        }
        const unsigned c = class_of(room);
        std::lock_guard<std::mutex> hold(mutex_);
        *static_cast<void **>(p) = free_[c];
        free_[c] = p;
        if (--held_ > 0) return;
        for (char *chunk : chunks_) huge_page_deallocate(chunk, kChunkBytes);
        std::vector<char *>().swap(chunks_);
        std::fill(std::begin(free_), std::end(free_), nullptr);
        fresh_ = nullptr;
        fresh_left_ = 0;
    }

    std::size_t chunks() const
    {
        std::lock_guard<std::mutex> hold(mutex_);
        return chunks_.size();
    }

private:
    // Classes 0..7 are 16..128 bytes by 16; above, 8 a doubling (m << e, m
    // in 9..16).
    static unsigned class_of(std::size_t bytes)
    {
        if (bytes <= 128) return bytes <= 16 ? 0 : unsigned((bytes - 1) / 16);
        const unsigned e = unsigned(63 - __builtin_clzll(uint64_t(bytes - 1))) - 3;
        const std::size_t m = (bytes + (std::size_t(1) << e) - 1) >> e; // 9..16
        return 8 + (e - 4) * 8 + unsigned(m - 9);
    }
    static std::size_t class_room(unsigned c)
    {
        if (c < 8) return std::size_t(c + 1) * 16;
        const unsigned e = (c - 8) / 8 + 4;
        return std::size_t((c - 8) % 8 + 9) << e;
    }

    mutable std::mutex mutex_;
    void *free_[kClasses] = {};
    std::vector<char *> chunks_;
    char *fresh_ = nullptr;
    std::size_t fresh_left_ = 0;
    uint64_t held_ = 0;
};

StepStore &step_store()
{
    static StepStore *store = new StepStore; // never destroyed: chains may outlive static destruction
    return *store;
}
} // namespace

std::size_t chain_step_chunks() { return step_store().chunks(); }
std::size_t chain_step_room(std::size_t bytes) { return StepStore::room_for(bytes); }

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
    step_store().give(code_, room_);
}

void BooleanResolutionChain::put_number(uint64_t u)
{
    // a step's two numbers take at most 20 bytes
    if (room_ - used_ < 10) move_code(std::max<uint32_t>(32, room_ + room_ / 2));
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

void BooleanResolutionChain::move_code(std::size_t bytes)
{
    const std::size_t room = StepStore::room_for(bytes);
    auto *code = static_cast<uint8_t *>(step_store().take(bytes));
    if (used_) std::memcpy(code, code_, used_);
    step_store().give(code_, room_);
    code_ = code;
    room_ = uint32_t(room);
}

void BooleanResolutionChain::shrink()
{
    if (used_ == 0 || StepStore::room_for(used_) >= room_) return;
    move_code(used_);
}

void BooleanResolutionChain::drop_code()
{
    step_store().give(code_, room_);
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
    const uint32_t n = count_, room = room_;
    code_ = nullptr;
    drop_code();
    Proof::release(first);
    for (Steps::iterator it(code, n), end; it != end; ++it) Proof::release((*it).proof());
    step_store().give(code, room);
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
