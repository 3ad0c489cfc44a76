/*
 * Exercises the type universe and the signature built on it: interning, subtyping, error texts,
 * removal and garbage collection. Simple types are distinct by identity while compound types are
 * shared by their components, and symbols are looked up by name. The expected ids depend on the
 * exact order of the declarations in each test, so adding one in the middle shifts the later
 * numbers.
 */
#include "smt/terms/signature.h"
#include "smt/terms/types.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace drev;

namespace {

// Returns the message so that a test can compare it whole; a call that raises nothing yields a
// text that no expected message equals. Exceptions not derived from Exception pass through.
std::string error_of(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.what();
    }
    return "<no error>";
}

struct UniverseFixture : ::testing::Test {
    // The application type has id 1 although it is fetched last, so Bool, Real and Int get 2, 3
    // and 4.
    TypeUniverse u;
    const Type *Bool = u.get_simple_type("Bool");
    const Type *Real = u.get_simple_type("Real");
    const Type *Int = u.get_simple_type("Int");
    const Type *app = u.get_application_type();
};

} // namespace

TEST_F(UniverseFixture, SimpleAndCompoundTypes)
{
    EXPECT_EQ(app->id, 1u);
    EXPECT_EQ(app->to_string(), "->");
    EXPECT_EQ(Bool->id, 2u);
    EXPECT_EQ(Int->id, 4u);
    // Asking for the same name again makes a new simple type, so callers must keep the pointer
    // they got.
    const Type *other = u.get_simple_type("Int");
    EXPECT_NE(other, Int);
    EXPECT_EQ(other->id, 5u);

    const Type *f = u.get_compound_type({app, Int, Bool});
    EXPECT_EQ(f, u.get_compound_type({app, Int, Bool}));
    // Compound types carry id 0 and are told apart by their component pointers, which is why
    // swapping Int for its namesake below gives another type.
    EXPECT_EQ(f->id, 0u);
    EXPECT_EQ(f->to_string(), "<->, Int, Bool, >");
    EXPECT_EQ(u.get_compound_type({})->to_string(), "<>");
    EXPECT_NE(u.get_compound_type({app, other, Bool}), f);

    const Type *anon = u.get_simple_type("");
    EXPECT_EQ(anon->to_string(), "T(" + std::to_string(anon->id) + ")");
}

TEST_F(UniverseFixture, SubtypeRelation)
{
    // The supertype comes first here, whereas is_subtype takes the subtype first.
    u.add_subtype(Real, Int);
    EXPECT_TRUE(u.is_subtype(Int, Real));
    EXPECT_FALSE(u.is_subtype(Real, Int));
    EXPECT_TRUE(u.is_subtype(Int, Int));
    // Every position in the same direction, function arguments included.
    EXPECT_TRUE(u.is_subtype(u.get_compound_type({app, Int, Int}), u.get_compound_type({app, Real, Real})));
    EXPECT_FALSE(u.is_subtype(u.get_compound_type({app, Real, Int}), u.get_compound_type({app, Int, Int})));
    const Type *empty = u.get_compound_type({});
    EXPECT_TRUE(u.is_subtype(empty, empty));
    // Compound types of different lengths are unrelated, even when one is empty.
    EXPECT_FALSE(u.is_subtype(empty, u.get_compound_type({app})));

    // Int is already below Real, so the reverse entry would close a cycle.
    EXPECT_EQ(error_of([&] { u.add_subtype(Int, Real); }), "Int is a subtype of Real");
    // A type has at most one direct supertype, and Int's is Real.
    EXPECT_EQ(error_of([&] { u.add_subtype(Bool, Int); }), "Int is already a subtype of another type");
    EXPECT_EQ(error_of([&] { u.add_subtype(app, Bool); }),
              "the special application type can't occur in the subtype relation");
}

TEST_F(UniverseFixture, ComponentAccessErrors)
{
    const Type *t = u.get_compound_type({app, Int, Bool});
    EXPECT_EQ(t->get_component(2), Bool);
    EXPECT_EQ(error_of([&] { Int->get_component(0); }), "Int is a simple type");
    EXPECT_EQ(error_of([&] { t->get_component(3); }), "<->, Int, Bool, > has not enough components");
    EXPECT_EQ(error_of([&] { t->get_name(); }), "Not a simple type!");
    // The error must also be catchable as the nested class, not just as Exception.
    try {
        Int->get_component(0);
        FAIL();
    } catch (const TypeUniverse::error &) {
    }
}

TEST_F(UniverseFixture, CollectGarbageRenumbers)
{
    const Type *a = u.get_simple_type("A");
    u.get_simple_type("B");
    const Type *f = u.get_compound_type({app, a, Int});
    u.add_subtype(a, Bool);
    TypeSet keep;
    for (const Type *t : {Bool, Real, Int}) {
        keep.insert(t);
    }
    // A, B and the compound type are dropped. Int, with id 4, is the largest survivor, so the next
    // simple type gets 5 again.
    u.collect_garbage(keep);
    EXPECT_EQ(u.size(), 3u);
    EXPECT_EQ(u.get_simple_type("C")->id, 5u);
    (void)f;
    // Bool's supertype entry went with A: Bool can be declared again.
    u.add_subtype(Real, Bool);
    EXPECT_TRUE(u.is_subtype(Bool, Real));
}

TEST_F(UniverseFixture, RemovedTypeIsNoLongerInterned)
{
    const Type *f = u.get_compound_type({app, Int, Bool});
    u.remove_type(f);
    const Type *g = u.get_compound_type({app, Int, Bool});
    EXPECT_NE(f, g); // a fresh type; the removed one lives until collection
    TypeSet keep;
    for (const Type *t : {Bool, Real, Int, g}) {
        keep.insert(t);
    }
    u.collect_garbage(keep);
    // Collecting the removed type must leave the table entry of its equal successor in place.
    EXPECT_EQ(u.get_compound_type({app, Int, Bool}), g);
}

TEST(Signature, DeclareFindRemove)
{
    TypeUniverse u;
    const Type *Int = u.get_simple_type("Int");
    const Type *Real = u.get_simple_type("Real");
    Signature sig(&u);
    Symbol *x = sig.declare("x", Int);
    EXPECT_EQ(x->id, 1u);
    EXPECT_EQ(sig.declare("x", Int), x);
    EXPECT_EQ(sig.declare("y", Int)->id, 2u);
    EXPECT_EQ(error_of([&] { sig.declare("x", Real); }), "A symbol with name `x' already exists, with type: Real");

    sig.remove("x");
    EXPECT_EQ(sig.find("x"), nullptr);
    EXPECT_EQ(error_of([&] { sig.remove("x"); }), "No symbol with name `x' is present");
    EXPECT_EQ(sig.declare("x", Int), x); // revived with its old id
    EXPECT_EQ(x->id, 1u);
    sig.remove("x");
    Symbol *x2 = sig.declare("x", Real);
    // A different type cannot revive the old symbol, so a new one is made; ids 1 and 2 stay taken.
    EXPECT_EQ(x2->id, 3u);
    EXPECT_EQ(sig.find("x"), x2);

    const Type *app = u.get_application_type();
    Symbol *f = sig.declare("f", u.get_compound_type({app, Int, Int, Int}));
    // Four components, less the leading application type and the result, leave two arguments.
    EXPECT_EQ(f->arity, 2u);
    EXPECT_EQ(f->get_result_type(), Int);
    EXPECT_EQ(x2->get_result_type(), Real);
    // Without the application type in front, a compound type is no function type and has arity 0.
    EXPECT_EQ(Signature::arity_of_type(u.get_compound_type({Int, Real})), 0u);
    EXPECT_EQ(error_of([&] { Signature::arity_of_type(u.get_compound_type({})); }), "<> has not enough components");
}

TEST(Signature, HighBytesAndCollection)
{
    TypeUniverse u;
    const Type *Int = u.get_simple_type("Int");
    Signature sig(&u);
    const char a[] = {'\xe9', 'a', 0};
    const char b[] = {'\xe9', 'b', 0};
    Symbol *sa = sig.declare(a, Int);
    Symbol *sb = sig.declare(b, Int);
    EXPECT_NE(sa, sb);
    EXPECT_EQ(sig.find(a), sa);
    // The byte 0xe9 counts as the signed value -23, so the sum is -115 + 97 = -18, wrapped to 64
    // bits.
    EXPECT_EQ(StringHash()(a), uint64_t(-23 * 5 + 'a'));

    SymbolSet keep;
    std::vector<Symbol *> made;
    for (int i = 0; i < 50; ++i) {
        made.push_back(sig.declare(("s" + std::to_string(i)).c_str(), Int));
    }
    keep.insert(made[37]); // id 40
    sig.collect_garbage(keep);
    EXPECT_EQ(sig.size(), 1u);
    // The loop used ids 3 to 52, but numbering resumes after the one survivor, 40.
    EXPECT_EQ(sig.declare("new", Int)->id, 41u);
}
