// "korlix_check_invar_ic3" (invariants of a hybrid model proved or refuted
// by IC3 over SMT, with implicit predicate abstraction by default) and
// "korlix_write_vmt_model" (a property's transition system as an annotated
// SMT-LIB v2 file).
#include <cstdio>
#include <cstring>
#include <memory>

#include "addons/korlix/cmd/korlixCmdFrame.h"
#include "addons/korlix/ic3/KorlixIc3Wrapper.h"
#include "addons/korlix/ltl/KorlixKzeno.h"
#include "addons/korlix/ltl/KorlixLtlBounds.h"
#include "addons/korlix/korlix.h"
#include "addons/korlix/utils/korlixCmdUtils.h"
#include "core/compile/compileOutput.h"
#include "core/prop/Prop.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/util.h"
#include "core/utils/utils.h"

// Turns two command lines into work for the model checking wrappers: one checks invariants with
// IC3, the other writes a property's transition system to a file. Both reset the option scanner,
// parse their options and reject leftover arguments before they build a wrapper. The check hands
// its wrapper and a list of properties to the shared command runner. The model writer picks its
// wrapper by the type of the property and writes to a pending output, which it commits only after
// the wrapper has reported success.
int CommandKorlixCheckInvarIc3(VamorEnv* env, int argc, char** argv);
int CommandKorlixWriteVmt(VamorEnv* env, int argc, char** argv);

namespace {

// Gives 1, so a command can print its usage and fail in a single return; -h ends the same way.
int usage_check_invar_ic3(VamorEnv* env) {
  StreamMgr_print_error(
      korlix_cmd_streams(env),
      "usage: korlix_check_invar_ic3 [-h] [-p <formula>|-n <index>|-P <name>] [-d] [-v <num>] [-c]\n"
      "   -h \t\tPrints the command usage.\n"
      "   -n <number>\tSpecifies the invariant to check (by index)\n"
      "   -P <nam>\tSpecifies the invariant to check (by name)\n"
      "   -p \"formula\"\tSpecifies the invariant to check (by formula)\n"
      "   -d \t\tSuppress trace construction (default: build trace).\n"
      "   -c \t\tUse concrete ic3 (default: use ic3 with implicit predicate abstraction).\n"
      "   -v <num>\t Ic3 verbosity.\n");
  return 1;
}

int usage_write_vmt(VamorEnv* env) {
  return korlix_cmd_print_usage(
      env, {"usage: korlix_write_vmt_model [-h] [-o <outfile>] [-n <prop_number> | -i <invar_prop> | -l <ltl_prop> | "
            "-P <prop_name>] [-t | -c]\n",
            "-h Prints the command usage\n", "-o <outfile>\n",
            "   -n number\tPrints the vmt model of the property at the index specified by number\n",
            "   -i \"invar-expr\"\tPrints the vmt model of the specified invar property\n",
            "   -l \"ltl-expr\"\tPrints the vmt model of the specified ltl property\n",
            "   -P \"name\"\tPrints the vmt model of the property specified with name \"name\"\n",
            "   -t \t\tStatically guess the factor used to set the upper bound on time. (only for LTL properties).\n",
            "   -c \t\tLike -t, but use only constants. (only for LTL properties).\n"});
}

}  // namespace

int CommandKorlixCheckInvarIc3(VamorEnv* env, int argc, char** argv) {
  bool suppress_trace = false, concrete = false;
  int verbosity = 0;
  Prop* prop = nullptr;
  unsigned char selected = 0;
  // The scanner keeps its position in globals shared by the commands, so what an earlier scan left
  // behind, perhaps by an early return, is cleared before this one starts.
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hn:p:P:v:dc")) != EOF) {
    switch (c) {
      case 'h':
        return usage_check_invar_ic3(env);
      case 'n':
      case 'p':
      case 'P':
        // A property option that selects nothing fails the command without
        // the usage (the option's parser said why): a script stops there
        // rather than go on as if the property had been checked.
        if (korlix_cmd_utils_parse_prop_opt(env, Prop_Invar, static_cast<char>(c), util_optarg, &prop, &selected,
                                            KORLIX_STATUS_DISCRETE_FSM) != KORLIX_PROP_SELECTED)
          return 1;
        break;
      case 'v':
        if (Utils_str_to_int(util_optarg, &verbosity) != 0) {
          ErrorMgr_error_not_an_integer(korlix_cmd_errors(env), util_optarg);
          return 1;
        }
        break;
      case 'd':
        suppress_trace = true;
        break;
      case 'c':
        concrete = true;
        break;
      default:
        return usage_check_invar_ic3(env);
    }
  }
  if (argc != util_optind) return usage_check_invar_ic3(env);
  // Without a property option `selected` is still 0 and null goes in place of a property, which
  // leaves the choice of invariants to korlix_cmd_props_to_check.
  Olist* props = korlix_cmd_props_to_check(env, selected != 0 ? prop : nullptr, Prop_Invar);
  // The last argument is the inverse of -c. A plain call passes true, from which call_mc sets
  // engine_mode 1 and hands the wrapper to set_abstraction_options; -c gives engine_mode 0 and a
  // null datum.
  return korlix_cmd_run_wrapper(KorlixIc3Wrapper_create(env, suppress_trace, verbosity, !concrete), props);
}

int CommandKorlixWriteVmt(VamorEnv* env, int argc, char** argv) {
  StreamMgr* s = korlix_cmd_streams(env);
  Prop* prop = nullptr;
  unsigned char selected = 0;
  const char* file = nullptr;
  int factor_mode = KORLIX_FACTOR_DEFAULT;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hn:P:i:l:o:tc")) != EOF) {
    switch (c) {
      case 'h':
        return usage_write_vmt(env);
      case 'n':
      case 'P':
      case 'i':
      case 'l': {
        // Both formula options reach the shared parser under its letter 'p': -i with Prop_Invar,
        // -l with Prop_Ltl. -n and -P keep their own letter and pass Prop_NoType, which is why the
        // type is tested again after the loop.
        const int type = c == 'i' ? Prop_Invar : c == 'l' ? Prop_Ltl : Prop_NoType;
        const char letter = c == 'i' || c == 'l' ? 'p' : static_cast<char>(c);
        if (korlix_cmd_utils_parse_prop_opt(env, type, letter, util_optarg, &prop, &selected,
                                            KORLIX_STATUS_DISCRETE_FSM) != KORLIX_PROP_SELECTED)
          return usage_write_vmt(env);
        break;
      }
      case 'o':
        if (!CompileOutput_file_given(env, util_optarg)) return 1;
        file = util_optarg;
        break;
      case 't':
        factor_mode = KORLIX_FACTOR_GUESS;
        break;
      case 'c':
        factor_mode = KORLIX_FACTOR_CONSTANTS;
        break;
      default:
        return usage_write_vmt(env);
    }
  }
  if (argc != util_optind) return usage_write_vmt(env);
  // The check command can go on without a chosen property, but a model is written for exactly one,
  // so here the choice is required.
  if (selected == 0 || prop == nullptr) {
    StreamMgr_print_error(s, "Property not specified!\n");
    return usage_write_vmt(env);
  }
  // -n and -P name no type and can bring another kind of property here. The command ends before
  // the output is opened, so no file is touched.
  if (Prop_get_type(prop) != Prop_Invar && Prop_get_type(prop) != Prop_Ltl) return 0;
  // The factor bounds the time of the K-zeno encoding of an LTL property: an
  // invariant's model has none, and the option would be dropped.
  if (Prop_get_type(prop) == Prop_Invar && factor_mode != KORLIX_FACTOR_DEFAULT) {
    StreamMgr_print_error(s, "The -t and -c options apply only to LTL properties!\n");
    return usage_write_vmt(env);
  }
  // The model is written aside and takes the file's name only when it was
  // written whole (see CompileOutput): a full disk left a model cut short,
  // and success. A reported error that ends the writing leaves no file.
  CompileOutput output(env, file != nullptr ? file : "");
  if (!output.open(false)) {
    StreamMgr_print_error(s, "Cannot open file %s!\n", file);
    return usage_write_vmt(env);
  }
  FILE* out = output.file();
  // Carries the wrapper's outcome out of the lambda, whose own 0 says only that it ran to its end.
  // A wrapper that is not ready or answers nonzero leaves this false; an error stopped by the
  // guard shows in the guarded call's result instead.
  bool ok = false;
  if (korlix_cmd_run_guarded(env, [&] {
        // Declared before the wrapper and so destroyed after it: the wrapper is torn down while
        // the property's context still stands.
        KorlixCmdPropContext context(env, prop);
        if (Prop_get_type(prop) == Prop_Invar) {
          std::unique_ptr<KorlixIc3Wrapper, void (*)(KorlixIc3Wrapper*)> w(
              KorlixIc3Wrapper_create(env, false, 0, false), KorlixIc3Wrapper_destroy);
          // Readiness is asked first because the constructor returns early on a wrapper that is
          // not ready; the && then keeps the writing from using its map and environment.
          ok = KorlixMcWrapper_is_ready(w.get()) && KorlixIc3Wrapper_write_vmt(w.get(), prop, out) == 0;
        } else {
          std::unique_ptr<KorlixKzenoWrapper, void (*)(KorlixKzenoWrapper*)> w(
              KorlixKzenoWrapper_create(env, factor_mode, false, false, 0, 0, false), KorlixKzenoWrapper_destroy);
          ok = KorlixMcWrapper_is_ready(w.get()) && KorlixKzenoWrapper_write_vmt(w.get(), prop, out) == 0;
        }
        return 0;
      }) != 0)
    return 1;
  // Both failure returns come before the commit, so an incomplete model does not take the file's
  // name.
  if (!ok) return usage_write_vmt(env);
  return output.commit() ? 0 : 1;
}
