// The variable order as a compile command: `write_order`, and the order
// written after `encode_variables` when an output order file is set.
#include "core/cinit/opt.h"
#include "core/cmd/cmd.h"
#include "core/compile/compile.h"
#include "core/compile/compileInt.h"
#include "core/compile/compileOutput.h"
#include "core/compile/compileStages.h"
#include "core/enc/bdd/BddEncOrder.h"
#include "core/utils/util.h"

using namespace compile_int;

namespace {

// Writes the BDD variable order to a file, on the write_order command or straight after encoding.
// Both paths take the kind of order from write_order_dumps_bits, which the command's -b can switch
// on, and both need the encoder to exist in the environment. The command passes its final status
// through finish_write_order, which may end the run, whereas the automatic path ends it only after
// a successful write.
BddEnc_ptr bdd_enc(VamorEnv* env) { return static_cast<BddEnc_ptr>(VamorEnv_get_value(env, ENV_BDD_ENCODER)); }

int order_kind(bool bits) { return bits ? BDD_ENC_ORDER_BITS : BDD_ENC_ORDER_VARS; }

/* With "batch" on and "enable_reorder" off the command ends the program's
   run of commands with its status. */
int finish_write_order(VamorEnv* env, int status) {
  if (opt_batch(opts(env)) && !opt_enable_reorder(opts(env))) ErrorMgr_exit(errmgr(env), status);
  return status;
}

int usage_write_order(VamorEnv* env) {
  StreamMgr* s = streams(env);
  for (const char* l : {"usage: write_order [-h] | [-b] [(-o | -f) <file>]\n", "   -h \t\tPrints the command usage.\n",
                        "   -b \t\tDumps bits of scalar variables instead of the single \n"
                        "      \t\tscalar variables. \n"
                        "      \t\tSee also the system variable write_order_dumps_bits.\n",
                        "   -o <file>\tWrites ordering to file <file>.\n",
                        "   -f <file>\tThe same of option -o. Supplied for backward compatibility.\n"})
    StreamMgr_print_error(s, "%s", l);
  return 1;
}

// Options are read first, then the DD manager and the encoding are checked, and only then is a
// file chosen, so a bad command line is reported even without a model.
int CommandWriteOrder(VamorEnv* env, int argc, char** argv) {
  bool bits = opt_write_order_dumps_bits(opts(env));
  std::string file;
  bool has_file = false;
  util_getopt_reset();
  for (int c; (c = util_getopt(argc, argv, "o:f:hb")) != EOF;) {
    // A second -o or -f fails this test and falls through to the usage message, as -h does.
    if ((c == 'o' || c == 'f') && !has_file) {
      if (!CompileOutput_file_given(env, util_optarg)) return 1;
      file = util_optarg;
      has_file = true;
    } else if (c == 'b') {
      bits = true;
    } else {
      return finish_write_order(env, usage_write_order(env));
    }
  }
  if (!VamorEnv_has_value(env, ENV_DD_MGR)) {
    StreamMgr_print_error(streams(env), "The DD Manager has not been created yet.\n");
    return finish_write_order(env, 1);
  }
  if (Compile_check_if_encoding_was_built(env, StreamMgr_get_error_stream(streams(env))))
    return finish_write_order(env, 1);
  // The option's file is a fallback for a missing -o or -f. If neither names a file, the writer is
  // given null.
  if (!has_file) {
    const char* option = get_output_order_file(opts(env));
    if (option != nullptr) file = option;
  }
  // Starts as failure, so an error that cuts the write short leaves 1.
  int status = 1;
  ErrorMgr_protect(errmgr(env), [&] {
    status = BddEnc_write_var_ordering(bdd_enc(env), file.empty() ? nullptr : file.c_str(), order_kind(bits));
  });
  return finish_write_order(env, status);
}

}  // namespace

// Returns 0 when there is nothing to do: reordering is on, the file option is at its default or
// empty, or no encoder exists.
int compile_write_order_after_encoding(VamorEnv* env) {
  OptsHandler_ptr o = opts(env);
  const char* file = get_output_order_file(o);
  if (opt_enable_reorder(o) || opt_output_order_file_is_default(o) || file == nullptr || file[0] == '\0') return 0;
  if (!VamorEnv_has_value(env, ENV_BDD_ENCODER)) return 0;
  const int status = BddEnc_write_var_ordering(bdd_enc(env), file, order_kind(opt_write_order_dumps_bits(o)));
  // A failed write is returned to the caller instead of ending the batch run here.
  if (status == 0 && opt_batch(o)) ErrorMgr_exit(errmgr(env), 0);
  return status;
}

void compile_add_order_commands(VamorEnv* env) { Cmd_add_command(env, "write_order", CommandWriteOrder, 0, true); }
