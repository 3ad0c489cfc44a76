// The sparse matrix of the simplex core: one row per basic variable (a linear
// combination solved for it) and, per non-basic variable, the sorted list of
// rows it occurs in. Variables without bounds can be set aside with their rows
// and come back the moment a new row mentions them.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "smt/la/linear_combination.h"

namespace drev::la {

class Tableau {
public:
    // Entries (row << 1) | dead bit, sorted by row.
    struct Column {
        std::vector<int32_t> entries;
        int32_t live = 0;
    };
    // Called for every row of the entering variable's column during a pivot,
    // before the row is rewritten: the row's basic variable and its
    // coefficient of the entering variable.
    using RowVisitor = void (*)(void *ctx, int32_t row, const Number &coeff);

    struct EliminatedRow {
        int32_t var;
        LinearCombination *row;
    };

    explicit Tableau(int verbosity = 0) : verbosity_(verbosity) {}
    Tableau(const Tableau &) = delete;
    Tableau &operator=(const Tableau &) = delete;

    void add_row(const LinearCombination &row, bool now, std::vector<int32_t> *restored);
    void ensure_initialized();
    bool initialized() const { return initialized_; }
    void insert_row(LinearCombination &row, std::vector<int32_t> *restored);
    void set_row(int32_t b, LinearCombination &row);
    LinearCombination *remove_row(int32_t b);
    void pivot(int32_t xi, int32_t xj, RowVisitor visit = nullptr, void *ctx = nullptr);
    void remove_var(int32_t x);
    void eliminate_vars(const Column &list);
    void restore_eliminated(int32_t e, std::vector<int32_t> *restored);
    LinearCombination *eliminated_row(int32_t e) const;
    bool is_eliminated(int32_t x) const { return eliminated_index_.count(x) != 0; }
    // Eliminated variables currently set aside, most recently eliminated first.
    std::vector<int32_t> eliminated_vars() const;

    bool is_basic(int32_t v) const
    {
        return v >= 0 && static_cast<size_t>(v) < is_basic_.size() && is_basic_[static_cast<size_t>(v)];
    }
    LinearCombination *row(int32_t b) const { return is_basic(b) ? rows_[static_cast<size_t>(b)] : nullptr; }
    // The live rows of x's column (empty when x has none).
    const Column *column(int32_t x) const
    {
        if (x <= 0 || static_cast<size_t>(x) >= columns_.size()) return nullptr;
        const Column &c = columns_[static_cast<size_t>(x)];
        return c.live > 0 ? &c : nullptr;
    }
    int32_t column_live(int32_t x) const
    {
        const Column *c = column(x);
        return c ? c->live : 0;
    }
    // Basic variables in increasing id.
    std::vector<int32_t> basic_vars() const;
    std::vector<int32_t> all_vars() const;
    size_t row_count() const { return row_count_; }
    size_t column_count() const { return column_count_; }
    size_t size() const { return row_count_ + column_count_; }
    std::string to_string() const;

private:
    LinearCombination *&row_slot(int32_t b);
    static size_t find_entry(const Column &c, int32_t r);
    void kill_entry(int32_t var, int32_t r);
    // The same for rows in ascending order.
    void kill_entries(int32_t var, const std::vector<int32_t> &rows);
    void settle_dead(Column &c);
    // Enters row r into var's column (reviving a dead entry of it).
    void add_entry(int32_t var, int32_t r);
    // Row `from` of var's column becomes row `to`, in order.
    void move_entry(int32_t var, int32_t from, int32_t to);
    void substitute_column(int32_t xj, LinearCombination &row, RowVisitor visit, void *ctx);
    Column &column_slot(int32_t x);
    void drop_column(Column &c);
    void add_rows_to_column(int32_t x, const std::vector<int32_t> &rows);
    int32_t choose_row(int32_t x) const;
    void drop_empty_columns();

    int verbosity_;
    std::vector<LinearCombination *> rows_;
    std::vector<uint8_t> is_basic_;
    size_t row_count_ = 0;
    // Indexed by variable id: ids are dense, and a lookup sits on the path of
    // every move. A column with no live entry counts as absent.
    std::vector<Column> columns_;
    size_t column_count_ = 0;
    std::vector<EliminatedRow> eliminated_;
    std::unordered_map<int32_t, size_t> eliminated_index_;
    std::list<LinearCombination> row_store_;
    bool initialized_ = false;
    std::vector<int32_t> removed_vars_;
    std::vector<LinearCombination::Term> substitution_scratch_;
    // Pivot scratch: the rows of the entering column, the fill-ins of one
    // substitution, and per variable the rows it newly entered.
    std::vector<int32_t> pivot_rows_;
    std::vector<int32_t> added_vars_;
    std::vector<std::vector<int32_t>> fill_rows_;
    std::vector<int32_t> fill_vars_;
    std::vector<std::vector<int32_t>> cancel_rows_;
    std::vector<int32_t> cancel_vars_;
};

} // namespace drev::la
