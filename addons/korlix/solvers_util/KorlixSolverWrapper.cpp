// The outside-solver wrapper.
#include "addons/korlix/solvers_util/KorlixSolverWrapper.h"

#include <cstdio>
#include <cstdlib>

#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/drevlin/models/drevModels.h"
#include "addons/korlix/solvers_util/KorlixHySATDriver.h"
#include "addons/korlix/solvers_util/KorlixRAHDDriver.h"
#include "addons/korlix/solvers_util/KorlixZ3Driver.h"
#include "addons/korlix/solvers_util/korlixSolverUtils.h"
#include "addons/korlix/utils/korlixFileUtils.h"
#include "addons/korlix/utils/korlixResultUtils.h"
#include "core/compile/symb_table/SymbCache.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"

namespace {

const char* const kSource = "addons/korlix/solvers_util/KorlixSolverWrapper.cpp";

VamorEnv* env_of(KorlixSolverWrapper* self) { return kor_lix_solver_enc_env(self->enc); }
ErrorMgr* errmgr(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }

// Ends the whole process with status 4 and never returns, so callers need no value after it.
[[noreturn]] void invalid_code(const char* function, int line) {
  std::fprintf(stderr, "%s:%d:%s: reached invalid code\n", kSource, line, function);
  std::exit(4);
}

}  // namespace

// Starts with one empty level, so assertions can be made before the first push. Just the driver of
// the chosen solver is created; the other two pointers stay null, which destroy relies on.
KorlixSolverWrapper* kor_lix_solver_wrapper_init(DrevEnc* enc, int solver, bool dump_only) {
  if (solver < KORLIX_SOLVER_HYSAT || solver > KORLIX_SOLVER_Z3) invalid_code("kor_lix_solver_wrapper_init", __LINE__);
  auto* self = new KorlixSolverWrapper;
  self->enc = enc;
  self->solver = solver;
  self->dump_only = dump_only;
  self->levels.emplace_back();
  try {
    // The driver reads its options now: a missing one fails the check
    // before any query is posed.
    switch (solver) {
      case KORLIX_SOLVER_HYSAT: self->hysat = KorlixHySATDriver_create(enc); break;
      case KORLIX_SOLVER_RAHD: self->rahd = KorlixRAHDDriver_create(enc); break;
      // The range check above leaves only Z3 for this branch.
      default: self->z3 = KorlixZ3Driver_create(enc); break;
    }
  } catch (...) {
    // The driver pointer was not assigned when its creation threw, so deleting the wrapper alone
    // frees what exists.
    delete self;
    throw;
  }
  return self;
}

void KorlixSolverWrapper_assert(KorlixSolverWrapper* self, node_ptr expr) {
  VamorEnv* env = env_of(self);
  // Popping may have removed the last level; a new one is made so that back() has an element to
  // refer to.
  if (self->levels.empty()) self->levels.emplace_back();
  self->levels.back().push_back(expr);
  if (kor_lix_solver_verbosity(env) >= 4)
    StreamMgr_nprint_output(static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)),
                            kor_lix_solver_wff_printer(env), "KorlixSolverWrapper_assert:\n%N\n\n", expr);
  // The linked solver gets the same expression at the same level, so that its answer in solve
  // concerns the same assertions.
  if (self->use_linked) DrevEnc_assert_expr(self->enc, expr);
}

// Opens a backtrack point in the linked solver together with the new level. Both stacks must move
// in step, so use_linked should not change between a push and its pop.
void KorlixSolverWrapper_push(KorlixSolverWrapper* self) {
  if (self->use_linked) DrevEnc_push_backtrack_point(self->enc);
  self->levels.emplace_back();
}

void KorlixSolverWrapper_pop(KorlixSolverWrapper* self) {
  if (self->levels.empty())
    ErrorMgr_internal_error(errmgr(env_of(self)), "%s:%d:%s: no assertion level to pop", kSource, __LINE__,
                            "KorlixSolverWrapper_pop");
  if (self->use_linked) DrevEnc_pop_backtrack_point(self->enc);
  self->levels.pop_back();
}

// Replaces the top level by an empty one; assertions of lower levels stay in the query. With no
// level left it creates one.
void KorlixSolverWrapper_reset(KorlixSolverWrapper* self) {
  if (!self->levels.empty()) self->levels.pop_back();
  self->levels.emplace_back();
}

// Starts from true, so a wrapper without assertions yields true. Within a level the order of
// assertion is kept: with a and b on the first level and c on the second, the conjunction is built
// as c, then a, then b.
node_ptr KorlixSolverWrapper_query(KorlixSolverWrapper* self) {
  ExprMgr* em = static_cast<ExprMgr*>(VamorEnv_get_value(env_of(self), ENV_EXPR_MANAGER));
  node_ptr query = ExprMgr_true(em);
  for (auto level = self->levels.rbegin(); level != self->levels.rend(); ++level)
    for (node_ptr e : *level) query = ExprMgr_and(em, query, e);
  return query;
}

// Builds the query, then takes one of three ways: write it to a file, stop at the linked solver's
// unsatisfiable answer, or pass it to the outside driver, whose 0, 1 and -1 agree with the
// wrapper's own answer codes.
int KorlixSolverWrapper_solve(KorlixSolverWrapper* self) {
  VamorEnv* env = env_of(self);
  if (self->solver < KORLIX_SOLVER_HYSAT || self->solver > KORLIX_SOLVER_Z3)
    ErrorMgr_internal_error(errmgr(env), "%s:%d:%s: Only hysat is currently supported!\n", kSource, __LINE__,
                            "KorlixSolverWrapper_solve");
  node_ptr query = KorlixSolverWrapper_query(self);
  // Cleared on each call, so that an earlier linked answer does not mark this one.
  self->decided_by_linked = false;
  if (self->dump_only) {
    // A written query is not an answer: the caller must not draw any
    // verdict from it.
    std::string prefix = kor_lix_solver_required_option(env, "KOR_LIX_DUMP_PREFIX");
    // A new file name is made for each dumped query. It comes as an allocated string, hence the
    // copy and the free.
    char* name = kor_lix_utils_unique_file_name(prefix.c_str(), "smt2");
    if (name == nullptr)
      ErrorMgr_report_error(errmgr(env), "Cannot create a dump file with the prefix %s\n", prefix.c_str());
    std::string file = name;
    std::free(name);
    // The returned string is not used but has to be freed.
    std::free(kor_lix_utils_dump_smtlib2(self->enc, query, file.c_str(), false, "", ""));
    self->dumped_files.push_back(file);
    return KORLIX_SOLVER_DUMPED;
  }
  if (self->use_linked) {
    // The linked solver already holds the assertions from assert and push, so the query is not
    // passed to it.
    const drev_result r = drev_solve(DrevEnc_get_solver_env(self->enc));
    if (r != DREV_SAT && r != DREV_UNKNOWN) {
      self->decided_by_linked = true;
      return KORLIX_SOLVER_UNSAT;
    }
  }
  switch (self->solver) {
    case KORLIX_SOLVER_HYSAT: return KorlixHySATDriver_solve(self->hysat, query, false);
    case KORLIX_SOLVER_RAHD: return KorlixRAHDDriver_solve(self->rahd, query);
    case KORLIX_SOLVER_Z3: return KorlixZ3Driver_solve(self->z3, query);
    default: invalid_code("KorlixSolverWrapper_solve", __LINE__);
  }
}

// Collects the state, input and frozen variables of the symbol table into a temporary list, which
// is destroyed once the trace is built. The caller must be ready for a null trace.
Trace_ptr KorlixSolverWrapper_build_trace(KorlixSolverWrapper* self) {
  SymbTable* st = kor_lix_solver_symb_table(self->enc);
  NodeList_ptr vars = NodeList_create();
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(st, iter, KIND_STATE_VAR | KIND_INPUT_VAR | KIND_FROZEN_VAR) {
    NodeList_append(vars, SymbTable_iter_get_symbol(st, &iter));
  }
  Trace_ptr trace = nullptr;
  if (self->decided_by_linked)
    trace = Drev_create_trace_from_drev_model(self->enc, vars, TRACE_TYPE_CNTEXAMPLE, "Counterexample",
                                              DrevEnc_get_max_time(self->enc));
  else if (self->solver == KORLIX_SOLVER_Z3)
    trace = kor_lix_z3_driver_build_trace(self->z3, vars, TRACE_TYPE_CNTEXAMPLE, "Counterexample");
  NodeList_destroy(vars);
  return trace;
}

// Accepts null. The drivers belong to the wrapper and go with it; the encoder does not and stays
// alive.
void KorlixSolverWrapper_destroy(KorlixSolverWrapper* self) {
  if (self == nullptr) return;
  if (self->hysat != nullptr) KorlixHySATDriver_destroy(self->hysat);
  if (self->rahd != nullptr) KorlixRAHDDriver_destroy(self->rahd);
  if (self->z3 != nullptr) KorlixZ3Driver_destroy(self->z3);
  delete self;
}
