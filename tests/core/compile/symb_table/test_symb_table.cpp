// Layers and their placement by policy, layer classes, renaming and
// removal, memo tables emptied by removals, fresh names.
#include "core/compile/compile_fixture.h"

namespace {

// Exercises a symbol table by creating, filling, renaming, classifying and removing layers, then
// querying the table for the effect. The two helpers flatten the layer list and a class's layer
// names into space-separated strings, so one comparison checks both content and order. Calls
// within a test build on each other: later expectations depend on layers, classes and counters
// left by earlier steps. Where destruction or state shared between tables matters, a second table
// is created in the same environment and destroyed by the test itself.
class SymbTableTest : public CompileTest {
 protected:
  std::string layer_order() {
    std::string s;
    NodeList_ptr layers = SymbTable_get_layers(st);
    for (ListIter_ptr it = NodeList_first_iter(layers); !NodeListIter_is_end(it); it = NodeListIter_next(it)) {
      if (!s.empty()) s += " ";
      s += SymbLayer_get_name(reinterpret_cast<SymbLayer_ptr>(NodeList_elem_at(layers, it)));
    }
    return s;
  }
  std::string class_names(const char* cls) {
    array_t* names = SymbTable_get_class_layer_names(st, cls);
    // A null array means the class does not exist, which is reported differently from a class that
    // exists but holds no layers (an empty string).
    if (names == nullptr) return "<none>";
    std::string s;
    for (int i = 0; i < array_n(names); ++i) s += std::string(i ? " " : "") + array_fetch(char*, names, i);
    return s;
  }
};

TEST_F(SymbTableTest, PlacementByInsertionPolicy) {
  SymbTable_create_layer(st, "bottom", INSERT_BELOW_ALL);
  SymbTable_create_layer(st, "low1", INSERT_LOW);
  SymbLayer_ptr def = SymbTable_create_layer(st, "default", INSERT_DEFAULT);
  SymbTable_create_layer(st, "high1", INSERT_HIGH);
  SymbTable_create_layer(st, "top1", INSERT_ABOVE_ALL);
  SymbTable_create_layer(st, "high2", INSERT_HIGH);
  SymbTable_create_layer(st, "top2", INSERT_ABOVE_ALL);
  SymbTable_create_layer(st, "low2", INSERT_LOW);
  // Within one policy group, high and top layers go in front of earlier ones: high2 precedes
  // high1, and top2 precedes top1. Low layers go behind earlier ones, but stay above bottom: low1,
  // then default, then low2.
  EXPECT_EQ(layer_order(), "top2 top1 high2 high1 low1 default low2 bottom");
  // The default policy is resolved when the layer is created, so the layer reports INSERT_LOW and
  // not INSERT_DEFAULT.
  EXPECT_EQ(SymbLayer_get_insert_policy(def), static_cast<uint32_t>(INSERT_LOW));
  // A layer that must go below all the others once others exist is refused.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { SymbTable_create_layer(st, "late", INSERT_BELOW_ALL); }));
  EXPECT_NE(err.take().find("Unexpected layer insertion policy"), std::string::npos);
}

TEST_F(SymbTableTest, TemporaryNamesRemovalAndRenaming) {
  // With a null name the table makes up a numbered one, counting from 0.
  SymbLayer_ptr t0 = SymbTable_create_layer(st, nullptr, INSERT_DEFAULT);
  SymbLayer_ptr t1 = SymbTable_create_layer(st, nullptr, INSERT_DEFAULT);
  EXPECT_STREQ(SymbLayer_get_name(t0), "__TempLayer_0");
  EXPECT_STREQ(SymbLayer_get_name(t1), "__TempLayer_1");
  // Null is not a wildcard for lookups: it finds nothing even though two layers with made-up names
  // exist.
  EXPECT_EQ(SymbTable_get_layer(st, nullptr), nullptr);
  SymbLayer_declare_state_var(t0, name("x"), boolean());
  // Removal takes the layer's symbols with it, so x becomes undeclared; t0 must not be used after
  // this call.
  SymbTable_remove_layer(st, t0);
  EXPECT_FALSE(SymbTable_has_layer(st, "__TempLayer_0"));
  EXPECT_FALSE(SymbTable_is_symbol_declared(st, name("x")));
  // A made-up name is free again once its layer is gone and can then be given explicitly.
  SymbLayer_ptr again = SymbTable_create_layer(st, "__TempLayer_0", INSERT_DEFAULT);
  EXPECT_EQ(SymbTable_get_layer(st, "__TempLayer_0"), again);
  // Renaming keeps the layer's place in every class that holds it.
  SymbTable_add_layer_to_class(st, "a", "C1");
  SymbTable_add_layer_to_class(st, "__TempLayer_1", "C1");
  SymbTable_add_layer_to_class(st, "__TempLayer_1", "C2");
  SymbTable_add_layer_to_class(st, "__TempLayer_1", "C2");  // once only
  // Classes hold layer names, so "a" and "b" can be added although this test creates no layers
  // with those names.
  SymbTable_add_layer_to_class(st, "b", "C2");
  SymbTable_rename_layer(st, "__TempLayer_1", "renamed");
  EXPECT_EQ(class_names("C1"), "a renamed");
  EXPECT_EQ(class_names("C2"), "renamed b");
  // Renaming changes the name only; the layer pointer stays valid.
  EXPECT_EQ(SymbTable_get_layer(st, "renamed"), t1);
  EXPECT_FALSE(SymbTable_has_layer(st, "__TempLayer_1"));
  // The layer is in both C1 and C2; the query returns just one class, here C1.
  EXPECT_STREQ(SymbTable_get_class_of_layer(st, "renamed"), "C1");
  // Removing a name the class does not hold is harmless.
  SymbTable_remove_layer_from_class(st, "nothere", "C1");
  SymbTable_remove_layer_from_class(st, "a", "C1");
  EXPECT_EQ(class_names("C1"), "renamed");
  EXPECT_EQ(class_names("C3"), "<none>");
  // The default class stands for a null class name.
  SymbTable_set_default_layers_class_name(st, "C2");
  EXPECT_TRUE(SymbTable_is_layer_in_class(st, "b", nullptr));
  // Removing a layer drops it from its classes.
  SymbTable_remove_layer(st, t1);
  EXPECT_EQ(class_names("C2"), "b");
}

TEST_F(SymbTableTest, SymbolLayersAndCounts) {
  SymbLayer_ptr a = SymbTable_create_layer(st, "a", INSERT_DEFAULT);
  SymbLayer_ptr b = SymbTable_create_layer(st, "b", INSERT_DEFAULT);
  SymbLayer_declare_state_var(a, name("s"), boolean());
  SymbLayer_declare_input_var(b, name("i"), integer());
  SymbLayer_declare_frozen_var(b, name("f"), range(0, 3));
  SymbLayer_declare_define(b, name("d"), nullptr, expr("s & i > 0"));
  SymbLayer_declare_constant(a, atom("k"));
  SymbLayer_declare_constant(b, atom("k"));
  EXPECT_EQ(SymbTable_get_var_layer(st, name("i")), b);
  EXPECT_EQ(SymbTable_get_var_layer(st, name("d")), nullptr);
  EXPECT_EQ(SymbTable_get_define_layer(st, name("d")), b);
  EXPECT_EQ(SymbTable_symbol_get_layer(st, atom("k")), a);  // first layer in list order
  // The variables are s, i and f; the define d and the constant k do not count.
  EXPECT_EQ(SymbTable_get_vars_num(st), 3);
  // Counts s, i, f, d and k. The constant k is declared in both layers but counts once here, while
  // it still counts in b's own total of i, f, d and k below.
  EXPECT_EQ(SymbTable_get_symbols_num(st), 5);
  EXPECT_EQ(SymbLayer_get_symbols_num(b), 4);
  // The variable stays in its layer and changes kind, so the per-layer counts and the table-wide
  // count must move together: one frozen boolean more, one state variable less.
  SymbLayer_redeclare_state_as_frozen_var(a, name("s"));
  EXPECT_TRUE(SymbTable_is_symbol_frozen_var(st, name("s")));
  EXPECT_EQ(SymbLayer_get_bool_frozen_vars_num(a), 1);
  EXPECT_EQ(SymbLayer_get_bool_state_vars_num(a), 0);
  EXPECT_EQ(SymbTable_get_state_vars_num(st), 0);
}

TEST_F(SymbTableTest, MemoTablesAreEmptiedWhenSymbolsGo) {
  hash_ptr memo = SymbTable_get_cache_hash(st, "test_memo", nullptr, nullptr, nullptr, nullptr,
                                           symb_table_hash_cleaner_trigger, nullptr);
  // Asking again under the same name returns the existing table, not a second one.
  EXPECT_EQ(SymbTable_get_cache_hash(st, "test_memo", nullptr, nullptr, nullptr, nullptr,
                                     symb_table_hash_cleaner_trigger, nullptr),
            memo);
  SymbLayer_ptr l = SymbTable_create_layer(st, "l", INSERT_DEFAULT);
  SymbLayer_declare_state_var(l, name("x"), boolean());
  insert_assoc(memo, name("x"), name("x"));
  SymbLayer_declare_state_var(l, name("y"), boolean());
  EXPECT_EQ(find_assoc(memo, name("x")), name("x"));  // additions keep it
  // The removed variable y has no entry in the memo; the entry for x is lost all the same, because
  // the whole table is emptied. The memo itself stays valid and can still be queried.
  SymbLayer_remove_var(l, name("y"));
  EXPECT_EQ(find_assoc(memo, name("x")), nullptr);  // any removal empties it
  EXPECT_EQ(st_count(memo), 0);
}

// The callback is a plain function that cannot capture locals, so the count lives at namespace
// scope.
int g_memo_values_freed = 0;
// Runs once per entry and asks for the entry to be deleted. The stored values are name nodes the
// memo did not allocate, so it only counts and frees nothing.
assoc_retval count_freed(void*, void*, void*) {
  ++g_memo_values_freed;
  return ASSOC_DELETE;
}

TEST_F(SymbTableTest, MemoValuesAreFreedWithTheTable) {
  // The values of a memo with an entry-freeing function belong to it: a
  // table destroyed with entries left frees them too.
  SymbTable_ptr other = SymbTable_create(env);
  hash_ptr memo = SymbTable_get_cache_hash(other, "owned", nullptr, nullptr, count_freed, nullptr,
                                           symb_table_hash_cleaner_trigger, nullptr);
  // This memo has no freeing function, so its one entry must not add to the count: the total is 2,
  // not 3.
  hash_ptr plain = SymbTable_get_cache_hash(other, "plain", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  insert_assoc(memo, name("a"), name("a"));
  insert_assoc(memo, name("b"), name("b"));
  insert_assoc(plain, name("c"), name("c"));
  // Reset just before the destruction, so only calls made by it are counted.
  g_memo_values_freed = 0;
  SymbTable_destroy(other);
  EXPECT_EQ(g_memo_values_freed, 2);
}

TEST_F(SymbTableTest, FreshNamesAreNeverDeclared) {
  SymbLayer_ptr l = SymbTable_create_layer(st, "l", INSERT_DEFAULT);
  // A fresh symbol is only a name; it is not declared until a layer declares it, as the next line
  // does.
  node_ptr first = SymbTable_get_fresh_symbol(st, "__t_");
  SymbLayer_declare_state_var(l, first, boolean());
  node_ptr second = SymbTable_get_fresh_symbol(st, "__t_");
  EXPECT_NE(first, second);
  EXPECT_FALSE(SymbTable_is_symbol_declared(st, second));
  SymbTable_ptr other = SymbTable_create(env);
  EXPECT_NE(SymbTable_get_fresh_symbol(other, "__t_"), second);  // the counter is shared
  SymbTable_destroy(other);
  // Determinisation names: "__det_" and the table's own counter, skipping
  // declared ones.
  SymbLayer_declare_state_var(l, name("__det_0"), boolean());
  // With "__det_0" taken, the counter moves on and gives "__det_1".
  EXPECT_EQ(print(SymbTable_get_determinization_var_name(st)), "__det_1");
}

}  // namespace
