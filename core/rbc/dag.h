// Hash-consed store of DAG vertices with complementable edges.
//
// A vertex is shared through the unique table (Dag_lookup) or made outside it
// (Dag_insert). Every algorithm over a circuit is one iterative depth-first
// visit (Dag_dfs) driven by four callbacks, so no walk recurses to the depth
// of the graph.
#ifndef CORE_RBC_DAG_H
#define CORE_RBC_DAG_H

#include <cstdint>
#include <cstdio>

struct DagManager;
struct DagVertex;

/* An edge is a vertex address with the complement mark in its lowest bit. */
typedef DagVertex* DagEdge;

struct DagVertex {
  int symbol;
  int64_t data;
  DagEdge* sons;
  unsigned numSons;
  DagManager* owner;
  int fathers;
  int stamp;
  DagVertex* gbgPrev;  // garbage list links, both none while fathers > 0
  DagVertex* gbgNext;
  bool onGarbage;
  void* gRef;  // free field for algorithms
  int iRef;    // free field for algorithms
  uint64_t id;       // creation number: the stable order of edges
  DagVertex* chain;  // next vertex in the same unique-table bin
  uint64_t hash;     // full hash of the content, compared before the sons
};

inline DagVertex* Dag_vertex_of(DagEdge e) {
  return reinterpret_cast<DagVertex*>(reinterpret_cast<uintptr_t>(e) & ~uintptr_t(1));
}
inline int Dag_edge_mark(DagEdge e) { return static_cast<int>(reinterpret_cast<uintptr_t>(e) & 1); }
inline DagEdge Dag_edge_not(DagEdge e) {
  return reinterpret_cast<DagEdge>(reinterpret_cast<uintptr_t>(e) ^ 1);
}
inline DagEdge Dag_edge_if(DagEdge e, int mark) {
  return reinterpret_cast<DagEdge>(reinterpret_cast<uintptr_t>(e) ^ static_cast<uintptr_t>(mark & 1));
}
inline DagEdge Dag_edge_regular(DagEdge e) { return Dag_vertex_of(e); }
/* Total order of edges that does not depend on memory addresses: the creation
   number of the vertex first, then the mark. */
inline uint64_t Dag_edge_key(DagEdge e) {
  return e == nullptr ? 0 : ((Dag_vertex_of(e)->id + 1) << 1) | static_cast<uint64_t>(Dag_edge_mark(e));
}
inline bool Dag_edge_less(DagEdge a, DagEdge b) { return Dag_edge_key(a) < Dag_edge_key(b); }

typedef int (*Dag_SetFun)(DagVertex* v, void* data, int sign);
typedef void (*Dag_FirstFun)(DagVertex* v, void* data, int sign);
typedef void (*Dag_BackFun)(DagVertex* v, void* data, int sign);
typedef void (*Dag_LastFun)(DagVertex* v, void* data, int sign);
struct Dag_DfsFunctions {
  Dag_SetFun Set;
  Dag_FirstFun FirstVisit;
  Dag_BackFun BackVisit;
  Dag_LastFun LastVisit;
};
typedef void (*Dag_FreeFun)(void* p);
typedef void (*Dag_DataFreeFun)(int64_t data);

DagManager* Dag_manager_create();
void Dag_manager_destroy(DagManager* m, Dag_DataFreeFun freeData, Dag_FreeFun freeGen);
/* Takes ownership of sons (allocated with new[]). */
DagEdge Dag_lookup(DagManager* m, int symbol, int64_t data, DagEdge* sons, unsigned numSons);
DagEdge Dag_insert(DagManager* m, int symbol, int64_t data, DagEdge* sons, unsigned numSons);
void Dag_vertex_protect(DagEdge e);
int Dag_vertex_unprotect(DagEdge e);
void Dag_garbage_collect(DagManager* m, Dag_DataFreeFun freeData, Dag_FreeFun freeGen);
void Dag_dfs(DagEdge e, const Dag_DfsFunctions* f, void* data);
/* The visit functions that reset the two free fields. */
const Dag_DfsFunctions* Dag_manager_get_clean_functions(const DagManager* m);
void Dag_print_stats(DagManager* m, int cluster, FILE* out);

/* Counters and table size, for tests and statistics. */
int Dag_manager_get_made(const DagManager* m);
int Dag_manager_get_freed(const DagManager* m);
int Dag_manager_get_bins(const DagManager* m);
/* Replaces the unique table by an empty one of that many bins (only on an
   empty store; for tests of the report). */
void Dag_manager_set_bins(DagManager* m, int bins);

#endif
