// Constraint encoding and term-ITE preprocessing: the shapes of the
// encoders' constraints, their meaning judged by z3, generated formulas in
// every option combination, and ITE chains far deeper than the stack.
#include <gtest/gtest.h>

#include <set>

#include "preprocess_test_util.h"
#include "smt/preprocess/construct_encoders.h"
#include "smt/preprocess/term_ite_encoder.h"

using namespace drev;
using namespace preprocess_test;

namespace {

// The members are initialised in the order they are declared, so `fx` and `tm` have to stay ahead
// of the terms built from them. The test framework constructs the fixture anew for each test,
// which keeps changes to the term manager within one test.
struct EncoderFixture : ::testing::Test {
    Fixture fx;
    TermManager &tm = fx.tm;
    const Term *c = fx.boolean("c");
    const Term *d = fx.boolean("d");
    const Term *x = fx.var("x", tm.get_int_type());
    const Term *y = fx.var("y", tm.get_int_type());
    const Term *z = fx.var("z", tm.get_int_type());
    const Term *ite(const Term *k, const Term *a, const Term *b) { return tm.make_term_ite(k, a, b); }
};

TEST_F(EncoderFixture, FormulasWithoutConstructsComeBackAsTheyAre)
{
    ConstraintEncoder enc(tm, {}, 0);
    const Term *f = tm.make_and(tm.make_leq(x, y), c);
    // The leftover entry shows that the call empties the vector rather than appending to it.
    std::vector<const Term *> out{tm.get_true_term()};
    // Comparing pointers suffices, here and below, because the term manager gives equal terms the
    // same address.
    EXPECT_EQ(enc.encode_with_side_constraints(f, out), f);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(enc.encode(f), f);
}

TEST_F(EncoderFixture, ATermIteIsDefinedOnceAndAbstractedOnRequest)
{
    const Term *t = ite(c, fx.num(1), fx.num(2));
    // `t` occurs in both atoms, yet a single pair of constraints is expected for it.
    const Term *f = tm.make_and(tm.make_leq(tm.make_plus(x, t), fx.num(3)), tm.make_leq(t, y));
    std::vector<const Term *> out;
    ConstraintEncoder plain(tm, {}, 0);
    plain.encode_with_side_constraints(f, out);
    // The two clauses say that c implies t = 1 and that not c implies t = 2. Without abstraction
    // they speak about the ITE term itself.
    EXPECT_EQ(out, (std::vector<const Term *>{tm.make_or(tm.make_not(c), tm.make_equal(t, fx.num(1))),
                                              tm.make_or(c, tm.make_equal(t, fx.num(2)))}));
    ConstraintEncoder::Options abstract;
    abstract.abstract_ites = true;
    ConstraintEncoder enc(tm, abstract, 0);
    const Term *g = enc.encode_with_side_constraints(f, out);
    // The constant's name is made from the id of the ITE it stands for. The lookup has to follow
    // the encoding, which is what enters the name in the signature.
    const Term *k = tm.make_constant(tm.get_signature()->find((".ite" + std::to_string(t->id)).c_str()));
    // With abstraction on, the formula and its constraints mention the constant in place of the
    // ITE, at both occurrences.
    EXPECT_EQ(g, tm.make_and(tm.make_leq(tm.make_plus(x, k), fx.num(3)), tm.make_leq(k, y)));
    EXPECT_EQ(out, (std::vector<const Term *>{tm.make_or(tm.make_not(c), tm.make_equal(k, fx.num(1))),
                                              tm.make_or(c, tm.make_equal(k, fx.num(2)))}));
}

TEST_F(EncoderFixture, ProductsWithAnIteOfNumerals)
{
    std::vector<const Term *> out;
    TimesIteEncoder times;
    // Keeps the products as written; a simplifying term manager could rewrite them, or merge the
    // equal branches of `r`, before the encoder sees them.
    tm.set_simplification_enabled(false);
    const Term *p = tm.make_times(x, ite(c, fx.num(2), fx.num(3)));
    const Term *q = tm.make_times(x, ite(c, fx.num(2), z));
    const Term *shared = ite(d, fx.num(1), fx.num(2));
    const Term *r = tm.make_times(x, ite(c, shared, shared));
    tm.set_simplification_enabled(true);
    times.encode(tm, p, out);
    ASSERT_EQ(out.size(), 2u);
    // The else-branch comes first: if c is false the product is 3 * x, and if c is true it is 2 *
    // x. The numeral is the first factor in the result, though `p` has x first.
    EXPECT_EQ(out[0], tm.make_or(tm.make_not(tm.make_not(c)), tm.make_equal(p, tm.make_times(fx.num(3), x))));
    EXPECT_EQ(out[1], tm.make_or(tm.make_not(c), tm.make_equal(p, tm.make_times(fx.num(2), x))));
    out.clear();
    // `q` has a branch that is not a numeral and the branches of `r` are ITEs themselves. Both are
    // refused, and a refusal must leave no partial constraint in `out`.
    EXPECT_FALSE(times.encode(tm, q, out));
    EXPECT_FALSE(times.encode(tm, r, out));
    EXPECT_TRUE(out.empty());
}

// What each encoder's constraints say about one occurrence, judged by z3:
// the occurrence (replaced by a fresh constant) can take only the value of
// its meaning.
TEST_F(EncoderFixture, ConstraintsFixTheMeaning)
{
    if (!drev::test::have_z3()) {
        GTEST_SKIP() << "z3 not installed";
    }
    const Term *r = fx.var("r", tm.get_real_type());
    struct Case {
        const char *name;
        const Term *occurrence;
        std::vector<const Term *> facts; // extra assertions
        const Term *value;               // the only value it may take
    };
    // With simplification on, an operator applied to a numeral could be folded to its value,
    // leaving the encoder nothing to constrain.
    tm.set_simplification_enabled(false);
    // A signed #x80 is 128 - 256 = -128. Modulo 16, -1 is 15, 19 is 3 and -19 is -19 + 32 = 13.
    // Floor rounds down, not towards zero, so -5/2 gives -3. The congruence holds for 7 and 1
    // since 3 divides 6, fails for 7 and 2 since 3 does not divide 5, and holds for any x and y
    // modulo 1.
    const std::vector<Case> cases = {
        {"sbv2int #x80", tm.make_int_fromsbv(fx.num(0x80, 8)), {}, fx.num(-128)},
        {"ubv2int #x80", tm.make_int_fromubv(fx.num(0x80, 8)), {}, fx.num(128)},
        {"sbv2int #x7f", tm.make_int_fromsbv(fx.num(0x7f, 8)), {}, fx.num(127)},
        {"int2bv4 -1", tm.make_int_to_bv(4, fx.num(-1)), {}, fx.num(15, 4)},
        {"int2bv4 19", tm.make_int_to_bv(4, fx.num(19)), {}, fx.num(3, 4)},
        {"int2bv4 -19", tm.make_int_to_bv(4, fx.num(-19)), {}, fx.num(13, 4)},
        {"floor 5/2", tm.make_floor(r), {tm.make_equal(r, tm.make_number(Number(5, 2)))}, fx.num(2)},
        {"floor -5/2", tm.make_floor(r), {tm.make_equal(r, tm.make_number(Number(-5, 2)))}, fx.num(-3)},
        {"7 = 1 mod 3", tm.make_int_modular_congruence(Number(3), x, y), {tm.make_equal(x, fx.num(7)),
                                                                          tm.make_equal(y, fx.num(1))},
         tm.get_true_term()},
        {"7 = 2 mod 3", tm.make_int_modular_congruence(Number(3), x, y), {tm.make_equal(x, fx.num(7)),
                                                                          tm.make_equal(y, fx.num(2))},
         tm.get_false_term()},
        {"x = 1 mod 1", tm.make_int_modular_congruence(Number(1), x, y), {}, tm.get_true_term()},
    };
    tm.set_simplification_enabled(true);
    Z3Batch z3(tm);
    for (const Case &k : cases) {
        std::vector<const Term *> out;
        ConstraintEncoder enc(tm, {}, 0);
        enc.encode_with_side_constraints(k.occurrence, out);
        ASSERT_FALSE(out.empty()) << k.name;
        // Replacing the occurrence by a plain constant hides the operator from z3, so the value
        // can come from the constraints alone. The term id in the name keeps the constants of
        // different occurrences apart.
        const Term *v = fx.var(std::string("v_") + std::to_string(k.occurrence->id), k.occurrence->get_type());
        std::vector<const Term *> assertions = k.facts;
        for (const Term *s : out) {
            assertions.push_back(tm.substitute(s, {k.occurrence}, {v}));
        }
        // Contradictory constraints would make the second check unsat for any value, so their
        // satisfiability is established first.
        z3.check(assertions, "sat", std::string(k.name) + " (constraints satisfiable)");
        // The negated claim is added to the same assertions: unsat then means that no other value
        // is possible.
        assertions.push_back(tm.make_not(v->get_type() == tm.get_bool_type() ? tm.make_iff(v, k.value)
                                                                             : tm.make_equal(v, k.value)));
        z3.check(assertions, "unsat", std::string(k.name) + " (value fixed)");
    }
    z3.run();
}

TEST_F(EncoderFixture, MinimisationAndSimplificationShapes)
{
    const Term *u = fx.var("u", tm.get_int_type());
    const Term *inner = ite(c, x, y);
    TermIteEncoder minimizer(tm, true, 0, false);
    // Inside the then-branch c is known to be true, so the inner ITE shrinks to x.
    EXPECT_EQ(minimizer.simplify(ite(c, inner, z)), ite(c, x, z));
    EXPECT_EQ(minimizer.simplify(ite(c, z, inner)), ite(c, z, inner)); // else-branches stay
    TermIteEncoder simplifier(tm, false, 0, true);
    // Simplification also uses the negated condition: in the else-branch c is false, so the inner
    // ITE shrinks to y.
    EXPECT_EQ(simplifier.simplify(ite(c, z, inner)), ite(c, z, y));
    EXPECT_EQ(simplifier.simplify(ite(c, ite(tm.make_not(c), x, y), z)), ite(c, y, z));
    // The equality is pushed to the leaves: 1 = 2 is false and 2 = 2 is true, so the atom holds
    // exactly when c is false.
    EXPECT_EQ(simplifier.simplify(tm.make_equal(ite(c, fx.num(1), fx.num(2)), fx.num(2))), tm.make_not(c));
    // With u symbolic the comparison does not fold at the leaves, and the atom comes back as the
    // same term.
    const Term *symbolic = tm.make_leq(u, ite(c, fx.num(1), fx.num(2)));
    EXPECT_EQ(simplifier.simplify(symbolic), symbolic);
    // With a call limit of 1 only the root call works.
    TermIteEncoder limited(tm, true, 1, false);
    // Without the limit the nested ITE would shrink to ite(c, x, z), as above.
    const Term *f = tm.make_leq(ite(c, inner, z), u);
    EXPECT_EQ(limited.simplify(f), f);
    // Simplification needs the term manager's simplification.
    tm.set_simplification_enabled(false);
    try {
        // The error is raised even for a term that simplification would return as it is.
        simplifier.simplify(symbolic);
        FAIL() << "no error";
    } catch (const ConstraintEncoder::error &e) {
        EXPECT_EQ(e.message(),
                  "can't perform Term-ITE simplifications because they are not enabled in the TermManager");
    }
    tm.set_simplification_enabled(true);
}

// Atoms pushed into ITE trees of numerals that two formulas share: an
// encoder that rebuilt the first formula gives the second the image a fresh
// encoder gives it, and every image keeps the formula's value under each
// assignment of the conditions.
TEST_F(EncoderFixture, PushedAtomsOfSharedTreesAgreeAcrossCalls)
{
    const Term *e = fx.boolean("e");
    // `t1` lies under `t2` and directly under other ITEs, so the formulas meet the same subtree
    // below different parents and with different atoms.
    const Term *t1 = ite(c, fx.num(1), fx.num(2));
    const Term *t2 = ite(d, t1, fx.num(3));
    const std::vector<const Term *> formulas = {
        tm.make_equal(t2, fx.num(2)),
        tm.make_or(tm.make_equal(ite(e, t1, fx.num(0)), fx.num(2)), tm.make_leq(t2, fx.num(1))),
        tm.make_and(tm.make_equal(t2, fx.num(2)), tm.make_equal(ite(e, t2, t1), fx.num(1))),
    };
    // Lives across the loop on purpose: whatever it keeps from one formula is there for the next,
    // while `fresh` starts with nothing.
    TermIteEncoder shared(tm, false, 0, true);
    for (const Term *f : formulas) {
        const Term *image = shared.simplify(f);
        TermIteEncoder fresh(tm, false, 0, true);
        // Demands the identical term, which is stricter than equivalence; the evaluation below
        // covers the meaning.
        EXPECT_EQ(image, fresh.simplify(f)) << term_to_string(f);
        // The eight values cover every assignment, with bit 0 for c, bit 1 for d and bit 2 for e.
        // At 2 only d is true, so t2 = t1 = 2 and the first formula holds.
        for (int bits = 0; bits < 8; ++bits) {
            auto value = [&](int i) { return bits & (1 << i) ? tm.get_true_term() : tm.get_false_term(); };
            const TermMap a = assignment({{c, value(0)}, {d, value(1)}, {e, value(2)}});
            EXPECT_EQ(evaluate(tm, image, a), evaluate(tm, f, a)) << term_to_string(f) << " at " << bits;
        }
    }
    // A symbolic leaf beside or above a tree already pushed keeps the atom
    // as it is.
    const Term *t3 = ite(e, t1, x);
    for (const Term *f : {tm.make_equal(t3, fx.num(2)), tm.make_leq(ite(d, fx.num(1), t3), fx.num(1))}) {
        EXPECT_EQ(shared.simplify(f), f) << term_to_string(f);
    }
}

// A chain of 100,000 term ITEs nested in their then-branches, the
// condition repeating every third level.
TEST_F(EncoderFixture, DeepIteChainsNeedNoDeepStack)
{
    const int depth = 100000;
    const Term *conds[3] = {c, d, fx.boolean("e")};
    const Term *t = x;
    // Built from the inside out, each pass making the previous term the then-branch. The last pass
    // has i = 99999, a multiple of 3, so the outermost condition is c, followed inwards by e, d
    // and c again.
    for (int i = 0; i < depth; ++i) {
        t = ite(conds[i % 3], t, fx.num(i % 7));
    }
    TermIteEncoder minimizer(tm, true, 0, false);
    const Term *m = minimizer.simplify(t);
    // Only the outermost ITE of each condition survives.
    int ites = 0;
    // Argument 1 is the then-branch, where the chain continues. Below the outer three ITEs each
    // condition is already known to be true, so what remains there is x.
    for (const Term *u = m; tm.is_term_ite(u->get_symbol()); u = u->get_arg(1)) {
        ++ites;
    }
    EXPECT_EQ(ites, 3);
    // The whole encoder, with every preprocessing switched on, over an atom
    // of the chain whose leaves are numerals.
    const Term *numeric = fx.num(0);
    for (int i = 0; i < depth; ++i) {
        numeric = ite(fx.boolean("k" + std::to_string(i % 50)), numeric, fx.num(i % 5));
    }
    ConstraintEncoder::Options all;
    all.term_ite_simplification = true;
    all.ite_minimization = true;
    ConstraintEncoder enc(tm, all, 0);
    const Term *g = enc.encode(tm.make_leq(tm.make_plus(y, numeric), fx.num(3)));
    // The atom can be made true by a small enough y, so an image of false would be wrong. The main
    // demand is that the call returns at this depth.
    EXPECT_NE(g, tm.get_false_term());
}

// The fresh constants a set of constraints mentions (names starting with
// `prefix`).
std::set<const Term *> fresh_constants(TermManager &tm, const std::vector<const Term *> &terms,
                                       const std::string &prefix)
{
    std::set<const Term *> out;
    for (const Term *t : terms) {
        std::vector<const Term *> vars;
        collect_constants(tm, t, vars);
        for (const Term *v : vars) {
            // Searching backwards from position 0 can match only at the start of the name, so this
            // is a prefix test.
            if (std::string(v->get_symbol()->name).rfind(prefix, 0) == 0) out.insert(v);
        }
    }
    return out;
}

// A congruence and an integer-to-bit-vector conversion met in two formulas:
// with reuse, the second formula's constraints are the first one's (the
// same constants, no second set of names); without, each formula gets its
// own. With reuse, formulas that share such occurrences, encoded one by one
// by one encoder, are together satisfiable exactly when the formulas are
// (z3 judges).
TEST_F(EncoderFixture, ARepeatedOccurrenceKeepsItsConstants)
{
    const Term *congruence = tm.make_int_modular_congruence(Number(3), x, y);
    const Term *bits = tm.make_int_to_bv(3, tm.make_plus(x, z));
    const Term *first = tm.make_and(congruence, tm.make_equal(bits, fx.num(5, 3)));
    // Contains the same two terms as `first`, but negated and under a disjunction, so reuse cannot
    // depend on where an occurrence stands.
    const Term *second = tm.make_or(tm.make_not(congruence), tm.make_not(tm.make_equal(bits, fx.num(1, 3))));
    for (bool reuse : {true, false}) {
        SCOPED_TRACE(reuse);
        ConstraintEncoder::Options options;
        options.reuse_constants = reuse;
        ConstraintEncoder enc(tm, options, 0);
        std::vector<const Term *> one, two;
        enc.encode_with_side_constraints(first, one);
        enc.encode_with_side_constraints(second, two);
        for (const char *prefix : {".int_mod_", ".int2bv_"}) {
            // Two empty sets would compare equal, so the comparison below means something only
            // once constants are known to exist.
            EXPECT_FALSE(fresh_constants(tm, one, prefix).empty()) << prefix;
            // The sets must match exactly when reuse is on; with reuse off, equal sets are the
            // failure.
            EXPECT_EQ(fresh_constants(tm, one, prefix) == fresh_constants(tm, two, prefix), reuse) << prefix;
        }
        if (reuse) {
            // Compared as sets because the order of the constraints is not part of the demand.
            EXPECT_EQ(std::set<const Term *>(one.begin(), one.end()), std::set<const Term *>(two.begin(), two.end()));
        }
    }
    if (!drev::test::have_z3()) {
        GTEST_SKIP() << "z3 not installed";
    }
    const std::vector<const Term *> congruences{congruence, tm.make_int_modular_congruence(Number(2), z, fx.num(0)),
                                                tm.make_int_modular_congruence(Number(4), tm.make_plus(x, y), z)};
    // A fixed seed makes every run draw the same sequence. `next(n)` gives a number from 0 to n -
    // 1, taken from the upper bits of the state; the unsigned arithmetic wraps by definition.
    uint64_t state = 17;
    auto next = [&](int n) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return int((state >> 33) % uint64_t(n));
    };
    const std::vector<const Term *> vars{x, y, z};
    // z3 reads a divisibility as a remainder
    std::string script;
    // The moduli here and in the loop inside `check` must cover those in `congruences`; a new
    // modulus has to be added in both places.
    for (int m : {2, 3, 4}) {
        script += "(define-fun divisible" + std::to_string(m) + " ((a Int)) Bool (= (mod a " + std::to_string(m) +
                  ") 0))\n";
    }
    auto check = [&](const Term *f) {
        SmtLib2TermPrinter printer(&tm, nullptr, "", "", true);
        std::ostringstream out;
        printer.print_formula(out, f);
        std::string text = out.str();
        for (int m : {2, 3, 4}) {
            const std::string from = "((_ divisible " + std::to_string(m) + ") ", to = "(divisible" + std::to_string(m) + " ";
            // Both texts leave one parenthesis open, so the end of the application still matches:
            // ((_ divisible 3) t) becomes (divisible3 t). The replacement does not contain the
            // searched text, so the scan moves on.
            for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) text.replace(at, from.size(), to);
        }
        // Each call adds one answer line, and pop keeps the declarations of one block from
        // clashing with those of the next.
        script += "(push 1)\n" + text + "(check-sat)\n(pop 1)\n";
    };
    const int rounds = 24;
    for (int round = 0; round < rounds; ++round) {
        ConstraintEncoder::Options options;
        options.reuse_constants = true;
        // One encoder serves all formulas of a round, since reuse between calls is what is tested;
        // the next round starts without its constants.
        ConstraintEncoder enc(tm, options, 0);
        std::vector<const Term *> formulas;
        // Bounding the variables to 0..7 leaves finitely many assignments and makes contradictory
        // rounds more likely.
        for (const Term *v : vars) formulas.push_back(tm.make_and(tm.make_leq(fx.num(0), v), tm.make_leq(v, fx.num(7))));
        for (int f = 0; f < 4; ++f) {
            std::vector<const Term *> lits;
            for (int l = 0; l < 2; ++l) {
                const Term *atom = next(3) ? congruences[next(3)]
                                           : tm.make_leq(tm.make_plus(vars[next(3)], fx.num(next(3))), vars[next(3)]);
                lits.push_back(next(2) ? atom : tm.make_not(atom));
            }
            formulas.push_back(tm.make_or(lits[0], lits[1]));
        }
        const Term *all = tm.get_true_term(), *encoded = tm.get_true_term();
        for (const Term *f : formulas) {
            all = tm.make_and(all, f);
            // The formulas are encoded one at a time and joined afterwards, so constants shared
            // between the encodings have to agree in the conjunction.
            encoded = tm.make_and(encoded, enc.encode(f));
        }
        check(all);
        check(encoded);
    }
    const std::vector<std::string> lines = drev::test::run_z3(script);
    // Two answers per round, the input at even positions and its encoding at odd ones. The count
    // is fatal because the loop indexes by it.
    ASSERT_EQ(lines.size(), size_t(2 * rounds)) << script;
    int unsat = 0;
    for (int round = 0; round < rounds; ++round) {
        // Two answers of "unknown" would agree with each other, so the input's answer is required
        // to be a real verdict.
        EXPECT_TRUE(lines[2 * round] == "sat" || lines[2 * round] == "unsat") << lines[2 * round];
        EXPECT_EQ(lines[2 * round + 1], lines[2 * round]) << "round " << round;
        unsat += lines[2 * round] == "unsat";
    }
    // Both verdicts must occur among the rounds; if all were alike, an encoding that ignored its
    // input could pass.
    EXPECT_GT(unsat, 0);
    EXPECT_LT(unsat, rounds);
}

// Generated formulas through the encoder in every option combination: the
// result is equisatisfiable, and each of its models satisfies the input.
TEST(ConstraintEncoderDifferential, GeneratedFormulasAgainstZ3)
{
    if (!drev::test::have_z3()) {
        GTEST_SKIP() << "z3 not installed";
    }
    int changed = 0;
    for (Logic logic : {Logic::UF, Logic::LRA, Logic::LIA, Logic::BV}) {
        // Each logic gets its own term manager and batch, so the names and declarations of one do
        // not reach another.
        Fixture fx;
        TermManager &tm = fx.tm;
        Z3Batch z3(tm);
        for (int i = 0; i < 48; ++i) {
            // With i below 48 and a step of 100 between logics the seeds do not overlap, and the
            // number in the message names one case.
            const unsigned seed = 5000 + 100 * unsigned(logic) + unsigned(i);
            Generator gen(fx, logic, seed);
            const Term *f = tm.make_and(gen.formula(), gen.formula());
            ConstraintEncoder::Options options;
            // The low four bits of i select the options: i = 5 abstracts and minimises without
            // simplifying, and bit 3 changes the last constructor argument from 0 to 3. The 48
            // rounds go through all sixteen combinations three times.
            options.abstract_ites = i & 1;
            options.term_ite_simplification = i & 2;
            options.ite_minimization = i & 4;
            ConstraintEncoder enc(tm, options, (i & 8) ? 3 : 0);
            const Term *g = enc.encode(f);
            changed += g != f;
            const std::string what = std::string(logic_name(logic)) + " seed " + std::to_string(seed);
            z3.check_same({f}, {g}, what + " (equisatisfiable)");
            // Equal satisfiability alone would accept an unrelated satisfiable formula; this check
            // ties each model of the encoding to the input.
            z3.check({g, tm.make_not(f)}, "unsat", what + " (models of the encoding satisfy the input)");
        }
        z3.run();
    }
    // Guards against a test without content: of the 192 generated formulas more than 40 must
    // really be rewritten.
    EXPECT_GT(changed, 40);
}

} // namespace
