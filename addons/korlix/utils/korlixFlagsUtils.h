// Flags: fresh Boolean variables that stand for a condition (a flow mode, a
// predicate over infinite-precision variables, a labelled constraint).
#pragma once

#include "core/node/node.h"

class SymbTable;
class SymbLayer;

/* Declares in the layer (of the table) a Boolean variable named after
   `base` (base, base1, base2, ...: the first declared neither in the table
   nor in the layer) of the kind 137 (state), 138 (frozen) or 139 (input);
   returns its name. Another kind is an internal error. */
node_ptr kor_lix_flags_utils_declare_flag_with_name(SymbTable* st, SymbLayer* layer, const char* base, int kind);
