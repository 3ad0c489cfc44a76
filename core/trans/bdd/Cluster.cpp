// Clusters of a partitioned transition relation.
#include "core/trans/bdd/Cluster.h"

// Manages the references a cluster holds to its relation and its two quantification cubes, so that
// clusters, getters and callers each free only what they own. This helper takes a new reference or
// passes null through; copies, getters and setters all go through it. An Iwls95 cluster also
// computes its ordering benefit once, at creation.
static bdd_handle dup_or_null(DdManager* dd, bdd_handle b) { return b != nullptr ? bdd_dup(dd, b) : nullptr; }

// A new cluster is neutral: a true relation constrains nothing and true cubes name no variables.
// Each field takes its own reference, since the destructor frees all three separately.
Cluster::Cluster(DdManager* dd)
    : dd(dd), relation(bdd_true(dd)), quant_input(bdd_true(dd)), quant_state(bdd_true(dd)) {}

Cluster::Cluster(const Cluster& other)
    : Object(other),
      dd(other.dd),
      relation(dup_or_null(other.dd, other.relation)),
      quant_input(dup_or_null(other.dd, other.quant_input)),
      quant_state(dup_or_null(other.dd, other.quant_state)) {}

Cluster::~Cluster() {
  for (bdd_handle b : {relation, quant_input, quant_state})
    if (b != nullptr) bdd_free(dd, b);
}

Cluster_ptr Cluster_create(DdManager* dd) { return new Cluster(dd); }
void Cluster_destroy(Cluster_ptr self) { delete self; }
// The virtual copy keeps an Iwls95 cluster's type and benefit.
Cluster_ptr Cluster_copy(const Cluster* self) { return static_cast<Cluster_ptr>(self->copy()); }

static void set_field(DdManager* dd, bdd_handle* field, bdd_handle value) {
  // The new reference is taken before the old one is dropped, so setting a field to the handle it
  // already holds cannot release the node in between.
  bdd_handle old = *field;
  *field = dup_or_null(dd, value);
  if (old != nullptr) bdd_free(dd, old);
}

bdd_handle Cluster_get_relation(const Cluster* self) { return dup_or_null(self->dd, self->relation); }
void Cluster_set_relation(Cluster_ptr self, bdd_handle rel) { set_field(self->dd, &self->relation, rel); }
bdd_handle Cluster_get_quantification_state_input(const Cluster* self) {
  return dup_or_null(self->dd, self->quant_input);
}
void Cluster_set_quantification_state_input(Cluster_ptr self, bdd_handle cube) {
  set_field(self->dd, &self->quant_input, cube);
}
bdd_handle Cluster_get_quantification_state(const Cluster* self) {
  return dup_or_null(self->dd, self->quant_state);
}
void Cluster_set_quantification_state(Cluster_ptr self, bdd_handle cube) {
  set_field(self->dd, &self->quant_state, cube);
}
// BDDs are canonical within one manager, so equal handles mean equal relations. The cubes are not
// compared.
bool Cluster_is_equal(const Cluster* a, const Cluster* b) { return a->relation == b->relation; }

ClusterIwls95_ptr ClusterIwls95_create(DdManager* dd, const ClusterOptions* opts, double v, double w,
                                       double x, double y, double z, double m, double M) {
  ClusterIwls95_ptr self = new ClusterIwls95(dd);
  /* A term whose denominator is zero contributes nothing. */
  double b = 0.0;
  // With all weights 1 and v=2, w=4, x=8, y=1, z=2, m=3, M=6, the benefit is 0.5 + 0.5 - 0.5 + 0.5
  // = 1.0. The third term alone lowers it.
  if (w != 0.0) b += ClusterOptions_get_w1(opts) * (v / w);
  if (x != 0.0) b += ClusterOptions_get_w2(opts) * (w / x);
  if (z != 0.0) b -= ClusterOptions_get_w3(opts) * (y / z);
  if (M != 0.0) b += ClusterOptions_get_w4(opts) * (m / M);
  self->benefit = b;
  return self;
}

double ClusterIwls95_get_benefit(const ClusterIwls95* self) { return self->benefit; }
