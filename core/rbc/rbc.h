// Reduced Boolean circuits: edges into a hash-consed DAG of constants,
// indexed variables, AND, IFF and ITE vertices, with free negation.
//
// Every connective applies local two-level simplification rules before it
// looks the vertex up, so trivially equal formulas share one vertex and a
// constant is never a son. Also here: conversion to CNF (structural
// "tseitin" and polarity-aware "sheridan"), inlining of the facts a
// conjunction states about single variables, printers, and rebuilders that
// substitute or shift variables.
#ifndef CORE_RBC_RBC_H
#define CORE_RBC_RBC_H

#include <cstdio>

#include "core/rbc/dag.h"
#include "core/utils/Slist.h"

class VamorEnv;
struct RbcManager;
/* A circuit is a (possibly complemented) edge. */
typedef DagVertex Rbc;

/* Vertex symbols. */
enum RbcSymbol { RBCTOP = 0, RBCVAR = 1, RBCAND = 2, RBCIFF = 3, RBCITE = 4 };

/* ---- manager, constants, variables, connectives ---- */
RbcManager* Rbc_Manager_create(VamorEnv* env, int capacity);
void Rbc_Manager_destroy(RbcManager* m);
void Rbc_Manager_reserve(RbcManager* m, int size);
VamorEnv* Rbc_Manager_get_env(const RbcManager* m);
int Rbc_Manager_get_capacity(const RbcManager* m);
int Rbc_Manager_get_vars_made(const RbcManager* m);
DagManager* Rbc_Manager_get_dag(const RbcManager* m);

Rbc* Rbc_One(RbcManager* m);
Rbc* Rbc_Zero(RbcManager* m);
bool Rbc_IsConstant(RbcManager* m, Rbc* f);
Rbc* Rbc_Not(RbcManager* m, Rbc* f);
Rbc* Rbc_Var(RbcManager* m, int index);
int Rbc_VarIndex(Rbc* f);
bool Rbc_IsConstKind(Rbc* f);
bool Rbc_IsVarKind(Rbc* f);
bool Rbc_IsAndKind(Rbc* f);
bool Rbc_IsIffKind(Rbc* f);
bool Rbc_IsIteKind(Rbc* f);
/* Son i of the edge's vertex (marks as stored), and the complement mark. */
Rbc* Rbc_GetSon(Rbc* f, int i);
bool Rbc_IsComplemented(Rbc* f);

Rbc* Rbc_And(RbcManager* m, Rbc* a, Rbc* b, int sign);
Rbc* Rbc_Or(RbcManager* m, Rbc* a, Rbc* b, int sign);
Rbc* Rbc_Iff(RbcManager* m, Rbc* a, Rbc* b, int sign);
Rbc* Rbc_Xor(RbcManager* m, Rbc* a, Rbc* b, int sign);
Rbc* Rbc_Ite(RbcManager* m, Rbc* i, Rbc* t, Rbc* e, int sign);

/* Every variable vertex of f once (last finished first). */
Slist* Rbc_GetVars(RbcManager* m, Rbc* f, bool clean);
void Rbc_Dfs(Rbc* f, const Dag_DfsFunctions* fun, void* data, RbcManager* m);
void Rbc_DfsClean(Rbc* f, RbcManager* m);

/* ---- CNF conversion ---- */
enum Rbc_2CnfAlgorithm { RBC_INVALID_CONVERSION = 0, RBC_TSEITIN_CONVERSION = 1, RBC_SHERIDAN_CONVERSION = 2 };
const char* Rbc_algorithm_name(int code);
int Rbc_algorithm_from_name(const char* name);
const char* Rbc_algorithm_names();

/* Pushes the clauses (malloc'd int arrays ended by 0) and the CNF variables
   (as intptr_t) of the circuit's variables; *literal gets the literal that
   stands for f (INT_MAX for a constant). Returns the highest CNF variable. */
int Rbc_Convert2Cnf(RbcManager* m, Rbc* f, int polarity, Slist* clauses, Slist* vars, int* literal);
/* vertex is a regular vertex or Rbc_AuxMarker(). */
int Rbc_GetCnfVar(RbcManager* m, Rbc* vertex, int* maxvar);
Rbc* Rbc_AuxMarker();
int Rbc_RbcIndex2CnfVar(RbcManager* m, int index);
int Rbc_CnfVar2RbcIndex(RbcManager* m, int cnfVar);
int Rbc_get_highest_cnf_var(const RbcManager* m);

/* Clause graphs: a tree of conjunctions (10) and disjunctions (11) over
   literal leaves, expanded into clauses lazily. */
struct Clg;
struct ClgManager;
typedef void (*Clg_Sink)(void* data, int* clause, int len);
enum { CLG_CONJ = 10, CLG_DISJ = 11, CLG_DIMACS = 20, CLG_ZCHAFF = 21, CLG_NUSMV = 22 };
ClgManager* ClgManager_create();
void ClgManager_destroy(ClgManager* cm);
Clg* Clg_Lit(ClgManager* cm, int literal);
Clg* Clg_Conj(ClgManager* cm, Clg* a, Clg* b);
Clg* Clg_Disj(ClgManager* cm, Clg* a, Clg* b);
int Clg_Size(const Clg* g);
void Clg_Extract(VamorEnv* env, Clg* g, int mode, Clg_Sink sink, void* data);

/* ---- inlining ---- */
struct ConjSet;
struct InlineResult;
InlineResult* Rbc_Inline(RbcManager* m, Rbc* f);
InlineResult* InlineResult_create(RbcManager* m, Rbc* f);
InlineResult* InlineResult_copy(const InlineResult* r);
void InlineResult_destroy(InlineResult* r);
Rbc* InlineResult_get_f(InlineResult* r);
Rbc* InlineResult_get_inlined_f(InlineResult* r);
Rbc* InlineResult_get_c(InlineResult* r);
Rbc* InlineResult_get_inlined_f_and_c(InlineResult* r);
ConjSet* InlineResult_get_conj_set(InlineResult* r);

ConjSet* ConjSet_create(RbcManager* m);
ConjSet* ConjSet_copy(const ConjSet* s);
void ConjSet_destroy(ConjSet* s);
void ConjSet_add_var_assign(ConjSet* s, Rbc* var, Rbc* value);
void ConjSet_flatten(ConjSet* s);
Rbc* ConjSet_substitute(ConjSet* s, Rbc* f);
Rbc* ConjSet_conjoin(ConjSet* s, Rbc* f);
void ConjSet_print(const ConjSet* s, FILE* out);

/* ---- printers and rebuilders ---- */
void Rbc_PrintSexpr(RbcManager* m, Rbc* f, FILE* out);
void Rbc_PrintDaVinci(RbcManager* m, Rbc* f, FILE* out);
void Rbc_PrintVcg(RbcManager* m, Rbc* f, FILE* out);
Rbc* Rbc_Subst(RbcManager* m, Rbc* f, const int* subst);
Rbc* Rbc_LogicalSubst(RbcManager* m, Rbc* f, const int* subst, const int* log2phy, const int* phy2log);
Rbc* Rbc_Shift(RbcManager* m, Rbc* f, int shift);
Rbc* Rbc_LogicalShift(RbcManager* m, Rbc* f, int shift, const int* log2phy, const int* phy2log);
Rbc* Rbc_SubstRbc(RbcManager* m, Rbc* f, Rbc** subst);
Rbc* Rbc_LogicalSubstRbc(RbcManager* m, Rbc* f, Rbc** subst, const int* phy2log);

#endif
