// The SMT engines on arithmetic transition systems: concrete IC3 (mode 0),
// IC3 with implicit predicate abstraction (mode 1) and bounded model
// checking (mode 4). Every invariant is judged inductive by z3 and every
// counterexample replayed by z3; BMC's depths are the shortest ones the
// models' comments derive, and IC3's shortest counterexamples agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "ic3_test_util.h"
#include "ic3engines/ic3_core.h"
#include "ic3engines/ic3_handle.h"
#include "ic3engines/ipa_ic3.h"
#include "ic3engines/param_ic3.h"
#include "ic3engines/smt_ic3.h"
#include "smt_models.h"

namespace {

using ic3_test::Session;

struct Case {
    const char *name;
    std::string vmt;
    int verdict;   // 0 safe, 1 unsafe
    int depth;     // shortest violation, -1 when safe
    bool concrete; // decided by concrete IC3 in test time
};

std::vector<Case> systems()
{
    using namespace smt_models;
    return {
        {"thermostat", thermostat(10, 10), 0, -1, true},
        {"thermostat_unsafe", thermostat(10, 9), 1, 10, true},
        // Implicit abstraction refines once per frame here, along paths
        // one step longer each time, refuted by their last steps.
        {"thermostat_long_unsafe", thermostat(40, 39), 1, 40, true},
        {"dead_end", dead_end(5), 0, -1, true},
        {"dead_end_unsafe", dead_end(4), 1, 5, true},
        {"heater", heater("11"), 0, -1, true},
        {"heater_unsafe", heater("10.5"), 1, 11, true},
        {"counters", counters(false), 0, -1, true},
        {"counters_unsafe", counters(true), 1, 6, true},
        {"racing_counters", racing_counters(), 0, -1, true},
        {"accumulator", accumulator(), 0, -1, true},
        {"two_starts", two_starts(false), 0, -1, true},
        {"two_starts_unsafe", two_starts(true), 1, 1, true},
        {"switched_counter", switched_counter(5), 0, -1, true},
        {"switched_counter_unsafe", switched_counter(4), 1, 6, true},
        {"fischer", fischer("1", "2"), 0, -1, true},
        {"fischer_unsafe", fischer("2", "1"), 1, 8, true},
        // Four processes, two of which make the violation: the cubes of
        // concrete IC3 must leave the other two out to end in test time.
        {"fischer4", fischer(4, "1", "2"), 0, -1, true},
        {"fischer4_unsafe", fischer(4, "2", "1"), 1, 8, true},
        {"doubling_unsafe", doubling(), 1, 3, true},
    };
}

void judge(Session &s, int verdict)
{
    if (verdict == 0) {
        ic3_test::check_invariant(s, 0);
    } else {
        ic3_test::check_counterexample(s, 0);
    }
}


size_t trace_length(Session &s)
{
    drev_term *w = drev_ic3_witness(s.h);
    if (!w) return 0;
    size_t n = ic3_test::witness_steps(w).size();
    std::free(w);
    return n;
}

class SmtEngines : public ::testing::TestWithParam<std::tuple<int, size_t>> {};

TEST_P(SmtEngines, VerdictIsJudgedByZ3)
{
    auto [mode, index] = GetParam();
    const Case c = systems()[index];
    if (mode == 0 && !c.concrete) GTEST_SKIP();
    Session s(c.vmt);
    ASSERT_EQ(drev_ic3_set_option(s.h, "ic3core.max_frames", "60"), 0);
    ASSERT_EQ(drev_ic3_init(s.h, mode), 0) << s.error();
    ASSERT_EQ(drev_ic3_prove(s.h, 0), c.verdict) << s.error();
    judge(s, c.verdict);
}

INSTANTIATE_TEST_SUITE_P(Systems, SmtEngines, ::testing::Combine(::testing::Values(0, 1), ::testing::Range<size_t>(0, systems().size())),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param) == 0 ? "Concrete_" : "Abstract_") +
                                    systems()[std::get<1>(info.param)].name;
                         });

// BMC reports the shortest depth of each violation; IC3 with implicit
// abstraction asked for shortest counterexamples gives traces of that many
// steps, and no engine gives a shorter one.
TEST(SmtBmc, ShortestDepthsAgreeWithIC3)
{
    for (const Case &c : systems()) {
        if (c.verdict == 0) continue;
        SCOPED_TRACE(c.name);
        Session b(c.vmt);
        ASSERT_EQ(drev_ic3_init(b.h, 4), 0) << b.error();
        ASSERT_EQ(drev_ic3_prove(b.h, 0), 1) << b.error();
        EXPECT_EQ(smt_models::stats(b)["reached_k"], std::to_string(c.depth));
        EXPECT_EQ(trace_length(b), static_cast<size_t>(c.depth + 1));
        judge(b, 1);
        Session s(c.vmt);
        ASSERT_EQ(drev_ic3_set_option(s.h, "ic3core.short_cex", "true"), 0);
        ASSERT_EQ(drev_ic3_init(s.h, 1), 0) << s.error();
        ASSERT_EQ(drev_ic3_prove(s.h, 0), 1) << s.error();
        EXPECT_EQ(trace_length(s), static_cast<size_t>(c.depth + 1));
        if (!c.concrete) continue;
        Session concrete(c.vmt);
        ASSERT_EQ(drev_ic3_init(concrete.h, 0), 0) << concrete.error();
        ASSERT_EQ(drev_ic3_prove(concrete.h, 0), 1) << concrete.error();
        EXPECT_GE(trace_length(concrete), static_cast<size_t>(c.depth + 1));
    }
}

TEST(SmtBmc, SafeSystemsStopAtTheBound)
{
    Session s(smt_models::counters(false));
    ASSERT_EQ(drev_ic3_set_option(s.h, "bmc.max_k", "5"), 0);
    ASSERT_EQ(drev_ic3_init(s.h, 4), 0) << s.error();
    EXPECT_EQ(drev_ic3_prove(s.h, 0), -4);
    EXPECT_EQ(smt_models::stats(s)["reached_k"], "4");
}

TEST(SmtIC3, StatisticsEndWithTheFourSmtEntries)
{
    Session s(smt_models::counters(false));
    ASSERT_EQ(drev_ic3_init(s.h, 0), 0) << s.error();
    ASSERT_EQ(drev_ic3_prove(s.h, 0), 0) << s.error();
    char **st = drev_ic3_get_stats(s.h);
    ASSERT_NE(st, nullptr);
    std::vector<std::string> names;
    for (size_t i = 0; st[i]; i += 2) {
        names.push_back(st[i]);
        std::free(st[i]);
        std::free(st[i + 1]);
    }
    std::free(st);
    auto at = std::find(names.begin(), names.end(), "num_smt_generalizations");
    ASSERT_NE(at, names.end());
    std::vector<std::string> tail(at, std::min(at + 4, names.end()));
    EXPECT_EQ(tail, (std::vector<std::string>{"num_smt_generalizations", "smt_generalization_time",
                                              "num_smt_preimages", "smt_preimage_time"}));
    EXPECT_NE(std::find(names.begin(), at, "prove_time"), at);
}

// Concrete IC3 keeps its frames in the shared core: a frame is cleaned once
// half of its lemmas are subsumed, and the main solver is reset after
// "reset_frequency" temporary clauses of the relative-induction queries.
// The verdicts stand (judged by z3) with a reset every few queries.
TEST(SmtIC3, FramesAreCleanedAndTheSolverReset)
{
    unsigned cleaned = 0, resets = 0;
    for (const Case &c : systems()) {
        const std::string n = c.name;
        if (n != "counters" && n != "heater" && n != "fischer" && n != "fischer_unsafe" && n != "fischer4") continue;
        SCOPED_TRACE(n);
        Session s(c.vmt);
        ASSERT_EQ(drev_ic3_set_option(s.h, "drevlin.reset_frequency", "3"), 0);
        ASSERT_EQ(drev_ic3_init(s.h, 0), 0) << s.error();
        ASSERT_EQ(drev_ic3_prove(s.h, 0), c.verdict) << s.error();
        judge(s, c.verdict);
        auto m = smt_models::stats(s);
        resets += std::stoul(m["num_reset_main"]);
        cleaned += std::stoul(m["num_gc_frame"]);
    }
    EXPECT_GT(resets, 0u);
    EXPECT_GT(cleaned, 0u);
}

// Concrete IC3 on sally approx.4 under the seeds first .. first + 4, each
// invariant judged by z3: the median of the solver calls.
unsigned long approx4_median_solver_calls(int first)
{
    const std::string dir = ic3_test::chc_dir();
    std::ifstream in(dir + "/sally-approx__approx.4.smt2");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(text.empty());
    std::vector<unsigned long> calls;
    for (int seed = first; seed < first + 5; ++seed) {
        SCOPED_TRACE(seed);
        Session s(text);
        EXPECT_EQ(drev_ic3_set_option(s.h, "drevlin.random_seed", std::to_string(seed).c_str()), 0);
        EXPECT_EQ(drev_ic3_init(s.h, 0), 0) << s.error();
        EXPECT_EQ(drev_ic3_prove(s.h, 0), 0) << s.error();
        judge(s, 0);
        calls.push_back(std::stoul(smt_models::stats(s)["num_solve_calls"]));
    }
    std::sort(calls.begin(), calls.end());
    return calls[2];
}

// sally approx.4: a blocking core that is the whole of a candidate which
// generalization has just found outside the initial states holds none of
// them either; asking the initial states of it again cost a query at
// nearly every successful drop, and the queries changed the solver's later
// models. The median of the solver calls over the seeds 1 to 5 was 1,539
// so, 1,228 without them. The invariants are judged by z3.
TEST(SmtIC3, Approx4AsksTheInitialStatesLittle)
{
    if (ic3_test::chc_dir().empty()) GTEST_SKIP() << "no CHC benchmark folder";
    EXPECT_LT(approx4_median_solver_calls(1), 1300u) << "median of the solver calls";
}

// sally approx.4 again: the initial states are a disjunction over the
// processes' flags, so most cubes the search asks of them are refuted by a
// few literals together, and the next cube asked (the same cube less one
// more literal, in the repair of a blocking core or in the drops of
// generalization) mostly keeps them. The literals of each refutation are
// remembered and such a cube is not asked again: the median of the solver
// calls over the seeds 6 to 10 went from 1,377 to 780.
TEST(SmtIC3, Approx4RemembersWhatExcludesTheInitialStates)
{
    if (ic3_test::chc_dir().empty()) GTEST_SKIP() << "no CHC benchmark folder";
    EXPECT_LT(approx4_median_solver_calls(6), 1000u) << "median of the solver calls";
}

// An engine over the handle's model, its core state in reach.
template <class Engine> struct Probe : Engine {
    explicit Probe(drev_ic3_handle *h) : Engine(h->logger, h->model, h->options) {}
    drev::ic3::IC3CoreState &state() { return this->core_->state(); }
};

// The SMT engines on the core ask their initial-state queries of a solver
// that holds init alone: concrete IC3, implicit abstraction and parameter
// synthesis inside it. After each proof every lemma of the frames, each
// lemma less one of its literals and each of its literals alone is asked
// of the initial states through the core (its remembered answers and the
// init solver), and z3 decides init AND cube for each: the answers must
// agree (the proofs' invariants are judged too). Initial states that are
// a disjunction over flags and bounds (as on the sally systems), a point,
// and a disjunction of two points; for the abstraction and concrete IC3
// also the parity system, whose residue predicates (the abstraction's) and
// seeded residue lemmas (concrete IC3's) are atoms over integer parts that
// the solvers take only through their definitions (the init solver must
// hold those of the atoms it is asked about: among the cubes asked some
// hold a residue atom and miss the initial states).
TEST(SmtIC3, InitialStateAnswersAgreeWithZ3)
{
    using namespace smt_models;
    const std::string flags = system(
        {{"a", "Bool"}, {"b", "Bool"}, {"x", "Real"}, {"y", "Real"}}, {{"d", "Real"}},
        "(and (or (and a (not b) (= x 0)) (and b (not a) (>= x 1) (<= x 2)) (and a b (= x 3))) (<= 0 y) (<= y x))",
        "(and (= a.next b) (= b.next a) (>= d 0) (<= d 1) (= x.next (ite (< x 3) (+ x d) x)) "
        "(= y.next (ite (< y x) y x)))",
        {"(and (<= y 3) (or a b))"});
    struct Engine {
        const char *name;
        int mode;
        std::function<drev::ic3::IC3CoreState *(drev_ic3_handle *)> make;
    };
    auto make = [](auto *tag) {
        using E = std::remove_pointer_t<decltype(tag)>;
        return [](drev_ic3_handle *h) {
            auto *e = new Probe<E>(h);
            h->prover.reset(e);
            return &e->state();
        };
    };
    const std::vector<Engine> engines{
        {"concrete", 0, make(static_cast<drev::ic3::IC3Smt *>(nullptr))},
        {"abstraction", 1, make(static_cast<drev::ic3::IC3SmtAbs *>(nullptr))},
        {"parametric abstraction", 3, make(static_cast<drev::ic3::IC3SmtAbsParam *>(nullptr))}};
    std::vector<std::pair<const char *, std::string>> cases{
        {"flags", flags}, {"two_starts", two_starts(false)}, {"thermostat", thermostat(10, 10)},
        {"fischer", fischer("1", "2")}, {"parity", parity_horn()}};
    for (const Engine &engine : engines) {
        for (const auto &[name, model] : cases) {
            // The residues are implicit abstraction's predicates and
            // concrete IC3's seeded lemmas (parameter synthesis is asked of
            // transition systems only).
            if (engine.mode == 3 && std::string(name) == "parity") continue;
            SCOPED_TRACE(std::string(engine.name) + " " + name);
            Session s(model);
            ASSERT_EQ(drev_ic3_init(s.h, engine.mode), 0) << s.error();
            drev::ic3::IC3CoreState &st = *engine.make(s.h);
            ASSERT_EQ(drev_ic3_prove(s.h, 0), 0) << s.error();
            // Parameter synthesis answers a region (all values here).
            if (engine.mode == 3)
                ic3_test::check_region_holds_initially(s);
            else
                judge(s, 0);
            ASSERT_NE(st.init_solver, nullptr);
            std::set<drev::ic3::Cube> asked;
            for (const drev::ic3::Frame &f : st.frames) {
                for (const drev::ic3::FrameCube &r : f) {
                    if (!r.active) continue;
                    asked.insert(r.lits);
                    for (size_t i = 0; i < r.lits.size(); ++i) {
                        drev::ic3::Cube less = r.lits;
                        less.erase(less.begin() + std::ptrdiff_t(i));
                        if (!less.empty()) asked.insert(less);
                        asked.insert({r.lits[i]});
                    }
                }
            }
            ASSERT_FALSE(asked.empty());
            drev::TermManager *tm = s.tm();
            const drev::Term *init = s.h->model.to_term(s.h->model.get_init());
            ic3_test::Script sc{tm, {init}, ""};
            std::vector<std::string> queries, texts;
            std::vector<bool> ours;
            for (const drev::ic3::Cube &c : asked) {
                const drev::Term *t = tm->get_true_term();
                for (drev::AigLiteral l : c) {
                    const drev::Term *a = s.h->model.to_term(drev::aig_positive(l));
                    t = tm->make_and(t, drev::aig_is_negated(l) ? tm->make_not(a) : a);
                }
                sc.terms.push_back(t);
                queries.push_back("(and " + sc.name(init) + " " + sc.name(t) + ")");
                texts.push_back(tm->term_to_string(t));
                ours.push_back(st.intersects_init(c));
            }
            std::string script;
            for (const std::string &q : queries) script += "(push 1)\n(assert " + q + ")\n(check-sat)\n(pop 1)\n";
            const std::vector<std::string> z3 = ic3_test::lines(ic3_test::z3_output(sc.text(script)));
            ASSERT_EQ(z3.size(), queries.size());
            size_t residue_misses = 0;
            for (size_t i = 0; i < queries.size(); ++i) {
                EXPECT_EQ(ours[i] ? "sat" : "unsat", z3[i]) << texts[i];
                if (z3[i] == "unsat" && texts[i].find("floor") != std::string::npos) ++residue_misses;
            }
            if (std::string(name) == "parity") {
                EXPECT_GT(residue_misses, 0u);
            }
        }
    }
}

// Every refinement mode, with and without minimization, on systems whose
// abstract paths are refuted by their last steps, by their first ones, or
// end in a state without successor: the verdicts stand and are judged.
TEST(ImplicitAbstraction, RefinementSettingsAgree)
{
    std::vector<Case> cases;
    for (const Case &c : systems()) {
        std::string n = c.name;
        if (n == "thermostat_long_unsafe" || n.rfind("dead_end", 0) == 0 || n == "accumulator" ||
            n == "fischer_unsafe")
            cases.push_back(c);
    }
    ASSERT_EQ(cases.size(), 5u);
    for (const char *mode : {"0", "1", "2"}) {
        for (const char *minimize : {"true", "false"}) {
            for (const Case &c : cases) {
                SCOPED_TRACE(std::string(c.name) + " mode " + mode + " minimize " + minimize);
                Session s(c.vmt);
                ASSERT_EQ(drev_ic3_set_option(s.h, "tarmel.refinement_mode", mode), 0);
                ASSERT_EQ(drev_ic3_set_option(s.h, "tarmel.refine_minimize_preds", minimize), 0);
                ASSERT_EQ(drev_ic3_set_option(s.h, "ic3core.max_frames", "60"), 0);
                ASSERT_EQ(drev_ic3_init(s.h, 1), 0) << s.error();
                ASSERT_EQ(drev_ic3_prove(s.h, 0), c.verdict) << s.error();
                judge(s, c.verdict);
            }
        }
    }
}

// Two counters stepped together where y stops at `bound`: a violation at
// depth bound + 1, each frame needing one more predicate.
std::string long_counters(int bound)
{
    using namespace smt_models;
    std::string y = step_if("(and inc (< y " + std::to_string(bound) + "))", "y", "1");
    return system({{"x", "Int"}, {"y", "Int"}}, {{"inc", "Bool"}}, "(and (= x 0) (= y 0))",
                  "(and " + step_if("inc", "x", "1") + " " + y + ")", {"(= x y)"});
}

// Along long counterexamples every frame needs a refinement. The concrete
// path kept across refinements stands for the walk down from the bad
// states, and the steps that kept lemmas from moving up stand for their
// queries after each refinement: the queries grow with the depth (about 20
// per step; some 60 per step, and growing, when each frame walked down
// again). The counterexamples found along the kept path are real (replayed
// by z3) and, asked for shortest ones, as long as BMC's.
TEST(ImplicitAbstraction, LongCounterexamplesTakeQueriesLinearInTheirDepth)
{
    struct Long {
        const char *name;
        std::string vmt;
        int depth;
        bool shortest;
    };
    const std::vector<Long> cases{{"thermostat", smt_models::thermostat(60, 59), 60, true},
                                  {"counters", long_counters(40), 41, false}};
    for (const Long &c : cases) {
        SCOPED_TRACE(c.name);
        Session s(c.vmt);
        ASSERT_EQ(drev_ic3_set_option(s.h, "ic3core.short_cex", c.shortest ? "true" : "false"), 0);
        ASSERT_EQ(drev_ic3_init(s.h, 1), 0) << s.error();
        ASSERT_EQ(drev_ic3_prove(s.h, 0), 1) << s.error();
        judge(s, 1);
        if (c.shortest) {
            EXPECT_EQ(trace_length(s), static_cast<size_t>(c.depth + 1));
        }
        auto m = smt_models::stats(s);
        EXPECT_GE(std::stoi(m["num_refinements"]), c.depth - 1);
        EXPECT_LT(std::stoi(m["num_solve_calls"]), 35 * c.depth);
    }
}

// The accumulator's initial predicates (those of init and the property)
// let x be negative: the abstraction must refine, the predicate count and
// the refinements move, and the invariant holds.
TEST(ImplicitAbstraction, RefinementAddsPredicates)
{
    Session s(smt_models::accumulator());
    ASSERT_EQ(drev_ic3_init(s.h, 1), 0) << s.error();
    ASSERT_EQ(drev_ic3_prove(s.h, 0), 0) << s.error();
    ic3_test::check_invariant(s, 0);
    auto m = smt_models::stats(s);
    EXPECT_GT(std::stoi(m["num_refinements"]), 0);
    EXPECT_GT(std::stoi(m["num_predicates"]), 1);
}

// The parity system keeps o = n through the residues of s and e modulo 2,
// which interpolants along its one path rarely give (they name the values
// at each step, one refinement after the other): its division by 2 gives
// the residue predicates from the start, and the proof needs no
// refinement. Without them it refines. Where that ends depends on the
// interpolants: it may run out of predicates, find the parity by chance, or
// name the values of one more step at every frame for ever (the solvers'
// seed or the order in which the equality solver joins classes picks
// which), so that run is bounded in frames; it must not call the system
// unsafe, and an invariant it finds must hold.
TEST(ImplicitAbstraction, ResiduePredicatesOfTheModelsDivisors)
{
    for (bool residues : {true, false}) {
        SCOPED_TRACE(residues);
        Session s(smt_models::parity_horn());
        ASSERT_EQ(drev_ic3_set_option(s.h, "tarmel.residue_preds", residues ? "true" : "false"), 0);
        if (!residues) {
            ASSERT_EQ(drev_ic3_set_option(s.h, "ic3core.max_frames", "15"), 0);
        }
        ASSERT_EQ(drev_ic3_init(s.h, 1), 0) << s.error();
        int r = drev_ic3_prove(s.h, 0);
        auto m = smt_models::stats(s);
        if (residues) {
            ASSERT_EQ(r, 0) << s.error();
            ic3_test::check_invariant(s, 0);
            EXPECT_EQ(m["num_refinements"], "0");
        } else {
            EXPECT_NE(r, 1) << s.error();
            if (r == 0) ic3_test::check_invariant(s, 0);
            EXPECT_GT(std::stoi(m["num_refinements"]), 0);
        }
    }
}

// Concrete IC3 on the parity system: the lemmas blocking its bad states
// name the values of s, o, n and e one frame after the other and never
// reach o = n, which holds only because s stays odd and e even. The first
// frame is seeded with the residues modulo 2 that init and its successors
// give the integer state variables; with them the frames become inductive
// within a few frames (3, in 62 solver calls), and the invariant is judged
// by z3. Without them the search is still growing its frames when the
// bound of 8 stops it (it went past 18 frames in 10 seconds); it must not
// call the system unsafe.
TEST(SmtIC3, ResidueLemmasOfTheModelsDivisors)
{
    for (bool residues : {true, false}) {
        SCOPED_TRACE(residues);
        Session s(smt_models::parity_horn());
        ASSERT_EQ(drev_ic3_set_option(s.h, "ic3smt.residue_lemmas", residues ? "true" : "false"), 0);
        ASSERT_EQ(drev_ic3_set_option(s.h, "ic3core.max_frames", "8"), 0);
        ASSERT_EQ(drev_ic3_init(s.h, 0), 0) << s.error();
        int r = drev_ic3_prove(s.h, 0);
        auto m = smt_models::stats(s);
        if (residues) {
            ASSERT_EQ(r, 0) << s.error();
            ic3_test::check_invariant(s, 0);
            EXPECT_GT(std::stoi(m["num_seeded_cubes"]), 0);
            EXPECT_LT(std::stoi(m["num_solve_calls"]), 150);
        } else {
            EXPECT_NE(r, 1) << s.error();
            if (r == 0) ic3_test::check_invariant(s, 0);
            EXPECT_EQ(m["num_seeded_cubes"], "0");
        }
    }
}

// The signs and the order of the real state variables as initial
// predicates: Fischer's protocol (its clocks) and systems with one real,
// safe and unsafe, keep their verdicts (judged by z3); on the safe Fischer
// with four processes the refinements that name the clocks' order one pair
// at a time are spared.
TEST(ImplicitAbstraction, OrderPredicatesOfTheRealStateVariables)
{
    std::vector<Case> cases;
    for (const Case &c : systems()) {
        std::string n = c.name;
        if (n.rfind("fischer", 0) == 0 || n.rfind("heater", 0) == 0 || n == "accumulator")
            cases.push_back(c);
    }
    for (const Case &c : cases) {
        std::map<std::string, int> refinements;
        for (const char *order : {"false", "true"}) {
            SCOPED_TRACE(std::string(c.name) + " order_preds " + order);
            Session s(c.vmt);
            ASSERT_EQ(drev_ic3_set_option(s.h, "tarmel.order_preds", order), 0);
            ASSERT_EQ(drev_ic3_set_option(s.h, "ic3core.max_frames", "60"), 0);
            ASSERT_EQ(drev_ic3_init(s.h, 1), 0) << s.error();
            ASSERT_EQ(drev_ic3_prove(s.h, 0), c.verdict) << s.error();
            judge(s, c.verdict);
            refinements[order] = std::stoi(smt_models::stats(s)["num_refinements"]);
        }
        if (std::string(c.name) == "fischer4") {
            EXPECT_LT(refinements["true"], refinements["false"]);
        }
    }
}

// The kept steps (the predicate valuations of the states and successors of
// satisfiable blocking queries) and the predecessor witnesses that keep a
// lemma from moving up answer generalization's drops, the pushes after
// blocking and propagation without the solver, also after refinements, and
// a literal implied by the rest of a blocked cube is dropped unasked.
// Audited, each such answer is asked of the solver as well, which must
// agree every time: on Fischer with three and four processes (safe, and
// unsafe with three), on long counterexamples (one asked for shortest) and
// on CHC problems of the benchmark folder. The verdicts are judged by z3
// too (invariants re-checked, counterexamples replayed).
TEST(ImplicitAbstraction, KeptStepsAgreeWithTheSolver)
{
    struct Audited {
        std::string name, text;
        int verdict;
        bool steps_used; // the kept steps answer some query
        bool shortest = false;
    };
    std::vector<Audited> cases{{"fischer3", smt_models::fischer(3, "1", "2"), 0, true},
                               {"fischer4", smt_models::fischer(4, "1", "2"), 0, true},
                               {"fischer3_unsafe", smt_models::fischer(3, "2", "1"), 1, true},
                               {"thermostat_long_unsafe", smt_models::thermostat(60, 59), 1, false, true},
                               {"counters_long_unsafe", long_counters(40), 1, false}};
    std::string dir = ic3_test::chc_dir();
    if (!dir.empty()) {
        for (const char *file : {"llreve__loop__break_single.smt2", "sally-misc__frolloc_lifo_prop1.smt2",
                                 "sally-approx__approx.4.smt2", "xslia__const_mod_1.smt2"}) {
            std::ifstream in(dir + "/" + file);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            ASSERT_FALSE(text.empty()) << file;
            cases.push_back({file, text, 0, false});
        }
    }
    drev::ic3::CoreShortcutAudit &audit = drev::ic3::core_shortcut_audit();
    struct Off {
        ~Off() { drev::ic3::core_shortcut_audit() = {}; }
    } off;
    uint64_t steps = 0, witnesses = 0, implied = 0;
    for (const Audited &c : cases) {
        SCOPED_TRACE(c.name);
        audit = {};
        audit.enabled = true;
        Session s(c.text);
        if (c.shortest) {
            ASSERT_EQ(drev_ic3_set_option(s.h, "ic3core.short_cex", "true"), 0);
        }
        ASSERT_EQ(drev_ic3_init(s.h, 1), 0) << s.error();
        ASSERT_EQ(drev_ic3_prove(s.h, 0), c.verdict) << s.error();
        EXPECT_EQ(audit.steps_wrong, 0u) << "of " << audit.steps_checked;
        EXPECT_EQ(audit.witnesses_wrong, 0u) << "of " << audit.witnesses_checked;
        EXPECT_EQ(audit.implied_wrong, 0u) << "of " << audit.implied_checked;
        std::printf("%s: %llu kept-step, %llu witness and %llu implied-literal answers audited\n", c.name.c_str(),
                    static_cast<unsigned long long>(audit.steps_checked),
                    static_cast<unsigned long long>(audit.witnesses_checked),
                    static_cast<unsigned long long>(audit.implied_checked));
        if (c.steps_used) {
            EXPECT_GT(audit.steps_checked, 0u);
        }
        steps += audit.steps_checked;
        witnesses += audit.witnesses_checked;
        implied += audit.implied_checked;
        audit.enabled = false;
        judge(s, c.verdict);
    }
    EXPECT_GT(steps, 0u);
    EXPECT_GT(witnesses, 0u);
    EXPECT_GT(implied, 0u);
}

// The user's settings of the solver sections reach the solvers the SMT
// engines make, each kind only its own: an unknown key in the section of a
// kind the engine uses fails the proof, and an API trace asked for in one
// section is written by the engine that makes solvers of that kind through
// the solver API and by no other (concrete IC3 makes frame solvers and,
// generalizing by interpolation, interpolating ones; the abstraction's
// refiner makes the interpolating solvers of kind itp). Concrete IC3's
// frame solver is the shared core's, the DPLL(T) engine below the API: it
// takes the section's settings but writes no API trace.
TEST(SmtEngineOptions, SolverSectionsReachTheirSolvers)
{
    struct {
        int mode;
        const char *section;
        bool traced;
        bool used;
    } cases[] = {
        {0, "drevlin", true, true},         {0, "drevlin-solver", false, true}, {0, "drevlin-itpgen", true, true},
        {0, "drevlin-itp", false, false},   {1, "drevlin-solver", true, true},  {1, "drevlin-itp", true, true},
        {1, "drevlin-itpgen", false, false}, {4, "drevlin-solver", true, true},  {4, "drevlin-dualrail", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.section);
        std::string trace = test_util::test_scratch_dir() + "/trace.smt2";
        std::remove(trace.c_str());
        {
            Session s(smt_models::accumulator());
            std::string sec = c.section;
            ASSERT_EQ(drev_ic3_set_option(s.h, (sec + ".debug.api_call_trace").c_str(), "1"), 0);
            ASSERT_EQ(drev_ic3_set_option(s.h, (sec + ".debug.api_call_trace_filename").c_str(), trace.c_str()), 0);
            if (c.mode == 4) {
                ASSERT_EQ(drev_ic3_set_option(s.h, "bmc.max_k", "3"), 0);
            }
            ASSERT_EQ(drev_ic3_init(s.h, c.mode), 0) << s.error();
            ASSERT_EQ(drev_ic3_prove(s.h, 0), c.mode == 4 ? -4 : 0) << s.error();
        }
        std::ifstream in(trace);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.find("(check-sat") != std::string::npos, c.traced) << text.substr(0, 200);
        Session bad(smt_models::accumulator());
        ASSERT_EQ(drev_ic3_set_option(bad.h, (std::string(c.section) + ".no_such_key").c_str(), "1"), 0);
        if (c.mode == 4) {
            ASSERT_EQ(drev_ic3_set_option(bad.h, "bmc.max_k", "3"), 0);
        }
        int r = drev_ic3_init(bad.h, c.mode);
        if (r == 0) r = drev_ic3_prove(bad.h, 0);
        EXPECT_EQ(r < 0 && bad.error().find("unknown option") != std::string::npos, c.used)
            << r << " " << bad.error();
    }
    std::remove((test_util::test_scratch_dir() + "/trace.smt2").c_str());
}

// Systems with integer parts (mod in Horn clauses): concrete IC3 proves the
// oscillator although its predecessors cannot be projected (it takes the
// predecessors' values instead), judged by z3; and the solvers keep the
// equality solver that builds their models of integer parts, so CTIGAR on
// the parity system runs to its frame limit (undecided, -4) rather than
// failing on a broken model.
TEST(SmtEngines, IntegerPartsAreModelledAndSkipProjection)
{
    Session s(smt_models::oscillator_horn());
    ASSERT_EQ(drev_ic3_init(s.h, 0), 0) << s.error();
    ASSERT_EQ(drev_ic3_prove(s.h, 0), 0) << s.error();
    ic3_test::check_invariant(s, 0);
    Session p(smt_models::parity_horn());
    ASSERT_EQ(drev_ic3_set_option(p.h, "ic3core.max_frames", "15"), 0);
    ASSERT_EQ(drev_ic3_init(p.h, 5), 0) << p.error();
    EXPECT_EQ(drev_ic3_prove(p.h, 0), -4) << p.error();
}

} // namespace

namespace {

// The options of section "ic3core" that shape the search, each set apart
// from its default.
struct CoreSetting {
    const char *name;
    std::vector<std::pair<const char *, const char *>> options;
};

const std::vector<CoreSetting> &core_settings()
{
    static const std::vector<CoreSetting> settings{
        {"ctg", {{"ic3core.use_ctg", "true"}}},
        {"ctg_one_failure", {{"ic3core.use_ctg", "true"}, {"ic3core.indgen_down_maxfail", "1"}}},
        {"norelind_first", {{"ic3core.try_norelind", "true"}}},
        {"approximate", {{"ic3core.solve_approx_limit", "1"}}},
        {"one_drop", {{"ic3core.indgen_maxiter", "1"}}},
        {"no_lifting", {{"ic3core.genmodel_maxiter", "0"}}},
    };
    return settings;
}

// The engines over SMT models: concrete IC3, implicit abstraction,
// parameter synthesis (with no parameter: plain safety) and CTIGAR.
const int kSmtModes[] = {0, 1, 2, 5};

std::map<std::string, std::string> run_with(const Case &c, int mode, const CoreSetting *setting, int &verdict)
{
    Session s(c.vmt);
    EXPECT_EQ(drev_ic3_set_option(s.h, "ic3core.max_frames", "60"), 0);
    if (setting) {
        for (auto [key, value] : setting->options) {
            EXPECT_EQ(drev_ic3_set_option(s.h, key, value), 0) << key;
        }
    }
    EXPECT_EQ(drev_ic3_init(s.h, mode), 0) << s.error();
    verdict = drev_ic3_prove(s.h, 0);
    if (verdict == c.verdict) {
        if (mode == 2 && verdict == 0)
            ic3_test::check_region_holds_initially(s);
        else
            judge(s, c.verdict);
    }
    return smt_models::stats(s);
}

// The systems each setting runs on: safe and unsafe ones over integers and
// reals, Fischer's protocol among them. Asking without relative induction
// first changes nothing in concrete IC3 and its interpolating form on the
// small systems (each of their cubes is blocked without it, and to the same
// lemma): it runs on four processes of Fischer's protocol too.
std::vector<Case> option_systems(const std::string &setting)
{
    std::vector<Case> out;
    for (const Case &c : systems()) {
        const std::string n = c.name;
        if (n == "thermostat_unsafe" || n == "heater" || n == "heater_unsafe" || n == "counters" ||
            n == "counters_unsafe" || n == "accumulator" || n == "switched_counter" || n == "fischer" ||
            n == "fischer_unsafe" || (n == "fischer4" && setting == "norelind_first"))
            out.push_back(c);
    }
    return out;
}

class CoreOptions : public ::testing::TestWithParam<std::tuple<int, size_t>> {};

// Every setting leaves every verdict as it is (each judged by z3) and
// changes the search on one system at least: its statistics differ from
// those of the default settings there.
TEST_P(CoreOptions, VerdictsStandAndTheSearchChanges)
{
    auto [mode, index] = GetParam();
    const CoreSetting &setting = core_settings()[index];
    // Implicit abstraction lifts no predecessor: its cubes are whole
    // valuations of the predicates.
    if (mode == 1 && std::string(setting.name) == "no_lifting") GTEST_SKIP();
    bool changed = false;
    for (const Case &c : option_systems(setting.name)) {
        SCOPED_TRACE(c.name);
        // The default run of each engine and system is made once.
        static std::map<std::pair<int, std::string>, std::map<std::string, std::string>> defaults;
        auto at = defaults.find({mode, c.name});
        if (at == defaults.end()) {
            int plain = -9;
            auto base = run_with(c, mode, nullptr, plain);
            ASSERT_EQ(plain, c.verdict);
            at = defaults.emplace(std::pair{mode, std::string(c.name)}, std::move(base)).first;
        }
        const auto &base = at->second;
        int set = -9;
        auto with = run_with(c, mode, &setting, set);
        ASSERT_EQ(set, c.verdict);
        for (const char *k : {"num_solve_calls", "num_added_cubes", "num_try_blocking", "num_subsumed_cubes"}) {
            changed |= base.at(k) != with[k];
        }
        if (std::string(setting.name).rfind("ctg", 0) == 0 && with["num_added_ctgs"] != "0") changed = true;
    }
    EXPECT_TRUE(changed);
}

INSTANTIATE_TEST_SUITE_P(Settings, CoreOptions,
                         ::testing::Combine(::testing::ValuesIn(kSmtModes),
                                            ::testing::Range<size_t>(0, core_settings().size())),
                         [](const auto &info) {
                             return "Mode" + std::to_string(std::get<0>(info.param)) + "_" +
                                    core_settings()[std::get<1>(info.param)].name;
                         });

std::vector<std::string> stat_names(Session &s)
{
    std::vector<std::string> names;
    char **st = drev_ic3_get_stats(s.h);
    if (!st) return names;
    for (size_t i = 0; st[i]; i += 2) {
        names.push_back(st[i]);
        std::free(st[i]);
        std::free(st[i + 1]);
    }
    std::free(st);
    return names;
}

// The statistics of every SMT engine begin with the core's entries in the
// core's order: eighteen, two more for CTGs when they are on, and the k
// reached first for a liveness property.
TEST(SmtCoreStatistics, EveryEngineListsTheCoreEntries)
{
    const std::vector<std::string> core{
        "num_solve_calls",     "num_solve_sat_calls",    "num_solve_unsat_calls",  "num_added_cubes",
        "num_subsumed_cubes",  "num_gc_frame",           "num_reset_main",         "num_try_blocking",
        "rec_block_cube_time", "propagate_forward_time", "generalize_model_time",  "generalize_and_push_time",
        "try_blocking_time",   "gc_frame_time",          "solve_time",             "solve_sat_time",
        "solve_unsat_time",    "prove_time"};
    std::vector<std::string> with_ctg = core;
    with_ctg.insert(with_ctg.begin() + 5, "num_added_ctgs");
    with_ctg.insert(with_ctg.begin() + 13, "ctg_time");
    // x counts to 3 and stays there: F G (x = 3) holds.
    const std::string live =
        smt_models::system({{"x", "Int"}}, {}, "(= x 0)", "(= x.next (ite (< x 3) (+ x 1) x))", {}, {"(= x 3)"});
    for (int mode : kSmtModes) {
        for (bool ctg : {false, true}) {
            // CTIGAR and parameter synthesis prove no liveness property.
            for (bool liveness : {false, true}) {
                if (liveness && (mode == 2 || mode == 5)) continue;
                SCOPED_TRACE("mode " + std::to_string(mode) + (ctg ? " ctg" : "") + (liveness ? " live" : ""));
                Session s(liveness ? live : smt_models::counters(false));
                ASSERT_EQ(drev_ic3_set_option(s.h, "ic3core.use_ctg", ctg ? "true" : "false"), 0);
                ASSERT_EQ(drev_ic3_set_option(s.h, "klive.max_k", "10"), 0);
                ASSERT_EQ(drev_ic3_init(s.h, mode), 0) << s.error();
                ASSERT_EQ(drev_ic3_prove(s.h, 0), 0) << s.error();
                std::vector<std::string> want = ctg ? with_ctg : core;
                if (liveness) want.insert(want.begin(), "live_reached_k");
                std::vector<std::string> names = stat_names(s);
                ASSERT_GE(names.size(), want.size());
                EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + want.size()), want);
            }
        }
    }
}

// Counterexamples to generalization are blocked on Fischer's protocol:
// the lemmas they give are counted, and the proof stands.
TEST(SmtCoreStatistics, CtgsAreCountedWhereTheyAreBlocked)
{
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        Session s(smt_models::fischer(4, "1", "2"));
        ASSERT_EQ(drev_ic3_set_option(s.h, "ic3core.use_ctg", "true"), 0);
        ASSERT_EQ(drev_ic3_init(s.h, mode), 0) << s.error();
        ASSERT_EQ(drev_ic3_prove(s.h, 0), 0) << s.error();
        ic3_test::check_invariant(s, 0);
        auto m = smt_models::stats(s);
        EXPECT_NE(m["num_added_ctgs"], "0");
        EXPECT_NE(m["num_added_ctgs"], "");
    }
}

} // namespace
