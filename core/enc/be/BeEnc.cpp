// The BE encoder: layout of untimed and timed blocks, commit and removal of
// layers, index queries and shifting of formulas in time.
#include "core/enc/be/BeEnc.h"

#include <climits>

#include "core/compile/symb_table/SymbLayer.h"
#include "core/node/node.h"
#include "core/node/node_types.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

const char* kSource = "core/enc/be/BeEnc";

int verbose(const BeEnc* self) {
  return OptsHandler_get_int_option_value(
      static_cast<OptsHandler*>(VamorEnv_get_value(self->environment(), ENV_OPTS_HANDLER)), "verbose_level");
}
Logger* logger(const BeEnc* self) {
  VamorEnv* env = self->environment();
  return VamorEnv_has_value(env, ENV_LOGGER) ? static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER)) : nullptr;
}
MasterPrinter* printer(const BeEnc* self) {
  return static_cast<MasterPrinter*>(VamorEnv_get_value(self->environment(), ENV_WFF_PRINTER));
}

// These give the sizes of the untimed block and of one timed block, the start of block t, and the
// whole layout. With S=2, F=1, I=1 and maxTime=1 they are 6, 4, 6 + 4t and 14. While maxTime is -1
// the layout is the untimed block alone.
int usize(const BeEnc* s) { return 2 * s->S + s->F + s->I; }
int bsize(const BeEnc* s) { return s->S + s->F + s->I; }
int base(const BeEnc* s, int t) { return usize(s) + t * bsize(s); }
int total(const BeEnc* s) { return usize(s) + bsize(s) * (s->maxTime + 1); }

// Classifies a logical position, not a physical index. Timed positions and negative ones both give
// BE_VAR_TYPE_ERROR.
int kind_of(const BeEnc* s, int l) {
  if (l < 0) return BE_VAR_TYPE_ERROR;
  if (l < s->S) return BE_VAR_TYPE_CURR;
  if (l < s->S + s->F) return BE_VAR_TYPE_FROZEN;
  if (l < bsize(s)) return BE_VAR_TYPE_INPUT;
  if (l < usize(s)) return BE_VAR_TYPE_NEXT;
  return BE_VAR_TYPE_ERROR;
}

void ensure_log(BeEnc* s, size_t n) {
  if (s->log2phy.size() < n) s->log2phy.resize(n, -1);
}
void ensure_phy(BeEnc* s, size_t n) {
  if (s->phy2log.size() < n) s->phy2log.resize(n, -1);
}

// Binds logical position l to a physical variable in both directions. A freed physical index is
// reused before a new one is taken; maxPhy starts at 0 and is incremented first, so new indices
// begin at 1. A null name marks a timed variable, which enters neither name table.
void be_enc_create_var(BeEnc* s, int l, node_ptr name) {
  int p;
  if (!s->freeIndices.empty()) {
    p = s->freeIndices.front();
    s->freeIndices.pop_front();
  } else {
    p = ++s->maxPhy;
  }
  be_ptr v = Be_Index2Var(s->beMgr, p);
  Logger* lg = logger(s);
  if (verbose(s) > 4 && lg != nullptr) {
    if (name != nullptr)
      Logger_nlog(lg, printer(s), "BeEnc: creating untimed variable '%N' at log index %d, phy index %d\n", name, l,
                  p);
    else
      Logger_log(lg, "BeEnc: creating timed variable at log index %d, phy index %d\n", l, p);
  }
  ensure_log(s, static_cast<size_t>(l) + 1);
  ensure_phy(s, static_cast<size_t>(p) + 1);
  s->log2phy[static_cast<size_t>(l)] = p;
  s->phy2log[static_cast<size_t>(p)] = l;
  if (name != nullptr) {
    s->name2be[name] = v;
    if (l < static_cast<int>(s->index2name.size())) s->index2name[static_cast<size_t>(l)] = name;
  }
}

/* Grows the capacities with a margin of half the accumulated demand, so
   extending the unrolling by one step does not reallocate every time. */
void be_enc_reserve(BeEnc* s, int n) {
  // Freed indices cover part of the demand. On an empty encoder with n = 10 the physical need is
  // 11, margin becomes 5 and the capacity 16; the logical need is then 10, margin becomes 7 and
  // that capacity 17.
  int needed = s->maxPhy + n + 1 - static_cast<int>(s->freeIndices.size());
  if (needed > s->phyCapacity) {
    s->margin = (s->margin + n) / 2;
    needed += s->margin;
    Be_Manager_reserve(s->beMgr, needed);
    ensure_phy(s, static_cast<size_t>(needed));
    s->phyCapacity = needed;
  }
  needed = (s->F + s->I) + 2 * s->S + n + bsize(s) * (s->maxTime + 1);
  if (needed > s->logCapacity) {
    s->margin = (s->margin + n) / 2;
    needed += s->margin;
    ensure_log(s, static_cast<size_t>(needed));
    s->logCapacity = needed;
  }
}

// Appends blocks maxTime + 1 to t; a t already covered, or a negative one, returns at once.
// maxTime is raised last because be_enc_reserve counts the new entries on top of the old total.
void be_enc_extend_timed_blocks(BeEnc* s, int t) {
  const int T = s->maxTime;
  if (t <= T) return;
  be_enc_reserve(s, (t - T) * bsize(s));
  const int b = bsize(s);
  for (int i = base(s, T + 1); i < base(s, t + 1); ++i) {
    // Timed blocks start at S plus a multiple of b, so this is the position inside the block. With
    // S=2, F=1, I=1, i=8 gives 6 % 4 = 2, the frozen entry. If b is 0 the loop is empty and
    // nothing is divided.
    const int q = (i - s->S) % b;
    if (s->F > 0 && q >= s->S && q < s->S + s->F) {
      ensure_log(s, static_cast<size_t>(i) + 1);
      s->log2phy[static_cast<size_t>(i)] = s->log2phy[static_cast<size_t>(q)];
    } else {
      be_enc_create_var(s, i, nullptr);
    }
  }
  s->maxTime = t;
}

/* Where an entry of the layout (S, F, I, T) goes in the layout with the
   part sizes S2, F2, I2; timed frozen entries are marked so that they never
   claim the physical-to-logical entry of their shared variable. */
struct Relayout {
  int S, F, I, S2, F2, I2;
  // New variables of a part come after its old ones. Going from S=1, F=1, I=1 to S2=2 moves next
  // state 3 to 4, timed state 4 to 6 and timed frozen 5 to 8, leaving 1, 5 and 7 open.
  int map(int l, bool* timedFrozen) const {
    const int b = S + F + I, u = 2 * S + F + I, b2 = S2 + F2 + I2, u2 = 2 * S2 + F2 + I2;
    *timedFrozen = false;
    if (l < S) return l;
    if (l < S + F) return S2 + (l - S);
    if (l < b) return S2 + F2 + (l - S - F);
    if (l < u) return b2 + (l - b);
    const int t = (l - u) / b, q = (l - u) % b;
    const int nb = u2 + t * b2;
    if (q < S) return nb + q;
    if (q < S + F) {
      *timedFrozen = true;
      return nb + S2 + (q - S);
    }
    return nb + S2 + F2 + (q - S - F);
  }
};

// Spreads the entries over the larger layout, with -1 where new variables will go. Physical
// indices do not change, so existing BE variables keep their meaning. Fresh tables are filled
// because a target position may still hold an unread entry.
void relayout(BeEnc* s, int ns, int nf, int ni) {
  Relayout r{s->S, s->F, s->I, s->S + ns, s->F + nf, s->I + ni};
  const int oldTotal = total(s);
  const int newU = 2 * r.S2 + r.F2 + r.I2;
  const int newTotal = newU + (r.S2 + r.F2 + r.I2) * (s->maxTime + 1);
  std::vector<int> l2p(std::max(s->log2phy.size(), static_cast<size_t>(newTotal)), -1);
  std::vector<node_ptr> names(static_cast<size_t>(newU), nullptr);
  for (int l = 0; l < oldTotal; ++l) {
    bool timedFrozen;
    const int nl = r.map(l, &timedFrozen);
    const int p = s->log2phy[static_cast<size_t>(l)];
    l2p[static_cast<size_t>(nl)] = p;
    if (p >= 0 && !timedFrozen) s->phy2log[static_cast<size_t>(p)] = nl;
    if (l < static_cast<int>(s->index2name.size()) && nl < newU)
      names[static_cast<size_t>(nl)] = s->index2name[static_cast<size_t>(l)];
  }
  s->log2phy.swap(l2p);
  s->index2name.swap(names);
}

void be_enc_instantiate_var(BeEnc* s, node_ptr name, int ni, int ns, int nf, int i, int kind) {
  const int S2 = s->S + ns, F2 = s->F + nf, I2 = s->I + ni, B2 = S2 + F2 + I2;
  const int T = s->maxTime;
  VamorEnv* env = s->environment();
  if (kind == KIND_INPUT_VAR) {
    const int l = S2 + F2 + s->I + i;
    be_enc_create_var(s, l, name);
    for (int t = 0; t <= T; ++t) be_enc_create_var(s, l + S2 + (t + 1) * B2, nullptr);
  } else if (kind == KIND_STATE_VAR) {
    const int l = s->S + i;
    be_enc_create_var(s, l, name);
    node_ptr next = NodeMgr_find_node(static_cast<NodeMgr_ptr>(VamorEnv_get_value(env, ENV_NODE_MGR)), NEXT, name,
                                      nullptr);
    be_enc_create_var(s, S2 + F2 + I2 + s->S + i, next);
    for (int t = 0; t <= T; ++t) be_enc_create_var(s, l + S2 + (t + 1) * B2, nullptr);
  } else if (kind == KIND_FROZEN_VAR) {
    const int l = S2 + s->F + i;
    be_enc_create_var(s, l, name);
    const int p = s->log2phy[static_cast<size_t>(l)];
    for (int t = 0; t <= T; ++t) {
      const size_t at = static_cast<size_t>(l + S2 + (t + 1) * B2);
      ensure_log(s, at + 1);
      s->log2phy[at] = p;
    }
  } else {
    ErrorMgr_internal_error(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)),
                            "be_enc_instantiate_var: undefined identifier");
  }
}

std::vector<node_ptr> bool_vars(SymbLayer_ptr layer, uint32_t mask) {
  std::vector<node_ptr> vars;
  SymbLayerIter iter;
  SymbLayer_gen_iter(layer, &iter, mask);
  SymbLayer_iter_set_filter(layer, &iter, SymbLayer_iter_filter_bool_vars, nullptr);
  for (; !SymbLayer_iter_is_end(layer, &iter); SymbLayer_iter_next(layer, &iter))
    vars.push_back(SymbLayer_iter_get_symbol(layer, &iter));
  return vars;
}

void encode_layer(BeEnc* s, SymbLayer_ptr layer) {
  Logger* lg = logger(s);
  const bool talk = verbose(s) > 2 && lg != nullptr;
  if (talk) {
    Logger_log(lg, "BeEnc: encoding layer %s\n", SymbLayer_get_name(layer));
    Logger_inc_indent_size(lg);
  }
  const std::vector<node_ptr> inputs = bool_vars(layer, KIND_INPUT_VAR);
  const std::vector<node_ptr> states = bool_vars(layer, KIND_STATE_VAR);
  const std::vector<node_ptr> frozens = bool_vars(layer, KIND_FROZEN_VAR);
  const int ni = static_cast<int>(inputs.size()), ns = static_cast<int>(states.size()),
            nf = static_cast<int>(frozens.size());
  const int T = s->maxTime;
  // A state variable needs a current, a next and T + 1 timed entries, hence T + 3; the others need
  // T + 2. With T = 1, two states and one input take 4 * 2 + 3 = 11. Frozen variables share a
  // physical index, so physically this is an upper bound.
  const int d = (T + 3) * ns + (T + 2) * (nf + ni);
  if (d > 0) {
    // The order matters: the reserve counts from the old sizes, relayout opens the gaps, the loop
    // fills them, and the sizes are raised at the end. Raising S earlier would displace the
    // positions be_enc_instantiate_var computes.
    be_enc_reserve(s, d);
    relayout(s, ns, nf, ni);
    struct Group {
      const std::vector<node_ptr>* vars;
      int kind;
      const char* text;
    } groups[] = {{&inputs, KIND_INPUT_VAR, "BeEnc: encoding %d input variables...\n"},
                  {&states, KIND_STATE_VAR, "BeEnc: encoding %d state variables...\n"},
                  {&frozens, KIND_FROZEN_VAR, "BeEnc: encoding %d frozen variables...\n"}};
    for (const Group& g : groups) {
      const bool say = verbose(s) > 3 && lg != nullptr;
      if (say) {
        Logger_log(lg, g.text, static_cast<int>(g.vars->size()));
        Logger_inc_indent_size(lg);
      }
      for (size_t i = 0; i < g.vars->size(); ++i)
        be_enc_instantiate_var(s, (*g.vars)[i], ni, ns, nf, static_cast<int>(i), g.kind);
      if (say) Logger_dec_indent_size(lg);
    }
    s->I += ni;
    s->S += ns;
    s->F += nf;
  }
  if (talk) Logger_dec_indent_size(lg);
}

// Frees physical index p, forgets its name and queues it for reuse. Its position stays behind as a
// hole, so the other variables keep their places until compact runs.
void remove_index(BeEnc* s, int p) {
  const int l = s->phy2log[static_cast<size_t>(p)];
  node_ptr n = l < static_cast<int>(s->index2name.size()) ? s->index2name[static_cast<size_t>(l)] : nullptr;
  Logger* lg = logger(s);
  if (verbose(s) > 4 && lg != nullptr) {
    if (n != nullptr)
      Logger_nlog(lg, printer(s), "BeEnc: removing untimed variable '%N' at log index %d, phy index %d\n", n, l, p);
    else
      Logger_log(lg, "BeEnc: removing timed variable at log index %d, phy index %d\n", l, p);
  }
  if (n != nullptr) {
    s->name2be.erase(n);
    s->index2name[static_cast<size_t>(l)] = nullptr;
  }
  s->phy2log[static_cast<size_t>(p)] = -1;
  s->log2phy[static_cast<size_t>(l)] = -1;
  s->freeIndices.push_back(p);
  // Timed entries of a frozen variable repeat its physical index and have no phy2log entry of
  // their own, so they must be cleared together with it.
  if (s->F > 0 && kind_of(s, l) == BE_VAR_TYPE_FROZEN)
    for (int t = 0; t <= s->maxTime; ++t) s->log2phy[static_cast<size_t>(l + base(s, t))] = -1;
}

/* Drops the removed entries, keeping the order of the rest; the parts
   shrink by the entries removed from the untimed block. */
void compact(BeEnc* s) {
  const int oldTotal = total(s);
  const int u = usize(s), b = bsize(s);
  int j = 0, rs = 0, rf = 0, ri = 0, removed = 0;
  std::vector<node_ptr> names(s->index2name.size(), nullptr);
  for (int l = 0; l < oldTotal; ++l) {
    const int p = s->log2phy[static_cast<size_t>(l)];
    const int k = kind_of(s, l);
    if (p == -1) {
      ++removed;
      if (k == BE_VAR_TYPE_CURR) ++rs;
      else if (k == BE_VAR_TYPE_FROZEN) ++rf;
      else if (k == BE_VAR_TYPE_INPUT) ++ri;
      continue;
    }
    s->log2phy[static_cast<size_t>(j)] = p;
    const bool timedFrozen = l >= u && ((l - u) % b) >= s->S && ((l - u) % b) < s->S + s->F;
    // A timed frozen entry must not replace the link from the shared variable to its untimed
    // position, which the time and name queries rely on.
    if (!timedFrozen) s->phy2log[static_cast<size_t>(p)] = j;
    if (l < static_cast<int>(s->index2name.size()) && j < static_cast<int>(names.size()))
      names[static_cast<size_t>(j)] = s->index2name[static_cast<size_t>(l)];
    ++j;
  }
  for (int l = j; l < oldTotal; ++l) s->log2phy[static_cast<size_t>(l)] = -1;
  s->S -= rs;
  s->F -= rf;
  s->I -= ri;
  names.resize(static_cast<size_t>(usize(s)));
  s->index2name.swap(names);
  Logger* lg = logger(s);
  if (verbose(s) > 5 && lg != nullptr && removed > 0)
    Logger_log(lg, "BeEnc: compacted the log block of %d untimed indices, %d total indices\n", 2 * rs + rf + ri,
               removed);
}

// Removes all variables of the layer before compacting once, since l, base and kind_of assume the
// old layout throughout the loop. A name without a BE variable is skipped.
void unencode_layer(BeEnc* s, SymbLayer_ptr layer) {
  Logger* lg = logger(s);
  const bool talk = verbose(s) > 3 && lg != nullptr;
  if (talk) {
    Logger_log(lg, "BeEnc: removing layer %s\n", SymbLayer_get_name(layer));
    Logger_inc_indent_size(lg);
  }
  VamorEnv* env = s->environment();
  for (node_ptr name : bool_vars(layer, KIND_MASK_VARS)) {
    if (verbose(s) > 4 && lg != nullptr) Logger_nlog(lg, printer(s), "Preparing to remove var '%N' ... \n", name);
    auto found = s->name2be.find(name);
    if (found == s->name2be.end()) continue;
    const int p = Be_Var2Index(s->beMgr, found->second);
    const int l = s->phy2log[static_cast<size_t>(p)];
    // Position and kind are read before remove_index clears the phy2log entry they come from.
    const int k = kind_of(s, l);
    remove_index(s, p);
    if (k == BE_VAR_TYPE_CURR) {
      node_ptr next = NodeMgr_find_node(static_cast<NodeMgr_ptr>(VamorEnv_get_value(env, ENV_NODE_MGR)), NEXT,
                                        name, nullptr);
      auto nf = s->name2be.find(next);
      if (nf != s->name2be.end()) remove_index(s, Be_Var2Index(s->beMgr, nf->second));
    }
    if (k == BE_VAR_TYPE_CURR || k == BE_VAR_TYPE_INPUT)
      for (int t = 0; t <= s->maxTime; ++t) {
        const int tp = s->log2phy[static_cast<size_t>(l + base(s, t))];
        if (tp >= 0) remove_index(s, tp);
      }
  }
  compact(s);
  if (talk) Logger_dec_indent_size(lg);
}

void clean_memo(BeEnc* s) {
  Logger* lg = logger(s);
  if (verbose(s) > 4 && lg != nullptr) Logger_log(lg, "BeEnc: Cleaning up the shifting memoizing cache.\n");
  s->shiftMemo.clear();
}

// Rewrites an untimed formula, sending its current, frozen, input and next parts to times c, f, i
// and n. shiftArray holds the target position of each untimed position, and log2phy and phy2log
// link positions to variables. Blocks for non-negative times must already exist, which
// BeEnc_shift_exp_at_times ensures.
be_ptr be_enc_shift_exp_at_times(BeEnc* s, be_ptr e, int c, int f, int i, int n) {
  const auto key = std::make_tuple(e, c, f, i, n);
  auto hit = s->shiftMemo.find(key);
  if (hit != s->shiftMemo.end()) return hit->second;
  if (Be_IsConstant(s->beMgr, e)) {
    s->shiftMemo[key] = e;
    return e;
  }
  const int S = s->S, F = s->F, I = s->I;
  if (static_cast<int>(s->shiftArray.size()) < usize(s)) s->shiftArray.resize(static_cast<size_t>(usize(s)));
  auto invalid = [] { Utils_reached_invalid_code(kSource, __LINE__, "be_enc_shift_exp_at_times"); };
  for (int j = 0; j < S; ++j) {
    int& v = s->shiftArray[static_cast<size_t>(j)];
    // With S=2, F=1, I=1, state 1 goes to 11 for c = 1, to 5 for untimed next, and stays at 1 for
    // current or keep. INT_MAX is no position of the layout; it marks a kind that must not occur
    // in e.
    if (c >= 0) v = base(s, c) + j;
    else if (c == BE_TIME_UNTIMED_NEXT) v = bsize(s) + j;
    else if (c == BE_TIME_UNTIMED_CURR || c == BE_TIME_UNTIMED_KEEP) v = j;
    else if (c == BE_TIME_FORBIDDEN) v = INT_MAX;
    else invalid();
  }
  for (int k = 0; k < F; ++k) {
    int& v = s->shiftArray[static_cast<size_t>(S + k)];
    if (f >= 0) v = base(s, f) + S + k;
    else if (f == BE_TIME_UNTIMED_KEEP) v = S + k;
    else if (f == BE_TIME_FORBIDDEN) v = INT_MAX;
    else invalid();
  }
  for (int k = 0; k < I; ++k) {
    int& v = s->shiftArray[static_cast<size_t>(S + F + k)];
    if (i >= 0) v = base(s, i) + S + F + k;
    else if (i == BE_TIME_UNTIMED_KEEP) v = S + F + k;
    else if (i == BE_TIME_FORBIDDEN) v = INT_MAX;
    else invalid();
  }
  for (int j = 0; j < S; ++j) {
    int& v = s->shiftArray[static_cast<size_t>(bsize(s) + j)];
    if (n >= 0) v = base(s, n) + j;
    else if (n == BE_TIME_UNTIMED_CURR) v = j;
    else if (n == BE_TIME_UNTIMED_NEXT || n == BE_TIME_UNTIMED_KEEP) v = bsize(s) + j;
    else if (n == BE_TIME_FORBIDDEN) v = INT_MAX;
    else invalid();
  }
  be_ptr r = Be_LogicalVarSubst(s->beMgr, e, s->shiftArray.data(), s->log2phy.data(), s->phy2log.data());
  s->shiftMemo[key] = r;
  return r;
}

// Equivalent to a shift to times t, t, t and t + 1, and shares the memo under that key. One offset
// suffices because next state directly follows the first B positions: with S=2, F=1, I=1 and t=0,
// adding 6 takes state 1 to 7 in block 0 and its next, 5, to 11 in block 1.
be_ptr be_enc_untimed_expr_to_timed(BeEnc* s, be_ptr e, int t) {
  const auto key = std::make_tuple(e, t, t, t, t + 1);
  auto hit = s->shiftMemo.find(key);
  if (hit != s->shiftMemo.end()) return hit->second;
  be_ptr r = Be_IsConstant(s->beMgr, e)
                 ? e
                 : Be_LogicalShiftVar(s->beMgr, e, base(s, t), s->log2phy.data(), s->phy2log.data());
  s->shiftMemo[key] = r;
  return r;
}

}  // namespace

BeEnc::BeEnc(SymbTable_ptr st, BoolEnc* boolEnc)
    : BoolEncClient(st, boolEnc), beMgr(Be_RbcManager_create(SymbTable_get_environment(st), 0)) {}

BeEnc::~BeEnc() {
  Logger* lg = logger(this);
  if (verbose(this) > 4 && lg != nullptr) Logger_log(lg, "BeEnc: Cleaning up the shifting memoizing cache.\n");
  Be_RbcManager_destroy(beMgr);
}

// The base class commits first, then the layer and its optional Boolean companion are encoded. The
// companion's variables therefore follow the layer's own in each part of the layout.
void BeEnc::commit_layer(const char* layerName) {
  BoolEncClient::commit_layer(layerName);
  SymbLayer_ptr layer = SymbTable_get_layer(symbTable, layerName);
  const char* boolName = BoolEnc_scalar_layer_to_bool_layer(environment(), layerName);
  SymbLayer_ptr boolLayer = SymbTable_get_layer(symbTable, boolName);
  if (boolLayer != nullptr) BoolEncClient::commit_layer(boolName);
  encode_layer(this, layer);
  if (boolLayer != nullptr) encode_layer(this, boolLayer);
  clean_memo(this);
}

// Variables are dropped while the layers are still registered with the base class, because the
// names are read from them. The memo must go too: freed physical indices are handed out again, and
// an old result would then refer to other variables.
void BeEnc::remove_layer(const char* layerName) {
  SymbLayer_ptr layer = SymbTable_get_layer(symbTable, layerName);
  const char* boolName = BoolEnc_scalar_layer_to_bool_layer(environment(), layerName);
  SymbLayer_ptr boolLayer = SymbTable_get_layer(symbTable, boolName);
  unencode_layer(this, layer);
  if (boolLayer != nullptr) unencode_layer(this, boolLayer);
  BoolEncClient::remove_layer(layerName);
  if (boolLayer != nullptr) BoolEncClient::remove_layer(boolName);
  clean_memo(this);
}

BeEnc_ptr BeEnc_create(SymbTable_ptr st, BoolEnc_ptr boolEnc) { return new BeEnc(st, boolEnc); }
void BeEnc_destroy(BeEnc_ptr self) { delete self; }
Be_Manager* BeEnc_get_be_manager(const BeEnc* self) { return self->beMgr; }
int BeEnc_get_state_vars_num(const BeEnc* self) { return self->S; }
int BeEnc_get_frozen_vars_num(const BeEnc* self) { return self->F; }
int BeEnc_get_input_vars_num(const BeEnc* self) { return self->I; }
int BeEnc_get_untimed_vars_num(const BeEnc* self) { return bsize(self); }
int BeEnc_get_max_time(const BeEnc* self) { return self->maxTime; }

be_ptr BeEnc_name_to_var(const BeEnc* self, node_ptr name) {
  auto it = self->name2be.find(name);
  return it == self->name2be.end() ? nullptr : it->second;
}
int BeEnc_name_to_index(const BeEnc* self, node_ptr name) {
  return BeEnc_var_to_index(self, BeEnc_name_to_var(self, name));
}
int BeEnc_var_to_index(const BeEnc* self, be_ptr var) { return Be_Var2Index(self->beMgr, var); }
be_ptr BeEnc_index_to_var(const BeEnc* self, int index) { return Be_Index2Var(self->beMgr, index); }
node_ptr BeEnc_index_to_name(const BeEnc* self, int index) {
  return self->index2name[static_cast<size_t>(self->phy2log[static_cast<size_t>(index)])];
}
node_ptr BeEnc_var_to_name(const BeEnc* self, be_ptr var) {
  return BeEnc_index_to_name(self, BeEnc_var_to_index(self, var));
}
// Gives -1 for an untimed variable and also for a frozen one, whose single physical index links to
// the untimed position.
int BeEnc_index_to_time(const BeEnc* self, int index) {
  const int l = self->phy2log[static_cast<size_t>(index)];
  return l < usize(self) ? -1 : (l - usize(self)) / bsize(self);
}
// Next and timed state variables lead to their current-state index. With S=2, F=1, I=1, position
// 11 gives (11 - 2) % 4 = 1, which is state 1.
int BeEnc_index_to_untimed_index(const BeEnc* self, int index) {
  const int l = self->phy2log[static_cast<size_t>(index)];
  int ul = l;
  if (kind_of(self, l) == BE_VAR_TYPE_NEXT) ul = l - bsize(self);
  else if (l >= usize(self)) ul = (l - self->S) % bsize(self);
  return self->log2phy[static_cast<size_t>(ul)];
}
be_ptr BeEnc_var_to_untimed(const BeEnc* self, be_ptr var) {
  return BeEnc_index_to_var(self, BeEnc_index_to_untimed_index(self, BeEnc_var_to_index(self, var)));
}
// Expects an untimed index. A next variable lands in block time + 1, so that block must exist
// before the lookup; inputs extend equally far. A frozen variable comes back unchanged.
be_ptr BeEnc_index_to_timed(BeEnc_ptr self, int index, int time) {
  const int l = self->phy2log[static_cast<size_t>(index)];
  const int k = kind_of(self, l);
  be_enc_extend_timed_blocks(self, k == BE_VAR_TYPE_INPUT || k == BE_VAR_TYPE_NEXT ? time + 1 : time);
  return BeEnc_index_to_var(self, self->log2phy[static_cast<size_t>(l + base(self, time))]);
}
be_ptr BeEnc_var_to_timed(BeEnc_ptr self, be_ptr var, int time) {
  return BeEnc_index_to_timed(self, BeEnc_var_to_index(self, var), time);
}
be_ptr BeEnc_name_to_timed(BeEnc_ptr self, node_ptr name, int time) {
  return BeEnc_var_to_timed(self, BeEnc_name_to_var(self, name), time);
}
be_ptr BeEnc_var_curr_to_next(const BeEnc* self, be_ptr var) {
  const int l = self->phy2log[static_cast<size_t>(BeEnc_var_to_index(self, var))];
  return BeEnc_index_to_var(self, self->log2phy[static_cast<size_t>(l + bsize(self))]);
}
be_ptr BeEnc_var_next_to_curr(const BeEnc* self, be_ptr var) {
  const int l = self->phy2log[static_cast<size_t>(BeEnc_var_to_index(self, var))];
  return BeEnc_index_to_var(self, self->log2phy[static_cast<size_t>(l - bsize(self))]);
}

namespace {
// An index outside the table becomes -1, which kind_of turns into BE_VAR_TYPE_ERROR, so the
// untimed predicates answer false for it.
int logical(const BeEnc* self, int index) {
  return index < 0 || index >= static_cast<int>(self->phy2log.size()) ? -1 : self->phy2log[static_cast<size_t>(index)];
}
}  // namespace

bool BeEnc_is_index_untimed(const BeEnc* self, int index) {
  const int l = logical(self, index);
  return usize(self) > 0 && l >= 0 && l < usize(self);
}
bool BeEnc_is_index_untimed_curr(const BeEnc* self, int index) {
  return kind_of(self, logical(self, index)) == BE_VAR_TYPE_CURR;
}
bool BeEnc_is_index_untimed_frozen(const BeEnc* self, int index) {
  return kind_of(self, logical(self, index)) == BE_VAR_TYPE_FROZEN;
}
bool BeEnc_is_index_untimed_input(const BeEnc* self, int index) {
  return kind_of(self, logical(self, index)) == BE_VAR_TYPE_INPUT;
}
bool BeEnc_is_index_untimed_next(const BeEnc* self, int index) {
  return kind_of(self, logical(self, index)) == BE_VAR_TYPE_NEXT;
}
bool BeEnc_is_index_untimed_curr_frozen_input(const BeEnc* self, int index) {
  const int l = logical(self, index);
  return l >= 0 && l < bsize(self);
}
// Holds for an input at any time step. The index must be in use, as the untimed lookup reads
// phy2log directly.
bool BeEnc_is_index_input_var(const BeEnc* self, int index) {
  return BeEnc_is_index_untimed_input(self, BeEnc_index_to_untimed_index(self, index));
}
bool BeEnc_is_index_state_var(const BeEnc* self, int index) {
  return BeEnc_is_index_untimed_curr(self, BeEnc_index_to_untimed_index(self, index));
}

// Tries the parts in layout order and returns the physical index at the start of the first
// nonempty one whose kind is in the mask, or -1. With I=0, asking for input or next yields the
// first next-state variable.
int BeEnc_get_first_untimed_var_index(const BeEnc* self, int kinds) {
  const struct {
    int kind, start, size;
  } parts[] = {{BE_VAR_TYPE_CURR, 0, self->S},
               {BE_VAR_TYPE_FROZEN, self->S, self->F},
               {BE_VAR_TYPE_INPUT, self->S + self->F, self->I},
               {BE_VAR_TYPE_NEXT, bsize(self), self->S}};
  for (const auto& p : parts)
    if ((kinds & p.kind) != 0 && p.size > 0) return self->log2phy[static_cast<size_t>(p.start)];
  return -1;
}

// Steps in logical order but takes and returns physical indices. On leaving a kind, that kind and
// the earlier ones drop out of the mask and the walk resumes at the first variable of a remaining
// kind; leftover offset is not carried over. With S=2, F=0, I=1, one step from state 1 over all
// kinds gives the input.
int BeEnc_get_var_index_with_offset(const BeEnc* self, int index, int offset, int kinds) {
  if (index == -1) return -1;
  const int l = self->phy2log[static_cast<size_t>(index)];
  const int k = kind_of(self, l);
  const int l2 = l + offset;
  if (kind_of(self, l2) == k && (k & kinds) != 0) return self->log2phy[static_cast<size_t>(l2)];
  switch (k) {
    case BE_VAR_TYPE_CURR: kinds &= BE_VAR_TYPE_FROZEN | BE_VAR_TYPE_INPUT | BE_VAR_TYPE_NEXT; break;
    case BE_VAR_TYPE_FROZEN: kinds &= BE_VAR_TYPE_INPUT | BE_VAR_TYPE_NEXT; break;
    case BE_VAR_TYPE_INPUT: kinds &= BE_VAR_TYPE_NEXT; break;
    case BE_VAR_TYPE_NEXT: return -1;
    default: Utils_reached_invalid_code(kSource, __LINE__, "BeEnc_get_var_index_with_offset");
  }
  return BeEnc_get_first_untimed_var_index(self, kinds);
}

int BeEnc_get_next_var_index(const BeEnc* self, int index, int kinds) {
  return BeEnc_get_var_index_with_offset(self, index, 1, kinds);
}
bool BeEnc_is_index_valid(const BeEnc*, int index) { return index != -1; }

be_ptr BeEnc_shift_exp_at_times(BeEnc_ptr self, be_ptr e, int ctime, int ftime, int itime, int ntime) {
  // Symbolic times are negative, so if all four are symbolic the maximum is at most -1 and no
  // block is added.
  be_enc_extend_timed_blocks(self, std::max(std::max(ctime, ftime), std::max(itime, ntime)));
  return be_enc_shift_exp_at_times(self, e, ctime, ftime, itime, ntime);
}

be_ptr BeEnc_shift_curr_to_next(BeEnc_ptr self, be_ptr e) {
  return be_enc_shift_exp_at_times(self, e, BE_TIME_UNTIMED_NEXT, BE_TIME_UNTIMED_KEEP, BE_TIME_FORBIDDEN,
                                   BE_TIME_FORBIDDEN);
}

be_ptr BeEnc_untimed_expr_to_timed(BeEnc_ptr self, be_ptr e, int time) {
  // One block beyond time is needed because next-state variables in e land in block time + 1.
  be_enc_extend_timed_blocks(self, time + 1);
  return be_enc_untimed_expr_to_timed(self, e, time);
}

/* Both intervals are built as a loop over the steps, nested as the
   recursive definition nests them: and from the right end, or from the left. */
be_ptr BeEnc_untimed_to_timed_and_interval(BeEnc_ptr self, be_ptr e, int from, int to) {
  // An interval with from > to yields true. For 0 to 2 the result is ((true and e0) and e1) and
  // e2.
  be_ptr r = Be_Truth(self->beMgr);
  for (int t = from; t <= to; ++t) r = Be_And(self->beMgr, r, BeEnc_untimed_expr_to_timed(self, e, t));
  return r;
}

be_ptr BeEnc_untimed_to_timed_or_interval(BeEnc_ptr self, be_ptr e, int from, int to) {
  // An empty interval yields false. For 0 to 2 this builds e0 or (e1 or (e2 or false)); starting
  // at the latest step adds all needed blocks at once.
  be_ptr r = Be_Falsity(self->beMgr);
  for (int t = to; t >= from; --t) r = Be_Or(self->beMgr, BeEnc_untimed_expr_to_timed(self, e, t), r);
  return r;
}
