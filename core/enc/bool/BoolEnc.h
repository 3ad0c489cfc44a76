// The Boolean encoder: for every scalar variable of a committed layer it
// declares Boolean bit variables in the companion layer "<name>_bool" and
// keeps the encoding that says which bit pattern stands for which value.
// Enumerations get a binary decision tree over few bits, words one bit per
// position; Boolean variables are their own encoding; integer, real and
// continuous variables are left to the SMT encoders.
#ifndef CORE_ENC_BOOL_BOOL_ENC_H
#define CORE_ENC_BOOL_BOOL_ENC_H

#include <unordered_map>

#include "core/enc/base/BaseEnc.h"
#include "core/node/Set.h"

class BoolEnc : public BaseEnc {
 public:
  explicit BoolEnc(SymbTable_ptr st);
  ~BoolEnc() override;
  void commit_layer(const char* layerName) override;
  void remove_layer(const char* layerName) override;

  std::unordered_map<node_ptr, node_ptr> var2enc;   // variable -> encoding; bit -> marker
  std::unordered_map<node_ptr, node_ptr> var2mask;  // memoised masks of enumerations
};
typedef BoolEnc* BoolEnc_ptr;

BoolEnc_ptr BoolEnc_create(SymbTable_ptr st);
void BoolEnc_destroy(BoolEnc_ptr self);
node_ptr BoolEnc_var_encoding(const BoolEnc* self, node_ptr var);
NodeList_ptr BoolEnc_get_var_bits(const BoolEnc* self, node_ptr var);
bool BoolEnc_is_var_scalar(const BoolEnc* self, node_ptr var);
node_ptr BoolEnc_get_var_mask(BoolEnc_ptr self, node_ptr var);
/* A decision tree over a fresh determinisation name for a list (CONS
   cells) of values, built as for an enumeration; its condition bits are
   added to *bits. */
node_ptr BoolEnc_encode_values_with_fresh_var(BoolEnc_ptr self, node_ptr values, Set_t* bits);
bool BoolEnc_is_var_bit(node_ptr n);
node_ptr BoolEnc_bit_of_var(const BoolEnc* self, node_ptr var, int index);
node_ptr BoolEnc_get_scalar_var_from_bit(node_ptr bit);
int BoolEnc_get_index_from_bit(node_ptr bit);
const char* BoolEnc_scalar_layer_to_bool_layer(VamorEnv* env, const char* layerName);
bool BoolEnc_is_bool_layer_name(const char* layerName);
/* The Boolean marker of the environment (a BOOLEAN node with no children). */
node_ptr BoolEnc_boolean_marker(VamorEnv* env);

/* Values of the bits of one variable: 0 false, 1 true, 2 unset. */
struct BitValues;
BitValues* BitValues_create(BoolEnc_ptr enc, node_ptr var);
void BitValues_destroy(BitValues* self);
node_ptr BitValues_get_var(const BitValues* self);
NodeList_ptr BitValues_get_bits(const BitValues* self);
int BitValues_get_size(const BitValues* self);
void BitValues_set(BitValues* self, int index, int value);
int BitValues_get(const BitValues* self, int index);
void BitValues_reset(BitValues* self);
int BitValues_get_value_from_expr(const BitValues* self, node_ptr expr);
void BitValues_set_from_expr(BitValues* self, int index, node_ptr expr);
/* Resets the values, then sets one per pair (bit, value) or (value, bit) of
   the list (CONS cells). */
void BitValues_set_from_values_list(BitValues* self, node_ptr list);
/* The value expression of the variable from its bit values (unset read as 1). */
node_ptr BoolEnc_get_value_from_var_bits(const BoolEnc* self, const BitValues* values);

#endif
