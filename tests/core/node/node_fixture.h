// A node package started in a fresh environment (strings, streams captured
// in temporary files, options, error manager, word constants), with helpers
// that build expression trees.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "core/node/NodePkg.h"
#include "core/node/WordNumber.h"
#include "core/node/node_env.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/VamorEnv.h"

/* Everything written to a temporary file since the last call. */
class CapturedText {
 public:
  // tmpfile opens the file for both writing and reading, and the system deletes it when the
  // destructor closes it, so a captured stream leaves nothing behind.
  CapturedText() : file_(std::tmpfile()) {}
  ~CapturedText() { std::fclose(file_); }
  FILE* file() const { return file_; }
  // Answers the text between read_ and the current write position, then moves read_ up to that
  // position. After writing "ab", take() gives "ab"; after a further "c", the next take() gives
  // "c" alone, and with nothing new it gives an empty string.
  std::string take() {
    std::fflush(file_);
    // The position is the end of the text because each call leaves the file positioned there; a
    // caller that seeks in file() would break this count.
    const long end = std::ftell(file_);
    std::string text(static_cast<size_t>(end - read_), '\0');
    std::fseek(file_, read_, SEEK_SET);
    // Shrinks the text to the bytes that were really read, should fread deliver fewer than asked.
    text.resize(std::fread(text.data(), 1, text.size(), file_));
    read_ = end;
    // C requires a reposition between reading and writing on an update stream, and without it the
    // next report could not be appended after the old ones.
    std::fseek(file_, end, SEEK_SET);
    return text;
  }

 private:
  FILE* file_;
  long read_ = 0;
};

// Tests derive from this to get a live environment per test case. A derived SetUp calls this one
// first and a derived TearDown calls it last, as the packages here must outlive whatever is built
// on them.
class NodeEnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The line number is a global, so a value left by an earlier test in the same process would
    // carry over.
    vamor_yylineno = 0;
    env = VamorEnv_create();
    UStringMgr_Pkg_init(env);
    StreamMgr_Pkg_init(env);
    streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
    StreamMgr_set_error_stream(streams, err.file());
    StreamMgr_set_output_stream(streams, out.file());
    // The fixture creates the options itself and merely registers the pointer in the environment,
    // which is why TearDown both removes the entry and destroys the object.
    opts = OptsHandler_create();
    OptsHandler_register_int_option(opts, "verbose_level", 0, true);
    OptsHandler_register_int_option(opts, "output_word_format", 10, true);
    OptsHandler_register_generic_option(opts, "program_name", "vamor", true);
    OptsHandler_register_generic_option(opts, "input_file", nullptr, true);
    VamorEnv_set_value(env, ENV_OPTS_HANDLER, opts);
    ErrorMgr_Pkg_init(env);
    errmgr = static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
    WordNumberMgr_Pkg_init(env);
    words = static_cast<WordNumberMgr_ptr>(VamorEnv_get_value(env, ENV_WORD_NUMBER_MGR));
    Node_Pkg_init(env);
    mgr = NodeMgr_get(env);
  }
  // Undoes SetUp in reverse order. The two streams are detached before their manager quits because
  // the files belong to err and out, whose destructors close them later.
  void TearDown() override {
    Node_Pkg_quit(env);
    WordNumberMgr_Pkg_quit(env);
    ErrorMgr_Pkg_quit(env);
    VamorEnv_remove_value(env, ENV_OPTS_HANDLER);
    OptsHandler_destroy(opts);
    StreamMgr_detach_error_stream(streams);
    StreamMgr_detach_output_stream(streams);
    StreamMgr_Pkg_quit(env);
    UStringMgr_Pkg_quit(env);
    VamorEnv_destroy(env);
  }

  node_ptr atom(const char* name) { return node_env_find_atom(env, name); }
  /* The interned text an ATOM of this name holds. */
  node_ptr name_of(const char* name) { return atom(name)->left; }
  // The integer sits in the node's left field, not behind a pointer. Equal calls find the same
  // node, so tests may compare trees with ==.
  node_ptr num(int i) { return NodeMgr_find_node(mgr, NUMBER, NODE_FROM_INT(i), nullptr); }
  node_ptr mk(int type, node_ptr l, node_ptr r = nullptr) { return NodeMgr_find_node(mgr, type, l, r); }
  // Signedness picks the node type alone; the value and the width w go to the word manager in the
  // same way for both.
  node_ptr word(uint64_t v, int w, bool is_signed = false) {
    return mk(is_signed ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD,
              NODE_PTR(WordNumberMgr_integer_to_word_number(words, v, w)));
  }
  // The printer hands over a malloc'd string, freed here after copying; a null result shows up as
  // "<null>" in a failed comparison.
  std::string sprint(MasterPrinter_ptr p, node_ptr n) {
    char* s = MasterPrinter_sprint_node(p, n);
    std::string text = s == nullptr ? "<null>" : s;
    std::free(s);
    return text;
  }
  std::string wff(node_ptr n) { return sprint(MasterPrinter_get_wff(env), n); }
  std::string iwff(node_ptr n) { return sprint(MasterPrinter_get_iwff(env), n); }
  std::string sexp(node_ptr n) { return sprint(MasterPrinter_get_sexp(env), n); }

  /* Runs work under a recovery point, expects a report to resume there and
     answers what was written on the error stream. */
  template <class F>
  std::string report_of(F&& work) {
    // Discards text from earlier steps, so that the answer holds the output of this work alone.
    err.take();
    EXPECT_FALSE(ErrorMgr_protect(errmgr, std::forward<F>(work)));
    return err.take();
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
  NodeMgr_ptr mgr = nullptr;
  WordNumberMgr_ptr words = nullptr;
};
