// Interpolation groups of abstraction-based BMC: every part of an abstract
// path is asserted into a group of its own, so that the solver can later give
// interpolants between a prefix of the path and the rest, and so that a part
// can be strengthened in place. A group context records the groups of one
// path in order, each with the encoder's backtrack depth when it was made.
#pragma once

#include <utility>
#include <vector>

#include "core/node/node.h"
#include "core/utils/object.h"

class DrevEnc;

class AbsBmcGroupCtx : public EnvObject {
 public:
  AbsBmcGroupCtx(DrevEnc* enc, bool owns_encoder);
  ~AbsBmcGroupCtx() override;

  bool owns_encoder = false;
  DrevEnc* encoder = nullptr;
  std::vector<std::pair<int, int>> groups;  // (group id, backtrack depth)
};

/* Makes g current in E's solver and asserts expr. */
void AbsBmc_assert_in_group(DrevEnc* enc, int group, node_ptr expr);
/* A new group holding expr; its id. */
int AbsBmc_assert_in_new_group(DrevEnc* enc, node_ptr expr);
/* The interpolant of the first n groups of the array against every other
   asserted group, untimed. A solver failure is an internal error. */
node_ptr AbsBmc_get_interpolant(DrevEnc* enc, const std::vector<int>& groups, int n);

AbsBmcGroupCtx* AbsBmcGroupCtx_create(DrevEnc* enc, bool owns_encoder);
void AbsBmcGroupCtx_destroy(AbsBmcGroupCtx* self);
void AbsBmcGroupCtx_add_group(AbsBmcGroupCtx* self, int group, node_ptr expr);
DrevEnc* AbsBmcGroupCtx_get_enc(const AbsBmcGroupCtx* self);
const std::vector<std::pair<int, int>>& AbsBmcGroupCtx_get_groups(const AbsBmcGroupCtx* self);
void AbsBmcGroupCtx_clear(AbsBmcGroupCtx* self);
/* 3n + 1 ids: [g_init, eq_0, tr_1, ceq_0, eq_1, tr_2, ceq_1, ...], so that the
   first 3i + 1 are the groups that speak of times 0..2i. */
std::vector<int> AbsBmcGroupCtx_get_itp_partition(const AbsBmcGroupCtx* path, const AbsBmcGroupCtx* sim, int n,
                                                  int g_init);
/* Asserts conds[j] into the group of eq_j for j = 0..n (null entries are
   skipped). */
void AbsBmcGroupCtx_assert_abstraction_conds(AbsBmcGroupCtx* self, const std::vector<node_ptr>& conds, int n);
/* Asserts conds[s-1] into the group of tr_s for s = 1..n. */
void AbsBmcGroupCtx_update_trans(AbsBmcGroupCtx* self, const std::vector<node_ptr>& conds, int n);
/* The group of eq_s, or -1. */
int AbsBmcGroupCtx_get_eqabs_group(const AbsBmcGroupCtx* self, int s);
