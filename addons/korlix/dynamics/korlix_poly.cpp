// Normalised polynomials in one variable.
#include "addons/korlix/dynamics/korlix_poly.h"

#include <cstdio>

#include "addons/korlix/dynamics/korlixDynEnv.h"
#include "addons/korlix/parser/korlix_nodes.h"

using namespace korlix_dyn;

namespace {

const char* const SOURCE = "addons/korlix/dynamics/korlix_poly.cpp";

// Marked as not returning, so the refusing switch cases below can end without a return or a break.
// ErrorMgr_internal_error must therefore never come back.
[[noreturn]] void not_a_polynomial(VamorEnv* env) {
  ErrorMgr_internal_error(err_of(env), "Expression is not a normalized polynomial!\n");
}

// The zero polynomial is the bare NUMBER 0, with no variable and no exponent. Any other number has
// to be wrapped as a monomial with exponent 0.
bool is_zero(node_ptr p) { return p != nullptr && node_get_type(p) == NUMBER && NODE_TO_INT(car(p)) == 0; }

// Builds c * t^k as COEF_TIMES(c, POWER(t, k)), the shape that coef, var and expo take apart
// again. k has to be a NUMBER node, since the degree and the evaluation read its integer directly.
node_ptr monomial(VamorEnv* env, node_ptr c, node_ptr t, node_ptr k) {
  return shared(env, COEF_TIMES, c, shared(env, POWER, t, k));
}

/* Checks the representation at the top of p. */
int kind(VamorEnv* env, node_ptr p) {
  // Only the top node is looked at; the recursive operations call this again on each part, so a
  // malformed part is refused when it is reached.
  if (p == nullptr) not_a_polynomial(env);
  const int type = node_get_type(p);
  if (type == NUMBER) {
    if (!is_zero(p)) not_a_polynomial(env);
    return NUMBER;
  }
  if (type != PLUS && type != COEF_TIMES) not_a_polynomial(env);
  return type;
}

node_ptr coef(node_ptr m) { return car(m); }
node_ptr var(node_ptr m) { return car(cdr(m)); }
node_ptr expo(node_ptr m) { return cdr(cdr(m)); }

/* The value at t = 0 as a constant polynomial in t. */
node_ptr at_zero(VamorEnv* env, node_ptr p, node_ptr t) {
  return korlix_poly_from_expr(env, korlix_poly_eval(env, p, ExprMgr_number(em_of(env), 0)), t);
}

// Both sides stay polynomials, the right one being the zero polynomial, so korlix_poly_be_to_expr
// can convert them alike.
node_ptr rel(VamorEnv* env, int type, node_ptr p) { return shared(env, type, p, ExprMgr_number(em_of(env), 0)); }

bool mentions(node_ptr e, node_ptr t) {
  if (e == t) return true;
  if (e == nullptr) return false;
  switch (node_get_type(e)) {
    // Leaves: their children are texts or numbers, never expressions.
    case ATOM: case NUMBER: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD: case TRUE: case FALSE:
      return false;
    // A compound name is one symbol: t occurring as a part of it, say as its context, is no
    // occurrence of the variable.
    case DOT: case ARRAY:
      return false;  // another name (t itself is compared above)
    default:
      return mentions(car(e), t) || mentions(cdr(e), t);
  }
}

/* Every coefficient divided by d (an integer d as a real, so that the
   division is exact). */
node_ptr divide_coefficients(VamorEnv* env, node_ptr p, node_ptr d) {
  ExprMgr* em = em_of(env);
  // The recursion passes the converted d down, so the conversion happens once. With d = 2, 3*t^2 +
  // x becomes (3/2)*t^2 + (x/2)*t^0.
  if (node_get_type(d) == NUMBER) {
    char text[32];
    std::snprintf(text, sizeof text, "%d", NODE_TO_INT(car(d)));
    d = text_literal(env, NUMBER_REAL, text);
  }
  switch (kind(env, p)) {
    case NUMBER: return p;
    case PLUS: return ExprMgr_plus(em, divide_coefficients(env, car(p), d), divide_coefficients(env, cdr(p), d));
    default: return monomial(env, ExprMgr_divide(em, coef(p), d), var(p), expo(p));
  }
}

}  // namespace

node_ptr korlix_poly_from_expr(VamorEnv* env, node_ptr e, node_ptr t) {
  ExprMgr* em = em_of(env);
  // The variable itself is 1 * t^1. This test has to come before the test for t-free expressions,
  // as t is the one name that must not become a coefficient.
  if (e == t) return monomial(env, ExprMgr_number(em, 1), t, ExprMgr_number(em, 1));
  // Zero stays a bare number; wrapped as a coefficient it would no longer be recognised by
  // is_zero.
  if (is_zero(e)) return e;
  switch (node_get_type(e)) {
    case PLUS:
      return ExprMgr_plus(em, korlix_poly_from_expr(env, car(e), t), korlix_poly_from_expr(env, cdr(e), t));
    case MINUS:
      // There is no subtraction in the representation: a - b is a plus the polynomial of b with
      // its coefficients negated.
      return ExprMgr_plus(em, korlix_poly_from_expr(env, car(e), t),
                          korlix_poly_negate(env, korlix_poly_from_expr(env, cdr(e), t)));
    case TIMES:
      return korlix_poly_mult(env, korlix_poly_from_expr(env, car(e), t), korlix_poly_from_expr(env, cdr(e), t));
    default:
      break;
  }
  // Whatever does not mention t is a coefficient of degree 0. A negation or
  // a division by a t-free divisor that mentions t is expanded: taken as a
  // coefficient it would hide a power of t, and the interval conditions
  // built on the degree would no longer follow.
  if (!mentions(e, t)) return monomial(env, e, t, ExprMgr_number(em, 0));
  switch (node_get_type(e)) {
    case UMINUS:
      return korlix_poly_negate(env, korlix_poly_from_expr(env, car(e), t));
    case DIVIDE:
      // The divisor must be free of t; the division then moves into the coefficients and leaves
      // the powers as they are.
      if (!mentions(cdr(e), t)) return divide_coefficients(env, korlix_poly_from_expr(env, car(e), t), cdr(e));
      not_a_polynomial(env);
    default:
      not_a_polynomial(env);
  }
}

// The result is a plain expression, not a polynomial.
node_ptr korlix_poly_eval(VamorEnv* env, node_ptr p, node_ptr value) {
  ExprMgr* em = em_of(env);
  switch (kind(env, p)) {
    case NUMBER: return p;
    case PLUS: return ExprMgr_plus(em, korlix_poly_eval(env, car(p), value), korlix_poly_eval(env, cdr(p), value));
    default: {
      node_ptr power = ExprMgr_number(em, 1);
      // The power is written out as a product: t^3 at v is 1*v*v*v, and t^0 leaves 1, so a
      // constant term keeps its coefficient.
      for (int i = NODE_TO_INT(car(expo(p))); i > 0; --i) power = ExprMgr_times(em, power, value);
      return ExprMgr_times(em, coef(p), power);
    }
  }
}

node_ptr korlix_poly_to_expr(VamorEnv* env, node_ptr p) {
  if (kind(env, p) == NUMBER) return p;
  // Putting the variable in for itself turns each POWER into products of t. Zero was returned
  // before, having no variable to put in.
  return korlix_poly_eval(env, p, korlix_poly_get_var(env, p));
}

node_ptr korlix_poly_get_var(VamorEnv* env, node_ptr p) {
  switch (kind(env, p)) {
    case NUMBER: return nullptr;
    // All monomials of a polynomial share one variable, so the leftmost one answers for the sum.
    case PLUS: return korlix_poly_get_var(env, car(p));
    default: return var(p);
  }
}

// Counts exponents only, without looking at coefficients. Zero and a nonzero constant both give 0;
// korlix_poly_check_degree tells them apart by refusing zero.
int korlix_poly_get_degree(VamorEnv* env, node_ptr p) {
  switch (kind(env, p)) {
    case NUMBER: return 0;
    case PLUS: {
      const int a = korlix_poly_get_degree(env, car(p));
      const int b = korlix_poly_get_degree(env, cdr(p));
      return a > b ? a : b;
    }
    default: return NODE_TO_INT(car(expo(p)));
  }
}

int korlix_poly_check_degree(VamorEnv* env, node_ptr p) {
  if (kind(env, p) == NUMBER) not_a_polynomial(env);
  return korlix_poly_get_degree(env, p);
}

// Both factors must be in the same variable, as the product takes that of p. Sums are multiplied
// out, first over p and then over q: (t + 2)*(t + 3) gives the products t*t, t*3, 2*t and 2*3, and
// like powers are not gathered here.
node_ptr korlix_poly_mult(VamorEnv* env, node_ptr p, node_ptr q) {
  ExprMgr* em = em_of(env);
  if (kind(env, p) == NUMBER) return p;
  if (kind(env, q) == NUMBER) return q;
  if (node_get_type(p) == PLUS)
    return ExprMgr_plus(em, korlix_poly_mult(env, car(p), q), korlix_poly_mult(env, cdr(p), q));
  if (node_get_type(q) == PLUS)
    return ExprMgr_plus(em, korlix_poly_mult(env, p, car(q)), korlix_poly_mult(env, p, cdr(q)));
  return monomial(env, ExprMgr_times(em, coef(p), coef(q)), var(p), ExprMgr_plus(em, expo(p), expo(q)));
}

node_ptr korlix_poly_negate(VamorEnv* env, node_ptr p) {
  ExprMgr* em = em_of(env);
  switch (kind(env, p)) {
    case NUMBER: return p;
    case PLUS: return ExprMgr_plus(em, korlix_poly_negate(env, car(p)), korlix_poly_negate(env, cdr(p)));
    default: return monomial(env, ExprMgr_unary_minus(em, coef(p)), var(p), expo(p));
  }
}

node_ptr korlix_poly_derivative(VamorEnv* env, node_ptr p) {
  ExprMgr* em = em_of(env);
  switch (kind(env, p)) {
    case NUMBER: return p;
    case PLUS: return ExprMgr_plus(em, korlix_poly_derivative(env, car(p)), korlix_poly_derivative(env, cdr(p)));
    default: {
      const int k = NODE_TO_INT(car(expo(p)));
      // A constant term must become the bare zero; the general rule would give it the exponent -1.
      if (k == 0) return ExprMgr_number(em, 0);
      // For 5*t^3 this is (3*5)*t^2.
      return monomial(env, ExprMgr_times(em, expo(p), coef(p)), var(p), ExprMgr_number(em, k - 1));
    }
  }
}

node_ptr korlix_poly_integrate(VamorEnv* env, node_ptr p) {
  ExprMgr* em = em_of(env);
  switch (kind(env, p)) {
    // Zero names no variable from which a monomial could be built, so callers must handle it
    // first, as korlix_poly_integrate_from does.
    case NUMBER: not_a_polynomial(env);
    case PLUS: return ExprMgr_plus(em, korlix_poly_integrate(env, car(p)), korlix_poly_integrate(env, cdr(p)));
    default: {
      // 6*t^2 gets k1 = 3 and becomes (6/3)*t^3, the 3 of the divisor being a real and that of the
      // exponent an integer.
      node_ptr k1 = ExprMgr_plus(em, expo(p), ExprMgr_number(em, 1));
      node_ptr divisor = k1;
      if (node_get_type(k1) == NUMBER) {
        // A real divisor: the coefficient of an integral is a fraction, never
        // an integer division.
        char text[32];
        std::snprintf(text, sizeof text, "%d", NODE_TO_INT(car(k1)));
        divisor = text_literal(env, NUMBER_REAL, text);
      }
      return monomial(env, ExprMgr_divide(em, coef(p), divisor), var(p), k1);
    }
  }
}

// x0 is the value at t = 0, because every integrated monomial has an exponent of at least 1 and
// vanishes there. It is added as it stands, so it must already be a polynomial in the same
// variable for the result to be one.
node_ptr korlix_poly_integrate_from(VamorEnv* env, node_ptr p, node_ptr x0) {
  if (kind(env, p) == NUMBER) return x0;
  return ExprMgr_plus(em_of(env), korlix_poly_integrate(env, p), x0);
}

// Adds what the sign of the derivative at either end says about the sign of p at both. For p = x -
// 2*t the derivative is -2, so the falling half applies: x <= 0 forces p <= 0 at t, and p >= 0 at
// t forces x >= 0. The relations hold polynomials and need korlix_poly_be_to_expr before use as
// expressions.
node_ptr korlix_poly_monotone_cond(VamorEnv* env, node_ptr p) {
  ExprMgr* em = em_of(env);
  node_ptr t = korlix_poly_get_var(env, p);
  node_ptr p0 = at_zero(env, p, t);
  node_ptr d = korlix_poly_derivative(env, p);
  node_ptr d0 = at_zero(env, d, t);
  node_ptr falling = ExprMgr_implies(
      em, ExprMgr_or(em, rel(env, LT, d), rel(env, LT, d0)),
      ExprMgr_and(em, ExprMgr_implies(em, rel(env, LE, p0), rel(env, LE, p)),
                  ExprMgr_implies(em, rel(env, GE, p), rel(env, GE, p0))));
  node_ptr rising = ExprMgr_implies(
      em, ExprMgr_or(em, rel(env, GT, d), rel(env, GT, d0)),
      ExprMgr_and(em, ExprMgr_implies(em, rel(env, GE, p0), rel(env, GE, p)),
                  ExprMgr_implies(em, rel(env, LE, p), rel(env, LE, p0))));
  return ExprMgr_and(em, falling, rising);
}

/* Why the end points and the derivatives' signs suffice: the last
   derivative taken has degree 1, so it is monotone on [0, t] and keeps the
   sign it has at both ends; then the derivative before it is monotone and
   keeps its sign, and so on up to p, which is monotone between two values
   that both satisfy R. */
node_ptr korlix_poly_rel_over_interval(VamorEnv* env, node_ptr p, int relation, bool extra) {
  ExprMgr* em = em_of(env);
  node_ptr t = korlix_poly_get_var(env, p);
  node_ptr c = ExprMgr_and(em, rel(env, relation, at_zero(env, p, t)), rel(env, relation, p));
  if (extra) c = ExprMgr_and(em, c, korlix_poly_monotone_cond(env, p));
  // Each derivative lowers the degree by one, so the loop ends. A p of degree 0 or 1 never enters
  // it: the two end points are enough.
  for (node_ptr q = korlix_poly_derivative(env, p); korlix_poly_get_degree(env, q) != 0;
       q = korlix_poly_derivative(env, q)) {
    node_ptr q0 = at_zero(env, q, t);
    // The derivative must not change sign between the ends. For p = t^2 - 4*t + 5 it is 2*t - 4,
    // which is -4 at 0, so t is held to at most 2. The condition is sufficient, not necessary: p >
    // 0 holds everywhere, yet t = 3 is excluded.
    c = ExprMgr_and(em, c,
                    ExprMgr_or(em, ExprMgr_and(em, rel(env, GE, q0), rel(env, GE, q)),
                               ExprMgr_and(em, rel(env, LE, q0), rel(env, LE, q))));
    if (extra) c = ExprMgr_and(em, c, korlix_poly_monotone_cond(env, q));
  }
  return c;
}

// Rebuilds the connectives and converts polynomials only at the relations, whose two sides must
// both be polynomials. A bare boolean variable or any other node is an internal error.
node_ptr korlix_poly_be_to_expr(VamorEnv* env, node_ptr c) {
  ExprMgr* em = em_of(env);
  const int type = node_get_type(c);
  switch (type) {
    case TRUE:
    case FALSE:
      return c;
    case IMPLIES: case IFF: case OR: case XOR: case XNOR: case AND:
      return shared(env, type, korlix_poly_be_to_expr(env, car(c)), korlix_poly_be_to_expr(env, cdr(c)));
    case NOT:
      return ExprMgr_not(em, korlix_poly_be_to_expr(env, car(c)));
    case EQUAL: case LT: case GT: case LE: case GE:
      return shared(env, type, korlix_poly_to_expr(env, car(c)), korlix_poly_to_expr(env, cdr(c)));
    default:
      ErrorMgr_internal_error(err_of(env), "%s:%d:%s: Unexpected node type %d\n", SOURCE, __LINE__,
                              "korlix_poly_be_to_expr", type);
  }
}
