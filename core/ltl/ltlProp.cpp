// The verify entry of LTL properties (the check of the property's formula
// on its machine, the verdict, the counterexample trace) and check_ltlspec.
#include <optional>
#include <string>
#include <vector>

#include "core/cmd/cmd.h"

#include "core/compile/FlatHierarchy.h"
#include "core/compile/flattening/Flattener.h"
#include "core/ltl/ltl.h"
#include "core/mc/mcCheck.h"
#include "core/mc/mcInt.h"
#include "core/mc/mcTrace.h"
#include "core/prop/Prop.h"
#include "core/prop/PropRewriter.h"
#include "core/wff/wffRewrite.h"

namespace {

/* Decides `checked` on the machine, writes the verdict line and the trace
   of `shown` (the property the user gave) and stores both in `checked`. */
void check_and_report(VamorEnv* env, Prop* shown, Prop* checked, BddFsm_ptr model, SymbTable_ptr st) {
  OptsHandler* opts = mc_opts_env(env);
  node_ptr formula = Compile_FlattenExprExpandDefines(st, Prop_get_expr_core(checked), nullptr);
  node_ptr path = nullptr;
  const bool holds = Ltl_check_formula(env, model, formula, opt_counter_examples(opts) ? &path : nullptr);
  Prop_set_status(checked, holds ? Prop_True : Prop_False);
  StreamMgr* streams = mc_streams(model);
  OStream* out = StreamMgr_get_output_ostream(streams);
  OStream_printf(out, "-- ");
  print_spec(env, out, shown);
  OStream_printf(out, holds ? "is true\n" : "is false\n");
  std::fflush(StreamMgr_get_output_stream(streams));
  std::fflush(StreamMgr_get_error_stream(streams));
  if (path == nullptr) return;
  const std::string desc = std::string(Prop_get_type_as_string(shown)) + " Counterexample";
  Trace_ptr trace = Mc_trace_from_state_input_list(model, mc_trace_symbols(env, shown), desc.c_str(),
                                                   TRACE_TYPE_CNTEXAMPLE, path);
  Mc_path_free(model->dd, path);
  Prop_set_trace(checked, Mc_register_and_print_trace(env, trace));
}

}  // namespace

void Ltl_check_ltl_property(VamorEnv* env, Prop* prop) {
  OptsHandler* opts = mc_opts_env(env);
  FlatHierarchy* model_fh = static_cast<FlatHierarchy*>(VamorEnv_get_value(env, ENV_FLAT_HIERARCHY));
  const bool model_has_compassion = model_fh != nullptr && FlatHierarchy_get_compassion(model_fh) != nullptr;
  const bool el_fwd = get_oreg_justice_emptiness_bdd_algorithm(opts) == BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD;
  unsigned char* saved = nullptr;
  if (!model_has_compassion && el_fwd) saved = BddFsm_set_el_fwd_options(env, BDD_EL_FWD_ALL);
  struct Restore {
    VamorEnv* env;
    unsigned char* saved;
    ~Restore() {
      if (saved != nullptr) BddFsm_restore_el_fwd_options(env, BDD_EL_FWD_ALL, saved);
    }
  } restore{env, saved};
  BddFsm_ptr model = Prop_get_bdd_fsm_for_check(env, prop);
  SymbTable_ptr st = BaseEnc_get_symb_table(BddFsm_get_bdd_encoding(model));
  mc_log_evaluating(env, prop, print_ltlspec);
  /* A tableau speaks of states only: a formula over inputs or next values
     is checked over delayed monitors (next(m) <-> f, read as X m), which
     keep every state's successors, on the model extended by them. A PSL
     property is checked so through the LTL property of its core formula.
     The verdict line and the trace are the property's own. */
  struct OwnedProp {
    Prop* p = nullptr;
    ~OwnedProp() {
      if (p != nullptr) Prop_destroy(p);
    }
  } psl_as_ltl;
  Prop* source = prop;
  if (Prop_get_type(prop) == Prop_Psl && Compile_is_input_or_next_expression(st, Prop_get_expr_core(prop), nullptr)) {
    psl_as_ltl.p = Prop_create_from_expr(env, Prop_get_expr_core(prop), Prop_Ltl);
    Prop_set_bdd_fsm(psl_as_ltl.p, model);
    if (SexpFsm* scalar = Prop_get_scalar_sexp_fsm(prop)) Prop_set_scalar_sexp_fsm(psl_as_ltl.p, scalar);
    source = psl_as_ltl.p;
  }
  {
    std::optional<PropRewriterScope> rewriting;
    Prop* checked = source;
    if (Prop_get_type(source) == Prop_Ltl && Prop_has_input_or_next_vars(st, source)) {
      rewriting.emplace(Prop_Rewriter_create(source, WFF_REWRITE_METHOD_DEADLOCK_FREE,
                                             WFF_REWRITER_REWRITE_INPUT_NEXT, PROP_REWRITER_BDD_FSM,
                                             BddFsm_get_bdd_encoding(model)));
      checked = Prop_Rewriter_rewrite(rewriting->get());
      model = Prop_get_bdd_fsm(checked);
    }
    check_and_report(env, prop, checked, model, st);
  }
  if (source != prop) {
    Prop_set_trace(prop, Prop_get_trace(source));
    Prop_set_status(prop, Prop_get_status(source));
  }
}

namespace {

const std::vector<const char*> kUsageLtl = {
    "usage: check_ltlspec [-h] [-m | -o file] [-n number | -p \"ltl_expr\" | -P \"name\"]\n",
    "   -h \t\t\tPrints the command usage.\n",
    "   -m \t\t\tPipes output through the program specified by\n",
    "      \t\t\tthe \"PAGER\" environment variable if any,\n",
    "      \t\t\telse through the UNIX command \"more\".\n",
    "   -o file\t\tWrites the debugger output to \"file\".\n",
    "   -n number\t\tChecks only the LTLSPEC with the given index number.\n",
    "   -p \"ltl-expr\"\tChecks only the given LTL formula.\n",
    "   -P \"name\"\t\tChecks only the LTLSPEC with the given name.\n"};


int CommandCheckLtlspec(VamorEnv* env, int argc, char** argv) {
  return mc_check_command(env, argc, argv, Prop_Ltl, kUsageLtl);
}

}  // namespace

void Ltl_add_commands(VamorEnv* env) { Cmd_add_command(env, "check_ltlspec", CommandCheckLtlspec, 0, false); }
