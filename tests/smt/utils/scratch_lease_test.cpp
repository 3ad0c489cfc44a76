#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "smt/utils/scratch_lease.h"

namespace {

using drev::ScratchLease;

// A walk that keeps its buffer in a member and calls itself from inside the
// lease, as the e-graph's node builder and the engine's explanations may.
struct Walker {
    std::vector<int> kept;
    int throw_at = -1;

    // fills its buffer with its own depth, recurses, and reports whether its
    // contents survived the nested call
    bool walk(int depth)
    {
        ScratchLease<std::vector<int>> lease(kept);
        std::vector<int> &buf = *lease;
        if (!buf.empty()) return false; // a call starts from an empty buffer
        for (int i = 0; i < 4 + depth; ++i) buf.push_back(depth);
        if (depth == throw_at) throw std::runtime_error("stop");
        bool ok = depth == 0 || walk(depth - 1);
        for (int v : buf) ok = ok && v == depth;
        return ok && buf.size() == size_t(4 + depth);
    }
};

TEST(ScratchLease, NestedCallsKeepTheirOwnContentsAndTheRoomComesBack)
{
    Walker w;
    EXPECT_TRUE(w.walk(5));
    // the outermost call's buffer is the one given back last, with its room
    EXPECT_GE(w.kept.capacity(), 9u);
    const int *room = w.kept.data();
    // a later call reuses it from empty (here without growing: 4 + 1 fit)
    EXPECT_TRUE(w.walk(1));
    EXPECT_EQ(w.kept.data(), room);
}

TEST(ScratchLease, TheBufferComesBackWhenTheCallThrows)
{
    Walker w;
    w.throw_at = 0;
    EXPECT_THROW(w.walk(3), std::runtime_error);
    EXPECT_GE(w.kept.capacity(), 7u);
    w.throw_at = -1;
    EXPECT_TRUE(w.walk(2));
}

} // namespace
