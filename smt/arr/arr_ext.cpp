// The extensionality search: pairs of array classes that may need the
// extensionality lemma, filtered by partitions of weakly equal arrays, by the
// witness test and by the "ext_arg" and "foreign" conditions.
#include "smt/arr/term_order.h"
#include "smt/arr/arr_solver.h"

#include <algorithm>
#include <cstdint>

#include "smt/arr/array_model.h"
#include "smt/euf/egraph.h"
#include "smt/theory/model_computer.h"

namespace drev::arr {

const Term *Solver::partition_of(const Term *t) const
{
    auto it = partition_.find(t);
    return it == partition_.end() ? nullptr : it->second;
}

// A partition groups the classes linked by writes: arrays that can differ
// only at finitely many written indices. Only such arrays can be told apart
// by a single fresh index without a finite index type or a model to pick it.
void Solver::compute_partitions()
{
    partition_.clear();
    std::vector<const Term *> reps, members;
    egraph_->get_classes(reps);
    for (const Term *r : reps) {
        egraph_->get_class_members(r, members);
        for (const Term *m : members) partition_[m] = r;
    }
    // The members of each partition, made when a write first reaches it: a
    // class's own until then (its root is its partition), none for a term
    // outside every class. Made for every class of every sort, the lists
    // were most of the allocations of an array problem's checks, and only
    // the classes that writes link are ever merged.
    HashMap<const Term *, std::vector<const Term *>> sets;
    auto set_of = [&](const Term *key) -> std::vector<const Term *> & {
        auto [it, fresh] = sets.emplace(key);
        if (fresh) {
            auto p = partition_.find(key);
            if (p != partition_.end() && p->second == key) egraph_->get_class_members(key, it->second);
        }
        return it->second;
    };
    auto partition_entry = [&](const Term *t) -> const Term * {
        auto it = partition_.find(t);
        if (it != partition_.end()) return it->second;
        partition_.insert({t, nullptr});
        return nullptr;
    };
    for (const auto &e : bowtie_) {
        const Term *w = e.first;
        const Term *pw = partition_entry(w), *pa = partition_entry(w->get_arg(0));
        if (pw == pa) continue;
        // a term outside every class is a partition of its own
        auto &sw = set_of(pw ? pw : w);
        auto &sa = set_of(pa ? pa : w->get_arg(0));
        if (sw.empty()) sw.push_back(w);
        if (sa.empty()) sa.push_back(w->get_arg(0));
        const Term *idw = pw ? pw : w, *ida = pa ? pa : w->get_arg(0);
        bool w_smaller = sw.size() <= sa.size();
        auto &small = w_smaller ? sw : sa;
        auto &large = w_smaller ? sa : sw;
        const Term *large_id = w_smaller ? ida : idw;
        for (const Term *t : small) {
            partition_[t] = large_id;
            large.push_back(t);
        }
        small.clear();
    }
}

bool Solver::collect_ext_lemmas(std::vector<ExtCandidate> &out, const std::function<bool(const ExtCandidate &)> &refused)
{
    check_termination();
    out.clear();
    if (arrays_.empty()) return false;
    compute_partitions();
    TermPairSet done;
    for (const auto &p : ext_lemma_pairs_) done.insert(ordered(rep(p.second), rep(p.first)));
    std::vector<ExtClassPair> pairs;
    ext_class_pairs(pairs);
    // The pairs of different partitions wait for a pass that finds nothing
    // within partitions; candidates the caller refuses make no lemma, so a
    // pass of only those has found nothing. Returning after it left the
    // second pass unsearched and the check consistent: two arrays under a
    // function apart, equal at both indices of a one-bit index sort, were
    // answered sat beside a disequality of writes that occurs only
    // positively.
    if (collect_disequalities(out, pairs, done, 0) && (!refused || !std::all_of(out.begin(), out.end(), refused)))
        return true;
    collect_disequalities(out, pairs, done, 1);
    return !out.empty();
}

// Arrays of two partitions over an infinite index sort need no lemma for the
// answer: a fresh index tells them apart. A model needs their values apart
// where they are disequal or an application takes them, and the array model
// does that itself for integer and bit-vector elements, and arrays of such
// over integer indices: it gives one of two equal values an element off its
// base at an index no entry uses, which reaches its partition only. It
// cannot when both partitions hold a constant array (the entry would change
// the constant array's value), nor for other elements (uninterpreted sorts,
// arrays over finite indices): those pairs take the lemma. Taken for every
// pair, the lemmas' fresh reads went down every store chain, and over arrays
// of arrays a search that took two seconds without a model took a minute
// with one.
bool Solver::model_sets_apart(const Term *first, const Term *second, const TermSet &fixed) const
{
    const Type *index = nullptr, *element = nullptr;
    tm_->is_array_type(first->get_type(), &index, &element);
    if (!element || !sets_apart_by_element(*tm_, element)) return false;
    return !fixed.contains(partition_of(first)) || !fixed.contains(partition_of(second));
}

void Solver::ext_class_pairs(std::vector<ExtClassPair> &pairs)
{
    // every setting reads the argument uses by class: without the ext_arg
    // and foreign conditions they still tell which classes some function
    // keeps apart
    class_uf_args_.clear();
    for (const auto &x : uf_array_args_) {
        auto &inner = class_uf_args_[rep(x.first)];
        for (const auto &app : x.second) inner[app.first] = app.second.position;
    }
    // The search goes over pairs of registered arrays in table order, and
    // everything it asks of a pair depends on the two classes only, but for
    // one thing: a write built by a constant-array lemma makes no pair
    // unless the classes are disequal. So the pair of arrays at which a pair
    // of classes is decided is known from the classes: the first arrays of
    // the two classes when they are disequal, else their first arrays that
    // no such lemma built. The search visits these class pairs in the order
    // of those array pairs, which is the order in which the scan over all
    // array pairs met them. Over deep store chains a few dozen classes hold
    // thousands of arrays, and the scan over their pairs, millions at each
    // check, took longer than the lemmas it made.
    struct ClassFirst {
        const Term *rep, *partition;
        size_t first, second; // the first two arrays of the class
        size_t plain, plain2; // the first two no constant-array lemma built
    };
    constexpr size_t none = SIZE_MAX;
    std::vector<ClassFirst> classes;
    {
        HashMap<const Term *, size_t> class_of;
        size_t k = 0;
        for (const auto &e : arrays_) {
            const Term *a = e.first, *r = rep(a);
            auto [it, fresh] = class_of.insert({r, classes.size()});
            if (fresh) classes.push_back({r, partition_of(r), k, none, none, none});
            ClassFirst &c = classes[it->second];
            if (k != c.first && c.second == none) c.second = k;
            if (!derived_writes_.contains(a)) {
                if (c.plain == none) {
                    c.plain = k;
                } else if (c.plain2 == none) {
                    c.plain2 = k;
                }
            }
            ++k;
        }
    }
    pairs.clear();
    for (size_t x = 0; x < classes.size(); ++x) {
        const ClassFirst &cx = classes[x];
        if (egraph_->are_disequal(cx.rep, cx.rep)) {
            if (cx.second != none) pairs.push_back({cx.first, cx.second, cx.rep, cx.rep, true, true, false});
        } else if (cx.plain2 != none) {
            pairs.push_back({cx.plain, cx.plain2, cx.rep, cx.rep, false, true, false});
        }
        for (size_t y = x + 1; y < classes.size(); ++y) {
            const ClassFirst &cy = classes[y];
            if (cx.rep->get_type() != cy.rep->get_type()) continue;
            size_t k, l;
            const bool disequal = egraph_->are_disequal(cx.rep, cy.rep);
            if (disequal) {
                k = cx.first, l = cy.first;
            } else if (cx.plain != none && cy.plain != none) {
                k = std::min(cx.plain, cy.plain), l = std::max(cx.plain, cy.plain);
            } else {
                continue;
            }
            const bool x_first = (k == cx.first || k == cx.plain);
            pairs.push_back({k, l, x_first ? cx.rep : cy.rep, x_first ? cy.rep : cx.rep, disequal,
                             cx.partition == cy.partition, false});
        }
    }
    // made in order unless a class's first plain array comes after another
    // class's first array
    auto by_position = [](const ExtClassPair &p, const ExtClassPair &q) { return p.k != q.k ? p.k < q.k : p.l < q.l; };
    if (!std::is_sorted(pairs.begin(), pairs.end(), by_position)) std::sort(pairs.begin(), pairs.end(), by_position);
}

bool Solver::collect_disequalities(std::vector<ExtCandidate> &out, std::vector<ExtClassPair> &pairs,
                                   const TermPairSet &done, int pass)
{
    const uint64_t limit = config_->lazy_lemmas && config_->max_ext_lemmas != 0 ? uint64_t(config_->max_ext_lemmas) : 0;
    constexpr size_t none = SIZE_MAX;
    bool added_any = false;
    uint64_t counted = 0;
    auto add = [&](const Term *first, const Term *second) -> ExtCandidate & {
        ext_lemma_pairs_.insert({first, second});
        out.push_back({first, second, {}, {}});
        added_any = true;
        return out.back();
    };
    // the partitions that hold a constant array (taken on the second pass)
    TermSet fixed;
    if (pass == 1 && model_computer_)
        for (const auto &e : const_arrays_) fixed.insert(partition_of(e.first));
    size_t row = none;
    for (ExtClassPair &p : pairs) {
        if (p.k != row) {
            row = p.k;
            check_termination();
        }
        {
            const Term *r1 = p.r1, *r2 = p.r2;
            // arrays of different sorts are never equal: no lemma relates
            // them (its reads would be equated across element sorts)
            if (r1->get_type() != r2->get_type()) continue;
            auto [first, second] = ordered(r1, r2);
            if (!p.same_partition) {
                if (pass == 0) continue;
                const Type *index = nullptr;
                tm_->is_array_type(first->get_type(), &index);
                Number card;
                bool finite = index && tm_->get_type_cardinality(index, &card);
                if (!finite && (!model_computer_ || model_sets_apart(first, second, fixed))) continue;
            }
            // A write that a constant-array lemma built stands in no user
            // atom but that lemma's equality (when that is false the pair is
            // disequal and taken below): it needs no lemma to tell its value
            // apart, and taking it would give every pair it forms a fresh
            // index, whose reads meet every write again. The pair of
            // classes is still open for their other members: the lemma is
            // made over the classes, and a class that holds such a write
            // holds the array it was built for, which a function may take
            // as argument. Passed over after the pair was marked done, the
            // classes lost their lemma whenever the built write came first
            // in the walk; the model then gave the two arrays one value and
            // the function two (g(a) /= g(store(a, 2, z)) beside a constant
            // array equal to a write over a: "Invalid model"). The pairs
            // above start at arrays no such lemma built unless the classes
            // are disequal.
            // a pair decided on the first pass is done on the second (no
            // pair of classes comes twice in a pass)
            if (p.visited || done.contains({first, second})) continue;
            p.visited = true;
            if (config_->enable_witness && has_witness(r1, r2)) continue;
            // asked again of a disequal pair for the reasons below
            if (p.disequal && egraph_->are_disequal(r1, r2)) {
                ExtCandidate &c = add(first, second);
                ++counted;
                if (config_->enable_ext_polarity) {
                    log(data_log_level()) << "collect_disequalities" << endl;
                    egraph_->get_disequality_reasons(r1, r2, c.diseq_atoms);
                }
                chains_below(r1, r2, c.below);
                continue;
            }
            if (r1 == r2) continue;
            bool take;
            const bool ext_arg = config_->enable_ext_arg, foreign = config_->enable_foreign;
            if (!ext_arg && !foreign) {
                // Without a condition on the arguments, every pair of classes
                // that some application has among its arguments (a function,
                // or a read indexed by arrays), whatever the positions and the
                // other arguments. Two classes that no disequality separates
                // and no application holds may take one value: nothing in the
                // formula can tell them apart, and the model gives classes
                // that no write links different values where it can. Taking
                // every pair instead gave each a fresh index whose reads went
                // down every store chain: lemmas grew with the square of the
                // classes, and with arrays of arrays the fresh reads were
                // arrays that paired up in turn (hundreds of lemmas and a
                // minute where z3 needs a tenth of a second; gigabytes and no
                // end on arrays of arrays).
                take = class_uf_args_.contains(r1) && class_uf_args_.contains(r2);
            } else if (!foreign) {
                take = ext_arg_holds(r1, r2);
            } else {
                ++stats[FOREIGN_EXECS];
                bool both = class_uf_args_.contains(r1) && class_uf_args_.contains(r2);
                if (!both) {
                    ++stats[FOREIGN_IMPACT];
                    take = false;
                } else {
                    take = !ext_arg || ext_arg_holds(r1, r2);
                }
            }
            if (!take) continue;
            add(first, second);
            if (limit && ++counted >= limit) return true;
        }
    }
    return added_any;
}

// Two store chains told apart, a = W(x) and b = V(y) with the writes W and
// V at one set of index terms, are equal when x = y and the two agree at
// those indices. The search that refutes a /= b with a single fresh index
// k has to follow a[k] and b[k] down both chains and split on k against
// every index written on the way, and each written element is a read of the
// array below it, which takes the same splits again: two chains of ten
// swaps of index pairs, the stores of each swap in the other order, took
// 11-15k conflicts. An extensionality lemma for x and y gives the search
// the equality x = y to split on, and the lemmas of the pairs further down
// cut the chains into steps of a few writes each, refuted one at a time
// (about 1.3k conflicts there).
//
// The two chains are walked down together. From x and y, the next pair is
// the one under the smallest set of index terms written on both sides,
// looked for within a window of writes on each side, and of the pairs under
// that set the one furthest down. A write at an index written above on both
// sides (since a and b) adds nothing to the set: the two arrays agree there
// by the writes above whatever lies below. So a store that the simplifier
// folded into a later one at its index, on one chain only, is passed over.
// A step over one write on each side at the same index of the same element
// is left out: x = y gives the pair above by congruence alone, and a lemma
// for every step of two copies of one long chain would give each step a
// fresh index to read down the whole chain.
void Solver::pairs_below(const Term *x, const Term *y, std::vector<TermPair> &out) const
{
    constexpr size_t window = 8, max_pairs = 32, max_steps = 1024;
    auto insert = [&](std::vector<const Term *> &set, const Term *i) {
        auto at = std::lower_bound(set.begin(), set.end(), i, by_term_id);
        if (at == set.end() || *at != i) set.insert(at, i);
    };
    // the indices written above on both sides
    std::vector<const Term *> above;
    std::vector<std::vector<const Term *>> sets_x, sets_y;
    std::vector<const Term *> below_x, below_y;
    // the index sets (less those above) of the first 0..window writes from
    // t, and the arrays under them
    auto prefixes = [&](const Term *t, std::vector<std::vector<const Term *>> &sets, std::vector<const Term *> &below) {
        sets.assign(1, {});
        below.assign(1, t);
        for (size_t d = 0; d < window && tm_->is_array_write(t->get_symbol()); ++d) {
            std::vector<const Term *> cur = sets.back();
            const Term *i = t->get_arg(1);
            if (!std::binary_search(above.begin(), above.end(), i, by_term_id)) insert(cur, i);
            t = t->get_arg(0);
            sets.push_back(std::move(cur));
            below.push_back(t);
        }
    };
    size_t made = 0;
    for (size_t step = 0; step < max_steps && made < max_pairs && x != y; ++step) {
        prefixes(x, sets_x, below_x);
        prefixes(y, sets_y, below_y);
        size_t best_size = SIZE_MAX, bi = 0, bj = 0;
        for (size_t i = 0; i < sets_x.size(); ++i)
            for (size_t j = 0; j < sets_y.size(); ++j) {
                if (i + j == 0 || sets_x[i] != sets_y[j]) continue;
                const size_t size = sets_x[i].size();
                if (size < best_size || (size == best_size && sets_x[i] == sets_x[bi] && i + j > bi + bj)) {
                    best_size = size;
                    bi = i;
                    bj = j;
                }
            }
        if (best_size == SIZE_MAX) return;
        const bool congruent_step =
            bi == 1 && bj == 1 && x->get_arg(1) == y->get_arg(1) && x->get_arg(2) == y->get_arg(2);
        for (const Term *i : sets_x[bi]) insert(above, i);
        x = below_x[bi];
        y = below_y[bj];
        if (x == y) return;
        if (!congruent_step) {
            out.push_back(ordered(x, y));
            ++made;
        }
    }
}

// The pairs below two disequal classes, from the stores among their first
// members (a class of many arrays is not searched pair by pair).
void Solver::chains_below(const Term *r1, const Term *r2, std::vector<TermPair> &out)
{
    constexpr size_t members_looked_at = 4;
    std::vector<const Term *> m1, m2, w1, w2;
    class_members(r1, m1);
    class_members(r2, m2);
    auto writes = [this](const std::vector<const Term *> &m, std::vector<const Term *> &w) {
        for (const Term *t : m)
            if (tm_->is_array_write(t->get_symbol()) && w.size() < members_looked_at) w.push_back(t);
    };
    writes(m1, w1);
    writes(m2, w2);
    for (const Term *x : w1)
        for (const Term *y : w2) pairs_below(x, y, out);
    std::sort(out.begin(), out.end(), [](const TermPair &p, const TermPair &q) {
        return p.first->get_id() != q.first->get_id() ? p.first->get_id() < q.first->get_id()
                                                      : p.second->get_id() < q.second->get_id();
    });
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

bool Solver::has_witness(const Term *r1, const Term *r2)
{
    ++stats[WIT_EXECS];
    std::vector<const Term *> reads1, reads2, members;
    auto collect = [&](const Term *r, std::vector<const Term *> &reads) {
        class_members(r, members);
        for (const Term *m : members) {
            auto it = reads_map_.find(m);
            if (it == reads_map_.end()) continue;
            for (const auto &e : it->second) reads.push_back(e.first);
        }
    };
    collect(r1, reads1);
    collect(r2, reads2);
    bool found = false;
    if (!reads1.empty() && !reads2.empty()) {
        for (const Term *x : reads1) {
            check_termination();
            for (const Term *y : reads2)
                if (rep(x->get_arg(1)) == rep(y->get_arg(1)) && egraph_->are_disequal(x, y)) found = true;
        }
    }
    if (Logger &lg = log(atom_log_level()); lg.is_visible()) lg << "unmergeable indicies: " << (found ? 1 : 0) << endl;
    if (found) ++stats[WIT_IMPACT];
    return found;
}

bool Solver::ext_arg_holds(const Term *r1, const Term *r2)
{
    ++stats[EXT_ARG_EXECS];
    auto i1 = class_uf_args_.find(r1), i2 = class_uf_args_.find(r2);
    if (i1 != class_uf_args_.end() && i2 != class_uf_args_.end()) {
        for (const auto &a : i1->second) {
            for (const auto &b : i2->second) {
                if (a.second != b.second) continue;
                const Term *f1 = a.first, *f2 = b.first;
                const Term *rf1 = egraph_->find_representative(f1), *rf2 = egraph_->find_representative(f2);
                // Applications of one function whose values differ need the
                // lemma most: if the two arrays took one value, the function
                // would map it to two (g(a) /= g(store(a, 0, 0)) with
                // a[0] = 0 was answered sat).
                if (!rf1 || !rf2 || (rf1 != rf2 && f1->get_symbol() != f2->get_symbol())) continue;
                // The other arguments must agree: lie in one partition, or
                // both in the two classes compared, which one array would
                // make equal as well (g(a, a) against g(b, b), g(a, b)
                // against g(b, a): a and b equal at every index of a
                // one-bit index sort, the functions apart, were answered
                // sat).
                auto in_pair = [&](const Term *x) {
                    const Term *r = rep(x);
                    return r == r1 || r == r2;
                };
                bool same = true;
                uint64_t n = std::min(f1->get_arity(), f2->get_arity());
                for (uint64_t i = 0; i < n && same; ++i) {
                    if (i == a.second) continue;
                    const Term *x1 = f1->get_arg(i), *x2 = f2->get_arg(i);
                    same = partition_of(x1) == partition_of(x2) || (in_pair(x1) && in_pair(x2));
                }
                if (same) return true;
            }
        }
    }
    ++stats[EXT_ARG_IMPACT];
    return false;
}

} // namespace drev::arr
