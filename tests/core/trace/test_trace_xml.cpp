// XML traces: a dump read back gives the same trace and the same document
// (xmllint, an independent XML parser, accepts it, descriptions with quotes,
// angle brackets and ampersands included); crafted and corrupt files give
// a load error, never a crash or an unbounded allocation.
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "core/trace/loaders/TraceLoader.h"
#include "tests/core/trace/trace_fixture.h"

namespace {

class XmlTest : public TraceTest {
 protected:
  std::string path(const std::string& name) { return dir + "/" + name; }
  /* Writes the trace with a plugin (4 document, 6 embedded) into a file. */
  std::string dump(Trace_ptr tr, int plugin, const std::string& name) {
    const std::string p = path(name);
    FILE* f = std::fopen(p.c_str(), "w");
    TraceOpt_ptr o = TraceOpt_create(env);
    TraceOpt_set_output_stream(o, f);
    EXPECT_EQ(TracePlugin_action(TraceMgr_get_plugin(mgr, plugin), tr, o), 0);
    OStream_release_stream(TraceOpt_output_stream(o));
    TraceOpt_destroy(o);
    std::fclose(f);
    return p;
  }
  std::string read(const std::string& p) { return file_text(p); }
  Trace_ptr load(const std::string& p, bool halt_undef = true, bool halt_section = true) {
    TraceXmlLoader_ptr loader = TraceXmlLoader_create(p.c_str(), halt_undef, halt_section);
    Trace_ptr tr = nullptr;
    EXPECT_TRUE(ErrorMgr_protect(errmgr(), [&] { tr = TraceLoader_load(loader, st(), language()); }));
    TraceLoader_destroy(loader);
    return tr;
  }
  Trace_ptr load_text(const std::string& text, bool halt_undef = true, bool halt_section = true) {
    const std::string p = path("in.xml");
    std::ofstream(p) << text;
    return load(p, halt_undef, halt_section);
  }
  Trace_ptr sample(const char* desc) {
    Trace_ptr tr = make({{{"f", "1"}, {"x", "0"}, {"b", "FALSE"}, {"__h", "TRUE"}},
                         {{"i", "TRUE"}, {"x", "1"}, {"b", "TRUE"}, {"__h", "TRUE"}},
                         {{"i", "FALSE"}, {"x", "0"}, {"b", "FALSE"}, {"__h", "TRUE"}}},
                        desc);
    return tr;
  }
};

bool xmllint_accepts(const std::string& p) {
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) return true;  // oracle missing: not judged here
  const int rc = std::system(("xmllint --noout '" + p + "' 2>/dev/null").c_str());
  return WIFEXITED(rc) && WEXITSTATUS(rc) == 0;
}

TEST_F(XmlTest, DumpReadDumpIsTheSameDocumentAndTrace) {
  ASSERT_TRUE(model());
  ASSERT_EQ(std::system("command -v xmllint >/dev/null 2>&1"), 0) << "xmllint (libxml2-utils) is needed";
  // all symbols visible, so that the dump holds the whole trace
  ASSERT_TRUE(OptsHandler_set_option_value(opts, "traces_hiding_prefix", "zzz"));
  const char* desc = "AG !(x = 1) \"quoted\" <tag> & 'apos'";
  Trace_ptr tr = sample(desc);
  TraceMgr_register_trace(mgr, tr);
  const std::string a = dump(tr, 4, "a.xml");
  EXPECT_TRUE(xmllint_accepts(a)) << read(a);
  EXPECT_NE(read(a).find("&quot;quoted&quot;"), std::string::npos);
  EXPECT_NE(read(a).find("<loops> 1 </loops>"), std::string::npos) << "step 1 equals the last state";

  Trace_ptr back = load(a);
  ASSERT_NE(back, nullptr) << err.take();
  EXPECT_STREQ(Trace_get_desc(back), desc);
  EXPECT_EQ(Trace_get_type(back), TRACE_TYPE_CNTEXAMPLE);
  EXPECT_TRUE(Trace_is_frozen(back));
  EXPECT_TRUE(Trace_equals(tr, back));
  EXPECT_TRUE(Trace_step_is_loopback(back, Trace_first_iter(back)));
  EXPECT_EQ(Trace_step_get_value(back, Trace_ith_iter(back, 2), v("din")), f()) << "defines come back too";
  TraceMgr_register_trace(mgr, back);
  const std::string b = dump(back, 4, "b.xml");
  EXPECT_EQ(read(a), read(b));

  // the embedded form lacks only the declaration, and loads the same
  const std::string e = dump(tr, 6, "e.xml");
  EXPECT_EQ(read(a).substr(read(a).find('\n') + 1), read(e));
  Trace_ptr back_e = load(e);
  ASSERT_NE(back_e, nullptr);
  EXPECT_TRUE(Trace_equals(tr, back_e));
  Trace_destroy(back_e);
}

TEST_F(XmlTest, HandWrittenDocuments) {
  ASSERT_TRUE(model());
  // a set value, a first step further on (a printing window), loops listed
  // with blanks, an attribute that only begins like "id" ignored
  Trace_ptr tr = load_text(
      "<counter-example type=\"1\" desc=\"hand\">\n"
      "<node><state id=\"2\"><value variable=\"x\">1, 2</value></state></node>\n"
      "<node><state idx=\"9\" id=\"3\"><value variable=\"x\">0</value></state></node>\n"
      "<node><input id=\"4\"><value variable=\"i\">TRUE</value></input>"
      "<state id=\"4\"><value variable=\"x\">0</value></state></node>\n"
      "<loops> 2 ,4 </loops></counter-example>\n");
  ASSERT_NE(tr, nullptr) << err.take();
  EXPECT_EQ(Trace_get_type(tr), TRACE_TYPE_SIMULATION);
  EXPECT_EQ(Trace_get_length(tr), 3u);
  EXPECT_EQ(Trace_step_get_value(tr, Trace_first_iter(tr), v("x")), nullptr);
  node_ptr set = Trace_step_get_value(tr, Trace_ith_iter(tr, 2), v("x"));
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(node_get_type(set), UNION);
  EXPECT_EQ(Trace_step_get_value(tr, Trace_ith_iter(tr, 4), v("i")), t());
  Trace_set_type(tr, TRACE_TYPE_CNTEXAMPLE);
  EXPECT_TRUE(Trace_step_is_loopback(tr, Trace_ith_iter(tr, 2)));
  EXPECT_FALSE(Trace_step_is_loopback(tr, Trace_ith_iter(tr, 3)));
  Trace_destroy(tr);

  // an undefined symbol is reported once and, without halting, skipped
  err.take();
  tr = load_text(
      "<counter-example type=\"0\" desc=\"u\"><node><state id=\"1\"><value variable=\"nosuch\">1</value>"
      "</state></node><node><state id=\"2\"><value variable=\"nosuch\">1</value></state></node>"
      "<loops></loops></counter-example>",
      false, true);
  ASSERT_NE(tr, nullptr);
  const std::string warn = err.take();
  EXPECT_NE(warn.find("Warning: undefined symbol 'nosuch' is in section state (time 1)."), std::string::npos) << warn;
  EXPECT_EQ(warn.find("time 2"), std::string::npos) << "reported once";
  Trace_destroy(tr);

  // a state variable in an input element, without halting: stored one step back
  tr = load_text(
      "<counter-example type=\"0\" desc=\"w\"><node><state id=\"1\"/></node>"
      "<node><input id=\"2\"><value variable=\"x\">3</value></input><state id=\"2\"/></node>"
      "<loops></loops></counter-example>",
      true, false);
  ASSERT_NE(tr, nullptr) << err.take();
  EXPECT_EQ(Trace_step_get_value(tr, Trace_first_iter(tr), v("x")), num(3));
  EXPECT_NE(err.take().find("Warning: state variable 'x' is in section input (time 2)."), std::string::npos);
  Trace_destroy(tr);
}

TEST_F(XmlTest, CraftedFilesGiveALoadError) {
  ASSERT_TRUE(model());
  const std::string head = "<counter-example type=\"0\" desc=\"c\">";
  const std::string tail = "<loops></loops></counter-example>";
  const std::string huge(20000, '1');
  struct Case {
    std::string text;
    const char* message;
  };
  const std::vector<Case> cases = {
      {head + "<bogus/>" + tail, "Invalid TAG : <bogus>"},
      {head + "<node><state id=\"2\"/><input id=\"1\"/></node>" + tail, "Invalid time : <1>"},
      // past the first element, ids go on by at most one: twenty thousand
      // jumps of 2^20 steps each would otherwise take gigabytes
      {head + "<node><state id=\"1\"/></node><node><state id=\"3\"/></node>" + tail, "line 1: Invalid time : <3>"},
      {head + "<node><state id=\"1048577\"/></node>\n<node><state id=\"2097153\"/></node>" + tail,
       "line 2: Invalid time : <2097153>"},
      // names are whole names, not prefixes
      {head + "<node><st id=\"1\"/></node>" + tail, "Invalid TAG : <st>"},
      {head + "<node><states id=\"1\"/></node>" + tail, "Invalid TAG : <states>"},
      {head + "<n><state id=\"1\"/></n>" + tail, "Invalid TAG : <n>"},
      {head + "<node><state id=\"1\"><v variable=\"x\">1</v></state></node>" + tail, "Invalid TAG : <v>"},
      {head + "<node><state id=\"1\"><value variablex=\"x\">1</value></state></node>" + tail, "cannot read"},
      // a value outside the variable's type, alone or in a set
      {head + "<node><state id=\"1\"><value variable=\"x\">7</value></state></node>" + tail,
       "line 1: Error: the value '7' of 'x' is not in its type"},
      {head + "<node><state id=\"1\"><value variable=\"x\">1, 4</value></state></node>" + tail,
       "Error: the value '1, 4' of 'x' is not in its type"},
      {head + "<node><state id=\"1\"><value variable=\"f\">-1</value></state></node>" + tail,
       "Error: the value '-1' of 'f' is not in its type"},
      {head + "<node><state id=\"1\"><value variable=\"x\">nosuch</value></state></node>" + tail,
       "line 1: \"nosuch\" undefined"},
      // a value read on a later line names that line, and the scanner's
      // refusals name the file, not the command line
      {head + "\n\n<node><state id=\"1\"><value variable=\"x\">nosuch</value></state></node>" + tail,
       "line 3: \"nosuch\" undefined"},
      {head + "\n\n<node><state id=\"1\"><value variable=\"x\">99999999999999999999</value></state></node>" + tail,
       "line 3: illegal integer: \"99999999999999999999\""},
      {head + "\n\n<node><state id=\"1\"><value variable=\"x\">f'1/0</value></state></node>" + tail,
       "line 3: illegal fraction"},
      {head + "<node><state id=\"2000000000\"/></node>" + tail, "Invalid time : <2000000000>"},
      {head + "<node><state id=\"-3\"/></node>" + tail, "Invalid time : <-3>"},
      {head + "<node><state id=\"one\"/></node>" + tail, "Invalid time : <one>"},
      {head + "<node><state id=\"1\"/></node><loops> 7 </loops></counter-example>", "beyond the end of the trace"},
      // a loop that is no step number was dropped, and the trace loaded
      // without it
      {head + "<node><state id=\"1\"/></node><loops> x,y </loops></counter-example>", "line 1: Invalid loop : < x>"},
      {head + "<node><state id=\"1\"/></node><loops> -1 </loops></counter-example>", "Invalid loop : < -1 >"},
      {head + "<node><state id=\"1\"/></node><loops>1,,1</loops></counter-example>", "Invalid loop : <>"},
      {head + "<node><state id=\"1\"/></node><loops> 99999999999999999999 </loops></counter-example>",
       "Invalid loop : < 99999999999999999999 >"},
      // a second value replaced the first: at one step, or of a frozen
      // variable at another step
      {head + "<node><state id=\"1\"><value variable=\"x\">1</value><value variable=\"x\">2</value></state></node>" +
           tail,
       "line 1: Error: the value '2' of 'x' at time 1 contradicts the one given before"},
      {head + "<node><state id=\"1\"><value variable=\"f\">1</value></state></node>\n<node><state id=\"2\">"
              "<value variable=\"f\">0</value></state></node>" + tail,
       "line 2: Error: the value '0' of 'f' at time 2 contradicts the one given before"},
      {head + "<node><state id=\"1\"><value variable=\"x\">" + huge + "</value></state></node>" + tail,
       "longer than"},
      {head + "<node><state id=\"1\"><value variable=\"" + huge + "\">1</value></state></node>" + tail,
       "longer than"},
      {head + "<node><state id=\"1\"><value variable=\"" + std::string(16381, 'x') + "\">" +
           "1, " + std::string(16378, '1') + "</value></state></node>" + tail,
       "longer than"},
      {head + "<node><state id=\"1\"><value variable=\"x\">1 +</value></state></node>" + tail, "cannot read"},
      {head + "<node><state id=\"1\"><value variable=\"b\">7</value></state></node>" + tail,
       "line 1 : illegal operand types"},
      {head + "<node><state id=\"1\"><value variable=\"nosuch\">1</value></state></node>" + tail,
       "Error: undefined symbol 'nosuch'"},
      {head + "<node><input id=\"1\"><value variable=\"x\">1</value></input></node>" + tail,
       "Error: state variable 'x' is in section input"},
      {head + "<value variable=\"x\">1</value>" + tail, "outside a state"},
      {head + "<node><state id=\"1\">", "line 1: "},
      {"<counter-example><node></counter-example>", "line 1: Opening and ending tag mismatch"},
      {"\x01\x02 not xml at all", "line 1: "},
  };
  const std::string input_file = get_input_file(opts) != nullptr ? get_input_file(opts) : "";
  for (const Case& c : cases) {
    err.take();
    Trace_ptr tr = load_text(c.text);
    const std::string msg = err.take();
    EXPECT_EQ(tr, nullptr) << c.text.substr(0, 120);
    EXPECT_NE(msg.find("file " + path("in.xml") + ": "), std::string::npos) << msg.substr(0, 300);
    EXPECT_EQ(msg.find("line -1"), std::string::npos) << msg.substr(0, 300);
    EXPECT_EQ(msg.find("<command-line>"), std::string::npos) << msg.substr(0, 300);
    EXPECT_NE(msg.find(c.message), std::string::npos) << c.message << " in: " << msg.substr(0, 300) << " for "
                                                      << c.text.substr(0, 80);
    if (tr != nullptr) Trace_destroy(tr);
  }
  err.take();
  EXPECT_EQ(load(path("missing.xml")), nullptr);
  // why nothing was loaded
  EXPECT_EQ(err.take(), "file " + path("missing.xml") + ": No such file or directory\n");
  // the option changed for the load is back
  EXPECT_EQ(get_input_file(opts) != nullptr ? get_input_file(opts) : "", input_file);
}

}  // namespace
