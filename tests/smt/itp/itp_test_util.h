// Shared pieces of the proof, core and interpolation tests: environments
// with options, Boolean constants, random CNFs, and z3 (the independent
// judge) on formulas of the term manager.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../simplify/z3_util.h"
#include "smt/api/environment.h"
#include "smt/parsers/smtlib2_parser.h"
#include "smt/parsers/term_printer.h"
#include "smt/terms/term_manager.h"
#include "smt/utils/configuration_setter.h"

namespace itp_test {

using drev::Term;
using drev::TermManager;

inline drev::Configuration make_config(std::initializer_list<std::pair<std::string, std::string>> options)
{
    drev::Configuration config;
    drev::ConfigurationSetter setter;
    setter.register_options();
    for (const auto &[k, v] : options) setter.set_option(k, v, 1);
    setter.apply(config);
    return config;
}

struct Env {
    drev::Configuration config;
    std::unique_ptr<drev::Environment> env;
    TermManager &tm;
    explicit Env(std::initializer_list<std::pair<std::string, std::string>> options)
        : config(make_config(options)), env(std::make_unique<drev::Environment>(config)),
          tm(*env->get_term_manager())
    {
    }
    const Term *var(const std::string &name)
    {
        return tm.make_constant(tm.make_symbol(name, tm.get_bool_type()));
    }
    // a clause of signed variable numbers over the constants x1, x2, ...
    const Term *clause(const std::vector<int> &lits)
    {
        const Term *c = nullptr;
        for (int l : lits) {
            const Term *a = var("x" + std::to_string(l < 0 ? -l : l));
            if (l < 0) a = tm.make_not(a);
            c = c ? tm.make_or(c, a) : a;
        }
        return c ? c : tm.get_false_term();
    }
};

using Cnf = std::vector<std::vector<int>>;

inline Cnf random_3cnf(unsigned seed, int vars, int clauses)
{
    std::mt19937 rng(seed);
    Cnf cnf;
    for (int i = 0; i < clauses; ++i) {
        std::vector<int> c;
        while (c.size() < 3) {
            int v = int(rng() % unsigned(vars)) + 1;
            bool dup = false;
            for (int l : c) dup |= (l == v || l == -v);
            if (!dup) c.push_back(rng() % 2 ? v : -v);
        }
        cnf.push_back(c);
    }
    return cnf;
}

// The lines a command prints (popen; the command is built by the test).
inline std::vector<std::string> output_lines(const std::string &cmd)
{
    std::vector<std::string> lines;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return lines;
    char buf[1 << 16];
    while (fgets(buf, sizeof buf, p)) {
        std::string l = buf;
        while (!l.empty() && l.back() == '\n') l.pop_back();
        lines.push_back(l);
    }
    pclose(p);
    return lines;
}

// A congruence (S ≡ R mod G) is printed as the divisibility test of S - R,
// which this z3 reads only as (= (mod (- S R) G) 0): a script with the tests
// spelt that way.
inline std::string for_z3(const std::string &text)
{
    std::string defs;
    const std::regex divisible(R"(\(\(_ divisible (\d+)\) )");
    std::set<std::string> moduli;
    for (std::sregex_iterator it(text.begin(), text.end(), divisible), end; it != end; ++it) moduli.insert((*it)[1]);
    for (const std::string &g : moduli)
        defs += "(define-fun divides_" + g + " ((s Int)) Bool (= (mod s " + g + ") 0))\n";
    return defs + std::regex_replace(text, divisible, "(divides_$1 ");
}

// The formulas as one SMT-LIB script asserting their conjunction, with
// (check-sat); z3 answers the first line.
inline std::string script(TermManager *tm, const std::vector<const Term *> &formulas)
{
    const Term *conj = tm->get_true_term();
    for (const Term *f : formulas) conj = tm->make_and(conj, f);
    drev::SmtLib2TermPrinter printer(tm, nullptr, "", "", false);
    std::ostringstream out;
    printer.print_formula(out, conj);
    out << "(check-sat)\n";
    return for_z3(out.str());
}

inline std::string z3_verdict(TermManager *tm, const std::vector<const Term *> &formulas)
{
    std::vector<std::string> lines = drev::test::run_z3(script(tm, formulas));
    for (const std::string &l : lines)
        if (l == "sat" || l == "unsat" || l == "unknown") return l;
    return lines.empty() ? "no answer" : lines.front();
}

// Calls f once on every distinct subterm of t (t included).
template <class F>
inline void for_each_subterm(const Term *t, F f)
{
    std::vector<const Term *> stack{t};
    std::set<const Term *> seen;
    while (!stack.empty()) {
        const Term *u = stack.back();
        stack.pop_back();
        if (!seen.insert(u).second) continue;
        f(u);
        for (uint64_t i = 0; i < u->get_arity(); ++i) stack.push_back(u->get_arg(i));
    }
}

// The uninterpreted constants and functions a term uses.
inline void symbols_of(const TermManager *tm, const Term *t, std::set<const drev::Symbol *> &out)
{
    for_each_subterm(t, [&](const Term *u) {
        if (!tm->is_interpreted(u->get_symbol())) out.insert(u->get_symbol());
    });
}

// Arithmetic terms over integer or real constants.
struct Arith {
    TermManager &tm;
    bool ints;
    Arith(TermManager &m, bool integers) : tm(m), ints(integers) {}
    const Term *var(const std::string &n)
    {
        return tm.make_constant(tm.make_symbol(n, ints ? tm.get_int_type() : tm.get_real_type()));
    }
    const Term *num(long n) { return tm.make_number(drev::Number(n)); }
    const Term *lin(const std::vector<std::pair<long, const Term *>> &terms, long k)
    {
        const Term *s = num(k);
        for (auto [c, x] : terms) s = tm.make_plus(s, tm.make_times(num(c), x));
        return s;
    }
    const Term *leq(const Term *a, const Term *b) { return tm.make_leq(a, b); }
    const Term *lt(const Term *a, const Term *b) { return tm.make_not(tm.make_leq(b, a)); }
    const Term *eq(const Term *a, const Term *b) { return tm.make_equal(a, b); }
};

// Two sides of an unsatisfiable problem.
struct Split {
    std::string name;
    std::vector<const Term *> a, b;
};

// z3 judges an interpolant itp of a and b: a and not itp unsatisfiable, itp
// and b unsatisfiable, itp over symbols a and b share.
inline void check_interpolant(TermManager &tm, const std::vector<const Term *> &a, const std::vector<const Term *> &b,
                              const Term *itp)
{
    ASSERT_NE(itp, nullptr);
    std::vector<const Term *> a_not_i = a, i_b = b;
    a_not_i.push_back(tm.make_not(itp));
    i_b.push_back(itp);
    EXPECT_EQ(z3_verdict(&tm, a_not_i), "unsat") << "A does not imply " << tm.term_to_string(itp);
    EXPECT_EQ(z3_verdict(&tm, i_b), "unsat") << tm.term_to_string(itp) << " is consistent with B";
    std::set<const drev::Symbol *> sa, sb, si;
    for (const Term *f : a) symbols_of(&tm, f, sa);
    for (const Term *f : b) symbols_of(&tm, f, sb);
    symbols_of(&tm, itp, si);
    for (const drev::Symbol *x : si)
        EXPECT_TRUE(sa.count(x) && sb.count(x)) << x->get_name() << " is not shared in " << tm.term_to_string(itp);
}

inline void check_interpolant(TermManager &tm, const Split &s, const Term *itp)
{
    SCOPED_TRACE(s.name);
    check_interpolant(tm, s.a, s.b, itp);
}

// The interpolant of one group, or null (a failure) when the environment
// refuses it.
inline const Term *interpolant_of(drev::Environment &env, int group, const std::string &context)
{
    try {
        return env.get_interpolant({group});
    } catch (const std::exception &x) {
        ADD_FAILURE() << context << ": " << x.what();
        return nullptr;
    }
}

// Batched z3 judgement of interpolants: each interpolant adds two queries
// (its side and not I, I and the other side; both must be unsat) with what
// a sat answer would mean; its symbols are checked at once to be shared.
// plain is the interpolant as z3 reads it, with defs (by default the
// interpolant itself, no definitions).
struct InterpolantQueries {
    std::string queries;
    std::vector<std::string> what;

    void add(TermManager &tm, const std::vector<const Term *> &mine, const std::vector<const Term *> &theirs,
             const Term *itp, const std::string &who, const Term *plain = nullptr,
             const std::vector<const Term *> &defs = {})
    {
        if (!plain) plain = itp;
        const std::string text = tm.term_to_string(itp);
        std::vector<const Term *> a_not_i = mine, i_b = theirs;
        a_not_i.insert(a_not_i.end(), defs.begin(), defs.end());
        i_b.insert(i_b.end(), defs.begin(), defs.end());
        a_not_i.push_back(tm.make_not(plain));
        i_b.push_back(plain);
        // (reset) between the queries: z3 solves each afresh, as when run
        // on its own
        queries += script(&tm, a_not_i) + "(reset)\n" + script(&tm, i_b) + "(reset)\n";
        what.push_back(who + ": its side does not imply " + text);
        what.push_back(who + ": consistent with the other side: " + text);
        std::set<const drev::Symbol *> sa, sb, si;
        for (const Term *f : mine) symbols_of(&tm, f, sa);
        for (const Term *f : theirs) symbols_of(&tm, f, sb);
        symbols_of(&tm, itp, si);
        for (const drev::Symbol *x : si)
            EXPECT_TRUE(sa.count(x) && sb.count(x)) << who << ": " << x->get_name() << " not shared in " << text;
    }
    // One z3 run over every query added; each answer must be unsat.
    void judge()
    {
        if (what.empty()) return;
        std::vector<std::string> answers;
        for (const std::string &l : drev::test::run_z3(queries))
            if (l == "sat" || l == "unsat" || l == "unknown") answers.push_back(l);
        EXPECT_EQ(answers.size(), what.size()) << "z3 did not answer every query";
        for (size_t i = 0; i < answers.size() && i < what.size(); ++i) EXPECT_EQ(answers[i], "unsat") << what[i];
        queries.clear();
        what.clear();
    }
};

// Asserts A and B in two new groups and solves; the answer (0 unsat, 1 sat)
// must be z3's. Returns the answer and the two groups.
struct Solved {
    int answer, ga, gb;
};
// With verdict, z3 is asked only while it is empty (the first of several
// solves of one problem), and its answer is kept there.
inline Solved solve_split(drev::Environment &env, TermManager &tm, const Split &s, std::string *verdict = nullptr)
{
    int ga = env.create_itp_group(), gb = env.create_itp_group();
    env.set_itp_group(ga);
    for (const Term *f : s.a) env.assert_formula(f);
    env.set_itp_group(gb);
    for (const Term *f : s.b) env.assert_formula(f);
    int r = env.solve();
    std::string judged;
    if (!verdict || verdict->empty()) {
        std::vector<const Term *> all = s.a;
        all.insert(all.end(), s.b.begin(), s.b.end());
        judged = z3_verdict(&tm, all);
        if (verdict) *verdict = judged;
    } else {
        judged = *verdict;
    }
    EXPECT_EQ(r == 0 ? "unsat" : r == 1 ? "sat" : "unknown", judged) << s.name;
    return {r, ga, gb};
}

} // namespace itp_test
