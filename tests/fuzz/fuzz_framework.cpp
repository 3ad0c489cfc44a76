// Readers of the model-checking framework, in one environment made once per
// process: the model language with its PSL properties (fuzz_smv), ordering
// files (fuzz_ord, built with FUZZ_ORD) and identifier-list files
// (fuzz_idlist, built with FUZZ_IDLIST). Errors are reported through the
// error manager, whose recovery point is armed around each input.
#include <cstdio>
#include <string>

#include "core/cinit/cinit.h"
#include "core/opt/OptsHandler.h"
#include "core/parser/idlist/ParserIdList.h"
#include "core/parser/ord/ParserOrd.h"
#include "core/parser/ord/ordInt.h"
#include "core/parser/parser.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

VamorEnv *env = nullptr;
ErrorMgr *errors = nullptr;

void pkg_init(VamorEnv *e) { Parser_add_commands(e); }
void pkg_quit(VamorEnv *) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  VamorCore_init_data();
  env = VamorEnv_create();
  static const VamorCoreInitPair pairs[] = {{pkg_init, pkg_quit}};
  VamorCore_init(env, pairs, 1);
  StreamMgr *streams = static_cast<StreamMgr *>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
  FILE *null = std::fopen("/dev/null", "w");
  StreamMgr_set_error_stream(streams, null);
  StreamMgr_set_output_stream(streams, null);
  OptsHandler *opts = static_cast<OptsHandler *>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  OptsHandler_set_bool_option_value(opts, "batch", false);
  errors = static_cast<ErrorMgr *>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!env) LLVMFuzzerInitialize(nullptr, nullptr);
#if defined(FUZZ_ORD)
  std::string path = fuzz::scratch_file(".ord", data, size);
  parser_ord_set_lineno(1);
  ParserOrd_ptr reader = ParserOrd_create(env);
  FILE *f = std::fopen(path.c_str(), "r");
  ErrorMgr_protect(errors, [&] { ParserOrd_parse_from_file(reader, f); });
  std::fclose(f);
  ParserOrd_destroy(reader);
#elif defined(FUZZ_IDLIST)
  std::string path = fuzz::scratch_file(".lst", data, size);
  ParserIdList_ptr reader = ParserIdList_create(env);
  FILE *f = std::fopen(path.c_str(), "r");
  ErrorMgr_protect(errors, [&] { ParserIdList_parse_from_file(reader, f); });
  std::fclose(f);
  ParserIdList_destroy(reader);
#else
  std::string path = fuzz::scratch_file(".smv", data, size);
  ErrorMgr_protect(errors, [&] { parser_run_preprocessors_and_parse(env, path.c_str()); });
  parser_free_syntax_errors(env);
#endif
  return 0;
}
