/*
 * Measures time as differences between readings of util_cpu_time, added up over any number of
 * laps. Named timers live in a hash table stored in the environment: Utils_timers_Pkg_init must
 * put it there before the Utils functions are used, and Utils_timers_Pkg_quit frees it with its
 * timers.
 */
#include "core/utils/Timer.h"

#include <cstdlib>
#include <cstring>

#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/assoc.h"
#include "core/utils/util.h"
#include "core/utils/alloc.h"

static const char* const kTimersKey = "hash_timers";

Timer* Timer_create(const char* name) {
  Timer* self = static_cast<Timer*>(utils_malloc(sizeof(Timer)));
  // -1 marks a stopped timer, so that 0 remains a valid start time.
  self->start = -1;
  self->accumulated = 0;
  self->laps = 0;
  self->name = strdup(name);
  return self;
}

void Timer_destroy(Timer* self) {
  std::free(self->name);
  std::free(self);
}

// Laps are counted at the start, so a running lap is included. Starting a running timer moves its
// start to now, and the time since the earlier start is not added.
void Timer_start(Timer* self) {
  self->start = util_cpu_time();
  self->laps += 1;
}

void Timer_stop(Timer* self) {
  // Without this test a second stop would add a span measured from -1.
  if (self->start == -1) return;
  self->accumulated += util_cpu_time() - self->start;
  self->start = -1;
}

void Timer_reset(Timer* self) {
  self->accumulated = 0;
  self->laps = 0;
  // A running timer keeps running but measures from now on; its lap count is 0 until the next
  // start.
  if (self->start != -1) self->start = util_cpu_time();
}

// Includes the unfinished lap without stopping it. Started at 100, stopped at 130, started again
// at 200 and read at 210, it gives 30 + 10 = 40.
int64_t Timer_get_elapsed(const Timer* self) {
  int64_t elapsed = self->accumulated;
  if (self->start != -1) elapsed += util_cpu_time() - self->start;
  return elapsed;
}

int64_t Timer_get_laps(const Timer* self) { return self->laps; }
bool Timer_is_running(const Timer* self) { return self->start != -1; }

void Timer_print(const Timer* self, FILE* file, const char* msg) {
  const long elapsed = static_cast<long>(Timer_get_elapsed(self));
  if (msg != nullptr) {
    std::fprintf(file, "TIMER %s # %s # %ld # ", self->name, msg, elapsed);
  } else {
    std::fprintf(file, "TIMER %s # # %ld # ", self->name, elapsed);
  }
  std::fprintf(file, "%ld laps # ", static_cast<long>(self->laps));
  std::fprintf(file, Timer_is_running(self) ? "Running\n" : "Stopped\n");
}

void Utils_timers_Pkg_init(VamorEnv* env) { VamorEnv_set_value(env, kTimersKey, new_assoc()); }

static assoc_retval utils_free_timer_entry(void*, void* value, void*) {
  Timer_destroy(static_cast<Timer*>(value));
  // The timer has just been freed, so its entry must leave the table as well.
  return ASSOC_DELETE;
}

void Utils_timers_Pkg_quit(VamorEnv* env) {
  hash_ptr timers = static_cast<hash_ptr>(VamorEnv_remove_value(env, kTimersKey));
  if (timers == nullptr) return;
  assoc_foreach(timers, utils_free_timer_entry, nullptr);
  free_assoc(timers);
}

static Timer* utils_find_timer(VamorEnv* env, const char* name) {
  hash_ptr timers = static_cast<hash_ptr>(VamorEnv_get_value(env, kTimersKey));
  return static_cast<Timer*>(find_assoc(timers, name));
}

// Creates the timer on first use; later calls with the same name add laps to it.
void Utils_start_timer(VamorEnv* env, const char* name) {
  Timer* timer = utils_find_timer(env, name);
  if (timer == nullptr) {
    timer = Timer_create(name);
    insert_assoc(static_cast<hash_ptr>(VamorEnv_get_value(env, kTimersKey)), name, timer);
  }
  Timer_start(timer);
}

// The name must have been started before, since only Utils_start_timer creates timers.
void Utils_stop_timer(VamorEnv* env, const char* name) { Timer_stop(utils_find_timer(env, name)); }

void Utils_reset_timer(VamorEnv* env, const char* name) {
  Timer_reset(utils_find_timer(env, name));
}

// Prints to the error stream, so the stream manager must be in the environment. A running timer
// can be printed and goes on running.
void Utils_print_timer(VamorEnv* env, const char* name, const char* msg) {
  StreamMgr* streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
  Timer_print(utils_find_timer(env, name), StreamMgr_get_error_stream(streams), msg);
}
