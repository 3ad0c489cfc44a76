// Justice and compassion lists of a BDD state machine.
#include "core/fsm/bdd/FairnessList.h"

// Keeps fairness constraints in a singly linked list whose cells own their BDD references: a
// handle put in is duplicated, a getter hands out a new reference that its caller must free, and
// the destructor frees those of the cells. Justice and compassion lists are one and the same type,
// told apart only by a null q in the justice cells. An iterator is a bare cell pointer, so it is
// valid only while its list lives.
static bdd_handle dup_or_null(DdManager* dd, bdd_handle b) { return b != nullptr ? bdd_dup(dd, b) : nullptr; }

FairnessList::FairnessList(const FairnessList& other) : Object(other), dd(other.dd) {
  // tail points at the link to fill next, so cells are added at the end and the copy keeps the
  // order of other; the append functions would reverse it.
  FairnessListCell** tail = &first;
  for (FairnessListCell* c = other.first; c != nullptr; c = c->next) {
    *tail = new FairnessListCell{bdd_dup(dd, c->p), dup_or_null(dd, c->q), nullptr};
    tail = &(*tail)->next;
  }
}

FairnessList::~FairnessList() {
  FairnessListCell* c = first;
  while (c != nullptr) {
    // Read before the delete, as the link lives in the cell itself.
    FairnessListCell* next = c->next;
    bdd_free(dd, c->p);
    if (c->q != nullptr) bdd_free(dd, c->q);
    delete c;
    c = next;
  }
}

FairnessList_ptr FairnessList_create(DdManager* dd) { return new FairnessList(dd); }
JusticeList_ptr JusticeList_create(DdManager* dd) { return new FairnessList(dd); }
CompassionList_ptr CompassionList_create(DdManager* dd) { return new FairnessList(dd); }
void FairnessList_destroy(FairnessList_ptr self) { delete self; }
FairnessList_ptr FairnessList_copy(const FairnessList* self) { return new FairnessList(*self); }
FairnessListIterator_ptr FairnessList_begin(const FairnessList* self) { return self->first; }
bool FairnessListIterator_is_end(FairnessListIterator_ptr iter) { return iter == nullptr; }
FairnessListIterator_ptr FairnessListIterator_next(FairnessListIterator_ptr iter) {
  return iter == nullptr ? nullptr : iter->next;
}
bool FairnessList_is_empty(const FairnessList* self) { return self->first == nullptr; }
int FairnessList_length(const FairnessList* self) {
  int n = 0;
  for (FairnessListCell* c = self->first; c != nullptr; c = c->next) ++n;
  return n;
}

void JusticeList_append_p(JusticeList_ptr self, bdd_handle p) {
  self->first = new FairnessListCell{bdd_dup(self->dd, p), nullptr, self->first};
}
bdd_handle JusticeList_get_p(const JusticeList* self, FairnessListIterator_ptr iter) {
  return bdd_dup(self->dd, iter->p);
}
void CompassionList_append_p_q(CompassionList_ptr self, bdd_handle p, bdd_handle q) {
  self->first = new FairnessListCell{bdd_dup(self->dd, p), bdd_dup(self->dd, q), self->first};
}
bdd_handle CompassionList_get_p(const CompassionList* self, FairnessListIterator_ptr iter) {
  return bdd_dup(self->dd, iter->p);
}
// iter must stand on a compassion cell, not at the end, as q is duplicated without a null test.
bdd_handle CompassionList_get_q(const CompassionList* self, FairnessListIterator_ptr iter) {
  return bdd_dup(self->dd, iter->q);
}
// Each element goes in front, so other's part comes out reversed: [a] with [b, c] gives [c, b, a].
// other is only read.
void JusticeList_apply_synchronous_product(JusticeList_ptr self, const JusticeList* other) {
  for (FairnessListCell* c = other->first; c != nullptr; c = c->next) JusticeList_append_p(self, c->p);
}
void CompassionList_apply_synchronous_product(CompassionList_ptr self, const CompassionList* other) {
  for (FairnessListCell* c = other->first; c != nullptr; c = c->next) CompassionList_append_p_q(self, c->p, c->q);
}
