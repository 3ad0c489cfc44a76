// An environment started like every child environment of the hybrid
// pipeline (all framework commands, the core add-ons, the model checker's
// add-ons), with its output, error and log streams captured.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "addons/core/addonsCore.h"
#include "core/cinit/cinit.h"
#include "core/cmd/cmd.h"
#include "core/node/node_fixture.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/OStream.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "shell/all/shellAll.h"
#include "temp_dir.h"

class AddonsEnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VamorCore_init_data();
    env = VamorEnv_create();
    static const VamorCoreInitPair pairs[] = {{Shell_register_all_commands, Shell_remove_all_commands},
                                              {core_addons_init, core_addons_quit},
                                              {AddonsCore_init, AddonsCore_quit}};
    VamorCore_init(env, pairs, 3);
    streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
    StreamMgr_set_error_stream(streams, err.file());
    StreamMgr_set_output_stream(streams, out.file());
    // The logger was made over the error stream of the start-up.
    OStream_set_stream(Logger_get_ostream(logger()), err.file());
    opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
    errmgr = static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
    OptsHandler_set_bool_option_value(opts, "batch", false);
    ASSERT_FALSE(dir.empty()) << "no scratch directory";
  }
  void TearDown() override {
    OStream_release_stream(Logger_get_ostream(logger()));
    OStream_set_stream(Logger_get_ostream(logger()), stderr);
    StreamMgr_detach_error_stream(streams);
    StreamMgr_detach_output_stream(streams);
    VamorCore_quit(env);
    VamorEnv_destroy(env);
  }

  Logger* logger() { return static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER)); }

  std::string write_file(const std::string& name, const std::string& text) {
    const std::string path = dir + "/" + name;
    std::ofstream(path) << text;
    return path;
  }
  /* Reads and flattens a model text and builds its expression machine; the
     commands' status (0 when all ran). */
  int read_model(const std::string& text) {
    const std::string path = write_file("m.smv", text);
    return Cmd_execute_command_line(env, ("read_model -i " + path).c_str()) |
           Cmd_execute_command_line(env, "flatten_hierarchy") | Cmd_execute_command_line(env, "build_flat_model");
  }

  CapturedText err;
  CapturedText out;
  VamorEnv* env = nullptr;
  StreamMgr* streams = nullptr;
  OptsHandler* opts = nullptr;
  ErrorMgr* errmgr = nullptr;
  const test_util::TempDir tmp{"addons_test"};
  const std::string dir = tmp.path();
};
