// Counterexamples from the SMT solver's model (the values of the timed
// copies of the variables at steps 0..k) as framework traces, and the
// interleaving of per-process traces into one trace of an asynchronous
// network ("SCENARIO FEASIBILITY Counterexample").
#pragma once

#include "core/utils/array.h"
#include "core/utils/assoc.h"

class DrevEnc;
class SymbTable;
class Trace;
class KorlixNetworkAsync;

/* A new counterexample trace over the state and input symbols of the
   encoder's committed layers, holding the model up to the encoder's last
   time step (not registered). The first argument is not used. */
Trace* kor_lix_utils_trace_from_drev_model(void* unused, DrevEnc* enc, SymbTable* st, const char* description);
/* Registers the named layers with the trace manager, builds the model's
   counterexample of bound k (at most the encoder's last time step) over
   their variables, registers and prints it, then unregisters the layers. */
void kor_lix_utils_print_drev_counterexample_in_layers(DrevEnc* enc, int k, array_t* layer_names);
/* The same over the encoder's committed layers. */
void kor_lix_utils_print_drev_counterexample(DrevEnc* enc, int k);
/* Interleaves the traces of the named processes (the table maps a process
   name to its trace's index in the trace manager plus 1) into one trace of
   the network; returns the registered index of the merged trace. Processes
   move alone on their local events and together on synchronising ones; a
   process that cannot move shows "stutter". Every step of every process
   trace appears in the merged trace. */
int kor_lix_utils_scenario_trace(DrevEnc* enc, KorlixNetworkAsync* network, hash_ptr traces);
