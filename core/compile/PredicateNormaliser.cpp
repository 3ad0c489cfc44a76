// Predicate normalisation.
#include "core/compile/PredicateNormaliser.h"

#include "core/compile/symb_table/SymbTable.h"

PredicateNormaliser::PredicateNormaliser(VamorEnv* env, SymbTable* table)
    : EnvObject(env), memo(nullptr), checker(SymbTable_get_type_checker(table)), st(table) {}
PredicateNormaliser::~PredicateNormaliser() = default;

PredicateNormaliser_ptr PredicateNormaliser_create(SymbTable* st) {
  return new PredicateNormaliser(SymbTable_get_environment(st), st);
}
void PredicateNormaliser_destroy(PredicateNormaliser_ptr self) { delete self; }
node_ptr PredicateNormaliser_normalise_expr(PredicateNormaliser_ptr, node_ptr expr) { return expr; }
node_ptr PredicateNormaliser_normalise_specification(PredicateNormaliser_ptr, node_ptr expr) { return expr; }
node_ptr PredicateNormaliser_normalise_and_check(PredicateNormaliser_ptr, node_ptr expr) { return expr; }
void PredicateNormaliser_get_predicates_only(PredicateNormaliser_ptr, Set_t*, node_ptr) {}
void PredicateNormaliser_print_predicates_only(PredicateNormaliser_ptr, FILE*, node_ptr) {}
