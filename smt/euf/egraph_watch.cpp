// Equality atoms decided by the classes of their sides. An atom (= x y) over
// non-Boolean terms follows from the e-graph as soon as x and y share a class
// (true) or their classes are disequal (false), long before its own node is
// merged with true or false, if ever. Each side keeps the list of atoms it
// is a side of; unions and disequalities look at the lists of the smaller
// side only, so the work stays proportional to what the class-size rule of
// the union already touches.
#include "smt/euf/egraph.h"

#include <algorithm>

namespace drev::euf {

void Solver::watch_eq_atom(ENode *n)
{
    const Term *t = n->term;
    if (t->get_arity() != 2 || !tm_->is_equality(t->get_symbol())) return;
    if (t->get_arg(0)->get_type() == tm_->get_bool_type()) return;
    ENode *x = term_nodes_[t->get_arg(0)->get_id()], *y = term_nodes_[t->get_arg(1)->get_id()];
    if (x == y) return;
    for (ENode *side : {x, y}) {
        if (side->watches == 0) {
            if (!free_watch_lists_.empty()) {
                side->watches = free_watch_lists_.back() + 1;
                free_watch_lists_.pop_back();
            } else {
                watch_lists_.emplace_back();
                side->watches = uint32_t(watch_lists_.size());
            }
        }
    }
    watch_lists_[x->watches - 1].push_back({n, y});
    watch_lists_[y->watches - 1].push_back({n, x});
    ++x->root->nwatch;
    ++y->root->nwatch;
    uint64_t k = pair_key(x, y);
    eq_pairs_.set(k, eq_pairs_.find(k) ? &nil_ : n);
    // an atom told when its sides are already decided
    if (consistent_ && implied_mode_ >= 1) {
        if (x->root == y->root)
            imply_eq_atom(n, true, undo_.size());
        else if (implied_mode_ >= 2 && roots_disequal(x->root, y->root))
            imply_eq_atom(n, false, undo_.size());
    }
}

// Nodes go in the reverse order of their creation, so an atom being undone
// is the newest entry of both its sides' lists.
void Solver::unwatch_eq_atom(ENode *n)
{
    const Term *t = n->term;
    if (t->get_arity() != 2 || !tm_->is_equality(t->get_symbol())) return;
    if (t->get_arg(0)->get_id() < term_nodes_.size() && t->get_arg(1)->get_id() < term_nodes_.size()) {
        const ENode *x = term_nodes_[t->get_arg(0)->get_id()], *y = term_nodes_[t->get_arg(1)->get_id()];
        // a shared entry stays: it only sends the lookups to the watch lists
        if (x && y) eq_pairs_.erase(pair_key(x, y), n);
    }
    for (uint64_t i = 2; i-- > 0;) {
        uint64_t id = t->get_arg(i)->get_id();
        ENode *x = id < term_nodes_.size() ? term_nodes_[id] : nullptr;
        if (!x || x->watches == 0) continue;
        std::vector<EqWatch> &l = watch_lists_[x->watches - 1];
        if (l.empty() || l.back().atom != n) continue;
        // the merges made since the watch was added are undone already
        --x->root->nwatch;
        l.pop_back();
        if (l.empty()) release_watch_list(x);
    }
}

void Solver::release_watch_list(ENode *n)
{
    if (n->watches == 0) return;
    watch_lists_[n->watches - 1].clear();
    free_watch_lists_.push_back(n->watches - 1);
    n->watches = 0;
}

// Whether a recorded disequality separates the classes of roots c and d;
// the two rings are walked in lockstep, so the cost is that of the shorter.
bool Solver::roots_disequal(ENode *c, ENode *d) const
{
    DiseqRecord *ec = c->diseq, *ed = d->diseq;
    if (!ec || !ed) return false;
    for (DiseqRecord *rc = ec, *rd = ed;;) {
        if (rc->other->root == d || rd->other->root == c) return true;
        rc = rc->next;
        rd = rd->next;
        if (rc == ec || rd == ed) return false;
    }
}

void Solver::report_eq_atom(ENode *atom, bool value, uint64_t stamp)
{
    atom->reported = uint16_t(2 * report_gen_ + uint32_t(value));
    (value ? implied_true_ : implied_false_).push_back({atom->term, stamp, true});
}

// Stamps the roots that the records from `first` to `last` point into.
// Stamps are never reused before every node is cleared, so a root carries the
// current stamp only when it was reached by this walk.
uint32_t Solver::new_stamp()
{
    if (++last_stamp_ == 0) {
        for_each_carved_node([](ENode &n) { n.stamp = 0; });
        last_stamp_ = 1;
    }
    return last_stamp_;
}

uint32_t Solver::stamp_apart(DiseqRecord *first, DiseqRecord *last)
{
    const uint32_t s = new_stamp();
    for (DiseqRecord *r = first;; r = r->next) {
        r->other->root->stamp = s;
        if (r == last) break;
    }
    return s;
}

// After a absorbed into b. The atoms with a side among a's former members
// are checked against the whole new class: equal sides, or a side in a
// class disequal to it. What a's disequalities newly separate from b's
// former members is found from the side with fewer watches of each, or, when
// that adds up to more, by one walk of b's former members against stamps.
// A class that b's own records held apart already is no news: its atoms
// with b's former members were reported when that disequality was recorded
// or when the two classes were formed. On finite domains (every term equal
// to one of a few distinct constants) nearly every class that a's records
// name is such a class, and walking b's former members for them was most
// of the work of a union.
void Solver::eq_atoms_after_union(ENode *b, ENode *a, DiseqRecord *a_ring)
{
    uint64_t stamp = undo_.size();
    bool negative = implied_mode_ >= 2;
    // Whether o's class is disequal to b's: the lockstep walk of the two
    // rings serves a few questions; many questions stamp b's ring once, as
    // each walk may cost the length of the rings (a `distinct` over n terms
    // gives each of them n - 1 records).
    uint32_t apart = 0;
    unsigned walks = 0;
    auto disequal_to_b = [&](ENode *o) {
        if (!b->diseq || !o->diseq) return false;
        if (apart == 0 && ++walks <= 4) return roots_disequal(b, o);
        if (apart == 0) apart = stamp_apart(b->diseq->next, b->diseq);
        return o->stamp == apart;
    };
    // after the splice a's former members run from b->next to a
    for (ENode *m = b->next; a->nwatch != 0; m = m->next) { // no watch, no atom
        for_each_watch(m, [&](const EqWatch &w) {
            ENode *o = w.other->root;
            if (o == b)
                imply_eq_atom(w.atom, true, stamp);
            else if (negative && disequal_to_b(o))
                imply_eq_atom(w.atom, false, stamp);
        });
        if (m == a) break;
    }
    if (!negative || !a_ring) return;
    // b's former members run from a->next to b; a's records from the
    // record after b's entry to a's entry
    uint32_t b_watches = b->nwatch - a->nwatch;
    if (b_watches == 0) return;
    // a walk costs the members and their watches
    uint64_t b_cost = uint64_t(b->size - a->size) + b_watches;

    DiseqRecord *a_first = b->diseq->next;
    // b's former records run from the one after a's entry to b's entry (none
    // when the ring is a's alone). Stamping them costs their number: a ring
    // longer than the walk of b's former members is left unstamped.
    uint32_t held_apart = 0;
    if (b->diseq != a_ring) {
        uint64_t len = 0;
        for (DiseqRecord *r = a_ring->next; ++len <= b_cost && r != b->diseq;) r = r->next;
        if (len <= b_cost) held_apart = stamp_apart(a_ring->next, b->diseq);
    }
    // the classes a's records name and b's did not, each once
    const uint32_t seen = held_apart ? held_apart : new_stamp();
    newly_apart_.clear();
    for (DiseqRecord *r = a_first;; r = r->next) {
        ENode *c = r->other->root;
        if (c != b && c->nwatch != 0 && c->stamp != seen) {
            c->stamp = seen;
            newly_apart_.push_back(c);
        }
        if (r == a_ring) break;
    }
    uint64_t per_class = 0;
    uint64_t b_old = b->size - a->size;
    auto pair_cost = [b_old](const ENode *c) { return b_old * c->size; };
    auto walk_cost = [](const ENode *c) { return uint64_t(c->size) + c->nwatch; };
    for (ENode *c : newly_apart_) {
        per_class += std::min({b_cost, walk_cost(c), pair_cost(c)});
        if (per_class > b_cost) break;
    }
    if (per_class > b_cost) {
        const uint32_t s = new_stamp();
        for (ENode *c : newly_apart_) c->stamp = s;
        b->stamp = 0;
        for (ENode *m = a->next;; m = m->next) {
            for_each_watch(m, [&](const EqWatch &w) {
                if (w.other->root->stamp == s) imply_eq_atom(w.atom, false, stamp);
            });
            if (m == b) break;
        }
        return;
    }
    for (ENode *c : newly_apart_) {
        if (pair_cost(c) <= std::min(b_cost, walk_cost(c)))
            imply_false_between(a->next, b->next, c, stamp);
        else if (b_cost <= walk_cost(c))
            imply_false_towards(a->next, b->next, c, stamp);
        else
            imply_false_towards(c->next, c->next, b, stamp);
    }
}

// After the disequality of the classes of roots r and s: the atoms between
// the two classes, found from the smaller one.
void Solver::eq_atoms_after_disequality(ENode *r, ENode *s)
{
    if (r->nwatch == 0 || s->nwatch == 0) return;
    uint64_t rc = uint64_t(r->size) + r->nwatch, sc = uint64_t(s->size) + s->nwatch;
    if (uint64_t(r->size) * s->size <= std::min(rc, sc))
        imply_false_between(r, r, s, undo_.size());
    else if (rc <= sc)
        imply_false_towards(r, r, s, undo_.size());
    else
        imply_false_towards(s, s, r, undo_.size());
}

// The atoms of the members from `first` up to the one before `end` (the
// whole ring when they are the same node) whose other side is in target's
// class become false.
void Solver::imply_false_towards(ENode *first, ENode *end, ENode *target, uint64_t stamp)
{
    ENode *m = first;
    do {
        for_each_watch(m, [&](const EqWatch &w) {
            if (w.other->root == target) imply_eq_atom(w.atom, false, stamp);
        });
        m = m->next;
    } while (m != end);
}

// The same atoms as imply_false_towards, looked up pair by pair: members
// from `first` up to the one before `end` (the whole ring when they are the
// same node) against every member of target's class.
void Solver::imply_false_between(ENode *first, ENode *end, ENode *target, uint64_t stamp)
{
    ENode *x = first;
    do {
        for (ENode *y = target;;) {
            if (ENode *n = eq_pairs_.find(pair_key(x, y))) {
                if (n != &nil_) {
                    imply_eq_atom(n, false, stamp);
                } else {
                    for_each_watch(x, [&](const EqWatch &w) {
                        if (w.other == y) imply_eq_atom(w.atom, false, stamp);
                    });
                }
            }
            y = y->next;
            if (y == target) break;
        }
        x = x->next;
    } while (x != end);
}

} // namespace drev::euf
