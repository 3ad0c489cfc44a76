// The compiler of hybrid models: from the parse tree (a list of module
// declarations) to the hierarchy of module instances rooted at "main", the
// symbols of the model, its semantic checks, the network of processes and
// the property database.
#pragma once

#include "core/node/Set.h"
#include "core/node/node.h"
#include "core/utils/assoc.h"
#include "core/utils/object.h"

class KorlixHrcNode;
class KorlixHrcFlattener;
class KorlixNetworkAsync;
class SymbTable;

class KorlixCompiler : public EnvObject {
 public:
  KorlixCompiler(VamorEnv* env, bool discrete, node_ptr parse_tree);
  ~KorlixCompiler() override;

  node_ptr parse_tree;
  KorlixHrcNode* root = nullptr;
  bool discrete;
  KorlixHrcFlattener* flattener = nullptr;
  hash_ptr modules = nullptr;  // only while the hierarchy is built
};

KorlixCompiler* KorlixCompiler_create(VamorEnv* env, bool discrete, node_ptr parse_tree);
void KorlixCompiler_destroy(KorlixCompiler* compiler);
/* In this order; errors go through the error manager. */
void KorlixCompiler_construct_hierarchy(KorlixCompiler* compiler);
void KorlixCompiler_populate_symb_table(KorlixCompiler* compiler);
bool KorlixCompiler_type_check(KorlixCompiler* compiler);
void KorlixCompiler_build_network(KorlixCompiler* compiler);
void kor_lix_compiler_fill_prop_db(KorlixCompiler* compiler);
/* The network built by the hierarchy flattener (the caller takes it). */
KorlixNetworkAsync* KorlixCompiler_get_network(KorlixCompiler* compiler);
KorlixHrcNode* KorlixCompiler_get_root(KorlixCompiler* compiler);

/* The semantic checks of hybrid models: true when well typed. */
bool kor_lix_compiler_type_check(KorlixCompiler* compiler);
/* An application of sin, cos or exp in the expression, or a division by
   the constant zero, is refused through the error manager at its line, as
   the checks of the model refuse it. */
void kor_lix_compiler_refuse_as_in_a_model(VamorEnv* env, node_ptr expr);

/* Expression utilities of the compiler, reused by the dynamics and the
   trace translation. */
bool kor_lix_compile_utils_has_der_operator(SymbTable* st, node_ptr expr, node_ptr context);
bool kor_lix_compile_utils_is_linear_comb(SymbTable* st, node_ptr expr);
bool kor_lix_compile_utils_is_linear(SymbTable* st, node_ptr relation);
/* A new Pair of two new sets: the DER terms and the declared variables
   outside DER of both sides. */
struct Pair;
Pair* kor_lix_compile_utils_get_flow_var_comb(SymbTable* st, node_ptr relation);
