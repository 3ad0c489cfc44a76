// The invariant engines that build one problem per bound and solve it from
// scratch, and the dispatcher of all invariant algorithms.
#include <string>

#include "addons/drevlin/bmc/drevBmcInvar.h"
#include "addons/drevlin/drevPkg.h"
#include "core/bmc/bmcUtils.h"
#include "addons/drevlin/bmc/drevBmcInvarInt.h"
#include "addons/drevlin/bmc/drevBmcUtils.h"
#include "addons/drevlin/models/drevModels.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "core/cinit/opt.h"
#include "core/cmd/cmd.h"
#include "core/mc/mcCheck.h"
#include "core/opt/OptsHandler.h"
#include "core/prop/Prop.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/ItemList.h"
#include "addons/drevlin/bmc/drevBmcCheckInt.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

namespace {

// Checks one invariant with an engine picked by an algorithm code, and holds the engines that
// solve a separate problem for each bound or window. Such an engine skips a property that already
// has a verdict, builds a DrevInvarRun that rewrites the property, then generates, dumps and
// solves its problems inside backtrack points. Printed lines name the input property, while status
// and trace are set on the rewritten one, and the run's destructor calls the rewriter's update of
// the original. The dispatcher creates the encoders, runs the engine under error protection and
// destroys them afterwards.
StreamMgr* streams(VamorEnv* env) { return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)); }
OptsHandler* options(VamorEnv* env) { return static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER)); }
TraceMgr* traces(VamorEnv* env) { return static_cast<TraceMgr*>(VamorEnv_get_value(env, ENV_TRACE_MGR)); }
bool counter_examples(VamorEnv* env) { return opt_counter_examples(options(env)); }

/* What is printed after an answer: a prefix, the invariant and a suffix,
   each when given. */
struct Report {
  // Null members are skipped, and with all three null not even the closing newline is printed. The
  // strings are borrowed, so they must outlive the report.
  const char* prefix;
  Prop* prop;
  const char* suffix;
};

/* Asserts and solves; prints the report of the answer. An unknown answer is
   the encoder's error: it is never taken for a counterexample. */
bool solve_and_report(DrevEnc* enc, node_ptr formula, const Report& sat, const Report& unsat) {
  return drev_bmc_solve_and_report(enc, formula, sat.prefix, sat.prop, sat.suffix, unsat.prefix, unsat.prop,
                                   unsat.suffix) == 1;
}

/* Writes a generated problem when a file-name template is given: the
   template expanded with the bound and the property's index, the suffix of
   the problem and the format's name as extension. Without a format there
   is nothing to write. */
void dump_problem(VamorEnv* env, DrevEnc* enc, node_ptr problem, const char* dump_template, int format, int k,
                  Prop* prop, const char* suffix) {
  if (dump_template == nullptr || format == DREV_DUMP_NONE) return;
  char path[4096];
  // These problems have no loop, so the file name is expanded with the no-loopback value in the
  // loop's place.
  drev_dump_expand_filename(env, k, Bmc_Utils_GetNoLoopback(), Prop_get_index(prop), dump_template, suffix,
                            drev_dump_format_name(env, format), path, sizeof path);
  drev_dump_formula(enc, problem, path, format);
}

void print_trace_at(VamorEnv* env, int index) {
  StreamMgr_print_output(streams(env), "-- as demonstrated by the following execution sequence\n");
  TraceMgr_execute_plugin(traces(env), nullptr, -1, index);
}

}  // namespace

/* --------------------------------------------------------------- classic */

/* One-step induction: the base and the step together; a failing step says
   nothing about the property, which stays unchecked. */
int drev_bmc_gen_solve_invar_classic(VamorEnv* env, DrevEnc* enc, Prop* p, bool solve, const char* dump_template,
                                     int format) {
  if (!drev_bmc_invar_unchecked(p)) return 0;
  DrevInvarRun run(env, p, enc, nullptr, "\nGenerating BMC invariant problem for classic algorithm\n");
  node_ptr problem = drev_bmc_gen_induction_problem(enc, run.fsm, run.P);
  dump_problem(env, enc, problem, dump_template, format, 1, p, "_bmc_classic");
  if (!solve) return 0;
  DrevEnc_push_backtrack_point(enc);
  // The formula is satisfiable when the base or the step can be violated, so only an unsatisfiable
  // answer proves the invariant.
  const bool failed = solve_and_report(enc, problem,
                                       {"-- cannot prove the ", p, " is true or false : the induction failed"},
                                       {"-- ", p, " is true\n"});
  if (!failed) {
    Prop_set_status(run.prop, Prop_True);
  } else if (counter_examples(env)) {
    // The trace shows states 0 and 1 of the failed induction. It is not attached to the property,
    // because the violating step may start in a state that the machine cannot reach.
    const int index = drev_bmc_register_trace(run.fsm, enc, 0, "Failed induction", 1);
    print_trace_at(env, index);
  }
  DrevEnc_pop_backtrack_point(enc);
  return 0;
}

/* ---------------------------------------------------------- Een-Sorensson */

int DrevBmc_GenSolveInvar_EenSorensson(VamorEnv* env, DrevEnc* enc, Prop* p, int k, bool solve, bool extra,
                                       const char* dump_template, int format) {
  if (!drev_bmc_invar_unchecked(p)) return 0;
  DrevInvarRun run(env, p, enc, nullptr, "\nGenerating BMC invariant problems for een-sorensson algorithm\n");
  for (int b = 0; b <= k; ++b) {
    Cmd_check_interrupt(nullptr);
    node_ptr base = nullptr, step = nullptr, extra_problem = nullptr;
    // A null last argument tells the generator that the extra step problem is not wanted;
    // extra_problem then stays null, and both its dump and its solving are skipped.
    drev_bmc_gen_een_sorensson_problems(run.fsm, enc, run.P, b, &base, &step, extra ? &extra_problem : nullptr);
    dump_problem(env, enc, base, dump_template, format, b, p, "_bmc_base_");
    dump_problem(env, enc, step, dump_template, format, b, p, "_bmc_step_");
    if (extra_problem != nullptr) dump_problem(env, enc, extra_problem, dump_template, format, b, p, "_bmc_extra_step_");
    // Without solving, the loop still visits each bound, so the problems of 0 to k are all
    // written.
    if (!solve) continue;
    // Any bound fits: the text is not held in a fixed buffer.
    const std::string bound_text = std::to_string(b);
    DrevEnc_push_backtrack_point(enc);
    // A model of the base is a real counterexample of length b. The unsat report is empty because
    // the step below decides what is said about this bound.
    if (solve_and_report(enc, base, {"-- ", p, " is false"}, {nullptr, nullptr, nullptr})) {
      // Registration needs the model, so it comes before the pop; printing works from the
      // registered index and can wait until after it.
      const int index = counter_examples(env) ? drev_bmc_register_trace(run.fsm, enc, 0, "DREV BMC counterexample", b)
                                              : -1;
      DrevEnc_pop_backtrack_point(enc);
      if (index >= 0) {
        print_trace_at(env, index);
        Prop_set_trace(run.prop, index + 1);
      }
      Prop_set_status(run.prop, Prop_False);
      return 0;
    }
    DrevEnc_pop_backtrack_point(enc);
    // The report points into bound_text, which lives until the end of this iteration and so covers
    // both queries below.
    const Report no_proof{"-- no proof or counterexample found with bound ", nullptr, bound_text.c_str()};
    const Report proved{"-- ", p, "  is true\n"};
    DrevEnc_push_backtrack_point(enc);
    // The step counts only because the base of this bound and of all smaller ones was found
    // unsatisfiable first. An unsatisfiable step then proves the property.
    bool proof = !solve_and_report(enc, step, no_proof, proved);
    if (!proof && extra_problem != nullptr) {
      // Popping and pushing again removes the step problem, so that the extra one is decided on
      // its own and not in conjunction with it.
      DrevEnc_pop_backtrack_point(enc);
      DrevEnc_push_backtrack_point(enc);
      proof = !solve_and_report(enc, extra_problem, no_proof, proved);
    }
    DrevEnc_pop_backtrack_point(enc);
    if (proof) {
      Prop_set_status(run.prop, Prop_True);
      return 0;
    }
  }
  // With the bounds used up and no verdict, the property's status is left as it was.
  return 0;
}

/* --------------------------------------------------- windowed falsification */

int drev_bmc_gen_solve_invar_falsification(VamorEnv* env, DrevEnc* enc, Prop* p, int k, int step, bool solve,
                                           const char* dump_template, int format) {
  if (!drev_bmc_invar_unchecked(p)) return 0;
  DrevInvarRun run(env, p, enc, nullptr, "\nGenerating BMC invariant problem for falsification algorithm.\n");
  // Starts the windows from a reset encoder; from here on each problem is asserted inside a
  // backtrack point and popped again.
  DrevEnc_reset(enc);
  StreamMgr* s = streams(env);
  for (int d = 0; d <= k; d += step) {
    Cmd_check_interrupt(nullptr);
    // The last window is cut at k. With k = 10 and step = 4 the windows are 0 to 3, 4 to 7 and 8
    // to 10, since 8 + 4 - 1 = 11 exceeds k.
    const int to = k < d + step - 1 ? k : d + step - 1;
    node_ptr problem = drev_bmc_gen_falsification_problem(enc, run.fsm, run.P, d, to);
    // The file name carries only the window's first bound, d.
    dump_problem(env, enc, problem, dump_template, format, d, p, "_bmc_falsification");
    if (!solve) continue;
    DrevEnc_push_backtrack_point(enc);
    DrevEnc_assert_expr(enc, problem);
    if (DrevEnc_solve(enc) == 1) {
      // Must run before the pop, since it registers the trace from the model. The size it reports
      // is the window's upper bound, even if the violation lies earlier in the window.
      run.report_counterexample(enc, "DREV BMC counterexample", to);
      DrevEnc_pop_backtrack_point(enc);
      return 0;
    }
    if (step == 1)
      StreamMgr_print_output(s, "-- no counterexample found with bound %d", d);
    else
      StreamMgr_print_output(s, "-- no counterexample found with bound between %d and %d", d, to);
    // The empty text prints nothing; the call is made for the property that the logger gets at
    // verbose level above 2. The newline follows separately to close the line.
    run.report_no_result("", 0);
    StreamMgr_print_output(s, "\n");
    DrevEnc_pop_backtrack_point(enc);
  }
  return 0;
}

/* ------------------------------------------------------------ dispatcher */

int Drevlin_bmc_check_invar(VamorEnv* env, Prop* p, int k, int step, int algorithm, bool incremental,
                            bool dump_only, bool extra, int format, const char* dump_template) {
  // Checked before any encoder is created. It also means that the default case of the switch below
  // can only be the interpolation code.
  if (algorithm < DREV_BMC_INVAR_CLASSIC || algorithm > DREV_BMC_INVAR_INTERPOLATION)
    UTILS_UNREACHABLE_IN("addons/drevlin/bmc/drevBmcInvarCheck.cpp", "Drevlin_bmc_check_invar");
  BddEnc* bdd = static_cast<BddEnc*>(VamorEnv_get_value(env, ENV_BDD_ENCODER));
  static const DrevEncConfigEntry model_generation[] = {{"model_generation", "true"}, {nullptr, nullptr}};
  static const DrevEncConfigEntry none[] = {{nullptr, nullptr}};
  // Falsification gets an encoder configured for model generation and interpolation one made with
  // its own settings; the other algorithms use the default with the model's layers.
  DrevEnc* enc = algorithm == DREV_BMC_INVAR_FALSIFICATION     ? DrevEnc_copy_with_config(bdd, false, model_generation)
                 : algorithm == DREV_BMC_INVAR_INTERPOLATION ? DrevEnc_copy_with_config(bdd, true, none)
                                                             : DrevEnc_create_default_with_layers(bdd);
  // Only the dual engine needs a second solver, for its induction step; otherwise this stays null
  // and the release skips it.
  DrevEnc* enc2 = algorithm == DREV_BMC_INVAR_DUAL ? DrevEnc_create_default_with_layers(bdd) : nullptr;
  // The encoders go on every way out; an error inside the engine ends this
  // property's check with 1.
  struct Release {
    DrevEnc* a;
    DrevEnc* b;
    ~Release() {
      if (b != nullptr) DrevEnc_destroy(b);
      DrevEnc_destroy(a);
    }
  } release{enc, enc2};
  // This reaches only the classic, Een-Sorensson and non-incremental falsification engines; the
  // others take neither it nor the dump arguments.
  const bool solve = !dump_only;
  int result = 0;
  const bool ran = ErrorMgr_protect(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)), [&] {
    switch (algorithm) {
      case DREV_BMC_INVAR_CLASSIC:
        result = drev_bmc_gen_solve_invar_classic(env, enc, p, solve, dump_template, format);
        break;
      case DREV_BMC_INVAR_EEN_SORENSSON:
        result = DrevBmc_GenSolveInvar_EenSorensson(env, enc, p, k, solve, extra, dump_template, format);
        break;
      case DREV_BMC_INVAR_FALSIFICATION:
        result = incremental ? drev_bmc_check_invar_falsification(env, enc, p, k, step)
                             : drev_bmc_gen_solve_invar_falsification(env, enc, p, k, step, solve, dump_template, format);
        break;
      case DREV_BMC_INVAR_DUAL:
        result = drev_bmc_check_invar_dual(env, enc, enc2, p, k);
        break;
      case DREV_BMC_INVAR_ZIGZAG:
        result = drev_bmc_check_invar_zigzag(env, p, enc, k);
        break;
      case DREV_BMC_INVAR_ITP_SEQUENCE:
        result = drev_bmc_check_invar_itp_sequence(env, enc, p, k);
        break;
      default:
        result = drev_bmc_check_invar_interpolation(env, enc, p, k);
        break;
    }
  });
  // An engine's 0 means that it ran, not that the property holds; the verdict is in the property's
  // status.
  return ran ? result : 1;
}

// Each property goes through the dispatcher on its own and so gets fresh encoders; nothing
// asserted for one is seen by the next. A property found false still yields 0 and the walk goes
// on, while an error stops it with 1. An empty list gives 0.
int Drevlin_bmc_check_invar_list(VamorEnv* env, ItemList* props, int k, int step, int algorithm, bool incremental,
                                 bool dump_only, bool extra, int format, const char* dump_template) {
  ItemListGen* gen = ItemList_start_gen(props);
  void* data = nullptr;
  int result = 0;
  while (result == 0 && ItemListGen_next(gen, &data, nullptr) == ITEM_LIST_OK)
    result = Drevlin_bmc_check_invar(env, static_cast<Prop*>(data), k, step, algorithm, incremental, dump_only, extra,
                                     format, dump_template);
  ItemListGen_finish(gen);
  return result;
}
