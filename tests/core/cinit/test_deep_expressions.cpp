// Expressions as deep as a large model makes them are walked recursively on
// the interpreter's thread without exhausting its stack.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/cinit/base.h"
#include "core/cinit/cinit.h"
#include "core/node/NodePkg.h"
#include "core/node/node_types.h"

namespace {

std::string g_printed;

int print_chain(int argc, char**) {
  VamorCore_init_data();
  VamorEnv* env = VamorEnv_create();
  VamorCore_init(env, nullptr, 0);
  NodeMgr_ptr nodes = NodeMgr_get(env);
  node_ptr t = NodeMgr_find_node(nodes, TRUE, nullptr, nullptr);
  node_ptr chain = t;
  for (int i = 1; i < argc; ++i) chain = NodeMgr_find_node(nodes, AND, chain, t);
  char* text = MasterPrinter_sprint_node(MasterPrinter_get_wff(env), chain);
  g_printed = text;
  std::free(text);
  VamorCore_quit(env);
  VamorEnv_destroy(env);
  return 0;
}

TEST(DeepExpressions, LeftNestedChainOf100000Conjuncts) {
  const int n = 100000;
  ASSERT_EQ(CInit_run_with_large_stack(print_chain, n, nullptr), 0);
  // Every conjunct is printed (the parentheses are the printer's business).
  size_t conjuncts = 0;
  for (size_t pos = 0; (pos = g_printed.find("TRUE", pos)) != std::string::npos; pos += 4)
    ++conjuncts;
  EXPECT_EQ(conjuncts, static_cast<size_t>(n));
}

}  // namespace
