// Ghost-literal filtering keeps literals away from the theories and leaves
// variables undecided; it must never change an answer nor leave a model that
// falsifies an assertion. The differential driver bench/smtlib/ghost_diff.py
// runs smtlib-solve with filtering off and on over generated QF_UF, QF_LRA,
// QF_UFLRA, QF_LIA, QF_UFLIA, QF_AX and QF_AUFLIA scripts, one check and
// incremental (push/pop frames, check-sat-assuming), compares every answer
// with z3's and has z3 judge every sat model pinned into the assertions in
// force at its check. Here in its quick form; the larger campaign is the
// driver's own.
#include <gtest/gtest.h>

#include "theory_test_util.h"

using namespace theory_test;

TEST(GhostDifferential, FilteringKeepsVerdictsAndModels)
{
    const auto tmp = temp_dir();
    std::string out;
    const int rc = run_program({"python3", source("bench/smtlib/ghost_diff.py"), "--seeds", "1", "--timeout", "30",
                                "--solver", bin("smtlib-solve"), "--scratch", tmp.path()},
                               &out);
    EXPECT_EQ(rc, 0) << "a wrong answer, a bad model, an error or a timeout:\n" << out;
    // the per-logic summary: models judged, literals filtered
    const auto rows = filter_diff_summary(out);
    for (const char *logic : {"QF_UF", "QF_LRA", "QF_UFLRA", "QF_LIA", "QF_UFLIA", "QF_AX", "QF_AUFLIA"}) {
        ASSERT_TRUE(rows.count(logic)) << logic << " missing from\n" << out;
        EXPECT_GT(rows.at(logic).models, 0) << logic << ": no sat model was judged";
    }
    // the filter is at work where clauses share satisfied literals
    for (const char *logic : {"QF_UF", "QF_LRA", "QF_UFLRA", "QF_LIA", "QF_UFLIA"})
        EXPECT_GT(rows.at(logic).filtered, 0) << logic << ": no literal was kept from the theories\n" << out;
}
