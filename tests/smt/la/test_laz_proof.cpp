// Proof objects of the integer layer and the translation of rational proofs
// over derived constraints into proofs with tightening leaves.
#include <gtest/gtest.h>

#include "smt/la/laz_proof.h"
#include "smt/la/laz_tables.h"
#include "smt/terms/term_manager.h"
#include "smt/utils/exception.h"

using namespace drev;
using drev::proof::Proof;

namespace {
// Checks the integer layer's proof nodes, first built by hand and then as laz::translate_proof
// returns them. The fixture makes constraint 5 a derived one, with an expansion and a tightening
// record, while 9 has neither and counts as underived. The translation tests build a small tree,
// hand it over and inspect the result's shape, the reference counts and the mapper's id counter.
// Ownership links these steps: a new node starts with one reference, a parent takes over the
// references passed to it, and a successful translation consumes its input.
struct Translation : ::testing::Test {
    TermManager tm;
    la::LinearTermMapper mapper{&tm};
    laz::LookupTables tables{&tm, &mapper};
    void SetUp() override
    {
        // A known start value shows which ids translation draws (the first leaf gets 40) and that
        // the counter is back at 40 afterwards.
        mapper.next_constraint_id = 40;
        tables.expansions_of(5) = {1, 2};
        // The multipliers follow the order of the expansion above: 2 goes with constraint 1 and -1
        // with constraint 2.
        tables.tightening_records[5] = laz::TighteningRecord{Number(3), {Number(2), Number(-1)}};
    }
};
} // namespace

TEST(LaZProofObjects, DataAndSharedChildren)
{
    auto *conflict = new laz::LaZConflict({3, 1, 2});
    EXPECT_EQ(conflict->conflict, (std::vector<int32_t>{3, 1, 2}));
    EXPECT_EQ(conflict->refcount(), 1);
    EXPECT_EQ(conflict->solver(), nullptr);
    EXPECT_EQ(conflict->proof(), nullptr);
    Proof::release(conflict);

    auto *eq = new laz::LaZEqSubProof({2, 1}, {Number(1), Number(-1, 2)});
    EXPECT_EQ(eq->coefficients[1], Number(-1, 2));
    Proof::release(eq);

    // The node holds its own reference on each child: releasing it leaves
    // children that others share alive.
    auto *left = new la::LaHyp(7, 0);
    auto *right = new la::LaHyp(8, 0);
    // The constructor below takes over the creation reference without adding one, so this extra
    // one makes the count 2 and keeps the child alive after bb is released.
    left->retain();
    right->retain();
    la::Constraint lc, rc;
    lc.kind = 1;
    lc.lc.add_term(3, Number(1));
    lc.bound = Number(4);
    rc.kind = 4;
    rc.lc = lc.lc;
    rc.bound = Number(5);
    auto *bb = new laz::LaZInternalBBProof(11, lc, left, 12, rc, right);
    lc.lc.add_term(3, Number(1));
    EXPECT_EQ(bb->left_constraint.lc.coeff_of(3), Number(1)) << "the node keeps its own copy";
    EXPECT_EQ(bb->right_constraint.bound, Number(5));
    EXPECT_EQ(left->refcount(), 2);
    Proof::release(bb);
    EXPECT_EQ(left->refcount(), 1);
    EXPECT_EQ(right->refcount(), 1);
    Proof::release(left);
    Proof::release(right);
}

TEST(LaZProofObjects, BranchAndBoundLemma)
{
    TermManager tm;
    const Term *x = tm.make_constant(tm.make_symbol("x", tm.get_int_type()));
    const Term *a = tm.make_leq(x, tm.make_number(Number(2)));
    const Term *b = tm.make_leq(tm.make_number(Number(3)), x);
    // tlit_Undef in the third place marks a lemma of two literals.
    auto *two = new laz::LaZBBLemma(make_tlit(a, false), make_tlit(b, false), tlit_Undef);
    EXPECT_EQ(two->third_literal, tlit_Undef);
    EXPECT_EQ(tlit_atom(two->second_literal), b);
    Proof::release(two);
    auto *three = new laz::LaZBBLemma(make_tlit(a, true), make_tlit(a, false), make_tlit(b, false));
    EXPECT_TRUE(tlit_negated(three->first_literal));
    EXPECT_EQ(tlit_atom(three->first_literal), a);
    EXPECT_EQ(three->refcount(), 1);
    EXPECT_EQ(three->solver(), nullptr);
    Proof::release(three);
}

TEST_F(Translation, UnderivedHypothesisIsShared)
{
    auto *h = new la::LaHyp(9, 1);
    // Translation uses up one reference and returns one. With nothing to expand, the result is h
    // itself, so the count is 2: ours and t's.
    h->retain();
    Proof *t = laz::translate_proof(h, tables, mapper);
    EXPECT_EQ(t, h);
    EXPECT_EQ(h->refcount(), 2);
    EXPECT_EQ(mapper.next_constraint_id, 40);
    Proof::release(t);
    Proof::release(h);
}

TEST_F(Translation, DerivedHypothesisBecomesOneSharedTighteningLeaf)
{
    auto *h = new la::LaHyp(5, 1);
    auto *other = new la::LaHyp(9, 0);
    h->retain();
    // 2·h + h + other, with h shared by two combination nodes.
    auto *inner = new la::LaComb(new Number(2), h, nullptr, other);
    // Third reference on h: one goes to inner, one to root, and one stays with the test for the
    // count check at the end.
    h->retain();
    auto *root = new la::LaComb(nullptr, inner, nullptr, h);
    Proof *t = laz::translate_proof(root, tables, mapper);
    EXPECT_EQ(mapper.next_constraint_id, 40);

    auto *troot = dynamic_cast<la::LaComb *>(t);
    ASSERT_NE(troot, nullptr);
    EXPECT_NE(t, root);
    EXPECT_EQ(t->refcount(), 1);
    EXPECT_EQ(troot->coefficient1, nullptr);
    EXPECT_EQ(troot->coefficient2, nullptr);
    auto *tinner = dynamic_cast<la::LaComb *>(troot->premise1);
    ASSERT_NE(tinner, nullptr);
    ASSERT_NE(tinner->coefficient1, nullptr);
    EXPECT_EQ(*tinner->coefficient1, Number(2));
    EXPECT_EQ(tinner->coefficient2, nullptr);
    EXPECT_EQ(tinner->premise2, other);
    auto *leaf = dynamic_cast<laz::LaZTighteningProof *>(troot->premise2);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(tinner->premise1, leaf);
    // One reference from each combination node; a count of 3 would mean that the translation's own
    // bookkeeping had kept one.
    EXPECT_EQ(leaf->refcount(), 2);
    EXPECT_EQ(leaf->constraints, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(leaf->coefficients, (std::vector<Number>{Number(2), Number(-1)}));
    EXPECT_EQ(leaf->constant, Number(3));
    EXPECT_EQ(leaf->id, 40);
    // The input is released: only our own reference on h is left.
    EXPECT_EQ(h->refcount(), 1);
    // Its single reference has moved from the released inner node to the translated one, so
    // releasing t frees it too.
    EXPECT_EQ(other->refcount(), 1);
    Proof::release(t);
    Proof::release(h);
}

TEST_F(Translation, DisequalitySplitsKeepTheirId)
{
    auto *a = new la::LaHyp(5, 1);
    auto *b = new la::LaHyp(5, -1);
    // The new node is passed straight in and owns a and b, so none of the three is released here.
    Proof *t = laz::translate_proof(new la::LaNeq(17, a, b), tables, mapper);
    auto *n = dynamic_cast<la::LaNeq *>(t);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->constraint_id, 17);
    auto *l1 = dynamic_cast<laz::LaZTighteningProof *>(n->first);
    auto *l2 = dynamic_cast<laz::LaZTighteningProof *>(n->second);
    ASSERT_TRUE(l1 && l2);
    // Two hypothesis nodes: two leaves, with distinct temporary ids.
    EXPECT_NE(l1->id, l2->id);
    EXPECT_EQ(mapper.next_constraint_id, 40);
    Proof::release(t);
}

TEST_F(Translation, UnknownStepIsRefused)
{
    auto *h = new la::LaHyp(5, 1);
    // The unsupported step sits beside a hypothesis that can be translated, so the refusal
    // concerns a tree that is only partly translatable.
    auto *root = new la::LaComb(nullptr, h, nullptr, new la::LaCombImp(3, 1, nullptr));
    try {
        laz::translate_proof(root, tables, mapper);
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        // rfind with position 0 matches only at the start, so this tests the prefix and leaves the
        // rest of the message open.
        EXPECT_EQ(std::string(e.what()).rfind("Unrecognized proof rule: ", 0), 0u) << e.what();
    }
    // The temporary ids are given back on the throwing path as well.
    EXPECT_EQ(mapper.next_constraint_id, 40);
    // A refused translation leaves the input with the caller, unlike a successful one; this
    // release also frees both premises.
    Proof::release(root);
}
