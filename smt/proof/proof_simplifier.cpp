#include "smt/proof/proof_simplifier.h"

#include <algorithm>

#include "smt/utils/exception.h"

namespace drev {
namespace proof {

using dpll::proof::BooleanResolutionChain;
using dpll::proof::ClauseHyp;
using dpll::proof::TheoryLemma;

ProofSimplifier::BinRes::BinRes(uint32_t p, Proof *l, Proof *r) : pivot(p), left(l), right(r)
{
    if (auto *b = dynamic_cast<BinRes *>(l)) ++b->parents;
    if (auto *b = dynamic_cast<BinRes *>(r)) ++b->parents;
}

ProofSimplifier::~ProofSimplifier()
{
    reset();
}

void ProofSimplifier::reset()
{
    // the two-premise nodes hold no references: they are only this run's
    for (BinRes *b : made_) delete b;
    made_.clear();
    sets_.clear();
    changed_ = false;
}

namespace {

const Clause *leaf_clause(const Proof *p)
{
    if (auto *h = dynamic_cast<const ClauseHyp *>(p)) return h->clause();
    if (auto *t = dynamic_cast<const TheoryLemma *>(p)) return t->clause();
    throw Exception("unknown proof node");
}

} // namespace

// Phase one: each chain becomes a row of two-premise resolutions, left to
// right, over the images of its premises; leaves stand for themselves.
ProofSimplifier::BinRes *ProofSimplifier::make_binres_proof(Proof *root)
{
    std::unordered_map<const Proof *, Proof *> image;
    std::vector<Proof *> stack{root};
    while (!stack.empty()) {
        Proof *n = stack.back();
        if (image.count(n)) {
            stack.pop_back();
            continue;
        }
        auto *ch = dynamic_cast<BooleanResolutionChain *>(n);
        if (!ch) {
            image[n] = n;
            stack.pop_back();
            continue;
        }
        bool ready = true;
        if (!image.count(ch->first())) {
            stack.push_back(ch->first());
            ready = false;
        }
        for (const auto &s : ch->steps())
            if (!image.count(s.proof())) {
                stack.push_back(s.proof());
                ready = false;
            }
        if (!ready) continue;
        stack.pop_back();
        Proof *cur = image[ch->first()];
        for (const auto &s : ch->steps()) {
            Proof *q = image[s.proof()];
            BinRes *b = (s.pivot() & 1) ? new BinRes(s.pivot() ^ 1, q, cur) : new BinRes(s.pivot(), cur, q);
            made_.push_back(b);
            cur = b;
        }
        image[n] = cur;
    }
    return dynamic_cast<BinRes *>(image[root]);
}

// A cut edge: the child loses a parent; a two-premise node that loses its
// last one is unreachable, and so are the edges below it. Nodes left with
// parents are listed in touched: their count may now equal what they have
// received.
void ProofSimplifier::drop_edge(Proof *&child, std::vector<BinRes *> &touched)
{
    std::vector<Proof *> work{child};
    child = nullptr;
    changed_ = true;
    while (!work.empty()) {
        auto *b = dynamic_cast<BinRes *>(work.back());
        work.pop_back();
        if (!b) continue;
        if (--b->parents > 0) {
            touched.push_back(b);
            continue;
        }
        if (b->left) work.push_back(b->left);
        if (b->right) work.push_back(b->right);
        b->left = b->right = nullptr;
    }
}

// Phase two: parents before children (a node is handled once every parent
// left to it has handed over its safe literals: its own set plus the
// literal it resolves away on that side); the root's set is empty. A node
// whose pivot literal is safe keeps only the premise holding that literal.
bool ProofSimplifier::recycle_pivots(BinRes *root)
{
    std::unordered_map<const Proof *, int32_t> received;
    std::unordered_map<const Proof *, bool> reached, done;
    std::vector<BinRes *> ready{root}, touched;
    done[root] = true;
    sets_[root] = {};
    auto try_ready = [&](BinRes *b) {
        if (b->parents > 0 && !done[b] && received[b] == b->parents) {
            done[b] = true;
            ready.push_back(b);
        }
    };
    auto hand = [&](Proof *child, const Lits &s, uint32_t lit) {
        if (!child) return;
        Lits &theirs = sets_[child];
        if (!reached[child]) {
            theirs = s;
            theirs.insert(lit);
            reached[child] = true;
        } else {
            theirs.intersect(s, lit);
        }
        ++received[child];
        if (auto *b = dynamic_cast<BinRes *>(child)) try_ready(b);
    };
    while (!ready.empty()) {
        BinRes *n = ready.back();
        ready.pop_back();
        const Lits s = sets_[n];
        touched.clear();
        if (s.contains(n->pivot))
            drop_edge(n->left, touched);
        else if (s.contains(n->pivot + 1))
            drop_edge(n->right, touched);
        hand(n->left, s, n->pivot + 1);
        hand(n->right, s, n->pivot);
        // handed over: no parent reads a node's set again, and the sets of
        // the whole proof, each as large as the node's depth, were most of
        // the simplifier's memory on a large refutation
        sets_.erase(n);
        for (BinRes *b : touched) try_ready(b);
    }
    return changed_;
}

// Phase three: single-step chains over the original leaves, bottom-up; a
// resolution whose premise lacks its pivot literal is replaced by that
// premise (the smaller subproof when both lack theirs).
Proof *ProofSimplifier::rebuild(BinRes *root)
{
    sets_.clear();
    std::unordered_map<const Proof *, Proof *> image;
    std::unordered_map<const Proof *, uint32_t> size;
    std::vector<Proof *> created;
    std::vector<Proof *> stack{root};
    while (!stack.empty()) {
        Proof *n = stack.back();
        if (image.count(n)) {
            stack.pop_back();
            continue;
        }
        auto *b = dynamic_cast<BinRes *>(n);
        if (!b) {
            stack.pop_back();
            const Clause *c = leaf_clause(n);
            Lits &s = sets_[n];
            for (uint32_t i = 0; i < c->size(); ++i) s.insert((*c)[i]);
            size[n] = 1;
            image[n] = n;
            continue;
        }
        bool ready = true;
        if (b->left && !image.count(b->left)) {
            stack.push_back(b->left);
            ready = false;
        }
        if (b->right && !image.count(b->right)) {
            stack.push_back(b->right);
            ready = false;
        }
        if (!ready) continue;
        stack.pop_back();
        uint32_t sl = b->left ? size[b->left] : 0, sr = b->right ? size[b->right] : 0;
        size[n] = 1 + sl + sr;
        Proof *keep = nullptr;
        if (!b->left) {
            keep = b->right;
        } else if (!b->right) {
            keep = b->left;
        } else {
            bool a = sets_[b->left].contains(b->pivot + 1), c = sets_[b->right].contains(b->pivot);
            if (a && c) {
                Proof *l = image[b->left], *r = image[b->right];
                l->retain();
                r->retain();
                auto *chain = new BooleanResolutionChain(l);
                chain->add_step(b->pivot, r);
                created.push_back(chain);
                image[n] = chain;
                compute_clause(b, nullptr);
                continue;
            }
            if (a)
                keep = b->right;
            else if (c)
                keep = b->left;
            else
                keep = sr <= sl ? b->right : b->left;
        }
        image[n] = image[keep];
        compute_clause(b, keep);
    }
    Proof *result = image[root];
    result->retain();
    for (auto it = created.rbegin(); it != created.rend(); ++it) Proof::release(*it);
    return result;
}

void ProofSimplifier::compute_clause(BinRes *n, Proof *kept)
{
    auto single_parent = [](Proof *p) {
        auto *b = dynamic_cast<BinRes *>(p);
        return b && b->parents == 1;
    };
    Lits &s = sets_[n];
    if (kept) {
        if (single_parent(kept))
            s.swap(sets_[kept]);
        else
            s = sets_[kept];
        return;
    }
    Proof *first = n->left, *other = n->right;
    if (!single_parent(first) && single_parent(other)) std::swap(first, other);
    if (single_parent(first))
        s.swap(sets_[first]);
    else
        s = sets_[first];
    s.merge(sets_[other]);
    s.erase(n->pivot);
    s.erase(n->pivot + 1);
}

Proof *ProofSimplifier::simplify(Proof *root)
{
    if (!root) return nullptr;
    if (!dynamic_cast<BooleanResolutionChain *>(root)) {
        root->retain();
        return root;
    }
    Proof *result = nullptr;
    try {
        BinRes *b = make_binres_proof(root);
        if (b && recycle_pivots(b))
            result = rebuild(b);
        else {
            root->retain();
            result = root;
        }
    } catch (...) {
        reset();
        throw;
    }
    reset();
    return result;
}

} // namespace proof
} // namespace drev
