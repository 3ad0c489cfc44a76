// Trace translation and model-checking results.
#include "addons/korlix/utils/korlixTraceUtils.h"

#include "addons/abstraction/utils/e2e.h"
#include "addons/korlix/compile/KorlixCompiler.h"
#include "addons/korlix/korlixFsmServices.h"
#include "addons/korlix/translate/KorlixTranslateBase.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/plugins/TracePlugin.h"
#include "core/utils/VamorEnv.h"

namespace {
// Carries traces and model-checking results from one environment to another, and prints traces.
// One step function does the copying: whole-trace translation and partial copying both loop over
// it, and the functions that register a trace or copy a property's result build on the whole-trace
// one. The destination's symbols drive the copy; each is mapped back to a source expression whose
// value is read, ported if the environments differ, and stored.
TraceMgr* trace_mgr(VamorEnv* env) { return static_cast<TraceMgr*>(VamorEnv_get_value(env, ENV_TRACE_MGR)); }
}  // namespace

void kor_lix_utils_translate_trace_step(VamorEnv* src_env, VamorEnv* dst_env, Trace* src, KorlixTranslateMap* map,
                                        Trace* dst, TraceIter* src_step, TraceIter* dst_step, NodeList_ptr symbols,
                                        bool forward) {
  // Appending through the pointer also moves the caller's iterator to the new step, so a
  // destination grows as it is filled.
  if (TraceIter_is_end(*dst_step)) *dst_step = Trace_append_step(dst);
  ListIter_ptr i;
  NODE_LIST_FOREACH(symbols, i) {
    node_ptr s = NodeList_elem_at(symbols, i);
    // A symbol is left without a value, not treated as an error, when the destination does not
    // know it, when it has no counterpart in the source, or when the source step holds no value
    // for it.
    if (!Trace_symbol_in_language(dst, s)) continue;
    node_ptr source = s;
    if (map != nullptr)
      source = forward ? KorlixTranslateMap_get_dst2src_expr(map, s) : KorlixTranslateMap_get_src2dst_expr(map, s);
    if (source == nullptr || !Trace_symbol_in_language(src, source)) continue;
    node_ptr v = Trace_step_get_value(src, *src_step, source);
    if (v == nullptr) continue;
    // Expressions belong to their environment, so a value is rebuilt in the destination's before
    // it is stored there; within one environment it can be shared.
    if (src_env != dst_env) v = e2e_port_expr(src_env, dst_env, v);
    Trace_step_put_value(dst, *dst_step, s, v);
  }
}

// The caller owns the returned list and destroys it.
NodeList_ptr kor_lix_utils_trace_symbols(SymbTable* st) {
  NodeList_ptr symbols = NodeList_create();
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(st, iter, KIND_STATE_VAR | KIND_INPUT_VAR | KIND_FROZEN_VAR | KIND_DEFINE) {
    node_ptr s = SymbTable_iter_get_symbol(st, &iter);
    // A DEFINE over derivatives has no value in a discrete trace.
    if (SymbTable_is_symbol_define(st, s) &&
        kor_lix_compile_utils_has_der_operator(st, SymbTable_get_define_body(st, s), SymbTable_get_define_context(st, s)))
      continue;
    NodeList_append(symbols, s);
  }
  return symbols;
}

Trace* kor_lix_utils_translate_trace(VamorEnv* src_env, VamorEnv* dst_env, Trace* trace, KorlixTranslateMap* map,
                                     bool forward) {
  SymbTable* st = SymbTable_from_env(dst_env);
  NodeList_ptr symbols = kor_lix_utils_trace_symbols(st);
  Trace* result = Trace_create(st, Trace_get_desc(trace), Trace_get_type(trace), symbols, false);
  // Every source step gives one destination step: the walk ends with the
  // source, never with the destination (which grows as needed).
  TraceIter d = Trace_first_iter(result);
  // For a source of three steps the loop runs three times; whenever `d` has run off the end, the
  // step function appends, so the result has three steps as well.
  for (TraceIter s = Trace_first_iter(trace); !TraceIter_is_end(s); s = Trace_iter_get_next(s)) {
    kor_lix_utils_translate_trace_step(src_env, dst_env, trace, map, result, &s, &d, symbols, forward);
    d = Trace_iter_get_next(d);
  }
  NodeList_destroy(symbols);
  return result;
}

int kor_lix_utils_translate_and_register_trace(VamorEnv* src_env, VamorEnv* dst_env, int index,
                                               KorlixTranslateMap* map, bool forward) {
  Trace* trace = TraceMgr_get_trace_at_index(trace_mgr(src_env), index);
  // Returns -1 and registers nothing if the source manager has no trace at that index.
  if (trace == nullptr) return -1;
  return TraceMgr_register_trace(trace_mgr(dst_env),
                                 kor_lix_utils_translate_trace(src_env, dst_env, trace, map, forward));
}

void kor_lix_utils_copy_trace_steps(VamorEnv* env, Trace* src, Trace* dst, TraceIter* src_step, TraceIter* dst_step,
                                    int steps, NodeList_ptr symbols) {
  // The source must have at least `steps` steps left, as its end is not tested here. Both
  // iterators finish just past the last step copied, so a further call can carry on from there.
  for (int i = 0; i < steps; ++i) {
    kor_lix_utils_translate_trace_step(env, env, src, nullptr, dst, src_step, dst_step, symbols, false);
    *src_step = Trace_iter_get_next(*src_step);
    *dst_step = Trace_iter_get_next(*dst_step);
  }
}

// Mind the order: the destination environment comes first here, but second in the translation
// functions.
void kor_lix_utils_copy_mc_result(VamorEnv* dst_env, VamorEnv* src_env, KorlixTranslateMap* map, Prop* untranslated,
                                  Prop* translated, bool over_approximation) {
  const int status = korlix_prop_get_status(translated);
  // A counterexample of an over-approximation may be spurious.
  korlix_prop_set_status(untranslated, over_approximation && status == 3 ? 1 : status);
  // Properties store the trace index plus 1, with 0 for no trace: a stored 5 means index 4, and a
  // copy registered at index 7 is stored as 8. Without a trace only the status is copied.
  const int t = korlix_prop_get_trace(translated) - 1;
  if (t < 0) return;
  Trace* trace = TraceMgr_get_trace_at_index(trace_mgr(src_env), t);
  if (trace == nullptr) {
    // The number refers to a trace that is gone, so the property is marked as having none.
    korlix_prop_set_trace(untranslated, 0);
    return;
  }
  const int index = TraceMgr_register_trace(trace_mgr(dst_env),
                                            kor_lix_utils_translate_trace(src_env, dst_env, trace, map, false));
  korlix_prop_set_trace(untranslated, index + 1);
}

int kor_lix_utils_print_trace_with_plugin(VamorEnv* env, Trace* trace, TraceOpt* options, int plugin) {
  TraceMgr* mgr = trace_mgr(env);
  // A negative plugin number selects the manager's default plugin.
  TracePlugin* p = TraceMgr_get_plugin(mgr, plugin < 0 ? TraceMgr_get_default_plugin(mgr) : plugin);
  // Options passed in stay the caller's; those created below live for this one call.
  if (options != nullptr) return TracePlugin_action(p, trace, options);
  TraceOpt* own = TraceOpt_create(env);
  const int result = TracePlugin_action(p, trace, own);
  TraceOpt_destroy(own);
  return result;
}
