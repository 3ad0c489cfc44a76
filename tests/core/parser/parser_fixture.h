// A framework environment with the parser package started, its output and
// error streams captured, and helpers that parse texts and print trees in a
// compact functional notation: TYPE(left, right), atoms by name, numbers by
// value, cons lists as [a, b].
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/cinit/cinit.h"
#include "core/node/NodePkg.h"
#include "core/node/node_env.h"
#include "core/opt/OptsHandler.h"
#include "core/parser/parser.h"
#include "core/parser/parserInt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/node/node_fixture.h"
#include "temp_dir.h"

// The core start-up runs the parser package; the test adds its command.
inline void parser_test_pkg_init(VamorEnv* env) { Parser_add_commands(env); }
inline void parser_test_pkg_quit(VamorEnv*) {}

class ParserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VamorCore_init_data();
    env = VamorEnv_create();
    static const VamorCoreInitPair pairs[] = {{parser_test_pkg_init, parser_test_pkg_quit}};
    VamorCore_init(env, pairs, 1);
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

  std::string write_file(const std::string& name, const std::string& text) {
    const std::string path = dir + "/" + name;
    std::ofstream(path) << text;
    return path;
  }

  /* Parses a model text from a file (no preprocessor); the result of the
     parse, the tree in `tree`. */
  int parse_model(const std::string& text, node_ptr* tree, const std::string& name = "m.smv") {
    const std::string path = write_file(name, text);
    OptsHandler_set_option_value(opts, "input_file", path.c_str());
    int result = -1;
    if (!ErrorMgr_protect(errmgr, [&] { result = parser_run_preprocessors_and_parse(env, path.c_str()); }))
      result = -2;
    *tree = parser_result_tree;
    return result;
  }

  /* The expression of a SIMPWFF / LTLWFF / ... string parse, or "<error>". */
  std::string expr(const std::string& text, const char* prefix = "SIMPWFF ") {
    const char* words[] = {nullptr, text.c_str()};
    node_ptr res = nullptr;
    int r = 1;
    if (!ErrorMgr_protect(errmgr, [&] { r = parser_parse_prefixed_string(env, words, prefix, &res); }))
      return "<report>";
    if (r != 0 || res == nullptr) return "<error>";
    return T(cdr(car(res)));
  }

  static std::string T(node_ptr n) {
    if (n == nullptr) return "nil";
    switch (node_get_type(n)) {
      case ATOM:
        return UString_get_text(reinterpret_cast<UString*>(car(n)));
      case NUMBER:
        return std::to_string(NODE_TO_INT(car(n)));
      case TRUE:
        return "TRUE";
      case FALSE:
        return "FALSE";
      case FAILURE:
        return "FAILURE";
      case BIT:  // the bit index is a plain number
        return "BIT(" + T(car(n)) + ", " + std::to_string(NODE_TO_INT(cdr(n))) + ")";
      case NUMBER_FRAC:
      case NUMBER_REAL:
      case NUMBER_EXP:
        return node_env_atom_text(n);
      case CONS: {
        std::string s = "[";
        node_ptr l = n;
        for (; l != nullptr && node_get_type(l) == CONS; l = cdr(l)) {
          s += T(car(l));
          if (cdr(l) != nullptr) s += ", ";
        }
        if (l != nullptr) s += T(l);  // a pair whose tail is no list
        return s + "]";
      }
      default: {
        const char* name = node_type_get_name(node_get_type(n));
        std::string s = name != nullptr ? name : "type" + std::to_string(node_get_type(n));
        if (node_get_type(n) == NUMBER_UNSIGNED_WORD || node_get_type(n) == NUMBER_SIGNED_WORD)
          return s;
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
  const test_util::TempDir tmp{"parser_test"};
  const std::string dir = tmp.path();
};
