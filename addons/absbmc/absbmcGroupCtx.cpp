// Interpolation groups and the group context of an abstract path.
#include "addons/absbmc/absbmcGroupCtx.h"

#include <algorithm>

#include "addons/absbmc/absbmcUtils.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "smt/api/drev.h"

namespace {

// Puts formulas into interpolation groups of the encoder's solver and keeps, per path, the ordered
// list of group ids. AbsBmc_assert_in_new_group yields an id, and AbsBmcGroupCtx_add_group records
// it. AbsBmcGroupCtx_get_itp_partition merges two such lists into one array, a prefix of which can
// be handed to AbsBmc_get_interpolant. Position in the list carries the meaning: even positions of
// a path context are state conditions and odd ones are transitions, so groups must be added in
// path order.
VamorEnv* env_of(DrevEnc* enc) { return enc->environment(); }

}  // namespace

AbsBmcGroupCtx::AbsBmcGroupCtx(DrevEnc* enc, bool owns) : EnvObject(enc->environment()), owns_encoder(owns), encoder(enc) {}

AbsBmcGroupCtx::~AbsBmcGroupCtx() {
  // A borrowed encoder is left alone because its owner still has to destroy it.
  if (owns_encoder && encoder != nullptr) DrevEnc_destroy(encoder);
}

void AbsBmc_assert_in_group(DrevEnc* enc, int group, node_ptr expr) {
  VamorEnv* env = env_of(enc);
  // The group is not restored afterwards, so it stays current in the solver after this function
  // returns.
  drev_set_itp_group(DrevEnc_get_solver_env(enc), group);
  DrevEnc_assert_expr(enc, expr);
  if (absbmc_verbose_ge(env, 5)) {
    SymbTable* st = static_cast<SymbTable*>(VamorEnv_get_value(env, ENV_SYMB_TABLE));
    Logger_log(absbmc_logger(env), "ASSERTED group %d time %d backtrack count  %d\n", group,
               ExprMgr_get_time(absbmc_exprs(env), st, expr), DrevEnc_get_backtrack_depth(enc));
    Logger_nlog(absbmc_logger(env), absbmc_wff_printer(env), "EXPRESSION %N\n\n", DrevEnc_normalize_expr(enc, expr));
  }
}

int AbsBmc_assert_in_new_group(DrevEnc* enc, node_ptr expr) {
  const int group = drev_create_itp_group(DrevEnc_get_solver_env(enc));
  // A negative id is the failure mark, tested before anything is asserted under it.
  if (group < 0)
    ErrorMgr_internal_error(absbmc_errors(env_of(enc)), "Could not create an interpolation group: %s\n",
                            drev_last_error_message(DrevEnc_get_solver_env(enc)));
  AbsBmc_assert_in_group(enc, group, expr);
  if (absbmc_verbose_ge(env_of(enc), 5))
    Logger_nlog(absbmc_logger(env_of(enc)), absbmc_wff_printer(env_of(enc)), "Asserted formula into group num %d\n%N\n",
                group, expr);
  return group;
}

node_ptr AbsBmc_get_interpolant(DrevEnc* enc, const std::vector<int>& groups, int n) {
  VamorEnv* env = env_of(enc);
  // Needs 0 <= n <= groups.size(). With the array of AbsBmcGroupCtx_get_itp_partition, n = 4 takes
  // the initial group and the three groups of the first step.
  std::vector<int> part(groups.begin(), groups.begin() + n);
  drev_term itp = drev_get_interpolant(DrevEnc_get_solver_env(enc), part.data(), part.size());
  if (itp.impl == nullptr)
    ErrorMgr_internal_error(absbmc_errors(env), "Error in the computation of interpolant.\n%s\n",
                            drev_last_error_message(DrevEnc_get_solver_env(enc)));
  if (absbmc_verbose_ge(env, 7))
    Logger_nlog(absbmc_logger(env), absbmc_wff_printer(env), "\ninterpolant size %d\n%N", n,
                DrevEnc_term_to_expr(enc, itp));
  // The caller gets the simplified form, while the log above prints the plain conversion.
  return DrevEnc_term_to_expr_simplified(enc, itp);
}

AbsBmcGroupCtx* AbsBmcGroupCtx_create(DrevEnc* enc, bool owns_encoder) { return new AbsBmcGroupCtx(enc, owns_encoder); }
void AbsBmcGroupCtx_destroy(AbsBmcGroupCtx* self) { Object_destroy(self); }

// Only records the id and asserts nothing. The depth is read at this moment, so call it before the
// encoder's backtrack depth changes from the one the group was made at.
void AbsBmcGroupCtx_add_group(AbsBmcGroupCtx* self, int group, node_ptr) {
  self->groups.emplace_back(group, DrevEnc_get_backtrack_depth(self->encoder));
}

DrevEnc* AbsBmcGroupCtx_get_enc(const AbsBmcGroupCtx* self) { return self->encoder; }
const std::vector<std::pair<int, int>>& AbsBmcGroupCtx_get_groups(const AbsBmcGroupCtx* self) { return self->groups; }
// Forgets the ids only; what was asserted in the solver stays there.
void AbsBmcGroupCtx_clear(AbsBmcGroupCtx* self) { self->groups.clear(); }

std::vector<int> AbsBmcGroupCtx_get_itp_partition(const AbsBmcGroupCtx* path, const AbsBmcGroupCtx* sim, int n,
                                                  int g_init) {
  // Slots for which no group has been recorded keep the value -1.
  std::vector<int> parts(static_cast<size_t>(3 * n + 1), -1);
  parts[0] = g_init;
  // A path has two groups per step, so at most 2n are used; a final state condition at position 2n
  // is left out.
  const size_t persistent = std::min(path->groups.size(), static_cast<size_t>(2 * n));
  // The added (j - 1) / 2 skips every third slot: j = 1, 2, 3, 4 go to slots 1, 2, 4, 5, leaving 3
  // and 6 free for the other context.
  for (size_t j = 1; j <= persistent; ++j) parts[j + (j - 1) / 2] = path->groups[j - 1].first;
  // The last group of sim is left out, and the test for empty keeps size() - 1 from wrapping
  // around. With three groups and n = 2, the first two land in slots 3 and 6.
  const size_t sims = sim->groups.empty() ? 0 : std::min(sim->groups.size() - 1, static_cast<size_t>(n));
  for (size_t i = 0; i < sims; ++i) parts[3 * (i + 1)] = sim->groups[i].first;
  VamorEnv* env = path->environment();
  if (absbmc_verbose_ge(env, 5)) {
    Logger* log = absbmc_logger(env);
    Logger_log(log, "\nFormula A for interpolation");
    Logger_log(log, "\npart_a[0] = Init Condition, group num %d", g_init);
    Logger_log(log, "Part_a:");
    for (int i = 0; i < n; ++i) Logger_log(log, " %d, ", parts[static_cast<size_t>(i)]);
    Logger_log(log, "\n");
  }
  return parts;
}

void AbsBmcGroupCtx_assert_abstraction_conds(AbsBmcGroupCtx* self, const std::vector<node_ptr>& conds, int n) {
  VamorEnv* env = self->environment();
  // Walks the even positions: with five groups and n = 2, positions 0, 2 and 4 receive conds[0],
  // conds[1] and conds[2].
  for (size_t pos = 0, j = 0; pos < self->groups.size() && static_cast<int>(j) <= n; pos += 2, ++j) {
    if (j >= conds.size() || conds[j] == nullptr) continue;
    const int group = self->groups[pos].first;
    // Reusing the existing id strengthens that part in place, so partitions computed earlier still
    // name the right groups.
    AbsBmc_assert_in_group(self->encoder, group, conds[j]);
    if (absbmc_verbose_ge(env, 5))
      Logger_nlog(absbmc_logger(env), absbmc_wff_printer(env), "Asserted new abstraction cond: group %d\n%N\n", group,
                  conds[j]);
  }
}

void AbsBmcGroupCtx_update_trans(AbsBmcGroupCtx* self, const std::vector<node_ptr>& conds, int n) {
  VamorEnv* env = self->environment();
  for (int s = 1; s <= n; ++s) {
    // Transition s sits just after state condition s - 1: s = 1 is position 1 and s = 2 is
    // position 3.
    const size_t pos = static_cast<size_t>(2 * s - 1);
    if (pos >= self->groups.size()) break;
    const int group = self->groups[pos].first;
    // Null entries are not skipped here, and conds must hold an entry for each step that has a
    // group.
    AbsBmc_assert_in_group(self->encoder, group, conds[static_cast<size_t>(s - 1)]);
    if (absbmc_verbose_ge(env, 3))
      Logger_log(absbmc_logger(env), "Updated step %d:  %d/%d,%d\n", s, group, 2 * s, 2 * s + 1);
    if (absbmc_verbose_ge(env, 5))
      Logger_log(absbmc_logger(env), "Updated trans condition at step %d using group %d\n", s - 1, group);
  }
}

int AbsBmcGroupCtx_get_eqabs_group(const AbsBmcGroupCtx* self, int s) {
  // A negative s turns into a huge position, but the sign test in the return rejects it before it
  // is used.
  const size_t pos = static_cast<size_t>(2 * s);
  return s >= 0 && pos < self->groups.size() ? self->groups[pos].first : -1;
}
