// Start-up and shutdown of the hierarchy-localisation package.
#include "addons/hrc/hrcLocalizationPkg.h"

void HrcLocalizationPkg_init(VamorEnv*) {}
void HrcLocalizationPkg_quit(VamorEnv*) {}
