// Dynamic Ackermann expansion: congruence pairs that keep showing up in the
// e-graph's conflict explanations become Ackermann clauses (equal arguments
// imply equal applications) handed to the engine as theory lemmas.
#include <algorithm>

#include "smt/euf/euf_solver_interface.h"
#include "smt/itp/atom_classifier.h"

namespace drev {

EufSolverInterface::TermPair EufSolverInterface::trans_key(const euf::Solver::Chain &c)
{
    return c.a->get_id() < c.c->get_id() ? TermPair(c.a, c.c) : TermPair(c.c, c.a);
}

// All lemmas alive stay within the configured limit, except transitivity
// lemmas once the engine's clause reduction has retracted as many lemmas as
// the limit: a diamond of equalities needs one for about every other
// equality at once, and under the limit they are retracted and made again
// and again. From then on they may take the lemmas alive up to half the
// number of the problem's own equality atoms, but no more than a few times
// the limit. Each may add an atom and weighs on propagation, so where the
// lemmas made are kept (no thrashing) the limit holds for them too.
uint64_t EufSolverInterface::trans_limit() const
{
    uint64_t limit = options_.dyn_ack_limit;
    if (limit == 0 || (lemmas_deleted_ < limit && conflicts_at_limit_ < conflicts_at_limit_factor * limit))
        return limit;
    return std::max<uint64_t>(limit, std::min<uint64_t>(problem_eqs_.size() / 2, trans_limit_factor * limit));
}

void EufSolverInterface::collect_dyn_ack_candidates()
{
    // transitivity lemmas may have room past the limit (never less)
    bool congruence_room = options_.dyn_ack_limit == 0 || active_lemmas_ < options_.dyn_ack_limit;
    if (options_.dyn_ack_limit != 0 && active_lemmas_ >= trans_limit()) {
        ++conflicts_at_limit_;
        return;
    }
    // the pairs of the explanation computed last: the conflict's is asked
    // for right after this check, so explain it here first and keep it
    explanation_.clear();
    conflict_first_negated_ = false;
    set_last_proof(nullptr);
    egraph_->get_conflict_explanation(explanation_, conflict_first_negated_);
    conflict_explained_at_ = egraph_->undo_size() + 1;
    const auto &pairs = egraph_->congruence_pairs();
    size_t n = pairs.size();
    if (options_.dyn_ack == 1) n = (n > 0 && egraph_->empty_set_flag()) ? 1 : 0;
    // with all congruences, two asserted equalities chained in an
    // explanation give the lemma of their transitive consequence, whose atom
    // later explanations can take in place of the chain
    if (options_.dyn_ack != 1) {
        for (const euf::Solver::Chain &c : egraph_->transitivity_chains()) {
            if (c.a == c.c) continue;
            // under interpolation only an equality of one group's symbols
            // (one over two groups' would be an atom of no side) that stays
            // the equality of the pair: a folded one, a bound over the
            // difference of two sums, follows from the premises only by
            // arithmetic, and the lemma would have no equality proof
            if (atom_classifier_) {
                const Term *e = tm_->make_equal(c.a, c.c);
                if (e != tm_->get_false_term() && !euf::is_equality_of(tm_, e, c.a, c.c)) continue;
                if (atom_classifier_->groups_covering(e).empty()) continue;
            }
            DynAckRecord &rec = trans_counts_[trans_key(c)];
            if (rec.generated) continue;
            if (++rec.count == options_.dyn_ack_threshold) trans_queue_.push_back(c);
        }
    }
    if (!congruence_room) n = 0;
    for (size_t i = 0; i < n; ++i) {
        const TermPair &pr = pairs[i];
        DynAckRecord &rec = dyn_ack_counts_[pr];
        if (rec.generated) continue;
        ++rec.count;
        if (rec.count != options_.dyn_ack_threshold) continue;
        const Symbol *f = pr.first->get_symbol();
        if (tm_->is_uninterpreted_function(f) || dyn_ack_tags_.count(uint32_t(tm_->symbol_tag(f))))
            dyn_ack_queue_.push_back(pr);
    }
}

uint64_t EufSolverInterface::build_dyn_ack_lemma(const TermPair &pr, std::vector<TLit> &out)
{
    auto [a, b] = pr;
    uint64_t id = next_lemma_id_++;
    dyn_ack_counts_[pr].generated = true;
    lemma_pairs_[id] = pr;
    for (uint64_t i = 0; i < a->get_arity(); ++i) {
        const Term *e = tm_->make_equal(a->get_arg(i), b->get_arg(i));
        if (e != tm_->get_true_term()) {
            lemma_atoms_.insert(e);
            out.push_back(make_tlit(e, true));
        }
    }
    if (a->get_type() != tm_->get_bool_type()) {
        const Term *e = tm_->make_equal(a, b);
        lemma_atoms_.insert(e);
        out.push_back(make_tlit(e, false));
        return id;
    }
    second_clause_ = out;
    second_clause_id_ = next_lemma_id_++;
    out.push_back(make_tlit(a, true));
    out.push_back(make_tlit(b, false));
    second_clause_.push_back(make_tlit(b, true));
    second_clause_.push_back(make_tlit(a, false));
    DynAckRecord &rev = dyn_ack_counts_[TermPair(b, a)];
    rev.generated = true;
    rev.count = dyn_ack_counts_[pr].count;
    lemma_pairs_[second_clause_id_] = TermPair(b, a);
    return id;
}

bool EufSolverInterface::has_lemma()
{
    return !dyn_ack_queue_.empty() || !second_clause_.empty() || !trans_queue_.empty();
}

TheoryLemmaInfo EufSolverInterface::get_next_lemma(std::vector<TLit> &out)
{
    out.clear();
    uint64_t id;
    if (second_clause_.empty() && dyn_ack_queue_.empty()) {
        euf::Solver::Chain c = trans_queue_.front();
        trans_queue_.pop_front();
        id = next_lemma_id_++;
        trans_counts_[trans_key(c)].generated = true;
        trans_lemmas_[id] = c;
        out.push_back(make_tlit(c.r1, true));
        out.push_back(make_tlit(c.r2, true));
        const Term *e = tm_->make_equal(c.a, c.c);
        lemma_atoms_.insert(e);
        if (e != tm_->get_false_term()) out.push_back(make_tlit(e, false));
    } else if (second_clause_.empty()) {
        TermPair pr = dyn_ack_queue_.front();
        id = build_dyn_ack_lemma(pr, out);
        dyn_ack_queue_.pop_front();
    } else {
        out.swap(second_clause_);
        second_clause_.clear();
        id = second_clause_id_;
        second_clause_id_ = 0;
    }
    ++lemmas_generated_;
    ++active_lemmas_;
    if (active_lemmas_ >= options_.dyn_ack_limit) dyn_ack_queue_.clear();
    if (active_lemmas_ >= trans_limit()) trans_queue_.clear();
    TheoryLemmaInfo info;
    info.handle = id;
    info.flags = 2;
    return info;
}

proof::Proof *EufSolverInterface::get_lemma_proof(uint64_t id)
{
    auto chain = trans_lemmas_.find(id);
    if (chain != trans_lemmas_.end()) {
        const euf::Solver::Chain &c = chain->second;
        return new euf::EqDynAck(c.a, c.c, c.r1, c.r2);
    }
    const TermPair &pr = lemma_pairs_.at(id);
    return new euf::EqDynAck(pr.first, pr.second);
}

void EufSolverInterface::retract_lemma(uint64_t id)
{
    if (auto chain = trans_lemmas_.find(id); chain != trans_lemmas_.end()) {
        trans_counts_.erase(trans_key(chain->second));
        trans_lemmas_.erase(chain);
    } else {
        auto it = lemma_pairs_.find(id);
        if (it == lemma_pairs_.end()) return;
        dyn_ack_counts_.erase(it->second);
        lemma_pairs_.erase(it);
    }
    --active_lemmas_;
    ++lemmas_deleted_;
}

} // namespace drev
