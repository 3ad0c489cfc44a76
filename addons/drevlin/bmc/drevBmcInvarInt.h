// What the invariant engines share: the rewriting frame around one check
// and the reporting of verdicts and counterexamples.
#pragma once

#include "core/node/node.h"

class VamorEnv;
class Prop;
class DrevEnc;
class SexpFsm;
class DrevPropRewriter;

/* The common frame of an invariant check: the property rewritten for the
   encoders (and committed to them), its machine and its core expression.
   The destructor copies the verdict back and destroys the rewriter, also
   when an error leaves the engine early. */
class DrevInvarRun {
 public:
  DrevInvarRun(VamorEnv* env, Prop* prop, DrevEnc* enc, DrevEnc* enc2, const char* header);
  ~DrevInvarRun();
  DrevInvarRun(const DrevInvarRun&) = delete;
  DrevInvarRun& operator=(const DrevInvarRun&) = delete;

  /* P at time t. */
  node_ptr p_at(int t) const;
  node_ptr not_p_at(int t) const;

  /* "-- ", the input property as an invariant, then the text. */
  void print_spec_line(const char* prefix, const char* text) const;
  /* The counterexample of size n in the model of `enc`: trace built and
     registered when "counter_examples" is set (before the caller leaves its
     backtrack point), verdict line, trace printed, status False. */
  void report_counterexample(DrevEnc* enc, const char* description, int n);
  void report_true();
  /* The no-verdict line, with the property logged at verbose level 3. */
  void report_no_result(const char* text, int bound);
  bool verbose_above(int level) const;

  VamorEnv* env;
  Prop* input;           /* the caller's property */
  Prop* prop = nullptr;  /* the rewritten property, owned by the rewriter */
  SexpFsm* fsm = nullptr;
  node_ptr P = nullptr;

 private:
  DrevPropRewriter* rewriter = nullptr;
};

/* Whether the property is still to be checked. */
bool drev_bmc_invar_unchecked(Prop* prop);
