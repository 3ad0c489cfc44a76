// Conversion to CNF by both methods: the numbering rules, the clause sets
// of small cases, and random circuits written as DIMACS and decided by
// minisat and picosat, compared with brute force; every model is mapped
// back and must satisfy the circuit.
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "rbc_fixture.h"
#include "temp_dir.h"

namespace {

// The result of one conversion as plain values that outlive the C lists. Clauses lack their
// closing 0, and literal is INT_MAX for a constant formula, so constants must be ruled out before
// it is written as a DIMACS literal.
struct Cnf {
  std::vector<std::vector<int>> clauses;  // in push order
  std::vector<int> vars;
  int literal = 0;
  int maxvar = 0;
};

class RbcCnfTest : public RbcTest {
 protected:
  // Converts into fresh lists, puts them back into push order, copies them and releases them. The
  // clause arrays are freed here one by one; the variable list carries plain numbers in its
  // pointer slots, so its entries need no freeing.
  Cnf convert(Rbc* f, int polarity) {
    Slist* cl = Slist_create();
    Slist* vs = Slist_create();
    Cnf c;
    c.maxvar = Rbc_Convert2Cnf(m, f, polarity, cl, vs, &c.literal);
    Slist_reverse(cl);
    Slist_reverse(vs);
    for (SlistIter it = Slist_first_iter(cl); !SlistIter_is_end(it); it = SlistIter_next(it)) {
      int* lits = static_cast<int*>(SlistIter_element(it));
      std::vector<int> v;
      for (int k = 0; lits[k] != 0; ++k) v.push_back(lits[k]);
      c.clauses.push_back(v);
      std::free(lits);
    }
    for (SlistIter it = Slist_first_iter(vs); !SlistIter_is_end(it); it = SlistIter_next(it))
      c.vars.push_back(static_cast<int>(reinterpret_cast<intptr_t>(SlistIter_element(it))));
    Slist_destroy(cl);
    Slist_destroy(vs);
    return c;
  }
};

TEST_F(RbcCnfTest, NumberingAndSmallCasesByBothMethods) {
  use_algorithm("tseitin");
  Rbc* x = X(3);
  Cnf t = convert(x, 1);
  EXPECT_TRUE(t.clauses.empty());
  EXPECT_EQ(t.vars, std::vector<int>{3});
  EXPECT_EQ(t.literal, 3);
  EXPECT_EQ(convert(N(x), 1).literal, -3);

  Rbc* x1 = X(1);
  Rbc* x2 = X(2);
  // Index 3 is already in use, so the AND vertex gets 4. Polarity 0 defines it in both directions:
  // {-4, 1} and {-4, -2} say that 4 implies x1 and !x2, and {-1, 2, 4} says that x1 & !x2 implies
  // 4.
  Cnf a = convert(And(x1, N(x2)), 0);
  EXPECT_EQ(a.literal, 4) << "the first function vertex gets the first number above the variables";
  EXPECT_EQ(a.clauses, (std::vector<std::vector<int>>{{-4, 1}, {-4, -2}, {-1, 2, 4}}));
  EXPECT_EQ(Rbc_CnfVar2RbcIndex(m, 4), -1);
  EXPECT_EQ(Rbc_CnfVar2RbcIndex(m, 2), 2);
  EXPECT_EQ(Rbc_RbcIndex2CnfVar(m, 1), 1);
  EXPECT_EQ(Rbc_RbcIndex2CnfVar(m, 2), 2);

  /* a variable above the highest unchanged index gets a fresh number */
  Cnf b = convert(And(X(7), X(1)), 0);
  // Variable 7 is made after 4 went to a function vertex, so it does not keep its index. The two
  // maps must still be inverse for it, while an index that was never converted, such as 9, maps to
  // 0.
  const int seven = Rbc_RbcIndex2CnfVar(m, 7);
  EXPECT_GT(seven, 4);
  EXPECT_EQ(Rbc_CnfVar2RbcIndex(m, seven), 7);
  EXPECT_EQ(Rbc_RbcIndex2CnfVar(m, 9), 0);

  use_algorithm("sheridan");
  // Here even a single variable gets an auxiliary literal. With polarity 1 one clause is enough,
  // saying that the literal implies the variable.
  Cnf s = convert(X(1), 1);
  EXPECT_EQ(s.vars, std::vector<int>{1});
  ASSERT_EQ(s.clauses.size(), 1u);
  EXPECT_EQ(s.clauses[0], (std::vector<int>{-s.literal, 1}));
  EXPECT_EQ(Rbc_CnfVar2RbcIndex(m, s.literal), -1) << "auxiliary";

  Cnf one = convert(Rbc_One(m), 1);
  EXPECT_TRUE(one.clauses.empty());
  EXPECT_EQ(one.literal, INT_MAX);
  Cnf zero = convert(Rbc_Zero(m), 1);
  EXPECT_EQ(zero.clauses, std::vector<std::vector<int>>{{}});
  EXPECT_EQ(zero.literal, INT_MAX);

  EXPECT_STREQ(Rbc_algorithm_name(1), "tseitin");
  EXPECT_STREQ(Rbc_algorithm_name(7), "invalid");
  EXPECT_EQ(Rbc_algorithm_from_name("sheridan"), 2);
  EXPECT_EQ(Rbc_algorithm_from_name("other"), 0);
  EXPECT_STREQ(Rbc_algorithm_names(), "tseitin, sheridan");
}

TEST_F(RbcCnfTest, VariableZeroAlwaysGetsAFreshNumber) {
  use_algorithm("tseitin");
  // DIMACS ends a clause with 0, so index 0 cannot serve as its own number. The highest index in
  // use is 2, hence the expected number above 2.
  Cnf c = convert(And(X(0), X(2)), 0);
  const int zero = Rbc_RbcIndex2CnfVar(m, 0);
  EXPECT_GT(zero, 2);
  EXPECT_EQ(Rbc_CnfVar2RbcIndex(m, zero), 0);
}

TEST_F(RbcCnfTest, ClauseGraphsMultiplyOutSmallProductsAndExtractCleanly) {
  ClgManager* cm = ClgManager_create();
  auto conj = [&](int a, int b) { return Clg_Conj(cm, Clg_Lit(cm, a), Clg_Lit(cm, b)); };
  Clg* g = Clg_Disj(cm, conj(1, 2), conj(3, 4));
  EXPECT_EQ(Clg_Size(g), 4);
  std::vector<std::vector<int>> got;
  auto sink = [](void* d, int* c, int n) {
    static_cast<std::vector<std::vector<int>>*>(d)->push_back(std::vector<int>(c, c + n));
  };
  Clg_Extract(env, g, CLG_DIMACS, sink, &got);
  std::set<std::set<int>> as_sets;
  for (auto& c : got) as_sets.insert(std::set<int>(c.begin(), c.end()));
  EXPECT_EQ(as_sets, (std::set<std::set<int>>{{1, 3}, {1, 4}, {2, 3}, {2, 4}}));
  got.clear();
  // Multiplying out (1 & 5) | -1 | 5 gives {1, -1, 5} and {5, -1, 5}. The first is true under
  // every assignment and is left out, the second keeps a single 5.
  Clg_Extract(env, Clg_Disj(cm, conj(1, 5), Clg_Disj(cm, Clg_Lit(cm, -1), Clg_Lit(cm, 5))), CLG_DIMACS, sink, &got);
  EXPECT_EQ(got, (std::vector<std::vector<int>>{{5, -1}})) << "tautology dropped, repeated literal written once";
  got.clear();
  // This format codes a literal as twice the variable, plus 1 when negative, so -3 becomes 2 * 3 +
  // 1 = 7.
  Clg_Extract(env, Clg_Lit(cm, -3), CLG_ZCHAFF, sink, &got);
  EXPECT_EQ(got, (std::vector<std::vector<int>>{{7}}));
  EXPECT_EQ(Clg_Conj(cm, nullptr, g), g);
  ClgManager_destroy(cm);
}

TEST_F(RbcCnfTest, SheridanIntroducesAnAuxiliaryLiteralWhenAProductWouldGrow) {
  use_algorithm("sheridan");
  /* !((a|b) & (c|d)) asks for the negative graphs of the two disjunctions,
     2 clauses each: their product (4 clauses) is multiplied out. */
  Rbc* x[6];
  for (int i = 1; i <= 5; ++i) x[i] = X(i);
  // The negation is (!x1 & !x2) | (!x3 & !x4). Each of the 4 clauses takes one literal from either
  // side plus the negated root literal, hence size 3.
  Cnf c22 = convert(N(And(Or(x[1], x[2]), Or(x[3], x[4]))), 1);
  EXPECT_EQ(c22.clauses.size(), 4u);
  for (auto& cl : c22.clauses) EXPECT_EQ(cl.size(), 3u);
  /* with 2 and 3 clauses the larger graph is replaced by an auxiliary
     literal: the root gains its 3 definitions, the product holds 2 */
  Cnf c23 = convert(N(And(Or(x[1], x[2]), Or(x[3], Or(x[4], x[5])))), 1);
  // Multiplying out 2 by 3 would give 6 clauses. Instead the auxiliary literal implies !x3, !x4
  // and !x5 in three clauses of 2 literals, and two clauses of 3 join the negated root, the
  // auxiliary literal and either !x1 or !x2.
  ASSERT_EQ(c23.clauses.size(), 5u);
  int two = 0, three = 0;
  for (auto& cl : c23.clauses) (cl.size() == 2 ? two : three) += 1;
  EXPECT_EQ(two, 3);
  EXPECT_EQ(three, 2);
}

/* ---- random circuits against the SAT solvers and brute force ---- */

int run(const std::vector<std::string>& argv, const std::string& out) {
  const pid_t pid = fork();
  if (pid == 0) {
    FILE* o = std::freopen(out.c_str(), "w", stdout);
    (void)o;
    std::vector<char*> a;
    for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    execvp(a[0], a.data());
    // Reached only when exec fails, for instance because the solver is not installed. _exit skips
    // the exit handlers and stdio buffers inherited from the test process.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/* Answers 10 (with the model) or 20; the solver's output goes to files in
   dir. */
int solve(const std::string& solver, const std::string& dir, const std::string& dimacs, std::vector<int>* model) {
  const std::string out = dir + "/solver.out";
  int rc;
  std::string modelText;
  if (solver == "minisat") {
    const std::string res = dir + "/minisat.res";
    rc = run({"minisat", "-verb=0", dimacs, res}, out);
    std::ifstream in(res);
    std::string first;
    in >> first;
    // Reading the verdict word leaves the end of its line, so the first getline consumes that and
    // the second fetches the model. After an unsatisfiable answer there is no model line and the
    // text stays empty.
    std::getline(in, modelText);
    std::getline(in, modelText);
    std::remove(res.c_str());
  } else {
    rc = run({"picosat", dimacs}, out);
    std::ifstream in(out);
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("v ", 0) == 0) modelText += line.substr(2) + " ";
  }
  std::remove(out.c_str());
  std::istringstream ms(modelText);
  int lit;
  while (ms >> lit)
    if (lit != 0) model->push_back(lit);
  return rc;
}

TEST_F(RbcCnfTest, RandomCircuitsAgreeWithBruteForceThroughMinisatAndPicosat) {
  std::mt19937 rng(11);
  const test_util::TempDir tmp("korlix_rbc_");
  const std::string dimacs = tmp.path() + "/circuit.cnf";
  int checked = 0;
  // The method alternates with period 2 and the polarity with period 3, so six rounds in a row
  // cover every combination of the two.
  for (int round = 0; round < 40; ++round) {
    const char* algorithm = round % 2 ? "sheridan" : "tseitin";
    use_algorithm(algorithm);
    const int nvars = 6;
    std::vector<Rbc*> pool;
    for (int i = 1; i <= nvars; ++i) pool.push_back(X(i));
    for (int i = 0; i < 25; ++i) {
      auto pick = [&] {
        Rbc* e = pool[rng() % pool.size()];
        return rng() % 2 ? N(e) : e;
      };
      switch (rng() % 4) {
        case 0: pool.push_back(And(pick(), pick())); break;
        case 1: pool.push_back(Or(pick(), pick())); break;
        case 2: pool.push_back(Iff(pick(), pick())); break;
        default: pool.push_back(Ite(pick(), pick(), pick())); break;
      }
    }
    Rbc* f = pool.back();
    /* a conjunction of a few circuits keeps some rounds unsatisfiable */
    if (round % 3 == 0) f = And(f, And(pool[pool.size() - 2], pool[pool.size() - 3]));
    if (Rbc_IsConstant(m, f)) continue;
    const int polarity = static_cast<int>(round % 3) - 1;
    Cnf cnf = convert(f, polarity);
    for (int goal = 0; goal < 2; ++goal) {
      /* with polarity 1 only f can be asked, with -1 only !f */
      if ((goal == 0 && polarity < 0) || (goal == 1 && polarity > 0)) continue;
      Rbc* target = goal == 0 ? f : N(f);
      bool brute = false;
      // The circuit uses indices 1 to 6 and bit i is variable i, so 7 bits are needed although bit
      // 0 has no effect: at most 128 assignments, stopping at the first that satisfies the target.
      for (unsigned bits = 0; bits < (1u << (nvars + 1)) && !brute; ++bits) brute = eval_bits(target, bits);
      {
        std::ofstream o(dimacs);
        // The count is one higher than the conversion gave, for the closing unit clause that
        // asserts the formula literal or its negation.
        o << "p cnf " << cnf.maxvar << " " << cnf.clauses.size() + 1 << "\n";
        for (auto& cl : cnf.clauses) {
          for (int l : cl) o << l << " ";
          o << "0\n";
        }
        o << (goal == 0 ? cnf.literal : -cnf.literal) << " 0\n";
      }
      for (const char* solver : {"minisat", "picosat"}) {
        std::vector<int> model;
        const int rc = solve(solver, tmp.path(), dimacs, &model);
        ASSERT_TRUE(rc == 10 || rc == 20) << solver << " answered " << rc;
        ASSERT_EQ(rc == 10, brute) << solver << " on round " << round << " (" << algorithm << ") " << sexpr(target);
        if (rc != 10) continue;
        std::vector<bool> value(static_cast<size_t>(cnf.maxvar) + 1, false);
        for (int l : model)
          if (l > 0 && l <= cnf.maxvar) value[static_cast<size_t>(l)] = true;
        // The target is evaluated on its own variables, each looked up through its CNF number, so
        // a wrong numbering shows up even when the verdict is right. Variables absent from the
        // model count as false.
        const bool holds = eval(target, [&](int i) {
          const int v = Rbc_RbcIndex2CnfVar(m, i);
          EXPECT_EQ(Rbc_CnfVar2RbcIndex(m, v), i);
          return v != 0 && value[static_cast<size_t>(v)];
        });
        EXPECT_TRUE(holds) << solver << " model does not satisfy the circuit, round " << round;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 10);
}

}  // namespace
