// The BDD state machine on small models: reachable layers and their
// resumption, diameter, images against the transition relation, fair
// states with justice, deadlocks, copies sharing the cache, and the three
// partition methods giving the same machine.
#include "tests/core/fsm/bdd/bdd_fsm_fixture.h"

namespace {

// Builds small machines from model text and compares the state sets they return with the BDDs of
// expressions over the same variables; equal sets have equal handles, so the comparison is exact.
// ref wraps each returned handle so that it is released before the fixture checks for leftover
// references. Reachability results are kept in a cache belonging to the machine, which lets a
// bounded search go on later and lets copies see each other's results.
TEST_F(BddFsmTest, CounterReachesEightStatesInEightLayersForEveryPartitionMethod) {
  ASSERT_TRUE(build(kCounterModel));
  int diameter = -1;
  EXPECT_TRUE(BddFsm_compute_reachable(fsm, -1, -1, &diameter));
  // The diameter counts layers, the initial one included: x = 7 is seven steps away, yet the
  // result is 8.
  EXPECT_EQ(diameter, 8);
  BddRef reach = ref(BddFsm_get_reachable_states(fsm));
  EXPECT_EQ(count(reach), 8.0);
  // b flips on every step and so does the parity of x, also from 7 back to 0. Starting at x = 0
  // with b false, b holds exactly when x is odd, which leaves 8 of the 16 states.
  EXPECT_EQ(reach, bdd("(x mod 2 = 0 & !b) | (x mod 2 = 1 & b)"));
  for (int i = 0; i < 8; ++i) {
    BddRef layer = ref(BddFsm_get_reachable_layer(fsm, i));
    // x = i alone covers both values of b; the intersection with reach leaves the one state of
    // this layer.
    EXPECT_EQ(layer, bdd("x = " + std::to_string(i)) & reach) << i;
  }
  // An index outside 0 to 7 gives the empty set rather than an error.
  EXPECT_TRUE(ref(BddFsm_get_reachable_layer(fsm, 8)).is_false());
  EXPECT_TRUE(ref(BddFsm_get_reachable_layer(fsm, -1)).is_false());
  BddRef x5 = bdd("x = 5");
  EXPECT_EQ(BddFsm_get_distance_of_states(fsm, x5.get()), 5);
  BddRef x3or5 = bdd("x = 3 | x = 5");
  // The distance is that of the nearest layer the set touches, 3 here. No single layer holds the
  // whole set, and the ring index is -1.
  EXPECT_EQ(BddFsm_get_distance_of_states(fsm, x3or5.get()), 3);
  EXPECT_EQ(BddFsm_get_ring_index_of_states(fsm, x3or5.get()), -1);
  EXPECT_TRUE(BddFsm_is_total(fsm));
  EXPECT_TRUE(BddFsm_is_deadlock_free(fsm));
}

TEST_F(BddFsmTest, ImagesAgreeWithTheMonolithicRelationUnderEachMethod) {
  ASSERT_TRUE(build(kCounterModel));
  for (int method : {TRANS_TYPE_MONOLITHIC, TRANS_TYPE_THRESHOLD, TRANS_TYPE_IWLS95}) {
    // build_fsm overwrites fsm without freeing it, so the old machine has to go first. The layers
    // are already committed by build, which is why only the machine is rebuilt here.
    BddFsm_destroy(fsm);
    fsm = nullptr;
    build_fsm(method);
    EXPECT_EQ(BddFsm_get_diameter(fsm), 8) << method;
    // Three states: one with x = 2 and both with x = 6. Images are not limited to reachable
    // states, so x = 6 with b true counts as well.
    BddRef s = bdd("x = 2 & !b | x = 6");
    BddRef img = ref(BddFsm_get_image(fsm, s.get()));
    EXPECT_EQ(img, bdd("x = 3 & b | x = 7")) << method;
    BddRef pre = ref(BddFsm_get_preimage(fsm, img.get()));
    // Each state of the counter has exactly one predecessor, so going back from the image returns
    // the starting set and nothing more.
    EXPECT_EQ(pre, bdd("x = 2 & !b | x = 6")) << method;
    BddRef k1 = ref(BddFsm_get_k_backward_image(fsm, img.get(), 1));
    EXPECT_EQ(k1, pre) << method;
    BddRef k2 = ref(BddFsm_get_k_backward_image(fsm, img.get(), 2));
    EXPECT_TRUE(k2.is_false()) << "a deterministic machine has one successor";
  }
}

TEST_F(BddFsmTest, BoundedSearchResumesFromItsFrontier) {
  ASSERT_TRUE(build(kCounterModel));
  // With a bound of 0 the search cannot finish, and the false result says that the set is still
  // partial.
  EXPECT_FALSE(BddFsm_expand_cached_reachable_states(fsm, 0, -1));
  EXPECT_FALSE(BddFsm_reachable_states_computed(fsm));
  EXPECT_FALSE(BddFsm_expand_cached_reachable_states(fsm, 3, -1));
  bdd_handle* layers = nullptr;
  int n = 0;
  EXPECT_FALSE(BddFsm_get_cached_reachable_states(fsm, &layers, &n));
  // The initial layer plus three steps make four layers, with indices 0 to 3.
  EXPECT_EQ(n, 4);
  // Entries of this array are cumulative: entry 3 holds all states with x up to 3, whereas
  // BddFsm_get_reachable_layer gives only the new ones. The handles stay with the cache, so a
  // duplicate is handed to ref, which releases it.
  EXPECT_EQ(ref(bdd_dup(dd, layers[3])), bdd("x <= 3 & (x mod 2 = 1 <-> b)"));
  EXPECT_TRUE(BddFsm_expand_cached_reachable_states(fsm, -1, -1));
  EXPECT_EQ(BddFsm_get_diameter(fsm), 8);
}

TEST_F(BddFsmTest, EmptyInitCompletesAtOnceWithNoLayer) {
  ASSERT_TRUE(build("MODULE main\nVAR x : boolean;\nINIT x & !x\nTRANS next(x) = x\n"));
  // The warning is already written while the machine is built.
  EXPECT_NE(err.take().find("The initial states set of the finite state machine is empty."), std::string::npos);
  // Without an initial state the search is complete at once: the result is true although no state
  // is found.
  EXPECT_TRUE(BddFsm_expand_cached_reachable_states(fsm, -1, -1));
  EXPECT_EQ(BddFsm_get_diameter(fsm), 0);
  EXPECT_TRUE(ref(BddFsm_get_reachable_states(fsm)).is_false());
}

TEST_F(BddFsmTest, AllStatesInitialGiveOneLayer) {
  ASSERT_TRUE(build("MODULE main\nVAR x : boolean;\nTRANS next(x) = !x\n"));
  // The first step finds no new state, so the initial layer is the only one.
  EXPECT_EQ(BddFsm_get_diameter(fsm), 1);
}

TEST_F(BddFsmTest, JusticeRestrictsFairStatesAndCopiesShareTheCache) {
  /* x may stay at 3 for ever; the justice constraint x != 3 excludes the
     paths that do. */
  ASSERT_TRUE(build("MODULE main\nVAR x : 0..3;\nINIT x = 0\n"
                    "TRANS (x < 3 -> next(x) = x + 1) & (x = 3 -> next(x) = 3)\nJUSTICE x != 3\n"));
  BddFsm_ptr copy = BddFsm_copy(fsm);
  BddRef fair = ref(BddFsm_get_fair_states(copy));
  EXPECT_TRUE(fair.is_false()) << "every path ends in the self-loop at 3";
  // The query went to the copy, but the result has to appear in the machine it was copied from.
  EXPECT_NE(fsm->cache->fair_states, nullptr) << "the copy filled the shared cache";
  // The fixture destroys only fsm; a copy left alive would keep its handles referenced.
  BddFsm_destroy(copy);
}

TEST_F(BddFsmTest, FalseJusticeMakesEveryPairUnfair) {
  ASSERT_TRUE(build(std::string(kCounterModel) + "JUSTICE FALSE\n"));
  // A constraint that never holds cannot hold infinitely often, so no path is fair.
  EXPECT_TRUE(ref(BddFsm_get_fair_state_input_pairs(fsm)).is_false());
}

TEST_F(BddFsmTest, FairStatesOfATwoCycleWithJustice) {
  ASSERT_TRUE(build("MODULE main\nVAR x : 0..3;\nINIT x = 0\n"
                    "TRANS (x = 0 -> next(x) in {1, 2}) & (x = 1 -> next(x) = 1) & (x = 2 -> next(x) = 3)"
                    " & (x = 3 -> next(x) = 2)\nJUSTICE x = 3\n"));
  BddRef fair = ref(BddFsm_get_fair_states(fsm));
  // From 0 the path 2, 3, 2, 3 and so on meets x = 3 again and again. One such path is enough,
  // although 0 can also move to 1, which loops on itself and never meets the constraint.
  EXPECT_EQ(fair, bdd("x = 0 | x = 2 | x = 3"));
  EXPECT_TRUE(BddFsm_is_fair_states(fsm, bdd("x = 2").get()));
  EXPECT_FALSE(BddFsm_is_fair_states(fsm, bdd("x = 1").get()));
}

TEST_F(BddFsmTest, DeadlocksAreNoSuccessorStatesThatAreReachable) {
  ASSERT_TRUE(build("MODULE main\nVAR x : 0..3;\nINIT x = 0\nTRANS (x = 0 -> next(x) = 1) & (x = 1 -> next(x) = 0)"
                    " & (x = 2 -> FALSE)\n"));
  // x = 2 has no successor, so the relation is not total. Only 0 and 1 are reachable, so the
  // machine is still free of deadlock. For x = 3 no implication applies and every successor is
  // allowed.
  EXPECT_FALSE(BddFsm_is_total(fsm));
  EXPECT_EQ(ref(BddFsm_get_not_successor_states(fsm)), bdd("x = 2"));
  EXPECT_TRUE(BddFsm_is_deadlock_free(fsm));
}

TEST_F(BddFsmTest, ReportsPrintDiameterAndCounts) {
  ASSERT_TRUE(build(kCounterModel));
  // Drops what building the model printed, so that the text below comes from the report alone.
  out.take();
  BddFsm_print_reachable_states_info(fsm, false, false, false,
                                     StreamMgr_get_output_ostream(streams));
  const std::string text = out.take();
  EXPECT_NE(text.find("system diameter: 8\n"), std::string::npos) << text;
  // 16 is the eight values of x times the two of b.
  EXPECT_NE(text.find("reachable states: 8 (2^3) out of 16 (2^4)\n"), std::string::npos) << text;
  BddFsm_check_machine(fsm);
  EXPECT_NE(out.take().find("The transition relation is total: No deadlock state exists\n"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(BddFsmTest, MachineCheckNamesAStateWithoutSuccessorsAndTellsWhetherItIsReachable) {
  ASSERT_TRUE(build("MODULE main\nVAR x : 0..3;\nINIT x = 0\nTRANS (x = 0 -> next(x) = 1) & (x = 1 -> next(x) = 0)"
                    " & (x = 2 -> FALSE)\n"));
  // Empties the captured output before the check under test writes to it.
  out.take();
  BddFsm_check_machine(fsm);
  const std::string text = out.take();
  EXPECT_NE(text.find("The transition relation is not total. A state without\nsuccessors is:\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("x = 2"), std::string::npos) << text;
  EXPECT_NE(text.find("However, all the states without successors are\nnon-reachable, so the machine is "
                      "deadlock-free.\n"),
            std::string::npos)
      << text;
}

TEST_F(BddFsmTest, DotDumpLabelsTheChosenSetsAndTheExpressionBits) {
  ASSERT_TRUE(build(kCounterModel));
  char path[] = "/tmp/bddfsm_dotXXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // The stream takes over the descriptor, so closing f closes both.
  FILE* f = fdopen(fd, "w");
  node_ptr e = Compile_FlattenExpr(st(), expr("x"), nullptr);
  // Of the five flags the first and the last are set; the dump must then label Init and Reachables
  // but not Invar. The string "x" names the bits of the expression, as in x[0].
  EXPECT_EQ(BddFsm_dump_fsm(fsm, env, e, "x", true, false, false, false, true, f), 0);
  // Closing flushes the buffered text and has to come before the file is read back.
  std::fclose(f);
  std::ifstream in(path);
  const std::string dot((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path);
  for (const char* label : {"Init", "Reachables", "x[0]"}) EXPECT_NE(dot.find(label), std::string::npos) << label;
  EXPECT_EQ(dot.find("Invar"), std::string::npos);
}

}  // namespace
