// Model simplification before a proof: ternary simulation, sequential
// simplification, temporal decomposition, counterexample completion and
// liveness constraint extraction, and the C interface around them.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "aiger/aiger.h"
#include "ostrel/capi.h"
#include "ostrel/live_extract.h"
#include "ostrel/model.h"
#include "ostrel/options.h"
#include "ostrel/simplifier.h"
#include "ostrel/tsim.h"
#include "aig_test_util.h"
#include "test_models.h"
#include "witness_check.h"

using namespace ostrel;
using namespace test_models;

namespace {

// Captures what the simplifiers write to the standard output.
class Capture {
 public:
  Capture() : old_(std::cout.rdbuf(buf_.rdbuf())) {}
  ~Capture() { std::cout.rdbuf(old_); }
  std::string text() const { return buf_.str(); }

 private:
  std::ostringstream buf_;
  std::streambuf *old_;
};

// A model loaded from the record; models cannot be copied, so the caller
// names it: LOAD(m, record).
#define LOAD(m, r) \
  Model m;         \
  m.load_aiger(r)

// A counter that only counts after a two-step reset, with a copy of every
// counter bit (equivalent latches), and a latch stuck at 0 that gates the
// bad state: ternary simulation finds the constant, structural merging the
// copies, and temporal decomposition the finished reset. `early_bad` adds a
// bad state reachable only at step 1, inside the reset phase.
aiger_record *padded(unsigned n, unsigned limit, unsigned target, bool early_bad = false) {
  Builder b;
  unsigned en = b.input(), in2 = b.input();
  unsigned r0 = b.var(), r1 = b.var(), k = b.var();
  std::vector<unsigned> q, d;
  for (unsigned i = 0; i < n; i++) q.push_back(b.var());
  for (unsigned i = 0; i < n; i++) d.push_back(b.var());
  aiger_record_add_latch(b.r, r0, 1, nullptr);
  aiger_record_add_latch(b.r, r1, r0, nullptr);
  aiger_record_add_latch(b.r, k, b.and_(k, en), nullptr);
  unsigned carry = b.and_(en, r1);
  std::vector<unsigned> inc;
  for (unsigned i = 0; i < n; i++) {
    inc.push_back(b.xor_(q[i], carry));
    carry = b.and_(q[i], carry);
  }
  unsigned wrap = b.and_(b.and_(b.eq_const(q, limit), en), r1);
  for (unsigned i = 0; i < n; i++) aiger_record_add_latch(b.r, q[i], b.and_(inc[i], wrap ^ 1), nullptr);
  for (unsigned i = 0; i < n; i++) aiger_record_add_latch(b.r, d[i], b.and_(inc[i], wrap ^ 1), nullptr);
  unsigned bad = b.and_(b.eq_const(d, target), k ^ 1);
  bad = b.or_(bad, b.and_(k, q[0]));
  if (early_bad) bad = b.or_(bad, b.and_(b.and_(r0, r1 ^ 1), in2));
  aiger_record_add_bad(b.r, bad, nullptr);
  return b.r;
}

// ---------------------------------------------------------------------------
// Ternary simulation

TEST(OstrelTsim, CyclesConstantsAndSignatures) {
  {  // 2-bit counter ignoring its input: 00 01 10 11 00.
    Builder b;
    b.input();
    unsigned q0 = b.var(), q1 = b.var();
    aiger_record_add_latch(b.r, q0, q0 ^ 1, nullptr);
    aiger_record_add_latch(b.r, q1, b.xor_(q1, q0), nullptr);
    aiger_record_add_bad(b.r, b.and_(q0, q1), nullptr);
    LOAD(m, b.r);
    Capture cap;
    Tsim t(&m, 1);
    t.run(200);
    EXPECT_EQ(t.history.size(), 5u);
    EXPECT_EQ(t.get_cycle_start(), 0);
    EXPECT_EQ(cap.text(), "tsim: performed 5 steps\ntsim: found cycle from 0\n");
    std::vector<std::vector<bool>> sig;
    t.signatures(sig);
    EXPECT_EQ(sig[0], (std::vector<bool>{false, true, false, true, false}));
    EXPECT_EQ(sig[1], (std::vector<bool>{false, false, true, true, false}));
    EXPECT_EQ(t.constant_value(m.latches()[0]), 0u);
    aiger_record_destroy(b.r);
  }
  {  // An uninitialised latch following an input: all X after one step.
    Builder b;
    unsigned in = b.input(), x = b.var(), c = b.var();
    aiger_record_add_latch(b.r, x, in, nullptr);
    aiger_record_set_latch_reset(b.r, x, x);
    aiger_record_add_bad(b.r, x, nullptr);
    LOAD(m, b.r);
    Capture cap;
    Tsim t(&m, 1);
    t.run(200);
    EXPECT_EQ(t.get_cycle_start(), -1);
    EXPECT_EQ(cap.text(), "tsim: reached all X state\ntsim: performed 2 steps\n");
    EXPECT_EQ(t.constant_value(m.latches()[0]), 0u);
    (void)c;
    aiger_record_destroy(b.r);
  }
  {  // Constant latches: stuck at 0, and stuck at 1 through an AND with the input.
    Builder b;
    unsigned in = b.input(), z = b.var(), o = b.var(), y = b.var();
    aiger_record_add_latch(b.r, z, b.and_(z, in), nullptr);
    aiger_record_add_latch(b.r, o, 1, nullptr);
    aiger_record_add_latch(b.r, y, b.and_(y, in), nullptr);
    aiger_record_set_latch_reset(b.r, o, 1);
    aiger_record_set_latch_reset(b.r, y, 1);
    aiger_record_add_bad(b.r, b.and_(b.and_(z, o), y), nullptr);
    LOAD(m, b.r);
    Tsim t(&m, 0);
    t.run(200);
    EXPECT_EQ(t.constant_value(m.latches()[0]), m.aig().aig_false());
    EXPECT_EQ(t.constant_value(m.latches()[1]), m.aig().aig_true());
    EXPECT_EQ(t.constant_value(m.latches()[2]), 0u);  // X after one step
    EXPECT_EQ(t.constant_value(m.inputs()[0]), 0u);
    aiger_record_destroy(b.r);
  }
}

// A counter of 12 bits has 4096 states: past the limit, widening turns the
// moving bits into X, so the simulation ends early and finds no exact cycle.
TEST(OstrelTsim, WideningBoundsLongCycles) {
  aiger_record *r = counter(12, 4095, 4000);
  LOAD(m, r);
  Tsim t(&m, 0);
  t.run(20);
  EXPECT_LT(t.history.size(), 200u);
  EXPECT_EQ(t.get_cycle_start(), -1);
  aiger_record_destroy(r);
}

// ---------------------------------------------------------------------------
// Copies, cone reduction and sequential simplification

TEST(OstrelSimplifier, SubstitutionAndConeReduction) {
  Builder b;
  unsigned in = b.input(), other = b.input(), x = b.var(), y = b.var(), u = b.var();
  aiger_record_add_latch(b.r, x, in, nullptr);
  aiger_record_add_latch(b.r, y, b.and_(x, y ^ 1), nullptr);
  aiger_record_add_latch(b.r, u, other, nullptr);  // read by nobody
  aiger_record_add_bad(b.r, b.and_(x, y), nullptr);
  LOAD(m, b.r);
  // x replaced by FALSE: its readers read FALSE, x stays in the latch list.
  std::unordered_map<AigNode *, AigEdge> subst{{aig_node(m.latches()[0]), m.aig().aig_false()}};
  Model c;
  m.copy_with_substitution(c, subst);
  ASSERT_EQ(c.latches().size(), 3u);
  EXPECT_EQ(c.properties()[0].edge, c.aig().aig_true());
  EXPECT_EQ(c.get_next(c.latches()[1]), c.aig().aig_false());
  EXPECT_EQ(aig_var(c.get_next(c.latches()[0])), aig_var(m.inputs()[0]));
  EXPECT_EQ(c.get_init(c.latches()[0]), c.aig().aig_false());
  // The cone drops u and the input only u reads; properties stay.
  ConeReducer cr(m);
  Model &red = cr.reduce({});
  ASSERT_EQ(red.latches().size(), 2u);
  ASSERT_EQ(red.inputs().size(), 1u);
  EXPECT_EQ(aig_var(red.inputs()[0]), aig_var(m.inputs()[0]));
  EXPECT_EQ(red.properties().size(), 1u);
  aiger_record_destroy(b.r);
}

TEST(OstrelSimplifier, SequentialSimplification) {
  Options o;
  o.verbosity = 1;
  {  // Nothing found: plain copy, no message, even with two latches on the same input.
    Builder b;
    unsigned in = b.input(), x = b.var(), y = b.var();
    aiger_record_add_latch(b.r, x, in, nullptr);
    aiger_record_add_latch(b.r, y, in, nullptr);
    aiger_record_add_bad(b.r, b.and_(x, y ^ 1), nullptr);
    LOAD(m, b.r);
    Simplifier s(o, m);
    Capture cap;
    Model &out = s.simplified_model();
    EXPECT_FALSE(s.sequentially_simplified);
    EXPECT_EQ(out.latches().size(), 2u);
    EXPECT_EQ(cap.text().find("seqsimpl"), std::string::npos);
    EXPECT_EQ(s.decomposition_depth(), -1);
    aiger_record_destroy(b.r);
  }
  {  // Three latches with one simulated history: the later two become the first.
    Builder b;
    unsigned t1 = b.var(), t2 = b.var(), t3 = b.var();
    aiger_record_add_latch(b.r, t1, t1 ^ 1, nullptr);
    aiger_record_add_latch(b.r, t2, t2 ^ 1, nullptr);
    aiger_record_add_latch(b.r, t3, t3 ^ 1, nullptr);
    aiger_record_add_bad(b.r, b.and_(b.and_(t1, t2 ^ 1), t3), nullptr);
    LOAD(m, b.r);
    Simplifier s(o, m);
    Capture cap;
    Model &out = s.simplified_model();
    EXPECT_TRUE(s.sequentially_simplified);
    EXPECT_EQ(out.latches().size(), 0u);  // t1 & ~t1 & t1 folds to FALSE: nothing left to read
    EXPECT_NE(cap.text().find("tsim: found 0 constants and 2 latch equivalences\n"), std::string::npos);
    EXPECT_NE(cap.text().find("seqsimpl: (3, 0) -> (0, 0)\n"), std::string::npos);
    aiger_record_destroy(b.r);
  }
  {  // Structural merging: init 0/1 with next x / ~x merges into the complement.
    Builder b;
    unsigned in = b.input(), x = b.var(), y = b.var(), k = b.var(), w = b.var();
    unsigned f = b.and_(in, k ^ 1);
    aiger_record_add_latch(b.r, k, b.and_(k, in), nullptr);  // constant 0
    aiger_record_add_latch(b.r, x, f, nullptr);
    aiger_record_add_latch(b.r, y, f ^ 1, nullptr);
    aiger_record_set_latch_reset(b.r, y, 1);
    aiger_record_add_latch(b.r, w, f, nullptr);
    aiger_record_set_latch_reset(b.r, w, 1);  // init 1, same function: not merged
    aiger_record_add_bad(b.r, b.and_(b.and_(x, y), w), nullptr);
    LOAD(m, b.r);
    Simplifier s(o, m);
    Capture cap;
    Model &out = s.simplified_model();
    EXPECT_TRUE(s.latches_substituted);
    EXPECT_NE(cap.text().find("seqsimpl: found 1 latch equivalences\n"), std::string::npos);
    // x & y reads x & ~x: FALSE, so only the property's constant remains.
    EXPECT_EQ(out.properties()[0].edge, out.aig().aig_true());
    aiger_record_destroy(b.r);
  }
}

// ---------------------------------------------------------------------------
// Temporal decomposition

TEST(OstrelTdecomp, DepthClamping) {
  struct Case {
    int td, td_min, steps, depth;
  };
  for (const Case &c : std::vector<Case>{{5, 0, 3, 3},
                                         {5, 0, 9, 5},
                                         {5, 0, -1, -1},
                                         {0, 2, -1, 2},
                                         {0, 2, 7, 2},
                                         {5, 4, 1, 4},
                                         {5, 0, 0, -1},
                                         {0, 0, 3, -1}}) {
    Options o;
    o.simpl_td = c.td;
    o.simpl_td_min = c.td_min;
    Model m;
    Simplifier s(o, m);
    EXPECT_EQ(s.clamp_depth(c.steps), c.depth) << c.td << " " << c.td_min << " " << c.steps;
  }
}

TEST(OstrelTdecomp, UnrollPrefixAndImprovement) {
  Builder b;
  unsigned in = b.input(), x = b.var();
  aiger_record_add_latch(b.r, x, b.xor_(x, in), nullptr);
  aiger_record_set_latch_reset(b.r, x, x);
  aiger_record_add_bad(b.r, x, nullptr);
  LOAD(m, b.r);
  Options o;
  o.simpl_td_min = 2;
  o.verbosity = 1;
  Simplifier s(o, m);
  Model &w = s.simplified_model();
  Capture cap;
  ASSERT_TRUE(s.unroll_prefix(w, 2));
  EXPECT_EQ(cap.text(), "tdecomp: unrolling 2 cycles\n");
  EXPECT_EQ(s.decomposition_depth(), 2);
  // The latch's start value and the input at steps 0, 1 and 2.
  EXPECT_EQ(w.inputs().size(), 5u);
  EXPECT_EQ(s.variable_origin.size(), 4u);
  EXPECT_EQ(w.properties()[0].edge, aig_not(w.latches()[0]));  // checked by BMC instead
  aiger_record_destroy(b.r);
  // The retention threshold: 10 latches to 5 is not below 50 %, to 4 is.
  Model p, q5, q4;
  for (int i = 1; i <= 10; i++) p.add_latch(p.aig().make_var(i), p.aig().aig_false(), p.aig().aig_false());
  for (int i = 1; i <= 5; i++) q5.add_latch(q5.aig().make_var(i), q5.aig().aig_false(), q5.aig().aig_false());
  for (int i = 1; i <= 4; i++) q4.add_latch(q4.aig().make_var(i), q4.aig().aig_false(), q4.aig().aig_false());
  o.simpl_td_factor = 50;
  Simplifier f(o, p);
  EXPECT_FALSE(f.is_improvement(p, q5));
  EXPECT_TRUE(f.is_improvement(p, q4));
  EXPECT_FALSE(f.is_improvement(Model(), q4));
}

TEST(OstrelTdecomp, DecompositionRetainedOrReverted) {
  aiger_record *r = padded(3, 6, 5);
  LOAD(m, r);
  Options o;
  o.simpl = 1;
  o.simpl_td = 5;
  o.verbosity = 1;
  {
    Simplifier s(o, m);
    Capture cap;
    s.simplified_model();
    EXPECT_EQ(s.decomposition_depth(), 5);  // the counter is all X from step 5
    Model &d = s.decomposed_model();
    EXPECT_TRUE(s.decomposed);
    EXPECT_NE(cap.text().find("tdecomp: unrolling 5 cycles\n"), std::string::npos);
    EXPECT_NE(cap.text().find("tdecomp: (5, 7) -> (3, 4)\n"), std::string::npos) << cap.text();
    // The two reset latches are constant after the reset.
    EXPECT_LT(d.latches().size(), 5u);
  }
  {  // A factor of 0 keeps no decomposition.
    o.simpl_td_factor = 0;
    Simplifier s(o, m);
    Capture cap;
    size_t before = s.simplified_model().latches().size();
    Model &d = s.decomposed_model();
    EXPECT_FALSE(s.decomposed);
    EXPECT_EQ(s.decomposition_depth(), 0);
    EXPECT_EQ(d.latches().size(), before);
    EXPECT_NE(cap.text().find("tdecomp: no improvement found, reverting original model\n"), std::string::npos);
  }
  aiger_record_destroy(r);
}

// ---------------------------------------------------------------------------
// Proofs through the C interface with simplification: same verdicts, and
// every counterexample replays on the model as read.

const std::vector<std::vector<std::pair<const char *, const char *>>> kSimplifications = {
    {{"-p", "1"}},
    {{"-p", "1"}, {"-t", "5"}},
    {{"-d", "2"}},
    {{"-t", "5"}, {"-d", "3"}},
    {{"-p", "1"}, {"-t", "5"}, {"-F", "50"}},
    {{"-t", "8"}, {"-d", "1"}},
};

void check_simplified(aiger_record *r, int expected, const std::string &what) {
  for (const char *alg : {"ic3", "bmc", "ind"}) {
    std::vector<std::pair<const char *, const char *>> base;
    if (std::string(alg) != "ic3") base.push_back({"-k", "25"});
    Outcome plain = run(r, alg, base);
    const int want = std::string(alg) == "bmc" && expected == 0 ? 2 : expected;
    if (std::string(alg) != "ind") {
      EXPECT_EQ(plain.status, want) << what << " " << alg;
    }
    for (size_t v = 0; v < kSimplifications.size(); v++) {
      auto opts = base;
      for (auto &o : kSimplifications[v]) opts.push_back(o);
      Outcome o = run(r, alg, opts);
      EXPECT_EQ(o.status, plain.status) << what << " " << alg << " simplification " << v;
      EXPECT_TRUE(o.witness_ok) << what << " " << alg << " simplification " << v;
    }
  }
}

TEST(OstrelSimplifiedProofs, VerdictsAndWitnessesOnTheModelAsRead) {
  struct Fam {
    aiger_record *r;
    int expected;
    const char *name;
  };
  std::vector<Fam> fams = {{padded(3, 6, 5), 1, "padded unsafe"},  {padded(3, 4, 6), 0, "padded safe"},
                           {padded(3, 4, 6, true), 1, "early bad"}, {counter(4, 11, 14), 0, "counter safe"},
                           {counter(4, 15, 14), 1, "counter unsafe"}, {shift(5, false), 1, "shift unsafe"},
                           {shift(6, true), 0, "shift safe"},       {mutex(false), 1, "mutex unsafe"}};
  for (Fam &f : fams) {
    check_simplified(f.r, f.expected, f.name);
    int abc = abc_verdict(write_temp(f.r));
    if (abc >= 0) {
      EXPECT_EQ(abc, f.expected) << f.name << " berkeley-abc";
    }
    aiger_record_destroy(f.r);
  }
}

// Constraints bind only the steps of a path: the latch c follows a, which is
// set from step 1 on, and the constraint ~c fails from step 2 on, so the
// violation at step 1 counts. Simplification must keep that (the reset phase
// is exactly what decomposition folds away).
TEST(OstrelSimplifiedProofs, ConstraintsAfterSimplification) {
  Builder b;
  unsigned in = b.input(), a = b.var(), c = b.var(), k = b.var();
  aiger_record_add_latch(b.r, a, 1, nullptr);
  aiger_record_add_latch(b.r, c, a, nullptr);
  aiger_record_add_latch(b.r, k, b.and_(k, in), nullptr);
  aiger_record_add_bad(b.r, b.or_(b.and_(a, in), k), nullptr);
  aiger_record_add_constraint(b.r, c ^ 1, nullptr);
  check_simplified(b.r, 1, "constrained");
  aiger_record_destroy(b.r);
  // Safe: the constraint forbids the input that leads to the bad state.
  Builder s;
  unsigned i2 = s.input(), x = s.var(), r0 = s.var();
  aiger_record_add_latch(s.r, r0, 1, nullptr);
  aiger_record_add_latch(s.r, x, s.or_(x, s.and_(i2, r0)), nullptr);
  aiger_record_add_bad(s.r, x, nullptr);
  aiger_record_add_constraint(s.r, i2 ^ 1, nullptr);
  check_simplified(s.r, 0, "constrained safe");
  aiger_record_destroy(s.r);
}

// A model whose decomposition the prover sees: the violation lies beyond the
// prefix, so the counterexample needs the rebuilt prefix steps to replay.
TEST(OstrelSimplifiedProofs, CounterexampleCompletionMessages) {
  aiger_record *r = padded(3, 6, 5);
  ostrel_handle *h = ostrel_create();
  for (auto [n, v] : {std::pair{"-p", "1"}, {"-t", "5"}, {"-v", "1"}}) ASSERT_EQ(ostrel_set_option(h, n, v), 0);
  ASSERT_EQ(ostrel_load_aiger(h, r), 0);
  Capture cap;
  ASSERT_EQ(ostrel_prove(h, 0), 1);
  int32_t *w = ostrel_get_witness(h);
  ASSERT_NE(w, nullptr);
  std::vector<std::vector<unsigned>> steps;
  witness_check::split_witness(w, false, steps);
  EXPECT_TRUE(witness_check::replay_safety(r, 0, steps));
  EXPECT_GE(steps.size(), 6u);
  EXPECT_NE(cap.text().find("tdecomp: completing cex trace with 5 initial steps\n"), std::string::npos);
  EXPECT_NE(cap.text().find("seqsimpl: completing cex trace with simulation\n"), std::string::npos);
  ostrel_free(w);
  ostrel_destroy(h);
  aiger_record_destroy(r);
}

TEST(OstrelSimplifiedProofs, BenchmarkModels) {
  const std::string dir = bench_dir();
  struct M {
    const char *name;
    int expected;
  };
  for (const M &m : {M{"139442p0neg.aig", 1}, M{"eijkS208.aig", 0}, M{"pdtvisvending05.aig", 0}}) {
    aiger_record *r = aiger_record_create();
    if (aiger_record_open_and_read(r, (dir + "/" + m.name).c_str())) {
      aiger_record_destroy(r);
      GTEST_SKIP() << "benchmark models not present";
    }
    for (auto opts : {std::vector<std::pair<const char *, const char *>>{{"-p", "1"}},
                      {{"-t", "9"}, {"-d", "2"}}}) {
      Outcome o = run(r, "ic3", opts);
      EXPECT_EQ(o.status, m.expected) << m.name;
      EXPECT_TRUE(o.witness_ok) << m.name;
    }
    aiger_record_destroy(r);
  }
}

// ---------------------------------------------------------------------------
// Counterexample completion

TEST(OstrelCompletion, TranslationAndRefusedTraces) {
  aiger_record *r = padded(2, 3, 3);
  LOAD(m, r);
  const int32_t en = aig_var(m.inputs()[0]);
  Options o;
  Simplifier s(o, m);
  Model &out = s.simplified_model();
  ASSERT_TRUE(s.latches_substituted);
  // A trace of the simplified model that never enables the counter cannot
  // reach the bad state: completion refuses it.
  std::vector<Cube> trace(4, Cube{aig_not(out.aig().make_var(en))});
  std::vector<Cube> done;
  int loop = 0;
  EXPECT_THROW(s.complete_counterexample(0, trace, -1, done, loop), Simplifier::error);
  // Enabled in every step, the counter reaches 3 after the reset: the trace
  // is cut after its first violating step and replays.
  trace.assign(8, Cube{out.aig().make_var(en)});
  s.complete_counterexample(0, trace, -1, done, loop);
  EXPECT_EQ(loop, -1);
  EXPECT_EQ(done.size(), 6u);  // reset (2 steps), counting 0 -> 3 (3 steps), then bad
  std::vector<std::vector<unsigned>> steps = test_models::aiger_literal_lists(done);
  EXPECT_TRUE(witness_check::replay_safety(r, 0, steps));
  aiger_record_destroy(r);
  // Without simplification effects the trace is translated (a variable the
  // model lacks is dropped) and checked: the values it leaves open are fixed
  // to 0 and written, every input and latch at every step.
  aiger_record *mx = mutex(false);
  LOAD(mm, mx);
  Simplifier plain(o, mm);
  Model &pm = plain.simplified_model();
  ASSERT_FALSE(plain.latches_substituted);
  std::vector<Cube> t2{{pm.aig().make_var(1), pm.aig().make_var(2), pm.aig().make_var(999)}, {}, {}};
  plain.complete_counterexample(0, t2, -1, done, loop);
  ASSERT_EQ(done.size(), 2u);  // cut after the violation at step 1
  EXPECT_EQ(done[0].size(), 6u);
  EXPECT_EQ(done[1].size(), 6u);
  EXPECT_EQ(loop, -1);
  steps = test_models::aiger_literal_lists(done);
  EXPECT_TRUE(witness_check::replay_safety(mx, 0, steps));
  // Without r1 at step 0, c1 stays 0: no violation, the trace is refused.
  std::vector<Cube> t3{{pm.aig().make_var(1), aig_not(pm.aig().make_var(2))}, {}};
  EXPECT_THROW(plain.complete_counterexample(0, t3, -1, done, loop), Simplifier::error);
  aiger_record_destroy(mx);
}

// ---------------------------------------------------------------------------
// Liveness

// Counter modulo 6 whose justice literal holds at 5 (a lasso exists), and a
// latch set for ever after one step with justice on its complement (holds).
aiger_record *mod6_live() {
  Builder b;
  std::vector<unsigned> q;
  for (int i = 0; i < 3; i++) q.push_back(b.var());
  unsigned at5 = b.eq_const(q, 5);
  unsigned c1 = q[0], inc1 = b.xor_(q[1], c1), c2 = b.and_(q[1], c1), inc2 = b.xor_(q[2], c2);
  aiger_record_add_latch(b.r, q[0], b.and_(q[0] ^ 1, at5 ^ 1), nullptr);
  aiger_record_add_latch(b.r, q[1], b.and_(inc1, at5 ^ 1), nullptr);
  aiger_record_add_latch(b.r, q[2], b.and_(inc2, at5 ^ 1), nullptr);
  aiger_record_add_justice(b.r, 1, &at5, nullptr);
  return b.r;
}

aiger_record *settle_live() {
  Builder b;
  unsigned in = b.input(), y = b.var(), t = b.var();
  aiger_record_add_latch(b.r, y, 1, nullptr);
  aiger_record_add_latch(b.r, t, b.xor_(t, in), nullptr);
  unsigned j = b.and_(y ^ 1, t);
  aiger_record_add_justice(b.r, 1, &j, nullptr);
  return b.r;
}

TEST(OstrelLiveExtract, MonitorsAndMessages) {
  {  // init 0, next 1: cannot fall, and keeping its value it equals its
     // next-state function TRUE: C is the latch itself.
    Builder b;
    unsigned in = b.input(), y = b.var(), t = b.var();
    aiger_record_add_latch(b.r, y, 1, nullptr);
    aiger_record_add_latch(b.r, t, b.xor_(t, in), nullptr);
    aiger_record_add_justice(b.r, 1, &t, nullptr);
    LOAD(m, b.r);
    Options o;
    o.simpl_live_extract = 1;
    o.verbosity = 1;
    const size_t latches = m.latches().size(), inputs = m.inputs().size();
    const AigEdge before = m.properties()[0].edge;
    LiveExtract le(o, m);
    Capture cap;
    EXPECT_EQ(le.find_stabilizing(0), m.latches()[0]);
    EXPECT_NE(cap.text().find("liveextract: searching for stabilizing constraints for property 0\n"),
              std::string::npos);
    EXPECT_NE(cap.text().find("liveextract: iter 0, candidates: 2, monotonic: 0, constant: 0\n"), std::string::npos);
    EXPECT_NE(cap.text().find("liveextract: added 1 stabilizing constraints (0 monotonic, 1 constant)\n"),
              std::string::npos)
        << cap.text();
    le.run(0);
    EXPECT_EQ(m.latches().size(), latches + 2);
    EXPECT_EQ(m.inputs().size(), inputs + 1);
    EXPECT_NE(m.properties()[0].edge, before);
    EXPECT_EQ(m.get_init(m.latches()[latches]), m.aig().aig_false());
    EXPECT_EQ(m.get_init(m.latches()[latches + 1]), m.aig().aig_true());
    aiger_record_destroy(b.r);
  }
  {  // The property fails only while the settling latch y is 0: y is a
     // constant signal (~y); its unit clause leaves no transition, so the
     // toggle t passes every later check too and C is ~y & ~t: no run keeps
     // C for ever, and the property holds.
    aiger_record *r = settle_live();
    LOAD(m, r);
    Options o;
    o.simpl_live_extract = 1;
    LiveExtract le(o, m);
    AigEdge c = le.find_stabilizing(0);
    EXPECT_EQ(c, m.aig().make_and(aig_not(m.latches()[0]), aig_not(m.latches()[1]))) << m.aig().to_string(c);
    aiger_record_destroy(r);
  }
  {  // A toggle is monotonic in neither polarity; without latches nothing is found.
    Builder b;
    unsigned t = b.var();
    aiger_record_add_latch(b.r, t, t ^ 1, nullptr);
    aiger_record_add_justice(b.r, 1, &t, nullptr);
    LOAD(m, b.r);
    Options o;
    o.simpl_live_extract = 1;
    o.simpl_live_extract_max = 1;  // only the toggle, not the justice monitor
    LiveExtract le(o, m);
    EXPECT_EQ(le.find_stabilizing(0), m.aig().aig_true());
    aiger_record_destroy(b.r);
    Builder e;
    unsigned in = e.input();
    aiger_record_add_justice(e.r, 1, &in, nullptr);
    LOAD(n, e.r);
    Options p;
    p.simpl_live_extract = 1;
    p.verbosity = 1;
    const AigEdge prop = n.properties()[0].edge;
    Capture cap;
    LiveExtract(p, n).run(0);
    EXPECT_EQ(n.properties()[0].edge, prop);
    EXPECT_NE(cap.text().find("liveextract: added 0 stabilizing constraints (0 monotonic, 0 constant)\n"),
              std::string::npos);
    aiger_record_destroy(e.r);
  }
}

TEST(OstrelLiveExtract, VerdictsAndLassosUnchanged) {
  struct Fam {
    aiger_record *r;
    int expected;
  };
  std::vector<Fam> fams = {{mod6_live(), 1}, {settle_live(), 0}};
  const std::vector<std::vector<std::pair<const char *, const char *>>> variants = {
      {}, {{"-e", "1"}}, {{"-e", "2"}}, {{"-e", "3"}, {"-E", "2"}}, {{"-p", "1"}, {"-e", "1"}}, {{"-d", "2"}}};
  for (size_t f = 0; f < fams.size(); f++)
    for (size_t v = 0; v < variants.size(); v++)
      for (const char *alg : {"ic3", "bmc"}) {
        auto opts = variants[v];
        if (std::string(alg) == "bmc") opts.push_back({"-k", "20"});
        Outcome o = run(fams[f].r, alg, opts);
        int want = std::string(alg) == "bmc" && fams[f].expected == 0 ? 2 : fams[f].expected;
        EXPECT_EQ(o.status, want) << "family " << f << " variant " << v << " " << alg;
        EXPECT_TRUE(o.witness_ok) << "family " << f << " variant " << v << " " << alg;
      }
  for (Fam &f : fams) aiger_record_destroy(f.r);
}

// ---------------------------------------------------------------------------
// The handle: repeated proofs, errors, options and lemmas

std::vector<std::string> stats_of(ostrel_handle *h) {
  std::vector<std::string> out;
  char **s = ostrel_get_stats(h);
  for (size_t i = 0; s && s[i]; i += 2) {
    // Times and memory vary from run to run.
    std::string n = s[i];
    if (n.find("time") == std::string::npos && n.find("memory") == std::string::npos) out.push_back(n + "=" + s[i + 1]);
    ostrel_free(s[i]);
    ostrel_free(s[i + 1]);
  }
  ostrel_free(s);
  return out;
}

// Every proof starts from the model as loaded: after liveness extraction,
// K-liveness, decomposition and a failed proof, a repeated proof behaves as
// the first one did.
TEST(OstrelHandle, RepeatedProofsSeeTheLoadedModel) {
  aiger_record *live = mod6_live();
  aiger_record *safe = padded(3, 6, 5);
  struct Step {
    aiger_record *r;
    std::vector<std::pair<const char *, const char *>> opts;
  };
  for (const Step &st : {Step{live, {{"-e", "3"}}}, Step{live, {{"-p", "1"}, {"-d", "2"}}}, Step{live, {}},
                         Step{safe, {{"-p", "1"}, {"-t", "5"}}}, Step{safe, {{"-a", "bmc"}, {"-k", "12"}}}}) {
    ostrel_handle *h = ostrel_create();
    for (auto &o : st.opts) ASSERT_EQ(ostrel_set_option(h, o.first, o.second), 0);
    ASSERT_EQ(ostrel_load_aiger(h, st.r), 0);
    int first = ostrel_prove(h, 0);
    ASSERT_EQ(first, 1);
    std::vector<std::string> stats = stats_of(h);
    // A failing proof in between: an algorithm without a prover.
    ASSERT_EQ(ostrel_set_option(h, "-a", "aic3"), 0);
    if (ostrel_prove(h, 0) == -1) {
      EXPECT_NE(std::string(ostrel_last_error(h)), "");
    }
    ASSERT_EQ(ostrel_set_option(h, "-a", st.opts.size() > 1 && std::string(st.opts[0].first) == "-a" ? "bmc" : "ic3"),
              0);
    for (int round = 0; round < 2; round++) {
      EXPECT_EQ(ostrel_prove(h, 0), first);
      EXPECT_EQ(stats_of(h), stats);
      int32_t *w = ostrel_get_witness(h);
      ASSERT_NE(w, nullptr);
      std::vector<std::vector<unsigned>> steps;
      bool lasso = st.r == live;
      int loop = witness_check::split_witness(w, lasso, steps);
      EXPECT_TRUE(lasso ? witness_check::replay_lasso(st.r, 0, loop, steps)
                        : witness_check::replay_safety(st.r, 0, steps));
      ostrel_free(w);
    }
    ostrel_destroy(h);
  }
  aiger_record_destroy(live);
  aiger_record_destroy(safe);
}

TEST(OstrelHandle, OptionValuesAndErrorTexts) {
  ostrel_handle *h = ostrel_create();
  EXPECT_STREQ(ostrel_last_error(h), "");
  struct Bad {
    const char *name, *value, *message;
  };
  for (const Bad &b : {Bad{"-k", "abc", "invalid number `abc' for option -k"},
                       Bad{"-maxdepth", "12x", "invalid number `12x' for option -maxdepth"},
                       Bad{"-p", "yes", "invalid number `yes' for option -p"},
                       Bad{"-v", "-", "invalid number `-' for option -v"},
                       Bad{"-seed", " ", "invalid number ` ' for option -seed"},
                       Bad{"-k", "99999999999", "invalid number `99999999999' for option -k"},
                       Bad{"-verb", "", "missing argument for option-verb"},
                       Bad{"-a", "foo", "unknown algorithm `foo'"},
                       // taken as they were: a negative unrolling grew the
                       // memory of IC3 without bound
                       Bad{"-u", "-3", "value -3 out of range for option -u (at least 0)"},
                       Bad{"-ic3-unroll", "-1", "value -1 out of range for option -ic3-unroll (at least 0)"},
                       Bad{"-O", "3", "value 3 out of range for option -O (0 to 2)"},
                       Bad{"-b", "-1", "value -1 out of range for option -b (at least 0)"},
                       Bad{"-t", "-2", "value -2 out of range for option -t (at least 0)"},
                       Bad{"-simpl-td-min", "-1", "value -1 out of range for option -simpl-td-min (at least 0)"},
                       // a negative bound was an unbounded search, a kind
                       // of l2s outside its three an unknown verdict
                       Bad{"-k", "-3", "value -3 out of range for option -k (at least 0)"},
                       Bad{"-maxdepth", "-1", "value -1 out of range for option -maxdepth (at least 0)"},
                       Bad{"-l2s-kind", "3", "value 3 out of range for option -l2s-kind (0 to 2)"},
                       Bad{"-l2s-kind", "-1", "value -1 out of range for option -l2s-kind (0 to 2)"},
                       Bad{"-ic3-klive-max", "-2", "value -2 out of range for option -ic3-klive-max (at least 0)"},
                       Bad{"-B", "-1", "value -1 out of range for option -B (at least 0)"},
                       Bad{"-A", "-5", "value -5 out of range for option -A (at least 0)"},
                       Bad{"-X", "-1", "value -1 out of range for option -X (at least 0)"},
                       Bad{"-F", "-50", "value -50 out of range for option -F (at least 0)"},
                       Bad{"-paramic3-monotonic-atmost", "-1",
                           "value -1 out of range for option -paramic3-monotonic-atmost (at least 0)"},
                       Bad{"-nope", "1", "unknown option `-nope'"}}) {
    EXPECT_EQ(ostrel_set_option(h, b.name, b.value), -1) << b.name << " " << b.value;
    EXPECT_STREQ(ostrel_last_error(h), b.message);
  }
  EXPECT_STREQ(ostrel_get_option(h, "-k"), "0");  // the refused values changed nothing
  EXPECT_STREQ(ostrel_get_option(h, "-l2s-kind"), "0");
  for (auto [v, n] : {std::pair{"7", "7"}, {" 12 ", "12"}, {"+4", "4"}, {"0", "0"}, {"2147483647", "2147483647"}}) {
    EXPECT_EQ(ostrel_set_option(h, "-k", v), 0) << v;
    EXPECT_STREQ(ostrel_get_option(h, "-k"), n);
  }
  // an option of any value takes a sign and the least integer
  for (auto [v, n] : {std::pair{"-3", "-3"}, {"-2147483648", "-2147483648"}}) {
    EXPECT_EQ(ostrel_set_option(h, "-seed", v), 0) << v;
    EXPECT_STREQ(ostrel_get_option(h, "-seed"), n);
  }
  EXPECT_EQ(ostrel_set_option(h, "-l2s-kind", "2"), 0);
  EXPECT_EQ(ostrel_get_option(h, "-zz"), nullptr);
  EXPECT_STREQ(ostrel_last_error(h), "unknown option `-zz'");
  EXPECT_EQ(ostrel_prove(h, 0), -1);
  EXPECT_STREQ(ostrel_last_error(h), "no model loaded");
  aiger_record *r = mutex(false);
  ASSERT_EQ(ostrel_load_aiger(h, r), 0);
  EXPECT_EQ(ostrel_load_aiger(h, r), -1);
  EXPECT_STREQ(ostrel_last_error(h), "a model is already loaded");
  EXPECT_EQ(ostrel_prove(h, 3), -1);
  EXPECT_STREQ(ostrel_last_error(h), "no property 3 in the model");
  ostrel_destroy(h);
  aiger_record_destroy(r);
}

// Lemmas are clauses of the loaded model: a simplified model may have lost
// their latches, so a proof with both is refused with a message; without
// simplification the lemmas reach the prover and the verdict stands.
TEST(OstrelHandle, InitialLemmasAndSimplification) {
  aiger_record *r = mutex(true);
  ostrel_handle *h = ostrel_create();
  ASSERT_EQ(ostrel_load_aiger(h, r), 0);
  // ~c0 | ~c1 over the latches c0 (variable 5) and c1 (variable 6).
  const int32_t lemma[] = {11, 13, 0, 0};
  ASSERT_EQ(ostrel_set_initial_lemmas(h, lemma), 0);
  EXPECT_EQ(ostrel_prove(h, 0), 0);
  ASSERT_EQ(ostrel_set_option(h, "-p", "1"), 0);
  EXPECT_EQ(ostrel_prove(h, 0), -1);
  EXPECT_STREQ(ostrel_last_error(h), "initial lemmas cannot be used with model simplification");
  const int32_t none[] = {0, 0};
  ASSERT_EQ(ostrel_set_initial_lemmas(h, none), 0);
  EXPECT_EQ(ostrel_prove(h, 0), 0);
  const int32_t empty[] = {0, 3, 0, 0};
  EXPECT_EQ(ostrel_set_initial_lemmas(h, empty), -1);
  EXPECT_STREQ(ostrel_last_error(h), "empty initial lemma");
  ostrel_destroy(h);
  aiger_record_destroy(r);
}

std::string run_tool_output(std::vector<std::string> args, int &status) {
  args.insert(args.begin(), test_util::bin_dir() + "/ostrel");
  std::string out;
  status = run_program(args, out);
  return out;
}

TEST(OstrelHandle, ToolHelpAndRefusedValues) {
  int st = 0;
  std::string help = run_tool_output({"-h"}, st);
  if (st == 127) GTEST_SKIP() << "ostrel executable not found";
  EXPECT_EQ(st, 0);
  EXPECT_NE(help.find("exit status: 0 every property holds, 1 a property is violated,\n  2 some property stays "
                      "undecided, 3 error"),
            std::string::npos);
  aiger_record *r = padded(3, 6, 5);
  std::string path = write_temp(r);
  std::string out = run_tool_output({"-k", "abc", path}, st);
  EXPECT_EQ(st, 3);
  EXPECT_EQ(out, "ostrel: invalid number `abc' for option -k\n");
  out = run_tool_output({"-v", "1", "-p", "1", "-t", "5", path}, st);
  EXPECT_EQ(st, 1);
  EXPECT_NE(out.find("seqsimpl: ("), std::string::npos);
  EXPECT_NE(out.find("tdecomp: unrolling 5 cycles\n"), std::string::npos);
  aiger_record_destroy(r);
}

}  // namespace

namespace {

// Every benchmark model proved after simplification: the verdicts of the
// model as read, and counterexamples that replay on it. Slow, opt-in through
// KORLIX_SLOW=1 (ctest entry labelled "slow").
TEST(OstrelSlow, SimplifiedBenchmarkModelsAgree) {
  if (!std::getenv("KORLIX_SLOW")) GTEST_SKIP() << "set KORLIX_SLOW=1 (ctest -L slow)";
  const std::string dir = bench_dir();
  std::ifstream verdicts(dir + "/VERDICTS.tsv");
  if (!verdicts) GTEST_SKIP() << "benchmark models not present";
  std::string name, verdict;
  while (verdicts >> name >> verdict) {
    if (name == "file") continue;
    aiger_record *r = aiger_record_create();
    ASSERT_EQ(aiger_record_open_and_read(r, (dir + "/" + name).c_str()), nullptr) << name;
    const int expected = verdict == "safe" ? 0 : 1;
    for (auto opts : {std::vector<std::pair<const char *, const char *>>{{"-p", "1"}, {"-t", "5"}},
                      {{"-d", "2"}},
                      {{"-p", "1"}, {"-d", "4"}, {"-F", "99"}}}) {
      Outcome o = run(r, "ic3", opts);
      EXPECT_EQ(o.status, expected) << name;
      EXPECT_TRUE(o.witness_ok) << name;
    }
    aiger_record_destroy(r);
  }
}

}  // namespace
