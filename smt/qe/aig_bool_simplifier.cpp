/*
 * Rebuilds a formula through the converter and compares DAG sizes, a tie going to the rebuilt
 * term.
 */
#include "smt/qe/aig_bool_simplifier.h"

#include "smt/qe/term_walks.h"

namespace drev::existelim {

const Term *AigBoolSimplifier::simplify(const Term *t)
{
    const Term *s = converter_.simplify(t);
    if (s == t || dag_size(s) <= dag_size(t)) return s;
    return t;
}

} // namespace drev::existelim
