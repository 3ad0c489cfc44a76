#include <gtest/gtest.h>

#include <string>

#include "smt/utils/exception.h"

namespace {

struct ComponentA {
    struct error : drev::Exception {
        explicit error(const std::string &m) : drev::Exception(m) {}
    };
};
struct ComponentB {
    struct error : drev::Exception {
        explicit error(const std::string &m, int code) : drev::Exception(m), code(code) { *this << " (code " << code << ")"; }
        int code;
    };
};

TEST(Exception, TextAndStream)
{
    drev::Exception empty("");
    EXPECT_STREQ(empty.what(), "");

    drev::Exception e("bad term: ");
    e << "x" << 42 << ' ' << 1.5;
    EXPECT_STREQ(e.what(), "bad term: x42 1.5");
    std::string first = e.what();
    EXPECT_EQ(first, std::string(e.what()));
    EXPECT_EQ(e.message(), first);

    ComponentB::error b("lost", 7);
    EXPECT_STREQ(b.what(), "lost (code 7)");
}

TEST(Exception, CopyKeepsTextAndIsIndependent)
{
    drev::Exception src("a");
    src << "b";
    drev::Exception copy(src);
    EXPECT_STREQ(copy.what(), "ab");
    copy << "c";
    EXPECT_STREQ(copy.what(), "abc");
    EXPECT_STREQ(src.what(), "ab");
}

TEST(Exception, TwoWaysOfRaising)
{
    // Thrown as the nested class: caught as that class.
    try {
        throw ComponentA::error("whole text");
    } catch (const ComponentA::error &e) {
        EXPECT_STREQ(e.what(), "whole text");
    }
    // Details appended with the chain: a plain copy of the base, which a
    // catcher of the nested class does not see.
    bool nested = false, base = false;
    try {
        try {
            ComponentA::error e("lead: ");
            throw e << "detail " << 3;
        } catch (const ComponentA::error &) {
            nested = true;
        }
    } catch (const drev::Exception &e) {
        base = true;
        EXPECT_STREQ(e.what(), "lead: detail 3");
    }
    EXPECT_FALSE(nested);
    EXPECT_TRUE(base);
    // Every nested class is a drev::Exception and a std::exception.
    try {
        throw ComponentB::error("x", 1);
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "x (code 1)");
    }
}

// The hook runs inside every construction, copies included: the message
// written before it and the one rebuilt by a copy must survive it.
TEST(Exception, HookLeavesMessagesIntact)
{
    drev::Exception original("disk full");
    EXPECT_NO_THROW(drev::exception_raised_hook());
    EXPECT_STREQ(original.what(), "disk full");
    drev::Exception copy(original);
    EXPECT_EQ(copy.message(), "disk full");
    EXPECT_STREQ(copy.what(), "disk full");
    EXPECT_STREQ(original.what(), "disk full");
}

} // namespace
