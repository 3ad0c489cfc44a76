// A scratch directory for one test: made under /tmp when the object is
// built, removed with everything in it when the object goes out of scope,
// also when an assertion returns early. When the running test has already
// failed the directory stays, so that the scripts and outputs a failure
// refers to can be looked at; the test's failures then name it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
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

} // namespace test_util
