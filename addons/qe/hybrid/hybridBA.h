// Boolean abstraction of the theory atoms of a formula: every atom reaches a
// callback as an equality or a less-or-equal over normalised terms, and the
// callback decides what replaces it (an abstraction variable, or the atom
// itself when BDDs can encode it).
#pragma once

#include "core/node/node.h"

class ExprMgr;
class SymbTable;

typedef node_ptr (*HybridBAAtomFun)(node_ptr atom, void* data);

/* Source and destination may be the same environment's managers. */
node_ptr HybridBA_abstract_formula(node_ptr formula, ExprMgr* src_exprs, SymbTable* src_st, ExprMgr* dst_exprs,
                                   SymbTable* dst_st, HybridBAAtomFun atom, void* data);
/* The way back: every leaf (a variable, a kept atom) goes through `leaf`,
   which decides what it becomes (an abstraction variable's atom, say). */
node_ptr HybridBA_concretize_formula(node_ptr formula, ExprMgr* src_exprs, SymbTable* src_st, ExprMgr* dst_exprs,
                                     SymbTable* dst_st, HybridBAAtomFun leaf, void* data);
