/* Writing a flattened model back as SMV text, and the daggifier that names
   the sub-expressions shared across a model while it is written. */
#ifndef CORE_COMPILE_COMPILE_WRITE_H
#define CORE_COMPILE_COMPILE_WRITE_H

#include <cstdio>
#include <utility>
#include <vector>

#include "core/node/node.h"

class VamorEnv;
class SymbTable;
class FlatHierarchy;
struct array_t;
class NodeAnonymizerBase;
class BoolEncClient;
class BoolSexpFsm;
class NodeList;
typedef NodeList* NodeList_ptr;
class SymbLayer;
typedef SymbLayer* SymbLayer_ptr;
class BoolEnc;
typedef SymbTable* SymbTable_ptr;

// ------------------------------------------------------------- model writers

/* The flattened model of the named layers (in that order), its
   specifications, the definitions the daggifier introduced and its
   statistics.  `header` is written after the comment lines ("MODULE main"
   for an ordinary model); `force_flatten` flattens every DEFINE body and
   CONTEXT element, not only those read inside an instance. */
void Compile_write_flat_model(VamorEnv* env, FILE* out, SymbTable_ptr st, array_t* layer_names,
                              const char* header, FlatHierarchy* fh, bool force_flatten);
/* The model sections only: no specifications, daggifier off. */
void Compile_write_flat_model_no_dag(VamorEnv* env, FILE* out, SymbTable_ptr st,
                                     array_t* layer_names, const char* header, FlatHierarchy* fh,
                                     bool force_flatten);
/* The flattened model with every identifier replaced by its name from
   `anonymizer` (property and layer names stay); the map of names is
   printed on the environment's output when `print_map` is set. */
void Compile_write_obfuscated_flat_model(VamorEnv* env, FILE* out, SymbTable_ptr st,
                                         array_t* layer_names, const char* header,
                                         FlatHierarchy* fh, bool print_map, bool force_flatten,
                                         NodeAnonymizerBase* anonymizer);
/* The model restricted to the variables of `fh` (a cone of influence). */
void Compile_write_flat_fsm(VamorEnv* env, FILE* out, SymbTable_ptr st, array_t* layer_names,
                            const char* header, FlatHierarchy* fh, bool force_flatten);
/* Only the specifications of `fh`, daggifier off. */
void Compile_write_flat_specs(VamorEnv* env, FILE* out, SymbTable_ptr st, FlatHierarchy* fh,
                              bool force_flatten);
/* The Boolean model of `fsm` (a BoolSexpFsm): Boolean variables declared,
   every other variable defined over its bits, the booleanised constraints
   and specifications.  `layers` (SymbLayer_ptr) is extended by the write's
   temporary layer; the caller discards the list afterwards. */
void Compile_write_bool_model(VamorEnv* env, FILE* out, BoolEncClient* enc, NodeList_ptr layers,
                              const char* header, BoolSexpFsm* fsm, bool force_flatten);
/* The model sections only: no specifications, daggifier off. */
void Compile_write_bool_model_no_dag(VamorEnv* env, FILE* out, SymbTable_ptr st,
                                     NodeList_ptr layers, const char* header, BoolSexpFsm* fsm,
                                     bool force_flatten);
/* Only the Boolean specifications of `fh`, daggifier off. */
void Compile_write_bool_specs(VamorEnv* env, FILE* out, BoolEncClient* enc, FlatHierarchy* fh);
/* The flattened model as a term graph (daVinci term representation);
   `header` is not written. */
void Compile_write_flat_model_udg(VamorEnv* env, FILE* out, SymbTable_ptr st,
                                  array_t* layer_names, const char* header, FlatHierarchy* fh);
/* The Boolean model of `fsm` as a term graph: the Boolean variable
   sections as in the Boolean model, the booleanised constraints and
   fairness conditions as terms, the Boolean specifications and the
   definitions the daggifier introduced.  `layers` is extended by the
   write's temporary layer, as for the Boolean model. */
void Compile_write_bool_model_udg(VamorEnv* env, FILE* out, BoolEncClient* enc, NodeList_ptr layers,
                                  const char* header, BoolSexpFsm* fsm);
/* An array DEFINE body: ARRAY_DEF nodes as "[ e1, e2 ]", recursively. */
void Compile_print_array_define(VamorEnv* env, FILE* out, node_ptr n);

// ---------------------------------------------------------------- daggifier

/* The tables of one write.  They are created and freed by the caller and
   hold what the daggifier counted and introduced; see compileDag.cpp. */
struct DagInfoTable;
struct DagDefsTable;
struct DefineExpansionMemo;

DagInfoTable* Compile_dag_info_table_create();
void Compile_dag_info_table_destroy(DagInfoTable* t);
DagDefsTable* Compile_dag_defs_table_create();
void Compile_dag_defs_table_destroy(DagDefsTable* t);
DefineExpansionMemo* Compile_expansion_memo_create();
void Compile_expansion_memo_destroy(DefineExpansionMemo* m);

/* Counts `expr` (normalised) into `info`. */
void Compile_dag_count_expr(VamorEnv* env, node_ptr expr, DagInfoTable* info);
/* `expr` normalised, with every sub-expression that `info` marks as shared
   enough replaced by a fresh "__expr" name recorded in `defs`.  With no
   table nothing is named. */
node_ptr Compile_dag_convert(VamorEnv* env, SymbTable_ptr st, node_ptr expr, DagInfoTable* info,
                             DagDefsTable* defs);
/* Writes the introduced definitions, each as "DEFINE name := body ;",
   through `anonymizer` when given. */
void Compile_dag_print_defines(VamorEnv* env, FILE* out, DagDefsTable* defs,
                               NodeAnonymizerBase* anonymizer = nullptr);
/* The introduced definitions that were used, in the order they were made:
   (name, converted body). */
std::vector<std::pair<node_ptr, node_ptr>> Compile_dag_introduced_defines(DagDefsTable* defs);
/* The statistics report on the error stream. */
void Compile_dag_print_statistics(VamorEnv* env, DagDefsTable* defs);
/* Forgets every entry of both tables (either may be null). */
void Compile_dag_release(VamorEnv* env, DagInfoTable* info, DagDefsTable* defs);
/* Sets the count of replacements through existing definitions to 0. */
void compile_dag_reset_hits();
/* The Boolean FSM part of the term-graph Boolean model, through the
   daggifier's tables (both null: nothing is named). */
void compile_write_udg_bool_fsm(VamorEnv* env, FILE* out, SymbTable_ptr st, NodeList_ptr layers,
                                const char* header, BoolSexpFsm* fsm, DagInfoTable* info, DagDefsTable* defs);
void compile_write_udg_bool_fsm_no_dag(VamorEnv* env, FILE* out, SymbTable_ptr st, NodeList_ptr layers,
                                       const char* header, BoolSexpFsm* fsm);
/* Counts everything a model writer prints of `fh` into a new table. */
DagInfoTable* compile_dag_count_hierarchy(SymbTable_ptr st, FlatHierarchy* fh,
                                          bool force_flatten, DefineExpansionMemo* memo);
/* `expr` with its DEFINE references replaced by what they stand for. */
node_ptr compile_expand_define_refs(SymbTable_ptr st, node_ptr expr, DefineExpansionMemo* memo);


// ---------------------------------------- pieces shared by the model writers

/* A layer of the symbol table for one write, removed on every way out. */
class CompileTempLayer {
 public:
  explicit CompileTempLayer(SymbTable_ptr st);
  ~CompileTempLayer();
  CompileTempLayer(const CompileTempLayer&) = delete;
  CompileTempLayer& operator=(const CompileTempLayer&) = delete;
  SymbLayer_ptr get() const { return layer_; }

 private:
  SymbTable_ptr st_;
  SymbLayer_ptr layer_;
};
/* The Boolean specifications of one list: each element booleanised once,
   before anything is written, so that the daggifier counts exactly what is
   printed and the determinisation variables are declared only once. */
struct CompileBoolSpecList {
  const char* keyword;
  bool present = false;  // neither null nor TRUE
  std::vector<std::pair<node_ptr, node_ptr>> elems;  // (name or null, expression)
};
/* The CTL, COMPUTE, LTL and invariant specifications of `fh`, booleanised
   into `det` (their determinisation variables go there). */
std::vector<CompileBoolSpecList> compile_booleanise_specs(VamorEnv* env, BoolEncClient* enc, SymbLayer_ptr det,
                                                          FlatHierarchy* fh);
/* Writes them as the Boolean model does, converted through the tables
   (both may be null), then the PSL comments and the determinisation
   variables of `det`. */
void compile_write_bool_spec_lists(VamorEnv* env, FILE* out, BoolEncClient* enc, FlatHierarchy* fh,
                                   const std::vector<CompileBoolSpecList>& specs, SymbLayer_ptr det,
                                   DagInfoTable* info, DagDefsTable* defs);
/* The input, state and frozen variable sections of the Boolean model for
   each layer of `layers` (SymbLayer_ptr); `skip` is announced, not declared. */
void compile_write_bool_var_sections(VamorEnv* env, FILE* out, SymbTable_ptr st, BoolEnc* bool_enc,
                                     NodeList_ptr layers, SymbLayer_ptr skip);

#endif
