// The stand-alone IC3 program and the SAT portfolio: the real program
// (the IC3 library's tool) judged by the BDD engine, and fake programs that
// give every documented answer and the failures around them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "addons/addons_env.h"
#include "addons/ic3/ic3Aiger.h"
#include "addons/ic3/ic3Ext.h"
#include "addons/ic3/ic3Smt.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/opt/OptsHandler.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"

namespace {

// x counts 0..5 and wraps: x != 4 fails (fifth state), x < 6 holds.
const char* const kCounter =
    "MODULE main\n"
    "VAR x : 0..5;\n"
    "ASSIGN init(x) := 0; next(x) := (x + 1) mod 6;\n"
    "INVARSPEC x != 4\n"
    "INVARSPEC x < 6\n";

class Ic3ProgramTest : public AddonsEnvTest {
 protected:
  void SetUp() override {
    AddonsEnvTest::SetUp();
    ASSERT_EQ(read_model(kCounter), 0) << err.take();
    for (const char* c : {"encode_variables", "build_boolean_model", "build_model"})
      ASSERT_EQ(Cmd_execute_command_line(env, c), 0) << c << "\n" << err.take();
    Ic3_aiger_options_init_invar(&ic3, env);
    ic3.build_trace = true;
    unsetenv("OSTREL");
  }
  void TearDown() override {
    unsetenv("OSTREL");
    AddonsEnvTest::TearDown();
  }
  PropDb* db() { return static_cast<PropDb*>(VamorEnv_get_value(env, ENV_PROP_DB)); }
  Prop_ptr prop(int i) { return PropDb_get_prop_at_index(db(), i); }
  BoolEncClient* client() { return static_cast<BddEnc*>(VamorEnv_get_value(env, ENV_BDD_ENCODER)); }
  std::string script(const std::string& name, const std::string& body) {
    const std::string path = write_file(name, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
    return path;
  }
  // Runs a check that may report a user error; whether it did.
  template <class F>
  bool user_error(F f) {
    return !ErrorMgr_protect(errmgr, f);
  }
  Ic3AigerOptions ic3;
};

TEST_F(Ic3ProgramTest, CommandLineAndCounterexampleFile) {
  const std::vector<std::string> args = ic3_ext_command_line("ostrel", &ic3, "m.aag", "m.ctx");
  EXPECT_EQ(args, (std::vector<std::string>{"ostrel", "-a", "ic3", "-p", "1", "-d", "2", "-m", "1", "-v", "0", "-w",
                                            "-o", "m.ctx", "m.aag"}));
  // "p 0", then ": 1 ~2", then ": 3": the loop-back step 0, a step with the
  // literals 2 and 5, a step with 6.
  const std::string cex = write_file("c.ctx", "p 0\n: 1 ~2\n: 3\n");
  FILE* f = std::fopen(cex.c_str(), "r");
  Ic3AigerOptions live;
  Ic3_aiger_options_init_ltl(&live, env);
  std::vector<int32_t> w = ic3_ext_read_cex(f, &live);
  std::fclose(f);
  ASSERT_GE(w.size(), 7u);
  EXPECT_EQ(std::vector<int32_t>(w.begin(), w.begin() + 7), (std::vector<int32_t>{0, 2, 5, 0, 6, 0, 0}));
  // Several ':' on a line start several steps; an empty step is one 0.
  const std::string two = write_file("d.ctx", "::4\n");
  f = std::fopen(two.c_str(), "r");
  w = ic3_ext_read_cex(f, &ic3);
  std::fclose(f);
  EXPECT_EQ(std::vector<int32_t>(w.begin(), w.begin() + 4), (std::vector<int32_t>{0, 8, 0, 0}));
}

TEST_F(Ic3ProgramTest, TheIc3ToolGivesTheBddVerdictsAndATraceOfTheRightLength) {
  Ic3_ext_check_props(env, {prop(0), prop(1)}, &ic3, client());
  EXPECT_EQ(Prop_get_status(prop(0)), Prop_False) << err.take();
  EXPECT_EQ(Prop_get_status(prop(1)), Prop_True);
  ASSERT_GT(Prop_get_trace(prop(0)), 0);
  Trace_ptr t = TraceMgr_get_trace_at_index(TraceMgr_from_env(env), Prop_get_trace(prop(0)) - 1);
  EXPECT_EQ(Trace_get_length(t), 4u);  // x = 0 .. 4
  ASSERT_EQ(Cmd_execute_command_line(env, "check_invar"), 0);  // the BDD engine agrees
  EXPECT_EQ(Prop_get_status(prop(0)), Prop_False);
  EXPECT_EQ(Prop_get_status(prop(1)), Prop_True);
}

TEST_F(Ic3ProgramTest, OnlyTheDocumentedExitStatusesAreVerdicts) {
  struct Case {
    const char* body;
    Prop_Status status;
    const char* message;
  };
  const Case cases[] = {
      {"exit 0\n", Prop_True, nullptr},
      // A crash or a library failure is no verdict.
      {"exit 3\n", Prop_Unchecked, "ended with status 3: the property stays unchecked"},
      {"kill -SEGV $$\n", Prop_Unchecked, "the property stays unchecked"},
      // A violation without its counterexample file.
      {"exit 1\n", Prop_False, "reported a violation but wrote no counterexample"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    Prop_set_status(prop(1), Prop_Unchecked);
    setenv("OSTREL", script("fake_ic3", c.body).c_str(), 1);
    Ic3_ext_check_props(env, {prop(1)}, &ic3, client());
    EXPECT_EQ(Prop_get_status(prop(1)), c.status);
    const std::string e = err.take();
    if (c.message != nullptr) {
      EXPECT_NE(e.find(c.message), std::string::npos) << e;
    }
  }
  // The files of a run are private: nothing is left in the working directory.
  for (const char* f : {"test.aag", "test.aig", "test.ctx"}) {
    struct stat sb;
    EXPECT_NE(stat(f, &sb), 0) << f;
  }
  setenv("OSTREL", (dir + "/no_such_program").c_str(), 1);
  EXPECT_TRUE(user_error([&] { Ic3_ext_check_props(env, {prop(1)}, &ic3, client()); }));
  EXPECT_NE(err.take().find("ostrel esecutable '"), std::string::npos);
}

// The program is given its model and counterexample files by name, in a
// directory of their own under $TMPDIR (here a path with a space: no shell
// comes between), and the run removes them; files of the working directory
// with the names such runs once used keep what the user wrote.
TEST_F(Ic3ProgramTest, RunFilesArePrivateAndGoAway) {
  const std::string tmp = dir + "/tmp dir", work = dir + "/work", args = dir + "/args", copy = dir + "/copy";
  ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(work.c_str(), 0700), 0);
  const char* const user_files[] = {"test.aag", "test.aig", "test.ctx", "test_invar_0.aag", "test_invar_0.aig"};
  for (const char* f : user_files) write_file(std::string("work/") + f, "mine\n");
  const char* old_tmpdir = std::getenv("TMPDIR");
  const std::string saved_tmpdir = old_tmpdir != nullptr ? old_tmpdir : "";
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(work.c_str()), 0);
  setenv("TMPDIR", tmp.c_str(), 1);
  // One argument a line; the model (the last argument) copied.
  setenv("OSTREL",
         script("fake_ic3", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + args +
                                "'\nfor a in \"$@\"; do m=$a; done\ncp \"$m\" '" + copy + "'\nexit 0\n")
             .c_str(),
         1);
  Ic3_ext_check_props(env, {prop(1)}, &ic3, client());
  const int back = chdir(cwd);
  if (old_tmpdir != nullptr)
    setenv("TMPDIR", saved_tmpdir.c_str(), 1);
  else
    unsetenv("TMPDIR");
  ASSERT_EQ(back, 0);
  EXPECT_EQ(Prop_get_status(prop(1)), Prop_True) << err.take();
  std::vector<std::string> argv;
  std::ifstream a(args);
  for (std::string line; std::getline(a, line);) argv.push_back(line);
  ASSERT_GE(argv.size(), 3u);
  const std::string model = argv.back(), cex = argv[argv.size() - 2];
  EXPECT_EQ(argv[argv.size() - 3], "-o");
  EXPECT_EQ(model.rfind(tmp + "/", 0), 0u) << model;
  EXPECT_EQ(cex.substr(0, cex.rfind('/')), model.substr(0, model.rfind('/'))) << cex;
  std::ifstream m(copy);
  std::string first;
  std::getline(m, first);
  EXPECT_EQ(first.rfind("aag ", 0), 0u) << first;
  struct stat sb;
  EXPECT_NE(stat(model.substr(0, model.rfind('/')).c_str(), &sb), 0) << "the run's directory is left";
  for (const char* f : user_files) {
    std::ifstream in(work + "/" + f);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "mine") << f;
  }
}

TEST_F(Ic3ProgramTest, SatPortfolioProtocol) {
  OptsHandler* o = opts;
  auto set_exe = [&](const std::string& path) {
    ASSERT_TRUE(OptsHandler_set_option_value(o, "ic3.sat_portfolio_exe", path.c_str()));
  };
  // No program, or one that cannot run.
  EXPECT_TRUE(user_error([&] { ic3_sat_portfolio_check(env, prop(1), &ic3, client()); }));
  EXPECT_NE(err.take().find("ostrel portfolio executable not set"), std::string::npos);
  set_exe(dir + "/missing");
  EXPECT_TRUE(user_error([&] { ic3_sat_portfolio_check(env, prop(1), &ic3, client()); }));
  EXPECT_NE(err.take().find("ostrel portfolio executable '"), std::string::npos);

  // Progress for one engine: bounds 12, 7, 13 print 12 and 13; then an
  // answer "holds".
  set_exe(script("pf_holds", "cat > /dev/null\nprintf 'u12 bmc\\nu7 bmc\\nu13 bmc\\n. pdr\\n' >&2\necho 0\n"));
  out.take();
  ic3_sat_portfolio_check(env, prop(1), &ic3, client());
  EXPECT_EQ(Prop_get_status(prop(1)), Prop_True);
  const std::string text = out.take();
  EXPECT_NE(text.find("-- engine bmc reached bound 12\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("-- engine bmc reached bound 7\n"), std::string::npos) << text;
  EXPECT_NE(text.find("-- engine bmc reached bound 13\n"), std::string::npos) << text;
  EXPECT_NE(text.find("-- solution found by engine pdr\n"), std::string::npos) << text;

  // The program's arguments and the model it reads.
  const std::string args = dir + "/args";
  const std::string model = dir + "/model.aig";
  set_exe(script("pf_args", "echo \"$@\" > " + args + "\ncat > " + model + "\necho '. x' >&2\necho 0\n"));
  ic3_sat_portfolio_check(env, prop(1), &ic3, client());
  std::ifstream a(args);
  std::string line;
  std::getline(a, line);
  EXPECT_EQ(line, "--brenx -c single");
  std::ifstream m(model);
  std::getline(m, line);
  EXPECT_EQ(line.rfind("aig ", 0), 0u) << line;

  // A violation with an empty counterexample.
  Prop_set_status(prop(0), Prop_Unchecked);
  set_exe(script("pf_violated", "cat > /dev/null\necho '. pdr' >&2\nprintf '1\\n0 0\\n'\n"));
  ic3_sat_portfolio_check(env, prop(0), &ic3, client());
  EXPECT_EQ(Prop_get_status(prop(0)), Prop_False);

  // A status other than 0 and 1 leaves the property as it was.
  Prop_set_status(prop(1), Prop_Unchecked);
  set_exe(script("pf_other", "cat > /dev/null\necho '. pdr' >&2\necho 2\n"));
  ic3_sat_portfolio_check(env, prop(1), &ic3, client());
  EXPECT_EQ(Prop_get_status(prop(1)), Prop_Unchecked);

  // Much output before the answer is announced: the streams are read as
  // they come (the error stream read to its "." line first, this run
  // would never end).
  set_exe(script("pf_flood", "cat > /dev/null\nprintf '0\\n'\nhead -c 300000 /dev/zero | tr '\\0' ' '\n"
                             "echo '. pdr' >&2\n"));
  ic3_sat_portfolio_check(env, prop(1), &ic3, client());
  EXPECT_EQ(Prop_get_status(prop(1)), Prop_True) << err.take();

  // A program that ends, with status 1, without announcing a solution has
  // found nothing; nor has one that breaks the protocol.
  for (const char* body : {"cat > /dev/null\nexit 1\n", "cat > /dev/null\necho 'what' >&2\necho 0\n"}) {
    SCOPED_TRACE(body);
    Prop_set_status(prop(1), Prop_Unchecked);
    set_exe(script("pf_bad", body));
    EXPECT_TRUE(user_error([&] { ic3_sat_portfolio_check(env, prop(1), &ic3, client()); }));
    EXPECT_NE(err.take().find("while executing ostrel"), std::string::npos);
    EXPECT_EQ(Prop_get_status(prop(1)), Prop_Unchecked);
  }
}

// The SMT portfolio reads the annotated SMT-LIB v2 model on its input and
// answers with terms of that model, one per line.
TEST_F(Ic3ProgramTest, SmtPortfolioProtocol) {
  Ic3SmtOptions smt;
  Ic3_options_init(&smt, env);
  smt.build_trace = true;
  EXPECT_TRUE(user_error([&] { ic3_smt_portfolio_check(env, prop(0), &smt); }));
  EXPECT_NE(err.take().find("drev_ic3 portfolio executable not set"), std::string::npos);
  const std::string model = dir + "/model.vmt";
  const std::string args = dir + "/args";
  ASSERT_TRUE(OptsHandler_set_option_value(
      opts, "ic3.smt_portfolio_exe",
      script("smt_pf", "echo \"$@\" > " + args + "\ncat > " + model +
                           "\necho 'u3 ic3' >&2\necho '. ic3' >&2\nprintf '1\\n(not x.0__AT0)\\n;\\n;\\n'\n")
          .c_str()));
  EXPECT_EQ(ic3_smt_portfolio_check(env, prop(0), &smt), 0) << err.take();
  EXPECT_EQ(Prop_get_status(prop(0)), Prop_False);
  ASSERT_GT(Prop_get_trace(prop(0)), 0);
  std::ifstream a(args);
  std::string line;
  std::getline(a, line);
  EXPECT_EQ(line, "-c single");
  std::ifstream m(model);
  const std::string text((std::istreambuf_iterator<char>(m)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find(":invar-property"), std::string::npos) << text;
  // "0": the invariant holds.
  ASSERT_TRUE(OptsHandler_set_option_value(
      opts, "ic3.smt_portfolio_exe", script("smt_holds", "cat > /dev/null\necho '. ic3' >&2\necho 0\n").c_str()));
  EXPECT_EQ(ic3_smt_portfolio_check(env, prop(1), &smt), 0) << err.take();
  EXPECT_EQ(Prop_get_status(prop(1)), Prop_True);
  // A violation without a counterexample, or with one of no state, while a
  // trace is wanted: the program failed; the property keeps its status.
  for (const char* answer : {"printf '1\\n'", "printf '1\\n;\\n;\\n'"}) {
    SCOPED_TRACE(answer);
    Prop_set_status(prop(0), Prop_Unchecked);
    ASSERT_TRUE(OptsHandler_set_option_value(
        opts, "ic3.smt_portfolio_exe",
        script("smt_nocex", std::string("cat > /dev/null\necho '. ic3' >&2\n") + answer + "\n").c_str()));
    EXPECT_TRUE(user_error([&] { ic3_smt_portfolio_check(env, prop(0), &smt); }));
    EXPECT_NE(err.take().find("There was a failure in computing counterexample"), std::string::npos);
    EXPECT_EQ(Prop_get_status(prop(0)), Prop_Unchecked);
  }
  // Status 1 without a "." line: nothing was found.
  Prop_set_status(prop(1), Prop_Unchecked);
  ASSERT_TRUE(OptsHandler_set_option_value(opts, "ic3.smt_portfolio_exe",
                                           script("smt_silent", "cat > /dev/null\nexit 1\n").c_str()));
  EXPECT_TRUE(user_error([&] { ic3_smt_portfolio_check(env, prop(1), &smt); }));
  EXPECT_NE(err.take().find("while executing drev_ic3"), std::string::npos);
  EXPECT_EQ(Prop_get_status(prop(1)), Prop_Unchecked);
  // A term that does not parse is a protocol error.
  ASSERT_TRUE(OptsHandler_set_option_value(
      opts, "ic3.smt_portfolio_exe",
      script("smt_bad", "cat > /dev/null\necho '. ic3' >&2\nprintf '1\\n(no such term\\n;\\n;\\n'\n").c_str()));
  EXPECT_TRUE(user_error([&] { ic3_smt_portfolio_check(env, prop(1), &smt); }));
  EXPECT_NE(err.take().find("while executing drev_ic3"), std::string::npos);
  EXPECT_EQ(Prop_get_status(prop(1)), Prop_Unchecked);
}

}  // namespace
