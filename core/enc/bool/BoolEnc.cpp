// Boolean encoding of scalar variables.
#include "core/enc/bool/BoolEnc.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/node/WordNumber.h"
#include "core/node/node.h"
#include "core/node/node_types.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

namespace {

// Keys of the state that the encoders of one environment share: the number of live encoders, the
// use counts of the Boolean layers, and the marker node. The count is kept as an integer cast into
// the pointer slot. The first encoder sets up the layer map and the last one to go removes all
// three entries.
const char* kCounter = "bool_enc_counter";
const char* kOwned = "bool_enc_owned_layers";
const char* kMarker = "bool_enc_boolean_type";
const char* kSource = "core/enc/bool/BoolEnc";

// Use count per Boolean layer: how many commits currently hold it. Only layers that commit_layer
// created itself get an entry, so a companion layer that was already in the symbol table is never
// removed from here.
typedef std::unordered_map<const SymbLayer*, int> OwnedLayers;

NodeMgr_ptr nodes(VamorEnv* env) { return static_cast<NodeMgr_ptr>(VamorEnv_get_value(env, ENV_NODE_MGR)); }
node_ptr mk(VamorEnv* env, int type, node_ptr l, node_ptr r) { return NodeMgr_find_node(nodes(env), type, l, r); }
OwnedLayers* owned(VamorEnv* env) { return static_cast<OwnedLayers*>(VamorEnv_get_value(env, kOwned)); }

int verbose(VamorEnv* env) {
  return OptsHandler_get_int_option_value(static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER)),
                                          "verbose_level");
}
Logger* logger(VamorEnv* env) {
  return VamorEnv_has_value(env, ENV_LOGGER) ? static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER)) : nullptr;
}

bool is_leaf(BoolEnc* self, node_ptr n) {
  VamorEnv* env = self->environment();
  // Null is tested first because the later tests look inside the node. The marker counts as a
  // leaf, so walking the encoding of a Boolean variable or of a bit stops at once and yields no
  // bits.
  return n == nullptr || n == BoolEnc_boolean_marker(env) || node_get_type(n) == NUMBER ||
         SymbTable_is_symbol_constant(self->symbTable, n) || node_get_type(n) == TRUE || node_get_type(n) == FALSE ||
         node_get_type(n) == ATOM || node_get_type(n) == DOT;
}

/* The decision tree of the values at bit index c: odd positions on the then
   side, even positions on the else side, so value j has bit b-1 equal to the
   lowest bit of j. */
node_ptr enum_tree(BoolEnc* self, node_ptr var, const std::vector<node_ptr>& values, int c, bool root,
                   bool allBool, std::vector<node_ptr>* bits) {
  // The values must not be empty: splitting an empty list gives two empty lists, and the recursion
  // would never get here. A list of two or more always splits into two non-empty halves.
  if (values.size() == 1) return values[0];
  VamorEnv* env = self->environment();
  std::vector<node_ptr> odd, even;
  // With five values v0..v4 and c = 2, bit 2 splits {v1, v3} from {v0, v2, v4}. Bit 1 then
  // separates v3 from v1, and v2 from {v0, v4}, and bit 0 separates v4 from v0. Paths can thus
  // differ in length: v1, v2 and v3 never test bit 0.
  for (size_t i = 0; i < values.size(); ++i) (i % 2 ? odd : even).push_back(values[i]);
  node_ptr cond;
  // When the values are just TRUE and FALSE the variable itself serves as the condition and no bit
  // is made: FALSE, TRUE becomes var ? TRUE : FALSE.
  if (root && allBool) {
    cond = var;
  } else {
    cond = BoolEnc_bit_of_var(self, var, c);
    // Both halves test the same next index, so a bit can be pushed more than once; with five
    // values bit 1 appears twice. Users of the list have to cope with repeats.
    bits->push_back(cond);
  }
  node_ptr t = enum_tree(self, var, odd, c - 1, false, allBool, bits);
  node_ptr e = enum_tree(self, var, even, c - 1, false, allBool, bits);
  return mk(env, IFTHENELSE, mk(env, COLON, cond, t), e);
}

// Called with the number of values minus one, the highest position to be told apart: 5 values give
// bit_length(4) = 3 bits, 4 values give bit_length(3) = 2, and a single value gives 0.
int bit_length(size_t v) {
  int b = 0;
  while (v > 0) {
    ++b;
    v >>= 1;
  }
  return b;
}

void declare_bit(BoolEnc* self, SymbLayer_ptr boolLayer, node_ptr var, node_ptr bit) {
  VamorEnv* env = self->environment();
  // A bit may already be declared, either because enum_tree listed it twice or because the Boolean
  // layer existed before this commit. Only the declaration is skipped then; the map entry below is
  // still written for this encoder.
  if (!SymbTable_is_symbol_var(self->symbTable, bit)) {
    SymbType_ptr t = SymbTablePkg_get_boolean_type(env);
    // The bit takes the kind of its variable (input, state, otherwise frozen), so it falls under
    // the same kind masks when symbols are iterated.
    if (SymbTable_is_symbol_input_var(self->symbTable, var)) SymbLayer_declare_input_var(boolLayer, bit, t);
    else if (SymbTable_is_symbol_state_var(self->symbTable, var)) SymbLayer_declare_state_var(boolLayer, bit, t);
    else SymbLayer_declare_frozen_var(boolLayer, bit, t);
  }
  // Each bit is its own encoding, just like a Boolean variable. remove_layer has to erase these
  // entries along with that of the variable.
  self->var2enc[bit] = BoolEnc_boolean_marker(env);
}

// Records in var2enc how one variable is represented and declares the bits this needs in
// boolLayer. Enumeration constants go into the scalar layer itself, so this must not run while
// that layer is being iterated.
void encode_var(BoolEnc* self, SymbLayer_ptr layer, SymbLayer_ptr boolLayer, node_ptr var) {
  VamorEnv* env = self->environment();
  SymbType_ptr type = SymbTable_get_var_type(self->symbTable, var);
  switch (SymbType_get_tag(type)) {
    case SYMB_TYPE_BOOLEAN: self->var2enc[var] = BoolEnc_boolean_marker(env); break;
    case SYMB_TYPE_ENUM: {
      std::vector<node_ptr> values;
      bool allBool = true;
      for (node_ptr l = SymbType_get_enum_type_values(type); l != nullptr; l = cdr(l)) {
        node_ptr v = car(l);
        values.push_back(v);
        if (node_get_type(v) != TRUE && node_get_type(v) != FALSE) allBool = false;
        if (SymbLayer_can_declare_constant(layer, v)) SymbLayer_declare_constant(layer, v);
      }
      const int b = bit_length(values.size() - 1);
      std::vector<node_ptr> bits;
      node_ptr tree = enum_tree(self, var, values, b - 1, true, allBool, &bits);
      for (node_ptr bit : bits) declare_bit(self, boolLayer, var, bit);
      self->var2enc[var] = tree;
      break;
    }
    case SYMB_TYPE_SIGNED_WORD:
    case SYMB_TYPE_UNSIGNED_WORD: {
      const int n = SymbType_get_word_width(type);
      std::vector<node_ptr> bits;
      // Bits are collected from index n - 1 down, and the list is then built from its tail, so its
      // head is the most significant bit: width 3 gives (bit 2, bit 1, bit 0). Decoding relies on
      // this order.
      for (int i = n - 1; i >= 0; --i) {
        node_ptr bit = BoolEnc_bit_of_var(self, var, i);
        declare_bit(self, boolLayer, var, bit);
        bits.push_back(bit);
      }
      node_ptr list = nullptr;
      for (auto it = bits.rbegin(); it != bits.rend(); ++it) list = mk(env, CONS, *it, list);
      // Signed words are stored under UNSIGNED_WORD too. The sign is not part of the encoding; it
      // is taken from the variable's type again when a value is read back.
      self->var2enc[var] = mk(env, UNSIGNED_WORD, list, mk(env, NUMBER, NODE_FROM_INT(n), nullptr));
      break;
    }
    // These types get no entry in var2enc, so BoolEnc_var_encoding returns null for them and their
    // bit list is empty.
    case SYMB_TYPE_INTEGER:
    case SYMB_TYPE_REAL:
    case SYMB_TYPE_CONTINUOUS:
    case SYMB_TYPE_WORDARRAY:
    case SYMB_TYPE_ARRAY:
    case SYMB_TYPE_STRING:
    case SYMB_TYPE_INTARRAY: break;
    default: Utils_reached_invalid_code(kSource, 922, "bool_enc_encode_var");
  }
}

/* Adds the bits of an encoding to the list in encoding order: a tree's
   condition, its then side, then its else side; a word's bits from the
   most significant down. */
void traverse_encoding(const BoolEnc* self, node_ptr enc, NodeList_ptr bits) {
  BoolEnc* me = const_cast<BoolEnc*>(self);
  while (!is_leaf(me, enc)) {
    if (node_get_type(enc) == IFTHENELSE) {
      node_ptr cond = car(car(enc));
      // The same bit is tested in several branches, so only its first occurrence is kept. A
      // condition that is the variable itself is no bit and is left out. For five values the
      // result is bit 2, bit 1, bit 0.
      if (BoolEnc_is_var_bit(cond) && !NodeList_belongs_to(bits, cond)) NodeList_append(bits, cond);
      traverse_encoding(self, cdr(car(enc)), bits);
      // The then side is handled by recursion and the else side by going round the loop, which
      // keeps the order of condition, then side, else side.
      enc = cdr(enc);
    } else if (node_get_type(enc) == UNSIGNED_WORD) {
      for (node_ptr l = car(enc); l != nullptr; l = cdr(l)) NodeList_append(bits, car(l));
      return;
    } else {
      Utils_reached_invalid_code(kSource, 1329, "bool_enc_traverse_encoding");
    }
  }
}

// Builds the condition that holds for exactly one bit pattern per value, by walking the tree and
// the bit list in step. The list must name the bits in the order in which the tree tests them from
// the root down, as traverse_encoding delivers them.
node_ptr mask_of(BoolEnc* self, node_ptr tree, NodeList_ptr bits, ListIter_ptr pos) {
  VamorEnv* env = self->environment();
  ExprMgr_ptr em = static_cast<ExprMgr_ptr>(VamorEnv_get_value(env, ENV_EXPR_MANAGER));
  if (NodeListIter_is_end(pos)) return ExprMgr_true(em);
  node_ptr r = NodeList_elem_at(bits, pos);
  ListIter_ptr next = NodeListIter_next(pos);
  // Nodes are compared by pointer: if the tree tests this very bit here, both sides are followed
  // with the remaining bits.
  if (!is_leaf(self, tree) && node_get_type(tree) == IFTHENELSE && car(car(tree)) == r)
    return ExprMgr_ite(em, r, mask_of(self, cdr(car(tree)), bits, next), mask_of(self, cdr(tree), bits, next),
                       self->symbTable);
  // This path does not test the bit, so it is forced to 0; otherwise one value would have several
  // patterns. With five values, v1 is bit 2 = 1, bit 1 = 0 and needs bit 0 = 0, so 100 is accepted
  // and 101 is not. In all, 5 of the 8 patterns remain.
  return ExprMgr_ite(em, r, ExprMgr_false(em), mask_of(self, tree, bits, next), self->symbTable);
}

}  // namespace

// Made on first use and then kept in the environment, because encodings are compared with it by
// pointer. The entry goes away with the last encoder and is made again when next asked for.
node_ptr BoolEnc_boolean_marker(VamorEnv* env) {
  if (!VamorEnv_has_value(env, kMarker)) VamorEnv_set_value(env, kMarker, mk(env, BOOLEAN, nullptr, nullptr));
  return static_cast<node_ptr>(VamorEnv_get_value(env, kMarker));
}

BoolEnc::BoolEnc(SymbTable_ptr st) : BaseEnc(st) {
  VamorEnv* env = environment();
  const intptr_t count = VamorEnv_has_value(env, kCounter) ? reinterpret_cast<intptr_t>(VamorEnv_get_value(env, kCounter)) : 0;
  // The first live encoder starts with an empty map of use counts, dropping one that may still be
  // stored under the key.
  if (count == 0) {
    delete static_cast<OwnedLayers*>(VamorEnv_has_value(env, kOwned) ? VamorEnv_remove_value(env, kOwned) : nullptr);
    VamorEnv_set_value(env, kOwned, new OwnedLayers());
  }
  VamorEnv_set_or_replace_value(env, kCounter, reinterpret_cast<void*>(count + 1));
}

// Gives up this encoder's hold on each counted Boolean layer, then its place in the encoder count.
// The base destructor runs after this body, so committedLayers is still usable here and must be
// left consistent.
BoolEnc::~BoolEnc() {
  VamorEnv* env = environment();
  OwnedLayers* own = owned(env);
  /* Boolean layers that only this encoder holds go with it. */
  std::vector<SymbLayer_ptr> layers;
  ListIter_ptr it;
  // The layers are copied out first because the loop below removes elements from committedLayers.
  NODE_LIST_FOREACH(committedLayers, it) { layers.push_back(reinterpret_cast<SymbLayer_ptr>(NodeList_elem_at(committedLayers, it))); }
  for (SymbLayer_ptr l : layers) {
    auto found = own->find(l);
    if (found == own->end() || found->second <= 0) continue;
    if (found->second == 1) {
      // This was the last hold. The layer leaves the use counts and the committed list before the
      // symbol table removes it, so neither keeps a pointer to a removed layer.
      own->erase(found);
      ListIter_ptr pos;
      NODE_LIST_FOREACH(committedLayers, pos) {
        if (NodeList_elem_at(committedLayers, pos) == reinterpret_cast<node_ptr>(l)) {
          NodeList_remove_elem_at(committedLayers, pos);
          break;
        }
      }
      SymbLayer_removed_from_enc(l);
      SymbTable_remove_layer(symbTable, l);
    } else {
      --found->second;
    }
  }
  const intptr_t count = reinterpret_cast<intptr_t>(VamorEnv_get_value(env, kCounter));
  if (count == 1) {
    // The last encoder removes the counter entry instead of storing zero, and takes the layer map
    // and the marker with it.
    VamorEnv_remove_value(env, kCounter);
    delete static_cast<OwnedLayers*>(VamorEnv_remove_value(env, kOwned));
    VamorEnv_remove_value(env, kMarker);
  } else {
    VamorEnv_set_or_replace_value(env, kCounter, reinterpret_cast<void*>(count - 1));
  }
}

// Commits the scalar layer, finds or creates its companion "_bool" layer, commits that too, and
// then encodes the variables one by one. The companion must exist before encode_var runs, since
// the bits are declared in it.
void BoolEnc::commit_layer(const char* layerName) {
  VamorEnv* env = environment();
  if (verbose(env) >= 3 && logger(env) != nullptr) Logger_log(logger(env), "BoolEnc committing layer '%s'\n", layerName);
  BaseEnc::commit_layer(layerName);
  SymbLayer_ptr layer = SymbTable_get_layer(symbTable, layerName);
  const char* boolName = BoolEnc_scalar_layer_to_bool_layer(env, layerName);
  SymbLayer_ptr boolLayer = SymbTable_get_layer(symbTable, boolName);
  OwnedLayers* own = owned(env);
  if (boolLayer != nullptr) {
    auto found = own->find(boolLayer);
    // Another hold on a layer that an encoder created. A layer without an entry stays uncounted.
    if (found != own->end() && found->second > 0) ++found->second;
  } else {
    boolLayer = SymbTable_create_layer(symbTable, boolName, SymbLayer_get_insert_policy(layer));
    (*own)[boolLayer] = 1;
  }
  // The qualified call bypasses the override. Going through this class's commit_layer would look
  // for a companion of the companion, "<name>_bool_bool".
  BaseEnc::commit_layer(boolName);
  SymbLayerIter iter;
  std::vector<node_ptr> vars;
  // The variables are gathered before any is encoded, because encode_var may declare enumeration
  // constants in this same layer.
  SYMB_LAYER_FOREACH(layer, iter, KIND_MASK_VARS) { vars.push_back(SymbLayer_iter_get_symbol(layer, &iter)); }
  for (node_ptr v : vars) encode_var(this, layer, boolLayer, v);
}

// Undoes commit_layer: forgets the encodings, bits and masks of the layer's variables, takes both
// layers out of the encoder, and drops the companion from the symbol table once nobody holds it.
void BoolEnc::remove_layer(const char* layerName) {
  VamorEnv* env = environment();
  SymbLayer_ptr layer = SymbTable_get_layer(symbTable, layerName);
  SymbLayerIter iter;
  SYMB_LAYER_FOREACH(layer, iter, KIND_MASK_VARS) {
    node_ptr a = SymbLayer_iter_get_symbol(layer, &iter);
    SymbType_ptr type = SymbTable_get_var_type(symbTable, a);
    switch (SymbType_get_tag(type)) {
      case SYMB_TYPE_BOOLEAN:
      case SYMB_TYPE_ENUM:
      case SYMB_TYPE_SIGNED_WORD:
      case SYMB_TYPE_UNSIGNED_WORD: {
        if (var2enc.count(a) == 0) break;
        // The bits are read from the variable's encoding, so they must be fetched and erased
        // before the variable's own entry goes.
        NodeList_ptr bits = BoolEnc_get_var_bits(this, a);
        ListIter_ptr it;
        NODE_LIST_FOREACH(bits, it) { var2enc.erase(NodeList_elem_at(bits, it)); }
        NodeList_destroy(bits);
        var2enc.erase(a);
        var2mask.erase(a);
        break;
      }
      case SYMB_TYPE_INTEGER:
      case SYMB_TYPE_REAL:
      case SYMB_TYPE_CONTINUOUS:
      case SYMB_TYPE_STRING:
      case SYMB_TYPE_INTARRAY: break;
      case SYMB_TYPE_WORDARRAY:
        std::fputs("Unable to booleanize WordArrays.\n",
                   StreamMgr_get_error_stream(static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER))));
        break;
      default: Utils_reached_invalid_code(kSource, 737, "bool_enc_remove_layer");
    }
  }
  const char* boolName = BoolEnc_scalar_layer_to_bool_layer(env, layerName);
  BaseEnc::remove_layer(layerName);
  SymbLayer_ptr boolLayer = SymbTable_get_layer(symbTable, boolName);
  if (boolLayer == nullptr) return;
  // The encoder lets go of the companion before the symbol table may delete it below.
  BaseEnc::remove_layer(boolName);
  OwnedLayers* own = owned(env);
  auto found = own->find(boolLayer);
  if (found != own->end() && found->second > 0) {
    if (--found->second == 0) {
      own->erase(found);
      SymbTable_remove_layer(symbTable, boolLayer);
    }
  }
}

BoolEnc_ptr BoolEnc_create(SymbTable_ptr st) { return new BoolEnc(st); }
void BoolEnc_destroy(BoolEnc_ptr self) { delete self; }

node_ptr BoolEnc_var_encoding(const BoolEnc* self, node_ptr var) {
  auto it = self->var2enc.find(var);
  return it == self->var2enc.end() ? nullptr : it->second;
}

// Returns a new list that the caller must destroy. It is empty for a Boolean variable, for a bit
// and for a name without an encoding.
NodeList_ptr BoolEnc_get_var_bits(const BoolEnc* self, node_ptr var) {
  NodeList_ptr bits = NodeList_create();
  traverse_encoding(self, BoolEnc_var_encoding(self, var), bits);
  return bits;
}

bool BoolEnc_is_var_scalar(const BoolEnc* self, node_ptr var) {
  return BoolEnc_var_encoding(self, var) != BoolEnc_boolean_marker(self->environment());
}

node_ptr BoolEnc_get_var_mask(BoolEnc_ptr self, node_ptr var) {
  VamorEnv* env = self->environment();
  ExprMgr_ptr em = static_cast<ExprMgr_ptr>(VamorEnv_get_value(env, ENV_EXPR_MANAGER));
  SymbType_ptr type = SymbTable_get_var_type(self->symbTable, var);
  if (!SymbType_is_enum(type) || SymbType_is_boolean(type)) return ExprMgr_true(em);
  // The mask is built once per enumeration and kept until remove_layer erases it together with the
  // encoding.
  auto memo = self->var2mask.find(var);
  if (memo != self->var2mask.end()) return memo->second;
  NodeList_ptr bits = BoolEnc_get_var_bits(self, var);
  node_ptr m = mask_of(self, BoolEnc_var_encoding(self, var), bits, NodeList_first_iter(bits));
  NodeList_destroy(bits);
  self->var2mask[var] = m;
  return m;
}

// Neither declares the bits nor stores the tree in var2enc, unlike encode_var; the caller receives
// both and has to take care of them.
node_ptr BoolEnc_encode_values_with_fresh_var(BoolEnc_ptr self, node_ptr values, Set_t* bits) {
  node_ptr var = SymbTable_get_determinization_var_name(self->symbTable);
  std::vector<node_ptr> vs;
  bool allBool = true;
  for (node_ptr l = values; l != nullptr; l = cdr(l)) {
    vs.push_back(car(l));
    if (node_get_type(car(l)) != TRUE && node_get_type(car(l)) != FALSE) allBool = false;
  }
  // This has to come before the size is used: 0 - 1 would wrap round to the largest size_t. A
  // single value is fine, since its tree is the value itself.
  if (vs.empty()) return nullptr;
  std::vector<node_ptr> made;
  node_ptr tree = enum_tree(self, var, vs, bit_length(vs.size() - 1) - 1, true, allBool, &made);
  for (node_ptr bit : made) *bits = Set_add_member(*bits, bit);
  return tree;
}

bool BoolEnc_is_var_bit(node_ptr n) { return n != nullptr && node_get_type(n) == BIT; }
// The inverse of the two accessors below: car holds the variable and cdr the index. Bits serve as
// map keys and are compared by pointer, so the same variable and index must lead to the same node.
node_ptr BoolEnc_bit_of_var(const BoolEnc* self, node_ptr var, int index) {
  return mk(self->environment(), BIT, var, NODE_FROM_INT(index));
}
node_ptr BoolEnc_get_scalar_var_from_bit(node_ptr bit) { return car(bit); }
int BoolEnc_get_index_from_bit(node_ptr bit) { return NODE_TO_INT(cdr(bit)); }

const char* BoolEnc_scalar_layer_to_bool_layer(VamorEnv* env, const char* layerName) {
  UStringMgr* strings = static_cast<UStringMgr*>(VamorEnv_get_value(env, ENV_STRING_MGR));
  // The returned text belongs to the string manager's entry, not to the temporary std::string,
  // which is gone at the end of this statement.
  return UString_get_text(ustring_mgr_string_alloc(strings, (std::string(layerName) + "_bool").c_str()));
}

bool BoolEnc_is_bool_layer_name(const char* layerName) {
  const std::string n(layerName);
  // At least one character must precede the suffix: "x_bool" qualifies, "_bool" alone does not.
  return n.size() >= 6 && n.compare(n.size() - 5, 5, "_bool") == 0;
}

/* ---- bit values ---- */

struct BitValues {
  BoolEnc* enc;
  node_ptr var;
  // Indexed by the bit's own index, not by its position in the bits list. For a word of width 3
  // the list starts with bit 2, whose value is values[2].
  std::vector<int> values;
  // Owned by this object and freed in BitValues_destroy, so those who get it from
  // BitValues_get_bits must not destroy it.
  NodeList_ptr bits;
};

BitValues* BitValues_create(BoolEnc_ptr enc, node_ptr var) {
  BitValues* b = new BitValues{enc, var, {}, BoolEnc_get_var_bits(enc, var)};
  b->values.assign(static_cast<size_t>(NodeList_get_length(b->bits)), 2);
  /* a word's bit index can reach its width - 1 whatever the list order */
  ListIter_ptr it;
  NODE_LIST_FOREACH(b->bits, it) {
    const int i = BoolEnc_get_index_from_bit(NodeList_elem_at(b->bits, it));
    if (i >= static_cast<int>(b->values.size())) b->values.resize(static_cast<size_t>(i) + 1, 2);
  }
  return b;
}
void BitValues_destroy(BitValues* self) {
  NodeList_destroy(self->bits);
  delete self;
}
node_ptr BitValues_get_var(const BitValues* self) { return self->var; }
NodeList_ptr BitValues_get_bits(const BitValues* self) { return self->bits; }
int BitValues_get_size(const BitValues* self) { return static_cast<int>(NodeList_get_length(self->bits)); }
// The index is not checked against the size; it must be the index of one of this variable's bits.
void BitValues_set(BitValues* self, int index, int value) { self->values[static_cast<size_t>(index)] = value; }
int BitValues_get(const BitValues* self, int index) { return self->values[static_cast<size_t>(index)]; }
void BitValues_reset(BitValues* self) { std::fill(self->values.begin(), self->values.end(), 2); }
// Accepts only the literal nodes TRUE and FALSE, so other expressions have to be simplified to one
// of them beforehand.
int BitValues_get_value_from_expr(const BitValues*, node_ptr expr) {
  if (expr != nullptr && node_get_type(expr) == TRUE) return 1;
  if (expr != nullptr && node_get_type(expr) == FALSE) return 0;
  Utils_reached_invalid_code("core/enc/bool/BitValues", 205, "BitValues_get_value_from_expr");
}
void BitValues_set_from_expr(BitValues* self, int index, node_ptr expr) {
  BitValues_set(self, index, BitValues_get_value_from_expr(self, expr));
}

void BitValues_set_from_values_list(BitValues* self, node_ptr list) {
  BitValues_reset(self);
  VamorEnv* env = self->enc->environment();
  ExprMgr_ptr em = static_cast<ExprMgr_ptr>(VamorEnv_get_value(env, ENV_EXPR_MANAGER));
  for (node_ptr l = list; l != nullptr; l = cdr(l)) {
    node_ptr pair = car(l);
    node_ptr bit, val;
    // The car is tried first, so it is taken as the bit if both sides are bits. The bit's variable
    // is not compared with self->var: the list should hold only bits of this variable.
    if (BoolEnc_is_var_bit(car(pair))) {
      bit = car(pair);
      val = cdr(pair);
    } else if (BoolEnc_is_var_bit(cdr(pair))) {
      bit = cdr(pair);
      val = car(pair);
    } else {
      Utils_reached_invalid_code("core/enc/bool/BitValues", 188, "BitValues_set_from_values_list");
    }
    BitValues_set_from_expr(self, BoolEnc_get_index_from_bit(bit), Expr_simplify(em, self->enc->symbTable, val));
  }
}

node_ptr BoolEnc_get_value_from_var_bits(const BoolEnc* self, const BitValues* values) {
  VamorEnv* env = self->environment();
  node_ptr var = values->var;
  SymbType_ptr type = SymbTable_get_var_type(self->symbTable, var);
  node_ptr enc = BoolEnc_var_encoding(self, var);
  if (SymbType_is_enum(type) || SymbType_is_boolean(type)) {
    if (enc == nullptr) return nullptr;
    for (;;) {
      const int t = node_get_type(enc);
      if (t == FALSE || t == TRUE || t == ATOM || t == NUMBER || t == DOT) return enc;
      if (t != IFTHENELSE) Utils_reached_invalid_code(kSource, 365, "BoolEnc_get_value_from_var_bits");
      node_ptr cond = car(car(enc));
      const int v = BoolEnc_is_var_bit(cond) ? BitValues_get(values, BoolEnc_get_index_from_bit(cond)) : 2;
      if (v > 2) Utils_reached_invalid_code(kSource, 357, "BoolEnc_get_value_from_var_bits");
      // Only 0 leads to the else side; 1 and unset both take the then side. With five values and
      // no bit set, bit 2 and bit 1 both go to then and the result is v3.
      enc = v == 0 ? cdr(enc) : cdr(car(enc));
    }
  }
  if (SymbType_is_word(type)) {
    uint64_t w = 0;
    const int n = SymbType_get_word_width(type);
    for (node_ptr l = car(enc); l != nullptr; l = cdr(l)) {
      const int v = BitValues_get(values, BoolEnc_get_index_from_bit(car(l)));
      if (v > 2) Utils_reached_invalid_code(kSource, 404, "BoolEnc_get_value_from_var_bits");
      // The list runs from the most significant bit down, so each step shifts the earlier bits up.
      // Values 1, 0, unset give 1, 2, 5, as unset counts as 1.
      w = (w << 1) | (v != 0 ? 1u : 0u);
    }
    WordNumberMgr_ptr words = static_cast<WordNumberMgr_ptr>(VamorEnv_get_value(env, ENV_WORD_NUMBER_MGR));
    WordNumber_ptr num = WordNumberMgr_integer_to_word_number(words, w, n);
    return mk(env, SymbType_is_signed_word(type) ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD,
              reinterpret_cast<node_ptr>(num), nullptr);
  }
  Utils_reached_invalid_code(kSource, 419, "BoolEnc_get_value_from_var_bits");
}
