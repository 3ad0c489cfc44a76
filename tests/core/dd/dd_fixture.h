// The dd package started in a node-package environment (streams captured),
// with helpers for variables, leaves and truth tables.
#pragma once

#include <string>
#include <unistd.h>
#include <vector>

#include "core/dd/VarsHandler.h"
#include "core/dd/dd.h"
#include "core/node/node_fixture.h"
#include "core/node/node_types.h"
#include "core/utils/Logger.h"

class DdTest : public NodeEnvTest {
 protected:
  void SetUp() override {
    NodeEnvTest::SetUp();
    /* the logger owns (and closes) its own descriptor of the captured file */
    logger = Logger_create(fdopen(dup(fileno(log.file())), "a"));
    VamorEnv_set_value(env, ENV_LOGGER, logger);
    Dd_package_init(env);
    dd = DdManager_get(env);
    vh = static_cast<VarsHandler*>(VamorEnv_get_value(env, ENV_DD_VARS_HANDLER));
  }
  void TearDown() override {
    for (bdd_handle h : held) bdd_free(dd, h);
    held.clear();
    EXPECT_TRUE(consistent());
    EXPECT_EQ(dd->dd->checkZeroRef(), 0u) << "handles still referenced at the end of the test";
    Dd_package_quit(env);
    Logger_Pkg_quit(env);
    NodeEnvTest::TearDown();
  }

  /* Everything logged since the last call. */
  std::string logged() {
    std::fflush(Logger_get_stream(logger));
    return log.take();
  }
  void set_verbose(int level) { OptsHandler_set_int_option_value(opts, "verbose_level", level); }

  /* A handle freed by TearDown. */
  bdd_handle keep(bdd_handle h) {
    held.push_back(h);
    return h;
  }
  bdd_handle var(int i) { return keep(bdd_new_var_with_index(dd, i)); }
  add_handle leaf(node_ptr e) { return keep(add_leaf(dd, e)); }
  node_ptr T() { return mk(TRUE, nullptr); }
  node_ptr F() { return mk(FALSE, nullptr); }
  bool consistent() {
    std::string why;
    const bool ok = dd->dd->debugCheck(&why);
    if (!ok) ADD_FAILURE() << why;
    return ok;
  }
  /* Runs work that must end in a user error; answers the error text. */
  template <class F>
  std::string error_of(F&& work) {
    return report_of(std::forward<F>(work));
  }

  DdManager* dd = nullptr;
  VarsHandler* vh = nullptr;
  std::vector<bdd_handle> held;
  CapturedText log;
  Logger* logger = nullptr;
};
