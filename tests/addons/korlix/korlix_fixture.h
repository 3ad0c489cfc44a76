// The framework started with the hybrid add-on package and its commands, the
// streams captured, and helpers that parse texts of the hybrid model
// language and write trees in a compact functional notation:
// TYPE(left, right), atoms by name, numbers by value, lists as [a, b].
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>
#include <string>

#include "addons/korlix/korlix.h"
#include "addons/korlix/parser/korlix_nodes.h"
#include "addons/korlix/parser/korlix_parser.h"
#include "addons/korlix/utils/korlixCmdUtils.h"
#include "core/cinit/cinit.h"
#include "core/cmd/cmd.h"
#include "core/node/NodePkg.h"
#include "core/node/WordNumber.h"
#include "core/node/node_env.h"
#include "core/node/node_fixture.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/VamorEnv.h"
#include "temp_dir.h"
#include "test_paths.h"

inline void korlix_test_remove_commands(VamorEnv* env) { Korlix_remove_commands(env); }

class KorlixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VamorCore_init_data();
    env = VamorEnv_create();
    static const VamorCoreInitPair pairs[] = {{AddonsCore_init, AddonsCore_quit},
                                              {Korlix_add_commands, korlix_test_remove_commands}};
    VamorCore_init(env, pairs, 2);
    streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
    StreamMgr_set_error_stream(streams, err.file());
    StreamMgr_set_output_stream(streams, out.file());
    opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
    errmgr = static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
    OptsHandler_set_bool_option_value(opts, "batch", false);
    ASSERT_FALSE(dir.empty()) << "no scratch directory";
  }
  void TearDown() override {
    StreamMgr_detach_error_stream(streams);
    StreamMgr_detach_output_stream(streams);
    VamorCore_quit(env);
    VamorEnv_destroy(env);
  }

  /* A file of the source tree. */
  static std::string read_source(const std::string& relative) {
    const std::string path = test_util::source_dir() + "/" + relative;
    std::ifstream in(path);
    if (!in) stop("cannot read " + path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  /* Runs the commands of a pipeline; one that fails stops the test. */
  void run_or_stop(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
      if (Cmd_execute_command_line(env, line.c_str()) != 0) stop(line + " failed: " + err.take());
  }
  /* What a test needs that is not there ends it: the test body goes on
     past a failed assertion of a helper, and would use what is missing.
     The exception is the test's failure, reported with the reason. */
  [[noreturn]] static void stop(const std::string& why) { throw std::runtime_error(why); }
  std::string write_file(const std::string& name, const std::string& text) {
    const std::string path = dir + "/" + name;
    std::ofstream(path) << text;
    return path;
  }

  /* Parses a text in a mode: the parser's result, -2 when an error report
     returned to the recovery point. */
  int parse(const std::string& text, int mode) {
    int result = -1;
    if (!ErrorMgr_protect(errmgr, [&] { result = kor_lix_parse_string(env, text.c_str(), mode); }))
      return -2;
    return result;
  }
  /* The tree of an expression, or "<error>". A text that begins with
     "C:" is parsed as the body of a CTLSPEC, with "F:" of a FLOW section,
     otherwise in expression mode (where it may use LTL operators). */
  std::string expr(const std::string& text) {
    if (text.rfind("C:", 0) == 0 || text.rfind("F:", 0) == 0) {
      const std::string section = text[0] == 'C' ? "CTLSPEC " : "FLOW ";
      if (parse("MODULE m " + section + text.substr(2), KORLIX_PARSE_MODEL) != 0) return "<error>";
      return T(car(car(cdr(car(korlix_parsed_tree)))));
    }
    return parse(text, KORLIX_PARSE_EXPRESSION) == 0 ? T(korlix_parsed_tree) : "<error>";
  }
  /* The sections of the one module of a model text (text order). */
  std::string sections(const std::string& text) {
    if (parse(text, KORLIX_PARSE_MODEL) != 0) return "<error>";
    node_ptr module = car(korlix_parsed_tree);
    return T(reversed(cdr(module)));
  }
  /* A parse of a model file through the reader: its result, -2 on a report. */
  int parse_file(const std::string& path) {
    OptsHandler_set_option_value(opts, "input_file", path.c_str());
    int result = -1;
    if (!ErrorMgr_protect(errmgr, [&] { result = kor_lix_parse_model_file(env, path.c_str()); }))
      return -2;
    return result;
  }

  node_ptr reversed(node_ptr list) { return NodeMgr_list_reverse_copy(NodeMgr_get(env), list); }

  static std::string T(node_ptr n) {
    if (n == nullptr) return "nil";
    const int type = node_get_type(n);
    switch (type) {
      case ATOM: return UString_get_text(reinterpret_cast<UString*>(car(n)));
      case NUMBER: return std::to_string(NODE_TO_INT(car(n)));
      case TRUE: return "TRUE";
      case FALSE: return "FALSE";
      case FAILURE: return "FAILURE";
      case NUMBER_FRAC:
      case NUMBER_REAL:
      case NUMBER_EXP: return node_env_atom_text(n);
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD:
        return std::string(type == NUMBER_SIGNED_WORD ? "SWORD(" : "UWORD(") +
               WordNumber_to_based_string(reinterpret_cast<WordNumber_ptr>(car(n)), 10,
                                          type == NUMBER_SIGNED_WORD) +
               ")";
      case CONS: {
        std::string s = "[";
        node_ptr l = n;
        for (; l != nullptr && node_get_type(l) == CONS; l = cdr(l)) {
          s += T(car(l));
          if (cdr(l) != nullptr) s += ", ";
        }
        if (l != nullptr) s += T(l);  // a pair whose right part is no list
        return s + "]";
      }
      default: {
        const char* name = korlix_node_type_get_name(type);
        if (name == nullptr) name = node_type_get_name(type);
        std::string s = name != nullptr ? name : "type" + std::to_string(type);
        if (car(n) == nullptr && cdr(n) == nullptr) return s;
        s += "(" + T(car(n));
        if (cdr(n) != nullptr) s += ", " + T(cdr(n));
        return s + ")";
      }
    }
  }

  static bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }

  CapturedText err;
  CapturedText out;
  VamorEnv* env = nullptr;
  StreamMgr* streams = nullptr;
  OptsHandler* opts = nullptr;
  ErrorMgr* errmgr = nullptr;
  // The test's scratch directory: removed when the test ends, kept and named
  // when it failed.
  const test_util::TempDir tmp{"korlix_test"};
  const std::string dir = tmp.path();
};
