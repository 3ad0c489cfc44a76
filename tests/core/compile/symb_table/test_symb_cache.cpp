// The symbol cache under the table: reference-counted constants, triggers
// (add, remove, redeclare) and their order, removed names, the growing and
// shrinking symbol array, iteration with masks and filters, memoised DEFINE
// bodies.
#include <algorithm>
#include <map>
#include <random>

#include "core/compile/compile_fixture.h"

namespace {

// Drives the symbol table through its layers and checks that declarations, removals and
// redeclarations leave kinds, counts, listing order and triggers consistent. The smaller tests
// spell out the expected result of a short sequence of calls. The larger ones run long histories
// and keep plain vectors or a map beside the table, updated at each step exactly as the table
// should be, then compare the two. Declaration order matters throughout: a removed name loses its
// place, and declaring it again puts it at the end.
struct TriggerLog {
  std::vector<std::string> lines;
};

std::string action_name(SymbTableTriggerAction a) {
  return a == TRIGGER_ADD ? "add" : a == TRIGGER_REMOVE ? "remove" : "redeclare";
}

// Adds a trigger callback and its log to the compile fixture. Tests register record with the
// fixture itself as the argument, so the lines in log show which triggers ran and in what order.
class SymbCacheTest : public CompileTest {
 protected:
  // Static because a trigger is a plain function with a void pointer; the cast relies on the test
  // having passed this when it added the trigger.
  static void record(SymbTable_ptr table, node_ptr symbol, SymbTableTriggerAction action, void* arg) {
    auto* self = static_cast<SymbCacheTest*>(arg);
    // Remove triggers run before anything changes: the symbol is still there.
    const bool declared = SymbTable_is_symbol_declared(table, symbol);
    // The suffix appears only if the table no longer knows the symbol, so an expected line without
    // it also proves that the symbol was declared when the trigger ran.
    self->log.push_back(action_name(action) + " " + self->print(symbol) + (declared ? "" : " (gone)"));
  }
  std::vector<std::string> log;
  // prefix0, prefix1, ... as names
  std::vector<node_ptr> numbered_names(const std::string& prefix, int n) {
    std::vector<node_ptr> out;
    for (int i = 0; i < n; ++i) out.push_back(name(prefix + std::to_string(i)));
    return out;
  }
};

TEST_F(SymbCacheTest, ConstantsAreReferenceCountedAcrossLayers) {
  SymbLayer_ptr a = SymbTable_create_layer(st, "a", INSERT_DEFAULT);
  SymbLayer_ptr b = SymbTable_create_layer(st, "b", INSERT_DEFAULT);
  node_ptr c = atom("c");
  SymbTable_add_trigger(st, record, TRIGGER_REMOVE, this, false);
  SymbLayer_declare_constant(a, c);
  SymbLayer_declare_constant(b, c);
  // The table counts c once, although each of the two layers counts it as its own.
  EXPECT_EQ(SymbTable_get_constants_num(st), 1);
  EXPECT_EQ(SymbLayer_get_constants_num(a), 1);
  EXPECT_EQ(SymbLayer_get_constants_num(b), 1);
  SymbTable_remove_layer(st, a);
  EXPECT_TRUE(SymbTable_is_symbol_constant(st, c));  // b still holds it
  SymbTable_remove_layer(st, b);
  EXPECT_FALSE(SymbTable_is_symbol_declared(st, c));
  // The trigger runs for each layer that gives c up, including the first time, when c stays
  // declared through b.
  EXPECT_EQ(log, (std::vector<std::string>{"remove c", "remove c"}));
}

TEST_F(SymbCacheTest, RedeclaringRunsAddThenRedeclareTriggers) {
  SymbLayer_ptr l = SymbTable_create_layer(st, "l", INSERT_DEFAULT);
  // One callback serves all three actions, so the log keeps their relative order.
  for (auto a : {TRIGGER_ADD, TRIGGER_REMOVE, TRIGGER_REDECLARE}) SymbTable_add_trigger(st, record, a, this, false);
  node_ptr x = name("x");
  SymbLayer_declare_state_var(l, x, boolean());
  SymbLayer_remove_var(l, x);
  EXPECT_FALSE(SymbTable_is_symbol_declared(st, x));
  NodeList_ptr names = NodeList_create_with_elem(x);
  // A name that was declared and then removed counts as undefined, just like one never declared.
  EXPECT_TRUE(SymbTable_list_contains_undef_symbol(st, names));
  NodeList_destroy(names);
  SymbLayer_declare_input_var(l, x, boolean());
  // The second declaration gives two lines, add before redeclare, even though x changed from a
  // state to an input variable.
  EXPECT_EQ(log, (std::vector<std::string>{"add x", "remove x", "add x", "redeclare x"}));
  // Removing a trigger that is not there changes nothing; removing the
  // registered one stops it.
  SymbTable_remove_trigger(st, record, TRIGGER_ADD);
  SymbTable_remove_trigger(st, record, TRIGGER_ADD);
  SymbLayer_declare_state_var(l, name("y"), boolean());
  // Declaring y would have added a fifth line had the add trigger still been registered; the
  // redeclare trigger stays silent because y is new.
  EXPECT_EQ(log.size(), 4u);
}

TEST_F(SymbCacheTest, ArraysGrowAndShrinkKeepingOrder) {
  SymbLayer_ptr l = SymbTable_create_layer(st, "l", INSERT_DEFAULT);
  std::vector<node_ptr> vars;
  for (int i = 0; i < 500; ++i) {
    vars.push_back(name("v" + std::to_string(i)));
    SymbLayer_declare_state_var(l, vars.back(), boolean());
    if (i == 8) {
      EXPECT_EQ(SymbLayer_get_array_capacity(l), 16u);  // nine symbols: 8 -> 16
    }
  }
  EXPECT_EQ(SymbLayer_get_array_capacity(l), 512u);
  // Holes, not the unused tail, count: 512 slots shrink once more than 384
  // of them are holes.
  for (int i = 0; i < 420; ++i)
    if (i % 10 != 0) SymbLayer_remove_var(l, vars[i]);
  // Of the first 420 variables the 42 multiples of ten stay, so 378 are removed, just short of the
  // limit.
  EXPECT_EQ(SymbLayer_get_array_capacity(l), 512u);  // 378 holes
  for (int i = 420; i < 500; ++i)
    if (i % 10 != 0) SymbLayer_remove_var(l, vars[i]);
  // Another 72 removals bring the holes to 450. The 385th one halves the array, and the 65 after
  // it are too few to halve it again.
  EXPECT_EQ(SymbLayer_get_array_capacity(l), 256u);
  SymbTableIter iter;
  std::vector<node_ptr> seen;
  SYMB_TABLE_FOREACH(st, iter, KIND_MASK_ALL) seen.push_back(SymbTable_iter_get_symbol(st, &iter));
  ASSERT_EQ(seen.size(), 50u);
  // The survivors v0, v10, up to v490 must come out in declaration order even though shrinking
  // moved them to other slots.
  for (int k = 0; k < 50; ++k) EXPECT_EQ(seen[k], vars[k * 10]);
  // Looking up by name must also follow the move, which iteration alone would not show.
  for (int k = 0; k < 50; ++k) EXPECT_TRUE(SymbLayer_is_symbol_in_layer(l, vars[k * 10]));
  SymbLayerIter li;
  SymbLayer_gen_iter(l, &li, KIND_MASK_ALL);
  NodeList_ptr in_layer = SymbLayer_iter_to_list(l, li);
  int k = 0;
  for (ListIter_ptr it = NodeList_first_iter(in_layer); !NodeListIter_is_end(it); it = NodeListIter_next(it))
    EXPECT_EQ(NodeList_elem_at(in_layer, it), vars[10 * k++]);
  EXPECT_EQ(k, 50);
  NodeList_destroy(in_layer);
  EXPECT_EQ(SymbTable_get_state_vars_num(st), 50);
  EXPECT_EQ(SymbLayer_get_bool_state_vars_num(l), 50);
}

TEST_F(SymbCacheTest, IteratorMasksAndFilters) {
  SymbLayer_ptr l = SymbTable_create_layer(st, "l", INSERT_DEFAULT);
  SymbLayer_declare_constant(l, atom("k"));
  SymbLayer_declare_state_var(l, name("s"), boolean());
  SymbLayer_declare_define(l, name("d"), nullptr, expr("s"));
  SymbLayer_declare_input_var(l, name("i"), integer());
  SymbLayer_declare_frozen_var(l, name("f"), boolean());
  SymbLayer_declare_state_var(l, name("w"), uword(4));
  SymbTableIter iter;
  SymbTable_gen_iter(st, &iter, KIND_MASK_VARS);
  // s, i, f and w match the mask; the constant k and the define d do not. Counting leaves iter at
  // its start, since the loop below still finds s first.
  EXPECT_EQ(SymbTable_iter_count(st, iter), 4u);
  SymbTable_iter_set_filter(st, &iter, [](SymbTable_ptr t, node_ptr s, void*) {
    return SymbTable_is_symbol_bool_var(t, s);
  }, nullptr);
  std::string names;
  for (; !SymbTable_iter_is_end(st, &iter); SymbTable_iter_next(st, &iter))
    names += print(SymbTable_iter_get_symbol(st, &iter)) + " ";
  EXPECT_EQ(names, "s f ");
  SymbLayerIter li;
  // A single kind bit serves as a mask just as well as a combined one.
  SymbLayer_gen_iter(l, &li, KIND_INPUT_VAR);
  NodeList_ptr inputs = SymbLayer_iter_to_list(l, li);
  EXPECT_EQ(NodeList_get_length(inputs), 1);
  NodeList_destroy(inputs);
  SymbLayer_gen_iter(l, &li, KIND_MASK_VARS);
  SymbLayer_iter_set_filter(l, &li, SymbLayer_iter_filter_bool_vars, nullptr);
  EXPECT_EQ(SymbLayer_iter_count(l, &li), 2u);
  // An empty table's iterator ends at once.
  SymbTable_ptr empty = SymbTable_create(env);
  SymbTable_gen_iter(empty, &iter, KIND_MASK_ALL);
  EXPECT_TRUE(SymbTable_iter_is_end(empty, &iter));
  SymbTable_destroy(empty);
}

TEST_F(SymbCacheTest, DefineBodyIsFlattenedOnceAndAfreshAfterRedeclaration) {
  SymbLayer_ptr l = SymbTable_create_layer(st, "l", INSERT_DEFAULT);
  SymbLayer_declare_state_var(l, name("m.a"), boolean());
  SymbLayer_declare_state_var(l, name("m.b"), boolean());
  // The context m is what turns both a and self.b into names inside m when the body is flattened.
  SymbLayer_declare_define(l, name("m.d"), name("m"), expr("a & self.b"));
  node_ptr flat = SymbTable_get_define_flatten_body(st, name("m.d"));
  EXPECT_EQ(print(flat), "(m.a & m.b)");
  EXPECT_EQ(SymbTable_get_define_flatten_body(st, name("m.d")), flat);
  SymbLayer_remove_define(l, name("m.d"));
  SymbLayer_declare_define(l, name("m.d"), name("m"), expr("!a"));
  // The old flattened body must go with the removed define, or this would still print (m.a & m.b).
  EXPECT_EQ(print(SymbTable_get_define_flatten_body(st, name("m.d"))), "!m.a");
}

TEST_F(SymbCacheTest, DeclaringTwiceIsRefused) {
  SymbLayer_ptr a = SymbTable_create_layer(st, "a", INSERT_DEFAULT);
  SymbLayer_ptr b = SymbTable_create_layer(st, "b", INSERT_DEFAULT);
  SymbLayer_declare_state_var(a, name("x"), boolean());
  // Kept in a variable because the refused declaration does not take the type over; the test has
  // to destroy it itself.
  SymbType_ptr second = boolean();
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { SymbLayer_declare_state_var(b, name("x"), second); }));
  SymbType_destroy(second);
  const std::string text = err.take();
  EXPECT_NE(text.find("Error: Cannot declare state variable 'x'"), std::string::npos) << text;
  EXPECT_NE(text.find("Symbol already declared"), std::string::npos) << text;
  // The refusal must leave both layers as they were: x stays in a, and b neither lists nor counts
  // it.
  EXPECT_TRUE(SymbLayer_is_symbol_in_layer(a, name("x")));
  EXPECT_FALSE(SymbLayer_is_symbol_in_layer(b, name("x")));
  EXPECT_EQ(SymbLayer_get_state_vars_num(b), 0);
}

// Which names a layer holds, and in which order it lists them, through a
// random history of declarations, removals (enough to compact the layer's
// list many times) and declarations again, with constants in two layers at
// once, against a plain list kept beside.
TEST_F(SymbCacheTest, LayerMembersFollowTheirHistory) {
  SymbLayer_ptr l1 = SymbTable_create_layer(st, "l1", INSERT_DEFAULT);
  SymbLayer_ptr l2 = SymbTable_create_layer(st, "l2", INSERT_DEFAULT);
  // A fixed seed makes every run replay the same history, so a failing step can be reproduced.
  std::mt19937 rng(7);
  const int n = 6000;
  const std::vector<node_ptr> names = numbered_names("m", n);
  std::vector<node_ptr> order1, order2;  // the layers' lists, in order
  auto holds = [](const std::vector<node_ptr>& order, node_ptr x) {
    return std::find(order.begin(), order.end(), x) != order.end();
  };
  // Compares each layer's listing with its vector, then asks about all the names, held or not. The
  // ASSERT macros return from this lambda only, so after a mismatch the history goes on.
  auto check = [&](int step) {
    for (SymbLayer_ptr l : {l1, l2}) {
      const std::vector<node_ptr>& order = l == l1 ? order1 : order2;
      SymbLayerIter li;
      SymbLayer_gen_iter(l, &li, KIND_MASK_ALL);
      NodeList_ptr listed = SymbLayer_iter_to_list(l, li);
      std::vector<node_ptr> seen;
      for (ListIter_ptr it = NodeList_first_iter(listed); !NodeListIter_is_end(it); it = NodeListIter_next(it))
        seen.push_back(NodeList_elem_at(listed, it));
      NodeList_destroy(listed);
      ASSERT_EQ(seen, order) << step;
      for (node_ptr x : names) ASSERT_EQ(SymbLayer_is_symbol_in_layer(l, x), holds(order, x)) << step;
    }
  };
  for (int step = 0; step < 30000; ++step) {
    // The first 8000 steps draw from all 6000 names and fill the layers; later ones draw from the
    // first 300, so the same names are removed and declared again many times.
    node_ptr x = names[rng() % (step < 8000 ? n : n / 20)];
    const bool in1 = holds(order1, x), in2 = holds(order2, x);
    const int pick = static_cast<int>(rng() % 10);
    if (!in1 && !in2 && pick < 6) {
      // Picks 0 to 2 declare x in l1 and 3 to 5 in l2, and only when neither layer holds it, so a
      // variable is in one layer at a time.
      SymbLayer_ptr l = pick < 3 ? l1 : l2;
      SymbLayer_declare_state_var(l, x, boolean());
      (l == l1 ? order1 : order2).push_back(x);
    } else if ((in1 || in2) && pick < 9 && SymbTable_is_symbol_var(st, x)) {
      SymbLayer_ptr l = in1 ? l1 : l2;
      SymbLayer_remove_var(l, x);
      std::vector<node_ptr>& order = l == l1 ? order1 : order2;
      order.erase(std::find(order.begin(), order.end(), x));
    } else if (!SymbTable_is_symbol_var(st, x) && pick == 9) {
      // A constant may stand in both layers.
      SymbLayer_ptr l = rng() % 2 ? l1 : l2;
      std::vector<node_ptr>& order = l == l1 ? order1 : order2;
      // x may already be a constant in this layer, so the layer is asked first and the vector
      // grows only if the declaration is made.
      if (SymbLayer_can_declare_constant(l, x)) {
        SymbLayer_declare_constant(l, x);
        order.push_back(x);
      }
    }
    if (step % 5000 == 4999) check(step);
  }
  // The step -1 marks the closing check in failure messages.
  check(-1);
}

// Iterations by kind, over a layer and over the whole table, through a
// random history of declarations of every kind, removals (compacting both
// lists many times), state variables made frozen and declarations again:
// each mask lists the names of its kinds in declaration order, as a plain
// list of (name, kind) kept beside gives.
TEST_F(SymbCacheTest, IterationsByKindFollowTheirHistory) {
  const int n = 3000;
  const std::vector<node_ptr> names = numbered_names("q", n);
  SymbLayer_ptr l1 = SymbTable_create_layer(st, "k1", INSERT_DEFAULT);
  SymbLayer_ptr l2 = SymbTable_create_layer(st, "k2", INSERT_DEFAULT);
  std::mt19937 rng(11);
  // Each layer's (name, kind) in declaration order; the table lists the
  // names in the order they came into it, whichever layer took them.
  std::vector<std::pair<node_ptr, uint32_t>> order1, order2, in_table;
  auto find = [](std::vector<std::pair<node_ptr, uint32_t>>& order, node_ptr x) {
    return std::find_if(order.begin(), order.end(), [&](const auto& e) { return e.first == x; });
  };
  // Single kinds, ready-made groups and a mix of two unrelated kinds, so that an iterator cannot
  // pass by handling only some shapes of mask.
  const uint32_t masks[] = {KIND_MASK_ALL,   KIND_STATE_VAR,         KIND_FROZEN_VAR, KIND_INPUT_VAR,
                            KIND_DEFINE,     KIND_MASK_STATE_FROZEN, KIND_MASK_VARS,  KIND_CONSTANT,
                            KIND_STATE_VAR | KIND_DEFINE};
  // An entry belongs to the result if its kind shares a bit with the mask; the filter keeps the
  // order, so this is also the expected sequence.
  auto expected = [](const std::vector<std::pair<node_ptr, uint32_t>>& order, uint32_t mask) {
    std::vector<node_ptr> out;
    for (const auto& e : order)
      if ((e.second & mask) != 0) out.push_back(e.first);
    return out;
  };
  auto check = [&](int step) {
    for (uint32_t mask : masks) {
      for (SymbLayer_ptr l : {l1, l2}) {
        std::vector<node_ptr> seen;
        SymbLayerIter it;
        SymbLayer_gen_iter(l, &it, mask);
        for (; !SymbLayer_iter_is_end(l, &it); SymbLayer_iter_next(l, &it)) seen.push_back(SymbLayer_iter_get_symbol(l, &it));
        ASSERT_EQ(seen, expected(l == l1 ? order1 : order2, mask)) << step << " mask " << mask;
      }
      std::vector<node_ptr> seen;
      SymbTableIter it;
      SymbTable_gen_iter(st, &it, mask);
      for (; !SymbTable_iter_is_end(st, &it); SymbTable_iter_next(st, &it)) seen.push_back(SymbTable_iter_get_symbol(st, &it));
      ASSERT_EQ(seen, expected(in_table, mask)) << step << " mask " << mask;
    }
  };
  for (int step = 0; step < 20000; ++step) {
    node_ptr x = names[rng() % (step < 6000 ? n : n / 10)];
    const int pick = static_cast<int>(rng() % 12);
    // The parity of pick chooses the layer, odd for l1 and even for l2. x is then looked up in
    // that layer alone, so a variable held by the other one is left untouched in this step.
    SymbLayer_ptr l = pick % 2 ? l1 : l2;
    auto& order = l == l1 ? order1 : order2;
    auto at = find(order, x);
    if (!SymbTable_is_symbol_declared(st, x) && pick < 8) {
      uint32_t kind;
      // pick is below 8 here, so halving it gives 0 to 3, one kind for each value, and both layers
      // can receive each kind. For example, 5 declares a frozen variable in l1.
      switch (pick / 2) {
        case 0: SymbLayer_declare_state_var(l, x, boolean()); kind = KIND_STATE_VAR; break;
        case 1: SymbLayer_declare_input_var(l, x, boolean()); kind = KIND_INPUT_VAR; break;
        case 2: SymbLayer_declare_frozen_var(l, x, boolean()); kind = KIND_FROZEN_VAR; break;
        default: SymbLayer_declare_define(l, x, nullptr, atom("TRUE")); kind = KIND_DEFINE; break;
      }
      order.emplace_back(x, kind);
      in_table.emplace_back(x, kind);
    } else if (at != order.end() && at->second == KIND_STATE_VAR && pick < 3) {
      SymbLayer_redeclare_state_as_frozen_var(l, x);
      // The kind changes in place in both lists, because a state variable made frozen keeps its
      // position; erasing and appending would expect it at the end.
      at->second = KIND_FROZEN_VAR;
      find(in_table, x)->second = KIND_FROZEN_VAR;
    } else if (at != order.end() && at->second != KIND_CONSTANT && pick < 10) {
      // Defines and variables have separate removal calls, so the recorded kind decides which one
      // applies.
      if (at->second == KIND_DEFINE) SymbLayer_remove_define(l, x);
      else SymbLayer_remove_var(l, x);
      order.erase(at);
      in_table.erase(find(in_table, x));
    } else if (pick >= 10 && (!SymbTable_is_symbol_declared(st, x) || SymbTable_is_symbol_constant(st, x)) &&
               SymbLayer_can_declare_constant(l, x)) {
      // A constant may stand in both layers, once in the table.
      if (!SymbTable_is_symbol_declared(st, x)) in_table.emplace_back(x, KIND_CONSTANT);
      // Must come after the test above: once declared, x would no longer look new and in_table
      // would miss it.
      SymbLayer_declare_constant(l, x);
      order.emplace_back(x, KIND_CONSTANT);
    }
    if (step % 2500 == 2499) check(step);
  }
  check(-1);
}

}  // namespace

/* Enough names to grow the table of names many times, declared with mixed
   kinds, a third removed, half of those declared again with another kind:
   every name, never declared ones included, answers with the kind a plain
   map of the same history gives. */
TEST_F(SymbCacheTest, KindsOfManyNamesFollowTheirHistory) {
  SymbLayer_ptr l = SymbTable_create_layer(st, "l", INSERT_DEFAULT);
  const int n = 20000;
  std::vector<node_ptr> names;
  std::map<node_ptr, uint32_t> expected;
  for (int i = 0; i < n; ++i) {
    names.push_back(name("w" + std::to_string(i)));
    node_ptr x = names.back();
    switch (i % 3) {
      case 0: SymbLayer_declare_state_var(l, x, boolean()); expected[x] = KIND_STATE_VAR; break;
      case 1: SymbLayer_declare_input_var(l, x, boolean()); expected[x] = KIND_INPUT_VAR; break;
      default: SymbLayer_declare_define(l, x, nullptr, atom("TRUE")); expected[x] = KIND_DEFINE; break;
    }
  }
  // Stepping by three hits exactly the names declared as state variables, so none is left; a
  // removed name is expected to have no kind bits.
  for (int i = 0; i < n; i += 3) {
    SymbLayer_remove_var(l, names[i]);
    expected[names[i]] = 0;
  }
  // Every sixth name is half of those just removed. They return as frozen variables, so an answer
  // left over from the first declaration would show.
  for (int i = 0; i < n; i += 6) {
    SymbLayer_declare_frozen_var(l, names[i], boolean());
    expected[names[i]] = KIND_FROZEN_VAR;
  }
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(SymbTable_get_kind_bits(st, names[i]), expected[names[i]]) << i;
    ASSERT_EQ(SymbTable_is_symbol_declared(st, names[i]), expected[names[i]] != 0) << i;
  }
  // These names were never declared, and asking about them must give 0, not the bits of some other
  // name.
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(SymbTable_get_kind_bits(st, name("u" + std::to_string(i))), 0u);
  EXPECT_EQ(SymbTable_get_state_vars_num(st), 0);
  // With n = 20000, the multiples of six number 20005 / 6 = 3334. The inputs number 20001 / 3 =
  // 6667 and the defines 20000 / 3 = 6666, all rounded down.
  EXPECT_EQ(SymbTable_get_frozen_vars_num(st), (n + 5) / 6);
  EXPECT_EQ(SymbTable_get_input_vars_num(st), (n + 1) / 3);
  EXPECT_EQ(SymbTable_get_defines_num(st), n / 3);
}
