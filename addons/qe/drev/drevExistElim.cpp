// Existential elimination through the solver's elimination procedure.
#include "addons/qe/drev/drevExistElim.h"

#include <vector>

#include "addons/drevlin/enc/DrevEnc.h"
#include "core/node/NodeList.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprTime.h"

namespace {

// Runs the solver's existential elimination on one formula. exist_elim turns the formula and the
// variables, each at its time, into solver terms and returns the solver's answer untested. The two
// functions that give expressions pass this answer through checked before converting it, so an
// error term is reported and does not reach the conversion. The report must not return, since
// checked has no value to give after it.
drev_term checked(DrevEnc* encoder, drev_term t) {
  if (!DREV_ERROR_TERM(t)) return t;
  VamorEnv* env = encoder->environment();
  const char* why = drev_last_error_message(DrevEnc_get_solver_env(encoder));
  ErrorMgr_report_error(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)),
                        "The solver's quantifier elimination failed: %s\n", why != nullptr ? why : "no reason given");
}

}  // namespace

drev_term exist_elim(DrevEnc* encoder, node_ptr formula, Set_t variables, QeDrevOptions opts) {
  VamorEnv* env = encoder->environment();
  auto* exprs = static_cast<ExprMgr_ptr>(VamorEnv_get_value(env, ENV_EXPR_MANAGER));
  drev_env solver = DrevEnc_get_solver_env(encoder);
  drev_term f = DrevEnc_expr_to_term(encoder, formula);
  std::vector<drev_term> terms;
  terms.reserve(static_cast<size_t>(Set_get_size(variables)));
  for (Set_Iterator_t it = Set_get_first(variables); !Set_iter_is_end(it); it = Set_iter_next(it)) {
    node_ptr member = Set_iter_get_member(it);
    node_ptr var = member;
    // A plain x stands at time 0, next(x) at time 1 and ATTIME(x, 3) at time 3. The wrapper is
    // taken off because the encoder is asked for the variable and its time separately.
    int time = 0;
    if (node_get_type(member) == NEXT) {
      var = car(member);
      time = 1;
    } else if (node_get_type(member) == ATTIME) {
      var = ExprMgr_attime_get_untimed(exprs, member);
      time = ExprMgr_attime_get_time(exprs, member);
    }
    // Variables are filtered one by one because each carries its own time; one that the filter
    // drops adds no term.
    NodeList_ptr one = NodeList_create_with_elem(var);
    NodeList_ptr encodable = DrevEnc_filter_encodable_vars(encoder, one);
    ListIter_ptr li;
    NODE_LIST_FOREACH(encodable, li) {
      node_ptr v = NodeList_elem_at(encodable, li);
      // The variables have to be declared up to this time before a term at that time is requested.
      DrevEnc_declare_vars_up_to_time(encoder, time);
      terms.push_back(DrevEnc_get_var_term_at_time(encoder, v, time));
    }
    NodeList_destroy(encodable);
    NodeList_destroy(one);
  }
  int algorithm = 0;
  switch (opts.engine) {
    case QE_DREV_FM: algorithm = 0; break;
    case QE_DREV_LW: algorithm = 1; break;
    default: UTILS_UNREACHABLE_IN("drevExistElim", "exist_elim");
  }
  drev_exist_elim_options o{opts.toplevel_propagation, opts.boolean_simplifications,
                            opts.remove_redundant_constraints};
  // With no variable to eliminate the solver gets a null array and the count 0.
  return drev_exist_elim(solver, f, terms.empty() ? nullptr : terms.data(), terms.size(), algorithm, o);
}

node_ptr exist_elim_to_expr(DrevEnc* encoder, node_ptr formula, Set_t variables, QeDrevOptions opts) {
  return DrevEnc_term_to_expr_defines(encoder, checked(encoder, exist_elim(encoder, formula, variables, opts)));
}

node_ptr exist_elim_to_expr_timed(DrevEnc* encoder, node_ptr formula, Set_t variables, QeDrevOptions opts) {
  return DrevEnc_term_to_expr(encoder, checked(encoder, exist_elim(encoder, formula, variables, opts)));
}
