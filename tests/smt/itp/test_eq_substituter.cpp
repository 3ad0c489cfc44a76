// The interpolant by equality substitution: a side rewritten into shared
// vocabulary through its equalities, numerals and shared terms representing
// their classes. z3 judges that the side implies what it is rewritten to.
#include "../sides_classifier.h"
#include "itp_test_util.h"
#include "smt/itp/eq_substituter.h"

using namespace itp_test;
using drev::itp::EqSubstituter;

namespace {

struct Subst {
    TermManager tm;
    test_util::Sides sides{tm};
    const drev::Type *u = tm.get_simple_type("U");
    const Term *c(const std::string &n, int side, const drev::Type *t = nullptr)
    {
        const drev::Symbol *s = tm.make_symbol(n, t ? t : u);
        sides.symbols[s] = side;
        return tm.make_constant(s);
    }
    const Term *app(const std::string &f, int side, const Term *x)
    {
        const drev::Symbol *s = tm.make_symbol(f, tm.make_function_type({x->get_type()}, x->get_type()));
        sides.symbols[s] = side;
        TermManager::TermVector args{x};
        return tm.make_uninterpreted_function(s, args);
    }
    EqSubstituter::Literal pos(const Term *t) { return reinterpret_cast<EqSubstituter::Literal>(t); }
    EqSubstituter::Literal neg(const Term *t) { return reinterpret_cast<EqSubstituter::Literal>(t) | 1; }
    // the side implies the result, which is over shared symbols only
    void expect_rewriting(const std::vector<EqSubstituter::Literal> &side, const Term *r, const std::string &name)
    {
        SCOPED_TRACE(name);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(sides.classify(r, false), drev::itp::AB_COMMON) << tm.term_to_string(r);
        std::vector<const Term *> f{tm.make_not(r)};
        for (auto l : side) {
            const Term *a = reinterpret_cast<const Term *>(l & ~uintptr_t(1));
            f.push_back(l & 1 ? tm.make_not(a) : a);
        }
        if (drev::test::have_z3()) {
            EXPECT_EQ(z3_verdict(&tm, f), "unsat") << tm.term_to_string(r);
        }
    }
};

} // namespace

TEST(EqSubstituter, SidesRewrittenIntoSharedVocabulary)
{
    {
        // x only in A: c represents its class, and g(c) = d follows
        Subst s;
        const Term *x = s.c("x", 1), *cc = s.c("c", 3), *d = s.c("d", 3);
        const Term *gx = s.app("g", 3, x);
        std::vector<EqSubstituter::Literal> a{s.pos(s.tm.make_equal(x, cc)), s.pos(s.tm.make_equal(gx, d))};
        EqSubstituter sub(&s.tm, &s.sides);
        const Term *r = sub.rewrite_to_common(a);
        s.expect_rewriting(a, r, "x = c, g(x) = d");
        // and it is not trivial: it says g(c) = d
        EXPECT_NE(r, s.tm.get_true_term());
    }
    {
        // a numeral represents x's class; f(3) = y joins the equalities, and
        // in the next pass f(3) represents y
        Subst s;
        const drev::Type *i = s.tm.get_int_type();
        const Term *x = s.c("x", 1, i), *y = s.c("y", 1, i), *three = s.tm.make_number(drev::Number(3));
        std::vector<EqSubstituter::Literal> a{s.pos(s.tm.make_equal(x, three)),
                                              s.pos(s.tm.make_equal(s.app("f", 3, x), y))};
        EqSubstituter sub(&s.tm, &s.sides);
        s.expect_rewriting(a, sub.rewrite_to_common(a), "x = 3, f(x) = y");
    }
    {
        Subst s;
        const drev::Type *i = s.tm.get_int_type();
        const Term *x = s.c("x", 1, i);
        std::vector<EqSubstituter::Literal> a{s.pos(s.tm.make_equal(x, s.tm.make_number(drev::Number(1)))),
                                              s.pos(s.tm.make_equal(x, s.tm.make_number(drev::Number(2))))};
        EqSubstituter sub(&s.tm, &s.sides);
        EXPECT_EQ(sub.rewrite_to_common(a), s.tm.get_false_term());
    }
}

TEST(EqSubstituter, RunFallsBackOnTheOtherSide)
{
    Subst s;
    const Term *x = s.c("x", 1), *z = s.c("z", 1), *y = s.c("y", 2), *cc = s.c("c", 3), *d = s.c("d", 3);
    // A: x != z cannot be rewritten (no equality gives x or z a shared
    // value); B: y = c, y != d says c != d
    std::vector<EqSubstituter::Literal> a{s.neg(s.tm.make_equal(x, z))};
    std::vector<EqSubstituter::Literal> b{s.pos(s.tm.make_equal(y, cc)), s.neg(s.tm.make_equal(y, d))};
    EqSubstituter sub(&s.tm, &s.sides);
    EXPECT_EQ(sub.rewrite_to_common(a), nullptr);
    const Term *r = sub.run(a, b);
    ASSERT_NE(r, nullptr);
    s.expect_rewriting(b, s.tm.make_not(r), "B rewritten");
    EXPECT_EQ(sub.run(a, a), nullptr);
}
