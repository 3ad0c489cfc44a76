// The clauses of the Tseitin conversion in the order it writes them, for
// the shapes whose order is fixed (the interpolation's atom classification
// and the proofs' clause numbers depend on it): a recording sink names
// each literal by its atom, or by the order in which the definitions were
// introduced (x, y, ...).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "smt/dpll/cnf_generator_impl.h"
#include "smt/terms/term_manager.h"

namespace {

using drev::Term;
using drev::TermManager;

/* Hands every clause on and records it as text first. */
class RecordingSink : public drev::DpllClauseSink {
public:
    using DpllClauseSink::DpllClauseSink;
    // The generator is instantiated with this class, so its clauses pass through here. The text
    // must be taken before the clause is handed on, because the engine may sort the literals where
    // they stand and the written order would be lost.
    drev::Clause *add_clause()
    {
        written.push_back(text(clause()));
        return DpllClauseSink::add_clause();
    }
    std::string text(const std::vector<drev::dpll::Lit> &c)
    {
        std::string s;
        for (drev::dpll::Lit l : c) {
            if (!s.empty()) s += " | ";
            if (drev::dpll::sign(l)) s += "!";
            s += name(drev::dpll::var(l));
        }
        return s;
    }
    // A variable whose term has no entry in atom_names counts as a definition and gets the next
    // letter when first printed: x, y, z for the first three. A fourth would get the character
    // after z, so cases should stay within three.
    std::string name(int v)
    {
        const Term *t = solver().term_of_var(v);
        if (t != nullptr && atom_names.count(t) != 0) return atom_names.at(t);
        auto it = def_names.find(v);
        if (it != def_names.end()) return it->second;
        const std::string n(1, static_cast<char>('x' + def_names.size()));
        def_names[v] = n;
        return n;
    }
    // Returns the clauses written since the last call and leaves the list empty. The definition
    // names stay, so a letter means the same variable across calls on one sink.
    std::vector<std::string> take()
    {
        std::vector<std::string> w;
        w.swap(written);
        return w;
    }
    std::map<const Term *, std::string> atom_names;
    std::map<int, std::string> def_names;
    std::vector<std::string> written;
};

struct Fixture {
    drev::Configuration conf;
    TermManager tm;
    drev::DpllSolver solver{conf.dpll, &tm};
    RecordingSink sink{&tm, &solver, false};
    drev::TseitinCNFGenerator<RecordingSink> gen{&tm, &sink};
    const Term *a, *b, *c;

    Fixture()
    {
        const Term **atoms[] = {&a, &b, &c};
        const char *names[] = {"a", "b", "c"};
        for (int i = 0; i < 3; ++i) {
            TermManager::TermVector none;
            *atoms[i] = tm.make_term(tm.make_symbol(names[i], tm.get_bool_type()), none);
            // Atoms must be named before the first conversion, or they would be printed as
            // definitions.
            sink.atom_names[*atoms[i]] = names[i];
        }
    }
};

using Clauses = std::vector<std::string>;

TEST(DpllCnfOrder, ClausesComeInTheirFixedOrder)
{
    struct Case {
        const char *what;
        // A function rather than ready terms, since terms belong to the term manager of the
        // fixture that is made anew for each case.
        std::function<std::vector<const Term *>(Fixture &)> formulas;
        Clauses want;
    };
    const Case cases[] = {
        {"and: the second argument first, no definition",
         [](Fixture &f) { return std::vector<const Term *>{f.tm.make_and(f.a, f.b)}; },
         {"b", "a"}},
        {"clause-shaped or, written once",
         [](Fixture &f) {
             // Passing the same term twice shows that a root written as a plain clause is not
             // written again.
             const Term *o = f.tm.make_or(f.a, f.tm.make_not(f.b));
             return std::vector<const Term *>{o, o};
         },
         {"!b | a"}},
        {"negated and", [](Fixture &f) { return std::vector<const Term *>{f.tm.make_not(f.tm.make_and(f.a, f.b))}; },
         {"!b | !a"}},
        {"negated atom", [](Fixture &f) { return std::vector<const Term *>{f.tm.make_not(f.a)}; }, {"!a"}},
        {"iff", [](Fixture &f) { return std::vector<const Term *>{f.tm.make_iff(f.a, f.b)}; }, {"!a | b", "!b | a"}},
        {"negated iff", [](Fixture &f) { return std::vector<const Term *>{f.tm.make_not(f.tm.make_iff(f.a, f.b))}; },
         {"a | b", "!b | !a"}},
        {"or over a conjunction: definitions inside out, then the root",
         [](Fixture &f) { return std::vector<const Term *>{f.tm.make_or(f.tm.make_and(f.a, f.b), f.c)}; },
         {"!x | b", "!x | a", "x | !b | !a", "y | !c", "y | !x", "!y | c | x", "y"}},
    };
    // In the last case x stands for a & b and y for x | c. Each takes two binary clauses and one
    // ternary clause, and the root unit y follows, seven in all.
    for (const Case &k : cases) {
        // A fresh fixture starts the letters at x again and has no definitions from the case
        // before.
        Fixture f;
        for (const Term *F : k.formulas(f)) f.gen.convert(F);
        EXPECT_EQ(f.sink.take(), k.want) << k.what;
    }
}

TEST(DpllCnfOrder, SharedSubtermsAndLevels)
{
    Fixture f;
    // one definition of a & b, the same literal under both parents
    const Term *ab = f.tm.make_and(f.a, f.b);
    f.gen.convert(f.tm.make_or(ab, f.c));
    // Drops the clauses that define x and y, so that the next call returns those of the second
    // formula alone.
    f.sink.take();
    f.gen.convert(f.tm.make_or(ab, f.tm.make_not(f.c)));
    Clauses second = f.sink.take();
    // The text "!b | !a" is the tail of x | !b | !a, the long clause of the definition of x, so
    // finding it would mean the conjunction was defined twice.
    for (const std::string &cl : second) EXPECT_EQ(cl.find("!b | !a"), std::string::npos) << "x is not defined again";
    ASSERT_FALSE(second.empty());
    EXPECT_NE(second.back().find("z"), std::string::npos) << "a new definition for the new disjunction";
    bool uses_x = false;
    for (const std::string &cl : second) uses_x = uses_x || cl.find("x") != std::string::npos;
    EXPECT_TRUE(uses_x) << "the shared conjunction keeps its literal";

    // converted twice without levels: once (only the root unit again);
    // after push, convert, pop the definitions are written again
    Fixture g;
    const Term *F = g.tm.make_or(g.tm.make_and(g.a, g.b), g.c);
    g.gen.convert(F);
    const Clauses first = g.sink.take();
    g.gen.convert(F);
    // Unlike a clause-shaped root, a root with a definition has its unit written on every
    // conversion.
    EXPECT_EQ(g.sink.take(), (Clauses{"y"}));
    Fixture h;
    const Term *H = h.tm.make_or(h.tm.make_and(h.a, h.b), h.c);
    h.gen.push();
    h.gen.convert(H);
    const Clauses in_level = h.sink.take();
    h.gen.pop();
    h.gen.convert(H);
    // Comparing counts is enough: letters outlive the pop, so a definition given a new variable
    // would print under a later letter.
    EXPECT_EQ(h.sink.take().size(), in_level.size());
    // Both fixtures start naming at x, so equal text shows that an open level changes neither the
    // clauses nor their order.
    EXPECT_EQ(in_level, first);
}

} // namespace
