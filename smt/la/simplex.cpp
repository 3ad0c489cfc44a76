// Constraint store, assertion, retraction, the check loop and conflict
// explanation of the simplex core.
#include "smt/la/simplex.h"

#include <algorithm>
#include <cstdio>
#include <climits>
#include <iostream>
#include <utility>

namespace drev::la {

bool SortedIntSet::insert(int32_t v)
{
    auto it = std::lower_bound(items_.begin(), items_.end(), v);
    if (it != items_.end() && *it == v) return false;
    items_.insert(it, v);
    return true;
}

bool SortedIntSet::erase(int32_t v)
{
    auto it = std::lower_bound(items_.begin(), items_.end(), v);
    if (it == items_.end() || *it != v) return false;
    items_.erase(it);
    return true;
}

bool SortedIntSet::contains(int32_t v) const { return std::binary_search(items_.begin(), items_.end(), v); }

void MarkedIntSet::erase_sorted(const std::vector<int32_t> &sorted)
{
    std::vector<int32_t> rest;
    rest.reserve(set_.size() - std::min(set_.size(), sorted.size()));
    std::set_difference(set_.items().begin(), set_.items().end(), sorted.begin(), sorted.end(),
                        std::back_inserter(rest));
    for (int32_t v : sorted)
        if (v >= 0 && size_t(v) < marks_.size()) marks_[size_t(v)] = 0;
    set_.items().swap(rest);
}

bool IdSet::insert(int32_t v)
{
    if (!in_bits(v)) return others_.insert(v);
    std::vector<uint64_t> &b = words_of(v);
    const auto [w, bit] = locate(v);
    if (w >= b.size()) b.resize(w + 1, 0);
    if (b[w] & bit) return false;
    b[w] |= bit;
    return true;
}

bool IdSet::erase(int32_t v)
{
    if (!in_bits(v)) return others_.erase(v);
    std::vector<uint64_t> &b = words_of(v);
    const auto [w, bit] = locate(v);
    if (w >= b.size() || !(b[w] & bit)) return false;
    b[w] &= ~bit;
    return true;
}

Solver::Solver(bool proofs, int32_t verb) : verbosity(verb), tableau(verb), proofs_enabled(proofs), trace(&std::cout)
{
}

Solver::~Solver()
{
    for (auto &[k, h] : hypotheses) Proof::release(h);
    for (auto &[k, p] : implication_proofs) Proof::release(p);
    if (conflict_proof) Proof::release(conflict_proof);
}

Solver::BoundStack &Solver::new_stack(int32_t v)
{
    size_t i = static_cast<size_t>(v);
    if (i >= bounds.size()) bounds.resize(std::max(i + 1, 2 * bounds.size()));
    BoundStack &s = bounds[i];
    if (s.empty()) s.push_back({-1, 0, DeltaValue::minus_infinity(), DeltaValue::plus_infinity()});
    return s;
}

void Solver::set_conflict_proof(Proof *p)
{
    if (conflict_proof) Proof::release(conflict_proof);
    conflict_proof = p;
}

const Solver::ConstraintRecord *Solver::record(int32_t id) const
{
    auto it = constraints.find(id);
    return it == constraints.end() ? nullptr : &it->second;
}

bool Solver::has_constraint(int32_t id) const { return equation_ids.contains(id) || constraints.count(id) != 0; }

bool Solver::initialize()
{
    if (initialized) return true;
    initialized = true;
    tableau.ensure_initialized();
    std::vector<int32_t> vars = tableau.all_vars();
    int32_t top = 0;
    for (int32_t v : vars) top = std::max(top, v);
    size_t n = static_cast<size_t>(top) + 1;
    if (bounds.size() < n) bounds.resize(n);
    if (values.size() < n) values.resize(n);
    if (saved_values.size() < n) saved_values.resize(n);
    std::vector<int32_t> collected;
    if (diff_graph) diff_graph->settle();
    // When every row is a difference and every bound an edge, the
    // difference graph decides the checks and supplies the values; the
    // elimination would only lengthen the rows (a third of the run of an
    // event-ordering problem with 6,000 rows, sixty terms each after it).
    // The decision phases read the values, which the assertions move only
    // on non-basic slacks: with the rows kept, the phases of job-shop
    // problems, whose equalities are split into strict bounds at every
    // turn, took ten times the conflicts; those keep the elimination.
    const bool graph_covers = diff_graph && diff_graph->reads_every_row() && unread_told.empty() &&
                              !diff_graph->has_equalities();
    rows_kept_for_graph = remove_unconstrained && graph_covers;
    if (remove_unconstrained && !rows_kept_for_graph) {
        for (int32_t v : vars) {
            if (!constraints_of(v).empty()) continue;
            if (verbosity >= 1) *trace << "LA - removing unconstrained var " << v << "\n";
            collected.push_back(v);
        }
    }
    greedy_threshold = std::max<int64_t>(20, static_cast<int64_t>(vars.size() - collected.size()));
    std::sort(collected.begin(), collected.end());
    tableau.eliminate_vars(collected);
    return true;
}

bool Solver::phase_value(int32_t var, DeltaValue &out) const
{
    const DeltaValue *v = current_value(var);
    if (!v) return false;
    out = *v;
    if (!rows_kept_for_graph || size_t(var) >= bounds.size() || bounds[size_t(var)].empty()) return true;
    out = within_bounds(bounds[size_t(var)].back(), out);
    return true;
}

void Solver::set_queued_flag(int32_t id, bool queued)
{
    auto it = constraints.find(id);
    if (it == constraints.end()) return;
    if (queued) {
        it->second.flags |= QUEUED;
    } else {
        it->second.flags &= static_cast<uint8_t>(~QUEUED);
    }
}

void Solver::set_internal_flag(int32_t id, bool internal)
{
    ConstraintRecord &r = constraints[id];
    if (internal) {
        r.flags |= INTERNAL;
    } else {
        r.flags &= static_cast<uint8_t>(~INTERNAL);
        reopen(r);
    }
}

void Solver::tell_equation(int32_t row_id, LinearCombination row)
{
    if (verbosity >= 1) *trace << "LA - tell_equation: " << row_id << ", " << print_linear_combination(row, true) << "\n";
    // A row is recorded even while a conflict is pending: atoms can be told
    // before the engine backtracks, and a slack left without its row would be
    // a free variable to every later check.
    if (!equation_ids.insert(row_id)) return;
    if (diff_graph) diff_graph->note_row(row);
    std::vector<int32_t> restored;
    const LinearCombination &added = tableau.add_row(std::move(row), initialized, &restored);
    if (initialized) compute_row_values(added, restored);
}

void Solver::tell_bound(int32_t id, int32_t var, const DeltaValue &bound, uint8_t kind)
{
    ConstraintRecord &r = constraints[id];
    r.var = var;
    r.bound = bound;
    r.flags = static_cast<uint8_t>(kind | INACTIVE);
    r.unmarked = false;
    if (size_t(var) >= constraints_on_var.size()) constraints_on_var.resize(size_t(var) + 1);
    std::vector<int32_t> &on_var = constraints_on_var[size_t(var)];
    r.slot = int32_t(on_var.size());
    on_var.push_back(id);
    // Only lists longer than short_list are read through the index: it
    // takes the whole list when one grows past that, then each new entry.
    if (on_var.size() > short_list || bound_index.count(var) > 0) {
        for (size_t s = bound_index.count(var); s < on_var.size(); ++s) {
            auto it = constraints.find(on_var[s]);
            if (it != constraints.end()) {
                bound_index.insert(var, int32_t(s), it->second.kind(), it->second.bound);
            } else {
                bound_index.insert(var, int32_t(s), 0, DeltaValue());
            }
        }
    }
    if (diff_graph) {
        diff_graph->note_constraint(id, var, bound, kind);
        if (diff_graph->knows(id)) {
            unread_told.erase(id);
        } else {
            unread_told.insert(id);
        }
    }
    if (tableau.is_eliminated(var)) bring_back(var);
}

void Solver::bring_back(int32_t var)
{
    std::vector<int32_t> restored;
    LinearCombination *row = tableau.eliminated_row(var);
    tableau.restore_eliminated(var, &restored);
    compute_row_values(*row, restored);
    // the value of a variable set aside is read from its row and kept
    clear_value_cache();
}

void Solver::set_aside_if_free(int32_t var)
{
    // A row whose variable has no bound in force cannot be violated, and it
    // implies nothing: it only constrains through a bound on its variable.
    // Only the rows of constraints the adaptor made for itself (equalities
    // other solvers derive, never literals of the engine) are set aside:
    // one of an atom may imply it over the row, and keeps its row. The
    // equality between two reads that the e-graph tells in one branch is
    // asserted there and stays told until a pop; in the tableau its row was
    // rewritten at every pivot of its variables (two thirds of the rows of
    // an incremental integer-array script).
    if (!set_aside_free_rows || rows_kept_for_graph || !tableau.is_basic(var)) return;
    if (stack(var).size() > 1) return;
    for (int32_t id : constraints_of(var)) {
        auto it = constraints.find(id);
        if (it == constraints.end() || !(it->second.flags & INTERNAL)) return;
    }
    tableau.set_aside(var);
    violated.erase(var);
    range_candidates.erase(var);
    ++rows_set_aside;
}

void Solver::retract_constraint(int32_t id)
{
    auto rit = constraints.find(id);
    if (rit == constraints.end()) return;
    if (diff_graph) {
        diff_graph->forget_constraint(id);
        unread_told.erase(id);
    }
    const int32_t var = rit->second.var;
    if (size_t(var) < constraints_on_var.size() && !constraints_on_var[size_t(var)].empty()) {
        std::vector<int32_t> &on_var = constraints_on_var[size_t(var)];
        on_var.pop_back();
        if (bound_index.count(var) > on_var.size()) bound_index.erase_last(var);
        if (on_var.empty()) {
            if (!tableau.is_basic(var)) {
                value_at(values, var) = DeltaValue::zero();
                value_at(saved_values, var) = DeltaValue::zero();
                if (const Tableau::Column *c = tableau.column(var)) {
                    std::vector<int32_t> rows;
                    for (const Tableau::Column::Entry &e : c->entries) rows.push_back(e.row);
                    for (int32_t b : rows) {
                        const LinearCombination &row = *tableau.row(b);
                        value_at(values, b) = evaluate_row(row, values, true);
                        value_at(saved_values, b) = evaluate_row(row, saved_values, true);
                        if (!in_bounds(b, values[static_cast<size_t>(b)])) violated.insert(b);
                    }
                }
            }
        }
    }
    constraints.erase(rit);
    if (proofs_enabled) {
        auto h = hypotheses.find(id);
        if (h != hypotheses.end()) {
            Proof::release(h->second);
            hypotheses.erase(h);
        }
    }
}

const DeltaValue &Solver::within_bounds(const BoundEntry &b, const DeltaValue &v)
{
    if (v < b.lower) return b.lower;
    if (b.upper < v) return b.upper;
    return v;
}

void Solver::onto_bounds(int32_t x)
{
    const DeltaValue &v = value_at(values, x);
    const DeltaValue &w = within_bounds(stack(x).back(), v);
    if (&w != &v) update(x, w, values);
}

void Solver::remove_row(int32_t row_id, int32_t var)
{
    // Rows set aside that hold var go back first: the removal takes var out
    // of the rows of the tableau only.
    std::vector<int32_t> users;
    tableau.take_eliminated_rows_with(var, users);
    for (int32_t e : users) {
        if (tableau.is_eliminated(e)) bring_back(e);
    }
    tableau.remove_var(var);
    equation_ids.erase(row_id);
    if (diff_graph) diff_graph->forget_row(var);
    value_at(values, var) = DeltaValue::zero();
    value_at(saved_values, var) = DeltaValue::zero();
    violated.erase(var);
    range_candidates.erase(var);
    // Removing a non-basic slack pivots it into some row first: the variable
    // that was basic there becomes non-basic, possibly outside its bounds (a
    // failed check leaves basic variables outside). A non-basic variable must
    // sit within its bounds, so it takes the bound it violates and the rows
    // it occurs in follow; the values are kept as the last consistent ones.
    const std::vector<int32_t> out = violated.items();
    const size_t mark = changed_vars.size();
    for (int32_t x : out) {
        if (tableau.row(x) != nullptr) continue;
        violated.erase(x);
        if (tableau.is_eliminated(x)) continue;
        onto_bounds(x);
    }
    // A failed check restores the saved values: these moves must survive it.
    for (size_t i = mark; i < changed_vars.size(); ++i) {
        const int32_t v = changed_vars[i];
        value_at(saved_values, v) = value_at(values, v);
    }
}

bool Solver::assert_constraint(int32_t id)
{
    ++asserted_count;
    auto it = constraints.find(id);
    uint8_t kind = 0;
    if (it != constraints.end()) {
        kind = it->second.kind();
        it->second.flags &= static_cast<uint8_t>(~QUEUED);
        it->second.level = assert_level;
    }
    note_uncovered(id, kind);
    switch (kind) {
    case LOWER:
        return push_lower_bound(id, nullptr, false);
    case UPPER:
        return push_upper_bound(id, nullptr, false);
    case EQUAL:
        return push_equality(id);
    case DISEQUAL:
        return push_diseq_bound(id);
    default:
        throw error("internal error: assertion of constraint " + std::to_string(id) + " of unknown kind " +
                    std::to_string(int(kind)));
    }
}

bool Solver::push_equality(int32_t id)
{
    bool asked = false;
    if (!push_bound(id, nullptr, false, false, false, &asked)) {
        trail.push_back({id, -1});
        return false;
    }
    // Without proofs both halves ask the same questions over the same bound,
    // and the first half's answers are implied by now: only constraints
    // opened since could answer, and nothing opens between the halves.
    return push_bound(id, nullptr, false, true, asked && !proofs_enabled);
}

bool Solver::push_diseq_bound(int32_t id)
{
    if (verbosity >= 1) *trace << "LA- push_diseq_bound: " << id << "\n";
    trail.push_back({id, -1});
    disequalities.push_back(id);
    return !inconsistent;
}

void Solver::note_uncovered(int32_t id, uint8_t kind)
{
    // disequalities wait for the complete check, which runs the rows anyway
    if (diff_graph && kind != DISEQUAL && !diff_graph->knows(id)) uncovered_at.push_back(trail.size());
}

void Solver::add_equation(int32_t id)
{
    if (verbosity > 0) *trace << "LA - add_equation: " << id << "\n";
    note_uncovered(id, 0);
    trail.push_back({id, -1});
}

int32_t Solver::lower_constraint(int32_t v)
{
    const BoundStack &s = stack(v);
    for (size_t i = s.size(); i-- > 0;) {
        if (!s[i].is_upper) return s[i].constraint_id;
    }
    return -1;
}

int32_t Solver::upper_constraint(int32_t v)
{
    const BoundStack &s = stack(v);
    for (size_t i = s.size(); i-- > 0;) {
        if (s[i].is_upper) return s[i].constraint_id;
    }
    throw error("internal error: no upper-bound entry for x" + std::to_string(v));
}

bool Solver::push_lower_bound(int32_t id, const DeltaValue *value, bool no_trail)
{
    return push_bound(id, value, no_trail, false);
}

bool Solver::push_upper_bound(int32_t id, const DeltaValue *value, bool no_trail)
{
    return push_bound(id, value, no_trail, true);
}

bool Solver::push_bound(int32_t id, const DeltaValue *value, bool no_trail, bool upper, bool trivial_asked,
                        bool *asked_trivial)
{
    const char *name = upper ? "push_upper_bound" : "push_lower_bound";
    if (inconsistent) {
        if (!no_trail) trail.push_back({id, -1});
        return false;
    }
    if (!initialized) initialize();
    ConstraintRecord &rec = constraints[id];
    const int32_t var = rec.var;
    rec.flags &= static_cast<uint8_t>(~INACTIVE);
    if (verbosity == 1) *trace << "LA - " << name << ": " << id << "\n";
    if (verbosity > 1) {
        *trace << "LA - " << name << ": " << id << ", var: " << var << ", bound: " << rec.bound
               << ", old: " << (upper ? upper_of(var) : lower_of(var)) << ", value: " << value_at(values, var)
               << "\n";
    }
    if (deduction_level != 0 && (rec.flags & IMPLIED)) {
        if (!no_trail) trail.push_back({id, -1});
        return no_trail || assert_in_graph(id, upper);
    }
    if (tableau.is_eliminated(var)) bring_back(var);
    const DeltaValue v = value ? *value : rec.bound;
    BoundStack &s = stack(var);
    const BoundEntry &top = s.back();
    if (upper ? v >= top.upper : v <= top.lower) {
        if (!no_trail) trail.push_back({id, -1});
        return no_trail || assert_in_graph(id, upper);
    }
    if (upper ? v < top.lower : v > top.upper) {
        inconsistent = true;
        int32_t other = upper ? lower_constraint(var) : upper_constraint(var);
        if (verbosity >= 2) {
            *trace << "LA - " << name << ": conflict!\nvar: " << var << ", c: " << v << ", constraint_index: " << id
                   << "\n         l: " << (upper ? top.lower : top.upper) << ", stored constraint_index: " << other
                   << "\n";
        }
        conflict.assign({other, id});
        if (proofs_enabled) {
            set_conflict_proof(new LaComb(nullptr, get_hypothesis(other, upper), nullptr, get_hypothesis(id, !upper)));
        }
        rec.flags |= INACTIVE;
        reopen(rec);
        if (!no_trail) trail.push_back({id, -1});
        return false;
    }
    BoundEntry e = upper ? BoundEntry{id, 1, top.lower, v} : BoundEntry{id, 0, v, top.upper};
    s.push_back(std::move(e));
    bool moved = false;
    DeltaValue &cur = value_at(values, var);
    if (upper ? cur > v : cur < v) {
        if (tableau.is_basic(var)) {
            violated.insert(var);
        } else {
            update(var, v, values);
            moved = true;
        }
    }
    if (!no_trail) trail.push_back({id, var});
    if (deduction_level != 0) {
        if (!trivial_asked) try_trivial_implications(id, rec, upper);
        if (asked_trivial) *asked_trivial = true;
        if (moved && deduction_level >= 2) add_column_rows(var, range_candidates);
    }
    return no_trail || assert_in_graph(id, upper);
}

void Solver::enable_difference_graph(size_t max_nodes, size_t max_difference_nodes)
{
    if (!proofs_enabled && deduction_level != 0)
        diff_graph = std::make_unique<DifferenceGraph>(max_nodes, max_difference_nodes);
}

bool Solver::assert_in_graph(int32_t id, bool upper)
{
    if (!diff_graph || !diff_graph->enabled()) return true;
    // the graph reports a constraint right after asking about it: the record
    // found for the question serves the report
    ConstraintRecord *asked = nullptr;
    auto wanted = [this, &asked](int32_t c) {
        auto it = constraints.find(c);
        if (it == constraints.end()) return DifferenceGraph::IGNORE;
        const uint8_t f = it->second.flags;
        if (!(f & INACTIVE) || (f & (INTERNAL | IMPLIED))) return DifferenceGraph::IGNORE;
        asked = &it->second;
        return (f & QUEUED) ? DifferenceGraph::FACT : DifferenceGraph::EXPLAINED;
    };
    auto report = [this, &asked](int32_t c, std::vector<int32_t> &reasons) {
        ImplicationRecord &r = next_implication_slot();
        r.constraint_id = c;
        // copied, not swapped: most records are new, and a swap left the
        // graph's buffer empty, to grow again one step at a time
        r.reasons.assign(reasons.begin(), reasons.end());
        r.trail_length = trail.size();
        r.silent = (asked->flags & QUEUED) != 0;
        asked->flags |= IMPLIED;
    };
    // an inequality stands for an equality's half only from the equality's
    // decision level or a lower one: a higher one would only raise the
    // conflicts' levels
    auto restate = [this](int32_t eq, int32_t c) {
        auto e = constraints.find(eq), i = constraints.find(c);
        return e != constraints.end() && i != constraints.end() && i->second.level <= e->second.level;
    };
    if (!diff_graph->assert_half(id, upper, trail.size(), conflict, wanted, report, restate)) {
        inconsistent = true;
        return false;
    }
    // A graph that decides the constraints alone stands in for the rows'
    // checks, whatever its yield; beside the rows it may be dropped.
    if (!(diff_graph->reads_every_row() && unread_told.empty()) && diff_graph->yields_too_little()) {
        diff_graph->disable();
    }
    return true;
}

void Solver::add_column_rows(int32_t v, SortedIntSet &set)
{
    const Tableau::Column *c = tableau.column(v);
    if (!c) return;
    // The column's rows, sorted, then one merge instead of an insertion per row.
    std::vector<int32_t> &rows = column_scratch;
    rows.clear();
    for (const Tableau::Column::Entry &e : c->entries) rows.push_back(e.row);
    std::sort(rows.begin(), rows.end());
    std::vector<int32_t> &items = set.items();
    std::vector<int32_t> &merged = merge_scratch;
    merged.clear();
    merged.reserve(items.size() + rows.size());
    std::set_union(items.begin(), items.end(), rows.begin(), rows.end(), std::back_inserter(merged));
    items.swap(merged);
}

Solver::ImplicationRecord &Solver::next_implication_slot()
{
    if (implication_count == implications.size()) implications.emplace_back();
    ImplicationRecord &r = implications[implication_count++];
    r.reasons.clear();
    r.silent = false;
    return r;
}

bool Solver::open_at(int32_t var, int32_t slot)
{
    const std::vector<int32_t> &on_var = constraints_of(var);
    if (slot < 0 || size_t(slot) >= on_var.size()) return false;
    auto it = constraints.find(on_var[size_t(slot)]);
    // (a record told again elsewhere has left this position)
    if (it == constraints.end() || it->second.slot != slot || it->second.var != var) return false;
    if (open_flags(it->second.flags)) return true;
    // the index clears the entry's mark
    it->second.unmarked = true;
    return false;
}

void Solver::collect_open(int32_t var, std::vector<int32_t> &out)
{
    out.clear();
    auto open = [this, var](int32_t slot) { return open_at(var, slot); };
    for (const OpenQuery &q : open_queries) bound_index.collect(var, q.kind, q.r, *q.c, open, out);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    open_queries.clear();
}

bool Solver::has_open_bound(int32_t var)
{
    const std::vector<int32_t> &on_var = constraints_of(var);
    if (on_var.size() <= short_list) {
        for (int32_t c : on_var) {
            auto it = constraints.find(c);
            if (it != constraints.end() && open_bound(it->second)) return true;
        }
        return false;
    }
    auto open = [this, var](int32_t slot) { return open_at(var, slot); };
    return bound_index.any_open(var, LOWER, open) || bound_index.any_open(var, UPPER, open);
}

bool Solver::may_have_open(int32_t var)
{
    const std::vector<int32_t> &on_var = constraints_of(var);
    if (on_var.size() > short_list) return true;
    for (int32_t c : on_var) {
        auto it = constraints.find(c);
        if (it != constraints.end() && open_flags(it->second.flags)) return true;
    }
    return false;
}

void Solver::try_trivial_implications(int32_t id, const ConstraintRecord &rec, bool lower_half)
{
    const uint8_t a = rec.kind();
    if (a == DISEQUAL || constraints_of(rec.var).empty()) return;
    using Range = BoundIndex::Range;
    const int32_t var = rec.var;
    const DeltaValue c = rec.bound;
    // Weaker bounds of the same direction (of both for an equality) and
    // disequalities the bound excludes; under proofs the bounds of one
    // direction only, the one lower_half names for an equality's half.
    if (a != UPPER && (!proofs_enabled || a == LOWER || lower_half)) ask_open(LOWER, Range::AT_MOST, c);
    if (a != LOWER && (!proofs_enabled || a == UPPER || !lower_half)) ask_open(UPPER, Range::AT_LEAST, c);
    if (!proofs_enabled) {
        if (a == EQUAL) ask_open(EQUAL, Range::EQUAL, c);
        ask_open(DISEQUAL, a == LOWER ? Range::BELOW : a == UPPER ? Range::ABOVE : Range::OTHER, c);
    }
    // reported in the order the constraints were told
    visit_open(var, [&](int32_t kid, ConstraintRecord &k) {
        if (!open_flags(k.flags)) return true;
        if (verbosity >= 1) *trace << "LA - try_trivial_implications: " << id << " -> " << kid << "\n";
        ImplicationRecord &r = next_implication_slot();
        r.constraint_id = kid;
        r.reasons.push_back(id);
        r.trail_length = trail.size();
        k.flags |= IMPLIED;
        if (proofs_enabled) {
            implication_proofs.push_back({kid, new LaCombImp(kid, 0, get_hypothesis(id, lower_half))});
        }
        return true;
    });
}

void Solver::pop_top_bound(int32_t var)
{
    BoundStack &s = stack(var);
    if (s.size() > 1) s.pop_back();
}

void Solver::pop_bound_entries(int32_t var, int32_t id)
{
    BoundStack &s = stack(var);
    while (s.size() > 1) {
        int32_t top = s.back().constraint_id;
        s.pop_back();
        if (top == id) break;
    }
}

int32_t Solver::pop_constraint()
{
    TrailEntry te = trail.back();
    if (verbosity >= 1) *trace << "LA - pop_constraint: " << te.constraint_id << "\n";
    const int32_t id = te.constraint_id;
    if (te.var >= 1) pop_bound_entries(te.var, id);
    trail.pop_back();
    if (!equation_ids.contains(id)) {
        auto it = constraints.find(id);
        if (it != constraints.end()) {
            ConstraintRecord &k = it->second;
            if (k.kind() == DISEQUAL && !disequalities.empty()) disequalities.pop_back();
            k.flags |= INACTIVE;
            reopen(k);
            if (k.kind() == EQUAL && !trail.empty() && trail.back().constraint_id == id) {
                if (trail.back().var >= 1) pop_bound_entries(trail.back().var, id);
                trail.pop_back();
            }
        }
    }
    if (te.var >= 1) set_aside_if_free(te.var);
    inconsistent = false;
    if (diff_graph) diff_graph->backtrack(trail.size());
    while (!uncovered_at.empty() && uncovered_at.back() >= trail.size()) uncovered_at.pop_back();
    // An implication is recorded with the trail's length when it was found,
    // and its reasons lie in that part of the trail: those of the entries
    // still asserted stay (the graph undoes its frames the same way).
    while (implication_count > 0 && implications[implication_count - 1].trail_length > trail.size()) {
        auto it = constraints.find(implications[implication_count - 1].constraint_id);
        if (it != constraints.end()) {
            it->second.flags &= static_cast<uint8_t>(~IMPLIED);
            reopen(it->second);
        }
        --implication_count;
        if (proofs_enabled && !implication_proofs.empty()) {
            Proof::release(implication_proofs.back().second);
            implication_proofs.pop_back();
        }
    }
    implications_reported = std::min(implications_reported, implication_count);
    --asserted_count;
    return id;
}

bool Solver::check(ValueVector &vals)
{
    if (verbosity >= 1) *trace << "LA - check\n";
    const int32_t pivots_before = pivot_count;
    auto note_pivots = [&] { recent_pivots += (double(pivot_count - pivots_before) - recent_pivots) / 16.0; };
    if (inconsistent) {
        note_pivots();
        return false;
    }
    if (!initialized) initialize();
    for (long i = 1;; ++i) {
        if (termination_test) termination_test->check();
        int32_t x = select_leaving_var(vals, i);
        if (x < 1) break;
        const BoundEntry &b = stack(x).back();
        if (tableau.row(x) == nullptr) {
            // Only basic variables can be outside their bounds (removing a
            // row restores this); pivoting a row-less one would crash.
            throw error("internal error: non-basic variable " + std::to_string(x) + " outside its bounds");
        }
        const bool increase = value_at(vals, x) < b.lower;
        int32_t y = select_entering_var(vals, x, increase, i);
        if (y < 1) {
            if (!integer_vars && tableau.row_count() >= furthest_first_rows) x = shortest_conflict_row(vals, x);
            explain_row_conflict(x);
            inconsistent = true;
            note_pivots();
            return false;
        }
        if (deduction_level != 0) {
            range_candidates.insert(y);
            if (deduction_level >= 2) add_column_rows(y, range_candidates);
        }
        const DeltaValue target = increase ? stack(x).back().lower : stack(x).back().upper;
        pivot_and_update(x, y, target, vals);
        violated.erase(x);
        if (!in_bounds(y, value_at(vals, y))) violated.insert(y);
    }
    inconsistent = false;
    note_pivots();
    return true;
}

int32_t Solver::shortest_conflict_row(ValueVector &vals, int32_t x)
{
    size_t best = tableau.row(x)->terms.size();
    for (int32_t v : violated.items()) {
        const LinearCombination *r = tableau.row(v);
        if (v == x || !r || r->terms.size() >= best || in_bounds(v, value_at(vals, v))) continue;
        const bool increase = value_at(vals, v) < stack(v).back().lower;
        // Under Bland's rule the first suitable variable ends the scan.
        if (select_entering_var(vals, v, increase, LONG_MAX) >= 1) continue;
        best = r->terms.size();
        x = v;
    }
    return x;
}

void Solver::explain_row_conflict(int32_t x)
{
    conflict.clear();
    set_conflict_proof(nullptr);
    const bool upper_violated = value_at(values, x) >= lower_of(x);
    conflict.push_back(upper_violated ? upper_constraint(x) : lower_constraint(x));
    const LinearCombination &row = *tableau.row(x);
    for (const auto &t : row.terms) {
        if (t.var == x || t.coeff.is_zero()) continue;
        const bool use_lower = upper_violated ? t.coeff.sign() > 0 : t.coeff.sign() < 0;
        conflict.push_back(use_lower ? lower_constraint(t.var) : upper_constraint(t.var));
    }
    if (weakening()) weaken_row_conflict(x, upper_violated);
    if (!proofs_enabled) return;
    // The proof combines the bounds the conflict names, weakened or not:
    // each sits on the same variable and side as the one in force, so the
    // row's coefficients still sum them to a contradiction.
    Proof *proof = get_hypothesis(conflict[0], !upper_violated);
    size_t k = 1;
    for (const auto &t : row.terms) {
        if (t.var == x || t.coeff.is_zero()) continue;
        const bool use_lower = upper_violated ? t.coeff.sign() > 0 : t.coeff.sign() < 0;
        proof = new LaComb(nullptr, proof, new Number(-t.coeff), get_hypothesis(conflict[k++], use_lower));
    }
    set_conflict_proof(proof);
}

LaHyp *Solver::get_hypothesis(int32_t id, bool lower_half)
{
    auto rit = constraints.find(id);
    const uint8_t kind = rit == constraints.end() ? static_cast<uint8_t>(LOWER) : rit->second.kind();
    int32_t sign = 0;
    int32_t key = id;
    if (kind == EQUAL || kind == DISEQUAL) {
        sign = lower_half ? 1 : -1;
        if (lower_half) key = -id;
    }
    auto it = hypotheses.find(key);
    if (it == hypotheses.end()) {
        LaHyp *h = new LaHyp(static_cast<uint32_t>(id < 0 ? -id : id), sign);
        it = hypotheses.emplace(key, h).first;
    }
    it->second->retain();
    return it->second;
}

Proof *Solver::get_conflict_proof()
{
    if (conflict_proof) conflict_proof->retain();
    return conflict_proof;
}

Proof *Solver::get_implication_proof(int32_t id)
{
    Proof *p = nullptr;
    if (id >= 0) {
        for (auto &[k, q] : implication_proofs) {
            if (k == id) {
                p = q;
                break;
            }
        }
    } else if (implications_reported > 0 && implications_reported - 1 < implication_proofs.size()) {
        p = implication_proofs[implications_reported - 1].second;
    }
    if (p) p->retain();
    return p;
}

std::vector<int32_t> Solver::trail_constraints() const
{
    std::vector<int32_t> out;
    for (const auto &t : trail) out.push_back(t.constraint_id);
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace drev::la
