// A scratch directory for one test: made under /tmp when the object is
// built, removed with everything in it when the object goes out of scope,
// also when an assertion returns early. When the running test has already
// failed the directory stays, so that the scripts and outputs a failure
// refers to can be looked at; the test's failures then name it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

namespace test_util {

class TempDir {
public:
    // `prefix` names the directory ("/tmp/<prefix>XXXXXX"); an empty path()
    // means it could not be made.
    explicit TempDir(const std::string &prefix)
    {
        std::string tmpl = "/tmp/" + prefix + "XXXXXX";
        if (mkdtemp(tmpl.data())) path_ = tmpl;
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    TempDir(TempDir &&other) noexcept : path_(std::exchange(other.path_, std::string())) {}
    TempDir &operator=(TempDir &&other) noexcept
    {
        if (this != &other) {
            release();
            path_ = std::exchange(other.path_, std::string());
        }
        return *this;
    }
    ~TempDir() { release(); }

    const std::string &path() const { return path_; }

private:
    void release()
    {
        if (path_.empty()) return;
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "the failing test's files are kept in " << path_;
        } else {
            std::error_code ec;
            std::filesystem::remove_all(path_, ec);
        }
        path_.clear();
    }

    std::string path_;
};

// The running test's scratch directory, made when a helper first asks for it
// and dropped like a TempDir when the test ends: removed, or kept and named
// when the test failed. Helpers that write a file for another program to read
// put it here, so that a failure found after the helper returned still has
// the file to look at. An empty path means it could not be made (the test
// has failed then).
inline const std::string &test_scratch_dir()
{
    struct EndOfTest : ::testing::EmptyTestEventListener {
        std::unique_ptr<TempDir> dir;
        // Still inside the test: its result is known and a failure added
        // here is reported with it.
        void OnTestEnd(const ::testing::TestInfo &) override { dir.reset(); }
    };
    static EndOfTest *const end = [] {
        auto *listener = new EndOfTest; // owned by the listener list
        ::testing::UnitTest::GetInstance()->listeners().Append(listener);
        return listener;
    }();
    if (!end->dir) {
        end->dir = std::make_unique<TempDir>("korlix_scratch_");
        if (end->dir->path().empty()) ADD_FAILURE() << "no scratch directory could be made under /tmp";
    }
    return end->dir->path();
}

} // namespace test_util
