// The AIG manager: construction rules checked by name and by simulation,
// printing, and the AIGER writer read back by berkeley-abc.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

#include "aiger/aiger.h"
#include "smt/aig/aig_manager.h"

using namespace drev;

namespace {

// 64 random input patterns per simulation word; values of the cone of a
// literal under them.
struct Simulator {
    std::vector<std::uint64_t> inputs; // by input index
    std::uint64_t value(AigLiteral l)
    {
        const AigNode *n = aig_node(l);
        std::uint64_t v;
        if (n->is_constant()) {
            v = ~std::uint64_t(0);
        } else if (n->is_input()) {
            v = inputs.at(static_cast<std::size_t>(n->input_index()));
        } else {
            v = value(n->child0) & value(n->child1);
        }
        return aig_is_negated(l) ? ~v : v;
    }
};

} // namespace

TEST(AigManager, NamedRules)
{
    AigManager m;
    EXPECT_EQ(m.node_count(), 1u);
    const AigLiteral T = m.true_literal(), F = m.false_literal();
    const AigLiteral x = m.make_input(1), y = m.make_input(2), z = m.make_input(3);
    EXPECT_EQ(aig_node(x)->id, 2u);
    EXPECT_EQ(m.make_input(1), x);
    EXPECT_EQ(m.make_input(0), T);

    EXPECT_EQ(m.make_and(x, x), x);
    EXPECT_EQ(m.make_and(x, T), x);
    EXPECT_EQ(m.make_and(T, x), x);
    EXPECT_EQ(m.make_and(x, F), F);
    EXPECT_EQ(m.make_and(T, F), F);
    EXPECT_EQ(m.make_and(x, aig_not(x)), F);

    const AigLiteral xy = m.make_and(x, y);
    EXPECT_EQ(m.make_and(y, x), xy);
    EXPECT_EQ(aig_node(xy)->child0, x); // the older operand first
    EXPECT_EQ(m.make_and(xy, aig_not(xy)), F);
    EXPECT_EQ(m.make_and(xy, x), xy);
    EXPECT_EQ(m.make_and(aig_not(xy), x), m.make_and(aig_not(y), x));
    EXPECT_EQ(m.make_and(aig_not(xy), aig_not(m.make_and(x, aig_not(y)))), aig_not(x));
    const AigLiteral yz = m.make_and(y, z);
    EXPECT_EQ(m.make_and(xy, aig_not(yz)), m.make_and(xy, aig_not(z)));
    EXPECT_EQ(m.make_and(xy, m.make_and(aig_not(x), z)), F);
    EXPECT_EQ(m.make_and(aig_not(m.make_and(aig_not(x), y)), x), x);
}

// Every literal make_and returns denotes the AND of its operands, on random
// graphs over a few inputs (where the rules fire often), and the graph keeps
// its invariants: older child first, no constant child, no node twice.
TEST(AigManager, RandomConstructionIsSound)
{
    std::mt19937_64 rng(7);
    for (int round = 0; round < 40; ++round) {
        AigManager m;
        Simulator sim;
        const int n_inputs = 2 + round % 4;
        sim.inputs.assign(static_cast<std::size_t>(n_inputs) + 1, 0);
        std::vector<AigLiteral> pool{m.true_literal()};
        for (int i = 1; i <= n_inputs; ++i) {
            sim.inputs[static_cast<std::size_t>(i)] = rng();
            pool.push_back(m.make_input(i));
        }
        for (int step = 0; step < 300; ++step) {
            AigLiteral a = pool[rng() % pool.size()], b = pool[rng() % pool.size()];
            if (rng() & 1) a = aig_not(a);
            if (rng() & 1) b = aig_not(b);
            const AigLiteral r = m.make_and(a, b);
            ASSERT_EQ(sim.value(r), sim.value(a) & sim.value(b)) << m.to_string(a) << " & " << m.to_string(b);
            const AigNode *n = aig_node(r);
            if (!n->is_leaf()) {
                EXPECT_LT(aig_node(n->child0)->id, aig_node(n->child1)->id);
                EXPECT_LT(aig_node(n->child1)->id, n->id);
                EXPECT_FALSE(aig_node(n->child0)->is_constant());
            }
            pool.push_back(r);
        }
    }
}

TEST(AigManager, Texts)
{
    AigManager m;
    const AigLiteral p = m.make_input(3), q = m.make_input(4);
    EXPECT_EQ(m.to_string(p), "v3");
    EXPECT_EQ(m.to_string(aig_not(m.make_and(p, q))), "(not (and v3 v4))");
    EXPECT_EQ(m.to_string(m.false_literal()), "(not v0)");

    // A shared node is written once and referred to afterwards, so a chain of
    // n doubly-used nodes prints in linear size.
    AigLiteral x = m.make_and(p, q);
    for (int i = 0; i < 60; ++i) {
        const AigLiteral r = m.make_input(10 + i);
        x = m.make_and(aig_not(m.make_and(x, r)), aig_not(m.make_and(aig_not(x), aig_not(r))));
    }
    const std::string s = m.to_string(x);
    EXPECT_LT(s.size(), 20000u);
    const std::uint64_t id = aig_node(m.make_and(p, q))->id;
    EXPECT_NE(s.find("#" + std::to_string(id) + "=(and v3 v4)"), std::string::npos);
    EXPECT_NE(s.find("#" + std::to_string(id) + "#"), std::string::npos);
}

TEST(AigManager, WriteAag)
{
    AigManager m;
    const AigLiteral p = m.make_input(1), q = m.make_input(2);
    std::ostringstream a, b, t, f;
    m.write_aag(m.make_and(p, q), a);
    EXPECT_EQ(a.str(), "aag 3 2 0 1 1\n2\n4\n6\n6 4 2\n");
    m.write_aag(aig_not(m.make_and(p, q)), b);
    EXPECT_EQ(b.str(), "aag 3 2 0 1 1\n2\n4\n7\n6 4 2\n");
    m.write_aag(m.true_literal(), t);
    EXPECT_EQ(t.str(), "aag 0 0 0 1 0\n1\n");
    m.write_aag(m.false_literal(), f);
    EXPECT_EQ(f.str(), "aag 0 0 0 1 0\n0\n");
}

namespace {

std::string temp_base()
{
    char path[] = "/tmp/aig_test_XXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0) close(fd);
    unlink(path);
    return path;
}

// Writes the cone of root with write_aag, turns it into the binary form that
// berkeley-abc takes (through our AIGER library) and runs the abc commands on
// it ("%s" stands for the file); returns abc's output and the aag header.
std::string abc_on(const AigManager &m, AigLiteral root, const std::string &commands, std::string &header)
{
    const std::string base = temp_base(), aag = base + ".aag", aig = base + ".aig";
    {
        std::ofstream out(aag);
        m.write_aag(root, out);
    }
    {
        std::ifstream in(aag);
        std::getline(in, header);
    }
    aiger_record *r = aiger_record_create();
    const char *error = aiger_record_open_and_read(r, aag.c_str());
    EXPECT_EQ(error, nullptr) << error;
    FILE *out = fopen(aig.c_str(), "wb");
    EXPECT_NE(out, nullptr);
    if (out) {
        EXPECT_NE(aiger_record_write_to_file(r, aiger_binary_mode, out), 0);
        fclose(out);
    }
    aiger_record_destroy(r);
    std::string script = commands;
    for (std::size_t at; (at = script.find("%s")) != std::string::npos;) script.replace(at, 2, aig);
    const std::string cmd = "cd /tmp && /usr/bin/berkeley-abc -c \"" + script + "\" 2>&1";
    std::string output;
    if (FILE *pipe = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, pipe)) output += buf;
        pclose(pipe);
    }
    unlink(aag.c_str());
    unlink(aig.c_str());
    return output;
}

} // namespace

// berkeley-abc reads what write_aag writes and counts the same inputs and
// AND nodes.
TEST(AigManager, WriteAagReadByAbc)
{
    if (access("/usr/bin/berkeley-abc", X_OK) != 0) {
        GTEST_SKIP() << "berkeley-abc not installed";
    }
    std::mt19937_64 rng(3);
    AigManager m;
    std::vector<AigLiteral> pool;
    for (int i = 1; i <= 12; ++i) pool.push_back(m.make_input(i));
    for (int i = 0; i < 200; ++i) {
        AigLiteral a = pool[rng() % pool.size()], b = pool[rng() % pool.size()];
        pool.push_back(m.make_and((rng() & 1) ? aig_not(a) : a, (rng() & 1) ? aig_not(b) : b));
    }
    AigLiteral root = m.true_literal();
    for (std::size_t i = pool.size() - 40; i < pool.size(); ++i) root = aig_not(m.make_and(root, aig_not(pool[i])));
    std::string head;
    const std::string output = abc_on(m, root, "read_aiger %s; print_stats", head);
    std::istringstream header(head);
    std::string tag;
    unsigned M, I, L, O, A;
    header >> tag >> M >> I >> L >> O >> A;
    unsigned abc_inputs = 0, abc_outputs = 0, abc_latches = 0, abc_ands = 0;
    const std::size_t at = output.find("i/o =");
    ASSERT_NE(at, std::string::npos) << output;
    ASSERT_EQ(std::sscanf(output.c_str() + at, "i/o = %u/ %u lat = %u and = %u", &abc_inputs, &abc_outputs,
                          &abc_latches, &abc_ands),
              4)
        << output;
    EXPECT_GT(A, 50u);
    EXPECT_EQ(abc_inputs, I);
    EXPECT_EQ(abc_outputs, 1u);
    EXPECT_EQ(abc_ands, A);
}

// The function abc reads from write_aag's output is the graph's own: random
// graphs over six inputs are compared with a copy in which one AND takes one
// operand complemented; abc finds the written miter of the two satisfiable
// exactly when our simulation over all 64 assignments tells them apart.
TEST(AigManager, WriteAagFunctionCheckedByAbc)
{
    if (access("/usr/bin/berkeley-abc", X_OK) != 0) {
        GTEST_SKIP() << "berkeley-abc not installed";
    }
    std::mt19937_64 rng(11);
    int equivalent = 0, different = 0;
    for (int round = 0; round < 24; ++round) {
        AigManager m;
        Simulator sim;
        sim.inputs.assign(7, 0);
        std::vector<AigLiteral> inputs;
        for (int i = 1; i <= 6; ++i) {
            for (unsigned a = 0; a < 64; ++a)
                if ((a >> (i - 1)) & 1) sim.inputs[static_cast<std::size_t>(i)] |= std::uint64_t(1) << a;
            inputs.push_back(m.make_input(i));
        }
        struct Step {
            std::size_t a, b;
            bool na, nb;
        };
        std::vector<Step> steps;
        for (std::size_t i = 0; i < 40; ++i) {
            steps.push_back({rng() % (6 + i), rng() % (6 + i), (rng() & 1) != 0, (rng() & 1) != 0});
        }
        const std::size_t mutated = 20 + rng() % 20;
        auto build = [&](bool mutate) {
            std::vector<AigLiteral> pool = inputs;
            for (std::size_t i = 0; i < steps.size(); ++i) {
                const Step &s = steps[i];
                const bool na = s.na != (mutate && i == mutated);
                pool.push_back(m.make_and(na ? aig_not(pool[s.a]) : pool[s.a], s.nb ? aig_not(pool[s.b]) : pool[s.b]));
            }
            AigLiteral root = m.false_literal();
            for (std::size_t i = pool.size() - 6; i < pool.size(); ++i) {
                root = aig_not(m.make_and(aig_not(root), aig_not(pool[i])));
            }
            return root;
        };
        const AigLiteral f = build(false), g = build(true);
        const AigLiteral miter = aig_not(m.make_and(aig_not(m.make_and(f, aig_not(g))), aig_not(m.make_and(aig_not(f), g))));
        if (aig_node(miter)->is_constant()) continue;
        const bool differ = sim.value(miter) != 0;
        ASSERT_EQ(differ, sim.value(f) != sim.value(g));
        std::string head;
        const std::string output = abc_on(m, miter, "read_aiger %s; sat", head);
        const bool unsat = output.find("UNSATISFIABLE") != std::string::npos;
        const bool sat = !unsat && output.find("SATISFIABLE") != std::string::npos;
        ASSERT_TRUE(sat || unsat) << output;
        EXPECT_EQ(sat, differ) << "round " << round << "\n" << output;
        (differ ? different : equivalent)++;
    }
    // Both outcomes occur, so abc's answer is really compared.
    EXPECT_GE(equivalent, 2);
    EXPECT_GE(different, 2);
}
