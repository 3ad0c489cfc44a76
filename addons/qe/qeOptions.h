// The options of quantifier elimination: the engine choice and the
// settings of the hybrid, SMT and structural engines, with the records the
// engines receive them in.
#pragma once

#include <cstdint>

class OptsHandler;

/* The SMT engine: "qe.drev.*". */
struct QeDrevOptions {
  int32_t engine;  // "qe.drev.engine": fm 0, lw 1, allsmt 2
  bool toplevel_propagation;
  bool boolean_simplifications;
  bool remove_redundant_constraints;
};
/* The hybrid engine: "qe.hybrid.*". */
struct QeHybridOptions {
  bool partitioning;
  bool dagostino;
  bool threshold_enabled;
  int32_t threshold_value;
  bool backjumping;
};
/* The structural engine: "qe.structural.*", with the records of the two
   engines it hands sub-problems to. */
struct StructuralOptions {
  int32_t core_engine;  // "qe.structural.core_engine": hybrid 0, drev 1
  QeDrevOptions drev_opts;
  QeHybridOptions hybrid_opts;
  bool low_level;
  bool analyze_conjuncts;
  bool preassert_conjuncts;
  bool incrementality;
  bool inlining;
  int32_t inlining_value;
  bool genbdds;
  bool varsampling;
  bool dnf;
  bool dagostino;
  bool assert_conjuncts;
};
/* What every quantifier-elimination entry point receives. */
struct QeOptions {
  int32_t engine;  // "qe.engine": hybrid 0, drev 1, structural 2
  QeDrevOptions drev_opts;
  QeHybridOptions hybrid_opts;
  StructuralOptions structural_opts;
};

enum { QE_ENGINE_HYBRID = 0, QE_ENGINE_DREV = 1, QE_ENGINE_STRUCTURAL = 2 };
enum { QE_DREV_FM = 0, QE_DREV_LW = 1, QE_DREV_ALLSMT = 2 };

/* "qe.engine", then the SMT, hybrid and structural engines' options. */
void Qe_register_options(OptsHandler* opts);
void Qe_unregister_options(OptsHandler* opts);
QeOptions Qe_default_options();
QeOptions Qe_get_options(OptsHandler* opts);

void Qe_Drev_register_options(OptsHandler* opts);
void Qe_Drev_unregister_options(OptsHandler* opts);
QeDrevOptions Qe_Drev_default_options();
QeDrevOptions Qe_Drev_get_options(OptsHandler* opts);

void Qe_Hybrid_register_options(OptsHandler* opts);
void Qe_Hybrid_unregister_options(OptsHandler* opts);
QeHybridOptions Qe_Hybrid_default_options();
QeHybridOptions Qe_Hybrid_get_options(OptsHandler* opts);

void Structural_register_options(OptsHandler* opts);
void Structural_unregister_options(OptsHandler* opts);
StructuralOptions Structural_default_options();
StructuralOptions Structural_get_options(OptsHandler* opts);
/* Sets fields of `record` from a string of option letters: A analyse
   conjuncts, P pre-assert, I incrementality, L inlining, B BDD leaves, D
   distribution, G D'Agostino, C assert conjuncts, H the hybrid core (else
   the SMT one), E the SMT engine "lw" with propagation and simplification
   (else "allsmt"), T the hybrid threshold, J backjumping. */
void Structural_options_from_letters(StructuralOptions* record, const char* letters);
