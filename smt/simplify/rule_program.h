// Interpreter of rewrite-rule texts: "rewrite(" pattern ", " guards ") >> "
// result. The text is parsed once; apply matches the pattern syntactically,
// tests the guards and builds the result through the term manager.
#pragma once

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

private:
    std::unique_ptr<Node> pattern_;
    std::vector<std::unique_ptr<Node>> guards_;
    std::unique_ptr<Node> result_;
};

} // namespace drev
