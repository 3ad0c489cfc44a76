// BE formulas, literals and conversion to CNF records: every operand goes
// through the manager's BE-to-spec conversion, every result through
// spec-to-BE.
#include "core/be/be.h"
#include "core/be/cnf.h"
#include "core/opt/OptsHandler.h"
#include "core/rbc/rbc.h"
#include "core/utils/Logger.h"
#include "core/utils/VamorEnv.h"

namespace {

// Turns formula operations into calls on the circuit manager: spec unwraps the operands, be wraps
// the resulting edge, and rbc supplies the manager, which must therefore be a circuit manager. The
// literal helpers move between 0-based indices and signed numbers, and reach CNF variables through
// the circuit's numbering. Be_ConvertToCnf joins these parts with a CNF record, filling its lists,
// shortening its clauses and logging as far as the environment's options ask.
inline RbcManager* rbc(Be_Manager* m) { return static_cast<RbcManager*>(Be_Manager_get_spec_manager(m)); }
inline Rbc* spec(Be_Manager* m, be_ptr b) { return static_cast<Rbc*>(Be_Manager_be_to_spec(m, b)); }
inline be_ptr be(Be_Manager* m, Rbc* r) { return Be_Manager_spec_to_be(m, r); }

int verbose_level(Be_Manager* m) {
  OptsHandler* opts = static_cast<OptsHandler*>(VamorEnv_get_value(Be_Manager_get_env(m), ENV_OPTS_HANDLER));
  // Without an options handler the level is 0, which keeps the conversion silent.
  return opts == nullptr ? 0 : OptsHandler_get_int_option_value(opts, "verbose_level");
}
Logger* logger_of(Be_Manager* m) {
  VamorEnv* env = Be_Manager_get_env(m);
  // The key is tested before the lookup. An environment without a logger gives null, so callers
  // must check the result.
  return VamorEnv_has_value(env, ENV_LOGGER) ? static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER)) : nullptr;
}

}  // namespace

be_ptr Be_Truth(Be_Manager* m) { return be(m, Rbc_One(rbc(m))); }
be_ptr Be_Falsity(Be_Manager* m) { return be(m, Rbc_Zero(rbc(m))); }
be_ptr Be_Not(Be_Manager* m, be_ptr a) { return be(m, Rbc_Not(rbc(m), spec(m, a))); }
be_ptr Be_And(Be_Manager* m, be_ptr a, be_ptr b) { return be(m, Rbc_And(rbc(m), spec(m, a), spec(m, b), 0)); }
be_ptr Be_Or(Be_Manager* m, be_ptr a, be_ptr b) { return be(m, Rbc_Or(rbc(m), spec(m, a), spec(m, b), 0)); }
be_ptr Be_Xor(Be_Manager* m, be_ptr a, be_ptr b) { return be(m, Rbc_Xor(rbc(m), spec(m, a), spec(m, b), 0)); }
be_ptr Be_Iff(Be_Manager* m, be_ptr a, be_ptr b) { return be(m, Rbc_Iff(rbc(m), spec(m, a), spec(m, b), 0)); }
// Expressed as !a | b, so a false a gives true whatever b is.
be_ptr Be_Implies(Be_Manager* m, be_ptr a, be_ptr b) {
  return be(m, Rbc_Or(rbc(m), Rbc_Not(rbc(m), spec(m, a)), spec(m, b), 0));
}
be_ptr Be_Ite(Be_Manager* m, be_ptr c, be_ptr t, be_ptr e) {
  return be(m, Rbc_Ite(rbc(m), spec(m, c), spec(m, t), spec(m, e), 0));
}
// Compares edges and proves nothing: the answer is true only when a is the constant edge itself.
bool Be_IsTrue(Be_Manager* m, be_ptr a) { return a == Be_Truth(m); }
bool Be_IsFalse(Be_Manager* m, be_ptr a) { return a == Be_Falsity(m); }
bool Be_IsConstant(Be_Manager* m, be_ptr a) { return Be_IsTrue(m, a) || Be_IsFalse(m, a); }
int Be_Var2Index(Be_Manager* m, be_ptr var) { return Rbc_VarIndex(spec(m, var)); }
be_ptr Be_Index2Var(Be_Manager* m, int index) { return be(m, Rbc_Var(rbc(m), index)); }

be_ptr Be_LogicalShiftVar(Be_Manager* m, be_ptr f, int shift, const int* log2phy, const int* phy2log) {
  // A constant has no variables to shift, so it is returned without consulting the index maps.
  if (Be_IsConstant(m, f)) return f;
  return be(m, Rbc_LogicalShift(rbc(m), spec(m, f), shift, log2phy, phy2log));
}

be_ptr Be_LogicalVarSubst(Be_Manager* m, be_ptr f, const int* subst, const int* log2phy, const int* phy2log) {
  return be(m, Rbc_LogicalSubst(rbc(m), spec(m, f), subst, log2phy, phy2log));
}

be_ptr Be_apply_inlining(Be_Manager* m, be_ptr f, bool addConj) {
  if (Be_IsConstant(m, f)) return f;
  InlineResult* r = Rbc_Inline(rbc(m), spec(m, f));
  Rbc* res = addConj ? InlineResult_get_inlined_f_and_c(r) : InlineResult_get_inlined_f(r);
  // The chosen edge is read out above, before its holder is destroyed; in the reverse order the
  // getters would use a released result.
  InlineResult_destroy(r);
  return be(m, res);
}

void Be_DumpSexpr(Be_Manager* m, be_ptr f, FILE* out) { Rbc_PrintSexpr(rbc(m), spec(m, f), out); }
void Be_DumpDaVinci(Be_Manager* m, be_ptr f, FILE* out) { Rbc_PrintDaVinci(rbc(m), spec(m, f), out); }
void Be_DumpVcg(Be_Manager* m, be_ptr f, FILE* out) { Rbc_PrintVcg(rbc(m), spec(m, f), out); }
void Be_PrintStats(Be_Manager* m, int clustSize, FILE* out) {
  Dag_print_stats(Rbc_Manager_get_dag(rbc(m)), clustSize, out);
}

// Index 2 has the literals 3 and -3, and both lead back to 2. The offset of one is needed because
// index 0 would otherwise have literal 0, which cannot carry a sign.
int Be_literal_to_index(int literal) { return (literal < 0 ? -literal : literal) - 1; }
int Be_index_to_literal(int index) { return index + 1; }
bool Be_literal_is_positive(int literal) { return literal > 0; }
bool Be_cnf_literal_is_positive(int literal) { return literal > 0; }
int Be_literal_negate(int literal) { return -literal; }
int Be_cnf_literal_negate(int literal) { return -literal; }
int Be_BeIndex2CnfLiteral(Be_Manager* m, int index) { return Rbc_RbcIndex2CnfVar(rbc(m), index); }
// The sign is taken off for the lookup and put back afterwards: literal -3 looks up index 2, and
// if that has CNF variable 7 the result is -7.
int Be_BeLiteral2CnfLiteral(Be_Manager* m, int literal) {
  const int n = Rbc_RbcIndex2CnfVar(rbc(m), Be_literal_to_index(literal));
  return literal > 0 ? n : -n;
}
int Be_CnfLiteral2BeLiteral(Be_Manager* m, int cnfLiteral) {
  const int i = Rbc_CnfVar2RbcIndex(rbc(m), cnfLiteral < 0 ? -cnfLiteral : cnfLiteral);
  // A lookup result of -1 becomes 0, a value that no BE literal has, so callers can test for it.
  // Otherwise CNF literal -7 with index 2 gives -3.
  if (i == -1) return 0;
  return cnfLiteral > 0 ? i + 1 : -(i + 1);
}

// The caller owns the returned record and releases it with Be_Cnf_destroy. The conversion writes
// clauses and variables straight into the record's own lists, while the maximum variable and the
// formula literal are stored afterwards.
Be_Cnf* Be_ConvertToCnf(Be_Manager* m, be_ptr f, int polarity) {
  const int verbose = verbose_level(m);
  Logger* logger = logger_of(m);
  if (verbose > 0 && logger != nullptr) Logger_log(logger, "\nConverting the BE problem into CNF problem...\n");
  Be_Cnf* cnf = Be_Cnf_create(f);
  int literal = 0;
  const int max = Rbc_Convert2Cnf(rbc(m), spec(m, f), polarity, Be_Cnf_get_clauses_list(cnf),
                                  Be_Cnf_get_vars_list(cnf), &literal);
  // Has to follow the conversion, which fills the clause list. It shortens clauses but removes
  // none, so the clause count logged below is the converter's.
  Be_Cnf_remove_duplicate_literals(cnf);
  Be_Cnf_set_max_var_index(cnf, max);
  if (verbose > 1 && logger != nullptr) {
    Logger_log(logger, " Conversion returned maximum variable index = %d\n", max);
    Logger_log(logger, " Length of list of clauses = %lu\n", static_cast<unsigned long>(Be_Cnf_get_clauses_num(cnf)));
    Logger_log(logger, " Length of list of variables = %lu\n", static_cast<unsigned long>(Be_Cnf_get_vars_num(cnf)));
  }
  Be_Cnf_set_formula_literal(cnf, literal);
  return cnf;
}
