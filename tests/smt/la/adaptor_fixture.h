// The arithmetic adaptor under test: a term manager, Int and Real variables,
// the SMT-LIB text of literals for the oracles and exact evaluation of terms
// under the adaptor's model.
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "smt/la/la_solver_interface.h"
#include "smt/terms/term_manager.h"
#include "smt/utils/configuration.h"

namespace drev {

struct AdaptorFixture : ::testing::Test {
    TermManager tm;
    Configuration cfg;
    // Filled by var() in creation order; script() declares from it and random_sum() draws from it,
    // so a variable made directly through the manager is missed by both.
    std::vector<const Term *> vars;
    // Integral numerals as integers: z3 can stall on integer problems written
    // with real numerals (they mix the sorts).
    bool int_numerals = false;

    const Term *var(const std::string &name, const Type *t)
    {
        const Term *v = tm.make_constant(tm.make_symbol(name, t));
        vars.push_back(v);
        return v;
    }
    const Term *num(long n, long d = 1) { return tm.make_number(Number(n, d)); }

    std::string smt(const Term *t)
    {
        Number n;
        // Numbers are tested first because a numeral also has no arguments and would otherwise be
        // printed as a plain name.
        if (tm.get_number(t->get_symbol(), &n)) {
            mpz_class a = n.get_num(), b = n.get_den();
            // SMT-LIB numerals carry no sign, so the text is built from the absolute value and
            // negated at the end: -3/2 becomes (- (/ 3.0 2.0)), and -3 with integer numerals
            // becomes (- 3).
            std::string s = mpz_class(abs(a)).get_str() + (int_numerals && b == 1 ? "" : ".0");
            if (b != 1) s = "(/ " + s + " " + b.get_str() + ".0)";
            return a < 0 ? "(- " + s + ")" : s;
        }
        if (t->get_arity() == 0) return t->get_symbol()->get_name();
        std::string op = t->get_symbol()->get_name();
        const Symbol *s = t->get_symbol();
        // The manager keeps separate symbols for Int and Real, while SMT-LIB writes both with one
        // operator.
        if (s == tm.get_rat_plus_symbol() || s == tm.get_int_plus_symbol()) op = "+";
        if (s == tm.get_rat_times_symbol() || s == tm.get_int_times_symbol()) op = "*";
        if (s == tm.get_rat_leq_symbol() || s == tm.get_int_leq_symbol()) op = "<=";
        if (tm.is_equality(s)) op = "=";
        std::string out = "(" + op;
        for (uint64_t i = 0; i < t->get_arity(); ++i) out += " " + smt(t->get_arg(i));
        return out + ")";
    }
    std::string lit_smt(TLit l)
    {
        std::string a = smt(tlit_atom(l));
        return tlit_negated(l) ? "(not " + a + ")" : a;
    }
    std::string script(const std::vector<TLit> &lits, const std::string &logic = "QF_LRA",
                       const std::string &extra_decls = "")
    {
        std::string s = "(set-logic " + logic + ")\n";
        for (const Term *v : vars) {
            s += "(declare-fun " + std::string(v->get_symbol()->get_name()) +
                 (v->get_type() == tm.get_int_type() ? " () Int)\n" : " () Real)\n");
        }
        // Placed after the variables and before the assertions, so literals may use these names;
        // they must not repeat a variable's.
        s += extra_decls;
        for (TLit l : lits) s += "(assert " + lit_smt(l) + ")\n";
        return s + "(check-sat)\n";
    }

    // Exact value of an arithmetic term under the adaptor's model.
    Number eval(LaSolverInterface &la, const Term *t)
    {
        Number n;
        if (tm.get_number(t->get_symbol(), &n)) return n;
        const Symbol *s = t->get_symbol();
        if (s == tm.get_rat_plus_symbol() || s == tm.get_int_plus_symbol()) {
            // Sums and products are read as binary; further arguments would be ignored.
            return eval(la, t->get_arg(0)) + eval(la, t->get_arg(1));
        }
        if (s == tm.get_rat_times_symbol() || s == tm.get_int_times_symbol()) return eval(la, t->get_arg(0)) * eval(la, t->get_arg(1));
        const Term *v = la.get_model_value(t);
        // This check records a failure but does not stop, hence the null test below.
        EXPECT_NE(v, nullptr);
        if (v) tm.get_number(v->get_symbol(), &n);
        return n;
    }
    bool holds(LaSolverInterface &la, TLit l)
    {
        const Term *a = tlit_atom(l);
        const int c = eval(la, a->get_arg(0)).compare(eval(la, a->get_arg(1)));
        // Any atom that is not an equality is taken as "at most". With x = 3, the atom x <= 2
        // compares as 1 and is false, so its negation holds.
        const bool v = tm.is_equality(a->get_symbol()) ? c == 0 : c <= 0;
        return v != tlit_negated(l);
    }

    // A random linear term over the variables.
    const Term *random_sum(std::mt19937 &rng)
    {
        const Term *sum = nullptr;
        for (const Term *v : vars) {
            // Coefficients run from -3 to 3. The cast comes before the subtraction because the
            // generator's values are unsigned and 0 - 3 would wrap.
            long a = static_cast<long>(rng() % 7) - 3;
            if (a == 0) continue;
            const Term *t = tm.make_times(num(a), v);
            sum = sum ? tm.make_plus(sum, t) : t;
        }
        // If all coefficients came out zero, the first variable stands in, so at least one
        // variable must exist before the call.
        return sum ? sum : vars.front();
    }
};


} // namespace drev
