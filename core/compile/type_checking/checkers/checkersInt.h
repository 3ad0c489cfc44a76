// The checkers of the model language, shared by their files: the core
// checker (expressions), the statement checker derived from it, and the
// helpers every rule and violation handler uses.
#pragma once

#include <string>

#include "core/compile/type_checking/checkers/CheckerBase.h"

class StreamMgr;
class MasterPrinter;

class CheckerCore : public CheckerBase {
 public:
  explicit CheckerCore(VamorEnv* env, const char* name = "Core SMV Type Checker", int first = 128,
                       int count = 125);
  SymbType_ptr check_expression(node_ptr expression, node_ptr context) override;
  bool viol_handler(int violation, node_ptr expression) override;

 protected:
  /* The rule of one node; `key` is the memo key. */
  SymbType_ptr rule(node_ptr e, node_ptr ctx, node_ptr key);
  SymbType_ptr name_rule(node_ptr e, node_ptr ctx, node_ptr key, const ResolvedSymbol& rs);
  SymbType_ptr conditional_rule(node_ptr e, node_ptr ctx, node_ptr key);
  SymbType_ptr word_rule(node_ptr e, node_ptr ctx, node_ptr key);
  SymbType_ptr array_rule(node_ptr e, node_ptr ctx, node_ptr key);
  SymbType_ptr function_rule(node_ptr e, node_ptr ctx, node_ptr key);
  /* Types the left operands of a long left-nested chain of e's operator
     from the deepest up, so that typing e does not recurse along it. */
  void pretype_left_spine(node_ptr e, node_ptr ctx);
};

/* Shared shortcuts of the checkers. */
struct CheckerKit {
  CheckerBase* checker;
  VamorEnv* env;
  StreamMgr* streams;
  MasterPrinter* printer;
  NodeMgr_ptr nodemgr;

  explicit CheckerKit(CheckerBase* c);
  SymbType_ptr error() const { return SymbTablePkg_get_error_type(env); }
  SymbType_ptr boolean() const { return SymbTablePkg_get_boolean_type(env); }
  SymbType_ptr integer() const { return SymbTablePkg_get_integer_type(env); }
  SymbType_ptr real() const { return SymbTablePkg_get_real_type(env); }
  SymbType_ptr statement() const { return SymbTablePkg_get_statement_type(env); }
  /* CONTEXT(ctx, e), or e without a context. */
  node_ptr wrap(node_ptr e, node_ptr ctx) const;
  /* Violation 4 when every type is boolean, an enumeration or integer,
     else 3; reported on `node`; true when it is an error. */
  bool report43(node_ptr node, SymbType_ptr a, SymbType_ptr b = nullptr, SymbType_ptr c = nullptr);
  /* Splits a reported node: the expression, and the context of its operand
     types. */
  static node_ptr reported(node_ptr n, node_ptr* ctx);
  /* Decides error or tolerated for violations 3, 4 and 5 and prints the
     header and "illegal " / "potentially incorrect "; false with `*print`
     unset when nothing is to be printed. */
  bool open_message(node_ptr expr, int violation, bool* print);
  void print(const char* text);
  void print_node(node_ptr n);  // through the wff printer
  void print_type(node_ptr expr, node_ptr ctx);
  void print_type(SymbType_ptr type);
};

bool checker_is_numeric(SymbType_ptr t);
