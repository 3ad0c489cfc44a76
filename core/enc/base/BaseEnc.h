// The base of every encoder: the symbol layers committed to it, kept in the
// order of the layers' insertion policies so that their symbols are encoded
// in a stable order. Subclasses encode a layer's symbols after the base has
// committed it and drop their encoding before the base removes it.
#ifndef CORE_ENC_BASE_BASE_ENC_H
#define CORE_ENC_BASE_BASE_ENC_H

#include <vector>

#include "core/compile/symb_table/SymbTable.h"
#include "core/node/NodeList.h"
#include "core/utils/object.h"

class BaseEnc : public EnvObject {
 public:
  explicit BaseEnc(SymbTable_ptr st);
  ~BaseEnc() override;
  virtual void commit_layer(const char* layerName);
  virtual void remove_layer(const char* layerName);

  SymbTable_ptr symbTable;
  NodeList_ptr committedLayers;  // of SymbLayer_ptr
  std::vector<const char*>* layerNames = nullptr;  // cache, in list order
};
typedef BaseEnc* BaseEnc_ptr;

void BaseEnc_destroy(BaseEnc_ptr self);
SymbTable_ptr BaseEnc_get_symb_table(const BaseEnc* self);
TypeChecker_ptr BaseEnc_get_type_checker(const BaseEnc* self);
NodeList_ptr BaseEnc_get_committed_layers(const BaseEnc* self);
const std::vector<const char*>& BaseEnc_get_committed_layer_names(BaseEnc_ptr self);
bool BaseEnc_layer_occurs(const BaseEnc* self, const char* layerName);
void BaseEnc_commit_layer(BaseEnc_ptr self, const char* layerName);
void BaseEnc_remove_layer(BaseEnc_ptr self, const char* layerName);
int BaseEnc_commit_layers(BaseEnc_ptr self, const std::vector<const char*>& layerNames);
int BaseEnc_remove_layers(BaseEnc_ptr self, const std::vector<const char*>& layerNames);

class BoolEnc;

/* Base of the encoders built on the Boolean encoder (BDD, BE, SMT). */
class BoolEncClient : public BaseEnc {
 public:
  BoolEncClient(SymbTable_ptr st, BoolEnc* boolEnc) : BaseEnc(st), boolEnc(boolEnc) {}
  void commit_layer(const char* layerName) override { BaseEnc::commit_layer(layerName); }
  void remove_layer(const char* layerName) override { BaseEnc::remove_layer(layerName); }
  BoolEnc* boolEnc;  // not owned
};
BoolEnc* BoolEncClient_get_bool_enc(const BoolEncClient* self);

#endif
