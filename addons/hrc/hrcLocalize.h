/* Hierarchy localisation: a module-instance hierarchy cut down to what a set
   of symbols needs, keeping the instance structure.

   The result is a new HrcNode tree over the source's symbol tables and
   shared expressions: one node per instance on the way to something needed,
   holding only the declarations, parameters, assignments, constraints and
   properties the symbols depend on, closed under those dependencies.  It
   can be flattened (HrcFlattener) and checked like the source hierarchy;
   the caller frees it with HrcNode_destroy_recur. */
#pragma once

#include <vector>

#include "core/hrc/HrcNode.h"
#include "core/hrc/hrc.h"
#include "core/node/Set.h"
#include "core/node/node.h"

class VamorEnv;
class SymbTable;
struct HrcLocalizer;

/* `symbols` holds qualified names of variables, DEFINEs (array elements
   stand for their whole array) or instances (an instance stands for every
   declaration in it and below it); it is not consumed.  With
   `vars_to_worklist`, variables met as dependencies have their own
   dependencies followed; otherwise they are only declared.  An undeclared
   symbol is an error of the error manager. */
HrcNode_ptr Hrc_localize(HrcNode_ptr root, Set_t symbols, bool vars_to_worklist);
/* The same over the names listed in a variable-ordering file. */
HrcNode_ptr Hrc_localize_from_ordering_file(HrcNode_ptr root, const char* file, bool vars_to_worklist);

/* Adds to `sets` every symbol `expr` depends on in `context`, by kind:
   variables, DEFINEs (array DEFINEs by their base name) and formal
   parameters (with the context that needs them). */
void HrcLocalization(HrcLocalizer* localizer, SymbTable* st, node_ptr expr, node_ptr context, HrcNode_ptr node,
                     HrcLocalizationInfo* sets);

/* Self-test over the environment's hierarchy, reported on the error stream.
   With `powerset`, localises on every non-empty subset of the model's
   variables and flattens each result to an expression machine; otherwise
   runs the flattening steps of the hierarchy and writes its flat model to
   `file_name` (the error stream when null). */
void Hrc_localize_test(VamorEnv* env, bool powerset, const char* file_name);

/* The subsets of `set` with `size` members, each once; the caller releases
   them (and the returned vector's sets). */
std::vector<Set_t> hrc_localize_subsets(Set_t set, int size);
