// The PSL printer: PSL trees in PSL syntax; core subterms go to the core
// printer registered in the same master.
#include <string>

#include "core/node/node_env.h"
#include "core/node/printers/printers.h"

namespace {

// PSL node kinds, as the PSL layer numbers them.
enum {
  // The first kind and kPslCount define the span given to the base class: 1000 with 62 kinds ends
  // at 1061, which is kSelect. A kind added after it needs a larger count.
  kPslFirst = 1000,
  kSereBraced = 1001,
  kSereConcat = 1002,
  kSereFusion = 1003,
  kSereCompound = 1004,
  kSereRepeated = 1005,
  kBraceConcatenation = 1006,
  kReplicated = 1007,
  kInfinity = 1008,
  kForall = 1009,
  kForany = 1010,
  kSuffixImpl = 1011,
  kSuffixImplDiamond = 1012,
  kSuffixImplNext = 1013,
  kAlways = 1014,
  kNever = 1015,
  kEventuallyS = 1016,
  // Only the first kind of some families is named. The within forms take 1017 to 1020 and the
  // whilenot forms 1021 to 1024, and expand finds their keyword by the offset from the first.
  kWithinS = 1017,
  kWhilenotS = 1021,
  kNextEventAS = 1025,
  kNextEventS = 1029,
  kNextEvent = 1030,
  kNextAS = 1031,
  kNext = 1036,
  kBeforeS = 1037,
  kAbort = 1045,
  kXS = 1046,
  kX = 1047,
  kW = 1048,
  kLogicalAnd = 1050,
  kXorCaret = 1052,
  kRepeatStar = 1053,
  kRepeatEqual = 1054,
  kRepeatGoto = 1055,
  kRepeatPlus = 1056,
  kNotTilde = 1057,
  kEqualEqual = 1058,
  kRange = 1059,
  kConditional = 1060,
  kSelect = 1061,
  kPslCount = 62
};

// Covers 1001 to 1005, so kBraceConcatenation is not counted although it prints braces too. Null
// and the no-value marker are ruled out before the type is read.
bool is_sere(node_ptr n) {
  return n != nullptr && n != NODE_NO_VALUE && n->type >= kSereBraced && n->type <= kSereRepeated;
}

/* A SERE operand as it is, any other between the two texts. */
void enclose_unless_sere(PrintPlan& plan, node_ptr operand, int p, const char* open, const char* close) {
  // The SERE kinds bring their own braces, so another pair would double them: a braced
  // concatenation of a and b stays "{a; b}", while a braced plain a becomes "{a}".
  if (is_sere(operand)) {
    plan.node(operand, p);
    return;
  }
  plan.text(open);
  plan.node(operand, p);
  plan.text(close);
}

// Finds the keyword by offset, so each table must keep the order of the kind numbers: 1041 is 4
// past kBeforeS and gives "until!", 1050 is 2 past kW and gives "&&". The nullptr result doubles
// as expand's test for "not a binary operator".
const char* binary_keyword(int type) {
  static const char* const kBefore[] = {"before!", "before", "before!_", "before_", "until!",
                                        "until",   "until!_", "until_",  "abort"};
  static const char* const kLogical[] = {"W", "||", "&&", "or", "^"};
  if (type >= kBeforeS && type <= kAbort) return kBefore[type - kBeforeS];
  if (type >= kW && type <= kXorCaret) return kLogical[type - kW];
  if (type == kNotTilde) return "~";
  if (type == kEqualEqual) return "==";
  return nullptr;
}

// Being noreturn, it lets the checks in expand go on without a return of their own.
[[noreturn]] void psl_error(VamorEnv* env, const char* msg) { node_env_internal_error(env, msg); }

}  // namespace

// Supplies only the expansion of a single node; the order of printing and the passing of core
// subterms to the master come from PlanPrinter::print_node.
class PrinterPsl : public PlanPrinter {
 public:
  PrinterPsl(VamorEnv* env, const char* name) : PlanPrinter(env, name, kPslFirst, kPslCount, false) {}

 protected:
  void expand(node_ptr n, int p, PrintPlan& plan) override;
};

// Appends the pieces of one node to the plan and prints nothing itself. The priority p goes to the
// operands unchanged: PSL forms place their brackets by kind, and p matters only to a printer that
// compares priorities, such as the core one.
void PrinterPsl::expand(node_ptr n, int p, PrintPlan& plan) {
  const int type = n->type;
  switch (type) {
    case kSereBraced:
      enclose_unless_sere(plan, n->left, p, "{", "}");
      return;
    case kSereConcat:
    case kSereFusion:
      plan.text("{");
      plan.node(n->left, p);
      plan.text(type == kSereConcat ? "; " : " : ");
      plan.node(n->right, p);
      plan.text("}");
      return;
    case kSereCompound: {
      // The operator node sits in the left child and carries both operands itself. It may be a
      // core AND or OR as well as the PSL kind.
      node_ptr op = n->left;
      const char* text = op->type == AND ? " & " : op->type == kLogicalAnd ? " && " : op->type == OR ? " | " : nullptr;
      if (text == nullptr) psl_error(env(), "printer_psl_print_node: Unsupported sere compound operator");
      plan.text("{");
      plan.node(op->left, p);
      plan.text(text);
      plan.node(op->right, p);
      plan.text("}");
      return;
    }
    case kSereRepeated: {
      node_ptr rep = n->left;
      static const char* const kOps[] = {"*", "=", "->", "+"};
      // This check must come before kOps is indexed, as the four operators are found by their
      // distance from kRepeatStar.
      if (rep == nullptr || rep->type < kRepeatStar || rep->type > kRepeatPlus) {
        psl_error(env(), "printer_psl_print_node: Unsupported sere repeated operator");
      }
      plan.text("{");
      // The repeated operand hangs below the operator and the count is the right child; either may
      // be absent. With a and 3 the text is "{a[*3]}", without a count "{a[*]}", and without an
      // operand "{[*3]}".
      if (rep->left != nullptr) plan.node(rep->left, p);
      plan.text("[");
      plan.text(kOps[rep->type - kRepeatStar]);
      if (n->right != nullptr) plan.node(n->right, p);
      plan.text("]}");
      return;
    }
    case kBraceConcatenation:
      plan.text("{");
      plan.node(n->left, p);
      plan.text("}");
      return;
    case kReplicated:
      plan.text("( ");
      plan.node(n->left, p);
      plan.text(" : ");
      plan.node(n->right, p);
      plan.text(" )");
      return;
    case kInfinity: plan.text("inf"); return;
    case kForall:
    case kForany: {
      plan.text(type == kForall ? "forall " : "forany ");
      plan.node(n->left, p);
      // The right child pairs an optional range with the set of values, giving "forall i [range]
      // in {values}".
      node_ptr range = n->right != nullptr ? n->right->left : nullptr;
      node_ptr values = n->right != nullptr ? n->right->right : nullptr;
      if (range != nullptr) {
        plan.text(" [");
        plan.node(range, p);
        plan.text("]");
      }
      plan.text(" in ");
      // The boolean type stands without braces, as in "forall i in boolean"; other values are
      // listed inside them.
      if (values != nullptr && values != NODE_NO_VALUE && values->type == BOOLEAN) {
        plan.node(values, p);
      } else {
        plan.text("{");
        plan.node(values, p);
        plan.text("}");
      }
      return;
    }
    case kSuffixImpl:
    case kSuffixImplDiamond:
    case kSuffixImplNext:
      plan.text("(");
      plan.node(n->left->left, p);
      plan.text(type == kSuffixImpl ? " |-> " : type == kSuffixImplDiamond ? " <>-> " : " |=> ");
      plan.node(n->left->right, p);
      // Here the right child is only a flag: when it is set, the text ends in "!" as in "(a |->
      // b!)". Both operands are in the left child.
      if (n->right != nullptr) plan.text("!");
      plan.text(")");
      return;
    case kAlways:
    case kNever:
    case kEventuallyS:
      plan.text(type == kAlways ? "always " : type == kNever ? "never " : "eventually! ");
      enclose_unless_sere(plan, n->left, p, "(", ")");
      return;
    default:
      break;
  }
  // Kind 1019 is offset 2 and prints "within!_". The left child holds the two bounds and the right
  // one the body: "within! (a, b) c".
  if (type >= kWithinS && type < kWithinS + 4) {
    static const char* const kw[] = {"within!", "within", "within!_", "within_"};
    plan.text(kw[type - kWithinS]);
    plan.text(" (");
    plan.node(n->left->left, p);
    plan.text(", ");
    plan.node(n->left->right, p);
    plan.text(") ");
    plan.node(n->right, p);
  } else if (type >= kWhilenotS && type < kWhilenotS + 4) {
    static const char* const kw[] = {"whilenot!", "whilenot", "whilenot!_", "whilenot_"};
    plan.text(kw[type - kWhilenotS]);
    plan.text(" (");
    plan.node(n->left, p);
    plan.text(") ");
    plan.node(n->right, p);
  } else if (type >= kNextEventAS && type <= kNextEvent) {
    static const char* const kw[] = {"next_event_a!", "next_event_a", "next_event_e!",
                                     "next_event_e", "next_event!", "next_event"};
    plan.text(kw[type - kNextEventAS]);
    plan.text(" (");
    // The expression in the first parentheses comes from the far end of the right child, and the
    // left child is printed last: "next_event! (b) [k] (f)".
    plan.node(n->right->right, p);
    plan.text(")");
    // The a and e forms, numbered below kNextEventS, print the bracket in every case; the two
    // plain forms do so only when there is something to put in it.
    if (type < kNextEventS || n->right->left != nullptr) {
      plan.text(" [");
      plan.node(n->right->left, p);
      plan.text("]");
    }
    plan.text(" (");
    plan.node(n->left, p);
    plan.text(")");
  } else if (type >= kNextAS && type <= kNext) {
    // The order differs from the next_event table: both "!" forms come first here, so 1032 is
    // "next_e!", whereas 1026 above is "next_event_a".
    static const char* const kw[] = {"next_a!", "next_e!", "next_a", "next_e", "next!", "next"};
    plan.text(kw[type - kNextAS]);
    if (n->right != nullptr && n->right->left != nullptr) {
      plan.text(" [");
      plan.node(n->right->left, p);
      plan.text("]");
    }
    plan.text(" (");
    plan.node(n->left, p);
    plan.text(")");
  } else if (binary_keyword(type) != nullptr) {
    // The parentheses are unconditional, so nesting stays unambiguous without comparing
    // priorities.
    plan.text("(");
    plan.node(n->left, p);
    plan.text(std::string(" ") + binary_keyword(type) + " ");
    plan.node(n->right, p);
    plan.text(")");
  } else if (type == kXS || type == kX) {
    plan.text(type == kXS ? "X!" : "X");
    if (n->right != nullptr && n->right->left != nullptr) {
      plan.text(" [");
      plan.node(n->right->left, p);
      // The blank after the bracket belongs to the indexed form only: "X! [2] (a)" against
      // "X!(a)".
      plan.text("] ");
    }
    plan.text("(");
    plan.node(n->left, p);
    plan.text(")");
  } else if (type == kRange) {
    plan.node(n->left, p);
    plan.text(":");
    plan.node(n->right, p);
  } else if (type == kConditional) {
    // Condition and first branch share the left child, the other branch is the right one. No
    // parentheses are added around the whole.
    plan.node(n->left->left, p);
    plan.text(" ? ");
    plan.node(n->left->right, p);
    plan.text(" : ");
    plan.node(n->right, p);
  } else if (type == kSelect) {
    plan.text("select(");
    plan.node(n->left, p);
    plan.text(", ");
    plan.node(n->right->left, p);
    plan.text(", ");
    plan.node(n->right->right, p);
    plan.text(")");
  } else {
    // The repeat operators 1053 to 1056 also end here when met as nodes of their own, since they
    // are read only as part of a repeated SERE.
    psl_error(env(), "printer_psl_print_node: not supported type");
  }
}

PrinterBase_ptr PrinterPsl_create(VamorEnv* env, const char* name) {
  return new PrinterPsl(env, name);
}
