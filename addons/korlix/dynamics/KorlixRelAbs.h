// Time-aware relational abstraction of a linear flow der(x) = A x + b: a
// relation between the values before and after a time step of length delta
// that every true successor satisfies. For a real eigenvalue L with left
// eigenvector u, p(x) = u.x + (a correction for the constant-rate variables
// and the offsets) evolves as p e^(L t); the logarithm of its ratio is
// bounded by piecewise-linear bounds of ln between e^(-l) and e^m. A complex
// pair gets an amplitude and a phase abstraction (up to n full turns);
// constant-rate variables get their exact relation.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "addons/korlix/dynamics/KorlixTranslateFlow.h"

class DrevEnc;
class SymbLayer;

class KorlixRelAbs : public KorlixTranslateFlowBase {
 public:
  KorlixRelAbs(VamorEnv* src_env, VamorEnv* dst_env, SymbLayer* layer, node_ptr delta, int l, int m, int n,
               DrevEnc* encoder, bool owns_encoder);
  ~KorlixRelAbs() override;
  node_ptr discretize_sys(KorlixDynSys* dyn_sys) override;

  int log_lower;  // l: the lowest logarithm segment starts at e^(-l)
  int log_upper;  // m: the highest segment ends at e^m
  int cycles;     // n: full turns of the phase abstraction
  DrevEnc* encoder;
  bool owns_encoder;
  SymbLayer* layer;  // borrowed: receives the DEFINEs
  std::unordered_map<node_ptr, node_ptr> defines;  // body -> DEFINE name
  std::vector<node_ptr> define_order;              // the names, in creation order
  std::string debug_file;                          // empty: none
  bool has_debug_file = false;
};

/* The discretiser with an encoder stack of its own over the destination
   symbol table. */
KorlixTranslateFlowBase* KorlixRelAbs_create(VamorEnv* src_env, VamorEnv* dst_env, SymbLayer* layer, node_ptr delta,
                                            int l, int m, int n);
/* The same over an encoder of the destination symbol table that the caller
   keeps. */
KorlixTranslateFlowBase* KorlixRelAbs_create_with_encoder(VamorEnv* src_env, VamorEnv* dst_env, SymbLayer* layer,
                                                         node_ptr delta, int l, int m, int n, DrevEnc* encoder);
