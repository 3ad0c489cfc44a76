// The quantifier-elimination add-on package: its options (the engine
// choice and the engines' settings, all shown by `set`), the lap timer of
// the SMT engine and the number of the next dumped problem file.
#pragma once

class VamorEnv;

void QePkg_init(VamorEnv* env);
void QePkg_quit(VamorEnv* env);

/* The number of the next dumped problem file (1 after init), and its
   increase after a successful dump. */
int QePkg_next_output_index(VamorEnv* env);
void QePkg_advance_output_index(VamorEnv* env);
