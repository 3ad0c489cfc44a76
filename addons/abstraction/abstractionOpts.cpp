// The abstraction configuration: the engine option, the records of the
// quantifier eliminations, the compact configuration request and the
// configuration printer.
#include "addons/abstraction/abstractionOpts.h"

#include <cstring>

#include "addons/abstraction/AbstractionMgr.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

constexpr const char* kSource = "addons/abstraction/abstractionOpts";

// The table's length is passed by hand as 4 in Abstraction_init_opts, so adding an engine here
// means changing that count too.
const Opts_EnumRec kEngines[] = {{"drev", ABSTRACTION_ENGINE_DREV},
                                 {"bdd", ABSTRACTION_ENGINE_BDD},
                                 {"hybrid", ABSTRACTION_ENGINE_HYBRID},
                                 {"structural", ABSTRACTION_ENGINE_STRUCTURAL}};
// The position in this table is the type code 0..4, the same code that indexes kTypeRows and that
// Abstraction_read_opts switches on. The three must stay in step: "bddarray" is index 3, row 3 is
// hybrid with partitioning 1, and case 3 sets partitioning to true.
const char* const kTypes[] = {"drev", "bool", "bdd", "bddarray", "structural"};
// Input codes are the index plus one, so 0 stays free to mean an unknown name.
const char* const kInputs[] = {"sexp", "boolsexp", "bdd"};

/* Per type of a request: the engine value, and whether partitioning is set
   (-1 unchanged, else its value). */
struct TypeRow {
  const char* engine;
  int partitioning;
  // Unlike partitioning, this has no "unchanged" value: choosing a type always resets the
  // manager's input kind.
  int input_kind;
};
const TypeRow kTypeRows[] = {{"drev", -1, ABSTRACTION_INPUT_SEXP},
                             {"bdd", -1, ABSTRACTION_INPUT_BDD},
                             {"hybrid", 0, ABSTRACTION_INPUT_SEXP},
                             {"hybrid", 1, ABSTRACTION_INPUT_SEXP},
                             {"structural", -1, ABSTRACTION_INPUT_SEXP}};

OptsHandler* opts_of(VamorEnv* env) { return static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER)); }
const char* on_off(bool b) { return b ? "on" : "off"; }

/* The engines' option hooks: the quantifier-elimination package owns the
   options they read, so none of them registers anything. */
void engine_option_hooks() {}

}  // namespace

// The options handler keeps "drev" as the start value, the same engine that
// Abstraction_get_default_opts fills in without a handler.
void Abstraction_init_opts(OptsHandler* opts) {
  OptsHandler_register_enum_option(opts, ABSTRACTION_ENGINE_OPTION, "drev", kEngines, 4, true);
  engine_option_hooks();
}
void Abstraction_quit_opts(OptsHandler* opts) {
  OptsHandler_unregister_option(opts, ABSTRACTION_ENGINE_OPTION);
  engine_option_hooks();
}

// Takes a snapshot: an engine chosen in the handler afterwards does not reach a struct already
// returned.
AbstractionOpts Abstraction_get_opts(OptsHandler* opts) {
  AbstractionOpts r;
  r.engine = OptsHandler_get_enum_option_value(opts, ABSTRACTION_ENGINE_OPTION);
  r.drev_opts = Qe_Drev_get_options(opts);
  r.hybrid_opts = Qe_Hybrid_get_options(opts);
  r.structural_opts = Structural_get_options(opts);
  return r;
}

// Needs no environment or handler, so it also works where the options have not been registered.
AbstractionOpts Abstraction_get_default_opts() {
  AbstractionOpts r;
  r.engine = ABSTRACTION_ENGINE_DREV;
  r.drev_opts = QeDrevOptions{QE_DREV_FM, false, false, false};
  r.hybrid_opts = Qe_Hybrid_default_options();
  r.structural_opts = Structural_default_options();
  return r;
}

// Changes only the caller's struct, never the options handler. Types 0, 1 and 4 set the engine
// alone and ignore the remaining arguments; only type 3 reads them.
void Abstraction_read_opts(AbstractionOpts* opts, int type, bool dagostino, bool threshold, int threshold_value,
                           bool backjumping) {
  switch (type) {
    case 0: opts->engine = ABSTRACTION_ENGINE_DREV; break;
    case 1: opts->engine = ABSTRACTION_ENGINE_BDD; break;
    case 2:
      opts->engine = ABSTRACTION_ENGINE_HYBRID;
      // Plain hybrid clears these flags whatever the arguments say. The threshold value is left
      // alone, since it has no effect in this struct while the threshold is disabled.
      opts->hybrid_opts.partitioning = false;
      opts->hybrid_opts.dagostino = false;
      opts->hybrid_opts.threshold_enabled = false;
      opts->hybrid_opts.backjumping = false;
      break;
    case 3:
      opts->engine = ABSTRACTION_ENGINE_HYBRID;
      opts->hybrid_opts.partitioning = true;
      opts->hybrid_opts.dagostino = dagostino;
      opts->hybrid_opts.threshold_enabled = threshold;
      opts->hybrid_opts.threshold_value = threshold_value;
      opts->hybrid_opts.backjumping = backjumping;
      break;
    case 4: opts->engine = ABSTRACTION_ENGINE_STRUCTURAL; break;
    default: Utils_reached_invalid_code("abstraction", __LINE__, "Abstraction_read_opts");
  }
}

// With every field at -1, Abstraction_set_config changes nothing, so a caller can initialise the
// request and then fill in just the settings it wants.
void Abstraction_config_request_init(AbstractionConfigRequest* request) {
  *request = AbstractionConfigRequest{-1, -1, -1, -1, -1, -1, -1};
}

// Applies the fields one after another. For example, an initialised request with only type set to
// 3 selects "hybrid", turns partitioning on, sets the input kind to sexp, and leaves the other
// hybrid settings and the outputs as they were.
int Abstraction_set_config(VamorEnv* env, const AbstractionConfigRequest* request) {
  OptsHandler* opts = opts_of(env);
  AbstractionMgr* mgr = Abstraction_get_mgr(env);
  // A type outside 0..4 is skipped without an error, which also covers -1; it keeps the row lookup
  // within the table.
  if (request->type >= 0 && request->type <= 4) {
    const TypeRow& row = kTypeRows[request->type];
    OptsHandler_set_option_value(opts, ABSTRACTION_ENGINE_OPTION, row.engine);
    // Only the two hybrid rows carry a partitioning value, so switching to another engine keeps
    // the last partitioning choice.
    if (row.partitioning >= 0)
      OptsHandler_set_bool_option_value(opts, "qe.hybrid.partitioning_enabled", row.partitioning == 1);
    AbstractionMgr_set_input_kind(mgr, row.input_kind);
  }
  if (request->dagostino >= 0)
    OptsHandler_set_bool_option_value(opts, "qe.hybrid.dagostino_enabled", request->dagostino == 1);
  // One number carries both the switch and the limit: 0 disables the threshold and keeps the
  // stored limit, while 8 enables it with limit 8.
  if (request->threshold >= 0) {
    OptsHandler_set_bool_option_value(opts, "qe.hybrid.threshold_enabled", request->threshold > 0);
    if (request->threshold > 0) OptsHandler_set_int_option_value(opts, "qe.hybrid.threshold_value", request->threshold);
  }
  if (request->backjumping >= 0)
    OptsHandler_set_bool_option_value(opts, "qe.hybrid.backjumping_enabled", request->backjumping == 1);
  // The output formats are bits of one mask, so the current mask is read, edited and written back
  // as a whole. Starting from bdd and sexp, a request with output_sexp 0 and output_boolsexp 1
  // ends with bdd and boolsexp.
  int outputs = AbstractionMgr_get_outputs(mgr);
  const std::pair<int32_t, int> bits[] = {{request->output_bdd, ABSTRACTION_OUTPUT_BDD},
                                          {request->output_sexp, ABSTRACTION_OUTPUT_SEXP},
                                          {request->output_boolsexp, ABSTRACTION_OUTPUT_BOOLSEXP}};
  for (const auto& [v, bit] : bits)
    if (v >= 0) outputs = v == 1 ? (outputs | bit) : (outputs & ~bit);
  AbstractionMgr_set_outputs(mgr, outputs);
  return 0;
}

int Abstraction_print_config(VamorEnv* env) {
  const AbstractionOpts o = Abstraction_get_opts(opts_of(env));
  AbstractionMgr* mgr = Abstraction_get_mgr(env);
  FILE* out = StreamMgr_get_output_stream(static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)));
  const char* type = nullptr;
  switch (o.engine) {
    case ABSTRACTION_ENGINE_DREV: type = "drev"; break;
    case ABSTRACTION_ENGINE_BDD: type = "bool"; break;
    // Undoes the mapping of rows 2 and 3: both types share the hybrid engine and differ only in
    // partitioning.
    case ABSTRACTION_ENGINE_HYBRID: type = o.hybrid_opts.partitioning ? "bddarray" : "bdd"; break;
    case ABSTRACTION_ENGINE_STRUCTURAL: type = "structural"; break;
    default: Utils_reached_invalid_code(kSource, __LINE__, "Abstraction_print_config");
  }
  const char* input = nullptr;
  switch (AbstractionMgr_get_input_kind(mgr)) {
    case ABSTRACTION_INPUT_SEXP: input = "sexp"; break;
    case ABSTRACTION_INPUT_BOOLSEXP: input = "boolsexp"; break;
    case ABSTRACTION_INPUT_BDD: input = "bdd"; break;
    default: Utils_reached_invalid_code(kSource, __LINE__, "Abstraction_print_config");
  }
  const int outputs = AbstractionMgr_get_outputs(mgr);
  std::fprintf(out, "Type: %s\n", type);
  std::fprintf(out, "Input: %s\n", input);
  std::fprintf(out, "Output:\n");
  std::fprintf(out, "  %s : %s \n", "bdd", on_off((outputs & ABSTRACTION_OUTPUT_BDD) != 0));
  std::fprintf(out, "  %s : %s\n", "sexp", on_off((outputs & ABSTRACTION_OUTPUT_SEXP) != 0));
  std::fprintf(out, "  %s : %s\n", "boolsexp", on_off((outputs & ABSTRACTION_OUTPUT_BOOLSEXP) != 0));
  std::fprintf(out, "D'Agostino optimization: %s\n", on_off(o.hybrid_opts.dagostino));
  // The limit is shown only while it is in force.
  if (o.hybrid_opts.threshold_enabled)
    std::fprintf(out, "Threshold: %s (limit = %d)\n", "on", o.hybrid_opts.threshold_value);
  else
    std::fprintf(out, "Threshold: %s\n", "off");
  std::fprintf(out, "Backjumping: %s\n", on_off(o.hybrid_opts.backjumping));
  return 0;
}

// Gives the type code for a request, or -1 for null or an unknown name; -1 in a request's type
// field means no change.
int Abstraction_type_from_string(const char* text) {
  for (int i = 0; i < 5; ++i)
    if (text != nullptr && std::strcmp(text, kTypes[i]) == 0) return i;
  return -1;
}
// Inverse of Abstraction_type_from_string; an index outside 0..4 gives null. The string is static
// and must not be freed.
const char* Abstraction_type_to_string(int index) { return index >= 0 && index <= 4 ? kTypes[index] : nullptr; }
// Returns 1 for "sexp", 2 for "boolsexp" and 3 for "bdd"; null or any other text gives 0.
int Abstraction_input_from_string(const char* text) {
  for (int i = 0; i < 3; ++i)
    if (text != nullptr && std::strcmp(text, kInputs[i]) == 0) return i + 1;
  return 0;
}
const char* Abstraction_input_to_string(int code) { return code >= 1 && code <= 3 ? kInputs[code - 1] : nullptr; }
