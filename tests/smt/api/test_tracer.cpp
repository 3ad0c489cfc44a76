// The API tracers. SMT-LIB v2: a run traced with scoped declarations is
// replayed by z3 with the same answers; declarations follow the backtrack
// points (also after a refused pop); global declarations define every term
// once; an environment sharing its term manager declares what it meets
// (smtlib-solve and z3 replay its trace); a tracer never changes what the
// environment answers; a trace with its configuration replays under that
// configuration (an option on the command line wins). C program: the
// traced program compiles against the library and, run, prints the answers
// the traced run gave; each type, declaration and term is defined once,
// components first; names and option values are escaped; an n-ary distinct
// (which the C interface cannot build) is written pairwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "smt/api/api_tracer.h"
#include "smt/api/c_api_internal.h"
#include "smt/api/drev.h"
#include "smt/la/la_test_util.h"
#include "temp_dir.h"

namespace {

std::string read_file(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

size_t count(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

struct Traced {
    // With a sibling, the environment shares the sibling's term manager.
    explicit Traced(int mode, bool dump_config = false, std::vector<std::pair<const char *, const char *>> options = {},
                    drev_env sibling = {nullptr})
    {
        // In the test's scratch directory: the trace of a failing test stays.
        static unsigned traces = 0;
        const std::string &scratch = test_util::test_scratch_dir();
        if (!scratch.empty()) path = scratch + "/trace" + std::to_string(++traces);
        cfg = drev_create_config();
        drev_set_option(cfg, "debug.api_call_trace", std::to_string(mode).c_str());
        drev_set_option(cfg, "debug.api_call_trace_filename", path.c_str());
        drev_set_option(cfg, "debug.api_call_trace_dump_config", dump_config ? "true" : "false");
        for (const auto &[key, value] : options) drev_set_option(cfg, key, value);
        env = sibling.impl ? drev_create_shared_env(cfg, sibling) : drev_create_env(cfg);
    }
    ~Traced()
    {
        if (env.impl) drev_destroy_env(env);
        drev_destroy_config(cfg);
    }
    std::string finish()
    {
        drev_destroy_env(env);
        env.impl = nullptr;
        return read_file(path);
    }
    drev_term parse(const char *text) { return drev_parse_term_string(env, text); }
    std::string path;
    drev_config cfg;
    drev_env env;
};

// The same calls, traced or not, give the same answers; the trace replayed
// by z3 gives them too.
std::vector<int> run_calls(drev_env env)
{
    std::vector<int> answers;
    drev_type i = drev_get_integer_type(env);
    drev_declare_function(env, "x", i);
    drev_declare_function(env, "y", i);
    drev_declare_function(env, "p", drev_get_bool_type(env));
    drev_assert_formula(env, drev_parse_term_string(env, "(or p (<= (+ x y) 3))"));
    answers.push_back(drev_solve(env));
    drev_push_backtrack_point(env);
    drev_declare_function(env, "z", i);
    drev_assert_formula(env, drev_parse_term_string(env, "(and (not p) (<= 5 x) (<= 0 y) (<= z y))"));
    answers.push_back(drev_solve(env));
    drev_pop_backtrack_point(env);
    drev_assert_formula(env, drev_parse_term_string(env, "(<= z 1)"));
    answers.push_back(drev_solve(env));
    return answers;
}

TEST(SmtLib2Tracer, ScopedTraceReplaysUnderZ3)
{
    Traced t(3);
    ASSERT_FALSE(DREV_ERROR_ENV(t.env));
    std::vector<int> traced = run_calls(t.env);
    std::string script = t.finish();

    drev_config cfg = drev_create_config();
    drev_env plain = drev_create_env(cfg);
    EXPECT_EQ(run_calls(plain), traced);
    drev_destroy_env(plain);
    drev_destroy_config(cfg);

    EXPECT_EQ(script.rfind(";; Drevlin API call trace\n", 0), 0u) << script;
    // z is declared inside the popped level, so again before its next use
    EXPECT_EQ(count(script, "(declare-fun z "), 2u) << script;
    EXPECT_EQ(count(script, "(declare-fun x "), 1u) << script;
    std::istringstream z3(la_test::oracle_output("z3", script));
    std::vector<int> replayed;
    std::string line;
    while (std::getline(z3, line)) {
        if (line == "sat") replayed.push_back(1);
        if (line == "unsat") replayed.push_back(0);
    }
    if (la_test::have_tool("z3")) {
        EXPECT_EQ(replayed, traced) << script;
    }
}

TEST(SmtLib2Tracer, RefusedPopForgetsNothing)
{
    Traced t(3);
    EXPECT_EQ(drev_pop_backtrack_point(t.env), -1);
    drev_declare_function(t.env, "x", drev_get_integer_type(t.env));
    drev_push_backtrack_point(t.env);
    drev_declare_function(t.env, "y", drev_get_integer_type(t.env));
    drev_pop_backtrack_point(t.env);
    drev_assert_formula(t.env, t.parse("(<= x y)"));
    std::string script = t.finish();
    EXPECT_EQ(count(script, "(declare-fun x "), 1u) << script;
    EXPECT_EQ(count(script, "(declare-fun y "), 2u) << script;
}

TEST(SmtLib2Tracer, GlobalDeclarationsDefineEachTermOnce)
{
    Traced t(1);
    drev_declare_function(t.env, "x", drev_get_integer_type(t.env));
    drev_term f = t.parse("(<= (+ x 1) 3)");
    drev_assert_formula(t.env, f);
    drev_assert_formula(t.env, f);
    // The term dies with its environment: its name is taken first.
    const std::string name = "." + std::to_string(drev_term_id(f));
    std::string script = t.finish();
    EXPECT_NE(script.find("(set-option :global-decls true)\n"), std::string::npos) << script;
    EXPECT_EQ(count(script, "(define-fun " + name + " "), 1u) << script;
    EXPECT_EQ(count(script, "(assert " + name + ")"), 2u) << script;
}

// The sat/unsat answers of a replay, in order; any other line but values
// (a complaint about the script) fails the test.
std::vector<int> replay_answers(const std::string &output, const std::string &script)
{
    std::vector<int> answers;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        if (line == "sat" || line == "unsat")
            answers.push_back(line == "sat");
        else if (line.rfind("((", 0) != 0 && line != "unsupported")
            ADD_FAILURE() << "replay complains: " << line << "\n" << script;
    }
    return answers;
}

// Both flavours of trace replay through smtlib-solve with the traced
// answers, also when a term defined inside a popped level is met again after
// the pop: the global trace refers to it by its name, which only global
// declarations keep (its :global-decls was taken for an unknown option, and
// the replay stopped at the first such name as an unknown symbol).
TEST(SmtLib2Tracer, TracesOfPoppedLevelsReplayThroughTheSolver)
{
    for (int mode : {1, 3}) {
        SCOPED_TRACE(mode);
        Traced t(mode);
        ASSERT_FALSE(DREV_ERROR_ENV(t.env));
        std::vector<int> traced = run_calls(t.env);
        // the level's term (<= 0 y) is asserted again after the pop
        drev_assert_formula(t.env, t.parse("(<= 0 y)"));
        traced.push_back(drev_solve(t.env));
        EXPECT_EQ(traced, (std::vector<int>{1, 0, 1, 1}));
        std::string script = t.finish();
        const std::string ours = la_test::command_output(la_test::solver_path() + " " +
                                                         la_test::script_file("trace-", script));
        EXPECT_EQ(replay_answers(ours, script), traced) << ours;
    }
}

// An environment that shares its term manager with another meets symbols and
// sorts the other declared: in assertions, assumptions and value queries.
// Its trace declares every one of them before its first use (again after a
// pop that forgot it), so that smtlib-solve and z3 replay it with the
// traced answers.
TEST(SmtLib2Tracer, SharedTermManagerTraceReplays)
{
    for (int mode : {1, 3}) {
        SCOPED_TRACE(mode);
        drev_config cfg = drev_create_config();
        drev_env owner = drev_create_env(cfg);
        drev_type i = drev_get_integer_type(owner), b = drev_get_bool_type(owner);
        drev_type u = drev_get_simple_type(owner, "U");
        for (const char *n : {"x", "y"}) drev_declare_function(owner, n, i);
        for (const char *n : {"p", "q", "r"}) drev_declare_function(owner, n, b);
        for (const char *n : {"m1", "m2"}) drev_declare_function(owner, n, drev_get_array_type(owner, u, i));
        drev_declare_function(owner, ".x{7}", i);

        Traced t(mode, false, {{"model_generation", "true"}}, owner);
        ASSERT_FALSE(DREV_ERROR_ENV(t.env));
        std::vector<int> traced;
        drev_assert_formula(t.env, t.parse("(and (<= x 3) (or (not q) (<= 5 x)))"));
        drev_term pq[] = {t.parse("p"), t.parse("(not q)")};
        traced.push_back(drev_solve_with_assumptions(t.env, pq, 2));
        EXPECT_FALSE(DREV_ERROR_TERM(drev_get_model_value(t.env, t.parse("(+ y |.x{7}|)"))));
        if (mode == 3) drev_push_backtrack_point(t.env);
        // the element sort of the arrays is no sort of any sub-term
        drev_assert_formula(t.env, t.parse("(not (= m1 m2))"));
        drev_term qr[] = {t.parse("q"), t.parse("r")};
        traced.push_back(drev_solve_with_assumptions(t.env, qr, 2));
        if (mode == 3) {
            drev_pop_backtrack_point(t.env);
            drev_assert_formula(t.env, t.parse("(= m1 m2)"));
        }
        drev_term r[] = {t.parse("r")};
        traced.push_back(drev_solve_with_assumptions(t.env, r, 1));
        traced.push_back(drev_solve(t.env));
        EXPECT_EQ(traced, (std::vector<int>{1, 0, 1, 1}));
        std::string script = t.finish();
        drev_destroy_env(owner);
        drev_destroy_config(cfg);

        std::string ours = la_test::command_output(la_test::solver_path() + " -o model_generation=true " +
                                                   la_test::script_file("trace-", script));
        EXPECT_EQ(replay_answers(ours, script), traced) << ours;
        if (!la_test::have_tool("z3")) continue;
        // z3 reads check-sat-assumptions under its standard name and
        // answers value queries only with models on
        std::string standard = "(set-option :produce-models true)\n" + script;
        for (size_t p = standard.find("check-sat-assumptions"); p != std::string::npos;
             p = standard.find("check-sat-assumptions", p))
            standard.replace(p, 21, "check-sat-assuming");
        std::string z3 = la_test::oracle_output("z3", standard);
        EXPECT_EQ(replay_answers(z3, standard), traced) << z3;
    }
}

// The value after "KEY: " in search statistics (the first such line), -1
// when there is none.
long stat_value(const std::string &stats, const std::string &key)
{
    const size_t p = stats.find("\n" + key + ": ");
    if (p == std::string::npos) return -1;
    return std::strtol(stats.c_str() + p + key.size() + 3, nullptr, 10);
}

// A trace that dumps its environment's configuration replays under that
// configuration, not under the solver's defaults: an engine's query traced
// with settings of its own is measured as it ran. Each case traces the same
// query over rational disequalities with equality splitting on or off, and
// the replay's search statistics must be the traced run's: the equalities
// split, the decisions and the conflicts.
TEST(SmtLib2Tracer, DumpedConfigurationGovernsTheReplay)
{
    struct Case {
        const char *split;
        bool splits; // whether the traced run splits equalities
    };
    for (const Case &c : {Case{"false", false}, Case{"true", true}}) {
        SCOPED_TRACE(c.split);
        Traced t(1, true, {{"theory.la.split_rat_eq", c.split}, {"theory.euf.enabled", "false"}});
        ASSERT_FALSE(DREV_ERROR_ENV(t.env));
        drev_type r = drev_get_rational_type(t.env);
        for (const char *n : {"x", "y", "z"}) drev_declare_function(t.env, n, r);
        drev_assert_formula(t.env, t.parse("(and (<= 0 x) (<= x 2) (<= 0 y) (<= y 2) (<= 0 z) (<= z 2))"));
        drev_assert_formula(t.env, t.parse("(and (not (= x y)) (not (= y z)) (not (= x z)) (= (+ x y z) 3))"));
        ASSERT_EQ(drev_solve(t.env), DREV_SAT);
        char *text = drev_get_search_stats(t.env);
        ASSERT_NE(text, nullptr);
        const std::string live = text;
        drev_free(text);
        const std::string script = t.finish();
        ASSERT_EQ(stat_value(live, "num equalities split") > 0, c.splits) << live;

        // the defaults would split and decide on the split atoms
        const std::string replay =
            la_test::command_output(la_test::solver_path() + " -s " + la_test::script_file("config-", script));
        ASSERT_EQ(replay.rfind("sat\n", 0), 0u) << replay;
        for (const char *key : {"num equalities split", "decisions", "conflicts", "propagations"})
            EXPECT_EQ(stat_value(replay, key), stat_value(live, key)) << key << "\n" << replay << "\n" << live;
    }
}

// An option given on the command line wins over the trace's entry for it.
TEST(SmtLib2Tracer, CommandLineOptionOverridesDumpedConfiguration)
{
    const std::string script = "(set-option :config \"theory.la.split_rat_eq=false\")\n"
                               "(set-option :config \"theory.euf.enabled=false\")\n"
                               "(declare-fun x () Real)\n(declare-fun y () Real)\n"
                               "(assert (and (<= 0 x) (<= x 1) (<= 0 y) (<= y 1) (not (= x y))))\n(check-sat)\n";
    const std::string path = la_test::script_file("config-", script);
    struct Case {
        const char *options;
        bool splits;
    };
    for (const Case &c : {Case{"", false}, Case{"-o theory.la.split_rat_eq=true", true}}) {
        SCOPED_TRACE(c.options);
        const std::string out = la_test::command_output(la_test::solver_path() + " -s " + c.options + " " + path);
        ASSERT_EQ(out.rfind("sat\n", 0), 0u) << out;
        EXPECT_EQ(stat_value(out, "num equalities split") > 0, c.splits) << out;
    }
    const std::string bad = la_test::command_output(
        la_test::solver_path() + " " +
        la_test::script_file("config-", "(set-option :config \"no-equals-sign\")\n(check-sat)\n"));
    EXPECT_NE(bad.find("(error \"option :config takes key=value"), std::string::npos) << bad;
}

TEST(SmtLib2Tracer, UnopenableTraceFileOnlyDisablesTracing)
{
    drev_config cfg = drev_create_config();
    drev_set_option(cfg, "debug.api_call_trace", "3");
    drev_set_option(cfg, "debug.api_call_trace_filename", "/nonexistent/dir/trace.smt2");
    drev_set_option(cfg, "verbosity", "1");
    testing::internal::CaptureStdout();
    drev_env env = drev_create_env(cfg);
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_FALSE(DREV_ERROR_ENV(env));
    EXPECT_NE(out.find("WARNING: can't open file `/nonexistent/dir/trace.smt2' for writing, tracing of API calls "
                       "disabled"),
              std::string::npos)
        << out;
    EXPECT_EQ(drev_solve(env), DREV_SAT);
    drev_destroy_env(env);
    drev_destroy_config(cfg);
}

// ---- the C-program tracer ----

// Runs `command` through the shell; its standard output in *out, the exit
// status as the result.
int run_command(const std::string &command, std::string *out)
{
    FILE *p = popen(command.c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Compiles the traced program as C against the library and runs it; the
// program's standard output in *out. Format mistakes are errors.
::testing::AssertionResult compile_and_run(const std::string &program, std::string *out, bool run = true)
{
    // In the test's scratch directory, so that the program of a failing test stays.
    const std::string &scratch = test_util::test_scratch_dir();
    std::string dir = scratch + "/ctrace-XXXXXX";
    if (scratch.empty() || !mkdtemp(dir.data())) return ::testing::AssertionFailure() << "no temporary directory";
    {
        std::ofstream f(dir + "/trace.c");
        f << program;
    }
    std::string log;
    std::string compile = std::string(DREV_TRACE_CC) + " -c -Wformat -Werror=format -I" + DREV_TRACE_INCLUDE + " " +
                          dir + "/trace.c -o " + dir + "/trace.o 2>&1";
    std::string link = std::string(DREV_TRACE_CXX) + " " + dir + "/trace.o @" + DREV_TRACE_LINK_RSP + " -o " + dir +
                       "/replay 2>&1";
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    if (run_command(compile, &log) != 0)
        result = ::testing::AssertionFailure() << "the trace does not compile:\n" << log << "\n" << program;
    else if (run_command(link, &log) != 0)
        result = ::testing::AssertionFailure() << "the trace does not link:\n" << log;
    else if (!run)
        ;
    else if (int rc = run_command(dir + "/replay 2>&1", out); rc != 0)
        result = ::testing::AssertionFailure() << "the replay exits with " << rc << ":\n" << *out << "\n" << program;
    return result;
}

const char *answer(drev_result r) { return r == DREV_SAT ? "sat" : r == DREV_UNSAT ? "unsat" : "unknown"; }

// Calls over every kind of type and most constructors, with backtracking,
// assumptions, all-SAT, models and a reset; the answers as the replayed
// program prints them ("allsat" for each model of an all-SAT call).
std::vector<std::string> run_rich_calls(drev_env env)
{
    std::vector<std::string> out;
    auto parse = [&](const char *text) { return drev_parse_term_string(env, text); };
    drev_type i = drev_get_integer_type(env), b = drev_get_bool_type(env);
    drev_type ii[2] = {i, i};
    drev_declare_function(env, "f", drev_get_function_type(env, ii, 2, i));
    for (const char *n : {"x", "y"}) drev_declare_function(env, n, i);
    drev_declare_function(env, "q", drev_get_rational_type(env));
    for (const char *n : {"p", "s"}) drev_declare_function(env, n, b);
    drev_decl odd = drev_declare_function(env, "odd\"na\\me", b);
    drev_type u = drev_get_simple_type(env, "U");
    drev_declare_function(env, "a", u);
    drev_declare_function(env, "c", u);
    drev_declare_function(env, "w", drev_get_bv_type(env, 8));
    drev_declare_function(env, "arr", drev_get_array_type(env, i, i));

    drev_assert_formula(env, parse("(or s (<= (+ x y) 3))"));
    out.push_back(answer(drev_solve(env)));
    drev_push_backtrack_point(env);
    drev_assert_formula(env, parse("(and (not s) (<= 5 x) (<= 0 y))"));
    out.push_back(answer(drev_solve(env)));
    drev_pop_backtrack_point(env);

    drev_term w = parse("w");
    drev_assert_formula(env, parse("(and (= ((_ extract 3 0) w) #x5) (bvult ((_ zero_extend 8) w) #x00f0) "
                                   "(not (= ((_ rotate_left 3) w) w)) (= (f x y) (f y x)) (not (= a c)) "
                                   "(= (select (store arr x 5) y) 5))"));
    drev_assert_formula(env, drev_make_iff(env, drev_make_constant(env, odd), parse("p")));
    drev_assert_formula(env, drev_make_not(env, drev_make_equal(env, w, drev_make_bv_number(env, "255", 8, 10))));
    mpz_t three;
    mpz_init_set_ui(three, 3);
    drev_assert_formula(env, drev_make_int_modular_congruence(env, three, parse("x"), parse("y")));
    mpz_clear(three);
    drev_term k = drev_make_array_const(env, drev_get_array_type(env, i, i), drev_make_number(env, "7"));
    drev_assert_formula(env, drev_make_equal(env, drev_make_array_read(env, k, parse("y")), parse("(+ x 4)")));
    drev_assert_formula(env, drev_make_leq(env, drev_make_floor(env, parse("q")), drev_make_number(env, "1/2")));
    out.push_back(answer(drev_solve(env)));
    drev_model_iterator it = drev_create_model_iterator(env);
    while (drev_model_iterator_has_next(it)) {
        drev_term t, v;
        drev_model_iterator_next(it, &t, &v);
    }
    drev_destroy_model_iterator(it);
    EXPECT_FALSE(DREV_ERROR_TERM(drev_get_model_value(env, parse("(f x y)"))));

    drev_term assumptions[] = {parse("p"), parse("(not s)")};
    out.push_back(answer(drev_solve_with_assumptions(env, assumptions, 2)));
    drev_term contradictory[] = {parse("s"), parse("(not s)")};
    out.push_back(answer(drev_solve_with_assumptions(env, contradictory, 2)));
    size_t n = 0;
    drev_term *failed = drev_get_unsat_assumptions(env, &n);
    EXPECT_NE(failed, nullptr);
    drev_free(failed);

    drev_term important[] = {parse("p"), parse("s")};
    static std::vector<std::string> *models;
    models = &out;
    auto record = [](drev_term *, int, void *) {
        models->push_back("allsat");
        return 1;
    };
    int r = drev_all_sat(env, important, 2, record, nullptr);
    out.push_back(r == 0 ? "unsat" : "sat");

    drev_reset_env(env);
    drev_assert_formula(env, parse("(and (<= x 0) (<= 1 x))"));
    out.push_back(answer(drev_solve(env)));
    return out;
}

std::vector<std::string> replayed_answers(const std::string &output)
{
    std::vector<std::string> lines;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line.rfind("allsat_callback(", 0) == 0 ? "allsat" : line);
    return lines;
}

TEST(CTracer, EmptyRunIsACompleteProgram)
{
    Traced t(2);
    ASSERT_FALSE(DREV_ERROR_ENV(t.env));
    std::string program = t.finish();
    EXPECT_EQ(program.rfind("/* C API trace generated by Drevlin */\n", 0), 0u) << program;
    EXPECT_NE(program.find("static void set_config(drev_config cfg)\n{\n    /* set config settings here */\n}\n"),
              std::string::npos)
        << program;
    const std::string end = "    if (tps) { free(tps); }\n    if (args) { free(args); }\n"
                            "    if (important) { free(important); }\n    drev_destroy_env(env);\n"
                            "    mpz_clear(num);\n    return 0;\n}\n";
    ASSERT_GE(program.size(), end.size());
    EXPECT_EQ(program.substr(program.size() - end.size()), end);
    std::string output;
    EXPECT_TRUE(compile_and_run(program, &output));
    EXPECT_EQ(output, "");
}

TEST(CTracer, ReplayPrintsTheTracedAnswers)
{
    std::vector<std::pair<const char *, const char *>> options = {{"model_generation", "true"},
                                                                  {"preprocessor.toplevel_propagation", "false"}};
    Traced t(2, true, options);
    ASSERT_FALSE(DREV_ERROR_ENV(t.env));
    std::vector<std::string> traced = run_rich_calls(t.env);
    std::string program = t.finish();

    // tracing changes nothing
    drev_config cfg = drev_create_config();
    for (const auto &[key, value] : options) drev_set_option(cfg, key, value);
    drev_env plain = drev_create_env(cfg);
    EXPECT_EQ(run_rich_calls(plain), traced);
    drev_destroy_env(plain);
    drev_destroy_config(cfg);
    ASSERT_GE(std::count(traced.begin(), traced.end(), "allsat"), 1) << ::testing::PrintToString(traced);

    // the configuration is replayed without the tracing keys
    EXPECT_NE(program.find("    drev_set_option(cfg, \"model_generation\", \"true\");\n"), std::string::npos);
    EXPECT_NE(program.find("    drev_set_option(cfg, \"preprocessor.toplevel_propagation\", \"false\");\n"),
              std::string::npos);
    EXPECT_EQ(program.find("debug.api_call_trace"), std::string::npos);
    // escaped name
    EXPECT_NE(program.find("drev_declare_function(env, \"odd\\\"na\\\\me\", "), std::string::npos);

    std::string output;
    ASSERT_TRUE(compile_and_run(program, &output));
    EXPECT_EQ(replayed_answers(output), traced) << output;
}

TEST(CTracer, DefinitionsComeOnceAndComponentsFirst)
{
    Traced t(2);
    drev_type i = drev_get_integer_type(t.env);
    drev_type ii[2] = {i, i};
    drev_decl f = drev_declare_function(t.env, "f", drev_get_function_type(t.env, ii, 2, i));
    drev_declare_function(t.env, "e", drev_get_simple_type(t.env, "U"));
    drev_declare_function(t.env, "x", i);
    drev_declare_function(t.env, "w", drev_get_bv_type(t.env, 8));
    drev_declare_function(t.env, "q", drev_get_rational_type(t.env));
    drev_term x = t.parse("x"), w = t.parse("w");
    drev_term args[] = {x, x};
    drev_term xx = drev_make_equal(t.env, drev_make_function(t.env, f, args), x);
    drev_assert_formula(t.env, xx);
    drev_assert_formula(t.env, xx);
    drev_term ext = drev_make_bv_extract(t.env, 3, 0, w);
    drev_assert_formula(t.env, drev_make_equal(t.env, ext, drev_make_bv_number(t.env, "5", 4, 10)));
    drev_assert_formula(t.env, drev_make_not(t.env, drev_make_equal(t.env, w, drev_make_bv_number(t.env, "255", 8, 10))));
    mpz_t m;
    mpz_init_set_ui(m, 3);
    drev_term congr = drev_make_int_modular_congruence(t.env, m, x, drev_make_number(t.env, "1"));
    mpz_clear(m);
    drev_assert_formula(t.env, congr);
    drev_term half = drev_make_number(t.env, "1/2");
    drev_assert_formula(t.env, drev_make_leq(t.env, t.parse("q"), half));
    drev_term assumptions[] = {t.parse("(<= x 3)"), drev_make_not(t.env, t.parse("(<= x 1)"))};
    drev_solve_with_assumptions(t.env, assumptions, 2);
    drev_all_sat(t.env, nullptr, 0, [](drev_term *, int, void *) { return 1; }, nullptr);
    drev_create_itp_group(t.env);
    drev_create_itp_group(t.env);
    int groups[] = {1, 2};
    drev_get_interpolant(t.env, groups, 2);
    drev_get_interpolant(t.env, groups, 0);
    // ids are read while the environment lives
    auto id = [](drev_term term) { return std::to_string(drev_term_id(term)); };
    const std::string d = std::to_string(drev_decl_id(f));
    const std::string x_id = id(x), w_id = id(w), xx_id = id(xx), fxx_id = id(drev_make_function(t.env, f, args));
    const std::string congr_id = id(congr), half_id = id(half), a0_id = id(assumptions[0]);
    const std::string a1_id = id(t.parse("(<= x 1)"));
    std::string program = t.finish();

    // the function type draws tp1, the integer type tp2, the function type again tp3
    EXPECT_NE(program.find("    drev_type tp2 = drev_get_integer_type(env);\n"
                           "    if (tps) { free(tps); }\n"
                           "    tps = (drev_type *)malloc(sizeof(drev_type) * 2);\n"
                           "    tps[0] = tp2;\n    tps[1] = tp2;\n"
                           "    drev_type tp3 = drev_get_function_type(env, tps, 2, tp2);\n"
                           "    drev_decl d" + d + " = drev_declare_function(env, \"f\", tp3);\n"),
              std::string::npos)
        << program;
    EXPECT_NE(program.find("drev_get_simple_type(env, \"U\");\n    drev_decl d"), std::string::npos) << program;
    // f(x, x) = x: x once, named three times; the second assertion defines nothing
    EXPECT_EQ(count(program, "drev_term t" + x_id + " = "), 1u) << program;
    EXPECT_NE(program.find("    args[0] = t" + x_id + ";\n    args[1] = t" + x_id + ";\n    drev_term t" +
                           fxx_id + " = drev_make_function(env, d" + d +
                           ", args);\n"),
              std::string::npos)
        << program;
    EXPECT_NE(program.find("assert(res == 0);\n\n    formula = t" + xx_id + ";\n"), std::string::npos) << program;
    EXPECT_NE(program.find(" = drev_make_bv_extract(env, 3, 0, t" + w_id + ");"), std::string::npos) << program;
    EXPECT_NE(program.find(" = drev_make_bv_number(env, \"255\", 8, 10);"), std::string::npos) << program;
    EXPECT_NE(program.find("    mpz_set_str(num, \"3\", 10);\n    drev_term t" + congr_id +
                           " = drev_make_int_modular_congruence(env, num, t" + x_id + ", t"),
              std::string::npos)
        << program;
    EXPECT_NE(program.find("drev_term t" + half_id + " = drev_make_number(env, \"1/2\");"), std::string::npos);
    EXPECT_NE(program.find("    important[0] = t" + a0_id + ";\n    important[1] = drev_make_not(env, t" +
                           a1_id + ");\n"),
              std::string::npos)
        << program;
    EXPECT_NE(program.find("    important = (drev_term *)malloc(sizeof(drev_term) * 0);\n"
                           "    res = drev_all_sat(env, important, 0, (drev_all_sat_model_callback)allsat_callback, "
                           "out);\n"),
              std::string::npos)
        << program;
    EXPECT_NE(program.find("        int groups_of_a[2] = {\n            1,\n            2\n        };\n"
                           "        drev_term itp = drev_get_interpolant(env, groups_of_a, 2);\n"),
              std::string::npos)
        << program;
    EXPECT_NE(program.find("        int groups_of_a[0] = {\n        };\n"), std::string::npos) << program;
}

// Floating-point types and operators and the integer/bit-vector conversions
// are written with the C interface's own constructors, so the program
// compiles; tracing them never fails the traced call.
TEST(CTracer, FloatingPointAndConversionsUseTheirConstructors)
{
    Traced t(2);
    drev_type f16 = drev_get_fp_type(t.env, 5, 10);
    drev_declare_function(t.env, "a", f16);
    drev_declare_function(t.env, "b", f16);
    drev_declare_function(t.env, "v", drev_get_bv_type(t.env, 8));
    drev_term a = t.parse("a"), b = t.parse("b"), v = t.parse("v");
    drev_term rm = drev_make_fp_roundingmode_even(t.env);
    drev_term sum = drev_make_fp_add(t.env, rm, a, b);
    drev_term one = drev_make_fp_rat_number(t.env, "1", 5, 10, rm);
    EXPECT_EQ(drev_assert_formula(t.env, drev_make_fp_lt(t.env, one, sum)), 0);
    EXPECT_EQ(drev_assert_formula(t.env, drev_make_fp_isnan(t.env, drev_make_fp_cast(t.env, 8, 23, rm, a))), 0);
    drev_term as_int = drev_make_int_from_ubv(t.env, v);
    EXPECT_EQ(drev_assert_formula(t.env, drev_make_leq(t.env, as_int, drev_make_number(t.env, "7"))), 0);
    drev_declare_function(t.env, "n", drev_get_integer_type(t.env));
    EXPECT_EQ(drev_assert_formula(t.env, drev_make_equal(t.env, drev_make_int_to_bv(t.env, 8, t.parse("n")), v)), 0);
    drev_declare_function(t.env, "r", drev_get_rational_type(t.env));
    EXPECT_EQ(drev_assert_formula(t.env, drev_make_fp_lt(t.env, drev_make_fp_from_real(t.env, 5, 10, rm, t.parse("r")), a)),
              0);
    std::string program = t.finish();
    for (const char *text : {"drev_get_fp_type(env, 5, 10)", "drev_make_fp_from_real(env, 5, 10, t", "drev_make_fp_roundingmode_even(env)",
                             "drev_make_fp_add(env, t", "drev_make_fp_bits_number(env, \"", "drev_make_fp_lt(env, t",
                             "drev_make_fp_cast(env, 8, 23, t", "drev_make_int_from_ubv(env, t",
                             "drev_make_int_to_bv(env, 8, t"})
        EXPECT_NE(program.find(text), std::string::npos) << text << "\n" << program;
    EXPECT_EQ(program.find("drev_make_function"), std::string::npos) << program;
    std::string output;
    EXPECT_TRUE(compile_and_run(program, &output, false));
}

// A distinct over n terms (which smtlib-print's reader keeps whole) has no
// constructor in the C interface: the program writes its pairwise
// disequalities and, replayed, gives the answers the formulas have: three
// Booleans cannot differ pairwise, three integers can, and a repeated
// operand makes any distinct false.
TEST(CTracer, NaryDistinctIsWrittenPairwise)
{
    drev_config cfg = drev_create_config();
    drev_env e = drev_create_env(cfg);
    drev::TermManager *tm = drev::capi::tmgr(e);
    for (const char *n : {"p", "q", "r"}) drev_declare_function(e, n, drev_get_bool_type(e));
    for (const char *n : {"x", "y", "z"}) drev_declare_function(e, n, drev_get_integer_type(e));
    auto term = [&](const char *text) { return static_cast<const drev::Term *>(drev_parse_term_string(e, text).impl); };
    auto distinct = [&](std::initializer_list<const char *> names) {
        std::vector<const drev::Term *> args;
        for (const char *n : names) args.push_back(term(n));
        const drev::Term *d = tm->make_distinct(args);
        EXPECT_TRUE(tm->is_distinct(d->get_symbol())) << "the distinct was folded: nothing to trace";
        return d;
    };
    std::ostringstream trace;
    {
        std::unique_ptr<drev::ApiTracer> tracer = drev::make_c_api_tracer(drev::capi::env(e), tm, trace, false);
        for (auto names : {std::initializer_list<const char *>{"p", "q", "r"}, {"x", "y", "z"}, {"x", "y", "z", "y"}}) {
            tracer->trace_push();
            tracer->trace_assert_formula(distinct(names));
            tracer->trace_solve();
            tracer->trace_pop();
        }
    }
    drev_destroy_env(e);
    drev_destroy_config(cfg);
    std::string program = trace.str();
    EXPECT_EQ(program.find("drev_make_function"), std::string::npos) << program;
    EXPECT_EQ(program.find("drev_declare_function(env, \"distinct\""), std::string::npos) << program;
    std::string output;
    ASSERT_TRUE(compile_and_run(program, &output));
    EXPECT_EQ(replayed_answers(output), (std::vector<std::string>{"unsat", "sat", "unsat"})) << output;
}

} // namespace
