// Name resolution: the flat name of a name written in a context, and what
// that flat name denotes in the table.
#include "core/compile/symb_table/ResolveSymbol.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/compile/symb_table/SymbTable.h"
#include "core/node/printers/printers.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"

namespace {

/* Marks a name that cannot be resolved; distinct from every node. */
node_ptr const FAILED = reinterpret_cast<node_ptr>(static_cast<intptr_t>(-2));

// Turns a written name into a flat one by recursion over its node type. Results are found or built
// through the node manager, so equal names are the same node and can be compared and looked up by
// address. FAILED travels upward as a result and must not be dereferenced; null is a valid result
// and stands for the top-level context.
struct Resolver {
  SymbTable_ptr table;
  NodeMgr_ptr nodemgr;
  ErrorMgr* errmgr;

  node_ptr find(int type, node_ptr left, node_ptr right) {
    return NodeMgr_find_node(nodemgr, type, left, right);
  }

  /* Replaces a formal parameter by what its actual resolves to, in the
     instance that passed it, until a non-parameter is reached. */
  node_ptr follow_parameters(node_ptr p) {
    // A parameter may have been passed on through several instances, so one step is not enough. If
    // m.p was given q, itself a parameter of the enclosing instance, the loop goes on to what q
    // was given.
    while (p != FAILED && p != nullptr && SymbTable_is_symbol_parameter(table, p)) {
      const int saved = vamor_yylineno;
      // Nodes built while the actual is resolved take the line of the actual; the old line is put
      // back before the next step.
      vamor_yylineno = node_get_lineno(SymbTable_get_actual_parameter(table, p));
      // The flattened actual is a CONTEXT node that brings its own context, which is why null is
      // passed here.
      node_ptr next = resolve(SymbTable_get_flatten_actual_parameter(table, p), nullptr);
      vamor_yylineno = saved;
      p = next;
    }
    return p;
  }

  node_ptr resolve(node_ptr n, node_ptr context) {
    switch (node_get_type(n)) {
      case ATOM:
        return find(DOT, context, NodeMgr_share_node(nodemgr, n));
      case NUMBER:
        return NodeMgr_share_node(nodemgr, n);
      case SELF:
        return context;
      case CONTEXT:
        // The context stored in the node replaces the one passed in.
        return resolve(cdr(n), car(n));
      case DOT: {
        // With no left side the name is already rooted at the top level, so the context is
        // ignored.
        if (car(n) == nullptr) return find(DOT, nullptr, NodeMgr_share_node(nodemgr, cdr(n)));
        // Only the left side is followed through parameters. For m.p with p a parameter, the
        // result is still m.p, which the caller can then recognize as a parameter.
        node_ptr p = follow_parameters(resolve(car(n), context));
        if (p == FAILED) ErrorMgr_report_error(errmgr, "error in name resolution, operator = .");
        return find(DOT, p, NodeMgr_share_node(nodemgr, cdr(n)));
      }
      case ARRAY: {
        node_ptr p = resolve(car(n), context);
        if (p == FAILED) return FAILED;
        // Here the base itself is followed, so p[3] with p bound to the array a becomes a[3].
        p = follow_parameters(p);
        if (p == FAILED) return FAILED;
        node_ptr index = cdr(n);
        if (index != nullptr && node_get_type(index) == NUMBER) {
          index = NodeMgr_share_node(nodemgr, index);
        } else if (index != nullptr && node_get_type(index) == UMINUS && car(index) != nullptr &&
                   node_get_type(car(index)) == NUMBER) {
          // A negated literal is folded into one number, so that it matches the flat name of the
          // element: the index of a[-2], UMINUS over NUMBER 2, becomes NUMBER -2. Other index
          // expressions are kept as written, unresolved.
          index = find(NUMBER, NODE_FROM_INT(-NODE_TO_INT(car(car(index)))), nullptr);
        }
        return find(ARRAY, p, index);
      }
      case BIT: {
        node_ptr p = resolve(car(n), context);
        if (p == FAILED) ErrorMgr_report_error(errmgr, "error in name resolution, operator bit");
        return find(BIT, p, cdr(n));
      }
      case BIT_SELECTION: {
        node_ptr a = resolve(car(n), context);
        if (a == FAILED) return FAILED;
        // Both bounds are resolved in the same context as the word, and the COLON pair is rebuilt
        // from the results. For w[7:0] the numbers 7 and 0 stay as they are and only w gains its
        // context.
        node_ptr b = resolve(car(cdr(n)), context);
        if (b == FAILED) return FAILED;
        node_ptr d = resolve(cdr(cdr(n)), context);
        if (d == FAILED) return FAILED;
        return find(BIT_SELECTION, a, find(COLON, b, d));
      }
      default:
        // Other node types, such as operators, are not names.
        return FAILED;
    }
  }
};

}  // namespace

node_ptr ResolvedSymbol_resolve(ResolvedSymbol* self, SymbTable_ptr table, node_ptr name,
                                node_ptr context) {
  *self = ResolvedSymbol();
  VamorEnv* env = SymbTable_get_environment(table);
  Resolver r{table, static_cast<NodeMgr_ptr>(VamorEnv_get_value(env, ENV_NODE_MGR)),
             static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER))};
  // The shared node is needed for the comparison with the resolved name below and for look-ups by
  // address.
  node_ptr n = NodeMgr_share_node(r.nodemgr, name);
  // Nodes built meanwhile carry the line of the name, so that reports
  // about them point at it.
  const int saved = vamor_yylineno;
  vamor_yylineno = node_get_lineno(name);
  node_ptr resolved = node_get_type(n) == ATOM ? r.find(DOT, context, n) : r.resolve(n, context);
  vamor_yylineno = saved;
  // A failed resolution becomes null and leaves all flags false, so the record reads as undefined.
  if (resolved == FAILED) resolved = nullptr;
  self->name = n;
  self->context = context;
  if (resolved != nullptr) {
    // One look-up of the resolved name answers all its kind questions.
    const uint32_t kind = SymbTable_get_kind_bits(table, resolved);
    self->is_var = (kind & KIND_MASK_VARS) != 0;
    self->is_define = (kind & KIND_DEFINE) != 0;
    self->is_variable_array = (kind & KIND_VARIABLE_ARRAY) != 0;
    self->is_array_define = (kind & KIND_ARRAY_DEFINE) != 0;
    self->is_parameter = (kind & KIND_PARAMETER) != 0;
    self->is_function = (kind & KIND_FUNCTION) != 0;
    // Constants can be stored without a context. A literal c written inside instance m resolves to
    // m.c, so the leading DOTs are stripped and c alone is looked up.
    node_ptr last = resolved;
    while (last != nullptr && node_get_type(last) == DOT) last = cdr(last);
    if (last != nullptr && node_get_type(last) == ATOM)
      self->is_constant_as_written = SymbTable_is_symbol_constant(table, last);
    // When both nodes are the same, the look-up of the resolved name already counts the constant;
    // a second flag for it would make the name ambiguous.
    if (n != resolved && SymbTable_is_symbol_constant(table, n))
      self->is_constant_as_written = true;
    self->is_constant_as_resolved = (kind & KIND_CONSTANT) != 0;
  }
  self->initialized = true;
  // A constant keeps its written form, since the context added by the resolution is not part of
  // its name.
  self->resolved_name = self->is_constant_as_written ? n : resolved;
  return self->resolved_name;
}

ResolvedSymbol SymbTable_resolve_symbol(SymbTable_ptr table, node_ptr name, node_ptr context) {
  ResolvedSymbol result;
  ResolvedSymbol_resolve(&result, table, name, context);
  return result;
}

// Counts the meanings found, each flag adding 0 or 1. If m.x is a variable and x is also a
// constant, x written in m gives 2 and is ambiguous.
static int flags_set(const ResolvedSymbol* self) {
  return self->is_var + self->is_define + self->is_array_define + self->is_variable_array +
         self->is_parameter + self->is_constant_as_written + self->is_constant_as_resolved +
         self->is_function;
}

bool ResolvedSymbol_is_undefined(const ResolvedSymbol* self) { return flags_set(self) == 0; }
bool ResolvedSymbol_is_defined(const ResolvedSymbol* self) { return flags_set(self) > 0; }
bool ResolvedSymbol_is_ambiguous(const ResolvedSymbol* self) { return flags_set(self) > 1; }
bool ResolvedSymbol_is_error(const ResolvedSymbol* self) {
  return ResolvedSymbol_is_undefined(self) || ResolvedSymbol_is_ambiguous(self);
}
bool ResolvedSymbol_is_var(const ResolvedSymbol* self) { return self->is_var; }
bool ResolvedSymbol_is_define(const ResolvedSymbol* self) { return self->is_define; }
bool ResolvedSymbol_is_array_define(const ResolvedSymbol* self) { return self->is_array_define; }
bool ResolvedSymbol_is_variable_array(const ResolvedSymbol* self) {
  return self->is_variable_array;
}
bool ResolvedSymbol_is_parameter(const ResolvedSymbol* self) { return self->is_parameter; }
bool ResolvedSymbol_is_function(const ResolvedSymbol* self) { return self->is_function; }
bool ResolvedSymbol_is_constant(const ResolvedSymbol* self) {
  return self->is_constant_as_written != self->is_constant_as_resolved;
}
node_ptr ResolvedSymbol_get_resolved_name(const ResolvedSymbol* self) {
  return self->resolved_name;
}

// The printer hands over an allocated string, which is copied and freed here; null becomes an
// empty string.
static std::string sprint(MasterPrinter* printer, node_ptr n) {
  char* text = MasterPrinter_sprint_node(printer, n);
  std::string s = text != nullptr ? text : "";
  free(text);
  return s;
}

// A record with exactly one flag set is no error and yields null.
char* ResolvedSymbol_sprint_error(const ResolvedSymbol* self, MasterPrinter* printer) {
  std::string message;
  if (ResolvedSymbol_is_undefined(self)) {
    message = "\"" + sprint(printer, self->resolved_name) + "\" undefined";
  } else if (ResolvedSymbol_is_ambiguous(self)) {
    message = "Symbol \"" + sprint(printer, self->name) + "\" is ambiguous in \"" +
              sprint(printer, self->context) + "\"";
  } else {
    return nullptr;
  }
  return strdup(message.c_str());
}

void ResolvedSymbol_throw_error(const ResolvedSymbol* self, VamorEnv* env) {
  MasterPrinter* printer = static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER));
  ErrorMgr* errmgr = static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
  char* text = ResolvedSymbol_sprint_error(self, printer);
  std::string message = text != nullptr ? text : "";
  // Freed before the report, because control does not come back from it.
  free(text);
  // The message goes through "%s" since a symbol name in it may contain a percent sign.
  ErrorMgr_report_error(errmgr, "%s", message.c_str());
}

// Writes nothing when the record holds no error.
void ResolvedSymbol_print_error(const ResolvedSymbol* self, MasterPrinter* printer, FILE* out) {
  char* text = ResolvedSymbol_sprint_error(self, printer);
  if (text == nullptr) return;
  fprintf(out, "%s\n", text);
  free(text);
}
