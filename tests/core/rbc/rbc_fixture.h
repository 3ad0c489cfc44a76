// A circuit manager in a fresh environment, with an evaluator of circuits
// under an assignment and helpers that capture printed text.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/node/node_fixture.h"
#include "core/rbc/rbc.h"

// The fixture owns one manager per test. Circuits built through the short helpers belong to that
// manager, so they may not be used after TearDown.
class RbcTest : public NodeEnvTest {
 protected:
  void SetUp() override {
    // env and opts come from the base class, so it is set up first. TearDown goes the other way
    // round and destroys the manager while its environment still exists.
    NodeEnvTest::SetUp();
    static const Opts_EnumRec kAlgorithms[] = {{"sheridan", 2}, {"tseitin", 1}};
    OptsHandler_register_enum_option(opts, "rbc_rbc2cnf_algorithm", "sheridan", kAlgorithms, 2, true);
    m = Rbc_Manager_create(env, 0);
  }
  void TearDown() override {
    Rbc_Manager_destroy(m);
    NodeEnvTest::TearDown();
  }
  // A failed ASSERT leaves only this helper, not the calling test, which goes on with the previous
  // algorithm.
  void use_algorithm(const char* name) {
    ASSERT_TRUE(OptsHandler_set_enum_option_value(opts, "rbc_rbc2cnf_algorithm", name));
  }

  Rbc* X(int i) { return Rbc_Var(m, i); }
  Rbc* N(Rbc* f) { return Rbc_Not(m, f); }
  Rbc* And(Rbc* a, Rbc* b) { return Rbc_And(m, a, b, 0); }
  Rbc* Or(Rbc* a, Rbc* b) { return Rbc_Or(m, a, b, 0); }
  Rbc* Iff(Rbc* a, Rbc* b) { return Rbc_Iff(m, a, b, 0); }
  Rbc* Ite(Rbc* i, Rbc* t, Rbc* e) { return Rbc_Ite(m, i, t, e, 0); }

  /* Value of f when variable i has value bit i of `bits`. */
  bool eval(Rbc* f, const std::function<bool(int)>& value) {
    // The memo is keyed by vertex and holds the value before negation. The edge's mark is applied
    // only on return, so a vertex reached by a plain and a negated edge is computed once and still
    // read correctly both ways.
    std::unordered_map<DagVertex*, bool> memo;
    std::function<bool(Rbc*)> go = [&](Rbc* e) -> bool {
      DagVertex* v = Dag_vertex_of(e);
      bool r;
      auto it = memo.find(v);
      if (it != memo.end()) {
        r = it->second;
      } else {
        switch (v->symbol) {
          case RBCTOP: r = true; break;
          case RBCVAR: r = value(static_cast<int>(v->data)); break;
          case RBCAND: r = go(v->sons[0]) && go(v->sons[1]); break;
          case RBCIFF: r = go(v->sons[0]) == go(v->sons[1]); break;
          // Every other symbol is evaluated as if-then-else, so it must have three sons:
          // condition, then, else.
          default: r = go(v->sons[0]) ? go(v->sons[1]) : go(v->sons[2]); break;
        }
        memo[v] = r;
      }
      return Dag_edge_mark(e) ? !r : r;
    };
    return go(f);
  }
  // With bits = 5, binary 101, variables 0 and 2 are true and 1 is false. Indices must stay below
  // the width of unsigned.
  bool eval_bits(Rbc* f, unsigned bits) {
    return eval(f, [bits](int i) { return ((bits >> i) & 1u) != 0; });
  }

  template <class F>
  std::string printed(F&& print) {
    FILE* f = std::tmpfile();
    print(f);
    std::fflush(f);
    // A stream that was written must be repositioned before it is read.
    std::rewind(f);
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
  }
  std::string sexpr(Rbc* f) {
    return printed([&](FILE* out) { Rbc_PrintSexpr(m, f, out); });
  }

  RbcManager* m = nullptr;
};
