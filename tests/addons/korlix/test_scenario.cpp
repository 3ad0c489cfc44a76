// The scenario language (scanner, grammar, `next` check, line directives,
// preprocessor-free file reading), the scenario model with its resolution
// and printers, and the local bounds and segment times.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "addons/korlix/network/KorlixNetwork.h"
#include "addons/korlix/scenario/KorlixLocalBounds.h"
#include "addons/korlix/scenario/KorlixPoGroups.h"
#include "addons/korlix/scenario/KorlixScenario.h"
#include "addons/korlix/scenario/parser/scenario_parser.h"
#include "addons/korlix/translate/korlixTranslate.h"
#include "core/cinit/opt.h"
#include "core/cmd/cmd.h"
#include "core/node/printers/printers.h"
#include "korlix_fixture.h"

namespace {

std::vector<std::string> files_in_dir(const std::string& d) {
  std::vector<std::string> names;
  if (DIR* h = opendir(d.c_str())) {
    while (dirent* e = readdir(h))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(h);
  }
  return names;
}

const char* const TWO_MS =
    "MS NAME m1 { INVAR x > 0; {EVENT := go; EVENT_CONDITION := next(x) = next(y)}; NEXT_EVENT_CONDITION y;"
    " INVAR TRUE } IN p1\n"
    "MS NAME m2 { INVAR TRUE } IN p2;\n"
    "MSC NAME c { m1 && m2 }\n"
    "ABSTRACTION (m1) { PREDICATE [0] x > 1; BOUND [+1] 3; MIRROR[0] y }\n"
    "ESMC NAME e { TRUE; c; FALSE };\n";

class KorlixScenarioTest : public KorlixTest {
 protected:
  /* 0 parsed, 1 refused, -2 an error report returned to the recovery point. */
  int load(const std::string& text, node_ptr* tree = nullptr) {
    const std::string path = write_file("s.scn", text);
    node_ptr result = nullptr;
    if (!ErrorMgr_protect(errmgr, [&] { result = KorlixScenario_load(env, path.c_str()); })) return -2;
    if (tree != nullptr) *tree = result;
    return result != nullptr ? 0 : 1;
  }
  /* The printed ESMC, or "<error>" when the resolution ended the command. */
  std::string resolve(const std::string& text) {
    node_ptr tree = nullptr;
    if (load(text, &tree) != 0) return "<parse error>";
    KorlixDiscreteNetwork* net = KorlixDiscreteNetwork_create(env, node_env_find_atom(env, "EVENT"));
    ESMC* esmc = nullptr;
    const bool ok = ErrorMgr_protect(errmgr, [&] { esmc = KorlixScenario_resolve(tree, net, false); });
    std::string printed = "<error>";
    if (ok) {
      CapturedText text_out;
      ESMC_print(esmc, static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER)), text_out.file());
      printed = text_out.take();
      ESMC_destroy(esmc);
    }
    KorlixDiscreteNetwork_destroy(net);
    return printed;
  }
};

TEST_F(KorlixScenarioTest, DefinitionsParseIntoTheirNodesNewestFirst) {
  node_ptr tree = nullptr;
  ASSERT_EQ(load(TWO_MS, &tree), 0) << err.take();
  // newest first: ESMC, ABSTRACTION, MSC, MS m2, MS m1
  const std::string t = T(tree);
  EXPECT_EQ(t.rfind("[type8203(e, [FALSE, c, TRUE])", 0), 0u) << t;
  EXPECT_NE(t.find("type8202(c, [m2, m1])"), std::string::npos) << t;
  EXPECT_NE(t.find("type8207(m1, [type8209(0, y), type8210(1, 3), type8208(0, GT(x, 1))])"),
            std::string::npos)
      << t;
  EXPECT_NE(t.find("type8201([m1, p1], [INVAR(TRUE), type8206(y), type8204(EVENT(go), "
                   "type8205(EQUAL(NEXT(x), NEXT(y)))), INVAR(GT(x, 0))])"),
            std::string::npos)
      << t;
  // the reader leaves the scenario as the input file of later reports
  EXPECT_EQ(std::string(OptsHandler_get_string_option_value(opts, "input_file")), dir + "/s.scn");
}

TEST_F(KorlixScenarioTest, RefusalsNameFileLineAndToken) {
  struct Case {
    const char* text;
    int result;
    const char* message;
  };
  const Case cases[] = {
      {"MS NAME m { INVAR next(x) } IN p\n", 1, "line 1: : unexpected 'next' operator\n"},
      {"MS NAME m { INVAR TRUE;\n{EVENT := a; EVENT_CONDITION := next(next(x))}; NEXT_EVENT_CONDITION TRUE;"
       " INVAR TRUE } IN p\n",
       1, "line 2: : unexpected 'next' operator\n"},
      {"-- a\n# 12\nMS NAME m { INVAR x = = 1 } IN p\n", 1, "line 12: at token \"=\": syntax error\n"},
      {"#12\nMS NAME m { INVAR TRUE } IN p\n", -2, "line 2: Unexpected preprocessor directive:\n #12\n\n"},
      {"#  12\n", -2, "Unexpected preprocessor directive:"},
      // a directive's line break is counted before it is refused: the line
      // after it is named, and the directive is shown with that line break
      {"MS NAME m { INVAR TRUE } IN p\n#define X 1\n", -2,
       "line 3: Unexpected preprocessor directive:\n #define X 1\n\n"},
      {"\n\n# 99999999999 \"s.scn\"\nMS NAME m { INVAR TRUE } IN p\n", -2,
       "line 4: Line number out of range in preprocessor directive:\n # 99999999999 \"s.scn\"\n\n"},
      {"SCENARIOWFF MS NAME m { INVAR TRUE } IN p\n", 1, "unexpected command encountered during parsing"},
      {"ESMC NAME e { TRUE }\n", 1, "at token \"}\": syntax error"},
      {"MS NAME m { INVAR x @ 1 } IN p\n", -2, "illegal character : \"@\""},
      {"MS NAME m { INVAR (x = 1).y } IN p\n", 1, "incorrect DOT expression"},
      // a scenario holds one ESMC: the second is the user's error, at its line
      {"MS NAME m { INVAR TRUE } IN p\nMSC NAME c { m }\nESMC NAME e { TRUE; c; TRUE }\n"
       "ESMC NAME f { TRUE; c; TRUE }\n",
       1, "line 4: The scenario contains more than one EXTENDED MSC\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(load(c.text), c.result) << c.text;
    const std::string printed = err.take();
    EXPECT_TRUE(contains(printed, c.message)) << c.text << "\n" << printed;
    EXPECT_TRUE(contains(printed, "s.scn")) << printed;
    EXPECT_FALSE(contains(printed, "Please report bugs")) << printed;
  }
  // accepted: next on several variables, identifiers with '-', optional ';'
  EXPECT_EQ(load("MS NAME m { INVAR x-1 = 2 & x - 1 = 2; {EVENT := a; EVENT_CONDITION := next(x) = next(y)};"
                 " NEXT_EVENT_CONDITION TRUE; INVAR TRUE } IN p.q[1];\n"),
            0)
      << err.take();
}

TEST_F(KorlixScenarioTest, ResolutionBuildsTheRecordsAndPrintsThem) {
  EXPECT_EQ(resolve(TWO_MS),
            "ESMC NAME e{TRUE;c;FALSE};\n"
            "MSC NAME c { m1&& m2 };\n"
            "MS NAME m1{\n\tINVAR x > 0;\n\t{EVENT := go;\n\tEVENT_CONDITION next(x) = next(y)};\n"
            "\tNEXT_EVENT_CONDITION y;\n\tINVAR TRUE\n} IN p1;\n"
            "MS NAME m2{\n\tINVAR TRUE\n} IN p2;\n");
  struct Case {
    const char* text;
    const char* message;
  };
  // each at the file and the line of the definition that holds the fault
  // (they had neither)
  const Case cases[] = {
      {"MSC NAME c { m }\nESMC NAME e { TRUE; c; TRUE }\n", "s.scn: line 1: The MS m needed by the MSC c was not declared!\n"},
      {"MS NAME m { INVAR TRUE } IN p\nMSC NAME c { m }\n", "s.scn: No EMSC defined in the scenario!\n"},
      {"MS NAME m { INVAR TRUE } IN p\n\nESMC NAME e { TRUE; c; TRUE }\n",
       "s.scn: line 3: The MSC c needed by the EMSC e was not declared!\n"},
      {"ABSTRACTION (m) { BOUND [0] 1 }\nESMC NAME e { TRUE; c; TRUE }\n",
       "s.scn: line 1: The MS m needed by an ABSTRACTION was not declared!\n"},
      // two MSs of one process in an MSC: the second replaced the first
      // unseen
      {"MS NAME m { INVAR TRUE } IN p\nMS NAME n { INVAR TRUE } IN p\nMSC NAME c { m && n }\n"
       "ESMC NAME e { TRUE; c; TRUE }\n",
       "s.scn: line 3: The MSC c has two MSs for the process p: m and n\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolve(c.text), "<error>") << c.text;
    EXPECT_TRUE(contains(err.take(), c.message)) << c.text;
  }
}

TEST_F(KorlixScenarioTest, AnMsCanServeTwoMscsAndIsFreedOnce) {
  // two MSCs over one MS: destroying the ESMC must not free the MS twice
  // (the address sanitizer build catches it)
  const std::string out = resolve(
      "MS NAME m { INVAR TRUE } IN p\nMSC NAME a { m }\nMSC NAME b { m }\nMS NAME unused { INVAR TRUE } IN q\n"
      "ESMC NAME e { TRUE; a; TRUE; b; TRUE; a; TRUE }\n");
  EXPECT_EQ(out.rfind("ESMC NAME e{TRUE;a;TRUE;b;TRUE;a;TRUE};\n", 0), 0u) << out;
  // one MS named twice in an MSC is that MS once
  EXPECT_EQ(resolve("MS NAME m { INVAR TRUE } IN p\nMSC NAME a { m && m }\nESMC NAME e { TRUE; a; TRUE }\n"),
            "ESMC NAME e{TRUE;a;TRUE};\nMSC NAME a { m };\nMS NAME m{\n\tINVAR TRUE\n} IN p;\n");
}

/* The intermediate file of a preprocessor chain goes to $TMPDIR, not beside
   the user's scenario, and is gone after the parse; line directives of the
   preprocessors keep the scenario's own line numbers. */
TEST_F(KorlixScenarioTest, PreprocessorsWriteTheirFilesInTheTemporaryDirectory) {
  const std::string scenarios = dir + "/scenarios with 'quote\" blank";
  const std::string tmp = dir + "/tmp";
  mkdir(scenarios.c_str(), 0700);
  mkdir(tmp.c_str(), 0700);
  const std::string log = dir + "/m4_arguments";
  // a stand-in for m4 that records the file it is given and passes it on
  const std::string fake = write_file("m4", "#!/bin/sh\necho \"$1\" > '" + log + "'\ncat \"$1\"\n");
  chmod(fake.c_str(), 0700);
  std::ofstream(scenarios + "/s.scn") << "#define GOOD TRUE\nMS NAME m { INVAR GOOD } IN p\nMS NAME n { INVAR x = = 1 } IN p\n";
  const char* old_tmp = std::getenv("TMPDIR");
  const std::string saved_tmp = old_tmp != nullptr ? old_tmp : "";
  const std::string old_path = std::getenv("PATH");
  setenv("TMPDIR", tmp.c_str(), 1);
  setenv("PATH", (dir + ":" + old_path).c_str(), 1);
  ASSERT_TRUE(OptsHandler_set_option_value(opts, "pp_m4_path", fake.c_str()));
  ASSERT_TRUE(set_pp_list(opts, "cpp m4", env));
  node_ptr tree = nullptr;
  int result = -1;
  const bool ok = ErrorMgr_protect(errmgr, [&] { tree = KorlixScenario_load(env, (scenarios + "/s.scn").c_str()); });
  result = ok && tree != nullptr ? 0 : 1;
  setenv("PATH", old_path.c_str(), 1);
  if (old_tmp != nullptr) setenv("TMPDIR", saved_tmp.c_str(), 1); else unsetenv("TMPDIR");
  OptsHandler_set_option_value(opts, "pp_list", "");
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(contains(err.take(), "line 3: at token \"=\": syntax error"));
  std::ifstream in(log);
  std::string given;
  std::getline(in, given);
  EXPECT_EQ(given.rfind(tmp + "/Vamor", 0), 0u) << given;
  EXPECT_EQ(files_in_dir(scenarios).size(), 1u);
  EXPECT_TRUE(files_in_dir(tmp).empty());
}

/* The partial-order groups over the network of two_proc.smv's kind: p and
   q synchronise on go; idle is local. */
TEST_F(KorlixScenarioTest, PartialOrderGroups) {
  const std::string model = write_file(
      "two.smv",
      "MODULE P\nVAR s : boolean;\nEVENT go, idle;\nTRANS EVENT = go -> next(s) = !s\n"
      "MODULE main\nVAR p : P; q : P;\nSYNC p, q EVENTS go, go;\n");
  ASSERT_EQ(Cmd_execute_command_line(env, ("korlix_read_model -i " + model).c_str()), 0) << err.take();
  ASSERT_EQ(Cmd_execute_command_line(env, "korlix_compile_model"), 0) << err.take();
  ASSERT_EQ(Cmd_execute_command_line(env, "korlix_untime_network"), 0) << err.take();
  KorlixDiscreteNetwork* net = KorlixTranslate_get_discrete_network(env);
  VamorEnv* disc = reinterpret_cast<KorlixNetwork*>(net)->environment();
  auto* disc_streams = static_cast<StreamMgr*>(VamorEnv_get_value(disc, ENV_STREAM_MANAGER));
  StreamMgr_set_error_stream(disc_streams, err.file());
  struct Detach {
    StreamMgr* s;
    ~Detach() { StreamMgr_detach_error_stream(s); }
  } detach{disc_streams};
  auto groups_of = [&](const std::string& text) -> std::string {
    const std::string path = write_file("g.scn", text);
    node_ptr tree = KorlixScenario_load(disc, path.c_str());
    if (tree == nullptr) return "<parse error>";
    std::string out;
    ErrorMgr* disc_errors = static_cast<ErrorMgr*>(VamorEnv_get_value(disc, ENV_ERROR_MANAGER));
    const bool ok = ErrorMgr_protect(disc_errors, [&] {
      EsmcGuard esmc;
      esmc.esmc = KorlixScenario_resolve(tree, reinterpret_cast<KorlixNetwork*>(net), true);
      KorlixPoGroups* g = KorlixPoGroups_create(reinterpret_cast<KorlixNetwork*>(net), ESMC_get_msc(esmc.esmc, 0));
      KorlixPoGroupIter* it = KorlixPoGroupIter_create(g);
      out += KorlixPoGroupIter_is_last_set(it) ? "L" : "";
      for (; !KorlixPoGroupIter_groups_at_end(it); KorlixPoGroupIter_next_group(it)) {
        out += "{";
        for (; !KorlixPoGroupIter_sets_at_end(it); KorlixPoGroupIter_next_set(it)) {
          out += "(";
          for (; !KorlixPoGroupIter_events_at_end(it); KorlixPoGroupIter_next_event(it)) {
            const KorlixEventOcc* o = KorlixPoGroupIter_get_event(it);
            out += T(MS_get_name(o->ms)) + std::to_string(o->index);
          }
          out += ")";
        }
        out += "}";
      }
      KorlixPoGroupIter_destroy(it);
      KorlixPoGroups_destroy(g);
    });
    return ok ? out : "<error>";
  };
  const std::string go = "{EVENT := go; EVENT_CONDITION := TRUE}; NEXT_EVENT_CONDITION TRUE; INVAR TRUE";
  const std::string idle = "{EVENT := idle; EVENT_CONDITION := TRUE}; NEXT_EVENT_CONDITION TRUE; INVAR TRUE";
  const std::string tail = "MSC NAME c { a && b }\nESMC NAME e { TRUE; c; TRUE }\n";
  // one synchronising event each: partners before the candidate, then the final paths
  EXPECT_EQ(groups_of("MS NAME a { INVAR TRUE; " + go + " } IN p\nMS NAME b { INVAR TRUE; " + go + " } IN q\n" + tail),
            "{(b0a0)}{(a1b1)}");
  // local events of independent processes: singleton sets; a second event of
  // the same MS starts a new group
  EXPECT_EQ(groups_of("MS NAME a { INVAR TRUE; " + idle + "; " + idle + " } IN p\nMS NAME b { INVAR TRUE; " + idle +
                      " } IN q\n" + tail),
            "{(a0)(b0)}{(a1)}{(a2b1)}");
  // no events: only the last group, whose set is the last one
  EXPECT_EQ(groups_of("MS NAME a { INVAR TRUE } IN p\nMS NAME b { INVAR TRUE } IN q\n" + tail), "L{(a0b0)}");
  // a's go waits for b's, which comes after b's idle: fine; but a partner whose
  // MS has ended is refused
  EXPECT_EQ(groups_of("MS NAME a { INVAR TRUE; " + go + "; " + go + " } IN p\nMS NAME b { INVAR TRUE; " + go +
                      " } IN q\n" + tail),
            "<error>");
  EXPECT_TRUE(contains(err.take(), "Inconsistent MS structure"));
}

TEST(KorlixLocalBoundsTest, CountersAndDerivedAndExplicitTimes) {
  node_ptr key = reinterpret_cast<node_ptr>(0x10);  // any distinct pointer serves as a key here
  auto one_event = [&](int k) {
    KorlixLocalBounds b;
    b.instances.push_back({key, 1, {0, 0}, {k, k}, {0, 0}, {0, 0}});
    return b;
  };
  // k = 0: open until one increase, then done with effective value 0
  KorlixLocalBounds zero = one_event(0);
  EXPECT_FALSE(KorlixLocalBounds_all_done(&zero));
  KorlixLocalBounds_increase_all(&zero);
  EXPECT_TRUE(KorlixLocalBounds_all_done(&zero));
  EXPECT_EQ(KorlixLocalBounds_get_current(&zero, key, 0), 0);
  // set_max: 0 closes a segment at once, a positive value equal to current not
  KorlixLocalBounds b = one_event(5);
  KorlixLocalBounds_increase(&b, key, 0);
  KorlixLocalBounds_set_max(&b, key, 0, 1);
  EXPECT_FALSE(KorlixLocalBounds_is_done(&b, key, 0));
  KorlixLocalBounds_set_max(&b, key, 1, 0);
  EXPECT_TRUE(KorlixLocalBounds_is_done(&b, key, 1));
  // derived times for maxima (2, 3), current 1 in both segments
  KorlixLocalBounds d = one_event(0);
  KorlixLocalBounds_set_max(&d, key, 0, 2);
  KorlixLocalBounds_set_max(&d, key, 1, 3);
  KorlixLocalBounds_increase(&d, key, 0);
  KorlixLocalBounds_increase(&d, key, 1);
  KorlixSegmentTimes* t = KorlixSegmentTimes_create_from_bounds(&d);
  EXPECT_EQ(KorlixSegmentTimes_get_init(t, key, 0), 0);
  EXPECT_EQ(KorlixSegmentTimes_get_event(t, key, 0), 2);
  EXPECT_EQ(KorlixSegmentTimes_get_init(t, key, 1), 3);
  EXPECT_EQ(KorlixSegmentTimes_get_last(t, key, 0), 1);
  EXPECT_EQ(KorlixSegmentTimes_get_last(t, key, 1), 4);
  KorlixSegmentTimes_destroy(t);
  // explicit: close_segment(0, gap 2) with last[0] = 4
  KorlixSegmentTimes e{nullptr, {{key, 1, {0, -1}, {0, -1}, {-1}}}};
  for (int i = 0; i < 4; ++i) KorlixSegmentTimes_grow(&e, key, 0);
  KorlixSegmentTimes_close_segment(&e, key, 0, 2);
  EXPECT_EQ(KorlixSegmentTimes_get_event(&e, key, 0), 4);
  EXPECT_EQ(KorlixSegmentTimes_get_init(&e, key, 1), 6);
  EXPECT_EQ(KorlixSegmentTimes_get_last(&e, key, 1), 6);
}

}  // namespace
