// The flattener master, its walker base, DEFINE bodies, constant reduction
// and the package-level entry points.
#include "core/compile/flattening/Flattener.h"

#include <exception>

#include "core/compile/compile.h"
#include "core/compile/compileInt.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/node/WordNumber.h"
#include "core/utils/utils.h"

using namespace compile_int;

namespace {

// Sends expressions to the walkers that flatten them and keeps the flattened bodies of DEFINEs.
// The Compile_ entry points fetch the master from the symbol table's environment, and those that
// flatten a whole expression run under the error manager's protection. Flattener_get_definition
// fills a memo per symbol table, where a DEFINE is marked while its body is being flattened so
// that a circular definition is noticed. Constant reduction and symbol resolution follow names
// through DEFINEs and parameters on top of this. Flattener_Pkg_init must come first, since it puts
// the master in the environment and installs the symbol table's hooks.
const char* const kDefHashName = "compile_flatten_def_hash";
// Marks a DEFINE whose body is being flattened.
node_ptr const kInProgress = NODE_FROM_INT(-11);

/* Marks a DEFINE as being flattened for the duration of a scope.  When the
   scope is left by an error, the mark is removed again: a name left marked
   would make the next request for it report a circular definition that
   does not exist. */
class DefinitionMark {
 public:
  DefinitionMark(hash_ptr memo, node_ptr name) : memo_(memo), name_(name) {
    insert_assoc(memo_, name_, kInProgress);
  }
  ~DefinitionMark() {
    // After a normal exit the flattened body has replaced the mark and nothing is done. After an
    // error the entry is set to null, which Flattener_get_definition reads as not yet flattened.
    if (std::uncaught_exceptions() > uncaught_ && find_assoc(memo_, name_) == kInProgress)
      insert_assoc(memo_, name_, nullptr);
  }
  DefinitionMark(const DefinitionMark&) = delete;
  DefinitionMark& operator=(const DefinitionMark&) = delete;

 private:
  hash_ptr memo_;
  node_ptr name_;
  int uncaught_ = std::uncaught_exceptions();
};

}  // namespace

// ------------------------------------------------------------- walker base

node_ptr FlattenerBase::flatten(SymbTable_ptr, hash_ptr, node_ptr, node_ptr, int) {
  ErrorMgr_internal_error(errmgr(env()), "FlattenerBase: Pure virtual method flatten not implemented\n");
}

FlattenerBase_ptr FlattenerBase_create(VamorEnv* env, const char* name, int first, int count) {
  return new FlattenerBase(env, name, first, count, false);
}

// Walkers use this for sub-expressions: nodes in the walker's own range go straight to its rule,
// and the rest go through the master.
node_ptr FlattenerBase_flatten(FlattenerBase_ptr self, SymbTable_ptr st, hash_ptr def_hash,
                               node_ptr expr, node_ptr context, int mode) {
  if (self->can_handle(expr)) return self->flatten(st, def_hash, expr, context, mode);
  return flattener_dispatch(static_cast<Flattener_ptr>(self->master()), st, def_hash, expr,
                            context, mode);
}

// ------------------------------------------------------------------ master

Flattener_ptr Flattener_create(VamorEnv* env) { return new Flattener(env); }
void Flattener_destroy(Flattener_ptr self) { Object_destroy(self); }

Flattener_ptr Flattener_get(VamorEnv* env) {
  return static_cast<Flattener_ptr>(VamorEnv_get_value(env, ENV_FLATTENER));
}

// Returns null when no walker covers the node, without raising an error, so callers have to allow
// for a null result.
node_ptr flattener_dispatch(Flattener_ptr self, SymbTable_ptr st, hash_ptr def_hash,
                            node_ptr expr, node_ptr context, int mode) {
  NodeWalker_ptr w = self->walker_for(expr);
  if (w == nullptr) return nullptr;
  return static_cast<FlattenerBase_ptr>(w)->flatten(st, def_hash, expr, context, mode);
}

// The values are nodes or the in-progress mark, neither of which the table has to release, so no
// free function is passed.
hash_ptr flattener_definition_hash(SymbTable_ptr st) {
  return SymbTable_get_cache_hash(st, kDefHashName, nullptr, nullptr, nullptr, nullptr,
                                  symb_table_hash_cleaner_trigger, nullptr);
}

// Mode 0 asks for DEFINE names to be kept, where Flattener_flatten_expand_defines passes 1 to have
// their bodies put in their place.
node_ptr Flattener_flatten(Flattener_ptr self, SymbTable_ptr st, node_ptr expr, node_ptr context) {
  return flattener_dispatch(self, st, flattener_definition_hash(st), expr, context, 0);
}

node_ptr Flattener_flatten_expand_defines(Flattener_ptr self, SymbTable_ptr st, node_ptr expr,
                                          node_ptr context) {
  return flattener_dispatch(self, st, flattener_definition_hash(st), expr, context, 1);
}

// Returns a variable, constant, array or function name as it is. For a DEFINE the body is
// flattened and memoised in either mode, so an error in the body or a circular definition shows up
// even when only the name is wanted.
node_ptr Flattener_get_definition(Flattener_ptr self, SymbTable_ptr st, node_ptr name, int mode) {
  VamorEnv* env = self->env();
  if (SymbTable_is_symbol_var(st, name) || SymbTable_is_symbol_constant(st, name)) return name;
  if (SymbTable_is_symbol_define(st, name)) {
    hash_ptr memo = flattener_definition_hash(st);
    node_ptr body = static_cast<node_ptr>(find_assoc(memo, name));
    // Found when flattening the body of a DEFINE leads back to its own name, for example a := b
    // with b := a.
    if (body == kInProgress) ErrorMgr_error_recursively_defined(errmgr(env), name);
    if (body == nullptr) {
      DefinitionMark mark(memo, name);
      ErrorMgr_io_atom_push(errmgr(env), name);
      // The memo holds the expanded form whatever the mode, so one entry per name serves both.
      // This call is not protected: an error unwinds through the mark above, which clears the
      // entry.
      body = Flattener_flatten_expand_defines(self, st, SymbTable_get_define_body(st, name),
                                              SymbTable_get_define_context(st, name));
      ErrorMgr_io_atom_pop(errmgr(env));
      insert_assoc(memo, name, body);
    }
    return mode == 1 ? body : name;
  }
  if (SymbTable_is_symbol_array_define(st, name) || SymbTable_is_symbol_variable_array(st, name) ||
      SymbTable_is_symbol_function(st, name))
    return name;
  ErrorMgr_error_undefined(errmgr(env), name);
}

void Flattener_remove_definition(Flattener_ptr, SymbTable_ptr st, node_ptr name) {
  hash_ptr memo = flattener_definition_hash(st);
  if (find_assoc(memo, name) != nullptr) insert_assoc(memo, name, nullptr);
}

// Reduces an expression towards a constant. Contexts, DEFINEs and parameters are followed in the
// loop by replacing expr and context, while operators recurse into both children and are rebuilt
// by ExprMgr_resolve. With c defined as 3, c + 1 reduces the right side to 1 and the left to 3
// before PLUS is resolved. A name that is neither a DEFINE nor a parameter is returned resolved
// but otherwise unreduced.
node_ptr Flattener_reduce_constant(Flattener_ptr self, SymbTable_ptr st, node_ptr expr,
                                   node_ptr context) {
  VamorEnv* env = self->env();
  NodeMgr_ptr nodes = NodeMgr_get(env);
  for (;;) {
    if (expr == nullptr) return nullptr;
    switch (node_get_type(expr)) {
      case FAILURE: case FALSE: case TRUE: case NUMBER: case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
        return NodeMgr_share_node(nodes, expr);
      case CONTEXT:
        context = car(expr);
        expr = cdr(expr);
        continue;
      case EBU: case ABU: case EBF: case EBG: case ABF: case ABG:
        // The right child is passed on as it stands; only the operand on the left is reduced.
        return ExprMgr_resolve(exprs(env), st, node_get_type(expr),
                               Flattener_reduce_constant(self, st, car(expr), context), cdr(expr));
      case ATOM: case DOT: case BIT: case ARRAY: {
        ResolvedSymbol rs = SymbTable_resolve_symbol(st, expr, context);
        if (node_get_type(expr) == ARRAY && ResolvedSymbol_is_undefined(&rs)) {
          // The access has no symbol of its own, so it is flattened first. The names in the result
          // are already resolved, and the old context must not be applied to them a second time.
          expr = Flattener_flatten(self, st, expr, context);
          context = nullptr;
          // A flattened access that is still an ARRAY would loop forever.
          if (expr != nullptr && node_get_type(expr) == ARRAY) return expr;
          continue;
        }
        node_ptr name = ResolvedSymbol_get_resolved_name(&rs);
        if (ResolvedSymbol_is_define(&rs)) {
          // The flattened body carries resolved names, so the context is dropped here, as it is
          // for parameters below.
          expr = SymbTable_get_define_flatten_body(st, name);
          context = nullptr;
          continue;
        }
        if (ResolvedSymbol_is_parameter(&rs)) {
          expr = SymbTable_get_flatten_actual_parameter(st, name);
          context = nullptr;
          continue;
        }
        return name;
      }
      default: {
        // A missing child comes back as null, so operators with one operand take this path as
        // well.
        node_ptr r = Flattener_reduce_constant(self, st, cdr(expr), context);
        node_ptr l = Flattener_reduce_constant(self, st, car(expr), context);
        return ExprMgr_resolve(exprs(env), st, node_get_type(expr), l, r);
      }
    }
  }
}

// ------------------------------------------------------------ entry points

namespace {
// Runs work under ErrorMgr_protect and passes a failure to the error manager with an empty
// message. The result stays null unless work completes.
template <typename F>
node_ptr protected_flatten(SymbTable_ptr st, F&& work) {
  VamorEnv* env = SymbTable_get_environment(st);
  ErrorMgr* em = errmgr(env);
  node_ptr result = nullptr;
  if (!ErrorMgr_protect(em, [&] { result = work(); })) ErrorMgr_report_error(em, "");
  return result;
}
}  // namespace

node_ptr Compile_FlattenExpr(SymbTable_ptr st, node_ptr expr, node_ptr context) {
  return protected_flatten(st, [&] {
    return Flattener_flatten(Flattener_get(SymbTable_get_environment(st)), st, expr, context);
  });
}

node_ptr Compile_FlattenExprExpandDefines(SymbTable_ptr st, node_ptr expr, node_ptr context) {
  return protected_flatten(st, [&] {
    return Flattener_flatten_expand_defines(Flattener_get(SymbTable_get_environment(st)), st,
                                            expr, context);
  });
}

// Unlike the two functions above, this one adds no protection, so an error in a DEFINE's body
// reaches the caller.
node_ptr Compile_flatten_definition(SymbTable_ptr st, node_ptr name, int mode) {
  return Flattener_get_definition(Flattener_get(SymbTable_get_environment(st)), st, name, mode);
}

// Clears the name from both the module table and the flattened bodies. The module table is created
// if it is missing, and the flattener is consulted only once a symbol table exists.
void Compile_forget_definition(VamorEnv* env, node_ptr name) {
  hash_ptr modules = static_cast<hash_ptr>(VamorEnv_get_value(env, "compile_module_hash"));
  if (modules == nullptr) {
    modules = new_assoc();
    VamorEnv_set_value(env, "compile_module_hash", modules);
  }
  if (find_assoc(modules, name) != nullptr) insert_assoc(modules, name, nullptr);
  auto* st = static_cast<SymbTable_ptr>(VamorEnv_get_value(env, ENV_SYMB_TABLE));
  if (st != nullptr) Flattener_remove_definition(Flattener_get(env), st, name);
}

// Gives the reduced node only when it is a plain number or a word constant. Booleans, reals,
// unresolved names and a null expression all give null.
node_ptr compile_flatten_to_number(SymbTable_ptr st, node_ptr expr, node_ptr context) {
  if (expr == nullptr) return nullptr;
  node_ptr r = Flattener_reduce_constant(Flattener_get(SymbTable_get_environment(st)), st, expr,
                                         context);
  if (r == nullptr) return nullptr;
  const int t = node_get_type(r);
  return t == NUMBER || t == NUMBER_UNSIGNED_WORD || t == NUMBER_SIGNED_WORD ? r : nullptr;
}

// Needs a non-null node of one of the three types that compile_flatten_to_number lets through.
// Words of both kinds are read by their unsigned value, which is then cast to int.
int compile_flatten_get_int(node_ptr n) {
  switch (node_get_type(n)) {
    case NUMBER: return NODE_TO_INT(car(n));
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
      return static_cast<int>(WordNumber_get_unsigned_value(reinterpret_cast<WordNumber_ptr>(car(n))));
    default: UTILS_UNREACHABLE_IN("core/compile/compileFlatten", "compile_flatten_get_int");
  }
}

// Follows expr through contexts, NEXT, parameters and DEFINEs until it reaches a name of another
// kind or a compound expression. For next(p), where p is a DEFINE whose body is the variable v,
// NEXT is set aside, p is replaced by v, and next(v) is returned. A context that is still pending
// at the end means that the result has not been flattened.
node_ptr Compile_resolve_symbol_expr(SymbTable_ptr st, node_ptr expr, node_ptr context) {
  VamorEnv* env = SymbTable_get_environment(st);
  bool is_next = false;
  node_ptr result = expr;
  for (bool go = true; go;) {
    if (result == nullptr) break;
    switch (node_get_type(result)) {
      case CONTEXT:
        // Flattening uses up the context, so it is cleared; the loop then goes on with the
        // flattened node.
        result = Compile_FlattenExpr(st, result, context);
        context = nullptr;
        break;
      case NEXT:
        // NEXT is only remembered here, so that the operand can be resolved as a name, and is put
        // back around the final result.
        is_next = true;
        result = car(result);
        break;
      case ATOM: case DOT: case ARRAY: {
        ResolvedSymbol rs = SymbTable_resolve_symbol(st, result, context);
        node_ptr name = ResolvedSymbol_get_resolved_name(&rs);
        if (ResolvedSymbol_is_undefined(&rs)) {
          // Returns directly, so the NEXT set aside earlier has to be restored here as well.
          node_ptr flat = Compile_FlattenExpr(st, result, context);
          return is_next ? ExprMgr_next(exprs(env), flat, st) : flat;
        }
        const int nt = name == nullptr ? 0 : node_get_type(name);
        // The name resolved to something other than an identifier, or to null, which counts as
        // type 0; there is nothing further to follow.
        if (nt != ATOM && nt != DOT && nt != ARRAY) {
          result = name;
          go = false;
        } else if (ResolvedSymbol_is_constant(&rs) || ResolvedSymbol_is_var(&rs) ||
                   ResolvedSymbol_is_variable_array(&rs) || ResolvedSymbol_is_function(&rs) ||
                   ResolvedSymbol_is_array_define(&rs)) {
          result = name;
          context = nullptr;
          go = false;
        } else if (ResolvedSymbol_is_parameter(&rs) || ResolvedSymbol_is_define(&rs)) {
          const bool param = ResolvedSymbol_is_parameter(&rs);
          // This is the unflattened expression, which has to be read in the context it was written
          // in, not in the one where the name was used. The loop then continues, so chains of
          // DEFINEs and parameters are followed to the end.
          result = param ? SymbTable_get_actual_parameter(st, name) : SymbTable_get_define_body(st, name);
          context = param ? SymbTable_get_actual_parameter_context(st, name)
                          : SymbTable_get_define_context(st, name);
          if (context != nullptr) {
            result = Compile_FlattenExpr(st, result, context);
            context = nullptr;
          }
        } else if (node_get_type(result) == ARRAY && !SymbTable_is_symbol_declared(st, name)) {
          result = Compile_FlattenExpr(st, result, nullptr);
          context = nullptr;
          go = false;
        } else {
          char* text = MasterPrinter_sprint_node(MasterPrinter_get_wff(env), name);
          ErrorMgr_report_error(errmgr(env), "\nUnknown (%s) identifier : %s\n",
                                SymbTable_is_symbol_declared(st, name) ? "declared" : "undeclared",
                                text);
        }
        break;
      }
      default:
        go = false;
        break;
    }
  }
  // NEXT goes back on before the last flattening, so that a compound expression is flattened
  // together with its NEXT.
  if (is_next) result = ExprMgr_next(exprs(env), result, st);
  if (context != nullptr) result = Compile_FlattenExpr(st, result, context);
  return result;
}

// ------------------------------------------------------------------ package

namespace {
node_ptr flatten_define_hook(SymbTable_ptr st, node_ptr name, int expand) {
  return Compile_flatten_definition(st, name, expand);
}
// Goes through the protected entry point, whereas the DEFINE hook above lets errors pass to its
// caller.
node_ptr flatten_expr_hook(SymbTable_ptr st, node_ptr expr, node_ptr context) {
  return Compile_FlattenExpr(st, expr, context);
}
}  // namespace

void Flattener_Pkg_init(VamorEnv* env) {
  if (verbose_gt(env, 4))
    Logger_log(logger(env), "Instantiating the Flattener instance within the given environment...\n");
  Flattener_ptr master = Flattener_create(env);
  master->register_walker(FlattenerCore_create(env, "Flattener core"));
  VamorEnv_set_value(env, ENV_FLATTENER, master);
  // The hooks receive no environment; each call finds the flattener through the symbol table it is
  // given.
  SymbTable_set_flattener(flatten_define_hook, flatten_expr_hook);
}

void Flattener_Pkg_quit(VamorEnv* env) {
  // Taken out of the environment before being destroyed, so that Flattener_get cannot return a
  // dead master. A null master is skipped.
  auto* master = static_cast<Flattener_ptr>(VamorEnv_remove_value(env, ENV_FLATTENER));
  if (verbose_gt(env, 4))
    Logger_log(logger(env), "Clearing the Flattener instance in the given environment...\n");
  if (master != nullptr) Flattener_destroy(master);
}
