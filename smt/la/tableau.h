// The sparse matrix of the simplex core: one row per basic variable (a linear
// combination solved for it) and, per non-basic variable, the list of rows it
// occurs in. Variables without bounds can be set aside with their rows and
// come back the moment a new row mentions them.
//
// A column lists its rows in no particular order. Each term of a row records
// where the row's entry sits in the term's column, so that a pivot enters a
// fill-in into a column and takes a cancelled term out of one in constant
// time (the entry leaves by taking the column's last entry into its place).
// Sorted columns cost a merge over the whole column per variable of the pivot
// row instead: on large relaxations whose rows fill in and cancel a third of
// their terms at every pivot, that upkeep outweighed the rows' arithmetic.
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
    // A column's rows in no particular order, each with the position of the
    // variable's term in that row. The two are read and written together
    // (a fill-in appends both, a cancellation moves the last pair into the
    // freed place), so they share an entry: on dense tableaux the column
    // upkeep of a pivot is one cache miss per entry touched, not two.
    struct Column {
        struct Entry {
            int32_t row;
            int32_t at;
        };
        std::vector<Entry> entries;
        int32_t live = 0;
    };
    // Called for every row of the entering variable's column during a pivot,
    // before the row is rewritten (in column order): the row's basic variable
    // and its coefficient of the entering variable.
    using RowVisitor = void (*)(void *ctx, int32_t row, const Number &coeff);

    struct EliminatedRow {
        int32_t var;
        LinearCombination *row;
    };

    explicit Tableau(int verbosity = 0) : verbosity_(verbosity) {}
    Tableau(const Tableau &) = delete;
    Tableau &operator=(const Tableau &) = delete;

    // Keeps the row (inserted now, or at initialisation) and answers the copy kept.
    LinearCombination &add_row(LinearCombination row, bool now, std::vector<int32_t> *restored);
    void ensure_initialized();
    bool initialized() const { return initialized_; }
    void insert_row(LinearCombination &row, std::vector<int32_t> *restored);
    void set_row(int32_t b, LinearCombination &row);
    LinearCombination *remove_row(int32_t b);
    void pivot(int32_t xi, int32_t xj, RowVisitor visit = nullptr, void *ctx = nullptr);
    void remove_var(int32_t x);
    // Sets the variables of `vars` aside with their rows, in order (a
    // non-basic one is pivoted into a row first; one in no row is skipped).
    void eliminate_vars(const std::vector<int32_t> &vars);
    // Sets basic variable x aside with its row, as eliminate_vars does with
    // a variable that has no bound: the row constrains nothing while x has
    // none, and a row left in the tableau is rewritten at every pivot of a
    // variable it holds.
    void set_aside(int32_t x);
    // Appends the eliminated variables whose rows hold z (z is about to be
    // removed: those rows must go back into the tableau first, where the
    // removal takes z out of them).
    void take_eliminated_rows_with(int32_t z, std::vector<int32_t> &out);
    void restore_eliminated(int32_t e, std::vector<int32_t> *restored);
    LinearCombination *eliminated_row(int32_t e) const;
    bool is_eliminated(int32_t x) const { return eliminated_slot(x) != 0; }
    // Eliminated variables currently set aside, most recently eliminated first.
    std::vector<int32_t> eliminated_vars() const;

    bool is_basic(int32_t v) const
    {
        return v >= 0 && static_cast<size_t>(v) < is_basic_.size() && is_basic_[static_cast<size_t>(v)];
    }
    LinearCombination *row(int32_t b) const { return is_basic(b) ? rows_[static_cast<size_t>(b)] : nullptr; }
    // The number of terms of b's row (0 when b is not basic), read from the
    // row's column positions, which are kept beside the rows: a scan over
    // many rows' lengths reads one array instead of every row.
    size_t row_length(int32_t b) const { return is_basic(b) ? slots_[static_cast<size_t>(b)].size() : 0; }
    // The live rows of x's column (empty when x has none).
    const Column *column(int32_t x) const
    {
        if (x <= 0 || static_cast<size_t>(x) >= columns_.size()) return nullptr;
        const Column &c = columns_[static_cast<size_t>(x)];
        return c.live > 0 ? &c : nullptr;
    }
    // The coefficient of x in the row of the k-th entry of x's column.
    const Number &column_coeff(const Column &c, size_t k) const
    {
        const Column::Entry &e = c.entries[k];
        return rows_[static_cast<size_t>(e.row)]->terms[static_cast<size_t>(e.at)].coeff;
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
    // Appends row r, whose term of var is its k-th, to var's column;
    // answers the entry's position.
    int32_t push_entry(int32_t var, int32_t r, int32_t k);
    // Takes the entry at `slot` out of var's column; the column's last entry
    // moves into its place and its row's record follows.
    void erase_entry(int32_t var, int32_t slot);
    // Rewrites row r with its term at pos (of the entering variable) replaced
    // by `def`.
    void substitute_row(int32_t r, size_t pos, const LinearCombination &def, RowVisitor visit, void *ctx);
    Column &column_slot(int32_t x)
    {
        const size_t i = static_cast<size_t>(x);
        if (i >= columns_.size()) grow_columns(i);
        return columns_[i];
    }
    void grow_columns(size_t i);
    // Gives every row and column a block fitted to its contents.
    void compact();
    void drop_column(Column &c);
    int32_t choose_row(int32_t x) const;

    int verbosity_;
    std::vector<LinearCombination *> rows_;
    // Per basic variable, aligned with its row's terms: the position of the
    // row's entry in that term's column (-1 for the row's own variable).
    std::vector<std::vector<int32_t>> slots_;
    std::vector<uint8_t> is_basic_;
    size_t row_count_ = 0;
    // Indexed by variable id: ids are dense, and a lookup sits on the path of
    // every move. A column with no live entry counts as absent.
    std::vector<Column> columns_;
    size_t column_count_ = 0;
    std::vector<EliminatedRow> eliminated_;
    // by variable: 1 + the position of its row in eliminated_, 0 while it is
    // not eliminated (the simplex asks this of every variable it restores)
    std::vector<size_t> eliminated_at_;
    // entries of eliminated_ whose variable is still eliminated there
    size_t eliminated_live_ = 0;
    // By variable: eliminated variables whose rows held it when they were
    // set aside (some since restored, or their rows rewritten; checked at
    // use). A list is refitted once it reaches `refit_at`, twice the length
    // its last refit left (at least 16): a list of mostly live entries
    // refitted at every power of two of its length came back to 16 and was
    // refitted again at its next entry.
    struct Users {
        std::vector<int32_t> ids;
        size_t refit_at = 16;
    };
    std::vector<Users> eliminated_users_;
    void record_eliminated(int32_t x, LinearCombination *row);
    // Keeps the entries of z's list whose rows are set aside and hold z, once each.
    void prune_users(int32_t z);
    // Drops the entry of eliminated variable x; the list is refitted once
    // most of its entries are dropped ones.
    void drop_eliminated(int32_t x);
    size_t eliminated_slot(int32_t x) const
    {
        return x >= 0 && static_cast<size_t>(x) < eliminated_at_.size() ? eliminated_at_[static_cast<size_t>(x)] : 0;
    }
    std::list<LinearCombination> row_store_;
    bool initialized_ = false;
    std::vector<LinearCombination::Term> substitution_scratch_;
    std::vector<int32_t> slot_scratch_;
    // The rows of the entering column during a pivot, with the position of
    // the entering variable's term in each.
    std::vector<std::pair<int32_t, int32_t>> pivot_rows_;
    // Rows rewritten since the last compaction. A rewritten row keeps its
    // block, which grows only when fill-ins outgrow it, and a row that lost
    // terms keeps the room it had: over a long search rows and columns come
    // to hold blocks larger than they need. Refitting every row and column
    // once the rewrites since the last time outnumber them costs one pass
    // over the tableau per that many rewrites (a pass per quarter of that
    // took 4% of a long array search).
    size_t rewrites_ = 0;
    // Smaller tableaux are not worth it: their blocks are few, and their
    // pivots come many times faster, each pass refitting most rows again.
    static constexpr size_t compact_min_size = 4096;
};

} // namespace drev::la
