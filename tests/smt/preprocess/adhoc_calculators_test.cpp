// The value calculators choose the free arguments of a definition so that
// it takes a demanded value, or refuse with their fixed messages.
#include <gtest/gtest.h>

#include "calculator_model.h"

using namespace drev;
using namespace preprocess_test;

namespace {

// A free coder that declares exactly the listed terms free.
struct FreeSet : FreeCoder {
    // Filled anew for each case with the arguments of the definition that have no fixed value.
    TermSet free;
    FreeSet(TermManager *tm) : FreeCoder(tm, nullptr) {}
    // Membership is tested on the term itself, so a term is not free merely because its subterms
    // are listed.
    bool is_free_coded(const Term *t) const override { return free.contains(t); }
};

TEST(AdHocCalculators, ValuesAndRefusals)
{
    Fixture fx;
    TermManager &tm = fx.tm;
    const Term *a8 = fx.bv("a8", 8), *b8 = fx.bv("b8", 8), *a4 = fx.bv("a4", 4), *b4 = fx.bv("b4", 4);
    const Term *c = fx.boolean("c"), *t8 = fx.bv("t8", 8), *e8 = fx.bv("e8", 8);
    struct Case {
        const char *name;
        const Term *definition;
        const Term *value;
        std::vector<std::pair<const Term *, const Term *>> fixed; // arguments that are not free
        // Values that `compute` has to store in the model, one for each free argument it must
        // choose; empty for refusals.
        std::vector<std::pair<const Term *, const Term *>> expected;
        // Null means that `compute` must return normally.
        const char *error;
    };
    const Term *T = tm.get_true_term(), *F = tm.get_false_term();
    const char *E3 = "We cannot find a value for this atom!";
    const char *E6 = "Should not be called is never free!";
    // <= as built by the user: the simplifier would turn it into not <.
    tm.set_simplification_enabled(false);
    const Term *ule = tm.make_bv_ule(a8, b8), *sle = tm.make_bv_sle(a8, b8);
    tm.set_simplification_enabled(true);
    // The 8-bit numbers wrap at 256: 254 + 3 = 257 gives 1, and 171 * 3 = 513 = 2 * 256 + 1 gives
    // 1, while a multiple of 4 is never odd, so the product by 4 is refused. Read as signed, 128
    // is -128 with nothing below it, and 255 is -1, which is below 0. Extracting bits 5..2 as 9
    // needs 9 << 2 = 36 with the other bits zero. Rotating 0x30 left by 3 carries its bit 5 round
    // to bit 0, giving 0x81.
    const std::vector<Case> cases = {
        {"sum", tm.make_bv_add(a8, b8), fx.num(1, 8), {{b8, fx.num(3, 8)}}, {{a8, fx.num(254, 8)}}, nullptr},
        {"product by 3", tm.make_bv_mul(a8, b8), fx.num(1, 8), {{b8, fx.num(3, 8)}}, {{a8, fx.num(171, 8)}}, nullptr},
        {"product by 4", tm.make_bv_mul(a8, b8), fx.num(1, 8), {{b8, fx.num(4, 8)}}, {}, E3},
        {"x <u 0 true", tm.make_bv_ult(a8, b8), T, {{b8, fx.num(0, 8)}}, {}, E3},
        {"x <s MIN true", tm.make_bv_slt(a8, b8), T, {{b8, fx.num(128, 8)}}, {}, E3},
        {"x <s 0 true", tm.make_bv_slt(a8, b8), T, {{b8, fx.num(0, 8)}}, {{a8, fx.num(255, 8)}}, nullptr},
        {"MAX <u x true", tm.make_bv_ult(a8, b8), T, {{a8, fx.num(255, 8)}}, {}, E3},
        {"x <=u MAX false", ule, F, {{b8, fx.num(255, 8)}}, {}, E3},
        {"x <=s 5 false", sle, F, {{b8, fx.num(5, 8)}}, {{a8, fx.num(6, 8)}}, nullptr},
        {"extract 5..2", tm.make_bv_extract(5, 2, a8), fx.num(9, 4), {}, {{a8, fx.num(36, 8)}}, nullptr},
        {"equality false", tm.make_equal(a4, b4), F, {{b4, fx.num(15, 4)}}, {{a4, fx.num(0, 4)}}, nullptr},
        {"remainder", tm.make_bv_urem(a8, b8), fx.num(1, 8), {}, {}, E6},
        {"sign extension", tm.make_bv_sign_extend(4, a4), fx.num(1, 8), {}, {}, E6},
        {"ite", tm.make_term_ite(c, t8, e8), fx.num(9, 8), {{t8, fx.num(7, 8)}}, {{c, F}, {e8, fx.num(9, 8)}},
         nullptr},
        {"rotate left", tm.make_bv_rotate_left(3, a8), fx.num(0x81, 8), {}, {{a8, fx.num(0x30, 8)}}, nullptr},
        {"concat", tm.make_bv_concat(a4, b4), fx.num(0xA5, 8), {}, {{a4, fx.num(0xA, 4)}, {b4, fx.num(5, 4)}},
         nullptr},
        {"xor", tm.make_bv_xor(a8, b8), fx.num(0xF0, 8), {{b8, fx.num(0x0F, 8)}}, {{a8, fx.num(0xFF, 8)}}, nullptr},
        {"iff", tm.make_iff(c, fx.boolean("d")), F, {{fx.boolean("d"), T}}, {{c, F}}, nullptr},
    };
    for (const Case &k : cases) {
        // Model and free set are built per case, so values chosen for `a8` in one case cannot
        // reach the next.
        TestModel model(tm);
        FreeSet fc(&tm);
        for (auto [t, v] : k.fixed) {
            model.values[t] = v;
        }
        // This must run after the fixed values are stored, since an argument counts as free
        // exactly when the model has no value for it.
        for (uint64_t i = 0; i < k.definition->get_arity(); ++i) {
            if (!model.values.contains(k.definition->get_arg(i))) {
                fc.free.insert(k.definition->get_arg(i));
            }
        }
        auto calculators = adhoccalculator::make_calculators(&tm, &model, &fc);
        adhoccalculator::AdHocCalculator *calc = nullptr;
        // `calc` only borrows the calculator, which `calculators` owns, so that container has to
        // stay alive until `compute` is done.
        for (auto &[tag, cl] : calculators) {
            if (tag == tm.symbol_tag(k.definition->get_symbol())) {
                calc = cl.get();
            }
        }
        // A fatal assertion, because the call below would otherwise go through a null pointer.
        ASSERT_NE(calc, nullptr) << k.name;
        try {
            calc->compute(k.definition, k.value);
            EXPECT_EQ(k.error, nullptr) << k.name << ": no error";
        } catch (const adhoccalculator::AdHocCalculator::error &e) {
            // An error in a case that expects none is compared with the empty text, so the failure
            // shows the message that came.
            EXPECT_EQ(e.message(), k.error ? k.error : "") << k.name;
            continue;
        }
        for (auto [t, v] : k.expected) {
            EXPECT_EQ(model.values[t], v) << k.name << ": " << term_to_string(t);
        }
        // Checks the choice by meaning as well as by the listed values: the definition, evaluated
        // in the completed model, has to give the demanded value.
        EXPECT_EQ(evaluate(tm, k.definition, model.values), k.value) << k.name;
    }
}

} // namespace
