// A node package started in a fresh environment, with helpers that build
// expression trees.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/node/NodePkg.h"
#include "core/node/WordNumber.h"
#include "core/node/node_env.h"

class NodeEnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env = reinterpret_cast<VamorEnv_TAG*>(&env_storage);
    Node_Pkg_init(env);
    mgr = NodeMgr_get(env);
    words = new WordNumberMgr(env);
    node_env_set_value(env, WORD_NUMBER_MGR_KEY, words);
  }
  void TearDown() override {
    node_env_remove_value(env, WORD_NUMBER_MGR_KEY);
    delete words;
    Node_Pkg_quit(env);
  }

  node_ptr atom(const char* name) { return node_env_find_atom(env, name); }
  /* The interned text an ATOM of this name holds. */
  node_ptr name_of(const char* name) { return atom(name)->left; }
  node_ptr num(int i) { return NodeMgr_find_node(mgr, NUMBER, NODE_FROM_INT(i), nullptr); }
  node_ptr mk(int type, node_ptr l, node_ptr r = nullptr) { return NodeMgr_find_node(mgr, type, l, r); }
  node_ptr word(uint64_t v, int w, bool is_signed = false) {
    return mk(is_signed ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD,
              NODE_PTR(WordNumberMgr_integer_to_word_number(words, v, w)));
  }
  std::string sprint(MasterPrinter_ptr p, node_ptr n) {
    char* s = MasterPrinter_sprint_node(p, n);
    std::string out = s == nullptr ? "<null>" : s;
    std::free(s);
    return out;
  }
  std::string wff(node_ptr n) { return sprint(MasterPrinter_get_wff(env), n); }
  std::string iwff(node_ptr n) { return sprint(MasterPrinter_get_iwff(env), n); }
  std::string sexp(node_ptr n) { return sprint(MasterPrinter_get_sexp(env), n); }

  int env_storage = 0;
  VamorEnv_TAG* env = nullptr;
  NodeMgr_ptr mgr = nullptr;
  WordNumberMgr_ptr words = nullptr;
};
