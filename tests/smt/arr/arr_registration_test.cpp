// The array solver's tables after atoms are told and removed: a term is
// registered while some atom holds it, whichever atoms share it (write
// chains held by several atoms, a term twice in one atom, the branches of an
// if-then-else, an atom without arrays), so the tables after removing the
// last atoms told are those of a solver told only the atoms left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <regex>
#include <string>
#include <vector>

#include "arr_fixture.h"
#include "smt/arr/arr_solver.h"
#include "smt/arr/arr_solver_interface.h"
#include "smt/euf/euf_solver_interface.h"

using namespace drev;

namespace {

// The tables as a sorted list of lines, without positions and counts: the
// order of a hash table depends on its history, and a count says how often a
// term was registered, not whether it is.
std::vector<std::string> tables(arr::Solver &s, const std::string &path)
{
    s.write_data_structures(path);
    std::ifstream in(path);
    std::vector<std::string> lines;
    const std::regex position(R"(\[\d+\])"), count(R"( \(\d+\)$)");
    for (std::string l; std::getline(in, l);) {
        if (l.find(".size = ") != std::string::npos) {
            // the sizes stay: they tell the number of entries of each table
            lines.push_back(std::regex_replace(l, std::regex(R"(^\s*\}?)"), ""));
            continue;
        }
        lines.push_back(std::regex_replace(std::regex_replace(l, position, ""), count, ""));
    }
    std::sort(lines.begin(), lines.end());
    std::remove(path.c_str());
    return lines;
}

} // namespace

TEST(ArrRegistration, TablesAfterRemovalsAreThoseOfTheAtomsLeft)
{
    arr_test::Fixture f;
    const Term *a = f.c("a", f.arr), *b = f.c("b", f.arr), *i = f.c("i", f.u), *j = f.c("j", f.u),
               *k = f.c("k", f.u), *v = f.c("v", f.e), *w = f.c("w", f.e),
               *p = f.c("p", f.tm.get_bool_type());
    const Term *w1 = f.tm.make_array_write(a, i, v);
    const Term *w2 = f.tm.make_array_write(w1, j, w);
    const Term *ite = f.tm.make_term_ite(p, f.tm.make_array_write(b, k, v), w2);
    const std::vector<const Term *> atoms = {
        f.tm.make_equal(f.tm.make_array_read(w2, k), v),                               // a read over the chain
        f.tm.make_equal(w2, b),                                                        // the chain again
        f.tm.make_equal(f.tm.make_array_read(w1, i), f.tm.make_array_read(w1, j)),     // w1 twice
        f.tm.make_equal(v, w),                                                         // no array
        f.tm.make_equal(f.tm.make_array_read(ite, j), w),                              // under an ite
        f.tm.make_equal(f.tm.make_array_read(f.tm.make_array_write(w2, k, w), i), v),  // over the chain
    };
    const std::string path = ::testing::TempDir() + "arr_registration_tables.txt";
    // each order of telling (rotations and the reverse), each number of
    // atoms left after removing the last ones told
    std::vector<std::vector<size_t>> orders;
    for (size_t r = 0; r < atoms.size(); ++r) {
        std::vector<size_t> o(atoms.size());
        std::iota(o.begin(), o.end(), size_t(0));
        std::rotate(o.begin(), o.begin() + long(r), o.end());
        orders.push_back(o);
        std::reverse(o.begin(), o.end());
        orders.push_back(o);
    }
    int compared = 0;
    for (const auto &order : orders) {
        for (size_t left = 0; left <= atoms.size(); ++left) {
            EufSolverInterface euf(f.config.theory.euf, &f.tm);
            ArrSolverInterface s(f.config.theory.arr, &f.tm, &euf);
            EufSolverInterface euf_left(f.config.theory.euf, &f.tm);
            ArrSolverInterface s_left(f.config.theory.arr, &f.tm, &euf_left);
            for (size_t n = 0; n < order.size(); ++n) {
                const Term *atom = atoms[order[n]];
                const bool handled = s.tell_atom(atom).second;
                EXPECT_EQ(handled, order[n] != 3) << "atom " << order[n];
                if (n < left) s_left.tell_atom(atom);
            }
            for (size_t n = order.size(); n > left; --n) s.retract_atom(atoms[order[n - 1]]);
            EXPECT_EQ(tables(*s.array_solver(), path), tables(*s_left.array_solver(), path))
                << left << " atoms left of the order starting with " << order[0];
            ++compared;
        }
    }
    EXPECT_EQ(compared, int(orders.size() * (atoms.size() + 1)));
}
