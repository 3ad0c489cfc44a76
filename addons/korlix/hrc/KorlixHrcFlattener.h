// The hybrid hierarchy flattener: declares the symbols of every instance of
// a hybrid hierarchy (with the reserved names and each process's event
// variable) and builds the network of processes, one unnamed main process
// for "main" and one process per instance declared in "main". Also the two
// flat-hierarchy utilities the translations share.
#pragma once

#include <unordered_map>

#include "core/node/node.h"
#include "core/utils/Olist.h"
#include "core/utils/object.h"

class KorlixHrcNode;
class KorlixNetworkAsync;
class SymbTable;
class SymbLayer;
class SymbType;
class FlatHierarchy;
class VamorEnv;

class KorlixHrcFlattener : public EnvObject {
 public:
  KorlixHrcFlattener(VamorEnv* env, bool discrete, KorlixHrcNode* root, SymbTable* st, SymbLayer* layer);
  ~KorlixHrcFlattener() override;

  KorlixHrcNode* root;             // borrowed
  KorlixNetworkAsync* network = nullptr;  // taken by whoever reads it
  bool discrete;
  Olist* properties;               // property nodes, in collection order
  SymbTable* st;
  SymbLayer* layer;
  // The type of the event variable of each EVENT declaration, made for the
  // first process that has it; the others declare theirs with a copy.
  std::unordered_map<node_ptr, SymbType*> event_types;
};

KorlixHrcFlattener* KorlixHrcFlattener_create(VamorEnv* env, bool discrete, KorlixHrcNode* root, SymbTable* st,
                                              SymbLayer* layer);
void KorlixHrcFlattener_destroy(KorlixHrcFlattener* self);
void KorlixHrcFlattener_declare_symbols(KorlixHrcFlattener* self);
void KorlixHrcFlattener_build_network(KorlixHrcFlattener* self);
KorlixNetworkAsync* KorlixHrcFlattener_get_network(KorlixHrcFlattener* self);
/* A new list of the collected property nodes (the caller frees the list). */
Olist* KorlixHrcFlattener_get_properties(KorlixHrcFlattener* self);

/* The destination hierarchy's JUSTICE list: the source's, each expression
   copied into the destination environment, in order. */
void kor_lix_hrc_utils_copy_justice(VamorEnv* src_env, VamorEnv* dst_env, FlatHierarchy* src, FlatHierarchy* dst);
/* Recomputes the per-variable constraints and records the assignments of
   the first entry of the assignment list. */
void kor_lix_hrc_utils_calculate_vars_constraints(FlatHierarchy* hierarchy);
