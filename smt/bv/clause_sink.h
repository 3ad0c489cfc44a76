// The receiver of bit-blasted clauses, and the literal encoding that word
// clausifiers and sinks share: a signed 32-bit integer, 0 undefined, 1 the
// constant true, -1 the constant false, ±n (n ≥ 2) the SAT variable n or its
// negation, where variable n is the DPLL solver's variable n − 2.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace drev {
class Term;
}

namespace drev::bv {

// The DPLL solver's own literal code of a clausifier literal ±n.
inline std::uint32_t dpll_code_of(int literal)
{
    const int n = literal < 0 ? -literal : literal;
    return 2u * static_cast<std::uint32_t>(n - 2) + (literal < 0 ? 1u : 0u);
}

// The DPLL solver's variable of a clausifier literal ±n (n ≥ 2).
inline int dpll_var_of(int literal) { return (literal < 0 ? -literal : literal) - 2; }

// A clausifier literal as log text: "?", "T", "F", or the DPLL variable with
// "~" before it when negated.
inline std::string literal_text(int literal)
{
    if (literal == 0) {
        return "?";
    }
    if (literal == 1 || literal == -1) {
        return literal == 1 ? "T" : "F";
    }
    return (literal < 0 ? "~" : "") + std::to_string(dpll_var_of(literal));
}

class ClauseSink {
public:
    virtual ~ClauseSink() = default;

    // A fresh variable, as a positive literal.
    virtual int new_variable() = 0;
    // A fresh variable that the clauses about to be added define exactly
    // from variables made before it (an exclusive or of two bits): once
    // those have values, propagation gives it its own, so the search need
    // not branch on it. A sink that cannot leave a variable out of the
    // branching makes an ordinary one.
    virtual int new_defined_variable() { return new_variable(); }
    // A fresh variable for an AND gate of the Tseitin conversion, which its
    // clauses define exactly from its inputs. The sink may leave it out of
    // the branching as a defined variable when the gates are a side issue
    // (bits shared with other theories), and keep it where deciding gates
    // pays (a pure bit-vector search).
    virtual int new_gate_variable() { return new_variable(); }
    // The variable standing for a Boolean term in the target engine, when the
    // sink can name one.
    virtual bool get_term_variable(const Term *t, int &literal) = 0;
    // Hands `clause` to the target engine and empties it.
    virtual void add_clause() = 0;

    // Short clauses in the order given, duplicates and constants included.
    void add_two_literal_clause(int a, int b) { add_literals({a, b}); }
    void add_three_literal_clause(int a, int b, int c) { add_literals({a, b, c}); }
    void add_four_literal_clause(int a, int b, int c, int d) { add_literals({a, b, c, d}); }

private:
    void add_literals(std::initializer_list<int> literals)
    {
        clause.assign(literals);
        add_clause();
    }

public:
    // The clause under construction: producers clear it, append literals and
    // call add_clause.
    std::vector<int> clause;
};

} // namespace drev::bv
