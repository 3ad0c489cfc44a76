// The abstraction add-on package.
#pragma once

class VamorEnv;

void AbstractionPkg_init(VamorEnv* env);
void AbstractionPkg_quit(VamorEnv* env);
