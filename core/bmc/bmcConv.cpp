// Booleanized expressions to BEs (memoised per symbol table) and back.
#include "core/bmc/bmcConv.h"

#include <atomic>
#include <vector>

#include "core/compile/compileBool.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/parser/parser.h"
#include "core/enc/be/BeEnc.h"
#include "core/node/NodePkg.h"
#include "core/node/node_types.h"
#include "core/node/printers/printers.h"
#include "core/rbc/rbc.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/exprWff.h"

namespace {

/* The key under which a memo records the BE manager it was filled for. */
const char kOwnerKey = 0;

ErrorMgr* errmgr_of(BeEnc* enc) {
  return static_cast<ErrorMgr*>(VamorEnv_get_value(enc->environment(), ENV_ERROR_MANAGER));
}

// Declared ahead because conv and conv_uncached call each other: every operand goes back through
// the memo, so a subexpression shared by several parents is translated once.
be_ptr conv(BeEnc* enc, hash_ptr memo, node_ptr e);

// Translates one node, taking its operands from conv. Binary cases convert the right operand in a
// statement of its own, which fixes the order of the two recursive calls; as two arguments of one
// call their order would be unspecified in C++.
be_ptr conv_uncached(BeEnc* enc, hash_ptr memo, node_ptr e) {
  Be_Manager* m = BeEnc_get_be_manager(enc);
  ErrorMgr* err = errmgr_of(enc);
  switch (node_get_type(e)) {
    case ASSIGN:
    case IFF:
    case EQUAL: {
      be_ptr r = conv(enc, memo, cdr(e));
      return Be_Iff(m, conv(enc, memo, car(e)), r);
    }
    // A list counts as the conjunction of its elements. Its null tail converts to true, so the
    // list (a b) becomes a & (b & true).
    case AND:
    case CONS: {
      be_ptr r = conv(enc, memo, cdr(e));
      return Be_And(m, conv(enc, memo, car(e)), r);
    }
    case OR: {
      be_ptr r = conv(enc, memo, cdr(e));
      return Be_Or(m, conv(enc, memo, car(e)), r);
    }
    case XOR: {
      be_ptr r = conv(enc, memo, cdr(e));
      return Be_Xor(m, conv(enc, memo, car(e)), r);
    }
    case XNOR: {
      be_ptr r = conv(enc, memo, cdr(e));
      return Be_Not(m, Be_Xor(m, conv(enc, memo, car(e)), r));
    }
    case IMPLIES: {
      be_ptr r = conv(enc, memo, cdr(e));
      return Be_Implies(m, conv(enc, memo, car(e)), r);
    }
    case NOT:
      return Be_Not(m, conv(enc, memo, car(e)));
    case TRUE:
      return Be_Truth(m);
    case FALSE:
      return Be_Falsity(m);
    case NUMBER: {
      const int v = NODE_TO_INT(car(e));
      if (v == 0) return Be_Falsity(m);
      if (v == 1) return Be_Truth(m);
      ErrorMgr_internal_error(err, "bmc_conv_bexp2be_recur: Unexpected number value [%d]\n", v);
    }
    // The condition and the "then" part sit under car(e), the "else" part is cdr(e). With a
    // constant condition only the chosen branch is converted, so a FAILURE node closing a case
    // whose last condition is TRUE is never reached and gives no warning.
    case CASE:
    case IFTHENELSE: {
      be_ptr c = conv(enc, memo, car(car(e)));
      if (Be_IsTrue(m, c)) return conv(enc, memo, cdr(car(e)));
      if (Be_IsFalse(m, c)) return conv(enc, memo, cdr(e));
      be_ptr t = conv(enc, memo, cdr(car(e)));
      return Be_Ite(m, c, t, conv(enc, memo, cdr(e)));
    }
    case DOT:
    case ARRAY:
    case BIT: {
      be_ptr v = BeEnc_name_to_var(enc, e);
      if (v == nullptr) ErrorMgr_internal_error(err, "Unknown variable in boolean expression\n");
      return v;
    }
    // A frozen variable keeps its value over a transition, so next(f) maps to the variable of f
    // itself. For other variables the whole NEXT node is the name looked up.
    case NEXT: {
      SymbTable_ptr st = BaseEnc_get_symb_table(enc);
      be_ptr v = SymbTable_is_symbol_frozen_var(st, car(e)) ? BeEnc_name_to_var(enc, car(e))
                                                              : BeEnc_name_to_var(enc, e);
      if (v == nullptr) ErrorMgr_internal_error(err, "Unknown variable in boolean expression\n");
      return v;
    }
    // The warning is issued when the node is first converted; after that the memo answers with the
    // stored true.
    case FAILURE:
      ErrorMgr_warning_failure_node(err, e);
      return Be_Truth(m);
    case ATOM:
      ErrorMgr_internal_error(err, "Not DOT node as variable has been found!\n");
    case UNSIGNED_WORD:
      ErrorMgr_internal_error(err, "Words cannot be met in boolean expressions!\n");
    // The offending expression is printed to the error stream first, since the error message
    // itself carries only the node type.
    default: {
      StreamMgr* streams = static_cast<StreamMgr*>(VamorEnv_get_value(enc->environment(), ENV_STREAM_MANAGER));
      MasterPrinter* p =
          static_cast<MasterPrinter*>(VamorEnv_get_value(enc->environment(), ENV_SEXP_PRINTER));
      FILE* errf = StreamMgr_get_error_stream(streams);
      char* text = MasterPrinter_sprint_node(p, e);
      std::fprintf(errf, "%s\n", text != nullptr ? text : "");
      std::free(text);
      ErrorMgr_internal_error(err, "bmc_conv_bexp2be_recur: Unexpected case value. Node type = %d\n",
                              node_get_type(e));
    }
  }
}

// A null expression means true and bypasses the memo. Entries are keyed by node pointer, so a hit
// needs the very same node, not just an equal one.
be_ptr conv(BeEnc* enc, hash_ptr memo, node_ptr e) {
  if (e == nullptr) return Be_Truth(BeEnc_get_be_manager(enc));
  if (void* hit = find_assoc(memo, e)) return static_cast<be_ptr>(hit);
  be_ptr r = conv_uncached(enc, memo, e);
  insert_assoc(memo, e, r);
  return r;
}

}  // namespace

hash_ptr Bmc_memo_hash(BeEnc* enc, const char* name) {
  // Numbering starts at 1 because a null data field marks a manager that has no identity yet.
  static std::atomic<long> next_id{1};
  Be_Manager* m = BeEnc_get_be_manager(enc);
  /* every BE manager gets an identity that is never reused */
  if (Be_Manager_get_data(m) == nullptr) Be_Manager_set_data(m, PTR_FROM_INT(next_id++));
  hash_ptr h = SymbTable_get_cache_hash(BaseEnc_get_symb_table(enc), name, nullptr, nullptr, nullptr, nullptr,
                                        symb_table_hash_cleaner_trigger, nullptr);
  // A new table has no owner entry, so it takes the same path as one filled for another manager.
  // If manager 1 filled the table and manager 2 asks for it, it is emptied and stamped 2; going
  // back to manager 1 empties it again.
  void* owner = find_assoc(h, &kOwnerKey);
  if (owner != Be_Manager_get_data(m)) {
    clear_assoc(h);
    // The stamp must follow the clearing, which would otherwise remove it as well.
    insert_assoc(h, &kOwnerKey, Be_Manager_get_data(m));
  }
  return h;
}

be_ptr Bmc_Conv_Bexp2Be(BeEnc* enc, node_ptr bexp) { return conv(enc, Bmc_memo_hash(enc, "bcbh"), bexp); }

// The result keeps the order of the input, and a null list gives null. Its elements are BEs cast
// to node_ptr, so they must be cast back and never read as expression nodes.
node_ptr Bmc_Conv_BexpList2BeList(BeEnc* enc, node_ptr list) {
  NodeMgr_ptr nodes = NodeMgr_get(enc->environment());
  node_ptr r = nullptr;
  for (node_ptr l = list; l != nullptr; l = cdr(l))
    r = NodeMgr_cons(nodes, static_cast<node_ptr>(Bmc_Conv_Bexp2Be(enc, car(l))), r);
  return node_list_reverse_in_place(r);
}

/* Children before parents, with a stack of the finished expressions. */
node_ptr Bmc_Conv_Be2Bexp(BeEnc* enc, be_ptr be) {
  Be_Manager* m = BeEnc_get_be_manager(enc);
  VamorEnv* env = enc->environment();
  NodeMgr_ptr nodes = NodeMgr_get(env);
  ErrorMgr* err = errmgr_of(enc);
  // A vertex with operands is visited twice: first to queue its sons, then, with expanded set, to
  // combine their results.
  struct Frame {
    be_ptr f;
    bool expanded;
  };
  std::vector<Frame> todo{{be, false}};
  std::vector<node_ptr> done;
  while (!todo.empty()) {
    Frame fr = todo.back();
    todo.pop_back();
    Rbc* r = static_cast<Rbc*>(Be_Manager_be_to_spec(m, fr.f));
    // The complement belongs to the reference, not to the vertex, so it is applied once to the
    // finished expression. Constants skip sign because Be_IsTrue is asked about fr.f, complement
    // included.
    const bool neg = Rbc_IsComplemented(r);
    auto sign = [&](node_ptr x) { return neg ? Wff_make_not(nodes, x) : x; };
    if (Rbc_IsConstKind(r)) {
      done.push_back(Be_IsTrue(m, fr.f) ? Wff_make_truth(nodes) : Wff_make_falsity(nodes));
    } else if (Rbc_IsVarKind(r)) {
      // The index is split into a time and an untimed name. A variable x at time 2 becomes x under
      // two next operators; a negative time adds none.
      const int idx = Rbc_VarIndex(r);
      const int t = BeEnc_index_to_time(enc, idx);
      node_ptr name = BeEnc_index_to_name(enc, BeEnc_index_to_untimed_index(enc, idx));
      done.push_back(sign(Wff_make_opnext_times(nodes, name, t < 0 ? 0 : t)));
    } else if (Rbc_IsAndKind(r) || Rbc_IsIffKind(r) || Rbc_IsIteKind(r)) {
      /* our circuits also have if-then-else vertices: (c & t) | (!c & e) */
      const int arity = Rbc_IsIteKind(r) ? 3 : 2;
      if (!fr.expanded) {
        todo.push_back({fr.f, true});
        // Sons are pushed last to first, so son 0 is popped first and its result lands deepest in
        // done.
        for (int i = arity - 1; i >= 0; --i) todo.push_back({Be_Manager_spec_to_be(m, Rbc_GetSon(r, i)), false});
      } else {
        // The last results are this vertex's operands in son order. For a & b, done ends with a,
        // b; both are removed and the single conjunction takes their place.
        std::vector<node_ptr> ops(done.end() - arity, done.end());
        done.resize(done.size() - static_cast<size_t>(arity));
        node_ptr n;
        if (Rbc_IsAndKind(r))
          n = Wff_make_and(nodes, ops[0], ops[1]);
        else if (Rbc_IsIffKind(r))
          n = Wff_make_iff(nodes, ops[0], ops[1]);
        else
          n = Wff_make_or(nodes, Wff_make_and(nodes, ops[0], ops[1]),
                          Wff_make_and(nodes, Wff_make_not(nodes, ops[0]), ops[2]));
        done.push_back(sign(n));
      }
    } else {
      ErrorMgr_internal_error(err, "rbc had an invalid value.\n");
    }
  }
  return done.back();
}

namespace {

/* A simple or next expression written as text, as an untimed BE; the
   parsed expression goes to `expr` when given. Failures stop the command
   through the error manager. */
be_ptr text_to_be(BeEnc* enc, BddEnc* bdd_enc, const char* text, node_ptr* expr, bool next) {
  VamorEnv* env = enc->environment();
  ErrorMgr* err = static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
  node_ptr parsed = nullptr;
  be_ptr result = nullptr;
  // Errors raised inside are caught here and make ok false. A text that fails to parse just
  // returns, leaving result null, so both kinds of failure meet in the check below.
  const bool ok = ErrorMgr_protect(err, [&] {
    const int r = next ? Parser_read_next_expr_from_string(env, text, &parsed)
                       : Parser_read_simple_expr_from_string(env, text, &parsed);
    if (r != 0 || parsed == nullptr || node_get_type(parsed) != (next ? NEXTWFF : SIMPWFF)) return;
    node_ptr e = car(parsed);
    if (!TypeChecker_is_expression_wellformed(BaseEnc_get_type_checker(enc), e, nullptr))
      ErrorMgr_error_type_system_violation(err);
    // The encoder chosen here only booleanizes; the BE is built with enc in either case.
    BoolEncClient* benc = bdd_enc != nullptr ? static_cast<BoolEncClient*>(bdd_enc) : static_cast<BoolEncClient*>(enc);
    result = Bmc_Conv_Bexp2Be(enc, Compile_expr2bexpr(benc, e));
    if (expr != nullptr) *expr = e;
  });
  if (!ok && expr != nullptr) *expr = nullptr;
  // Reported outside the protected block, so this error reaches the caller's handler instead of
  // being caught here.
  if (!ok || result == nullptr) ErrorMgr_report_error(err, "Conversion from expression to BE (aka RBC) failed.");
  return result;
}

}  // namespace

be_ptr Bmc_Utils_simple_str_to_be(BeEnc* enc, BddEnc* bdd_enc, const char* text, node_ptr* expr) {
  return text_to_be(enc, bdd_enc, text, expr, false);
}

be_ptr Bmc_Utils_next_str_to_be(BeEnc* enc, BddEnc* bdd_enc, const char* text, node_ptr* expr) {
  return text_to_be(enc, bdd_enc, text, expr, true);
}
