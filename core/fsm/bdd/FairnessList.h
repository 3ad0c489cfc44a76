// Fairness constraints of a BDD state machine: justice sets (p) and
// compassion pairs (p, q).  Adding puts the element in front, so iteration
// visits the most recently added constraint first.
#ifndef CORE_FSM_BDD_FAIRNESS_LIST_H
#define CORE_FSM_BDD_FAIRNESS_LIST_H

#include "core/dd/dd.h"

struct FairnessListCell {
  bdd_handle p;  // owned
  bdd_handle q;  // owned; null in a justice list
  FairnessListCell* next;
};
typedef FairnessListCell* FairnessListIterator_ptr;

class FairnessList : public Object {
 public:
  explicit FairnessList(DdManager* dd) : dd(dd) {}
  FairnessList(const FairnessList& other);
  ~FairnessList() override;
  Object* copy() const override { return new FairnessList(*this); }
  DdManager* dd;
  FairnessListCell* first = nullptr;
};
typedef FairnessList* FairnessList_ptr;
typedef FairnessList JusticeList;
typedef FairnessList CompassionList;
typedef FairnessList* JusticeList_ptr;
typedef FairnessList* CompassionList_ptr;

FairnessList_ptr FairnessList_create(DdManager* dd);
JusticeList_ptr JusticeList_create(DdManager* dd);
CompassionList_ptr CompassionList_create(DdManager* dd);
void FairnessList_destroy(FairnessList_ptr self);
FairnessList_ptr FairnessList_copy(const FairnessList* self);
FairnessListIterator_ptr FairnessList_begin(const FairnessList* self);
bool FairnessListIterator_is_end(FairnessListIterator_ptr iter);
FairnessListIterator_ptr FairnessListIterator_next(FairnessListIterator_ptr iter);
bool FairnessList_is_empty(const FairnessList* self);
int FairnessList_length(const FairnessList* self);

/* The list keeps its own references; getters return new ones. */
void JusticeList_append_p(JusticeList_ptr self, bdd_handle p);
bdd_handle JusticeList_get_p(const JusticeList* self, FairnessListIterator_ptr iter);
void CompassionList_append_p_q(CompassionList_ptr self, bdd_handle p, bdd_handle q);
bdd_handle CompassionList_get_p(const CompassionList* self, FairnessListIterator_ptr iter);
bdd_handle CompassionList_get_q(const CompassionList* self, FairnessListIterator_ptr iter);
void JusticeList_apply_synchronous_product(JusticeList_ptr self, const JusticeList* other);
void CompassionList_apply_synchronous_product(CompassionList_ptr self, const CompassionList* other);

#endif
