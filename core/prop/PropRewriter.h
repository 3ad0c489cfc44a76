/* Prop_Rewriter: turns a property that an engine cannot check as it stands
   (an invariant or LTL property over input or next-state variables, or an
   LTL property wanted as an invariant) into an equivalent one over monitor
   variables declared in a layer of its own, with the state machines the
   engine asks for built over the model extended by the monitors.

   Calling order: create, rewrite, check the rewritten property, copy the
   result back (Prop_Rewriter_update_original_property), destroy (which
   removes the monitors' layer).  Add-ons derive their own rewriters and
   initialise the base part with prop_rewriter_init. */
#ifndef CORE_PROP_PROP_REWRITER_H
#define CORE_PROP_PROP_REWRITER_H

#include "core/prop/Prop.h"
#include "core/utils/object.h"

class BddEnc;
class SymbLayer;
class SymbTable;

/* Which machines to build for the rewritten property. */
enum {
  PROP_REWRITER_SCALAR_FSM = 1,
  PROP_REWRITER_BOOL_FSM = 2,
  PROP_REWRITER_BDD_FSM = 4,
  PROP_REWRITER_BE_FSM = 8,
};

class Prop_Rewriter : public Object {
 public:
  /* The base part of a rewriter: internal error when the property holds
     none of its BDD, BE and scalar machines. */
  Prop_Rewriter(Prop_ptr prop, int method, int kind, int fsm_kinds, BddEnc* enc, SymbLayer* layer);
  ~Prop_Rewriter() override;
  virtual Prop_ptr rewrite();

  Prop_ptr prop = nullptr; /* not owned */
  int method = 0;
  int kind = 0;
  SymbTable* st = nullptr;
  bool updated = false;
  SymbLayer* layer = nullptr;
  BddEnc* enc = nullptr; /* not owned */
  int fsm_kinds = 0;
  bool model_class = false;
  bool init_monitor = true;
  bool negate = false;
  Prop_ptr rewritten = nullptr; /* owned */
};
typedef Prop_Rewriter* Prop_Rewriter_ptr;

Prop_Rewriter_ptr Prop_Rewriter_create(Prop_ptr prop, int method, int kind, int fsm_kinds, BddEnc* enc);
/* The rewritten property; it stays owned by the rewriter. */
Prop_ptr Prop_Rewriter_rewrite(Prop_Rewriter_ptr self);
Prop_ptr Prop_Rewriter_get_original_property(const Prop_Rewriter* self);
/* The source property takes the status and trace of the rewritten one. */
void Prop_Rewriter_update_original_property(Prop_Rewriter_ptr self);
/* Destroys the rewriter and removes the monitors' layer from the symbol
   table; destroying a rewriter never updated is an internal error. */
void Prop_Rewriter_destroy(Prop_Rewriter_ptr self);

/* A rewriter whose verdict is copied back to the source property and which
   is destroyed however the check ends (also when an error unwinds it). */
class PropRewriterScope {
 public:
  explicit PropRewriterScope(Prop_Rewriter_ptr rw) : rw_(rw) {}
  ~PropRewriterScope() {
    Prop_Rewriter_update_original_property(rw_);
    Prop_Rewriter_destroy(rw_);
  }
  PropRewriterScope(const PropRewriterScope&) = delete;
  PropRewriterScope& operator=(const PropRewriterScope&) = delete;
  Prop_Rewriter_ptr get() const { return rw_; }

 private:
  Prop_Rewriter_ptr rw_;
};

void Prop_Rewriter_set_model_class_layer(Prop_Rewriter_ptr self);
void Prop_Rewriter_unset_model_class_layer(Prop_Rewriter_ptr self);
void Prop_Rewriter_set_init_monitor(Prop_Rewriter_ptr self);
void Prop_Rewriter_unset_init_monitor(Prop_Rewriter_ptr self);
void Prop_Rewriter_set_negate_invariant(Prop_Rewriter_ptr self);
void Prop_Rewriter_unset_negate_invariant(Prop_Rewriter_ptr self);

#endif
