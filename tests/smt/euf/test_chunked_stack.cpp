// The chunked stack against std::vector: random runs of
// pushes, pops and clears across chunk boundaries (small chunks), with every record
// read back through back(), indexing and iteration.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "smt/euf/chunked_stack.h"

using drev::euf::ChunkedStack;

TEST(ChunkedStack, AgreesWithAVector)
{
    for (unsigned seed = 1; seed <= 4; ++seed) {
        std::mt19937 rnd(seed);
        ChunkedStack<uint64_t, 8> s;
        std::vector<uint64_t> ref;
        for (int step = 0; step < 3000; ++step) {
            // runs that climb and fall over several chunks, down to empty
            bool push = ref.empty() || rnd() % 100 < (step / 300 % 2 ? 35u : 65u);
            if (rnd() % 400 == 0) {
                // emptied at once, its chunks kept for what follows
                s.clear();
                ref.clear();
            } else if (push) {
                uint64_t x = rnd();
                s.push_back(x);
                ref.push_back(x);
            } else {
                ASSERT_EQ(s.back(), ref.back());
                s.pop_back();
                ref.pop_back();
            }
            ASSERT_EQ(s.size(), ref.size());
            ASSERT_EQ(s.empty(), ref.empty());
            if (!ref.empty()) {
                ASSERT_EQ(s.back(), ref.back()) << "seed " << seed << " step " << step;
            }
            if (step % 97 == 0) {
                std::vector<uint64_t> seen;
                for (uint64_t x : s) seen.push_back(x);
                ASSERT_EQ(seen, ref);
                for (size_t i = 0; i < ref.size(); ++i) {
                    ASSERT_EQ(s[i], ref[i]);
                }
            }
        }
    }
}
