// The structural engine's small services on terms and constants: tests of
// constants and types, conversions between the solver's constants and the
// framework's, one-pair substitution, the BDD clusters of a conjunction and
// the reset of the engine's solver.
#include <gmp.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <string>

#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/qe/structural/structural.h"
#include "addons/qe/structural/structuralInt.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/node/NodePkg.h"
#include "core/node/node_env.h"
#include "core/node/printers/printers.h"
#include "core/trans/bdd/Cluster.h"
#include "core/trans/bdd/ClusterList.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"

namespace {

ErrorMgr* errors_of(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }

/* The solver's text of a term, freed on every way out. */
struct TermText {
  explicit TermText(drev_term t) : text(drev_term_repr(t)) {}
  ~TermText() { drev_free(text); }
  // Copying is ruled out because two owners would each pass the same text to drev_free.
  TermText(const TermText&) = delete;
  TermText& operator=(const TermText&) = delete;
  std::string str() const { return text != nullptr ? text : ""; }
  char* text;
};

SymbType_ptr type_of(StructuralAbstraction* e, node_ptr expr) {
  return TypeChecker_get_expression_type(SymbTable_get_type_checker(e->st), expr, nullptr);
}

}  // namespace

// Looks at the top node only, so a UMINUS around a fraction, the form
// structural_numeral_to_constant gives a negative value, yields false.
bool structural_is_real_constant(node_ptr e) {
  if (e == nullptr) return false;
  const int t = node_get_type(e);
  return t == NUMBER_FRAC || t == NUMBER_REAL || t == NUMBER_EXP;
}

bool structural_is_real_typed(StructuralAbstraction* engine, node_ptr e) {
  return SymbType_get_tag(type_of(engine, e)) == SYMB_TYPE_REAL;
}

bool structural_is_boolean_typed(StructuralAbstraction* engine, node_ptr e) {
  return SymbType_is_boolean(type_of(engine, e));
}

bool structural_is_constant_symbol(StructuralAbstraction* engine, node_ptr e) {
  return SymbTable_is_symbol_constant(engine->st, e);
}

node_ptr boolean_constant_term_to_node(VamorEnv* env, drev_term term) {
  auto* exprs = static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER));
  // The temporary TermText lasts to the end of this statement, so the text is copied into the
  // string before the destructor frees it.
  const std::string text = TermText(term).str();
  // the solver writes its built-in constants quoted: `true`, `false`
  if (text == "false" || text == "`false`") return ExprMgr_false(exprs);
  if (text == "true" || text == "`true`") return ExprMgr_true(exprs);
  // No return follows, so the function relies on the report not coming back; the two conversions
  // below rely on the same when they fail.
  ErrorMgr_report_error(errors_of(env), "boolean_constant_term_to_node() called with a not boolean-constant term");
}

drev_term structural_real_constant_to_numeral(StructuralAbstraction* engine, node_ptr constant) {
  drev_env solver = DrevEnc_get_solver_env(engine->enc);
  // A null constant gets the type -1 instead of being read by node_get_type, and ends in the error
  // report below.
  const int t = constant == nullptr ? -1 : node_get_type(constant);
  if (t == NUMBER_FRAC) {
    // "f'p/q": the solver reads "p/q"
    const char* text = node_env_atom_text(constant);
    // Skips the two characters of the prefix: "f'3/4" is handed to the solver as "3/4".
    return drev_make_number(solver, std::strlen(text) > 2 ? text + 2 : "");
  }
  if (t == NUMBER_REAL || t == NUMBER_EXP) {
    char* text = MasterPrinter_sprint_node(static_cast<MasterPrinter*>(VamorEnv_get_value(engine->env, ENV_WFF_PRINTER)),
                                           constant);
    // Copied first because the printed text is freed before drev_make_number reads it.
    const std::string s = text != nullptr ? text : "";
    std::free(text);
    return drev_make_number(solver, s.c_str());
  }
  ErrorMgr_report_error(errors_of(engine->env), "Unknown real constant found, this is a bug!");
}

// Builds a NUMBER_FRAC node over the text "f'p/q". The text holds the absolute value and a UMINUS
// node carries the sign: -3/2 gives UMINUS over "f'3/2", 5 gives "f'5/1", and zero, not being
// negative, gives "f'0/1".
node_ptr structural_numeral_to_constant(StructuralAbstraction* engine, drev_term numeral) {
  mpq_t q;
  mpq_init(q);
  if (drev_term_to_number(DrevEnc_get_solver_env(engine->enc), numeral, q) != 0) {
    mpq_clear(q);
    ErrorMgr_report_error(errors_of(engine->env), "Unknown real constant found, this is a bug!");
  }
  // The sign must be read before mpq_abs removes it.
  const bool negative = mpq_sgn(q) < 0;
  mpq_abs(q, q);
  char* digits = mpq_get_str(nullptr, 10, q);
  std::string text = std::string("f'") + digits;
  void (*freefunc)(void*, size_t);
  // With a null buffer mpq_get_str allocates through GMP's current memory functions, so the digits
  // go back through the matching free function, which also takes the block's size: the length plus
  // the terminating zero.
  mp_get_memory_functions(nullptr, nullptr, &freefunc);
  freefunc(digits, std::strlen(digits) + 1);
  mpq_clear(q);
  // GMP prints no denominator when it is one, so "/1" is added to keep the p/q form.
  if (text.find('/') == std::string::npos) text += "/1";
  auto* strings = static_cast<UStringMgr*>(VamorEnv_get_value(engine->env, ENV_STRING_MGR));
  node_ptr frac = NodeMgr_find_node(engine->nodes, NUMBER_FRAC,
                                    reinterpret_cast<node_ptr>(ustring_mgr_string_alloc(strings, text.c_str())), nullptr);
  return negative ? NodeMgr_find_node(engine->nodes, UMINUS, frac, nullptr) : frac;
}

node_ptr structural_substitute_one(StructuralAbstraction* engine, node_ptr formula, node_ptr from, node_ptr to) {
  // The map is built anew for each call, so results recorded for one pair cannot be reused for
  // another.
  std::unordered_map<node_ptr, node_ptr> memo{{from, to}};
  return engine->substitute(formula, memo);
}

// Flattens nested AND nodes, left operand first, and makes one cluster for each conjunct left: a &
// (TRUE & b) gives two clusters, for a and for b. The caller destroys the returned list, as
// structural_print_conjunct_clusters does.
ClusterList* structural_conjunct_clusters(StructuralAbstraction* engine, node_ptr formula) {
  ClusterList_ptr list = ClusterList_create(engine->dd);
  auto add = [&](bdd_handle b) {
    Cluster_ptr c = Cluster_create(engine->dd);
    Cluster_set_relation(c, b);
    ClusterList_append_cluster(list, c);
  };
  std::function<void(node_ptr)> walk = [&](node_ptr f) {
    if (f != nullptr && node_get_type(f) == AND) {
      walk(car(f));
      walk(cdr(f));
      return;
    }
    if (f == nullptr || node_get_type(f) == TRUE) return;
    bdd_handle b = engine->expr_to_bdd(f);
    add(b);
    bdd_free(engine->dd, b);
  };
  walk(formula);
  // A null formula, or one made of TRUE conjuncts only, has added nothing so far; a single true
  // cluster stands for it, so the list is not empty.
  if (ClusterList_length(list) == 0) {
    bdd_handle t = bdd_true(engine->dd);
    add(t);
    bdd_free(engine->dd, t);
  }
  return list;
}

void structural_print_conjunct_clusters(StructuralAbstraction* engine, node_ptr formula) {
  ClusterList_ptr list = structural_conjunct_clusters(engine, formula);
  ClusterList_print_info(list,
                         StreamMgr_get_output_stream(static_cast<StreamMgr*>(VamorEnv_get_value(engine->env, ENV_STREAM_MANAGER))));
  ClusterList_destroy(list);
}

void structural_reset_encoder(StructuralAbstraction* engine) { DrevEnc_reset(engine->enc); }
