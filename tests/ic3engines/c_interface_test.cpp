// The C interface: argument checks and their texts, the calling order,
// result codes, witness and statistics arrays, options and configuration.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "ic3_test_util.h"

namespace {

using ic3_test::Session;

// Two bits starting at x=0, y=0: each step flips x and copies the old x into y, so (x,y) runs 00,
// 10, 01, 10, 01 and so on. Property 0 holds, since both bits are never set together. Property 1
// fails in the third state, 01. The tests below rely on this pair of outcomes and on the indices 0
// and 1.
const char *const toggle =
    "(declare-fun x () Bool)(declare-fun x.next () Bool)(declare-fun y () Bool)(declare-fun y.next () Bool)\n"
    "(define-fun sx () Bool (! x :next x.next))(define-fun sy () Bool (! y :next y.next))\n"
    "(define-fun i () Bool (! (and (not x) (not y)) :init true))\n"
    "(define-fun t () Bool (! (and (= x.next (not x)) (= y.next x)) :trans true))\n"
    "(define-fun p () Bool (! (not (and x y)) :invar-property 0))\n"
    "(define-fun q () Bool (! (not (and (not x) y)) :invar-property 1))\n";

// A 3-bit counter with an enable input; it reaches 7 in 7 steps.
const char *const counter =
    "(declare-fun e () Bool)(declare-fun a () Bool)(declare-fun a.n () Bool)(declare-fun b () Bool)"
    "(declare-fun b.n () Bool)(declare-fun c () Bool)(declare-fun c.n () Bool)\n"
    "(define-fun sa () Bool (! a :next a.n))(define-fun sb () Bool (! b :next b.n))"
    "(define-fun sc () Bool (! c :next c.n))\n"
    "(define-fun i () Bool (! (and (not a) (not b) (not c)) :init true))\n"
    "(define-fun t () Bool (! (and (= a.n (xor a e)) (= b.n (xor b (and a e))) (= c.n (xor c (and a b e))))"
    " :trans true))\n"
    "(define-fun p () Bool (! (not (and a b c)) :invar-property 0))\n";

// Looks the name up before creating it, so asking twice for the same name reaches the same symbol.
// A name that is already declared keeps its declared type; only a new one becomes Bool.
drev_term var(Session &s, const char *name)
{
    drev::TermManager *tm = s.tm();
    const drev::Symbol *sym = tm->get_signature()->find(name);
    if (!sym) sym = tm->make_symbol(name, tm->get_bool_type());
    // The C struct holds a non-const pointer while the term manager hands out const terms, hence
    // the cast.
    return drev_term{const_cast<drev::Term *>(tm->make_constant(sym))};
}

// Registers one good pair (a, a.n), then tries pairs that each break one rule against it: a null
// state, a repeated state, a repeated next, a next that is already a state, and a state that is
// already a next. The text returned tells which check fired.
TEST(Ic3CInterface, StateVariableChecksInOrder)
{
    Session s;
    drev_term a = var(s, "a"), an = var(s, "a.n"), b = var(s, "b"), bn = var(s, "b.n"), none{nullptr};
    ASSERT_EQ(drev_ic3_add_state_var(s.h, a, an), 0);
    struct {
        drev_term state, next;
        const char *text;
    } cases[] = {
        {none, bn, "Invalid state var arguments"},
        {a, bn, "State variable already present"},
        {b, an, "State variable already present"},
        {b, a, "Next-state variable conflicting with existing state variable"},
        {an, bn, "State variable conflicting with existing next-state variable"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(drev_ic3_add_state_var(s.h, c.state, c.next), -1);
        EXPECT_EQ(s.error(), c.text);
    }
    // The pair b, b.n took part in the refused calls above. Its acceptance here shows that a
    // refused call registers neither half; otherwise this would end in "already present".
    EXPECT_EQ(drev_ic3_add_state_var(s.h, b, bn), 0);
    // Before init the state variables cannot be read back.
    EXPECT_EQ(drev_ic3_num_state_vars(s.h), -1);
    EXPECT_EQ(s.error(), "IC3 solver not initialized");
    // The output pointers are null here, yet the text is about initialization, so that condition
    // is the one reported.
    EXPECT_EQ(drev_ic3_get_state_var(s.h, 0, nullptr, nullptr), -1);
    EXPECT_EQ(s.error(), "IC3 solver not initialized");
}

// Covers what can be set and read back before init. Failure is signalled by the return type: -1
// for a count, an index or a status, 0 for a property kind, and a null impl for a term.
TEST(Ic3CInterface, ModelSettersAndGetters)
{
    Session s;
    drev_term a = var(s, "a"), none{nullptr};
    // Both arguments are bad, and the message names the kind, so the kind is checked before the
    // formula. Kind 0 cannot be a valid kind, because the kind getter returns 0 for failure.
    EXPECT_EQ(drev_ic3_add_property(s.h, none, 0), -1);
    EXPECT_EQ(s.error(), "Invalid property kind");
    EXPECT_EQ(drev_ic3_add_property(s.h, none, 1), -1);
    EXPECT_EQ(s.error(), "Invalid property formula");
    // The two refused calls used up no index, so the first stored property gets 0. Properties of
    // both kinds share one numbering: the calls return 0, 1 and 2.
    EXPECT_EQ(drev_ic3_add_property(s.h, a, 1), 0);
    EXPECT_EQ(drev_ic3_add_invar_property(s.h, a), 1);
    EXPECT_EQ(drev_ic3_add_property(s.h, a, 2), 2);
    EXPECT_EQ(drev_ic3_get_property_kind(s.h, 2), 2);
    EXPECT_EQ(drev_ic3_get_property_kind(s.h, 0), 1);
    // Three properties are stored, so index 3 is the first one out of range.
    EXPECT_EQ(drev_ic3_get_property_kind(s.h, 3), 0);
    EXPECT_EQ(s.error(), "Invalid index for invar property");
    EXPECT_EQ(drev_ic3_get_property(s.h, -1).impl, nullptr);
    // These setters share one signature, so a table of function pointers can feed each of them a
    // null term.
    struct {
        int (*fn)(drev_ic3_handle *, drev_term);
        const char *text;
    } nulls[] = {{drev_ic3_set_init, "Invalid init formula"},         {drev_ic3_set_trans, "Invalid trans formula"},
                 {drev_ic3_add_predicate, "Invalid predicate formula"}, {drev_ic3_add_param, "Invalid param formula"},
                 {drev_ic3_set_kzeno_time_var, "Invalid kzeno time var"}};
    for (const auto &c : nulls) {
        EXPECT_EQ(c.fn(s.h, none), -1);
        EXPECT_EQ(s.error(), c.text);
    }
    // Takes an extra integer and therefore does not fit the table above.
    EXPECT_EQ(drev_ic3_add_kzeno_bound(s.h, 0, none), -1);
    EXPECT_EQ(s.error(), "Invalid kzeno bound");
    // The null formula passed to the setter in the loop was refused and not stored, so init still
    // counts as unset.
    EXPECT_EQ(drev_ic3_get_init(s.h).impl, nullptr);
    EXPECT_EQ(s.error(), "init formula not set");
    EXPECT_EQ(drev_ic3_get_trans(s.h).impl, nullptr);
    EXPECT_EQ(s.error(), "trans formula not set");
    drev_term b = var(s, "b");
    ASSERT_EQ(drev_ic3_set_init(s.h, a), 0);
    // A second call replaces the first formula instead of failing or being combined with it; the
    // getter then returns b, not a.
    ASSERT_EQ(drev_ic3_set_init(s.h, b), 0);
    EXPECT_EQ(drev_ic3_get_init(s.h).impl, b.impl);
    EXPECT_EQ(drev_ic3_get_param(s.h, 0).impl, nullptr);
    EXPECT_EQ(s.error(), "Invalid index for param");
    EXPECT_EQ(drev_ic3_get_predicate(s.h, 0).impl, nullptr);
    EXPECT_EQ(s.error(), "Invalid index for predicate");
    // A null handle is never an error text.
    EXPECT_EQ(drev_ic3_num_properties(nullptr), -1);
    EXPECT_EQ(drev_ic3_get_property_kind(nullptr, 0), 0);
    EXPECT_EQ(drev_ic3_last_error_message(nullptr), nullptr);
    EXPECT_EQ(drev_ic3_set_verbosity(s.h, -1), -1);
}

// Walks through the return codes of prove: -2 for a bad index, -3 before init, 0 for a property
// that holds and 1 for a violated one. The code -4, for an undecided run, is covered by other
// tests here.
TEST(Ic3CInterface, InitAndProveCodes)
{
    Session s;
    // The init formula is looked for before the trans formula. A failed init leaves the handle
    // usable, so the missing part can be supplied and init called again.
    EXPECT_EQ(drev_ic3_init(s.h, 0), -1);
    EXPECT_EQ(s.error(), "Missing init formula");
    drev_term a = var(s, "a");
    drev_ic3_set_init(s.h, a);
    EXPECT_EQ(drev_ic3_init(s.h, 0), -1);
    EXPECT_EQ(s.error(), "Missing trans formula");

    Session m(toggle);
    // The solver is not initialized yet either, but the index is checked first: 2 is past the two
    // properties of the model and gives -2, while the valid index 0 gets as far as -3.
    EXPECT_EQ(drev_ic3_prove(m.h, 2), -2);
    EXPECT_EQ(m.error(), "Invalid property index");
    EXPECT_EQ(drev_ic3_prove(m.h, 0), -3);
    EXPECT_EQ(m.error(), "IC3 solver not initialized");
    EXPECT_EQ(drev_ic3_witness(m.h), nullptr);
    EXPECT_EQ(m.error(), "status of IC3 solver is undef");
    EXPECT_EQ(drev_ic3_get_stats(m.h), nullptr);
    // An unknown mode must not mark the handle as initialized, or the next call with mode 0 would
    // fail with "Already initialized".
    EXPECT_EQ(drev_ic3_init(m.h, 6), -1);
    EXPECT_EQ(m.error(), "Unknown operating mode");
    ASSERT_EQ(drev_ic3_init(m.h, 0), 0) << m.error();
    EXPECT_EQ(drev_ic3_init(m.h, 0), -1);
    EXPECT_EQ(m.error(), "Already initialized");
    EXPECT_EQ(drev_ic3_num_state_vars(m.h), 2);
    EXPECT_EQ(drev_ic3_get_state_var(m.h, 2, nullptr, nullptr), -1);
    EXPECT_EQ(m.error(), "Invalid index for state var");

    // Statistics before any proof: the engine's counters, then the time and
    // memory of the (absent) run.
    char **st = drev_ic3_get_stats(m.h);
    // The array alternates name and value and ends with a null pointer. The caller owns each
    // string and the array itself, so the strings are copied into the vectors before they are
    // freed one by one.
    ASSERT_NE(st, nullptr);
    std::vector<std::string> names, values;
    for (size_t k = 0; st[k]; k += 2) {
        names.push_back(st[k]);
        values.push_back(st[k + 1]);
        std::free(st[k]);
        std::free(st[k + 1]);
    }
    std::free(st);
    const std::vector<std::string> expected = {
        "num_solve_calls",     "num_solve_sat_calls",    "num_solve_unsat_calls", "num_added_cubes",
        "num_subsumed_cubes",  "num_gc_frame",           "num_reset_main",        "num_try_blocking",
        "rec_block_cube_time", "propagate_forward_time", "generalize_model_time", "generalize_and_push_time",
        "try_blocking_time",   "gc_frame_time",          "solve_time",            "solve_sat_time",
        "solve_unsat_time",    "prove_time",             "total_time",            "mem_used_mb"};
    // Compares the whole list, so a new, renamed or reordered statistic has to be entered in the
    // expected names as well.
    EXPECT_EQ(names, expected);
    // Entries 18 and 19 are total_time and mem_used_mb, the last two names of the list. Both are
    // zero because prove has not yet run a search on this handle.
    EXPECT_EQ(values[18], "0.000");
    EXPECT_EQ(values[19], "0");

    // One init serves several proofs: the same handle first proves property 0 and then refutes
    // property 1. Each witness is checked before the next call to prove.
    EXPECT_EQ(drev_ic3_prove(m.h, 0), 0);
    ic3_test::check_invariant(m, 0);
    EXPECT_EQ(drev_ic3_prove(m.h, 1), 1);
    ic3_test::check_counterexample(m, 1);
}

TEST(Ic3CInterface, StatisticsWithCtgAndUnknownAtMaxFrames)
{
    Session s(counter);
    // Boolean options take "true"; the number "1" is refused as a bad value.
    EXPECT_EQ(drev_ic3_set_option(s.h, "ic3core.use_ctg", "1"), -1);
    EXPECT_NE(s.error().find("bad value for option"), std::string::npos) << s.error();
    ASSERT_EQ(drev_ic3_set_option(s.h, "ic3core.use_ctg", "true"), 0);
    // Two frames are too few for a counterexample that needs 7 steps, and the property is false,
    // so no invariant exists either. The run has to end undecided, with -4.
    ASSERT_EQ(drev_ic3_set_option(s.h, "ic3core.max_frames", "2"), 0);
    ASSERT_EQ(drev_ic3_init(s.h, 0), 0);
    EXPECT_EQ(drev_ic3_prove(s.h, 0), -4);
    EXPECT_EQ(s.error(), "selected algorithm returned unknown");
    EXPECT_EQ(drev_ic3_witness(s.h), nullptr);
    EXPECT_EQ(s.error(), "status of IC3 solver is undef");
    // Statistics stay available after an undecided run, although a witness does not.
    char **st = drev_ic3_get_stats(s.h);
    ASSERT_NE(st, nullptr);
    size_t n = 0;
    bool ctg = false;
    // Here n counts name and value pairs, not pointers, so pair n sits at 2n and 2n+1. The name is
    // compared before its string is freed.
    for (; st[2 * n]; ++n) {
        ctg |= std::strcmp(st[2 * n], "num_added_ctgs") == 0;
        std::free(st[2 * n]);
        std::free(st[2 * n + 1]);
    }
    std::free(st);
    // The 20 entries of the core with CTG, then time and memory.
    EXPECT_EQ(n, 20u + 2u);
    EXPECT_TRUE(ctg);
}

// Option names have the form section.key. The test covers how names and values are checked, which
// source wins when an option is set twice, and the layout of the help text.
TEST(Ic3CInterface, OptionsConfigurationAndHelp)
{
    Session s;
    // The rows show that ranges belong to the single option: klive.kzeno_increment takes -3 but
    // klive.max_k does not. Section names are case-sensitive and must match in full, and a name
    // without a dot counts as having an empty section. A key is known only in its own section, so
    // preimage_qelim_maxpivots works under ic3smt and not under ic3core. Under drevlin-solver even
    // an arbitrary key is accepted at this point.
    struct {
        const char *name, *value;
        const char *text; // prefix of the error, null for success
    } cases[] = {
        {"ic3core.max_frames", "10", nullptr},
        {"ic3core.max_frames", "-1", "bad value for option: max_frames, value: -1"},
        {"klive.kzeno_increment", "-3", nullptr},
        {"klive.max_k", "-3", "bad value for option"},
        {"IC3core.max_frames", "1", "unknown options section IC3core"},
        {"drevlinx.a", "1", "unknown options section drevlinx"},
        {"drevlin-solver.anything", "1", nullptr},
        {"minisat.rnd_init", "1", "unknown option"},
        {"ic3core.nope", "1", "unknown option: nope"},
        {"max_frames", "1", "unknown options section "},
        {"ic3core.preimage_qelim_maxpivots", "1", "unknown option"},
        {"ic3smt.preimage_qelim_maxpivots", "+1", "bad value for option"},
        {"ic3smt.preimage_qelim_maxpivots", "0", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        int r = drev_ic3_set_option(s.h, c.name, c.value);
        if (!c.text) {
            EXPECT_EQ(r, 0) << s.error();
        } else {
            EXPECT_EQ(r, -1);
            // Searching backwards from position 0 can match only at the very start, which makes
            // this a prefix test.
            EXPECT_EQ(s.error().rfind(c.text, 0), 0u) << s.error();
        }
    }
    EXPECT_EQ(drev_ic3_read_config(s.h, "[nosuchsection]\nx = 1\n"), -1);
    EXPECT_EQ(s.error(), "Error reading configuration");
    EXPECT_EQ(drev_ic3_read_config(s.h, "[tarmel]\nrefinement_mode = 2\n[klive]\nkzeno_increment = -5\n"), 0);

    // A value given by set_option beats the configuration text, before or
    // after it (the configured bound of 2 frames would leave it undecided).
    for (bool option_first : {true, false}) {
        // With the value 0 the search is not stopped at 2 frames and finds the violation 7 steps
        // away, so prove returns 1. If the configured 2 had won, the result would be -4.
        Session m(counter);
        if (option_first) {
            ASSERT_EQ(drev_ic3_set_option(m.h, "ic3core.max_frames", "0"), 0);
        }
        ASSERT_EQ(drev_ic3_read_config(m.h, "[ic3core]\nmax_frames = 2\n"), 0);
        if (!option_first) {
            ASSERT_EQ(drev_ic3_set_option(m.h, "ic3core.max_frames", "0"), 0);
        }
        ASSERT_EQ(drev_ic3_init(m.h, 0), 0);
        EXPECT_EQ(drev_ic3_prove(m.h, 0), 1) << m.error();
    }
    // The counter-check: with the configuration text alone the bound of 2 does take effect.
    // Without it, the loop above would also pass if the text were ignored.
    Session configured(counter);
    ASSERT_EQ(drev_ic3_read_config(configured.h, "[ic3core]\nmax_frames = 2\n"), 0);
    ASSERT_EQ(drev_ic3_init(configured.h, 0), 0);
    EXPECT_EQ(drev_ic3_prove(configured.h, 0), -4);

    char *help = drev_ic3_options_help(s.h);
    ASSERT_NE(help, nullptr);
    std::string text = help;
    // The help text is allocated for the caller, who frees it; the string copy above keeps the
    // content.
    std::free(help);
    size_t core = text.find("Core IC3 options (section [ic3core]):");
    ASSERT_NE(core, std::string::npos);
    size_t next = text.find("SMT-IC3 options", core);
    // Cuts out the core section alone, so that a key of the same name in another section cannot
    // satisfy the order checks.
    std::string section = text.substr(core, next - core);
    // Sorted by key: genmodel_dr first, use_relind last.
    EXPECT_LT(section.find(" -genmodel_dr=BOOL "), section.find(" -genmodel_maxfail=INT "));
    EXPECT_LT(section.find(" -try_norelind=BOOL "), section.find(" -use_relind=BOOL "));
    // The first option marker of the section is the one of genmodel_dr, so no other option is
    // listed ahead of it.
    EXPECT_EQ(section.find(" -"), section.find(" -genmodel_dr=BOOL "));
    size_t last = 0;
    for (const char *key : {"genmodel_dr", "genmodel_maxfail", "genmodel_maxiter", "indgen_down_maxfail",
                            "indgen_maxiter", "max_frames", "sat_solver", "short_cex", "solve_approx_limit",
                            "try_norelind", "use_ctg", "use_relind"}) {
        size_t at = section.find(std::string(" -") + key + "=");
        ASSERT_NE(at, std::string::npos) << key;
        // Positions must strictly grow from key to key, which proves the sorted order for the
        // whole list and not just for neighbours picked by hand.
        EXPECT_GT(at, last) << key;
        last = at;
    }
    // Help lines are indented by 10 and at most 70 characters wide.
    std::istringstream lines(text);
    for (std::string l; std::getline(lines, l);) {
        // Only description lines start with ten blanks; option lines start with a single blank and
        // a dash and are skipped. Ten of indent plus 70 of text gives the limit of 80.
        if (l.rfind("          ", 0) == 0) {
            EXPECT_LE(l.size(), 80u) << l;
        }
    }
    // The solver keys follow the engine sections, by the solver's groups in
    // their order, reset_frequency among the theory options.
    size_t drevlin = text.find("\n* Drevlin OPTIONS (sections [drevlin], [drevlin-solver], [drevlin-qelim], "
                               "[drevlin-itp], [drevlin-itpgen], [drevlin-dualrail]):\n");
    ASSERT_NE(drevlin, std::string::npos) << text;
    EXPECT_GT(drevlin, text.find("bmc"));
    size_t at = drevlin;
    for (const char *group : {"General options:", "DPLL options:", "Theory options:"}) {
        size_t g = text.find(std::string("\n") + group + "\n", at);
        ASSERT_NE(g, std::string::npos) << group << "\n" << text.substr(drevlin);
        // Each heading is searched for from the previous one onwards, so a heading out of order is
        // not found. After the loop, at marks "Theory options:".
        at = g;
    }
    // The search starts at the head of the solver part, not at the theory heading, so an entry
    // listed under an earlier group would be found first and fail the comparison with at.
    size_t rf = text.find(" -reset_frequency=INT \n          Solver reset frequency in IC3.\n", drevlin);
    EXPECT_GT(rf, at) << text.substr(drevlin);
    // Needed beside the comparison above: npos is the largest size_t, so a missing entry would
    // pass as greater than at.
    EXPECT_NE(rf, std::string::npos);
    EXPECT_EQ(text.find("minisat options"), std::string::npos);
}

// A property that holds in every state: the fixpoint comes at once and the
// invariant has no clause, an array of exactly two null terms.
TEST(Ic3CInterface, EmptyInvariantIsTwoNulls)
{
    // Replaces the 15 characters of property 0's formula, "(not (and x y))", with a tautology. The
    // two temporary strings have equal content, so a position found in one is valid in the other.
    Session s(std::string(toggle).replace(std::string(toggle).find("(not (and x y))"), 15, "(or x (not x))"));
    ASSERT_EQ(drev_ic3_init(s.h, 0), 0);
    ASSERT_EQ(drev_ic3_prove(s.h, 0), 0);
    drev_term *w = drev_ic3_witness(s.h);
    ASSERT_NE(w, nullptr);
    // The first null ends an empty clause list and the second ends the array. A caller that stops
    // at the first null sees no clause at all.
    EXPECT_EQ(w[0].impl, nullptr);
    EXPECT_EQ(w[1].impl, nullptr);
    std::free(w);
}

// Liveness on the Boolean engine, by k-liveness: "eventually always p" holds
// when p is violated at most k times on every path. p = (not (and x y)) is
// never violated; (not x) is violated every other step, so no k suffices and
// klive.max_k ends the search with code -4.
TEST(Ic3CInterface, LivenessByKLivenessOnTheBooleanEngine)
{
    Session s(toggle);
    // Adds the formula of invariant property 0 a second time, as kind 2. The model already has
    // properties 0 and 1, so the new index is 2.
    int live = drev_ic3_add_property(s.h, drev_ic3_get_property(s.h, 0), 2);
    ASSERT_EQ(live, 2);
    drev::TermManager *tm = s.tm();
    const drev::Term *x = tm->make_constant(tm->get_signature()->find("x"));
    // From x=0 the bit alternates 0, 1, 0, 1, so (not x) fails at steps 1, 3, 5 and so on, without
    // end.
    int never = drev_ic3_add_property(s.h, drev_term{const_cast<drev::Term *>(tm->make_not(x))}, 2);
    ASSERT_EQ(drev_ic3_set_option(s.h, "klive.max_k", "3"), 0);
    ASSERT_EQ(drev_ic3_init(s.h, 0), 0);
    EXPECT_EQ(drev_ic3_prove(s.h, live), 0) << s.error();
    char **st = drev_ic3_get_stats(s.h);
    ASSERT_NE(st, nullptr);
    EXPECT_STREQ(st[0], "live_reached_k");
    // The formula is never violated, so the proof succeeds at k = 0, with no violation to allow
    // for.
    EXPECT_STREQ(st[1], "0");
    size_t n = 0;
    // Unlike the loops in the other tests, n counts single pointers here, names and values alike.
    // That is why the expected number is doubled: 2 * 21 = 42.
    for (; st[n]; ++n) std::free(st[n]);
    std::free(st);
    EXPECT_EQ(n, 2u * (19 + 2)) << "18 entries, live_reached_k, total_time and mem_used_mb";
    EXPECT_EQ(drev_ic3_prove(s.h, never), -4);
    // The limit is 3, and the text names the first k beyond it, 4.
    EXPECT_EQ(s.error(), "exceeded maximum K for K-liveness: 4");
    EXPECT_EQ(drev_ic3_witness(s.h), nullptr);
    EXPECT_EQ(s.error(), "status of IC3 solver is undef");
}

// The data pointer is the one given at registration, here the vector of the test, and each
// reported bound is appended to it.
void count_bound(int bound, void *data)
{
    static_cast<std::vector<int> *>(data)->push_back(bound);
}

TEST(Ic3CInterface, SearchBoundCallbackSeesEachNewFrame)
{
    Session s(toggle);
    std::vector<int> bounds;
    // Registered before init and prove, so that the bounds are collected from the first one on.
    ASSERT_EQ(drev_ic3_set_search_bound_callback(s.h, count_bound, &bounds), 0);
    ASSERT_EQ(drev_ic3_init(s.h, 0), 0);
    ASSERT_EQ(drev_ic3_prove(s.h, 0), 0);
    // An empty vector would let the loop below pass without checking anything.
    ASSERT_FALSE(bounds.empty());
    // Each completed depth, from 0 on, before the next frame opens.
    for (size_t k = 0; k < bounds.size(); ++k) EXPECT_EQ(bounds[k], static_cast<int>(k));
}

} // namespace

// The counterexample has `length` states, each over the model's own
// variables `names` (none that an encoding added).
static void expect_witness_over(Session &s, size_t length, const std::vector<std::string> &names)
{
    drev_term *w = drev_ic3_witness(s.h);
    ASSERT_NE(w, nullptr);
    auto steps = ic3_test::witness_steps(w);
    // The steps hold term pointers, not pointers into the array, so the array can be freed before
    // they are examined.
    std::free(w);
    EXPECT_EQ(steps.size(), length);
    for (const auto &st : steps) {
        for (const drev::Term *l : st) {
            // A literal without arguments is the variable itself; otherwise the variable is taken
            // from the first argument, as in (not x).
            const drev::Term *v = l->get_arity() ? l->get_arg(0) : l;
            std::string name = v->get_symbol()->get_name();
            EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
        }
    }
}

// Term if-then-else in init and in the properties: each becomes a state
// variable defined by side constraints (a next copy named with ".next"),
// which the engines take and counterexamples do not mention.
TEST(Ic3CInterface, TermIteBecomesADefinedStateVariable)
{
    // b keeps its value and x grows by 1 each step, starting at 1 if b holds and at 0 if not. With
    // b true, (ite b x 0) equals x and passes 5 in the end, so property 0 fails. It is never
    // negative, so property 1 holds.
    const char *model =
        "(declare-fun x () Int)(declare-fun x.n () Int)(declare-fun b () Bool)(declare-fun b.n () Bool)\n"
        "(define-fun sx () Int (! x :next x.n))(define-fun sb () Bool (! b :next b.n))\n"
        "(define-fun i () Bool (! (= x (ite b 1 0)) :init true))\n"
        "(define-fun t () Bool (! (and (= x.n (+ x 1)) (= b.n b)) :trans true))\n"
        "(define-fun p () Bool (! (<= (ite b x 0) 5) :invar-property 0))\n"
        "(define-fun q () Bool (! (>= (ite b x 0) 0) :invar-property 1))\n";
    for (int mode : {0, 1}) {
        for (int prop : {0, 1}) {
            SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(prop));
            Session s(model);
            ASSERT_EQ(drev_ic3_init(s.h, mode), 0) << s.error();
            int n = drev_ic3_num_state_vars(s.h);
            // The model declares two state variables, x and b, at indices 0 and 1. Whatever comes
            // from index 2 on was added for the if-then-else terms.
            ASSERT_GT(n, 2);
            for (int k = 2; k < n; ++k) {
                drev_term a, b;
                ASSERT_EQ(drev_ic3_get_state_var(s.h, k, &a, &b), 0);
                EXPECT_EQ(std::string(ic3_test::T(a)->get_symbol()->get_name()) + ".next",
                          ic3_test::T(b)->get_symbol()->get_name());
            }
            const int r = drev_ic3_prove(s.h, prop);
            if (prop == 1) {
                ASSERT_EQ(r, 0) << s.error();
                ic3_test::check_invariant(s, prop);
                continue;
            }
            ASSERT_EQ(r, 1) << s.error();
            ic3_test::check_counterexample(s, prop);
            // With b true x runs 1, 2, 3, 4, 5, 6, and 6 is the first value above 5, so the
            // shortest counterexample has six states.
            expect_witness_over(s, 6, {"x", "b"});
        }
    }
}

// A predicate may be any formula over the state: the engines' cubes take
// one that is a Boolean combination (a value of a scalar over its bits)
// through a state variable that tracks it, which no witness shows. The bits
// a b count 00 -> 01 -> 10 -> 00 and never reach 11; x stays 0.
TEST(Ic3CInterface, BooleanCombinationsArePredicates)
{
    // v1 is true exactly in the state 10 and v2 exactly in 01. Property 1 fails in 10: a is set, b
    // is clear, and (< x 0) cannot help because x stays 0.
    const char *model =
        "(declare-fun a () Bool)(declare-fun a.n () Bool)(declare-fun b () Bool)(declare-fun b.n () Bool)\n"
        "(declare-fun x () Int)(declare-fun x.n () Int)\n"
        "(define-fun sa () Bool (! a :next a.n))(define-fun sb () Bool (! b :next b.n))\n"
        "(define-fun sx () Int (! x :next x.n))\n"
        "(define-fun i () Bool (! (and (not a) (not b) (= x 0)) :init true))\n"
        "(define-fun t () Bool (! (and (= a.n (and (not a) b)) (= b.n (and (not a) (not b))) (= x.n x))"
        " :trans true))\n"
        "(define-fun v1 () Bool (! (and a (not b)) :predicate true))\n"
        "(define-fun v2 () Bool (! (and (not a) b (= x 0)) :predicate true))\n"
        "(define-fun p () Bool (! (not (and a b)) :invar-property 0))\n"
        "(define-fun q () Bool (! (or (not a) b (< x 0)) :invar-property 1))\n";
    for (int prop : {0, 1}) {
        SCOPED_TRACE(prop);
        Session s(model);
        ASSERT_EQ(drev_ic3_init(s.h, 1), 0) << s.error();
        const int r = drev_ic3_prove(s.h, prop);
        if (prop == 0) {
            ASSERT_EQ(r, 0) << s.error();
            ic3_test::check_invariant(s, prop);
            continue;
        }
        ASSERT_EQ(r, 1) << s.error();
        ic3_test::check_counterexample(s, prop);
        // The states are 00, 01 and 10, so three in all. The list names only the declared
        // variables, so a tracking variable left in the witness would fail here.
        expect_witness_over(s, 3, {"a", "b", "x"});
    }
}
