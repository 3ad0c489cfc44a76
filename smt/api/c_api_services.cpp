// C interface: proof access, and the entry points of existential
// elimination and AIG simplification.
#include <unordered_map>
#include <vector>

#include "smt/api/c_api_internal.h"
#include "smt/dpll/proof.h"
#include "smt/dpll/theory_solver.h"
#include "smt/proof/proof_graph.h"
#include "smt/qe/aig_bool_simplifier.h"
#include "smt/qe/exist_elim.h"
#include "smt/qe/redundancy_reducer.h"

using namespace drev;
using namespace drev::capi;

namespace {

// Exposes proofs as nodes that a C caller can walk, and runs variable elimination and
// simplification on terms. A proof manager handle owns a ProofGraph built from the environment's
// engine; drev_get_proof converts it to a root node, and the accessors go down from there by child
// index. The term functions build their helper objects for a single call and turn exceptions into
// the null term.
constexpr drev_term no_term{nullptr};

ProofNode *pn(drev_proof p)
{
    return static_cast<ProofNode *>(p.impl);
}

} // namespace

extern "C" {

// Gives a null handle unless the environment's status is 0 and its engine has a proof. The graph
// is made with new, so the caller releases it with drev_destroy_proof_manager and not with
// drev_free.
drev_proof_manager drev_get_proof_manager(drev_env e)
{
    if (!rec(e)) return drev_proof_manager{nullptr};
    Environment *x = env(e);
    if (x->get_status() != 0) return drev_proof_manager{nullptr};
    proof::Proof *p = x->get_dpll()->get_proof();
    if (!p) return drev_proof_manager{nullptr};
    return drev_proof_manager{new proof::ProofGraph(x->get_term_manager(), x->get_dpll(), x->get_theory_manager(), p)};
}

void drev_destroy_proof_manager(drev_proof_manager m)
{
    delete static_cast<proof::ProofGraph *>(m.impl);
}

drev_proof drev_get_proof(drev_proof_manager m)
{
    if (!m.impl) return drev_proof{nullptr};
    return drev_proof{static_cast<proof::ProofGraph *>(m.impl)->convert_proof()};
}

size_t drev_proof_id(drev_proof p)
{
    return pn(p)->id;
}

// Tells the two kinds of node apart: one that carries a term and one that carries a name. The
// accessors below need a non-null proof handle.
int drev_proof_is_term(drev_proof p)
{
    return pn(p)->term ? 1 : 0;
}

drev_term drev_proof_get_term(drev_proof p)
{
    return pn(p)->term ? mk(pn(p)->term) : no_term;
}

const char *drev_proof_get_name(drev_proof p)
{
    // A term node has no name to give and answers null. The name is returned without a copy, so it
    // is not for drev_free.
    return pn(p)->term ? nullptr : pn(p)->name;
}

size_t drev_proof_get_arity(drev_proof p)
{
    return pn(p)->children.size();
}

drev_proof drev_proof_get_child(drev_proof p, size_t i)
{
    // With two children, indices 0 and 1 are valid and 2 gives a null handle.
    if (i >= pn(p)->children.size()) return drev_proof{nullptr};
    return drev_proof{pn(p)->children[i]};
}

// Existential elimination and Boolean simplification. Elimination and
// redundancy removal report a failure by the error term alone; the AIG
// simplifier also stores the message.
drev_term drev_exist_elim(drev_env e, drev_term f, drev_term *vars, size_t n, int algorithm,
                          drev_exist_elim_options options)
{
    // An algorithm other than these two constants is turned down before any term is looked at.
    if (algorithm != DREV_EXIST_ELIM_ALLSMT && algorithm != DREV_EXIST_ELIM_ENUM) return no_term;
    if (!rec(e) || !env(e)) return no_term;
    return unguarded_message(no_term, [&]() -> drev_term {
        std::vector<const Term *> v;
        v.reserve(n);
        // T throws on a null variable handle, so one bad entry makes the whole call return the
        // null term.
        for (size_t i = 0; i < n; ++i) v.push_back(T(vars[i]));
        existelim::ExistElimOptions o;
        o.toplevel_propagation = options.toplevel_propagation != 0;
        o.boolean_simplifications = options.boolean_simplifications != 0;
        o.remove_redundant_constraints = options.remove_redundant_constraints != 0;
        // These three settings are fixed here; the caller's options control just the three above.
        o.allsat_minimize_model = true;
        o.max_models = -1;
        o.split_equalities = false;
        Environment *x = env(e);
        return mk(existelim::eliminate(x->get_term_manager(), &x->get_logger(), T(f), v, algorithm, o));
    });
}

drev_term drev_aig_simplify_ext(drev_env e, drev_term f)
{
    // Running under guarded is what lets the caller read the reason from drev_last_error_message.
    return guarded(e, no_term, [&](EnvRecord &r) -> drev_term {
        existelim::AigBoolSimplifier simplifier(r.environment->get_term_manager());
        return mk(simplifier.simplify(T(f)));
    });
}

drev_term drev_aig_simplify(drev_env e, drev_term f)
{
    if (!rec(e) || !env(e)) return no_term;
    return unguarded_message(no_term, [&]() -> drev_term {
        Environment *x = env(e);
        existelim::AigBoolSimplifier simplifier(x->get_term_manager());
        // The reducer is given the address of the simplifier, so the simplifier is declared first
        // and is destroyed last.
        existelim::RedundancyReducer reducer(x->get_term_manager(), &x->get_logger(), &simplifier);
        return mk(reducer.run(T(f)));
    });
}

} // extern "C"
