// The e-graph's undo stack: levels, backtracking, retraction of told terms
// and retelling of the terms backtracking removed.
#include "smt/euf/egraph.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <unordered_map>

namespace drev::euf {

namespace {
template <class T>
T *ptr(uintptr_t w)
{
    return reinterpret_cast<T *>(w);
}

// Takes entry e out of the use ring of root r.
void unlink_use(ENode *r, UseRef e)
{
    --r->nuses;
    if (r->uses == e) {
        if (use_next(e) == e) {
            r->uses = 0;
            return;
        }
        UseRef p = e;
        while (use_next(p) != e) p = use_next(p);
        use_next(p) = use_next(e);
        r->uses = use_next(e);
        return;
    }
    UseRef p = r->uses;
    while (use_next(p) != e) p = use_next(p);
    use_next(p) = use_next(e);
}

void unlink_diseq(ENode *r, DiseqRecord *d)
{
    if (r->diseq == d) {
        if (d->next == d) {
            r->diseq = nullptr;
            return;
        }
        DiseqRecord *p = d;
        while (p->next != d) p = p->next;
        p->next = d->next;
        r->diseq = d->next;
        return;
    }
    DiseqRecord *p = r->diseq;
    while (p->next != d) p = p->next;
    p->next = d->next;
}
} // namespace

void Solver::push_level()
{
    push_undo(LEVEL);
    ++level_;
    clear_queues();
    retell_pass();
}

void Solver::undo_merge(ENode *b, ENode *a, ENode *l)
{
    b->nuses -= a->nuses;
    b->nwatch -= a->nwatch;
    if (a->uses) {
        if (b->uses == a->uses)
            b->uses = 0;
        else
            std::swap(use_next(a->uses), use_next(b->uses));
    }
    // One walk over l's users after the relabelling: a user registered
    // under the joined class's signature (joined_sig, on either part of it)
    // leaves the table, and one no longer congruent to its partner is
    // registered under its own key. Every user of l has a child in l's part,
    // whose restored signature no root had while the classes were one, so
    // no new key is the old key of a user not yet walked.
    const uint32_t joined_sig = b->sig;
    if (b->nuses < a->nuses) std::swap(a->sig, b->sig);
    b->size -= a->size;
    std::swap(a->next, b->next);
    ENode *m = a;
    do {
        m->root = a;
        m = m->next;
    } while (m != a);
    for_each_use(l, [this, a, b, joined_sig](ENode *w) {
        ENode *r1 = w->c1->root, *r2 = w->c2->root;
        if (w->partner == w) {
            const uint32_t s1 = r1 == a || r1 == b ? joined_sig : r1->sig;
            const uint32_t s2 = r2 == a || r2 == b ? joined_sig : r2->sig;
            cong_table_.erase(SigKey{key2(s1, s2), w->head}, w);
        }
        ENode *g = w->partner;
        if (!(g != w && r1 == g->c1->root && r2 == g->c2->root)) {
            cong_table_.set(SigKey{key2(r1->sig, r2->sig), w->head}, w);
            w->partner = w;
        }
    });
    if (b->diseq == a->diseq) {
        b->diseq = nullptr;
    } else if (a->diseq) {
        std::swap(a->diseq->next, b->diseq->next);
    }
}

// Backtracking undoes entries by the hundred thousand, most of them a few
// stores each: the calls cost as much as the work.
[[gnu::always_inline]] inline void Solver::undo_step(bool retell)
{
    Undo u = undo_.back();
    undo_.pop_back();
    switch (u.kind) {
    case LEVEL:
        --level_;
        break;
    case LEAF: {
        ENode *&slot = leaf_slot(int64_t(u.w2));
        if (ENode *n = slot) {
            // its binary terms went before it
            if (n->head) free_heads_.push_back(n->head);
            free_node(n);
            slot = nullptr;
        }
        break;
    }
    case NODE: {
        ENode *q = ptr<ENode>(u.w1), *w1 = q->c1, *w2 = q->c2;
        const SigKey k{key2(w1->id, w2->id), q->head};
        if (q == true_node_) true_node_ = nullptr;
        if (q == false_node_) false_node_ = nullptr;
        if (w2 != &nil_) unlink_use(w2->root, use_ref(q, true));
        unlink_use(w1->root, use_ref(q, false));
        node_table_.erase(k, q);
        cong_table_.erase(sig_key(q), q);
        if (q->kind == ENodeKind::Term) {
            if (watch_eq_atoms_) unwatch_eq_atom(q);
            term_nodes_[q->term->get_id()] = nullptr;
            // Nodes go in the order they came, so q is nearly always last.
            auto it = std::find(live_terms_.rbegin(), live_terms_.rend(), q);
            if (it != live_terms_.rend()) live_terms_.erase(std::next(it).base());
        }
        free_node(q);
        break;
    }
    case TELL:
        if (retell) retell_list_.push_back(u.w1);
        break;
    case MERGE:
        ++stats_.unions_undone;
        undo_merge(ptr<ENode>(u.w1), ptr<ENode>(u.w2), ptr<ENode>(u.w3));
        break;
    case EQ: {
        TermPair p = ordered(ptr<ENode>(u.w1)->term, ptr<ENode>(u.w2)->term);
        asserted_.erase(p);
        if (proofs_ && retracting_) {
            auto it = hyp_cache_.find(p);
            if (it != hyp_cache_.end()) {
                proof::Proof::release(it->second);
                hyp_cache_.erase(it);
            }
        }
        break;
    }
    case NEQ: {
        // ds went into s's ring naming r, dr into r's naming s
        DiseqRecord *ds = ptr<DiseqRecord>(u.w1), *dr = ptr<DiseqRecord>(u.w2);
        if (u.w3 & 1) {
            const uint64_t k = reason_sides_key(dr->reason);
            if (DiseqRecord *hidden = ptr<DiseqRecord>(u.w3 & ~uintptr_t(1)))
                diseq_by_sides_.set(k, hidden);
            else
                diseq_by_sides_.erase(k);
        }
        ENode *r = ds->other, *s = dr->other;
        unlink_diseq(s, ds);
        unlink_diseq(r, dr);
        free_diseq_.push_back(ds);
        free_diseq_.push_back(dr);
        break;
    }
    case SHORTCUT:
        for (uintptr_t w : {u.w2, u.w1}) {
            ENode *n = ptr<ENode>(w);
            n->shortcuts = shortcut_pool_.back().older;
            shortcut_pool_.pop_back();
        }
        --num_shortcuts_;
        break;
    case HELD: {
        ENode *n = ptr<ENode>(u.w1);
        n->held = uint8_t(u.w2);
        if (u.w2 == 0) held_.pop_back();
        break;
    }
    case EDGE: {
        ENode *w1 = ptr<ENode>(u.w1), *w2 = ptr<ENode>(u.w2);
        if (w2->parent == w1)
            w2->parent = nullptr;
        else if (w1->parent == w2)
            w1->parent = nullptr;
        break;
    }
    }
}

void Solver::undo_last(bool retell) { undo_step(retell); }

// A marker for the level backtracking left, when terms of it wait behind:
// with none, the marker would say nothing. The markers then go down the list
// with rising levels (the search leaves a level only above every waiting
// one), and the terms of the levels an assertion scope's close removes lie
// at its bottom.
void Solver::mark_retell_level(uint64_t left)
{
    if (retell_list_.size() == retell_floor_ || (retell_list_.back() & 1)) return;
    assert(retell_marks_.empty() || (retell_list_[retell_marks_.back()] >> 1) > left);
    retell_marks_.push_back(retell_list_.size());
    retell_list_.push_back(2 * left + 1);
}

void Solver::drop_retell_top()
{
    if (retell_list_.back() & 1) retell_marks_.pop_back();
    retell_list_.pop_back();
    if (retell_list_.size() == retell_floor_) {
        retell_list_.clear();
        retell_floor_ = 0;
    }
}

void Solver::backtrack(uint64_t levels)
{
    for (uint64_t i = 0; i < levels; ++i) {
        while (!undo_.empty()) {
            UndoKind k = undo_.back().kind;
            undo_step(retell_);
            if (k == LEVEL) break;
        }
        if (retell_) mark_retell_level(level_ + 1);
    }
    clear_queues();
    consistent_ = true;
    retell_pass();
}

void Solver::backtrack_to_size(uint64_t n)
{
    while (undo_.size() > n) {
        UndoKind k = undo_.back().kind;
        undo_step(retell_);
        if (k == LEVEL && retell_) mark_retell_level(level_ + 1);
    }
    clear_queues();
    consistent_ = true;
    retell_pass();
}

// Tells again the terms backtracking removed, at the current level. A
// marker 2L+1 stands for level L that backtracking left; terms behind a
// marker of a level inside an open assertion scope wait until that scope is
// closed (set_push_depth then drops them) or the search comes back to it.
void Solver::retell_pass()
{
    while (retell_list_.size() > retell_floor_) {
        uintptr_t w = retell_list_.back();
        if (w & 1) {
            uint64_t l = w >> 1;
            if (l > level_ && level_ < push_depth_) break;
            drop_retell_top();
        } else {
            drop_retell_top();
            add_term(ptr<const Term>(w));
            ++stats_.retold;
        }
    }
}

// Closing scopes down to depth d drops the terms behind markers of levels
// above d: the oldest markers, at the bottom of the list.
void Solver::set_push_depth(uint64_t d)
{
    while (d < push_depth_ && !retell_marks_.empty() && (retell_list_[retell_marks_.front()] >> 1) > d) {
        retell_floor_ = retell_marks_.front() + 1;
        retell_marks_.pop_front();
    }
    if (retell_list_.size() == retell_floor_) {
        retell_list_.clear();
        retell_floor_ = 0;
    } else if (retell_floor_ > retell_list_.size() / 2) {
        retell_list_.erase(retell_list_.begin(), retell_list_.begin() + ptrdiff_t(retell_floor_));
        for (size_t &m : retell_marks_) m -= retell_floor_;
        retell_floor_ = 0;
    }
    push_depth_ = d;
}

void Solver::retract_term(const Term *t)
{
    next_report_generation();
    while (!undo_.empty()) {
        const Undo &top = undo_.back();
        bool is_tell = top.kind == TELL && top.w1 == reinterpret_cast<uintptr_t>(t);
        retracting_ = true;
        try {
            undo_last(false);
        } catch (...) {
            retracting_ = false;
            throw;
        }
        retracting_ = false;
        if (is_tell) break;
    }
}

bool Solver::disequality_table_consistent() const
{
    std::unordered_map<uint64_t, const DiseqRecord *> newest;
    for (size_t i = 0; i < undo_.size(); ++i) {
        const Undo &u = undo_[i];
        if (u.kind != NEQ) continue;
        const DiseqRecord *dr = ptr<const DiseqRecord>(u.w2);
        const Term *m = dr->reason;
        if (m->get_arity() != 2 || !tm_->is_equality(m->get_symbol())) continue;
        newest[pair_key(term_nodes_[m->get_arg(0)->get_id()], term_nodes_[m->get_arg(1)->get_id()])] = dr;
    }
    if (newest.size() != diseq_by_sides_.size()) return false;
    for (const auto &[k, r] : newest)
        if (diseq_by_sides_.find(k) != r) return false;
    return true;
}

void Solver::reset()
{
    while (!undo_.empty()) undo_last(false);
    clear_queues();
    consistent_ = true;
    retell_list_.clear();
    retell_floor_ = 0;
    retell_marks_.clear();
}

} // namespace drev::euf
