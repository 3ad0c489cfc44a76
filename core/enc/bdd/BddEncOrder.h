// The BDD encoder's control over the variable order: the Boolean variables
// of layers in the order the option "vars_order_type" asks for, imposing
// an order on the BDD package, recomputing it from ordering groups or an
// ordering file, the count of dynamic reorderings, and the current order
// as a list or written out as an ordering file.
#ifndef CORE_ENC_BDD_BDD_ENC_ORDER_H
#define CORE_ENC_BDD_BDD_ENC_ORDER_H

#include <cstdio>

#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bdd/OrdGroups.h"
#include "core/node/NodeList.h"

/* Kinds of BddEnc_get_var_ordering and BddEnc_write_var_ordering. */
enum { BDD_ENC_ORDER_VARS = 0, BDD_ENC_ORDER_BITS = 1 };

/* A new list of the Boolean variables and bits of the layers (a list of
   SymbLayer_ptr), in the order of "vars_order_type"; *interleaved tells
   whether bits were interleaved. */
NodeList_ptr bdd_enc_append_bool_vars_from_layers(BddEnc_ptr self, NodeList_ptr layers, bool* interleaved);

/* Blocks and gaps.  The first level of a run of `n` levels for variables of
   `layer` in chunks of `chunk` (2 for state variables, current and next),
   taken from the gaps when a run of freed levels fits, else below every
   level in use; the run is reserved as a block of the layer.  With
   `levels_only` (the caller dissolves the layer's blocks before anything
   reads them) a run that no group of the handler meets is only taken, with
   no group and no block made for it. */
int bdd_enc_remove_gap(BddEnc_ptr self, SymbLayer_ptr layer, int n, int chunk, bool levels_only = false);
/* Reserves `n` levels from `level` as a group of the variables handler for
   `layer`; the level actually obtained. */
int bdd_enc_create_block(BddEnc_ptr self, SymbLayer_ptr layer, int level, int n, int chunk, bool shared);
/* Records one freed index in the gap list. */
void bdd_enc_add_gap(BddEnc_ptr self, int index);
/* Releases the blocks of a layer (on removal and destruction). */
void bdd_enc_release_layer_blocks(BddEnc_ptr self, SymbLayer_ptr layer);
/* Whether reshuffling now interleaves the bits of the committed layers,
   and so dissolves their blocks first. */
bool bdd_enc_reshuffle_interleaves(BddEnc_ptr self);
/* Releases the blocks of every layer at once (at the encoder's end). */
void bdd_enc_release_all_blocks(BddEnc_ptr self);
/* Dissolves the blocks of every committed layer. */
void bdd_enc_dissolve_committed_groups(BddEnc_ptr self);
/* Around an imposed order: the blocks are dissolved before, and made again
   after over the runs of their variables that stayed on consecutive
   levels. */
void bdd_enc_unblock_for_order(BddEnc_ptr self);
void bdd_enc_reblock_after_order(BddEnc_ptr self);

/* Imposes the order of the names (a state variable without its `next` in
   the list gets it right after) on the BDD package; variables not listed
   follow by increasing index. */
void BddEnc_force_order(BddEnc_ptr self, NodeList_ptr vars);
/* Recomputes the order of every committed variable from ordering groups
   and imposes it. */
void BddEnc_reshuffle(BddEnc_ptr self, OrdGroups_ptr groups);
/* ... from an ordering file opened for reading. */
void BddEnc_reshuffle_from_file(BddEnc_ptr self, FILE* file);

/* Dynamic reorderings since the last reset of the count. */
int BddEnc_get_reorderings_count(BddEnc_ptr self);
void BddEnc_reset_reorderings_count(BddEnc_ptr self);

/* A new list of the variables in the current order (bits, or the scalar
   variables they belong to), each once, without `next` names. */
NodeList_ptr BddEnc_get_var_ordering(BddEnc_ptr self, int kind);
/* Writes the current order, one name per line, to the file (the output
   stream for a null or empty name); 0. A named file is written to a
   temporary file first and renamed, so an error leaves an earlier file
   untouched. */
int BddEnc_write_var_ordering(BddEnc_ptr self, const char* file_name, int kind);

#endif
