// Expression utilities of the hybrid add-on: names of a process's time and
// delta variables, small builders, leaf substitution, re-timing and the
// timing of one process's variables, and pair lists.
#pragma once

#include "core/node/node.h"
#include "core/node/Set.h"

class VamorEnv;
class ExprMgr;
struct Olist;

node_ptr kor_lix_utils_get_delta_name(VamorEnv* env, node_ptr context);
node_ptr kor_lix_utils_get_time_name(VamorEnv* env, node_ptr context);
node_ptr kor_lix_utils_concat_contexts(VamorEnv* env, node_ptr context, node_ptr name);
/* Shared EQUAL(name in context, expression). */
node_ptr kor_lix_utils_make_equal(VamorEnv* env, node_ptr context, node_ptr name, node_ptr expr);

node_ptr kor_lix_utils_make_divide(ExprMgr* em, node_ptr a, node_ptr b);
/* e = v1 | e = v2 | ... over the members of the set in order; FALSE for none. */
node_ptr kor_lix_utils_make_membership(VamorEnv* env, node_ptr e, Set_t values);
/* a1 -> (a2 -> ... -> c) as the conjunction over the conjuncts ci of c of
   (a1 & a2 & ...) -> ci; any other expression unchanged. */
node_ptr kor_lix_utils_distribute_implication(VamorEnv* env, node_ptr e);

/* Leaves replaced by their value in the map (node to node); other nodes
   rebuilt from their rewritten children. A null or empty map returns the
   expression itself. */
node_ptr kor_lix_utils_substitute(VamorEnv* env, node_ptr e, hash_ptr map);
/* ATTIME(e, t) becomes ATTIME(e, v - 1) when the map holds t + 1 -> v with
   v - 1 >= 0 (times are stored shifted by one, keys and values). */
node_ptr kor_lix_utils_retime(VamorEnv* env, node_ptr e, hash_ptr time_map);
/* The variables of the process `context` (DOT(context, v)) become timed at
   `depth`, and at depth + 1 under next. */
node_ptr kor_lix_utils_next_to_attime(VamorEnv* env, node_ptr e, node_ptr context, int depth);

/* Whether next() occurs in the expression. The walk stops at leaves
   (numbers of every kind, atoms, bits, TRUE, FALSE, FAILURE): their fields
   hold a value, an interned text or an index, not a node. */
bool kor_lix_utils_mentions_next(node_ptr e);

/* Destroys every Pair and inner Olist of an Olist of Olists of Pairs (not the
   outer list). */
void kor_lix_utils_free_pair_lists(Olist* lists);
/* Marks every element of a cons list, normalised, with the value 1. */
void kor_lix_utils_mark_list_in_hash(VamorEnv* env, hash_ptr hash, node_ptr list);
