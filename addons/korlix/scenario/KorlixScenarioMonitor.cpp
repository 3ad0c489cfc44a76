// Compilation of scenarios into monitor processes.
#include "addons/korlix/scenario/KorlixScenarioMonitor.h"

#include "addons/korlix/cmd/korlixCmdFrame.h"
#include "core/utils/StreamMgr.h"

int kor_lix_scenario_compile_monitor(VamorEnv* env, const char*, const char*, bool, bool) {
  StreamMgr_print_error(korlix_cmd_streams(env), "The scenario monitors are not available in this build\n");
  return 1;
}
