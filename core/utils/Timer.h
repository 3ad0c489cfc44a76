/* Named CPU-time timers.  Times are the process's user CPU time in
   milliseconds (util_cpu_time).  The timers of an environment live in a
   pointer-keyed assoc_t under "hash_timers", found by the identity of the
   name reference: callers name a timer with the same literal every time. */
#ifndef CORE_UTILS_TIMER_H
#define CORE_UTILS_TIMER_H

#include <cstdint>
#include <cstdio>

class VamorEnv;

struct Timer {
  int64_t start; /* -1 when stopped */
  int64_t accumulated;
  int64_t laps;
  char* name;
};

Timer* Timer_create(const char* name);
void Timer_destroy(Timer* self);
void Timer_start(Timer* self);
void Timer_stop(Timer* self);
void Timer_reset(Timer* self);
int64_t Timer_get_elapsed(const Timer* self);
int64_t Timer_get_laps(const Timer* self);
bool Timer_is_running(const Timer* self);
void Timer_print(const Timer* self, FILE* file, const char* msg);

void Utils_timers_Pkg_init(VamorEnv* env);
void Utils_timers_Pkg_quit(VamorEnv* env);
void Utils_start_timer(VamorEnv* env, const char* name);
void Utils_stop_timer(VamorEnv* env, const char* name);
void Utils_reset_timer(VamorEnv* env, const char* name);
void Utils_print_timer(VamorEnv* env, const char* name, const char* msg);

#endif
