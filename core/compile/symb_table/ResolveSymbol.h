// Name resolution: a name as written inside a module instance (x, self.x,
// m.x, a[3], w[7:0], a formal parameter) together with its context becomes
// the flat name the symbol table stores, with what that name denotes.
// The result is a value: nested resolutions never overwrite each other.
#pragma once

#include <cstdio>

#include "core/node/node.h"

class VamorEnv;
class MasterPrinter;
class SymbTable;
typedef SymbTable* SymbTable_ptr;

struct ResolvedSymbol {
  bool initialized = false;
  bool is_var = false;
  bool is_define = false;
  bool is_array_define = false;
  bool is_variable_array = false;
  bool is_parameter = false;
  bool is_constant_as_written = false;
  bool is_constant_as_resolved = false;
  bool is_function = false;
  node_ptr resolved_name = nullptr;
  node_ptr name = nullptr;
  node_ptr context = nullptr;
};

/* Resolves `name` in `context` against the table and returns what it is. */
ResolvedSymbol SymbTable_resolve_symbol(SymbTable_ptr table, node_ptr name, node_ptr context);
/* Fills `self` as SymbTable_resolve_symbol does; returns the resolved name. */
node_ptr ResolvedSymbol_resolve(ResolvedSymbol* self, SymbTable_ptr table, node_ptr name,
                                node_ptr context);

bool ResolvedSymbol_is_undefined(const ResolvedSymbol* self);
bool ResolvedSymbol_is_defined(const ResolvedSymbol* self);
bool ResolvedSymbol_is_ambiguous(const ResolvedSymbol* self);
bool ResolvedSymbol_is_error(const ResolvedSymbol* self);
bool ResolvedSymbol_is_var(const ResolvedSymbol* self);
bool ResolvedSymbol_is_define(const ResolvedSymbol* self);
bool ResolvedSymbol_is_array_define(const ResolvedSymbol* self);
bool ResolvedSymbol_is_variable_array(const ResolvedSymbol* self);
bool ResolvedSymbol_is_parameter(const ResolvedSymbol* self);
bool ResolvedSymbol_is_function(const ResolvedSymbol* self);
bool ResolvedSymbol_is_constant(const ResolvedSymbol* self);
node_ptr ResolvedSymbol_get_resolved_name(const ResolvedSymbol* self);

/* The error text of an undefined or ambiguous name (free with free()), or
   null for any other record. */
char* ResolvedSymbol_sprint_error(const ResolvedSymbol* self, MasterPrinter* printer);
/* Reports the error text through the error manager (does not return). */
[[noreturn]] void ResolvedSymbol_throw_error(const ResolvedSymbol* self, VamorEnv* env);
void ResolvedSymbol_print_error(const ResolvedSymbol* self, MasterPrinter* printer, FILE* out);
