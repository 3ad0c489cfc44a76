/* How deeply the model readers let expressions nest.

   The compiler's walkers (type checking, flattening, encoding, printing)
   recurse once per level of a nested expression: a million negations in a
   row overran even the interpreter thread's large stack and ended the
   program with a segmentation fault.  The readers refuse an expression
   nested past this limit instead, with a syntax error on its line. */
#ifndef CORE_UTILS_NESTING_H
#define CORE_UTILS_NESTING_H

#include <cstddef>

/* The deepest the model parsers' stacks may grow on the calling thread:
   its stack size over a budget per parser state (twice what the deepest
   walker was seen to take per level), at least 32768 states. */
std::size_t Utils_expression_nesting_limit();

/* The message of a reader that met the limit. */
const char* Utils_nesting_message();

/* The message for definitions that, expanded one into another, nest past
   the same limit (a chain d_1 := !d_0; d_2 := !d_1; ... of that length):
   the walkers recurse into the body of each definition they meet. */
const char* Utils_definition_nesting_message();

#endif
