// Incremental reachability on the stuttering network of asynchronous
// discrete processes under local time: each process is unrolled on its own,
// with its own number of steps, and the unrollings are tied together through
// their shared events. Every shared event of a process has a counter of its
// occurrences as a function of the step; every synchronisation class has a
// "guesstime" function giving the time of its n-th occurrence; the
// synchronisation constraints equate counters and local times. A hit is a
// state of every process, all at one local time, that violates the
// invariant.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "core/node/node.h"
#include "core/utils/object.h"
#include "smt/api/drev.h"

class BddEnc;
class DrevEnc;
class Prop;
class KorlixNetwork;
class KorlixNetworkProcess;

enum {
  KORLIX_REACH_NOSYNC = 0,
  KORLIX_REACH_LOCAL = 1,
  KORLIX_REACH_GLOBAL = 2,
  KORLIX_REACH_DELAYED = 3,
  KORLIX_REACH_UFACK = 0,
  KORLIX_REACH_UFDTC = 1,
  KORLIX_REACH_GROUND = 2,
};

class KorlixReachEngine : public EnvObject {
 public:
  explicit KorlixReachEngine(VamorEnv* env);
  ~KorlixReachEngine() override;

  KorlixNetwork* network = nullptr;  // not owned
  Prop* prop = nullptr;              // not owned
  DrevEnc* enc = nullptr;            // owned
  std::vector<node_ptr> events;      // one representative per class, and the unshared events
  std::unordered_map<node_ptr, node_ptr> sync_map;
  std::vector<KorlixNetworkProcess*> done;
  std::vector<KorlixNetworkProcess*> pending;
  int bound = 0;
  int sync = KORLIX_REACH_LOCAL;
  int theory = KORLIX_REACH_UFACK;
  bool guess_depth = false;
  bool lockstep = false;
  bool stutter_forever = false;
  bool someone_moves = false;
  int result = -3;
  std::unordered_map<KorlixNetworkProcess*, int> steps;
  // Of the last hit: the steps of the deepest process at the hit the search
  // found, and the moves of the run of the network reported (the shortest).
  int hit_depth = -1;
  int run_length = -1;
  // Whether the counterexample is known to be the shortest run (false when
  // an interrupt stopped the search for a shorter one).
  bool run_is_shortest = false;
  // The depth-first search: no hit with fewer steps per process.
  int no_hit_below = 0;
  // Solver declarations by name: the counter and guess functions, and the
  // constants of the ground form.
  std::unordered_map<std::string, drev_decl> decls;
  // Per process, its unshared events two consecutive steps of which always
  // make one step of the same event (a timed elapse of d1 then d2 is one of
  // d1 + d2): no unrolling takes such an event twice in a row.
  std::unordered_map<KorlixNetworkProcess*, std::vector<node_ptr>> merging;
  node_ptr target = nullptr;  // the negated property, flattened
};

KorlixReachEngine* KorlixReachEngine_create(BddEnc* bdd_enc, KorlixNetwork* network, Prop* prop, int bound, int sync,
                                            int theory, bool guess_depth, bool lockstep, bool stutter_forever,
                                            bool someone_moves);
int KorlixReachEngine_check(KorlixReachEngine* self);
void KorlixReachEngine_destroy(KorlixReachEngine* self);
