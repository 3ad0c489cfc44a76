// Traces between environments: the values of each step of a trace copied
// into a trace of another environment, every symbol looked up through a
// translation map; a model-checking result (status and trace) carried back
// from the translated property to the user's one; printing a trace with a
// chosen plugin.
#pragma once

#include "core/node/NodeList.h"
#include "core/node/node.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceOpt.h"

class VamorEnv;
class KorlixTranslateMap;
class Prop;
class SymbTable;

/* Fills one destination step (appended when `dst_step` is the end); with
   `forward` the destination trace is over the translated model (symbols
   looked up destination to source), without it over the source model of
   the map. */
void kor_lix_utils_translate_trace_step(VamorEnv* src_env, VamorEnv* dst_env, Trace* src, KorlixTranslateMap* map,
                                        Trace* dst, TraceIter* src_step, TraceIter* dst_step, NodeList_ptr symbols,
                                        bool forward);
/* The symbols of a trace over the table (a new list): its variables and
   the DEFINEs that have a value in a discrete step. */
NodeList_ptr kor_lix_utils_trace_symbols(SymbTable* st);
/* A new trace over the destination environment's symbols, one step for
   every step of `trace` (not registered). */
Trace* kor_lix_utils_translate_trace(VamorEnv* src_env, VamorEnv* dst_env, Trace* trace, KorlixTranslateMap* map,
                                     bool forward);
/* The index of the new trace in the destination trace manager, or -1 when
   the slot holds no trace. */
int kor_lix_utils_translate_and_register_trace(VamorEnv* src_env, VamorEnv* dst_env, int index,
                                               KorlixTranslateMap* map, bool forward);
void kor_lix_utils_copy_trace_steps(VamorEnv* env, Trace* src, Trace* dst, TraceIter* src_step, TraceIter* dst_step,
                                    int steps, NodeList_ptr symbols);
void kor_lix_utils_copy_mc_result(VamorEnv* dst_env, VamorEnv* src_env, KorlixTranslateMap* map, Prop* untranslated,
                                  Prop* translated, bool over_approximation);
int kor_lix_utils_print_trace_with_plugin(VamorEnv* env, Trace* trace, TraceOpt* options, int plugin);
