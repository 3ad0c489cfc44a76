// Clustering parameters read from the option handler.
#include "core/trans/bdd/ClusterOptions.h"

#include <cstdlib>

#include "core/cinit/opt.h"
#include "core/opt/OptsHandler.h"

/* A weight option is read only when some component registered it;
   otherwise the record's default stays. */
static void read_weight(OptsHandler* opts, const char* name, int* field) {
  // Asking first keeps the value lookup away from names that were never registered.
  if (!OptsHandler_is_option_registered(opts, name)) return;
  const char* text = OptsHandler_get_string_option_value(opts, name);
  // Parsing is decimal and stops at the first character that does not fit: "12x" gives 12, and
  // text without a leading number gives 0, which replaces the default.
  if (text != nullptr) *field = static_cast<int>(std::strtol(text, nullptr, 10));
}

// The values are copied, so later option changes do not reach an existing record. The caller owns
// the record and releases it with ClusterOptions_destroy.
ClusterOptions_ptr ClusterOptions_create(OptsHandler* opts) {
  ClusterOptions_ptr self = new ClusterOptions();
  self->threshold = get_conj_part_threshold(opts);
  self->affinity = opt_affinity(opts);
  self->preorder = opt_iwls95preorder(opts);
  self->append_clusters = opt_append_clusters(opts);
  self->cluster_size = get_image_cluster_size(opts);
  // The weights come as option text, unlike the fields above, and each one falls back to its
  // default on its own.
  read_weight(opts, "image_W1", &self->w1);
  read_weight(opts, "image_W2", &self->w2);
  read_weight(opts, "image_W3", &self->w3);
  read_weight(opts, "image_W4", &self->w4);
  return self;
}

void ClusterOptions_destroy(ClusterOptions_ptr self) { delete self; }
int ClusterOptions_get_threshold(const ClusterOptions* self) { return self->threshold; }
bool ClusterOptions_is_affinity(const ClusterOptions* self) { return self->affinity; }
bool ClusterOptions_is_iwls95_preorder(const ClusterOptions* self) { return self->preorder; }
bool ClusterOptions_clusters_appended(const ClusterOptions* self) { return self->append_clusters; }
int ClusterOptions_get_cluster_size(const ClusterOptions* self) { return self->cluster_size; }
int ClusterOptions_get_w1(const ClusterOptions* self) { return self->w1; }
int ClusterOptions_get_w2(const ClusterOptions* self) { return self->w2; }
int ClusterOptions_get_w3(const ClusterOptions* self) { return self->w3; }
int ClusterOptions_get_w4(const ClusterOptions* self) { return self->w4; }

// Writes a fixed report with one line per setting, followed by hints on how to change them.
void ClusterOptions_print(const ClusterOptions* self, FILE* file) {
  std::fprintf(file, "Printing cluster options:\n");
  // The number shown is cluster_size, the limit used by the Iwls95 partition; the threshold field
  // is not part of the report.
  std::fprintf(file, "   Threshold Value of Bdd Size For Creating Clusters = %d\n", self->cluster_size);
  std::fprintf(file, "   Affinity = %s\n", self->affinity ? "enabled" : "disabled");
  std::fprintf(file, "   Preorder = %s\n", self->preorder ? "enabled" : "disabled");
  std::fprintf(file, "   W1 =%3d\n", self->w1);
  std::fprintf(file, "   W2 =%2d\n", self->w2);
  std::fprintf(file, "   W3 =%2d\n", self->w3);
  std::fprintf(file, "   W4 =%2d\n", self->w4);
  std::fprintf(file, "Use \"set image_cluster_size value\" to set this to desired value.\n");
  std::fprintf(file, "Use \"set image_verbosity value\" to set this to desired value.\n");
  std::fprintf(file, "Use \"set image_W? value\" to set these to the desired values.\n");
}
