// SymbTable_copy and SymbTable_anonymize on a compiled model: the copy
// answers every query like the source, is independent of it, leaves out
// the blacklisted names, and the anonymised copy is the same table under
// the anonymiser's names.
#include <algorithm>
#include <map>
#include <set>

#include "core/compile/flattening/flatten_fixture.h"
#include "core/compile/compileWrite.h"
#include "core/compile/symb_table/NodeAnonymizerST.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/node/anonymizers/anonymizers.h"

namespace {

// Compiles a model with many kinds of symbol, copies or anonymises its table, and compares the two
// tables by asking them the same questions. Answers are rendered as text, because types are
// separate objects in each table and their pointers differ even when they mean the same. Symbols
// themselves are shared nodes, so a name taken from the source can be put directly to a plain
// copy, whereas an anonymised copy needs it mapped through the anonymiser first. The last test is
// separate and checks string escaping in the written term graph.
const char* const kModel =
    "MODULE cell(left, init_v)\n"
    "VAR v : boolean;\n"
    "ASSIGN init(v) := init_v; next(v) := left.v;\n"
    "DEFINE out := v & left.v;\n"
    "MODULE main\n"
    "CONSTANTS ready, gone;\n"
    "VAR s : {ready, done, idle}; n : 0..3; w : signed word[4];\n"
    "  c0 : cell(c1, TRUE); c1 : cell(c0, FALSE); arr : array 0..2 of boolean;\n"
    "IVAR go : boolean;\n"
    "FROZENVAR lim : 1..3;\n"
    "FUN f : integer * boolean -> boolean;\n"
    "MDEFINE table := [[n, 2], [3, lim]];\n"
    "DEFINE d := n + 1; e := d * 2; g := f(n, go);\n"
    "ASSIGN init(s) := ready; next(n) := (n + 1) mod 4;\n";

// Helpers that reduce a table to comparable values: answers describes one symbol, all_symbols and
// layer_names keep the table's own order, and counts joins its size figures. Comparing strings
// also makes a failed check show which property differs.
class SymbTableCopyTest : public FlattenTest {
 protected:
  std::string text(node_ptr n) {
    if (n == nullptr) return "<null>";
    // The printer returns a heap buffer that the caller owns, so it is copied into a string and
    // freed.
    char* s = MasterPrinter_sprint_node(MasterPrinter_get_wff(env), n);
    std::string r = s;
    free(s);
    return r;
  }
  std::string type_text(SymbType_ptr t) {
    if (t == nullptr) return "<null>";
    char* s = SymbType_sprint(t, MasterPrinter_get_wff(env));
    std::string r = s;
    free(s);
    return r;
  }

  /* Everything the table says about one name, as text.  `rename` maps the
     names of the table to those of the other (identity for plain copies). */
  std::string answers(SymbTable_ptr t, node_ptr n) {
    // The yes/no queries come first because they are asked of undeclared names too; the getters
    // further down run only after the matching query has said yes.
    std::string a;
    auto b = [&](const char* what, bool v) { a += std::string(what) + "=" + (v ? "1 " : "0 "); };
    b("declared", SymbTable_is_symbol_declared(t, n));
    b("constant", SymbTable_is_symbol_constant(t, n));
    b("var", SymbTable_is_symbol_var(t, n));
    b("state", SymbTable_is_symbol_state_var(t, n));
    b("input", SymbTable_is_symbol_input_var(t, n));
    b("frozen", SymbTable_is_symbol_frozen_var(t, n));
    b("define", SymbTable_is_symbol_define(t, n));
    b("arraydef", SymbTable_is_symbol_array_define(t, n));
    b("param", SymbTable_is_symbol_parameter(t, n));
    b("function", SymbTable_is_symbol_function(t, n));
    b("vararray", SymbTable_is_symbol_variable_array(t, n));
    // An undeclared name ends here, so its text consists of the flags alone, and no kind, type or
    // layer is requested for it.
    if (!SymbTable_is_symbol_declared(t, n)) return a;
    a += "kind=" + std::to_string(SymbTable_get_symbol_kind(t, n)) + " ";
    a += std::string("category=") + SymbTable_sprint_category(t, n) + " ";
    if (SymbTable_is_symbol_var(t, n)) {
      a += "type=" + type_text(SymbTable_get_var_type(t, n)) + " ";
      b("bool", SymbTable_is_symbol_bool_var(t, n));
      b("finite", SymbTable_is_var_finite(t, n));
    }
    if (SymbTable_is_symbol_variable_array(t, n))
      a += "arraytype=" + type_text(SymbTable_get_variable_array_type(t, n)) + " ";
    if (SymbTable_is_symbol_define(t, n)) {
      // The body is compared together with its context and its flattened form, so a copy that kept
      // the expression but lost the instance it belongs to would differ.
      a += "body=" + text(SymbTable_get_define_body(t, n)) + " ctx=" + text(SymbTable_get_define_context(t, n));
      a += " flat=" + text(SymbTable_get_define_flatten_body(t, n)) + " ";
    }
    if (SymbTable_is_symbol_array_define(t, n))
      a += "arrayflat=" + text(SymbTable_get_array_define_flatten_body(t, n)) + " ";
    if (SymbTable_is_symbol_parameter(t, n))
      a += "actual=" + text(SymbTable_get_actual_parameter(t, n)) +
           " actualctx=" + text(SymbTable_get_actual_parameter_context(t, n)) +
           " flatactual=" + text(SymbTable_get_flatten_actual_parameter(t, n)) + " ";
    if (SymbTable_is_symbol_function(t, n)) {
      NFunction_ptr ft = SymbTable_get_function_type(t, n);
      a += "fctx=" + text(SymbTable_get_function_context(t, n)) + " ret=" + type_text(NFunction_get_return_type(ft));
      a += " nargs=" + std::to_string(NodeList_get_length(NFunction_get_args(ft))) + " ";
    }
    SymbLayer_ptr l = SymbTable_symbol_get_layer(t, n);
    // A symbol may come back without a layer; it is written as a marker, since building a string
    // from a null pointer is undefined.
    a += std::string("layer=") + (l != nullptr ? SymbLayer_get_name(l) : "<none>");
    return a;
  }

  std::vector<node_ptr> all_symbols(SymbTable_ptr t) {
    std::vector<node_ptr> res;
    SymbTableIter it;
    // Symbols are collected in iteration order, so comparing two of these vectors checks the order
    // as well as the membership.
    SYMB_TABLE_FOREACH(t, it, KIND_MASK_ALL) res.push_back(SymbTable_iter_get_symbol(t, &it));
    return res;
  }

  std::vector<std::string> layer_names(SymbTable_ptr t) {
    std::vector<std::string> res;
    NodeList_ptr ls = SymbTable_get_layers(t);
    for (ListIter_ptr i = NodeList_first_iter(ls); !NodeListIter_is_end(i); i = NodeListIter_next(i))
      res.push_back(SymbLayer_get_name(reinterpret_cast<SymbLayer_ptr>(NodeList_elem_at(ls, i))));
    return res;
  }

  // The ten figures are, in order, symbols, constants, state, input and frozen variables, defines,
  // array defines, parameters, functions and variable arrays. The position of a differing number
  // tells which kind was lost or added.
  std::string counts(SymbTable_ptr t) {
    return std::to_string(SymbTable_get_symbols_num(t)) + "/" + std::to_string(SymbTable_get_constants_num(t)) +
           "/" + std::to_string(SymbTable_get_state_vars_num(t)) + "/" +
           std::to_string(SymbTable_get_input_vars_num(t)) + "/" + std::to_string(SymbTable_get_frozen_vars_num(t)) +
           "/" + std::to_string(SymbTable_get_defines_num(t)) + "/" +
           std::to_string(SymbTable_get_array_defines_num(t)) + "/" +
           std::to_string(SymbTable_get_parameters_num(t)) + "/" + std::to_string(SymbTable_get_functions_num(t)) +
           "/" + std::to_string(SymbTable_get_variable_arrays_num(t));
  }
};

TEST_F(SymbTableCopyTest, CopyAnswersEveryQueryLikeTheSource) {
  ASSERT_TRUE(compile(kModel)) << err.take();
  SymbTable_ptr src = st();
  SymbTable_ptr copy = nullptr;
  ASSERT_TRUE(ErrorMgr_protect(errmgr(), [&] { copy = SymbTable_copy(src, nullptr); })) << err.take();
  const auto symbols = all_symbols(src);
  // Guards the loops below, which would pass without checking anything if the source listed no
  // symbols.
  ASSERT_GT(symbols.size(), 20u);
  EXPECT_EQ(symbols, all_symbols(copy)) << "the same symbols in the same order";
  for (node_ptr n : symbols) EXPECT_EQ(answers(src, n), answers(copy, n)) << text(n);
  // names that are not symbols: undeclared in both
  node_ptr c0 = NodeMgr_find_node(nodes(), DOT, nullptr, node_env_find_atom(env, "c0"));
  // The unknown name is tried both at the top level and inside the instance c0, as the context is
  // part of the symbol.
  for (node_ptr ctx : {static_cast<node_ptr>(nullptr), c0}) {
    node_ptr n = NodeMgr_find_node(nodes(), DOT, ctx, node_env_find_atom(env, "nosuch"));
    EXPECT_EQ(answers(src, n), answers(copy, n));
  }
  EXPECT_EQ(counts(src), counts(copy));
  EXPECT_EQ(layer_names(src), layer_names(copy));
  EXPECT_STREQ(SymbTable_get_default_layers_class_name(copy), SymbTable_get_default_layers_class_name(src));
  for (const std::string& l : layer_names(src)) {
    const char* a = SymbTable_get_class_of_layer(src, l.c_str());
    const char* b = SymbTable_get_class_of_layer(copy, l.c_str());
    // A layer may have no class. Both tables must then agree on that, and the names are compared
    // only when both exist.
    EXPECT_EQ(a == nullptr, b == nullptr) << l;
    if (a != nullptr && b != nullptr) {
      EXPECT_STREQ(a, b);
    }
  }
  // the array define is declared flat: no context, elements already flat
  node_ptr table = Compile_FlattenExpr(src, node_env_find_atom(env, "table"), nullptr);
  EXPECT_EQ(SymbTable_get_array_define_context(copy, table), nullptr);
  EXPECT_EQ(text(SymbTable_get_array_define_body(copy, table)), "[[n, 2], [3, lim]]");
  // types are the copy's own
  node_ptr s = Compile_FlattenExpr(src, node_env_find_atom(env, "s"), nullptr);
  // Their printed forms were found equal above, so the differing pointers show a separate type
  // object and not a different type.
  EXPECT_NE(SymbTable_get_var_type(src, s), SymbTable_get_var_type(copy, s));

  // independent: removing the copy's layer leaves the source whole
  const std::string before = answers(src, s);
  // The layer is fetched from the copy, not from the source, where a layer of the same name must
  // survive the removal.
  SymbTable_remove_layer(copy, SymbTable_get_layer(copy, "model"));
  EXPECT_FALSE(SymbTable_is_symbol_declared(copy, s));
  EXPECT_EQ(answers(src, s), before);
  EXPECT_EQ(all_symbols(src), symbols);
  // The source is queried once more after the copy is gone, which would expose symbols lost along
  // with the copy.
  SymbTable_destroy(copy);
  for (node_ptr n : symbols) EXPECT_TRUE(SymbTable_is_symbol_declared(src, n)) << text(n);
}

TEST_F(SymbTableCopyTest, BlacklistAndLayerPolicies) {
  ASSERT_TRUE(compile(kModel)) << err.take();
  SymbTable_ptr src = st();
  // policy 0 is placed as 3 and reported as 3; two layers of policy 2, A
  // before B in the source, come out B before A
  SymbLayer_ptr a = SymbTable_create_layer(src, "A", INSERT_HIGH);
  // B is created after A with the same policy and lands in front of it. Copying the layers in
  // their listed order, B then A, puts A in front in the same way, hence the reversal checked
  // below.
  SymbLayer_ptr b = SymbTable_create_layer(src, "B", INSERT_HIGH);
  SymbLayer_ptr z = SymbTable_create_layer(src, "Z", INSERT_DEFAULT);
  (void)a;
  (void)b;
  // an enumeration whose values another layer declared
  node_ptr q = node_env_find_atom(env, "q");
  node_ptr red = node_env_find_atom(env, "red");
  // red has to be declared in Z before q is declared in B, so that in the source it is a constant
  // of Z that B merely uses.
  SymbLayer_declare_constant(z, red);
  SymbLayer_declare_state_var(SymbTable_get_layer(src, "B"), q,
                              SymbType_create(env, SYMB_TYPE_ENUM, NodeMgr_cons(nodes(), red, nullptr)));
  node_ptr s = Compile_FlattenExpr(src, node_env_find_atom(env, "s"), nullptr);
  node_ptr ready = node_env_find_atom(env, "ready"), done = node_env_find_atom(env, "done");
  // The blacklist holds the flattened symbol, the form under which the table knows s, and is
  // released as soon as the copy has been made.
  Set_t black = Set_make_singleton(s);
  SymbTable_ptr copy = SymbTable_copy(src, black);
  Set_release(black);
  EXPECT_FALSE(SymbTable_is_symbol_declared(copy, s));
  // the values of the left-out variable are constants of its layer
  EXPECT_TRUE(SymbTable_is_symbol_constant(copy, ready));
  EXPECT_TRUE(SymbTable_is_symbol_constant(copy, done));
  EXPECT_EQ(SymbLayer_get_insert_policy(SymbTable_get_layer(copy, "Z")), 3u);
  const auto src_layers = layer_names(src), copy_layers = layer_names(copy);
  // A name that is not found gives the vector's size, which is greater than the position of any
  // name that is present.
  auto pos = [](const std::vector<std::string>& v, const char* n) { return std::find(v.begin(), v.end(), n) - v.begin(); };
  EXPECT_LT(pos(src_layers, "B"), pos(src_layers, "A"));
  EXPECT_LT(pos(copy_layers, "A"), pos(copy_layers, "B"));
  // q's value is a constant of q's own layer in the copy
  EXPECT_TRUE(SymbLayer_is_symbol_in_layer(SymbTable_get_layer(copy, "B"), red));
  // Leaving out s must not affect q, which is an enumeration variable too but is not on the
  // blacklist.
  EXPECT_TRUE(SymbTable_is_symbol_state_var(copy, q));
  SymbTable_destroy(copy);
}

TEST_F(SymbTableCopyTest, AnonymisedCopyIsTheSameTableUnderNewNames) {
  // the anonymiser names variables, constants, DEFINEs, arrays and
  // functions (not module parameters)
  ASSERT_TRUE(compile("MODULE main\n"
                      "VAR s : {ready, done, idle}; n : 0..3; w : signed word[4]; arr : array 0..2 of boolean;\n"
                      "IVAR go : boolean;\nFROZENVAR lim : 1..3;\n"
                      "MDEFINE table := [[n, 2], [3, lim]];\n"
                      "DEFINE d := n + 1; e := d * 2;\n"))
      << err.take();
  SymbTable_ptr src = st();
  NodeAnonymizerST_ptr anon = NodeAnonymizerST_create(env, nullptr, 1000, src);
  auto* base = reinterpret_cast<NodeAnonymizerBase*>(anon);
  // Both copies use one anonymiser, which remembers the names it has given; the loop below relies
  // on this by looking up the same mapped name in a1 and a2.
  SymbTable_ptr a1 = SymbTable_anonymize(src, nullptr, base);
  SymbTable_ptr a2 = SymbTable_anonymize(src, nullptr, base);
  const auto symbols = all_symbols(src);
  std::set<node_ptr> seen;
  for (node_ptr n : symbols) {
    // The source is asked about n and the copies about m, its mapped form; asking a copy about n
    // would use a name it need not know.
    node_ptr m = NodeAnonymizerBase_map_expr(base, n);
    seen.insert(m);
    EXPECT_TRUE(SymbTable_is_symbol_declared(a1, m)) << text(n) << " -> " << text(m);
    EXPECT_TRUE(SymbTable_is_symbol_declared(a2, m)) << "the same anonymiser gives the same names";
    EXPECT_EQ(SymbTable_get_symbol_kind(src, n), SymbTable_get_symbol_kind(a1, m)) << text(n);
    if (SymbTable_is_symbol_var(src, n) && !SymbTable_is_symbol_constant(src, n)) {
      EXPECT_NE(text(m), text(n)) << "variables get anonymous names";
      // The mapping must be reversible to the identical node, not just to one that prints alike.
      EXPECT_EQ(NodeAnonymizerBase_map_back(base, m), n);
    }
  }
  // If two symbols were mapped to one name, the set would hold fewer entries than the list of
  // symbols.
  EXPECT_EQ(seen.size(), symbols.size()) << "distinct names stay distinct";
  EXPECT_EQ(counts(src), counts(a1));
  // the enumeration's symbolic values are anonymous constants too
  node_ptr s = Compile_FlattenExpr(src, node_env_find_atom(env, "s"), nullptr);
  SymbType_ptr t = SymbTable_get_var_type(a1, NodeAnonymizerBase_map_expr(base, s));
  ASSERT_TRUE(SymbType_is_enum(t));
  // The values form a linked list, with the value in car and the rest in cdr. Each must be a
  // constant of the copy and unknown to the source, which shows that ready, done and idle did not
  // pass through unchanged.
  for (node_ptr l = SymbType_get_enum_type_values(t); l != nullptr; l = cdr(l)) {
    EXPECT_TRUE(SymbTable_is_symbol_constant(a1, car(l))) << text(car(l));
    EXPECT_FALSE(SymbTable_is_symbol_declared(src, car(l))) << text(car(l));
  }
  SymbTable_destroy(a1);
  SymbTable_destroy(a2);
  // The anonymiser goes last, after the final mapping has been requested and both tables built
  // with it are destroyed.
  NodeAnonymizerST_destroy(anon);
}

}  // namespace

namespace {

// Labels of the term graph are daVinci strings: quotes and backslashes in a
// name are escaped.
TEST_F(SymbTableCopyTest, TermGraphLabelsAreEscaped) {
  ASSERT_TRUE(compile("MODULE main\nVAR x : boolean;\n")) << err.take();
  SymbLayer_ptr l = SymbTable_create_layer(st(), "odd", INSERT_DEFAULT);
  // The atom's text is q"x\y, holding one double quote and one backslash, the two characters that
  // need escaping inside a quoted label.
  node_ptr odd = NodeMgr_find_node(nodes(), DOT, nullptr, node_env_find_atom(env, "q\"x\\y"));
  SymbLayer_declare_input_var(l, odd, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
  array_t* layers = array_alloc(const char*, 1);
  // The layer is passed to the writer by name, so this string must match the one given when the
  // layer was created.
  array_insert_last(const char*, layers, "odd");
  char* buf = nullptr;
  size_t len = 0;
  // The stream allocates and grows buf itself. Both buf and len are dependable only after a flush
  // or close, so the file is closed before the text is built from them.
  FILE* f = open_memstream(&buf, &len);
  ASSERT_TRUE(ErrorMgr_protect(errmgr(), [&] {
    Compile_write_flat_model_udg(env, f, st(), layers, "MODULE main", fh());
  })) << err.take();
  std::fclose(f);
  const std::string text(buf, len);
  // The buffer outlives the stream and belongs to the caller, who frees it once the string holds
  // its own copy.
  std::free(buf);
  array_free(layers);
  // Without the C++ escapes, the label searched for is "q\"x\\y": the quote and the backslash each
  // gain one backslash in front.
  EXPECT_NE(text.find("a(\"OBJECT\",\"q\\\"x\\\\y\")"), std::string::npos) << text;
}

}  // namespace
