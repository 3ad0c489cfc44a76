// The parameter region manager on hand-made counterexample cubes: every
// blocking constraint it returns is judged by z3 against the constraint the
// case argues (equivalent over the values init allows).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ic3_test_util.h"
#include "ic3engines/ic3_handle.h"
#include "ic3engines/param_region.h"
#include "smt_models.h"

namespace {

using drev::Term;
using drev::ic3::SmtCube;
using ic3_test::Session;
using ic3_test::T;

struct Lit {
    int formula; // index of the model's formula (its properties after the first)
    bool negated;
};

struct Case {
    const char *name;
    std::vector<smt_models::Var> state;
    std::vector<std::string> params;
    std::string init, trans;
    // The property, then the formulas the cubes and the expectation use.
    std::vector<std::string> formulas;
    std::vector<std::vector<Lit>> trace;
    bool first_state_only;
    std::vector<std::pair<std::string, std::string>> options;
    // The expected constraint (a formula index), or -1 for false, -2 for
    // no constraint (the projection gave up).
    int expected;
};

// One time step of a rate p for three steps (the int_rate model of the
// engine tests): x <= 6 fails within two steps exactly for p > 3.
const char *kRateTrans = "(and (= p.next p) (ite (< c 3) (and (= x.next (+ x p)) (= c.next (+ c 1))) "
                         "(and (= x.next x) (= c.next c))))";

const Case kCases[] = {
    {"BooleanCube", {{"b", "Bool"}, {"q", "Bool"}, {"x", "Int"}}, {"b", "q"}, "(= x 0)", "true",
     {"(<= x 3)", "b", "q", "(not (and b (not q)))"}, {{{1, false}, {2, true}}}, true, {}, 3},
    {"MonotonicKeepsTheFalseOnes", {{"b", "Bool"}, {"q", "Bool"}, {"x", "Int"}}, {"b", "q"}, "(= x 0)", "true",
     {"(<= x 3)", "b", "q"}, {{{1, false}, {2, true}}}, true, {{"ic3param.param_monotonic", "true"}}, 2},
    {"MonotonicAllTrueIsEverything", {{"b", "Bool"}, {"q", "Bool"}, {"x", "Int"}}, {"b", "q"}, "(= x 0)", "true",
     {"(<= x 3)", "b", "q"}, {{{1, false}, {2, false}}}, true, {{"ic3param.param_monotonic", "true"}}, -1},
    {"NoParameters", {{"b", "Bool"}, {"x", "Int"}}, {}, "(= x 0)", "true", {"(<= x 3)", "b"}, {{{1, false}}},
     true, {}, -1},
    // A cube without parameter literals: the parameters of an initial state
    // inside it stand in (init fixes q, leaves b open).
    {"OpenBooleanParameterFromInit", {{"b", "Bool"}, {"q", "Bool"}, {"x", "Int"}}, {"b", "q"},
     "(and (= x 0) q (=> b (= x 1)))", "true", {"(<= x 3)", "(<= x 0)", "(not (and (not b) q))"},
     {{{1, false}}}, true, {}, 2},
    {"RealProjection", {{"x", "Real"}, {"p", "Real"}}, {"p"}, "true", "true",
     {"(<= x 9.0)", "(= x (+ p 1.0))", "(>= x 3.0)", "(< p 2.0)"}, {{{1, false}, {2, false}}}, true, {}, 3},
    // The cube of the initial-state check is the negated property, no atom:
    // the open parameters are read off an initial bad state (init fixes q,
    // the violation needs b).
    {"NegatedPropertyOpensTheParameters", {{"b", "Bool"}, {"q", "Bool"}, {"x", "Int"}}, {"b", "q"},
     "(and (<= 0 x) (<= x 5) q)", "true", {"(or (not b) (<= x 3))", "(not (and b q))"}, {{{0, true}}}, true, {},
     1},
    {"NegatedPropertyOverReals", {{"x", "Real"}, {"p", "Real"}}, {"p"}, "(and (= x p) (<= 0.0 p) (<= p 10.0))",
     "true", {"(and (<= x 6.0) (>= x 1.0))", "(and (<= 1.0 p) (<= p 6.0))"}, {{{0, true}}}, true, {}, 1},
    // The cube holds c <= 5 for every p; only p <= 5 has its initial state
    // (c = p) inside.
    {"CubeIsIntersectedWithInit", {{"c", "Int"}, {"p", "Int"}}, {"p"}, "(and (= c p) (<= 0 p) (<= p 9))", "true",
     {"(>= c 0)", "(<= c 5)", "(not (and (<= p 5) (<= 0 p) (<= p 9)))"}, {{{1, false}}}, true, {}, 2},
    // The initial x = 3 differs from p unless p = 3.
    {"DisequalityGoesToTheGeneralElimination", {{"x", "Real"}, {"p", "Real"}}, {"p"}, "(= x 3.0)", "true",
     {"(<= x 9.0)", "(= x p)", "(>= x 3.0)", "(= p 3.0)"}, {{{1, true}, {2, false}}}, true, {}, 3},
    // The default trace length 0: the first cube at step 0 with init.
    {"TraceOfLengthZero", {{"x", "Int"}, {"c", "Int"}, {"p", "Int"}}, {"p"},
     "(and (= x 0) (= c 0) (<= 0 p) (<= p 10))", kRateTrans, {"(<= x 6)", "(> p 4)", "(<= p 4)"},
     {{{1, false}}, {}}, false, {}, 2},
    // The whole trace (a negative length): every value with a violation
    // within two steps.
    {"WholeTrace", {{"x", "Int"}, {"c", "Int"}, {"p", "Int"}}, {"p"}, "(and (= x 0) (= c 0) (<= 0 p) (<= p 10))",
     kRateTrans, {"(<= x 6)", "(<= p 3)"}, {{}, {}}, false, {{"ic3param.param_blktrace_maxlen", "-1"}}, 1},
    // Growth between p and 2p (plus a drift y) per step: eliminating the
    // steps' copies takes the projection's simplex more than one pivot.
    {"PivotBudgetGivesUp", {{"x", "Real"}, {"y", "Real"}, {"p", "Real"}}, {"p"},
     "(and (<= 0.0 x) (<= x 1.0) (<= y x) (<= 0.0 p) (<= p 10.0))",
     "(and (= p.next p) (<= (+ x p) x.next) (<= x.next (+ x (* 2.0 p))) (<= y.next (+ y x)) (<= (- x 1.0) y.next))",
     {"(<= (+ x y) 6.0)"}, {{}, {}, {}}, false,
     {{"ic3param.param_blktrace_maxlen", "-1"}, {"ic3param.param_blktrace_maxpiv", "1"}}, -2},
};

class ParamRegionCases : public ::testing::TestWithParam<Case> {};

TEST_P(ParamRegionCases, ConstraintIsTheArguedOne)
{
    const Case &c = GetParam();
    std::vector<std::string> props(c.formulas.begin(), c.formulas.end());
    std::string text = smt_models::system(c.state, {}, c.init, c.trans, props);
    for (size_t i = 0; i < c.params.size(); ++i) {
        std::string sort;
        for (const auto &v : c.state)
            if (v.name == c.params[i]) sort = v.sort;
        text += "(define-fun .par" + std::to_string(i) + " () " + sort + " (! " + c.params[i] + " :param true))\n";
    }
    Session s(text);
    for (const auto &o : c.options) ASSERT_EQ(drev_ic3_set_option(s.h, o.first.c_str(), o.second.c_str()), 0);
    ASSERT_EQ(drev_ic3_init(s.h, 2), 0) << s.error();
    drev::ic3::SmtSystem sys(s.h->model);
    drev::ic3::ParamRegionManager rm(sys, s.h->options);
    auto formula = [&](int i) { return T(drev_ic3_get_property(s.h, i)); };
    rm.set_problem(formula(0), s.h->model.params);
    std::vector<SmtCube> trace;
    for (const auto &cube : c.trace) {
        trace.emplace_back();
        for (const Lit &l : cube) trace.back().push_back(drev::ic3::smt_lit(formula(l.formula), l.negated));
    }
    const Term *got = rm.bad_region(trace, c.first_state_only);
    drev::TermManager *tm = s.tm();
    if (c.expected == -2) {
        EXPECT_EQ(got, nullptr);
        EXPECT_EQ(rm.region(), tm->get_true_term());
        return;
    }
    ASSERT_NE(got, nullptr);
    if (c.expected == -1) {
        EXPECT_EQ(got, tm->get_false_term());
        return;
    }
    const Term *init = T(drev_ic3_get_init(s.h));
    ic3_test::Script sc{tm, {got, formula(c.expected), init, rm.region()}, ""};
    std::string G = sc.name(got), E = sc.name(formula(c.expected)), I = sc.name(init), R = sc.name(rm.region());
    // Equivalent wherever init leaves a state, and conjoined to the region.
    EXPECT_EQ(sc.answers({"(and " + I + " (distinct " + G + " " + E + "))", "(distinct " + G + " " + R + ")"}),
              (std::vector<std::string>{"unsat", "unsat"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, ParamRegionCases, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
