/* An environment with the packages the runtime base needs: strings,
   streams (the error stream captured in a temporary file), options with
   "verbose_level", "program_name" and "input_file", and the error manager. */
#ifndef TESTS_CORE_UTILS_ENV_FIXTURE_H
#define TESTS_CORE_UTILS_ENV_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/VamorEnv.h"
#include "fake_nodes.h"

/* Everything written to a temporary file since the last call. */
class CapturedFile {
 public:
  CapturedFile() : file_(std::tmpfile()) {}
  FILE* file() const { return file_; }
  std::string take() {
    std::fflush(file_);
    long end = std::ftell(file_);
    std::string text(static_cast<size_t>(end - read_), '\0');
    std::fseek(file_, read_, SEEK_SET);
    size_t n = std::fread(text.data(), 1, text.size(), file_);
    text.resize(n);
    read_ = end;
    std::fseek(file_, end, SEEK_SET);
    return text;
  }

 private:
  FILE* file_;
  long read_ = 0;
};

class EnvFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    NodeServices_install(&nodes);
    vamor_yylineno = 0;
    env = VamorEnv_create();
    UStringMgr_Pkg_init(env);
    StreamMgr_Pkg_init(env);
    streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
    StreamMgr_set_error_stream(streams, err.file());
    StreamMgr_set_output_stream(streams, out.file());
    opts = OptsHandler_create();
    OptsHandler_register_int_option(opts, "verbose_level", 0, true);
    OptsHandler_register_generic_option(opts, "program_name", "vamor", true);
    OptsHandler_register_generic_option(opts, "input_file", nullptr, true);
    VamorEnv_set_value(env, ENV_OPTS_HANDLER, opts);
    ErrorMgr_Pkg_init(env);
    errmgr = static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
  }

  void TearDown() override {
    ErrorMgr_Pkg_quit(env);
    VamorEnv_remove_value(env, ENV_OPTS_HANDLER);
    OptsHandler_destroy(opts);
    /* The captured files belong to the fixture: detach before the streams go. */
    StreamMgr_detach_error_stream(streams);
    StreamMgr_detach_output_stream(streams);
    StreamMgr_Pkg_quit(env);
    UStringMgr_Pkg_quit(env);
    VamorEnv_destroy(env);
    NodeServices_install(nullptr);
    vamor_yylineno = 0;
  }

  FakeNodeServices nodes;
  CapturedFile err;
  CapturedFile out;
  VamorEnv* env = nullptr;
  StreamMgr* streams = nullptr;
  OptsHandler* opts = nullptr;
  ErrorMgr* errmgr = nullptr;
};

#endif
