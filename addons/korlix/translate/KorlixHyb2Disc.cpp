// The untiming translator: the symbols of the untimed model (copies of the
// source symbols, continuous variables made real, clocks, deltas and the
// alternation flags), the order of the translation and the translation of
// properties. The constraints of each process are built in
// KorlixHyb2DiscProcess.cpp.
#include "addons/korlix/translate/KorlixHyb2Disc.h"

#include <memory>
#include <vector>

#include "addons/abstraction/utils/e2e.h"
#include "addons/korlix/compile/KorlixCompiler.h"
#include "addons/korlix/korlixFsmServices.h"
#include "addons/korlix/network/KorlixNetwork.h"
#include "addons/korlix/parser/korlix_nodes.h"
#include "addons/korlix/translate/KorlixTranslators.h"
#include "addons/korlix/translate/korlixTranslate.h"
#include "addons/korlix/translate/korlixTranslateUtils.h"
#include "addons/korlix/utils/korlixExprUtils.h"
#include "addons/korlix/utils/korlixSmtUtils.h"
#include "addons/korlix/utils/korlixTreeUtils.h"
#include "core/cinit/opt.h"
#include "core/compile/compile.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/node/NodeList.h"
#include "core/node/NodePkg.h"
#include "core/node/node_env.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/prop/Prop.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Olist.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"

namespace {

const char* const kName = "KorlixHyb2Disc";
// Populator::run() keeps this layer out of the copy made by e2e_copy_layers.
const char* const kReservedLayer = "korlix_reserved_symbols_layer";

ExprMgr* expr_mgr(VamorEnv* env) { return static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }
ErrorMgr* errmgr(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }
StreamMgr* streams(VamorEnv* env) { return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)); }
OptsHandler* opts(VamorEnv* env) { return static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER)); }

const KorlixUntimeOpts* untime_opts(const KorlixHyb2Disc* self) {
  return static_cast<const KorlixUntimeOpts*>(self->options);
}


/* The type with every continuous leaf made real, arrays nested the same
   way. */
SymbType* real_type_like(VamorEnv* dst, SymbType* type) {
  // Bounds are kept at each level: an array 0..3 of arrays 1..2 of continuous elements becomes an
  // array 0..3 of arrays 1..2 of reals. The leaf itself is not examined, so callers test it with
  // innermost_is_continuous first.
  if (SymbType_is_array(type))
    return SymbType_create_array(real_type_like(dst, SymbType_get_array_subtype(type)),
                                 SymbType_get_array_lower_bound(type), SymbType_get_array_upper_bound(type));
  return SymbType_create(dst, SYMB_TYPE_REAL, nullptr);
}

bool innermost_is_continuous(SymbType* type) {
  while (SymbType_is_array(type)) type = SymbType_get_array_subtype(type);
  return SymbType_is_continuous(type);
}

// The copy keeps the kind of the source symbol; whatever is neither an input nor a frozen variable
// is declared as a state variable.
void declare_var_of_kind(SymbTable* src, node_ptr symbol, SymbLayer* layer, node_ptr name, SymbType* type) {
  if (SymbTable_is_symbol_input_var(src, symbol)) SymbLayer_declare_input_var(layer, name, type);
  else if (SymbTable_is_symbol_frozen_var(src, symbol)) SymbLayer_declare_frozen_var(layer, name, type);
  else SymbLayer_declare_state_var(layer, name, type);
}

// Fills the destination symbol table and the translation map in one call of run(). It must finish
// before any process is translated, since the process constraints refer to the clocks, deltas and
// flags declared here, and it needs `process_symbols` to exist already.
class Populator {
 public:
  explicit Populator(KorlixHyb2Disc* self)
      : self_(self),
        src_(self->src_env),
        dst_(self->dst_env),
        src_st_(SymbTable_from_env(src_)),
        dst_st_(SymbTable_from_env(dst_)),
        em_(expr_mgr(dst_)) {}

  // `skip` gathers the source symbols that the general copy must leave alone: continuous variables
  // and event variables, which are declared here in a changed form, and defines that use
  // derivatives, which get no copy. Each group has to be in the set before e2e_copy_layers runs,
  // or its symbols would be copied unchanged.
  void run() {
    kor_lix_hyb2disc_log(self_, "Populate symbol table\n");
    SymbTable_set_default_layers_class_name(dst_st_, SymbTable_get_default_layers_class_name(src_st_));
    Set_t skip = Set_make_empty();
    declare_continuous(&skip);
    auto* net = static_cast<KorlixNetworkAsync*>(self_->network);
    node_ptr event = e2e_port_expr(src_, dst_, KorlixNetworkAsync_get_event_var_name(net));
    kor_lix_translate_utils_map_event_vars(src_, dst_, net, self_->map, event);
    Set_t event_vars = KorlixNetworkAsync_get_event_vars(net);
    // The event variables get the extra value `timed`, the event of a step in which time passes.
    // That is why they are declared here and then added to `skip`.
    kor_lix_translate_utils_declare_events(src_, dst_, self_->map, event_vars, node_env_find_atom(dst_, "timed"));
    skip = Set_union(skip, event_vars);
    Set_release(event_vars);
    skip_der_defines(&skip);
    Set_t skip_layers = Set_add_member(Set_make_empty(), node_env_find_atom(src_, kReservedLayer));
    e2e_copy_layers(src_st_, dst_st_, skip_layers, skip, false);
    Set_release(skip_layers);
    SymbTableIter iter;
    // Only symbols copied unchanged are mapped here. Continuous and event variables received their
    // map entries earlier, and defines with derivatives have no image to map to.
    SYMB_TABLE_FOREACH(src_st_, iter, KIND_MASK_ALL) {
      node_ptr s = SymbTable_iter_get_symbol(src_st_, &iter);
      if (!Set_is_member(skip, s)) KorlixTranslateMap_insert_expr(self_->map, s, e2e_port_expr(src_, dst_, s));
    }
    Set_release(skip);
    declare_time_symbols();
  }

 private:
  // Finds or creates the destination layer of the same name. A new one takes over the insert
  // policy and, if the source layer belongs to a class, that class too.
  SymbLayer* dst_layer_for(SymbLayer* layer) {
    const char* name = SymbLayer_get_name(layer);
    if (SymbTable_has_layer(dst_st_, name)) return SymbTable_get_layer(dst_st_, name);
    SymbLayer* l = SymbTable_create_layer(dst_st_, name, SymbLayer_get_insert_policy(layer));
    if (const char* cls = SymbTable_get_class_of_layer(src_st_, name)) SymbTable_add_layer_to_class(dst_st_, name, cls);
    return l;
  }

  /* Continuous variables become real variables of the same kind; arrays of
     continuous elements become arrays of real ones. Both the variables and
     the arrays are mapped to their copies, so that traces of the untimed
     model can be read back with their continuous values. */
  void declare_continuous(Set_t* skip) {
    NodeList_ptr layers = SymbTable_get_layers(src_st_);
    ListIter_ptr i;
    NODE_LIST_FOREACH(layers, i) {
      auto* layer = reinterpret_cast<SymbLayer*>(NodeList_elem_at(layers, i));
      SymbLayer* dst_layer = dst_layer_for(layer);
      SymbLayerIter it;
      // Arrays are visited as symbols of their own beside plain variables, because their type is
      // read from the table through a different call.
      for (SymbLayer_gen_iter(layer, &it, static_cast<uint32_t>(KIND_MASK_VARS) | static_cast<uint32_t>(KIND_VARIABLE_ARRAY)); !SymbLayer_iter_is_end(layer, &it);
           SymbLayer_iter_next(layer, &it)) {
        node_ptr s = SymbLayer_iter_get_symbol(layer, &it);
        node_ptr copy = e2e_port_expr(src_, dst_, s);
        if (SymbTable_is_symbol_variable_array(src_st_, s)) {
          SymbType* type = SymbTable_get_variable_array_type(src_st_, s);
          if (!innermost_is_continuous(type)) continue;
          SymbLayer_declare_variable_array(dst_layer, copy, real_type_like(dst_, type));
        } else if (SymbType_is_continuous(SymbTable_get_var_type(src_st_, s))) {
          declare_var_of_kind(src_st_, s, dst_layer, copy, SymbType_create(dst_, SYMB_TYPE_REAL, nullptr));
        } else {
          // Discrete variables stay out of `skip`, so the general copy in run() picks them up.
          continue;
        }
        KorlixTranslateMap_insert_expr(self_->map, s, copy);
        *skip = Set_add_member(*skip, s);
      }
    }
  }

  void skip_der_defines(Set_t* skip) {
    SymbTableIter iter;
    SYMB_TABLE_FOREACH(src_st_, iter, KIND_DEFINE) {
      node_ptr d = SymbTable_iter_get_symbol(src_st_, &iter);
      // Defines are expanded before the test, so a derivative hidden behind another define is
      // found as well: with b := der(x) and a := b + 1, both a and b are skipped.
      if (kor_lix_compile_utils_has_der_operator(src_st_, Compile_FlattenExprExpandDefines(src_st_, d, nullptr),
                                                 nullptr))
        *skip = Set_add_member(*skip, d);
    }
  }

  SymbLayer* model() {
    if (SymbTable_has_layer(dst_st_, "model")) return SymbTable_get_layer(dst_st_, "model");
    return SymbTable_create_layer(dst_st_, "model", 3);
  }

  // Records a variable as belonging to one process, creating the list at the first entry. Only
  // declared variables are recorded, not defines. The lists are freed by free_process_symbols.
  void own(node_ptr process, node_ptr symbol) {
    auto* list = static_cast<Olist*>(find_assoc(self_->process_symbols, process));
    if (list == nullptr) {
      list = Olist_create();
      insert_assoc(self_->process_symbols, process, list);
    }
    Olist_append(list, symbol);
  }

  void state_real(node_ptr name, const char* what) {
    kor_lix_hyb2disc_log(self_, what, name);
    SymbLayer_declare_state_var(model(), name, SymbType_create(dst_, SYMB_TYPE_REAL, nullptr));
  }
  void define(node_ptr name, node_ptr body, const char* what) {
    kor_lix_hyb2disc_log(self_, what, name);
    SymbLayer_declare_define(model(), name, nullptr, body);
  }
  // The time that passes in a step, next(clock) - clock: a clock going from 2.5 to 4 gives a delta
  // of 1.5.
  node_ptr delta_of_clock(node_ptr clock) { return ExprMgr_minus(em_, ExprMgr_next(em_, clock, dst_st_), clock); }

  // Two flags decide what is a variable and what is derived. With clocks, the clocks are state
  // variables and the deltas are defines over them; without clocks, the deltas are input
  // variables. With a shared delta, one global symbol carries the value and the symbols of the
  // processes are defines that lead to it; otherwise each process has its own.
  void declare_time_symbols() {
    const KorlixUntimeOpts* o = untime_opts(self_);
    const bool tv = kor_lix_hyb2disc_has_time_var(self_);
    const bool sd = KorlixUntimeOpts_get_shared_delta(o);
    const bool local = KorlixUntimeOpts_get_time_mode(o) == 2;
    std::vector<node_ptr> procs;
    for (node_ptr p : kor_lix_translate_utils_named_processes(self_->network)) procs.push_back(e2e_port_expr(src_, dst_, p));
    // A null process asks for the global name; the calls below that pass a process ask for its
    // local name.
    node_ptr gtime = kor_lix_utils_get_time_name(dst_, nullptr);
    node_ptr gdelta = kor_lix_utils_get_delta_name(dst_, nullptr);
    if (sd && tv) state_real(gtime, "declaring global time var ");
    for (node_ptr p : procs) {
      node_ptr t = kor_lix_utils_get_time_name(dst_, p);
      if (sd && tv) {
        define(t, gtime, "declaring local time define ");
      } else if (tv) {
        state_real(t, "declaring local time var ");
        own(p, t);
      }
    }
    if (local) {
      // True when all clocks agree. Neighbours are compared and transitivity does the rest: three
      // processes give t1 = t2 and t2 = t3. With fewer than two processes it stays TRUE. Local
      // time implies clocks, so the names used here are declared by now.
      node_ptr body = ExprMgr_true(em_);
      // Written as i + 1 < size because size() - 1 would wrap around for an empty list.
      for (size_t i = 0; i + 1 < procs.size(); ++i)
        body = ExprMgr_and(em_, body, ExprMgr_equal(em_, kor_lix_utils_get_time_name(dst_, procs[i]),
                                                   kor_lix_utils_get_time_name(dst_, procs[i + 1]), nullptr));
      define(Compile_ConcatContexts(dst_, nullptr, node_env_find_atom(dst_, "_sync_state_")), body, "declaring define");
    }
    if (sd) {
      if (tv) {
        define(gdelta, delta_of_clock(gtime), "declaring global delta define");
      } else {
        kor_lix_hyb2disc_log(self_, "declaring global delta variable", gdelta);
        SymbLayer_declare_input_var(model(), gdelta, SymbType_create(dst_, SYMB_TYPE_REAL, nullptr));
      }
    }
    for (node_ptr p : procs) {
      node_ptr d = kor_lix_utils_get_delta_name(dst_, p);
      if (tv) {
        // Under a shared clock the local time is itself a define of the global one, so this delta
        // has the same value as the global delta.
        define(d, delta_of_clock(kor_lix_utils_get_time_name(dst_, p)), "declaring local delta define ");
      } else if (sd) {
        define(d, gdelta, "declaring local delta define from the global var");
      } else {
        kor_lix_hyb2disc_log(self_, "declaring delta var", d);
        SymbLayer_declare_input_var(model(), d, SymbType_create(dst_, SYMB_TYPE_REAL, nullptr));
        // Only this branch makes a separate delta variable for the process; in the two above the
        // delta is a define and has no owner.
        own(p, d);
      }
    }
    if (KorlixUntimeOpts_get_avoid_consecutive_timed(o)) {
      node_ptr flag = Compile_ConcatContexts(dst_, nullptr, node_env_find_atom(dst_, "event_is_timed"));
      // When time is global one flag serves the whole network and belongs to no process. Under
      // local time each process takes timed steps on its own, so each gets a flag in its own
      // context.
      if (!local) {
        kor_lix_hyb2disc_log(self_, "declaring global evt_is_timed var", flag);
        SymbLayer_declare_state_var(model(), flag, SymbType_create(dst_, SYMB_TYPE_BOOLEAN, nullptr));
      } else {
        for (node_ptr p : procs) {
          node_ptr f = Compile_ConcatContexts(dst_, p, flag);
          kor_lix_hyb2disc_log(self_, "declaring local evt_is_timed var", f);
          SymbLayer_declare_state_var(model(), f, SymbType_create(dst_, SYMB_TYPE_BOOLEAN, nullptr));
          own(p, f);
        }
      }
    }
  }

  // Members are initialised in the order they are declared, and the symbol tables and `em_` are
  // obtained from `src_` and `dst_`; keep the environments ahead of them.
  KorlixHyb2Disc* self_;
  VamorEnv* src_;
  VamorEnv* dst_;
  SymbTable* src_st_;
  SymbTable* dst_st_;
  ExprMgr* em_;
};

// Frees the lists first and then the table that holds them. Null is accepted, so callers need not
// know whether a translation has run.
void free_process_symbols(hash_ptr table) {
  if (table == nullptr) return;
  clear_assoc_and_free_entries(table, [](void*, void* value, void*) -> assoc_retval {
    Olist_destroy(static_cast<Olist*>(value));
    return ASSOC_DELETE;
  });
  free_assoc(table);
}

/* A network that is destroyed unless the translation reaches its end. */
struct NetworkGuard {
  // Set to null when the network is handed to the caller; the destructor then leaves it alone.
  KorlixDiscreteNetwork* network;
  ~NetworkGuard() {
    if (network != nullptr) KorlixDiscreteNetwork_destroy(network);
  }
};

}  // namespace

/* ------------------------------------------------------------------ object */

KorlixHyb2Disc::KorlixHyb2Disc(VamorEnv* src, VamorEnv* dst, KorlixHybridNetwork* n, const KorlixUntimeOpts* o)
    : KorlixTranslateBase(src, dst, reinterpret_cast<KorlixNetwork*>(n), o) {}

KorlixHyb2Disc::~KorlixHyb2Disc() {
  // Normally null by now, since translate() clears it at its end; lists remain here only when a
  // translation was interrupted by an error.
  free_process_symbols(process_symbols);
  kor_lix_hyb2disc_free_smt_context(this);
}

KorlixHyb2Disc* KorlixHyb2Disc_create_translator(VamorEnv* src_env, VamorEnv* dst_env, KorlixHybridNetwork* network,
                                                 const KorlixUntimeOpts* options) {
  return new KorlixHyb2Disc(src_env, dst_env, network, options);
}

KorlixTranslateBase* KorlixHyb2Disc_create(VamorEnv* src_env, VamorEnv* dst_env, KorlixHybridNetwork* network,
                                           const void* options) {
  // The untyped pointer is cast without a check, so `options` must point to KorlixUntimeOpts.
  return KorlixHyb2Disc_create_translator(src_env, dst_env, network, static_cast<const KorlixUntimeOpts*>(options));
}

DrevEnc* KorlixHyb2Disc_get_smt_context(KorlixHyb2Disc* self) {
  // Made on first use: constant-rate flows never need the solver, and the
  // encoder stack over a large model is not free.
  if (self->smt_context == nullptr)
    self->smt_context = kor_lix_utils_create_drev_enc(SymbTable_from_env(self->src_env), false, false, false, nullptr);
  // Later calls return the same stack. The translator keeps ownership and frees it in its
  // destructor.
  return self->smt_context;
}
const KorlixUntimeOpts* KorlixHyb2Disc_get_untime_options(const KorlixHyb2Disc* self) { return untime_opts(self); }

// Local time needs clocks even when no time variable was asked for, because `_sync_state_`
// compares them.
bool kor_lix_hyb2disc_has_time_var(const KorlixHyb2Disc* self) {
  const KorlixUntimeOpts* o = untime_opts(self);
  return KorlixUntimeOpts_has_time_var(o) || KorlixUntimeOpts_get_time_mode(o) == 2;
}

void kor_lix_hyb2disc_log(KorlixHyb2Disc* self, const char* text, node_ptr symbol) {
  // A setup without the verbosity option counts as silent, so registration is tested before the
  // value is read. Symbols are printed with the destination's printer because the names logged are
  // destination nodes.
  OptsHandler* o = opts(self->src_env);
  if (!OptsHandler_is_option_registered(o, "verbose_level") || OptsHandler_get_int_option_value(o, "verbose_level") < 2)
    return;
  if (symbol == nullptr) StreamMgr_print_error(streams(self->src_env), "%s: %s\n", kName, text);
  else StreamMgr_nprint_error(streams(self->src_env), MasterPrinter_get_wff(self->dst_env), "%s: %s %N\n", kName, text,
                              symbol);
}

/* ------------------------------------------------------------- translation */

void* KorlixHyb2Disc::translate() {
  // Drops lists left over from a run that ended in an error, so that `own` starts from an empty
  // table.
  free_process_symbols(process_symbols);
  process_symbols = new_assoc();
  kor_lix_hyb2disc_log(this, "starting translation\n");
  Populator(this).run();
  auto* hybrid = static_cast<KorlixNetworkAsync*>(network);
  NetworkGuard result{KorlixDiscreteNetwork_create(
      dst_env, e2e_port_expr(src_env, dst_env, KorlixNetworkAsync_get_event_var_name(hybrid)))};
  kor_lix_hyb2disc_log(this, "Translate processes\n");
  KorlixNetworkIter it;
  for (KorlixNetworkIter_init(&it, network, 3); !KorlixNetworkIter_is_end(&it); KorlixNetworkIter_next(&it))
    kor_lix_hyb2disc_translate_process(this, result.network,
                                       static_cast<KorlixHybridProcess*>(KorlixNetworkIter_get_process(&it)));
  const KorlixUntimeOpts* o = untime_opts(this);
  const bool local = KorlixUntimeOpts_get_time_mode(o) == 2;
  // Copies the synchronisations of the source network. The links for timed steps are not among
  // them and are added below, only when time is global.
  kor_lix_translate_utils_copy_sync(src_env, dst_env, hybrid, result.network, local);
  if (!local) {
    // Time elapses in all processes together: each process takes its
    // timed steps with the first one, over the same delta unless one delta
    // is shared anyway.  (Linked to the first rather than each to its
    // neighbour, the closure of the links is made through one intermediate
    // instead of through every process in turn.)
    node_ptr timed = node_env_find_atom(dst_env, "timed");
    std::vector<node_ptr> procs;
    for (node_ptr p : kor_lix_translate_utils_named_processes(network)) procs.push_back(e2e_port_expr(src_env, dst_env, p));
    for (size_t i = 1; i < procs.size(); ++i) {
      node_ptr p = procs[0], q = procs[i];
      // The condition is a pair of deltas, which KorlixAsync2Sync_encode_sync reads as their
      // equality. For processes A, B and C this gives B linked to A with equal deltas, and C
      // linked to A likewise. With a shared delta the equality already holds by definition.
      node_ptr cond = KorlixUntimeOpts_get_shared_delta(o)
                          ? nullptr
                          : NodeMgr_cons(NodeMgr_get(dst_env), kor_lix_utils_get_delta_name(dst_env, q),
                                         kor_lix_utils_get_delta_name(dst_env, p));
      KorlixNetworkAsync_add_sync_constraint(result.network, korlix_expr_make_sync(dst_env, q, p, timed, timed, cond),
                                             false);
    }
  }
  // Runs after the last constraint is added, so that the event data covers the timed links too.
  kor_lix_network_async_update_events(result.network);
  free_process_symbols(process_symbols);
  process_symbols = nullptr;
  KorlixDiscreteNetwork* done = result.network;
  // Disarms the guard: from here the caller owns the network.
  result.network = nullptr;
  return done;
}

// Tells apart only the LTL case under local time. Other types that translate_prop refuses still
// answer true here and end in its error report.
bool KorlixHyb2Disc::carries_prop(Prop* prop) {
  // Under local time an LTL property has no image: it stays behind in the
  // source model, where a check that asks for it is refused, while the
  // untimed model and its invariants go on to the other steps.
  return korlix_prop_get_type(prop) != 103 || KorlixUntimeOpts_get_time_mode(untime_opts(this)) != 2;
}

// Invariants are carried over in both time modes, LTL only under global time. Any other case
// reports an error, and those calls must not return, because `result` is set only in the supported
// branches.
Prop* KorlixHyb2Disc::translate_prop(Prop* prop) {
  const int type = korlix_prop_get_type(prop);
  const bool local = KorlixUntimeOpts_get_time_mode(untime_opts(this)) == 2;
  StreamMgr* s = streams(src_env);
  auto print_prop = [&] {
    Prop_print(prop, StreamMgr_get_error_ostream(s), get_prop_print_method(opts(src_env)));
  };
  Prop* result;
  if (type == 105 && local) {
    ExprMgr* em = expr_mgr(dst_env);
    // Under local time the processes may stand at different instants, so the invariant is required
    // only where all clocks agree. With clocks at 3 and 5 the premise is false and the state
    // cannot violate it. The define comes from Populator, so translate() has to run first.
    node_ptr e = ExprMgr_implies(em, Compile_ConcatContexts(dst_env, nullptr, node_env_find_atom(dst_env, "_sync_state_")),
                                 e2e_port_expr(src_env, dst_env, korlix_prop_get_expr(prop)));
    result = korlix_prop_create(dst_env, e, 105);
    // This property is built from its expression alone, so the name is ported separately when
    // there is one.
    if (node_ptr name = korlix_prop_get_name(prop)) korlix_prop_set_name(result, e2e_port_expr(src_env, dst_env, name));
  } else if (type == 105 || (type == 103 && !local)) {
    result = kor_lix_translate_port_prop(src_env, dst_env, prop);
  } else if (type == 103) {
    // the report names the property's line, not the last line read
    KorlixLineScope line(node_get_lineno(korlix_prop_get_expr(prop)));
    StreamMgr_print_error(s,
                          "\nLTL properties are not supported when using the local-time semantic.\nThe property "
                          "that cannot be translated is:\n");
    print_prop();
    ErrorMgr_report_error(errmgr(src_env), "Unhandled property type\n");
  } else {
    KorlixLineScope line(node_get_lineno(korlix_prop_get_expr(prop)));
    StreamMgr_print_error(s, "\nThe following property is not currently supported by the discretization process: \n");
    print_prop();
    StreamMgr_print_error(s,
                          "\nRecall that the tool currently handles INVARPSEC  and LTLSPEC properties (the latter "
                          "only with global-time semantic.\n");
    ErrorMgr_report_error(errmgr(src_env), "Unhandled property type\n");
  }
  // Both supported branches meet here, so each translated property is entered in the map together
  // with its source.
  KorlixTranslateMap_insert_prop(map, prop, result);
  return result;
}
