// The IC3 wrapper: the IC3 engine run on one translated invariant.
#include "addons/korlix/ic3/KorlixIc3Wrapper.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/ic3/ic3Smt.h"
#include "addons/korlix/network/KorlixNetwork.h"
#include "addons/korlix/translate/KorlixTranslateBase.h"
#include "addons/korlix/translate/korlixTranslate.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/node/Set.h"
#include "core/node/node_types.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/prop/Prop.h"
#include "core/utils/VamorEnv.h"

namespace {

std::string sprint(MasterPrinter* wff, node_ptr n) {
  char* text = MasterPrinter_sprint_node(wff, n);
  std::string s = text;
  std::free(text);
  return s;
}

// The valuation of the bits (bit k of the number: the variable's bit k) of
// each value in a scalar's encoding tree; the mask of the encoding sets the
// bits a path does not test to 0. False for an encoding other than a tree
// of bits.
bool value_valuations(MasterPrinter* wff, node_ptr enc, unsigned valuation, std::string& out) {
  if (enc == nullptr) return false;
  if (node_get_type(enc) == UNSIGNED_WORD) return false;
  if (node_get_type(enc) != IFTHENELSE) {
    out += (out.empty() ? "" : ",") + sprint(wff, enc) + ":" + std::to_string(valuation);
    return true;
  }
  node_ptr bit = car(car(enc));
  if (!BoolEnc_is_var_bit(bit)) return false;
  const int k = BoolEnc_get_index_from_bit(bit);
  if (k < 0 || k > 16) return false;
  return value_valuations(wff, cdr(car(enc)), valuation | (1u << k), out) &&
         value_valuations(wff, cdr(enc), valuation, out);
}

}  // namespace

// The named processes of the network in groups of alike ones: the same
// kind, the same variables and events up to the process's name. Each group
// of two or more is written as its names joined by ',', the groups joined
// by ';'. After a '|' come the scalar variables of the other processes
// that the Boolean encoder holds in bits, each as its name, '=' and the
// valuation of its bits for each value ("lock.id=0:0,1:1,2:2,3:4"), joined
// by ';': a value that numbers a process may move with it. The engine takes
// all this only as candidates: it uses a swap of two processes only once
// its solver has proved that the swap maps init, the steps and the
// property onto themselves.
std::string KorlixIc3Wrapper_process_groups(VamorEnv* env, BoolEnc* bool_enc) {
  KorlixNetwork* network = KorlixTranslate_get_hybrid_network(env);
  if (network == nullptr) network = KorlixTranslate_get_discrete_network(env);
  if (network == nullptr) network = KorlixTranslate_get_stuttering_network(env);
  if (network == nullptr) network = KorlixTranslate_get_sync_network(env);
  if (network == nullptr) return std::string();
  auto* async = dynamic_cast<KorlixNetworkAsync*>(network);
  auto* wff = static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER));
  std::map<std::string, std::vector<std::string>> groups;
  KorlixNetworkIter it;
  for (KorlixNetworkIter_init(&it, network, 1); !KorlixNetworkIter_is_end(&it); KorlixNetworkIter_next(&it)) {
    KorlixNetworkProcess* p = KorlixNetworkIter_get_process(&it);
    const std::string name = sprint(wff, KorlixNetworkProcess_get_name(p));
    std::vector<std::string> shape;
    auto add_names = [&](Set_t set, const char* kind, bool strip) {
      for (Set_Iterator_t e = Set_get_first(set); !Set_iter_is_end(e); e = Set_iter_next(e)) {
        std::string n = sprint(wff, Set_iter_get_member(e));
        if (strip) {
          if (n.compare(0, name.size() + 1, name + ".") != 0) return false;
          n = n.substr(name.size());
        }
        shape.push_back(kind + n);
      }
      return true;
    };
    if (!add_names(KorlixNetworkProcess_get_vars(p), "v", true)) continue;
    if (async != nullptr) {
      Set_t events = KorlixNetworkAsync_get_process_events(async, p);
      add_names(events, "e", false);
      Set_release(events);
    }
    std::sort(shape.begin(), shape.end());
    std::string key = dynamic_cast<KorlixHybridProcess*>(p) != nullptr ? "h" : "d";
    for (const std::string& s : shape) key += "\n" + s;
    groups[key].push_back(name);
  }
  std::string spec;
  for (auto& [key, names] : groups) {
    if (names.size() < 2) continue;
    std::sort(names.begin(), names.end());
    if (!spec.empty()) spec += ";";
    for (size_t i = 0; i < names.size(); ++i) spec += (i ? "," : "") + names[i];
  }
  if (spec.empty() || bool_enc == nullptr) return spec;
  // The scalars the encoder holds in bits outside every grouped process
  // (the encoder is of the checker's environment: its names are printed
  // with that environment's printer).
  auto* enc_wff = static_cast<MasterPrinter*>(VamorEnv_get_value(bool_enc->environment(), ENV_WFF_PRINTER));
  std::set<std::string, std::less<>> grouped_names;
  for (auto& [key, names] : groups)
    if (names.size() >= 2) grouped_names.insert(names.begin(), names.end());
  // Whether a prefix of the name up to one of its dots names a grouped
  // process.
  auto in_a_group = [&](const std::string& name) {
    for (size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', dot + 1))
      if (grouped_names.count(std::string_view(name).substr(0, dot)) != 0) return true;
    return false;
  };
  std::vector<std::pair<std::string, std::string>> found;
  for (const auto& [var, encoding] : bool_enc->var2enc) {
    if (BoolEnc_is_var_bit(var) || !BoolEnc_is_var_scalar(bool_enc, var)) continue;
    const std::string name = sprint(enc_wff, var);
    const bool grouped = in_a_group(name);
    std::string values;
    if (grouped || !value_valuations(enc_wff, encoding, 0, values)) continue;
    found.emplace_back(name, values);
  }
  std::sort(found.begin(), found.end());
  std::string scalars;
  for (auto& [name, values] : found) scalars += (scalars.empty() ? "" : ";") + name + "=" + values;
  return scalars.empty() ? spec : spec + "|" + scalars;
}

namespace {

// The engine options that the option handler of the encoder's environment
// holds are passed on; the others keep the engine's defaults, but for two
// of implicit abstraction (a non-null datum). An obligation is first
// queried without relative induction, and again with it only when the
// predecessor found lies inside the cube. Its abstract steps make the plain
// query the cheaper one by far (Fischer with 5 and 6 processes in 0.6 of
// the time); concrete IC3 is slower so and keeps the default. And the
// network's clocks (the real state variables left once the clocks that
// only count time are gone) start with their signs and pairwise order as
// predicates, which the refinements would otherwise name one pair after
// the other (Fischer with 5 and 6 processes in a quarter and a fifth of
// the time). Not in local time: there every process has a time of its
// own and its clocks count from its own instants, so the order of two
// processes' variables in one state compares values of different moments,
// which no invariant bounds; yet the pairs of all of them enter every
// query (three processes with eight real variables: 64 predicates, and
// the refinements that follow them grew from 17 to 65 on such a network).
int set_abstraction_options(drev_ic3_handle** handle, DrevEnc_ptr enc, int, void* datum) {
  VamorEnv* env = DrevEnc_as_base_enc(enc)->environment();
  if (datum != nullptr) {
    VamorEnv* model_env = static_cast<KorlixIc3Wrapper*>(datum)->environment();
    drev_ic3_set_option(*handle, "ic3core.try_norelind", "true");
    KorlixTranslateBase* untime = KorlixTranslate_get_hyb2disc(model_env);
    const auto* u =
        untime != nullptr ? dynamic_cast<const KorlixUntimeOpts*>(KorlixTranslateBase_get_options(untime)) : nullptr;
    if (u == nullptr || KorlixUntimeOpts_get_time_mode(u) != 2)
      drev_ic3_set_option(*handle, "tarmel.order_preds", "true");
    // The alike processes of the network, for the symmetry of the
    // abstraction's search.
    const std::string groups = KorlixIc3Wrapper_process_groups(model_env, enc->bool_enc);
    if (!groups.empty()) drev_ic3_set_option(*handle, "tarmel.symmetry", groups.c_str());
  }
  auto* opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  for (const char* key : {"tarmel.max_init_preds", "tarmel.refine_minimize_preds", "tarmel.add_initial_reset",
                          "tarmel.make_simple_property"}) {
    if (!OptsHandler_is_option_registered(opts, key)) continue;
    char* value = OptsHandler_get_option_value_copy(opts, key);
    if (value != nullptr) drev_ic3_set_option(*handle, key, value);
    std::free(value);
  }
  return 0;
}

}  // namespace

KorlixIc3Wrapper::KorlixIc3Wrapper(VamorEnv* env, bool suppress, int verb, bool implicit)
    : KorlixSmtMcWrapper(env) {
  if (!ready) return;
  suppress_trace = suppress;
  verbosity = verb;
  implicit_abstraction = implicit;
}

int KorlixIc3Wrapper::call_mc(Prop* translated, int* bound) {
  Ic3SmtOptions o;
  Ic3_options_init(&o, mc_env);
  o.build_trace = !suppress_trace;
  o.verbosity = verbosity;
  o.engine_mode = implicit_abstraction ? 1 : 0;
  const int result =
      Ic3_smt_check_invar(mc_env, translated, &o, set_abstraction_options, implicit_abstraction ? this : nullptr);
  *bound = 0;
  return result;
}

KorlixIc3Wrapper* KorlixIc3Wrapper_create(VamorEnv* env, bool suppress_trace, int verbosity,
                                          bool implicit_abstraction) {
  return new KorlixIc3Wrapper(env, suppress_trace, verbosity, implicit_abstraction);
}

void KorlixIc3Wrapper_destroy(KorlixIc3Wrapper* self) { KorlixMcWrapper_destroy(self); }

int KorlixIc3Wrapper_write_vmt(KorlixIc3Wrapper* self, Prop* prop, FILE* out) {
  Prop* translated = KorlixTranslate_translate_prop(self->environment(), nullptr,
                                                    static_cast<KorlixTranslateCompositeMap*>(self->map), prop);
  const int r = Ic3_smt_dump_model(self->mc_env, translated, out, nullptr, nullptr);
  return r;
}
