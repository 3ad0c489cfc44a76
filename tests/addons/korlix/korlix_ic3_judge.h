// IC3 verdicts on the monolithic machine judged apart from the check that
// gave them: the property's whole transition system, as written for the
// engines, proved again with z3 judging the answer; a counterexample trace
// replayed by the SMT trace executor.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/drevlin/exec/SMTCompleteTraceExecutor.h"
#include "addons/ic3/ic3Smt.h"
#include "addons/korlix/translate/korlixTranslate.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/exec/TraceExecutor.h"
#include "ic3engines/ic3_test_util.h"

/* The engines' answer (0 holds, 1 violated) on the property's model written
   out and read back; a proof's invariant is judged inductive by z3, a
   counterexample judged step by step by z3. */
inline int korlix_ic3_judge_written_model(VamorEnv* mono, Prop* p, int mode) {
  char* text = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&text, &size);
  EXPECT_EQ(Ic3_smt_dump_model(mono, p, f, nullptr, nullptr), 0);
  std::fclose(f);
  ic3_test::Session s(std::string(text, size));
  std::free(text);
  EXPECT_EQ(drev_ic3_init(s.h, mode), 0) << s.error();
  const int r = drev_ic3_prove(s.h, 0);
  EXPECT_TRUE(r == 0 || r == 1) << s.error();
  if (r == 0) ic3_test::check_invariant(s, 0);
  if (r == 1) ic3_test::check_counterexample(s, 0);
  return r;
}

/* The steps of the property's counterexample trace that the SMT trace
   executor replays on the monolithic machine of `env`'s pipeline (-1 when
   it has no trace). */
inline int korlix_ic3_replay_trace(VamorEnv* env, VamorEnv* mono, Prop* p) {
  if (Prop_get_trace(p) <= 0) return -1;
  auto* traces = static_cast<TraceMgr*>(VamorEnv_get_value(mono, ENV_TRACE_MGR));
  Trace_ptr cex = TraceMgr_get_trace_at_index(traces, Prop_get_trace(p) - 1);
  SMTCompleteTraceExecutor* exec =
      SMTCompleteTraceExecutor_create(KorlixTranslate_get_monolithic_fsm(env), DrevEnc_get_global_encoding(mono));
  int steps = -1;
  EXPECT_TRUE(CompleteTraceExecutor_execute(exec, cex, &steps));
  SMTCompleteTraceExecutor_destroy(exec);
  EXPECT_EQ(steps, static_cast<int>(Trace_get_length(cex)));
  return steps;
}
