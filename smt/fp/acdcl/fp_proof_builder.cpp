/*
 * Builds resolution proofs step by step and moves them between owners by reference count. An
 * analysis collects steps in chain_ and postponed weakenings in needs_; end_analysis turns them
 * into the single pending proof. That proof is then moved either to a constraint or to the final
 * slot, so whichever is called first takes it, and it must happen before the next begin_analysis
 * discards it. The chain, the pending and final slots, the constraint map and the lemma cache hold
 * references of their own.
 */
#include "smt/fp/acdcl/fp_proof_builder.h"

#include <algorithm>

namespace drev::fp {

namespace {
void retain(FpIntervalProof *p)
{
    if (p) p->retain();
}
} // namespace

FpIntervalProofBuilder::~FpIntervalProofBuilder()
{
    drop_chain();
    proof::Proof::release(final_proof_);
    proof::Proof::release(pending_);
    for (auto &[c, p] : constraint_proofs_) proof::Proof::release(p);
    for (auto &[k, l] : lemma_cache_) proof::Proof::release(l);
}

// The key is only a hash, so the literals are compared as well. Order matters: the same literals
// in another sequence make a different lemma. The caller gets a reference besides the one the
// cache keeps.
FpIntervalLemma *FpIntervalProofBuilder::cached_lemma(std::vector<FpIntervalLit> lits)
{
    const uint64_t key = clause_key(lits);
    auto range = lemma_cache_.equal_range(key);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second->literals == lits) {
            it->second->retain();
            return it->second;
        }
    auto *l = new FpIntervalLemma(std::move(lits));
    lemma_cache_.emplace(key, l); // the cache keeps the first reference
    l->retain();
    return l;
}

FpIntervalLemma *FpIntervalProofBuilder::make_implication_lemma(const FpBoundElement &p, const FpBoundElement &q)
{
    return cached_lemma({make_literal(p, true), make_literal(q, false)});
}

// The false element is recognised by address, so the pool's own object has to be passed, not a
// copy. Sorting makes the lemma independent of the order of the antecedents, which lets the cache
// find it again, and puts equal literals side by side for std::unique. Antecedents a, c, a with
// conclusion b give four literals: not t, not a, not c and b.
FpIntervalLemma *FpIntervalProofBuilder::make_rule_lemma(const FpBoundElement &b,
                                                         const std::vector<FpBoundElement *> &antecedents, TLit t)
{
    std::vector<FpIntervalLit> rest;
    for (const FpBoundElement *a : antecedents) rest.push_back(make_literal(*a, true));
    if (&b != &pool_.false_element) rest.push_back(make_literal(b, false));
    std::sort(rest.begin(), rest.end(), literal_less);
    // one copy of each (two antecedents may give one literal)
    rest.erase(std::unique(rest.begin(), rest.end()), rest.end());
    std::vector<FpIntervalLit> lits{~theory_literal(t)};
    lits.insert(lits.end(), rest.begin(), rest.end());
    return cached_lemma(std::move(lits));
}

// Registering a constraint again replaces its earlier proof. A clause takes over the pending
// reference, so a second clause registered without a new analysis gets a null proof.
void FpIntervalProofBuilder::set_constraint_proof(const FpConstraint *c)
{
    FpIntervalProof *&slot = constraint_proofs_[c];
    proof::Proof::release(slot);
    if (c && !c->as_clause()) {
        slot = new FpIntervalHyp(static_cast<const FpTLitConstraint *>(c)->literal);
        return;
    }
    slot = pending_;
    pending_ = nullptr;
}

FpIntervalProof *FpIntervalProofBuilder::get_constraint_proof(const FpConstraint *c) const
{
    auto it = constraint_proofs_.find(c);
    return it == constraint_proofs_.end() ? nullptr : it->second;
}

void FpIntervalProofBuilder::drop_chain()
{
    for (const FpResolutionStep &s : chain_) proof::Proof::release(s.antecedent);
    chain_.clear();
    needs_.clear();
}

void FpIntervalProofBuilder::begin_analysis()
{
    // an analysis begun again (the conflict moved below its level) leaves
    // steps behind: they are given up here
    drop_chain();
    proof::Proof::release(pending_);
    pending_ = nullptr;
}

// Makes the antecedent that proves the needed bound. For a literal reason, the rule lemma
// concludes that bound directly and the hypothesis t resolves away its "not t". A clause reason
// proves the trail bound, which may be tighter: with x >= 3 on the trail and x >= 1 needed, the
// lemma [not x >= 3, x >= 1] is resolved with the clause on x >= 3, leaving x >= 1.
void FpIntervalProofBuilder::add_analysis_step(size_t position, const FpBoundElement &trail_element,
                                               const FpBoundElement &needed, const FpConstraint *reason,
                                               const std::vector<FpBoundElement *> &antecedents)
{
    const bool conflict = &needed == &pool_.false_element;
    const FpIntervalLit pivot = conflict ? FpIntervalLit{} : make_literal(needed, false);
    FpIntervalProof *r = nullptr;
    if (reason && !reason->as_clause()) {
        const TLit t = static_cast<const FpTLitConstraint *>(reason)->literal;
        FpIntervalProof *h = get_constraint_proof(reason);
        retain(h);
        r = new FpIntervalRes(make_rule_lemma(needed, antecedents, t), theory_literal(t), h);
    } else {
        FpIntervalProof *h = get_constraint_proof(reason);
        retain(h);
        r = h;
        if (!conflict) {
            const FpIntervalLit q = make_literal(trail_element, false);
            if (q != pivot) r = new FpIntervalRes(make_implication_lemma(trail_element, needed), q, h);
        }
    }
    // The weakenings go into the chain before this step: they replace the looser bounds needed
    // here by the tightest one, which this step's pivot then removes in one go.
    auto it = needs_.find(position);
    if (it != needs_.end()) {
        weaken_into_tightest(it->second);
        needs_.erase(it);
    }
    chain_.push_back({pivot, r});
}

// Needs that go from x >= 1 to x >= 3 and then to x >= 5 leave 5 as the tightest bound, with 1 and
// 3 in the weaker list.
void FpIntervalProofBuilder::add_marking_step(size_t position, const FpBoundElement &p, const FpBoundElement &q)
{
    auto [it, fresh] = needs_.try_emplace(position);
    it->second.tightest = p;
    it->second.weaker.push_back(q);
}

void FpIntervalProofBuilder::weaken_into_tightest(const Needs &n)
{
    const FpIntervalLit target = make_literal(n.tightest, false);
    // Starting with the target skips bounds equal to the tightest one, whose lemma would be the
    // tautology [not p, p].
    std::vector<FpIntervalLit> done{target};
    for (const FpBoundElement &q : n.weaker) {
        const FpIntervalLit l = make_literal(q, false);
        if (std::find(done.begin(), done.end(), l) != done.end()) continue;
        done.push_back(l);
        chain_.push_back({l, make_implication_lemma(n.tightest, q)});
    }
}

// The first chain entry becomes the start of the resolution, so its pivot is never used; this is
// why the conflict step, with its empty pivot, has to be added first. A chain of one entry needs
// no resolution node, and an empty one leaves nothing pending.
void FpIntervalProofBuilder::end_analysis()
{
    proof::Proof::release(pending_);
    pending_ = nullptr;
    for (const auto &[pos, n] : needs_) weaken_into_tightest(n);
    needs_.clear();
    if (chain_.empty()) return;
    if (chain_.size() == 1) {
        pending_ = chain_.front().antecedent;
    } else {
        auto *res = new FpIntervalRes(chain_.front().antecedent);
        res->steps.assign(chain_.begin() + 1, chain_.end());
        pending_ = res;
    }
    chain_.clear(); // the references moved into pending
}

// The pending clause holds p as a positive literal. Resolving it with [not p, q] puts q in its
// place: with p as x >= 3 and q as x >= 1, the first is exchanged for the second. The new node
// takes over the old pending reference, so nothing is released here.
void FpIntervalProofBuilder::record_simplification(const FpBoundElement &p, const FpBoundElement &q)
{
    if (!pending_) return;
    const FpIntervalLit lp = make_literal(p, false);
    if (lp == make_literal(q, false)) return;
    pending_ = new FpIntervalRes(make_implication_lemma(p, q), lp, pending_);
}

// Moves the pending proof without a new reference; with nothing pending, the final proof becomes
// null.
void FpIntervalProofBuilder::take_final_proof()
{
    proof::Proof::release(final_proof_);
    final_proof_ = pending_;
    pending_ = nullptr;
}

} // namespace drev::fp
