// The quantifier-elimination add-on package.
#pragma once

class VamorEnv;

void QePkg_init(VamorEnv* env);
void QePkg_quit(VamorEnv* env);
