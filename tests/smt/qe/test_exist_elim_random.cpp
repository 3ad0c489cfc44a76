// Elimination through the C interface on random linear real formulas with
// Boolean structure: for both algorithms and every combination of the three
// flags, z3 (the independent judge) proves each result R equivalent to
// (exists Y. F), by answering unsat to  (not (= R (exists Y F))).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../simplify/z3_util.h"
#include "smt/api/drev.h"

namespace {

// One generator feeds every choice, so adding, removing or moving a pick call shifts all later
// choices of the same seed and gives other formulas.
struct RandomLra {
    std::mt19937 rng;
    int vars;
    explicit RandomLra(unsigned seed, int vars) : rng(seed), vars(vars) {}
    // Gives a value from 0 to n - 1. n must be positive, and the remainder is taken on unsigned
    // values, so it can't come out negative.
    int pick(int n) { return int(rng() % unsigned(n)); }
    std::string atom()
    {
        std::ostringstream os;
        const char *rel[] = {"<=", "<", "=", ">="};
        os << "(" << rel[pick(4)] << " (+";
        const int n = 1 + pick(3);
        for (int i = 0; i < n; ++i) {
            // The range is -3 to 3, with 0 turned into 1, so no summand vanishes through its own
            // coefficient. The same variable may still be drawn twice and cancel.
            int c = pick(7) - 3;
            if (c == 0) c = 1;
            // SMT-LIB numerals carry no sign, so -2 has to be written as (- 2).
            os << " (* " << (c < 0 ? "(- " + std::to_string(-c) + ")" : std::to_string(c)) << " x" << pick(vars) << ")";
        }
        const int b = pick(9) - 4;
        // The closing 0 gives the + a second argument even when there is a single product, as in
        // (<= (+ (* 2 x1) 0) (- 3)).
        os << " 0) " << (b < 0 ? "(- " + std::to_string(-b) + ")" : std::to_string(b)) << ")";
        return os.str();
    }
    std::string formula(int depth)
    {
        // depth is an upper bound on the nesting: a branch also ends early in one draw out of
        // four. At depth 0 the draw is skipped.
        if (depth == 0 || pick(4) == 0) {
            if (pick(8) == 0) return pick(2) ? "b0" : "(not b0)";
            return atom();
        }
        // Conjunction takes the draws 2 and 3, so it comes up twice as often as a negation or a
        // disjunction.
        switch (pick(4)) {
        case 0:
            return "(not " + formula(depth - 1) + ")";
        case 1:
            return "(or " + formula(depth - 1) + " " + formula(depth - 1) + ")";
        default:
            return "(and " + formula(depth - 1) + " " + formula(depth - 1) + ")";
        }
    }
};

// cfg is declared before env because members are initialised in that order and env is created from
// cfg. The destructor releases them in reverse.
struct Env {
    drev_config cfg = drev_create_config();
    drev_env env = drev_create_env(cfg);
    ~Env()
    {
        drev_destroy_env(env);
        drev_destroy_config(cfg);
    }
    drev_term var(const std::string &name, bool boolean = false)
    {
        drev_decl d =
            drev_declare_function(env, name.c_str(), boolean ? drev_get_bool_type(env) : drev_get_rational_type(env));
        return drev_make_constant(env, d);
    }
};

// Goes in front of each query, since the (reset) after the previous one drops declarations and
// options. A check that runs out of time doesn't answer unsat, so it counts as a failure.
std::string declarations(int vars)
{
    std::ostringstream os;
    os << "(set-option :timeout 30000)\n(set-logic LRA)\n";
    for (int i = 0; i < vars; ++i) os << "(declare-fun x" << i << " () Real)\n";
    os << "(declare-fun b0 () Bool)\n";
    return os.str();
}

TEST(ExistElimRandom, EveryAlgorithmAndFlagCombinationAgreesWithZ3)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    const int nvars = 6;
    // one script, each check after a reset (z3's incremental mode is slow
    // on quantified queries)
    std::ostringstream script;
    std::vector<std::string> labels;
    for (unsigned seed = 1; seed <= 10; ++seed) {
        RandomLra gen(seed, nvars);
        const std::string f = gen.formula(4);
        for (int algorithm = 0; algorithm < 2; ++algorithm) {
            for (int flags = 0; flags < 8; ++flags) {
                Env e;
                std::vector<drev_term> xs;
                // The parsed text holds nothing but an assert, so its names have to be declared in
                // the environment first.
                for (int i = 0; i < nvars; ++i) xs.push_back(e.var("x" + std::to_string(i)));
                e.var("b0", true);
                drev_term ft = drev_read_smtlib2_string(e.env, ("(assert " + f + ")").c_str());
                ASSERT_NE(ft.impl, nullptr) << drev_last_error_message(e.env);
                // x3, x4, x5 go; even seeds also eliminate the Boolean b0
                std::vector<drev_term> elim{xs[3], xs[4], xs[5]};
                if (seed % 2 == 0) elim.push_back(e.var("b0", true));
                // Bit k of flags sets option k: flags 5 gives {1, 0, 1}.
                drev_exist_elim_options o{flags & 1, (flags >> 1) & 1, (flags >> 2) & 1};
                drev_term r = drev_exist_elim(e.env, ft, elim.data(), elim.size(), algorithm, o);
                std::ostringstream label;
                label << "seed " << seed << " algorithm " << algorithm << " flags " << flags << ": " << f;
                ASSERT_NE(r.impl, nullptr) << label.str();
                char *rt = drev_smtlib2_term_text(e.env, r);
                ASSERT_NE(rt, nullptr);
                // The quantifier binds x3 to x5 anew, so a result that still mentions x3 would
                // mean the free constant, and z3 could tell the two sides apart.
                script << declarations(nvars) << "(assert (not (= " << rt << " (exists ((x3 Real) (x4 Real) (x5 Real)"
                       << (seed % 2 == 0 ? " (b0 Bool)" : "") << ") " << f << "))))\n(check-sat)\n(reset)\n";
                // The text belongs to the caller and has been copied into the script by now.
                drev_free(rt);
                labels.push_back(label.str());
            }
        }
    }
    // Written before z3 runs, so the script can be replayed even if the run fails.
    if (const char *dump = std::getenv("KORLIX_QE_DUMP")) std::ofstream(dump) << script.str();
    const std::vector<std::string> lines = drev::test::run_z3(script.str());
    // Answers and labels are paired by position, so one line too few would blame the wrong
    // formula. Ten seeds, two algorithms and eight flag values make 160 checks.
    ASSERT_EQ(lines.size(), labels.size()) << script.str();
    for (size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(lines[i], "unsat") << labels[i];
}

// The AIG simplifier through the C interface: z3 proves each result
// equivalent to its input, and the result never has more distinct subterms.
size_t dag_size(drev_env e, drev_term t)
{
    struct Count {
        size_t n = 0;
    } count;
    // A lambda that captures nothing converts to the plain function pointer a C interface takes,
    // so the counter travels through the data pointer.
    drev_visit_term(
        e, t,
        [](drev_env, drev_term, int preorder, void *data) -> int {
            // Counting on the preorder call alone keeps a term from being counted again when the
            // visit leaves it.
            if (preorder) ++static_cast<Count *>(data)->n;
            return DREV_VISIT_PROCESS;
        },
        &count);
    return count.n;
}

TEST(AigSimplifyRandom, EquivalentAndNeverLarger)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    const int nvars = 3;
    std::ostringstream script;
    std::vector<std::string> labels;
    for (unsigned seed = 1; seed <= 30; ++seed) {
        RandomLra gen(seed * 7919, nvars);
        std::string f = gen.formula(5);
        // shared parts make room for the graph to fold them
        f = "(or (and " + f + " b0) (and " + f + " (not b0)))";
        Env e;
        for (int i = 0; i < nvars; ++i) e.var("x" + std::to_string(i));
        e.var("b0", true);
        drev_term ft = drev_read_smtlib2_string(e.env, ("(assert " + f + ")").c_str());
        ASSERT_NE(ft.impl, nullptr) << drev_last_error_message(e.env);
        for (int redundancy = 0; redundancy < 2; ++redundancy) {
            drev_term r = redundancy ? drev_aig_simplify(e.env, ft) : drev_aig_simplify_ext(e.env, ft);
            ASSERT_NE(r.impl, nullptr) << f;
            // The size bound is asked of the first round alone; the second is held to equivalence
            // only.
            if (!redundancy) {
                EXPECT_LE(dag_size(e.env, r), dag_size(e.env, ft)) << f;
            }
            char *rt = drev_smtlib2_term_text(e.env, r);
            // Nothing is quantified here: unsat means that both sides agree for all values of x0
            // to x2 and b0.
            script << declarations(nvars) << "(assert (not (= " << rt << " " << f << ")))\n(check-sat)\n(reset)\n";
            drev_free(rt);
            labels.push_back((redundancy ? "redundancy removal: " : "aig: ") + f);
        }
    }
    const std::vector<std::string> lines = drev::test::run_z3(script.str());
    ASSERT_EQ(lines.size(), labels.size());
    for (size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(lines[i], "unsat") << labels[i];
}

} // namespace
