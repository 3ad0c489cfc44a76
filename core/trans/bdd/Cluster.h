// One partition of a conjunctively partitioned transition relation: the
// relation and the two cubes of variables abstracted right after it in an
// image (with and without the input variables).  The Iwls95 variant also
// carries the benefit that ordered it.
#ifndef CORE_TRANS_BDD_CLUSTER_H
#define CORE_TRANS_BDD_CLUSTER_H

#include "core/dd/dd.h"
#include "core/trans/bdd/ClusterOptions.h"

class Cluster : public Object {
 public:
  explicit Cluster(DdManager* dd);
  Cluster(const Cluster& other);
  ~Cluster() override;
  Object* copy() const override { return new Cluster(*this); }

  DdManager* dd;
  bdd_handle relation;      // owned, never null after creation
  bdd_handle quant_input;   // owned or null
  bdd_handle quant_state;   // owned or null
};
typedef Cluster* Cluster_ptr;

class ClusterIwls95 : public Cluster {
 public:
  explicit ClusterIwls95(DdManager* dd) : Cluster(dd) {}
  Object* copy() const override { return new ClusterIwls95(*this); }
  double benefit = 0.0;
};
typedef ClusterIwls95* ClusterIwls95_ptr;

Cluster_ptr Cluster_create(DdManager* dd);
void Cluster_destroy(Cluster_ptr self);
Cluster_ptr Cluster_copy(const Cluster* self);
/* Getters return a new reference (null for an empty field); setters keep
   their own reference of the argument (null empties the field). */
bdd_handle Cluster_get_relation(const Cluster* self);
void Cluster_set_relation(Cluster_ptr self, bdd_handle rel);
bdd_handle Cluster_get_quantification_state_input(const Cluster* self);
void Cluster_set_quantification_state_input(Cluster_ptr self, bdd_handle cube);
bdd_handle Cluster_get_quantification_state(const Cluster* self);
void Cluster_set_quantification_state(Cluster_ptr self, bdd_handle cube);
/* Same relation node. */
bool Cluster_is_equal(const Cluster* a, const Cluster* b);

ClusterIwls95_ptr ClusterIwls95_create(DdManager* dd, const ClusterOptions* opts, double v, double w,
                                       double x, double y, double z, double m, double M);
double ClusterIwls95_get_benefit(const ClusterIwls95* self);

#endif
