// The Boolean simplifier of the elimination algorithms: a formula goes into an
// and-inverter graph and back. Hash-consing and the graph's local rewrites
// merge shared and complementary structure; atoms are kept as they are. The
// graph's rewrites aim at fewer graph nodes, which is not always fewer terms:
// when the rebuilt formula has more distinct subterms than the given one,
// the given one is kept, so simplification never grows a formula.
#pragma once

#include "smt/aig/term_aig_converter.h"
#include "smt/qe/projection.h"

namespace drev::existelim {

class AigBoolSimplifier : public BoolSimplifier {
public:
    // The converter's caches live as long as the simplifier, so what was
    // converted once comes back as the same term.
    explicit AigBoolSimplifier(TermManager *tm) : converter_(*tm) {}
    const Term *simplify(const Term *t) override;

private:
    TermAigConverter converter_;
};

} // namespace drev::existelim
