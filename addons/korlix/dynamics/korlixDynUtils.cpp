// Expression algebra of flow constraints.
#include "addons/korlix/dynamics/korlixDynUtils.h"

#include <vector>

#include "addons/korlix/compile/KorlixCompiler.h"
#include "addons/korlix/dynamics/korlixDynEnv.h"
#include "addons/korlix/parser/korlix_nodes.h"
#include "addons/korlix/utils/korlixModelUtils.h"
#include "addons/korlix/utils/korlixRationals.h"
#include "addons/korlix/utils/korlixSymbUtils.h"
#include "core/compile/compileCone.h"
#include "core/compile/dependency/FormulaDependency.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/utils/Pair.h"

using namespace korlix_dyn;

namespace {

// Rewrites flow constraints algebraically and classifies their dynamics. An expression is first
// turned into a fraction of two sums, a relation is then brought to the form of a sum compared
// with 0, its summands are separated by a predicate, and the common term of the selected ones is
// divided out to solve for it. These steps depend on flat sums of PLUS nodes, so subtraction is
// rewritten as the addition of negated summands. The guessing functions stand apart from this
// chain and choose a class from linearity and from the variables involved. Returned Pairs belong
// to the caller, and their nodes outlive them.
const char* const SOURCE = "addons/korlix/dynamics/korlixDynUtils.cpp";

bool is_constant_kind(int type) {
  switch (type) {
    case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL:
    case NUMBER_EXP:
      return true;
    default:
      return false;
  }
}

bool is_name_kind(int type) { return type == ATOM || type == DOT || type == ARRAY; }

bool is_continuous_type(SymbType* t) { return t != nullptr && SymbType_is_continuous(t); }
bool is_real_type(SymbType* t) { return t != nullptr && SymbType_is_real(t); }

bool is_continuous_var(SymbTable* st, node_ptr v) {
  return SymbTable_is_symbol_var(st, v) && is_continuous_type(SymbTable_get_var_type(st, v));
}

// The empty set is answered here, without asking the type helper.
bool set_has_continuous(SymbTable* st, Set_t vars) {
  return !Set_is_empty(vars) && kor_lix_utils_set_has_var_of_type(st, vars, is_continuous_type);
}

/* The summands of a sum (PLUS nodes only), rightmost first: the stack is
   pushed left then right, so the right operand pops first. */
std::vector<node_ptr> summands(node_ptr sum) {
  // For (a + b) + c the result is c, b, a. A null sum gives an empty list, and a MINUS node is
  // kept whole as one summand, which is why callers that need its parts must have rewritten it
  // before.
  std::vector<node_ptr> out;
  std::vector<node_ptr> stack = {sum};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n == nullptr) continue;
    if (node_get_type(n) == PLUS) {
      stack.push_back(car(n));
      stack.push_back(cdr(n));
    } else {
      out.push_back(n);
    }
  }
  return out;
}

/* The summands of a - b walked as a + (-b): each with its sign. */
std::vector<std::pair<node_ptr, bool>> signed_summands(node_ptr sum) {
  // The flag is true for a summand that is subtracted overall, and it flips on the right side of
  // each MINUS. For a - (b - c) the result is c with false, b with true and a with false.
  std::vector<std::pair<node_ptr, bool>> out;
  std::vector<std::pair<node_ptr, bool>> stack = {{sum, false}};
  while (!stack.empty()) {
    auto [n, negative] = stack.back();
    stack.pop_back();
    if (n == nullptr) continue;
    if (node_get_type(n) == PLUS) {
      stack.push_back({car(n), negative});
      stack.push_back({cdr(n), negative});
    } else if (node_get_type(n) == MINUS) {
      stack.push_back({car(n), negative});
      stack.push_back({cdr(n), !negative});
    } else {
      out.push_back({n, negative});
    }
  }
  return out;
}

// A null accumulator stands for a sum not yet started, so no result begins with a superfluous 0.
// The function or_zero turns a sum that stayed empty into the number 0.
node_ptr add(ExprMgr* em, node_ptr acc, node_ptr s) { return acc == nullptr ? s : ExprMgr_plus(em, acc, s); }
node_ptr or_zero(ExprMgr* em, node_ptr s) { return s == nullptr ? ExprMgr_number(em, 0) : s; }

// Removes an existing minus instead of stacking a second one, so negating -x gives x.
node_ptr negate_summand(ExprMgr* em, node_ptr s) {
  return node_get_type(s) == UMINUS ? car(s) : ExprMgr_unary_minus(em, s);
}

bool is_relation(int type) {
  switch (type) {
    case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE: return true;
    default: return false;
  }
}

}  // namespace

// Returns a bit mask: 1 for a derivative of a continuous variable, 2 for anything that rules the
// term out, such as a plain variable, and 0 for constants. Products combine the bits of their
// factors, so 3 * der(x) gives 0 | 1 = 1, while y * der(x) gives 2 | 1 = 3. Sums are not accepted,
// so a term must be a single summand.
int kor_lix_dyn_utils_term_is_der_aux(VamorEnv* env, SymbTable* st, node_ptr term, bool in_denominator) {
  const int type = node_get_type(term);
  if (is_name_kind(type) || type == NEXT) return 2;
  if (is_constant_kind(type)) return 0;
  switch (type) {
    case UMINUS: return kor_lix_dyn_utils_term_is_der_aux(env, st, car(term), in_denominator);
    case TIMES:
      return kor_lix_dyn_utils_term_is_der_aux(env, st, car(term), in_denominator) |
             kor_lix_dyn_utils_term_is_der_aux(env, st, cdr(term), in_denominator);
    case DIVIDE:
      return kor_lix_dyn_utils_term_is_der_aux(env, st, car(term), false) |
             kor_lix_dyn_utils_term_is_der_aux(env, st, cdr(term), true);
    case DER:
      if (in_denominator) return 2;
      return is_continuous_var(st, car(term)) ? 1 : 2;
    default:
      UTILS_UNREACHABLE_IN(SOURCE, "kor_lix_dyn_utils_term_is_der_aux");
  }
}

bool kor_lix_dyn_utils_term_is_der(VamorEnv* env, SymbTable* st, node_ptr term) {
  // Demands exactly 1, so a constant (0) fails as well as a derivative multiplied by a variable
  // (3). A product of two derivatives still passes here and is turned down later by the
  // factorisation.
  return kor_lix_dyn_utils_term_is_der_aux(env, st, term, false) == 1;
}

// Judges the term as a whole: one continuous variable among its NEXT dependencies is enough,
// whatever the other factors are. Unlike the derivative test, it therefore lets symbolic
// coefficients through.
bool kor_lix_dyn_utils_is_next_continuous_term(VamorEnv*, SymbTable* st, node_ptr term) {
  Set_t deps = Compile_get_expression_dependencies_by_kind(st, term, nullptr, DEP_FILTER_NEXT, false);
  const bool result = set_has_continuous(st, deps);
  Set_release(deps);
  return result;
}

bool kor_lix_dyn_utils_is_continuous_term(VamorEnv*, SymbTable* st, node_ptr term) {
  Set_t deps = Compile_get_expression_dependencies_by_kind(st, term, nullptr, DEP_FILTER_ALL_VARS, false);
  const bool result = set_has_continuous(st, deps);
  Set_release(deps);
  return result;
}

// Applies op to each summand and adds the results up again, so the outcome stays a flat sum that
// summands can take apart. The order of the summands is reversed on the way, and a null sum gives
// 0.
node_ptr kor_lix_dyn_utils_apply_to_summands(VamorEnv* env, SymbTable* st, int op, node_ptr sum, node_ptr second) {
  ExprMgr* em = em_of(env);
  node_ptr acc = nullptr;
  for (node_ptr s : summands(sum)) {
    node_ptr r = op == UMINUS ? negate_summand(em, s) : ExprMgr_resolve(em, st, op, s, second);
    acc = add(em, acc, r);
  }
  return or_zero(em, acc);
}

// Expands the product fully: (a + b) * (c + d) becomes b*d + b*c + a*d + a*c. The number of
// summands is the product of the two counts, so repeated use on long sums grows quickly. A null
// operand gives 0.
node_ptr kor_lix_dyn_utils_multiply_sums(VamorEnv* env, SymbTable*, node_ptr a, node_ptr b) {
  ExprMgr* em = em_of(env);
  node_ptr acc = nullptr;
  const std::vector<node_ptr> bs = summands(b);
  for (node_ptr r : summands(a))
    for (node_ptr q : bs) acc = add(em, acc, ExprMgr_times(em, r, q));
  return or_zero(em, acc);
}

// Returns (numerator, denominator), both expanded, with names, constants and derivatives as leaves
// over 1. For a/2 + b/3 the numerator is a*3 + b*2 and the denominator 2*3, apart from factors of
// 1. Common factors are not cancelled, and the sign of the denominator is not normalised, so users
// that compare must look at it.
Pair* kor_lix_dyn_utils_distribute_sum(VamorEnv* env, SymbTable* st, node_ptr expr) {
  ExprMgr* em = em_of(env);
  node_ptr e = Expr_simplify(em, st, expr);
  const int type = node_get_type(e);
  if (is_name_kind(type) || is_constant_kind(type) || type == DER) return Pair_create(e, ExprMgr_number(em, 1));
  auto parts = [&](node_ptr x, node_ptr* n, node_ptr* d) {
    Pair* p = kor_lix_dyn_utils_distribute_sum(env, st, x);
    *n = static_cast<node_ptr>(Pair_get_first(p));
    *d = static_cast<node_ptr>(Pair_get_second(p));
    Pair_destroy(p);
  };
  node_ptr n1, d1, n2, d2;
  switch (type) {
    case PLUS:
    case MINUS: {
      parts(car(e), &n1, &d1);
      parts(cdr(e), &n2, &d2);
      node_ptr right = kor_lix_dyn_utils_multiply_sums(env, st, n2, d1);
      // Negates summand by summand and then adds, because a MINUS node in the numerator would
      // later count as one summand.
      if (type == MINUS) right = kor_lix_dyn_utils_apply_to_summands(env, st, UMINUS, right, nullptr);
      node_ptr num = ExprMgr_plus(em, kor_lix_dyn_utils_multiply_sums(env, st, n1, d2), right);
      return Pair_create(num, kor_lix_dyn_utils_multiply_sums(env, st, d1, d2));
    }
    case TIMES:
      parts(car(e), &n1, &d1);
      parts(cdr(e), &n2, &d2);
      return Pair_create(kor_lix_dyn_utils_multiply_sums(env, st, n1, n2), kor_lix_dyn_utils_multiply_sums(env, st, d1, d2));
    case DIVIDE:
      parts(car(e), &n1, &d1);
      parts(cdr(e), &n2, &d2);
      // Division multiplies crosswise: (a/2) / (b/3) becomes a*3 over 2*b. The divisor's
      // numerator, and with it any variables it has, ends up in the denominator.
      return Pair_create(kor_lix_dyn_utils_multiply_sums(env, st, n1, d2), kor_lix_dyn_utils_multiply_sums(env, st, d1, n2));
    case UMINUS:
      parts(car(e), &n1, &d1);
      return Pair_create(kor_lix_dyn_utils_apply_to_summands(env, st, UMINUS, n1, nullptr), d1);
    case NEXT:
      parts(car(e), &n1, &d1);
      return Pair_create(kor_lix_dyn_utils_apply_to_summands(env, st, NEXT, n1, nullptr), d1);
    default:
      UTILS_UNREACHABLE_IN(SOURCE, "kor_lix_dyn_utils_distribute_sum");
  }
}

// With l = nl/dl and r = nr/dr the new left side is nl*dr - nr*dl, so x/2 = y/3 becomes x*3 +
// (-y)*2 = 0. EQUAL and NOTEQUAL need no look at the denominators' sign, whereas order relations
// do.
node_ptr kor_lix_dyn_utils_move_to_lhs(VamorEnv* env, SymbTable* st, node_ptr relation) {
  ExprMgr* em = em_of(env);
  Pair* l = kor_lix_dyn_utils_distribute_sum(env, st, car(relation));
  Pair* r = kor_lix_dyn_utils_distribute_sum(env, st, cdr(relation));
  auto nl = static_cast<node_ptr>(Pair_get_first(l)), dl = static_cast<node_ptr>(Pair_get_second(l));
  auto nr = static_cast<node_ptr>(Pair_get_first(r)), dr = static_cast<node_ptr>(Pair_get_second(r));
  Pair_destroy(l);
  Pair_destroy(r);
  node_ptr neg_nr = kor_lix_dyn_utils_apply_to_summands(env, st, UMINUS, nr, nullptr);
  node_ptr lhs = ExprMgr_plus(em, kor_lix_dyn_utils_multiply_sums(env, st, nl, dr),
                              kor_lix_dyn_utils_multiply_sums(env, st, neg_nr, dl));
  const int type = node_get_type(relation);
  if (type != EQUAL && type != NOTEQUAL) {
    // l - r = lhs / (dl·dr): an order relation keeps its direction only when
    // the denominators' product is positive (der(x) / (-1) >= 1 reads
    // der(x) <= -1). A product of unknown sign is multiplied in once more, so
    // that lhs·dl·dr has the sign of l - r wherever the fractions are defined.
    node_ptr den = kor_lix_dyn_utils_multiply_sums(env, st, dl, dr);
    const int sign = kor_lix_utils_constant_sign(Expr_simplify(em, st, den));
    if (sign < 0) {
      // The operator is kept and the left side negated instead, which has the same effect as
      // turning the relation round.
      lhs = kor_lix_dyn_utils_apply_to_summands(env, st, UMINUS, lhs, nullptr);
    } else if (sign == 0) {
      lhs = kor_lix_dyn_utils_multiply_sums(env, st, lhs, den);
    }
  }
  return ExprMgr_resolve(em, st, type, lhs, ExprMgr_number(em, 0));
}

// Returns (selected, rest) such that selected stands on one side and rest on the other. For 2 *
// der(x) - 4 = 0 and the derivative predicate this is 2 * der(x) and 4. A side without summands is
// the number 0, which solve_relation takes as a sign that there is nothing to solve for.
Pair* kor_lix_dyn_utils_split_relation(VamorEnv* env, SymbTable* st, node_ptr relation, KorlixTermPred pred) {
  ExprMgr* em = em_of(env);
  node_ptr moved = kor_lix_dyn_utils_move_to_lhs(env, st, relation);
  // The simplifying constructor may fold a relation between constants.
  node_ptr s = ExprMgr_number(em, 0);
  if (moved != nullptr && is_relation(node_get_type(moved))) {
    s = car(moved);
    // The constructor may have put the zero on the left; the sum is then the right operand.
    if (ExprMgr_is_number(em, s, 0)) s = cdr(moved);
  }
  node_ptr selected = nullptr;
  node_ptr rest = nullptr;
  for (node_ptr x : summands(s)) {
    if (pred(env, st, x)) {
      selected = add(em, selected, x);
    } else {
      // These summands cross to the other side of the relation and so change their sign.
      rest = add(em, rest, kor_lix_dyn_utils_apply_to_summands(env, st, UMINUS, x, nullptr));
    }
  }
  return Pair_create(or_zero(em, selected), or_zero(em, rest));
}

// Returns t with each leaf that satisfies pred replaced by 1, which leaves the coefficient, and
// records the replaced leaves in counts. For 3 * der(x) the result is 3 * 1, with der(x) counted
// once. Null means that a matching term sits inside a sum and cannot be factored out here.
node_ptr kor_lix_dyn_utils_split_constants_in_atom(VamorEnv* env, SymbTable* st, node_ptr t, KorlixTermPred pred,
                                                   hash_ptr counts, bool negated) {
  ExprMgr* em = em_of(env);
  const int type = node_get_type(t);
  if (is_name_kind(type) || is_constant_kind(type) || type == NEXT || type == DER) {
    if (!pred(env, st, t)) return t;
    // A missing key is read as a null pointer and so as a count of 0. Occurrences in a numerator
    // add 1 and those in a divisor subtract 1.
    const intptr_t count = reinterpret_cast<intptr_t>(find_assoc(counts, t));
    insert_assoc(counts, t, reinterpret_cast<void*>(count + (negated ? -1 : 1)));
    if (negated) {
      SymbType* tt = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), t, nullptr);
      // A real term in a divisor leaves a real 1 behind, so that the division does not become an
      // integer division.
      if (is_real_type(tt)) return kor_lix_utils_make_fraction(em, "1", "1");
    }
    return ExprMgr_number(em, 1);
  }
  switch (type) {
    case PLUS:
    case MINUS:
      // A sum without a matching term is an ordinary factor and goes into the coefficient
      // unchanged.
      return pred(env, st, t) ? nullptr : t;
    case TIMES: {
      node_ptr a = kor_lix_dyn_utils_split_constants_in_atom(env, st, car(t), pred, counts, negated);
      if (a == nullptr) return nullptr;
      node_ptr b = kor_lix_dyn_utils_split_constants_in_atom(env, st, cdr(t), pred, counts, negated);
      return b == nullptr ? nullptr : ExprMgr_times(em, a, b);
    }
    case DIVIDE: {
      node_ptr a = kor_lix_dyn_utils_split_constants_in_atom(env, st, car(t), pred, counts, negated);
      if (a == nullptr) return nullptr;
      // The divisor flips the direction of counting, and a nested divisor flips it back. For
      // der(x) / der(x) the count ends at 1 - 1 = 0, which single_term rejects.
      node_ptr b = kor_lix_dyn_utils_split_constants_in_atom(env, st, cdr(t), pred, counts, !negated);
      return b == nullptr ? nullptr : ExprMgr_divide(em, a, b);
    }
    case UMINUS: {
      node_ptr a = kor_lix_dyn_utils_split_constants_in_atom(env, st, car(t), pred, counts, negated);
      return a == nullptr ? nullptr : ExprMgr_unary_minus(em, a);
    }
    default:
      UTILS_UNREACHABLE_IN(SOURCE, "kor_lix_dyn_utils_split_constants_in_atom");
  }
}

namespace {

/* The one term counted, when the table holds exactly one and it occurs
   once in a numerator: a summand such as der(x)*der(x) or der(x)/der(x) is
   no multiple of der(x), and factorising it would give a wrong
   coefficient. */
node_ptr single_term(hash_ptr counts) {
  struct Seen {
    node_ptr term = nullptr;
    int entries = 0;
    intptr_t count = 0;
  } seen;
  assoc_foreach(
      counts,
      [](void* key, void* value, void* arg) -> assoc_retval {
        auto* s = static_cast<Seen*>(arg);
        s->term = static_cast<node_ptr>(key);
        s->count = reinterpret_cast<intptr_t>(value);
        ++s->entries;
        return ASSOC_CONTINUE;
      },
      &seen);
  return seen.entries == 1 && seen.count == 1 ? seen.term : nullptr;
}

}  // namespace

// Succeeds only when each summand is a multiple of one and the same term, and returns that term
// with the sum of the coefficients. For 2 * next(x) + 3 * next(x) these are next(x) and the sum of
// 3 and 2; adding next(y) makes the result null.
Pair* kor_lix_dyn_utils_factorize_sum(VamorEnv* env, SymbTable* st, node_ptr sum, KorlixTermPred pred) {
  ExprMgr* em = em_of(env);
  node_ptr term = nullptr;
  node_ptr coefficient = nullptr;
  for (auto [s, negative] : signed_summands(sum)) {
    // The minus is put on the summand itself, so it ends up in the coefficient.
    node_ptr summand = negative ? ExprMgr_unary_minus(em, s) : s;
    hash_ptr counts = new_assoc();
    node_ptr c = kor_lix_dyn_utils_split_constants_in_atom(env, st, summand, pred, counts, false);
    node_ptr t = c == nullptr ? nullptr : single_term(counts);
    free_assoc(counts);
    // Terms are compared as node pointers. The table has already been freed at this point, so
    // leaving early does not leak it.
    if (t == nullptr || (term != nullptr && t != term)) return nullptr;
    term = t;
    coefficient = add(em, coefficient, c);
  }
  if (term == nullptr) return nullptr;
  return Pair_create(term, coefficient);
}

// For 2 * der(x) = 4 * y + 6 the selected part is 2 * der(x), the coefficient is 2, and the result
// is der(x) with the sum of 4 * y / 2 and 6 / 2. Null means either that no summand satisfies pred
// or that the selected ones share no single term; callers must check for it.
Pair* kor_lix_dyn_utils_solve_relation(VamorEnv* env, SymbTable* st, node_ptr relation, KorlixTermPred pred) {
  ExprMgr* em = em_of(env);
  Pair* split = kor_lix_dyn_utils_split_relation(env, st, relation, pred);
  auto selected = static_cast<node_ptr>(Pair_get_first(split));
  auto rest = static_cast<node_ptr>(Pair_get_second(split));
  Pair_destroy(split);
  if (ExprMgr_is_number(em, selected, 0)) return nullptr;
  Pair* f = kor_lix_dyn_utils_factorize_sum(env, st, selected, pred);
  if (f == nullptr) return nullptr;
  auto term = static_cast<node_ptr>(Pair_get_first(f));
  auto coefficient = static_cast<node_ptr>(Pair_get_second(f));
  Pair_destroy(f);
  // Multiplying by the fraction 1/1 keeps the division from being an integer one: 3 divided by 2
  // must stay 3/2 and not become 1.
  node_ptr divisor = ExprMgr_times(em, coefficient, kor_lix_utils_make_fraction(em, "1", "1"));
  return Pair_create(term, kor_lix_dyn_utils_apply_to_summands(env, st, DIVIDE, rest, divisor));
}

Pair* kor_lix_dyn_utils_solve_for_next(VamorEnv* env, SymbTable* st, node_ptr relation) {
  return kor_lix_dyn_utils_solve_relation(env, st, relation, kor_lix_dyn_utils_is_next_continuous_term);
}

Pair* kor_lix_dyn_utils_solve_for_der(VamorEnv* env, SymbTable* st, node_ptr relation) {
  return kor_lix_dyn_utils_solve_relation(env, st, relation, kor_lix_dyn_utils_term_is_der);
}

// For a linear equality the variables outside derivatives decide: none, as in der(x) = 2, gives
// constant rate; continuous ones, as in der(x) = y, give linear; other ones alone give linear
// parametric. An inequality with such variables counts as non-linear. The flag constant_rate is
// cleared here but never set to true, so the caller must initialise it.
int kor_lix_dyn_utils_guess_pred_flow_dynamics(VamorEnv* env, SymbTable* st, node_ptr atom, bool* constant_rate) {
  const int type = node_get_type(atom);
  switch (type) {
    case TRUE:
    case FALSE:
      return KORLIX_DYN_CONSTANT_RATE;
    case EQUAL:
    case LT:
    case GT:
    case LE:
    case GE: {
      if (!kor_lix_compile_utils_is_linear(st, atom)) return KORLIX_DYN_NON_LINEAR;
      Pair* comb = kor_lix_compile_utils_get_flow_var_comb(st, atom);
      auto ders = static_cast<Set_t>(Pair_get_first(comb));
      auto vars = static_cast<Set_t>(Pair_get_second(comb));
      Pair_destroy(comb);
      int result;
      if (Set_is_empty(vars)) {
        result = KORLIX_DYN_CONSTANT_RATE;
      } else if (type != EQUAL) {
        result = KORLIX_DYN_NON_LINEAR;
      } else if (kor_lix_utils_set_has_var_of_type(st, vars, is_continuous_type)) {
        *constant_rate = false;
        // Real variables next to the continuous ones act as parameters, so the mixed case gets the
        // parametric class.
        result = kor_lix_utils_set_has_var_of_type(st, vars, is_real_type) ? KORLIX_DYN_LINEAR_PARAMETRIC
                                                                          : KORLIX_DYN_LINEAR;
      } else {
        result = KORLIX_DYN_LINEAR_PARAMETRIC;
      }
      Set_release(ders);
      Set_release(vars);
      return result;
    }
    default:
      ErrorMgr_internal_error(err_of(env), "%s:%d:%s: Unexpected node type found %d.", SOURCE, __LINE__,
                              "kor_lix_dyn_utils_guess_pred_flow_dynamics", type);
  }
}

// Classifies an atom of an explicit solution instead of a flow: linear if the linearity check
// passes, polynomial otherwise. As in the flow case, constant_rate may be cleared but is never set
// to true.
int kor_lix_dyn_utils_guess_pred_sol_dynamics(VamorEnv* env, SymbTable* st, node_ptr atom, bool* constant_rate) {
  const int type = node_get_type(atom);
  switch (type) {
    case EQUAL:
    case LT:
    case GT:
    case LE:
    case GE:
      if (kor_lix_compile_utils_is_linear(st, atom)) return KORLIX_DYN_LINEAR_SOLUTION;
      if (type != EQUAL) *constant_rate = false;
      return KORLIX_DYN_POLY_SOLUTION;
    default:
      ErrorMgr_internal_error(err_of(env), "%s:%d:%s: Unexpected node type found %d.", SOURCE, __LINE__,
                              "kor_lix_dyn_utils_guess_pred_sol_dynamics", type);
  }
}

// Collects the classes of all atoms in a set, so equal classes appear once. For (m -> der(x) = 2)
// & der(y) = y, with y continuous, the set holds constant rate and linear. Choosing one class from
// several is left to the caller.
Set_t kor_lix_dyn_utils_guess_expr_dynamics(VamorEnv* env, SymbTable* st, node_ptr constraint, bool is_solution,
                                            bool* constant_rate) {
  Set_t classes = Set_make_empty();
  auto classify = [&](node_ptr body) {
    KorlixConjIter* it = KorlixConjIter_create(body);
    for (; !KorlixConjIter_is_end(it); KorlixConjIter_next(it)) {
      node_ptr atom = KorlixConjIter_get(it);
      if (node_get_type(atom) == TRUE) continue;
      const int c = is_solution ? kor_lix_dyn_utils_guess_pred_sol_dynamics(env, st, atom, constant_rate)
                                : kor_lix_dyn_utils_guess_pred_flow_dynamics(env, st, atom, constant_rate);
      // Adding may yield a different set, so the result must be assigned back.
      classes = Set_add_member(classes, NODE_FROM_INT(c));
    }
    KorlixConjIter_destroy(it);
  };
  KorlixConjIter* it = KorlixConjIter_create(constraint);
  for (; !KorlixConjIter_is_end(it); KorlixConjIter_next(it)) {
    node_ptr c = KorlixConjIter_get(it);
    switch (node_get_type(c)) {
      // Only the consequence describes the dynamics; the condition is not classified. The
      // consequence may itself be a conjunction, which classify walks atom by atom.
      case IMPLIES: classify(cdr(c)); break;
      case OR: UTILS_UNREACHABLE_IN(SOURCE, "kor_lix_dyn_utils_guess_expr_dynamics");
      case TRUE: break;
      default: classify(c);
    }
  }
  KorlixConjIter_destroy(it);
  // A constraint that is trivially true leaves no class behind. It counts as constant rate, so the
  // returned set is never empty.
  if (Set_is_empty(classes)) classes = Set_add_member(classes, NODE_FROM_INT(KORLIX_DYN_CONSTANT_RATE));
  return classes;
}
