// The reachability wrapper: the model layer committed around one engine run.
#include "addons/korlix/reach/KorlixReachWrapper.h"

#include <memory>

#include "addons/korlix/network/KorlixNetwork.h"
#include "addons/korlix/reach/KorlixReachEngine.h"
#include "addons/korlix/translate/korlixTranslate.h"
#include "addons/korlix/utils/korlixCmdUtils.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/utils/VamorEnv.h"

// Runs the reachability engine for one property, with the stutter model layer committed to the
// encoders for just that run. The constructor only stores the options; call_mc hands them
// unchanged to a new engine, so checking another property starts from a fresh engine with the same
// settings. The return value is 0 whatever the check finds, and the bound reported back is the
// configured one, not a depth the search reached.
KorlixReachWrapper::KorlixReachWrapper(VamorEnv* env, int k, int s, int t, bool j, bool b, bool f, bool o)
    : KorlixStutterMcWrapper(env),
      bound(k),
      sync(s),
      theory(t),
      guess_depth(j),
      lockstep(b),
      stutter_forever(f),
      someone_moves(o) {}

int KorlixReachWrapper::call_mc(Prop* translated, int* out_bound) {
  KorlixNetwork* network = reinterpret_cast<KorlixNetwork*>(KorlixTranslate_get_stuttering_network(environment()));
  korlix_cmd_utils_setup_encodings(mc_env);
  // The model layer leaves the encoders again on every way out.
  struct Encodings {
    VamorEnv* env;
    ~Encodings() { korlix_cmd_utils_remove_encodings(env); }
  } encodings{mc_env};
  // Declared after the encodings guard, so if the check throws, the engine is destroyed first,
  // while the encoders still hold the layer it was built on.
  std::unique_ptr<KorlixReachEngine, void (*)(KorlixReachEngine*)> engine(
      KorlixReachEngine_create(static_cast<BddEnc*>(VamorEnv_get_value(mc_env, ENV_BDD_ENCODER)), network, translated,
                               bound, sync, theory, guess_depth, lockstep, stutter_forever, someone_moves),
      KorlixReachEngine_destroy);
  KorlixReachEngine_check(engine.get());
  // Destroys the engine now; the guard takes the layer away later, when the scope ends.
  engine.reset();
  *out_bound = bound;
  return 0;
}

KorlixReachWrapper* KorlixReachWrapper_create(VamorEnv* env, int bound, int sync, int theory, bool guess_depth,
                                              bool lockstep, bool stutter_forever, bool someone_moves) {
  return new KorlixReachWrapper(env, bound, sync, theory, guess_depth, lockstep, stutter_forever, someone_moves);
}
void KorlixReachWrapper_destroy(KorlixReachWrapper* self) { Object_destroy(self); }
