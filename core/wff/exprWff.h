// Formulas: plain constructors that only drop TRUE and FALSE operands of
// conjunctions and disjunctions, the negation normal form of propositional
// and LTL formulas, and the temporal depth of a formula in that form.
#pragma once

#include "core/node/node.h"
#include "core/utils/assoc.h"

class VamorEnv;

node_ptr Wff_make_truth(NodeMgr_ptr nodes);
node_ptr Wff_make_falsity(NodeMgr_ptr nodes);
node_ptr Wff_make_not(NodeMgr_ptr nodes, node_ptr a);
node_ptr Wff_make_and(NodeMgr_ptr nodes, node_ptr a, node_ptr b);
node_ptr Wff_make_or(NodeMgr_ptr nodes, node_ptr a, node_ptr b);
node_ptr Wff_make_implies(NodeMgr_ptr nodes, node_ptr a, node_ptr b);
node_ptr Wff_make_iff(NodeMgr_ptr nodes, node_ptr a, node_ptr b);
node_ptr Wff_make_next(NodeMgr_ptr nodes, node_ptr a);
node_ptr Wff_make_opnext(NodeMgr_ptr nodes, node_ptr a);
node_ptr Wff_make_opprec(NodeMgr_ptr nodes, node_ptr a);
node_ptr Wff_make_opnotprecnot(NodeMgr_ptr nodes, node_ptr a);
node_ptr Wff_make_globally(NodeMgr_ptr nodes, node_ptr a);
node_ptr Wff_make_eventually(NodeMgr_ptr nodes, node_ptr a);
node_ptr Wff_make_historically(NodeMgr_ptr nodes, node_ptr a);
node_ptr Wff_make_once(NodeMgr_ptr nodes, node_ptr a);
node_ptr Wff_make_until(NodeMgr_ptr nodes, node_ptr a, node_ptr b);
node_ptr Wff_make_since(NodeMgr_ptr nodes, node_ptr a, node_ptr b);
node_ptr Wff_make_releases(NodeMgr_ptr nodes, node_ptr a, node_ptr b);
node_ptr Wff_make_triggered(NodeMgr_ptr nodes, node_ptr a, node_ptr b);
node_ptr Wff_make_opnext_times(NodeMgr_ptr nodes, node_ptr a, int times);

/* The negation normal form of `formula` (polarity 1) or of its negation
   (polarity 0), memoised in `memo`. */
node_ptr w2w_wff_mk_nnf(hash_ptr memo, NodeMgr_ptr nodes, node_ptr formula, int polarity);
node_ptr Wff_to_nnf(VamorEnv* env, node_ptr formula);
/* Empties the normal-form memo: its keys and results are nodes of the node
   manager, which a reset replaces (a recycled address would answer with a
   stale formula). */
void Wff_nnf_memo_clear(VamorEnv* env);
node_ptr w2w_wff_expand_case(VamorEnv* env, node_ptr formula);
int Wff_get_depth(VamorEnv* env, node_ptr formula);

class SymbTable;
/* Whether the expression is a Boolean formula without temporal operators
   (with `next` when `next_allowed`), by its logic kind and its type. */
bool Wff_is_propositional(SymbTable* st, node_ptr expr, node_ptr context, bool next_allowed);
