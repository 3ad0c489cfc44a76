// The SMT bounded search for fair paths of the environment's machine.
#include "addons/drevlin/bmc/drevBmcFairPath.h"

#include <string>

#include "addons/drevlin/bmc/drevBmcCheckInt.h"
#include "addons/drevlin/bmc/drevBmcUtils.h"
#include "addons/drevlin/drevPkg.h"
#include "addons/drevlin/models/drevModels.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"

namespace {

// Tries path lengths one after another, or a single given one, and reports whether the machine has
// a fair path of that length. For each length a problem is generated, dumped if a template is
// given, and then solved unless only dumps are wanted. No backtrack points are used: the entry
// points reset the encoder after each length, so one problem's assertions do not reach the next.
enum class FairPath { Trivial, Found, None };

/* Builds, dumps and (when solving) decides the fair-path problem of one
   length; the encoder is left with the problem asserted. */
FairPath one_length(const DrevBmcCheckCtx& c, DrevEnc_ptr enc, int length, bool solve, const char* dump_template,
                    int format, bool trivial_counts) {
  auto* fsm = static_cast<SexpFsm*>(VamorEnv_get_value(c.env, ENV_SEXP_FSM));
  node_ptr problem = nullptr;
  drev_bmc_gen_fair_path_problem(fsm, enc, length, &problem);
  // Any length fits: the file name is not built in a fixed buffer.
  const std::string bound_text = std::to_string(length);
  if (dump_template != nullptr)
    drev_dump_formula(enc, problem, (std::string(dump_template) + "_bmc_" + bound_text).c_str(), format);
  // None also stands for "not solved", which keeps a dump-only run going through every length up
  // to k.
  if (!solve) return FairPath::None;
  // A problem that is already TRUE needs no solver call, and no trace is registered for it. The
  // single-length entry passes false and solves such a problem like the others.
  if (trivial_counts && ExprMgr_is_true(c.em, problem)) {
    StreamMgr_print_output(c.streams, "-- the model has a trivial fair path\n");
    return FairPath::Trivial;
  }
  StreamMgr_print_output(c.streams, "Considering path of length = %d\n", length);
  if (drev_bmc_solve_and_report(enc, problem, "-- the model ", nullptr, "has a fair path\n", "-- the model ", nullptr,
                                "has no fair path\n") == 0)
    return FairPath::None;
  if (c.counter_examples()) {
    // The trace is read from the solver's model, so it must be registered before the caller resets
    // the encoder.
    const int index = drev_bmc_register_trace(fsm, enc, 0, "DREV BMC counterexample", length);
    TraceMgr_execute_plugin(static_cast<TraceMgr*>(VamorEnv_get_value(c.env, ENV_TRACE_MGR)), nullptr, -1, index);
  }
  return FairPath::Found;
}

void log_header(const DrevBmcCheckCtx& c) {
  if (c.verbose() > 0) Logger_log(c.logger, "\nGenerating BMC invariant problems for fair path detection\n");
}

}  // namespace

int DrevBmc_GenSolveFPOnePb(VamorEnv* env, DrevEnc_ptr enc, int length, bool solve, const char* dump_template,
                            int format) {
  DrevBmcCheckCtx c(env);
  log_header(c);
  one_length(c, enc, length, solve, dump_template, format, false);
  DrevEnc_reset(enc);
  return 0;
}

int DrevBmc_GenSolveFP(VamorEnv* env, DrevEnc_ptr enc, int k, bool solve, const char* dump_template, int format) {
  DrevBmcCheckCtx c(env);
  log_header(c);
  // For k = 2 the lengths are 0, 1 and 2; a negative k generates nothing.
  for (int length = 0; length <= k; ++length) {
    const FairPath found = one_length(c, enc, length, solve, dump_template, format, true);
    DrevEnc_reset(enc);
    if (found != FairPath::None) break;
  }
  return 0;
}
