// Implicit predicate abstraction: every state variable x has two abstract
// companions, x.acur and x.anext. With the transition formula over the
// companions of its next-state variables, T(x, i, x^'), and for every
// predicate p the link p(x') <-> p(x^'), the concrete successor x' of a
// state is tied to a real successor only through the predicates: frames and
// cubes over predicates then see the abstract transition relation of the
// predicates, which is never computed.
#pragma once

#include <utility>

#include "ic3engines/smt_support.h"

namespace drev::ic3 {

class SmtAbstractor : public TermUnroller {
public:
    explicit SmtAbstractor(SmtSystem &sys) : TermUnroller(sys), sys_(sys) {}

    // The x.acur (next false) or x.anext (next true) companion of a state
    // variable, both made on first use.
    const Term *abstract_var(const Term *x, bool next);
    // With next false, f over the x.acur companions of its state variables;
    // with next true, f with x.anext in place of every next-state variable.
    // Inputs stay as they are.
    const Term *abstract(const Term *f, bool next);
    // The link of a predicate over the current state and inputs between the
    // concrete next state and the abstract one: p(x') <-> p(x^').
    const Term *next_link(const Term *p);
    // The link p(x) <-> p(x.acur) of the current state.
    const Term *cur_link(const Term *p);

private:
    SmtSystem &sys_;
    HashMap<const Term *, std::pair<const Term *, const Term *>> companions_;
    TermMap cur_cache_, next_cache_;
};

} // namespace drev::ic3
