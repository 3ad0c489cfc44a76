// What the non-incremental SMT bounded engines (LTL, SERE, fair paths)
// share: the environment's services, the problem dumps, the solving of one
// problem with its lemma dump, the printing of a registered trace, and the
// guarded and list drivers.
#pragma once

#include <functional>
#include <string>

#include "addons/drevlin/enc/DrevEnc.h"
#include "core/node/node.h"

class ErrorMgr;
class ExprMgr;
class Logger;
class MasterPrinter;
class OptsHandler;
class OStream;
class Prop;
class StreamMgr;
class SymbTable;
class VamorEnv;
struct ItemList;

/* The services of the environment an engine runs in. */
struct DrevBmcCheckCtx {
  explicit DrevBmcCheckCtx(VamorEnv* env);
  int verbose() const;
  bool counter_examples() const;
  OStream* out() const;

  VamorEnv* env;
  OptsHandler* opts;
  StreamMgr* streams;
  Logger* logger;
  ErrorMgr* err;
  ExprMgr* em;
  MasterPrinter* printer;
};

/* Writes the problem to the file the template names (bound k, loop l, the
   property's index, the suffix and the format's name); nothing without a
   template. */
void drev_bmc_dump_problem(const DrevBmcCheckCtx& c, DrevEnc_ptr enc, node_ptr problem, int k, int l, Prop* prop,
                           const char* suffix, const char* dump_template, int format);

/* Asserts the problem (inside the caller's backtrack point), solves, dumps
   the solver's lemmas when lemma_span > 0; 1 satisfiable, 0 unsatisfiable,
   any other answer is an internal error. */
int drev_bmc_assert_and_solve(const DrevBmcCheckCtx& c, DrevEnc_ptr enc, SymbTable* st, node_ptr problem,
                              int lemma_span);

/* The registered trace `index` (none when negative) printed with the default
   plugin after the demonstration line; it becomes the property's trace. */
void drev_bmc_print_prop_trace(const DrevBmcCheckCtx& c, Prop* prop, int index);

/* The line for a bound without a verdict; at verbose level above 2 the
   logger also gets " for " and the property. */
void drev_bmc_report_no_result(const DrevBmcCheckCtx& c, Prop* prop, const std::string& line);
/* "-- ", the input property as a specification, "is true" or "is false";
   the checked property gets the status and the trace (none when negative). */
void drev_bmc_report_verdict(const DrevBmcCheckCtx& c, Prop* input, Prop* checked, int status, int trace);

/* Runs the engine on a fresh encoder over the environment's BDD encoder
   (with the model's layers), under a recovery point: 1 when an error was
   raised inside, else the engine's result. The encoder goes in both cases. */
int drev_bmc_run_guarded(VamorEnv* env, const std::function<int(DrevEnc_ptr)>& engine);

/* The check on each property of the list in order; the first non-zero
   result is returned at once, else 0. */
int drev_bmc_check_each(ItemList* props, const std::function<int(Prop*)>& check);

/* Asserts the formula and solves; prints the sat or the unsat triple
   (prefix, the property as an invariant, suffix; each when given, then a
   newline when any was). 1 satisfiable, 0 unsatisfiable; an unknown answer
   is the encoder's internal error, never taken for either. */
int drev_bmc_solve_and_report(DrevEnc_ptr enc, node_ptr formula, const char* sat_prefix, Prop* sat_prop,
                              const char* sat_suffix, const char* unsat_prefix, Prop* unsat_prop,
                              const char* unsat_suffix);
