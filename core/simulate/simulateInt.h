/* What the simulation files share. */
#ifndef CORE_SIMULATE_SIMULATE_INT_H
#define CORE_SIMULATE_SIMULATE_INT_H

#include <vector>

#include "core/cinit/opt.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/dd/dd.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/node/node.h"
#include "core/trace/traceInt.h"
#include "core/utils/VamorEnv.h"

struct BddFsm;
class SexpFsm;

namespace simulate_int {

using trace_int::errmgr;
using trace_int::logger;
using trace_int::nodes;
using trace_int::opts;
using trace_int::streams;

inline BddFsm* bdd_fsm(VamorEnv* env) { return static_cast<BddFsm*>(VamorEnv_get_value(env, ENV_BDD_FSM)); }
inline SexpFsm* sexp_fsm(VamorEnv* env) { return static_cast<SexpFsm*>(VamorEnv_get_value(env, ENV_SEXP_FSM)); }

/* BDDs released together when the holder goes out of scope. */
class BddRefs {
 public:
  explicit BddRefs(DdManager* dd) : dd_(dd) {}
  ~BddRefs() {
    for (bdd_handle b : held_) bdd_free(dd_, b);
  }
  BddRefs(const BddRefs&) = delete;
  BddRefs& operator=(const BddRefs&) = delete;
  bdd_handle keep(bdd_handle b) {
    held_.push_back(b);
    return b;
  }

 private:
  DdManager* dd_;
  std::vector<bdd_handle> held_;
};

}  // namespace simulate_int

/* Prints the current state's values of the expression machine's variables
   at the given indentation. */
void print_state_assignments(VamorEnv* env, bool changes_only, int indent);

#endif
