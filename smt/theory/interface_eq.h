// The one way to build the equality atom between two shared terms: the same
// pair yields the same term whichever order it is given in, and trivially
// decided equalities collapse to true or false.
#pragma once

#include <vector>

#include "smt/terms/term_manager.h"
#include "smt/terms/term_simplifier.h"

namespace drev {

// Creation hook installed only for the duration of one
// make_interface_equality call.
class InterfaceEqSimplifier : public TermSimplifier {
public:
    explicit InterfaceEqSimplifier(TermManager *tm) : tm_(tm) {}
    const Term *simplify(const Symbol *symbol, std::vector<const Term *> &args) override;

private:
    TermManager *tm_;
};

// (= a b) oriented by term id (an uninterpreted term before a numeral),
// `true` for the same term, `true`/`false` for two numerals. The term
// manager's simplifier and simplification flag are restored on every way
// out, so term construction on one manager must stay single-threaded.
const Term *make_interface_equality(TermManager *tm, const Term *a, const Term *b);
// What make_interface_equality(tm, a, b) would answer when that term exists
// already (a constant when it is trivial), else null; builds no term. For
// callers that ask about many pairs and keep few of the equalities.
const Term *find_interface_equality(TermManager *tm, const Term *a, const Term *b);

} // namespace drev
