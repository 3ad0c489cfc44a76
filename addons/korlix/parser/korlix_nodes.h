// The node kinds of the hybrid model language (synchronisation, events,
// flows, derivatives, urgency, and the monomials of normalised polynomials),
// the constructors and accessors of the synchronisation nodes, and the
// walkers that let the framework's masters normalise and print them.
//
// Shapes (a pair is a plain CONS cell, left first, right second):
//   SYNC((p1 . p2), EVENTS((e1 . e2), CONDITION(c or (c1 . c2), nil) or nil))
//   WEAK((p1 . p2), CAN_DO(((e1 . e2) . (x1 . x2)), CONDITION(...) or nil))
//   EVENT(list of event names, nil)   FLOW(constraint, nil)   DER(variable, nil)
//   URGENT(condition, nil)   EXPLICIT_FLOW(solution, nil)
//   POWER(variable, NUMBER exponent)   COEF_TIMES(coefficient, POWER)
#pragma once

#include "core/node/node.h"

class VamorEnv;
class NodeWalker;

enum KorlixNodeType {
  KORLIX_NODE_FIRST = 8000,  // no kind: the first value of the walkers' range
  SYNC = 8001,
  WEAK = 8002,
  EVENTS = 8003,
  CONDITION = 8004,
  CAN_DO = 8005,
  EVENT = 8006,
  FLOW = 8007,
  DER = 8008,
  URGENT = 8009,
  EXPLICIT_FLOW = 8010,
  POWER = 8011,
  COEF_TIMES = 8012,
};
/* The number of node types the hybrid walkers claim, from 8000. */
constexpr int KORLIX_NODE_COUNT = 13;

/* The name of a hybrid kind ("SYNC"), or null for another number. */
const char* korlix_node_type_get_name(int type);

/* ------------------------------------------ synchronisation constructors */
/* Shared nodes; each given part is first passed through the master
   normaliser. */
node_ptr korlix_expr_make_sync(VamorEnv* env, node_ptr p1, node_ptr p2, node_ptr e1, node_ptr e2,
                               node_ptr condition);
node_ptr korlix_expr_make_weak(VamorEnv* env, node_ptr p1, node_ptr p2, node_ptr can_do_tuple,
                               node_ptr condition);
node_ptr korlix_expr_make_can_do_tuple(VamorEnv* env, node_ptr e1, node_ptr e2, node_ptr x1,
                                       node_ptr x2);
/* The expression (or CONS pair) of the CONDITION of a SYNC or WEAK node, or
   null; any other kind is an internal error. */
node_ptr korlix_expr_sync_get_condition(VamorEnv* env, node_ptr n);

/* Plain accessors (no checks): left of left, right of left, left of right,
   left of left of right, right of left of right, right of right. */
inline node_ptr korlix_expr_sync_get_process1(node_ptr n) { return car(car(n)); }
inline node_ptr korlix_expr_sync_get_process2(node_ptr n) { return cdr(car(n)); }
inline node_ptr korlix_expr_sync_get_events(node_ptr n) { return car(cdr(n)); }
inline node_ptr korlix_expr_sync_get_event1(node_ptr n) { return car(car(cdr(n))); }
inline node_ptr korlix_expr_sync_get_event2(node_ptr n) { return cdr(car(cdr(n))); }
inline node_ptr korlix_expr_can_do_get_expr2(node_ptr n) { return cdr(cdr(n)); }

/* ---------------------------------------------------------------- walkers */
#define KORLIX_NORMALIZER_NAME "KORLIX NORMALIZER"
#define KORLIX_PRINTER_NAME "KORLIX PRINTER"
#define KORLIX_SEXP_PRINTER_NAME "KORLIX_SEXP_PRINTER_NAME"

NodeWalker* NormalizerKorlix_create(VamorEnv* env);
NodeWalker* PrinterKorlix_create(VamorEnv* env);
NodeWalker* PrinterSexpKorlix_create(VamorEnv* env);
void PrinterKorlix_destroy(NodeWalker* self);
