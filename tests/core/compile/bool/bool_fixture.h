// A compiled model with its Boolean and BDD encoders, and two independent
// evaluators used as oracles by the booleanisation and predicate tests:
// one evaluates a flattened scalar expression directly on variable values
// (word arithmetic through the word-number manager), the other evaluates a
// Boolean expression on the values of the Boolean variables and bits.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/compile/symb_table/SymbType.h"
#include "core/enc/enc_fixture.h"
#include "core/node/WordNumber.h"

/* A value of the scalar evaluator. */
struct Val {
  enum Kind { BOOL, INT, WORD, SYM, FAIL } k = FAIL;
  int64_t v = 0;  // Boolean, integer, or the unsigned bits of a word
  int w = 0;      // word width
  bool sg = false;
  node_ptr sym = nullptr;
  bool operator==(const Val& o) const {
    if (k != o.k) return false;
    if (k == SYM) return sym == o.sym;
    if (k == WORD) return v == o.v && w == o.w;
    return v == o.v;
  }
};

class BoolTest : public EncTest {
 protected:
  void SetUp() override {
    EncTest::SetUp();
    words = static_cast<WordNumberMgr_ptr>(VamorEnv_get_value(env, ENV_WORD_NUMBER_MGR));
  }
  node_ptr flat(const std::string& text) { return Compile_FlattenExpr(st(), expr(text), nullptr); }
  node_ptr find(int t, node_ptr l, node_ptr r) { return NodeMgr_find_node(nodes(), t, l, r); }

  // ------------------------------------------------------- scalar oracle
  typedef std::map<node_ptr, Val> Values;
  Val word(WordNumber_ptr n, bool sg) {
    Val r;
    r.k = Val::WORD;
    r.v = static_cast<int64_t>(WordNumber_get_unsigned_value(n));
    r.w = WordNumber_get_width(n);
    r.sg = sg;
    return r;
  }
  WordNumber_ptr wn(const Val& x) {
    return WordNumberMgr_integer_to_word_number(words, static_cast<uint64_t>(x.v), x.w);
  }
  static Val boolean(bool b) { return Val{Val::BOOL, b ? 1 : 0}; }
  static Val integer(int64_t i) { return Val{Val::INT, i}; }
  static int64_t sval(const Val& x) {
    if (x.k != Val::WORD || !x.sg) return x.v;
    return x.v >= (int64_t{1} << (x.w - 1)) ? x.v - (int64_t{1} << x.w) : x.v;
  }
  static int64_t num(const Val& x) { return x.k == Val::WORD ? sval(x) : x.v; }

  Val eval(node_ptr e, const Values& vals);
  Val eval_word_binary(int op, Val a, Val b);

  // ------------------------------------------------------ Boolean oracle
  typedef std::map<node_ptr, bool> Bits;
  /* nullopt when a failure is reached. */
  std::optional<bool> beval(node_ptr e, const Bits& bits);
  /* The value of a leaf-valued tree (an encoding) under the bits. */
  node_ptr leaf_of(node_ptr e, const Bits& bits);

  /* The variables an expression reads (flat names declared as variables). */
  void vars_of(node_ptr e, std::vector<node_ptr>* out);
  /* Every assignment of the bits of `vars` that encodes values of them:
     calls `f` with the values and the bits. */
  void for_all_assignments(const std::vector<node_ptr>& vars,
                           const std::function<void(const Values&, const Bits&)>& f);
  /* Booleanises `text` and checks it against the scalar oracle on every
     assignment; the number of assignments compared. */
  int check_agrees(const std::string& text);

  WordNumberMgr_ptr words = nullptr;
};
