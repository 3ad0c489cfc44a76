#include "smt/la/tableau.h"

#include <algorithm>

namespace drev::la {

LinearCombination *&Tableau::row_slot(int32_t b)
{
    size_t i = static_cast<size_t>(b);
    if (i >= rows_.size()) {
        size_t n = std::max(i + 1, 2 * rows_.size());
        rows_.resize(n, nullptr);
        is_basic_.resize(n, 0);
    }
    if (!is_basic_[i]) {
        is_basic_[i] = 1;
        ++row_count_;
    }
    return rows_[i];
}

void Tableau::add_row(const LinearCombination &row, bool now, std::vector<int32_t> *restored)
{
    row_store_.push_back(row);
    if (now) insert_row(row_store_.back(), restored);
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

size_t Tableau::find_entry(const Column &c, int32_t r)
{
    auto it = std::lower_bound(c.entries.begin(), c.entries.end(), r,
                               [](int32_t e, int32_t row) { return (e >> 1) < row; });
    if (it != c.entries.end() && (*it >> 1) == r) return static_cast<size_t>(it - c.entries.begin());
    return SIZE_MAX;
}

Tableau::Column &Tableau::column_slot(int32_t x)
{
    const size_t i = static_cast<size_t>(x);
    if (i >= columns_.size()) columns_.resize(std::max(i + 1, 2 * columns_.size()));
    return columns_[i];
}

void Tableau::drop_column(Column &c)
{
    if (c.live > 0) --column_count_;
    c.live = 0;
    c.entries.clear();
}

void Tableau::add_entry(int32_t var, int32_t r)
{
    Column &c = column_slot(var);
    if (c.live == 0) {
        c.entries.clear();
        ++column_count_;
    }
    auto it = std::lower_bound(c.entries.begin(), c.entries.end(), r,
                               [](int32_t e, int32_t row) { return (e >> 1) < row; });
    if (it == c.entries.end() || (*it >> 1) != r) {
        c.entries.insert(it, r << 1);
        ++c.live;
    } else if (*it & 1) {
        *it &= ~1;
        ++c.live;
    }
}

void Tableau::set_row(int32_t b, LinearCombination &row)
{
    row_slot(b) = &row;
    for (const auto &t : row.terms) {
        if (t.var <= 0 || t.var == b) continue;
        add_entry(t.var, b);
    }
}

void Tableau::move_entry(int32_t var, int32_t from, int32_t to)
{
    Column &c = columns_[static_cast<size_t>(var)];
    const size_t k = c.live > 0 ? find_entry(c, from) : SIZE_MAX;
    if (k == SIZE_MAX || (c.entries[k] & 1)) {
        add_entry(var, to);
        return;
    }
    auto cmp = [](int32_t e, int32_t row) { return (e >> 1) < row; };
    const size_t p = static_cast<size_t>(std::lower_bound(c.entries.begin(), c.entries.end(), to, cmp) -
                                         c.entries.begin());
    if (p < c.entries.size() && (c.entries[p] >> 1) == to) {
        // A dead entry of `to` comes back, the one of `from` dies: the
        // number of dead entries stays as it was.
        c.entries[p] &= ~1;
        c.entries[k] |= 1;
        return;
    }
    auto at = [&](size_t i) { return c.entries.begin() + static_cast<std::ptrdiff_t>(i); };
    if (p > k) {
        std::move(at(k + 1), at(p), at(k));
        c.entries[p - 1] = to << 1;
    } else {
        std::move_backward(at(p), at(k), at(k + 1));
        c.entries[p] = to << 1;
    }
}

void Tableau::kill_entry(int32_t var, int32_t r)
{
    if (var <= 0 || static_cast<size_t>(var) >= columns_.size()) return;
    Column &c = columns_[static_cast<size_t>(var)];
    if (c.live == 0) return;
    size_t k = find_entry(c, r);
    if (k != SIZE_MAX && !(c.entries[k] & 1)) {
        c.entries[k] |= 1;
        --c.live;
    }
    settle_dead(c);
}

void Tableau::kill_entries(int32_t var, const std::vector<int32_t> &rows)
{
    Column &c = columns_[static_cast<size_t>(var)];
    if (c.live == 0) return;
    // Both lists ascend: one walk over the column.
    size_t j = 0;
    for (size_t i = 0; i < c.entries.size() && j < rows.size(); ++i) {
        const int32_t r = c.entries[i] >> 1;
        while (j < rows.size() && rows[j] < r) ++j;
        if (j < rows.size() && rows[j] == r) {
            if (!(c.entries[i] & 1)) {
                c.entries[i] |= 1;
                --c.live;
            }
            ++j;
        }
    }
    settle_dead(c);
}

void Tableau::settle_dead(Column &c)
{
    // Dead entries are only marked; compact once fewer than a quarter live.
    if (c.live > 0 && 4 * static_cast<size_t>(c.live) < c.entries.size()) {
        std::vector<int32_t> kept;
        kept.reserve(static_cast<size_t>(c.live));
        for (int32_t e : c.entries) {
            if (!(e & 1)) kept.push_back(e);
        }
        c.entries.swap(kept);
    }
    if (c.live == 0 && !c.entries.empty()) {
        --column_count_;
        c.entries.clear();
    }
}

LinearCombination *Tableau::remove_row(int32_t b)
{
    LinearCombination *row = rows_[static_cast<size_t>(b)];
    if (row) {
        for (const auto &t : row->terms) {
            if (t.var <= 0 || t.var == b) continue;
            kill_entry(t.var, b);
        }
    }
    rows_[static_cast<size_t>(b)] = nullptr;
    is_basic_[static_cast<size_t>(b)] = 0;
    --row_count_;
    return row;
}

void Tableau::add_rows_to_column(int32_t x, const std::vector<int32_t> &rows)
{
    Column &c = column_slot(x);
    if (c.live == 0) {
        c.entries.clear();
        ++column_count_;
    }
    // A variable that newly enters a row has at most a dead entry for it.
    if (rows.size() * 8 < c.entries.size()) {
        for (int32_t r : rows) {
            auto it = std::lower_bound(c.entries.begin(), c.entries.end(), r,
                                       [](int32_t e, int32_t row) { return (e >> 1) < row; });
            if (it != c.entries.end() && (*it >> 1) == r) {
                *it &= ~1;
            } else {
                c.entries.insert(it, r << 1);
            }
            ++c.live;
        }
        return;
    }
    // Otherwise one merge, which also drops the dead entries.
    std::vector<int32_t> merged;
    merged.reserve(static_cast<size_t>(c.live) + rows.size());
    size_t i = 0, j = 0;
    while (i < c.entries.size() || j < rows.size()) {
        if (i < c.entries.size() && (c.entries[i] & 1) &&
            (j == rows.size() || (c.entries[i] >> 1) != rows[j])) {
            ++i;
        } else if (j == rows.size() || (i < c.entries.size() && (c.entries[i] >> 1) < rows[j])) {
            merged.push_back(c.entries[i++]);
        } else if (i == c.entries.size() || rows[j] < (c.entries[i] >> 1)) {
            merged.push_back(rows[j++] << 1);
        } else {
            merged.push_back(rows[j++] << 1);
            ++i;
        }
    }
    c.entries.swap(merged);
    c.live = static_cast<int32_t>(c.entries.size());
}

void Tableau::substitute_column(int32_t xj, LinearCombination &row, RowVisitor visit, void *ctx)
{
    const Column *jc = column(xj);
    if (!jc) return;
    pivot_rows_.clear();
    for (int32_t e : jc->entries) {
        if (!(e & 1)) pivot_rows_.push_back(e >> 1);
    }
    if (fill_rows_.size() < columns_.size()) fill_rows_.resize(columns_.size());
    // Rewrite every row of xj's column. The variables a row gains are
    // collected per variable (rows come in ascending order, so each list is
    // sorted) and entered into their columns afterwards, one pass per column.
    for (int32_t r : pivot_rows_) {
        LinearCombination *target = rows_[static_cast<size_t>(r)];
        const size_t pos = target->lower_bound(xj);
        if (visit) visit(ctx, r, target->terms[pos].coeff);
        removed_vars_.clear();
        substitution_scratch_.clear();
        added_vars_.clear();
        target->substitute_at(pos, row, &removed_vars_, substitution_scratch_, &added_vars_);
        for (int32_t v : added_vars_) {
            if (v <= 0) continue;
            const size_t k = static_cast<size_t>(v);
            if (k >= fill_rows_.size()) fill_rows_.resize(std::max(k + 1, 2 * fill_rows_.size()));
            if (fill_rows_[k].empty()) fill_vars_.push_back(v);
            fill_rows_[k].push_back(r);
        }
        // Cancelled variables likewise leave their columns in one walk each.
        for (int32_t v : removed_vars_) {
            if (v <= 0 || static_cast<size_t>(v) >= columns_.size()) continue;
            const size_t k = static_cast<size_t>(v);
            if (k >= cancel_rows_.size()) cancel_rows_.resize(std::max(k + 1, 2 * cancel_rows_.size()));
            if (cancel_rows_[k].empty()) cancel_vars_.push_back(v);
            cancel_rows_[k].push_back(r);
        }
    }
    for (int32_t v : cancel_vars_) {
        std::vector<int32_t> &rows = cancel_rows_[static_cast<size_t>(v)];
        if (rows.size() == 1) {
            kill_entry(v, rows[0]);
        } else {
            kill_entries(v, rows);
        }
        rows.clear();
    }
    cancel_vars_.clear();
    for (int32_t v : fill_vars_) {
        std::vector<int32_t> &rows = fill_rows_[static_cast<size_t>(v)];
        add_rows_to_column(v, rows);
        rows.clear();
    }
    fill_vars_.clear();
    drop_column(columns_[static_cast<size_t>(xj)]);
}

void Tableau::pivot(int32_t xi, int32_t xj, RowVisitor visit, void *ctx)
{
    // The pivot row stays in the columns of its other variables, where its
    // entry moves from xi to xj once xj's column is substituted: one move
    // in place of a removal and an insertion per column, and the live
    // entries (hence the order in which moves visit rows) are the same.
    LinearCombination *row = rows_[static_cast<size_t>(xi)];
    rows_[static_cast<size_t>(xi)] = nullptr;
    is_basic_[static_cast<size_t>(xi)] = 0;
    --row_count_;
    kill_entry(xj, xi);
    row->solve_for(xj);
    substitute_column(xj, *row, visit, ctx);
    row_slot(xj) = row;
    for (const auto &t : row->terms) {
        if (t.var <= 0 || t.var == xj) continue;
        if (t.var == xi) {
            add_entry(xi, xj);
        } else {
            move_entry(t.var, xi, xj);
        }
    }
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
                  [this](int32_t a, int32_t c) { return eliminated_index_.at(a) > eliminated_index_.at(c); });
        if (restored) restored->insert(restored->end(), e.begin(), e.end());
        for (int32_t v : e) {
            if (is_eliminated(v)) restore_eliminated(v, restored);
        }
        for (int32_t v : s) {
            // A variable may have left the row through an earlier substitution.
            if (row.coeff_of(v).is_zero()) continue;
            LinearCombination *def = this->row(v);
            if (def) row.substitute(v, *def);
        }
    }
    set_row(b, row);
}

void Tableau::restore_eliminated(int32_t e, std::vector<int32_t> *restored)
{
    auto it = eliminated_index_.find(e);
    if (it == eliminated_index_.end()) return;
    LinearCombination *row = eliminated_[it->second].row;
    eliminated_index_.erase(it);
    insert_row(*row, restored);
}

LinearCombination *Tableau::eliminated_row(int32_t e) const
{
    auto it = eliminated_index_.find(e);
    return it == eliminated_index_.end() ? nullptr : eliminated_[it->second].row;
}

std::vector<int32_t> Tableau::eliminated_vars() const
{
    std::vector<int32_t> out;
    for (size_t i = eliminated_.size(); i-- > 0;) {
        auto it = eliminated_index_.find(eliminated_[i].var);
        if (it != eliminated_index_.end() && it->second == i) out.push_back(eliminated_[i].var);
    }
    return out;
}

int32_t Tableau::choose_row(int32_t x) const
{
    const Column *c = column(x);
    if (!c) return -1;
    int32_t best = -1;
    size_t best_len = 0;
    for (int32_t e : c->entries) {
        if (e & 1) continue;
        int32_t r = e >> 1;
        size_t len = rows_[static_cast<size_t>(r)]->terms.size();
        if (best < 0 || len < best_len) {
            best = r;
            best_len = len;
        }
    }
    return best;
}

void Tableau::drop_empty_columns()
{
    for (Column &c : columns_) {
        if (c.live == 0) c.entries.clear();
    }
}

void Tableau::remove_var(int32_t x)
{
    LinearCombination *row = nullptr;
    if (is_basic(x)) {
        row = remove_row(x);
    } else {
        int32_t u = choose_row(x);
        if (u >= 0) {
            pivot(u, x);
            row = remove_row(x);
        }
    }
    drop_empty_columns();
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

void Tableau::eliminate_vars(const Column &list)
{
    eliminated_.reserve(eliminated_.size() + list.entries.size());
    for (int32_t e : list.entries) {
        if (e & 1) continue;
        int32_t x = e >> 1;
        if (!is_basic(x)) {
            int32_t u = choose_row(x);
            if (u < 0) continue;
            pivot(u, x);
        }
        eliminated_index_[x] = eliminated_.size();
        LinearCombination *row = remove_row(x);
        eliminated_.push_back({x, row});
    }
    drop_empty_columns();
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
