// The SMT-LIB v2 API tracer: a run traced with scoped declarations is
// replayed by z3 with the same answers; declarations follow the backtrack
// points (also after a refused pop); global declarations define every term
// once; a tracer never changes what the environment answers.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

#include "smt/api/drev.h"
#include "smt/la/la_test_util.h"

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
    explicit Traced(int mode)
    {
        char tmpl[] = "/tmp/korlix_trace_XXXXXX";
        int fd = mkstemp(tmpl);
        close(fd);
        path = tmpl;
        cfg = drev_create_config();
        drev_set_option(cfg, "debug.api_call_trace", std::to_string(mode).c_str());
        drev_set_option(cfg, "debug.api_call_trace_filename", path.c_str());
        drev_set_option(cfg, "debug.api_call_trace_dump_config", "false");
        env = drev_create_env(cfg);
    }
    ~Traced()
    {
        if (env.impl) drev_destroy_env(env);
        drev_destroy_config(cfg);
        unlink(path.c_str());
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
    std::string script = t.finish();
    std::string name = "." + std::to_string(drev_term_id(f));
    EXPECT_NE(script.find("(set-option :global-decls true)\n"), std::string::npos) << script;
    EXPECT_EQ(count(script, "(define-fun " + name + " "), 1u) << script;
    EXPECT_EQ(count(script, "(assert " + name + ")"), 2u) << script;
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

} // namespace
