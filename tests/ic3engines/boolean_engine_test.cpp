// The Boolean IC3 engine and bounded model checking on finite systems:
// counters, mutual exclusion, shift registers and AIGER models, each safe
// and unsafe. Every verdict is judged by z3 (invariant inductive, trace
// replayed); the AIGER verdicts must equal berkeley-abc's pdr.
#include <gtest/gtest.h>

#include <fstream>

#include "ic3_test_util.h"

namespace {

using ic3_test::Session;

std::string decl_state(const std::string &v)
{
    return "(declare-fun " + v + " () Bool)\n(declare-fun " + v + ".next () Bool)\n(define-fun .s_" + v +
           " () Bool (! " + v + " :next " + v + ".next))\n";
}

std::string model(const std::string &decls, const std::string &init, const std::string &trans,
                  const std::vector<std::string> &props)
{
    std::string s = decls + "(define-fun .init () Bool (! " + init + " :init true))\n" +
                    "(define-fun .trans () Bool (! " + trans + " :trans true))\n";
    for (size_t i = 0; i < props.size(); ++i) {
        s += "(define-fun .p" + std::to_string(i) + " () Bool (! " + props[i] + " :invar-property " +
             std::to_string(i) + "))\n";
    }
    return s;
}

std::string bit(const char *prefix, int i) { return prefix + std::to_string(i); }

// An n-bit counter with an enable input. With a limit it wraps to 0 after
// reaching the limit; the property says the counter never has all bits set.
std::string counter(int n, int limit)
{
    std::string d = "(declare-fun en () Bool)\n", init = "(and true", trans = "(and true", all = "(and";
    std::string carry = "en", at_limit = "(and";
    for (int i = 0; i < n; ++i) {
        d += decl_state(bit("c", i));
        init += " (not " + bit("c", i) + ")";
        all += " " + bit("c", i);
        at_limit += (limit >> i) & 1 ? " " + bit("c", i) : " (not " + bit("c", i) + ")";
    }
    at_limit += ")";
    for (int i = 0; i < n; ++i) {
        std::string inc = "(xor " + bit("c", i) + " " + carry + ")";
        std::string next = limit < 0 ? inc : "(and (not " + at_limit + ") " + inc + ")";
        trans += " (= " + bit("c", i) + ".next " + next + ")";
        carry = "(and " + bit("c", i) + " " + carry + ")";
    }
    return model(d, init + ")", trans + ")", {"(not " + all + "))"});
}

// Two processes and a turn bit; a process enters its critical section only
// on its turn and hands the turn over when it leaves. Without the turn test
// for process 1 the property fails.
std::string mutex(bool broken)
{
    std::string d = "(declare-fun r0 () Bool)(declare-fun r1 () Bool)(declare-fun q0 () Bool)(declare-fun q1 () Bool)\n";
    d += decl_state("c0") + decl_state("c1") + decl_state("t");
    std::string enter1 = broken ? "r1" : "(and r1 t)";
    std::string trans = "(and (= c0.next (ite c0 (not q0) (and r0 (not t))))"
                        " (= c1.next (ite c1 (not q1) " + enter1 + "))"
                        " (= t.next (ite (and c0 q0) true (ite (and c1 q1) false t))))";
    return model(d, "(and (not c0) (not c1) (not t))", trans, {"(not (and c0 c1))"});
}

// An n-bit shift register fed by an input. Unsafe: it fills with ones.
// Safe: the input only enters when the first bit is clear, so no two
// adjacent bits are ever both set.
std::string shift(int n, bool safe)
{
    std::string d = "(declare-fun d () Bool)\n", init = "(and true", trans = "(and true";
    for (int i = 0; i < n; ++i) {
        d += decl_state(bit("r", i));
        init += " (not " + bit("r", i) + ")";
        trans += " (= " + bit("r", i) + ".next " + (i == 0 ? (safe ? "(and d (not r0))" : "d") : bit("r", i - 1)) + ")";
    }
    std::string last = bit("r", n - 1), before = bit("r", n - 2);
    std::string prop = safe ? "(not (and " + before + " " + last + "))" : "(not (and " + before + " " + last + "))";
    return model(d, init + ")", trans + ")", {prop});
}

// A constraint in trans (no next-state definition): the free counter may
// count only from an even value, so it stops at 1 and never has all bits set.
std::string constrained_counter()
{
    std::string m = counter(4, -1);
    const std::string at = "(define-fun .trans () Bool (! (and true";
    return m.replace(m.find(at), at.size(), at + " (or (not en) (not c0))");
}

struct Case {
    const char *name;
    std::string vmt;
    int verdict; // 0 safe, 1 unsafe
};

std::vector<Case> systems()
{
    return {
        {"counter4_wraps_at_9", counter(4, 9), 0},
        {"counter4_free", counter(4, -1), 1},
        {"counter6_wraps_at_50", counter(6, 50), 0},
        {"mutex", mutex(false), 0},
        {"mutex_broken", mutex(true), 1},
        {"shift8_guarded", shift(8, true), 0},
        {"shift8_free", shift(8, false), 1},
        {"counter4_constrained", constrained_counter(), 0},
    };
}

void judge(Session &s, int verdict, int prop = 0)
{
    if (verdict == 0) {
        ic3_test::check_invariant(s, prop);
    } else {
        ic3_test::check_counterexample(s, prop);
    }
}

TEST(BooleanIC3, VerdictsOfSmallSystemsAreJudgedByZ3)
{
    for (const Case &c : systems()) {
        SCOPED_TRACE(c.name);
        Session s(c.vmt);
        ASSERT_EQ(drev_ic3_init(s.h, 0), 0) << s.error();
        ASSERT_EQ(drev_ic3_prove(s.h, 0), c.verdict) << s.error();
        judge(s, c.verdict);
    }
}

// Every variant of the core's queries and generalization keeps the verdicts
// sound: relative induction off or tried second, counterexamples to
// generalization, short counterexamples, one drop per generalization,
// approximate queries, a main solver reset after every few queries, no
// model lifting, dual-rail lifting forced on functional relations (which
// otherwise lift by the solver's conflict), the solver over MiniSat. The
// constrained counter lifts by dual rail in every variant.
TEST(BooleanIC3, CoreVariantsKeepTheVerdicts)
{
    const std::vector<std::vector<std::pair<const char *, const char *>>> variants = {
        {{"ic3core.use_ctg", "true"}},
        {{"ic3core.use_ctg", "true"}, {"ic3core.indgen_down_maxfail", "0"}},
        {{"ic3core.try_norelind", "true"}},
        {{"ic3core.use_relind", "false"}},
        {{"ic3core.short_cex", "true"}},
        {{"ic3core.indgen_maxiter", "1"}},
        {{"ic3core.solve_approx_limit", "3"}},
        {{"drevlin.reset_frequency", "2"}},
        {{"ic3core.genmodel_maxiter", "0"}},
        {{"ic3core.genmodel_dr", "true"}},
        {{"ic3core.sat_solver", "minisat"}},
        {{"ic3core.sat_solver", "minisat"}, {"ic3core.use_ctg", "true"}, {"drevlin.reset_frequency", "2"}},
    };
    std::vector<Case> cases = systems();
    for (const auto &v : variants) {
        for (size_t k : {2u, 3u, 4u, 6u, 7u}) {
            const Case &c = cases[k];
            SCOPED_TRACE(std::string(c.name) + " with " + v[0].first + "=" + v[0].second);
            Session s(c.vmt);
            for (const auto &o : v) ASSERT_EQ(drev_ic3_set_option(s.h, o.first, o.second), 0) << s.error();
            ASSERT_EQ(drev_ic3_init(s.h, 0), 0) << s.error();
            ASSERT_EQ(drev_ic3_prove(s.h, 0), c.verdict) << s.error();
            judge(s, c.verdict);
        }
    }
}

// The same systems with their inputs written as state variables whose next
// value the transition relation leaves free (a common way to write inputs:
// the runs are the same, and properties may then name them). Every engine
// must keep the verdict; the lifting of predecessors once took the free
// next values for values the predecessor had to reach, found no state
// literal needed and lifted every predecessor to the set of all states,
// which proved the unsafe systems safe.
std::string inputs_as_free_states(std::string vmt)
{
    for (;;) {
        const std::string head = "(declare-fun ", tail = " () Bool)";
        size_t at = 0, found = std::string::npos;
        while ((at = vmt.find(head, at)) != std::string::npos) {
            size_t end = vmt.find(tail, at);
            std::string v = vmt.substr(at + head.size(), end - at - head.size());
            if (v.find(".next") == std::string::npos &&
                vmt.find("(declare-fun " + v + ".next ") == std::string::npos) {
                found = at;
                break;
            }
            at = end;
        }
        if (found == std::string::npos) return vmt;
        size_t end = vmt.find(tail, found) + tail.size();
        std::string v = vmt.substr(found + head.size(), end - tail.size() - found - head.size());
        vmt.replace(found, end - found, decl_state(v));
    }
}

TEST(IC3Engines, StateVariablesWithFreeNextValuesKeepEveryVerdict)
{
    std::vector<Case> cases;
    for (const Case &c : systems()) {
        cases.push_back({c.name, inputs_as_free_states(c.vmt), c.verdict});
        ASSERT_NE(cases.back().vmt, c.vmt) << c.name << " has inputs to rewrite";
    }
    // The 6-bit counter that counts while its input is high and fails at
    // 50: its shortest counterexample is 50 steps long.
    std::string at50 = counter(6, -1);
    const std::string p = "(define-fun .p0 () Bool (! ";
    size_t from = at50.find(p) + p.size(), to = at50.find(" :invar-property", from);
    at50.replace(from, to - from, "(not (and (not c0) c1 (not c2) (not c3) c4 c5))");
    cases.push_back({"counter6_fails_at_50", inputs_as_free_states(at50), 1});
    // A property over the free variable itself: en is high at some step.
    std::string en = counter(4, 9);
    from = en.find(p) + p.size();
    to = en.find(" :invar-property", from);
    en.replace(from, to - from, "(not (and en c3))");
    cases.push_back({"counter4_enable_at_8", inputs_as_free_states(en), 1});
    for (int mode : {0, 1, 2, 3, 4, 5}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " in mode " + std::to_string(mode));
            // bounded model checking proves nothing: it searches a safe
            // system without end
            if (mode == 4 && c.verdict == 0) continue;
            Session s(c.vmt);
            ASSERT_EQ(drev_ic3_init(s.h, mode), 0) << s.error();
            ASSERT_EQ(drev_ic3_prove(s.h, 0), c.verdict) << s.error();
            // parameter synthesis answers a safe system with the region of
            // its parameters, not an invariant: its safe verdicts are the
            // ones the other modes' judged invariants prove
            if (c.verdict == 0 && (mode == 2 || mode == 3)) continue;
            judge(s, c.verdict);
        }
    }
}

// The counterexample of the free counter is as long as counting needs: the
// lowest 15 steps from 0 (with the enable set at every step but the last).
TEST(BooleanIC3, CounterexampleOfTheFreeCounterCountsUp)
{
    Session s(counter(4, -1));
    ASSERT_EQ(drev_ic3_init(s.h, 0), 0);
    ASSERT_EQ(drev_ic3_prove(s.h, 0), 1);
    drev_term *w = drev_ic3_witness(s.h);
    ASSERT_NE(w, nullptr);
    auto steps = ic3_test::witness_steps(w);
    std::free(w);
    EXPECT_GE(steps.size(), 16u);
    // The last step speaks of state variables only: its inputs are dropped.
    for (const drev::Term *l : steps.back()) {
        const drev::Term *v = l->get_arity() ? l->get_arg(0) : l;
        EXPECT_NE(std::string(v->get_symbol()->get_name()), "en");
    }
}

TEST(BoundedModelChecking, FindsTheViolationsAndStopsAtItsBound)
{
    for (const Case &c : systems()) {
        SCOPED_TRACE(c.name);
        Session s(c.vmt);
        ASSERT_EQ(drev_ic3_set_option(s.h, "bmc.max_k", "20"), 0);
        ASSERT_EQ(drev_ic3_init(s.h, 4), 0) << s.error();
        int r = drev_ic3_prove(s.h, 0);
        if (c.verdict == 1) {
            ASSERT_EQ(r, 1) << s.error();
            judge(s, 1);
        } else {
            EXPECT_EQ(r, -4);
            EXPECT_EQ(s.error(), "selected algorithm returned unknown");
            EXPECT_EQ(drev_ic3_witness(s.h), nullptr);
            EXPECT_EQ(s.error(), "status of IC3 solver is undef");
        }
    }
}

// Writing the model, reading the text into a fresh handle and proving again
// keeps every verdict.
TEST(BooleanIC3, WriteReadProveRoundTripKeepsTheVerdict)
{
    for (const Case &c : systems()) {
        SCOPED_TRACE(c.name);
        Session first(c.vmt);
        char *text = drev_ic3_write_model_string(first.h);
        ASSERT_NE(text, nullptr) << first.error();
        Session again{std::string(text)};
        std::free(text);
        ASSERT_EQ(drev_ic3_init(again.h, 0), 0) << again.error();
        ASSERT_EQ(drev_ic3_prove(again.h, 0), c.verdict) << again.error();
        judge(again, c.verdict);
    }
}

// AIGER models of the shared corpus (the smaller ones: z3 reads large
// circuits slowly), converted by the benchmark converter:
// verdicts equal the corpus's and berkeley-abc's, witnesses judged by z3.
TEST(BooleanIC3, AigerModelsAgreeWithAbcPdr)
{
    const std::string src = test_util::source_dir();
    std::string corpus;
    for (const char *up : {"/../shared/bench/aiger", "/../../shared/bench/aiger"}) {
        if (std::ifstream(src + up + "/VERDICTS.tsv")) corpus = src + up;
    }
    if (corpus.empty()) GTEST_SKIP() << "the shared AIGER corpus is not present";
    const char *models[][2] = {{"eijkS208", "safe"},    {"eijkS208c", "safe"},   {"eijkS349", "safe"},
                               {"bj08amba3g82", "safe"}, {"bj08vsar16", "unsafe"}, {"139442p0neg", "unsafe"},
                               {"139443p0", "safe"},     {"prodconsp1negnv", "unsafe"}};
    const std::string &dir = test_util::test_scratch_dir();
    for (const auto &m : models) {
        SCOPED_TRACE(m[0]);
        std::string aig = corpus + "/" + m[0] + ".aig", vmt = dir + "/" + m[0] + ".vmt", out;
        ASSERT_EQ(dpll_test::run_program({"python3", src + "/bench/ic3engines/aig2vmt.py", aig, vmt}, &out), 0);
        std::ifstream in(vmt);
        std::stringstream text;
        text << in.rdbuf();
        Session s(text.str());
        ASSERT_EQ(drev_ic3_init(s.h, 0), 0) << s.error();
        int r = drev_ic3_prove(s.h, 0);
        ASSERT_EQ(r, std::string(m[1]) == "safe" ? 0 : 1) << s.error();
        judge(s, r);
        dpll_test::run_program({"berkeley-abc", "-c", "read " + aig + "; pdr"}, &out);
        bool abc_safe = out.find("Property proved") != std::string::npos;
        bool abc_unsafe = out.find("was asserted") != std::string::npos;
        ASSERT_TRUE(abc_safe || abc_unsafe) << out;
        EXPECT_EQ(r == 0, abc_safe);
    }
}

} // namespace
