// The type checker of one symbol table: the type of any expression in a
// context (memoised), type errors and warnings with their messages, and the
// checks compilation runs over a flattened model (declared types,
// constraints, DEFINEs, properties).  It is a master walker whose walkers
// are checkers, one per range of node kinds; add-ons may register more.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/node/NodeWalker.h"
#include "core/utils/assoc.h"

class Prop;
class CheckerBase;
typedef CheckerBase* CheckerBase_ptr;

/* Violations of the type system. */
enum TypeViolation : int {
  TYPE_VIOLATION_UNDEFINED_IDENTIFIER = 1,
  TYPE_VIOLATION_AMBIGUOUS_IDENTIFIER = 2,
  TYPE_VIOLATION_TYPE_ERROR = 3,
  TYPE_VIOLATION_TYPE_BACKWARD_COMPATIBLE = 4,
  TYPE_VIOLATION_TYPE_WARNING = 5,
  TYPE_VIOLATION_WORD_INDEX_OUT_OF_RANGE = 6,
  TYPE_VIOLATION_WORD_WIDTH_OUT_OF_RANGE = 7,
  TYPE_VIOLATION_WORDARRAY_WIDTH_MISMATCH = 8,
  TYPE_VIOLATION_WORDARRAY_WIDTH_OUT_OF_RANGE = 9,
  TYPE_VIOLATION_DUPLICATE_CONSTANTS = 10,
  TYPE_VIOLATION_NESTED_ATTIME = 11,
  TYPE_VIOLATION_ATTIME_NOT_CONSTANT = 12,
  TYPE_VIOLATION_PARAMETER_COUNT = 13,
  TYPE_VIOLATION_PARAMETER_TYPE = 14,
  TYPE_VIOLATION_MIXED_PARAMETER_TYPES = 15,
  TYPE_VIOLATION_CONSTANT_EXPECTED = 16,
  TYPE_VIOLATION_INVALID_RANGE = 17,
};

class TypeChecker : public MasterNodeWalker {
 public:
  explicit TypeChecker(SymbTable_ptr table);
  ~TypeChecker() override;

  int memoizing_disabled = 0;
  SymbTable_ptr symb_table;
  /* Expression key (CONTEXT(context, expression), or the expression) to its
     shared type. */
  std::unordered_map<node_ptr, SymbType_ptr> memo;
  bool memo_is_empty = true;
};
typedef TypeChecker* TypeChecker_ptr;

/* With the three checkers of the model language: core, statements, PSL. */
TypeChecker_ptr TypeChecker_create(SymbTable_ptr table);
TypeChecker_ptr TypeChecker_create_without_checkers(SymbTable_ptr table);
void TypeChecker_destroy(TypeChecker_ptr self);
SymbTable_ptr TypeChecker_get_symb_table(TypeChecker_ptr self);
bool TypeChecker_register_checker(TypeChecker_ptr self, CheckerBase_ptr checker);

/* The shared type of the expression in the context; never null (the error
   type after a violation). */
SymbType_ptr TypeChecker_get_expression_type(TypeChecker_ptr self, node_ptr expression,
                                             node_ptr context);
SymbType_ptr type_checker_check_expression(TypeChecker_ptr self, node_ptr expression,
                                           node_ptr context);
bool TypeChecker_is_expression_wellformed(TypeChecker_ptr self, node_ptr expression,
                                          node_ptr context);
bool TypeChecker_is_specification_wellformed(TypeChecker_ptr self, node_ptr expression);
bool TypeChecker_check_constrains(TypeChecker_ptr self, node_ptr init, node_ptr trans,
                                  node_ptr invar, node_ptr assign, node_ptr justice,
                                  node_ptr compassion);
bool type_checker_check_constraint_list(TypeChecker_ptr self, int kind, node_ptr list);
/* Checks a property given as its kind (SPEC, LTLSPEC, PSL, INVARSPEC or
   COMPUTE) and formula. */
bool TypeChecker_check_property_expr(TypeChecker_ptr self, int spec_kind, node_ptr expression);
bool TypeChecker_check_layer(TypeChecker_ptr self, SymbLayer_ptr layer);
bool TypeChecker_is_type_wellformed(TypeChecker_ptr self, SymbType_ptr type, node_ptr var_name);

bool type_checker_has_memoized_type(TypeChecker_ptr self, node_ptr expression, node_ptr context);
SymbType_ptr TypeChecker_lookup_memoized_type(TypeChecker_ptr self, node_ptr key);
SymbType_ptr TypeChecker_memoize_type(TypeChecker_ptr self, node_ptr key, SymbType_ptr type);
/* The memo key of an expression in a context: CONTEXT(context, expression),
   or the expression itself without a context. */
node_ptr type_checker_memo_key(TypeChecker_ptr self, node_ptr expression, node_ptr context);
void TypeChecker_set_memoizing(TypeChecker_ptr self, bool enable);
bool TypeChecker_is_memoizing_enabled(TypeChecker_ptr self);
void type_checker_cache_invalidator(SymbTable_ptr table, node_ptr symbol,
                                    SymbTableTriggerAction action, void* arg);

/* Prints the "\nTYPE ERROR file F: line N : " (or TYPE WARNING) header. */
void TypeChecker_print_error_message(TypeChecker_ptr self, node_ptr expression, bool is_error);
/* Decides whether a violation is an error (true) or tolerated (false), by
   the options "backward_compatibility" and "type_checking_warning_on":
   violation 5 is always tolerated, and `back_comp` violations (4, and 10 of
   the declared types) are tolerated under backward compatibility.
   `*print` says whether a message must be printed (as a warning when the
   violation is tolerated). */
bool TypeChecker_decide_violation(TypeChecker_ptr self, int violation, bool back_comp,
                                  bool* print);

/* The ready-made checks the expression manager and others ask: the type of
   the expression in the empty context. */
bool TypeChecker_type_is_boolean(SymbTable_ptr table, node_ptr expr);
