// The property rewriter of the SMT engines: the framework's rewriter (a
// property over input or next-state variables becomes one over monitor
// variables in a layer of its own), which also commits the monitors' layer
// to one or two SMT encoders, so that the monitors have solver terms, and
// removes it from them again when the rewriter goes.
//
// Protocol: create, rewrite, check the rewritten property, copy the verdict
// back (Prop_Rewriter_update_original_property), destroy.
#pragma once

#include "addons/drevlin/enc/DrevEnc.h"
#include "core/prop/PropRewriter.h"

class DrevPropRewriter : public Prop_Rewriter {
 public:
  DrevPropRewriter(Prop_ptr prop, int method, int expected_kind, DrevEnc_ptr enc, DrevEnc_ptr enc2);
  ~DrevPropRewriter() override;
  Prop_ptr rewrite() override;

  DrevEnc_ptr smt_enc;   // not owned
  DrevEnc_ptr smt_enc2;  // not owned, may be null
};
typedef DrevPropRewriter* DrevPropRewriter_ptr;

/* A rewriter of `prop` (which must carry a state machine) over the BDD
   encoder of `enc`; `enc2` is an optional second SMT encoder. The engines
   use method 1 and expected kind 0. */
DrevPropRewriter_ptr DrevPropRewriter_create(Prop_ptr prop, int method, int expected_kind, DrevEnc_ptr enc,
                                             DrevEnc_ptr enc2);
/* Destroys the rewriter and, when the rewriting added monitors, their layer. */
void DrevPropRewriter_destroy(DrevPropRewriter_ptr self);
