// The walkers of the hybrid node kinds: a normaliser (shared nodes), a
// printer in the model language's concrete syntax, and an s-expression
// printer. The printers describe each node as a plan, so long chains print
// without deep recursion.
#include <string>
#include <vector>

#include "addons/korlix/parser/korlix_nodes.h"
#include "core/node/NodePkg.h"
#include "core/node/node_env.h"
#include "core/node/normalizers/normalizers.h"
#include "core/node/printers/printers.h"

namespace {

class NormalizerKorlix : public NormalizerBase {
 public:
  explicit NormalizerKorlix(VamorEnv* env)
      : NormalizerBase(env, KORLIX_NORMALIZER_NAME, KORLIX_NODE_FIRST, KORLIX_NODE_COUNT, false) {}

  node_ptr normalize_node(node_ptr n) override {
    node_ptr right = normalizer_base_throw_normalize_node(this, cdr(n));
    node_ptr left = normalizer_base_throw_normalize_node(this, car(n));
    return NodeMgr_find_node(node_mgr(), node_get_type(n), left, right);
  }
};

class PrinterKorlix : public PlanPrinter {
 public:
  explicit PrinterKorlix(VamorEnv* env)
      : PlanPrinter(env, KORLIX_PRINTER_NAME, KORLIX_NODE_FIRST, KORLIX_NODE_COUNT, false) {}

 protected:
  void expand(node_ptr n, int priority, PrintPlan& plan) override {
    if (n == nullptr) return;
    switch (node_get_type(n)) {
      case SYNC:
      case WEAK:
        plan.text(node_get_type(n) == SYNC ? "SYNC " : "WEAK ");
        plan.node(car(car(n)), 0);
        plan.text(", ");
        plan.node(cdr(car(n)), 0);
        plan.text(" ");
        plan.node(cdr(n), 0);
        plan.text("; ");
        return;
      case EVENTS:
        plan.text(" EVENTS ");
        plan.node(car(car(n)), 0);
        plan.text(", ");
        plan.node(cdr(car(n)), 0);
        if (cdr(n) != nullptr) {
          plan.text(" ");
          plan.node(cdr(n), 0);
        }
        return;
      case CONDITION:
        plan.text(" CONDITION ");
        pair_or_one(plan, car(n), priority);
        return;
      case CAN_DO: {
        node_ptr tuple = car(n);
        plan.text("CAN_DO (");
        plan.node(car(car(tuple)), priority);
        plan.text(", ");
        plan.node(cdr(car(tuple)), priority);
        plan.text(", ");
        plan.node(car(cdr(tuple)), priority);
        plan.text(", ");
        plan.node(cdr(cdr(tuple)), priority);
        plan.text(")");
        if (cdr(n) != nullptr) plan.node(cdr(n), priority);
        return;
      }
      case EVENT: {
        // Printed as the declaration is written, "EVENT a, b;", so that the
        // text reads back. The reader keeps the names last first: they are
        // printed from the end of the list.
        std::vector<node_ptr> names;
        for (node_ptr l = car(n); l != nullptr; l = cdr(l)) names.push_back(car(l));
        plan.text("EVENT ");
        for (size_t i = names.size(); i-- > 0;) {
          plan.node(names[i], priority);
          if (i > 0) plan.text(", ");
        }
        if (!names.empty()) plan.text(";");
        return;
      }
      case FLOW: prefixed(plan, "\nFLOW ", car(n)); return;
      case URGENT: prefixed(plan, "\nURGENT ", car(n)); return;
      case EXPLICIT_FLOW: prefixed(plan, "\nEXPLICIT_FLOW ", car(n)); return;
      case DER:
        plan.text("der (");
        plan.node(car(n), 0);
        plan.text(") ");
        return;
      case POWER:
      case COEF_TIMES:
        plan.node(car(n), 0);
        plan.text(node_get_type(n) == POWER ? "^" : "*");
        plan.node(cdr(n), 0);
        return;
      default:
        node_env_internal_error_fmt(env(), "korlix_printer_print_node: unsupported type = %d",
                                    node_get_type(n));
    }
  }

 private:
  static void prefixed(PrintPlan& plan, const char* text, node_ptr child) {
    plan.text(text);
    plan.node(child, 0);
  }
  /* One condition, or the two of a CONS pair separated by ", ". The reader
     takes a condition as a primary expression: each is parenthesised, so
     that a comparison or a conjunction reads back as one condition. */
  static void pair_or_one(PrintPlan& plan, node_ptr c, int priority) {
    if (c != nullptr && node_get_type(c) == CONS) {
      parenthesised(plan, car(c), priority);
      plan.text(", ");
      parenthesised(plan, cdr(c), priority);
    } else {
      parenthesised(plan, c, priority);
    }
  }
  static void parenthesised(PrintPlan& plan, node_ptr c, int priority) {
    plan.text("(");
    plan.node(c, priority);
    plan.text(")");
  }
};

class PrinterSexpKorlix : public PlanPrinter {
 public:
  explicit PrinterSexpKorlix(VamorEnv* env)
      : PlanPrinter(env, KORLIX_SEXP_PRINTER_NAME, KORLIX_NODE_FIRST, KORLIX_NODE_COUNT, true) {}

 protected:
  void expand(node_ptr n, int, PrintPlan& plan) override {
    if (n == nullptr) {
      plan.text(" Nil ");
      return;
    }
    if (n == NODE_NO_VALUE) {
      plan.text("No value");
      return;
    }
    const int type = node_get_type(n);
    switch (type) {
      case SYNC: case WEAK: case EVENTS: case CONDITION: case CAN_DO: case EVENT: case POWER:
      case COEF_TIMES:
        plan.text(std::string("\n(") + korlix_node_type_get_name(type) + " ");
        plan.node(car(n), 0);
        plan.node(cdr(n), 0);
        plan.text(")");
        return;
      case FLOW:
      case URGENT:
        plan.text(std::string("\n(") + korlix_node_type_get_name(type) + " ");
        plan.node(car(n), 0);
        plan.text(")");
        return;
      case DER:
        plan.text("\n(DER (");
        plan.node(car(n), 0);
        plan.text(")) ");
        return;
      default:
        node_env_internal_error_fmt(env(), "korlix_sexp_printer_print_node: unsupported type = %d",
                                    type);
    }
  }
};

}  // namespace

NodeWalker* NormalizerKorlix_create(VamorEnv* env) { return new NormalizerKorlix(env); }
NodeWalker* PrinterKorlix_create(VamorEnv* env) { return new PrinterKorlix(env); }
NodeWalker* PrinterSexpKorlix_create(VamorEnv* env) { return new PrinterSexpKorlix(env); }
void PrinterKorlix_destroy(NodeWalker* self) { NodeWalker_destroy(self); }
