// The polarity filters ("theory.pure_literal_filtering" keeps from the
// theories an assignment whose sign the atom never has in the formulas;
// "theory.la.pure_equality_filtering" leaves the negation of an arithmetic
// equality that occurs only positively unsplit) must never change an answer
// nor leave a model that falsifies an assertion. The scripts of
// polarity_scripts/ hold atoms with one sign until a later frame, an
// assumption, a lemma or the theory combination gives them the other; each
// runs with the filters on and every answer is z3's, every sat model pinned
// into the assertions in force and judged by z3 (bench/smtlib/fuzz_smt.py
// check). The differential driver bench/smtlib/ghost_diff.py --filter runs
// the generated scripts of several logics with the filters off and on.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "theory_test_util.h"

using namespace theory_test;

namespace {

const char *const kPure = "theory.pure_literal_filtering=true";
const char *const kPureEq = "theory.la.pure_equality_filtering=true";
const char *const kBoth = "theory.pure_literal_filtering=true theory.la.pure_equality_filtering=true";
// without bound deduction the arithmetic solver does not imply a withheld
// literal back, so only the filter's own soundness keeps the answers
const char *const kBothNoDeduction =
    "theory.pure_literal_filtering=true theory.la.pure_equality_filtering=true theory.la.deduction_enabled=false";

std::string judged(const std::string &script, const std::string &opts)
{
    std::string out;
    run_program({"python3", source("bench/smtlib/fuzz_smt.py"), "check", script, "--opts", opts, "--timeout", "60",
                 "--solver", bin("smtlib-solve")},
                &out);
    return out;
}

// The literals the manager kept from the theories in a run with the filter
// (with no option: the filter of negated if-then-else definitions alone).
int filtered_literals(const std::string &script, const std::string &dir, const char *filter = kPure)
{
    // the reader's name of the command
    std::string text, out;
    run_program({"sed", "s/(check-sat-assuming /(check-sat-assumptions /", script}, &text);
    const std::string path = dir + "/filtered.smt2";
    std::ofstream(path) << text;
    std::vector<std::string> cmd{bin("smtlib-solve"), "-o", "verbosity=2", "-o", "debug.log_sections=TMANAGER", path};
    if (filter) cmd.insert(cmd.begin() + 1, {"-o", filter});
    run_program(cmd, &out);
    int n = 0;
    for (size_t at = out.find("filtering out "); at != std::string::npos; at = out.find("filtering out ", at + 1)) ++n;
    return n;
}

} // namespace

TEST(PolarityFilters, ScriptsKeepVerdictsAndModels)
{
    const auto tmp = temp_dir();
    const char *const scripts[] = {
        // positive atoms negated by a pushed frame, positive again after its pop
        "later_frame_negates.smt2",
        // atoms assumed with the sign the assertions never give them
        "assumed_other_sign.smt2",
        // integer equalities, positive only until a frame negates them
        "positive_equalities_int.smt2",
        // equalities the combination needs, positive only in the formulas
        "uf_positive_interface.smt2",
        // bounds negative only, held positively by branch-and-bound lemmas
        "negative_only_int.smt2",
    };
    for (const char *name : scripts) {
        const std::string path = source("tests/smt/theory/polarity_scripts/") + name;
        for (const char *opts : {kPure, kPureEq, kBoth, kBothNoDeduction}) {
            const std::string out = judged(path, opts);
            EXPECT_NE(out.find("no failure"), std::string::npos) << name << " [" << opts << "]\n" << out;
        }
        // the filter is at work in every one of them
        EXPECT_GT(filtered_literals(path, tmp.path()), 0) << name;
    }
}

// At the default settings the negation of a term if-then-else's defining
// equality (c -> t = x) is kept from the theories while the formulas hold
// the equality positively only. The scripts give the same equalities the
// other sign in later frames and through assumptions, over the equality
// solver's and arithmetic's terms; every answer is z3's and every model
// satisfies the assertions in force (a filter that ignored the signs answered
// unsat where z3 finds sat, and left no model).
TEST(PolarityFilters, IteDefinitionsKeepVerdictsAndModels)
{
    const auto tmp = temp_dir();
    for (const char *name : {"ite_definitions_assumed.smt2", "ite_definitions_later_frame.smt2"}) {
        const std::string path = source("tests/smt/theory/polarity_scripts/") + name;
        for (const char *opts : {"", kPure}) {
            const std::string out = judged(path, opts);
            EXPECT_NE(out.find("no failure"), std::string::npos) << name << " [" << opts << "]\n" << out;
        }
        EXPECT_GT(filtered_literals(path, tmp.path(), nullptr), 0) << name;
    }
}

TEST(PolarityFilters, DifferentialKeepsVerdictsAndModels)
{
    const auto tmp = temp_dir();
    std::string out;
    const int rc = run_program({"python3", source("bench/smtlib/ghost_diff.py"), "--filter", "polarity", "--seeds", "1",
                                "--timeout", "30", "--solver", bin("smtlib-solve"), "--scratch", tmp.path(), "--logic",
                                "QF_LRA", "--logic", "QF_LIA", "--logic", "QF_UFLRA", "--logic", "QF_UFLIA",
                                "--logic", "QF_AUFLIA"},
                               &out);
    EXPECT_EQ(rc, 0) << "a wrong answer, a bad model, an error or a timeout:\n" << out;
    const auto rows = filter_diff_summary(out);
    for (const char *logic : {"QF_LRA", "QF_LIA", "QF_UFLRA", "QF_UFLIA", "QF_AUFLIA"}) {
        ASSERT_TRUE(rows.count(logic)) << logic << " missing from\n" << out;
        EXPECT_GT(rows.at(logic).models, 0) << logic << ": no sat model was judged";
        EXPECT_GT(rows.at(logic).filtered, 0) << logic << ": no literal was kept from the theories\n" << out;
    }
}
