// The hybrid quantifier-elimination engine: the theory atoms of the formula
// are abstracted into Boolean variables, the abstraction is encoded as a
// BDD, and a depth-first walk of the BDD assumes each abstraction variable
// as its atom in an SMT solver, pruning the paths the theory refutes. Kept
// variables stay as BDD nodes; the others are quantified on the way up.
#pragma once

#include "addons/qe/qeOptions.h"
#include "core/dd/dd.h"
#include "core/node/Set.h"
#include "core/node/node.h"

class BddEnc;
class DrevBoolSolverEnc;
struct BddArray;
class VamorEnv;

#define QE_HYBRID_LAYER_NAME "__qehybrid_balayer__"
#define QE_HYBRID_VAR_PREFIX "__qehybrid_a"

/* The projection of `formula` on `keep_set` as a BDD of the environment's
   BDD encoder; the caller owns one reference. */
bdd_handle Qe_Hybrid_project(QeHybridOptions opts, VamorEnv* env, Set_t keep_set, node_ptr formula);

typedef bool (*QeHybridVarTest)(node_ptr var, void* data);
typedef node_ptr (*QeHybridToLiteral)(node_ptr var, void* data);

/* The searches. Without backjumping the solver knows the atoms only and
   `to_literal` gives the atom of an abstraction variable; with backjumping
   the solver holds the concretised formula and `to_literal` gives a term
   for every variable. Each returns a BDD the caller owns. */
bdd_handle Qe_Hybrid_project_bdd(bdd_handle bdd, BddEnc* bdd_enc, DrevBoolSolverEnc* encoder, QeHybridVarTest is_kept,
                                 QeHybridVarTest is_concrete, QeHybridToLiteral to_literal, void* data);
bdd_handle Qe_Hybrid_project_bdd_backjumping(bdd_handle bdd, BddEnc* bdd_enc, DrevBoolSolverEnc* encoder,
                                             QeHybridVarTest is_kept, QeHybridVarTest is_concrete,
                                             QeHybridToLiteral to_literal, bool dagostino, void* data);
bdd_handle Qe_Hybrid_project_bdd_array(BddArray* array, BddEnc* bdd_enc, DrevBoolSolverEnc* encoder,
                                       QeHybridVarTest is_kept, QeHybridVarTest is_concrete,
                                       QeHybridToLiteral to_literal, bool dagostino, void* data);
bdd_handle Qe_Hybrid_project_bdd_array_backjumping(BddArray* array, BddEnc* bdd_enc, DrevBoolSolverEnc* encoder,
                                                   QeHybridVarTest is_kept, QeHybridVarTest is_concrete,
                                                   QeHybridToLiteral to_literal, bool dagostino, void* data);
