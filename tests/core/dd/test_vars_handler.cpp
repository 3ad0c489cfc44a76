// The variable groups handler: shared and logical groups, blocks of the
// package, levels after reordering, freeing and dissolving, and its
// messages.
#include <algorithm>
#include <random>
#include <string>

#include "dd_fixture.h"

namespace {

class VarsHandlerTest : public DdTest {
 protected:
  void TearDown() override {
    for (GroupInfo_ptr g : ids) VarsHandler_free_group(vh, g);
    ids.clear();
    DdTest::TearDown();
  }
  GroupInfo_ptr request(int level, int size, int chunk, bool share, int* low = nullptr) {
    int l = -2;
    GroupInfo_ptr g = VarsHandler_request_group(vh, level, size, chunk, share, &l);
    if (low != nullptr) *low = l;
    ids.push_back(g);
    return g;
  }
  /* Frees an identifier requested through request(). */
  bool release(GroupInfo_ptr g) {
    ids.erase(std::find(ids.begin(), ids.end(), g));
    return VarsHandler_free_group(vh, g);
  }
  void dissolve(GroupInfo_ptr g) {
    ids.erase(std::find(ids.begin(), ids.end(), g));
    VarsHandler_dissolve_group(vh, g);
  }
  std::string groups() {
    CapturedText text;
    VarsHandler_print_groups(vh, text.file());
    return text.take();
  }
  size_t blocks() { return dd->dd->blockTree()->children.size(); }

  std::vector<GroupInfo_ptr> ids;
};

// A scope reads the verbosity once: the messages inside it follow the value
// at its start, whatever the option is set to meanwhile, and the option
// decides again once it closes.
TEST_F(VarsHandlerTest, ALogScopeFixesTheVerbosityOfItsMessages) {
  set_verbose(10);
  logged();
  {
    DdLogScope scope(dd);
    set_verbose(0);
    GroupInfo_ptr g = request(-1, 1, 1, true);
    EXPECT_EQ(logged(),
              "VarsHandler: creating physical var block at index 1, size 1\n"
              "dd_new_var_block: low=1, idx=1, size=1\n");
    {
      DdLogScope inner(dd);  // nested: the outer value stands
      release(g);
      EXPECT_NE(logged().find("VarsHandler: freeing group: id=0"), std::string::npos);
    }
  }
  GroupInfo_ptr quiet = request(-1, 1, 1, true);
  EXPECT_EQ(logged(), "");
  {
    DdLogScope scope(dd);
    set_verbose(10);
    release(quiet);
    EXPECT_EQ(logged(), "");
  }
  GroupInfo_ptr loud = request(-1, 1, 1, true);
  EXPECT_NE(logged().find("VarsHandler: creating physical var block"), std::string::npos);
  release(loud);
}

}  // namespace

TEST_F(VarsHandlerTest, ReservationsOfOneRangeShareOnePhysicalGroup) {
  int low = 0;
  GroupInfo_ptr a = request(-1, 3, 1, true, &low);
  /* new variables up to index 3; index 0 stays outside every group */
  EXPECT_EQ(low, 1);
  EXPECT_EQ(dd_get_var_count(dd), 4);
  GroupInfo_ptr b = request(1, 3, 1, true, &low);
  EXPECT_EQ(low, 1);
  EXPECT_EQ(a->lev_low, 1);
  EXPECT_EQ(b->lev_high, 3);
  EXPECT_EQ(groups(), "P 1-3 idx:1 chunk:1 (2 users: 0 1)\n");
  EXPECT_EQ(blocks(), 1u);
  EXPECT_FALSE(release(a));
  EXPECT_EQ(groups(), "P 1-3 idx:1 chunk:1 (1 users: 1)\n");
  EXPECT_TRUE(release(b));
  EXPECT_EQ(groups(), "");
  EXPECT_EQ(blocks(), 0u);
}

TEST_F(VarsHandlerTest, InnerRangesBecomeLogicalOrNewPhysicalGroups) {
  int low = 0;
  request(-1, 4, 1, true, &low);
  GroupInfo_ptr inner = request(2, 2, 1, true, &low);
  EXPECT_EQ(low, 2);
  EXPECT_EQ(groups(), "P 1-4 idx:1 chunk:1 (1 users: 0)\n  L 2-3 idx:2 chunk:1 (1 users: 1)\n");
  EXPECT_EQ(blocks(), 1u);
  EXPECT_TRUE(VarsHandler_range_is_groupable(vh, 2, 2, 1));
  EXPECT_FALSE(VarsHandler_range_is_groupable(vh, 3, 4, 1));
  EXPECT_FALSE(VarsHandler_range_is_groupable(vh, 1, 2, 2));
  EXPECT_TRUE(VarsHandler_range_is_groupable(vh, 6, 2, 2));

  /* another chunk at the same low level: a physical group after it */
  request(1, 2, 2, true, &low);
  EXPECT_EQ(low, 5);
  EXPECT_EQ(groups(),
            "P 1-4 idx:1 chunk:1 (1 users: 0)\n  L 2-3 idx:2 chunk:1 (1 users: 1)\n"
            "P 5-6 idx:5 chunk:2 (1 users: 2)\n");
  EXPECT_EQ(blocks(), 2u);

  /* the logical group goes with its only user; the physical one stays */
  EXPECT_TRUE(release(inner));
  EXPECT_EQ(groups(), "P 1-4 idx:1 chunk:1 (1 users: 0)\nP 5-6 idx:5 chunk:2 (1 users: 2)\n");
}

TEST_F(VarsHandlerTest, PrintedUsersAreInIdentifierOrder) {
  GroupInfo_ptr a = request(-1, 3, 1, true);
  GroupInfo_ptr b = request(-1, 2, 1, true);
  request(1, 3, 1, true);
  EXPECT_EQ(b->lev_low, 4);
  release(b);
  EXPECT_EQ(groups(), "P 1-3 idx:1 chunk:1 (2 users: 0 2)\n");
  (void)a;
}

TEST_F(VarsHandlerTest, LevelsAreRefreshedAfterAReorderingThatSwapsGroups) {
  GroupInfo_ptr a = request(-1, 2, 1, true);
  GroupInfo_ptr b = request(-1, 2, 1, true);
  EXPECT_EQ(groups(), "P 1-2 idx:1 chunk:1 (1 users: 0)\nP 3-4 idx:3 chunk:1 (1 users: 1)\n");
  int perm[] = {0, 3, 4, 1, 2};
  ASSERT_EQ(dd_shuffle_order(dd, perm), 1);
  VarsHandler_refresh_levels(vh);
  EXPECT_EQ(groups(), "P 1-2 idx:3 chunk:1 (1 users: 1)\nP 3-4 idx:1 chunk:1 (1 users: 0)\n");
  EXPECT_EQ(a->lev_low, 3);
  EXPECT_EQ(a->lev_high, 4);
  EXPECT_EQ(b->lev_low, 1);
  /* sifting moves the groups as wholes */
  for (int i = 0; i < 5; ++i) var(i);
  bdd_handle f = keep(bdd_and(dd, dd->dd->bddIthVar(1), dd->dd->bddIthVar(4)));
  dd_reorder(dd, 14, 0);
  VarsHandler_refresh_levels(vh);
  EXPECT_EQ(dd_level_of_index(dd, 2), dd_level_of_index(dd, 1) + 1);
  EXPECT_EQ(dd_level_of_index(dd, 4), dd_level_of_index(dd, 3) + 1);
  EXPECT_EQ(a->lev_low, dd_level_of_index(dd, 1));
  EXPECT_EQ(b->lev_low, dd_level_of_index(dd, 3));
  EXPECT_LT(vh->groups[0]->lev_low, vh->groups[1]->lev_low);
  (void)f;
}

TEST_F(VarsHandlerTest, DissolvingRemovesTheWholeStructureAndInvalidatesItsUsers) {
  GroupInfo_ptr top = request(-1, 4, 1, true);
  GroupInfo_ptr inner = request(2, 2, 1, true);
  GroupInfo_ptr other = request(-1, 2, 3, true);
  dissolve(top);
  EXPECT_EQ(inner->lev_low, -1);
  EXPECT_EQ(inner->lev_high, -1);
  EXPECT_EQ(groups(), "P 5-6 idx:5 chunk:3 (1 users: 2)\n");
  EXPECT_EQ(blocks(), 1u);
  /* an invalidated identifier only goes */
  EXPECT_FALSE(release(inner));
  EXPECT_EQ(groups(), "P 5-6 idx:5 chunk:3 (1 users: 2)\n");

  /* an identifier held below the top level leaves its group; the others stay */
  GroupInfo_ptr sub = request(5, 1, 3, true);
  EXPECT_EQ(groups(), "P 5-6 idx:5 chunk:3 (1 users: 2)\n  L 5-5 idx:5 chunk:3 (1 users: 3)\n");
  dissolve(sub);
  EXPECT_EQ(groups(), "P 5-6 idx:5 chunk:3 (1 users: 2)\n");
  (void)other;
}

TEST_F(VarsHandlerTest, BlockFailureIsReportedAndReorderingRestored) {
  request(-1, 4, 1, true);
  for (int i = 0; i < 9; ++i) var(i);
  dd_autodyn_enable(dd, 4);
  const std::string text = error_of([&] {
    int low = 0;
    VarsHandler_request_group(vh, 3, 4, 1, false, &low);
  });
  EXPECT_TRUE(contains(text, "dd_new_var_block: group = NULL")) << text;
  EXPECT_TRUE(contains(text, "vars_handler: Failure during variable group construction\n")) << text;
  int method = 0;
  EXPECT_EQ(dd_get_reordering_status(dd, &method), 1);
  EXPECT_EQ(method, 4);
  EXPECT_EQ(groups(), "P 1-4 idx:1 chunk:1 (1 users: 0)\n");
  dd_autodyn_disable(dd);
}

TEST_F(VarsHandlerTest, MessagesAreLoggedAboveVerboseLevelNine) {
  set_verbose(9);
  logged();
  GroupInfo_ptr quiet = request(-1, 1, 1, true);
  EXPECT_EQ(logged(), "dd_new_var_block: low=1, idx=1, size=1\n");  /* the block's own line only */
  release(quiet);
  set_verbose(10);
  logged();
  GroupInfo_ptr g = request(-1, 3, 1, true);
  EXPECT_EQ(logged(),
            "VarsHandler: creating physical var block at index 2, size 3\n"
            "dd_new_var_block: low=2, idx=2, size=3\n");
  release(g);
  EXPECT_EQ(logged(),
            "VarsHandler: freeing group: id=1 low=2, len=3\n"
            "VarsHandler: removing physical group at level 2, size 3\n"
            "dd_free_var_block: low=2, idx=2, size=3\n");
  GroupInfo_ptr d = request(-1, 1, 1, true);
  logged();
  dissolve(d);
  EXPECT_EQ(logged(),
            "VarsHandler: dissolving group: id=2 low=5, len=1\n"
            "dd_free_var_block: low=5, idx=5, size=1\n");
}

namespace {

/* The groups and the package's blocks as text, users by their place in
   `made` (identifier numbers differ between two runs of one handler). */
void vh_groups_text(std::string& s, const std::vector<VarsGroup*>& list, const VarsGroup* parent, int depth,
                    const std::vector<GroupInfo_ptr>& made) {
  for (const VarsGroup* g : list) {
    s += std::string(static_cast<size_t>(2 * depth), ' ') + (g->block != nullptr ? "P " : "L ") +
         std::to_string(g->lev_low) + "-" + std::to_string(g->lev_high) + " chunk " + std::to_string(g->chunk) +
         (g->parent != parent ? " <wrong parent>" : "") + " users";
    for (const GroupInfo* u : g->users) s += " " + std::to_string(std::find(made.begin(), made.end(), u) - made.begin());
    s += "\n";
    vh_groups_text(s, g->children, g, depth + 1, made);
  }
}

void vh_blocks_text(std::string& s, const dd_block* b, int depth) {
  for (const dd_block* c : b->children) {
    s += std::string(static_cast<size_t>(2 * depth), ' ') + "block " + std::to_string(c->firstIndex) + "+" +
         std::to_string(c->size) + (c->parent != b ? " <wrong parent>" : "") + "\n";
    vh_blocks_text(s, c, depth + 1);
  }
}

class VarsHandlerBulkTest : public VarsHandlerTest {
 protected:
  /* the tree, the blocks and the levels of the identifiers still held */
  std::string vh_tree_text_of(const std::vector<GroupInfo_ptr>& made, const std::vector<GroupInfo_ptr>& given = {}) {
    std::string s;
    vh_groups_text(s, vh->groups, nullptr, 0, made);
    vh_blocks_text(s, dd->dd->blockTree(), 0);
    for (size_t i = 0; i < made.size(); ++i)
      if (made[i] != nullptr && std::find(given.begin(), given.end(), made[i]) == given.end())
        s += std::to_string(i) + ": " + std::to_string(made[i]->lev_low) + "-" + std::to_string(made[i]->lev_high) + "\n";
    return s;
  }
  std::string vh_first_tree;
};

}  // namespace

/* Giving identifiers back all at once leaves the groups, the users, the
   package's blocks and the other identifiers' levels as giving them back
   one after the other does: random requests (shared, nested logical
   groups, of both chunk sizes) are made twice over, and a random share of them given back each
   way. */
TEST_F(VarsHandlerBulkTest, IdentifiersGivenBackAtOnceLeaveWhatOneByOneLeaves) {
  for (unsigned seed = 1; seed <= 30; ++seed) {
    std::mt19937 rng(seed);
    struct Ask {
      int level, size, chunk;
      bool share;
    };
    std::vector<Ask> asks;
    for (int k = 0; k < 60; ++k) {
      const int chunk = 1 + static_cast<int>(rng() % 2);
      const int size = chunk * (1 + static_cast<int>(rng() % 4));
      const int level = 1 + static_cast<int>(rng() % 40);
      asks.push_back({level, size, chunk, true});
    }
    std::vector<size_t> picked;
    for (size_t i = 0; i < asks.size(); ++i)
      if (rng() % 3 != 0) picked.push_back(i);
    std::shuffle(picked.begin(), picked.end(), rng);
    /* both runs in the same variables: a request then never makes new ones */
    bdd_free(dd, bdd_new_var_with_index(dd, 600));
    std::string after[2];
    for (int way = 0; way < 2; ++way) {
      std::vector<GroupInfo_ptr> made;
      for (const Ask& a : asks) {
        if (!VarsHandler_range_is_groupable(vh, a.level, a.size, a.chunk)) {
          made.push_back(nullptr);
          continue;
        }
        made.push_back(request(a.level, a.size, a.chunk, a.share));
      }
      std::vector<GroupInfo_ptr> given;
      for (size_t i : picked)
        if (made[i] != nullptr) given.push_back(made[i]);
      const std::string before = vh_tree_text_of(made);
      if (way == 0) {
        for (GroupInfo_ptr g : given) release(g);
      } else {
        for (GroupInfo_ptr g : given) ids.erase(std::find(ids.begin(), ids.end(), g));
        VarsHandler_free_groups(vh, given);
      }
      after[way] = vh_tree_text_of(made, given);
      if (way == 1) {
        EXPECT_EQ(before, vh_first_tree) << "seed " << seed;
      }
      vh_first_tree = before;
      for (GroupInfo_ptr g : std::vector<GroupInfo_ptr>(ids)) release(g);
      EXPECT_EQ(groups(), "");
      EXPECT_EQ(blocks(), 0u);
    }
    EXPECT_EQ(after[0], after[1]) << "seed " << seed;
    EXPECT_EQ(after[0].find("wrong parent"), std::string::npos);
  }
}

/* A handler ended while it still holds groups, nested and side by side,
   dissolves all their blocks in the manager, which goes on making blocks
   and sifting; nested requests give the tree as before. */
TEST_F(VarsHandlerTest, EndingTheHandlerDissolvesTheBlocksOfGroupsStillHeld) {
  bdd_free(dd, bdd_new_var_with_index(dd, 40));
  request(1, 8, 1, true);
  request(2, 2, 1, true);
  request(5, 2, 1, false);
  request(12, 4, 2, true);
  request(20, 3, 1, true);
  const size_t held_blocks = blocks();
  ASSERT_GT(held_blocks, 1u);
  const std::string held = groups();
  ids.clear();
  VarsHandler_destroy(vh);
  vh = VarsHandler_create(dd);
  VamorEnv_set_or_replace_value(env, ENV_DD_VARS_HANDLER, vh);
  EXPECT_EQ(blocks(), 0u);
  dd_reorder(dd, 4, 0); /* sifting, over the variables of no block */
  request(1, 8, 1, true);
  request(2, 2, 1, true);
  request(5, 2, 1, false);
  request(12, 4, 2, true);
  request(20, 3, 1, true);
  EXPECT_EQ(groups(), held);
  EXPECT_EQ(blocks(), held_blocks);
}

/* A handler ended just before its manager leaves the blocks of the groups
   it still holds to the manager, which frees them at its own end. */
TEST_F(VarsHandlerTest, EndingTheHandlerBeforeItsManagerLeavesTheBlocks) {
  bdd_free(dd, bdd_new_var_with_index(dd, 20));
  request(1, 8, 1, true);
  request(2, 2, 1, true);
  request(12, 4, 2, true);
  const size_t held_blocks = blocks();
  ASSERT_GT(held_blocks, 1u);
  ids.clear();
  VarsHandler_destroy_before_manager(vh, true);
  vh = VarsHandler_create(dd);
  VamorEnv_set_or_replace_value(env, ENV_DD_VARS_HANDLER, vh);
  EXPECT_EQ(blocks(), held_blocks);
}
