// A framework environment with the model packages started, the streams
// captured, and helpers that read, flatten and encode a model text through
// the shell commands, and judge expressions by their BDDs.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/cinit/cinit.h"
#include "core/cinit/opt.h"
#include "core/cmd/cmd.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/dd/dd.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/node/node_fixture.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/parser/parser.h"
#include "core/prop/PropDb.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "temp_dir.h"

/* The golden model of the property and machine tests. */
inline const char* const kGoldenModel =
    "MODULE main\n"
    "VAR x : 0..7; b : boolean;\n"
    "ASSIGN init(x):=0; next(x):=(x+1) mod 8; init(b):=FALSE; next(b):=!b;\n"
    "SPEC AG x<8\n"
    "SPEC AG x!=5\n"
    "LTLSPEC G F x=0\n"
    "LTLSPEC NAME safe := G x!=5\n"
    "INVARSPEC x!=5\n"
    "COMPUTE MIN[x=0, x=5]\n";

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VamorCore_init_data();
    env = VamorEnv_create();
    static const VamorCoreInitPair pairs[] = {{Prop_shell_cmds_init, Prop_shell_cmds_quit}};
    VamorCore_init(env, pairs, 1);
    streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
    StreamMgr_set_error_stream(streams, err.file());
    StreamMgr_set_output_stream(streams, out.file());
    opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
    errmgr = static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
    printer = static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER));
    OptsHandler_set_bool_option_value(opts, "batch", false);
    dir = tmp.path();
  }
  void TearDown() override {
    StreamMgr_detach_error_stream(streams);
    StreamMgr_detach_output_stream(streams);
    VamorCore_quit(env);
    VamorEnv_destroy(env);
  }

  static void Prop_shell_cmds_init(VamorEnv* e) {
    cmd_init_commands(e);
    opt_cmd_init_commands(e);
    Parser_add_commands(e);
    Compile_add_commands(e);
    Prop_add_commands(e);
  }
  static void Prop_shell_cmds_quit(VamorEnv* e) { cmd_quit_commands(e); }

  int run(const std::string& line) { return Cmd_execute_command_line(env, line.c_str()); }

  /* Writes the model, reads and flattens it; `encode` also encodes the
     variables and builds the flat model. */
  void load(const std::string& text, bool encode = true) {
    const std::string path = dir + "/m.smv";
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(text.c_str(), f);
    std::fclose(f);
    ASSERT_EQ(run("read_model -i " + path), 0) << err.take();
    ASSERT_EQ(run("flatten_hierarchy"), 0) << err.take();
    if (encode) {
      ASSERT_EQ(run("encode_variables"), 0) << err.take();
      ASSERT_EQ(run("build_flat_model"), 0) << err.take();
    }
  }

  SymbTable* st() { return SymbTable_from_env(env); }
  FlatHierarchy* hierarchy() { return static_cast<FlatHierarchy*>(VamorEnv_get_value(env, ENV_FLAT_HIERARCHY)); }
  BddEnc* bdd_enc() { return static_cast<BddEnc*>(VamorEnv_get_value(env, ENV_BDD_ENCODER)); }
  DdManager* dd() { return BddEnc_get_dd_manager(bdd_enc()); }

  /* The BDD of an expression (null stands for TRUE); the caller frees it. */
  bdd_handle bdd_of(node_ptr e) {
    if (e == nullptr) return bdd_true(dd());
    return BddEnc_expr_to_bdd(bdd_enc(), e, nullptr);
  }
  /* Whether two expressions denote the same set of assignments. */
  bool equivalent(node_ptr a, node_ptr b) {
    bdd_handle x = bdd_of(a), y = bdd_of(b);
    const bool same = x == y;
    bdd_free(dd(), x);
    bdd_free(dd(), y);
    return same;
  }

  std::string print(node_ptr n) {
    char* s = MasterPrinter_sprint_node(printer, n);
    std::string r = s != nullptr ? s : "";
    free(s);
    return r;
  }

  VamorEnv* env = nullptr;
  StreamMgr* streams = nullptr;
  OptsHandler* opts = nullptr;
  ErrorMgr* errmgr = nullptr;
  MasterPrinter* printer = nullptr;
  CapturedText out, err;
  /* the test's files (models, property lists), removed after the test */
  test_util::TempDir tmp{"korlix_model_"};
  std::string dir;
};
