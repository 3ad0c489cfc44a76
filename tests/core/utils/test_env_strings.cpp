#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <map>
#include <string>
#include <random>
#include <vector>

#include "core/utils/UStringMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/object.h"

TEST(UStringMgr, InterningGivesOneRecordPerText) {
  UStringMgr* mgr = ustring_mgr_init();
  char buffer[8] = "abc";
  UString* a = ustring_mgr_string_alloc(mgr, buffer);
  std::strcpy(buffer, "xyz");  // the manager keeps its own copy
  EXPECT_STREQ(UString_get_text(a), "abc");
  EXPECT_EQ(ustring_mgr_string_alloc(mgr, "abc"), a);
  EXPECT_NE(ustring_mgr_string_alloc(mgr, "abd"), a);
  UString* empty = ustring_mgr_string_alloc(mgr, "");
  EXPECT_EQ(ustring_mgr_string_alloc(mgr, ""), empty);
  EXPECT_EQ(mgr->string_count, 3);
  UStringMgr_destroy(mgr);
}

TEST(UStringMgr, HashAndBuckets) {
  EXPECT_EQ(ustring_mgr_hash(""), 0u);
  EXPECT_EQ(ustring_mgr_hash("abc"), 683u);
  EXPECT_EQ(ustring_mgr_hash("abc") % USTRING_MGR_BUCKETS, 172u);
  EXPECT_EQ(ustring_mgr_hash("\xff"), 4294967295u);
  EXPECT_EQ(ustring_mgr_hash("\xff") % USTRING_MGR_BUCKETS, 31u);

  UStringMgr* mgr = ustring_mgr_init();
  UString* s = ustring_mgr_string_alloc(mgr, "abc");
  bool in_bucket = false;
  for (UString* r = mgr->buckets[172]; r != nullptr; r = r->link) in_bucket |= (r == s);
  EXPECT_TRUE(in_bucket);
  UStringMgr_destroy(mgr);
}

TEST(UStringMgr, RecordsComeInChunks) {
  UStringMgr* mgr = ustring_mgr_init();
  for (int i = 0; i < 1022; ++i) ustring_mgr_string_alloc(mgr, std::to_string(i).c_str());
  EXPECT_EQ(mgr->memory_in_use, 16368);
  ustring_mgr_string_alloc(mgr, "the 1023rd text");
  EXPECT_EQ(mgr->memory_in_use, 32736);
  for (int i = 0; i < 1022; ++i) {
    EXPECT_STREQ(UString_get_text(ustring_mgr_string_alloc(mgr, std::to_string(i).c_str())),
                 std::to_string(i).c_str());
  }
  EXPECT_EQ(mgr->string_count, 1023);
  UStringMgr_destroy(mgr);
}

TEST(UStringMgr, PackageKeyIsEmptiedAtQuit) {
  VamorEnv* env = VamorEnv_create();
  UStringMgr_Pkg_init(env);
  EXPECT_TRUE(VamorEnv_has_value(env, ENV_STRING_MGR));
  UStringMgr_Pkg_quit(env);
  EXPECT_FALSE(VamorEnv_has_value(env, ENV_STRING_MGR));
  VamorEnv_destroy(env);
}

TEST(VamorEnv, FastAndOrdinaryValues) {
  VamorEnv* env = VamorEnv_create();
  int a = 1;
  int b = 2;
  // Never stored: null, also for ordinary keys before any table exists.
  EXPECT_EQ(VamorEnv_get_value(env, ENV_LOGGER), nullptr);
  EXPECT_FALSE(VamorEnv_has_value(env, ENV_LOGGER));
  EXPECT_EQ(VamorEnv_get_value(env, "eucrv"), nullptr);
  EXPECT_EQ(VamorEnv_remove_value(env, "eucrv"), nullptr);

  // Fast keys with the same slot character name the same slot.
  VamorEnv_set_value(env, "+!_logger", &a);
  EXPECT_EQ(VamorEnv_get_value(env, "+!anything"), &a);
  EXPECT_EQ(VamorEnv_get_value(env, "+!"), &a);
  VamorEnv_set_value(env, "+?_master_logic_recognizer", &b);
  EXPECT_EQ(VamorEnv_get_value(env, ENV_MASTER_LOGIC_RECOGNIZER), &b);

  for (const char* key : {"+4_trace_mgr", "hash_timers"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(VamorEnv_set_or_replace_value(env, key, &a), nullptr);
    EXPECT_EQ(VamorEnv_set_or_replace_value(env, key, &b), &a);
    EXPECT_EQ(VamorEnv_get_value(env, key), &b);
    EXPECT_EQ(VamorEnv_remove_value(env, key), &b);
    EXPECT_EQ(VamorEnv_remove_value(env, key), nullptr);
    EXPECT_FALSE(VamorEnv_has_value(env, key));
    VamorEnv_set_value(env, key, nullptr);
    EXPECT_FALSE(VamorEnv_has_value(env, key));
  }
  // The key text is copied, not kept.
  std::string key = "cmdStartTime";
  VamorEnv_set_value(env, key.c_str(), &a);
  key[0] = 'X';
  EXPECT_EQ(VamorEnv_get_value(env, "cmdStartTime"), &a);
  VamorEnv_destroy(env);
}

// Keys are told by their text wherever it lies: one buffer holding one key
// and then another, two environments asked with the same literal, and an
// environment made where a destroyed one was (same literal, same address
// possibly) each get their own value, for values, flags and removals.
TEST(VamorEnv, KeysAreToldByTheirTextWhereverItLies) {
  VamorEnv* a = VamorEnv_create();
  VamorEnv* b = VamorEnv_create();
  int x = 1, y = 2, z = 3;
  char buffer[32];
  std::strcpy(buffer, "first_key");
  VamorEnv_set_value(a, buffer, &x);
  EXPECT_EQ(VamorEnv_get_value(a, "first_key"), &x);
  std::strcpy(buffer, "second_key");
  EXPECT_EQ(VamorEnv_get_value(a, buffer), nullptr);
  VamorEnv_set_value(a, buffer, &y);
  EXPECT_EQ(VamorEnv_get_value(a, "first_key"), &x);
  EXPECT_EQ(VamorEnv_get_value(a, "second_key"), &y);
  for (int round = 0; round < 3; ++round) {
    VamorEnv_set_value(b, "first_key", &z);
    EXPECT_EQ(VamorEnv_get_value(a, "first_key"), &x);
    EXPECT_EQ(VamorEnv_get_value(b, "first_key"), &z);
    EXPECT_EQ(VamorEnv_remove_value(b, "first_key"), &z);
    EXPECT_EQ(VamorEnv_get_value(b, "first_key"), nullptr);
    VamorEnv_set_flag(b, "first_key", true);
    EXPECT_FALSE(VamorEnv_has_flag(a, "first_key"));
    EXPECT_TRUE(VamorEnv_get_flag(b, "first_key"));
    EXPECT_TRUE(VamorEnv_remove_flag(b, "first_key"));
  }
  for (int round = 0; round < 4; ++round) {
    VamorEnv_destroy(b);
    b = VamorEnv_create();
    EXPECT_EQ(VamorEnv_get_value(b, "first_key"), nullptr) << "round " << round;
    EXPECT_FALSE(VamorEnv_has_flag(b, "first_key")) << "round " << round;
    VamorEnv_set_value(b, "first_key", &z);
    EXPECT_EQ(VamorEnv_get_value(b, "first_key"), &z) << "round " << round;
  }
  VamorEnv_destroy(b);
  VamorEnv_destroy(a);
}

TEST(VamorEnv, FlagsAreIndependentOfValues) {
  VamorEnv* env = VamorEnv_create();
  int a = 1;
  EXPECT_FALSE(VamorEnv_get_flag(env, "cmdautoexec"));
  EXPECT_FALSE(VamorEnv_has_flag(env, "cmdautoexec"));
  EXPECT_FALSE(VamorEnv_remove_flag(env, "cmdautoexec"));

  VamorEnv_set_flag(env, "eucrif", false);
  EXPECT_TRUE(VamorEnv_has_flag(env, "eucrif"));
  EXPECT_FALSE(VamorEnv_get_flag(env, "eucrif"));
  EXPECT_FALSE(VamorEnv_remove_flag(env, "eucrif"));
  EXPECT_FALSE(VamorEnv_has_flag(env, "eucrif"));

  VamorEnv_set_flag(env, "_vamor_core_init_", true);
  EXPECT_TRUE(VamorEnv_get_flag(env, "_vamor_core_init_"));
  EXPECT_TRUE(VamorEnv_remove_flag(env, "_vamor_core_init_"));
  EXPECT_FALSE(VamorEnv_get_flag(env, "_vamor_core_init_"));

  // Same text as flag and as value; a flag key beginning with "+" is not a slot.
  VamorEnv_set_flag(env, "+!_logger", true);
  EXPECT_EQ(VamorEnv_get_value(env, "+!_logger"), nullptr);
  VamorEnv_set_value(env, "shared", &a);
  EXPECT_FALSE(VamorEnv_has_flag(env, "shared"));
  VamorEnv_set_flag(env, "shared", true);
  EXPECT_EQ(VamorEnv_get_value(env, "shared"), &a);
  VamorEnv_destroy(env);
}

TEST(VamorEnv, OwnedHashIsMadeOnceAndFreedWithTheEnvironment) {
  VamorEnv* env = VamorEnv_create();
  hash_ptr h = VamorEnv_get_owned_hash(env, "ewnh");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(VamorEnv_get_owned_hash(env, "ewnh"), h);
  EXPECT_EQ(VamorEnv_get_value(env, "ewnh"), h);
  hash_ptr fast = VamorEnv_get_owned_hash(env, "+@_owned");
  EXPECT_EQ(VamorEnv_get_value(env, "+@"), fast);
  insert_assoc(h, h, h);
  VamorEnv_destroy(env);  // frees both tables (checked by the sanitizer build)
}

TEST(VamorEnvDeath, UnknownOwnedKindIsAnInternalError) {
  EXPECT_EXIT(
      {
        VamorEnv* env = VamorEnv_create();
        vamor_env_add_owned(env, 7, nullptr);
        VamorEnv_destroy(env);
      },
      ::testing::ExitedWithCode(4),
      "core/cinit/VamorEnv:[0-9]+:vamor_env_deinit: reached invalid code");
}

namespace {

int g_destroyed = 0;

class Counter : public EnvObject {
 public:
  Counter(VamorEnv* env, int value) : EnvObject(env), value_(value) {}
  ~Counter() override { ++g_destroyed; }
  Object* copy() const override { return new Counter(*this); }
  int value() const { return value_; }

 private:
  int value_;
};

}  // namespace

TEST(Object, DestroyAndCopyDispatchToTheClass) {
  VamorEnv* env = VamorEnv_create();
  g_destroyed = 0;
  Object* o = new Counter(env, 42);
  Object* c = Object_copy(o);
  EXPECT_EQ(EnvObject_get_environment(static_cast<EnvObject*>(c)), env);
  EXPECT_EQ(static_cast<Counter*>(c)->value(), 42);
  Object_destroy(o);
  EnvObject_destroy(static_cast<EnvObject*>(c));
  EXPECT_EQ(g_destroyed, 2);
  VamorEnv_destroy(env);
}

TEST(ObjectDeath, CopyWithoutCopyOperationIsAnInternalError) {
  EXPECT_EXIT(
      {
        // Held by a static: still in use when the error ends the process.
        static EnvObject* o = EnvObject_create(nullptr);
        Object_copy(o);
      },
      ::testing::ExitedWithCode(4), "core/utils/object:[0-9]+:object_copy: reached invalid code");
}

/* The table grows with the strings: 200,000 names keep short chains, and
   every name still finds its one record after the table has grown. */
TEST(UStringMgr, TableGrowsWithManyNames) {
  UStringMgr* mgr = ustring_mgr_init();
  std::vector<UString*> records;
  for (int i = 0; i < 200000; ++i) records.push_back(ustring_mgr_string_alloc(mgr, ("v" + std::to_string(i)).c_str()));
  EXPECT_GT(mgr->bucket_count, 200000u / 2);
  size_t longest = 0;
  for (uint32_t b = 0; b < mgr->bucket_count; ++b) {
    size_t chain = 0;
    for (UString* r = mgr->buckets[b]; r != nullptr; r = r->link) ++chain;
    longest = std::max(longest, chain);
  }
  EXPECT_LT(longest, 64u);
  for (int i = 0; i < 200000; i += 997)
    EXPECT_EQ(ustring_mgr_string_alloc(mgr, ("v" + std::to_string(i)).c_str()), records[i]);
  EXPECT_EQ(mgr->string_count, 200000);
  UStringMgr_destroy(mgr);
}

/* A random history of interning against a map of texts to records: texts
   of every length (empty, short, longer than half of any block of copies,
   and some of hundreds of kilobytes) interleave with repeats. Each text
   must come back as the one record it got first, every record must keep
   its exact text while later copies are made beside it, and the count is
   the number of distinct texts. */
TEST(UStringMgr, RandomHistoryKeepsEveryTextAndRecord) {
  UStringMgr* mgr = ustring_mgr_init();
  std::map<std::string, UString*> model;
  std::vector<std::string> seen;
  std::mt19937_64 next(0x9E3779B97F4A7C15ull);
  for (int step = 0; step < 60000; ++step) {
    std::string text;
    const uint64_t pick = next() % 100;
    if (!seen.empty() && pick < 30) {
      text = seen[next() % seen.size()];
    } else {
      const bool huge = pick == 99 && next() % 16 == 0;
      size_t length = pick < 90 ? next() % 12 : huge ? 300000 + next() % 400000 : 1000 + next() % 5000;
      for (size_t i = 0; i < length; ++i) text.push_back(static_cast<char>('!' + next() % 90));
    }
    UString* r = ustring_mgr_string_alloc(mgr, text.c_str());
    auto [at, fresh] = model.emplace(text, r);
    if (fresh) seen.push_back(text);
    ASSERT_EQ(at->second, r) << "step " << step;
    ASSERT_STREQ(UString_get_text(r), text.c_str()) << "step " << step;
  }
  EXPECT_EQ(mgr->string_count, static_cast<int64_t>(model.size()));
  for (const auto& [text, r] : model) {
    ASSERT_EQ(std::string(UString_get_text(r)), text);
    ASSERT_EQ(ustring_mgr_string_alloc(mgr, text.c_str()), r);
  }
  EXPECT_EQ(mgr->string_count, static_cast<int64_t>(model.size()));
  UStringMgr_destroy(mgr);
}
