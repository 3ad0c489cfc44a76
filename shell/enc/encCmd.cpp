// The encoder package's shell commands.
#include "shell/enc/encCmd.h"

#include <strings.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "core/cmd/cmd.h"
#include "core/compile/compile.h"
#include "core/compile/compileOutput.h"
#include "core/compile/compileStages.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/enc.h"
#include "core/parser/parser.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/util.h"

namespace {

StreamMgr* streams(VamorEnv* env) { return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)); }
FILE* err_file(VamorEnv* env) { return StreamMgr_get_error_stream(streams(env)); }
ErrorMgr* errmgr(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }

// Each line goes through "%s", so a percent sign in it prints as it stands. The result is always
// 1, which lets a command print its usage and fail in one return statement.
int usage(VamorEnv* env, std::initializer_list<const char*> lines) {
  for (const char* l : lines) StreamMgr_print_error(streams(env), "%s", l);
  return 1;
}

int usage_print_formula(VamorEnv* env) {
  return usage(env, {"usage: print_formula [-h] | [-v] | [-f] <expr>\n", "   -h \t\tPrints the command usage.\n",
                     "   -v \t\tPrints explicit models of the formula.\n",
                     "   -f \t\tPrints the simplified and canonical formula.\n"});
}

int usage_dump_expr(VamorEnv* env) {
  return usage(env, {"usage: dump_expr [-h] | -e <expr> -f <format> [-o fname]\n", "   -h \t\tPrints the command usage.\n",
                     "   -e <expr> \tExpression to be dumped.\n", "   -f <format> \tThe format of dumping (e.g. 'dot').\n",
                     "   -o <fname> \tThe output file name.\n"});
}

int usage_clean(VamorEnv* env) {
  return usage(env, {"usage: clean_sexp2bdd_cache [-h]\n",
                     "   -h \t\tPrints the command usage\nThe command cleans the cache and frees intermediate BDDs "
                     "constructed\nduring evaluation of symbolic expressions into ADD and BDD form\n"});
}

/* A usage error, a missing expression and a missing model are failures:
   the command answers 1 for them (the status 0 that a usage print or a
   missing model used to give let scripts go on as if the formula had been
   printed). */
int CommandPrintFormula(VamorEnv* env, int argc, char** argv) {
  bool models = false, formula = false;
  // The option scanner keeps its position in globals such as util_optind, which the other commands
  // use too, so each command resets it before its first util_getopt call.
  util_getopt_reset();
  for (int c; (c = util_getopt(argc, argv, "hvf")) != EOF;) {
    // Both -h and an unknown option fall through to the last branch, so asking for help also gives
    // status 1.
    if (c == 'v') models = true;
    else if (c == 'f') formula = true;
    else return usage_print_formula(env);
  }
  // Just the first word after the options is taken; an expression with blanks has to arrive as one
  // argument.
  const std::string text = util_optind < argc ? argv[util_optind] : "";
  if (models && formula) return usage_print_formula(env);
  if (text.empty()) {
    StreamMgr_print_error(streams(env), "No expression given.\n\n");
    return usage_print_formula(env);
  }
  // This check comes after those on the arguments, so a malformed call gets the usage text whether
  // or not a model exists.
  if (Compile_check_if_model_was_built(env, err_file(env), false) != 0) return 1;
  const char* words[] = {"print_formula", text.c_str()};
  node_ptr parsed = nullptr;
  // Failure is the default: status turns 0 only after enc_print_formula has returned. The early
  // return on a parsing error leaves it at 1 although the protected block itself ended normally.
  int status = 1;
  const bool ok = ErrorMgr_protect(errmgr(env), [&] {
    if (parser_parse_argv_with_prefix(env, 2, words, "SIMPWFF ", ";", &parsed) != 0 || parsed == nullptr) {
      StreamMgr_print_error(streams(env), "Parsing error: expected an expression.\n");
      return;
    }
    enc_print_formula(env, parsed, models, formula);
    status = 0;
  });
  return ok ? status : 1;
}

/* The output file is named by -o: the dump goes to a temporary file beside
   it, renamed over it only when the dump succeeded, so that a refused
   command never truncates an existing file. */
int CommandDumpExpr(VamorEnv* env, int argc, char** argv) {
  std::string expr, format, file;
  bool has_expr = false, has_format = false, has_file = false;
  util_getopt_reset();
  for (int c; (c = util_getopt(argc, argv, "he:o:f:")) != EOF;) {
    if (c == 'e') {
      // The text is copied because util_optarg is a global that the next option sets anew.
      expr = util_optarg;
      has_expr = true;
    } else if (c == 'f') {
      format = util_optarg;
      has_format = true;
    } else if (c == 'o') {
      file = util_optarg;
      has_file = true;
    } else if (c == 'h') {
      return usage_dump_expr(env);
    } else {
      return 1;
    }
  }
  // Unlike in print_formula, the state of the session is checked before the required options, so
  // without an encoding that error is the one reported.
  if (Compile_check_if_encoding_was_built(env, err_file(env)) != 0) return 1;
  if (!has_expr) {
    StreamMgr_print_error(streams(env), "No expression given.\n");
    return 1;
  }
  if (!has_format) {
    StreamMgr_print_error(streams(env), "No format was specified.\n");
    return 1;
  }
  int kind;
  // Case is ignored: "DOT" gives kind 1 just as "dot" does.
  if (strcasecmp(format.c_str(), "dot") == 0) {
    kind = 1;
  } else if (strcasecmp(format.c_str(), "davinci") == 0) {
    kind = 2;
  } else {
    StreamMgr_print_error(streams(env), "Invalid format. Valid formats are: ");
    StreamMgr_print_error(streams(env), "'%s' ", "dot");
    StreamMgr_print_error(streams(env), "'%s' ", "davinci");
    StreamMgr_print_error(streams(env), "\n");
    return 1;
  }
  node_ptr parsed = nullptr;
  if (Parser_read_next_expr_from_string(env, expr.c_str(), &parsed) != 0 || parsed == nullptr) return 1;
  BddEnc_ptr enc = static_cast<BddEnc_ptr>(VamorEnv_get_value(env, ENV_BDD_ENCODER));
  // The output is set up only once options, format and expression have been accepted, so bad input
  // ends the command before any file work.
  CompileOutput output(env, has_file ? file : "");
  if (!output.open(false)) {
    StreamMgr_print_error(streams(env), "Problems opening output file '%s'.\n", file.c_str());
    return 1;
  }
  int status = 1;
  // If an error cuts the dump short, status keeps its 1 and ok is false; a dump that returns
  // nonzero leaves ok true. Both are therefore tested before the commit.
  const bool ok =
      ErrorMgr_protect(errmgr(env), [&] { status = BddEnc_dump_expr(enc, parsed, expr.c_str(), kind, output.file()); });
  if (!ok || status != 0) return 1;  // an unfinished dump never replaces the file
  if (!output.commit(false)) {
    StreamMgr_print_error(streams(env), "Problems opening output file '%s'.\n", file.c_str());
    return 1;
  }
  return 0;
}

int CommandCleanSexp2bddCache(VamorEnv* env, int argc, char** argv) {
  util_getopt_reset();
  // Any option, -h included, and any extra word lead to the usage text and status 1.
  if (util_getopt(argc, argv, "h") != EOF || argc != 1) return usage_clean(env);
  // The status flag is tested first, and the encoder is fetched only if the environment holds one.
  // The cleaning function's result becomes the command's status.
  if (CompileStatus_get_encode_variables(Compile_get_status(env)) && VamorEnv_has_value(env, ENV_BDD_ENCODER))
    return Enc_clean_evaluation_cache(env, static_cast<BddEnc_ptr>(VamorEnv_get_value(env, ENV_BDD_ENCODER)));
  StreamMgr_print_error(streams(env),
                        "ERROR: BDD encoding has to be created before. Use \"encode_variables\" command.\n\n");
  return usage_clean(env);
}

}  // namespace

void Enc_add_commands(VamorEnv* env) {
  Cmd_add_command(env, "clean_sexp2bdd_cache", CommandCleanSexp2bddCache, 0, true);
  Cmd_add_command(env, "print_formula", CommandPrintFormula, 0, true);
  Cmd_add_command(env, "dump_expr", CommandDumpExpr, 0, true);
}
