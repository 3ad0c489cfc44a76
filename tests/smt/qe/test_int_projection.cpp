// The model-based projection of integer variables, judged by z3 (the
// independent oracle): a projection R of a conjunction G at a model holds
// at the model and implies (exists Y. G) over the integers; where the
// elimination is exact (equalities, few unit bounds) R is equivalent to it.
// On random conjunctions of bounds, equalities, disequalities and
// congruences with coefficients other than 1, with and without congruences
// in the answer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../simplify/z3_util.h"
#include "qe_test_util.h"
#include "smt/parsers/term_printer.h"
#include "smt/qe/int_projection.h"
#include "smt/qe/term_walks.h"

using namespace qe_test;
using drev::existelim::IntProjection;
using drev::existelim::literal_atom;
using drev::existelim::literal_negated;
using drev::existelim::make_literal;

namespace {

struct IntEnv : QeEnv {
    const Term *var(const std::string &name) { return tm.make_constant(tm.make_symbol(name, tm.get_int_type())); }
    const Term *isum(const Coeffs &cs)
    {
        const Term *s = num(0);
        for (const auto &[v, c] : cs) s = tm.make_plus(s, tm.make_times(num(c), var(v)));
        return s;
    }
    // z3 reads no (_ divisible m): a congruence a = b (mod m) is written
    // with mod (congruences are atoms of the literals only)
    std::string text(const Term *t)
    {
        Number m;
        if (tm.is_int_mod_congr(t->get_symbol(), &m))
            return "(= (mod (- " + text(t->get_arg(0)) + " " + text(t->get_arg(1)) + ") " + m.to_str() + ") 0)";
        drev::SmtLib2TermPrinterNoDefines p(&tm, nullptr, "");
        std::ostringstream out;
        p.print_term(out, t);
        return out.str();
    }
    std::string text(const std::vector<Literal> &lits)
    {
        std::string s = "(and true";
        for (Literal l : lits) {
            const std::string a = text(literal_atom(l));
            s += literal_negated(l) ? " (not " + a + ")" : " " + a;
        }
        return s + ")";
    }
};

bool has_congruence(TermManager &tm, const std::vector<Literal> &lits)
{
    for (Literal l : lits)
        if (tm.is_int_mod_congr(literal_atom(l)->get_symbol())) return true;
    return false;
}

// The z3 script of one projection: R at the model, R => exists Y. G, and
// with `exact` also the converse; each check after a reset.
std::string judge_script(const std::string &decls, const std::string &g, const std::string &r,
                         const std::string &model, const std::string &ys, bool exact)
{
    std::string s = decls + "(assert " + model + ")\n(assert (not " + r + "))\n(check-sat)\n(reset)\n";
    s += decls + "(assert " + r + ")\n(assert (not (exists (" + ys + ") " + g + ")))\n(check-sat)\n(reset)\n";
    if (exact) s += decls + "(assert (not " + r + "))\n(assert (exists (" + ys + ") " + g + "))\n(check-sat)\n(reset)\n";
    return s;
}

TEST(IntProjection, ExactWaysAndWitnessesAgreeWithZ3)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    IntEnv q;
    TermManager &tm = q.tm;
    const std::vector<std::string> kept{"x", "y"}, gone{"i", "j"};
    auto leq = [&](const Coeffs &cs, int b) { return tm.make_leq(q.isum(cs), q.num(b)); };
    auto eq = [&](const Coeffs &cs, int b) { return tm.make_equal(q.isum(cs), q.num(b)); };
    struct Case {
        const char *name;
        std::vector<Literal> lits;
        std::vector<int> model; // x, y, i, j
        bool exact;
    } cases[] = {
        // y = 2i: y even, where a rational reading leaves true
        {"double", {q.lit(eq({{"y", 1}, {"i", -2}}, 0))}, {0, 4, 2, 0}, true},
        {"double_odd_offset", {q.lit(eq({{"y", 1}, {"i", -2}}, 1))}, {0, 7, 3, 0}, true},
        // x = i + 3, i <= 5: solved for i
        {"unit_equality", {q.lit(eq({{"x", 1}, {"i", -1}}, 3)), q.lit(leq({{"i", 1}}, 5))}, {4, 0, 1, 0}, true},
        // 3i = x and 2i = y: x a multiple of 3, 2x = 3y
        {"two_equalities", {q.lit(eq({{"x", 1}, {"i", -3}}, 0)), q.lit(eq({{"y", 1}, {"i", -2}}, 0))},
         {6, 4, 2, 0}, true},
        // x <= i <= y: x <= y
        {"unit_bounds", {q.lit(leq({{"x", 1}, {"i", -1}}, 0)), q.lit(leq({{"i", 1}, {"y", -1}}, 0))}, {1, 5, 3, 0}, true},
        // x <= 2i <= x + 1 and i != j, j <= y: a witness of the model
        {"scaled_bounds",
         {q.lit(leq({{"x", 1}, {"i", -2}}, 0)), q.lit(leq({{"i", 2}, {"x", -1}}, 1)),
          q.lit(eq({{"i", 1}, {"j", -1}}, 0), true), q.lit(leq({{"j", 1}, {"y", -1}}, 0))},
         {3, 9, 2, 5}, false},
        // i = 1 (mod 3), x <= 3i <= y: the model's residue kept
        {"congruence_and_bounds",
         {q.lit(tm.make_int_modular_congruence(Number(3), q.var("i"), q.num(1))),
          q.lit(leq({{"x", 1}, {"i", -3}}, 0)), q.lit(leq({{"i", 3}, {"y", -1}}, 0))},
         {2, 13, 4, 0}, false},
        // not (2 | x + i), i >= y: residue of the model
        {"negated_congruence",
         {q.lit(tm.make_int_modular_congruence(Number(2), q.isum({{"x", 1}, {"i", 1}}), q.num(0)), true),
          q.lit(leq({{"y", 1}, {"i", -1}}, 0))},
         {1, 0, 2, 0}, false},
    };
    std::string decls = "(set-logic LIA)\n";
    for (const auto *names : {&kept, &gone})
        for (const std::string &v : *names) decls += "(declare-fun " + v + " () Int)\n";
    std::string script;
    std::vector<std::string> labels;
    for (const Case &c : cases) {
        drev::TermMap values;
        std::string model = "(and";
        const std::vector<std::string> all{"x", "y", "i", "j"};
        for (size_t k = 0; k < all.size(); ++k) {
            values[q.var(all[k])] = q.num(c.model[k]);
            model += " (= " + all[k] + " " + std::to_string(c.model[k]) + ")";
        }
        model += ")";
        for (bool congruences : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (congruences ? "" : " without congruences"));
            std::vector<Literal> r = c.lits;
            IntProjection p(&tm, congruences);
            ASSERT_TRUE(p.project(r, {q.var("i"), q.var("j")}, values));
            for (Literal l : r) {
                EXPECT_FALSE(drev::existelim::occurs(q.var("i"), literal_atom(l)));
                EXPECT_FALSE(drev::existelim::occurs(q.var("j"), literal_atom(l)));
            }
            if (!congruences && !has_congruence(tm, c.lits)) {
                EXPECT_FALSE(has_congruence(tm, r)) << q.text(r);
            }
            const bool exact = c.exact && congruences;
            script += judge_script(decls, q.text(c.lits), q.text(r), model, "(i Int) (j Int)", exact);
            const std::string label = std::string(c.name) + (congruences ? "" : "/plain") + ": " + q.text(r);
            labels.push_back(label + " at the model");
            labels.push_back(label + " implies the projection");
            if (exact) labels.push_back(label + " holds all of the projection");
        }
    }
    if (const char *dump = std::getenv("KORLIX_QE_DUMP")) std::ofstream(dump) << script;
    const std::vector<std::string> lines = drev::test::run_z3(script);
    ASSERT_EQ(lines.size(), labels.size()) << script;
    for (size_t k = 0; k < labels.size(); ++k) EXPECT_EQ(lines[k], "unsat") << labels[k];
}

// Random conjunctions over kept x0..x2 and eliminated y0..y2, each literal
// made true at random integer values (negated where it was false): every
// projection holds at them and implies the existential projection.
TEST(IntProjection, RandomConjunctionsAreUnderApproximationsAtTheModel)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    IntEnv q;
    TermManager &tm = q.tm;
    std::mt19937 rng(7);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    const int n = 3;
    std::string decls = "(set-logic LIA)\n", ys;
    for (int k = 0; k < n; ++k) {
        decls += "(declare-fun x" + std::to_string(k) + " () Int)\n(declare-fun y" + std::to_string(k) + " () Int)\n";
        ys += "(y" + std::to_string(k) + " Int) ";
    }
    std::string script;
    std::vector<std::string> labels;
    for (int round = 0; round < 60; ++round) {
        drev::TermMap values;
        std::map<std::string, int> val;
        std::string model = "(and";
        for (const char *p : {"x", "y"}) {
            for (int k = 0; k < n; ++k) {
                const std::string v = p + std::to_string(k);
                val[v] = pick(13) - 6;
                values[q.var(v)] = q.num(val[v]);
                model += " (= " + v + " " + std::to_string(val[v]) + ")";
            }
        }
        model += ")";
        std::vector<Literal> lits;
        const int size = 2 + pick(5);
        for (int l = 0; l < size; ++l) {
            Coeffs cs;
            int at = 0;
            for (int t = 0, terms = 1 + pick(3); t < terms; ++t) {
                const std::string v = (pick(2) ? "y" : "x") + std::to_string(pick(n));
                int c = pick(7) - 3;
                if (c == 0) c = 2;
                cs.push_back({v, c});
                at += c * val[v];
            }
            const int b = pick(9) - 4;
            const Term *s = q.isum(cs), *a = nullptr;
            bool holds = false;
            switch (pick(4)) {
            case 0:
            case 1:
                a = tm.make_leq(s, q.num(b));
                holds = at <= b;
                break;
            case 2: {
                // mostly an equality that holds at the values
                const int target = pick(3) == 0 ? b : at;
                a = tm.make_equal(s, q.num(target));
                holds = at == target;
                break;
            }
            default: {
                const int m = 2 + pick(3);
                a = tm.make_int_modular_congruence(Number(m), s, q.num(b));
                holds = ((at - b) % m + m) % m == 0;
                break;
            }
            }
            if (a == tm.get_true_term() || a == tm.get_false_term()) continue;
            lits.push_back(q.lit(a, !holds));
        }
        for (bool congruences : {true, false}) {
            std::vector<Literal> r = lits;
            IntProjection p(&tm, congruences);
            std::vector<const Term *> gone;
            for (int k = 0; k < n; ++k) gone.push_back(q.var("y" + std::to_string(k)));
            const std::string label = "round " + std::to_string(round) + (congruences ? "" : "/plain") + ": " +
                                      q.text(lits);
            ASSERT_TRUE(p.project(r, gone, values)) << label;
            for (Literal l : r)
                for (const Term *v : gone) EXPECT_FALSE(drev::existelim::occurs(v, literal_atom(l))) << label;
            if (!congruences && !has_congruence(tm, lits)) {
                EXPECT_FALSE(has_congruence(tm, r)) << label;
            }
            script += judge_script(decls, q.text(lits), q.text(r), model, ys, false);
            labels.push_back(label + " -> " + q.text(r) + " at the model");
            labels.push_back(label + " -> " + q.text(r) + " implies the projection");
        }
    }
    if (const char *dump = std::getenv("KORLIX_QE_DUMP")) std::ofstream(dump) << script;
    const std::vector<std::string> lines = drev::test::run_z3(script);
    ASSERT_EQ(lines.size(), labels.size()) << script;
    for (size_t k = 0; k < labels.size(); ++k) EXPECT_EQ(lines[k], "unsat") << labels[k];
}

} // namespace
