// The pipeline status word and the command utilities.
#include "addons/korlix/utils/korlixCmdUtils.h"

#include <cstdlib>
#include <string>

#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/util.h"
#include "core/utils/utils.h"

namespace {

StreamMgr* env_streams(VamorEnv* env) {
  return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
}

struct StepMessages {
  uint32_t bit;
  const char* missing;
  const char* done;
};

const StepMessages STEP_MESSAGES[] = {
    {KORLIX_STATUS_MODEL_READ, "A model must be read before!\n", "A model has already been read!\n"},
    {KORLIX_STATUS_HYBRID_NETWORK, "The network of hybrid processes must be built before!\n",
     "The network of hybrid processes has already been built!\n"},
    {KORLIX_STATUS_ASYNC_DISCRETE_NETWORK,
     "The network of (async) discrete processes must be built before!\n",
     "The (asynchronous) network of discrete processes has already been built!\n"},
    {KORLIX_STATUS_SYNC_DISCRETE_NETWORK,
     "The network of (sync) discrete processes must be built before!\n",
     "The (synchronous) network of discrete processes has already been built!\n"},
    {KORLIX_STATUS_DISCRETE_FSM, "The discrete state machine must be built before!\n",
     "The discrete state machine has already been built!\n"},
};

const StepMessages& messages_of(uint32_t bit, const char* function) {
  for (const StepMessages& m : STEP_MESSAGES) {
    if (m.bit == bit) return m;
  }
  UTILS_UNREACHABLE_IN("addons/korlix/utils/korlixCmdUtils.cpp", function);
}

}  // namespace

KorlixCompileStatus* KorlixCompileStatus_create() { return new KorlixCompileStatus(0); }
void KorlixCompileStatus_destroy(KorlixCompileStatus* self) { delete self; }
uint32_t KorlixCompileStatus_get(const KorlixCompileStatus* self) { return *self; }
void KorlixCompileStatus_set(KorlixCompileStatus* self, uint32_t value) { *self = value; }

KorlixCompileStatus* korlix_get_compile_status(VamorEnv* env) {
  if (!VamorEnv_has_value(env, KORLIX_COMPILE_STATUS_KEY)) return nullptr;
  return static_cast<KorlixCompileStatus*>(VamorEnv_get_value(env, KORLIX_COMPILE_STATUS_KEY));
}

KorlixCompileStatus* korlix_compile_status(VamorEnv* env) {
  KorlixCompileStatus* status = korlix_get_compile_status(env);
  // the compile package stores the word at start-up, before any command runs
  if (status == nullptr) UTILS_UNREACHABLE_IN("addons/korlix/utils/korlixCmdUtils.cpp", "korlix_compile_status");
  return status;
}

void korlix_cmd_utils_missing_step_error(VamorEnv* env, uint32_t bit) {
  StreamMgr_print_error(env_streams(env), "%s\n",
                        messages_of(bit, "korlix_cmd_utils_missing_step_error").missing);
}

void korlix_cmd_utils_already_performed_step_error(VamorEnv* env, uint32_t bit) {
  StreamMgr_print_error(env_streams(env), "%s\n",
                        messages_of(bit, "korlix_cmd_utils_already_performed_step_error").done);
}

bool korlix_cmd_utils_parse_bound(VamorEnv* env, int* out) {
  const std::string text = util_optarg != nullptr ? util_optarg : "";
  int value = 0;
  if (Utils_str_to_int(text.c_str(), &value) != 0) {
    StreamMgr_print_error(env_streams(env), "Number expected as argument of -k\n ");
    return false;
  }
  if (value < 0) {
    StreamMgr_print_error(env_streams(env), "Positive Number expected as argument of -k\n ");
    return false;
  }
  *out = value;
  return true;
}
