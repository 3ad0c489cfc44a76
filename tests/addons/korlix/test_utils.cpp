// The hybrid add-on's utilities: rational constants, denominator
// normalisation, expression rewriting, fresh names and layers, frame
// conditions, the conjunct iterator, real constants and unique file names.
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <sys/stat.h>

#include "addons/korlix/utils/korlixExprUtils.h"
#include "addons/korlix/utils/korlixFileUtils.h"
#include "addons/korlix/utils/korlixModelUtils.h"
#include "addons/korlix/utils/korlixRationals.h"
#include "core/node/Set.h"
#include "core/utils/Olist.h"
#include "core/utils/Pair.h"
#include "core/wff/ExprMgr.h"
#include "korlix_fixture.h"

namespace {

/* A symbol view for the tests: layers and declared names in sets, the kind
   and bounds of each variable in maps. */
class FakeSymbols : public KorlixSymbols {
 public:
  bool has_layer(const std::string& name) const override { return layers.count(name) != 0; }
  // The subscript inserts an empty set only if the name is new, so creating an existing layer
  // again keeps its symbols. The other two arguments are ignored.
  void create_layer(const std::string& name, int, const char*) override { layers[name]; }
  // Looks only at the declared set: a symbol put into a layer counts as declared here only if the
  // test adds it to both.
  bool is_declared(node_ptr symbol) const override { return declared.count(symbol) != 0; }
  bool layer_declares(const std::string& layer, node_ptr symbol) const override {
    auto it = layers.find(layer);
    return it != layers.end() && it->second.count(symbol) != 0;
  }
  VarKind var_kind(node_ptr var) const override {
    auto it = kinds.find(var);
    // A variable without an entry is OTHER_VAR, the kind for which no frame condition can be
    // built.
    return it == kinds.end() ? OTHER_VAR : it->second;
  }
  // A variable without bounds makes at() throw, so a test must enter the bounds before the code
  // under test asks for them.
  void array_bounds(node_ptr var, int* lower, int* upper) const override {
    *lower = bounds.at(var).first;
    *upper = bounds.at(var).second;
  }
  bool is_state_var(node_ptr name) const override { return state_vars.count(name) != 0; }
  // Having bounds is what makes a name an array here; the kinds map is not consulted.
  bool is_variable_array(node_ptr name) const override { return bounds.count(name) != 0; }
  std::set<node_ptr> state_vars;
  std::map<std::string, std::set<node_ptr>> layers;
  std::set<node_ptr> declared;
  std::map<node_ptr, VarKind> kinds;
  std::map<node_ptr, std::pair<int, int>> bounds;
};

class KorlixUtils : public KorlixTest {
 protected:
  ExprMgr* em() { return static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }
  node_ptr atom(const char* text) { return node_env_find_atom(env, text); }
  // Returns the one node for this type and these children, so structurally equal expressions can
  // be compared by address.
  node_ptr shared(int type, node_ptr l, node_ptr r) { return NodeMgr_find_node(NodeMgr_get(env), type, l, r); }
  node_ptr num(int n) { return ExprMgr_number(em(), n); }
  /* An expression read with the hybrid grammar and made of shared nodes. */
  node_ptr e(const std::string& text) {
    EXPECT_EQ(parse(text, KORLIX_PARSE_EXPRESSION), 0) << text << err.take();
    // The parser leaves its result in a global, which is picked up at once, before another parse
    // can replace it.
    return MasterNormalizer_normalize_node(MasterNormalizer_get(env), korlix_parsed_tree);
  }
  node_ptr name(const char* context, const char* var) {
    return kor_lix_utils_concat_contexts(env, context == nullptr ? nullptr : atom(context), atom(var));
  }
};

TEST_F(KorlixUtils, FractionsAreBuiltAndTakenApart) {
  // The sign is kept outside the literal as a unary minus, and two minus signs cancel. Zero takes
  // the denominator 1 whatever it was given, so it has a single form.
  EXPECT_EQ(T(kor_lix_utils_make_fraction(em(), "-3", "4")), "UMINUS(f'3/4)");
  EXPECT_EQ(T(kor_lix_utils_make_fraction(em(), "-3", "-4")), "f'3/4");
  EXPECT_EQ(T(kor_lix_utils_make_fraction(em(), "0", "17")), "f'0/1");
  // shared: equal fractions are the same node, also when read from a model
  node_ptr frac = kor_lix_utils_make_fraction(em(), "3", "4");
  EXPECT_EQ(frac, kor_lix_utils_make_fraction(em(), "3", "4"));
  EXPECT_EQ(frac, e("F'3/4"));
  char* n = nullptr;
  char* d = nullptr;
  // Without an encoder, constants are still taken apart directly. The outer minus moves into the
  // numerator, giving "-3" over "4".
  kor_lix_utils_get_num_den_from_node(env, nullptr, kor_lix_utils_make_fraction(em(), "-3", "4"), &n, &d);
  EXPECT_STREQ(n, "-3");
  EXPECT_STREQ(d, "4");
  std::free(n);
  std::free(d);
  EXPECT_DOUBLE_EQ(kor_lix_utils_node_to_double(env, nullptr, frac), 0.75);
  EXPECT_DOUBLE_EQ(kor_lix_utils_node_to_double(env, nullptr, e("2.5")), 2.5);
  EXPECT_DOUBLE_EQ(kor_lix_utils_node_to_double(env, nullptr, num(-7)), -7.0);
  // The smallest int is written as a difference because 2147483648 does not fit in an int. It is
  // the edge case where negating the number before printing it would overflow.
  char* text = kor_lix_utils_int_to_string(-2147483647 - 1);
  EXPECT_STREQ(text, "-2147483648");
  std::free(text);
}

/* The value of an arithmetic expression over x (NaN for anything else). */
double value(node_ptr n, double x) {
  switch (node_get_type(n)) {
    case NUMBER: return NODE_TO_INT(car(n));
    case NUMBER_REAL: return std::strtod(node_env_atom_text(n), nullptr);
    case NUMBER_FRAC: {
      // Steps over the two characters f' so that strtod reads the numerator and stops at the
      // slash. For f'3/4 that is 3, then 4 from behind the slash, so 0.75.
      const char* text = node_env_atom_text(n) + 2;  // f'n/d
      return std::strtod(text, nullptr) / std::strtod(std::strchr(text, '/') + 1, nullptr);
    }
    // Any atom stands for the one variable, so expressions over two different names cannot be
    // evaluated.
    case ATOM: return x;
    case UMINUS: return -value(car(n), x);
    case PLUS: return value(car(n), x) + value(cdr(n), x);
    case MINUS: return value(car(n), x) - value(cdr(n), x);
    case TIMES: return value(car(n), x) * value(cdr(n), x);
    case DIVIDE: return value(car(n), x) / value(cdr(n), x);
    // NaN makes every comparison in holds() false except the unequal one.
    default: return std::nan("");
  }
}

/* Whether a comparison holds at x. */
bool holds(node_ptr c, double x) {
  const double l = value(car(c), x), r = value(cdr(c), x);
  switch (node_get_type(c)) {
    case GT: return l > r;
    case GE: return l >= r;
    case LT: return l < r;
    case LE: return l <= r;
    case EQUAL: return l == r;
    // Everything not listed is treated as unequal, so the caller must pass comparisons only.
    default: return l != r;
  }
}

bool has_division(node_ptr n) {
  // A null node maps to type 0 and falls to the default. Only arithmetic operators are entered;
  // other nodes count as free of division.
  switch (n == nullptr ? 0 : node_get_type(n)) {
    case DIVIDE: return true;
    case UMINUS: return has_division(car(n));
    case PLUS: case MINUS: case TIMES: return has_division(car(n)) || has_division(cdr(n));
    default: return false;
  }
}

TEST_F(KorlixUtils, ComparisonsBecomePolynomialsComparedWithZero) {
  // each rewritten comparison holds exactly where the original one does, and
  // compares a polynomial without division with 0
  for (const char* text : {"x / 2 > 1", "x / -2 > 1", "f'3/4 * x <= x / 3 - 1", "-x / 4 + f'1/2 = 1 - x",
                           "x * 3 != x / -5", "-(x / 2) >= f'7/3"}) {
    node_ptr original = e(text);
    // No encoder is passed, so the rewriting has to manage without the solver.
    node_ptr r = korlix_utils_normalize_pred_den(env, nullptr, original, false);
    EXPECT_EQ(node_get_type(r), node_get_type(original)) << text;
    EXPECT_EQ(cdr(r), num(0)) << text;
    EXPECT_FALSE(has_division(car(r))) << text << ": " << T(r);
    // The truth values change within this range: "x / -2 > 1" holds at -3 but not at -2, and the
    // last comparison holds from -5 downwards. A wrong sign or a wrongly scaled constant would
    // therefore differ at some integer.
    for (int x = -12; x <= 12; ++x) EXPECT_EQ(holds(r, x), holds(original, x)) << text << " at " << x;
  }
  node_ptr r = korlix_utils_normalize_pred_den(env, nullptr, e("x / 2 > 1"), false);
  Pair* pair = korlix_utils_normalize_pred_den_rec(env, e("x / 2 + f'1/3"), false);
  // The second part of the pair is the common denominator, left as an unfolded product: 2 from x /
  // 2 and 3 from f'1/3.
  EXPECT_EQ(T(static_cast<node_ptr>(Pair_get_second(pair))), "TIMES(2, 3)");
  Pair_destroy(pair);
  // every comparison of a Boolean structure is rewritten
  node_ptr whole = korlix_utils_normalize_denominator(env, nullptr, e("a & x / 2 > 1"), false);
  // The Boolean part a stays as it is, and the comparison becomes the very node that rewriting it
  // alone gives.
  EXPECT_EQ(whole, ExprMgr_and(em(), atom("a"), r));
  // a variable denominator and a case expression stop with internal errors
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { korlix_utils_normalize_pred_den(env, nullptr, e("x / y > 0"), false); }));
  EXPECT_TRUE(contains(err.take(), "Variable in the denominator!"));
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] {
    korlix_utils_normalize_denominator(env, nullptr, e("case a : 1; esac = 1"), false);
  }));
  EXPECT_TRUE(contains(err.take(), "Unknown node type"));
}

TEST_F(KorlixUtils, RewritingAndTiming) {
  // membership over a set, in the set's order
  Set_t values = Set_add_member(Set_make_singleton(num(1)), num(2));
  EXPECT_EQ(T(kor_lix_utils_make_membership(env, atom("x"), values)), "OR(EQUAL(1, x), EQUAL(2, x))");
  Set_release(values);
  // An empty set has no member to equal, so the disjunction collapses to FALSE.
  EXPECT_EQ(T(kor_lix_utils_make_membership(env, atom("x"), Set_make_empty())), "FALSE");
  // substitution replaces leaves, never inside an ATTIME node
  hash_ptr map = new_assoc();
  insert_assoc(map, atom("x"), atom("y"));
  node_ptr timed_x = ExprMgr_attime(em(), atom("x"), 3, nullptr);
  // The same atom occurs bare and timed: the bare x becomes y, the one at time 3 keeps its name.
  EXPECT_EQ(T(kor_lix_utils_substitute(env, shared(PLUS, atom("x"), timed_x), map)), "PLUS(y, ATTIME(x, 3))");
  // A null map means no substitution, and the node comes back unchanged.
  EXPECT_EQ(kor_lix_utils_substitute(env, timed_x, nullptr), timed_x);
  free_assoc(map);
  // re-timing with 4 -> 1 (times shifted by one) turns time 3 into time 0
  hash_ptr times = new_assoc();
  // Keys and values are times plus one, so that time 0 is not stored as a null pointer, which
  // would look like a missing entry. Time 5 has no entry and stays.
  insert_assoc(times, reinterpret_cast<void*>(4), reinterpret_cast<void*>(1));
  EXPECT_EQ(T(kor_lix_utils_retime(env, shared(AND, timed_x, ExprMgr_attime(em(), atom("x"), 5, nullptr)), times)),
            "AND(ATTIME(x, 0), ATTIME(x, 5))");
  free_assoc(times);
  // the variables of process p become timed; those of q stay
  node_ptr px = name("p", "x");
  node_ptr qy = name("q", "y");
  node_ptr sum = shared(PLUS, shared(NEXT, px, nullptr), qy);
  // With current time 4, the next value of p's variable is its value at time 5. The variable of q
  // is left bare, and in the next check even its NEXT remains.
  EXPECT_EQ(T(kor_lix_utils_next_to_attime(env, sum, atom("p"), 4)),
            "PLUS(ATTIME(" + T(px) + ", 5), " + T(qy) + ")");
  EXPECT_EQ(T(kor_lix_utils_next_to_attime(env, shared(NEXT, qy, nullptr), atom("p"), 4)), "NEXT(" + T(qy) + ")");
  // implications distribute over the conjuncts of their conclusion
  node_ptr ab = ExprMgr_and(em(), atom("a"), atom("b"));
  // The nested premises a and b are first joined to a & b, which then implies c and d separately.
  // An expression that is no implication comes back as the same node.
  EXPECT_EQ(kor_lix_utils_distribute_implication(env, e("a -> b -> c & d")),
            ExprMgr_and(em(), ExprMgr_implies(em(), ab, atom("c")), ExprMgr_implies(em(), ab, atom("d"))));
  EXPECT_EQ(kor_lix_utils_distribute_implication(env, e("a | b")), e("a | b"));
  EXPECT_EQ(T(kor_lix_utils_get_time_name(env, atom("p"))), T(name("p", "time")));
  EXPECT_EQ(T(kor_lix_utils_get_delta_name(env, nullptr)), "DOT(nil, delta)");
}

TEST_F(KorlixUtils, FreshNamesAndLayers) {
  FakeSymbols st;
  st.layers["M_0"];
  st.layers["M_1"];
  // The suffix moves past names already taken: M_0 and M_1 exist, so the new layer is M_2.
  EXPECT_EQ(kor_lix_utils_create_fresh_layer(st, "M", 2), "M_2");
  EXPECT_TRUE(st.has_layer("M_2"));
  EXPECT_EQ(kor_lix_utils_get_or_create_layer(st, "L", 1, nullptr), "L");
  EXPECT_TRUE(st.has_layer("L"));
  st.declared.insert(name("c", "x"));
  st.layers["listed"].insert(name("c", "x1"));
  const std::vector<std::string> listed = {"listed"};
  // x is declared and x1 is known only to the listed layer, so the first free name is x2. Without
  // the list of layers, the next call does not see x1 as taken and returns it.
  EXPECT_EQ(kor_lix_utils_fresh_name(env, st, &listed, atom("c"), "x"), name("c", "x2"));
  EXPECT_EQ(kor_lix_utils_fresh_symbol(env, st, atom("c"), "x"), name("c", "x1"));
}

TEST_F(KorlixUtils, FrameConditions) {
  FakeSymbols st;
  node_ptr b = atom("b");
  node_ptr v = atom("v");
  node_ptr arr = atom("arr");
  st.kinds = {{b, KorlixSymbols::BOOLEAN_VAR}, {v, KorlixSymbols::VALUE_VAR}, {arr, KorlixSymbols::ARRAY_VAR}};
  // Each element needs a kind of its own, because the condition for the array is put together from
  // those of its elements.
  for (int i = 0; i <= 2; ++i) st.kinds[shared(ARRAY, arr, num(i))] = KorlixSymbols::VALUE_VAR;
  // Both bounds are included, so the array has three elements.
  st.bounds[arr] = {0, 2};
  EXPECT_EQ(T(kor_lix_utils_create_fc(env, st, b, b)), "IFF(b, NEXT(b))");
  EXPECT_EQ(T(kor_lix_utils_create_fc(env, st, v, v)), "EQUAL(v, NEXT(v))");
  // an array: one equality per element
  KorlixConjIter* it = KorlixConjIter_create(kor_lix_utils_create_fc(env, st, arr, arr));
  std::string elements;
  for (; !KorlixConjIter_is_end(it); KorlixConjIter_next(it)) elements += T(KorlixConjIter_get(it)) + " ";
  KorlixConjIter_destroy(it);
  EXPECT_EQ(elements,
            "EQUAL(ARRAY(arr, 0), NEXT(ARRAY(arr, 0))) EQUAL(ARRAY(arr, 1), NEXT(ARRAY(arr, 1))) "
            "EQUAL(ARRAY(arr, 2), NEXT(ARRAY(arr, 2))) ");
  // The name has no kind in the symbol view, which must end in an error and not in a missing
  // condition.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { kor_lix_utils_create_fc(env, st, atom("unknown"), atom("unknown")); }));
  EXPECT_TRUE(contains(err.take(), "kor_lix_utils_create_fc: unmanged var type"));
  Set_t vars = Set_add_member(Set_make_singleton(b), v);
  // With explicit times the two sides are the values at 1 and at 2, and no NEXT appears.
  EXPECT_EQ(T(kor_lix_utils_timed_frame_condition(env, st, vars, 1, 2)),
            "AND(IFF(ATTIME(b, 1), ATTIME(b, 2)), EQUAL(ATTIME(v, 1), ATTIME(v, 2)))");
  // The guard is put once in front of the whole conjunction, so the variables are held only where
  // g is true.
  EXPECT_EQ(T(kor_lix_utils_frame_condition_of_set(env, st, nullptr, vars, false, atom("g"))),
            "IMPLIES(g, AND(IFF(b, NEXT(b)), EQUAL(v, NEXT(v))))");
  Set_release(vars);
  // in a context the type is that of the variable in the context, the
  // condition over the bare name
  st.kinds[name("p", "w")] = KorlixSymbols::BOOLEAN_VAR;
  // Only p.w has a kind. Looking up the bare w would find none and raise an error, so the result
  // shows that the context is used for the lookup.
  EXPECT_EQ(T(kor_lix_utils_create_fc_in_context(env, atom("w"), atom("p"), true, st)), "IFF(w, NEXT(w))");
}

TEST_F(KorlixUtils, ArraysOfVariables) {
  FakeSymbols st;
  node_ptr m = atom("m");
  st.bounds[m] = {2, 4};
  st.bounds[shared(ARRAY, m, num(3))] = {0, 1};  // m[3] is an array again
  st.state_vars.insert(shared(ARRAY, m, num(2)));
  // m itself is not in the set of state variables; only its first element m[2] is, and that is
  // enough for the array to count as one.
  EXPECT_TRUE(kor_lix_utils_is_state_var_or_array(env, st, m));
  EXPECT_FALSE(kor_lix_utils_is_state_var_or_array(env, st, atom("other")));
  Olist* elements = Olist_create();
  // Nested arrays are expanded in place, depth first: m[3] is replaced by its elements 0 and 1,
  // while m[2] and m[4] are listed themselves.
  kor_lix_utils_expand_array_symbol(env, st, m, elements);
  std::string listed;
  for (OlistIter it = Olist_first_iter(elements); !OlistIter_is_end(it); it = OlistIter_next(it))
    listed += T(static_cast<node_ptr>(OlistIter_element(it))) + " ";
  Olist_destroy(elements);
  EXPECT_EQ(listed, "ARRAY(m, 2) ARRAY(ARRAY(m, 3), 0) ARRAY(ARRAY(m, 3), 1) ARRAY(m, 4) ");
}

TEST_F(KorlixUtils, ConjunctIteratorAndRealConstants) {
  auto conjuncts = [&](node_ptr x) {
    std::string s;
    KorlixConjIter* it = KorlixConjIter_create(x);
    for (; !KorlixConjIter_is_end(it); KorlixConjIter_next(it)) s += T(KorlixConjIter_get(it)) + " ";
    KorlixConjIter_destroy(it);
    return s;
  };
  EXPECT_EQ(conjuncts(e("a & (b & c)")), "a b c ");
  // The top node is a disjunction, so it counts as one conjunct, and the conjunctions below it are
  // not entered.
  EXPECT_EQ(conjuncts(e("(a & b) & (c & d) | e")), "OR(AND(AND(a, b), AND(c, d)), e) ");
  EXPECT_EQ(conjuncts(e("(a & b) & (c & d)")), "a b c d ");
  EXPECT_EQ(conjuncts(atom("a")), "a ");
  // A null expression has no conjuncts, and the iterator is at its end from the start.
  EXPECT_EQ(conjuncts(nullptr), "");
  // A value this close to zero becomes the shared zero constant, so it can be recognised by
  // address.
  EXPECT_EQ(T(kor_lix_utils_real_to_expr(env, 1e-16)), "f'0/1");
  EXPECT_EQ(kor_lix_utils_real_to_expr(env, 1e-16), kor_lix_utils_real_zero(env));
  EXPECT_EQ(T(kor_lix_utils_real_to_expr(env, -2.5)), "UMINUS(2.5)");
  EXPECT_EQ(T(kor_lix_utils_make_der(env, atom("x"))), "DER(x)");
  double t = 0;
  // The same variable first holds the start time and then the elapsed time. The difference may be
  // too small to measure, so zero is accepted.
  kor_lix_utils_time_start(&t);
  kor_lix_utils_time_elapsed(&t);
  EXPECT_GE(t, 0.0);
}

TEST_F(KorlixUtils, UniqueFileNamesNeverTakeAnExistingFile) {
  const std::string prefix = dir + "/q";
  // an unreadable existing file is not a free name
  write_file("q0.smt2", "keep me");
  // With no permissions left, an ordinary user cannot open the file. A test for existence by
  // opening it for reading would take the name as free and the content could be lost.
  chmod((dir + "/q0.smt2").c_str(), 0);
  char* first = kor_lix_utils_unique_file_name(prefix.c_str(), "smt2");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::string(first), prefix + "1.smt2");
  // The first call has already claimed q1 although the test wrote nothing to it, so the same
  // arguments now give q2.
  char* second = kor_lix_utils_unique_file_name(prefix.c_str(), "smt2");
  EXPECT_EQ(std::string(second), prefix + "2.smt2");
  std::free(first);
  std::free(second);
  // Access is restored so that the content can be read back and compared.
  chmod((dir + "/q0.smt2").c_str(), 0600);
  std::ifstream kept(dir + "/q0.smt2");
  std::string text;
  std::getline(kept, text);
  EXPECT_EQ(text, "keep me");
  // In a missing directory no number can ever succeed, so the search must give up with null.
  EXPECT_EQ(kor_lix_utils_unique_file_name((dir + "/no/such/q").c_str(), "smt2"), nullptr);
}

TEST_F(KorlixUtils, PairListsAreFreed) {
  Olist* outer = Olist_create();
  for (int i = 0; i < 3; ++i) {
    Olist* inner = Olist_create();
    Olist_append(inner, Pair_create(atom("a"), atom("b")));
    Olist_append(outer, inner);
  }
  kor_lix_utils_free_pair_lists(outer);  // the leak checkers of the sanitiser builds judge this
  // The utility frees the inner lists and their pairs but leaves the outer list to its owner.
  Olist_destroy(outer);
  hash_ptr marks = new_assoc();
  kor_lix_utils_mark_list_in_hash(env, marks, NodeMgr_cons(NodeMgr_get(env), e("a & b"), nullptr));
  // The expression is parsed a second time, yet it finds the entry because equal expressions are
  // one shared node. The mark is 1, since a null value would look like an absent key.
  EXPECT_EQ(find_assoc(marks, e("a & b")), reinterpret_cast<void*>(1));
  free_assoc(marks);
}

}  // namespace
