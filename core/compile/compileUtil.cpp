// Compile status records, flat names and the temporal-formula simplifier.
#include <cstring>
#include <string>

#include "core/cinit/opt.h"
#include "core/compile/compile.h"
#include "core/node/NodePkg.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {
const char* const kStatusKey = "compile_status";
}

CompileStatus_ptr CompileStatus_create() { return new CompileStatus(); }
void CompileStatus_destroy(CompileStatus_ptr self) { delete self; }

// The record is made on first use, so callers get a usable pointer even before the package init
// has run. A new record is stored under the key at once, so later calls share it and see the same
// flags.
CompileStatus_ptr Compile_get_status(VamorEnv* env) {
  auto* status = static_cast<CompileStatus_ptr>(VamorEnv_get_value(env, kStatusKey));
  if (status == nullptr) {
    status = CompileStatus_create();
    VamorEnv_set_value(env, kStatusKey, status);
  }
  return status;
}

/* Replaces the environment's record by a fresh one (package init) or drops
   it (package quit, `fresh` false). */
void compile_status_renew(VamorEnv* env, bool fresh) {
  // Removing the old record before storing the new one keeps one record per environment. Pointers
  // obtained earlier from Compile_get_status are dangling after this call and must be fetched
  // again.
  CompileStatus_destroy(static_cast<CompileStatus_ptr>(VamorEnv_remove_value(env, kStatusKey)));
  if (fresh) VamorEnv_set_value(env, kStatusKey, CompileStatus_create());
}

// One expansion makes the getter and the setter of a flag whose member has the same name as the
// macro argument. Setters store 1 and take no value; going back to 0 needs one of the separate
// clear functions below, which exist for read_model, bmc_init and bmc_setup.
#define COMPILE_STATUS_FLAG(name)                                             \
  int CompileStatus_get_##name(CompileStatus_ptr self) { return self->name; } \
  void CompileStatus_set_##name(CompileStatus_ptr self) { self->name = 1; }
COMPILE_STATUS_FLAG(read_model)
COMPILE_STATUS_FLAG(hrc_built)
COMPILE_STATUS_FLAG(flatten_hierarchy)
COMPILE_STATUS_FLAG(encode_variables)
COMPILE_STATUS_FLAG(stage4)
COMPILE_STATUS_FLAG(stage5)
COMPILE_STATUS_FLAG(build_model)
COMPILE_STATUS_FLAG(build_flat_model)
COMPILE_STATUS_FLAG(build_bool_model)
COMPILE_STATUS_FLAG(bmc_init)
COMPILE_STATUS_FLAG(bmc_setup)
COMPILE_STATUS_FLAG(stage11)
COMPILE_STATUS_FLAG(coi_init)
#undef COMPILE_STATUS_FLAG
void CompileStatus_clear_read_model(CompileStatus_ptr self) { self->read_model = 0; }
void CompileStatus_clear_bmc_init(CompileStatus_ptr self) { self->bmc_init = 0; }
void CompileStatus_clear_bmc_setup(CompileStatus_ptr self) { self->bmc_setup = 0; }

// ------------------------------------------------------------------ flat names

node_ptr Compile_ConcatContexts(VamorEnv* env, node_ptr context, node_ptr name) {
  // The context is pushed down to the leftmost part of the name, and the nodes above it are
  // rebuilt on the way back. With context c, the name a.b becomes DOT(DOT(c, a), b), and a[1]
  // becomes the element 1 of c.a.
  NodeMgr_ptr nodes = NodeMgr_get(env);
  MasterNormalizer_ptr norm = MasterNormalizer_get(env);
  // An empty name adds nothing, so the result is the context itself in normal form.
  if (name == nullptr) return MasterNormalizer_normalize_node(norm, context);
  // The join of a context and a simple name is their DOT node over their
  // normal forms: normalised first, so that no DOT node over the name as
  // written is left in the table of shared nodes.
  // The name goes first, as a normalisation of the whole DOT node would take
  // its right child first: nodes are made in the same order.
  auto join_simple = [&](node_ptr simple) {
    node_ptr right = MasterNormalizer_normalize_node(norm, simple);
    node_ptr left = MasterNormalizer_normalize_node(norm, context);
    // The shared node over normal children is the normal form: marked so
    // here, where normalising it looked it up again.
    node_ptr joined = NodeMgr_find_node(nodes, DOT, left, right);
    nodes->mark_normal(joined);
    return joined;
  };
  switch (node_get_type(name)) {
    case ATOM:
    case NUMBER:
      return join_simple(name);
    case DOT:
      // A DOT without a left part is a simple name in disguise: joining its right part directly
      // avoids a recursive call on null, which would give the same context but through one more
      // step.
      if (car(name) == nullptr) return join_simple(cdr(name));
      return NodeMgr_find_node(nodes, DOT, Compile_ConcatContexts(env, context, car(name)),
                               MasterNormalizer_normalize_node(norm, cdr(name)));
    case BIT:
      // The bit number is passed on as it stands, since only the variable under it belongs to the
      // context.
      return NodeMgr_find_node(nodes, BIT, Compile_ConcatContexts(env, context, car(name)),
                               cdr(name));
    default:
      // Other node types, such as array accesses, take the context on their left child only. The
      // right child is normalised but gets no context, so an index must already be written as it
      // should appear.
      return NodeMgr_find_node(nodes, node_get_type(name),
                               Compile_ConcatContexts(env, context, car(name)),
                               MasterNormalizer_normalize_node(norm, cdr(name)));
  }
}

node_ptr Compile_find_atom(VamorEnv* env, const char* text) {
  // The string pointer itself sits in the left child of the ATOM node, which is why
  // sym_names_are_equal casts car back to a string before reading the text.
  auto* strings = static_cast<UStringMgr*>(VamorEnv_get_value(env, ENV_STRING_MGR));
  return NodeMgr_find_node(NodeMgr_get(env), ATOM,
                           NODE_PTR(ustring_mgr_string_alloc(strings, text)), nullptr);
}

bool sym_names_are_equal(VamorEnv* env, node_ptr a, node_ptr b) {
  // Pointer equality settles shared nodes at once, and also the case of two nulls; after it, one
  // null means different names.
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  if (node_get_type(a) != node_get_type(b)) return false;
  switch (node_get_type(a)) {
    case ATOM:
      // Two atoms may hold distinct string objects, for example when they come from different
      // managers, so the text is compared when the pointers differ.
      return car(a) == car(b) ||
             std::strcmp(UString_get_text(reinterpret_cast<string_ptr>(car(a))),
                         UString_get_text(reinterpret_cast<string_ptr>(car(b)))) == 0;
    case DOT:
      return sym_names_are_equal(env, car(a), car(b)) && sym_names_are_equal(env, cdr(a), cdr(b));
    default:
      ErrorMgr_internal_error(
          static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)),
          "Invalid case %d in sym_names_are_equal", node_get_type(a));
  }
}

// Builds an atom from the printed text of an expression with a prefix and a suffix around it.
// Quotes already around the text must not end up in the middle of the new name, so they are taken
// off first and put back around the whole.
node_ptr Compile_Util_symbol_from_expr(VamorEnv* env, node_ptr expr, const char* prefix,
                                       const char* suffix) {
  char* printed = MasterPrinter_sprint_node(MasterPrinter_get_wff(env), expr);
  std::string text(printed);
  std::free(printed);
  bool unquoted = false;
  // A quoted name "a b" with prefix p_ is cut to a b and joined to p_a b; the second pass below
  // then gives "p_a b" with the quotes outside.
  if ((!text.empty() && text[0] == '"' && prefix[0] != '\0') ||
      (prefix[0] == '\0' && suffix[0] != '\0')) {
    if (text.size() >= 2) text = text.substr(1, text.size() - 2);
    unquoted = true;
  }
  node_ptr atom = Compile_find_atom(env, (std::string(prefix) + text + suffix).c_str());
  // The recursive call has a quote as its prefix and sees text that was just unquoted, so in the
  // example above it does not strip again and ends after one level.
  if (unquoted) return Compile_Util_symbol_from_expr(env, atom, "\"", "\"");
  return atom;
}

// ------------------------------------------------------------- simplification

namespace {

bool is_one_of(int t, std::initializer_list<int> types) {
  for (int x : types)
    if (x == t) return true;
  return false;
}

// Rewrites a formula bottom-up into an equivalent one with fewer temporal operators, by merging
// those that distribute over AND or OR. Results are looked up as shared nodes, so an unchanged
// subformula comes back as the same pointer.
node_ptr simplify(NodeMgr_ptr nodes, node_ptr f) {
  if (f == nullptr) return nullptr;
  const int t = node_get_type(f);
  // These types are returned whole, without visiting their children: constants, names and the like
  // hold no temporal operator to merge, and the children of some are not nodes at all.
  if (is_one_of(t, {FAILURE, BOOLEAN, ARRAY, FALSE, TRUE, SELF, ATOM, NUMBER, DOT, BIT,
                    NUMBER_UNSIGNED_WORD, NUMBER_SIGNED_WORD, NUMBER_FRAC, NUMBER_REAL,
                    NUMBER_EXP, UWCONST, SWCONST}))
    return f;
  // Only the expression is simplified; the context on the left is a name and is kept.
  if (t == CONTEXT) return NodeMgr_find_node(nodes, CONTEXT, car(f), simplify(nodes, cdr(f)));
  const bool always = is_one_of(t, {G, H, AG});
  const bool eventually = is_one_of(t, {F, O, EF});
  // These operators are idempotent, so the outer one can go: G (G p) becomes G p.
  if ((always || eventually) && car(f) != nullptr && node_get_type(car(f)) == t)
    return simplify(nodes, car(f));
  if (t == AND || t == OR) {
    node_ptr a = simplify(nodes, car(f));
    node_ptr b = simplify(nodes, cdr(f));
    if (a != nullptr && b != nullptr && node_get_type(a) == node_get_type(b)) {
      const int x = node_get_type(a);
      // G, H and AG distribute over AND, and F, O and EF over OR, so G a & G b becomes G (a & b).
      // The mixed pairs, such as F a & F b, are not equivalent and are left alone. The merged node
      // is simplified again because its new body may allow another step.
      if ((t == AND && is_one_of(x, {G, H, AG})) || (t == OR && is_one_of(x, {F, O, EF})))
        return simplify(nodes, NodeMgr_find_node(nodes, x,
                                                 NodeMgr_find_node(nodes, t, car(a), car(b)),
                                                 nullptr));
    }
    return NodeMgr_find_node(nodes, t, a, b);
  }
  if (car(f) != nullptr &&
      ((always && node_get_type(car(f)) == AND) || (eventually && node_get_type(car(f)) == OR))) {
    const int conn = node_get_type(car(f));
    node_ptr a = simplify(nodes, car(car(f)));
    node_ptr b = simplify(nodes, cdr(car(f)));
    bool replaced = false;
    // Inside an operator, the same operator on one side of the connective is redundant: G (G a &
    // b) becomes G (a & b). The flag records that a side changed.
    if (a != nullptr && node_get_type(a) == t) { a = car(a); replaced = true; }
    if (b != nullptr && node_get_type(b) == t) { b = car(b); replaced = true; }
    node_ptr rebuilt = NodeMgr_find_node(nodes, t, NodeMgr_find_node(nodes, conn, a, b), nullptr);
    // Another pass is needed only when an operator was removed, since the side it uncovered may
    // start with the same operator again. Each such pass works on a smaller formula, so the
    // recursion ends.
    return replaced ? simplify(nodes, rebuilt) : rebuilt;
  }
  // The right child is simplified before the left, which fixes the order in which new shared nodes
  // are made.
  node_ptr r = simplify(nodes, cdr(f));
  node_ptr l = simplify(nodes, car(f));
  return NodeMgr_find_node(nodes, t, l, r);
}

}  // namespace

node_ptr Compile_simplify_formula(VamorEnv* env, node_ptr formula) {
  node_ptr result = simplify(NodeMgr_get(env), formula);
  auto* opts = static_cast<OptsHandler_ptr>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  if (opt_verbose_level_gt(opts, 6)) {
    auto* logger = static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER));
    // Comparing pointers is enough here because an unchanged shared formula is found again as the
    // same node.
    if (result == formula)
      Logger_log(logger, "-- No simplification occured\n");
    else
      Logger_nlog(logger, MasterPrinter_get_wff(env), "-- The simplified formula is: \"%N\"\n",
                  result);
  }
  return result;
}
