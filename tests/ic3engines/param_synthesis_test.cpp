// Parameter synthesis (modes 2 and 3): the region each engine returns is
// judged by z3 on an unrolling of the model longer than any of its
// counterexamples: the region leaves an initial state, no parameter value
// inside it reaches a bad state within the bound, and every sampled value
// outside it (but allowed by init) does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ic3_test_util.h"
#include "ic3engines/ic3_handle.h"
#include "smt_models.h"

namespace {

using drev::Term;
using ic3_test::Session;
using ic3_test::T;

struct ParamModel {
    std::vector<smt_models::Var> state; // the parameters among them, frozen by trans
    std::vector<std::string> params;
    std::string init, trans, prop;
    int depth;                        // every counterexample is at most this long
    std::vector<std::string> samples; // parameter valuations over the state names
};

std::string model_text(const ParamModel &m)
{
    std::string s = smt_models::system(m.state, {}, m.init, m.trans, {m.prop});
    for (size_t i = 0; i < m.params.size(); ++i) {
        std::string sort;
        for (const auto &v : m.state)
            if (v.name == m.params[i]) sort = v.sort;
        s += "(define-fun .par" + std::to_string(i) + " () " + sort + " (! " + m.params[i] + " :param true))\n";
    }
    return s;
}

// The model unrolled `depth` steps over fresh copies v@k of its state
// variables, for z3.
struct Unrolling {
    Session &s;
    drev::TermManager *tm;
    std::vector<const Term *> cur, next;
    std::vector<std::vector<const Term *>> copies; // [step][var]

    Unrolling(Session &s, int depth) : s(s), tm(s.tm())
    {
        int n = drev_ic3_num_state_vars(s.h);
        for (int i = 0; i < n; ++i) {
            drev_term a, b;
            EXPECT_EQ(drev_ic3_get_state_var(s.h, i, &a, &b), 0);
            cur.push_back(T(a));
            next.push_back(T(b));
        }
        for (int k = 0; k <= depth; ++k) {
            copies.emplace_back();
            for (const Term *v : cur) {
                std::string name = std::string(v->get_symbol()->get_name()) + "@" + std::to_string(k);
                copies.back().push_back(tm->make_constant(tm->make_symbol(name, v->get_type())));
            }
        }
    }
    const Term *at(const Term *f, int k)
    {
        drev::TermManager::TermVector from(cur), to(copies[k]);
        if (k + 1 < static_cast<int>(copies.size())) {
            from.insert(from.end(), next.begin(), next.end());
            to.insert(to.end(), copies[k + 1].begin(), copies[k + 1].end());
        }
        return tm->substitute(f, from, to);
    }
    // init at 0 and every transition.
    const Term *paths()
    {
        const Term *f = at(T(drev_ic3_get_init(s.h)), 0);
        for (size_t k = 0; k + 1 < copies.size(); ++k) f = tm->make_and(f, at(T(drev_ic3_get_trans(s.h)), k));
        return f;
    }
    const Term *bad()
    {
        const Term *p = T(drev_ic3_get_property(s.h, 0)), *b = tm->get_false_term();
        for (size_t k = 0; k < copies.size(); ++k) b = tm->make_or(b, tm->make_not(at(p, k)));
        return b;
    }
};

// The parameter valuation of a sample, as a term over the state names.
const Term *parse_sample(Session &s, const ParamModel &m, const std::string &sample)
{
    std::string text = model_text(m) + "(define-fun .sample () Bool (! " + sample + " :invar-property 1))\n";
    Session other(text);
    int n = drev_ic3_num_properties(other.h);
    EXPECT_EQ(n, 2);
    return s.tm()->copy_term_from(other.tm(), T(drev_ic3_get_property(other.h, 1)));
}

const Term *synthesise(Session &s, int mode, int expected = 0)
{
    EXPECT_EQ(drev_ic3_init(s.h, mode), 0) << s.error();
    EXPECT_EQ(drev_ic3_prove(s.h, 0), expected) << s.error();
    drev_term *w = drev_ic3_witness(s.h);
    EXPECT_NE(w, nullptr) << s.error();
    if (!w) return nullptr;
    auto steps = ic3_test::witness_steps(w);
    std::free(w);
    if (expected != 0) return nullptr;
    EXPECT_EQ(steps.size(), 1u);
    if (steps.size() != 1 || steps[0].size() != 1) return nullptr;
    return steps[0][0];
}

void judge_region(Session &s, const Term *region, const ParamModel &m)
{
    ASSERT_NE(region, nullptr);
    Unrolling u(s, m.depth);
    const Term *paths = u.paths(), *bad = u.bad(), *r0 = u.at(region, 0);
    std::vector<const Term *> samples;
    for (const std::string &v : m.samples) samples.push_back(u.at(parse_sample(s, m, v), 0));
    std::vector<const Term *> terms{paths, bad, r0};
    terms.insert(terms.end(), samples.begin(), samples.end());
    ic3_test::Script sc{s.tm(), terms, ""};
    std::string P = sc.name(paths), B = sc.name(bad), R = sc.name(r0);
    // Not empty, and nothing inside it fails within the bound.
    EXPECT_EQ(sc.answers({"(and " + P + " " + R + ")", "(and " + P + " " + R + " " + B + ")"}),
              (std::vector<std::string>{"sat", "unsat"}));
    // A sample allowed by init and outside the region fails within the bound.
    for (size_t i = 0; i < samples.size(); ++i) {
        std::string V = sc.name(samples[i]);
        auto a = sc.answers({"(and " + P + " " + V + ")", "(and " + P + " " + V + " " + R + ")",
                             "(and " + P + " " + V + " (not " + B + "))"});
        if (a[0] != "sat") continue; // excluded by init
        if (a[1] == "sat") continue; // inside the region: judged above
        EXPECT_EQ(sc.answers({"(and " + P + " " + V + " " + B + ")"})[0], "sat")
            << m.samples[i] << " lies outside the region but is safe";
    }
}

// x grows by the rate p for three steps, so x <= 6 holds exactly for
// p <= 2 (init allows 0 <= p <= 10); a counterexample for p > 6 takes
// one step, for 3 < p <= 6 two and for p = 3 three.
ParamModel int_rate()
{
    return {{{"x", "Int"}, {"c", "Int"}, {"p", "Int"}},
            {"p"},
            "(and (= x 0) (= c 0) (<= 0 p) (<= p 10))",
            "(and (= p.next p) (ite (< c 3) (and (= x.next (+ x p)) (= c.next (+ c 1))) "
            "(and (= x.next x) (= c.next c))))",
            "(<= x 6)",
            4,
            {"(= p 0)", "(= p 1)", "(= p 2)", "(= p 3)", "(= p 4)", "(= p 5)", "(= p 7)", "(= p 10)"}};
}

// The same over the reals: safe exactly for p <= 2, a half-open interval
// that no enumeration of values could reach.
ParamModel real_rate()
{
    ParamModel m = int_rate();
    m.state = {{"x", "Real"}, {"c", "Int"}, {"p", "Real"}};
    m.init = "(and (= x 0.0) (= c 0) (<= 0.0 p) (<= p 10.0))";
    m.prop = "(<= x 6.0)";
    m.samples = {"(= p 0.0)", "(= p 2.0)", "(= p 2.01)", "(= p 2.5)", "(= p 3.0)", "(= p 6.5)", "(= p 10.0)"};
    return m;
}

// x counts up to 5 and must stay within p + 2: safe exactly for p >= 3
// (init allows 0 <= p <= 10); the counterexamples have one to six steps.
ParamModel threshold()
{
    return {{{"x", "Int"}, {"p", "Int"}},
            {"p"},
            "(and (= x 0) (<= 0 p) (<= p 10))",
            "(and (= p.next p) (ite (< x 5) (= x.next (+ x 1)) (= x.next x)))",
            "(<= x (+ p 2))",
            6,
            {"(= p 0)", "(= p 2)", "(= p 3)", "(= p 4)", "(= p 10)"}};
}

// x counts up only while both Boolean parameters are true: x <= 3 holds
// exactly when b and q are not both true.
ParamModel boolean_pair()
{
    return {{{"x", "Int"}, {"b", "Bool"}, {"q", "Bool"}},
            {"b", "q"},
            "(= x 0)",
            "(and (= b.next b) (= q.next q) (ite (and b q) (= x.next (+ x 1)) (= x.next x)))",
            "(<= x 3)",
            5,
            {"(and b q)", "(and b (not q))", "(and (not b) q)", "(and (not b) (not q))"}};
}

// x counts up while neither Boolean parameter holds: making one true takes
// behaviours away (monotonicity), and x <= 3 holds exactly when b or q.
ParamModel boolean_guard()
{
    ParamModel m = boolean_pair();
    m.trans = "(and (= b.next b) (= q.next q) (ite (or b q) (= x.next x) (= x.next (+ x 1))))";
    return m;
}

// Init ties the counter's start to the parameter (c = p, 0 <= p <= 9) and c
// counts down to 0 while y climbs: y <= 4 fails exactly for p >= 5. A cube
// that meets init without lying in it (c <= 8 and the like) holds values of
// p whose initial state is not in it; blocking them would lose safe values.
ParamModel countdown()
{
    return {{{"c", "Int"}, {"y", "Int"}, {"p", "Int"}},
            {"p"},
            "(and (= c p) (= y 0) (<= 0 p) (<= p 9))",
            "(and (= p.next p) (ite (> c 0) (and (= c.next (- c 1)) (= y.next (+ y 1))) "
            "(and (= c.next c) (= y.next y))))",
            "(<= y 4)",
            10,
            {"(= p 0)", "(= p 4)", "(= p 5)", "(= p 9)"}};
}

// A purely propositional model: y becomes true once x is and q holds, x
// once p does; !y holds exactly when p and q are not both true. The
// variables are declared in another order than init meets them, so that the
// pairing of state and next-state variables must not rest on either order.
ParamModel propositional()
{
    return {{{"y", "Bool"}, {"x", "Bool"}, {"q", "Bool"}, {"p", "Bool"}},
            {"p", "q"},
            "(and (not x) (not y))",
            "(and (= p.next p) (= q.next q) (= x.next (or x p)) (= y.next (or y (and x q))))",
            "(not y)",
            3,
            {"(and p q)", "(and p (not q))", "(and (not p) q)", "(and (not p) (not q))"}};
}

struct Case {
    const char *name;
    ParamModel (*model)();
    int mode;
    // Options set apart from their defaults (section.key, value).
    std::vector<std::pair<const char *, const char *>> options = {};
};

class ParamRegions : public ::testing::TestWithParam<Case> {};

TEST_P(ParamRegions, RegionIsSafeAndItsComplementFails)
{
    ParamModel m = GetParam().model();
    Session s(model_text(m));
    for (auto [key, value] : GetParam().options) ASSERT_EQ(drev_ic3_set_option(s.h, key, value), 0) << key;
    const Term *r = synthesise(s, GetParam().mode);
    judge_region(s, r, m);
    auto st = smt_models::stats(s);
    EXPECT_NE(st["num_bad_param_regions"], "0");
}

INSTANTIATE_TEST_SUITE_P(Models, ParamRegions,
                         ::testing::Values(Case{"IntRateMode2", int_rate, 2}, Case{"RealRateMode2", real_rate, 2},
                                           Case{"ThresholdMode2", threshold, 2},
                                           Case{"CountdownMode2", countdown, 2},
                                           Case{"BooleanMode2", boolean_pair, 2},
                                           Case{"BooleanMode3", boolean_pair, 3},
                                           Case{"PropositionalMode2", propositional, 2},
                                           Case{"PropositionalMode3", propositional, 3},
                                           // The queue emptied at every blocked region, and the
                                           // first states' regions only.
                                           Case{"IntRateFlushMode2", int_rate, 2,
                                                {{"ic3param.param_blk_preg_qflush", "true"}}},
                                           Case{"CountdownFlushMode2", countdown, 2,
                                                {{"ic3param.param_blk_preg_qflush", "true"}}},
                                           Case{"ThresholdNoTracesMode2", threshold, 2,
                                                {{"ic3param.param_blk_ptrace", "false"}}},
                                           Case{"BooleanFlushMode3", boolean_pair, 3,
                                                {{"ic3param.param_blk_preg_qflush", "true"}}},
                                           Case{"MonotonicMode2", boolean_guard, 2,
                                                {{"ic3param.param_monotonic", "true"}}},
                                           Case{"MonotonicMode3", boolean_guard, 3,
                                                {{"ic3param.param_monotonic", "true"}}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ParamSynthesis, SafeModelKeepsTheWholeSpace)
{
    ParamModel m = boolean_pair();
    m.prop = "(>= x 0)";
    Session s(model_text(m));
    const Term *r = synthesise(s, 2);
    EXPECT_EQ(r, s.tm()->get_true_term());
    EXPECT_EQ(smt_models::stats(s)["num_bad_param_regions"], "0");
}

// No parameter at all: the first counterexample covers the whole (empty)
// parameter space and stands; it is replayed.
TEST(ParamSynthesis, NoParameterMeansViolation)
{
    ParamModel m = boolean_pair();
    m.params.clear();
    m.init = "(and (= x 0) b q)";
    Session s(model_text(m));
    synthesise(s, 2, 1);
    ic3_test::check_counterexample(s, 0);
}

// Every value init allows is bad: the constraints leave no initial state.
TEST(ParamSynthesis, EveryValueBadIsAViolation)
{
    for (int mode : {2, 3}) {
        ParamModel m = mode == 2 ? int_rate() : boolean_pair();
        m.init = mode == 2 ? "(and (= x 0) (= c 0) (<= 3 p) (<= p 10))" : "(and (= x 0) b q)";
        Session s(model_text(m));
        synthesise(s, mode, 1);
        ic3_test::check_counterexample(s, 0);
    }
}

// A bit-vector counter with a Boolean parameter: the concrete parametric
// engine does not take bit-vectors; the one inside implicit abstraction
// does (w exceeds 3 exactly when b holds).
ParamModel bit_vectors()
{
    return {{{"w", "(_ BitVec 4)"}, {"b", "Bool"}},
            {"b"},
            "(= w #x0)",
            "(and (= b.next b) (ite b (= w.next (bvadd w #x1)) (= w.next w)))",
            "(bvule w #x3)",
            5,
            {"b", "(not b)"}};
}

TEST(ParamSynthesis, BitVectorsInsideImplicitAbstraction)
{
    ParamModel m = bit_vectors();
    Session s(model_text(m));
    judge_region(s, synthesise(s, 3), m);
}

TEST(ParamSynthesis, RefusalsAreErrors)
{
    struct Refusal {
        ParamModel (*model)();
        int mode;
        const char *option;
        bool at_init;
        const char *text;
    } cases[] = {
        {int_rate, 3, nullptr, false, "Only Boolean parameters allowed with implicit abstraction"},
        {int_rate, 2, "ic3param.param_monotonic", false, "non-Boolean parameters incompatible with monotonic option"},
        {bit_vectors, 2, nullptr, true, "model features incompatible with parameter synthesis"},
    };
    for (const Refusal &c : cases) {
        SCOPED_TRACE(c.text);
        Session s(model_text(c.model()));
        if (c.option) {
            ASSERT_EQ(drev_ic3_set_option(s.h, c.option, "true"), 0);
        }
        if (c.at_init) {
            EXPECT_EQ(drev_ic3_init(s.h, c.mode), -1);
        } else {
            ASSERT_EQ(drev_ic3_init(s.h, c.mode), 0) << s.error();
            EXPECT_EQ(drev_ic3_prove(s.h, 0), -1);
        }
        EXPECT_EQ(s.error(), c.text);
    }
}

// A liveness property has no bad states of its own: the bad states of a
// k-liveness bound are reached by runs that satisfy the property (here x
// stays below 3 for three steps before it climbs on, when b holds, and F G
// (x >= 3) holds exactly for b), and blocking their parameter values gave
// the region false. Both engines refuse the property.
TEST(ParamSynthesis, LivenessPropertiesAreRefused)
{
    const std::string vmt =
        smt_models::system({{"x", "Int"}, {"b", "Bool"}}, {}, "(= x 0)",
                           "(and (= b.next b) (= x.next (ite (and b (< x 5)) (+ x 1) x)))", {}, {"(>= x 3)"}) +
        "(define-fun .par0 () Bool (! b :param true))\n";
    for (int mode : {2, 3}) {
        SCOPED_TRACE(mode);
        Session s(vmt);
        ASSERT_EQ(drev_ic3_init(s.h, mode), 0) << s.error();
        EXPECT_EQ(drev_ic3_prove(s.h, 0), -1);
        EXPECT_EQ(s.error(), "liveness properties incompatible with parameter synthesis");
    }
}

// At verbosity 3 each progress line of the search ends with the blocked
// regions and traces, " [regions/traces]"; the last line's counts are at
// most the final ones of the statistics.
TEST(ParamSynthesis, ProgressLinesEndWithTheBlockCounts)
{
    ParamModel m = int_rate();
    Session s(model_text(m));
    std::ostringstream log;
    s.h->logger.out = &log;
    ASSERT_EQ(drev_ic3_set_verbosity(s.h, 1), 0);
    judge_region(s, synthesise(s, 2), m);
    std::istringstream lines(log.str());
    std::regex progress(R"(^ *[0-9]+ :( [0-9]+)+ \[([0-9]+)/([0-9]+)\]$)");
    std::string line, regions, traces;
    for (std::smatch match; std::getline(lines, line);) {
        if (!std::regex_match(line, match, progress)) continue;
        regions = match[2];
        traces = match[3];
    }
    ASSERT_FALSE(regions.empty()) << log.str();
    auto st = smt_models::stats(s);
    EXPECT_LE(std::stoi(regions), std::stoi(st["num_bad_param_regions"]));
    EXPECT_LE(std::stoi(traces), std::stoi(st["num_bad_param_traces"]));
    EXPECT_NE(st["num_bad_param_regions"], "0");
}

// Under monotonicity a counterexample blocks every valuation that sets at
// least its false parameters false. Here the bad behaviour needs b and q
// true (none false), so the first counterexample rules out every value.
TEST(ParamSynthesis, MonotonicBooleanRegion)
{
    ParamModel m = boolean_pair();
    Session s(model_text(m));
    ASSERT_EQ(drev_ic3_set_option(s.h, "ic3param.param_monotonic", "true"), 0);
    synthesise(s, 2, 1);
    ic3_test::check_counterexample(s, 0);
}

} // namespace
