/*
 * Drives the option handler through its C-style functions and checks what callers can rely on:
 * return codes, sentinel values, ownership of returned memory and exact printed text. The fixture
 * hands each test a fresh handler, which the test fills with its own options before reading or
 * changing them. Triggers are observed through a log passed as their opaque argument, so a test
 * can compare which calls arrived, in what order and with what value, and can make a trigger
 * refuse. Reads run triggers too, so logs are cleared or inspected with that in mind.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/opt/OptsHandler.h"
#include "core/utils/utils.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/fake_nodes.h"

namespace {

struct TriggerLog {
  std::vector<std::string> calls;
  bool answer = true;
};

// Logs before it answers, so a refused call leaves an entry as well. An entry is name, action
// number and value: setting "flag" to "0" gives "flag:0:0". A null value is written as "(none)"
// because a std::string cannot be built from a null pointer.
bool record_trigger(OptsHandler*, const char* name, const char* value, Trigger_Action action,
                    void* arg) {
  TriggerLog* log = static_cast<TriggerLog*>(arg);
  log->calls.push_back(std::string(name) + ":" + std::to_string(action) + ":" +
                       (value != nullptr ? value : "(none)"));
  return log->answer;
}

// Behaves like record_trigger but is a separate function, because removal identifies a trigger by
// its function and the tests must be able to remove one of two.
bool other_trigger(OptsHandler* h, const char* name, const char* value, Trigger_Action action,
                   void* arg) {
  return record_trigger(h, name, value, action, arg);
}

std::string file_text(FILE* f) {
  // The flush and rewind are required between writing a stream and reading it back.
  std::fflush(f);
  std::rewind(f);
  std::string text;
  // The character is kept in an int so that EOF stays distinct from every byte value.
  for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
  return text;
}

class OptsHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override { h = OptsHandler_create(); }
  void TearDown() override { OptsHandler_destroy(h); }
  OptsHandler* h = nullptr;
};

}  // namespace

TEST_F(OptsHandlerTest, RegistrationKindsAndDefaults) {
  EXPECT_TRUE(OptsHandler_register_int_option(h, "verbose_level", 0, true));
  EXPECT_TRUE(OptsHandler_register_bool_option(h, "dynamic", false, true));
  const Opts_EnumRec methods[] = {{"a", 10}, {"b", 20}, {"c", 30}};
  EXPECT_TRUE(OptsHandler_register_enum_option(h, "method", "b", methods, 3, false));
  EXPECT_TRUE(OptsHandler_register_generic_option(h, "input_file", nullptr, true));
  EXPECT_TRUE(OptsHandler_register_user_option(h, "myvar", "hello"));

  EXPECT_TRUE(OptsHandler_set_int_option_value(h, "verbose_level", 3));
  // A second registration under a taken name returns false and changes nothing: the value stays 3,
  // not 9, and the option stays public although false was passed.
  EXPECT_FALSE(OptsHandler_register_int_option(h, "verbose_level", 9, false));
  EXPECT_EQ(OptsHandler_get_int_option_value(h, "verbose_level"), 3);
  EXPECT_TRUE(OptsHandler_is_option_public(h, "verbose_level"));

  EXPECT_TRUE(OptsHandler_is_int_option(h, "verbose_level"));
  EXPECT_TRUE(OptsHandler_is_bool_option(h, "dynamic"));
  EXPECT_TRUE(OptsHandler_is_enum_option(h, "method"));
  EXPECT_TRUE(OptsHandler_is_generic_option(h, "input_file"));
  EXPECT_TRUE(OptsHandler_is_user_option(h, "myvar"));
  EXPECT_FALSE(OptsHandler_is_option_public(h, "method"));

  EXPECT_FALSE(OptsHandler_get_bool_option_value(h, "dynamic"));
  // The default was given as the text "b"; the enum read maps it to the number paired with it, 20.
  EXPECT_EQ(OptsHandler_get_enum_option_value(h, "method"), 20);
  EXPECT_EQ(OptsHandler_get_int_option_value(h, "method"), 20);  // no kind test
  EXPECT_EQ(OptsHandler_get_string_option_value(h, "input_file"), nullptr);
  EXPECT_STREQ(OptsHandler_get_string_option_value(h, "myvar"), "hello");

  char** values = nullptr;
  int n = 0;
  // The listing comes out in reverse order of the table, and the caller owns both the array and
  // each string in it, hence the two levels of free.
  OptsHandler_get_enum_option_values(h, "method", &values, &n);
  ASSERT_EQ(n, 3);
  EXPECT_STREQ(values[0], "c");
  EXPECT_STREQ(values[1], "b");
  EXPECT_STREQ(values[2], "a");
  for (int i = 0; i < n; ++i) std::free(values[i]);
  std::free(values);
  // A bool option answers the enum listing too, with "1" and "0" as its admissible texts.
  OptsHandler_get_enum_option_values(h, "dynamic", &values, &n);
  ASSERT_EQ(n, 2);
  EXPECT_STREQ(values[0], "1");
  EXPECT_STREQ(values[1], "0");
  for (int i = 0; i < n; ++i) std::free(values[i]);
  std::free(values);

  EXPECT_TRUE(OptsHandler_unregister_option(h, "myvar"));
  EXPECT_FALSE(OptsHandler_unregister_option(h, "myvar"));
  EXPECT_TRUE(OptsHandler_is_option_not_registered(h, "myvar"));
}

TEST_F(OptsHandlerTest, UnregisteredOptions) {
  // The number -9999 marks a missing option but is also an ordinary int, so a caller that must be
  // certain has to ask whether the name is registered.
  EXPECT_EQ(OptsHandler_get_int_option_value(h, "nope"), -9999);
  EXPECT_EQ(OptsHandler_get_enum_option_value(h, "nope"), -9999);
  // A missing option reads as true, so a bool read alone cannot show that the name is unknown.
  EXPECT_TRUE(OptsHandler_get_bool_option_value(h, "nope"));
  // The error marker is separate from nullptr, since null is a legal value of a registered option.
  EXPECT_EQ(OptsHandler_get_option_value(h, "nope"), OPTS_VALUE_ERROR);
  EXPECT_EQ(OptsHandler_get_option_value_copy(h, "nope"), nullptr);
  EXPECT_FALSE(OptsHandler_set_option_value(h, "nope", "1"));
  EXPECT_FALSE(OptsHandler_reset_option_value(h, "nope"));
  EXPECT_FALSE(OptsHandler_add_option_trigger(h, "nope", record_trigger, nullptr));
  EXPECT_FALSE(OptsHandler_is_option_public(h, "nope"));
}

TEST_F(OptsHandlerTest, IntegerTexts) {
  OptsHandler_register_int_option(h, "n", 5, true);
  // The value column counts only for accepted texts. Leading blanks and a sign are allowed,
  // trailing characters are not, even a blank, and the empty text counts as 0.
  const struct {
    const char* text;
    bool accepted;
    int value;
  } cases[] = {
      {"42", true, 42},  {"  7", true, 7},   {"+3", true, 3},     {"-12", true, -12},
      {"", true, 0},     {"0x10", false, 0}, {"12abc", false, 0}, {"12 ", false, 0},
      {"abc", false, 0},
      // past the range of an int: it was taken cut to 32 bits (99999999999
      // became 1215752191)
      {"2147483647", true, 2147483647}, {"-2147483648", true, -2147483647 - 1}, {"2147483648", false, 0},
      {"99999999999", false, 0},        {"-99999999999999999999", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Going back to 5 before each text makes a refusal visible: after "12abc" the read must still
    // give 5, not a leftover of the previous case.
    OptsHandler_set_int_option_value(h, "n", 5);
    EXPECT_EQ(OptsHandler_set_option_value(h, "n", c.text), c.accepted);
    EXPECT_EQ(OptsHandler_get_int_option_value(h, "n"), c.accepted ? c.value : 5);
  }
  // The conversion helper packs its int into a pointer, so it is unpacked before comparing; text
  // that is no number yields the same -9999 marker.
  EXPECT_EQ(PTR_TO_INT(opts_handler_get_int_value(h, "1x", nullptr)), -9999);
}

TEST_F(OptsHandlerTest, EveryTriggerRunsAlsoAfterARefusal) {
  OptsHandler_register_bool_option(h, "flag", true, true);
  TriggerLog bottom;
  TriggerLog top;
  OptsHandler_add_option_trigger(h, "flag", record_trigger, &bottom);
  OptsHandler_add_option_trigger(h, "flag", other_trigger, &top);

  top.answer = false;  // the top trigger refuses; the one below still runs
  EXPECT_FALSE(OptsHandler_set_option_value(h, "flag", "0"));
  EXPECT_EQ(top.calls, std::vector<std::string>{"flag:0:0"});
  EXPECT_EQ(bottom.calls, std::vector<std::string>{"flag:0:0"});
  // The refused set left the default in place. This read runs the triggers as well, which is why
  // both logs are emptied before the next part.
  EXPECT_TRUE(OptsHandler_get_bool_option_value(h, "flag"));
  EXPECT_FALSE(OptsHandler_set_bool_option_value(h, "flag", false));
  EXPECT_FALSE(OptsHandler_reset_option_value(h, "flag"));
  top.answer = true;

  // The check refuses before any trigger is asked.
  top.calls.clear();
  bottom.calls.clear();
  // "2" is no bool text, so the empty log proves that validation comes ahead of the triggers.
  EXPECT_FALSE(OptsHandler_set_option_value(h, "flag", "2"));
  EXPECT_TRUE(top.calls.empty());

  EXPECT_TRUE(OptsHandler_set_bool_option_value(h, "flag", false));
  EXPECT_FALSE(OptsHandler_get_bool_option_value(h, "flag"));  // a read: action 2
  EXPECT_TRUE(OptsHandler_reset_option_value(h, "flag"));
  // Set, read and reset arrive as actions 0, 2 and 1. The reset entry carries "0", the value held
  // until then, not the default being restored.
  EXPECT_EQ(bottom.calls, (std::vector<std::string>{"flag:0:0", "flag:2:0", "flag:1:0"}));

  // Removal matches on the function; the second attempt finds nothing and returns false.
  EXPECT_TRUE(OptsHandler_remove_option_trigger(h, "flag", other_trigger));
  EXPECT_FALSE(OptsHandler_remove_option_trigger(h, "flag", other_trigger));
  top.calls.clear();
  EXPECT_TRUE(OptsHandler_set_option_value(h, "flag", "0"));
  EXPECT_TRUE(top.calls.empty());
}

TEST_F(OptsHandlerTest, SameReferenceRunsCheckAndTriggersWithoutCopy) {
  OptsHandler_register_generic_option(h, "g", "start", true);
  TriggerLog log;
  OptsHandler_add_option_trigger(h, "g", record_trigger, &log);
  char* current = OptsHandler_get_string_option_value(h, "g");
  // Fetching the pointer was itself a read and may have been logged, so the log is emptied before
  // the set under test.
  log.calls.clear();
  // The argument is the very string the option holds. Freeing the old value before storing the new
  // one would leave a dangling pointer, so the stored pointer must stay the same.
  EXPECT_TRUE(OptsHandler_set_option_value(h, "g", current));
  EXPECT_EQ(OptsHandler_get_string_option_value(h, "g"), current);
  // Only the first entry is compared, because the read just above adds one of its own.
  EXPECT_EQ(log.calls.front(), "g:0:start");
}

TEST_F(OptsHandlerTest, OptionWithoutDefault) {
  OptsHandler_register_generic_option(h, "nodef", nullptr, true);
  OptsHandler_set_option_value(h, "nodef", "x");
  EXPECT_TRUE(OptsHandler_reset_option_value(h, "nodef"));
  // Null here means registered but without a value. The int read then gives 0 rather than -9999,
  // and the copy is the allocated text "NULL", which the caller frees.
  EXPECT_EQ(OptsHandler_get_option_value(h, "nodef"), nullptr);
  EXPECT_EQ(OptsHandler_get_int_option_value(h, "nodef"), 0);
  EXPECT_TRUE(OptsHandler_get_bool_option_value(h, "nodef"));
  char* copy = OptsHandler_get_option_value_copy(h, "nodef");
  EXPECT_STREQ(copy, "NULL");
  std::free(copy);
}

TEST_F(OptsHandlerTest, CopyIntoChildHandler) {
  const Opts_EnumRec values[] = {{"x", 1}, {"y", 2}};
  OptsHandler_register_enum_option(h, "e", "x", values, 2, true);
  OptsHandler_register_int_option(h, "n", 1, false);
  OptsHandler_register_generic_option(h, "empty_in_child", "a", true);
  OptsHandler_register_user_option(h, "u", "v");
  OptsHandler_set_option_value(h, "e", "y");
  OptsHandler_set_int_option_value(h, "n", 9);
  OptsHandler_set_option_value(h, "empty_in_child", "b");

  OptsHandler* child = OptsHandler_create();
  OptsHandler_register_int_option(child, "n", 1, false);
  TriggerLog refuse;
  refuse.answer = false;
  OptsHandler_add_option_trigger(child, "n", record_trigger, &refuse);
  OptsHandler_register_generic_option(child, "empty_in_child", nullptr, true);

  // Options the child lacks, "e" and "u", are registered there with kind and current value. For
  // those it already has, its own state wins: "n" keeps 1 because the trigger refuses 9, and
  // "empty_in_child" keeps null instead of taking "b".
  OptsHandler_copy_into(h, child);
  EXPECT_EQ(OptsHandler_get_enum_option_value(child, "e"), 2);
  EXPECT_FALSE(OptsHandler_set_option_value(child, "e", "z"));  // admissible values copied
  EXPECT_TRUE(OptsHandler_is_user_option(child, "u"));
  EXPECT_EQ(OptsHandler_get_int_option_value(child, "n"), 1);  // the child's trigger refused
  EXPECT_EQ(OptsHandler_get_option_value(child, "empty_in_child"), nullptr);
  OptsHandler_destroy(child);
}

TEST_F(OptsHandlerTest, ListingIsOrderedWithoutRegardToCase) {
  OptsHandler_register_generic_option(h, "bmc_length", "10", true);
  OptsHandler_register_generic_option(h, "Alpha", nullptr, true);
  OptsHandler_register_generic_option(h, "hidden", "h", false);
  OptsHandler_register_generic_option(h, "a_very_long_name", "z", true);
  FILE* f = std::tmpfile();
  OptsHandler_print_all_options(h, f, false);
  // Every value starts at column longest name + 3.
  auto pad = [](const std::string& name) { return name + std::string(19 - name.size(), ' '); };
  // Names compare as lower case: '_' sorts before 'l', so "a_very_long_name" precedes "Alpha";
  // folding to upper case would swap them. The longest name has 16 characters, giving column 19,
  // so "bmc_length" is followed by 9 blanks. The non-public "hidden" is left out.
  EXPECT_EQ(file_text(f), pad("a_very_long_name") + "\"z\"\n" + pad("Alpha") + "NULL\n" +
                              pad("bmc_length") + "\"10\"\n");
  std::fclose(f);
  f = std::tmpfile();
  OptsHandler_print_all_options(h, f, true);
  EXPECT_NE(file_text(f).find(pad("hidden") + "\"h\"\n"), std::string::npos);
  std::fclose(f);
}

TEST_F(OptsHandlerTest, IterationFollowsRegistrationOrder) {
  const char* names[] = {"zeta", "alpha", "mid", "beta"};
  for (const char* n : names) OptsHandler_register_generic_option(h, n, n, true);
  // The walk keeps its state in the handler, as no iterator is passed, so init has to precede the
  // first next and free ends it.
  Opts_Gen_init(h);
  char* name = nullptr;
  char* value = nullptr;
  std::vector<std::string> seen;
  while (Opts_Gen_next(h, &name, &value)) seen.push_back(std::string(name) + "=" + value);
  Opts_Gen_free(h);
  EXPECT_EQ(seen, (std::vector<std::string>{"zeta=zeta", "alpha=alpha", "mid=mid", "beta=beta"}));
}

TEST_F(OptsHandlerTest, GenerateTestDescriptions) {
  OptsHandler_register_bool_option(h, "b", true, true);
  OptsHandler_register_int_option(h, "i", 1, true);
  FILE* f = std::tmpfile();
  OptsHandler_generate_test(h, f, false);
  // The text is compared to the last blank and bar. A bool gets a form without value, both legal
  // values and the refused "2"; an int gets three numbers and one text that is no number.
  EXPECT_EQ(file_text(f),
            "COMMAND set\nMODELS nomodelneeded\nOPTS {\"-h\", FAIL[usage: set]}\nOPTS "
            " {b, PASS[]}\n| {b 1, PASS[]}\n| {b 0, PASS[]}\n| {b 2, FAIL[]}\n|"
            " {i 1, PASS[]}\n| {i 2, PASS[]}\n| {i 3, PASS[]}\n| {i NaN, FAIL[]}\n|");
  std::fclose(f);
}

TEST_F(OptsHandlerTest, EnumValuesAsAtomList) {
  FakeNodeServices nodes;
  // The node services must be in place before the environment and its string manager are used; the
  // end of the test undoes the steps in reverse.
  NodeServices_install(&nodes);
  VamorEnv* env = VamorEnv_create();
  UStringMgr_Pkg_init(env);
  const Opts_EnumRec values[] = {{"x", 1}, {"y", 2}, {"z", 3}};
  OptsHandler_register_enum_option(h, "e", "x", values, 3, true);
  int n = 0;
  node_ptr list = OptsHandler_get_enum_option_values_as_node(h, env, "e", &n);
  EXPECT_EQ(n, 3);
  // Listing order z, y, x, each put in front: the cons list reads x, y, z.
  std::vector<std::string> texts;
  for (node_ptr l = list; l != nullptr; l = nodes.node_right(l)) {
    node_ptr atom = nodes.node_left(l);
    EXPECT_EQ(nodes.node_type(atom), UTILS_NODE_ATOM);
    texts.push_back(nodes.sprint_node(nullptr, atom));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"x", "y", "z"}));
  // Atoms are shared: asking again gives the same nodes.
  node_ptr again = OptsHandler_get_enum_option_values_as_node(h, env, "e", &n);
  // The atoms are compared, not the list cells, since sharing is expected of the atoms only.
  EXPECT_EQ(nodes.node_left(again), nodes.node_left(list));
  UStringMgr_Pkg_quit(env);
  VamorEnv_destroy(env);
  // The services object is local to this test, so the global pointer to it must be cleared before
  // it goes out of scope.
  NodeServices_install(nullptr);
}
