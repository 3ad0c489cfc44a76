#include "smt/la/tableau.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace drev::la {

LinearCombination *&Tableau::row_slot(int32_t b)
{
    size_t i = static_cast<size_t>(b);
    if (i >= rows_.size()) {
        size_t n = std::max(i + 1, 2 * rows_.size());
        rows_.resize(n, nullptr);
        slots_.resize(n);
        is_basic_.resize(n, 0);
    }
    if (!is_basic_[i]) {
        is_basic_[i] = 1;
        ++row_count_;
    }
    return rows_[i];
}

LinearCombination &Tableau::add_row(LinearCombination row, bool now, std::vector<int32_t> *restored)
{
    LinearCombination &kept = row_store_.emplace_back(std::move(row));
    if (now) insert_row(kept, restored);
    return kept;
}

void Tableau::ensure_initialized()
{
    if (initialized_) return;
    int32_t top = 0;
    for (auto &r : row_store_) top = std::max(top, r.solved_var());
    rows_.reserve(static_cast<size_t>(top) + 1);
    is_basic_.reserve(static_cast<size_t>(top) + 1);
    for (auto &r : row_store_) insert_row(r, nullptr);
    initialized_ = true;
}

void Tableau::grow_columns(size_t i) { columns_.resize(std::max(i + 1, 2 * columns_.size())); }

void Tableau::drop_column(Column &c)
{
    if (c.live > 0) --column_count_;
    c.live = 0;
    c.entries.clear();
}

// Inline in the rewrites of a pivot, which call it once per fill-in (on
// dense tableaux as often as they keep a term): as a call, saving and
// restoring registers cost more than the entry itself.
[[gnu::always_inline]] inline int32_t Tableau::push_entry(int32_t var, int32_t r, int32_t k)
{
    Column &c = column_slot(var);
    // a column's entries leave one by one, so an empty one holds none
    if (c.live == 0) ++column_count_;
    c.entries.push_back({r, k});
    return c.live++;
}

void Tableau::erase_entry(int32_t var, int32_t slot)
{
    Column &c = columns_[static_cast<size_t>(var)];
    const Column::Entry last = c.entries.back();
    c.entries.pop_back();
    --c.live;
    if (slot != c.live) {
        c.entries[static_cast<size_t>(slot)] = last;
        slots_[static_cast<size_t>(last.row)][static_cast<size_t>(last.at)] = slot;
    }
    if (c.live == 0) --column_count_;
}

void Tableau::set_row(int32_t b, LinearCombination &row)
{
    row_slot(b) = &row;
    std::vector<int32_t> &slots = slots_[static_cast<size_t>(b)];
    slots.assign(row.terms.size(), -1);
    for (size_t k = 0; k < row.terms.size(); ++k) {
        const int32_t v = row.terms[k].var;
        if (v <= 0 || v == b) continue;
        slots[k] = push_entry(v, b, static_cast<int32_t>(k));
    }
}

LinearCombination *Tableau::remove_row(int32_t b)
{
    LinearCombination *row = rows_[static_cast<size_t>(b)];
    std::vector<int32_t> &slots = slots_[static_cast<size_t>(b)];
    if (row) {
        for (size_t k = 0; k < row->terms.size(); ++k) {
            if (slots[k] >= 0) erase_entry(row->terms[k].var, slots[k]);
        }
    }
    slots.clear();
    rows_[static_cast<size_t>(b)] = nullptr;
    is_basic_[static_cast<size_t>(b)] = 0;
    --row_count_;
    return row;
}

void Tableau::substitute_row(int32_t r, size_t pos, const LinearCombination &def, RowVisitor visit, void *ctx)
{
    LinearCombination &target = *rows_[static_cast<size_t>(r)];
    std::vector<int32_t> &slots = slots_[static_cast<size_t>(r)];
    if (visit) visit(ctx, r, target.terms[pos].coeff);
    substitution_scratch_.clear();
    slot_scratch_.clear();
    slot_scratch_.reserve(target.terms.size() + def.terms.size());
    // The entry of the entering variable's own column is left alone: the
    // column goes as a whole once every row is rewritten. The result's terms
    // are reported in order, so a term's new position is the count so far: a
    // fill-in's entry is made with it, and a kept term's entry learns it only
    // where a fill-in or a cancellation before it moved it (most rows keep a
    // prefix in place). The row's own entries stay where they are while it is
    // rewritten: a cancellation moves another row's entry into the slot it
    // frees.
    target.substitute_with(
        pos, def, substitution_scratch_,
        [&](size_t i) {
            const int32_t k = static_cast<int32_t>(slot_scratch_.size());
            const int32_t slot = slots[i];
            if (slot >= 0 && static_cast<size_t>(k) != i) {
                columns_[static_cast<size_t>(target.terms[i].var)].entries[static_cast<size_t>(slot)].at = k;
            }
            slot_scratch_.push_back(slot);
        },
        [&](int32_t w) {
            const int32_t k = static_cast<int32_t>(slot_scratch_.size());
            slot_scratch_.push_back(w > 0 ? push_entry(w, r, k) : -1);
        },
        [&](size_t i) {
            if (slots[i] >= 0) erase_entry(target.terms[i].var, slots[i]);
        });
    // copied, not swapped: the row's own block usually holds the result,
    // where a swap handed the scratch another row's block, too small for the
    // next row as often as not
    slots.assign(slot_scratch_.begin(), slot_scratch_.end());
}

void Tableau::pivot(int32_t xi, int32_t xj, RowVisitor visit, void *ctx)
{
    // The pivot row keeps its entries in the columns of its other variables:
    // they change owner from xi to xj in place (solving for xj keeps the
    // order of the terms). Its entry in xj's column goes with that column at
    // the end.
    LinearCombination *row = rows_[static_cast<size_t>(xi)];
    std::vector<int32_t> slots;
    slots.swap(slots_[static_cast<size_t>(xi)]);
    rows_[static_cast<size_t>(xi)] = nullptr;
    is_basic_[static_cast<size_t>(xi)] = 0;
    --row_count_;
    pivot_rows_.clear();
    if (const Column *jc = column(xj)) {
        for (const Column::Entry &e : jc->entries) {
            if (e.row != xi) pivot_rows_.push_back({e.row, e.at});
        }
    }
    row->solve_for(xj);
    for (size_t k = 0; k < row->terms.size(); ++k) {
        const int32_t v = row->terms[k].var;
        if (v == xj) {
            slots[k] = -1;
        } else if (v == xi) {
            slots[k] = push_entry(xi, xj, static_cast<int32_t>(k));
        } else if (slots[k] >= 0) {
            columns_[static_cast<size_t>(v)].entries[static_cast<size_t>(slots[k])].row = xj;
        }
    }
    // In place before the other rows are rewritten: their cancellations may
    // move the pivot row's entries.
    row_slot(xj) = row;
    slots_[static_cast<size_t>(xj)].swap(slots);
    for (const auto &[r, pos] : pivot_rows_) substitute_row(r, static_cast<size_t>(pos), *row, visit, ctx);
    drop_column(columns_[static_cast<size_t>(xj)]);
    rewrites_ += pivot_rows_.size() + 1;
    const size_t size = row_count_ + column_count_;
    if (size >= compact_min_size && rewrites_ > size) compact();
}

namespace {
// Moves v into a block of its own size when its block is more than half as
// large again.
template <class T>
void refit(std::vector<T> &v)
{
    const size_t n = v.size();
    if (v.capacity() <= n + n / 2 + 4) return;
    std::vector<T> w;
    w.reserve(n);
    w.insert(w.end(), std::make_move_iterator(v.begin()), std::make_move_iterator(v.end()));
    v.swap(w);
}
} // namespace

void Tableau::compact()
{
    rewrites_ = 0;
    for (size_t b = 0; b < rows_.size(); ++b) {
        if (is_basic_[b] && rows_[b]) refit(rows_[b]->terms);
        refit(slots_[b]);
    }
    for (Column &c : columns_) refit(c.entries);
    std::vector<LinearCombination::Term>().swap(substitution_scratch_);
    std::vector<int32_t>().swap(slot_scratch_);
}

void Tableau::insert_row(LinearCombination &row, std::vector<int32_t> *restored)
{
    const int32_t b = row.solved_var();
    if (initialized_) {
        std::vector<int32_t> s, e;
        for (const auto &t : row.terms) {
            if (t.var == b) continue;
            bool elim = is_eliminated(t.var);
            if (is_basic(t.var) || elim) s.push_back(t.var);
            if (elim) e.push_back(t.var);
        }
        std::sort(e.begin(), e.end(),
                  [this](int32_t a, int32_t c) { return eliminated_slot(a) > eliminated_slot(c); });
        if (restored) restored->insert(restored->end(), e.begin(), e.end());
        for (int32_t v : e) {
            if (is_eliminated(v)) restore_eliminated(v, restored);
        }
        for (int32_t v : s) {
            // A variable may have left the row through an earlier substitution.
            if (row.coeff_of(v).is_zero()) continue;
            LinearCombination *def = this->row(v);
            if (def) row.substitute(v, *def, nullptr, substitution_scratch_);
        }
    }
    set_row(b, row);
}

void Tableau::restore_eliminated(int32_t e, std::vector<int32_t> *restored)
{
    const size_t at = eliminated_slot(e);
    if (at == 0) return;
    LinearCombination *row = eliminated_[at - 1].row;
    drop_eliminated(e);
    insert_row(*row, restored);
}

void Tableau::record_eliminated(int32_t x, LinearCombination *row)
{
    if (static_cast<size_t>(x) >= eliminated_at_.size()) eliminated_at_.resize(static_cast<size_t>(x) + 1, 0);
    eliminated_at_[static_cast<size_t>(x)] = eliminated_.size() + 1;
    eliminated_.push_back({x, row});
    ++eliminated_live_;
    for (const auto &t : row->terms) {
        if (t.var <= 0 || t.var == x) continue;
        const size_t v = static_cast<size_t>(t.var);
        if (v >= eliminated_users_.size()) eliminated_users_.resize(std::max(v + 1, 2 * eliminated_users_.size()));
        Users &users = eliminated_users_[v];
        users.ids.push_back(x);
        // rows set aside and restored over and over leave stale entries:
        // refit a list once it has doubled since its last refit
        if (users.ids.size() >= users.refit_at) prune_users(t.var);
    }
}

void Tableau::prune_users(int32_t z)
{
    Users &list = eliminated_users_[static_cast<size_t>(z)];
    std::vector<int32_t> &users = list.ids;
    size_t k = 0;
    for (int32_t e : users) {
        const LinearCombination *row = eliminated_row(e);
        if (row && !row->coeff_of(z).is_zero()) users[k++] = e;
    }
    users.resize(k);
    std::sort(users.begin(), users.end());
    users.erase(std::unique(users.begin(), users.end()), users.end());
    list.refit_at = std::max<size_t>(16, 2 * users.size());
}

void Tableau::take_eliminated_rows_with(int32_t z, std::vector<int32_t> &out)
{
    if (z <= 0 || static_cast<size_t>(z) >= eliminated_users_.size()) return;
    prune_users(z);
    Users &users = eliminated_users_[static_cast<size_t>(z)];
    out.insert(out.end(), users.ids.begin(), users.ids.end());
    users.ids.clear();
    users.refit_at = 16;
}

void Tableau::drop_eliminated(int32_t x)
{
    eliminated_at_[static_cast<size_t>(x)] = 0;
    --eliminated_live_;
    while (!eliminated_.empty() && eliminated_slot(eliminated_.back().var) != eliminated_.size()) eliminated_.pop_back();
    // Rows set aside at backtracking come back in any order: the list is
    // refitted, in order, once most of its entries are dropped ones.
    if (eliminated_.size() < 64 || 2 * eliminated_live_ >= eliminated_.size()) return;
    size_t k = 0;
    for (size_t i = 0; i < eliminated_.size(); ++i) {
        const int32_t v = eliminated_[i].var;
        if (eliminated_slot(v) != i + 1) continue;
        eliminated_[k] = eliminated_[i];
        eliminated_at_[static_cast<size_t>(v)] = ++k;
    }
    eliminated_.resize(k);
}

void Tableau::set_aside(int32_t x)
{
    record_eliminated(x, remove_row(x));
}

LinearCombination *Tableau::eliminated_row(int32_t e) const
{
    const size_t at = eliminated_slot(e);
    return at == 0 ? nullptr : eliminated_[at - 1].row;
}

std::vector<int32_t> Tableau::eliminated_vars() const
{
    std::vector<int32_t> out;
    for (size_t i = eliminated_.size(); i-- > 0;) {
        if (eliminated_slot(eliminated_[i].var) == i + 1) out.push_back(eliminated_[i].var);
    }
    return out;
}

int32_t Tableau::choose_row(int32_t x) const
{
    const Column *c = column(x);
    if (!c) return -1;
    int32_t best = -1;
    size_t best_len = 0;
    for (const Column::Entry &e : c->entries) {
        const int32_t r = e.row;
        size_t len = rows_[static_cast<size_t>(r)]->terms.size();
        // ties go to the smallest row, whatever the column's order
        if (best < 0 || len < best_len || (len == best_len && r < best)) {
            best = r;
            best_len = len;
        }
    }
    return best;
}

void Tableau::remove_var(int32_t x)
{
    LinearCombination *row = nullptr;
    if (is_eliminated(x)) {
        row = eliminated_row(x);
        drop_eliminated(x);
    } else if (is_basic(x)) {
        row = remove_row(x);
    } else {
        int32_t u = choose_row(x);
        if (u >= 0) {
            pivot(u, x);
            row = remove_row(x);
        }
    }
    if (row) {
        // rows go away mostly in the reverse order they came: look from the back
        for (auto it = row_store_.end(); it != row_store_.begin();) {
            if (&*--it == row) {
                row_store_.erase(it);
                break;
            }
        }
    }
}

void Tableau::eliminate_vars(const std::vector<int32_t> &vars)
{
    eliminated_.reserve(eliminated_.size() + vars.size());
    for (int32_t x : vars) {
        if (!is_basic(x)) {
            int32_t u = choose_row(x);
            if (u < 0) continue;
            pivot(u, x);
        }
        record_eliminated(x, remove_row(x));
    }
}

std::vector<int32_t> Tableau::basic_vars() const
{
    std::vector<int32_t> out;
    out.reserve(row_count_);
    for (size_t i = 0; i < is_basic_.size(); ++i) {
        if (is_basic_[i]) out.push_back(static_cast<int32_t>(i));
    }
    return out;
}

std::vector<int32_t> Tableau::all_vars() const
{
    std::vector<int32_t> out = basic_vars();
    out.reserve(row_count_ + column_count_);
    for (size_t v = 1; v < columns_.size(); ++v) {
        if (columns_[v].live > 0) out.push_back(static_cast<int32_t>(v));
    }
    return out;
}

std::string Tableau::to_string() const
{
    std::string s = "ROWS:\n";
    for (int32_t b : basic_vars()) {
        s += std::to_string(b) + ": " + std::to_string(b) + " <--> ";
        LinearCombination *r = rows_[static_cast<size_t>(b)];
        s += r ? print_linear_combination(*r, false) : " NULL! ";
        s += "\n";
    }
    return s + "\nCOLS:\n";
}

} // namespace drev::la
