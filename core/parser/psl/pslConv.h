// Translation of PSL properties into the core language: replicator
// expansion, the LTL rewriting of the linear subset, the CTL copy of the
// branching subset, the sequence (SERE) rewriting, and the handled-formula
// test with the sequence predicates it relies on.
#pragma once

#include "core/node/NodeList.h"
#include "core/parser/psl/pslNode.h"

class VamorEnv;

/* Conversions: new shared nodes; the input is never modified. */
PslNode_ptr PslNode_convert_psl_to_core(VamorEnv* env, PslNode_ptr expr);
PslNode_ptr PslNode_expand_replicators(VamorEnv* env, PslNode_ptr expr);
PslNode_ptr psl_node_expand_replicators_recur(VamorEnv* env, PslNode_ptr expr, NodeList_ptr replicator_ids);
PslNode_ptr PslNode_pslltl2ltl(VamorEnv* env, PslNode_ptr expr, int mode);
PslNode_ptr psl_node_pslltl2ltl(VamorEnv* env, PslNode_ptr expr, int mode, NodeList_ptr replicator_ids);
PslNode_ptr psl_node_pslobe2ctl(VamorEnv* env, PslNode_ptr expr, NodeList_ptr replicator_ids);
PslNode_ptr psl_node_pslobe2ctl_with_mode(VamorEnv* env, PslNode_ptr expr, int mode, NodeList_ptr replicator_ids);
PslNode_ptr PslNode_pslobe2ctl_with_mode(VamorEnv* env, PslNode_ptr expr, int mode);
PslNode_ptr PslNode_convert_id(VamorEnv* env, PslNode_ptr id, int mode);
PslNode_ptr psl_node_subst_id(VamorEnv* env, PslNode_ptr expr, PslNode_ptr id, PslNode_ptr value, bool enabled);
PslNode_ptr psl_node_expand_replicator_instances(VamorEnv* env, PslNode_ptr rep, PslNode_ptr prop, PslOp join);

/* Sequence rewriting. */
PslNode_ptr psl_node_sere_normalize(VamorEnv* env, PslNode_ptr expr);
PslNode_ptr psl_node_sere_to_ltl(VamorEnv* env, PslNode_ptr expr);
PslNode_ptr psl_node_remove_sere(VamorEnv* env, PslNode_ptr expr);

/* Prints a formula with the environment's formula printer on the error
   stream. */
void psl_node_print_on_error(VamorEnv* env, PslNode_ptr n);

/* Handled test: prints why a formula is not handled. */
bool psl_node_is_handled_psl(VamorEnv* env, PslNode_ptr e);

/* Sequence predicates. */
bool psl_node_sere_is_handled(VamorEnv* env, PslNode_ptr r, bool top);
bool psl_node_sere_repeated_is_handled(VamorEnv* env, PslNode_ptr r, bool top);
bool psl_node_sere_premise_is_handled(VamorEnv* env, PslNode_ptr r);
bool psl_node_sere_is_never_empty(PslNode_ptr r);
bool psl_node_sere_is_repetition_free(PslNode_ptr r);
bool psl_node_is_sere_concat_fusion_of_plain(PslNode_ptr r);
bool psl_node_is_sere_concat_fusion_of_braced(PslNode_ptr r);
bool psl_node_is_sere_concat_of_plain(PslNode_ptr r);
bool psl_node_sere_equal_modulo_braces(PslNode_ptr a, PslNode_ptr b);
PslNode_ptr psl_node_sere_remove_subterm(NodeMgr_ptr nm, PslNode_ptr r, PslNode_ptr s);
PslNode_ptr psl_node_sere_concat_first(PslNode_ptr r);
PslNode_ptr psl_node_sere_concat_last(PslNode_ptr r);
PslNode_ptr psl_node_sere_concat_drop_first(NodeMgr_ptr nm, PslNode_ptr r);
