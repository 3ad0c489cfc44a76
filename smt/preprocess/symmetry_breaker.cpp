#include "smt/preprocess/symmetry_breaker.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>

#include "smt/terms/term_manager.h"

namespace drev {

namespace {

struct KeyHash {
    size_t operator()(const std::vector<uint64_t> &k) const
    {
        uint64_t h = 0x9e3779b97f4a7c15ull ^ k.size();
        for (uint64_t x : k) {
            h ^= x + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
            h *= 0xff51afd7ed558ccdull;
        }
        return size_t(h ^ (h >> 29));
    }
};

// The subterms of one formula below its top-level conjunction, in post-order,
// with their canonical numbers, and the checks and clauses built on them.
class Analysis {
public:
    using Limits = SymmetryBreaker::Limits;
    using Stats = SymmetryBreaker::Stats;

    Analysis(TermManager &tm, const Limits &limits, Stats &stats) : tm_(tm), limits_(limits), stats_(stats) {}

    // Reads the formula; false when there is nothing to look for or it is
    // too large. With `breakable`, there is nothing to look for unless two
    // constants or more occur in clauses that say a term equals one of them.
    bool load(const Term *f, bool breakable);
    // The sets of interchangeable constants, as node indices in term-id
    // order; with `breakable`, only among the groups that hold two or more
    // constants of some clause that says a term equals one of them (no
    // clause can be made for the others).
    std::vector<std::vector<uint32_t>> classes(bool breakable);
    // The symmetry-breaking clauses of the sets, appended to `out`.
    void break_classes(const std::vector<std::vector<uint32_t>> &sets, std::vector<const Term *> &out);

    const Term *node(uint32_t i) const { return nodes_[i]; }

private:
    // INTERIOR: a conjunction (disjunction) all of whose parents are
    // conjunctions (disjunctions), hence opened into them; it has no number
    // of its own. The parser builds a long disjunction as a chain of binary
    // ones: numbering each link would cost the square of its length.
    enum : uint8_t { CONJUNCT = 1, CANDIDATE = 2, INTERIOR = 4 };

    int64_t index_of(const Term *t) const
    {
        uint64_t id = t->get_id();
        return id < index_.size() ? index_[id] : -1;
    }
    bool spend(uint64_t units)
    {
        work_ += units;
        if (work_ <= budget_) return true;
        stats_.gave_up = true;
        return false;
    }
    bool commutative(const Symbol *s) const;
    bool flattened(const Symbol *s) const { return s == tm_.get_and_symbol() || s == tm_.get_or_symbol(); }
    // The canonical number of a term of head `s` whose arguments have the
    // canonical numbers `kids`.
    uint32_t canonical(const Symbol *s, const std::vector<uint32_t> &kids);
    // The canonical number of node u from the numbers of its arguments (the
    // images of the current check for the nodes stamped in it, when
    // `images`), a flattened connective's operands gathered through its
    // interior links.
    uint32_t number(uint32_t u, bool images);
    uint32_t value_of(uint32_t k, bool images) const
    {
        return images && stamp_[k] == epoch_ ? image_[k] : base_[k];
    }
    // Whether renaming the constants at the nodes `from` to those at the
    // nodes `to` (a permutation of a set of constants) maps the set of
    // top-level conjuncts onto itself, up to canonical numbers.
    bool is_symmetry(const std::vector<uint32_t> &from, const std::vector<uint32_t> &to);
    // The term that a top-level clause of equalities with members of the set
    // says equals one of them, or null; the members of the clause are added
    // to `members` when given.
    const Term *member_term(const Term *conjunct, const std::vector<bool> &in_set,
                            std::vector<uint32_t> *members = nullptr);
    // The members of the set that occur in node t (by position in the set).
    void members_in(uint32_t t, const std::vector<int32_t> &position, std::vector<uint32_t> &out);

    TermManager &tm_;
    const Limits &limits_;
    Stats &stats_;
    uint64_t work_ = 0, budget_ = 0;

    std::vector<const Term *> nodes_;
    std::vector<int32_t> index_; // by term id
    std::vector<uint8_t> flags_;
    std::vector<uint32_t> conjuncts_;
    std::vector<uint32_t> parent_begin_, parents_;
    std::vector<uint32_t> base_; // canonical number of each node
    std::vector<bool> target_;   // a constant of a clause saying a term equals one

    std::unordered_map<std::vector<uint64_t>, uint32_t, KeyHash> table_;
    std::vector<const std::vector<uint64_t> *> keys_; // by canonical number
    std::vector<uint64_t> key_;

    // scratch of the checks
    std::vector<uint32_t> stamp_, image_, gathered_;
    uint32_t epoch_ = 0, gather_epoch_ = 0;
    std::vector<uint32_t> gather_stack_;
    std::vector<uint32_t> affected_, old_numbers_, new_numbers_, kids_;
};

bool Analysis::commutative(const Symbol *s) const
{
    switch (tm_.symbol_tag(s)) {
    case SymbolTag::AND:
    case SymbolTag::OR:
    case SymbolTag::IFF:
    case SymbolTag::EQ:
    case SymbolTag::PLUS:
    case SymbolTag::TIMES:
    case SymbolTag::BV_AND:
    case SymbolTag::BV_OR:
    case SymbolTag::BV_XOR:
    case SymbolTag::BV_ADD:
    case SymbolTag::BV_MUL:
    case SymbolTag::BV_COMP:
        return s->get_arity() == 2 || flattened(s);
    default:
        return false;
    }
}

// Conjunctions and disjunctions are numbered by the set of their operands
// (nested ones of the same connective opened), other commutative operators
// by their sorted arguments. Equal numbers mean terms equal up to those
// laws, hence equivalent.
uint32_t Analysis::canonical(const Symbol *s, const std::vector<uint32_t> &kids)
{
    key_.clear();
    key_.push_back(s->get_id());
    if (flattened(s)) {
        for (uint32_t k : kids) {
            const std::vector<uint64_t> &sub = *keys_[k];
            if (sub[0] == s->get_id() && sub.size() > 1)
                key_.insert(key_.end(), sub.begin() + 1, sub.end());
            else
                key_.push_back(k);
        }
        std::sort(key_.begin() + 1, key_.end());
        key_.erase(std::unique(key_.begin() + 1, key_.end()), key_.end());
    } else {
        key_.insert(key_.end(), kids.begin(), kids.end());
        if (commutative(s)) std::sort(key_.begin() + 1, key_.end());
    }
    // looked up first: most keys of a check are there already, and an
    // insertion copies the key
    auto found = table_.find(key_);
    if (found != table_.end()) return found->second;
    auto it = table_.emplace(key_, uint32_t(keys_.size())).first;
    keys_.push_back(&it->first);
    return it->second;
}

uint32_t Analysis::number(uint32_t u, bool images)
{
    const Term *t = nodes_[u];
    kids_.clear();
    if (!flattened(t->get_symbol())) {
        for (uint64_t i = 0; i < t->get_arity(); ++i) kids_.push_back(value_of(uint32_t(index_[t->get_arg(i)->get_id()]), images));
        spend(1 + t->get_arity());
        return canonical(t->get_symbol(), kids_);
    }
    ++gather_epoch_;
    gather_stack_.assign(1, u);
    uint64_t visited = 0;
    while (!gather_stack_.empty()) {
        const Term *v = nodes_[gather_stack_.back()];
        gather_stack_.pop_back();
        for (uint64_t i = 0; i < v->get_arity(); ++i) {
            uint32_t k = uint32_t(index_[v->get_arg(i)->get_id()]);
            ++visited;
            if (!(flags_[k] & INTERIOR)) {
                kids_.push_back(value_of(k, images));
            } else if (gathered_[k] != gather_epoch_) {
                gathered_[k] = gather_epoch_;
                gather_stack_.push_back(k);
            }
        }
    }
    spend(1 + visited);
    return canonical(t->get_symbol(), kids_);
}

bool Analysis::load(const Term *f, bool breakable)
{
    // at least two constants of uninterpreted sorts must be declared
    int constants = 0;
    for (const auto &entry : *tm_.get_signature()) {
        const Symbol *s = entry.second;
        if (s->get_arity() == 0 && tm_.is_variable(s) && !tm_.is_builtin_sort(s->get_result_type()) &&
            ++constants >= 2)
            break;
    }
    if (constants < 2) return false;
    const uint64_t id_limit = tm_.get_term_table()->next_id();
    if (id_limit > 16 * limits_.max_terms) return false;
    index_.assign(id_limit, -1);

    // the top-level conjuncts: the operands of the conjunctions at the top
    std::vector<const Term *> stack{f}, spine, tops;
    std::vector<bool> on_spine(id_limit, false), is_top(id_limit, false);
    while (!stack.empty()) {
        const Term *t = stack.back();
        stack.pop_back();
        if (t->get_symbol() == tm_.get_and_symbol()) {
            if (on_spine[t->get_id()]) continue;
            on_spine[t->get_id()] = true;
            for (uint64_t i = t->get_arity(); i-- > 0;) stack.push_back(t->get_arg(i));
            continue;
        }
        if (is_top[t->get_id()]) continue;
        is_top[t->get_id()] = true;
        tops.push_back(t);
    }

    // every distinct subterm of the conjuncts once, arguments first
    for (const Term *top : tops) {
        stack.assign(1, top);
        while (!stack.empty()) {
            const Term *t = stack.back();
            if (index_[t->get_id()] >= 0) {
                stack.pop_back();
                continue;
            }
            // a conjunction of the top level inside a conjunct: its number
            // would be needed and is never made
            if (on_spine[t->get_id()]) return false;
            bool pending = false;
            for (uint64_t i = t->get_arity(); i-- > 0;) {
                if (index_[t->get_arg(i)->get_id()] < 0) {
                    stack.push_back(t->get_arg(i));
                    pending = true;
                }
            }
            if (pending) continue;
            stack.pop_back();
            index_[t->get_id()] = int32_t(nodes_.size());
            nodes_.push_back(t);
            if (nodes_.size() > limits_.max_terms) {
                stats_.gave_up = true;
                return false;
            }
        }
    }
    const size_t n = nodes_.size();
    budget_ = limits_.work_per_term * n + 100000;
    flags_.assign(n, 0);
    for (const Term *top : tops) {
        conjuncts_.push_back(uint32_t(index_[top->get_id()]));
        flags_[conjuncts_.back()] |= CONJUNCT;
    }
    size_t candidates = 0;
    for (size_t i = 0; i < n; ++i) {
        const Term *t = nodes_[i];
        const Symbol *s = t->get_symbol();
        if (s->get_arity() == 0 && tm_.is_variable(s) && !tm_.is_builtin_sort(s->get_result_type())) {
            flags_[i] |= CANDIDATE;
            ++candidates;
        }
    }
    if (candidates < 2) return false;
    // the constants of the clauses that say a term equals one of them
    target_.assign(n, false);
    if (breakable) {
        std::vector<bool> is_candidate(n, false);
        for (size_t i = 0; i < n; ++i) is_candidate[i] = (flags_[i] & CANDIDATE) != 0;
        size_t targets = 0;
        std::vector<uint32_t> members;
        for (uint32_t cj : conjuncts_) {
            members.clear();
            if (member_term(nodes_[cj], is_candidate, &members))
                for (uint32_t m : members) {
                    if (!target_[m]) ++targets;
                    target_[m] = true;
                }
            if (stats_.gave_up) return false;
        }
        if (targets < 2) return false;
    }

    // parents, as compressed rows
    parent_begin_.assign(n + 1, 0);
    for (size_t i = 0; i < n; ++i)
        for (uint64_t a = 0; a < nodes_[i]->get_arity(); ++a) ++parent_begin_[index_[nodes_[i]->get_arg(a)->get_id()] + 1];
    for (size_t i = 0; i < n; ++i) parent_begin_[i + 1] += parent_begin_[i];
    parents_.resize(parent_begin_[n]);
    {
        std::vector<uint32_t> fill(parent_begin_.begin(), parent_begin_.end() - 1);
        for (size_t i = 0; i < n; ++i)
            for (uint64_t a = 0; a < nodes_[i]->get_arity(); ++a)
                parents_[fill[index_[nodes_[i]->get_arg(a)->get_id()]]++] = uint32_t(i);
    }

    for (size_t i = 0; i < n; ++i) {
        const Symbol *s = nodes_[i]->get_symbol();
        if (!flattened(s) || (flags_[i] & CONJUNCT) || parent_begin_[i] == parent_begin_[i + 1]) continue;
        bool interior = true;
        for (uint32_t p = parent_begin_[i]; p < parent_begin_[i + 1] && interior; ++p)
            interior = nodes_[parents_[p]]->get_symbol() == s;
        if (interior) flags_[i] |= INTERIOR;
    }
    stamp_.assign(n, 0);
    image_.assign(n, 0);
    gathered_.assign(n, 0);
    base_.assign(n, 0);
    // numbering the formula once is part of reading it, not of the budget
    const uint64_t budget = budget_;
    budget_ = UINT64_MAX;
    for (size_t i = 0; i < n; ++i)
        if (!(flags_[i] & INTERIOR)) base_[i] = number(uint32_t(i), false);
    budget_ = budget;
    work_ = 0;
    return true;
}

bool Analysis::is_symmetry(const std::vector<uint32_t> &from, const std::vector<uint32_t> &to)
{
    ++stats_.checks;
    ++epoch_;
    affected_.clear();
    for (size_t i = 0; i < from.size(); ++i) {
        stamp_[from[i]] = epoch_;
        image_[from[i]] = base_[to[i]];
    }
    // the terms above the constants, found upwards and numbered again in
    // post-order
    size_t head = affected_.size();
    for (uint32_t leaf : from)
        for (uint32_t p = parent_begin_[leaf]; p < parent_begin_[leaf + 1]; ++p) {
            uint32_t u = parents_[p];
            if (stamp_[u] == epoch_) continue;
            stamp_[u] = epoch_;
            affected_.push_back(u);
        }
    while (head < affected_.size()) {
        uint32_t v = affected_[head++];
        if (!spend(1 + parent_begin_[v + 1] - parent_begin_[v])) return false;
        for (uint32_t p = parent_begin_[v]; p < parent_begin_[v + 1]; ++p) {
            uint32_t u = parents_[p];
            if (stamp_[u] == epoch_) continue;
            stamp_[u] = epoch_;
            affected_.push_back(u);
        }
    }
    std::sort(affected_.begin(), affected_.end());
    old_numbers_.clear();
    new_numbers_.clear();
    for (uint32_t u : affected_) {
        if (flags_[u] & INTERIOR) continue;
        image_[u] = number(u, true);
        if (stats_.gave_up) return false;
        if (flags_[u] & CONJUNCT) {
            old_numbers_.push_back(base_[u]);
            new_numbers_.push_back(image_[u]);
        }
    }
    std::sort(old_numbers_.begin(), old_numbers_.end());
    std::sort(new_numbers_.begin(), new_numbers_.end());
    return old_numbers_ == new_numbers_;
}

std::vector<std::vector<uint32_t>> Analysis::classes(bool breakable)
{
    // candidates grouped by sort and by the heads and places they occur at
    std::vector<std::vector<uint64_t>> occurrences(nodes_.size());
    for (size_t i = 0; i < nodes_.size(); ++i) {
        const Term *t = nodes_[i];
        const bool comm = commutative(t->get_symbol());
        for (uint64_t a = 0; a < t->get_arity(); ++a) {
            uint32_t k = uint32_t(index_[t->get_arg(a)->get_id()]);
            if (flags_[k] & CANDIDATE)
                occurrences[k].push_back((t->get_symbol()->get_id() << 16) | (comm ? 0 : std::min<uint64_t>(a + 1, 0xffff)));
        }
    }
    std::map<std::pair<uint64_t, std::vector<uint64_t>>, std::vector<uint32_t>> groups;
    for (size_t i = 0; i < nodes_.size(); ++i) {
        if (!(flags_[i] & CANDIDATE)) continue;
        std::sort(occurrences[i].begin(), occurrences[i].end());
        // the sort by the number of its first constant of this sort: stable
        const Type *type = nodes_[i]->get_type();
        groups[{reinterpret_cast<uintptr_t>(type), std::move(occurrences[i])}].push_back(uint32_t(i));
    }
    std::vector<std::vector<uint32_t>> candidates;
    for (auto &entry : groups) {
        if (entry.second.size() < 2) continue;
        if (breakable) {
            size_t targets = 0;
            for (uint32_t c : entry.second) targets += target_[c];
            if (targets < 2) continue;
        }
        std::sort(entry.second.begin(), entry.second.end(),
                  [&](uint32_t x, uint32_t y) { return nodes_[x]->get_id() < nodes_[y]->get_id(); });
        candidates.push_back(std::move(entry.second));
    }
    // groups in the order of their first members, whatever the addresses
    std::sort(candidates.begin(), candidates.end(),
              [&](const auto &x, const auto &y) { return nodes_[x[0]]->get_id() < nodes_[y[0]]->get_id(); });

    // A whole group is tried first with two generators of its permutations,
    // a transposition and the rotation (each check renumbers everything above
    // the group once). A group that fails is split greedily: a pivot with
    // the members it may be swapped with form a set closed under all
    // permutations (the transpositions of the pivot generate them), the
    // rest try again.
    std::vector<std::vector<uint32_t>> result;
    std::vector<uint32_t> from, to;
    for (std::vector<uint32_t> &remaining : candidates) {
        {
            const size_t n = remaining.size();
            from = {remaining[0], remaining[1]};
            to = {remaining[1], remaining[0]};
            bool whole = is_symmetry(from, to);
            if (whole && n > 2) {
                from = remaining;
                to.assign(remaining.begin() + 1, remaining.end());
                to.push_back(remaining[0]);
                whole = is_symmetry(from, to);
            }
            if (stats_.gave_up) break;
            if (whole) {
                result.push_back(std::move(remaining));
                continue;
            }
        }
        // a few pivots only: a group whose first pivots find no partner is
        // seldom worth the checks of every pivot against every member
        for (int pivots = 0; pivots < 2 && remaining.size() >= 2 && !stats_.gave_up; ++pivots) {
            std::vector<uint32_t> set{remaining[0]}, rest;
            for (size_t i = 1; i < remaining.size(); ++i) {
                if (stats_.gave_up) break;
                from = {remaining[0], remaining[i]};
                to = {remaining[i], remaining[0]};
                (is_symmetry(from, to) ? set : rest).push_back(remaining[i]);
            }
            if (stats_.gave_up) break;
            if (set.size() >= 2) result.push_back(std::move(set));
            remaining = std::move(rest);
        }
        if (stats_.gave_up) break;
    }
    // a set found before the budget ran out stays valid: each of its
    // transpositions was checked in full
    return result;
}

const Term *Analysis::member_term(const Term *conjunct, const std::vector<bool> &in_set, std::vector<uint32_t> *members)
{
    const Symbol *or_symbol = tm_.get_or_symbol();
    std::vector<const Term *> stack{conjunct};
    const Term *common = nullptr;
    while (!stack.empty()) {
        const Term *d = stack.back();
        stack.pop_back();
        if (!spend(1)) return nullptr;
        if (d->get_symbol() == or_symbol) {
            for (uint64_t i = 0; i < d->get_arity(); ++i) stack.push_back(d->get_arg(i));
            continue;
        }
        if (!tm_.is_equality(d->get_symbol()) || d->get_arity() != 2) return nullptr;
        auto member = [&](const Term *x) {
            int64_t k = index_of(x);
            return k >= 0 && in_set[size_t(k)];
        };
        const Term *x = d->get_arg(0), *y = d->get_arg(1);
        const bool mx = member(x), my = member(y);
        if (mx == my) return nullptr;
        const Term *t = mx ? y : x;
        if (common && t != common) return nullptr;
        common = t;
        if (members) members->push_back(uint32_t(index_of(mx ? x : y)));
    }
    return common;
}

void Analysis::members_in(uint32_t t, const std::vector<int32_t> &position, std::vector<uint32_t> &out)
{
    out.clear();
    ++epoch_;
    std::vector<uint32_t> stack{t};
    stamp_[t] = epoch_;
    while (!stack.empty()) {
        uint32_t u = stack.back();
        stack.pop_back();
        if (!spend(1)) return;
        if (position[u] >= 0) out.push_back(uint32_t(position[u]));
        const Term *term = nodes_[u];
        for (uint64_t i = 0; i < term->get_arity(); ++i) {
            uint32_t k = uint32_t(index_[term->get_arg(i)->get_id()]);
            if (stamp_[k] == epoch_) continue;
            stamp_[k] = epoch_;
            stack.push_back(k);
        }
    }
}

void Analysis::break_classes(const std::vector<std::vector<uint32_t>> &sets, std::vector<const Term *> &out)
{
    uint64_t literal_budget = limits_.literals_per_term * nodes_.size() + 1000;
    // constants inside the terms of the clauses made so far: a later set
    // holding one of them is not a symmetry of those clauses
    std::vector<bool> in_clause_terms(nodes_.size(), false);
    std::vector<bool> in_set(nodes_.size(), false);
    std::vector<int32_t> position(nodes_.size(), -1);
    std::vector<uint32_t> inside;
    for (const std::vector<uint32_t> &set : sets) {
        if (stats_.gave_up) return;
        bool free = true;
        for (uint32_t c : set) free &= !in_clause_terms[c];
        if (!free) continue;
        for (size_t j = 0; j < set.size(); ++j) {
            in_set[set[j]] = true;
            position[set[j]] = int32_t(j);
        }
        // the terms said to equal members, with the members inside them
        std::vector<std::pair<uint32_t, std::vector<uint32_t>>> terms;
        {
            std::vector<bool> taken(nodes_.size(), false);
            for (uint32_t cj : conjuncts_) {
                const Term *t = member_term(nodes_[cj], in_set);
                if (stats_.gave_up) break;
                if (!t) continue;
                uint32_t k = uint32_t(index_of(t));
                if (taken[k]) continue;
                taken[k] = true;
                members_in(k, position, inside);
                terms.emplace_back(k, inside);
            }
        }
        // terms holding fewer members use fewer of them up
        std::stable_sort(terms.begin(), terms.end(),
                         [](const auto &x, const auto &y) { return x.second.size() < y.second.size(); });
        std::vector<bool> used(set.size(), false);
        size_t used_count = 0, next = 0;
        for (const auto &[k, members] : terms) {
            if (stats_.gave_up) break;
            for (uint32_t j : members)
                if (!used[j]) {
                    used[j] = true;
                    ++used_count;
                }
            // with every member but one used, the clause is the one the
            // formula has already
            if (used_count + 1 >= set.size()) break;
            while (used[next]) ++next;
            used[next] = true;
            ++used_count;
            if (used_count > literal_budget) break;
            literal_budget -= used_count;
            const Term *t = nodes_[k];
            const Term *clause = tm_.get_false_term();
            for (size_t j = 0; j < set.size(); ++j)
                if (used[j]) clause = tm_.make_or(clause, tm_.make_equal(t, nodes_[set[j]]));
            out.push_back(clause);
            ++stats_.clauses;
            // the constants of t are fixed by the later sets' permutations
            // only when none of them belongs to those sets
            std::vector<uint32_t> stack{k};
            while (!stack.empty()) {
                uint32_t u = stack.back();
                stack.pop_back();
                in_clause_terms[u] = true;
                const Term *term = nodes_[u];
                for (uint64_t i = 0; i < term->get_arity(); ++i) {
                    uint32_t c = uint32_t(index_[term->get_arg(i)->get_id()]);
                    if (!in_clause_terms[c]) stack.push_back(c);
                }
            }
        }
        for (uint32_t c : set) {
            in_set[c] = false;
            position[c] = -1;
        }
    }
}

} // namespace

std::vector<std::vector<const Term *>> SymmetryBreaker::find_classes(const Term *f)
{
    stats_ = Stats();
    Analysis analysis(tm_, limits_, stats_);
    std::vector<std::vector<const Term *>> out;
    if (!analysis.load(f, false)) return out;
    for (const auto &set : analysis.classes(false)) {
        out.emplace_back();
        for (uint32_t c : set) out.back().push_back(analysis.node(c));
        ++stats_.classes;
        stats_.constants += set.size();
    }
    return out;
}

const Term *SymmetryBreaker::strengthen(const Term *f)
{
    stats_ = Stats();
    Analysis analysis(tm_, limits_, stats_);
    if (!analysis.load(f, true)) return f;
    std::vector<std::vector<uint32_t>> sets = analysis.classes(true);
    stats_.classes = sets.size();
    for (const auto &set : sets) stats_.constants += set.size();
    std::vector<const Term *> clauses;
    analysis.break_classes(sets, clauses);
    for (const Term *c : clauses) f = tm_.make_and(f, c);
    return f;
}

} // namespace drev
