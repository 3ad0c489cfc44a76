// The AIG word clausifier. Circuits are judged exhaustively at widths 1-5
// against a 64-bit reference evaluator, as numerals (the graph must fold to
// the constant result) and as variables (the graph is simulated on every
// input pair). The clauses of both conversions are judged by unit
// propagation: with the inputs fixed, an exact encoding determines every
// variable, without conflict, to the simulated value.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <unistd.h>

#include "smt/bv/aig_word_clausifier.h"
#include "smt/bv/bv_test_util.h"
#include "smt/bv/direct_word_clausifier.h"

using namespace drev;
using namespace drev::bv;

namespace {

using namespace bv_test;

// Bit-parallel simulation: the value of every node of the graph under 64
// assignments at once; inputs take the words given by index.
struct Simulation {
    std::map<std::int32_t, std::uint64_t> inputs;
    std::map<const AigNode *, std::uint64_t> memo;
    std::uint64_t value(AigLiteral l)
    {
        std::vector<const AigNode *> stack{aig_node(l)};
        while (!stack.empty()) {
            const AigNode *n = stack.back();
            if (memo.count(n)) {
                stack.pop_back();
                continue;
            }
            if (n->is_constant()) {
                memo[n] = ~std::uint64_t(0);
            } else if (n->is_input()) {
                memo[n] = inputs.count(n->input_index()) ? inputs[n->input_index()] : 0;
            } else {
                const AigNode *a = aig_node(n->child0), *b = aig_node(n->child1);
                if (!memo.count(a) || !memo.count(b)) {
                    if (!memo.count(a)) stack.push_back(a);
                    if (!memo.count(b)) stack.push_back(b);
                    continue;
                }
                const std::uint64_t va = aig_is_negated(n->child0) ? ~memo[a] : memo[a];
                const std::uint64_t vb = aig_is_negated(n->child1) ? ~memo[b] : memo[b];
                memo[n] = va & vb;
            }
            stack.pop_back();
        }
        return aig_is_negated(l) ? ~memo[aig_node(l)] : memo[aig_node(l)];
    }
};

} // namespace

// Numerals: every operator folds to the constant the reference gives.
TEST(AigWordClausifier, OperatorTablesOnNumerals)
{
    for (unsigned w = 1; w <= 5; ++w) {
        Env env;
        AigWordClausifier c(env.tm, false);
        for (Op op : all_ops) {
            for (std::uint64_t a = 0; a < (1u << w); ++a) {
                for (std::uint64_t b = 0; b < (1u << w); ++b) {
                    const Term *t = build(env.tm, op, env.num(a, w), env.num(b, w));
                    RecordingSink sink;
                    c.bit_blast(t, sink);
                    const BitVector *bits = c.find_bits(t);
                    ASSERT_NE(bits, nullptr);
                    std::uint64_t got = 0;
                    for (std::size_t i = 0; i < bits->size(); ++i) {
                        const AigLiteral l = (*bits)[i];
                        ASSERT_TRUE(l == c.aig().true_literal() || l == c.aig().false_literal())
                            << name(op) << " w=" << w << " a=" << a << " b=" << b << " bit " << i;
                        if (l == c.aig().true_literal()) got |= std::uint64_t(1) << i;
                    }
                    ASSERT_EQ(got, reference(op, a, b, w)) << name(op) << " w=" << w << " a=" << a << " b=" << b;
                    EXPECT_TRUE(sink.clauses.empty());
                }
            }
        }
    }
}

// Variables: the circuit over fresh input bits, simulated on all pairs. A
// numeral first operand takes the multiplier's constant path.
TEST(AigWordClausifier, OperatorTablesOnVariables)
{
    for (unsigned w = 1; w <= 5; ++w) {
        Env env;
        AigWordClausifier c(env.tm, false);
        const Term *x = env.var("x", w), *y = env.var("y", w);
        for (Op op : all_ops) {
            const Term *t = build(env.tm, op, x, y);
            RecordingSink sink;
            c.bit_blast(t, sink);
            const BitVector &bx = *c.find_bits(x), &by = *c.find_bits(y), &bt = *c.find_bits(t);
            const unsigned pairs = 1u << (2 * w);
            for (unsigned base = 0; base < pairs; base += 64) {
                Simulation sim;
                for (unsigned k = 0; k < 64 && base + k < pairs; ++k) {
                    const unsigned a = (base + k) & ((1u << w) - 1), b = (base + k) >> w;
                    for (unsigned i = 0; i < w; ++i) {
                        if ((a >> i) & 1) sim.inputs[aig_node(bx[i])->input_index()] |= std::uint64_t(1) << k;
                        if ((b >> i) & 1) sim.inputs[aig_node(by[i])->input_index()] |= std::uint64_t(1) << k;
                    }
                }
                std::vector<std::uint64_t> words(bt.size());
                for (std::size_t i = 0; i < bt.size(); ++i) words[i] = sim.value(bt[i]);
                for (unsigned k = 0; k < 64 && base + k < pairs; ++k) {
                    const unsigned a = (base + k) & ((1u << w) - 1), b = (base + k) >> w;
                    std::uint64_t got = 0;
                    for (std::size_t i = 0; i < bt.size(); ++i) got |= ((words[i] >> k) & 1) << i;
                    ASSERT_EQ(got, reference(op, a, b, w)) << name(op) << " w=" << w << " a=" << a << " b=" << b;
                }
            }
        }
        // The multiplier by a numeral against the generic one, on every value.
        for (std::uint64_t k = 0; k < (1u << w); ++k) {
            const Term *t = env.tm.make_bv_mul(env.num(k, w), y);
            RecordingSink sink;
            c.bit_blast(t, sink);
            const BitVector &bt = *c.find_bits(t), &by = *c.find_bits(y);
            for (std::uint64_t b = 0; b < (1u << w); ++b) {
                Simulation sim;
                for (unsigned i = 0; i < w; ++i)
                    if ((b >> i) & 1) sim.inputs[aig_node(by[i])->input_index()] = ~std::uint64_t(0);
                std::uint64_t got = 0;
                for (std::size_t i = 0; i < bt.size(); ++i) got |= (sim.value(bt[i]) & 1) << i;
                ASSERT_EQ(got, reference(Op::mul_const, k, b, w)) << "k=" << k << " b=" << b;
            }
        }
    }
}

// Structural operators with their amounts carried by the symbol.
TEST(AigWordClausifier, StructuralOperators)
{
    Env env;
    AigWordClausifier c(env.tm, false);
    TermManager &tm = env.tm;
    RecordingSink sink;
    auto value = [&](const Term *t) {
        c.bit_blast(t, sink);
        const BitVector &b = *c.find_bits(t);
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < b.size(); ++i) {
            EXPECT_TRUE(b[i] == c.aig().true_literal() || b[i] == c.aig().false_literal());
            if (b[i] == c.aig().true_literal()) v |= std::uint64_t(1) << i;
        }
        return std::make_pair(v, b.size());
    };
    const Term *a8 = env.num(0xA5, 8), *b4 = env.num(0x3, 4), *n4 = env.num(0xB, 4);
    EXPECT_EQ(value(tm.make_bv_concat(a8, b4)), std::make_pair(std::uint64_t(0xA53), std::size_t(12)));
    EXPECT_EQ(value(tm.make_bv_extract(3, 3, n4)), std::make_pair(std::uint64_t(1), std::size_t(1)));
    EXPECT_EQ(value(tm.make_bv_extract(6, 2, a8)), std::make_pair(std::uint64_t(0x09), std::size_t(5)));
    EXPECT_EQ(value(tm.make_bv_sign_extend(2, n4)), std::make_pair(std::uint64_t(0x3B), std::size_t(6)));
    EXPECT_EQ(value(tm.make_bv_zero_extend(2, n4)), std::make_pair(std::uint64_t(0x0B), std::size_t(6)));
    for (std::uint64_t k = 0; k <= 19; ++k) {
        const std::uint64_t r = k % 8;
        const std::uint64_t rol = ((0xA5 << r) | (0xA5 >> ((8 - r) % 8))) & 0xFF;
        const std::uint64_t ror = ((0xA5 >> r) | (0xA5 << ((8 - r) % 8))) & 0xFF;
        EXPECT_EQ(value(tm.make_bv_rotate_left(k, a8)).first, r == 0 ? 0xA5 : rol) << k;
        EXPECT_EQ(value(tm.make_bv_rotate_right(k, a8)).first, r == 0 ? 0xA5 : ror) << k;
    }
    // Shifts by huge numerals saturate.
    const Term *big = tm.make_bv_number(Number::pow2(70), 80);
    const Term *neg80 = tm.make_bv_number(Number::pow2(79), 80);
    EXPECT_EQ(value(tm.make_bv_lshl(neg80, big)).first, 0u);
    c.bit_blast(tm.make_bv_ashr(neg80, big), sink);
    for (AigLiteral l : *c.find_bits(tm.make_bv_ashr(neg80, big))) EXPECT_EQ(l, c.aig().true_literal());
}

// Both conversions give exact encodings: unit propagation from the input
// values fixes every variable to the simulated value of its node.
TEST(AigWordClausifier, ConversionsAreExact)
{
    for (bool structural : {false, true}) {
        for (Op op : {Op::add, Op::mul, Op::udiv, Op::srem, Op::shl, Op::ashr, Op::slt, Op::eq}) {
            const unsigned w = 4;
            Env env;
            AigWordClausifier c(env.tm, structural);
            const Term *x = env.var("x", w), *y = env.var("y", w), *z = env.var("z", w);
            const Term *r = build(env.tm, op, x, y);
            const Term *atom = env.tm.get_bool_type() == r->get_symbol()->get_result_type() ? r : env.tm.make_equal(r, z);
            RecordingSink sink;
            const int lit = c.clausify_atom(atom, sink);
            ASSERT_NE(lit, 0);
            c.bit_blast(z, sink);
            const BitVector &bx = *c.find_bits(x), &by = *c.find_bits(y), &bz = *c.find_bits(z);
            const AigLiteral root = c.find_bits(atom)->at(0);
            for (unsigned v = 0; v < (1u << (3 * w)); v += 7) {
                std::map<int, int> value;
                Simulation sim;
                auto fix = [&](const BitVector &bits, unsigned word) {
                    for (unsigned i = 0; i < w; ++i) {
                        const bool on = (word >> i) & 1;
                        if (on) sim.inputs[aig_node(bits[i])->input_index()] = ~std::uint64_t(0);
                        auto it = c.literal_map().find(aig_node(bits[i]));
                        if (it != c.literal_map().end()) value[it->second] = on ? 1 : -1;
                    }
                };
                fix(bx, v & 15);
                fix(by, (v >> 4) & 15);
                fix(bz, (v >> 8) & 15);
                ASSERT_TRUE(propagate(sink.clauses, value)) << name(op) << " structural=" << structural;
                ASSERT_TRUE(all_assigned(sink.clauses, value)) << name(op) << " structural=" << structural;
                const int got = value[lit < 0 ? -lit : lit] * (lit < 0 ? -1 : 1);
                const bool expected = sim.value(root) & 1;
                ASSERT_EQ(got, expected ? 1 : -1) << name(op) << " structural=" << structural << " v=" << v;
                for (const auto &entry : c.literal_map()) {
                    // a node's literal may be a negated variable
                    const int l = entry.second;
                    const bool node_value = sim.value(aig_literal(entry.first)) & 1;
                    ASSERT_EQ(value[l < 0 ? -l : l] * (l < 0 ? -1 : 1), node_value ? 1 : -1);
                }
            }
        }
    }
}

TEST(AigWordClausifier, NamedBehaviour)
{
    Env env;
    TermManager &tm = env.tm;
    AigWordClausifier c(tm, false);
    RecordingSink sink;
    const Term *x = env.var("x", 4), *y = env.var("y", 4);

    // Constant atoms: no clause.
    EXPECT_EQ(c.clausify_atom(tm.make_bv_ule(env.num(1, 4), env.num(2, 4)), sink), 1);
    EXPECT_EQ(c.clausify_atom(tm.make_bv_ult(env.num(2, 4), env.num(2, 4)), sink), -1);
    EXPECT_TRUE(sink.clauses.empty());

    // Equality of a term with itself: the unit clause of the literal; of two
    // different constants: false, nothing emitted.
    EXPECT_TRUE(c.encode_equality(5, x, x, sink));
    ASSERT_EQ(sink.clauses.size(), 1u);
    EXPECT_EQ(sink.clauses[0], std::vector<int>{5});
    EXPECT_FALSE(c.encode_equality(6, env.num(1, 4), env.num(2, 4), sink));
    EXPECT_EQ(sink.clauses.size(), 1u);

    // Leaves get fresh bits; hooked terms do not report leaf literals.
    const Term *arr = tm.make_constant(tm.make_symbol("m", tm.make_array_type(tm.make_bv_type(4), tm.make_bv_type(4))));
    const Term *read = tm.make_array_read(arr, x);
    const Term *p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
    const Term *ite = tm.make_term_ite(p, x, y);
    for (const Term *leaf : {x, read, ite}) {
        EXPECT_TRUE(c.is_bit_blasting_leaf(leaf));
        c.bit_blast(leaf, sink);
        ASSERT_NE(c.find_bits(leaf), nullptr);
        for (AigLiteral l : *c.find_bits(leaf)) EXPECT_TRUE(aig_node(l)->is_input());
    }
    const Term *sum = tm.make_bv_add(x, y);
    EXPECT_FALSE(c.is_bit_blasting_leaf(sum));
    c.bit_blast(sum, sink);
    std::vector<int> lits;
    EXPECT_FALSE(c.get_bit_literals(sum, lits));
    EXPECT_TRUE(c.get_bit_literals(x, lits));
    EXPECT_EQ(lits.size(), 4u);

    // Bit-blasting again leaves the trail alone; retract(null) empties all.
    const std::size_t trail = c.trail_size();
    c.bit_blast(sum, sink);
    EXPECT_EQ(c.trail_size(), trail);
    c.retract(nullptr);
    EXPECT_EQ(c.trail_size(), 0u);
    EXPECT_FALSE(c.is_bit_blasted(x));
    EXPECT_FALSE(c.is_bit_blasted(sum));

    // A scope forgets the literals entered in it: the atom is encoded anew.
    const Term *atom = tm.make_bv_ult(x, y);
    c.push();
    const std::size_t before = sink.clauses.size();
    c.clausify_atom(atom, sink);
    const std::size_t first = sink.clauses.size() - before;
    EXPECT_GT(first, 0u);
    c.clausify_atom(atom, sink);
    EXPECT_EQ(sink.clauses.size() - before, first); // reused, nothing new
    c.pop();
    c.clausify_atom(atom, sink);
    EXPECT_EQ(sink.clauses.size() - before, 2 * first);
    EXPECT_THROW(c.pop(), AigWordClausifier::error);

    // A variable the sink already has for the atom becomes the atom's literal.
    AigWordClausifier c2(tm, true);
    RecordingSink named;
    named.named[atom] = 100;
    EXPECT_EQ(std::abs(c2.clausify_atom(atom, named)), 100);

    // Terms that cannot be bit-blasted are refused, not silently skipped.
    const Term *real = tm.make_constant(tm.make_symbol("r", tm.get_real_type()));
    EXPECT_THROW(c.clausify_atom(tm.make_equal(real, real), sink), AigWordClausifier::error);
}

// Tseitin merges single-use AND chains: AND(AND(a, b), c) is one 3-input gate.
TEST(AigWordClausifier, TseitinSuperGate)
{
    AigManager m;
    const AigLiteral a = m.make_input(2), b = m.make_input(3), c = m.make_input(4);
    const AigLiteral root = m.make_and(m.make_and(a, b), c);
    TermManager tm;
    RecordingSink sink;
    AigNodeLiteralMap map;
    CnfContext ctx{&tm, &sink, &map, nullptr};
    tseitin_cnf(m, root, ctx);
    EXPECT_EQ(sink.clauses.size(), 4u);
    EXPECT_EQ(sink.clauses.back().size(), 4u);
    EXPECT_EQ(ctx.output, map[aig_node(root)]);
    // Converting again emits nothing and returns the same literal; the
    // complement gives the negated literal.
    const std::size_t n = sink.clauses.size();
    CnfContext again{&tm, &sink, &map, nullptr};
    tseitin_cnf(m, aig_not(root), again);
    EXPECT_EQ(sink.clauses.size(), n);
    EXPECT_EQ(again.output, -ctx.output);
    // An input root with a preset literal takes it and emits nothing.
    std::vector<const AigNode *> scope;
    CnfContext preset{&tm, &sink, &map, &scope};
    const AigLiteral d = m.make_input(9);
    preset.preset_node = aig_node(d);
    preset.preset_literal = 77;
    tseitin_cnf(m, d, preset);
    EXPECT_EQ(preset.output, 77);
    EXPECT_EQ(scope, std::vector<const AigNode *>{aig_node(d)});
    EXPECT_EQ(sink.clauses.size(), n);
}

namespace {

// Runs picosat on the clauses with the unit (-atom) added: 20 for
// unsatisfiable (the atom is valid), 10 with the model for satisfiable.
int picosat(const std::vector<std::vector<int>> &clauses, int vars, std::map<int, bool> &model)
{
    char path[] = "/tmp/bv_cnf_XXXXXX";
    const int fd = mkstemp(path);
    // Constants are resolved as a sink does: a true literal drops the
    // clause, a false one drops itself.
    std::string body;
    std::size_t count = 0;
    for (const auto &c : clauses) {
        std::string line;
        bool satisfied = false;
        for (int l : c) {
            if (l == 1) satisfied = true;
            if (l == 1 || l == -1) continue;
            line += std::to_string(l < 0 ? -(-l - 1) : l - 1) + " "; // variables 2.. become 1..
        }
        if (satisfied) continue;
        body += line + "0\n";
        ++count;
    }
    const std::string text = "p cnf " + std::to_string(vars) + " " + std::to_string(count) + "\n" + body;
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return -1;
    close(fd);
    FILE *p = popen(("/usr/bin/picosat " + std::string(path)).c_str(), "r");
    int status = -1;
    char buf[4096];
    std::string out;
    while (fgets(buf, sizeof buf, p)) out += buf;
    const int rc = pclose(p);
    unlink(path);
    if (out.find("s UNSATISFIABLE") != std::string::npos) status = 20;
    if (out.find("s SATISFIABLE") != std::string::npos) {
        status = 10;
        std::istringstream in(out);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("v ", 0) != 0) continue;
            std::istringstream vs(line.substr(2));
            int l;
            while (vs >> l && l != 0) model[(l < 0 ? -l : l) + 1] = l > 0;
        }
    }
    (void)rc;
    return status;
}

} // namespace

// Identities are valid (picosat finds the negated atom unsatisfiable) and
// non-identities have counterexamples that the reference evaluator confirms,
// through the direct clausifier and both conversions of the graph-based one,
// at width 6.
TEST(BitBlasting, IdentitiesJudgedByPicosat)
{
    if (access("/usr/bin/picosat", X_OK) != 0) GTEST_SKIP() << "picosat not installed";
    const unsigned w = 6;
    for (int mode : {0, 1, 2}) {
        const bool structural = mode == 2;
        Env env;
        TermManager &tm = env.tm;
        const Term *x = env.var("x", w), *y = env.var("y", w);
        struct Case {
            const Term *atom;
            bool valid;
            // The atom's value on x = a, y = b (used on counterexamples).
            std::function<bool(std::uint64_t, std::uint64_t)> holds = nullptr;
        };
        std::vector<Case> cases = {
            {tm.make_equal(tm.make_bv_mul(x, y), tm.make_bv_mul(y, x)), true},
            {tm.make_equal(tm.make_bv_add(tm.make_bv_mul(tm.make_bv_udiv(x, y), y), tm.make_bv_urem(x, y)), x), true},
            {tm.make_equal(tm.make_bv_add(tm.make_bv_mul(tm.make_bv_sdiv(x, y), y), tm.make_bv_srem(x, y)), x), true},
            {tm.make_equal(tm.make_bv_sub(x, y), tm.make_bv_add(x, tm.make_bv_neg(y))), true},
            {tm.make_equal(tm.make_bv_lshl(x, env.num(1, w)), tm.make_bv_add(x, x)), true},
            {tm.make_iff(tm.make_bv_slt(x, y), tm.make_bv_ult(tm.make_bv_xor(x, env.num(32, w)),
                                                             tm.make_bv_xor(y, env.num(32, w)))), true},
            {tm.make_equal(tm.make_bv_mul(x, y), tm.make_bv_add(x, y)), false,
             [&](std::uint64_t a, std::uint64_t b) { return reference(Op::mul, a, b, w) == reference(Op::add, a, b, w); }},
            // x / 0 is all ones, above every other x.
            {tm.make_bv_ule(tm.make_bv_udiv(x, y), x), false,
             [&](std::uint64_t a, std::uint64_t b) { return reference(Op::udiv, a, b, w) <= a; }},
            {tm.make_bv_ule(tm.make_bv_urem(x, y), x), true},
            {tm.make_bv_sle(tm.make_bv_sdiv(x, y), x), false, [&](std::uint64_t a, std::uint64_t b) {
                 return as_signed(reference(Op::sdiv, a, b, w), w) <= as_signed(a, w);
             }},
        };
        for (const Case &k : cases) {
            std::unique_ptr<WordClausifierInterface> made;
            if (mode == 0) {
                made = std::make_unique<WordClausifier>(tm);
            } else {
                made = std::make_unique<AigWordClausifier>(tm, structural);
            }
            WordClausifierInterface &c = *made;
            RecordingSink sink;
            const int lit = c.clausify_atom(k.atom, sink);
            if (lit == 1 || lit == -1) {
                // Folded by the graph already (x − y and x + −y build the
                // same circuit, for instance).
                EXPECT_EQ(lit == 1, k.valid) << term_head_to_string(k.atom);
                continue;
            }
            auto clauses = sink.clauses;
            clauses.push_back({-lit});
            std::map<int, bool> model;
            const int status = picosat(clauses, sink.next - 2, model);
            ASSERT_EQ(status, k.valid ? 20 : 10) << term_head_to_string(k.atom) << " mode=" << mode;
            if (status != 10) continue;
            // Read x and y back from the model and confirm the atom is false.
            auto word = [&](const Term *t) {
                std::vector<int> bits;
                EXPECT_TRUE(c.get_bit_literals(t, bits));
                std::uint64_t v = 0;
                for (std::size_t i = 0; i < bits.size(); ++i) {
                    const int b = bits[i];
                    const bool on = b == 1 || (b > 1 && model[b]) || (b < -1 && !model[-b]);
                    if (on) v |= std::uint64_t(1) << i;
                }
                return v;
            };
            const std::uint64_t a = word(x), b = word(y);
            EXPECT_FALSE(k.holds(a, b)) << term_head_to_string(k.atom) << " x=" << a << " y=" << b;
        }
    }
}

// A clausifier converts one root per asserted atom and keeps the generators'
// per-call tables between conversions. Converting a sequence of overlapping
// roots through those reused tables must emit exactly the clauses and output
// literals of conversions with fresh tables, also after a cone large enough
// that the tables are replaced rather than emptied.
TEST(AigCnf, ReusedTablesGiveTheClausesOfFreshOnes)
{
    AigManager m;
    std::vector<AigLiteral> nodes;
    for (int i = 0; i < 24; ++i) {
        nodes.push_back(m.make_input(2 + i));
    }
    std::mt19937 rng(7);
    auto pick = [&](std::size_t from) {
        const AigLiteral l = nodes[from + rng() % (nodes.size() - from)];
        return rng() % 2 ? aig_not(l) : l;
    };
    for (int i = 0; i < 400; ++i) {
        const AigLiteral a = pick(0), b = pick(0);
        const AigLiteral n = m.make_and(a, b);
        if (!aig_node(n)->is_leaf()) {
            nodes.push_back(n);
        }
    }
    std::vector<AigLiteral> roots;
    for (int i = 0; i < 30; ++i) {
        roots.push_back(pick(24));
    }
    // a long chain over the inputs: its cone fills the tables past the size
    // at which they are replaced
    AigLiteral chain = nodes[0];
    for (int i = 0; i < 60000; ++i) {
        chain = m.make_and(aig_not(chain), aig_iff(m, nodes[i % 24], nodes[(i * 7 + 3) % 24]));
    }
    ASSERT_GT(m.node_count(), 60000u);
    roots.push_back(chain);
    for (int i = 0; i < 30; ++i) {
        roots.push_back(pick(24));
    }
    TermManager tm;
    for (auto convert : {&tseitin_cnf, &cut_cnf}) {
        RecordingSink fresh_sink, reused_sink;
        AigNodeLiteralMap fresh_map, reused_map;
        CnfScratch scratch;
        for (std::size_t i = 0; i < roots.size(); ++i) {
            CnfContext fresh{&tm, &fresh_sink, &fresh_map, nullptr};
            CnfContext reused{&tm, &reused_sink, &reused_map, nullptr};
            reused.scratch = &scratch;
            convert(m, roots[i], fresh);
            convert(m, roots[i], reused);
            ASSERT_EQ(reused.output, fresh.output) << "root " << i;
            ASSERT_EQ(reused_sink.clauses, fresh_sink.clauses) << "root " << i;
        }
        EXPECT_EQ(reused_map.size(), fresh_map.size());
    }
}

namespace {

// A bit-vector term over x and y with its value as a function of theirs.
struct Word {
    const Term *term;
    std::function<std::uint64_t(std::uint64_t, std::uint64_t)> value;
};

// Random words of width w over x and y. Words of leaves (x, y, numerals and
// their bits shuffled: rotated, one bit repeated, halves of x and y joined)
// share bits, repeat them, hold constants and complements; circuits
// (bitwise and arithmetic operators over words) have bits that are not
// leaves.
Word random_word(Env &env, std::mt19937 &rng, unsigned w, const Term *x, const Term *y, int depth)
{
    TermManager &tm = env.tm;
    const std::uint64_t mask = (std::uint64_t(1) << w) - 1;
    const unsigned pick = depth == 0 ? rng() % 3 : rng() % 10;
    if (pick == 0) return {x, [](std::uint64_t a, std::uint64_t) { return a; }};
    if (pick == 1) return {y, [](std::uint64_t, std::uint64_t b) { return b; }};
    if (pick == 2) {
        const std::uint64_t k = rng() & mask;
        return {env.num(k, w), [k](std::uint64_t, std::uint64_t) { return k; }};
    }
    const Word a = random_word(env, rng, w, x, y, depth - 1), b = random_word(env, rng, w, x, y, depth - 1);
    if (pick <= 4 && w > 1) {
        // rotate right by one: bit 0 moves to the top
        const Term *t = tm.make_bv_concat(tm.make_bv_extract(0, 0, a.term), tm.make_bv_extract(w - 1, 1, a.term));
        return {t, [a, w](std::uint64_t u, std::uint64_t v) {
                    const std::uint64_t r = a.value(u, v);
                    return (r >> 1) | ((r & 1) << (w - 1));
                }};
    }
    if (pick == 5 && w > 1) {
        // bit 0 of a, repeated over the word
        const Term *bit = tm.make_bv_extract(0, 0, a.term);
        const Term *t = bit;
        for (unsigned i = 1; i < w; ++i) t = tm.make_bv_concat(bit, t);
        return {t, [a, mask](std::uint64_t u, std::uint64_t v) { return (a.value(u, v) & 1) ? mask : 0; }};
    }
    if (pick == 6 && w > 1) {
        // the high bits of a over the low bits of b
        const unsigned h = w / 2;
        const Term *t = tm.make_bv_concat(tm.make_bv_extract(w - 1, h, a.term), tm.make_bv_extract(h - 1, 0, b.term));
        const std::uint64_t low = (std::uint64_t(1) << h) - 1;
        return {t, [a, b, low](std::uint64_t u, std::uint64_t v) {
                    return (a.value(u, v) & ~low) | (b.value(u, v) & low);
                }};
    }
    static const Op ops[] = {Op::and_, Op::or_, Op::xor_, Op::not_, Op::add, Op::neg, Op::sub};
    const Op op = ops[rng() % 7];
    return {build(tm, op, a.term, b.term),
            [op, a, b, w](std::uint64_t u, std::uint64_t v) { return reference(op, a.value(u, v), b.value(u, v), w); }};
}

} // namespace

// Word equalities, through encode_equality (the literal preset on the
// equality's root) and through clausify_atom (an equality atom), in both
// conversions of the graph, fresh, with the bits of one side converted
// before, and after a scope that was popped; words of leaves and circuits. The clauses are judged by picosat: with
// x and y fixed, they hold with the literal true exactly when the two words
// are equal and with it false exactly when they differ, and every node that
// received a literal takes in picosat's model the value the graph gives it.
TEST(AigWordClausifier, WordEqualitiesJudgedByPicosat)
{
    if (access("/usr/bin/picosat", X_OK) != 0) GTEST_SKIP() << "picosat not installed";
    std::mt19937 rng(2026);
    for (int k = 0; k < 16; ++k) {
        const unsigned w = 1 + k % 4;
        const bool structural = k % 4 != 3;
        const bool through_atom = k % 2 == 1;
        const int setting = k % 3; // 0 fresh, 1 partly mapped, 2 after a popped scope
        Env env;
        TermManager &tm = env.tm;
        const Term *x = env.var("x", w), *y = env.var("y", w);
        const Word a = random_word(env, rng, w, x, y, 1 + k % 2), b = random_word(env, rng, w, x, y, 1);
        const std::uint64_t mask = (std::uint64_t(1) << w) - 1;
        std::string label = term_head_to_string(a.term) + " = " + term_head_to_string(b.term) +
                            " mode=" + (structural ? "2" : "1") + " atom=" + std::to_string(through_atom) +
                            " setting=" + std::to_string(setting);
        auto equal_on = [&](std::uint64_t u, std::uint64_t v) { return a.value(u, v) == b.value(u, v); };
        const Term *atom = tm.make_equal(a.term, b.term);
        if (through_atom && (atom == tm.get_true_term() || atom == tm.get_false_term())) {
            // settled by the term manager: it must agree on every input
            for (std::uint64_t u = 0; u <= mask; ++u)
                for (std::uint64_t v = 0; v <= mask; ++v)
                    ASSERT_EQ(equal_on(u, v), atom == tm.get_true_term()) << label;
            continue;
        }
        AigWordClausifier c(tm, structural);
        RecordingSink sink;
        c.bit_blast(x, sink); // bits for x and y even when a side lacks one
        c.bit_blast(y, sink);
        if (setting == 1) {
            // each bit of a as an atom of its own converts it
            for (unsigned i = 0; i < w; ++i) {
                const Term *bit = tm.make_equal(tm.make_bv_extract(i, i, a.term), env.num(1, 1));
                if (bit != tm.get_true_term() && bit != tm.get_false_term()) c.clausify_atom(bit, sink);
            }
            c.clausify_atom(tm.make_bv_ult(b.term, y), sink);
        }
        int lit = 0;
        bool encoded = true;
        auto encode = [&] {
            if (through_atom) {
                lit = c.clausify_atom(atom, sink);
            } else {
                lit = sink.new_variable();
                encoded = c.encode_equality(lit, a.term, b.term, sink);
            }
        };
        if (setting == 2) {
            const std::size_t mapped = c.literal_map().size();
            c.push();
            encode();
            c.pop();
            ASSERT_EQ(c.literal_map().size(), mapped) << label;
        }
        encode();
        ASSERT_NE(lit, 0) << label;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> inputs;
        for (std::uint64_t u = 0; u <= mask; ++u)
            for (std::uint64_t v = 0; v <= mask; ++v) inputs.emplace_back(u, v);
        std::shuffle(inputs.begin(), inputs.end(), rng);
        if (inputs.size() > 4) inputs.resize(4);
        if (!encoded || lit == 1 || lit == -1) {
            // settled by the graph: false from encode_equality means the words
            // differ on every input
            const bool holds = encoded && lit == 1;
            for (std::uint64_t u = 0; u <= mask; ++u)
                for (std::uint64_t v = 0; v <= mask; ++v) ASSERT_EQ(equal_on(u, v), holds) << label;
            continue;
        }
        std::vector<int> xl, yl;
        ASSERT_TRUE(c.get_bit_literals(x, xl));
        ASSERT_TRUE(c.get_bit_literals(y, yl));
        const BitVector &xb = *c.find_bits(x), &yb = *c.find_bits(y);
        for (const auto &[u, v] : inputs) {
            Simulation sim;
            auto clauses = sink.clauses;
            auto fix = [&](const std::vector<int> &lits, const BitVector &bits, std::uint64_t word) {
                for (unsigned i = 0; i < w; ++i) {
                    const bool on = (word >> i) & 1;
                    if (on) sim.inputs[aig_node(bits[i])->input_index()] = ~std::uint64_t(0);
                    if (lits[i] != 0) clauses.push_back({on ? lits[i] : -lits[i]});
                }
            };
            fix(xl, xb, u);
            fix(yl, yb, v);
            for (bool value : {false, true}) {
                auto fixed = clauses;
                fixed.push_back({value ? lit : -lit});
                std::map<int, bool> model;
                const int status = picosat(fixed, sink.next - 2, model);
                ASSERT_EQ(status, value == equal_on(u, v) ? 10 : 20)
                    << label << " x=" << u << " y=" << v << " literal " << value;
                if (status != 10) continue;
                for (const auto &[node, l] : c.literal_map()) {
                    if (l == 1 || l == -1) continue;
                    const bool node_value = sim.value(aig_literal(node)) & 1;
                    ASSERT_EQ(l > 0 ? model[l] : !model[-l], node_value) << label << " node " << node->get_id();
                }
            }
        }
    }
}
