// The network BMC engine: bounded model checking and k-induction of one
// invariant of the monolithic machine over SMT, on a private encoder of its
// own. Every step of the search is a virtual operation so that subclasses
// change single steps: the alternating engine unrolls a network whose steps
// alternate between time elapse and discrete transitions, and the
// non-linear engine sends its queries to outside solvers.
//
// Depths are added incrementally on one solver instance: the unrolling is
// asserted for good, and only the per-depth queries sit between a push and
// a pop. An interrupt is noticed between depths.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "core/node/node.h"
#include "core/utils/object.h"

class BddEnc;
class DrevEnc;
class Prop;
class SexpFsm;
class VamorEnv;
class KorlixDiscreteNetwork;

/* Step kinds of k-induction. */
enum { KORLIX_KIND_BOTH = 1, KORLIX_KIND_FORWARD = 2, KORLIX_KIND_BACKWARD = 3 };

class KorlixBmcEngineOpts : public Object {};

class KorlixAltBmcEngineOpts : public KorlixBmcEngineOpts {
 public:
  bool alternate = true;
};

class KorlixBmcEngine : public Object {
 public:
  KorlixBmcEngine(BddEnc* bdd_enc, KorlixBmcEngineOpts* opts, Prop* prop);
  ~KorlixBmcEngine() override;
  KorlixBmcEngine(const KorlixBmcEngine&) = delete;
  KorlixBmcEngine& operator=(const KorlixBmcEngine&) = delete;

  /* INIT and INVAR at time 0. */
  virtual node_ptr get_init();
  /* What is added to reach depth k. */
  virtual node_ptr get_unroll_step(int k);
  virtual node_ptr get_invar_at(int k);
  virtual node_ptr get_prop_at(int k);
  virtual void print_no_result(int k);
  virtual int bmc(int bound);
  virtual int kind(int bound, int step_kind);
  virtual void forward_step(int k);
  virtual void backward_step(int k);
  /* The states at every pair of times a <= i < j <= b differ. */
  virtual node_ptr get_simple_path(int a, int b);
  virtual node_ptr get_states_differ(int i, int j);
  virtual node_ptr build_state_diff();
  /* Pushes a backtrack point, asserts `query` and solves it on paths whose
     states 0..last are pairwise different (but the pairs skips_pair leaves
     out), adding the pairs lazily: each model that repeats a state has its
     equal pairs kept apart and the query solved again. Pairs within
     0..settled are asserted for good (and remembered in `apart`), the
     others only for this query. Returns the last solve's answer with the
     backtrack point open; the caller pops it. */
  int solve_on_simple_path(int last, int settled, const std::function<void()>& query);
  /* The pairs i < j <= last of times whose states the current model gives
     the same values, but those kept apart already (`apart`, `known`) and
     those skips_pair leaves out. */
  std::vector<std::pair<int, int>> repeated_states(int last, const std::set<std::pair<int, int>>& known);
  virtual void build_trace(int k);
  /* The step of the forward check by the longest simple path (without the
     property: the check asks about reachable states, not about P). */
  virtual node_ptr get_path_step(int k);
  /* Whether the forward check leaves the pair (i, i+1) out of its simple
     path (a time elapse of length zero repeats the state). */
  virtual bool skips_pair(int i);

  VamorEnv* env;          /* of the BDD encoder: the monolithic environment */
  DrevEnc* enc;           /* owned */
  SexpFsm* fsm;           /* not owned */
  KorlixBmcEngineOpts* opts; /* not owned */
  Prop* prop;             /* not owned: the engine sets its status and trace */
  node_ptr state_diff = nullptr;
  /* The pairs of times whose states k-induction keeps apart for good. */
  std::set<std::pair<int, int>> apart;
  /* 1 when the property speaks of next states: an invariant over pairs of
     states, (s, s') for every reachable s and each successor s'. Its
     position j is the pair (j, j+1), checked once the unrolling reaches
     depth j + 1; 0 for a state property, whose position j is state j. */
  int shift = 0;

 protected:
  bool unchecked() const;
  node_ptr retime(node_ptr expr, int t0, int t1);
};

class KorlixAltBmcEngine : public KorlixBmcEngine {
 public:
  KorlixAltBmcEngine(BddEnc* bdd_enc, KorlixAltBmcEngineOpts* opts, KorlixDiscreteNetwork* network, Prop* prop);

  node_ptr get_unroll_step(int k) override;
  void forward_step(int k) override;
  void backward_step(int k) override;
  node_ptr get_simple_path(int a, int b) override;
  node_ptr get_path_step(int k) override;
  bool skips_pair(int i) override;

  KorlixDiscreteNetwork* network; /* not owned */
  node_ptr discrete_step = nullptr; /* over times 0 and 1; none without alternation */
  node_ptr timed_step = nullptr;
  /* The last depth whose backward window admits no violation (-1: none). */
  int closed_window = -1;

 private:
  bool alternating() const { return discrete_step != nullptr; }
};

KorlixBmcEngineOpts* KorlixBmcEngineOpts_create();
void KorlixBmcEngineOpts_destroy(KorlixBmcEngineOpts* self);
KorlixAltBmcEngineOpts* KorlixAltBmcEngineOpts_create();
void KorlixAltBmcEngineOpts_destroy(KorlixAltBmcEngineOpts* self);
bool KorlixAltBmcEngineOpts_get_alternate(const KorlixAltBmcEngineOpts* self);
void KorlixAltBmcEngineOpts_set_alternate(KorlixAltBmcEngineOpts* self, bool alternate);

KorlixBmcEngine* KorlixBmcEngine_create(BddEnc* bdd_enc, KorlixBmcEngineOpts* opts, Prop* prop);
KorlixAltBmcEngine* KorlixAltBmcEngine_create(BddEnc* bdd_enc, KorlixAltBmcEngineOpts* opts,
                                              KorlixDiscreteNetwork* network, Prop* prop);
/* Both return 0; the verdict is the property's status. */
int KorlixBmcEngine_bmc(KorlixBmcEngine* self, int bound);
int KorlixBmcEngine_kind(KorlixBmcEngine* self, int bound, int step_kind);
/* The forward check by the longest simple path, on either engine. */
int KorlixAltBmcEngine_check_forward(KorlixBmcEngine* self, int bound);
DrevEnc* KorlixBmcEngine_get_enc(KorlixBmcEngine* self);
void KorlixBmcEngine_destroy(KorlixBmcEngine* self);

/* The option "verbose_level" of the environment. */
int KorlixBmcEngine_verbosity(VamorEnv* env);

/* A copy of `expr` in which every ATTIME(e, t) whose t the map holds
   becomes ATTIME(e, times[t]); other times are left alone. */
node_ptr kor_lix_utils_retime_expr(VamorEnv* env, node_ptr expr, const std::map<int, int>& times);
