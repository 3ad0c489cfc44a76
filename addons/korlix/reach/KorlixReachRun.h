// The network run behind a hit of incremental reachability. Each process is
// unrolled on its own time line, so the solver's model gives every process
// its own sequence of local steps; a counterexample must be one run of the
// network, in which a step is either one process taking an event it shares
// with nobody, or every process of a synchronisation taking its event of
// one occurrence together, the others stuttering. The occurrences of shared
// events carry stamps that increase along every process, so taking the
// pending occurrence with the smallest stamp first merges the local
// sequences into such a run.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "core/node/node.h"

struct KorlixReachLocalStep {
  node_ptr event = nullptr;   // the event the process takes at this step
  bool shared = false;        // the event synchronises with another process
  bool stutter = false;       // the idle event: no step of the run
  long stamp = 0;             // the occurrence's stamp (shared events only)
};

/* One step of the run: the (process index, local step index) pairs that
   move together. */
using KorlixReachMove = std::vector<std::pair<int, int>>;

/* The partner event of process b for event e of process a, or null. */
using KorlixReachPartner = std::function<node_ptr(int a, node_ptr e, int b)>;

/* Merges the local sequences (one per process, in the network's order) into
   a run; false when they are no run: an occurrence whose partners are not
   all at it, or a process left with steps it cannot take. */
bool kor_lix_reach_interleave(const std::vector<std::vector<KorlixReachLocalStep>>& local,
                              const KorlixReachPartner& partner, std::vector<KorlixReachMove>* run);
