// Cuts, the structure library and the mapping passes. Truth tables of
// enumerated cuts are judged by simulating the graph over the cut's leaves.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>

#include "smt/aig/aig_cuts.h"

using namespace drev;

namespace {

constexpr std::uint16_t kPattern[4] = {0xAAAA, 0xCCCC, 0xF0F0, 0xFF00};

std::uint16_t cube_table(std::uint8_t code)
{
    std::uint16_t t = 0xFFFF;
    const int digits[4] = {code / 27, (code / 9) % 3, (code / 3) % 3, code % 3};
    for (int i = 0; i < 4; ++i) {
        if (digits[i] == 1) t &= kPattern[i];
        if (digits[i] == 0) t &= static_cast<std::uint16_t>(~kPattern[i]);
    }
    return t;
}

const AigStructureLibrary &library()
{
    static AigStructureLibrary lib = [] {
        AigManager m;
        AigStructureLibrary l;
        m.load_structure_library(l);
        return l;
    }();
    return lib;
}

// Whether `cut` describes node n: under every assignment of the graph's
// inputs (indices 1..n_inputs), the node's value is the table's bit at the
// position given by the leaves' values.
bool cut_is_exact(const AigNode *n, const AigCut &cut, int n_inputs)
{
    for (unsigned bits = 0; bits < (1u << n_inputs); ++bits) {
        std::map<const AigNode *, bool> memo;
        std::function<bool(AigLiteral)> eval = [&](AigLiteral x) -> bool {
            const AigNode *k = aig_node(x);
            bool v;
            auto it = memo.find(k);
            if (it != memo.end()) {
                v = it->second;
            } else {
                v = k->is_constant() ? true
                    : k->is_input()  ? ((bits >> (k->input_index() - 1)) & 1) != 0
                                     : eval(k->child0) && eval(k->child1);
                memo[k] = v;
            }
            return aig_is_negated(x) ? !v : v;
        };
        unsigned position = 0;
        for (int i = 0; i < cut.size; ++i) position |= (eval(aig_literal(cut.leaves[i])) ? 1u : 0u) << i;
        if (eval(aig_literal(n)) != (((cut.truth_table >> position) & 1) != 0)) return false;
    }
    return true;
}

// A client's cut enumeration (trivial cut first, merges of the children's
// cuts, dominance filter, support reduction), up to `limit` cuts per node.
void enumerate_cuts(AigManager &m, AigLiteral root, AigManager::CutMap &cuts, std::size_t limit)
{
    std::vector<const AigNode *> order, stack{aig_node(root)};
    HashSet<const AigNode *> seen;
    while (!stack.empty()) {
        const AigNode *n = stack.back();
        stack.pop_back();
        if (n->is_leaf() || !seen.insert(n).second) continue;
        order.push_back(n);
        stack.push_back(aig_node(n->child0));
        stack.push_back(aig_node(n->child1));
    }
    std::sort(order.begin(), order.end(), [](auto a, auto b) { return a->id < b->id; });
    auto list_of = [&](const AigNode *n) -> std::vector<AigCut> {
        if (n->is_leaf()) return {AigCut::trivial(n)};
        return cuts[n];
    };
    for (const AigNode *n : order) {
        std::vector<AigCut> list{AigCut::trivial(n)};
        for (const AigCut &a : list_of(aig_node(n->child0))) {
            for (const AigCut &b : list_of(aig_node(n->child1))) {
                AigCut c;
                if (!a.merge(b, c)) continue;
                c.truth_table = c.and_truth_table(a, aig_is_negated(n->child0), b, aig_is_negated(n->child1));
                c.minimize_support(false);
                if (c.filter_dominated(list)) continue;
                if (list.size() < limit) list.push_back(c);
            }
        }
        (void)m;
        cuts[n] = list;
    }
}

} // namespace

TEST(AigStructureLibrary, EveryEntryCoversExactlyItsFunction)
{
    const AigStructureLibrary &lib = library();
    ASSERT_EQ(lib.size(), 65536u);
    EXPECT_TRUE(lib.entry(0).empty());
    for (std::uint32_t t = 0; t < 65536; ++t) {
        std::uint16_t covered = 0;
        for (std::uint8_t code : lib.entry(static_cast<std::uint16_t>(t))) {
            ASSERT_LT(code, 81);
            covered |= cube_table(code);
        }
        ASSERT_EQ(covered, t);
    }
    EXPECT_EQ(lib.entry(0xFFFF).size(), 1u);
    EXPECT_EQ(lib.entry(0x8888).size(), 1u); // leaf0 ∧ leaf1
    EXPECT_EQ(lib.entry(0x6666).size(), 2u); // leaf0 ⊕ leaf1
}

TEST(AigCut, NamedCases)
{
    AigManager m;
    const AigLiteral p = m.make_input(1), q = m.make_input(2);
    const AigCut cp = AigCut::trivial(aig_node(p)), cq = AigCut::trivial(aig_node(q));
    AigCut pq;
    ASSERT_TRUE(cp.merge(cq, pq));
    ASSERT_EQ(pq.size, 2);
    EXPECT_EQ(pq.leaves[0], aig_node(q)); // descending id
    EXPECT_EQ(pq.leaves[1], aig_node(p));
    EXPECT_EQ(pq.and_truth_table(cq, false, cp, false), 0xAAAA & 0xCCCC);
    EXPECT_EQ(pq.and_truth_table(cq, true, cp, false), 0x5555 & 0xCCCC);

    AigCut self;
    ASSERT_TRUE(pq.merge(pq, self));
    EXPECT_EQ(self.size, 2);
    EXPECT_EQ(self.leaves[0], pq.leaves[0]);

    // Five leaves do not fit.
    AigCut four, three, five;
    const AigLiteral r = m.make_input(3), s = m.make_input(4), u = m.make_input(5);
    ASSERT_TRUE(pq.merge(AigCut::trivial(aig_node(r)), three));
    ASSERT_TRUE(three.merge(AigCut::trivial(aig_node(s)), four));
    EXPECT_EQ(four.size, 4);
    EXPECT_FALSE(four.merge(AigCut::trivial(aig_node(u)), five));

    // Support reduction: 0xAAAA over two leaves keeps only the first.
    AigCut c = pq;
    c.truth_table = 0xAAAA;
    EXPECT_TRUE(c.minimize_support(false));
    EXPECT_EQ(c.size, 1);
    EXPECT_EQ(c.leaves[0], aig_node(q));
    // The second leaf alone: the variable moves down to position 0.
    c = pq;
    c.truth_table = 0xCCCC;
    EXPECT_TRUE(c.minimize_support(false));
    EXPECT_EQ(c.size, 1);
    EXPECT_EQ(c.leaves[0], aig_node(p));
    EXPECT_EQ(c.truth_table, 0xAAAA);
    // Constant functions change only when allowed.
    c = pq;
    c.truth_table = 0xFFFF;
    EXPECT_FALSE(c.minimize_support(false));
    EXPECT_EQ(c.size, 2);
    EXPECT_TRUE(c.minimize_support(true));
    EXPECT_EQ(c.size, 0);
    // Full support: nothing to do.
    c = pq;
    c.truth_table = 0x8888;
    EXPECT_FALSE(c.minimize_support(true));

    // Dominance: pq is dominated by a listed {q}; a listed superset of pq is
    // removed when pq is not dominated.
    std::vector<AigCut> list{four, cq};
    EXPECT_TRUE(pq.filter_dominated(list));
    EXPECT_EQ(list.size(), 1u); // `four` went first
    std::vector<AigCut> list2{four, AigCut::trivial(aig_node(u))};
    EXPECT_FALSE(pq.filter_dominated(list2));
    ASSERT_EQ(list2.size(), 1u);
    EXPECT_EQ(list2[0].leaves[0], aig_node(u));
}

// Every enumerated cut's table is the function of its node over its leaves.
TEST(AigCut, EnumeratedTablesMatchSimulation)
{
    std::mt19937_64 rng(11);
    for (int round = 0; round < 30; ++round) {
        AigManager m;
        std::vector<AigLiteral> pool;
        for (int i = 1; i <= 6; ++i) pool.push_back(m.make_input(i));
        for (int i = 0; i < 60; ++i) {
            AigLiteral a = pool[rng() % pool.size()], b = pool[rng() % pool.size()];
            pool.push_back(m.make_and((rng() & 1) ? aig_not(a) : a, (rng() & 1) ? aig_not(b) : b));
        }
        AigLiteral root = pool.back();
        if (aig_node(root)->is_leaf()) continue;
        AigManager::CutMap cuts;
        enumerate_cuts(m, root, cuts, 8);
        for (auto &entry : cuts) {
            for (const AigCut &c : entry.second) {
                ASSERT_TRUE(cut_is_exact(entry.first, c, 6));
                for (int i = 1; i < c.size; ++i) ASSERT_GT(c.leaves[i - 1]->id, c.leaves[i]->id);
            }
        }
    }
}

// The passes over a cone: references count the AND parents; the chosen cut
// of each mapped node is its cheapest candidate; the mapping is closed (every
// leaf of a mapped node's first cut is an input or itself mapped) and sorted
// by descending id with the root first.
TEST(AigManager, MappingPasses)
{
    AigManager m;
    const AigLiteral a = m.make_input(1), b = m.make_input(2), c = m.make_input(3);
    const AigLiteral ab = m.make_and(a, b), abc = m.make_and(ab, c), x = m.make_and(aig_not(ab), aig_not(c));
    const AigLiteral root = m.make_and(aig_not(abc), aig_not(x));
    std::vector<AigLiteral> stack;
    AigManager::ReferenceMap refs;
    m.count_references(stack, root, refs);
    EXPECT_TRUE(stack.empty());
    EXPECT_EQ(refs[aig_node(root)], 0);
    EXPECT_EQ(refs[aig_node(ab)], 2);
    EXPECT_EQ(refs[aig_node(c)], 2);
    EXPECT_EQ(refs[aig_node(a)], 1);

    AigManager::CutMap cuts;
    enumerate_cuts(m, root, cuts, 10);
    m.select_best_cuts(stack, root, cuts, refs, library());
    EXPECT_TRUE(stack.empty());
    // root = ¬(ab∧c) ∧ ¬(¬ab∧¬c) = ab ⊕ c ... over {a,b,c}: chosen cut is not trivial.
    EXPECT_GT(cuts[aig_node(root)][0].size, 1);
    std::vector<const AigNode *> mapped;
    m.collect_mapped_nodes(stack, root, cuts, mapped);
    ASSERT_FALSE(mapped.empty());
    EXPECT_EQ(mapped.front(), aig_node(root));
    for (std::size_t i = 1; i < mapped.size(); ++i) EXPECT_GT(mapped[i - 1]->id, mapped[i]->id);
    for (const AigNode *n : mapped) {
        const AigCut &first = cuts[n][0];
        EXPECT_TRUE(cut_is_exact(n, first, 3));
        for (int i = 0; i < first.size; ++i) {
            const AigNode *leaf = first.leaves[i];
            EXPECT_TRUE(leaf->is_leaf() || std::find(mapped.begin(), mapped.end(), leaf) != mapped.end());
        }
    }

    // A node with only its trivial cut acts as a leaf: cost 0, list unchanged.
    AigManager::CutMap only_trivial;
    only_trivial[aig_node(root)] = {AigCut::trivial(aig_node(root))};
    m.select_best_cuts(stack, root, only_trivial, refs, library());
    EXPECT_EQ(only_trivial[aig_node(root)].size(), 1u);
}

// Cost of a two-leaf candidate whose cover and complement cover have 1 and
// 2 cubes, over leaves of cost 0: 10 · 3 = 30, seen through the choice
// between it and a three-cube-costlier alternative.
TEST(AigManager, SelectPrefersCheaperCover)
{
    const AigStructureLibrary &lib = library();
    ASSERT_EQ(lib.entry(0x8888).size() + lib.entry(static_cast<std::uint16_t>(~0x8888)).size(), 3u);
    AigManager m;
    const AigLiteral a = m.make_input(1), b = m.make_input(2);
    const AigLiteral root = m.make_and(a, b);
    AigManager::CutMap cuts;
    AigCut cheap;
    ASSERT_TRUE(AigCut::trivial(aig_node(a)).merge(AigCut::trivial(aig_node(b)), cheap));
    cheap.truth_table = 0x8888;
    AigCut costly = cheap;
    costly.truth_table = 0x6666; // 2 + 2 cubes
    cuts[aig_node(root)] = {AigCut::trivial(aig_node(root)), costly, cheap};
    std::vector<AigLiteral> stack;
    AigManager::ReferenceMap refs;
    m.count_references(stack, root, refs);
    m.select_best_cuts(stack, root, cuts, refs, lib);
    EXPECT_EQ(cuts[aig_node(root)][0].truth_table, 0x8888);
}

// The passes keep their visited marks and costs in the manager between
// calls. Passes run one after another over overlapping cones of one manager
// must give what a single run gives on a fresh copy of the graph: the same
// reference counts, chosen cuts and collected nodes (compared by node id).
TEST(AigManager, RepeatedPassesMatchAFreshManager)
{
    auto build = [](AigManager &m, std::vector<AigLiteral> &pool) {
        std::mt19937 rng(11);
        for (int i = 1; i <= 8; ++i) pool.push_back(m.make_input(i));
        for (int i = 0; i < 300; ++i) {
            const AigLiteral a = pool[rng() % pool.size()], b = pool[rng() % pool.size()];
            pool.push_back(m.make_and((rng() & 1) ? aig_not(a) : a, (rng() & 1) ? aig_not(b) : b));
        }
    };
    struct Outcome {
        std::map<std::uint64_t, std::int32_t> references;
        std::vector<std::pair<std::uint64_t, std::vector<std::uint64_t>>> chosen;
        std::uint16_t root_table = 0;
    };
    auto run = [](AigManager &m, AigLiteral root) {
        Outcome out;
        std::vector<AigLiteral> stack;
        AigManager::ReferenceMap refs;
        m.count_references(stack, root, refs);
        for (const auto &entry : refs) out.references[entry.first->id] = entry.second;
        AigManager::CutMap cuts;
        enumerate_cuts(m, root, cuts, 10);
        m.select_best_cuts(stack, root, cuts, refs, library());
        std::vector<const AigNode *> mapped;
        m.collect_mapped_nodes(stack, root, cuts, mapped);
        for (const AigNode *n : mapped) {
            std::vector<std::uint64_t> leaves;
            const AigCut &first = cuts[n][0];
            for (int i = 0; i < first.size; ++i) leaves.push_back(first.leaves[i]->id);
            out.chosen.emplace_back(n->id, leaves);
        }
        if (!mapped.empty()) out.root_table = cuts[mapped.front()][0].truth_table;
        return out;
    };
    AigManager shared;
    std::vector<AigLiteral> pool;
    build(shared, pool);
    for (std::size_t k = pool.size() - 1; k > pool.size() - 40; k -= 3) {
        if (aig_node(pool[k])->is_leaf()) continue;
        AigManager fresh;
        std::vector<AigLiteral> fresh_pool;
        build(fresh, fresh_pool);
        const Outcome expected = run(fresh, fresh_pool[k]);
        const Outcome got = run(shared, pool[k]);
        ASSERT_FALSE(expected.chosen.empty());
        EXPECT_EQ(got.references, expected.references) << "root " << k;
        EXPECT_EQ(got.chosen, expected.chosen) << "root " << k;
        EXPECT_EQ(got.root_table, expected.root_table) << "root " << k;
    }
}
