// A framework environment with the symbol-table package started and the
// streams captured, with helpers that build flat names from dotted texts,
// parse expressions and declare symbols in a layer.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/cinit/cinit.h"
#include "core/cinit/opt.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/node_env.h"
#include "core/node/node_fixture.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/parser/parser.h"
#include "core/parser/parserInt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/VamorEnv.h"

// Gives each test a fresh environment and helpers that turn short texts into nodes and types.
// SetUp starts the core with a pair of functions for the symbol table package, sends the error and
// output streams to captures, and looks up the managers that the helpers use; TearDown undoes this
// in reverse. The nodes and types made by the helpers belong to that environment, so they must not
// be kept beyond the test.
inline void compile_test_pkg_init(VamorEnv* env) {
  // Creates the package only if the environment holds no symbol table yet, so an existing one is
  // not replaced.
  if (!VamorEnv_has_value(env, ENV_SYMB_TABLE)) SymbTable_Pkg_init(env);
}
inline void compile_test_pkg_quit(VamorEnv* env) {
  // The table may already be gone by the time this runs, and then there is nothing to stop.
  if (VamorEnv_has_value(env, ENV_SYMB_TABLE)) SymbTable_Pkg_quit(env);
}

class CompileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VamorCore_init_data();
    env = VamorEnv_create();
    // Static, so the array outlives SetUp: VamorCore_quit in TearDown is given no pairs of its
    // own.
    static const VamorCoreInitPair pairs[] = {{compile_test_pkg_init, compile_test_pkg_quit}};
    VamorCore_init(env, pairs, 1);
    streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
    // Redirection has to wait for VamorCore_init, because the stream manager is found in the
    // environment.
    StreamMgr_set_error_stream(streams, err.file());
    StreamMgr_set_output_stream(streams, out.file());
    opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
    errmgr = static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
    nodemgr = static_cast<NodeMgr_ptr>(VamorEnv_get_value(env, ENV_NODE_MGR));
    printer = static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER));
    OptsHandler_set_bool_option_value(opts, "batch", false);
    st = SymbTable_from_env(env);
    tc = SymbTable_get_type_checker(st);
  }
  void TearDown() override {
    // The files belong to the members err and out, so the stream manager lets go of them before it
    // is shut down.
    StreamMgr_detach_error_stream(streams);
    StreamMgr_detach_output_stream(streams);
    VamorCore_quit(env);
    VamorEnv_destroy(env);
  }

  node_ptr atom(const std::string& text) { return node_env_find_atom(env, text.c_str()); }
  node_ptr number(int v) { return NodeMgr_find_node(nodemgr, NUMBER, NODE_FROM_INT(v), nullptr); }
  node_ptr find(int type, node_ptr l, node_ptr r) { return NodeMgr_find_node(nodemgr, type, l, r); }

  /* The flat name of a dotted text: "m.x[2]" is
     ARRAY(DOT(DOT(nil, m), x), 2); "" is the top-level context (nil). */
  node_ptr name(const std::string& text) {
    node_ptr n = nullptr;
    size_t i = 0;
    while (i < text.size()) {
      size_t j = i;
      while (j < text.size() && text[j] != '.' && text[j] != '[') ++j;
      // An empty segment, as in a text that starts with "[", adds no DOT node.
      if (j > i) n = find(DOT, n, atom(text.substr(i, j - i)));
      while (j < text.size() && text[j] == '[') {
        const size_t k = text.find(']', j);
        // Each further index wraps the name built so far: "a[1][2]" gives ARRAY(ARRAY(DOT(nil, a),
        // 1), 2). Every "[" needs a closing "]" with an integer in between, as std::stoi throws on
        // anything else.
        n = find(ARRAY, n, number(std::stoi(text.substr(j + 1, k - j - 1))));
        j = k + 1;
      }
      // Steps over a dot: in "m.x" the first segment ends at position 1 and the next begins at 2.
      i = j < text.size() && text[j] == '.' ? j + 1 : j;
    }
    return n;
  }

  /* The expression of a text (as written, not flat), read as a simple,
     next, CTL or LTL expression, whichever grammar takes it first. */
  node_ptr expr(const std::string& text) {
    for (const char* prefix : {"SIMPWFF ", "NEXTWFF ", "CTLWFF ", "LTLWFF "}) {
      // The words are laid out like a command's arguments, with the text in second place.
      const char* words[] = {nullptr, text.c_str()};
      node_ptr res = nullptr;
      int r = 1;
      // A grammar that rejects the text raises an error; it is caught here and the next prefix is
      // tried with a new res and r.
      if (!ErrorMgr_protect(errmgr, [&] { r = parser_parse_prefixed_string(env, words, prefix, &res); }))
        continue;
      if (r == 0 && res != nullptr) {
        // Drops the messages of the grammars that failed before this one, so that a test reading
        // err sees only what its own calls wrote.
        err.take();
        return cdr(car(res));
      }
    }
    err.take();
    // This marks the test as failed but does not leave it, so the caller goes on with a null
    // expression.
    ADD_FAILURE() << "cannot parse " << text;
    return nullptr;
  }

  std::string print(node_ptr n) {
    char* s = MasterPrinter_sprint_node(printer, n);
    std::string r = s != nullptr ? s : "";
    // The printer returns an allocated string, which is released once copied; a null result prints
    // as the empty string.
    free(s);
    return r;
  }

  SymbType_ptr boolean() { return SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr); }
  SymbType_ptr integer() { return SymbType_create(env, SYMB_TYPE_INTEGER, nullptr); }
  SymbType_ptr range(int lo, int hi) {
    node_ptr values = nullptr;
    // Counting down puts the list in rising order, since each cons goes in front: range(0, 2) adds
    // 2, 1, 0 and reads 0, 1, 2. If lo is above hi the list stays null.
    for (int v = hi; v >= lo; --v) values = NodeMgr_cons(nodemgr, number(v), values);
    return SymbType_create(env, SYMB_TYPE_ENUM, values);
  }
  SymbType_ptr enumeration(const std::vector<std::string>& symbols) {
    node_ptr values = nullptr;
    for (auto it = symbols.rbegin(); it != symbols.rend(); ++it) {
      // The first character decides: "3" and "-2" become numbers, "idle" an atom.
      const bool is_number = !it->empty() && (isdigit((*it)[0]) || (*it)[0] == '-');
      values = NodeMgr_cons(nodemgr, is_number ? number(std::stoi(*it)) : atom(*it), values);
    }
    return SymbType_create(env, SYMB_TYPE_ENUM, values);
  }
  SymbType_ptr uword(int w) { return SymbType_create(env, SYMB_TYPE_UNSIGNED_WORD, number(w)); }
  SymbType_ptr sword(int w) { return SymbType_create(env, SYMB_TYPE_SIGNED_WORD, number(w)); }

  /* Declares the symbolic values of an enumeration as constants. */
  void declare_constants(SymbLayer_ptr layer, SymbType_ptr type) {
    // Numbers in the enumeration are passed over, as only atoms are declared. Asking the layer
    // first lets two types that share a symbol both be declared.
    for (node_ptr l = SymbType_get_enum_type_values(type); l != nullptr; l = cdr(l))
      if (node_get_type(car(l)) == ATOM && SymbLayer_can_declare_constant(layer, car(l)))
        SymbLayer_declare_constant(layer, car(l));
  }

  CapturedText err;
  CapturedText out;
  VamorEnv* env = nullptr;
  StreamMgr* streams = nullptr;
  OptsHandler* opts = nullptr;
  ErrorMgr* errmgr = nullptr;
  NodeMgr_ptr nodemgr = nullptr;
  MasterPrinter* printer = nullptr;
  SymbTable_ptr st = nullptr;
  TypeChecker_ptr tc = nullptr;
};
