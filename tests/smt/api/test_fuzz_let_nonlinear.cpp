// A short campaign of the differential fuzzer (bench/smtlib/fuzz_smt.py)
// over its scripts with lets (parallel, shadowing) and non-linear
// products: every answer of smtlib-solve is z3's (or unknown on the
// products), every model holds by z3's evaluation, nothing crashes.
#include <gtest/gtest.h>

#include <unistd.h>

#include "smt/la/la_test_util.h"
#include "temp_dir.h"
#include "test_paths.h"

TEST(FuzzLetNonlinear, CampaignFindsNoFault)
{
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    if (access(la_test::solver_path().c_str(), X_OK) != 0) GTEST_SKIP() << "smtlib-solve not built";
    const std::string &dir = test_util::test_scratch_dir();
    ASSERT_FALSE(dir.empty());
    const std::string out = la_test::command_output(
        "TMPDIR=" + dir + " timeout 300 python3 " + test_util::source_dir() +
        "/bench/smtlib/fuzz_smt.py run --logic NIA AUFLIA+let BV+let ABV+let AX+let --first 1 --count 40"
        " --settings 1 --timeout 20 --out " + dir + "/campaign --solver " + la_test::solver_path());
    const auto done = out.rfind("done {");
    ASSERT_NE(done, std::string::npos) << out;
    const std::string summary = out.substr(done);
    EXPECT_NE(summary.find("'scripts': 40"), std::string::npos) << summary;
    // the only kinds a sound run may show besides the counts
    std::string rest = summary;
    for (const char *key : {"'scripts': ", "'runs': ", "'unknown': ", "'z3-refused': "}) {
        for (auto p = rest.find(key); p != std::string::npos; p = rest.find(key)) {
            auto end = rest.find_first_of(",}", p);
            rest.erase(p, end - p);
        }
    }
    EXPECT_EQ(rest.find('\''), std::string::npos) << "failures: " << summary << "\n" << out.substr(0, 2000);
}
