/*
 * Checks that a term table shares equal terms, hands out consecutive ids from 1, and numbers on
 * from the largest surviving id after a garbage collection. The fixture builds every term from one
 * constant and one unary function, so a term's id follows from how many distinct terms came before
 * it.
 */
#include "smt/terms/signature.h"
#include "smt/terms/term.h"
#include "smt/terms/types.h"

#include <gtest/gtest.h>

using namespace drev;

namespace {

struct TermTableTest : ::testing::Test {
    // Members initialise in declaration order: the types come from u, and the symbols need sig.
    TypeUniverse u;
    const Type *S = u.get_simple_type("S");
    const Type *app = u.get_application_type();
    Signature sig{&u};
    TermTable table;
    Symbol *c = sig.declare("c", S);
    Symbol *f = sig.declare("f", u.get_compound_type({app, S, S}));

    const Term *leaf() { return table.find_or_create(c, nullptr); }
    // The address of the parameter serves as a one-element argument array.
    const Term *apply_f(const Term *a) { return table.find_or_create(f, &a); }
};

} // namespace

TEST_F(TermTableTest, IdsHashesAndSharing)
{
    const Term *t = leaf();
    EXPECT_EQ(t->id, 1u);
    EXPECT_EQ(leaf(), t);
    EXPECT_EQ(TermTable::TermHash()(t), c->id);
    const Term *ft = apply_f(t);
    EXPECT_EQ(ft->id, 2u); // the repeated request used no id
    EXPECT_EQ(apply_f(t), ft);
    EXPECT_EQ(term_head_to_string(ft), "(f _)");
    EXPECT_EQ(term_to_string(apply_f(ft)), "(f (f c))");
    EXPECT_EQ(table.size(), 3u);
}

TEST_F(TermTableTest, CollectionRenumbersAfterLargestSurvivor)
{
    std::vector<const Term *> chain{leaf()};
    for (int i = 0; i < 999; ++i) {
        chain.push_back(apply_f(chain.back()));
    }
    ASSERT_EQ(chain.back()->id, 1000u);
    TermBits keep;
    for (int i = 0; i < 500; ++i) {
        set_bit(keep, chain[i]->id);
    }
    // Bits 0 to 500 remain, so ids 501 to 1000 lie past the end and count as unmarked.
    keep.resize(501); // shorter than the largest id: everything beyond it goes
    EXPECT_EQ(table.collect_garbage(keep), 500u);
    EXPECT_EQ(table.size(), 500u);
    EXPECT_EQ(table.next_id(), 501u);
    const Term *again = apply_f(chain[499]);
    EXPECT_EQ(again->id, 501u);
    // The survivor with id 500 is still found by its head and argument.
    EXPECT_EQ(apply_f(chain[498]), chain[499]);

    TermBits none;
    EXPECT_EQ(table.collect_garbage(none), 501u);
    EXPECT_EQ(table.next_id(), 1u);
    EXPECT_EQ(leaf()->id, 1u);
}
