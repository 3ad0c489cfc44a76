// Model-building utilities of the hybrid add-on.
#include "addons/korlix/utils/korlixModelUtils.h"

#include <sys/resource.h>

#include <cmath>
#include <cstdio>

#include "addons/korlix/parser/korlix_nodes.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "core/node/NodePkg.h"
#include "core/node/node_env.h"
#include "core/parser/compile_services.h"
#include "core/utils/Olist.h"
#include "core/utils/Slist.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

namespace {

// Finds unused layer and symbol names, and builds the conditions under which variables keep their
// values. The type of a variable, asked through KorlixSymbols, decides the shape of its frame
// condition, and arrays are unfolded element by element. The timed form splits that condition with
// the conjunct iterator and puts each part at two times. The rest makes real constants, asks the
// solver for a sign and measures CPU time.
ExprMgr* env_expr_mgr(VamorEnv* env) { return static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }

node_ptr text_node(VamorEnv* env, int type, const char* text) {
  auto* strings = static_cast<UStringMgr*>(VamorEnv_get_value(env, ENV_STRING_MGR));
  // Node sharing compares the string pointer, so the text must come from the string manager for
  // equal texts to give the same node.
  return NodeMgr_find_node(NodeMgr_get(env), type, NODE_PTR(ustring_mgr_string_alloc(strings, text)), nullptr);
}

/* The frame condition of `var`'s type over the name `x`. */
node_ptr frame_condition(VamorEnv* env, const KorlixSymbols& st, node_ptr var, node_ptr x) {
  // `var` serves only to look up types, while the formula is written over `x`; the two differ when
  // the type is known under a longer name.
  ExprMgr* em = env_expr_mgr(env);
  switch (st.var_kind(var)) {
    case KorlixSymbols::BOOLEAN_VAR: return ExprMgr_iff(em, ExprMgr_next(em, x, nullptr), x);
    case KorlixSymbols::VALUE_VAR: return ExprMgr_equal(em, ExprMgr_next(em, x, nullptr), x, nullptr);
    case KorlixSymbols::ARRAY_VAR: {
      int lower = 0;
      int upper = -1;
      st.array_bounds(var, &lower, &upper);
      NodeMgr_ptr nodes = NodeMgr_get(env);
      node_ptr result = ExprMgr_true(em);
      // Both names are indexed in step so that each element finds its own type. For bounds 1..2
      // the result joins the condition of x[2] with that of x[1]; an empty range gives TRUE.
      for (int i = lower; i <= upper; ++i) {
        node_ptr index = ExprMgr_number(em, i);
        node_ptr element = frame_condition(env, st, NodeMgr_find_node(nodes, ARRAY, var, index),
                                           NodeMgr_find_node(nodes, ARRAY, x, index));
        result = ExprMgr_and(em, element, result);
      }
      return result;
    }
    default:
      // Whatever is not a variable of a known kind ends here, so callers must pass variables only.
      node_env_internal_error(env, "kor_lix_utils_create_fc: unmanged var type");
  }
}

// Moves to the leftmost conjunct of the tree on top of the stack and leaves the right halves it
// passes for later. For (a & b) & c it pushes c, then b, and stops at a, so b and c follow in
// order. The stack must not be empty.
void descend(KorlixConjIter* self) {
  node_ptr n = static_cast<node_ptr>(Slist_pop(self->stack));
  while (n != nullptr && node_get_type(n) == AND) {
    Slist_push(self->stack, cdr(n));
    n = car(n);
  }
  self->current = n;
}

double user_seconds() {
  // Only user time of this process counts, not kernel time, waiting or child processes such as
  // outside tools.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) * 1e-6;
}

}  // namespace

std::string kor_lix_utils_create_fresh_layer(KorlixSymbols& st, const std::string& base, int insert_policy) {
  for (int k = 0;; ++k) {
    const std::string name = base + "_" + std::to_string(k);
    if (!st.has_layer(name)) {
      // Creating the layer at once reserves the name: with base_0 and base_1 present this makes
      // base_2, and the next call makes base_3.
      st.create_layer(name, insert_policy, nullptr);
      return name;
    }
  }
}

std::string kor_lix_utils_get_or_create_layer(KorlixSymbols& st, const std::string& name, int insert_policy,
                                              const char* class_name) {
  // For a layer that already exists, the policy and the class name are ignored.
  if (!st.has_layer(name)) st.create_layer(name, insert_policy, class_name);
  return name;
}

// Nothing is declared here, so two calls in a row return the same name unless the caller declares
// the first one in between.
node_ptr kor_lix_utils_fresh_name(VamorEnv* env, const KorlixSymbols& st, const std::vector<std::string>* layers,
                                  node_ptr context, const char* base) {
  for (int k = 0;; ++k) {
    const std::string text = k == 0 ? std::string(base) : std::string(base) + std::to_string(k);
    node_ptr candidate = Compile_ConcatContexts(env, context, node_env_find_atom(env, text.c_str()));
    bool taken = st.is_declared(candidate);
    if (layers != nullptr) {
      // The given layers are asked separately from the table-wide check; a null list means that
      // check alone decides.
      for (const std::string& layer : *layers) taken = taken || st.layer_declares(layer, candidate);
    }
    if (!taken) return candidate;
  }
}

node_ptr kor_lix_utils_fresh_symbol(VamorEnv* env, const KorlixSymbols& st, node_ptr context, const char* base) {
  return kor_lix_utils_fresh_name(env, st, nullptr, context, base);
}

node_ptr kor_lix_utils_create_fc(VamorEnv* env, const KorlixSymbols& st, node_ptr var, node_ptr name) {
  return frame_condition(env, st, var, name);
}

node_ptr kor_lix_utils_create_fc_in_context(VamorEnv* env, node_ptr var, node_ptr context, bool in_context,
                                            const KorlixSymbols& st) {
  // The context is used for the type lookup alone: for x in p the type is that of p.x, but the
  // result reads next(x) = x.
  return frame_condition(env, st, in_context ? Compile_ConcatContexts(env, context, var) : var, var);
}

node_ptr kor_lix_utils_timed_frame_condition(VamorEnv* env, const KorlixSymbols& st, Set_t vars, int a, int b) {
  ExprMgr* em = env_expr_mgr(env);
  node_ptr result = ExprMgr_true(em);
  for (Set_Iterator_t it = Set_get_first(vars); !Set_iter_is_end(it); it = Set_iter_next(it)) {
    node_ptr x = Set_iter_get_member(it);
    // An array's condition is a conjunction over its elements, so it is taken apart to time each
    // element on its own.
    KorlixConjIter* conj = KorlixConjIter_create(frame_condition(env, st, x, x));
    for (; !KorlixConjIter_is_end(conj); KorlixConjIter_next(conj)) {
      node_ptr c = KorlixConjIter_get(conj);
      // the side that is not under next
      node_ptr d = node_get_type(car(c)) == NEXT ? cdr(c) : car(c);
      // Reusing the conjunct's own node type keeps <-> for Booleans and = for other values. With a
      // = 0 and b = 1, an integer x gives (x at 0) = (x at 1).
      result = ExprMgr_and(em, result,
                           NodeMgr_find_node(NodeMgr_get(env), node_get_type(c), ExprMgr_attime(em, d, a, nullptr),
                                             ExprMgr_attime(em, d, b, nullptr)));
    }
    KorlixConjIter_destroy(conj);
  }
  return result;
}

node_ptr kor_lix_utils_frame_condition_of_set(VamorEnv* env, const KorlixSymbols& st, node_ptr context, Set_t vars,
                                              bool in_context, node_ptr guard) {
  ExprMgr* em = env_expr_mgr(env);
  node_ptr result = ExprMgr_true(em);
  for (Set_Iterator_t it = Set_get_first(vars); !Set_iter_is_end(it); it = Set_iter_next(it)) {
    result = ExprMgr_and(em, result, kor_lix_utils_create_fc_in_context(env, Set_iter_get_member(it), context,
                                                                        in_context, st));
  }
  // An empty set leaves TRUE, and guard -> TRUE would say nothing, so TRUE is returned without the
  // guard.
  if (guard != nullptr && !ExprMgr_is_true(em, result))
    return NodeMgr_find_node(NodeMgr_get(env), IMPLIES, guard, result);
  return result;
}

bool kor_lix_utils_is_state_var_or_array(VamorEnv* env, const KorlixSymbols& st, node_ptr name) {
  // One element stands for the whole array, on the assumption that all have the same kind. For
  // bounds 1..3 over 0..1, the name a leads to a[1] and then a[1][0].
  while (st.is_variable_array(name)) {
    int lower = 0;
    int upper = -1;
    st.array_bounds(name, &lower, &upper);
    name = NodeMgr_find_node(NodeMgr_get(env), ARRAY, name, ExprMgr_number(env_expr_mgr(env), lower));
  }
  return st.is_state_var(name);
}

// `name` must be a variable array, and `out` is added to, not cleared. For a 2 by 2 array m from
// 0, the order is m[0][0], m[0][1], m[1][0], m[1][1].
void kor_lix_utils_expand_array_symbol(VamorEnv* env, const KorlixSymbols& st, node_ptr name, Olist* out) {
  int lower = 0;
  int upper = -1;
  st.array_bounds(name, &lower, &upper);
  for (int i = lower; i <= upper; ++i) {
    node_ptr element = NodeMgr_find_node(NodeMgr_get(env), ARRAY, name, ExprMgr_number(env_expr_mgr(env), i));
    if (st.is_variable_array(element)) {
      kor_lix_utils_expand_array_symbol(env, st, element, out);
    } else {
      Olist_append(out, element);
    }
  }
}

// A null expression gives an iterator that is already at its end. The caller destroys the iterator
// in either case.
KorlixConjIter* KorlixConjIter_create(node_ptr expr) {
  auto* self = new KorlixConjIter{nullptr, Slist_create()};
  if (expr != nullptr) {
    Slist_push(self->stack, expr);
    descend(self);
  }
  return self;
}

bool KorlixConjIter_is_end(const KorlixConjIter* self) { return self->current == nullptr; }
node_ptr KorlixConjIter_get(const KorlixConjIter* self) { return self->current; }

void KorlixConjIter_next(KorlixConjIter* self) {
  // The stack holds what is still to be visited, so when it is empty the current conjunct was the
  // last. Calling this again at the end changes nothing.
  if (Slist_is_empty(self->stack)) {
    self->current = nullptr;
  } else {
    descend(self);
  }
}

void KorlixConjIter_destroy(KorlixConjIter* self) {
  Slist_destroy(self->stack);
  delete self;
}

node_ptr kor_lix_utils_real_zero(VamorEnv* env) { return text_node(env, NUMBER_FRAC, "f'0/1"); }

node_ptr kor_lix_utils_real_to_expr(VamorEnv* env, double x) {
  if (std::fabs(x) < 1e-15) return kor_lix_utils_real_zero(env);
  char text[32];
  // "%g" keeps six significant digits, so 0.1234567 becomes 0.123457 and the node is an
  // approximation of x. The value must be finite, since infinity and NaN print as words.
  std::snprintf(text, sizeof text, "%g", std::fabs(x));
  node_ptr value = text_node(env, NUMBER_REAL, text);
  // The sign is kept out of the number's text: -2.5 becomes the unary minus of 2.5.
  return x < 0 ? ExprMgr_unary_minus(env_expr_mgr(env), value) : value;
}

int kor_lix_utils_sign(DrevEnc* enc, VamorEnv* env, node_ptr e) {
  ExprMgr* em = env_expr_mgr(env);
  node_ptr zero = ExprMgr_number(em, 0);
  if (ExprMgr_is_true(em, DrevEnc_normalize_expr(enc, ExprMgr_equal(em, e, zero, nullptr)))) return 0;
  if (ExprMgr_is_true(em, DrevEnc_normalize_expr(enc, ExprMgr_lt(em, e, zero)))) return -1;
  // This also covers an undecided sign: for x - 3 with x unconstrained neither test becomes TRUE,
  // so 1 does not prove that e is positive.
  return 1;
}

node_ptr kor_lix_utils_make_der(VamorEnv* env, node_ptr e) {
  return NodeMgr_find_node(NodeMgr_get(env), DER, e, nullptr);
}

void kor_lix_utils_time_start(double* time) { *time = user_seconds(); }
// The start time is overwritten: started at 1.5 and read at 4.0, the variable holds 2.5. Another
// measurement needs a new start.
void kor_lix_utils_time_elapsed(double* time) { *time = user_seconds() - *time; }
