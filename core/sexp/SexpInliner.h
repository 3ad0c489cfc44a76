/* SexpInliner: simplifies a flattened Boolean formula by learning
   equalities variable = expression inside it and substituting them into
   the rest.  The result keeps the equalities used and the invariants found,
   so that the conjunction of the three is equivalent to the input.  Callers
   may force equivalences and invariants that hold for the model, and name
   variables that are never substituted. */
#ifndef CORE_SEXP_SEXP_INLINER_H
#define CORE_SEXP_SEXP_INLINER_H

#include <cstdint>

#include "core/node/Set.h"
#include "core/node/node.h"
#include "core/utils/object.h"

class SymbTable;

class SexpInliner : public EnvObject {
 public:
  SexpInliner(SymbTable* st, uint64_t fixpoint_bound);
  ~SexpInliner() override;

  SymbTable* symb_table;
  hash_ptr equivalences;
  hash_ptr invariants;
  Set_t invariant_set;
  uint64_t fixpoint_bound;
  Set_t blacklist;
  hash_ptr time_memo;
  hash_ptr subst_memo;
  hash_ptr inlinable_memo;
};
typedef SexpInliner* SexpInliner_ptr;

struct SexpInlineResult {
  VamorEnv* env;
  node_ptr input_expr;
  node_ptr inlined_expr;
  Set_t equivalences;
  Set_t invariants;
};
typedef SexpInlineResult* SexpInlineResult_ptr;

SexpInliner_ptr SexpInliner_create(SymbTable* st, uint64_t fixpoint_bound);
void SexpInliner_destroy(SexpInliner_ptr self);
SexpInliner_ptr SexpInliner_copy(SexpInliner_ptr self);
SymbTable* SexpInliner_get_symb_table(SexpInliner_ptr self);
hash_ptr SexpInliner_get_equivalences(SexpInliner_ptr self);
hash_ptr SexpInliner_get_invariants(SexpInliner_ptr self);
bool SexpInliner_force_equivalence(SexpInliner_ptr self, node_ptr name, node_ptr expr);
bool SexpInliner_force_invariant(SexpInliner_ptr self, node_ptr name, node_ptr expr);
/* Members: nodes with the name as left child and the expression as right. */
bool SexpInliner_force_equivalences(SexpInliner_ptr self, Set_t pairs);
bool SexpInliner_force_invariants(SexpInliner_ptr self, Set_t pairs);
void SexpInliner_clear_equivalences(SexpInliner_ptr self);
void SexpInliner_clear_invariants(SexpInliner_ptr self);
void SexpInliner_blacklist_name(SexpInliner_ptr self, node_ptr name);
void SexpInliner_clear_blacklist(SexpInliner_ptr self);
SexpInlineResult_ptr SexpInliner_inline(SexpInliner_ptr self, node_ptr expr, bool* changed);
node_ptr SexpInliner_inline_no_learning(SexpInliner_ptr self, node_ptr expr, bool* changed);
/* Time pushed down to the variables (plain, next, or ATTIME k), DEFINEs
   expanded. */
node_ptr SexpInliner_mode_time_to_leaves(SexpInliner_ptr self, node_ptr expr, int time);

node_ptr SexpInlineResult_get_expr(SexpInlineResult_ptr self);
node_ptr SexpInlineResult_get_input_expr(SexpInlineResult_ptr self);
Set_t SexpInlineResult_get_equivalences(SexpInlineResult_ptr self);
Set_t SexpInlineResult_get_invariants(SexpInlineResult_ptr self);
node_ptr SexpInlineResult_get_equivalences_expr(SexpInlineResult_ptr self);
node_ptr SexpInlineResult_get_invariant_expr(SexpInlineResult_ptr self);
node_ptr SexpInlineResult_get_result(SexpInlineResult_ptr self);
node_ptr SexpInlineResult_get_result_ordered(SexpInlineResult_ptr self);
void SexpInlineResult_destroy(SexpInlineResult_ptr self);

#endif
