// Start-up and shutdown of the AIGER bridge package.
#include "addons/aig/aigPkg.h"

void AigPkg_init(VamorEnv*) {}

// The AIGER reader is the only thing stored under "_aig2smv_"; until the
// reader is part of this program nothing is stored there and nothing is to
// release.
void AigPkg_quit(VamorEnv*) {}
