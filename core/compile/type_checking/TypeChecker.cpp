// The type checker: dispatch to the checkers, the memo of expression types,
// the well-formedness checks of declarations, constraints and properties,
// and the header and error-or-warning decision shared by every checker.
#include "core/compile/type_checking/TypeChecker.h"

#include <utility>
#include <vector>

#include "core/cinit/opt.h"
#include "core/compile/type_checking/checkers/CheckerBase.h"
#include "core/node/WordNumber.h"
#include "core/node/printers/printers.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

// Finds the type of an expression by handing it to the first registered checker that accepts it,
// and judges constraints, properties and DEFINEs by whether that type is the error type. Known
// types sit in a memo keyed by expression and context, which is dropped when a well-formedness
// check fails in a checker or a symbol is declared again. Declared types take a separate path that
// tests word widths and duplicate enumeration values without any checker. Violations go through a
// common decision on error or warning, and a common message header.
const char* const SOURCE = "core/compile/type_checking/TypeChecker";

VamorEnv* env_of(TypeChecker_ptr self) { return self->env(); }
// Like the other managers used here, the options are fetched from the environment at each call and
// not kept in the checker, so a replaced instance is picked up.
OptsHandler* opts_of(TypeChecker_ptr self) {
  return static_cast<OptsHandler*>(VamorEnv_get_value(env_of(self), ENV_OPTS_HANDLER));
}
StreamMgr* streams_of(TypeChecker_ptr self) {
  return static_cast<StreamMgr*>(VamorEnv_get_value(env_of(self), ENV_STREAM_MANAGER));
}
MasterPrinter* printer_of(TypeChecker_ptr self) {
  return static_cast<MasterPrinter*>(VamorEnv_get_value(env_of(self), ENV_WFF_PRINTER));
}
NodeMgr_ptr nodemgr_of(TypeChecker_ptr self) {
  return static_cast<NodeMgr_ptr>(VamorEnv_get_value(env_of(self), ENV_NODE_MGR));
}
bool verbose(TypeChecker_ptr self, int above) {
  OptsHandler* opts = opts_of(self);
  return opts != nullptr && opt_verbose_level_gt(opts, above);
}

// Resets the nesting count of disabled memoizing as well: after a clear, memoizing is on whatever
// disables were pending, and their later enables do nothing because the count stays at 0.
void clear_memo(TypeChecker_ptr self) {
  // Swapping with an empty table also drops the buckets, so that clearing a
  // small memo later does not walk the buckets of a large one.
  if (!self->memo_is_empty) std::unordered_map<node_ptr, SymbType_ptr>().swap(self->memo);
  self->memoizing_disabled = 0;
  self->memo_is_empty = true;
}

/* The handler of the type checker's own violations: those of declared
   types. */
bool viol_handler(TypeChecker_ptr self, int violation, node_ptr expression) {
  // A memo key made with a context wraps the expression in a CONTEXT node; the name and line
  // wanted below belong to the expression inside.
  if (node_get_type(expression) == CONTEXT) expression = cdr(expression);
  bool print = true;
  bool is_error = true;
  switch (violation) {
    case TYPE_VIOLATION_WORD_WIDTH_OUT_OF_RANGE:
    case TYPE_VIOLATION_WORDARRAY_WIDTH_OUT_OF_RANGE:
      break;
    // Duplicates are the one violation here that backward compatibility may turn into a warning;
    // the width violations keep the initial values and are printed as errors.
    case TYPE_VIOLATION_DUPLICATE_CONSTANTS:
      is_error = TypeChecker_decide_violation(self, violation, true, &print);
      break;
    default:
      UTILS_UNREACHABLE_IN(SOURCE, "type_checker_viol_handler");
  }
  if (!print) return is_error;
  TypeChecker_print_error_message(self, expression, is_error);
  StreamMgr* streams = streams_of(self);
  MasterPrinter* printer = printer_of(self);
  // The culprit is a CONS whose car is the variable and whose cdr is the offending width or value
  // list, as built by the callers below.
  node_ptr name = car(expression);
  switch (violation) {
    case TYPE_VIOLATION_WORD_WIDTH_OUT_OF_RANGE:
      StreamMgr_nprint_error(streams, printer,
                             "in the declaration of '%N' the Word width is not a positive number "
                             "(from range [1..%d])\n",
                             name, WordNumber_get_max_width());
      break;
    case TYPE_VIOLATION_WORDARRAY_WIDTH_OUT_OF_RANGE:
      StreamMgr_nprint_error(streams, printer,
                             "in the declaration of '%N' either the address or the value width "
                             "are not in range [1..%d]\n",
                             name, WordNumber_get_max_width());
      break;
    default:
      StreamMgr_nprint_error(streams, printer,
                             "duplicate constants in the enum type of variable '%N'\n", name);
      break;
  }
  return is_error;
}

// Returns true when the declaration may stand. Width 0, for example, fails the lower bound, is
// reported as an error with the culprit CONS(variable, 0), and gives false.
bool check_word_width(TypeChecker_ptr self, int width, int violation, SymbType_ptr type,
                      node_ptr var_name) {
  if (1 <= width && width <= WordNumber_get_max_width()) return true;
  NodeMgr_ptr nm = nodemgr_of(self);
  // The node carries the line of the type's declaration because the message header takes its line
  // number from the culprit.
  node_ptr culprit = NodeMgr_new_lined_node(
      nm, CONS, var_name, NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(width), nullptr),
      SymbType_get_body_line(type));
  const bool is_error = viol_handler(self, violation, culprit);
  return !is_error;
}

}  // namespace

// ------------------------------------------------------------------ life cycle

TypeChecker::TypeChecker(SymbTable_ptr table)
    : MasterNodeWalker(SymbTable_get_environment(table)), symb_table(table) {}

TypeChecker::~TypeChecker() = default;

TypeChecker_ptr TypeChecker_create_without_checkers(SymbTable_ptr table) {
  TypeChecker_ptr self = new TypeChecker(table);
  // The flag starts false although the memo holds nothing; the first clear then merely swaps two
  // empty tables and sets it.
  self->memo_is_empty = false;
  // Memoized types depend on declarations, so a redeclared symbol must empty the memo. The checker
  // passes itself as the argument the invalidator casts back.
  SymbTable_add_trigger(table, type_checker_cache_invalidator, TRIGGER_REDECLARE, self, false);
  return self;
}

TypeChecker_ptr TypeChecker_create(SymbTable_ptr table) {
  TypeChecker_ptr self = TypeChecker_create_without_checkers(table);
  VamorEnv* env = SymbTable_get_environment(table);
  TypeChecker_register_checker(self, CheckerCore_create(env));
  TypeChecker_register_checker(self, CheckerStatement_create(env));
  TypeChecker_register_checker(self, CheckerPsl_create(env));
  return self;
}

void TypeChecker_destroy(TypeChecker_ptr self) { delete self; }

SymbTable_ptr TypeChecker_get_symb_table(TypeChecker_ptr self) { return self->symb_table; }

bool TypeChecker_register_checker(TypeChecker_ptr self, CheckerBase_ptr checker) {
  return self->register_walker(checker);
}

// ------------------------------------------------------------------ types

node_ptr type_checker_memo_key(TypeChecker_ptr self, node_ptr expression, node_ptr context) {
  // The same expression can have different types in different contexts, so each context gets its
  // own key. Without a context the expression is its own key, which lets specifications be looked
  // up directly.
  if (context == nullptr) return expression;
  return NodeMgr_find_node(nodemgr_of(self), CONTEXT, context, expression);
}

SymbType_ptr TypeChecker_get_expression_type(TypeChecker_ptr self, node_ptr expression,
                                             node_ptr context) {
  // A null lookup means either an unknown type or memoizing switched off; both lead to a fresh
  // check. The result is not stored here: storing goes through TypeChecker_memoize_type.
  SymbType_ptr t = TypeChecker_lookup_memoized_type(self, type_checker_memo_key(self, expression, context));
  if (t != nullptr) return t;
  return type_checker_check_expression(self, expression, context);
}

SymbType_ptr type_checker_check_expression(TypeChecker_ptr self, node_ptr expression,
                                           node_ptr context) {
  // The first checker that can handle the node decides alone. A null expression is offered to none
  // of them and ends in the warning below.
  for (NodeWalker_ptr w : self->walkers()) {
    if (expression == nullptr || !w->can_handle(expression)) continue;
    return static_cast<CheckerBase_ptr>(w)->check_expression(expression, context);
  }
  StreamMgr* streams = streams_of(self);
  StreamMgr_nprint_error(streams, printer_of(self),
                         "Warning: no compatible checker found for expression:\n%N\n", expression);
  MasterPrinter* sexp =
      static_cast<MasterPrinter*>(VamorEnv_get_value(env_of(self), ENV_SEXP_PRINTER));
  StreamMgr_nprint_error(streams, sexp, "%N", expression);
  // Callers test for the error type and not for null, so an expression without a checker counts as
  // ill-formed.
  return SymbTablePkg_get_error_type(env_of(self));
}

bool TypeChecker_is_expression_wellformed(TypeChecker_ptr self, node_ptr expression,
                                          node_ptr context) {
  // Pending disables are dropped, so this check can fill the memo. Unlike the specification check,
  // it does not consult the memo for the whole expression first.
  self->memoizing_disabled = 0;
  if (expression == nullptr) return true;
  SymbType_ptr t = type_checker_check_expression(self, expression, context);
  if (!SymbType_is_error(t)) return true;
  // Types gathered during a failed check are thrown away, so that a later check computes them
  // afresh.
  clear_memo(self);
  return false;
}

bool TypeChecker_is_specification_wellformed(TypeChecker_ptr self, node_ptr expression) {
  self->memoizing_disabled = 0;
  SymbType_ptr t = TypeChecker_lookup_memoized_type(self, expression);
  // A memoized verdict is returned without running the checkers again, hence without repeating
  // their messages.
  if (t != nullptr) return !SymbType_is_error(t);
  t = type_checker_check_expression(self, expression, nullptr);
  if (!SymbType_is_error(t)) return true;
  clear_memo(self);
  return false;
}

bool type_checker_check_constraint_list(TypeChecker_ptr self, int kind, node_ptr list) {
  if (list == nullptr) return true;
  bool ok = true;
  // The lists of a flattened model are as long as the model: walk them with
  // an explicit stack, left child before right child, as written.
  std::vector<std::pair<node_ptr, node_ptr>> pending;  // (child, enclosing list)
  // The right child is pushed first so that the left one is popped first: AND(a, CONS(b, c)) is
  // checked as a, b, c.
  auto push_children = [&](node_ptr l) {
    if (cdr(l) != nullptr) pending.emplace_back(cdr(l), l);
    if (car(l) != nullptr) pending.emplace_back(car(l), l);
  };
  push_children(list);
  while (!pending.empty()) {
    const auto [child, parent] = pending.back();
    pending.pop_back();
    const int t = node_get_type(child);
    if (t == AND || t == CONS) {
      push_children(child);
      continue;
    }
    // The global line number is taken from the list node that holds the constraint, not from the
    // constraint itself.
    vamor_yylineno = node_get_lineno(parent);
    // Wrapping the constraint in its kind lets the checker apply the rules of that kind, and keeps
    // the memo entries of INIT(e) and TRANS(e) apart.
    node_ptr constraint = NodeMgr_find_node(nodemgr_of(self), kind, child, nullptr);
    ok = TypeChecker_is_specification_wellformed(self, constraint) && ok;
  }
  return ok;
}

bool TypeChecker_check_constrains(TypeChecker_ptr self, node_ptr init, node_ptr trans,
                                  node_ptr invar, node_ptr assign, node_ptr justice,
                                  node_ptr compassion) {
  bool ok = type_checker_check_constraint_list(self, INIT, init);
  // The call stands left of && so that it runs even after a failure: a bad INIT does not hide
  // errors in TRANS or in the lists after it.
  ok = type_checker_check_constraint_list(self, TRANS, trans) && ok;
  ok = type_checker_check_constraint_list(self, INVAR, invar) && ok;
  ok = type_checker_check_constraint_list(self, ASSIGN, assign) && ok;
  ok = type_checker_check_constraint_list(self, JUSTICE, justice) && ok;
  ok = type_checker_check_constraint_list(self, COMPASSION, compassion) && ok;
  if (ok && verbose(self, 3))
    Logger_log(static_cast<Logger*>(VamorEnv_get_value(env_of(self), ENV_LOGGER)),
               "Successful type-checking of the module constrains\n");
  return ok;
}

bool TypeChecker_check_property_expr(TypeChecker_ptr self, int spec_kind, node_ptr expression) {
  switch (spec_kind) {
    case SPEC:
    case LTLSPEC:
    case PSLSPEC:
    case INVARSPEC:
    case COMPUTE:
      break;
    default:
      UTILS_UNREACHABLE_IN(SOURCE, "TypeChecker_check_property");
  }
  vamor_yylineno = node_get_lineno(expression);
  // The property is checked under its kind node, so the same expression used as SPEC and as
  // INVARSPEC is judged and memoized separately.
  const bool ok = TypeChecker_is_specification_wellformed(
      self, NodeMgr_find_node(nodemgr_of(self), spec_kind, expression, nullptr));
  if (ok && verbose(self, 3))
    Logger_log(static_cast<Logger*>(VamorEnv_get_value(env_of(self), ENV_LOGGER)),
               "Successful type-checking of a property\n");
  return ok;
}

bool TypeChecker_check_layer(TypeChecker_ptr self, SymbLayer_ptr layer) {
  SymbTable_ptr st = self->symb_table;
  bool ok = true;
  SymbLayerIter iter;
  SYMB_LAYER_FOREACH(layer, iter, KIND_MASK_VARS) {
    node_ptr var = SymbLayer_iter_get_symbol(layer, &iter);
    ok = TypeChecker_is_type_wellformed(self, SymbTable_get_var_type(st, var), var) && ok;
  }
  // DEFINE bodies may use these variables, so they are not checked while a variable's type is
  // ill-formed; that would pile follow-up errors on the first.
  if (!ok) return false;
  SYMB_LAYER_FOREACH(layer, iter, KIND_DEFINE | KIND_ARRAY_DEFINE) {
    node_ptr def = SymbLayer_iter_get_symbol(layer, &iter);
    // Array defines are wrapped in a DEFINE node too, holding just the name.
    node_ptr spec = NodeMgr_find_node(nodemgr_of(self), DEFINE, def, nullptr);
    ok = TypeChecker_is_specification_wellformed(self, spec) && ok;
  }
  return ok;
}

bool TypeChecker_is_type_wellformed(TypeChecker_ptr self, SymbType_ptr type, node_ptr var_name) {
  switch (SymbType_get_tag(type)) {
    case SYMB_TYPE_ENUM: {
      node_ptr values = SymbType_get_enum_type_values(type);
      NodeList_ptr list = NodeList_create_from_list(values);
      bool ok = true;
      for (ListIter_ptr it = NodeList_first_iter(list); !NodeListIter_is_end(it);
           it = NodeListIter_next(it)) {
        // Each element counts itself, so 1 means unique. In {a, b, a} the first a counts 2 and is
        // reported.
        if (NodeList_count_elem(list, NodeList_elem_at(list, it)) <= 1) continue;
        node_ptr culprit = NodeMgr_new_lined_node(nodemgr_of(self), CONS, var_name, values,
                                                  values != nullptr ? node_get_lineno(values) : 0);
        // An error ends the scan after one message; a tolerated duplicate lets it go on and leaves
        // the type well-formed. Both ways reach the destruction of the temporary list.
        if (viol_handler(self, TYPE_VIOLATION_DUPLICATE_CONSTANTS, culprit)) {
          ok = false;
          break;
        }
      }
      NodeList_destroy(list);
      return ok;
    }
    // These tags carry no width or value list to verify; bounds and element types of arrays are
    // not inspected here.
    case SYMB_TYPE_BOOLEAN:
    case SYMB_TYPE_INTEGER:
    case SYMB_TYPE_REAL:
    case SYMB_TYPE_CONTINUOUS:
    case SYMB_TYPE_ARRAY:
    case SYMB_TYPE_INTARRAY:
      return true;
    case SYMB_TYPE_SIGNED_WORD:
    case SYMB_TYPE_UNSIGNED_WORD:
      return check_word_width(self, SymbType_get_word_width(type),
                              TYPE_VIOLATION_WORD_WIDTH_OUT_OF_RANGE, type, var_name);
    case SYMB_TYPE_WORDARRAY:
      return check_word_width(self, SymbType_get_wordarray_awidth(type),
                              TYPE_VIOLATION_WORDARRAY_WIDTH_OUT_OF_RANGE, type, var_name);
    // The remaining tags, such as sets, strings and statements, are not expected as the type of a
    // declared variable.
    default:
      UTILS_UNREACHABLE_IN(SOURCE, "TypeChecker_is_type_wellformed");
  }
}

// ------------------------------------------------------------------ memo

bool type_checker_has_memoized_type(TypeChecker_ptr self, node_ptr expression, node_ptr context) {
  return TypeChecker_lookup_memoized_type(self, type_checker_memo_key(self, expression, context)) !=
         nullptr;
}

// The key must come from type_checker_memo_key, or be the bare expression when there is no
// context.
SymbType_ptr TypeChecker_lookup_memoized_type(TypeChecker_ptr self, node_ptr key) {
  if (!TypeChecker_is_memoizing_enabled(self)) return nullptr;
  auto found = self->memo.find(key);
  return found == self->memo.end() ? nullptr : found->second;
}

SymbType_ptr TypeChecker_memoize_type(TypeChecker_ptr self, node_ptr key, SymbType_ptr type) {
  if (TypeChecker_is_memoizing_enabled(self)) {
    self->memo[key] = type;
    // Without this the next clear would take the memo for empty and leave stale types in it.
    self->memo_is_empty = false;
  }
  // The type comes back whether or not it was stored, so a checker can memoize and return in one
  // step.
  return type;
}

void TypeChecker_set_memoizing(TypeChecker_ptr self, bool enable) {
  // Disables nest: after two of them, two enables are needed before the memo is used again. A
  // surplus enable at 0 is ignored.
  if (!enable) ++self->memoizing_disabled;
  else if (self->memoizing_disabled > 0) --self->memoizing_disabled;
}

bool TypeChecker_is_memoizing_enabled(TypeChecker_ptr self) { return self->memoizing_disabled == 0; }

void type_checker_cache_invalidator(SymbTable_ptr, node_ptr, SymbTableTriggerAction, void* arg) {
  TypeChecker_ptr self = static_cast<TypeChecker_ptr>(arg);
  if (verbose(self, 4))
    Logger_log(static_cast<Logger*>(VamorEnv_get_value(env_of(self), ENV_LOGGER)),
               "TypeChecker: cache invalidator trigger invoked\n");
  // The symbol is not looked at: any memoized expression may depend on it, directly or through a
  // DEFINE, so the whole memo goes.
  clear_memo(self);
}

// ------------------------------------------------------------------ messages

void TypeChecker_print_error_message(TypeChecker_ptr self, node_ptr expression, bool is_error) {
  StreamMgr* streams = streams_of(self);
  StreamMgr_print_error(streams, is_error ? "\nTYPE ERROR " : "\nTYPE WARNING ");
  const char* file = get_input_file(opts_of(self));
  if (file != nullptr) StreamMgr_print_error(streams, "file %s", file);
  else StreamMgr_print_error(streams, "file stdin");
  const int line = expression != nullptr ? node_get_lineno(expression) : 0;
  if (line != 0) StreamMgr_print_error(streams, ": line %d", line);
  StreamMgr_print_error(streams, " : ");
}

bool TypeChecker_decide_violation(TypeChecker_ptr self, int violation, bool back_comp,
                                  bool* print) {
  // The result tells whether the violation is an error, and print whether to report it. With
  // back_comp set and backward compatibility on, it returns false and prints only if type warnings
  // are enabled; an error is printed regardless of that option.
  OptsHandler* opts = opts_of(self);
  const bool tolerated = violation == TYPE_VIOLATION_TYPE_WARNING ||
                         (back_comp && opt_backward_compatibility(opts));
  if (!tolerated) {
    *print = true;
    return true;
  }
  *print = opt_type_checking_warning_on(opts);
  return false;
}
