// Building nodes, asserting, congruence closure and queries of the e-graph.
#include "smt/euf/egraph.h"

#include <algorithm>

#include "smt/theory/interface_eq.h"
#include "smt/utils/scratch_lease.h"

namespace drev::euf {

namespace {
constexpr size_t diseq_chunk = 43690;
} // namespace

Solver::Solver(TermManager *tm) : tm_(tm)
{
    nil_ = ENode{};
    nil_.kind = ENodeKind::Cell;
    nil_.root = nil_.next = nil_.partner = &nil_;
    nil_.size = 1;
    true_node();
    false_node();
}

// Undoing the whole stack would only give the nodes back to the free list
// before the chunks go; the hypotheses are the one thing held outside.
std::unique_ptr<Solver> Solver::make_prover(TermManager *tm)
{
    auto s = std::make_unique<Solver>(tm);
    s->set_proofs_enabled(true);
    s->set_implied_mode(0);
    return s;
}

Solver::~Solver()
{
    for (auto &kv : hyp_cache_) proof::Proof::release(kv.second);
    for (ENode *c : chunks_) delete[] c;
    for (DiseqRecord *c : diseq_chunks_) delete[] c;
}

ENode *Solver::make_true_node()
{
    true_node_ = get_node(tm_->get_true_term(), true);
    return true_node_;
}

ENode *Solver::make_false_node()
{
    false_node_ = get_node(tm_->get_false_term(), true);
    return false_node_;
}

ENode *Solver::alloc_node()
{
    if (!free_nodes_.empty()) {
        ENode *n = free_nodes_.back();
        free_nodes_.pop_back();
        return n;
    }
    if (chunks_.empty() || chunk_used_ == node_chunk) {
        chunks_.push_back(new ENode[node_chunk]);
        chunk_used_ = 0;
    }
    return &chunks_.back()[chunk_used_++];
}

void Solver::free_node(ENode *n)
{
    release_watch_list(n);
    free_nodes_.push_back(n);
    ++stats_.nodes_deleted;
}

// ------------------------------------------------------------------ nodes

ENode *Solver::get_leaf(const Term *t, int64_t key)
{
    ENode *&slot = leaf_slot(key);
    if (slot) return slot;
    ENode *n = alloc_node();
    *n = ENode{};
    n->id = ++last_id_;
    n->sig = n->id;
    n->kind = ENodeKind::Leaf;
    n->size = 1;
    n->root = n->next = n->partner = n;
    // a symbol's own leaf made for a binary term holds its binary terms whole
    if (t->get_arity() == 2 && key == int64_t(t->get_symbol()->id)) {
        if (!free_heads_.empty()) {
            n->head = free_heads_.back();
            free_heads_.pop_back();
        } else if (next_head_ <= UINT16_MAX) {
            n->head = uint16_t(next_head_++);
        }
    }
    ++stats_.nodes_created;
    slot = n;
    push_undo(LEAF, reinterpret_cast<uintptr_t>(t), uintptr_t(key));
    return n;
}

ENode *&Solver::leaf_slot(int64_t key)
{
    std::vector<ENode *> &v = key >= 0 ? symbol_leaves_ : own_leaves_;
    const size_t i = size_t(key >= 0 ? key : -key);
    if (i >= v.size()) v.resize(i + 1, nullptr);
    return v[i];
}

ENode *Solver::find_leaf(int64_t key) const
{
    const std::vector<ENode *> &v = key >= 0 ? symbol_leaves_ : own_leaves_;
    const size_t i = size_t(key >= 0 ? key : -key);
    return i < v.size() ? v[i] : nullptr;
}

ENode *Solver::build_node(const Term *t, bool create)
{
    if (!create) throw error("e-graph: no node for term " + term_to_string(t));
    // The node of a term is the cell list of its arguments' nodes, ended by
    // the last argument's node itself, headed by the term's leaf; a binary
    // term under a leaf with a head is its two arguments' nodes. Terms nest as deep as
    // the input (a chain of 100,000 additions), so the walk keeps its own
    // stack; it makes the leaves, cells and nodes in the order a recursive
    // walk would: the leaf first, then the arguments from the last one.
    // The sides of a side-decided equality atom get their nodes, which its
    // watches name, but no cell list under the atom: congruence would only
    // join it to the atoms over the same classes, which the watches report
    // anyway, and the search spent most of its unions on these atoms and
    // their cells.
    using Frame = BuildFrame;
    ScratchLease<std::vector<Frame>> lease(build_stack_);
    std::vector<Frame> &stack = *lease;
    auto open = [&](const Term *u) {
        const bool ite = tm_->is_term_ite(u->get_symbol());
        const bool cons = !side_decided(u);
        ENode *leaf = get_leaf(u, leaf_key(u, ite || !cons));
        const bool walk = u->get_arity() > 0 && !ite;
        stack.push_back(Frame{u, leaf, &nil_, nullptr, walk ? u->get_arity() : 0, cons,
                              cons && walk && u->get_arity() == 2 && leaf->head != 0});
    };
    auto add_arg = [&](Frame &f, ENode *n) {
        if (!f.cons) return;
        if (f.list == &nil_)
            f.list = n;
        else if (f.binary)
            f.first = n;
        else
            f.list = intern_node(n, f.list, nullptr);
    };
    open(t);
    ENode *done = nullptr;
    while (true) {
        Frame &f = stack.back();
        if (f.next > 0) {
            const Term *arg = f.term->get_arg(f.next - 1);
            if (ENode *n = known_node(arg)) {
                --f.next;
                add_arg(f, n);
            } else {
                open(arg);
            }
            continue;
        }
        const Term *u = f.term;
        ENode *n = f.binary ? intern_node(f.first, f.list, u, f.leaf->head) : intern_node(f.leaf, f.list, u);
        term_nodes_[u->get_id()] = n;
        if (watch_eq_atoms_) watch_eq_atom(n);
        stack.pop_back();
        if (stack.empty()) {
            done = n;
            break;
        }
        Frame &parent = stack.back();
        --parent.next;
        add_arg(parent, n);
    }
    return done;
}

ENode *Solver::grow_known(const Term *t)
{
    term_nodes_.resize(t->get_id() + 1, nullptr);
    return nullptr;
}

ENode *Solver::intern_node(ENode *x, ENode *y, const Term *t, uint16_t head)
{
    const SigKey k{key2(x->id, y->id), head};
    if (ENode *known = node_table_.find(k)) return known;
    ENode *n = alloc_node();
    *n = ENode{};
    n->id = ++last_id_;
    n->sig = n->id;
    n->kind = t ? ENodeKind::Term : ENodeKind::Cell;
    n->size = 1;
    n->root = n->next = n->partner = n;
    n->c1 = x;
    n->c2 = y;
    n->head = head;
    n->term = t;
    n->numeral = t && is_numeral(t);
    if (t) {
        // the term slot is read by merges the congruence below may start
        if (t->get_id() >= term_nodes_.size()) term_nodes_.resize(t->get_id() + 1, nullptr);
        term_nodes_[t->get_id()] = n;
        live_terms_.push_back(n);
    }
    ++stats_.nodes_created;
    // register as a user of both children's classes; a node joins a ring
    // right after its entry
    auto add_use = [](ENode *r, UseRef e) {
        if (!r->uses) {
            r->uses = e;
            use_next(e) = e;
        } else {
            use_next(e) = use_next(r->uses);
            use_next(r->uses) = e;
        }
        ++r->nuses;
    };
    add_use(x->root, use_ref(n, false));
    if (y != &nil_) add_use(y->root, use_ref(n, true));
    node_table_.set(k, n);
    push_undo(NODE, reinterpret_cast<uintptr_t>(n));
    if (ENode *v = cong_table_.find_or_set(sig_key(n), n)) {
        n->partner = v;
        merge(n, v, nullptr);
    }
    if (x->held) settle_held(x);
    if (y->held) settle_held(y);
    return n;
}

void Solver::settle_held(ENode *x)
{
    const uint8_t v = x->held;
    push_undo(HELD, reinterpret_cast<uintptr_t>(x), v);
    x->held = 0;
    merge(x, v == 1 ? true_node() : false_node(), x->term);
}

void Solver::settle_held_atoms()
{
    for (ENode *n : held_)
        if (n->held && consistent_) settle_held(n);
}

void Solver::add_term(const Term *t)
{
    push_undo(TELL, reinterpret_cast<uintptr_t>(t));
    get_node(t, true);
}

// -------------------------------------------------------------- asserting

bool Solver::assert_atom(const Term *atom, bool positive)
{
    if (tm_->is_equality(atom->get_symbol())) {
        ENode *a = get_node(atom->get_arg(0), false), *b = get_node(atom->get_arg(1), false);
        ENode *n = get_node(atom, false);
        if (n->held) settle_held(n);
        if (positive)
            merge(a, b, atom);
        else
            assert_disequality(a, b, atom);
        // The sides of a side-decided atom carry its value; its own node,
        // unused by any other, joins true's or false's class only once a
        // term uses it or the classes are read (settle_held): the search
        // asserts such atoms all the time, and the union with the constant
        // was a third of all unions.
        if (side_decided(atom) && !n->uses && n->root == n) {
            push_undo(HELD, reinterpret_cast<uintptr_t>(n), 0);
            n->held = positive ? 1 : 2;
            held_.push_back(n);
            return consistent_;
        }
        return merge(n, positive ? true_node() : false_node(), atom);
    }
    ENode *n = get_node(atom, false);
    if (!positive && is_leq(atom))
        assert_disequality(get_node(atom->get_arg(0), false), get_node(atom->get_arg(1), false), atom);
    if (positive) return merge(n, true_node(), atom);
    assert_disequality(n, true_node(), atom);
    return merge(n, false_node(), atom);
}

bool Solver::assert_equality(const Term *a, const Term *b, bool positive)
{
    const Term *e = make_interface_equality(tm_, a, b);
    ENode *ne = get_node(e, true);
    ENode *na = get_node(a, false), *nb = get_node(b, false);
    if (positive) {
        merge(na, nb, e);
        return merge(ne, true_node(), e);
    }
    assert_disequality(na, nb, e);
    return merge(ne, false_node(), e);
}

void Solver::choose_survivor(ENode *u, ENode *v, ENode *&b, ENode *&a)
{
    if (selector_) {
        b = u->root;
        a = v->root;
        selector_->select(&b, &a);
        return;
    }
    // The absorbed class's members are relabelled and their equality-atom
    // watches walked (eq_atoms_after_union): the cheaper class is absorbed.
    ENode *s = u->root, *o = v->root;
    if (o->id < s->id) std::swap(s, o);
    if (uint64_t(s->size) + s->nwatch < uint64_t(o->size) + o->nwatch) {
        b = o;
        a = s;
    } else {
        b = s;
        a = o;
    }
    // a class holding a numeral is represented by it
    if (is_numeral(a) && !is_numeral(b))
        std::swap(a, b);
}

void Solver::add_forest_edge(ENode *u, ENode *v)
{
    // each edge keeps its position when its direction is reversed
    auto reroot = [](ENode *x) {
        ENode *prev = nullptr, *cur = x;
        uint64_t prev_pos = 0;
        while (cur) {
            ENode *next = cur->parent;
            uint64_t next_pos = cur->ppos;
            cur->parent = prev;
            cur->ppos = prev_pos;
            prev = cur;
            prev_pos = next_pos;
            cur = next;
        }
    };
    uint64_t pos = undo_.size();
    if (!u->parent) {
        u->parent = v;
        u->ppos = pos;
    } else if (!v->parent) {
        v->parent = u;
        v->ppos = pos;
    } else if (u->root->size < v->root->size) {
        reroot(u);
        u->parent = v;
        u->ppos = pos;
    } else {
        reroot(v);
        v->parent = u;
        v->ppos = pos;
    }
    push_undo(EDGE, reinterpret_cast<uintptr_t>(u), reinterpret_cast<uintptr_t>(v));
}

void Solver::collect_implied(ENode *u, ENode *v, uint64_t stamp)
{
    if (implied_mode_ < 1) return;
    ENode *p = u->root, *q = v->root, *t = true_node()->root;
    auto push_members = [stamp](ENode *r, std::deque<Implied> &queue) {
        ENode *m = r;
        do {
            if (m->term) queue.push_back({m->term, stamp, false});
            m = m->next;
        } while (m != r);
    };
    if (q == t) {
        push_members(p, implied_true_);
    } else if (p == t) {
        push_members(q, implied_true_);
    } else if (implied_mode_ >= 2) {
        ENode *f = false_node()->root;
        if (q == f)
            push_members(p, implied_false_);
        else if (p == f)
            push_members(q, implied_false_);
    }
}

// The pair a derived union tells the other theories: the two classes' roots
// rather than the two nodes that met. A theory that was told, for every
// earlier union, an equality of the two roots then (or saw the equality
// atom) holds each member equal to its root, so the roots' equality gives
// it the whole union. Told as the nodes that met, every congruence of two
// reads was a pair of its own: the arithmetic solver took a slack and a row
// for each, and kept them (16,000 of a 23,000-row tableau on a queue-lock
// problem with arrays); between roots the pairs repeat. Only arithmetic
// classes are told so: for bit-vectors the nodes' pairs searched a little
// faster (a swap of bytes in memory, 8% over 11 seeds), and truth values
// have the constants for roots.
std::pair<ENode *, ENode *> Solver::told_pair(ENode *u, ENode *v) const
{
    const Type *t = u->term->get_type();
    if (t != tm_->get_int_type() && t != tm_->get_real_type()) return {u, v};
    if (u->root->kind != ENodeKind::Term || v->root->kind != ENodeKind::Term) return {u, v};
    return {u->root, v->root};
}

bool Solver::merge(ENode *x, ENode *y, const Term *reason)
{
    ++stats_.merge_calls;
    if (!consistent_) return false;
    if (reason) {
        if (x->root == y->root) {
            if (!proofs_ && x != y && x->kind == ENodeKind::Term && y->kind == ENodeKind::Term) {
                shortcut_pool_.push_back({y, reason, undo_.size(), x->shortcuts});
                x->shortcuts = uint32_t(shortcut_pool_.size());
                shortcut_pool_.push_back({x, reason, undo_.size(), y->shortcuts});
                y->shortcuts = uint32_t(shortcut_pool_.size());
                ++num_shortcuts_;
                push_undo(SHORTCUT, reinterpret_cast<uintptr_t>(x), reinterpret_cast<uintptr_t>(y));
            }
            return true;
        }
        TermPair p = ordered(x->term, y->term);
        if (asserted_.count(p)) return true;
        push_undo(EQ, reinterpret_cast<uintptr_t>(x), reinterpret_cast<uintptr_t>(y));
        asserted_[p] = reason;
        if (proofs_ && !hyp_cache_.count(p)) hyp_cache_[p] = make_hypothesis(reason);
    }
    pending_.push_back({x, y});
    bool first = reason != nullptr;
    while (!pending_.empty()) {
        auto [u, v] = pending_.back();
        pending_.pop_back();
        bool asserted_pair = first;
        first = false;
        if (u->root == v->root) continue;
        // the union is carried out even when it exposes a conflict, so that
        // the explanation finds both sides in one proof tree
        if (check_disequality(u, v)) consistent_ = false;
        if (u->kind == ENodeKind::Term && v->kind == ENodeKind::Term) {
            add_forest_edge(u, v);
            if (consistent_) {
                uint64_t stamp = undo_.size() + 1;
                if (!asserted_pair && propagator_) {
                    ENode *f = false_node()->root;
                    const auto [pu, pv] = told_pair(u, v);
                    if (pu != f && pv != f) propagator_->propagate(pu->term, pv->term, stamp);
                }
                if (reason) collect_implied(u, v, stamp);
            }
        }
        ++stats_.unions;
        ENode *b, *a;
        choose_survivor(u, v, b, a);
        if (a->diseq) {
            if (b->diseq)
                std::swap(a->diseq->next, b->diseq->next);
            else
                b->diseq = a->diseq;
        }
        // The users of the class with the shorter use ring are registered
        // anew, in one walk before the relabelling: the joined class takes
        // the other class's signature (the signatures are exchanged below
        // when the survivor's ring is the shorter), so a user's new key is
        // its old one with l's signature replaced. A new key holds no
        // signature of l and an old one does, so no user meets the old key
        // of one not yet walked. (A node in the ring twice meets itself in
        // the table the second time.)
        ENode *l = a->nuses <= b->nuses ? a : b;
        const uint32_t joined_sig = (l == a ? b : a)->sig;
        for_each_use(l, [this, l, joined_sig](ENode *w) {
            if (w->partner != w) return;
            const ENode *r1 = w->c1->root, *r2 = w->c2->root;
            cong_table_.erase(SigKey{key2(r1->sig, r2->sig), w->head});
            const SigKey k{key2(r1 == l ? joined_sig : r1->sig, r2 == l ? joined_sig : r2->sig), w->head};
            if (ENode *z = cong_table_.find_or_set(k, w); z && z != w) {
                w->partner = z;
                pending_.push_back({w, z});
            }
        });
        DiseqRecord *a_ring = a->diseq;
        ENode *m = a;
        do {
            m->root = b;
            m = m->next;
        } while (m != a);
        std::swap(a->next, b->next);
        b->size += a->size;
        if (b->nuses < a->nuses) std::swap(a->sig, b->sig);
        if (a->uses) {
            if (b->uses) {
                std::swap(use_next(a->uses), use_next(b->uses));
            } else {
                b->uses = a->uses;
            }
        }
        b->nuses += a->nuses;
        b->nwatch += a->nwatch;
        push_undo(MERGE, reinterpret_cast<uintptr_t>(b), reinterpret_cast<uintptr_t>(a),
                  reinterpret_cast<uintptr_t>(l));
        if (consistent_ && watch_eq_atoms_ && implied_mode_ >= 1) eq_atoms_after_union(b, a, a_ring);
        if (!consistent_) {
            pending_.clear();
            return false;
        }
    }
    return consistent_;
}

bool Solver::assert_disequality(ENode *x, ENode *y, const Term *reason)
{
    ++stats_.diseq_calls;
    if (!consistent_) return false;
    ENode *r = x->root, *s = y->root;
    if (r == s) {
        consistent_ = false;
        witness_ = Witness{x, y, reason, false, nullptr, nullptr, nullptr, nullptr};
        return false;
    }
    if (is_numeral(r) && is_numeral(s) &&
        !tm_->is_equality(reason->get_symbol()) && reason->get_type() == tm_->get_bool_type() &&
        is_leq(reason)) {
        Number vr, vs;
        tm_->get_number(r->term->get_symbol(), &vr);
        tm_->get_number(s->term->get_symbol(), &vs);
        // not (x <= y) with x = vr and y = vs needs vs < vr
        if (!(vs < vr)) {
            consistent_ = false;
            witness_ = Witness{x, y, reason, true, r, s, r->term, s->term};
            return false;
        }
    }
    // Classes already held apart by an older record gain nothing: the search
    // asserts most negated equalities after the e-graph implied them, and a
    // new record would lengthen both rings and send the watch walk below over
    // two classes whose atoms were all reported false before. The older
    // record is undone after this assertion, never before.
    if (roots_disequal(r, s)) return true;
    DiseqRecord *rec[2];
    for (DiseqRecord *&d : rec) {
        if (!free_diseq_.empty()) {
            d = free_diseq_.back();
            free_diseq_.pop_back();
        } else {
            if (diseq_chunks_.empty() || diseq_used_ == diseq_chunk) {
                diseq_chunks_.push_back(new DiseqRecord[diseq_chunk]);
                diseq_used_ = 0;
            }
            d = &diseq_chunks_.back()[diseq_used_++];
        }
    }
    auto join = [](ENode *root, DiseqRecord *d) {
        if (!root->diseq) {
            root->diseq = d;
            d->next = d;
        } else {
            d->next = root->diseq->next;
            root->diseq->next = d;
        }
    };
    *rec[0] = DiseqRecord{r, reason, nullptr, undo_.size()};
    *rec[1] = DiseqRecord{s, reason, nullptr, undo_.size()};
    join(s, rec[0]);
    join(r, rec[1]);
    // Indexed only when the reason is an equality whose two sides are x and
    // y themselves: a binary predicate asserted false is apart from true,
    // which says nothing about its arguments (order atoms are left to the
    // ring). The table's record that this one hides goes into the undo
    // entry, tagged in bit 0 as indexed.
    uintptr_t hidden = 0;
    if (uint64_t k = reason_sides_key(reason); k && k == pair_key(x, y)) {
        hidden = reinterpret_cast<uintptr_t>(diseq_by_sides_.find(k)) | 1;
        diseq_by_sides_.set(k, rec[1]);
    }
    push_undo(NEQ, reinterpret_cast<uintptr_t>(rec[0]), reinterpret_cast<uintptr_t>(rec[1]), hidden);
    if (watch_eq_atoms_ && implied_mode_ >= 2) eq_atoms_after_disequality(r, s);
    return true;
}

// The node next to the false node on the forest path between n (in false's
// class) and the false node; m is the node being merged with n.
ENode *Solver::false_neighbour(ENode *n, ENode *m)
{
    ENode *fn = false_node();
    ENode *q = n;
    while (q != fn && q->parent) {
        q->mark = true;
        q = q->parent;
    }
    ENode *g = fn;
    while (g && g != q && !g->mark) g = g->parent;
    ENode *path_prev = nullptr;
    if (g == fn) {
        for (ENode *w = n; w && w != fn; w = w->parent)
            if (w->parent == fn) path_prev = w;
    }
    for (ENode *w = n; w && w->mark; w = w->parent) w->mark = false;
    if (g == fn) return n == fn ? m : path_prev;
    return fn->parent;
}

bool Solver::check_disequality(ENode *x, ENode *y)
{
    ENode *c = x->root, *d = y->root;
    if (c == d) return false;
    if (c->kind == ENodeKind::Term) {
        if (is_numeral(c) && is_numeral(d)) {
            Number vc, vd;
            tm_->get_number(c->term->get_symbol(), &vc);
            tm_->get_number(d->term->get_symbol(), &vd);
            if (!(vc == vd)) {
                witness_ = Witness{x, y, nullptr, true, c, d, c->term, d->term};
                return true;
            }
        }
        ENode *tr = true_node()->root, *fr = false_node()->root;
        if ((c == tr && d == fr) || (c == fr && d == tr)) {
            ENode *n = x->root == fr ? x : y;
            ENode *m = n == x ? y : x;
            witness_ = Witness{false_neighbour(n, m), m, nullptr, false, nullptr, nullptr, nullptr, nullptr};
            return true;
        }
    }
    DiseqRecord *ec = c->diseq, *ed = d->diseq;
    if (!ec || !ed) return false;
    for (DiseqRecord *rc = ec, *rd = ed;;) {
        if (rc->other->root == d) {
            witness_ = Witness{x, y, rc->reason, false, nullptr, nullptr, nullptr, nullptr};
            return true;
        }
        if (rd->other->root == c) {
            witness_ = Witness{x, y, rd->reason, false, nullptr, nullptr, nullptr, nullptr};
            return true;
        }
        rc = rc->next;
        rd = rd->next;
        if (rc == ec || rd == ed) return false;
    }
}

// ---------------------------------------------------------------- queries

const Term *Solver::find_representative(const Term *t) const
{
    if (!has_node(t)) return nullptr;
    const ENode *n = term_nodes_[t->get_id()];
    if (n->held) return (n->held == 1 ? true_node_ : false_node_)->root->term;
    return n->root->term;
}

void Solver::get_class_members(const Term *t, std::vector<const Term *> &out) const
{
    out.clear();
    if (!has_node(t)) return;
    ENode *r = term_nodes_[t->get_id()]->root;
    out.push_back(r->term);
    for (ENode *m = r->next; m != r; m = m->next) out.push_back(m->term);
}

// The roots among the live term nodes, by term id: the slots of term_nodes_
// span every term the manager ever made, most of them never in the graph.
void Solver::get_classes(std::vector<const Term *> &out) const
{
    out.clear();
    for (ENode *n : live_terms_)
        if (n->root == n) out.push_back(n->term);
    std::sort(out.begin(), out.end(), [](const Term *a, const Term *b) { return a->get_id() < b->get_id(); });
}

bool Solver::are_disequal(const Term *a, const Term *b)
{
    if (!has_node(a) || !has_node(b)) return false;
    return check_disequality(term_nodes_[a->get_id()], term_nodes_[b->get_id()]);
}

bool Solver::get_disequality_reasons(const Term *a, const Term *b, std::vector<const Term *> &out) const
{
    if (!witness_.x || !witness_.y || !witness_.reason || !has_node(a) || !has_node(b)) return false;
    ENode *ra = term_nodes_[a->get_id()]->root, *rb = term_nodes_[b->get_id()]->root;
    size_t before = out.size();
    if (DiseqRecord *e = ra->diseq) {
        DiseqRecord *r = e;
        do {
            if (r->other->root == rb) out.push_back(r->reason);
            r = r->next;
        } while (r != e);
    }
    return out.size() > before;
}

bool Solver::get_head_key(const Term *t, int64_t &key) const
{
    int64_t k = leaf_key(t);
    if (!find_leaf(k)) return false;
    key = k;
    return true;
}

bool Solver::pop_implied(const Term *&atom, bool &negated, uint64_t *stamp, bool *watched)
{
    if (implied_true_.empty() && implied_false_.empty()) return false;
    bool from_false = implied_true_.empty() ||
                      (!implied_false_.empty() && implied_false_.front().stamp < implied_true_.front().stamp);
    auto &q = from_false ? implied_false_ : implied_true_;
    atom = q.front().atom;
    if (stamp) *stamp = q.front().stamp;
    if (watched) *watched = q.front().watched;
    negated = from_false;
    q.pop_front();
    return true;
}

} // namespace drev::euf
