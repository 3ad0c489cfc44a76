// The write, constant-array and read-over-write candidate searches, and the
// nonlinear set that restricts read-over-write candidates.
#include "smt/arr/arr_solver.h"

#include <algorithm>

#include "smt/arr/const_chain.h"
#include "smt/arr/term_order.h"
#include "smt/arr/term_walk.h"
#include "smt/euf/egraph.h"
#include "smt/terms/term_union_find.h"

namespace drev::arr {

namespace {
uint64_t search_limit(const ArrConfig *c, int32_t key) { return c->lazy_lemmas && key != 0 ? uint64_t(key) : 0; }

} // namespace

bool Solver::collect_write_lemmas(std::vector<WriteCandidate> &out)
{
    check_termination();
    out.clear();
    if (arrays_.empty()) return false;
    const uint64_t limit = search_limit(config_, config_->max_wr_lemmas);
    for (const auto &e : bowtie_) {
        const Term *w = e.first;
        const Term *i = w->get_arg(1);
        if (!write_lemma_pairs_.insert({w, i}).second) continue;
        out.push_back({w, i});
        if (limit && out.size() >= limit) return true;
    }
    return !out.empty();
}

bool Solver::collect_const_lemmas(std::vector<ConstCandidate> &out)
{
    check_termination();
    out.clear();
    if (const_arrays_.empty()) return false;
    std::vector<const Term *> members, based, indices;
    // `key` null: the instance is remembered under the two arrays
    auto offer = [&](const Term *x, const Term *y, const Term *vx, const Term *vy, const TermPair *key) {
        ConstCandidate c = y->get_id() < x->get_id() ? ConstCandidate{y, x, vy, vx, {}} : ConstCandidate{x, y, vx, vy, {}};
        c.key = key ? *key : TermPair{c.array1, c.array2};
        if (const_lemma_pairs_.insert(c.key).second) out.push_back(c);
    };
    for (const auto &ke : const_arrays_) {
        const Term *k = ke.first;
        const Term *e = k->get_arg(0);
        const Term *re = rep(e);
        class_members(k, members);
        // reads of the constant array itself count too: nothing else makes a
        // read of K(e) equal e
        for (const Term *h : members) {
            auto rm = reads_map_.find(h);
            if (rm == reads_map_.end()) continue;
            for (const auto &re_entry : rm->second) {
                const Term *r = re_entry.first;
                const TermPair key{k, r};
                if (rep(r) != re) offer(k, h, e, r, &key);
            }
        }
    }
    // The constant-based arrays of one class must denote one array. Each is
    // compared with one member of the class, the one of the lowest id, and
    // not with every other: equality is transitive, and the reads that an
    // element-by-element comparison makes in the class are followed down
    // every write chain of the class by the read-over-write search, so the
    // elements of two members compared with the same third one meet as well.
    // Every pair, each made from both sides under two keys, gave a class of
    // m members 2m(m-1) instances per index value: over one-bit indices,
    // thousands of lemmas in one check, whose reads the other theories then
    // shared and paired with each other (seconds where z3 took a tenth).
    TermSet compared_classes;
    for (const auto &se : const_base_) {
        if (!compared_classes.insert(rep(se.first)).second) continue;
        class_members(se.first, members);
        based.clear();
        for (const Term *m : members)
            if (const_base_.contains(m)) based.push_back(m);
        if (based.size() < 2) continue;
        const Term *s = *std::min_element(based.begin(), based.end(), by_term_id);
        const Term *e = const_base_.find(s)->second->get_arg(0);
        const Term *re = rep(e);
        for (const Term *g : based) {
            if (g == s) continue;
            const Term *l = const_base_.find(g)->second->get_arg(0);
            if (rep(l) == re) continue;
            if (constants_must_agree(*tm_, s, g, indices)) {
                offer(s, g, e, l, nullptr);
                continue;
            }
            // the writes may cover every index: compare element by element,
            // each pair of reads remembered once whichever array comes first
            for (const Term *v : indices) {
                const Term *rs = tm_->make_array_read(s, v), *rg = tm_->make_array_read(g, v);
                const TermPair key = ordered(rs, rg);
                offer(s, g, rs, rg, &key);
            }
        }
    }
    // A constant-based array s in the class of a write w = store(b, j, v)
    // fixes every element of b but the one at j: b = store(s, j, read(b, j)).
    // Reads alone never reach the elements of b away from the indices read,
    // so without this lemma K(0) = store(K(1), 1, x) would be satisfiable.
    // The lemma is made once per write and constant (keyed by both), never
    // for the writes it makes itself, so the chains it builds are finite
    // (the array each instance is over is remembered: see the instances
    // made again where two constants meet, below).
    for (const auto &se : const_base_) {
        const Term *s = se.first;
        if (!arrays_.contains(s)) continue;
        class_members(s, members);
        for (const Term *w : members) {
            if (w == s || !bowtie_.contains(w) || derived_writes_.contains(w)) continue;
            if (!const_lemma_pairs_.insert({w, se.second}).second) continue;
            sibling_over_[{w, se.second}] = s;
            ConstCandidate c{s, w, nullptr, nullptr, {w, se.second}};
            c.write = w;
            out.push_back(c);
        }
    }
    // The write over a constant reached through an equality (see
    // for_writes_over_based): one lemma per write and constant-based array,
    // keyed by the array first (the lemma above keys the write first), while
    // no constant-based array of the class of the write's array has one,
    // never for the writes these lemmas make.
    //
    // It is made only where two constants meet. The classes tied by the
    // registered writes (a write's class with its array's class) make
    // components, along which the lemma carries a constant from class to
    // class; the array model gives a component one default, the constant of
    // a constant-based array in it, and ties the elements of its classes
    // across the writes, as the read-over-write lemmas tie their reads. The
    // lemma is congruence (s = b gives store(s, j, v) = store(b, j, v)) and
    // tells the solver nothing else: what it brings is the write over s as a
    // term in w's class, where another constant-based array is compared with
    // it. A component whose constant-based arrays all rest on constants of
    // one element class has no second default to compare: the copies would
    // be compared only with arrays of the same constant, where no comparison
    // is made. So the lemma waits until a component holds constants of two
    // element classes (two classes whose values happen to agree count as
    // two: more lemmas, never fewer). Made in every component, the copies
    // took lemmas of their own (read-over-write lemmas at every index read
    // in their classes, the lemma carrying their constant down to the
    // arrays of other writes of their class, whose writes in turn took
    // copies over ever longer chains): on a generated script of writes over
    // constant arrays 470 constant lemmas and 4,656 read-over-write lemmas,
    // 5.8 s, against 3 and 186 and 0.07 s before the lemma.
    auto known_rep = [&](const Term *t) { return this->known_rep(t); };
    // no constant-based array: no component can be mixed (and a problem of
    // many writes would pay for the components at every call)
    if (const_base_.empty()) return !out.empty();
    TermUnionFind components;
    TermSet mixed;
    mixed_components(const_base_, bowtie_, known_rep, [&](const Term *t) { return rep(t); }, components, mixed);
    if (mixed.empty()) return !out.empty();
    TermSet elementwise;
    meet_lemmas(components, mixed, out, elementwise);
    if (elementwise.empty()) return !out.empty();
    auto made = [&](const Term *s, const Term *w) { return const_lemma_pairs_.contains({s, w}); };
    for_writes_over_based(const_base_, bowtie_, known_rep, made, [&](const Term *w, const Term *s) {
        if (!elementwise.contains(components.find(rep(w)))) return;
        if (derived_writes_.contains(w) || !const_lemma_pairs_.insert({s, w}).second) return;
        ConstCandidate c{s, w, nullptr, nullptr, {s, w}};
        c.write = w;
        c.over = true;
        out.push_back(c);
    });
    // The lemma above that rebuilds a write's array over a constant-based
    // array s of the write's class speaks of its s only: once the search
    // takes s out of w's class it says nothing, though the class may hold
    // other constant-based arrays of the same constant, and made once per
    // write and constant, w lost that constant for good. With a7 below two
    // writes, one in a class of K(x4)-based arrays and one in a class of
    // K(5)-based ones, a7's class got neither constant, the two met in no
    // class, and the model gave the component of a7 one default, 5, where
    // K(x4) equals writes over a7 (a bad model under
    // theory.arr.lazy_lemmas=false). So where two constants meet, as for the
    // lemma above, a write whose class holds constant-based arrays none of
    // which has its instance takes one over the first of them, keyed by
    // the write and that array. The arrays these instances build are
    // constant-based and stand for s in the next; over such an s the write
    // is rebuilt without the writes it hides (see write_over_chain), so
    // that the chains stay finitely many.
    TermSet seen_classes;
    for (const auto &se : const_base_) {
        const Term *r = known_rep(se.first);
        if (!r || !elementwise.contains(components.find(r)) || !seen_classes.insert(r).second) continue;
        class_members(se.first, members);
        based.clear();
        for (const Term *m : members)
            if (const_base_.contains(m) && arrays_.contains(m)) based.push_back(m);
        if (based.empty()) continue;
        for (const Term *w : members) {
            if (!bowtie_.contains(w) || derived_writes_.contains(w)) continue;
            auto made = [&](const Term *b) {
                if (sibling_lemma_pairs_.contains({w, b})) return true;
                auto it = sibling_over_.find({w, const_base_.find(b)->second});
                return it != sibling_over_.end() && it->second == b;
            };
            // over the array of the lowest id, whatever the order of the
            // class's members
            const Term *s = nullptr;
            for (const Term *b : based)
                if (b != w && (!s || b->get_id() < s->get_id())) s = b;
            if (!s || std::any_of(based.begin(), based.end(), made)) continue;
            sibling_lemma_pairs_.insert({w, s});
            ConstCandidate c{s, w, nullptr, nullptr, {w, s}};
            c.write = w;
            c.unstacked = derived_writes_.contains(s);
            out.push_back(c);
        }
    }
    return !out.empty();
}

// Two constant-based arrays s and g in one component of classes tied by
// writes, over K(c) and K(d): each member of a class on a path between them
// equals the others, and the arrays of two classes tied by a write differ
// at its index only, so K(c) and K(d) differ at no more indices than the
// writes of the path and of the two chains. When some index escapes them
// all (always over an infinite index sort), c = d follows from the
// literals that explain the path's equalities. That lemma is made for each
// element class of the component but the one of s (the constant-based
// array of the lowest id), over the shortest path to the first array of
// that element class met, and is a conflict or a propagation in the state
// it is made in: it brings no array term and no equality atom but c = d.
// The lemmas that rebuild writes over a constant-based array in the
// component (the over and sibling forms in collect_const_lemmas) carried
// the constant along the classes instead until a class held both; along
// cycles of classes they built copies without end, the orders and subsets
// of the writes met (1,467 derived writes in a minute on a script of arrays
// of arrays, the time depending on the hash order that chose the copies'
// base). They stay for the components in `elementwise`: those where the
// writes may cover every index of a finite sort, or where a literal of the
// explanation has no value in the e-graph.
void Solver::meet_lemmas(TermUnionFind &components, const TermSet &mixed, std::vector<ConstCandidate> &out,
                         TermSet &elementwise)
{
    // by component: its constant-based arrays
    HashMap<const Term *, std::vector<const Term *>> based;
    for (const auto &se : const_base_)
        if (const Term *r = known_rep(se.first); r && mixed.contains(components.find(r)))
            based[components.find(r)].push_back(se.first);
    // by class: the writes that tie it to another class, in the order of
    // their ids, so that the paths do not depend on the tables' order
    std::vector<const Term *> writes;
    for (const auto &we : bowtie_) writes.push_back(we.first);
    std::sort(writes.begin(), writes.end(), by_term_id);
    HashMap<const Term *, std::vector<const Term *>> ties;
    for (const Term *w : writes) {
        const Term *rw = known_rep(w), *ra = known_rep(w->get_arg(0));
        if (!rw || !ra || rw == ra || !mixed.contains(components.find(rw))) continue;
        ties[rw].push_back(w);
        ties[ra].push_back(w);
    }
    auto across = [&](const Term *w, const Term *from) {
        return known_rep(w) == from ? known_rep(w->get_arg(0)) : known_rep(w);
    };
    const Term *t = tm_->get_true_term(), *f = tm_->get_false_term();
    std::vector<const Term *> why, path;
    for (auto &[component, arrays] : based) {
        std::sort(arrays.begin(), arrays.end(), by_term_id);
        const Term *s = arrays.front();
        // the classes from s's, nearest first, each with the write it was
        // reached by
        std::vector<const Term *> order{rep(s)};
        HashMap<const Term *, const Term *> via;
        via[rep(s)] = nullptr;
        for (size_t k = 0; k < order.size(); ++k) {
            auto it = ties.find(order[k]);
            if (it == ties.end()) continue;
            for (const Term *w : it->second)
                if (const Term *next = across(w, order[k]); via.emplace(next, w).second) order.push_back(next);
        }
        HashMap<const Term *, std::vector<const Term *>> in_class;
        for (const Term *g : arrays) in_class[rep(g)].push_back(g);
        const Term *cs = const_base_.find(s)->second->get_arg(0);
        const Type *index = nullptr;
        tm_->is_array_type(s->get_type(), &index);
        Number card;
        const bool finite = index && tm_->get_type_cardinality(index, &card);
        TermSet met;
        met.insert(rep(cs));
        for (const Term *r : order) {
            auto members = in_class.find(r);
            if (members == in_class.end()) continue;
            for (const Term *g : members->second) {
                const Term *cg = const_base_.find(g)->second->get_arg(0);
                if (met.contains(rep(cg))) continue;
                path.clear();
                for (const Term *x = r, *w = via.find(x)->second; w; w = via.find(x)->second) {
                    path.push_back(w);
                    x = across(w, x);
                }
                std::reverse(path.begin(), path.end());
                const uint64_t covered = path.size() + writes_above_constant(*tm_, s) + writes_above_constant(*tm_, g);
                if (finite && !(Number(static_cast<long>(covered)) < card)) {
                    elementwise.insert(component);
                    continue;
                }
                why.clear();
                auto explain = [&](const Term *x, const Term *y) {
                    if (x == y) return;
                    if (proof::Proof *p = egraph_->explain_equality(x, y, why)) proof::Proof::release(p);
                };
                const Term *at = s;
                for (const Term *w : path) {
                    const bool leaves_by_write = rep(w) == rep(at);
                    explain(at, leaves_by_write ? w : w->get_arg(0));
                    at = leaves_by_write ? w->get_arg(0) : w;
                }
                explain(at, g);
                sort_unique_by_id(why);
                ConstCandidate c{s, g, cs, cg, ordered(const_base_.find(s)->second, const_base_.find(g)->second)};
                c.meet = true;
                bool valued = true;
                for (const Term *a : why) {
                    // an atom holds true when it is an equality of one class
                    // or in true's class, false in false's
                    const Term *ra = egraph_->has_node(a) ? rep(a) : nullptr;
                    const bool sides = tm_->is_equality(a->get_symbol()) && a->get_arity() == 2 &&
                                       egraph_->has_node(a->get_arg(0)) && egraph_->has_node(a->get_arg(1)) &&
                                       rep(a->get_arg(0)) == rep(a->get_arg(1));
                    if (sides || ra == t) {
                        c.because.push_back({a, true});
                    } else if (ra == f) {
                        c.because.push_back({a, false});
                    } else {
                        valued = false;
                        break;
                    }
                }
                if (!valued) {
                    elementwise.insert(component);
                    continue;
                }
                met.insert(rep(cg));
                out.push_back(std::move(c));
            }
        }
    }
}

// The index classes read in x's class, each once, in the order of their
// first read, each named by the index term of one of its reads: the class
// representative when a read has it as its index, else the read index of the
// lowest id. A lemma over a read's own index reads the write's array where
// the formula reads; over a representative that no read names (a numeral or
// an index variable of the transition that the merges had put on top) it
// read the array at a term of its own, and found a new instance whenever
// another term came on top: on an unrolled queue lock of the cvc5
// regressions 4016 lemmas and 313,000 decisions, against 2123 and 76,000.
// Where a read has the representative as index, naming it keeps the lemmas
// of the swap families, which need the index cases in the order the
// representatives give (with the lowest read index, swaps of seven pairs
// took 40% more conflicts). Every write of a class asks for the same list,
// and a class holds many reads of few index classes (the lemmas read each
// array at the same indices), so the list is made once per class and search:
// neither the classes nor the reads change while a search runs.
const std::vector<const Term *> &Solver::read_indices_of_class(const Term *x, ClassIndices &seen)
{
    const Term *r = rep(x);
    auto it = seen.find(r);
    if (it != seen.end()) return it->second;
    std::vector<const Term *> &list = seen[r];
    std::vector<const Term *> members;
    // index class -> its position in the list
    HashMap<const Term *, size_t> listed;
    class_members(x, members);
    for (const Term *m : members) {
        auto rm = reads_map_.find(m);
        if (rm == reads_map_.end()) continue;
        for (const auto &re : rm->second) {
            const Term *j = re.first->get_arg(1);
            if (!egraph_->has_node(j)) continue;
            const Term *rj = rep(j);
            auto [it, fresh] = listed.emplace(rj, list.size());
            if (fresh) {
                list.push_back(j);
            } else if (const Term *&named = list[it->second];
                       named != rj && (j == rj || j->get_id() < named->get_id())) {
                named = j;
            }
        }
    }
    return list;
}

uint64_t Solver::row_candidates(const Term *w, const Term *x, std::vector<RowCandidate> &out, TermPairSet &done,
                                ClassIndices &indices, uint64_t limit)
{
    uint64_t count = 0;
    const Term *i = w->get_arg(1);
    const Term *ri = rep(i);
    for (const Term *j : read_indices_of_class(x, indices)) {
        const Term *rj = rep(j);
        if (rj == ri) continue;
        if (!done.insert({w, rj}).second) continue;
        out.push_back({w, j});
        row_lemma_pairs_.insert({w, j});
        ++count;
        if (limit && count >= limit) return count;
        count += chain_down(w, j, out, done, limit ? limit - count : 0);
        if (limit && count >= limit) return count;
    }
    return count;
}

uint64_t Solver::read_count(const Term *a) const
{
    auto it = reads_map_.find(a);
    return it == reads_map_.end() ? 0 : it->second.size();
}

// The lemma for (w, i) makes the read of w's array at i, so the next check
// would find the same candidate one write further down a store chain: one
// complete check per write. The writes below are followed here at once, so a
// read through a chain of n writes takes one round instead of n. The chain
// stops at a write whose index is i in the current classes (the read ends
// there), at an array read by more than its own write lemma (there the other
// reads decide which index cases the search visits) and at a write that
// stores a read of an array. Such a write ties the element at its index to
// another read (a swap stores the element read at its other index), and the
// lemma below it opens an index case the search often settles without it:
// swaps of seven pairs took about twice the conflicts with those lemmas made
// up front. The next check still finds the candidate once the read below is
// made.
uint64_t Solver::chain_down(const Term *w, const Term *i, std::vector<RowCandidate> &out, TermPairSet &done,
                            uint64_t limit)
{
    uint64_t count = 0;
    const Term *ri = rep(i);
    for (const Term *a = w->get_arg(0); tm_->is_array_write(a->get_symbol()) && bowtie_.contains(a);
         a = a->get_arg(0)) {
        if (rep(a->get_arg(1)) == ri || read_count(a) > (config_->auto_wr_lemma ? 1u : 0u) ||
            tm_->is_array_read(a->get_arg(2)->get_symbol()) || !done.insert({a, ri}).second)
            break;
        out.push_back({a, i});
        row_lemma_pairs_.insert({a, i});
        ++stats[ROW_CHAINED];
        if (++count == limit) break;
    }
    return count;
}

// Whether x's class holds an array that is not a write: a variable, an
// if-then-else, an application or a read. A write over such an array
// (x' = store(x, i, v) in an unrolled transition) takes the upward lemmas
// from every read of x's class, whether or not the nonlinear set holds x:
// the reads of one step's array at other indices are wanted at the next
// step's, and made once, the lemmas stay for every branch that later puts
// the write in the class of the next array. Left to the nonlinear set
// alone, an unrolled queue lock took a round of complete checks whenever the
// search took another branch, and several times as long on most seeds. A
// write over a class of writes only (a store inside a chain) gets no upward
// lemma beyond the nonlinear set: there the reads that the write lemmas make
// at each store's own index would travel up every store above, one check
// per store and a lemma per pair of stores.
bool Solver::equal_to_non_write(const Term *x, HashMap<const Term *, bool> &named)
{
    const Term *r = rep(x);
    auto it = named.find(r);
    if (it != named.end()) return it->second;
    std::vector<const Term *> members;
    class_members(x, members);
    bool any = false;
    for (const Term *m : members)
        if (!tm_->is_array_write(m->get_symbol())) {
            any = true;
            break;
        }
    named.emplace(r, any);
    return any;
}

bool Solver::collect_row_lemmas(std::vector<RowCandidate> &out)
{
    out.clear();
    if (arrays_.empty()) return false;
    const uint64_t limit = search_limit(config_, config_->max_row_lemmas);
    uint64_t remaining = limit;
    if (config_->enable_nonlinear) {
        if (config_->enable_nonlinear_strat) {
            build_nonlinear_set_strat();
        } else {
            build_nonlinear_set();
        }
    }
    TermPairSet done;
    ClassIndices indices;
    HashMap<const Term *, bool> named;
    for (const auto &p : row_lemma_pairs_) {
        const Term *r = egraph_->find_representative(p.second);
        done.insert({p.first, r ? r : p.second});
    }
    for (const auto &e : bowtie_) {
        check_termination();
        const Term *w = e.first;
        const Term *a = w->get_arg(0);
        for (int type = 1; type <= 2; ++type) {
            uint64_t produced;
            if (type == 1) {
                if (config_->enable_nonlinear && (nonlinear_set_.empty() || !nonlinear_set_.contains(a)) &&
                    !equal_to_non_write(a, named)) {
                    ++stats[NONLINEAR_IMPACT];
                    continue;
                }
                produced = row_candidates(w, a, out, done, indices, remaining);
                stats[ROW_TYPE1_ADDED] += produced;
            } else {
                produced = row_candidates(w, w, out, done, indices, remaining);
                stats[ROW_TYPE2_ADDED] += produced;
            }
            if (limit) {
                if (produced >= remaining) return !out.empty();
                remaining -= produced;
            }
        }
    }
    return !out.empty();
}

// ------------------------------------------------------------------ nonlinear set

void Solver::build_nonlinear_set()
{
    nonlinear_set_.clear();
    ++stats[NONLINEAR_EXECS];
    std::vector<const Term *> writes;
    for (const auto &e : bowtie_) writes.push_back(e.first);
    // the classes already walked, by representative: a representative that
    // is in the set was not always walked, as the walk of another class
    // marks the arrays below its writes (a6 under store(a6, 2, v)); taking
    // such a class for walked left the chains of its own writes out of the
    // set, and a write chain over a6 in a6's class never took a store's
    // index up to its top (the model broke the chain's equality: sat)
    TermSet walked;
    for (size_t k = 0; k < writes.size(); ++k) {
        const Term *r = rep(writes[k]);
        if (walked.contains(r)) continue;
        for (size_t l = k + 1; l < writes.size(); ++l)
            if (rep(writes[l]) == r) {
                walked.insert(r);
                mark_chains(writes[k], walked);
                break;
            }
    }
    // A class with one write whose chain of writes reaches down to an array
    // of the class itself (a5 = store(store(a5, 2, v), 3, u)) is walked as
    // well: the inner store's element at its own index must travel up the
    // chain to the class, and with the inner store left out of the set it
    // never did (a5[2] stayed apart from v, and a5 = store(a6, 0, e) with a6
    // constant gave a sat for a5[2] != a6[2]).
    for (const Term *w : writes) {
        const Term *r = rep(w);
        if (walked.contains(r)) continue;
        for (const Term *a = w->get_arg(0);; a = a->get_arg(0)) {
            if (rep(a) == r) {
                walked.insert(r);
                mark_chains(w, walked);
                break;
            }
            if (!tm_->is_array_write(a->get_symbol())) break;
        }
    }
}

// Marks the arrays of x's class and of the write chains below them. The
// array under a write is the same array as every member of its class, so
// the chains of those members are walked too (each class once): a8 under
// store(a8, i, v) in a class of two writes, with a8 = store(store(a9, j, 0),
// k, w), needs the read at j of store(a9, j, 0) taken up to a8 (and from
// there to the class of two writes, where the other chain meets a9 again).
// Left unmarked, store(a9, j, 0) got no upward lemma, and the model found a9
// at j both 0 through that path and its constant through a constant array
// a9 equals elsewhere (pinned, z3 refused it).
void Solver::mark_chains(const Term *x, TermSet &walked)
{
    std::vector<const Term *> pending{x}, members, bases;
    TermBits marks;
    while (!pending.empty()) {
        const Term *c = pending.back();
        pending.pop_back();
        class_members(c, members);
        for (const Term *m : members) {
            term_walk(
                m, marks,
                [&](const Term *t) {
                    if (t == m) {
                        nonlinear_set_.insert(t);
                        if (tm_->is_array_write(t->get_symbol())) bases.push_back(t->get_arg(0));
                        return 2;
                    }
                    // An array-valued if-then-else under a write is that write's
                    // array: unmarked, its reads never got the read-over-write
                    // lemma up to the write (a read of a5 below
                    // store(ite(c, a4, a5), i, v) = store(K(2), i, i) stayed
                    // apart from K(2) away from i, a model breaking the write).
                    if (tm_->is_term_ite(t->get_symbol())) {
                        if (is_array(t)) nonlinear_set_.insert(t);
                        return 1;
                    }
                    if (tm_->is_array_write(t->get_symbol())) {
                        nonlinear_set_.insert(t);
                        bases.push_back(t->get_arg(0));
                        return 2;
                    }
                    // An array inside a stored value or an index is marked but
                    // not entered, and the walk goes on: ending it here would
                    // leave the written array unmarked whenever the stored value
                    // reads an array, and its reads would never get the
                    // read-over-write lemma up to the write (a sat answer for
                    // store(a, i, b[k]) = store(c, i, b[k]), a[j] != c[j], i != j).
                    if (is_array(t)) {
                        nonlinear_set_.insert(t);
                        return 1;
                    }
                    return 2;
                },
                [](const Term *) { return 1; });
        }
        for (const Term *b : bases)
            if (walked.insert(rep(b)).second) pending.push_back(b);
        bases.clear();
    }
}

void Solver::build_nonlinear_set_strat()
{
    nonlinear_set_.clear();
    ++stats[NONLINEAR_EXECS];
    std::vector<const Term *> arrays;
    for (const auto &e : arrays_) arrays.push_back(e.first);
    // as in build_nonlinear_set: walked classes, not marked representatives
    TermSet walked;
    for (size_t k = 0; k < arrays.size(); ++k) {
        const Term *q = arrays[k];
        if (Logger &lg = log(data_log_level()); lg.is_visible()) lg << "a: " << tm_->term_to_string(q) << endl;
        const Term *r = rep(q);
        if (walked.contains(r)) continue;
        for (size_t l = k + 1; l < arrays.size(); ++l)
            if (rep(arrays[l]) == r) {
                walked.insert(r);
                mark_chains_strat(q);
                break;
            }
    }
}

void Solver::mark_chains_strat(const Term *x)
{
    std::vector<const Term *> members;
    class_members(x, members);
    TermBits marks;
    for (const Term *m : members) {
        const Term *current = m;
        term_walk(
            m, marks,
            [&](const Term *t) {
                if (t == current) {
                    nonlinear_set_.insert(t);
                    return 2;
                }
                // as in mark_chains: an array if-then-else is marked
                if (tm_->is_term_ite(t->get_symbol())) {
                    if (is_array(t) && stratum_ok(current, t)) nonlinear_set_.insert(t);
                    return 1;
                }
                if (tm_->is_array_write(t->get_symbol())) {
                    if (!stratum_ok(current, t)) return 1;
                    nonlinear_set_.insert(t);
                    current = t;
                    return 2;
                }
                // as in mark_chains: marked (by stratum), not entered
                if (is_array(t)) {
                    if (stratum_ok(current, t)) nonlinear_set_.insert(t);
                    return 1;
                }
                return 2;
            },
            [](const Term *) { return 1; });
    }
}

} // namespace drev::arr
