// The structural quantifier-elimination engine: it works on the Boolean
// structure of a formula, narrows the scope of each existential, splits
// conjunctions into clusters that share no quantified variable, hands each
// cluster to the hybrid or the SMT engine, and combines the partial results
// (optionally kept as BDDs inside the formula).
#pragma once

#include <string>
#include <vector>

#include "addons/qe/qeOptions.h"
#include "smt/api/drev.h"
#include "core/dd/dd.h"
#include "core/node/Set.h"
#include "core/node/node.h"

class VamorEnv;

/* `formula` holds existential nodes; the result is quantifier-free and
   holds no BDD leaf. */
node_ptr Structural_quantifier_elimination(VamorEnv* env, node_ptr formula, StructuralOptions opts);
/* `formula` with every free variable outside `keep_set` quantified, as a
   BDD of the environment's BDD encoder; the caller owns one reference. */
bdd_handle Structural_abstract_to_bdd(VamorEnv* env, Set_t keep_set, node_ptr formula, StructuralOptions opts);

/* ------------------------------------------------------------- the engine */

class BddEnc;
struct ClusterList;
class StructuralAbstraction;
class SymbTable;

/* One engine over the variables of the named layers (committed to its own
   SMT encoder). `pivot_name` (may be null) names the pivot variable and,
   read as a variable-ordering text, the sampling variables;
   `pivot_values` (may be null) lists comma-separated values tried for the
   pivot before the solver's models. The pivot and the sampling split
   existentials on those values where the solver sees the constraints (the
   SMT core with the model enumeration); elsewhere they change nothing. */
StructuralAbstraction* StructuralAbstraction_create(BddEnc* bdd_enc, std::vector<std::string> layer_names,
                                                    const char* pivot_name, const char* pivot_values, bool untimed,
                                                    StructuralOptions opts);
void StructuralAbstraction_destroy(StructuralAbstraction* engine);
/* The high-level pipeline (reduced, simplified, negation normal form,
   existentials eliminated one by one) and the low-level one (scope
   reduction, then elimination); both results may hold BDD leaves. */
node_ptr Structural_EliminateQuantifiers(StructuralAbstraction* engine, SymbTable* symb_table, node_ptr formula);
node_ptr structural_low_level_eliminate(StructuralAbstraction* engine, SymbTable* symb_table, node_ptr formula);
/* `formula` with every BDD leaf made the expression of its BDD. */
node_ptr structural_bdd_leaves_to_expr(StructuralAbstraction* engine, node_ptr formula);

/* Negation normal form (positive polarity), memoised in the environment. */
node_ptr Structural_nnf(VamorEnv* env, node_ptr formula);

/* ------------------------------------------- terms, constants, clusters */

/* A fraction, real or exponent constant. */
bool structural_is_real_constant(node_ptr e);
/* The type checker's type of `e` is real, resp. Boolean. */
bool structural_is_real_typed(StructuralAbstraction* engine, node_ptr e);
bool structural_is_boolean_typed(StructuralAbstraction* engine, node_ptr e);
/* The symbol table declares `e` as a constant. */
bool structural_is_constant_symbol(StructuralAbstraction* engine, node_ptr e);
/* TRUE or FALSE for the solver's Boolean constants; any other term is a
   fatal error. */
node_ptr boolean_constant_term_to_node(VamorEnv* env, drev_term term);
/* A real constant as a numeral of the engine's solver, and back (a
   fraction constant, under a unary minus when negative). */
drev_term structural_real_constant_to_numeral(StructuralAbstraction* engine, node_ptr constant);
node_ptr structural_numeral_to_constant(StructuralAbstraction* engine, drev_term numeral);
/* `formula` with `from` replaced by `to`. */
node_ptr structural_substitute_one(StructuralAbstraction* engine, node_ptr formula, node_ptr from, node_ptr to);
/* One cluster per conjunct of `formula`, holding its BDD (TRUE conjuncts
   of a conjunction left out; TRUE alone when none is left); the caller
   owns the list. The printing variant shows it and frees it. */
ClusterList* structural_conjunct_clusters(StructuralAbstraction* engine, node_ptr formula);
void structural_print_conjunct_clusters(StructuralAbstraction* engine, node_ptr formula);
/* Resets the solver environment of the engine's SMT encoder. */
void structural_reset_encoder(StructuralAbstraction* engine);
