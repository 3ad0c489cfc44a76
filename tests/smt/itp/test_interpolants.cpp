// Propositional Craig interpolants through the environment's groups, in the
// three interpolation systems, with proof simplification on and off. z3
// judges every interpolant I of A and B: A and not I unsatisfiable, I and B
// unsatisfiable, and I built over the symbols A and B share.
#include <regex>

#include "../../temp_dir.h"
#include "../../test_paths.h"
#include "itp_test_util.h"

using namespace itp_test;

namespace {

// A 3-bit counter from 0, unrolled over n steps, never reaching 7 by then:
// A holds the start and the first k steps, B the rest and the bad state.
Split counter(Env &e, int n, int k)
{
    // A variable is known by its name alone, so both sides reach the same bit by asking for the
    // same step and index.
    auto bit = [&](int step, int i) { return e.var("c" + std::to_string(step) + "_" + std::to_string(i)); };
    TermManager &tm = e.tm;
    Split s{"counter n=" + std::to_string(n) + " k=" + std::to_string(k), {}, {}};
    for (int i = 0; i < 3; ++i) s.a.push_back(tm.make_not(bit(0, i)));
    for (int t = 0; t < n; ++t) {
        // Step t ties the bits of t to those of t + 1, so the halves meet only in the bits of step
        // k. With n=5 and k=2, A speaks of steps 0 to 2, B of steps 2 to 5, and an interpolant may
        // use c2_0, c2_1 and c2_2 only.
        auto &side = t < k ? s.a : s.b;
        const Term *b0 = bit(t, 0), *b1 = bit(t, 1), *b2 = bit(t, 2);
        auto xor_ = [&](const Term *x, const Term *y) { return tm.make_not(tm.make_iff(x, y)); };
        // Adding one flips bit 0 at every step, bit 1 when bit 0 is set, and bit 2 when both lower
        // bits are set: 3 (b2 b1 b0 = 011) becomes 4 (100).
        side.push_back(tm.make_iff(bit(t + 1, 0), tm.make_not(b0)));
        side.push_back(tm.make_iff(bit(t + 1, 1), xor_(b1, b0)));
        side.push_back(tm.make_iff(bit(t + 1, 2), xor_(b2, tm.make_and(b1, b0))));
    }
    // After n steps the counter holds n modulo 8, so this is contradictory for the n of 5 and 6
    // used below; n=7 would make the split satisfiable.
    s.b.push_back(tm.make_and(bit(n, 0), tm.make_and(bit(n, 1), bit(n, 2))));
    return s;
}

// Three pigeons, two holes: A puts every pigeon in a hole, B forbids two
// pigeons in one hole.
Split pigeonhole(Env &e)
{
    TermManager &tm = e.tm;
    auto p = [&](int i, int j) { return e.var("p" + std::to_string(i) + std::to_string(j)); };
    Split s{"pigeonhole 3->2", {}, {}};
    for (int i = 0; i < 3; ++i) s.a.push_back(tm.make_or(p(i, 0), p(i, 1)));
    // Two holes with three pairs of pigeons each give six clauses. All six variables occur on both
    // sides, so the shared symbols rule nothing out here.
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i)
            for (int k = i + 1; k < 3; ++k) s.b.push_back(tm.make_or(tm.make_not(p(i, j)), tm.make_not(p(k, j))));
    return s;
}

// The first half of the clauses goes to A, the rest to B. Nothing makes the whole unsatisfiable;
// that depends on the seed.
Split random_halves(Env &e, unsigned seed)
{
    Cnf cnf = random_3cnf(seed, 14, 90);
    Split s{"random 3-CNF seed " + std::to_string(seed), {}, {}};
    for (size_t i = 0; i < cnf.size(); ++i) (i < cnf.size() / 2 ? s.a : s.b).push_back(e.clause(cnf[i]));
    return s;
}

void check(Env &e, const Split &s, const Term *itp) { check_interpolant(e.tm, s, itp); }

using Maker = std::function<Split(Env &)>;

// Builds and solves one split in an environment of its own, then has the interpolants of both
// groups judged from that single answer.
void run(const Maker &make, const std::string &mode, bool simplify)
{
    Env e({{"interpolation", "true"}, {"dpll.interpolation_mode", mode},
           {"dpll.proof_simplification", simplify ? "true" : "false"}});
    Split s = make(e);
    auto [r, ga, gb] = solve_split(*e.env, e.tm, s);
    // 0 is the unsatisfiable answer. A random split may be satisfiable, and then there is no
    // interpolant to ask for.
    if (r != 0) return;
    SCOPED_TRACE("mode " + mode + (simplify ? ", simplified" : ""));
    check(e, s, e.env->get_interpolant({ga}));
    // the other way round: B's side as A, with the roles swapped
    Split swapped{s.name + " swapped", s.b, s.a};
    check(e, swapped, e.env->get_interpolant({gb}));
}

} // namespace

TEST(Interpolants, CountersPigeonholeAndRandomHalvesInEveryMode)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    std::vector<Maker> makers = {
        [](Env &e) { return counter(e, 5, 2); }, [](Env &e) { return counter(e, 6, 4); },
        [](Env &e) { return pigeonhole(e); },
    };
    // The seed is captured by value because the makers run after this loop has ended.
    for (unsigned seed = 1; seed <= 4; ++seed) makers.push_back([seed](Env &e) { return random_halves(e, seed); });
    for (const char *mode : {"0", "1", "2"})
        for (bool simplify : {false, true})
            for (const Maker &m : makers) run(m, mode, simplify);
}

TEST(Interpolants, RequestsOutsideAnUnsatisfiableAnswerAreRefused)
{
    Env e({{"interpolation", "true"}, {"dpll.interpolation_mode", "0"}});
    int g = e.env->create_itp_group();
    // Only g has been created, so the next number names no group.
    EXPECT_THROW(e.env->set_itp_group(g + 1), drev::Exception);
    const Term *x = e.var("x");
    EXPECT_THROW(e.env->assert_formula(x), drev::Exception); // no group set yet
    e.env->set_itp_group(g);
    e.env->assert_formula(x);
    ASSERT_EQ(e.env->solve(), 1);
    // A try block instead of EXPECT_THROW, so that the message can be compared too.
    try {
        e.env->get_interpolant({g});
        ADD_FAILURE() << "an interpolant of a satisfiable problem";
    } catch (const drev::Exception &ex) {
        EXPECT_STREQ(ex.what(), "the environment status is not UNSAT");
    }
    Env plain({});
    try {
        plain.env->create_itp_group();
        ADD_FAILURE() << "a group without interpolation";
    } catch (const drev::Exception &ex) {
        EXPECT_STREQ(ex.what(), "Interpolation not enabled in this environment");
    }
}

TEST(Interpolants, GroupsFollowPushAndPop)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    // A stays; two B sides come and go at their own levels, each refuting A
    Env e({{"interpolation", "true"}, {"dpll.interpolation_mode", "0"}});
    Split s = pigeonhole(e);
    int ga = e.env->create_itp_group();
    // A is asserted before the first push, so it outlives every pop below and its group ga serves
    // all rounds.
    e.env->set_itp_group(ga);
    for (const Term *f : s.a) e.env->assert_formula(f);
    for (int round = 0; round < 3; ++round) {
        e.env->push_backtrack_point();
        // The B group is created inside the pushed level, anew in each round, and its formulas go
        // with the pop.
        int gb = e.env->create_itp_group();
        e.env->set_itp_group(gb);
        for (const Term *f : s.b) e.env->assert_formula(f);
        ASSERT_EQ(e.env->solve(), 0);
        check(e, s, e.env->get_interpolant({ga}));
        e.env->pop_backtrack_point();
        // With B gone the pigeons may share holes, so A alone is satisfiable; an answer of 0 would
        // mean that something of B had stayed behind.
        ASSERT_EQ(e.env->solve(), 1);
        e.env->set_itp_group(ga);
    }
}

// The same through smtlib-solve: assertions join the group their
// :interpolation-group attribute names; z3 judges the printed interpolants.
TEST(Interpolants, SmtLibScriptsAnswerGetInterpolant)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    const std::string dir = test_util::test_scratch_dir();
    for (unsigned seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE(seed);
        Cnf cnf = random_3cnf(seed, 14, 90);
        std::ostringstream decls, a, b, script;
        for (int v = 1; v <= 14; ++v) decls << "(declare-fun x" << v << " () Bool)\n";
        // Writes a clause as SMT-LIB text, a negative number being a negated variable: {1, -3, 5}
        // becomes (or x1 (not x3) x5).
        auto text = [](const std::vector<int> &c) {
            std::string s = "(or";
            for (int l : c) s += l < 0 ? " (not x" + std::to_string(-l) + ")" : " x" + std::to_string(l);
            return s + ")";
        };
        // Plain assertions for z3, cut at the same index as the groups in the script, so that a
        // matches ga and b matches gb.
        for (size_t i = 0; i < cnf.size(); ++i) (i < cnf.size() / 2 ? a : b) << "(assert " << text(cnf[i]) << ")\n";
        script << "(set-option :produce-interpolants true)\n" << decls.str();
        for (size_t i = 0; i < cnf.size(); ++i)
            script << "(assert (! " << text(cnf[i]) << " :interpolation-group " << (i < cnf.size() / 2 ? "ga" : "gb")
                   << "))\n";
        // No assertion names gx, so the last request must be answered by an error.
        script << "(check-sat)\n(get-interpolant (ga))\n(get-interpolant (gb))\n(get-interpolant (gx))\n";
        const std::string path = dir + "/itp" + std::to_string(seed) + ".smt2";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the solver opens it.
        std::ofstream(path) << script.str();
        std::string cmd = test_util::bin_dir() + "/smtlib-solve " + path;
        FILE *p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::vector<std::string> lines;
        // The answers are counted and indexed by line below, so each has to fit into this buffer
        // whole.
        char buf[1 << 16];
        while (fgets(buf, sizeof buf, p)) {
            std::string l = buf;
            while (!l.empty() && l.back() == '\n') l.pop_back();
            lines.push_back(l);
        }
        pclose(p);
        ASSERT_FALSE(lines.empty());
        std::string verdict;
        for (const std::string &l : drev::test::run_z3(decls.str() + a.str() + b.str() + "(check-sat)\n"))
            if (l == "sat" || l == "unsat") verdict = l;
        ASSERT_EQ(lines[0], verdict);
        // For a satisfiable seed only the verdict is compared.
        if (verdict != "unsat") continue;
        // The verdict, the interpolants of ga and gb, and the error for gx, in the order of the
        // requests.
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[3], "(error \"unknown interpolation group: gx\")");
        for (int side = 0; side < 2; ++side) {
            const std::string &itp = lines[size_t(1 + side)];
            // For gb the roles swap: b has to imply the interpolant and a has to contradict it.
            const std::string &mine = side ? b.str() : a.str(), &theirs = side ? a.str() : b.str();
            auto z3 = [&](const std::string &body) {
                for (const std::string &l : drev::test::run_z3(decls.str() + body + "(check-sat)\n"))
                    if (l == "sat" || l == "unsat") return l;
                // Differs from "unsat", so a run of z3 without a verdict fails the expectations
                // below.
                return std::string("no answer");
            };
            EXPECT_EQ(z3(mine + "(assert (not " + itp + "))\n"), "unsat") << itp;
            EXPECT_EQ(z3(theirs + "(assert " + itp + ")\n"), "unsat") << itp;
            for (int v = 1; v <= 14; ++v) {
                const std::string x = "x" + std::to_string(v);
                // The word boundaries keep x1 from matching inside x12.
                std::regex word("\\b" + x + "\\b");
                if (!std::regex_search(itp, word)) continue;
                EXPECT_TRUE(std::regex_search(mine, word) && std::regex_search(theirs, word)) << x << " in " << itp;
            }
        }
    }
}
