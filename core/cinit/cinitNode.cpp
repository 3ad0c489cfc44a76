// Start-up and shutdown of the node packages linked into the program.
#include "core/cinit/cinit.h"

void cinit_node_packages_init(VamorEnv*) {}
void cinit_node_packages_quit(VamorEnv*) {}
