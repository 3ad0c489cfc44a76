// Model values of array terms.
#include "smt/arr/array_model.h"

#include <algorithm>
#include <functional>

#include "smt/arr/const_chain.h"
#include "smt/euf/egraph.h"
#include "smt/theory/model_computer.h"

namespace drev::arr {

ArrayModel::ArrayModel(TermManager *tm, ModelComputer *mc, euf::Solver *egraph) : tm_(tm), mc_(mc), egraph_(egraph)
{
}

void ArrayModel::record_read(const Term *read, const Term *array) { reads_by_array_[array].push_back(read); }

const Term *ArrayModel::base_of(const std::vector<const Term *> &members) const
{
    for (const Term *m : members) {
        const Symbol *s = m->get_symbol();
        if (tm_->is_array_const(s)) return m;
        if (tm_->is_array_write(s)) {
            const Term *a = m;
            while (tm_->is_array_write(a->get_symbol())) a = a->get_arg(0);
            if (tm_->is_array_const(a->get_symbol())) return a;
        }
    }
    return nullptr;
}

void ArrayModel::add_class(const std::vector<const Term *> &members)
{
    uint64_t c = classes_.size();
    classes_.push_back(members);
    for (const Term *m : members) class_index_[m] = c;
    bases_.push_back(base_of(members));
}

void ArrayModel::finalize()
{
    // a model is finalized once: the reads recorded after it would not be
    // in the classes
    if (finalized_) return;
    finalized_ = true;
    folded_.clear();
    class_index_.clear();
    classes_.clear();
    std::vector<const Term *> reps, members;
    egraph_->get_classes(reps);
    for (const Term *r : reps) {
        if (!tm_->is_array_type(r->get_type())) continue;
        egraph_->get_class_members(r, members);
        add_class(members);
    }
    for (const auto &e : reads_by_array_)
        if (class_index_.find(e.first) == class_index_.end()) add_class({e.first});
    // The values are fixed now, while the model they are read from is the
    // current one: the model computer gives the classes of uninterpreted
    // sorts their abstract values on first request, and the manager must
    // know all of them before anyone asks it for the value of a term.
    if (mc_) close_over_writes();
}

bool ArrayModel::add_entry(Entries &entries, const Term *index, const Term *element)
{
    for (const auto &e : entries)
        if (e.first == index) return false;
    entries.push_back({index, element});
    return true;
}

// The model computer answers a term no theory values (an index sum that only
// arrays see, say) with its class representative; such a value is rebuilt
// from its arguments' values, so that the index is a numeral and two indices
// with one value make one entry. A sum or product asked for is folded from
// its own arguments first: its answer may be another sum of its class that
// leads back to it (2*x3 + x5 answered by itself, 2*x3 by that sum with
// x5 = 0), and folded through the answer the index stayed a term; the
// array's entry was then at no numeral and the model broke the read.
const Term *ArrayModel::scalar_value(const Term *t)
{
    // The terms being folded: a value that leads back to one of them (x
    // valued x + 1 through its class, say) is left unfolded there; followed,
    // it recursed without end.
    std::vector<const Term *> open;
    // Each term is folded once: indices built by address arithmetic share
    // their subterms, and folded again at every path through the sharing
    // the fold took time exponential in the nesting (a model of 18 reads of
    // a memory took minutes where the check took 0.05 s). A fold that met a
    // term being folded (and left it unfolded there) depends on where it
    // started, so only the others are kept.
    bool met_open = false;
    auto foldable = [&](const Term *u) {
        const SymbolTag tag = tm_->symbol_tag(u->get_symbol());
        return u->get_arity() > 0 && (tag == SymbolTag::PLUS || tag == SymbolTag::TIMES || tag == SymbolTag::FLOOR ||
                                      (tag >= SymbolTag::BV_CONCAT && tag <= SymbolTag::BV_SEXT));
    };
    std::function<const Term *(const Term *)> fold;
    // u's operator over the folded values of its arguments; null when one
    // has no value, u itself when u is being folded already
    auto rebuild = [&](const Term *u) -> const Term * {
        if (std::find(open.begin(), open.end(), u) != open.end()) {
            met_open = true;
            return u;
        }
        open.push_back(u);
        TermManager::TermVector args;
        for (uint64_t i = 0; i < u->get_arity(); ++i) {
            const Term *a = fold(u->get_arg(i));
            if (!a) {
                open.pop_back();
                return nullptr;
            }
            args.push_back(a);
        }
        open.pop_back();
        const bool was = tm_->get_simplification_enabled();
        tm_->set_simplification_enabled(true);
        const Term *folded = tm_->make_term(u->get_symbol(), args);
        tm_->set_simplification_enabled(was);
        return folded;
    };
    auto fold_once = [&](const Term *u) -> const Term * {
        if (foldable(u))
            if (const Term *own = rebuild(u); own && own->get_arity() == 0) return own;
        const Term *v = mc_->get_value(u);
        if (!v || v->get_arity() == 0 || !foldable(v)) return v;
        if (std::find(open.begin(), open.end(), u) != open.end()) {
            met_open = true;
            return v;
        }
        const Term *through = rebuild(v);
        return through ? through : v;
    };
    fold = [&](const Term *u) -> const Term * {
        if (u->get_arity() == 0 && tm_->is_interpreted(u->get_symbol())) return u;
        if (auto known = folded_.find(u); known != folded_.end()) return known->second;
        const bool outer = met_open;
        met_open = false;
        const Term *r = fold_once(u);
        if (!met_open) folded_[u] = r;
        met_open = met_open || outer;
        return r;
    };
    return fold(t);
}

// An index or element that is itself an array is valued from its own class,
// closed at a lower nesting depth; an array indexed by arrays thus gets its
// entries at the index arrays' values (taken as scalars, they had none, and
// two reads of A at index arrays apart both came out as A's default).
const Term *ArrayModel::any_value(const Term *t)
{
    return tm_->is_array_type(t->get_type()) ? value(t) : scalar_value(t);
}

uint64_t ArrayModel::find(uint64_t c)
{
    while (parent_[c] != c) c = parent_[c] = parent_[parent_[c]];
    return c;
}

// The reads of a class fix its elements at their index values. A class that
// holds a write store(a, j, v) agrees with a's class at every index other
// than j's value, and both extend to the same array elsewhere: the elements
// known on one side are copied to the other until nothing changes, and the
// two classes share one base. Without this, an array would be valued from its
// own reads only and could contradict the write it equals (a read of a at i
// says nothing about store(a, j, v) unless some lemma put a read there).
//
// An element that is itself an array is valued from its own class, so the
// classes are closed one nesting depth at a time, innermost first: closed in
// one pass, an outer array could take an inner element's value before that
// element's class had its entries (an array of arrays apart from a write of
// it came out equal to the write).
void ArrayModel::close_over_writes()
{
    closed_ = true;
    const uint64_t n = classes_.size();
    entries_.assign(n, {});
    parent_.resize(n);
    for (uint64_t c = 0; c < n; ++c) parent_[c] = c;
    std::vector<int> depth(n);
    int deepest = 0;
    for (uint64_t c = 0; c < n; ++c) deepest = std::max(deepest, depth[c] = nesting(classes_[c][0]->get_type()));
    for (int d = 1; d <= deepest; ++d) {
        std::vector<uint64_t> level;
        for (uint64_t c = 0; c < n; ++c)
            if (depth[c] == d) level.push_back(c);
        close_level(level);
    }
}

int ArrayModel::nesting(const Type *sort) const
{
    const Type *index = nullptr, *element = nullptr;
    if (!tm_->is_array_type(sort, &index, &element)) return 0;
    auto it = nesting_.find(sort);
    if (it != nesting_.end()) return it->second;
    const int n = 1 + std::max(nesting(index), nesting(element));
    nesting_[sort] = n;
    return n;
}

void ArrayModel::close_level(const std::vector<uint64_t> &level)
{
    for (uint64_t c : level) {
        for (const Term *m : classes_[c]) {
            auto it = reads_by_array_.find(m);
            if (it == reads_by_array_.end()) continue;
            for (const Term *r : it->second) {
                const Term *iv = any_value(r->get_arg(1));
                const Term *ev = any_value(r);
                if (iv && ev) add_entry(entries_[c], iv, ev);
            }
        }
    }
    std::vector<Edge> edges;
    for (uint64_t c : level) {
        for (const Term *m : classes_[c]) {
            if (!tm_->is_array_write(m->get_symbol())) continue;
            auto a = class_index_.find(m->get_arg(0));
            const Term *iv = any_value(m->get_arg(1));
            const Term *v = m->get_arg(2);
            const Term *ev = any_value(v);
            if (a == class_index_.end() || !iv || !ev) continue;
            edges.push_back({c, a->second, iv, ev});
            parent_[find(c)] = find(a->second);
        }
    }
    spell_out_mixed_constants(level);
    propagate(edges);
    // one base per connected component: a constant array found in it, else
    // the default value of the type
    for (uint64_t c : level)
        if (bases_[c] && !bases_[find(c)]) bases_[find(c)] = bases_[c];
    // a constant array over a term (K(i)) is valued over the term's value:
    // left as it stands, the printed model read the term afresh (K(0) where
    // the search had K(3))
    for (uint64_t c : level) {
        const Term *b = bases_[c];
        if (!b || !tm_->is_array_const(b->get_symbol())) continue;
        const Term *e = b->get_arg(0);
        const Term *ev = any_value(e);
        if (ev && ev != e) bases_[c] = tm_->make_array_const(b->get_type(), ev);
    }
    separate_disequal_classes(level, edges);
}

// A component takes one base, but over a small index sort its writes may
// cover every index, and then it may hold constant arrays of two values
// (store(K(0), 1, 1) = store(K(1), 0, 0) over one-bit indices). There the
// component's base is one constant only: the class of the other constant
// and the writes over it took that base at the indices their entries miss
// (K(0) valued K(1)). So in such a component each constant's class gets its
// element at every index value, and the entries reach the other classes
// across the writes.
void ArrayModel::spell_out_mixed_constants(const std::vector<uint64_t> &level)
{
    HashMap<uint64_t, const Term *> element_of;
    std::vector<uint64_t> mixed;
    std::vector<std::pair<uint64_t, const Term *>> constants;
    for (uint64_t c : level)
        for (const Term *m : classes_[c]) {
            if (!tm_->is_array_const(m->get_symbol())) continue;
            const Term *ev = any_value(m->get_arg(0));
            if (!ev) continue;
            constants.push_back({c, ev});
            auto [it, fresh] = element_of.emplace(find(c), ev);
            if (!fresh && it->second != ev) mixed.push_back(find(c));
        }
    if (mixed.empty()) return;
    std::vector<const Term *> indices;
    for (const auto &[c, ev] : constants) {
        if (std::find(mixed.begin(), mixed.end(), find(c)) == mixed.end()) continue;
        const Type *index = nullptr;
        tm_->is_array_type(classes_[c][0]->get_type(), &index);
        if (!index || !list_index_values(*tm_, index, 256, indices)) continue;
        for (const Term *i : indices) add_entry(entries_[c], i, ev);
    }
}

// Arrays in different write-connected components are tied by no read and no
// write, so nothing makes their values differ where a disequality needs it
// (the solver leaves a disequality between such arrays to the model). When
// two such classes get the same value, one of them gets an element off its
// base at an index value no entry uses: no read sees that index, the change
// reaches every class connected by writes, and arrays that are equal are in
// one class already, so no equality is broken. A component that holds a
// constant array is left as it is: the entry would reach the constant
// array's class and give it an element off its constant (K(0) apart from
// a class of value K(0) came out as a write over K(0)); the other class of
// the pair changes instead.
void ArrayModel::separate_disequal_classes(const std::vector<uint64_t> &level, const std::vector<Edge> &edges)
{
    std::vector<char> fixed(classes_.size(), 0);
    for (uint64_t c : level)
        for (const Term *m : classes_[c])
            if (tm_->is_array_const(m->get_symbol())) fixed[find(c)] = 1;
    for (bool changed = true; changed;) {
        changed = false;
        HashMap<const Term *, uint64_t> seen;
        for (uint64_t c : level) {
            if (changed) break;
            const Term *v = value(classes_[c][0]);
            if (!v) continue;
            auto other = seen.find(v);
            if (other == seen.end()) {
                seen[v] = c;
                continue;
            }
            if (find(other->second) == find(c)) continue;
            const uint64_t moved = !fixed[find(c)] ? c : !fixed[find(other->second)] ? other->second : c;
            if (fixed[find(moved)]) continue;
            const Term *index = unused_index(v->get_type());
            const Term *base = bases_[find(moved)] ? bases_[find(moved)] : mc_->default_array_value(v->get_type());
            const Term *element =
                base && tm_->is_array_const(base->get_symbol()) ? other_than(base->get_arg(0)) : nullptr;
            if (!index || !element) continue;
            add_entry(entries_[moved], index, element);
            propagate(edges);
            changed = true;
        }
    }
}

// A value of the index sort that no entry uses (numeric and bit-vector
// indices only).
const Term *ArrayModel::unused_index(const Type *array_sort)
{
    const Type *index = nullptr, *element = nullptr;
    tm_->is_array_type(array_sort, &index, &element);
    auto used = [&](const Term *v) {
        for (const Entries &es : entries_)
            for (const auto &e : es)
                if (e.first == v) return true;
        return false;
    };
    uint64_t width = 0;
    for (long k = 0; k < 1000000; ++k) {
        const Term *v = nullptr;
        if (index == tm_->get_int_type() || index == tm_->get_real_type()) {
            v = tm_->make_number(Number(k));
        } else if (tm_->is_bv_type(index, &width)) {
            if (width < 63 && uint64_t(k) >= (uint64_t(1) << width)) return nullptr;
            v = tm_->make_bv_number(Number(k), width);
        } else {
            return nullptr;
        }
        if (!used(v)) return v;
    }
    return nullptr;
}

bool sets_apart_by_element(TermManager &tm, const Type *element)
{
    if (element == tm.get_int_type() || tm.is_bv_type(element)) return true;
    const Type *index = nullptr, *inner = nullptr;
    return tm.is_array_type(element, &index, &inner) && index == tm.get_int_type() && sets_apart_by_element(tm, inner);
}

// An element value different from the given one: numeric and bit-vector
// elements, and arrays over integer indices of integer or bit-vector
// elements (or of such arrays), which differ from the constant array over
// another element at every index but finitely many (null for other
// elements).
const Term *ArrayModel::other_than(const Term *element)
{
    if (tm_->is_array_type(element->get_type())) {
        if (!sets_apart_by_element(*tm_, element->get_type())) return nullptr;
        const Term *a = element;
        while (tm_->is_array_write(a->get_symbol())) a = a->get_arg(0);
        if (!tm_->is_array_const(a->get_symbol())) return nullptr;
        const Term *other = other_than(a->get_arg(0));
        return other ? tm_->make_array_const(element->get_type(), other) : nullptr;
    }
    Number n;
    uint64_t width = 0;
    if (!tm_->get_number(element->get_symbol(), &n)) return nullptr;
    if (tm_->is_bv_type(element->get_type(), &width)) return tm_->make_bv_number(Number(n.is_zero() ? 1L : 0L), width);
    return tm_->make_number(n + Number(1L));
}

void ArrayModel::propagate(const std::vector<Edge> &edges)
{
    for (bool changed = true; changed;) {
        changed = false;
        for (const Edge &e : edges) {
            changed |= add_entry(entries_[e.write], e.index, e.element);
            for (int side = 0; side < 2; ++side) {
                const uint64_t from = side ? e.write : e.array, to = side ? e.array : e.write;
                for (std::size_t k = 0; k < entries_[from].size(); ++k) {
                    const auto entry = entries_[from][k];
                    if (entry.first != e.index) changed |= add_entry(entries_[to], entry.first, entry.second);
                }
            }
        }
    }
}

const Term *ArrayModel::value(const Term *t)
{
    if (!mc_ || !tm_->is_array_type(t->get_type())) return nullptr;
    auto ci = class_index_.find(t);
    if (ci == class_index_.end()) return nullptr;
    if (!closed_) close_over_writes();
    const uint64_t c = ci->second;
    const Term *base = bases_[find(c)];
    if (!base) base = mc_->default_array_value(t->get_type());
    if (!base) return nullptr;
    const Term *default_element = tm_->is_array_const(base->get_symbol()) ? base->get_arg(0) : nullptr;
    Entries pairs;
    for (const auto &e : entries_[c])
        if (e.second != default_element) pairs.push_back(e);
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto &x, const auto &y) {
        return x.first->get_symbol()->get_id() < y.first->get_symbol()->get_id();
    });
    const Term *result = base;
    for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) result = tm_->make_array_write(result, it->first, it->second);
    return result;
}

} // namespace drev::arr
