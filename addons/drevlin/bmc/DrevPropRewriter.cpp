#include "addons/drevlin/bmc/DrevPropRewriter.h"

#include <string>

#include "core/compile/symb_table/SymbLayer.h"

DrevPropRewriter::DrevPropRewriter(Prop_ptr prop, int method, int expected_kind, DrevEnc_ptr enc, DrevEnc_ptr enc2)
    : Prop_Rewriter(prop, method, expected_kind, PROP_REWRITER_SCALAR_FSM, DrevEnc_get_bdd_encoding(enc), nullptr),
      smt_enc(enc),
      smt_enc2(enc2) {}

DrevPropRewriter::~DrevPropRewriter() {
  /* the SMT encoders are clients of the Boolean encoder: they let go of the
     layer before the base removes it from the BDD and Boolean encoders */
  if (layer != nullptr) {
    const std::string name = SymbLayer_get_name(layer);
    for (DrevEnc_ptr e : {smt_enc, smt_enc2})
      if (e != nullptr && BaseEnc_layer_occurs(e, name.c_str())) BaseEnc_remove_layer(DrevEnc_as_base_enc(e), name.c_str());
  }
  smt_enc = nullptr;
  smt_enc2 = nullptr;
}

Prop_ptr DrevPropRewriter::rewrite() {
  /* the base declares the monitors, commits their layer to the Boolean and
     BDD encoders and builds the scalar machine of the extended model */
  Prop_ptr result = Prop_Rewriter::rewrite();
  if (layer != nullptr) {
    const char* name = SymbLayer_get_name(layer);
    for (DrevEnc_ptr e : {smt_enc, smt_enc2})
      if (e != nullptr && !BaseEnc_layer_occurs(e, name)) BaseEnc_commit_layer(DrevEnc_as_base_enc(e), name);
  }
  return result;
}

DrevPropRewriter_ptr DrevPropRewriter_create(Prop_ptr prop, int method, int expected_kind, DrevEnc_ptr enc,
                                             DrevEnc_ptr enc2) {
  return new DrevPropRewriter(prop, method, expected_kind, enc, enc2);
}

void DrevPropRewriter_destroy(DrevPropRewriter_ptr self) { Prop_Rewriter_destroy(self); }
