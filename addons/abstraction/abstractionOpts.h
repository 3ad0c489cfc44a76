// The configuration every abstraction operation receives (the engine and
// the settings of the quantifier eliminations it may use), the request
// that changes it in compact form, and the names of abstraction types and
// input formats.
#pragma once

#include <cstdint>

#include "addons/qe/qeOptions.h"

class OptsHandler;
class VamorEnv;

/* Codes of "abstraction.engine". */
enum AbstractionEngine {
  ABSTRACTION_ENGINE_DREV = 0,
  ABSTRACTION_ENGINE_BDD = 1,
  ABSTRACTION_ENGINE_HYBRID = 2,
  ABSTRACTION_ENGINE_STRUCTURAL = 3
};

#define ABSTRACTION_ENGINE_OPTION "abstraction.engine"

struct AbstractionOpts {
  int32_t engine;
  QeDrevOptions drev_opts;
  QeHybridOptions hybrid_opts;
  StructuralOptions structural_opts;
};

/* Each field -1 leaves its setting as it is. */
struct AbstractionConfigRequest {
  int32_t type;
  int32_t dagostino;
  int32_t threshold;
  int32_t backjumping;
  int32_t output_bdd;
  int32_t output_sexp;
  int32_t output_boolsexp;
};

/* "abstraction.engine" and the (empty) hooks of the engines. */
void Abstraction_init_opts(OptsHandler* opts);
void Abstraction_quit_opts(OptsHandler* opts);
AbstractionOpts Abstraction_get_opts(OptsHandler* opts);
AbstractionOpts Abstraction_get_default_opts();
/* Types 0..4: drev, bool (BDD engine), bdd (hybrid without partitioning),
   bddarray (hybrid with partitioning), structural. */
void Abstraction_read_opts(AbstractionOpts* opts, int type, bool dagostino, bool threshold, int threshold_value,
                           bool backjumping);

void Abstraction_config_request_init(AbstractionConfigRequest* request);
/* Applies the request to the options and the manager of `env`; 0. */
int Abstraction_set_config(VamorEnv* env, const AbstractionConfigRequest* request);
/* The configuration as "Type:", "Input:", "Output:" ... lines on the
   output stream; 0. */
int Abstraction_print_config(VamorEnv* env);

int Abstraction_type_from_string(const char* text);
const char* Abstraction_type_to_string(int index);
int Abstraction_input_from_string(const char* text);
const char* Abstraction_input_to_string(int code);
