/* Predicate normal form: every non-Boolean operator is pushed through the
   case and if-then-else expressions of its operands, so that the operands
   of each comparison are free of case splits and the splits sit at the
   Boolean level above the comparisons.  Booleans used as numbers or as
   one-bit words become case splits over TRUE/FALSE or the one-bit word
   constants first.  The atomic comparisons of the normal form are the
   predicates of the expression.

   All normalisers of one symbol table share one memo kept by the table
   ("___predicate_normalizer_hash___"), emptied whenever a symbol is
   removed; it outlives the normalisers. */
#ifndef CORE_COMPILE_PREDICATE_NORMALISER_H
#define CORE_COMPILE_PREDICATE_NORMALISER_H

#include <cstdio>

#include "core/node/Set.h"
#include "core/node/node.h"
#include "core/utils/assoc.h"
#include "core/utils/object.h"

class SymbTable;
class TypeChecker;

class PredicateNormaliser : public EnvObject {
 public:
  PredicateNormaliser(VamorEnv* env, SymbTable* st);
  ~PredicateNormaliser() override;

  hash_ptr memo;  // owned by the symbol table
  TypeChecker* checker;
  SymbTable* st;
};
typedef PredicateNormaliser* PredicateNormaliser_ptr;

PredicateNormaliser_ptr PredicateNormaliser_create(SymbTable* st);
void PredicateNormaliser_destroy(PredicateNormaliser_ptr self);

/* The normal form of an expression of the null context, DEFINEs expanded
   (null gives null). */
node_ptr PredicateNormaliser_normalise_expr(PredicateNormaliser_ptr self, node_ptr expr);
/* As above with DEFINEs kept by name. */
node_ptr PredicateNormaliser_normalise_specification(PredicateNormaliser_ptr self, node_ptr expr);
/* As normalise_expr, then type-checks the result as a specification. */
node_ptr PredicateNormaliser_normalise_and_check(PredicateNormaliser_ptr self, node_ptr expr);

/* Adds the predicates of a normalised expression to *preds. */
void PredicateNormaliser_get_predicates_only(PredicateNormaliser_ptr self, Set_t* preds,
                                             node_ptr expr);
/* Prints the predicates of a normalised expression, each followed by an
   empty line. */
void PredicateNormaliser_print_predicates_only(PredicateNormaliser_ptr self, FILE* out,
                                               node_ptr expr);

#endif
