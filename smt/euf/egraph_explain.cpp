// Explanations and proofs of the e-graph. They follow the proof forest that
// merge maintains: every forest edge is either an asserted equality (its
// reason is in the asserted-equality table) or a congruence, explained
// through the two argument lists. A memo keeps each node pair explained once
// per explanation, so shared sub-explanations are neither recomputed nor
// duplicated in the reason set.
#include <algorithm>
#include <sstream>

#include "smt/euf/egraph.h"
#include "smt/theory/interface_eq.h"

namespace drev::euf {

void Solver::clear_workspace()
{
    clear_reasons();
    memo_.clear();
    cong_pairs_.clear();
    chains_.clear();
    empty_set_flag_ = false;
}

void Solver::add_reason(const Term *r)
{
    const uint64_t id = r->get_id();
    if (id >= reason_mark_.size()) reason_mark_.resize(id + 1, 0);
    if (reason_mark_[id] == reason_gen_) return;
    reason_mark_[id] = reason_gen_;
    reasons_.push_back(r);
}

EqProof *Solver::hyp_of(const TermPair &p)
{
    if (!proofs_) return nullptr;
    auto it = hyp_cache_.find(p);
    if (it == hyp_cache_.end()) return nullptr;
    it->second->retain();
    return it->second;
}

EqHyp *Solver::make_hypothesis(const Term *atom) const
{
    if (tm_->is_equality(atom->get_symbol())) return new EqHyp(atom->get_arg(0), atom->get_arg(1), atom);
    return new EqHyp(atom, tm_->get_true_term(), atom);
}

// One forest edge (w, p): the hypothesis of an asserted pair, else the
// congruence of the two nodes (left: w first; right half: p first).
EqProof *Solver::explain_edge(ENode *w, ENode *p, bool left)
{
    TermPair pr = ordered(w->term, p->term);
    auto it = asserted_.find(pr);
    if (it != asserted_.end()) {
        add_reason(it->second);
        return hyp_of(pr);
    }
    return left ? explain_congruence(w, p) : explain_congruence(p, w);
}

// The proof that x equals y along the forest path x .. r .. y, r their
// nearest common ancestor: the steps of the left half run from x up to r,
// those of the right half from r down to y. One chain holds both halves (a
// single step stands alone), with exactly the room it needs: proofs keep
// their chains for as long as the refutation lives.
EqProof *Solver::explain_path(ENode *x, ENode *r, ENode *y)
{
    size_t len = 0;
    for (ENode *w = x; w != r; w = w->parent) ++len;
    for (ENode *w = y; w != r; w = w->parent) ++len;
    if (len == 0) return nullptr;
    if (len == 1) return x != r ? explain_edge(x, r, true) : explain_edge(y, r, false);
    EqTrans *t = proofs_ ? EqTrans::make(x->term, y->term, uint32_t(len)) : nullptr;
    for (ENode *w = x; w != r; w = w->parent) {
        EqProof *s = explain_edge(w, w->parent, true);
        if (t) t->append(s);
    }
    size_t right = t ? t->steps().size() : 0;
    for (ENode *w = y; w != r; w = w->parent) {
        EqProof *s = explain_edge(w, w->parent, false);
        if (t) t->append(s);
    }
    if (t) t->reverse_steps_from(right);
    if (record_pairs_) record_chains(x, r, y);
    return t;
}

// The consecutive asserted equalities a = b, b = c along the forest path
// x .. r .. y, as the explanation without proofs records them over its
// jumps: their lemmas (a = b and b = c imply a = c, whose proof names both)
// give later conflicts the atom a = c in place of the two, which chains of
// diamonds need with proofs as without.
void Solver::record_chains(ENode *x, ENode *r, ENode *y)
{
    std::vector<ENode *> path;
    for (ENode *w = x; w != r; w = w->parent) path.push_back(w);
    const size_t mid = path.size();
    path.push_back(r);
    for (ENode *w = y; w != r; w = w->parent) path.push_back(w);
    std::reverse(path.begin() + long(mid) + 1, path.end());
    if (path.empty() || path.front()->term->get_type() == tm_->get_bool_type()) return;
    const Term *prev_reason = nullptr;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        auto it = asserted_.find(ordered(path[i]->term, path[i + 1]->term));
        const Term *reason = it != asserted_.end() ? it->second : nullptr;
        if (reason && !tm_->is_equality(reason->get_symbol())) reason = nullptr;
        if (reason && prev_reason) chains_.push_back({prev_reason, reason, path[i - 1]->term, path[i + 1]->term});
        prev_reason = reason;
    }
}

// A pair explained before in this explanation: its reasons are in the set
// already; the proof is shared with one more reference.
bool Solver::memo_hit(uint64_t key, EqProof *&p)
{
    if (!memo_.find(key, p)) return false;
    if (p) p->retain();
    return true;
}

// Explains x = y along the forest path x .. r .. y without building proofs,
// jumping over every stretch that an equality asserted between two nodes of
// the path (already in one class then) covers at once. Consecutive asserted
// equalities along the path are recorded as transitivity chains.
void Solver::explain_path_shortcut(ENode *x, ENode *r, ENode *y)
{
    // this call's path from `base` up, in a stack that the calls nested in
    // it (through congruences) share: positions, not pointers, stay valid
    const size_t base = path_nodes_.size();
    struct Pop {
        std::vector<ENode *> &v;
        size_t n;
        ~Pop() { v.resize(n); }
    } pop{path_nodes_, base};
    for (ENode *w = x; w != r; w = w->parent) path_nodes_.push_back(w);
    size_t mid = path_nodes_.size() - base;
    path_nodes_.push_back(r);
    for (ENode *w = y; w != r; w = w->parent) path_nodes_.push_back(w);
    std::reverse(path_nodes_.begin() + long(base + mid) + 1, path_nodes_.end());
    const size_t path_size = path_nodes_.size() - base;
    auto path = [this, base](size_t i) { return path_nodes_[base + i]; };
    // The positions on the path, by node id, in a small open-addressing
    // table of this path alone (id in the high word, position in the low;
    // ids start at 1, so 0 is empty). Node ids are never reused and pass
    // the number of live nodes many times over on long searches, so a map
    // indexed by id grew with every node ever made. The jumps are all chosen
    // before any segment is explained, as explaining a congruence explains
    // other paths in turn (and refills the table).
    unsigned bits = 4;
    while ((size_t(1) << bits) < 2 * path_size) ++bits;
    path_slots_.assign(size_t(1) << bits, 0);
    const size_t mask = path_slots_.size() - 1;
    auto home = [bits](uint32_t id) { return size_t((uint64_t(id) * 0x9E3779B97F4A7C15ull) >> (64 - bits)); };
    for (size_t i = 0; i < path_size; ++i) {
        const uint32_t id = path(i)->id;
        size_t h = home(id);
        while (path_slots_[h] != 0 && uint32_t(path_slots_[h] >> 32) != id) h = (h + 1) & mask;
        path_slots_[h] = uint64_t(id) << 32 | uint32_t(i);
    }
    auto position = [&](const ENode *n) {
        for (size_t h = home(n->id);; h = (h + 1) & mask) {
            const uint64_t e = path_slots_[h];
            if (e == 0) return SIZE_MAX;
            if (uint32_t(e >> 32) == n->id) return size_t(uint32_t(e));
        }
    };
    // this call's jumps from `first` up; the calls nested in it push theirs
    // above and take them off again
    const size_t first = jumps_.size();
    for (size_t i = 0; i + 1 < path_size;) {
        size_t best = i + 1;
        const Term *reason = nullptr;
        // newest first: of the shortcuts reaching furthest the oldest wins
        for (uint32_t k = path(i)->shortcuts; k != 0;) {
            const Shortcut &h = shortcut_pool_[k - 1];
            k = h.older;
            if (h.pos >= cutoff_) continue;
            size_t p = position(h.other);
            if (p != SIZE_MAX && p > i + 1 && p >= best) {
                best = p;
                reason = h.reason;
            }
        }
        jumps_.push_back({best, reason});
        i = best;
    }
    const Term *prev_reason = nullptr;
    ENode *prev_start = nullptr;
    size_t i = 0;
    for (size_t k = first; k < jumps_.size(); ++k) {
        const size_t best = jumps_[k].to;
        const Term *reason = jumps_[k].reason;
        ENode *a = path(i), *b = path(best);
        if (reason) {
            add_reason(reason);
        } else {
            TermPair pr = ordered(a->term, b->term);
            auto it = asserted_.find(pr);
            if (it != asserted_.end()) {
                reason = it->second;
                add_reason(reason);
            } else if (a->parent == b) {
                explain_congruence(a, b);
            } else {
                explain_congruence(b, a);
            }
        }
        if (record_pairs_ && reason && prev_reason && tm_->is_equality(reason->get_symbol()) &&
            tm_->is_equality(prev_reason->get_symbol()) && a->term->get_type() != tm_->get_bool_type())
            chains_.push_back({prev_reason, reason, prev_start->term, b->term});
        prev_reason = reason;
        prev_start = a;
        i = best;
    }
    jumps_.resize(first);
}

EqProof *Solver::explain_nodes(ENode *x, ENode *y)
{
    uint64_t key = memo_key(x, y);
    if (EqProof *p; memo_hit(key, p)) return p;
    // nearest common ancestor in the proof forest
    ENode *q = x;
    if (x != y && x->parent) {
        while (q != y && q->parent) {
            q->mark = true;
            q = q->parent;
        }
    }
    ENode *r = y;
    while (r && r != q && !r->mark) r = r->parent;
    for (ENode *w = x; w && w->mark; w = w->parent) w->mark = false;
    if (!r) throw error("e-graph: explaining two nodes of different classes");

    if (!proofs_ && (num_shortcuts_ > 0 || record_pairs_)) {
        explain_path_shortcut(x, r, y);
        memo_.set(key, nullptr);
        return nullptr;
    }
    EqProof *result = explain_path(x, r, y);
    memo_.set(key, result);
    return result;
}

EqProof *Solver::explain_congruence(ENode *x, ENode *y)
{
    uint64_t key = memo_key(x, y);
    if (EqProof *p; memo_hit(key, p)) return p;
    if (record_pairs_) {
        cong_pairs_.push_back(ordered(x->term, y->term));
        empty_set_flag_ = reasons_.empty();
    }
    EqCongr *c = proofs_ ? EqCongr::make(x->term, y->term, uint32_t(x->term->get_arity())) : nullptr;
    // Congruent nodes have the same shape: a binary term (the same head on
    // both) holds its arguments, a list has a cell per argument but the last,
    // which ends the list itself.
    const bool binary = x->head != 0;
    for (ENode *lx = binary ? x : x->c2, *ly = binary ? y : y->c2; lx != &nil_ && ly != &nil_;) {
        ENode *ax = lx, *ay = ly;
        if (lx->kind == ENodeKind::Cell || lx == x) {
            ax = lx->c1;
            ay = ly->c1;
            lx = lx->c2;
            ly = ly->c2;
        } else {
            lx = ly = &nil_;
        }
        EqProof *s = nullptr;
        if (ax->term != ay->term) {
            TermPair pr = ordered(ax->term, ay->term);
            auto it = asserted_.find(pr);
            if (it != asserted_.end()) {
                add_reason(it->second);
                s = hyp_of(pr);
            } else {
                s = explain_nodes(ax, ay);
            }
        }
        if (c) c->append(s);
    }
    memo_.set(key, c);
    return c;
}

EqProof *Solver::explain_equality(const Term *a, const Term *b, std::vector<const Term *> &out)
{
    // Only what held when a and b came into one class explains them: the
    // caller (another theory holding a = b since then) may have implied
    // literals from it, and an equality asserted between members later (a
    // shortcut) would make their explanation cite a literal assigned after
    // them. The forest path itself is as old as the union.
    struct Restore {
        uint64_t &c;
        ~Restore() { c = UINT64_MAX; }
    } restore{cutoff_};
    ENode *x = get_node(a, false), *y = get_node(b, false);
    cutoff_ = joined_at(x, y);
    clear_workspace();
    EqProof *p = explain_nodes(x, y);
    out.insert(out.end(), reasons_.begin(), reasons_.end());
    return p;
}

// The proof of the current conflict by the disequality witness; the atoms go
// to the reason set, and, with `out`, the reason of a violated disequality
// is appended first.
EqProof *Solver::conflict_proof(std::vector<const Term *> *out, bool &first_negated)
{
    const Witness w = witness_;
    EqProof *p = nullptr;
    if (w.numeric && w.reason) {
        EqProof *p1 = nullptr, *p2 = nullptr;
        ENode *n1 = get_node(w.k1, false), *n2 = get_node(w.k2, false);
        if (w.x != n1) p1 = explain_nodes(w.x, n1);
        if (w.y != n2) p2 = explain_nodes(w.y, n2);
        first_negated = tm_->is_equality(w.reason->get_symbol()) || is_leq(w.reason);
        if (out) out->push_back(w.reason);
        if (proofs_) p = new EqNumericRel(w.k1, w.k2, w.reason, p1, p2);
    } else if (w.numeric) {
        EqProof *s = explain_nodes(get_node(w.k1, false), get_node(w.k2, false));
        first_negated = false;
        if (proofs_) p = new EqNumericNeq(w.k1, w.k2, s);
    } else if (w.reason) {
        ENode *f, *g;
        ENode *tr = true_node()->root;
        bool asserted_false = w.x->root == tr || w.y->root == tr;
        if (asserted_false) {
            f = get_node(w.reason, false);
            g = true_node();
            first_negated = true;
        } else {
            f = get_node(w.reason->get_arg(0), false);
            g = get_node(w.reason->get_arg(1), false);
            first_negated = tm_->is_equality(w.reason->get_symbol()) || is_leq(w.reason);
        }
        EqProof *s = explain_nodes(f, g);
        if (out) out->push_back(w.reason);
        if (proofs_) p = new EqNeq(w.reason, s, asserted_false ? tm_->get_true_term() : nullptr);
    } else {
        // true and false merged: x is the node next to the false node, joined
        // to it by an atom asserted false
        EqProof *p0 = explain_nodes(w.x, false_node());
        const Term *atom = reasons_.empty() ? nullptr : reasons_.front();
        clear_reasons();
        if (!atom) throw error("e-graph: conflict between true and false without an atom");
        if (out) out->push_back(atom);
        first_negated = true;
        EqProof *s = explain_nodes(w.x, true_node());
        if (p0) proof::Proof::release(p0);
        if (proofs_) p = new EqNeq(atom, s, nullptr);
    }
    if (out) out->insert(out->end(), reasons_.begin(), reasons_.end());
    return p;
}

EqProof *Solver::get_conflict_explanation(std::vector<const Term *> &out, bool &first_negated)
{
    clear_workspace();
    return conflict_proof(&out, first_negated);
}

EqProof *Solver::explain_implied(const Term *atom, uint64_t stamp, bool negated, std::vector<const Term *> &out,
                                 bool &first_negated)
{
    backtrack_to_size(stamp);
    return explain_literal(atom, negated, out, first_negated);
}

// Takes back entries pushed on top of a consistent state, leaving the queues
// and the retell list alone.
void Solver::undo_to(uint64_t n)
{
    if (undo_.size() > n) next_report_generation();
    while (undo_.size() > n) undo_last(false);
    consistent_ = true;
}

// One past the undo position of the newest forest edge on the path between x
// and y (0 for one node), UINT64_MAX when they are in different trees.
uint64_t Solver::joined_at(ENode *x, ENode *y)
{
    for (ENode *w = x; w; w = w->parent) w->mark = true;
    ENode *r = y;
    while (r && !r->mark) r = r->parent;
    for (ENode *w = x; w; w = w->parent) w->mark = false;
    if (!r) return UINT64_MAX;
    uint64_t newest = 0;
    for (ENode *start : {x, y})
        for (ENode *w = start; w != r; w = w->parent) newest = std::max(newest, uint64_t(w->ppos) + 1);
    return newest;
}

// Whether the forest path between two nodes of one class consists of edges
// made before `cutoff` only.
bool Solver::path_older_than(ENode *x, ENode *y, uint64_t cutoff)
{
    const uint64_t joined = joined_at(x, y);
    return joined != UINT64_MAX && joined <= cutoff;
}

uint64_t Solver::reason_sides_key(const Term *reason) const
{
    if (reason->get_arity() != 2 || !tm_->is_equality(reason->get_symbol()) || !has_node(reason->get_arg(0)) ||
        !has_node(reason->get_arg(1)))
        return 0;
    return pair_key(term_nodes_[reason->get_arg(0)->get_id()], term_nodes_[reason->get_arg(1)->get_id()]);
}

// The reason of a disequality recorded before `cutoff` that separated the
// classes of d and c already then: its sides o and t were joined to d and c
// by edges older than the cutoff. Once the state has become inconsistent d
// and c may share a class, so the sides are matched by those edges alone.
//
// The sides lie in the classes of d and c, so for small classes each pair of
// members is looked up by its sides first (the newest record of a pair only;
// an older one it hides is left to the ring). Otherwise, or when no pair
// answers, the ring of d's class is walked.
const Term *Solver::disequality_before(ENode *d, ENode *c, uint64_t cutoff, ENode *&o, ENode *&t)
{
    ENode *g = d->root, *f = c->root;
    DiseqRecord *e = g->diseq;
    if (!e) return nullptr;
    // sets o and t to the sides of m joined to d and to c by old edges
    auto sides_joined = [&](const Term *m) {
        o = get_node(m->get_arg(0), false);
        t = get_node(m->get_arg(1), false);
        if (path_older_than(o, d, cutoff) && path_older_than(t, c, cutoff)) return true;
        std::swap(o, t);
        return path_older_than(o, d, cutoff) && path_older_than(t, c, cutoff);
    };
    constexpr uint64_t max_pairs = 16;
    if (uint64_t(g->size) * f->size <= max_pairs) {
        ENode *x = g;
        do {
            ENode *y = f;
            do {
                DiseqRecord *r = diseq_by_sides_.find(pair_key(x, y));
                if (r && r->pos < cutoff && sides_joined(r->reason)) return r->reason;
                y = y->next;
            } while (y != f);
            x = x->next;
        } while (x != g);
    }
    DiseqRecord *r = e;
    do {
        const Term *m = r->reason;
        if (r->pos < cutoff && (g == f || r->other->root == f) && m->get_arity() == 2 && sides_joined(m)) return m;
        r = r->next;
    } while (r != e);
    return nullptr;
}

EqProof *Solver::explain_since(const Term *atom, bool negated, uint64_t cutoff, std::vector<const Term *> &out,
                               bool &first_negated)
{
    struct Restore {
        uint64_t &c;
        ~Restore() { c = UINT64_MAX; }
    } restore{cutoff_};
    cutoff_ = cutoff;
    out.clear();
    clear_workspace();
    first_negated = false;
    if (atom->get_arity() == 2 && tm_->is_equality(atom->get_symbol()) &&
        atom->get_arg(0)->get_type() != tm_->get_bool_type()) {
        ENode *d = get_node(atom->get_arg(0), false), *c = get_node(atom->get_arg(1), false);
        if (!negated && path_older_than(d, c, cutoff)) {
            EqProof *p = explain_nodes(d, c);
            out.insert(out.end(), reasons_.begin(), reasons_.end());
            return proofs_ ? new EqNeq(atom, p, nullptr) : nullptr;
        }
        ENode *o = nullptr, *t = nullptr;
        if (negated)
            if (const Term *m = disequality_before(d, c, cutoff, o, t))
                return explain_disequal_sides(atom, d, c, m, o, t, out, first_negated);
    }
    // The atom's node joined to true's or false's node. The forest edge at
    // false's node is the assertion of the neighbour's atom as false, the
    // one literal that takes part negated; no proof objects on this route.
    ENode *n = get_node(atom, false);
    if (!negated && path_older_than(n, true_node(), cutoff)) {
        explain_nodes(n, true_node());
        out.insert(out.end(), reasons_.begin(), reasons_.end());
        return nullptr;
    }
    if (negated && n != false_node() && path_older_than(n, false_node(), cutoff)) {
        ENode *f = false_neighbour(n, nullptr);
        auto it = asserted_.find(ordered(f->term, false_node()->term));
        if (it == asserted_.end()) throw error("e-graph: no assertion joins an atom to false");
        const Term *r = it->second;
        explain_nodes(n, f);
        first_negated = true;
        out.push_back(r);
        for (const Term *x : reasons_)
            if (x != r) out.push_back(x);
        return nullptr;
    }
    throw error("e-graph: nothing asserted before it explains the implied literal " +
                std::string(negated ? "not " : "") + term_to_string(atom));
}

EqProof *Solver::explain_literal(const Term *atom, bool negated, std::vector<const Term *> &out,
                                 bool &first_negated)
{
    out.clear();
    bool eq = tm_->is_equality(atom->get_symbol());
    ENode *d, *c;
    if (eq) {
        d = get_node(atom->get_arg(0), false);
        c = get_node(atom->get_arg(1), false);
    } else {
        d = get_node(atom, false);
        c = true_node();
    }
    clear_workspace();
    if (!negated) {
        first_negated = false;
        EqProof *p = explain_nodes(d, c);
        out.insert(out.end(), reasons_.begin(), reasons_.end());
        return proofs_ ? new EqNeq(atom, p, eq ? nullptr : tm_->get_true_term()) : nullptr;
    }
    if (!eq) {
        // implied false: assert it true and explain the conflict that follows
        int mode = implied_mode_;
        implied_mode_ = 0;
        uint64_t n = undo_.size();
        EqProof *p = nullptr;
        try {
            merge(d, c, atom);
            p = get_conflict_explanation(out, first_negated);
            undo_to(n);
        } catch (...) {
            implied_mode_ = mode;
            throw;
        }
        for (size_t i = 0; i < out.size(); ++i) {
            if (out[i] == atom) {
                out[i] = out.back();
                out.pop_back();
                if (i == 0) first_negated = false;
                break;
            }
        }
        implied_mode_ = mode;
        return p;
    }
    // a != b implied
    ENode *g = d->root, *f = c->root;
    const Term *m = nullptr;
    if (!(g != f && is_numeral(g) && is_numeral(f)) && g->diseq) {
        DiseqRecord *e = g->diseq, *r = e;
        do {
            if (r->other->root == f) {
                m = r->reason;
                break;
            }
            r = r->next;
        } while (r != e);
    }
    ENode *o, *t;
    if (m) {
        o = get_node(m->get_arg(0), false);
        t = get_node(m->get_arg(1), false);
        if (o->root != g) std::swap(o, t);
    } else {
        o = g;
        t = f;
    }
    return explain_disequal_sides(atom, d, c, m, o, t, out, first_negated);
}

// Explains not (= d c) by the disequality m between o (joined to d) and t
// (joined to c), or, without m, by the two different numerals o and t of the
// two classes. The e-graph's workspace is clear.
EqProof *Solver::explain_disequal_sides(const Term *atom, ENode *d, ENode *c, const Term *m, ENode *o, ENode *t,
                                        std::vector<const Term *> &out, bool &first_negated)
{
    first_negated = m && (tm_->is_equality(m->get_symbol()) || is_leq(m));
    EqTrans *tr = proofs_ ? EqTrans::make(o->term, t->term, 3) : nullptr;
    if (o != d) {
        EqProof *s = explain_nodes(o, d);
        if (tr) tr->append(s);
    }
    if (tr) tr->append(make_hypothesis(atom));
    if (c != t) {
        EqProof *s = explain_nodes(t, c);
        if (tr) tr->append(s);
    }
    if (m) out.push_back(m);
    out.insert(out.end(), reasons_.begin(), reasons_.end());
    if (!proofs_) return nullptr;
    if (m) return new EqNeq(m, tr, nullptr);
    return new EqNumericNeq(o->term, t->term, tr);
}

EqProof *Solver::get_proof(const std::vector<const Term *> &literals)
{
    std::vector<std::pair<const Term *, bool>> atoms;
    for (const Term *l : literals) {
        bool pos = true;
        while (l->get_symbol() == tm_->get_not_symbol()) {
            l = l->get_arg(0);
            pos = !pos;
        }
        atoms.push_back({l, pos});
    }
    return get_proof(atoms);
}

EqProof *Solver::get_proof(const std::vector<std::pair<const Term *, bool>> &atoms)
{
    push_level();
    for (const auto &a : atoms) add_term(a.first);
    for (const auto &[a, pos] : atoms) assert_atom(a, pos);
    if (consistent_) {
        std::ostringstream os;
        os << "e-graph: unable to prove inconsistency of the conflict set:";
        for (const auto &[a, pos] : atoms) os << " " << (pos ? "" : "!") << term_to_string(a);
        backtrack(1);
        throw error(os.str());
    }
    clear_workspace();
    bool fn = false;
    EqProof *p = conflict_proof(nullptr, fn);
    backtrack(1);
    return p;
}

EqProof *Solver::prove_deferred(const EqDeferred &d)
{
    if (!d.lhs()) return get_proof(d.literals());
    const Term *a = d.lhs(), *b = d.rhs();
    push_level();
    for (const auto &l : d.literals()) add_term(l.first);
    add_term(a);
    add_term(b);
    for (const auto &[atom, pos] : d.literals()) assert_atom(atom, pos);
    const Term *ra = find_representative(a), *rb = find_representative(b);
    if (!consistent_ || !ra || ra != rb) {
        backtrack(1);
        throw error("e-graph: the literals of a deferred step do not imply " + term_to_string(a) + " = " +
                    term_to_string(b));
    }
    std::vector<const Term *> reasons;
    EqProof *p = explain_equality(a, b, reasons);
    backtrack(1);
    if (a->get_type() != tm_->get_bool_type()) p = new EqNeq(make_interface_equality(tm_, a, b), p, nullptr);
    return p;
}

void Solver::dump(std::ostream &os) const
{
    os << "BEGIN EUF DUMP\nUNDO STACK\n";
    auto n = [](uintptr_t w) { return reinterpret_cast<const ENode *>(w); };
    int levels = 0;
    for (const Undo &u : undo_) {
        switch (u.kind) {
        case LEVEL:
            os << "--- " << levels++ << " ---\n";
            break;
        case LEAF: {
            const Term *t = reinterpret_cast<const Term *>(u.w1);
            int64_t key = leaf_key(t);
            os << "SYMBOL[" << key << "]: " << t->get_symbol()->name << "\n";
            break;
        }
        case NODE:
            os << "CONS: " << n(u.w1)->c1->sig << " " << n(u.w1)->c2->sig;
            if (n(u.w1)->c1->kind == ENodeKind::Term) os << " [" << n(u.w1)->c1->term->get_id() << "]";
            os << "\n";
            break;
        case TELL: {
            const Term *t = reinterpret_cast<const Term *>(u.w1);
            const ENode *tn = t->get_id() < term_nodes_.size() ? term_nodes_[t->get_id()] : nullptr;
            os << "TELL[" << t->get_id() << ":" << (tn ? tn->sig : 0) << ":" << (tn ? tn->id : 0)
               << "]: " << term_head_to_string(t) << "\n";
            break;
        }
        case MERGE:
            os << "MERGE: " << n(u.w1)->sig << " " << n(u.w2)->sig << " " << n(u.w3)->sig << "\n";
            break;
        case EQ:
        case NEQ: {
            const ENode *x = n(u.w1), *y = n(u.w2);
            if (u.kind == NEQ) {
                x = reinterpret_cast<const DiseqRecord *>(u.w1)->other;
                y = reinterpret_cast<const DiseqRecord *>(u.w2)->other;
            }
            os << (u.kind == EQ ? "EQ: " : "NEQ: ");
            os << (x->term ? x->term->get_id() : 0) << "[" << x->sig << "] " << (y->term ? y->term->get_id() : 0) << "["
               << y->sig << "]\n";
            break;
        }
        case SHORTCUT:
            os << "SHORTCUT: " << n(u.w1)->sig << " " << n(u.w2)->sig << "\n";
            break;
        case HELD:
            os << "HELD: " << n(u.w1)->sig << " " << u.w2 << "\n";
            break;
        case EDGE:
            os << "PROOF: " << n(u.w1)->sig << " " << n(u.w2)->sig << "\n";
            break;
        }
    }
    os << "\nCONGRUENCE CLASSES:\n";
    std::vector<const Term *> reps, members;
    get_classes(reps);
    for (const Term *r : reps) {
        os << "--- " << r->get_id() << " ---\n";
        get_class_members(r, members);
        std::vector<uint64_t> ids;
        for (const Term *m : members) ids.push_back(m->get_id());
        std::sort(ids.begin(), ids.end());
        for (uint64_t i : ids) os << i << " ";
        os << "\n------------\n";
    }
    os << "END EUF DUMP" << std::endl;
}

} // namespace drev::euf
