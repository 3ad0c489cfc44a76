// Minimal definitions of the packages the hybrid add-on starts but that
// other parts of the program provide (the verification sub-packages and the
// RAHD printer of the outside-solver drivers).
// They are weak: a real definition takes precedence only when its object
// file is linked for some other reason, so a stand-in must go as soon as
// the real package exists (else it may silently win).
#include "addons/korlix/korlix.h"
#include "addons/korlix/utils/korlixCmdUtils.h"
#include "core/utils/VamorEnv.h"

#define KORLIX_WEAK __attribute__((weak))

#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"

/* The RAHD printer belongs to the outside-solver drivers. */
class NodeWalker;
KORLIX_WEAK NodeWalker* KorlixPrinterRAHD_create(VamorEnv* env, const char*) {
  ErrorMgr_report_error(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)),
                        "The RAHD printer is not available in this build.\n");
}
