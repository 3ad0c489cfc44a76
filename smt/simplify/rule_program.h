// Interpreter of rewrite-rule texts: "rewrite(" pattern ", " guards ") >> "
// result. The text is parsed once; apply matches the pattern syntactically,
// tests the guards and builds the result through the term manager.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "smt/terms/term_manager.h"

namespace drev {

class RuleProgram {
public:
    struct Node {
        enum Kind { VAR, NUM, APP, BIN, NOT } kind;
        std::string name; // VAR, APP; operator for BIN
        long value = 0;   // NUM
        std::vector<std::unique_ptr<Node>> args;
        // Nodes of the pattern, resolved once when the text is read: an APP
        // node's operator tag (UNKNOWN when no term operator has that name)
        // and number of leading index parameters; EQ on an equality test
        SymbolTag tag = SymbolTag::UNKNOWN;
        size_t params = 0;
    };

    explicit RuleProgram(const std::string &text);
    // True when the rule matches t; the rewritten term is then in `out`.
    bool apply(TermManager &tm, const Term *t, const Term *&out) const;

    // Rule dispatch. A term's class is its operator tag and whether it has
    // no arguments; what a pattern needs of one argument of the term it
    // rewrites is read from the pattern's first level: anything (a
    // variable), a term without arguments (a literal), one class (an
    // application or an equality), or nothing at all (a pattern no term
    // fits). A term whose argument's class the need does not admit fails
    // `apply`, so a rule can be skipped on the classes alone.
    static uint32_t arg_class(const TermManager &tm, const Term *t)
    {
        return static_cast<uint32_t>(tm.symbol_tag(t->get_symbol())) << 1 | uint32_t(t->get_arity() == 0);
    }
    struct ArgNeed {
        enum Kind : uint8_t { ANY, LEAF, CLASS, NONE } kind = ANY;
        uint32_t cls = 0;
        bool admits(uint32_t c) const { return kind == ANY || (kind == LEAF ? (c & 1) != 0 : kind == CLASS && c == cls); }
    };
    // The number of arguments of the terms the pattern fits (SIZE_MAX when
    // none fits) and what it needs of each.
    size_t pattern_arity() const { return arity_; }
    const std::vector<ArgNeed> &arg_needs() const { return needs_; }

private:
    size_t arity_ = SIZE_MAX;
    std::vector<ArgNeed> needs_;
    std::unique_ptr<Node> pattern_;
    std::vector<std::unique_ptr<Node>> guards_;
    std::unique_ptr<Node> result_;
};

} // namespace drev
