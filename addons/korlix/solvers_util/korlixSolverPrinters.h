// The printers of the outside solvers' input languages: HySAT's constraint
// language and RAHD's formulas. Both are printer walkers for every node
// kind (also null nodes), registered in a master printer by the drivers and
// by the hybrid package's RAHD dumps.
#pragma once

#include "core/node/printers/printers.h"

class VamorEnv;

/* Infix printing by priorities shared by both languages: a node of
   priority p is parenthesised when the context priority is at least p. */
class KorlixSolverPrinter : public PlanPrinter {
 public:
  KorlixSolverPrinter(VamorEnv* env, const char* name);

 protected:
  void infix(node_ptr n, int context, int priority, const char* op, PrintPlan& plan);
  void prefix(node_ptr n, int context, int priority, const char* op, PrintPlan& plan);
  /* "(" a " op " b ")" whatever the context. */
  void always_parenthesised(node_ptr n, int operand_priority, const char* op, PrintPlan& plan);
  /* Relations, sums, differences, products and signs, alike in both
     languages; false for any other node. */
  bool arithmetic(node_ptr n, int context, PrintPlan& plan);
  [[noreturn]] void unsupported(const char* function, int type);
};

class KorlixPrinterHySAT : public KorlixSolverPrinter {
 public:
  using KorlixSolverPrinter::KorlixSolverPrinter;

 protected:
  void expand(node_ptr n, int priority, PrintPlan& plan) override;
};

class KorlixPrinterRAHD : public KorlixSolverPrinter {
 public:
  using KorlixSolverPrinter::KorlixSolverPrinter;

 protected:
  void expand(node_ptr n, int priority, PrintPlan& plan) override;
};

NodeWalker* KorlixPrinterHySAT_create(VamorEnv* env, const char* name);
NodeWalker* KorlixPrinterRAHD_create(VamorEnv* env, const char* name);
