// Shared pieces of the IC3 engine tests: a handle over a fresh environment
// with a model read from annotated SMT-LIB v2 text, and the independent
// judge (z3) of every verdict: invariants are re-checked as inductive,
// counterexamples replayed step by step.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ic3engines/drev_ic3.h"
#include "smt/api/c_api_internal.h"
#include "smt/dpll/dpll_test_util.h"
#include "smt/parsers/term_printer.h"
#include "temp_dir.h"
#include "test_paths.h"

namespace ic3_test {

using drev::Term;

inline const Term *T(drev_term t) { return static_cast<const Term *>(t.impl); }

// The CHC benchmark folder beside the repository (KORLIX_CHC_DIR names
// another one); empty when there is none.
inline std::string chc_dir()
{
    const char *env = std::getenv("KORLIX_CHC_DIR");
    std::vector<std::string> dirs;
    if (env && *env) dirs.push_back(env);
    for (const char *up : {"/../shared/bench/chc", "/../../shared/bench/chc"}) dirs.push_back(test_util::source_dir() + up);
    for (const std::string &d : dirs)
        if (std::ifstream(d + "/TIMES.tsv")) return d;
    return "";
}

// One environment and one IC3 handle over it.
struct Session {
    drev_env env{};
    drev_ic3_handle *h = nullptr;

    Session()
    {
        drev_config cfg = drev_create_config();
        env = drev_create_env(cfg);
        drev_destroy_config(cfg);
        h = drev_ic3_create(env);
    }
    explicit Session(const std::string &vmt) : Session()
    {
        EXPECT_EQ(drev_ic3_read_model_string(h, vmt.c_str()), 0) << drev_ic3_last_error_message(h);
    }
    ~Session()
    {
        drev_ic3_destroy(h);
        drev_destroy_env(env);
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    drev::TermManager *tm() const { return drev::capi::tmgr(env); }
    std::string error() const { return drev_ic3_last_error_message(h); }
};

// The runs of a witness array (each run closed by a null, the array by a
// second null).
inline std::vector<std::vector<const Term *>> witness_steps(const drev_term *w)
{
    std::vector<std::vector<const Term *>> steps;
    for (size_t k = 0; w[k].impl; ++k) {
        steps.emplace_back();
        for (; w[k].impl; ++k) steps.back().push_back(T(w[k]));
    }
    return steps;
}

// The z3 judge does not read ((_ divisible k) t): each such application is
// written as (= (mod t k) 0), which means the same over the integers.
inline std::string without_divisible(const std::string &text)
{
    const std::string head = "((_ divisible ";
    std::string out;
    size_t at = 0;
    for (size_t p; (p = text.find(head, at)) != std::string::npos;) {
        out.append(text, at, p - at);
        size_t k_end = text.find(')', p + head.size());
        const std::string k = text.substr(p + head.size(), k_end - p - head.size());
        // the argument runs to the parenthesis that closes the application
        size_t q = k_end + 1;
        int depth = 1;
        for (; q < text.size() && depth > 0; ++q) {
            if (text[q] == '(') ++depth;
            if (text[q] == ')') --depth;
        }
        std::string arg = text.substr(k_end + 1, q - 1 - (k_end + 1));
        while (!arg.empty() && arg.front() == ' ') arg.erase(0, 1);
        out += "(= (mod " + without_divisible(arg) + " " + k + ") 0)";
        at = q;
    }
    out.append(text, at, std::string::npos);
    return out;
}

inline std::string z3_output(const std::string &script)
{
    const std::string &dir = test_util::test_scratch_dir();
    static unsigned n = 0;
    std::string path = dir + "/judge" + std::to_string(++n) + ".smt2";
    std::ofstream(path) << without_divisible(script);
    std::string out;
    dpll_test::run_program({"z3", path}, &out);
    return out;
}

inline std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) out.push_back(l);
    return out;
}

// A script that defines the given terms (declarations, one definition per
// application) and names them; the queries refer to the names.
struct Script {
    drev::TermManager *tm;
    std::vector<const Term *> terms;
    std::string body;

    std::string name(const Term *t)
    {
        drev::SmtLib2TermPrinter p(tm, nullptr, "", "", true, nullptr);
        std::string n;
        p.definition_name(t, n);
        if (t->get_arity() == 0) {
            std::ostringstream out;
            p.print_term(out, t);
            return out.str();
        }
        return n;
    }
    std::string text(const std::string &queries)
    {
        drev::SmtLib2TermPrinter p(tm, nullptr, "", "", true, nullptr);
        std::ostringstream out;
        p.print_formulas(out, terms);
        return out.str() + queries;
    }
    // The answers of z3 to each assertion, each checked in a script of its
    // own (z3's incremental mode is slow on large circuits).
    std::vector<std::string> answers(const std::vector<std::string> &assertions)
    {
        std::string defs = text("");
        std::vector<std::string> out;
        for (const std::string &a : assertions) {
            const std::string reply = z3_output(defs + "(assert " + a + ")\n(check-sat)\n");
            std::vector<std::string> l = lines(reply);
            // a script z3 refused in part is no judgement
            const bool refused = reply.find("(error") != std::string::npos;
            out.push_back(refused ? "error: " + reply : l.empty() ? "" : l.back());
        }
        return out;
    }
};

// The state variables of the handle's model and their next-state copies.
inline bool state_vars(drev_ic3_handle *h, drev::TermManager::TermVector &from, drev::TermManager::TermVector &to)
{
    int n = drev_ic3_num_state_vars(h);
    for (int i = 0; i < n; ++i) {
        drev_term a, b;
        if (drev_ic3_get_state_var(h, i, &a, &b) != 0) return false;
        from.push_back(T(a));
        to.push_back(T(b));
    }
    return n >= 0;
}

// After a proof of property `prop`: Init => Inv, Inv & T => Inv', Inv => P,
// each judged unsat by z3. With `judge`, the invariant is judged against
// that session's model instead (the same variables by name): a model that
// the proving session only reduced must keep the proving session's
// invariant.
inline void check_invariant(Session &s, int prop, Session *judge = nullptr)
{
    drev_term *w = drev_ic3_witness(s.h);
    ASSERT_NE(w, nullptr) << s.error();
    auto clauses = witness_steps(w);
    std::free(w);
    Session &j = judge ? *judge : s;
    drev::TermManager *tm = j.tm();
    const Term *inv = tm->get_true_term();
    for (const auto &c : clauses) {
        const Term *cl = tm->get_false_term();
        for (const Term *l : c) cl = tm->make_or(cl, judge ? tm->copy_term_from(s.tm(), l) : l);
        inv = tm->make_and(inv, cl);
    }
    drev::TermManager::TermVector from, to;
    ASSERT_TRUE(state_vars(j.h, from, to));
    const Term *inv_next = tm->substitute(inv, from, to);
    const Term *init = T(drev_ic3_get_init(j.h)), *trans = T(drev_ic3_get_trans(j.h));
    const Term *p = T(drev_ic3_get_property(j.h, prop));
    Script sc{tm, {init, trans, p, inv, inv_next}, ""};
    std::string I = sc.name(init), Tr = sc.name(trans), P = sc.name(p), V = sc.name(inv), V1 = sc.name(inv_next);
    std::vector<std::string> q = {"(and " + I + " (not " + V + "))", "(and " + V + " " + Tr + " (not " + V1 + "))",
                                  "(and " + V + " (not " + P + "))"};
    EXPECT_EQ(sc.answers(q), (std::vector<std::string>{"unsat", "unsat", "unsat"}))
        << clauses.size() << " clauses";
}

// After a proof by parameter synthesis: the witness is one formula, the
// region of safe parameter values, that holds in every initial state of
// a model that is safe for all of them.
inline void check_region_holds_initially(Session &s)
{
    drev_term *w = drev_ic3_witness(s.h);
    ASSERT_NE(w, nullptr) << s.error();
    auto steps = witness_steps(w);
    std::free(w);
    ASSERT_EQ(steps.size(), 1u);
    ASSERT_EQ(steps[0].size(), 1u);
    drev::TermManager *tm = s.tm();
    const Term *init = T(drev_ic3_get_init(s.h)), *region = steps[0][0];
    Script sc{tm, {init, region}, ""};
    EXPECT_EQ(sc.answers({"(and " + sc.name(init) + " (not " + sc.name(region) + "))"}),
              std::vector<std::string>{"unsat"})
        << tm->term_to_string(region);
}

// After a violation of property `prop`: the first state is initial, each
// state with its inputs leads to the next under T, the last violates P.
inline void check_counterexample(Session &s, int prop)
{
    drev_term *w = drev_ic3_witness(s.h);
    ASSERT_NE(w, nullptr) << s.error();
    auto steps = witness_steps(w);
    std::free(w);
    drev::TermManager *tm = s.tm();
    const Term *init = T(drev_ic3_get_init(s.h)), *trans = T(drev_ic3_get_trans(s.h));
    const Term *p = T(drev_ic3_get_property(s.h, prop));
    // Without state variables (a system of nullary predicates) the witness
    // has no literal to show: the initial states themselves must violate P.
    if (steps.empty() && drev_ic3_num_state_vars(s.h) == 0) {
        Script sc{tm, {init, p}, ""};
        EXPECT_EQ(sc.answers({"(and " + sc.name(init) + " (not " + sc.name(p) + "))"}),
                  std::vector<std::string>{"sat"});
        return;
    }
    ASSERT_FALSE(steps.empty());
    drev::TermManager::TermVector from, to;
    ASSERT_TRUE(state_vars(s.h, from, to));
    auto conj = [&](const std::vector<const Term *> &ls) {
        const Term *c = tm->get_true_term();
        for (const Term *l : ls) c = tm->make_and(c, l);
        return c;
    };
    std::vector<const Term *> states, nexts;
    for (const auto &st : steps) {
        states.push_back(conj(st));
        // The next-state copy of the step's state literals only.
        std::vector<const Term *> sl;
        for (const Term *l : st) {
            const Term *v = l->get_arity() ? l->get_arg(0) : l;
            if (std::find(from.begin(), from.end(), v) != from.end()) sl.push_back(l);
        }
        nexts.push_back(tm->substitute(conj(sl), from, to));
    }
    Script sc{tm, {init, trans, p}, ""};
    for (size_t k = 0; k < steps.size(); ++k) {
        sc.terms.push_back(states[k]);
        sc.terms.push_back(nexts[k]);
    }
    std::vector<std::string> q = {"(and " + sc.name(init) + " " + sc.name(states[0]) + ")"};
    for (size_t k = 0; k + 1 < steps.size(); ++k) {
        q.push_back("(and " + sc.name(states[k]) + " " + sc.name(trans) + " " + sc.name(nexts[k + 1]) + ")");
    }
    q.push_back("(and " + sc.name(states.back()) + " (not " + sc.name(p) + "))");
    EXPECT_EQ(sc.answers(q), std::vector<std::string>(steps.size() + 1, "sat"))
        << steps.size() << " steps";
}

// After a violation of the liveness property `prop` (its signal must
// eventually hold for ever) by a lasso: the first state is initial, each
// state with its inputs leads to the next under T, the last state equals an
// earlier one on every state variable, and the signal is false in a state
// of the loop between them. Every step is judged by z3.
inline void check_lasso(drev_ic3_handle *h, drev::TermManager *tm, int prop)
{
    drev_term *w = drev_ic3_witness(h);
    ASSERT_NE(w, nullptr) << drev_ic3_last_error_message(h);
    auto steps = witness_steps(w);
    std::free(w);
    ASSERT_GE(steps.size(), 2u) << "a lasso has a loop";
    drev::TermManager::TermVector from, to;
    ASSERT_TRUE(state_vars(h, from, to));
    auto conj = [&](const std::vector<const Term *> &ls) {
        const Term *c = tm->get_true_term();
        for (const Term *l : ls) c = tm->make_and(c, l);
        return c;
    };
    // The state part of each step, as the set of its printed literals.
    std::vector<std::vector<const Term *>> state_lits;
    std::vector<std::set<std::string>> printed;
    for (const auto &st : steps) {
        state_lits.emplace_back();
        printed.emplace_back();
        for (const Term *l : st) {
            const Term *v = l->get_arity() ? l->get_arg(0) : l;
            if (std::find(from.begin(), from.end(), v) == from.end()) continue;
            state_lits.back().push_back(l);
            printed.back().insert(tm->term_to_string(l));
        }
    }
    const size_t k = steps.size() - 1;
    EXPECT_EQ(printed[k].size(), from.size()) << "the last state is given in full";
    size_t j = k;
    for (size_t i = 0; i < k && j == k; ++i)
        if (printed[i] == printed[k]) j = i;
    ASSERT_LT(j, k) << "the last state repeats no earlier state";
    const Term *init = T(drev_ic3_get_init(h)), *trans = T(drev_ic3_get_trans(h));
    const Term *p = T(drev_ic3_get_property(h, prop));
    Script sc{tm, {init, trans, p}, ""};
    std::vector<const Term *> states, nexts;
    for (size_t i = 0; i <= k; ++i) {
        states.push_back(conj(steps[i]));
        nexts.push_back(tm->substitute(conj(state_lits[i]), from, to));
        sc.terms.push_back(states.back());
        sc.terms.push_back(nexts.back());
    }
    std::vector<std::string> q = {"(and " + sc.name(init) + " " + sc.name(states[0]) + ")"};
    for (size_t i = 0; i < k; ++i)
        q.push_back("(and " + sc.name(states[i]) + " " + sc.name(trans) + " " + sc.name(nexts[i + 1]) + ")");
    const size_t transitions = q.size();
    for (size_t i = j; i < k; ++i) q.push_back("(and " + sc.name(states[i]) + " (not " + sc.name(p) + "))");
    std::vector<std::string> a = sc.answers(q);
    EXPECT_EQ(std::vector<std::string>(a.begin(), a.begin() + long(transitions)),
              std::vector<std::string>(transitions, "sat"))
        << k + 1 << " steps, loop back to step " << j;
    EXPECT_NE(std::find(a.begin() + long(transitions), a.end(), "sat"), a.end())
        << "the signal holds all along the loop from step " << j;
}

// What ic3-check's portfolio did (its -p account on the error stream):
// for each engine, by its mode and options ("1" or "1 drevlin...=true"),
// the outcome ("won", "ended", "stopped" or "not started") and how often it
// was held to its share. `status` receives the exit status, `out` what was
// printed on the standard output.
struct PortfolioRun {
    int status = -1;
    std::string out;
    std::map<std::string, std::string> outcome;
    std::map<std::string, int> holds;
    // the processor time it had taken at the portfolio's last reading (s)
    std::map<std::string, double> cpu;
    // the largest depth up to which the engine showed the last property it
    // checked free of counterexamples (-1 for none)
    std::map<std::string, int> depth;
    std::string winner() const
    {
        for (const auto &[engine, what] : outcome)
            if (what == "won") return engine;
        return "";
    }
};

inline PortfolioRun run_portfolio(const std::vector<std::string> &args, const std::string &name)
{
    PortfolioRun r;
    const std::string err = test_util::test_scratch_dir() + "/" + name + ".portfolio";
    std::string cmd = "exec timeout 120 " + test_util::bin_dir() + "/ic3-check -p";
    for (const std::string &a : args) cmd += " '" + a + "'";
    r.status = dpll_test::run_program({"sh", "-c", cmd + " 2>" + err}, &r.out);
    std::ifstream in(err);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("portfolio: mode ", 0) != 0) continue;
        size_t colon = line.find(": ", 16);
        if (colon == std::string::npos) continue;
        const std::string engine = line.substr(16, colon - 16), rest = line.substr(colon + 2);
        if (rest == "not started") {
            r.outcome[engine] = rest;
            continue;
        }
        size_t held = rest.find("held "), comma = rest.rfind(", ");
        if (held == std::string::npos || comma == std::string::npos) continue;
        r.holds[engine] = std::atoi(rest.c_str() + held + 5);
        r.cpu[engine] = std::atof(rest.c_str());
        if (size_t depth = rest.find(", depth "); depth != std::string::npos)
            r.depth[engine] = std::atoi(rest.c_str() + depth + 8);
        r.outcome[engine] = rest.substr(comma + 2);
    }
    return r;
}

} // namespace ic3_test
