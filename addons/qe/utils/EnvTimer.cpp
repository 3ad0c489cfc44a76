/*
 * Stores timers, lap timers and snapshot lists in the environment under the caller's names, and
 * each call finds its object there again by name. A lap timer reads one growing total and records
 * the differences between readings; a snapshot copies that total and the laps, so a later reset of
 * the timer leaves it unchanged. The destroy calls take the entry out of the environment and free
 * what it held. The command helper at the end uses no timer itself: it parses the options and runs
 * the print function it is given.
 */
#include "addons/qe/utils/EnvTimer.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/cinit/opt.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/Timer.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/util.h"

namespace {

// The sum of laps equals last. If the timer reads 30 at the first lap and 80 at the second, laps
// holds 30 and 50, and last is 80.
struct Mtimer {
  Timer* timer;
  std::vector<int64_t> laps;  // in lap order, the first lap first
  int64_t last = 0;           // elapsed time at the end of the previous lap
};

struct Snapshot {
  int64_t total;
  std::vector<int64_t> laps;
};

// The cast is unchecked: T must be the type that was stored under this name, so a plain timer's
// name must not reach an Mtimer call.
template <class T>
T* value(VamorEnv* env, const char* name) {
  return static_cast<T*>(VamorEnv_get_value(env, name));
}

/* The base name of the input file by the POSIX rules ("." for none). */
std::string input_base_name(VamorEnv* env) {
  const char* in = get_input_file(static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER)));
  std::string s = in != nullptr ? in : "";
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  if (s.empty()) return ".";
  // A path of slashes alone has shrunk to one slash; the substr below would leave nothing of it.
  if (s == "/") return s;
  const size_t slash = s.rfind('/');
  return slash == std::string::npos ? s : s.substr(slash + 1);
}

void print_laps(FILE* file, const std::string& name, const std::vector<int64_t>& laps) {
  for (size_t i = 0; i < laps.size(); ++i)
    std::fprintf(file, "MTIMER %s # lap %zu # %ld ms\n", name.c_str(), i + 1, static_cast<long>(laps[i]));
}

}  // namespace

void EnvTimer_create(VamorEnv* env, const char* name) { VamorEnv_set_value(env, name, Timer_create(name)); }
void EnvTimer_destroy(VamorEnv* env, const char* name) {
  Timer_destroy(static_cast<Timer*>(VamorEnv_remove_value(env, name)));
}
void EnvTimer_start(VamorEnv* env, const char* name) { Timer_start(value<Timer>(env, name)); }
void EnvTimer_stop(VamorEnv* env, const char* name) { Timer_stop(value<Timer>(env, name)); }
void EnvTimer_reset(VamorEnv* env, const char* name) { Timer_reset(value<Timer>(env, name)); }
void EnvTimer_print(VamorEnv* env, const char* name, FILE* file) {
  std::fprintf(file, "%s # %ld \n", input_base_name(env).c_str(),
               static_cast<long>(Timer_get_elapsed(value<Timer>(env, name))));
}

void Mtimer_create(VamorEnv* env, const char* name) { VamorEnv_set_value(env, name, new Mtimer{Timer_create(name), {}, 0}); }
void Mtimer_destroy(VamorEnv* env, const char* name) {
  auto* m = static_cast<Mtimer*>(VamorEnv_remove_value(env, name));
  // The Mtimer holds its Timer by a raw pointer, so deleting the Mtimer alone would leak it.
  Timer_destroy(m->timer);
  delete m;
}
void Mtimer_start(VamorEnv* env, const char* name) { Timer_start(value<Mtimer>(env, name)->timer); }
void Mtimer_reset(VamorEnv* env, const char* name) {
  Mtimer* m = value<Mtimer>(env, name);
  // Timer, laps and last go back together: with last left at 80, a first lap ending at 30 would be
  // recorded as -50.
  Timer_reset(m->timer);
  m->laps.clear();
  m->last = 0;
}
void Mtimer_lap(VamorEnv* env, const char* name) {
  Mtimer* m = value<Mtimer>(env, name);
  // The timer stays stopped after the lap; Mtimer_lap_and_restart is the form that goes on timing.
  Timer_stop(m->timer);
  const int64_t t = Timer_get_elapsed(m->timer);
  m->laps.push_back(t - m->last);
  m->last = t;
}
void Mtimer_lap_and_restart(VamorEnv* env, const char* name) {
  Mtimer_lap(env, name);
  Mtimer_start(env, name);
}
void Mtimer_print(VamorEnv* env, const char* name, FILE* file) {
  Mtimer* m = value<Mtimer>(env, name);
  std::fprintf(file, "MTIMER %s # tot # %ld ms\n", name, static_cast<long>(Timer_get_elapsed(m->timer)));
  print_laps(file, name, m->laps);
}

void MtimerList_create(VamorEnv* env, const char* name) {
  VamorEnv_set_value(env, name, new std::vector<Snapshot>());
}
void MtimerList_add_snapshot(VamorEnv* env, const char* timer_name, const char* list_name) {
  Mtimer* m = value<Mtimer>(env, timer_name);
  // No lap is closed here: the snapshot takes the laps recorded so far and whatever total the
  // timer reads now.
  value<std::vector<Snapshot>>(env, list_name)->push_back({Timer_get_elapsed(m->timer), m->laps});
}
void MtimerList_print(VamorEnv* env, const char* name, FILE* file) {
  const auto* list = value<std::vector<Snapshot>>(env, name);
  for (size_t i = 0; i < list->size(); ++i) {
    // Snapshots are numbered from 1, so the second one in list "x" is printed as "x.2".
    const std::string label = std::string(name) + "." + std::to_string(i + 1);
    std::fprintf(file, "MTIMER %s # tot # %ld ms\n", label.c_str(), static_cast<long>((*list)[i].total));
    print_laps(file, label, (*list)[i].laps);
  }
}
void MtimerList_destroy(VamorEnv* env, const char* name) {
  delete static_cast<std::vector<Snapshot>*>(VamorEnv_remove_value(env, name));
}

int Mtimer_print_to_file(void (*print)(VamorEnv* env, FILE* out), VamorEnv* env, int argc, char** argv) {
  StreamMgr* streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
  std::string file;
  const char* mode = nullptr;
  bool bad = false;
  // The option parser keeps its position between calls, so it is rewound before a new argument
  // list.
  util_getopt_reset();
  for (int c; (c = util_getopt(argc, argv, "w:a:e:")) != -1;) {
    // The first -w or -a fixes the file and the mode; a second one counts as bad usage.
    if ((c == 'w' || c == 'a') && mode == nullptr) {
      file = util_optarg;
      mode = c == 'w' ? "w" : "a";
    } else {
      bad = true;
      break;
    }
  }
  if (bad) {
    StreamMgr_print_error(streams, "Bad usage of %s.\n", argc > 0 ? argv[0] : "");
    return 1;
  }
  // The stream is served before the file is opened, so this output has appeared even when the open
  // fails and 1 is returned. With a file, print runs twice and must be able to repeat its output.
  print(env, StreamMgr_get_output_stream(streams));
  if (mode == nullptr) return 0;
  FILE* out = std::fopen(file.c_str(), mode);
  if (out == nullptr) {
    StreamMgr_print_error(streams, "Cannot open \"%s\": %s.\n", file.c_str(), std::strerror(errno));
    return 1;
  }
  print(env, out);
  std::fclose(out);
  return 0;
}
