// Named timers kept in an environment, for the phases of quantifier
// elimination and abstraction: plain timers, lap timers that record the
// duration of each lap, and lists of lap-timer snapshots. Each is created,
// used and destroyed by its name; the caller creates a timer before using
// it and destroys it once.
#pragma once

#include <cstdio>

class VamorEnv;

void EnvTimer_create(VamorEnv* env, const char* name);
void EnvTimer_destroy(VamorEnv* env, const char* name);
void EnvTimer_start(VamorEnv* env, const char* name);
void EnvTimer_stop(VamorEnv* env, const char* name);
void EnvTimer_reset(VamorEnv* env, const char* name);
/* "<input file's base name> # <elapsed ms> \n" */
void EnvTimer_print(VamorEnv* env, const char* name, FILE* file);

void Mtimer_create(VamorEnv* env, const char* name);
void Mtimer_destroy(VamorEnv* env, const char* name);
void Mtimer_start(VamorEnv* env, const char* name);
/* Back to no time and no lap. */
void Mtimer_reset(VamorEnv* env, const char* name);
/* Stops the timer and records the time since the previous lap. */
void Mtimer_lap(VamorEnv* env, const char* name);
void Mtimer_lap_and_restart(VamorEnv* env, const char* name);
/* The total, then each lap from the first. */
void Mtimer_print(VamorEnv* env, const char* name, FILE* file);

void MtimerList_create(VamorEnv* env, const char* name);
/* Appends the lap timer's total and a copy of its laps. */
void MtimerList_add_snapshot(VamorEnv* env, const char* timer_name, const char* list_name);
void MtimerList_print(VamorEnv* env, const char* name, FILE* file);
void MtimerList_destroy(VamorEnv* env, const char* name);

/* A shell command's body: `print` writes to the output stream and, with
   -w FILE (or -a FILE to append), to that file too. Returns 0, or 1 on bad
   usage or a file that cannot be opened. */
int Mtimer_print_to_file(void (*print)(VamorEnv* env, FILE* out), VamorEnv* env, int argc, char** argv);
