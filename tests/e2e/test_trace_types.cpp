// read_trace refuses an XML trace whose type is not one of the trace kinds
// (a number outside them reached show_traces, which ended in an internal
// error), naming the file and the line; the traces already loaded stay.
#include <gtest/gtest.h>

#include <regex>

#include "e2e_util.h"

TEST(TraceTypes, UnknownTypesAreRefusedAtLoad) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", "MODULE main\nVAR x : 0..3;\nASSIGN init(x) := 0; next(x) := (x + 1) mod 4;\n");
  e2e::write_file(dir + "/w.cmd",
                  "read_model -i m.smv\ngo\npick_state -r\nsimulate -r -k 2\nshow_traces -p 4 -o a.xml\nquit\n");
  ASSERT_EQ(e2e::run("vamor", {"-quiet", "-source", "w.cmd"}, "", {}, dir).status, 0);
  const std::string xml = e2e::read_file(dir + "/a.xml");
  ASSERT_NE(xml.find("type=\"1\""), std::string::npos) << xml;
  const std::pair<const char*, const char*> cases[] = {
      {"2147483647", nullptr}, {"-7", nullptr}, {"3", nullptr}, {"1x", nullptr},
      {"0", "Counterexample"}, {"2", "Execution"},  {"-1", "Unspecified"},
  };
  for (const auto& [type, shown] : cases) {
    e2e::write_file(dir + "/b.xml", std::regex_replace(xml, std::regex("type=\"1\""), std::string("type=\"") + type + "\""));
    e2e::write_file(dir + "/r.cmd", "read_model -i m.smv\ngo\nread_trace b.xml\nshow_traces -v\nquit\n");
    const e2e::RunResult r = e2e::run("vamor", {"-quiet", "-source", "r.cmd"}, "", {}, dir);
    EXPECT_EQ(r.err.find("internal error"), std::string::npos) << type << "\n" << r.err;
    // a refused trace fails read_trace, and with it the script
    EXPECT_EQ(r.status, shown == nullptr ? 1 : 0) << type << "\n" << r.err;
    if (shown == nullptr) {
      EXPECT_NE(r.err.find(std::string("file b.xml: line 2: Invalid trace type : <") + type + "> detected in XML File"),
                std::string::npos)
          << type << "\n" << r.err;
      EXPECT_EQ(r.out.find("Trace Type:"), std::string::npos) << type << "\n" << r.out;
    } else {
      EXPECT_NE(r.out.find(std::string("Trace Type: ") + shown), std::string::npos) << type << "\n" << r.out << r.err;
    }
  }
}
