// From expressions to solver terms: the top-level entry (predicate
// normalisation, typing, committing the determinisation variables the
// encoding needed) and the worker that translates node kind by node kind.
//
// Times: t >= 0 is a time step; DREV_ENC_UNTIMED_CURRENT (-2) is the untimed
// time, whose current-state variables are taken at step 0, and
// DREV_ENC_UNTIMED_NEXT (-1) its next state (step 1). The arithmetic flag
// says whether a missing operand stands for the numeral 1 or for true.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/drevlin/enc/drevEncInt.h"
#include "addons/drevlin/enc/drev_compat.h"
#include "core/compile/PredicateNormaliser.h"
#include "core/compile/compileBool.h"
#include "core/compile/compileCone.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbCache.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/dd/dd.h"
#include "core/node/Set.h"
#include "core/node/node_env.h"
#include "core/node/normalizers/normalizers.h"
#include "core/wff/symb_services.h"

namespace {


// Turns expressions into solver terms. The top-level entry normalises and types an expression,
// then hands it to a recursive worker that first consults a memo keyed by node, time and
// arithmetic flag. Predicates that can be made Boolean are rewritten first; what is left goes to a
// switch on the node kind, which calls the worker again for the operands. Rewriting may add
// variables to a pending layer held in the encoder; the top-level entry commits that layer once
// the term is built, and later rewrites open a new one. The error helpers do not return.
SymbType_ptr type_of(DrevEnc_ptr self, node_ptr e) {
  return TypeChecker_get_expression_type(SymbTable_get_type_checker(drev_enc_st(self)), e, nullptr);
}

// A missing operand is never a word, so callers may test a child before knowing that it exists.
// The bitwise and word branches of the switch depend on this.
bool is_word(DrevEnc_ptr self, node_ptr e) { return e != nullptr && SymbType_is_word(type_of(self, e)); }
bool is_signed_word(DrevEnc_ptr self, node_ptr e) {
  return e != nullptr && SymbType_is_signed_word(type_of(self, e));
}
// A missing operand counts as Boolean, the opposite of the word tests, because an absent node
// stands for true wherever the arithmetic flag is off.
bool is_bool(DrevEnc_ptr self, node_ptr e) { return e == nullptr || SymbType_is_boolean(type_of(self, e)); }


/* The step at which the untimed or timed t reads variables. */
int step_of(int t) {
  if (t == DREV_ENC_UNTIMED_CURRENT) return 0;
  if (t == DREV_ENC_UNTIMED_NEXT) return 1;
  return t;
}

/* The flattened expression as a shared node: the memo is keyed by node
   identity, and the flattener builds fresh nodes. */
node_ptr flatten_shared(DrevEnc_ptr self, node_ptr e) {
  node_ptr flat = Compile_FlattenExpr(drev_enc_st(self), e, nullptr);
  MasterNormalizer* norm = static_cast<MasterNormalizer*>(VamorEnv_get_value(drev_enc_env(self), ENV_NODE_NORMALIZER));
  return norm != nullptr ? MasterNormalizer_normalize_node(norm, flat) : flat;
}

// Folds n to a number and returns it as an int; whole is used only to show the enclosing
// expression in the message. The error call has to leave the function, since the next statement
// dereferences v, which may be null at that point.
int flatten_to_int(DrevEnc_ptr self, node_ptr n, node_ptr whole) {
  node_ptr v = Compile_FlattenToNumber(drev_enc_st(self), n, nullptr);
  if (v == nullptr || node_get_type(v) != NUMBER)
    drev_enc_error_with_node(self, "A constant integer was expected in: ", whole);
  return NODE_TO_INT(car(v));
}

// Width of a term in bits, read from the solver's own type and not from the symbol table, so it is
// also right for intermediate terms that have no node of their own.
size_t bv_width(DrevEnc_ptr self, drev_term t) {
  size_t w = 0;
  drev_is_bv_type(self->solver_env, drev_term_get_type(t), &w);
  return w;
}

// The value travels to the solver as decimal text (base 10), so what can be expressed here is
// bounded by 64 bits whatever the width is.
drev_term bv_const(DrevEnc_ptr self, uint64_t value, size_t width) {
  return drev_make_bv_number(self->solver_env, std::to_string(value).c_str(), width, 10);
}

// --------------------------------------------------- determinisation layer

void setup_det_layer(DrevEnc_ptr self) {
  // One pending layer is shared by all rewrites until it is committed; a call while it is pending
  // changes nothing.
  if (self->det_layer != nullptr) return;
  VamorEnv* env = drev_enc_env(self);
  SymbTable_ptr st = drev_enc_st(self);
  const intptr_t stored = reinterpret_cast<intptr_t>(VamorEnv_get_value(env, ENV_DREV_ENC_DET_LAYER_NUM));
  // The environment holds the next number to try plus one, because an absent value reads as 0 and
  // must stay distinguishable. With nothing stored n starts at 1; if layer 1 is free, 3 is stored
  // and the next call starts at 3 - 1 = 2. Keeping the counter in the environment spares a second
  // encoder from probing the names from the beginning.
  int n = stored != 0 ? static_cast<int>(stored) - 1 : 1;
  char name[18];
  for (;;) {
    const int written = std::snprintf(name, sizeof(name), "DREV_%s_%03d", "determ", n);
    // The buffer takes 17 characters and the terminator. The fixed part uses 12, so numbers of up
    // to five digits fit; beyond that the name would be cut and could match a layer that already
    // exists, hence the hard stop.
    if (written < 0 || written >= static_cast<int>(sizeof(name)))
      drev_enc_internal_error(self, "%s:%d:%s: String buffer overflow", __FILE__, __LINE__, "drev_enc_setup_det_layer");
    // The counter is only a hint: the symbol table has the last word on whether a name is taken.
    if (!SymbTable_has_layer(st, name)) break;
    ++n;
  }
  self->det_layer = SymbTable_create_layer(st, name, INSERT_LOW);
  VamorEnv_set_or_replace_value(env, ENV_DREV_ENC_DET_LAYER_NUM, reinterpret_cast<void*>(intptr_t{n + 2}));
}

/* Booleanises a finite-domain predicate; the determinisation variables it
   needs are declared at every existing step. */
node_ptr booleanise(DrevEnc_ptr self, node_ptr e) {
  // The layer has to exist before the conversion, which adds its fresh variables there. Comparing
  // the number of variables before and after tells whether this predicate needed any; if not, the
  // declaration work is skipped.
  setup_det_layer(self);
  SymbLayer_ptr layer = self->det_layer;
  const int before = SymbLayer_get_vars_num(layer);
  node_ptr b = Compile_expr2bexpr_in_layer(self->bdd_enc, layer, e);
  if (SymbLayer_get_vars_num(layer) != before) {
    NodeList_ptr vars = drev_enc_layer_vars(self, layer);
    // Steps 0 to max_time already have their variables declared, so the new ones must catch up on
    // each of them before the rewritten predicate is translated and looks them up.
    for (int t = 0; t <= self->max_time; ++t) {
      ListIter_ptr it;
      NODE_LIST_FOREACH(vars, it) { drev_enc_declare_var_at_time(self, NodeList_elem_at(vars, it), t); }
    }
    drev_enc_add_encodable_vars(self, vars);
    NodeList_destroy(vars);
  }
  return b;
}

/* x = next(x), x = x@k and their negations over one declared variable
   become bitwise equivalences at the two explicit steps, so no
   determinisation variable is needed. Null when the rule does not apply. */
node_ptr same_var_equality(DrevEnc_ptr self, node_ptr e, int t) {
  const int kind = node_get_type(e);
  if (kind != EQDEF && kind != EQUAL && kind != NOTEQUAL) return nullptr;
  node_ptr sides[2] = {car(e), cdr(e)};
  int times[2] = {t, t};
  // An init() around the left side is dropped, so that init(x) is compared as x at the time being
  // encoded.
  if (sides[0] != nullptr && node_get_type(sides[0]) == SMALLINIT) sides[0] = car(sides[0]);
  for (int i = 0; i < 2; ++i) {
    if (sides[i] == nullptr) return nullptr;
    if (node_get_type(sides[i]) == NEXT) {
      sides[i] = car(sides[i]);
      // At t = 3, x = next(x) gives the times 3 and 4. At the untimed current time a plain or next
      // side keeps a negative time, and the test below then turns the rule down, leaving the
      // predicate to the general route.
      times[i] = t + 1;
    } else if (node_get_type(sides[i]) == ATTIME) {
      times[i] = NODE_TO_INT(car(cdr(sides[i])));
      sides[i] = car(sides[i]);
    }
  }
  SymbTable_ptr st = drev_enc_st(self);
  // Sides are compared by node identity, which is enough for shared nodes. The name must also be a
  // declared variable, because the rule works on its bits; a define or a compound expression goes
  // the general way.
  if (sides[0] != sides[1] || times[0] < 0 || times[1] < 0 || !SymbTable_is_symbol_var(st, sides[0])) return nullptr;
  ExprMgr* em = drev_enc_exprs(self);
  // A scalar variable is taken apart into its encoding bits; otherwise the variable serves as its
  // own single bit. Both branches yield a list that this function has to destroy.
  NodeList_ptr bits = BoolEnc_is_var_scalar(self->bool_enc, sides[0]) ? BoolEnc_get_var_bits(self->bool_enc, sides[0])
                                                                        : NodeList_create_with_elem(sides[0]);
  // Equality is a conjunction over the bits and so starts from true; inequality is a disjunction
  // of differences and starts from false. For a variable with bits b0 and b1 at times 3 and 4,
  // equality becomes (b0@3 iff b0@4) and (b1@3 iff b1@4), while inequality becomes (b0@3 xor b0@4)
  // or (b1@3 xor b1@4).
  node_ptr result = kind == NOTEQUAL ? ExprMgr_false(em) : ExprMgr_true(em);
  ListIter_ptr it;
  NODE_LIST_FOREACH(bits, it) {
    node_ptr b = NodeList_elem_at(bits, it);
    node_ptr b1 = ExprMgr_attime(em, b, times[0], st), b2 = ExprMgr_attime(em, b, times[1], st);
    result = kind == NOTEQUAL ? ExprMgr_or(em, result, ExprMgr_xor(em, b1, b2))
                              : ExprMgr_and(em, result, ExprMgr_iff(em, b1, b2));
  }
  NodeList_destroy(bits);
  if (drev_enc_verbose_ge(self, 5))
    Logger_log(drev_enc_logger(self), "rewriting @%d{%s} --> %s\n", t, drev_enc_sprint(self, e).c_str(),
               drev_enc_sprint(self, result).c_str());
  // A result identical to the input is reported as "does not apply", so the caller falls back to
  // the general conversion.
  return result != e ? result : nullptr;
}

// The kinds that the worker tries to rewrite before dispatching. Any other kind skips the
// booleanisation test and goes directly to the switch.
bool is_predicate(int kind) {
  switch (kind) {
    case EQDEF: case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE: case SETIN: case CAST_BOOL:
      return true;
    default: return false;
  }
}

/* Whether a predicate that cannot be booleanised can be encoded as it is:
   its operands are of one kind the solver handles natively. */
bool natively_encodable(DrevEnc_ptr self, node_ptr e) {
  auto native = [&](SymbType_ptr t) {
    return SymbType_is_infinite_precision(t) || SymbType_is_intarray(t) || SymbType_is_wordarray(t) ||
           SymbType_is_boolean(t) || (self->native_word_support && SymbType_is_word(t));
  };
  // A cast has a single operand, so it is judged before the check that requires both children.
  if (node_get_type(e) == CAST_BOOL) return native(type_of(self, car(e)));
  if (car(e) == nullptr || cdr(e) == nullptr) return false;
  // Both sides must belong to the same family: an infinite-precision operand against a Boolean or
  // a word is refused here and goes to the predicate normaliser. Words count only when the encoder
  // uses native bit-vectors.
  SymbType_ptr l = type_of(self, car(e)), r = type_of(self, cdr(e));
  if (SymbType_is_infinite_precision(l) && SymbType_is_infinite_precision(r)) return true;
  if (SymbType_is_intarray(l) && SymbType_is_intarray(r)) return true;
  if (SymbType_is_wordarray(l) && SymbType_is_wordarray(r)) return true;
  if (SymbType_is_boolean(l) && SymbType_is_boolean(r)) return true;
  return self->native_word_support && SymbType_is_word(l) && SymbType_is_word(r);
}

/* The predicate over finite and infinite domains rewritten so that its
   atoms are of one kind (the predicate normaliser pushes the finite parts
   into case splits). */
node_ptr normalise_predicate(DrevEnc_ptr self, node_ptr e) {
  SymbTable_ptr st = drev_enc_st(self);
  PredicateNormaliser_ptr pn = PredicateNormaliser_create(st);
  node_ptr r = PredicateNormaliser_normalise_expr(pn, e);
  PredicateNormaliser_destroy(pn);
  // Function applications call for a further normalisation of the rewritten expression; with no
  // function in the symbol table that pass is skipped.
  if (SymbTable_get_functions_num(st) > 0) r = drev_enc_normalize(self, r);
  return r;
}

// ---------------------------------------------------------------- constants

drev_term number_to_term(DrevEnc_ptr self, node_ptr n, bool a) {
  drev_env env = self->solver_env;
  // The end of a list or an absent operand: the flag picks the neutral element, 1 in an arithmetic
  // context and true in a Boolean one.
  if (n == nullptr) return a ? drev_make_number(env, "1") : drev_make_true(env);
  switch (node_get_type(n)) {
    case TRUE: return drev_make_true(env);
    case FALSE: return drev_make_false(env);
    case NUMBER: return drev_make_number(env, std::to_string(NODE_TO_INT(car(n))).c_str());
    case NUMBER_REAL: return drev_make_number(env, node_env_atom_text(n));
    case NUMBER_FRAC: {
      const std::string text = node_env_atom_text(n);
      // The first two characters of the text are a prefix that is not handed on; the solver
      // receives what follows. A text of two characters or fewer becomes an empty string, so the
      // index never runs past its end.
      return drev_make_number(env, text.size() > 2 ? text.c_str() + 2 : "");
    }
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD: {
      WordNumber_ptr w = reinterpret_cast<WordNumber_ptr>(car(n));
      // Signed and unsigned words both pass their unsigned value: a bit-vector carries no sign,
      // and signedness comes back later through the choice of operator, which is made from the
      // node's type.
      return bv_const(self, WordNumber_get_unsigned_value(w), static_cast<size_t>(WordNumber_get_width(w)));
    }
    case NUMBER_EXP: return drev_compat_exp_number_to_term(env, n);
    case UWCONST:
    // Word constants written as constructors are folded first, and the resulting literal comes
    // back through this function.
    case SWCONST: return number_to_term(self, flatten_shared(self, n), a);
    default: break;
  }
  drev_enc_internal_error(self, "DrevEnc %s: Unexpected node type [%d]\n", "drev_enc_number_to_term",
                          node_get_type(n));
}

// ------------------------------------------------------------------ symbols

drev_term symbol_to_term(DrevEnc_ptr self, node_ptr e, int t, bool a) {
  SymbTable_ptr st = drev_enc_st(self);
  ResolvedSymbol rs = SymbTable_resolve_symbol(st, e, nullptr);
  if (ResolvedSymbol_is_error(&rs)) ResolvedSymbol_throw_error(&rs, drev_enc_env(self));
  node_ptr name = ResolvedSymbol_get_resolved_name(&rs);
  // A define has no solver variable. Its flattened body is encoded at the same time and with the
  // same flag, so a define used under next reads its variables one step later as well.
  if (ResolvedSymbol_is_define(&rs))
    return drev_enc_expr_to_term_recur(self, SymbTable_get_define_flatten_body(st, name), t, a);
  if (ResolvedSymbol_is_var(&rs)) {
    // A pure integer enumeration is not a solver variable either: its place is taken by an
    // expression over its Boolean encoding, which the worker translates at the same t.
    if (SymbType_is_pure_int_enum(SymbTable_get_var_type(st, name)))
      return drev_enc_expr_to_term_recur(self, BoolEnc_var_encoding(self->bool_enc, name), t, a);
    // Untimed times map to real steps here, for example -2 to step 0 and -1 to step 1. Steps
    // beyond max_time are declared on demand, which must come before the lookup.
    const int k = step_of(t);
    if (k > self->max_time) DrevEnc_declare_vars_up_to_time(self, k);
    drev_term term = DrevEnc_get_var_term_at_time(self, name, k);
    // Looking up an undeclared variable yields an error term. It is caught here, where the name is
    // known, to give a precise message; a word without native support is told apart because only
    // its bits have been encoded.
    if (DREV_ERROR_TERM(term)) {
      if (SymbType_is_word(SymbTable_get_var_type(st, name)) && !self->native_word_support)
        drev_enc_error_with_node(self,
                                 "Native word support is off: a word variable is encoded by its bits and cannot be "
                                 "used as a whole here: ",
                                 name);
      drev_enc_error_with_node(self, "The SMT encoder has no term for the variable (its layer is not committed): ",
                               name);
    }
    return term;
  }
  if (ResolvedSymbol_is_constant(&rs))
    drev_enc_error_with_node(self, "A symbolic constant cannot be encoded on its own: ", name);
  drev_enc_error_with_node(self, "Unknown leaf: ", e);
}

// ------------------------------------------------------------ word helpers

/* The shift amount as a bit-vector the width of the shifted operand; null
   when the amount is wider than the operand (the caller widens instead). */
drev_term shift_amount(DrevEnc_ptr self, node_ptr amount, int t, size_t width);

// Carries the target width to the leaf callback below, whose signature has no room for it. It must
// be set immediately before the diagram is traversed, and being thread-local it keeps encoders on
// different threads from disturbing each other.
thread_local int add_leaf_width = 0;

node_ptr add_int_to_word_leaf(node_ptr leaf, node_ptr, VamorEnv* env) {
  // Leaves that are not plain numbers pass through unchanged.
  if (leaf == nullptr || node_get_type(leaf) != NUMBER) return leaf;
  WordNumberMgr* words = static_cast<WordNumberMgr*>(VamorEnv_get_value(env, ENV_WORD_NUMBER_MGR));
  NodeMgr* nm = static_cast<NodeMgr*>(VamorEnv_get_value(env, ENV_NODE_MGR));
  const int v = NODE_TO_INT(car(leaf));
  WordNumber_ptr w = WordNumberMgr_integer_to_word_number(words, static_cast<uint64_t>(v < 0 ? 0 : v), add_leaf_width);
  return NodeMgr_find_node(nm, NUMBER_UNSIGNED_WORD, NODE_PTR(w), nullptr);
}

// Only integer amounts are brought to the given width. A word amount comes back in its own width,
// narrower or wider than the operand, and encode_shift has to reconcile the two.
drev_term shift_amount(DrevEnc_ptr self, node_ptr amount, int t, size_t width) {
  if (is_word(self, amount)) return drev_enc_expr_to_term_recur(self, amount, t, true);
  node_ptr v = Compile_FlattenToNumber(drev_enc_st(self), amount, nullptr);
  if (v != nullptr && node_get_type(v) == NUMBER) {
    const int k = NODE_TO_INT(car(v));
    if (k < 0) drev_enc_error_with_node(self, "Negative shift amount: ", amount);
    return bv_const(self, static_cast<uint64_t>(k), width);
  }
  // An integer amount that is not constant: its values as words of the
  // operand's width, over the variables' bits (so it must be finite).
  if (!Compile_is_expr_booleanizable(drev_enc_st(self), amount, false, nullptr))
    drev_enc_error_with_node(self, "A shift amount must be a word or a bounded integer for drevlin: ", amount);
  DdManager* dd = BddEnc_get_dd_manager(self->bdd_enc);
  add_handle add = BddEnc_expr_to_add(self->bdd_enc, amount, nullptr);
  add_leaf_width = static_cast<int>(width);
  // The mapped diagram is a new one with its own reference, so the integer diagram is released
  // right after it and the mapped one once it has been turned back into an expression.
  add_handle words = add_monadic_apply(dd, add_int_to_word_leaf, add);
  add_free(dd, add);
  node_ptr expr = BddEnc_add_to_expr(self->bdd_enc, words, nullptr);
  add_free(dd, words);
  return drev_enc_expr_to_term_recur(self, expr, t, true);
}

drev_term encode_shift(DrevEnc_ptr self, node_ptr e, int t, bool a) {
  drev_env env = self->solver_env;
  node_ptr x = car(e);
  // Signedness is taken from the node because the term no longer shows it. It decides between
  // arithmetic and logical right shift, and between sign and zero extension when the operand has
  // to be widened.
  const bool is_signed = is_signed_word(self, x);
  drev_term value = drev_enc_expr_to_term_recur(self, x, t, a);
  const size_t w = bv_width(self, value);
  drev_term s = shift_amount(self, cdr(e), t, w);
  const size_t ws = bv_width(self, s);
  auto shift = [&](drev_term v, drev_term by) {
    if (node_get_type(e) == LSHIFT) return drev_compat_make_bv_lshl(env, v, by);
    return is_signed ? drev_compat_make_bv_ashr(env, v, by) : drev_compat_make_bv_lshr(env, v, by);
  };
  // The solver's shifts take operands of equal width, so a narrow amount is zero-extended: a 3-bit
  // amount on an 8-bit value gets 5 leading zeros. Amounts are treated as unsigned even when the
  // value is signed.
  if (ws < w) s = drev_make_bv_zext(env, w - ws, s);
  if (ws <= w) return shift(value, s);
  // A wider amount: shift the operand extended to the amount's width and
  // keep its low bits, which is the shift by the amount's full value.
  drev_term wide = is_signed ? drev_make_bv_sext(env, ws - w, value) : drev_make_bv_zext(env, ws - w, value);
  // With an 8-bit value and a 10-bit amount, the value is extended by 2 bits, shifted at width 10
  // and cut back to bits 7..0. Truncating the amount instead would turn a shift by 256 into a
  // shift by 0.
  return drev_make_bv_extract(env, w - 1, 0, shift(wide, s));
}

drev_term encode_resize(DrevEnc_ptr self, node_ptr e, int t, bool a) {
  drev_env env = self->solver_env;
  node_ptr x = car(e);
  const int n = flatten_to_int(self, cdr(e), e);
  drev_term v = drev_enc_expr_to_term_recur(self, x, t, a);
  const int w = static_cast<int>(bv_width(self, v));
  if (n <= 0) drev_enc_error_with_node(self, "A word cannot be resized to a width below 1: ", e);
  if (n == w) return v;
  const bool is_signed = is_signed_word(self, x);
  if (n < w) {
    if (!is_signed) return drev_make_bv_extract(env, static_cast<size_t>(n - 1), 0, v);
    drev_term sign = drev_make_bv_extract(env, static_cast<size_t>(w - 1), static_cast<size_t>(w - 1), v);
    // a signed word resized to one bit keeps only its sign bit
    if (n == 1) return sign;
    // Narrowing a signed word keeps the sign bit and the lowest n - 1 bits: from 8 to 4 bits the
    // result is bit 7 followed by bits 2..0. The one-bit case has to be handled before this line,
    // because n - 2 would be negative there.
    return drev_make_bv_concat(env, sign, drev_make_bv_extract(env, static_cast<size_t>(n - 2), 0, v));
  }
  return is_signed ? drev_make_bv_sext(env, static_cast<size_t>(n - w), v)
                   : drev_make_bv_zext(env, static_cast<size_t>(n - w), v);
}

drev_term encode_divide(DrevEnc_ptr self, node_ptr e, int t) {
  drev_env env = self->solver_env;
  node_ptr l = car(e), r = cdr(e);
  // Words divide with the solver's own operators and accept any divisor. The checks for a constant
  // and non-zero divisor below concern numbers only, where a variable divisor would make the
  // problem non-linear.
  if (is_word(self, l)) {
    drev_term rt = drev_enc_expr_to_term_recur(self, r, t, true);
    drev_term lt = drev_enc_expr_to_term_recur(self, l, t, true);
    return is_signed_word(self, l) ? drev_make_bv_sdiv(env, lt, rt) : drev_make_bv_udiv(env, lt, rt);
  }
  ErrorMgr* em = drev_enc_errors(self);
  Set_t deps = Compile_get_expression_dependencies(drev_enc_st(self), r, nullptr);
  // A divisor that depends on no variable counts as constant, even when it is a compound
  // expression. The set is released before the error can be raised, since that call does not come
  // back.
  const bool constant = Set_is_empty(deps);
  Set_release(deps);
  if (!constant) ErrorMgr_error_division_by_non_constant(em, e);
  drev_term rt = DrevEnc_expr_to_term(self, r);
  // The zero test relies on the solver simplifying the equality of two numerals: only when it
  // collapses to the literal true is the divisor reported as zero.
  if (drev_term_is_true(env, drev_make_equal(env, rt, drev_make_number(env, "0"))))
    ErrorMgr_error_division_by_zero(em, e);
  drev_term lt = drev_enc_expr_to_term_recur(self, l, t, true);
  drev_term q = drev_compat_make_divide(env, lt, rt);
  if (!SymbType_is_integer(type_of(self, e))) return q;
  // Integer division truncates towards zero, as the framework computes it:
  // the floor of a non-negative quotient, minus the floor of the negated
  // negative one.
  drev_term zero = drev_make_number(env, "0");
  // For -7 / 2 the quotient is -3.5; negated it is 3.5, its floor is 3, and negating again gives
  // -3. A plain floor would give -4. For 7 / 2 the other branch takes floor(3.5) = 3.
  drev_term up = drev_compat_make_negate(env, drev_make_floor(env, drev_compat_make_negate(env, q)));
  return drev_make_term_ite(env, drev_compat_make_geq(env, q, zero), drev_make_floor(env, q), up);
}

drev_term encode_function(DrevEnc_ptr self, node_ptr e, int t) {
  drev_env env = self->solver_env;
  SymbTable_ptr st = drev_enc_st(self);
  node_ptr f = car(e);
  // The type is fetched only for names known to be functions; anything else ends in the error on
  // the next line.
  NFunction_ptr type = SymbTable_is_symbol_function(st, f) ? SymbTable_get_function_type(st, f) : nullptr;
  if (type == nullptr) drev_enc_error_with_node(self, "Unknown function: ", f);
  if (!NFunction_is_uninterpreted(type)) drev_enc_error(self, "Interpreted functions not supported yet\n");
  drev_decl* decl = static_cast<drev_decl*>(find_assoc(self->function_decls, f));
  if (decl == nullptr)
    drev_enc_error_with_node(self, "The SMT encoder has no declaration for the function (its layer is not committed): ",
                             f);
  const bool word_result = SymbType_is_word(NFunction_get_return_type(type));
  std::vector<drev_term> args;
  for (node_ptr l = cdr(e); l != nullptr; l = cdr(l)) {
    node_ptr x = car(l);
    drev_term arg = drev_enc_expr_to_term_recur(self, x, t, true);
    // Boolean arguments are passed as 1 or 0, because the declaration takes no Boolean there.
    // Whether that is a number or a word is decided by the function's return type, not by the
    // argument.
    if (is_bool(self, x)) {
      drev_term one = word_result ? bv_const(self, 1, 2) : drev_make_number(env, "1");
      drev_term zero = word_result ? bv_const(self, 0, 2) : drev_make_number(env, "0");
      arg = drev_make_term_ite(env, arg, one, zero);
    }
    args.push_back(arg);
  }
  // The argument array is handed over without a length, so its size must match the declared arity
  // before the solver reads it.
  if (args.size() != drev_decl_get_arity(*decl))
    drev_enc_error_with_node(self, "Wrong number of arguments in the function application: ", e);
  return drev_make_function(env, *decl, args.data());
}

drev_term encode_constarray(DrevEnc_ptr self, node_ptr e, int t, bool a) {
  node_ptr type = car(e);
  drev_type dt{};
  // The array type is either written out or borrowed from a variable with typeof; in the second
  // case the name is resolved first, so that the type is looked up under its full name.
  if (type != nullptr && node_get_type(type) == TYPEOF) {
    SymbTable_ptr st = drev_enc_st(self);
    ResolvedSymbol rs = SymbTable_resolve_symbol(st, car(type), nullptr);
    if (ResolvedSymbol_is_error(&rs)) ResolvedSymbol_throw_error(&rs, drev_enc_env(self));
    node_ptr var = ResolvedSymbol_get_resolved_name(&rs);
    if (!SymbTable_is_symbol_var(st, var)) drev_enc_error_with_node(self, "typeof needs a variable: ", car(type));
    dt = drev_enc_symb_type_to_drev_type(self, SymbTable_get_var_type(st, var));
  } else {
    dt = drev_enc_type_node_to_drev_type(self, type);
  }
  drev_term v = drev_enc_expr_to_term_recur(self, cdr(e), t, a);
  return drev_make_array_const(self->solver_env, dt, v);
}

/* A node kind no encoding exists for: one message naming it. */
[[noreturn]] void unsupported(DrevEnc_ptr self, const char* what, node_ptr e) {
  drev_enc_error_with_node(self, (std::string(what) + ": ").c_str(), e);
}

// ----------------------------------------------------------------- dispatch

drev_term dispatch(DrevEnc_ptr self, node_ptr e, int t, bool a) {
  drev_env env = self->solver_env;
  // Encodes an operand at the current time. Nearly all cases bind the right operand to a local
  // before encoding the left one: C++ does not fix the order in which call arguments are
  // evaluated, and encoding has side effects such as declaring variables, so the order is made
  // explicit.
  auto enc = [&](node_ptr x, bool flag) { return drev_enc_expr_to_term_recur(self, x, t, flag); };
  node_ptr L = car(e), R = cdr(e);
  const int kind = node_get_type(e);
  switch (kind) {
    case ATTIME: {
      // The explicit time replaces t for the operand, except that below an untimed next it moves
      // one step on: x@3 is read at step 4.
      const int k = NODE_TO_INT(car(R)) + (t == DREV_ENC_UNTIMED_NEXT ? 1 : 0);
      DrevEnc_declare_vars_up_to_time(self, k);
      return drev_enc_expr_to_term_recur(self, L, k, a);
    }
    case NEXT: {
      int nt;
      // The untimed times form a pair, so next leads from -2 to -1 and no further. An explicit
      // time simply advances, from 3 to 4 for instance.
      if (t == DREV_ENC_UNTIMED_CURRENT)
        nt = DREV_ENC_UNTIMED_NEXT;
      else if (t == DREV_ENC_UNTIMED_NEXT)
        drev_enc_error_with_node(self, "Shifting twice next: ", e);
      else
        nt = t + 1;
      DrevEnc_declare_vars_up_to_time(self, step_of(nt));
      return drev_enc_expr_to_term_recur(self, L, nt, a);
    }
    case AND:
    // A list is read as the conjunction of its elements. Its end is a null right child, which
    // becomes true because the flag is passed as false on the Boolean branch.
    case CONS:
      if (is_word(self, L)) {
        drev_term r = enc(R, a);
        return drev_make_bv_and(env, enc(L, a), r);
      } else {
        drev_term r = enc(R, false);
        return drev_make_and(env, enc(L, false), r);
      }
    case OR:
      if (is_word(self, L)) {
        drev_term r = enc(R, a);
        return drev_make_bv_or(env, enc(L, a), r);
      } else {
        drev_term r = enc(R, false);
        return drev_make_or(env, enc(L, false), r);
      }
    case NOT:
      return is_word(self, L) ? drev_make_bv_not(env, enc(L, a)) : drev_make_not(env, enc(L, false));
    case IMPLIES: {
      drev_term r = enc(R, a);
      drev_term l = enc(L, a);
      // Words have no implication operator, so l -> r is built bitwise as (not l) or r.
      return is_word(self, L) ? drev_make_bv_or(env, drev_make_bv_not(env, l), r) : drev_compat_make_implies(env, l, r);
    }
    case IFF:
    case XNOR:
      if (is_word(self, L)) {
        drev_term r = enc(R, a);
        return drev_make_bv_not(env, drev_make_bv_xor(env, enc(L, a), r));
      } else {
        drev_term r = enc(R, false);
        return drev_make_iff(env, enc(L, false), r);
      }
    case XOR:
      if (is_word(self, L)) {
        drev_term r = enc(R, a);
        return drev_make_bv_xor(env, enc(L, a), r);
      } else {
        drev_term r = enc(R, false);
        return drev_compat_make_xor(env, enc(L, false), r);
      }
    case EQDEF:
    case EQUAL:
    case NOTEQUAL: {
      if (kind == EQDEF && L != nullptr && node_get_type(L) == SMALLINIT) L = car(L);
      drev_term eq;
      // Equality between two Booleans is an equivalence of formulas; all other operands are
      // compared as terms, with a missing side standing for 1. An absent side counts as Boolean,
      // so it becomes true when the other side is Boolean.
      if (is_bool(self, L) && is_bool(self, R)) {
        drev_term r = enc(R, false);
        eq = drev_make_iff(env, enc(L, false), r);
      } else {
        drev_term r = enc(R, true);
        eq = drev_make_equal(env, enc(L, true), r);
      }
      return kind == NOTEQUAL ? drev_make_not(env, eq) : eq;
    }
    case LT:
    case GT:
    case LE:
    case GE: {
      if (is_word(self, L)) {
        const bool sgn = is_signed_word(self, L);
        drev_term r = enc(R, false);
        drev_term l = enc(L, false);
        switch (kind) {
          case LT: return sgn ? drev_make_bv_slt(env, l, r) : drev_make_bv_ult(env, l, r);
          case GT: return sgn ? drev_compat_make_bv_sgt(env, l, r) : drev_compat_make_bv_ugt(env, l, r);
          case LE: return sgn ? drev_make_bv_sleq(env, l, r) : drev_make_bv_uleq(env, l, r);
          default: return sgn ? drev_compat_make_bv_sgeq(env, l, r) : drev_compat_make_bv_ugeq(env, l, r);
        }
      }
      drev_term r = enc(R, true);
      drev_term l = enc(L, true);
      switch (kind) {
        case LT: return drev_compat_make_lt(env, l, r);
        case GT: return drev_compat_make_gt(env, l, r);
        case LE: return drev_make_leq(env, l, r);
        default: return drev_compat_make_geq(env, l, r);
      }
    }
    case PLUS:
    case MINUS:
    case TIMES: {
      if (is_word(self, L)) {
        drev_term r = enc(R, a);
        drev_term l = enc(L, a);
        if (kind == PLUS) return drev_make_bv_add(env, l, r);
        if (kind == MINUS) return drev_make_bv_sub(env, l, r);
        return drev_make_bv_mul(env, l, r);
      }
      drev_term r = enc(R, true);
      drev_term l = enc(L, true);
      if (kind == PLUS) return drev_make_plus(env, l, r);
      if (kind == MINUS) return drev_compat_make_minus(env, l, r);
      return drev_make_times(env, l, r);
    }
    case UMINUS:
      return is_word(self, L) ? drev_make_bv_neg(env, enc(L, a)) : drev_compat_make_negate(env, enc(L, true));
    case DIVIDE: return encode_divide(self, e, t);
    case MOD: {
      if (!is_word(self, L)) unsupported(self, "mod is supported only for words by drevlin", e);
      drev_term r = enc(R, a);
      drev_term l = enc(L, a);
      return is_signed_word(self, L) ? drev_make_bv_srem(env, l, r) : drev_make_bv_urem(env, l, r);
    }
    case CASE:
    case IFTHENELSE: {
      node_ptr c = car(L), v = cdr(L);
      // A FAILURE in place of the remaining branches marks the end of the case. The last branch
      // then yields its value without its condition, with a message printed unless that condition
      // is the literal true: a : 1; b : 2 becomes ite(a, 1, 2).
      if (R != nullptr && node_get_type(R) == FAILURE) {
        if (c == nullptr || node_get_type(c) != TRUE)
          StreamMgr_print_error(drev_enc_streams(self), "at line %d CASE has no explicit default condition\n",
                                node_get_lineno(R));
        return enc(v, a);
      }
      drev_term rest = enc(R, a);
      drev_term then = enc(v, a);
      return drev_compat_make_ite(env, enc(c, false), then, rest);
    }
    case CAST_WORD1:
      return drev_compat_make_ite(env, enc(L, a), bv_const(self, 1, 1), bv_const(self, 0, 1));
    case CAST_SIGNED:
    // Changing signedness leaves the bits alone, so the operand's term is reused. The cast still
    // matters to enclosing operators, which ask the type of the node and not of the term.
    case CAST_UNSIGNED: return enc(L, a);
    case CAST_BOOL:
    case CAST_TOINT: {
      node_ptr flat = flatten_shared(self, e);
      // Progress is possible only if flattening produced a different node. Without this test an
      // unchanged cast would be sent back to the worker with the same key and recurse without end.
      if (flat == e) unsupported(self, "This conversion is not supported by drevlin", e);
      return enc(flat, a);
    }
    case EXTEND: {
      const int n = flatten_to_int(self, R, e);
      if (n < 0) drev_enc_error_with_node(self, "A word cannot be extended by a negative amount: ", e);
      drev_term x = enc(L, a);
      return is_signed_word(self, L) ? drev_make_bv_sext(env, static_cast<size_t>(n), x)
                                     : drev_make_bv_zext(env, static_cast<size_t>(n), x);
    }
    case WRESIZE: return encode_resize(self, e, t, a);
    case BIT_SELECTION: {
      const int h = flatten_to_int(self, car(R), e), l = flatten_to_int(self, cdr(R), e);
      // The bounds are checked as ints before being converted to size_t, where a negative value
      // would turn into a huge one.
      if (h < l || l < 0) drev_enc_error_with_node(self, "Invalid bit selection: ", e);
      return drev_make_bv_extract(env, static_cast<size_t>(h), static_cast<size_t>(l), enc(L, a));
    }
    case CONCATENATION: {
      drev_term r = enc(R, false);
      return drev_make_bv_concat(env, enc(L, false), r);
    }
    case LSHIFT:
    case RSHIFT: return encode_shift(self, e, t, a);
    case WAREAD: {
      drev_term i = enc(R, true);
      return drev_make_array_read(env, enc(L, true), i);
    }
    case WAWRITE: {
      drev_term v = enc(cdr(R), a);
      drev_term i = enc(car(R), a);
      return drev_make_array_write(env, enc(L, a), i, v);
    }
    case CONSTARRAY: return encode_constarray(self, e, t, a);
    case FLOOR: return drev_make_floor(env, enc(L, a));
    case NFUNCTION: return encode_function(self, e, t);
    case TRUE: case FALSE: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC:
    case NUMBER_REAL: case NUMBER_EXP: case UWCONST: case SWCONST:
      return number_to_term(self, e, a);
    case WSIZEOF: return number_to_term(self, flatten_shared(self, e), a);
    case ATOM: case DOT: case ARRAY: case BIT: case WORDARRAY: case INTARRAY:
      return symbol_to_term(self, e, t, a);
    case CONTEXT:
      print_node_on_output(drev_enc_env(self), L);
      return enc(R, a);
    case FAILURE:
      drev_enc_error(self, "%s", ErrorMgr_failure_get_message(drev_enc_errors(self), e));
    case EU: case AU: case EBU: case ABU: case EX: case AX: case EF: case AF: case EG: case AG: case S: case U:
    case T: case V: case EBF: case EBG: case ABF: case ABG: case X: case G: case F: case Y: case Z: case H:
    case O:
      unsupported(self, "Temporal ops not supported by drevlin", e);
    case MINU:
    case MAXU: unsupported(self, "Min/Max operation not supported by drevlin", e);
    case UNION:
    case SETIN: unsupported(self, "Sets operation not supported by drevlin", e);
    case LROTATE:
    case RROTATE: unsupported(self, "Rotation word operations not yet supported by drevlin", e);
    case SMALLINIT: unsupported(self, "Unexpect init()", e);
    default: break;
  }
  drev_enc_error(self, "DrevEnc %s: Unexpected node type [%d]: %s\n", "drev_enc_expr_to_term_recur", kind,
                 drev_enc_sprint(self, e).c_str());
}

}  // namespace

drev_term drev_enc_expr_to_term_recur(DrevEnc_ptr self, node_ptr e, int t, bool a) {
  drev_env env = self->solver_env;
  if (e == nullptr) return a ? drev_make_number(env, "1") : drev_make_true(env);
  const DrevEncExprKey key{e, t, a};
  // The flag belongs to the key because the same node can hold a missing operand that means 1 in
  // one context and true in another.
  auto found = self->expr_memo->map.find(key);
  if (found != self->expr_memo->map.end()) return drev_term{found->second};

  node_ptr work = e;
  if (is_predicate(node_get_type(e))) {
    // The cheap same-variable rule is tried first, as it adds no variables. Predicates the solver
    // can take as they are stay unchanged, and the remaining ones are split by the normaliser.
    if (Compile_is_expr_booleanizable(drev_enc_st(self), e, self->native_word_support, nullptr)) {
      node_ptr rewritten = same_var_equality(self, e, t);
      work = rewritten != nullptr ? rewritten : booleanise(self, e);
    } else if (!natively_encodable(self, e)) {
      work = normalise_predicate(self, e);
    }
  }
  // A rewritten predicate goes through the worker again (it may need
  // booleanising in turn); one that rewrote to itself is dispatched.
  drev_term result = work != e ? drev_enc_expr_to_term_recur(self, work, t, a) : dispatch(self, e, t, a);
  if (DREV_ERROR_TERM(result)) {
    const char* why = drev_last_error_message(env);
    drev_enc_error(self, "The SMT solver cannot encode the expression %s\nDrevlin error: %s",
                   drev_enc_sprint(self, e).c_str(), why != nullptr ? why : "");
  }
  // The term is stored under the original node even when a rewritten one was encoded, so a
  // repeated predicate is not booleanised again and gets no second set of variables. Storing after
  // the recursion also means failures leave no entry.
  self->expr_memo->map.emplace(key, result.impl);
  return result;
}

// Hands the pending layer over to both encoders. An empty layer is left pending so the next
// expression can use it. A committed one moves to det_layers and the field is cleared, which makes
// the next booleanisation create a layer under a new name instead of adding variables to one
// already committed.
void drev_enc_commit_det_layer(DrevEnc_ptr self) {
  SymbLayer_ptr layer = self->det_layer;
  if (layer == nullptr) return;
  if (SymbLayer_get_state_vars_num(layer) + SymbLayer_get_frozen_vars_num(layer) +
          SymbLayer_get_input_vars_num(layer) ==
      0)
    return;
  const char* name = SymbLayer_get_name(layer);
  BaseEnc_commit_layer(self->bool_enc, name);
  BaseEnc_commit_layer(self, name);
  Slist_push(self->det_layers, layer);
  self->det_layer = nullptr;
}

// Encodes at the untimed current time, so plain variables are read at step 0 and those under next
// at step 1. The flag follows from the type: only a Boolean expression treats a missing operand as
// true. The type check must precede the worker, which picks its operators by type. The division
// case also calls this function for its divisor, so a commit can happen in the middle of an outer
// translation; later rewrites then simply open another layer.
drev_term DrevEnc_expr_to_term(DrevEnc_ptr self, node_ptr expr) {
  SymbTable_ptr st = drev_enc_st(self);
  PredicateNormaliser_ptr pn = PredicateNormaliser_create(st);
  node_ptr e = PredicateNormaliser_normalise_specification(pn, expr);
  PredicateNormaliser_destroy(pn);
  if (SymbTable_get_functions_num(st) > 0) e = drev_enc_normalize(self, e);
  if (drev_enc_verbose_ge(self, 7))
    Logger_log(drev_enc_logger(self), "%s:%d:%s: Normalized expression:\n%s\n\n", __FILE__, __LINE__,
               "DrevEnc_expr_to_term", drev_enc_sprint(self, e).c_str());
  SymbType_ptr type = type_of(self, e);
  if (SymbType_is_error(type))
    drev_enc_error_with_node(self, "Attempting to encode a not well typed expression: ", e);
  drev_term term = drev_enc_expr_to_term_recur(self, e, DREV_ENC_UNTIMED_CURRENT, !SymbType_is_boolean(type));
  drev_enc_commit_det_layer(self);
  return term;
}
