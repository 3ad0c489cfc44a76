/* Booleanisation of flattened expressions: an expression over Boolean,
   scalar (enumeration, bounded integer) and word variables becomes an
   equivalent expression over Boolean variables and the bits the Boolean
   encoder declared for the encoded variables.

   Boolean structure is kept and simplified through the expression
   manager; word expressions are bit-blasted into words of bits (an
   UNSIGNED_WORD node over the bit list, most significant first); every
   other scalar sub-expression is evaluated into an ADD by the BDD encoder
   and turned back into an if-then-else over the encoding's bits.  Results
   are memoised in the symbol table's "cbeh" memo, emptied whenever a
   symbol is removed. */
#ifndef CORE_COMPILE_COMPILE_BOOL_H
#define CORE_COMPILE_COMPILE_BOOL_H

#include <cstdio>

#include "core/node/node.h"
#include "core/utils/assoc.h"

class VamorEnv;
class SymbTable;
class SymbLayer;
class BoolEncClient;

/* Whether `expr` (a variable name included) can be expressed over Boolean
   variables: integer, real, continuous, string and array variables cannot;
   with `word_unbooleanizable` set, word variables cannot either.  With a
   null `cache` a fresh memo is used for the call. */
bool Compile_is_expr_booleanizable(SymbTable* st, node_ptr expr, bool word_unbooleanizable,
                                   hash_ptr cache);

/* The Boolean expression equivalent to `expr` (null gives null).  `enc` is
   the BDD encoder of the symbol table (the scalar route needs it); a BE
   encoder is accepted for expressions without scalar sub-expressions.
   Non-deterministic values (sets) are an error here. */
node_ptr Compile_expr2bexpr(BoolEncClient* enc, node_ptr expr);

/* As Compile_expr2bexpr; non-deterministic values are expressed with fresh
   Boolean variables declared in `det_layer`.  When the option
   "boolean_conversion_uses_predicate_normalization" is set, the expression
   is brought to predicate normal form first. */
node_ptr Compile_expr2bexpr_in_layer(BoolEncClient* enc, SymbLayer* det_layer, node_ptr expr);

/* A list of constraints (CONS or AND cells, optionally under one `next`)
   booleanised element by element and conjoined; stops at FALSE. */
node_ptr Compile_expr2bexpr_list(BoolEncClient* enc, node_ptr expr);

/* Writes the environment's Boolean model (the Boolean FSM and the
   specifications) on `out`; `file_name` names it in messages (null: the
   standard output).  0, or 1 when an error was raised while writing. */
int Compile_write_boolean_model(VamorEnv* env, const char* file_name, FILE* out);

/* Prints the predicates of the flattened model on the output stream. */
void Compile_print_fsm_predicates(VamorEnv* env);

#endif
