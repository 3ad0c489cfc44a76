// The abstraction-based BMC package.
#pragma once

class VamorEnv;

void AbsBmc_init(VamorEnv* env);
void AbsBmc_quit(VamorEnv* env);
