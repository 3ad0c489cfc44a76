// The bounds of an interpolant that the others of their conjunction or
// disjunction imply are dropped: z3 judges every result equivalent to the
// formula it came from, and the bounds left are those expected.
#include <set>

#include "itp_test_util.h"
#include "smt/api/itp_bounds.h"

using namespace itp_test;

namespace {

// Builds formulas over three real variables and two Booleans, passes each through
// drop_implied_itp_bounds and checks the result twice: z3 must find no assignment where it differs
// from the input, and its real atoms are compared with the lists of the case. The terms all come
// from one TermManager and are compared by pointer, so the checks rely on equal terms being the
// same object.
struct BoundsCase {
    std::string name;
    const Term *formula;
    // the real atoms the result must hold, and those it must not
    std::vector<const Term *> kept, dropped;
    // the constant the result must be, if any
    const Term *constant = nullptr;
};

// An EQ between Booleans carries the same tag as one between reals, so the type of the first
// argument tells them apart. Atoms under a negation are collected without it.
std::set<const Term *> real_atoms_of(TermManager &tm, const Term *t)
{
    std::set<const Term *> out;
    for_each_subterm(t, [&](const Term *u) {
        const auto tag = tm.symbol_tag(u->get_symbol());
        if ((tag == drev::SymbolTag::LEQ || tag == drev::SymbolTag::EQ) && u->get_arg(0)->get_type() != tm.get_bool_type())
            out.insert(u);
    });
    return out;
}

} // namespace

TEST(InterpolantBounds, ImpliedBoundsGoAndTheRestStaysEquivalent)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    Env e({});
    TermManager &tm = e.tm;
    Arith r(tm, false);
    const Term *x = r.var("x"), *y = r.var("y"), *z = r.var("z"), *p = e.var("p"), *q = e.var("q");
    auto leq = [&](const Term *a, long k) { return r.leq(a, r.num(k)); };
    // Written as k <= a, so lower bounds are LEQ atoms too and real_atoms_of finds them.
    auto geq = [&](const Term *a, long k) { return r.leq(r.num(k), a); };
    // Nests to the left, so {x1, x2, y0} becomes ((x1 and x2) and y0), and bounds to compare can
    // sit at different depths. The list must not be empty.
    auto conj = [&](std::vector<const Term *> fs) {
        const Term *c = fs[0];
        for (size_t i = 1; i < fs.size(); ++i) c = tm.make_and(c, fs[i]);
        return c;
    };
    auto disj = [&](std::vector<const Term *> fs) {
        const Term *c = fs[0];
        for (size_t i = 1; i < fs.size(); ++i) c = tm.make_or(c, fs[i]);
        return c;
    };
    const Term *x1 = leq(x, 1), *x2 = leq(x, 2), *y0 = geq(y, 0), *xy3 = leq(r.lin({{1, x}, {1, y}}, 0), 3);
    const Term *y1 = leq(y, 1), *xy1 = geq(r.lin({{1, x}, {1, y}}, 0), 1), *z5 = leq(z, 5), *z4 = leq(z, 4);
    const Term *xz = leq(r.lin({{1, x}, {-1, z}}, 0), 0), *x0 = geq(x, 0), *xm = geq(x, 3);
    // a conjunction that two parents use keeps its bounds apart from theirs
    const Term *shared = conj({x1, z4});
    // Some of the arithmetic: x <= 1 and y <= 1 give x + y <= 2, but say nothing of x + y >= 1.
    // Not x <= 2 means x > 2, which implies x > 1, so x1 goes. In the last case x <= 1 would imply
    // x <= 2, and z <= 4 would imply z <= 9, yet both weaker bounds stay because the stronger ones
    // belong to the shared conjunction.
    std::vector<BoundsCase> cases = {
        {"a weaker bound of one variable in a conjunction", conj({x1, x2, y0}), {x1, y0}, {x2}},
        {"a stronger bound of one variable in a disjunction", disj({x1, x2, p}), {x2}, {x1}},
        {"a sum implied by bounds of its summands", conj({x1, tm.make_not(tm.make_not(y1)), p, leq(r.lin({{1, x}, {1, y}}, 0), 2)}),
         {x1, y1}, {leq(r.lin({{1, x}, {1, y}}, 0), 2)}},
        {"bounds that imply none of the others", conj({x1, y1, xy1, q}), {x1, y1, xy1}, {}},
        {"inconsistent bounds make the conjunction false", conj({x1, xm, p}), {}, {}, tm.get_false_term()},
        {"covering bounds make the disjunction true", disj({x1, x0, q}), {}, {}, tm.get_true_term()},
        {"negated bounds in a conjunction", conj({tm.make_not(x2), tm.make_not(x1), p}), {x2}, {x1}},
        {"bounds inside a disjunction inside a conjunction",
         conj({xy3, disj({z5, z4, p}), tm.make_not(conj({y0, geq(y, -1), q}))}), {xy3, z5, y0}, {z4, geq(y, -1)}},
        {"a shared conjunction is its own conjunction",
         tm.make_or(conj({shared, xz, x2}), conj({shared, p, leq(z, 9)})), {x1, z4, xz, x2, leq(z, 9)}, {}},
    };
    const drev::Configuration plain = make_config({});
    for (const BoundsCase &c : cases) {
        SCOPED_TRACE(c.name + ": " + tm.term_to_string(c.formula));
        const Term *out = drev::drop_implied_itp_bounds(&tm, plain, c.formula);
        ASSERT_NE(out, nullptr);
        SCOPED_TRACE("result " + tm.term_to_string(out));
        EXPECT_EQ(z3_verdict(&tm, {tm.make_not(tm.make_iff(out, c.formula))}), "unsat");
        // A constant holds no atoms, and the identity check for an empty dropped list would fail
        // on it, so the loop moves on here.
        if (c.constant) {
            EXPECT_EQ(out, c.constant);
            continue;
        }
        const std::set<const Term *> atoms = real_atoms_of(tm, out);
        for (const Term *k : c.kept) {
            // The collected set holds bare atoms, so a listed negation is looked up by its
            // argument.
            const Term *a = tm.symbol_tag(k->get_symbol()) == drev::SymbolTag::NOT ? k->get_arg(0) : k;
            EXPECT_TRUE(atoms.count(a)) << "lost " << tm.term_to_string(a);
        }
        for (const Term *d : c.dropped) {
            const Term *a = tm.symbol_tag(d->get_symbol()) == drev::SymbolTag::NOT ? d->get_arg(0) : d;
            EXPECT_FALSE(atoms.count(a)) << "kept " << tm.term_to_string(a);
        }
        // Equivalence is not enough here: the very same term must come back.
        if (c.dropped.empty()) {
            EXPECT_EQ(out, c.formula) << "a formula with nothing to drop is rebuilt";
        }
    }
}
