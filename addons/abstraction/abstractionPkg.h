// The abstraction add-on package: in each environment its manager
// ("abstraction_mgr"), the option "abstraction.engine" and the timers of
// the engines. The quantifier-elimination package must be initialised
// first: the abstraction configuration reads its options.
#pragma once

#include <cstdio>

class VamorEnv;

void Abstraction_init(VamorEnv* env);
void Abstraction_quit(VamorEnv* env);

/* The timers, each printed to `file`. */
void Abstraction_print_make_timer(VamorEnv* env, FILE* file);
void Abstraction_Drev_print_timers(VamorEnv* env, FILE* file);
void Abstraction_Hybrid_print_timers(VamorEnv* env, FILE* file);
