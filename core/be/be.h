// Boolean expressions (BEs): the propositional formulas of SAT-based
// checking, behind a manager that hides the circuit package. A BE manager
// wraps a spec manager (here a circuit manager) and two conversions between
// BEs and its objects; with the circuit-based manager both are the
// identity, so a BE is an Rbc edge.
//
// BE literals are +(index + 1) for the variable of index i and -(index + 1)
// for its negation; CNF literals are those of the circuit's CNF numbering.
#ifndef CORE_BE_BE_H
#define CORE_BE_BE_H

#include <cstdio>

class VamorEnv;
struct Be_Manager;
struct Be_Cnf;
typedef void* be_ptr;

typedef void* (*Be_Manager_Be2SpecFun)(Be_Manager* m, be_ptr be);
typedef be_ptr (*Be_Manager_Spec2BeFun)(Be_Manager* m, void* spec);

/* ---- manager ---- */
Be_Manager* Be_Manager_create(VamorEnv* env, void* specManager, Be_Manager_Be2SpecFun be2spec,
                              Be_Manager_Spec2BeFun spec2be);
void Be_Manager_destroy(Be_Manager* m);
Be_Manager* Be_RbcManager_create(VamorEnv* env, int capacity);
void Be_RbcManager_destroy(Be_Manager* m);
void Be_Manager_reserve(Be_Manager* m, int size);
VamorEnv* Be_Manager_get_env(const Be_Manager* m);
void* Be_Manager_get_spec_manager(const Be_Manager* m);
void* Be_Manager_get_data(const Be_Manager* m);
void Be_Manager_set_data(Be_Manager* m, void* data);
void* Be_Manager_be_to_spec(Be_Manager* m, be_ptr be);
be_ptr Be_Manager_spec_to_be(Be_Manager* m, void* spec);
void Be_pkg_init();
void Be_pkg_quit();

/* ---- formulas ---- */
be_ptr Be_Truth(Be_Manager* m);
be_ptr Be_Falsity(Be_Manager* m);
be_ptr Be_Not(Be_Manager* m, be_ptr a);
be_ptr Be_And(Be_Manager* m, be_ptr a, be_ptr b);
be_ptr Be_Or(Be_Manager* m, be_ptr a, be_ptr b);
be_ptr Be_Xor(Be_Manager* m, be_ptr a, be_ptr b);
be_ptr Be_Iff(Be_Manager* m, be_ptr a, be_ptr b);
be_ptr Be_Implies(Be_Manager* m, be_ptr a, be_ptr b);
be_ptr Be_Ite(Be_Manager* m, be_ptr c, be_ptr t, be_ptr e);
bool Be_IsTrue(Be_Manager* m, be_ptr a);
bool Be_IsFalse(Be_Manager* m, be_ptr a);
bool Be_IsConstant(Be_Manager* m, be_ptr a);
int Be_Var2Index(Be_Manager* m, be_ptr var);
be_ptr Be_Index2Var(Be_Manager* m, int index);
be_ptr Be_LogicalShiftVar(Be_Manager* m, be_ptr f, int shift, const int* log2phy, const int* phy2log);
be_ptr Be_LogicalVarSubst(Be_Manager* m, be_ptr f, const int* subst, const int* log2phy, const int* phy2log);
be_ptr Be_apply_inlining(Be_Manager* m, be_ptr f, bool addConj);
void Be_DumpSexpr(Be_Manager* m, be_ptr f, FILE* out);
void Be_DumpDaVinci(Be_Manager* m, be_ptr f, FILE* out);
void Be_DumpVcg(Be_Manager* m, be_ptr f, FILE* out);
void Be_PrintStats(Be_Manager* m, int clustSize, FILE* out);

/* ---- literals ---- */
int Be_literal_to_index(int literal);
int Be_index_to_literal(int index);
bool Be_literal_is_positive(int literal);
bool Be_cnf_literal_is_positive(int literal);
int Be_literal_negate(int literal);
int Be_cnf_literal_negate(int literal);
int Be_BeIndex2CnfLiteral(Be_Manager* m, int index);
int Be_BeLiteral2CnfLiteral(Be_Manager* m, int literal);
int Be_CnfLiteral2BeLiteral(Be_Manager* m, int cnfLiteral);
Be_Cnf* Be_ConvertToCnf(Be_Manager* m, be_ptr f, int polarity);

#endif
