// Tableau figures as statistics and text, and the debug dump of the core.
#include <iostream>
#include <sstream>

#include "smt/la/simplex.h"

namespace drev::la {

namespace {
// Sizes of the rows now in the tableau: sum adds up the terms of the rows and max is the longest
// one. The average and the density are derived from these by the callers.
struct Figures {
    size_t rows = 0;
    size_t vars = 0;
    size_t sum = 0;
    size_t max = 0;
};

// Walks the basic variables, so rows set aside by elimination don't count. A length includes the
// term of the row's own basic variable, and a basic variable with a null row still counts as a
// row, of length 0. Rows of 3 and 5 terms give rows 2, sum 8, max 5.
Figures figures(const Tableau &t)
{
    Figures f;
    f.vars = t.all_vars().size();
    for (int32_t b : t.basic_vars()) {
        size_t len = t.row(b) ? t.row(b)->terms.size() : 0;
        ++f.rows;
        f.sum += len;
        f.max = std::max(f.max, len);
    }
    return f;
}

// Goes through a stream, so a double gets the default six significant digits (2.5 stays "2.5"),
// where std::to_string would pad it to "2.500000".
template <class T>
std::string text(const T &v)
{
    std::ostringstream os;
    os << v;
    return os.str();
}
} // namespace

void Solver::get_statistics(std::map<std::string, std::string> &out) const
{
    Figures f = figures(tableau);
    out["num tableau rows"] = text(f.rows);
    out["num tableau variables"] = text(f.vars);
    // Without rows the average would divide by zero, so both length entries are left out of the
    // map.
    if (f.rows != 0) {
        out["avg tableau row length"] = text(static_cast<double>(f.sum) / static_cast<double>(f.rows));
        out["max tableau row length"] = text(f.max);
    }
    out["num pivot operations"] = text(pivot_count);
    if (rows_set_aside != 0) out["num rows set aside"] = text(rows_set_aside);
    if (diff_graph && diff_graph->cells_when_dropped() != 0)
        out["difference graph dropped after cells"] = text(diff_graph->cells_when_dropped());
}

void Solver::print_statistics(std::ostream &os) const
{
    Figures f = figures(tableau);
    os << "Num of rows in the tableau: " << f.rows << "\nNum of variables: " << f.vars << std::endl;
    // Ends the report here when there are no rows: the pivot count below is then not printed
    // either.
    if (f.rows == 0) return;
    os << "Avg num of variables in a row: " << static_cast<double>(f.sum) / static_cast<double>(f.rows)
       << "\nMax num of variables in a row: " << f.max << std::endl;
    // The share of filled cells in a rows by variables matrix: 8 terms in 2 rows over 10 variables
    // give 8 / 20 = 0.4.
    double density = (f.rows == 0 || f.vars == 0)
                         ? 0.0
                         : static_cast<double>(f.sum) / (static_cast<double>(f.rows) * static_cast<double>(f.vars));
    os << "Problem density: " << density << std::endl;
    os << "Num of pivot operations: " << pivot_count << std::endl;
}

std::string Solver::bounds_to_string(const BoundStack &s)
{
    std::string out = "{ ";
    // Runs from the top of the stack down, so the newest bound comes first; the test decrements
    // before the body, which keeps the unsigned index from wrapping.
    for (size_t i = s.size(); i-- > 0;) {
        out += "<" + std::to_string(s[i].constraint_id) + "," + (s[i].is_upper ? "1" : "0") + "," +
               s[i].lower.to_string() + "," + s[i].upper.to_string() + ">" + " ; ";
    }
    // Each entry ends in " ; ", so after the last one the second character from the end is its
    // semicolon, which becomes the closing brace.
    out[out.size() - 2] = '}';
    return out;
}

void Solver::print_debug_status(std::ostream &os)
{
    os << "\n\nLA SOLVER, BEGIN DEBUG STATUS\n" << "TABLEAU:\n" << tableau.to_string() << "\n";
    const std::vector<int32_t> basic = tableau.basic_vars();
    std::vector<int32_t> param;
    // The non-basic variables left here come out in increasing id, since all_vars lists them by
    // column index.
    for (int32_t v : tableau.all_vars()) {
        if (!tableau.is_basic(v)) param.push_back(v);
    }
    auto value_line = [&](int32_t v) {
        os << "x" << v << ": " << value_at(values, v) << ", saved: " << value_at(saved_values, v) << "\n";
    };
    os << "\nVAR VALUES:\nBASIC:\n";
    for (int32_t v : basic) value_line(v);
    os << "\nPARAMETRIC:\n";
    for (int32_t v : param) value_line(v);
    os << "\nVAR BOUNDS:\nBASIC:\n";
    for (int32_t v : basic) os << "x" << v << ": " << bounds_to_string(stack(v)) << "\n";
    os << "\nPARAMETRIC:\n";
    for (int32_t v : param) os << "x" << v << ": " << bounds_to_string(stack(v)) << "\n";
    os << "\nCONSTRAINTS ON STACK:\n";
    // Newest entry first, like the bound stacks above.
    for (size_t i = trail.size(); i-- > 0;) os << trail[i].constraint_id << ", " << trail[i].var << "\n";
    os << "\nLA SOLVER, END DEBUG STATUS\n" << std::endl;
}

void Solver::debug_status() { print_debug_status(std::cout); }

} // namespace drev::la
