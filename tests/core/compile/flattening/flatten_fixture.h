// An environment with the compile package started (symbol table, flattener,
// dependencies, hierarchy root) and its commands registered, with helpers
// that read a model from text and flatten it.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/cinit/cinit.h"
#include "core/cinit/opt.h"
#include "core/cmd/cmd.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/compileCone.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/node/node_env.h"
#include "core/node/node_fixture.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/parser/parser.h"
#include "core/parser/parserInt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"

// The core starts and stops the compile package itself (starting it again
// here lost the first symbol table and its shared types).
inline void flatten_test_pkg_init(VamorEnv* env) {
  Parser_add_commands(env);
  Compile_add_commands(env);
}
inline void flatten_test_pkg_quit(VamorEnv*) {}

class FlattenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VamorCore_init_data();
    env = VamorEnv_create();
    static const VamorCoreInitPair pairs[] = {{flatten_test_pkg_init, flatten_test_pkg_quit}};
    VamorCore_init(env, pairs, 1);
    streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
    StreamMgr_set_error_stream(streams, err.file());
    StreamMgr_set_output_stream(streams, out.file());
    opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
    OptsHandler_set_bool_option_value(opts, "batch", false);
    char tmpl[] = "/tmp/flatten_testXXXXXX";
    dir = mkdtemp(tmpl);
  }
  void TearDown() override {
    StreamMgr_detach_error_stream(streams);
    StreamMgr_detach_output_stream(streams);
    VamorCore_quit(env);
    VamorEnv_destroy(env);
    std::system(("rm -rf '" + dir + "'").c_str());
  }

  ErrorMgr* errmgr() { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }
  NodeMgr_ptr nodes() { return static_cast<NodeMgr_ptr>(VamorEnv_get_value(env, ENV_NODE_MGR)); }
  SymbTable_ptr st() { return static_cast<SymbTable_ptr>(VamorEnv_get_value(env, ENV_SYMB_TABLE)); }
  FlatHierarchy* fh() { return static_cast<FlatHierarchy*>(VamorEnv_get_value(env, ENV_FLAT_HIERARCHY)); }

  /* Runs one command line; its status. */
  int cmd(const std::string& line) {
    int status = 1;
    ErrorMgr_protect(errmgr(), [&] { status = Cmd_execute_command_line(env, line.c_str()); });
    return status;
  }

  /* Reads and flattens a model given as text; true on success. */
  bool compile(const std::string& model) {
    const std::string path = dir + "/m.smv";
    std::ofstream(path) << model;
    return cmd("read_model -i " + path) == 0 && cmd("flatten_hierarchy") == 0;
  }

  node_ptr atom(const std::string& text) { return node_env_find_atom(env, text.c_str()); }
  node_ptr number(int v) { return NodeMgr_find_node(nodes(), NUMBER, NODE_FROM_INT(v), nullptr); }
  /* The top-level flat name of an identifier. */
  node_ptr var(const std::string& text) { return NodeMgr_find_node(nodes(), DOT, nullptr, atom(text)); }
  node_ptr elem(node_ptr array, int i) { return NodeMgr_find_node(nodes(), ARRAY, array, number(i)); }

  /* An expression parsed from text (as written, not flat), read as a
     next, LTL or CTL expression, whichever grammar takes it first. */
  node_ptr expr(const std::string& text) {
    for (const char* prefix : {"NEXTWFF ", "LTLWFF ", "CTLWFF "}) {
      const char* words[] = {nullptr, text.c_str()};
      node_ptr res = nullptr;
      int r = 1;
      if (!ErrorMgr_protect(errmgr(), [&] { r = parser_parse_prefixed_string(env, words, prefix, &res); }))
        continue;
      if (r == 0 && res != nullptr) {
        err.take();
        return cdr(car(res));
      }
    }
    err.take();
    ADD_FAILURE() << "cannot parse " << text;
    return nullptr;
  }

  std::string print(node_ptr n) {
    char* s = MasterPrinter_sprint_node(MasterPrinter_get_wff(env), n);
    std::string r = s != nullptr ? s : "";
    free(s);
    return r;
  }

  /* The members of a set as text, "{a, b}". */
  std::string print_set(Set_t s) {
    std::string r = "{";
    for (Set_Iterator_t it = Set_get_first(s); !Set_iter_is_end(it); it = Set_iter_next(it))
      r += (r.size() > 1 ? ", " : "") + print(Set_iter_get_member(it));
    return r + "}";
  }

  VamorEnv* env = nullptr;
  StreamMgr* streams = nullptr;
  OptsHandler* opts = nullptr;
  CapturedText err;
  CapturedText out;
  std::string dir;
};
