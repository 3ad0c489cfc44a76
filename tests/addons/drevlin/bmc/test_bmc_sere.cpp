// The SERE ranges and interval encoding, the bounded SERE problem and its
// engine, and the fair-path engines. Verdicts are judged against explicit
// enumeration of the (tiny) models' paths in the test: a SERE matches a path
// by the direct semantics of regular expressions over its states, and every
// witness the solver gives is read back from its trace and re-checked.
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "addons/drevlin/bmc/drevBmcFairPath.h"
#include "addons/drevlin/bmc/drevBmcLtl.h"
#include "addons/drevlin/bmc/drevBmcSere.h"
#include "core/parser/psl/pslNode.h"
#include "core/prop/Prop.h"
#include "core/utils/ItemList.h"
#include "tests/addons/drevlin/bmc/explicit_model.h"
#include "tests/addons/drevlin/drev_model_fixture.h"

namespace {

using namespace explicit_model;

/* A propositional step: its text and its meaning over the state and, for a
   step reading next(), the following one (none on the last state). */
struct Atom {
  std::string text;
  std::function<bool(const Valuation&, const Valuation*)> holds;
  bool reads_next = false;
};

/* A SERE both as the tool's PSL node and as the test's own matcher. */
struct Sere {
  enum Kind { Step, Concat, Fusion, Star, StarZero, StarCount, Or, And, Not } kind;
  std::shared_ptr<Sere> a, b;
  Atom atom;
};
using SereP = std::shared_ptr<Sere>;

SereP step(const Atom& atom) { return std::make_shared<Sere>(Sere{Sere::Step, nullptr, nullptr, atom}); }
SereP op(Sere::Kind k, SereP a, SereP b = nullptr) { return std::make_shared<Sere>(Sere{k, a, b, {}}); }

/* Whether the SERE matches the states i..j-1 of the path. */
bool matches(const Sere& s, const Path& path, int i, int j) {
  const int n = int(path.size());
  switch (s.kind) {
    case Sere::Step:
      if (j != i + 1) return false;
      if (s.atom.reads_next && i + 1 >= n) return false;
      return s.atom.holds(path[i], i + 1 < n ? &path[i + 1] : nullptr);
    case Sere::Concat:
      for (int m = i; m <= j; ++m)
        if (matches(*s.a, path, i, m) && matches(*s.b, path, m, j)) return true;
      return false;
    case Sere::Fusion:
      for (int m = i; m + 1 <= j; ++m)
        if (matches(*s.a, path, i, m + 1) && matches(*s.b, path, m, j)) return true;
      return false;
    case Sere::Star:
      if (i == j) return true;
      for (int m = i + 1; m <= j; ++m)
        if (matches(*s.a, path, i, m) && matches(s, path, m, j)) return true;
      return false;
    case Sere::StarZero:
      return i == j;
    case Sere::Or:
      return matches(*s.a, path, i, j) || matches(*s.b, path, i, j);
    case Sere::And:
      return matches(*s.a, path, i, j) && matches(*s.b, path, i, j);
    case Sere::Not:
      return !matches(*s.a, path, i, j);
    default:
      ADD_FAILURE() << "no meaning for a counted repetition";
      return false;
  }
}

class DrevSereTest : public DrevModelTest {
 protected:
  node_ptr tt() { return ExprMgr_true(em()); }
  node_ptr ff() { return ExprMgr_false(em()); }
  node_ptr braced(node_ptr x) { return psl_node_make_sere(nm(), x); }
  node_ptr concat(node_ptr a, node_ptr b) { return psl_node_make_sere_concat(nm(), a, b); }
  node_ptr fusion(node_ptr a, node_ptr b) { return psl_node_new_node(nm(), PSL_SERE_FUSION, a, b); }
  node_ptr star(node_ptr x) { return psl_node_make_sere_star(nm(), x); }
  node_ptr star_count(node_ptr x, int n) {
    return NodeMgr_find_node(nm(), PSL_SERE_REPEATED, NodeMgr_find_node(nm(), PSL_REPEAT_STAR, x, nullptr),
                             psl_node_make_number(nm(), n));
  }
  node_ptr alt(node_ptr a, node_ptr b) { return psl_node_make_sere_compound(nm(), a, OR, b); }
  node_ptr both(node_ptr a, node_ptr b) { return psl_node_make_sere_and(nm(), a, b); }
  node_ptr negated(node_ptr a) {
    return NodeMgr_find_node(nm(), PSL_SERE_COMPOUND, NodeMgr_find_node(nm(), NOT, a, nullptr), nullptr);
  }

  /* (min, max) of the range, (-2, -2) for none. */
  std::pair<int, int> range(node_ptr sere) {
    node_ptr r = drev_bmc_gen_seresat_range_compute(env, sere);
    if (r == nullptr) return {-2, -2};
    EXPECT_EQ(node_get_type(r), TWODOTS);
    return {NODE_TO_INT(car(car(r))), NODE_TO_INT(car(cdr(r)))};
  }

  node_ptr to_node(const Sere& s) {
    switch (s.kind) {
      case Sere::Step: return braced(expr(s.atom.text));
      case Sere::Concat: return concat(to_node(*s.a), to_node(*s.b));
      case Sere::Fusion: return fusion(to_node(*s.a), to_node(*s.b));
      case Sere::Star: return star(to_node(*s.a));
      case Sere::StarZero: return star_count(to_node(*s.a), 0);
      case Sere::StarCount: return star_count(to_node(*s.a), 3);
      case Sere::Or: return braced(alt(to_node(*s.a), to_node(*s.b)));
      case Sere::And: return braced(both(to_node(*s.a), to_node(*s.b)));
      default: return negated(to_node(*s.a));
    }
  }

  /* The path of n states that the solver's model gives, from its trace;
     the last input, which no transition reads, is left at 0. */
  Path witness_path(const ExplicitModel& m, int n) {
    const int index = drev_bmc_register_trace(fsm(), enc, 0, "witness", n - 1);
    Trace_ptr t = TraceMgr_get_trace_at_index(traces(), index);
    EXPECT_EQ(steps(t), n);
    Path path(n);
    std::vector<std::string> vars = m.state_vars;
    vars.insert(vars.end(), m.input_vars.begin(), m.input_vars.end());
    for (int s = 0; s < n; ++s)
      for (size_t v = 0; v < vars.size(); ++v) {
        const bool input = v >= m.state_vars.size();
        const std::vector<std::string>& dom = m.domains[v];
        // inputs are stored one step after the state they leave
        const std::string text = input ? (s + 1 < n ? value(t, s + 1, vars[v]) : dom[0]) : value(t, s, vars[v]);
        int d = -1;
        for (int x = 0; x < int(dom.size()); ++x)
          if (dom[x] == text) d = x;
        EXPECT_GE(d, 0) << vars[v] << " = " << text << " at step " << s;
        path[s][vars[v]] = d < 0 ? 0 : d;
      }
    return path;
  }

  bool is_path(const ExplicitModel& m, const Path& p) {
    if (p.empty() || !m.init(p[0])) return false;
    for (size_t s = 1; s < p.size(); ++s)
      if (!m.trans(p[s - 1], p[s])) return false;
    return true;
  }

  /* Random SEREs over the atoms, without counted repetitions. */
  SereP random_sere(std::mt19937& rng, const std::vector<Atom>& atoms, int depth) {
    std::uniform_int_distribution<int> pick(0, depth <= 0 ? 0 : 8);
    const int k = pick(rng);
    auto sub = [&] { return random_sere(rng, atoms, depth - 1); };
    switch (k) {
      case 0: case 1: return step(atoms[std::uniform_int_distribution<int>(0, int(atoms.size()) - 1)(rng)]);
      case 2: { SereP a = sub(); return op(Sere::Concat, a, sub()); }
      case 3: { SereP a = sub(); return op(Sere::Fusion, a, sub()); }
      case 4: return op(Sere::Star, sub());
      case 5: { SereP a = sub(); return op(Sere::Or, a, sub()); }
      case 6: { SereP a = sub(); return op(Sere::And, a, sub()); }
      case 7: return op(Sere::Not, sub());
      default: return op(Sere::StarZero, sub());
    }
  }

  int witnesses = 0, empty = 0;  // answers seen, so a vacuous run shows

  /* For every bound 0..4: the problem is satisfiable exactly when some path
     of that length matches, and a witness is such a path. */
  void expect_problems_agree(const ExplicitModel& m, const Sere& s, const std::string& what) {
    node_ptr sere = to_node(s);
    for (int k = 0; k <= 4; ++k) {
      bool expected = false;
      for (const Path& p : m.paths(k)) expected = expected || matches(s, p, 0, k);
      node_ptr problem = drev_bmc_gen_sere_problem(enc, fsm(), sere, tt(), k);
      ASSERT_NE(problem, nullptr) << what;
      const int answer = solve(problem);
      ++(answer == 1 ? witnesses : empty);
      ASSERT_EQ(answer, expected ? 1 : 0) << what << " at bound " << k << "\n" << print(sere);
      if (answer != 1) continue;
      Path w = witness_path(m, k);
      EXPECT_TRUE(is_path(m, w)) << what << " at bound " << k;
      bool ok = matches(s, w, 0, k);
      // the last input is free: try its other values
      for (const std::string& in : m.input_vars)
        for (int d = 1; !ok && d < 2; ++d) {
          w[k - 1][in] = d;
          ok = matches(s, w, 0, k);
        }
      EXPECT_TRUE(ok) << what << ": the witness of bound " << k << " does not match";
    }
  }
};

TEST_F(DrevSereTest, RangesFollowTheRulesAndTheirQuirks) {
  build(input_model().text);
  node_ptr p = braced(expr("b")), q = braced(expr("e = q"));
  struct Case {
    const char* what;
    node_ptr sere;
    std::pair<int, int> range;
  };
  const Case cases[] = {
      {"propositional", expr("b"), {1, 1}},
      {"braced, nested", braced(braced(p)), {1, 1}},
      {"concatenation", concat(p, concat(q, p)), {3, 3}},
      {"fusion", fusion(concat(p, q), concat(q, p)), {3, 3}},
      {"fusion with an empty-able operand", fusion(star(p), q), {1, -1}},
      {"repetition", star(p), {0, -1}},
      {"count-0 repetition, also a repetition", star_count(p, 0), {0, -1}},
      {"positive count", star_count(p, 3), {0, -1}},
      {"alternation", alt(p, concat(q, p)), {1, 2}},
      {"alternation with a repetition", braced(alt(star(p), q)), {0, -1}},
      {"length-matching conjunction", both(p, concat(q, p)), {2, 1}},
      {"conjunction with an unbounded side", both(concat(p, q), star(q)), {2, 2}},
      {"negation", negated(concat(p, q)), {0, -1}},
      {"concatenation with a repetition", concat(p, star(q)), {1, -1}},
  };
  for (const Case& c : cases) EXPECT_EQ(range(c.sere), c.range) << c.what;
  EXPECT_TRUE(err.take().empty());

  /* a temporal operator is no SERE step */
  node_ptr temporal = braced(NodeMgr_find_node(nm(), G, expr("b"), nullptr));
  EXPECT_EQ(range(temporal).first, -2);
  EXPECT_EQ(range(concat(p, temporal)).first, -2) << "a failing part fails the whole";
  EXPECT_NE(err.take().find("drev_bmc_gen_seresat_range_compute: not handled expression:\n"), std::string::npos);

  /* the memo belongs to the environment and goes with the package */
  drev_bmc_init_memos(env);
  EXPECT_TRUE(VamorEnv_has_value(env, "drev_bmc_sere_range_memo"));
  drev_bmc_quit_memos(env);
  EXPECT_FALSE(VamorEnv_has_value(env, "drev_bmc_sere_range_memo"));
  EXPECT_EQ(range(concat(p, q)), std::make_pair(2, 2)) << "recomputed after the memo went";
}

TEST_F(DrevSereTest, IntervalEncodingEdgeCases) {
  build(input_model().text);
  node_ptr b = expr("b"), p = braced(b);
  EXPECT_EQ(drev_bmc_sere_at(env, p, 3, 0, 1), at("b", 0));
  EXPECT_EQ(drev_bmc_sere_at(env, p, 3, 0, 2), ff()) << "pruned by the range";
  EXPECT_EQ(drev_bmc_sere_at(env, star(p), 3, 2, 2), tt()) << "a repetition matches the empty interval";
  EXPECT_EQ(drev_bmc_sere_at(env, star_count(p, 0), 3, 1, 1), tt());
  EXPECT_EQ(drev_bmc_sere_at(env, star_count(p, 0), 3, 1, 2), ff());
  /* an unbounded alternation is not pruned: a[*] over three states */
  node_ptr alternation = braced(alt(braced(star(p)), braced(expr("e = q"))));
  node_ptr three = drev_bmc_sere_at(env, alternation, 3, 0, 3);
  ASSERT_NE(three, nullptr);
  EXPECT_TRUE(valid(ExprMgr_iff(em(), three, drev_bmc_expr_and_interval(em(), b, 0, 2))));
  /* a step reading next() holds nowhere on the last state of the problem */
  node_ptr nb = braced(expr("next(b)"));
  EXPECT_EQ(drev_bmc_sere_at(env, nb, 1, 0, 1), ff());
  EXPECT_TRUE(valid(ExprMgr_iff(em(), drev_bmc_sere_at(env, nb, 2, 0, 1), at("b", 1))));
  EXPECT_EQ(drev_bmc_sere_at(env, nb, 2, 1, 2), ff());
  /* a counted repetition cannot be encoded, wherever it sits: also where
     the interval pruning or a FALSE first part would never reach it */
  for (node_ptr s : {star_count(p, 3), concat(p, star_count(p, 3)), concat(braced(ff()), star_count(p, 2)),
                     alt(p, star_count(p, 3))})
    EXPECT_EQ(drev_bmc_sere_at(env, s, 4, 0, 4), nullptr) << print(s);
  EXPECT_EQ(drev_bmc_gen_sere_problem(enc, fsm(), concat(p, star_count(p, 3)), tt(), 2), nullptr);
  EXPECT_EQ(drev_bmc_gen_sere_problem(enc, fsm(), p, tt(), 0), ff());
}

TEST_F(DrevSereTest, ProblemsAgreeWithPathEnumerationOnTheCounter) {
  const ExplicitModel m = counter_model();
  build(m.text);
  auto eq = [](int n) {
    return Atom{"x = " + std::to_string(n), [n](const Valuation& v, const Valuation*) { return v.at("x") == n; }};
  };
  const std::vector<Atom> atoms = {
      eq(0), eq(1), eq(2), eq(3),
      {"x < 2", [](const Valuation& v, const Valuation*) { return v.at("x") < 2; }},
      {"next(x) = 2", [](const Valuation&, const Valuation* n) { return n != nullptr && n->at("x") == 2; }, true},
      {"TRUE", [](const Valuation&, const Valuation*) { return true; }},
  };
  /* hand-picked: a run of x < 2 then x = 2 (length 3), fusion of the
     counter's steps, a next() step that needs a successor */
  expect_problems_agree(m, *op(Sere::Concat, op(Sere::Star, step(atoms[4])), step(atoms[2])), "x<2[*] ; x=2");
  expect_problems_agree(m, *op(Sere::Fusion, op(Sere::Concat, step(atoms[0]), step(atoms[1])),
                               op(Sere::Concat, step(atoms[1]), step(atoms[2]))),
                        "{x=0;x=1} : {x=1;x=2}");
  expect_problems_agree(m, *op(Sere::Concat, step(atoms[6]), step(atoms[5])), "TRUE ; next(x)=2");
  expect_problems_agree(m, *op(Sere::Not, op(Sere::Star, step(atoms[4]))), "!{x<2[*]}");
  std::mt19937 rng(20261219);
  for (int n = 0; n < 100; ++n) {
    SereP s = random_sere(rng, atoms, 3);
    expect_problems_agree(m, *s, "random SERE " + std::to_string(n));
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(witnesses, 60);
  EXPECT_GT(empty, 60);
}

TEST_F(DrevSereTest, ProblemsAgreeWithPathEnumerationOnTheInputModel) {
  const ExplicitModel m = input_model();
  build(m.text);
  const std::vector<Atom> atoms = {
      {"b", [](const Valuation& v, const Valuation*) { return v.at("b") == 1; }},
      {"!b", [](const Valuation& v, const Valuation*) { return v.at("b") == 0; }},
      {"i", [](const Valuation& v, const Valuation*) { return v.at("i") == 1; }},
      {"e = s", [](const Valuation& v, const Valuation*) { return v.at("e") == 2; }},
      {"e = q | b", [](const Valuation& v, const Valuation*) { return v.at("e") == 1 || v.at("b") == 1; }},
      // the enumeration's unused bit pattern is no value: never matched
      {"!(e = p | e = q | e = s)", [](const Valuation&, const Valuation*) { return false; }},
      {"next(e) = q", [](const Valuation&, const Valuation* n) { return n != nullptr && n->at("e") == 1; }, true},
  };
  expect_problems_agree(m, *op(Sere::Concat, op(Sere::Star, step(atoms[1])), step(atoms[3])), "!b[*] ; e=s");
  expect_problems_agree(m, *op(Sere::Concat, op(Sere::Star, step(atoms[4])), step(atoms[5])), "... ; no value");
  expect_problems_agree(m, *op(Sere::And, op(Sere::Star, step(atoms[2])), op(Sere::Concat, step(atoms[1]),
                                                                                step(atoms[6]))),
                        "i[*] && {!b ; next(e)=q}");
  std::mt19937 rng(4242);
  for (int n = 0; n < 100; ++n) {
    SereP s = random_sere(rng, atoms, 3);
    expect_problems_agree(m, *s, "random SERE " + std::to_string(n));
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(witnesses, 60);
  EXPECT_GT(empty, 60);
}

TEST_F(DrevSereTest, EngineFindsTheShortestWitnessAndReportsFailedEncodings) {
  build(counter_model().text);
  OptsHandler_set_bool_option_value(opts, "counter_examples", true);
  /* x = 0 ; x = 1 ; x = 2: no witness before bound 3 */
  node_ptr s = concat(braced(expr("x = 0")), concat(braced(expr("x = 1")), braced(expr("x = 2"))));
  Prop* prop = Prop_create_from_expr(env, s, Prop_Psl);
  ASSERT_EQ(drev_bmc_gen_solve_sere(env, enc, prop, 5, true, 0, nullptr, 0), 0) << err.take();
  const std::string text = out.take();
  for (int k = 0; k < 3; ++k)
    EXPECT_NE(text.find("-- no witness found with bound " + std::to_string(k) + "\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("bound 3"), std::string::npos) << text;
  EXPECT_NE(text.find("is true\n"), std::string::npos) << text;
  EXPECT_EQ(Prop_get_status(prop), Prop_True);
  ASSERT_GT(Prop_get_trace(prop), 0);
  Trace_ptr t = TraceMgr_get_trace_at_index(traces(), Prop_get_trace(prop) - 1);
  ASSERT_EQ(steps(t), 3) << "the witness has the states of the match, no more";
  for (int step_index = 0; step_index < 3; ++step_index) EXPECT_EQ(int_value(t, step_index, "x"), step_index);
  /* a decided property is left alone */
  EXPECT_EQ(drev_bmc_gen_solve_sere(env, enc, prop, 5, true, 0, nullptr, 0), 0);
  EXPECT_TRUE(out.take().empty());

  /* a SERE matching the empty path: bound 0 is still FALSE, bound 1 has
     the witness of one state */
  Prop* empty = Prop_create_from_expr(env, star(braced(expr("x < 3"))), Prop_Psl);
  ASSERT_EQ(drev_bmc_gen_solve_sere(env, enc, empty, 3, true, 0, nullptr, 0), 0) << err.take();
  const std::string empty_text = out.take();
  EXPECT_EQ(empty_text.find("-- no witness found with bound 0\n"), 0u) << empty_text;
  EXPECT_EQ(empty_text.find("bound 1"), std::string::npos) << empty_text;
  EXPECT_EQ(Prop_get_status(empty), Prop_True);
  ASSERT_GT(Prop_get_trace(empty), 0);
  EXPECT_EQ(steps(TraceMgr_get_trace_at_index(traces(), Prop_get_trace(empty) - 1)), 1);
  Prop_destroy(empty);

  /* no path matches x = 1 first */
  Prop* never = Prop_create_from_expr(env, concat(braced(expr("x = 1")), star(braced(expr("TRUE")))), Prop_Psl);
  ASSERT_EQ(drev_bmc_check_sere(env, never, 3, 0, false, 0, nullptr), 0) << err.take();
  EXPECT_EQ(Prop_get_status(never), Prop_Unchecked);
  EXPECT_NE(out.take().find("-- no witness found with bound 3\n"), std::string::npos);

  /* the solver's lemmas after each bound, when asked for */
  Prop* lemmas = Prop_create_from_expr(env, concat(braced(expr("x = 1")), braced(expr("x = 2"))), Prop_Psl);
  ASSERT_EQ(drev_bmc_gen_solve_sere(env, enc, lemmas, 1, true, 1, nullptr, 0), 0) << err.take();
  const std::string lemma_text = out.take();
  EXPECT_TRUE(lemma_text.find("(no theory lemma available)\n") != std::string::npos ||
              lemma_text.find("lemmas with timespan = ") != std::string::npos)
      << lemma_text;
  EXPECT_NE(lemma_text.find("-- no witness found with bound 1\n"), std::string::npos) << lemma_text;
  Prop_destroy(lemmas);

  /* a counted repetition: the engine says so and returns 1; the list
     driver stops there */
  Prop* counted = Prop_create_from_expr(env, concat(braced(expr("x = 0")), star_count(braced(expr("x < 3")), 2)),
                                        Prop_Psl);
  Prop* after = Prop_create_from_expr(env, braced(expr("x = 0")), Prop_Psl);
  ItemList* list = ItemList_create();
  ItemList_new_end(list, counted, nullptr);
  ItemList_new_end(list, after, nullptr);
  EXPECT_EQ(drev_bmc_check_sere_list(env, list, 3, 0, false, 0, nullptr), 1);
  EXPECT_EQ(err.take(), "\nThe encoding of the sere failed,\nthe sere contains some not expected operators\n");
  EXPECT_EQ(Prop_get_status(after), Prop_Unchecked);
  /* bound 0 is FALSE whatever the SERE: the failure shows from bound 1 on */
  EXPECT_EQ(out.take(), "-- no witness found with bound 0\n");
  ItemList_free(list);

  /* dump only: one file per bound, no verdict */
  const std::string tmpl = dir + "/sere@k";
  ASSERT_EQ(drev_bmc_check_sere(env, after, 1, 0, true, 2, tmpl.c_str()), 0) << err.take();
  EXPECT_EQ(Prop_get_status(after), Prop_Unchecked);
  EXPECT_EQ(out.take().find("witness"), std::string::npos);
  for (const char* name : {"/sere0_bmc_sere.smtlib", "/sere1_bmc_sere.smtlib"}) {
    struct stat sb;
    EXPECT_EQ(stat((dir + name).c_str(), &sb), 0) << name;
  }
  /* a property as read: its steps as written, under a context */
  auto raw = [&](const char* text) { return Compile_parse_next_expression(env, st(), text); };
  Prop* written = Prop_create_from_expr(
      env,
      psl_node_make_context(nm(), nullptr,
                            concat(braced(raw("x = 0")), concat(star(braced(raw("x < 3"))), braced(raw("x = 3"))))),
      Prop_Psl);
  ASSERT_EQ(drev_bmc_check_sere(env, written, 5, 0, false, 0, nullptr), 0) << err.take();
  EXPECT_EQ(Prop_get_status(written), Prop_True) << out.take() << err.take();
  EXPECT_NE(out.take().find("-- no witness found with bound 3\n"), std::string::npos);
  Prop_destroy(written);
  Prop_destroy(prop);
  Prop_destroy(never);
  Prop_destroy(counted);
  Prop_destroy(after);
}

}  // namespace
