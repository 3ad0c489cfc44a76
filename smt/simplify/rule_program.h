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
