// Where the tests find the programs and the sources: ctest passes both
// directories in KORLIX_BIN_DIR and KORLIX_SOURCE_DIR. Without them a test
// would look in the wrong place and skip, or find nothing to check and pass;
// so a test that needs one fails and says which variable is missing.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace test_util {

// The directory an environment variable names; when it is not set, the
// running test fails with a message and the answer is a path that does not
// exist.
inline std::string directory_from_env(const char *name, const char *what)
{
    const char *dir = std::getenv(name);
    if (dir && *dir) return dir;
    ADD_FAILURE() << name << " is not set: it names the directory of the " << what
                  << " (ctest sets it; when running the test by hand, set it yourself)";
    return std::string("/nonexistent/") + name;
}

// The directory of the built programs (smtlib-solve, ostrel, ...).
inline std::string bin_dir() { return directory_from_env("KORLIX_BIN_DIR", "built programs"); }

// The top of the source tree.
inline std::string source_dir() { return directory_from_env("KORLIX_SOURCE_DIR", "sources"); }

} // namespace test_util
