// Monitors of scenarios: the first MSC of a scenario compiled into monitor
// processes of the discrete network (one per process, or one global
// monitor), with the invariant property that some monitor has not reached
// its last state whenever the network is in a synchronised state.
#pragma once

class VamorEnv;

/* The command's work after its options: 0 on success, 1 on an error, -1
   when the scenario cannot be parsed. Without `out`, the monitor property
   is falsified by SMT BMC; with it, the flat model is written there. */
int kor_lix_scenario_compile_monitor(VamorEnv* env, const char* file, const char* out, bool global,
                                     bool avoid_stutter);
