/*
 * Rewrites a small AIG cone as a two-level cover when that costs fewer AND nodes. The cone is
 * walked into a children-first list of ANDs and a list of inputs, each AND gets a truth table, and
 * Isop derives one cover of the root's function and one of its complement. The cheaper cover is
 * built through the manager; otherwise the original literal comes back. An input's position in the
 * walk is its number throughout: truth-table variable, cube mask bit and index into the literals
 * given to build_cover.
 */
#include "smt/aig/aig_two_level.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace drev {

namespace {

using Table = std::vector<std::uint64_t>;

// Bits where input i (below 6) is 1, in every word of a table.
constexpr std::uint64_t kPattern[6] = {0xAAAAAAAAAAAAAAAAull, 0xCCCCCCCCCCCCCCCCull, 0xF0F0F0F0F0F0F0F0ull,
                                       0xFF00FF00FF00FF00ull, 0xFFFF0000FFFF0000ull, 0xFFFFFFFF00000000ull};

// A conjunction of literals, bit i standing for input i. The bits of positive are a subset of
// used: used 5 with positive 1 is x0 ∧ ¬x2. A cube with no bits set is the constant true.
struct Cube {
    std::uint32_t used = 0;     // inputs of the cube
    std::uint32_t positive = 0; // those of them that occur positively
};

// Truth tables over k inputs in max(1, 2^k / 64) words; below six inputs
// the word repeats the function, which then reads no input from k on.
class Isop {
public:
    Isop(int inputs, std::size_t cube_limit)
        : words_(inputs > 6 ? std::size_t(1) << (inputs - 6) : 1), cube_limit_(cube_limit)
    {
    }

    std::size_t words() const { return words_; }

    Table input(int i) const
    {
        Table t(words_);
        for (std::size_t w = 0; w < words_; ++w)
            t[w] = i < 6 ? kPattern[i] : ((w >> (i - 6)) & 1) ? ~std::uint64_t(0) : 0;
        return t;
    }

    // An irredundant cover of a function between lower and upper, over
    // the inputs up to var; false when it would pass the cube limit.
    bool cover(const Table &lower, const Table &upper, int var, std::vector<Cube> &out)
    {
        Table r;
        return run(lower, upper, var, out, r);
    }

private:
    bool zero(const Table &t) const
    {
        return std::all_of(t.begin(), t.end(), [](std::uint64_t w) { return w == 0; });
    }
    bool ones(const Table &t) const
    {
        return std::all_of(t.begin(), t.end(), [](std::uint64_t w) { return w == ~std::uint64_t(0); });
    }

    // Each cofactor is copied over both halves of input i, so it keeps the full table size and no
    // longer reads i. For x0 xor x1 and i = 0, the low nibble 0110 gives c0 = 0100 | 1000 = 1100,
    // which is x1, and c1 = 0010 | 0001 = 0011, its complement.
    void cofactors(const Table &t, int i, Table &c0, Table &c1) const
    {
        c0.resize(words_);
        c1.resize(words_);
        if (i < 6) {
            const std::uint64_t m = kPattern[i];
            const int s = 1 << i;
            for (std::size_t w = 0; w < words_; ++w) {
                c0[w] = (t[w] & ~m) | ((t[w] & ~m) << s);
                c1[w] = (t[w] & m) | ((t[w] & m) >> s);
            }
            return;
        }
        // From input 6 on, the halves are whole words: input 7 pairs word 0 with 2 and 1 with 3.
        // Words with the step bit set are skipped because their partner has already filled them.
        const std::size_t step = std::size_t(1) << (i - 6);
        for (std::size_t w = 0; w < words_; ++w) {
            if (w & step) continue;
            c0[w] = c0[w + step] = t[w];
            c1[w] = c1[w + step] = t[w + step];
        }
    }

    // Appends cubes to out whose union, returned in result, lies between lower and upper. It needs
    // lower to lie within upper and neither bound to read an input above var. On false, out may
    // hold a partial cover that must not be used.
    bool run(const Table &lower, const Table &upper, int var, std::vector<Cube> &out, Table &result)
    {
        if (zero(lower)) {
            result.assign(words_, 0);
            return true;
        }
        if (ones(upper)) {
            if (out.size() >= cube_limit_) return false;
            out.push_back({});
            result.assign(words_, ~std::uint64_t(0));
            return true;
        }
        Table l0, l1, u0, u1;
        // Finds the highest input that either bound reads; the break leaves its four cofactors in
        // place for the steps below.
        int i = var;
        for (; i >= 0; --i) {
            cofactors(lower, i, l0, l1);
            cofactors(upper, i, u0, u1);
            if (l0 != l1 || u0 != u1) break;
        }
        // a function between a non-zero lower and a non-one upper bound
        // reads an input
        if (i < 0) return false;
        // Points with input i at 0 that the other half forbids can only be covered by cubes
        // holding ¬xi. For x0 xor x1 split on x1 this yields x0 ∧ ¬x1, the mirrored step yields
        // ¬x0 ∧ x1, and nothing is left for the third call.
        Table a(words_), r0, r1, r2;
        for (std::size_t w = 0; w < words_; ++w) a[w] = l0[w] & ~u1[w];
        std::size_t first = out.size();
        if (!run(a, u0, i - 1, out, r0)) return false;
        // Only the cubes this call appended take the literal; those before first belong to other
        // branches.
        for (std::size_t c = first; c < out.size(); ++c) out[c].used |= 1u << i;
        for (std::size_t w = 0; w < words_; ++w) a[w] = l1[w] & ~u0[w];
        first = out.size();
        if (!run(a, u1, i - 1, out, r1)) return false;
        for (std::size_t c = first; c < out.size(); ++c) {
            out[c].used |= 1u << i;
            out[c].positive |= 1u << i;
        }
        // What both halves left uncovered goes to cubes without input i, which therefore must fit
        // under both upper cofactors.
        Table b(words_);
        for (std::size_t w = 0; w < words_; ++w) {
            a[w] = (l0[w] & ~r0[w]) | (l1[w] & ~r1[w]);
            b[w] = u0[w] & u1[w];
        }
        if (!run(a, b, i - 1, out, r2)) return false;
        const Table x = input(i);
        result.resize(words_);
        for (std::size_t w = 0; w < words_; ++w) result[w] = (r0[w] & ~x[w]) | (r1[w] & x[w]) | r2[w];
        return true;
    }

    std::size_t words_;
    std::size_t cube_limit_;
};

// Counts AND nodes as if none were shared: n - 1 for a cube of n literals, plus one per cube past
// the first. Three cubes of two literals cost 3 + 2 = 5.
std::uint64_t cover_cost(const std::vector<Cube> &cubes)
{
    std::uint64_t cost = cubes.empty() ? 0 : cubes.size() - 1;
    for (const Cube &c : cubes) {
        const int n = __builtin_popcount(c.used);
        if (n > 1) cost += std::uint64_t(n - 1);
    }
    return cost;
}

// An empty cover leaves none true and so returns false; a cube without literals turns none false
// and so returns true.
AigLiteral build_cover(AigManager &m, const std::vector<Cube> &cubes, const std::vector<AigLiteral> &inputs)
{
    AigLiteral none = m.true_literal(); // the conjunction of the cubes' complements
    for (const Cube &c : cubes) {
        AigLiteral cube = m.true_literal();
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            if (!((c.used >> i) & 1)) continue;
            cube = m.make_and(cube, ((c.positive >> i) & 1) ? inputs[i] : aig_not(inputs[i]));
        }
        none = m.make_and(none, aig_not(cube));
    }
    return aig_not(none);
}

} // namespace

AigLiteral aig_two_level_form(AigManager &m, AigLiteral root, int max_inputs, std::uint64_t max_nodes)
{
    max_inputs = std::min(max_inputs, 14);
    // the cone's AND nodes children first, and its inputs
    std::vector<const AigNode *> order, inputs_seen;
    // Maps an input to its place in inputs_seen and an expanded AND to its place in order, two
    // separate numberings told apart by the node's kind.
    std::unordered_map<const AigNode *, std::uint32_t> index;
    std::vector<std::pair<const AigNode *, bool>> stack{{aig_node(root), false}};
    while (!stack.empty()) {
        auto [n, expanded] = stack.back();
        stack.pop_back();
        if (n->is_constant() || (!expanded && index.count(n))) continue;
        if (n->is_input()) {
            index.emplace(n, std::uint32_t(inputs_seen.size()));
            inputs_seen.push_back(n);
            if (int(inputs_seen.size()) > max_inputs) return root;
            continue;
        }
        if (expanded) {
            index[n] = std::uint32_t(order.size());
            order.push_back(n);
            if (order.size() > max_nodes) return root;
            continue;
        }
        index.emplace(n, UINT32_MAX); // on the stack
        stack.push_back({n, true});
        for (AigLiteral c : {n->child0, n->child1})
            if (!index.count(aig_node(c))) stack.push_back({aig_node(c), false});
    }
    // A root that is a constant or a bare input has an empty order and also leaves here.
    if (order.size() < 3) return root;
    const int k = int(inputs_seen.size());
    // a cover costs at least one node per cube past the first: the cube
    // limit keeps the search from outgrowing the cone
    Isop isop(k, order.size() + 1);
    const std::size_t words = isop.words();
    std::vector<Table> inputs_tables;
    for (int i = 0; i < k; ++i) inputs_tables.push_back(isop.input(i));
    std::vector<Table> tables(order.size());
    // Reads word w of a literal's table. An AND child must already have its table, which the
    // children-first order guarantees.
    auto table_of = [&](AigLiteral l, std::size_t w) {
        const AigNode *n = aig_node(l);
        std::uint64_t v = n->is_constant() ? 0 : n->is_input() ? inputs_tables[index[n]][w] : tables[index[n]][w];
        return aig_is_negated(l) ? ~v : v;
    };
    for (std::size_t j = 0; j < order.size(); ++j) {
        tables[j].resize(words);
        for (std::size_t w = 0; w < words; ++w)
            tables[j][w] = table_of(order[j]->child0, w) & table_of(order[j]->child1, w);
    }
    Table f(words), nf(words);
    for (std::size_t w = 0; w < words; ++w) {
        f[w] = table_of(root, w);
        nf[w] = ~f[w];
    }
    std::vector<AigLiteral> input_literals;
    for (const AigNode *n : inputs_seen) input_literals.push_back(aig_literal(n));
    std::vector<Cube> sop, pos;
    // Equal bounds leave no freedom, so each cover is exact.
    const bool have_sop = isop.cover(f, f, k - 1, sop);
    const bool have_pos = isop.cover(nf, nf, k - 1, pos);
    const std::uint64_t sop_cost = have_sop ? cover_cost(sop) : UINT64_MAX;
    const std::uint64_t pos_cost = have_pos ? cover_cost(pos) : UINT64_MAX;
    const std::uint64_t best = std::min(sop_cost, pos_cost);
    // Only a strict gain is built. For (a ∨ b) ∧ (c ∨ d) the sum of products costs 7 and the
    // complement's cover ¬a¬b ∨ ¬c¬d costs 3, but the cone may already have 3 nodes and then
    // stays. A cover that hit the cube limit counts as UINT64_MAX and loses here too.
    if (best >= order.size()) return root;
    if (sop_cost <= pos_cost) return build_cover(m, sop, input_literals);
    return aig_not(build_cover(m, pos, input_literals));
}

} // namespace drev
