// The term-AIG converter: named cases, and random formulas whose AIG form and
// simplified term agree with the original under every assignment.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "smt/aig/term_aig_converter.h"

using namespace drev;

namespace {

// Each test makes its own term manager. Two converters may share it, so atoms from either can be
// compared with the same term pointers.
struct Fixture {
    TermManager tm;
    const Term *var(const std::string &name) { return tm.make_constant(tm.make_symbol(name, tm.get_bool_type())); }
};

// Computes the meaning directly on the term, without the converter, so it can serve as the
// reference. The two constants are compared by pointer first because env holds no entry for them.
// AND and OR read exactly two arguments, so formulas passed in must use binary connectives.
bool eval_term(TermManager &tm, const Term *t, const std::map<const Term *, bool> &env)
{
    if (t == tm.get_true_term()) return true;
    if (t == tm.get_false_term()) return false;
    switch (tm.symbol_tag(t->get_symbol())) {
    case SymbolTag::AND: return eval_term(tm, t->get_arg(0), env) && eval_term(tm, t->get_arg(1), env);
    case SymbolTag::OR: return eval_term(tm, t->get_arg(0), env) || eval_term(tm, t->get_arg(1), env);
    case SymbolTag::NOT: return !eval_term(tm, t->get_arg(0), env);
    case SymbolTag::IFF: return eval_term(tm, t->get_arg(0), env) == eval_term(tm, t->get_arg(1), env);
    // Whatever is not a connective counts as an atom. A term missing from env makes at() throw, so
    // a foreign atom in a converted term fails the test instead of being read as false.
    default: return env.at(t);
    }
}

// The sign sits on the literal, not on the node, so the node's value is computed first and flipped
// at the end. The constant node is true, and false is its negated literal.
bool eval_aig(AigLiteral l, const std::map<std::int32_t, bool> &inputs)
{
    const AigNode *n = aig_node(l);
    bool v = n->is_constant() ? true
             : n->is_input()  ? inputs.at(n->input_index())
                              : eval_aig(n->child0, inputs) && eval_aig(n->child1, inputs);
    return aig_is_negated(l) ? !v : v;
}

} // namespace

TEST(TermAigConverter, NamedCases)
{
    Fixture f;
    TermManager &tm = f.tm;
    TermAigConverter conv(tm);
    AigManager &m = conv.aig();
    const Term *p = f.var("p"), *q = f.var("q");
    EXPECT_EQ(conv.to_aig(tm.get_true_term()), m.true_literal());
    EXPECT_EQ(conv.to_aig(tm.get_false_term()), m.false_literal());
    EXPECT_EQ(conv.to_term(m.true_literal()), tm.get_true_term());
    EXPECT_EQ(conv.to_term(m.false_literal()), tm.get_false_term());

    // A converter that has seen no atoms yet makes the numbering below predictable, starting at 1.
    TermAigConverter fresh(tm);
    const AigLiteral pq = fresh.to_aig(tm.make_and(p, q));
    EXPECT_EQ(fresh.atom_of_index(1), q); // the last argument is converted first
    EXPECT_EQ(fresh.atom_of_index(2), p);
    // The null after the last atom is what ends the index loop in the random test.
    EXPECT_EQ(fresh.atom_of_index(3), nullptr);
    EXPECT_FALSE(aig_is_negated(pq));
    const std::string text = fresh.to_string(pq);
    EXPECT_NE(text.find("1 --> q\n"), std::string::npos) << text;
    EXPECT_NE(text.find("2 --> p\n"), std::string::npos) << text;

    const AigLiteral lp = conv.to_aig(p);
    EXPECT_EQ(conv.to_aig(tm.make_not(p)), aig_not(lp));
    EXPECT_EQ(conv.to_aig(p), lp); // same atom in a later call, same input
    // p or q is held as not (not p and not q), so the literal at the top is negated.
    const AigLiteral lor = conv.to_aig(tm.make_or(p, q));
    EXPECT_TRUE(aig_is_negated(lor));
    // Converting back must recover the OR from that negated AND, not return a NOT around an AND.
    const Term *back = conv.to_term(lor);
    EXPECT_EQ(tm.symbol_tag(back->get_symbol()), SymbolTag::OR);

    // An equality between Boolean terms is one atom.
    const Term *eq = tm.make_equal(tm.make_constant(tm.make_symbol("i", tm.get_int_type())),
                                   tm.make_constant(tm.make_symbol("j", tm.get_int_type())));
    // The converter does not descend into the equality: the whole term becomes one input, and its
    // index leads back to the same term pointer.
    const AigLiteral leq = conv.to_aig(eq);
    EXPECT_TRUE(aig_node(leq)->is_input());
    EXPECT_EQ(conv.atom_of_index(aig_node(leq)->input_index()), eq);

    // An input this converter did not make has no term.
    EXPECT_THROW(conv.to_term(m.make_input(999)), Exception);
}

TEST(TermAigConverter, RandomFormulasKeepTheirMeaning)
{
    Fixture f;
    TermManager &tm = f.tm;
    std::vector<const Term *> atoms;
    for (int i = 0; i < 4; ++i) atoms.push_back(f.var("a" + std::to_string(i)));
    std::mt19937 rng(5);
    for (int round = 0; round < 200; ++round) {
        // A std::function lets the lambda call itself. Depth 0 forces an atom, which bounds the
        // recursion, and otherwise one draw in four stops early.
        std::function<const Term *(int)> gen = [&](int depth) -> const Term * {
            if (depth == 0 || rng() % 4 == 0) return atoms[rng() % atoms.size()];
            switch (rng() % 4) {
            case 0: return tm.make_and(gen(depth - 1), gen(depth - 1));
            case 1: return tm.make_or(gen(depth - 1), gen(depth - 1));
            case 2: return tm.make_not(gen(depth - 1));
            default: return tm.make_iff(gen(depth - 1), gen(depth - 1));
            }
        };
        const Term *t = gen(5);
        TermAigConverter conv(tm);
        const AigLiteral l = conv.to_aig(t);
        const Term *s = conv.to_term(l);
        for (unsigned bits = 0; bits < 16; ++bits) {
            std::map<const Term *, bool> env;
            std::map<std::int32_t, bool> inputs;
            // Bit i gives the value of atom i: bits = 5 makes a0 and a2 true, a1 and a3 false.
            // With four atoms, 16 rounds cover each assignment.
            for (std::size_t i = 0; i < atoms.size(); ++i) env[atoms[i]] = (bits >> i) & 1;
            // Inputs are numbered in the order the converter met the atoms, not in the order of
            // the atoms vector, so values are carried over through the term.
            for (std::int32_t idx = 1; conv.atom_of_index(idx); ++idx) inputs[idx] = env.at(conv.atom_of_index(idx));
            const bool expected = eval_term(tm, t, env);
            ASSERT_EQ(eval_aig(l, inputs), expected);
            ASSERT_EQ(eval_term(tm, s, env), expected);
        }
    }
    // p ∧ ¬p collapses to false.
    TermAigConverter conv(tm);
    EXPECT_EQ(conv.to_aig(tm.make_and(atoms[0], tm.make_not(atoms[0]))), conv.aig().false_literal());
}
