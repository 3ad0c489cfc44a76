// The hierarchy-localisation add-on package. It keeps no state of its own:
// its start-up and shutdown are extension points of the add-ons core.
#pragma once

class VamorEnv;

void HrcLocalizationPkg_init(VamorEnv* env);
void HrcLocalizationPkg_quit(VamorEnv* env);
