// Exact rational constants of the hybrid add-on: fraction nodes f'n/d built
// from and taken apart into decimal texts, their value as a double, and the
// rewriting of comparisons into comparisons of a polynomial with 0 whose
// denominators have been multiplied out.
#pragma once

#include "core/node/node.h"

class VamorEnv;
class ExprMgr;
class DrevEnc;
struct Pair;

/* The shared NUMBER_FRAC node of num/den (decimal digits, each with an
   optional leading "-"); a negative value is UMINUS over the fraction, a
   numerator that begins with "0" gives f'0/1. */
node_ptr kor_lix_utils_make_fraction(ExprMgr* em, const char* num, const char* den);
/* Numerator and denominator texts of a numeric node (NUMBER, NUMBER_REAL,
   NUMBER_FRAC, or UMINUS of one), newly allocated (free them). The node is
   first normalised by the SMT encoder when one is given. */
void kor_lix_utils_get_num_den_from_node(VamorEnv* env, DrevEnc* enc, node_ptr n, char** num, char** den);
double kor_lix_utils_node_to_double(VamorEnv* env, DrevEnc* enc, node_ptr n);
/* The sign of a product of constants (NUMBER, NUMBER_REAL, NUMBER_FRAC and
   their negations; fractions and reals carry their sign in a UMINUS), 0 when
   the expression is not such a product. */
int kor_lix_utils_constant_sign(node_ptr n);
/* A newly allocated decimal text of the value. */
char* kor_lix_utils_int_to_string(int value);

/* The fraction pair (numerator, denominator) of an arithmetic expression; a
   new Pair owned by the caller. */
Pair* korlix_utils_normalize_pred_den_rec(VamorEnv* env, node_ptr expr, bool allow_var_den);
/* l op r rewritten as p op 0 (or -p op 0) with p/q = l - r and q a constant. */
node_ptr korlix_utils_normalize_pred_den(VamorEnv* env, DrevEnc* enc, node_ptr comparison,
                                         bool allow_var_den);
/* Every comparison of the expression rewritten as above. */
node_ptr korlix_utils_normalize_denominator(VamorEnv* env, DrevEnc* enc, node_ptr expr,
                                            bool allow_var_den);
