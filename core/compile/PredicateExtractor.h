/* The predicates of a model and the clusters of its variables.

   A predicate is an atomic Boolean condition over non-Boolean terms: an
   element of the value set of a comparison (or of a Boolean cast of a
   word) that does not simplify to TRUE or FALSE.  Value sets are found by
   pushing operators through case splits, so the comparison of
   (case c : x; TRUE : 3; esac) + 1 with y gives x + 1 = y and 4 = y.  A
   cluster is a set of variables linked by a chain of predicates; the
   clusters partition the variables that occur in some predicate.  The BDD
   encoder's static ordering heuristics place the variables of one cluster
   together.

   The extractor owns every set it returns; a cluster stays valid until a
   later update merges it into another one. */
#ifndef CORE_COMPILE_PREDICATE_EXTRACTOR_H
#define CORE_COMPILE_PREDICATE_EXTRACTOR_H

#include <cstdio>

#include "core/node/Set.h"
#include "core/node/node.h"

class SymbTable;
class FlatHierarchy;
class PredicateExtractor;
typedef PredicateExtractor* PredicateExtractor_ptr;

/* With `use_approx`, comparisons whose value sets would give more than
   600,000 combinations are given up (their predicates are not recorded). */
PredicateExtractor_ptr PredicateExtractor_create(SymbTable* st, bool use_approx);
void PredicateExtractor_destroy(PredicateExtractor_ptr self);

/* Extracts the predicates of an expression of the null context. */
void PredicateExtractor_compute_preds(PredicateExtractor_ptr self, node_ptr expr);
/* ... of the constraints, fairness conditions and assignments of a flat
   hierarchy. */
void PredicateExtractor_compute_preds_from_hierarchy(PredicateExtractor_ptr self, FlatHierarchy* fh);

Set_t PredicateExtractor_get_all_preds(PredicateExtractor_ptr self);
/* A set of clusters, each a Set of variable names. */
Set_t PredicateExtractor_get_all_clusters(PredicateExtractor_ptr self);
/* The cluster of a variable, null when it occurs in no predicate. */
Set_t PredicateExtractor_get_var_cluster(PredicateExtractor_ptr self, node_ptr var);
/* The predicates of a cluster, null for a set that is not a cluster. */
Set_t PredicateExtractor_get_preds_of_a_cluster(PredicateExtractor_ptr self, Set_t cluster);

void PredicateExtractor_print(PredicateExtractor_ptr self, FILE* out, bool print_predicates,
                              bool print_clusters);

#endif
