// The SMV emitter of the module-instance hierarchy: each module type is
// written once, as it was declared (no context applied), at its first
// instance and after the module that first instantiates it, so "main"
// comes first.
#include <set>
#include <vector>

#include "core/compile/compileWrite.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/hrc/HrcNode.h"
#include "core/hrc/hrc.h"
#include "core/hrc/hrcInt.h"
#include "core/node/NodePkg.h"
#include "core/node/node_types.h"
#include "core/node/printers/printers.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"

namespace {

// One emitter serves one call of Hrc_write_model_smv. module() sets `env` and drives the other
// methods, which write to `out` and change no state of the emitter.
struct SmvEmitter {
  FILE* out;
  bool suffix;
  // Shared names of the module types already begun; nodes are compared by pointer.
  std::set<node_ptr> written;
  // Null until module() sets it, so nothing may be printed through the master printer before that.
  VamorEnv* env = nullptr;

  void text(const char* s) const { std::fputs(s, out); }
  void print(node_ptr n) const { MasterPrinter_print_node(MasterPrinter_get_wff(env), out, n); }

  // Formal parameters (name) and actual parameters (expression) are pairs
  // whose right child, when present, is written after ": ".
  void parameters(OlistIter it) const {
    // An empty list writes no parentheses at all, as SMV expects for a module without parameters.
    if (OlistIter_is_end(it)) return;
    text("(");
    for (bool first = true; !OlistIter_is_end(it); it = OlistIter_next(it), first = false) {
      if (!first) text(", ");
      node_ptr p = static_cast<node_ptr>(OlistIter_element(it));
      print(car(p));
      if (cdr(p) != nullptr) {
        text(": ");
        print(cdr(p));
      }
    }
    text(")");
  }

  void type(node_ptr t) const {
    if (t == nullptr) return;
    // The result is 0 for a type that was written, otherwise the number of the unsupported node
    // type. It is reported on the error stream and the writing goes on.
    if (const int unsupported = hrc_write_type(env, out, t))
      StreamMgr_print_error(static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)),
                            "Type %d not supported by hrc emitter.\n", unsupported);
  }

  // Writes the keyword only when the section has an element, and tells the caller whether to
  // continue. An empty section thus leaves no keyword behind.
  bool section(OlistIter it, const char* keyword) const {
    if (OlistIter_is_end(it)) return false;
    text(keyword);
    return true;
  }

  // A section of (name, right side) pairs, one "name<sep>right;" a line.
  template <class F>
  void pair_section(OlistIter it, const char* keyword, const char* sep, F&& right) const {
    if (!section(it, keyword)) return;
    for (; !OlistIter_is_end(it); it = OlistIter_next(it)) {
      node_ptr p = static_cast<node_ptr>(OlistIter_element(it));
      print(car(p));
      text(sep);
      right(cdr(p));
      text(";\n");
    }
    text("\n");
  }

  void var_decls(OlistIter it, const char* keyword) const {
    pair_section(it, keyword, " : ", [&](node_ptr t) { type(t); });
  }

  // Uninterpreted functions: without them a module that calls one would
  // not read back.  The argument types are kept last first.
  void functions(OlistIter it) const {
    if (!section(it, "FUN\n")) return;
    for (; !OlistIter_is_end(it); it = OlistIter_next(it)) {
      node_ptr p = static_cast<node_ptr>(OlistIter_element(it));
      print(car(p));
      text(" : ");
      std::vector<node_ptr> args;
      // The right child of the pair holds the argument list on its left and the result type on its
      // right. Inserting in front turns the list boolean, integer into "integer * boolean",
      // followed by " -> " and the result type.
      for (node_ptr l = car(cdr(p)); l != nullptr; l = cdr(l)) args.insert(args.begin(), car(l));
      for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0) text(" * ");
        type(args[i]);
      }
      text(" -> ");
      type(cdr(cdr(p)));
      text(";\n");
    }
    text("\n");
  }

  void assigns(OlistIter it, int kind) const {
    if (!section(it, "ASSIGN\n")) return;
    NodeMgr_ptr nodes = NodeMgr_get(env);
    for (; !OlistIter_is_end(it); it = OlistIter_next(it)) {
      node_ptr a = static_cast<node_ptr>(OlistIter_element(it));
      // A negative kind prints the left side as it is, "x := e". Otherwise the left side is
      // wrapped in a node of that kind first, so that the printer writes "init(x) := e" or
      // "next(x) := e".
      print(kind < 0 ? car(a) : NodeMgr_find_node(nodes, kind, car(a), nullptr));
      text(" := ");
      print(cdr(a));
      text(";\n");
    }
    text("\n\n");
  }

  void exprs(OlistIter it, const char* keyword) const {
    if (OlistIter_is_end(it)) return;
    for (; !OlistIter_is_end(it); it = OlistIter_next(it)) {
      // Each expression gets a keyword of its own. The keywords passed in end with a newline, so
      // "INIT" stands on one line and the expression, after a space, on the next.
      std::fprintf(out, "%s ", keyword);
      print(static_cast<node_ptr>(OlistIter_element(it)));
      text("\n");
    }
    text("\n");
  }

  void specs(OlistIter it, const char* keyword) const {
    if (OlistIter_is_end(it)) return;
    for (; !OlistIter_is_end(it); it = OlistIter_next(it)) {
      node_ptr p = static_cast<node_ptr>(OlistIter_element(it));
      std::fprintf(out, "%s ", keyword);
      // A property is a pair of expression and optional name. With the name p the text is "NAME p
      // := " before the expression; without one the expression follows the keyword directly.
      if (cdr(p) != nullptr) {
        text("NAME ");
        print(cdr(p));
        text(" := ");
      }
      print(car(p));
      text(";\n");
    }
    text("\n");
  }

  // Writes one module completely and then recurses into the types of its instances. The recursion
  // has to come last: a nested call writes a module of its own and also replaces `env`.
  void module(HrcNode* node) {
    // Nodes built by flattening know their symbol table; a bare root (no
    // model flattened) has only its own environment.
    SymbTable* st = HrcNode_get_symbol_table(node);
    env = st != nullptr ? SymbTable_get_environment(st) : EnvObject_get_environment(node);
    // Marked before the children are visited, so that no descendant can start the same module type
    // again.
    written.insert(HrcNode_get_shared_name(node));
    std::vector<HrcNode*> children;
    // Each child is put in front, which reverses the list: c, b, a is declared as a, b, c. The
    // modules below are visited in this order too.
    for (SLIST_FOREACH(HrcNode_get_child_hrc_nodes(node), it))
      children.insert(children.begin(), static_cast<HrcNode*>(SlistIter_element(it)));

    text("MODULE ");
    print(HrcNode_get_name(node));
    // Only a node without a parent keeps its plain name. The others must get the same suffix as
    // the instance declarations below, or those would refer to modules that do not exist.
    if (suffix && HrcNode_get_parent(node) != nullptr) text("_hrc");
    parameters(HrcNode_get_formal_parameters(node));
    text("\n\n");

    if (!children.empty()) {
      text("VAR\n");
      for (HrcNode* c : children) {
        print(HrcNode_get_instance_name(c));
        text(" : ");
        print(HrcNode_get_shared_name(c));
        // Needs no test of the parent, since an instance declared here is a child and its module
        // gets the suffix as well.
        if (suffix) text("_hrc");
        parameters(HrcNode_get_actual_parameters(c));
        text(";\n");
      }
      text("\n");
    }
    var_decls(HrcNode_get_state_variables(node), "VAR\n");
    var_decls(HrcNode_get_input_variables(node), "IVAR\n");
    var_decls(HrcNode_get_frozen_variables(node), "FROZENVAR\n");
    functions(Olist_first_iter(node->functions));

    pair_section(HrcNode_get_defines(node), "DEFINE\n", " := ", [&](node_ptr e) { print(e); });
    pair_section(HrcNode_get_array_defines(node), "MDEFINE\n", " := ",
                 [&](node_ptr e) { Compile_print_array_define(env, out, e); });
    // Constants form a single list, as in "red, green;", unlike the sections with one entry a
    // line.
    if (OlistIter it = HrcNode_get_constants(node); section(it, "CONSTANTS\n")) {
      for (bool first = true; !OlistIter_is_end(it); it = OlistIter_next(it), first = false) {
        if (!first) text(", ");
        print(static_cast<node_ptr>(OlistIter_element(it)));
      }
      text(";\n\n");
    }

    // The three lists become separate ASSIGN sections; -1 asks for the plain left side.
    assigns(HrcNode_get_invar_assign_exprs(node), -1);
    assigns(HrcNode_get_init_assign_exprs(node), SMALLINIT);
    assigns(HrcNode_get_next_assign_exprs(node), NEXT);

    exprs(HrcNode_get_init_exprs(node), "INIT\n");
    exprs(HrcNode_get_invar_exprs(node), "INVAR\n");
    exprs(HrcNode_get_trans_exprs(node), "TRANS\n");
    exprs(HrcNode_get_justice_exprs(node), "JUSTICE\n");
    // A compassion constraint is a pair of conditions, written as "(p, q)" under its own keyword.
    if (OlistIter it = HrcNode_get_compassion_exprs(node); !OlistIter_is_end(it)) {
      for (; !OlistIter_is_end(it); it = OlistIter_next(it)) {
        node_ptr p = static_cast<node_ptr>(OlistIter_element(it));
        text("COMPASSION\n(");
        print(car(p));
        text(", ");
        print(cdr(p));
        text(")\n");
      }
      text("\n");
    }

    specs(HrcNode_get_ctl_properties(node), "CTLSPEC\n");
    specs(HrcNode_get_ltl_properties(node), "LTLSPEC\n");
    specs(HrcNode_get_compute_properties(node), "COMPUTE\n");
    specs(HrcNode_get_invar_properties(node), "INVARSPEC\n");
    specs(HrcNode_get_psl_properties(node), "PSLSPEC\n");

    // The test is made right before each descent, because an earlier sibling may have written the
    // type meanwhile. If main has a of type A and b of type B, and A also contains a B, the order
    // is main, A, B, and b adds nothing.
    for (HrcNode* c : children)
      if (written.count(HrcNode_get_shared_name(c)) == 0) module(c);
  }
};

}  // namespace

int Hrc_write_model_smv(HrcNode* root, FILE* out, bool append_suffix) {
  // Three initialisers are enough: `env` keeps its default null until module() sets it.
  SmvEmitter e{out, append_suffix, {}};
  e.module(root);
  // The stream is flushed but not closed; it still belongs to the caller.
  std::fflush(out);
  return 0;
}
