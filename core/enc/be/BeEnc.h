// The Boolean-expression encoder. Every Boolean variable of the committed
// layers gets a BE variable untimed (current, frozen, input, next) and one
// per time step of the unrolling. Variables live in two index spaces: the
// physical index (the BE variable, what the SAT solver sees) and the
// logical index (a position in a fixed layout of blocks), so that shifting a
// formula in time is one substitution over logical positions.
//
// Logical layout with B = S + F + I: the untimed block holds current state
// 0..S-1, frozen S..S+F-1, input S+F..S+F+I-1 and next state
// S+F+I..2S+F+I-1; timed block t starts at 2S+F+I + t*B and holds current,
// frozen and input in the same order. Frozen variables share one physical
// index across all steps.
#ifndef CORE_ENC_BE_BE_ENC_H
#define CORE_ENC_BE_BE_ENC_H

#include <deque>
#include <map>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "core/be/be.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bool/BoolEnc.h"

enum BeVarType {
  BE_VAR_TYPE_CURR = 1,
  BE_VAR_TYPE_FROZEN = 2,
  BE_VAR_TYPE_INPUT = 4,
  BE_VAR_TYPE_NEXT = 8,
  BE_VAR_TYPE_ERROR = 16,
  BE_VAR_TYPE_ALL = 15,
};
enum {
  BE_TIME_UNTIMED_NEXT = -1,
  BE_TIME_UNTIMED_CURR = -2,
  BE_TIME_UNTIMED_KEEP = -3,
  BE_TIME_FORBIDDEN = -4,
};

class BeEnc : public BoolEncClient {
 public:
  BeEnc(SymbTable_ptr st, BoolEnc* boolEnc);
  ~BeEnc() override;
  void commit_layer(const char* layerName) override;
  void remove_layer(const char* layerName) override;

  Be_Manager* beMgr;
  int phyCapacity = 0;
  int maxPhy = 0;
  int logCapacity = 0;
  int margin = 0;
  int maxTime = -1;
  int S = 0, F = 0, I = 0;
  std::deque<int> freeIndices;  // oldest freed first
  std::unordered_map<node_ptr, be_ptr> name2be;
  std::vector<node_ptr> index2name;  // untimed block only
  std::vector<int> log2phy;
  std::vector<int> phy2log;
  std::vector<int> shiftArray;
  std::map<std::tuple<be_ptr, int, int, int, int>, be_ptr> shiftMemo;
};
typedef BeEnc* BeEnc_ptr;

BeEnc_ptr BeEnc_create(SymbTable_ptr st, BoolEnc_ptr boolEnc);
void BeEnc_destroy(BeEnc_ptr self);
Be_Manager* BeEnc_get_be_manager(const BeEnc* self);
int BeEnc_get_state_vars_num(const BeEnc* self);
int BeEnc_get_frozen_vars_num(const BeEnc* self);
int BeEnc_get_input_vars_num(const BeEnc* self);
int BeEnc_get_untimed_vars_num(const BeEnc* self);
int BeEnc_get_max_time(const BeEnc* self);

be_ptr BeEnc_name_to_var(const BeEnc* self, node_ptr name);
int BeEnc_name_to_index(const BeEnc* self, node_ptr name);
int BeEnc_var_to_index(const BeEnc* self, be_ptr var);
be_ptr BeEnc_index_to_var(const BeEnc* self, int index);
node_ptr BeEnc_index_to_name(const BeEnc* self, int index);
node_ptr BeEnc_var_to_name(const BeEnc* self, be_ptr var);
int BeEnc_index_to_time(const BeEnc* self, int index);
int BeEnc_index_to_untimed_index(const BeEnc* self, int index);
be_ptr BeEnc_var_to_untimed(const BeEnc* self, be_ptr var);
be_ptr BeEnc_index_to_timed(BeEnc_ptr self, int index, int time);
be_ptr BeEnc_var_to_timed(BeEnc_ptr self, be_ptr var, int time);
be_ptr BeEnc_name_to_timed(BeEnc_ptr self, node_ptr name, int time);
be_ptr BeEnc_var_curr_to_next(const BeEnc* self, be_ptr var);
be_ptr BeEnc_var_next_to_curr(const BeEnc* self, be_ptr var);
bool BeEnc_is_index_untimed(const BeEnc* self, int index);
bool BeEnc_is_index_untimed_curr(const BeEnc* self, int index);
bool BeEnc_is_index_untimed_frozen(const BeEnc* self, int index);
bool BeEnc_is_index_untimed_input(const BeEnc* self, int index);
bool BeEnc_is_index_untimed_next(const BeEnc* self, int index);
bool BeEnc_is_index_untimed_curr_frozen_input(const BeEnc* self, int index);
bool BeEnc_is_index_input_var(const BeEnc* self, int index);
bool BeEnc_is_index_state_var(const BeEnc* self, int index);
int BeEnc_get_first_untimed_var_index(const BeEnc* self, int kinds);
int BeEnc_get_var_index_with_offset(const BeEnc* self, int index, int offset, int kinds);
int BeEnc_get_next_var_index(const BeEnc* self, int index, int kinds);
bool BeEnc_is_index_valid(const BeEnc* self, int index);

be_ptr BeEnc_shift_exp_at_times(BeEnc_ptr self, be_ptr e, int ctime, int ftime, int itime, int ntime);
be_ptr BeEnc_shift_curr_to_next(BeEnc_ptr self, be_ptr e);
be_ptr BeEnc_untimed_expr_to_timed(BeEnc_ptr self, be_ptr e, int time);
be_ptr BeEnc_untimed_to_timed_and_interval(BeEnc_ptr self, be_ptr e, int from, int to);
be_ptr BeEnc_untimed_to_timed_or_interval(BeEnc_ptr self, be_ptr e, int from, int to);

#endif
