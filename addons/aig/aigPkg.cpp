// Start-up and shutdown of the AIGER bridge package.
#include "addons/aig/aigPkg.h"

#include "addons/aig/Aig2Smv.h"
#include "core/utils/VamorEnv.h"

void AigPkg_init(VamorEnv*) {}

// The reader of the AIGER file the model was read from, with its record.
void AigPkg_quit(VamorEnv* env) {
  auto* reader = static_cast<Aig2Smv*>(VamorEnv_get_value(env, ENV_AIG2SMV));
  if (reader == nullptr) return;
  VamorEnv_remove_value(env, ENV_AIG2SMV);
  Aig2Smv_destroy(reader);
}
