// The BDD encoder's blocks and gaps.
//
// Every group of variables a commit creates (a Boolean variable, or the bits
// of one scalar variable; state variables with their next-state variables)
// takes a run of consecutive levels that is reserved in the variables
// handler as a group.  The handler turns a group into a variable block of
// the package, and dynamic reordering moves a block as a whole: the bits of
// a word stay together and a next-state variable stays right below its
// current-state variable.
//
// Indices of removed variables are kept as gaps (runs of indices) and are
// reused by later commits.  Gaps are identified by indices, whose levels
// change with every reordering, so the runs of consecutive levels are
// recomputed from the current order whenever gaps are reused.
#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "core/compile/symb_table/SymbLayer.h"
#include "core/enc/bdd/BddEncOrder.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/VamorEnv.h"

namespace {

template <class... A>
void log_above(BddEnc_ptr self, int level, const char* fmt, A... args) {
  Logger* lg = BddEnc_logger(self);
  if (lg != nullptr && BddEnc_verbosity(self) > level) Logger_log(lg, fmt, args...);
}

/* Runs of consecutive levels among `levels` (sorted): (first, length). */
std::vector<std::pair<int, int>> level_runs(const std::vector<int>& levels) {
  std::vector<std::pair<int, int>> runs;
  for (int l : levels) {
    if (!runs.empty() && runs.back().first + runs.back().second == l) ++runs.back().second;
    else runs.emplace_back(l, 1);
  }
  return runs;
}

}  // namespace

int bdd_enc_create_block(BddEnc_ptr self, SymbLayer_ptr layer, int level, int n, int chunk, bool shared) {
  int obtained = level;
  GroupInfo_ptr g = VarsHandler_request_group(self->varsHandler, level, n, chunk, shared, &obtained);
  BddEnc::Block b;
  b.groups.push_back(g);
  b.chunk = chunk;
  self->blocksByLayer[layer].push_back(std::move(b));
  log_above(self, 4,
            "BddEnc: created a (%s) block of %lu variables: Asked from level %d, obtained from level %d to level %lu\n",
            shared ? "shared" : "not shared", static_cast<unsigned long>(n), level, obtained,
            static_cast<unsigned long>(obtained + n - 1));
  self->levelsUsed = std::max(self->levelsUsed, obtained + n - 1);
  return obtained;
}

namespace {

/* The run of levels taken without a group: what bdd_enc_create_block
   records and answers when the handler would make a new group there, the
   identifier it would have handed out passed over. */
int take_levels(BddEnc_ptr self, SymbLayer_ptr layer, int level, int n, int chunk) {
  if (!VarsHandler_range_is_untouched(self->varsHandler, level, n))
    return bdd_enc_create_block(self, layer, level, n, chunk, true);
  VarsHandler_pass_identifier(self->varsHandler);
  BddEnc::Block b;
  b.chunk = chunk;
  self->blocksByLayer[layer].push_back(std::move(b));
  self->levelsUsed = std::max(self->levelsUsed, level + n - 1);
  return level;
}

}  // namespace

int bdd_enc_remove_gap(BddEnc_ptr self, SymbLayer_ptr layer, int n, int chunk, bool levels_only) {
  DdManager* dd = self->dd;
  VarsHandler_refresh_levels(self->varsHandler);
  /* 1. candidate levels: the runs of consecutive levels inside each gap
     that are long enough for one chunk and that the handler can group */
  std::vector<int> candidates;
  bool done = false;
  for (const auto& [first, count] : self->gaps) {
    if (done) break;
    std::vector<int> levels;
    for (int i = first; i < first + count; ++i) levels.push_back(dd_level_of_index(dd, i));
    /* the runs in the gap's own index order: a run breaks where a level is
       not one more than the previous one */
    std::vector<std::pair<int, int>> runs;
    for (int l : levels) {
      if (!runs.empty() && runs.back().first + runs.back().second == l) ++runs.back().second;
      else runs.emplace_back(l, 1);
    }
    for (const auto& [low, len] : runs) {
      if (len < chunk || !VarsHandler_range_is_groupable(self->varsHandler, low, len, chunk)) continue;
      for (int k = 0; k < len; ++k) candidates.push_back(low + k);
      if (n == chunk) {
        done = true;
        break;
      }
    }
  }
  /* 2. the shortest run of candidates that holds n levels, lowest first */
  std::sort(candidates.begin(), candidates.end());
  int best = -1, best_len = INT_MAX;
  for (const auto& [low, len] : level_runs(candidates)) {
    if (len >= n && len < best_len) {
      best = low;
      best_len = len;
    }
  }
  /* 3. none: fresh levels below every level in use */
  if (best < 0) {
    const int level = self->levelsUsed + 1;
    self->levelsUsed += n;
    if (levels_only) return take_levels(self, layer, level, n, chunk);
    return bdd_enc_create_block(self, layer, level, n, chunk, true);
  }
  /* 4. cut the chunks of the run out of their gaps */
  log_above(self, 4, "BddEnc: removing gaps for reusing of %lu variables from level %d, index %d\n",
            static_cast<unsigned long>(n), best, dd_get_index_at_level(dd, best));
  for (int o = 0; o < n; o += chunk) {
    const int i = dd_get_index_at_level(dd, best + o);
    auto g = std::find_if(self->gaps.begin(), self->gaps.end(),
                          [&](const std::pair<int, int>& p) { return p.first <= i && i < p.first + p.second; });
    if (g == self->gaps.end()) {
      ErrorMgr_internal_error(static_cast<ErrorMgr*>(VamorEnv_get_value(self->environment(), ENV_ERROR_MANAGER)),
                              "bdd_enc_remove_gap: gap index=%d size=%d not found", i, chunk);
    }
    const int f = g->first, k = g->second;
    if (i == f && k == chunk) {
      self->gaps.erase(g);
    } else if (i == f) {
      *g = {f + chunk, k - chunk};
    } else if (i + chunk == f + k) {
      *g = {f, k - chunk};
    } else {
      *g = {f, i - f};
      self->gaps.insert(g + 1, {i + chunk, f + k - (i + chunk)});
    }
  }
  if (levels_only) return take_levels(self, layer, best, n, chunk);
  return bdd_enc_create_block(self, layer, best, n, chunk, true);
}

/* The list stays sorted by first index; an index right after a gap extends
   it, and an index right before the first gap extends that one.  Adjacent
   gaps are not merged beyond this. */
void bdd_enc_add_gap(BddEnc_ptr self, int a) {
  auto& gaps = self->gaps;
  for (size_t k = 0; k < gaps.size(); ++k) {
    if (a >= gaps[k].first) continue;
    if (k > 0 && a == gaps[k - 1].first + gaps[k - 1].second) ++gaps[k - 1].second;
    else if (k > 0) gaps.insert(gaps.begin() + static_cast<std::ptrdiff_t>(k), {a, 1});
    else if (a + 1 == gaps[k].first) gaps[k] = {a, gaps[k].second + 1};
    else gaps.insert(gaps.begin(), {a, 1});
    return;
  }
  if (!gaps.empty() && gaps.back().first + gaps.back().second == a) ++gaps.back().second;
  else gaps.emplace_back(a, 1);
}

void bdd_enc_release_all_blocks(BddEnc_ptr self) {
  /* each layer's message before the messages of its groups */
  if (BddEnc_verbosity(self) > 5) {
    while (!self->blocksByLayer.empty()) bdd_enc_release_layer_blocks(self, self->blocksByLayer.begin()->first);
    return;
  }
  std::vector<GroupInfo_ptr> ids;
  for (auto& [layer, blocks] : self->blocksByLayer) {
    for (auto b = blocks.rbegin(); b != blocks.rend(); ++b)
      for (auto g = b->groups.rbegin(); g != b->groups.rend(); ++g) ids.push_back(*g);
  }
  VarsHandler_free_groups(self->varsHandler, ids);
  self->blocksByLayer.clear();
}

void bdd_enc_release_layer_blocks(BddEnc_ptr self, SymbLayer_ptr layer) {
  auto it = self->blocksByLayer.find(layer);
  if (it == self->blocksByLayer.end()) return;
  log_above(self, 5, "BddEnc: removing dd groups associated with layer '%s'\n", SymbLayer_get_name(layer));
  // newest first, as in bdd_enc_unblock_for_order
  for (auto b = it->second.rbegin(); b != it->second.rend(); ++b)
    for (auto g = b->groups.rbegin(); g != b->groups.rend(); ++g) VarsHandler_free_group(self->varsHandler, *g);
  self->blocksByLayer.erase(it);
}

/* Before an order is imposed every block is dissolved (the new order may
   interleave the variables of two blocks); afterwards each block is made
   again over the runs of its variables that the order kept on consecutive
   levels, whole chunks only. */
void bdd_enc_unblock_for_order(BddEnc_ptr self) {
  for (auto& [layer, blocks] : self->blocksByLayer)
    for (auto b = blocks.rbegin(); b != blocks.rend(); ++b) {
      /* dissolving gives the identifier back too; newest first, so that the
         groups and blocks leave the ends of their lists */
      for (auto g = b->groups.rbegin(); g != b->groups.rend(); ++g) VarsHandler_dissolve_group(self->varsHandler, *g);
      b->groups.clear();
    }
}

void bdd_enc_reblock_after_order(BddEnc_ptr self) {
  DdManager* dd = self->dd;
  VarsHandler_refresh_levels(self->varsHandler);
  for (auto& [layer, blocks] : self->blocksByLayer)
    for (BddEnc::Block& b : blocks) {
      std::vector<int> levels;
      for (int i : b.indices) levels.push_back(dd_level_of_index(dd, i));
      std::sort(levels.begin(), levels.end());
      for (const auto& [low, len] : level_runs(levels)) {
        /* a run of whole chunks: for state variables, pairs that start with
           a current-state variable */
        const int first = dd_get_index_at_level(dd, low);
        if (len % b.chunk != 0 || (b.chunk == 2 && self->next2current[static_cast<size_t>(first)] != first))
          continue;
        if (!VarsHandler_range_is_groupable(self->varsHandler, low, len, b.chunk)) continue;
        int obtained = low;
        b.groups.push_back(VarsHandler_request_group(self->varsHandler, low, len, b.chunk, true, &obtained));
      }
    }
}

void bdd_enc_dissolve_committed_groups(BddEnc_ptr self) {
  for (auto& [layer, blocks] : self->blocksByLayer)
    log_above(self, 5, "BddEnc: dissolving dd groups associated with layer '%s'\n", SymbLayer_get_name(layer));
  bdd_enc_unblock_for_order(self);
  self->blocksByLayer.clear();
}
