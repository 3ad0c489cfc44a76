// The term-graph writer's Boolean variant (no command writes it): the
// Boolean variable sections, the booleanised constraints as one list of
// well-formed terms, the specifications and the daggifier's names.
#include <cstdio>
#include <regex>
#include <string>

#include "core/compile/compileWrite.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/NodeList.h"
#include "core/fsm/model_fixture.h"
#include "e2e/term_graph.h"

namespace {

using test_util::TermGraph;

class BoolUdgTest : public ModelTest {
 protected:
  BoolSexpFsm* bool_fsm() { return static_cast<BoolSexpFsm*>(VamorEnv_get_value(env, ENV_BOOL_FSM)); }
  /* The Boolean model of the committed layers as a term graph. */
  std::string written(bool dag) {
    char* buf = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&buf, &size);
    NodeList_ptr layers = NodeList_create();
    NodeList_ptr committed = BaseEnc_get_committed_layers(reinterpret_cast<BaseEnc*>(bdd_enc()));
    for (ListIter_ptr i = NodeList_first_iter(committed); !NodeListIter_is_end(i); i = NodeListIter_next(i))
      NodeList_append(layers, NodeList_elem_at(committed, i));
    if (dag)
      Compile_write_bool_model_udg(env, f, reinterpret_cast<BoolEncClient*>(bdd_enc()), layers, "MODULE main",
                                   bool_fsm());
    else
      compile_write_udg_bool_fsm_no_dag(env, f, st(), layers, "MODULE main", bool_fsm());
    NodeList_destroy(layers);
    std::fclose(f);
    std::string text(buf, size);
    std::free(buf);
    return text;
  }
  /* The terms of the text (everything from the first term to the first
     specification keyword, and the introduced definitions after the
     specifications) as one list. */
  static std::string term_list(const std::string& text) {
    const size_t first = text.find("l(\"");
    if (first == std::string::npos) return "[]";
    std::smatch m;
    const std::string rest = text.substr(first);
    std::string terms = rest, defs;
    if (std::regex_search(rest, m, std::regex("\n(CTLSPEC|LTLSPEC|INVARSPEC|COMPUTE)\n"))) {
      terms = rest.substr(0, m.position(0));
      const std::string after = rest.substr(m.position(0));
      const size_t d = after.find(",l(\"");
      if (d != std::string::npos) defs = after.substr(d);
    }
    return "[" + terms + defs + "]";
  }
};

TEST_F(BoolUdgTest, BooleanVariablesConstraintsAndSharedNames) {
  load("MODULE main\nVAR x : 0..3; b : boolean; w : unsigned word[2];\nIVAR i : boolean;\n"
       "ASSIGN init(x) := 0; next(x) := case i & b : (x + 1) mod 4; TRUE : x; esac;\n"
       "  next(w) := w + 0ud2_1;\n"
       "INVAR (x = 1 & b) | (x = 2 & b) | !b\nTRANS next(b) = ((x = 1 & b) | i)\n"
       "JUSTICE b\nCOMPASSION (i, b)\nINVARSPEC x != 3\nLTLSPEC G F b\n");
  ASSERT_EQ(run("build_boolean_model"), 0) << err.take();
  OptsHandler_set_int_option_value(opts, "daggifier_counter_threshold", 2);
  OptsHandler_set_int_option_value(opts, "daggifier_depth_threshold", 1);
  const std::string text = written(true);

  EXPECT_EQ(text.rfind("-- Flattened Boolean FSM model  generated from ", 0), 0u) << text;
  // the Boolean variables are declared; x and w are named by their bits
  for (const char* line : {"-- Input variables from layer 'model'\n", "-- State variables from layer 'model'\n",
                           "b : boolean;\n", "i : boolean;\n", "x.0 : boolean;\n", "w.1 : boolean;\n",
                           "x := ", "w := "})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(text.find("MODULE main\n") != std::string::npos, true);
  // the constraints and fairness conditions form one well-formed list in
  // which every reference names a node written before
  TermGraph g(term_list(text));
  ASSERT_EQ(g.error, "") << text;
  EXPECT_GE(g.top_terms, 4);  // INIT, INVAR, TRANS, justice, compassion
  std::set<std::string> labels;
  for (const auto& [id, label] : g.labels) labels.insert(label);
  for (const char* label : {"&", "|", "compassion", "x.0", "b"})
    EXPECT_TRUE(labels.count(label)) << label << "\n" << text;
  // the INVAR's edges are orange
  EXPECT_NE(text.find("a(\"EDGECOLOR\",\"#ff8000\")"), std::string::npos);
  // the repeated conjunction x = 1 & b, booleanised, is named once by the
  // daggifier and written as a definition after the specifications
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                          [](const std::string& l) { return l.rfind("__expr", 0) == 0; }))
      << text;
  // every name used is defined: a node of that label with an edge to
  // its body
  std::map<std::string, bool> defined;
  for (const auto& [id, label] : g.labels)
    if (label.rfind("__expr", 0) == 0) defined[label] = defined[label] || g.edges[id] == 1;
  for (const auto& [label, d] : defined) EXPECT_TRUE(d) << label << " is never defined\n" << text;
  EXPECT_NE(text.find("\nINVARSPEC\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nLTLSPEC\n"), std::string::npos) << text;

  // a second write gives the same graph (fresh tables and serial
  // identifiers); only the names the daggifier and the temporary layer
  // take from the symbol table are new.  Without tables nothing is named
  // and no specification is written.
  auto names_out = [](const std::string& t) {
    return std::regex_replace(t, std::regex("__(expr|TempLayer_)[0-9]+"), "__N");
  };
  EXPECT_EQ(names_out(written(true)), names_out(text));
  const std::string plain = written(false);
  EXPECT_EQ(plain.find("__expr"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("INVARSPEC"), std::string::npos) << plain;
  EXPECT_EQ(TermGraph(term_list(plain)).error, "") << plain;
}

}  // namespace
