// Committed layers of an encoder.
#include "core/enc/base/BaseEnc.h"

#include "core/compile/symb_table/SymbLayer.h"

namespace {

// Keeps an encoder's committed layers in a list ordered by their insertion policies, with a vector
// of their names built on first request. Commit and removal update the list, notify the layer and
// drop that vector, so the next request rebuilds it. The free functions reach both through the
// virtual methods, so a subclass's override runs too.
SymbLayer_ptr layer_of(node_ptr n) { return reinterpret_cast<SymbLayer_ptr>(n); }
node_ptr node_of(SymbLayer_ptr l) { return reinterpret_cast<node_ptr>(l); }

void drop_names(BaseEnc* self) {
  delete self->layerNames;
  self->layerNames = nullptr;
}

}  // namespace

BaseEnc::BaseEnc(SymbTable_ptr st) : EnvObject(SymbTable_get_environment(st)), symbTable(st), committedLayers(NodeList_create()) {}

// Layers still in the list are told they leave the encoder, so they must outlive it.
BaseEnc::~BaseEnc() {
  ListIter_ptr it;
  NODE_LIST_FOREACH(committedLayers, it) { SymbLayer_removed_from_enc(layer_of(NodeList_elem_at(committedLayers, it))); }
  NodeList_destroy(committedLayers);
  drop_names(this);
}

/* The layer goes before the first committed layer that its insertion
   policy puts after it. */
void BaseEnc::commit_layer(const char* layerName) {
  SymbLayer_ptr layer = SymbTable_get_layer(symbTable, layerName);
  SymbLayer_committed_to_enc(layer);
  ListIter_ptr it;
  NODE_LIST_FOREACH(committedLayers, it) {
    // With A, B, C in the list and a layer that must precede B and C but not A, the scan stops at
    // B and gives A, layer, B, C.
    if (SymbLayer_must_insert_before(layer, layer_of(NodeList_elem_at(committedLayers, it)))) {
      NodeList_insert_before(committedLayers, it, node_of(layer));
      drop_names(this);
      return;
    }
  }
  // Reached when the list is empty or no committed layer has to follow this one.
  NodeList_append(committedLayers, node_of(layer));
  drop_names(this);
}

void BaseEnc::remove_layer(const char* layerName) {
  SymbLayer_ptr layer = SymbTable_get_layer(symbTable, layerName);
  ListIter_ptr it;
  NODE_LIST_FOREACH(committedLayers, it) {
    if (layer_of(NodeList_elem_at(committedLayers, it)) == layer) {
      NodeList_remove_elem_at(committedLayers, it);
      SymbLayer_removed_from_enc(layer);
      // Leaving here avoids advancing an iterator whose element was just removed.
      break;
    }
  }
  drop_names(this);
}

void BaseEnc_destroy(BaseEnc_ptr self) { delete self; }
SymbTable_ptr BaseEnc_get_symb_table(const BaseEnc* self) { return self->symbTable; }
TypeChecker_ptr BaseEnc_get_type_checker(const BaseEnc* self) { return SymbTable_get_type_checker(self->symbTable); }
NodeList_ptr BaseEnc_get_committed_layers(const BaseEnc* self) { return self->committedLayers; }

// The returned reference is good only until the next commit or removal, which deletes the vector.
const std::vector<const char*>& BaseEnc_get_committed_layer_names(BaseEnc_ptr self) {
  if (self->layerNames == nullptr) {
    self->layerNames = new std::vector<const char*>();
    ListIter_ptr it;
    NODE_LIST_FOREACH(self->committedLayers, it) {
      self->layerNames->push_back(SymbLayer_get_name(layer_of(NodeList_elem_at(self->committedLayers, it))));
    }
  }
  return *self->layerNames;
}

bool BaseEnc_layer_occurs(const BaseEnc* self, const char* layerName) {
  SymbLayer_ptr layer = SymbTable_get_layer(self->symbTable, layerName);
  return layer != nullptr && NodeList_belongs_to(self->committedLayers, node_of(layer));
}

void BaseEnc_commit_layer(BaseEnc_ptr self, const char* layerName) { self->commit_layer(layerName); }
void BaseEnc_remove_layer(BaseEnc_ptr self, const char* layerName) { self->remove_layer(layerName); }

int BaseEnc_commit_layers(BaseEnc_ptr self, const std::vector<const char*>& layerNames) {
  int n = 0;
  for (const char* name : layerNames) {
    // Tested at each name's turn, so a repeat is skipped: "a", "b", "a" with neither committed
    // returns 2.
    if (!BaseEnc_layer_occurs(self, name)) {
      self->commit_layer(name);
      ++n;
    }
  }
  return n;
}

int BaseEnc_remove_layers(BaseEnc_ptr self, const std::vector<const char*>& layerNames) {
  int n = 0;
  for (const char* name : layerNames) {
    // A layer that an earlier removal took along is skipped and not counted.
    if (BaseEnc_layer_occurs(self, name)) {
      self->remove_layer(name);
      ++n;
    }
  }
  return n;
}

BoolEnc* BoolEncClient_get_bool_enc(const BoolEncClient* self) { return self->boolEnc; }
