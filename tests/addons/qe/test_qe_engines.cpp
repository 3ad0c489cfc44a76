// Every problem of the corpus (real, integer, Boolean and mixed, with the
// grammar's constructs) read and eliminated by each SMT sub-engine; z3
// proves each result equivalent to the problem's projection. The model
// enumeration keeps only Boolean variables and refuses the others; the
// engines not in this build are refused too.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "addons/qe/drev/drev.h"
#include "addons/qe/qePkg.h"
#include "addons/qe/utils/EnvTimer.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/enc.h"
#include "qe_test_util.h"
#include "test_paths.h"

namespace {

class QeEngineTest : public QeTest {
 protected:
  QeOptions drev(int sub_engine) {
    QeOptions o = Qe_default_options();
    o.engine = QE_ENGINE_DREV;
    o.drev_opts.engine = sub_engine;
    return o;
  }
};

TEST_F(QeEngineTest, CorpusEliminatedByEverySubEngineIsTheProjection) {
  const std::vector<std::string> files = qe_corpus();
  ASSERT_GE(files.size(), 10u) << "the corpus is missing";
  int refused = 0, checked = 0;
  for (const std::string& path : files) {
    for (int sub : {QE_DREV_FM, QE_DREV_LW, QE_DREV_ALLSMT}) {
      const std::string what = path + " with sub-engine " + std::to_string(sub);
      node_ptr result = nullptr;
      const bool ran = runs([&] { result = Qe_eliminate_from_file(env, path.c_str(), drev(sub)); });
      const std::string messages = err.take();
      node_ptr problem = problem_of(path);
      if (sub == QE_DREV_ALLSMT && !keeps_only_booleans(problem)) {
        // a kept real or integer variable has no cubes: refused, not a wrong result
        EXPECT_FALSE(ran) << what;
        EXPECT_NE(messages.find("keeps only Boolean variables"), std::string::npos) << what << messages;
        ++refused;
        continue;
      }
      ASSERT_TRUE(ran) << what << "\n" << messages;
      expect_projection(result, problem, what);
      if (std::getenv("QE_SHOW") != nullptr) std::fprintf(stderr, "%s\n  %s\n", what.c_str(), print(result).c_str());
      ++checked;
    }
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(checked, 2 * static_cast<int>(files.size()));
}

TEST_F(QeEngineTest, CorpusEliminatedByTheHybridEngine) {
  int refused = 0, checked = 0;
  for (const std::string& path : qe_corpus()) {
    node_ptr result = nullptr;
    const bool ran = runs([&] { result = Qe_eliminate_from_file(env, path.c_str(), Qe_default_options()); });
    const std::string messages = err.take();
    node_ptr problem = problem_of(path);
    if (!keeps_only_booleans(problem)) {
      // a kept real or integer would lose its atoms: refused
      EXPECT_FALSE(ran) << path;
      EXPECT_NE(messages.find("qe.engine \"hybrid\" keeps only "), std::string::npos) << path << messages;
      ++refused;
      continue;
    }
    ASSERT_TRUE(ran) << path << "\n" << messages;
    expect_projection(result, problem, path + " with the hybrid engine");
    ++checked;
  }
  EXPECT_GT(refused, 0);
  EXPECT_GE(checked, 3);
}

TEST_F(QeEngineTest, TheHybridEngineLeavesNoLayerBehind) {
  const std::string path = write_file("p.aprob", "VAR a : boolean; b : boolean;\nABSTRACT exists a : (a & b);");
  for (bool partitioning : {false, true}) {
    QeOptions o = Qe_default_options();
    o.hybrid_opts.partitioning = partitioning;
    o.hybrid_opts.backjumping = partitioning;
    EXPECT_EQ(print(Qe_eliminate_from_file(env, path.c_str(), o)), "b") << err.take();
    EXPECT_EQ(SymbTable_get_layer(st(), "__qehybrid_balayer__"), nullptr);
  }
}

TEST_F(QeEngineTest, AllsmtEdgeCases) {
  const std::string path = write_file("p.aprob", "VAR x : boolean; y : boolean; i : real;\nABSTRACT TRUE;");
  ASSERT_NE(Qe_eliminate_from_file(env, path.c_str(), drev(QE_DREV_ALLSMT)), nullptr) << err.take();
  Enc_init_bool_encoding(env);
  Enc_init_bdd_encoding(env, nullptr);
  BaseEnc_commit_layer(static_cast<BaseEnc*>(VamorEnv_get_value(env, ENV_BOOL_ENCODER)), QE_LAYER_NAME);
  BaseEnc_commit_layer(static_cast<BaseEnc*>(VamorEnv_get_value(env, ENV_BDD_ENCODER)), QE_LAYER_NAME);
  // empty keep set: TRUE when satisfiable, FALSE when not
  EXPECT_EQ(print(Qe_Drev_quantifier_elimination(drev(QE_DREV_ALLSMT).drev_opts, env,
                                                 formula("exists x, y, i : (x & i > 0)"))),
            "TRUE");
  EXPECT_EQ(print(Qe_Drev_quantifier_elimination(drev(QE_DREV_ALLSMT).drev_opts, env,
                                                 formula("exists x, y, i : (x & !x)"))),
            "FALSE");
  // (x | y) & i > 0 projected on x and y: cubes equivalent to x | y
  node_ptr p = formula("exists i : ((x | y) & i > 0)");
  Mtimer_reset(env, QE_DREV_CUBES_TIMER);
  expect_projection(Qe_Drev_quantifier_elimination(drev(QE_DREV_ALLSMT).drev_opts, env, p), p, "cubes");
  // an unsatisfiable formula with a kept variable: FALSE after one lap
  Mtimer_reset(env, QE_DREV_CUBES_TIMER);
  EXPECT_EQ(print(Qe_Drev_quantifier_elimination(drev(QE_DREV_ALLSMT).drev_opts, env,
                                                 formula("exists i : (x & i > 0 & i < 0)"))),
            "FALSE");
  char* buf = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&buf, &size);
  Qe_Drev_print_timers(env, f);
  std::fclose(f);
  const std::string laps(buf, size);
  std::free(buf);
  EXPECT_NE(laps.find("lap 1"), std::string::npos) << laps;
  EXPECT_EQ(laps.find("lap 2"), std::string::npos) << laps;
  Enc_quit_encodings(env);
}

TEST_F(QeEngineTest, SyntaxErrorsNameFileAndLine) {
  const std::string path = write_file("bad.aprob", "VAR x : real;\n\nABSTRACT\n  exists x : (x <<< 1);\n");
  EXPECT_EQ(Qe_eliminate_from_file(env, path.c_str(), drev(QE_DREV_FM)), nullptr);
  const std::string messages = err.take();
  EXPECT_NE(messages.find("file " + path + ": line 4: at token \"<<<\": syntax error"), std::string::npos)
      << messages;
  EXPECT_NE(messages.find("Cannot parse file."), std::string::npos) << messages;
  // in batch mode the error ends the operation
  OptsHandler_set_bool_option_value(opts, "batch", true);
  EXPECT_FALSE(runs([&] { Qe_eliminate_from_file(env, path.c_str(), drev(QE_DREV_FM)); }));
  EXPECT_NE(err.take().find("line 4: at token \"<<<\""), std::string::npos);
  OptsHandler_set_bool_option_value(opts, "batch", false);
  // an illegal character is an error of the scanner, named with its line
  const std::string bad_char = write_file("char.aprob", "VAR x : real;\nABSTRACT x > 0 @;");
  EXPECT_FALSE(runs([&] { Qe_eliminate_from_file(env, bad_char.c_str(), drev(QE_DREV_FM)); }));
  const std::string char_messages = err.take();
  EXPECT_NE(char_messages.find("file " + bad_char + ": line 2: illegal character : \"@\""), std::string::npos)
      << char_messages;
  EXPECT_NE(char_messages.find("Parser error"), std::string::npos) << char_messages;
  // the user's input file is named again afterwards
  EXPECT_EQ(OptsHandler_get_string_option_value(opts, "input_file"), nullptr);
}

TEST_F(QeEngineTest, ReaderRefusals) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"VAR x : boolean;\nPRED x;\nABSTRACT exists x : x;", "Cannot declare predicates.\n"},
      {"VAR x : boolean;\nMIRROR x;\nABSTRACT exists x : x;", "Cannot declare mirrors.\n"},
      {"VAR x : real;\nABSTRACT exists x : (x + 1);", "Invalid formula.\n"},
      {"VAR x : real;\nABSTRACT exists x : (y > 1);", "\"y\" undefined"},
  };
  for (const auto& c : cases) {
    const std::string path = write_file("r.aprob", c.text);
    node_ptr result = nullptr;
    runs([&] { result = Qe_eliminate_from_file(env, path.c_str(), drev(QE_DREV_FM)); });
    EXPECT_EQ(result, nullptr) << c.text;
    EXPECT_NE(err.take().find(c.message), std::string::npos) << c.text;
  }
  EXPECT_EQ(Qe_eliminate_from_file(env, (dir + "/missing.aprob").c_str(), drev(QE_DREV_FM)), nullptr);
  EXPECT_NE(err.take().find("Cannot open file"), std::string::npos);
  // A file that opens but fails on a read (a directory; a process's own
  // memory at address 0) is refused, where the scanner ended the program
  // with status 2; a good problem is eliminated after it.
  const std::string good = write_file("p.aprob", "VAR a : boolean; b : boolean;\nABSTRACT exists a : (a & b);");
  const struct {
    std::string path, error;
  } unreadable[] = {{dir, "Is a directory"}, {"/proc/self/mem", "Input/output error"}};
  for (const auto& c : unreadable) {
    node_ptr result = nullptr;
    EXPECT_FALSE(runs([&] { result = Qe_eliminate_from_file(env, c.path.c_str(), drev(QE_DREV_FM)); })) << c.path;
    EXPECT_EQ(result, nullptr) << c.path;
    const std::string messages = err.take();
    EXPECT_NE(messages.find("cannot read input file " + c.path + ": " + c.error), std::string::npos) << messages;
    EXPECT_EQ(print(Qe_eliminate_from_file(env, good.c_str(), Qe_default_options())), "b") << err.take();
  }
}

TEST_F(QeEngineTest, DumpsAreNumberedAndReadBack) {
  declare("VAR a : boolean; x : real; y : real;");
  node_ptr p = formula("exists y : (a & y > x & y < 2)");
  Qe_dump_problem(env, p);  // no "qe.output_dir": nothing written
  EXPECT_EQ(QePkg_next_output_index(env), 1);
  ASSERT_EQ(Cmd_execute_command_line(env, ("set qe.output_dir " + dir).c_str()), 0);
  Qe_dump_problem(env, p);
  Set_t keep = Set_make_singleton(formula("a"));
  keep = Set_add_member(keep, formula("x"));
  Qe_dump_projection_problem(env, keep, cdr(p));
  Set_release(keep);
  EXPECT_EQ(QePkg_next_output_index(env), 3);
  for (const char* name : {"/qe001.aprob", "/qe002.aprob"}) {
    const std::string path = dir + name;
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("ABSTRACT\n"), std::string::npos) << text.str();
    node_ptr result = Qe_eliminate_from_file(env, path.c_str(), drev(QE_DREV_FM));
    expect_projection(result, p, text.str());
  }
  // a directory that cannot be written leaves the number as it is
  ASSERT_EQ(Cmd_execute_command_line(env, ("set qe.output_dir " + dir + "/none").c_str()), 0);
  Qe_dump_problem(env, p);
  EXPECT_EQ(QePkg_next_output_index(env), 3);
}

}  // namespace
