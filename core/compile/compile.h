/* The compile package: compile status, flat names and the model-building
   operations of the framework (module instantiation, flattening of the
   model hierarchy, dependencies, cone of influence, model checks, stage
   guards and construction steps). */
#ifndef CORE_COMPILE_COMPILE_H
#define CORE_COMPILE_COMPILE_H

#include <cstdio>

#include "core/node/Set.h"
#include "core/node/node.h"

class VamorEnv;
class SymbTable;
class SymbLayer;
class FlatHierarchy;
class HrcNode;
struct OStream;

// ------------------------------------------------------------ compile status

/* The stages a model has reached.  There is one record per environment:
   each environment (the hybrid pipeline's child environments included)
   keeps its own stages, and initialising the compile package of one
   environment never touches the record of another. */
struct CompileStatus {
  int read_model = 0;
  int hrc_built = 0;
  int flatten_hierarchy = 0;
  int encode_variables = 0;
  int stage4 = 0;
  int stage5 = 0;
  int build_model = 0;
  int build_flat_model = 0;
  int build_bool_model = 0;
  int bmc_init = 0;
  int bmc_setup = 0;
  int stage11 = 0;
  int coi_init = 0;
};
typedef CompileStatus* CompileStatus_ptr;

CompileStatus_ptr CompileStatus_create();
void CompileStatus_destroy(CompileStatus_ptr self);

/* The record of the environment, made on first use. */
CompileStatus_ptr Compile_get_status(VamorEnv* env);

#define COMPILE_STATUS_FLAG(name)                          \
  int CompileStatus_get_##name(CompileStatus_ptr self);    \
  void CompileStatus_set_##name(CompileStatus_ptr self);
COMPILE_STATUS_FLAG(read_model)
COMPILE_STATUS_FLAG(hrc_built)
COMPILE_STATUS_FLAG(flatten_hierarchy)
COMPILE_STATUS_FLAG(encode_variables)
COMPILE_STATUS_FLAG(stage4)
COMPILE_STATUS_FLAG(stage5)
COMPILE_STATUS_FLAG(build_model)
COMPILE_STATUS_FLAG(build_flat_model)
COMPILE_STATUS_FLAG(build_bool_model)
COMPILE_STATUS_FLAG(bmc_init)
COMPILE_STATUS_FLAG(bmc_setup)
COMPILE_STATUS_FLAG(stage11)
COMPILE_STATUS_FLAG(coi_init)
#undef COMPILE_STATUS_FLAG
void CompileStatus_clear_read_model(CompileStatus_ptr self);
void CompileStatus_clear_bmc_init(CompileStatus_ptr self);
void CompileStatus_clear_bmc_setup(CompileStatus_ptr self);

// ------------------------------------------------------------ names, utilities

/* The flat name of `name` read in `context` (null: the top level); with a
   null name, the normalised context.  The context is attached at the
   innermost left end of the name. */
node_ptr Compile_ConcatContexts(VamorEnv* env, node_ptr context, node_ptr name);
node_ptr Compile_find_atom(VamorEnv* env, const char* text);
bool sym_names_are_equal(VamorEnv* env, node_ptr a, node_ptr b);
node_ptr Compile_Util_symbol_from_expr(VamorEnv* env, node_ptr expr, const char* prefix,
                                       const char* suffix);
node_ptr Compile_simplify_formula(VamorEnv* env, node_ptr formula);

// ------------------------------------------------------------ package

void Compile_Pkg_init(VamorEnv* env);
void Compile_Pkg_quit(VamorEnv* env);
void Compile_add_commands(VamorEnv* env);

#endif
