// Copying between environments: every environment has its own node
// manager, string manager, word-number manager and symbol table, so a node
// of one means nothing in another. These functions copy expressions, symbol
// types and symbol declarations from a source into a destination
// environment, and BDDs from one environment's BDD encoder into another's.
#pragma once

#include "core/dd/dd.h"
#include "core/node/Set.h"
#include "core/node/node.h"

class VamorEnv;
class SymbTable;
class SymbLayer;
class SymbType;

/* The destination node equal to expr (null for null). */
node_ptr e2e_port_expr(VamorEnv* src_env, VamorEnv* dst_env, node_ptr expr);
/* A new set of the members copied, in order. */
Set_t e2e_port_symbols(VamorEnv* src_env, VamorEnv* dst_env, Set_t set);
/* A new destination type equal to the source type. */
SymbType* e2e_port_type(VamorEnv* src_env, VamorEnv* dst_env, SymbType* type);
SymbType* e2e_port_function_type(VamorEnv* src_env, VamorEnv* dst_env, SymbType* type);
/* The BDD of the destination's BDD encoder with the meaning that `bdd` has
   in the source's: turned into an expression there, copied, and encoded
   again (referenced; the caller frees it). */
bdd_handle e2e_port_bdd(VamorEnv* src_env, VamorEnv* dst_env, bdd_handle bdd);
/* Declares in dst_layer the copy of a source symbol with the same kind,
   unless the copied name is already declared in the destination. */
void e2e_declare_from_symbol(SymbTable* src, node_ptr symbol, SymbTable* dst, SymbLayer* dst_layer);
/* The symbols of a source layer (in the layer's order) not in skip (may be
   null). */
void e2e_declare_layer_symbols(SymbTable* src, SymbLayer* layer, SymbTable* dst, SymbLayer* dst_layer, Set_t skip);
void e2e_declare_all_symbols(SymbTable* src, SymbTable* dst, SymbLayer* dst_layer);
/* Every source layer not named in skip_layers (a set of interned name
   atoms of the source, or null): the destination layer of the same name
   (created when always_create is set or when missing), then its symbols not
   in skip_symbols. */
void e2e_copy_layers(SymbTable* src, SymbTable* dst, Set_t skip_layers, Set_t skip_symbols, bool always_create);
/* The symbols of every layer of the named class of the source into one
   destination layer. */
void e2e_declare_layers(SymbTable* src, const char* class_name, SymbTable* dst, SymbLayer* dst_layer);
