// Walkers of the problem-file node kinds. The checker types an existential
// as Boolean when its body is Boolean; the printer writes the problem-file
// syntax back ("exists x, y : body"); the normaliser shares the nodes.
#include "addons/qe/qeWalkers.h"

#include <cstdio>
#include <cstdlib>

#include "addons/qe/qe_nodes.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/checkers/CheckerBase.h"
#include "core/dd/dd.h"
#include "core/node/NodePkg.h"
#include "core/node/node_env.h"
#include "core/node/normalizers/normalizers.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

/* The priority the expression printer gives the operands of comparisons. */
constexpr int kOperandPriority = 9;

ErrorMgr* errmgr(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }

// Gives types to the formula kinds of qe_nodes.h. Operands go back through the master type
// checker, which may send nested existentials here again, and results are memoised there.
class CheckerAprob : public CheckerBase {
 public:
  // The range starts at 3500 with a count of 4, so it takes in the kinds 3501 to 3503.
  CheckerAprob(VamorEnv* env, const char* name) : CheckerBase(env, name, QE_NODE_FIRST, QE_NODE_COUNT) {}

  SymbType_ptr check_expression(node_ptr e, node_ptr ctx) override {
    TypeChecker_ptr tc = type_checker();
    // With a context the memo key is the node CONTEXT(ctx, e), since the same expression may have
    // another type in another context. viol_handler takes this key apart again, so both have to
    // agree on its shape.
    node_ptr key = ctx == nullptr ? e : NodeMgr_find_node(NodeMgr_get(env()), CONTEXT, ctx, e);
    if (SymbType_ptr known = TypeChecker_lookup_memoized_type(tc, key)) return known;
    SymbType_ptr result = nullptr;
    switch (node_get_type(e)) {
      case QE_EXISTS: {
        // The body is the right child; the list of bound variables on the left is not typed here.
        SymbType_ptr body = type_checker_check_expression(tc, cdr(e), ctx);
        // An error type from the body is passed up as it is, so a single mistake does not produce
        // a second message at the quantifier.
        if (SymbType_is_error(body)) {
          result = body;
        } else if (!SymbType_is_boolean(body) && viol_handler(TYPE_VIOLATION_TYPE_ERROR, key)) {
          result = SymbTablePkg_get_error_type(env());
        } else {
          result = SymbTablePkg_get_boolean_type(env());
        }
        break;
      }
      // The typing side of a wrapper is its right child, while the printer shows the left one.
      case QE_WRAPPER:
        result = type_checker_check_expression(tc, cdr(e), ctx);
        break;
      default:
        ErrorMgr_internal_error(errmgr(env()), "checker_aprob_check_expr: not supported type");
    }
    return TypeChecker_memoize_type(tc, key, result);
  }

  // Returns true when the violation counts as an error, which makes check_expression give the
  // error type. For example, TYPE_VIOLATION_TYPE_WARNING with "type_checking_warning_on" unset
  // returns false and prints nothing, while TYPE_VIOLATION_TYPE_ERROR prints its message and
  // returns true whatever the options are.
  bool viol_handler(int violation, node_ptr key) override {
    VamorEnv* env = this->env();
    node_ptr ctx = nullptr;
    node_ptr e = key;
    if (node_get_type(key) == CONTEXT) {
      ctx = car(key);
      e = cdr(key);
    }
    auto* opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
    // An option that is not registered reads as false, and its value is then not asked for.
    auto flag = [&](const char* name) {
      return OptsHandler_is_option_registered(opts, name) && OptsHandler_get_bool_option_value(opts, name);
    };
    bool is_error = true;
    if (violation == TYPE_VIOLATION_TYPE_WARNING) is_error = false;
    else if (violation == TYPE_VIOLATION_TYPE_BACKWARD_COMPATIBLE) is_error = !flag("backward_compatibility");
    if (!is_error && !flag("type_checking_warning_on")) return false;
    TypeChecker_print_error_message(type_checker(), e, is_error);
    if (violation < TYPE_VIOLATION_TYPE_ERROR || violation > TYPE_VIOLATION_TYPE_WARNING)
      UTILS_UNREACHABLE_IN("CheckerAprob", "checker_aprob_viol_handler");
    // The existential is the one kind whose check raises a violation, so another kind here means
    // that the checker and this handler have gone out of step.
    if (node_get_type(e) != QE_EXISTS) UTILS_UNREACHABLE_IN("CheckerAprob", "print_operator");
    auto* streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
    StreamMgr_print_error(streams, is_error ? "illegal " : "potentially incorrect ");
    StreamMgr_print_error(streams, "operand types of: ");
    StreamMgr_print_error(streams, "exists\" : ");
    check_base_print_type(this, StreamMgr_get_error_stream(streams), cdr(e), ctx);
    StreamMgr_print_error(streams, "\n");
    return is_error;
  }
};

// Prints the formula kinds of qe_nodes.h. `dd_` may be null, and the environment's manager is then
// fetched for each BDD leaf printed.
class PrinterAprob : public PrinterBase {
 public:
  PrinterAprob(VamorEnv* env, DdManager* dd, const char* name)
      : PrinterBase(env, name, QE_NODE_FIRST, QE_NODE_COUNT, false), dd_(dd) {}

  bool print_node(node_ptr n, int priority) override {
    switch (node_get_type(n)) {
      case QE_WRAPPER:
        // A wrapper leaves no trace in the text: its left child is printed with the priority the
        // wrapper was given.
        return child(car(n), priority);
      case QE_EXISTS: {
        // As the operand of a comparison or of a term the existential is
        // parenthesised: its body would otherwise take in the operator
        // that follows when the text is read back.
        const bool parens = priority >= kOperandPriority;
        // The chain stops at the first piece that fails to print and returns false. Priority 9
        // gives "(exists x : body)", priority 8 gives "exists x : body".
        return (!parens || print_string("(")) && print_string("exists ") && child(car(n), priority) &&
               print_string(" : ") && child(cdr(n), priority) && (!parens || print_string(")"));
      }
      case QE_BDD: {
        DdManager* dd = dd_ != nullptr ? dd_ : static_cast<DdManager*>(VamorEnv_get_value(env(), ENV_DD_MGR));
        auto bdd = reinterpret_cast<bdd_handle>(car(n));
        // Constants are tested first so that they get a name of their own; the text shows the
        // handle and the node count, not the function.
        const char* fmt = bdd_is_false(dd, bdd) ? "_BDDZERO(%p,%d)" : bdd_is_true(dd, bdd) ? "_BDDONE(%p,%d)" : "_BDD(%p,%d)";
        char buffer[40];
        const int len = std::snprintf(buffer, sizeof buffer, fmt, static_cast<void*>(bdd), bdd_size(dd, bdd));
        if (len < 0) buffer_failure("Error in buffer writing");
        // snprintf returns the length the full text needs without its terminator, so a length of
        // exactly 40 is already cut short in a buffer of 40.
        if (static_cast<size_t>(len) >= sizeof buffer) buffer_failure("String buffer overflow");
        return print_string(buffer);
      }
      default:
        ErrorMgr_internal_error(errmgr(env()), "printer_Aprob_print_node: not supported type = %d", node_get_type(n));
    }
  }

 private:
  // Children of this printer's own kinds are printed directly; other kinds go back to the master,
  // which finds their printer.
  bool child(node_ptr c, int priority) {
    if (can_handle(c)) return print_node(c, priority);
    return master_printer()->print_node(c, priority);
  }
  // Ends the process with status 5, so print_node needs no return value for this case.
  [[noreturn]] void buffer_failure(const char* what) {
    auto* streams = static_cast<StreamMgr*>(VamorEnv_get_value(env(), ENV_STREAM_MANAGER));
    StreamMgr_print_error(streams, "%s:%d:%s: %s", "PrinterAprob", __LINE__, "printer_aprob_print_node", what);
    std::exit(5);
  }
  DdManager* dd_;
};

// Rebuilds existentials from normalised children. Wrappers and BDD leaves are not expected here
// and end in the unreachable branch.
class NormalizerAprob : public NormalizerBase {
 public:
  NormalizerAprob(VamorEnv* env, const char* name) : NormalizerBase(env, name, QE_NODE_FIRST, QE_NODE_COUNT, true) {}

  node_ptr normalize_node(node_ptr n) override {
    if (n == nullptr) return nullptr;
    if (node_get_type(n) != QE_EXISTS) UTILS_UNREACHABLE_IN("NormalizerAprob", "normalizer_aprob_normalize_node");
    node_ptr body = normalizer_base_throw_normalize_node(this, cdr(n));
    node_ptr vars = normalizer_base_throw_normalize_node(this, car(n));
    // find_node returns the shared node for these children, so two existentials with equal
    // normalised parts become the same pointer.
    return NodeMgr_find_node(node_mgr(), QE_EXISTS, vars, body);
  }
};

// The cast is unchecked: `key` has to name an environment value that is a master walker.
MasterNodeWalker* master(VamorEnv* env, const char* key) {
  return static_cast<MasterNodeWalker*>(VamorEnv_get_value(env, key));
}

// The type checker hangs on the symbol table rather than on an environment key, so the symbol
// table has to exist both at registration and at removal.
TypeChecker_ptr env_type_checker(VamorEnv* env) {
  return SymbTable_get_type_checker(static_cast<SymbTable_ptr>(VamorEnv_get_value(env, ENV_SYMB_TABLE)));
}

}  // namespace

NodeWalker* CheckerAprob_create(VamorEnv* env, const char* name) { return new CheckerAprob(env, name); }
NodeWalker* PrinterAprob_create(VamorEnv* env, DdManager* dd, const char* name) { return new PrinterAprob(env, dd, name); }
NodeWalker* NormalizerAprob_create(VamorEnv* env, const char* name) { return new NormalizerAprob(env, name); }

// The masters must be in the environment before this call. The walkers are allocated here and
// deleted by Qe_unregister_walkers.
void Qe_register_walkers(VamorEnv* env) {
  MasterNodeWalker_register_walker(env_type_checker(env), CheckerAprob_create(env, QE_CHECKER_NAME));
  // The DD manager is looked up when a BDD is printed: the environment's
  // manager is made and remade with its encodings, after this walker.
  MasterNodeWalker_register_walker(master(env, ENV_WFF_PRINTER), PrinterAprob_create(env, nullptr, QE_PRINTER_NAME));
  MasterNodeWalker_register_walker(master(env, ENV_NODE_NORMALIZER), NormalizerAprob_create(env, QE_NORMALIZER_NAME));
}

// Runs in the reverse order of registration and while the three masters still exist, since each
// walker is fetched back from its master by name before it is deleted.
void Qe_unregister_walkers(VamorEnv* env) {
  // nothing refers to them once unregistered
  delete MasterNodeWalker_unregister_walker(master(env, ENV_NODE_NORMALIZER), QE_NORMALIZER_NAME);
  delete MasterNodeWalker_unregister_walker(master(env, ENV_WFF_PRINTER), QE_PRINTER_NAME);
  delete MasterNodeWalker_unregister_walker(env_type_checker(env), QE_CHECKER_NAME);
}
