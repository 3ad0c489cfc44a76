// Polynomials in one variable t (the time elapse of a step) whose
// coefficients are arbitrary expressions: NUMBER 0, monomials
// COEF_TIMES(c, POWER(t, k)) and PLUS of polynomials. Used to integrate
// nilpotent linear flows and to require a polynomial relation at every
// instant of [0, t] through its values and derivatives at the two ends.
#pragma once

#include "core/node/node.h"

class VamorEnv;

/* The polynomial of e in t; a sub-expression without t is a coefficient.
   t under anything but sums, products, negations and divisions by t-free
   divisors (1/t, a function of t) is refused as no polynomial. */
node_ptr korlix_poly_from_expr(VamorEnv* env, node_ptr e, node_ptr t);
node_ptr korlix_poly_to_expr(VamorEnv* env, node_ptr p);
node_ptr korlix_poly_get_var(VamorEnv* env, node_ptr p);
int korlix_poly_get_degree(VamorEnv* env, node_ptr p);
/* As the degree, refusing anything that is not a normalised polynomial
   with a monomial (a bare number included). */
int korlix_poly_check_degree(VamorEnv* env, node_ptr p);
node_ptr korlix_poly_eval(VamorEnv* env, node_ptr p, node_ptr value);
node_ptr korlix_poly_mult(VamorEnv* env, node_ptr p, node_ptr q);
node_ptr korlix_poly_negate(VamorEnv* env, node_ptr p);
node_ptr korlix_poly_derivative(VamorEnv* env, node_ptr p);
node_ptr korlix_poly_integrate(VamorEnv* env, node_ptr p);
node_ptr korlix_poly_integrate_from(VamorEnv* env, node_ptr p, node_ptr x0);
node_ptr korlix_poly_monotone_cond(VamorEnv* env, node_ptr p);
/* A condition that implies p(s) R 0 for every s in [0, t] (relation kind R
   among EQUAL, LT, GT, LE, GE). */
node_ptr korlix_poly_rel_over_interval(VamorEnv* env, node_ptr p, int relation, bool extra);
node_ptr korlix_poly_be_to_expr(VamorEnv* env, node_ptr condition);
