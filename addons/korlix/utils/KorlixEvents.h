// The synchronisation structure of an asynchronous network: for every
// ordered pair of processes, which event of the first synchronises with
// which event of the second, under which equality conditions, strongly
// (SYNC) or weakly (WEAK), closed transitively through intermediate
// processes; the disjunctive partitions of events built from it; and its
// drawing as an undirected graph in the DOT language.
#pragma once

#include <cstdio>
#include <map>
#include <unordered_map>
#include <vector>

#include "core/node/Set.h"
#include "core/node/node.h"
#include "core/utils/Olist.h"
#include "core/utils/object.h"

/* A link from an event of the row process to an event of the column
   process. Condition elements are CONS pairs (a . b), a on the row side
   equal to b on the column side, or condition expressions. */
struct KorlixEventLink {
  node_ptr partner;
  std::vector<node_ptr> conditions;
  bool has_conditions = false;
  bool strong;
  node_ptr can_do;  // the row process's CAN_DO condition of a WEAK, or null
};

class KorlixEvents : public EnvObject {
 public:
  explicit KorlixEvents(VamorEnv* env) : EnvObject(env) {}
  ~KorlixEvents() override;

  /* rows[r][c]: the links of the row process's events towards the column
     process, in insertion order (event, link); only the pairs of processes
     that share a link have a cell, so that a network of many processes
     that rarely synchronise takes room for its links alone. */
  std::vector<std::map<int, std::vector<std::pair<node_ptr, KorlixEventLink>>>> rows;
  int n = 0;
  std::vector<node_ptr> names;  // index - 1 -> normalised process name
  std::unordered_map<node_ptr, int> index;  // normalised process name -> index - 1
  std::vector<node_ptr> owned_cells;  // condition pair cells made by the closure

  void clear();
};

/* constraints: SYNC and WEAK nodes; processes: names of the named
   processes in network order. */
KorlixEvents* KorlixEvents_create(VamorEnv* env, Olist* constraints, Olist* processes);
void KorlixEvents_update(KorlixEvents* self, Olist* constraints, Olist* processes);
void KorlixEvents_destroy(KorlixEvents* self);

/* row and col are 0-based; 1 after inserting, 0 when the cell already holds
   the event. The condition list is taken over. */
int KorlixEvents_add_link(KorlixEvents* self, int row, int col, node_ptr event, node_ptr partner,
                          const std::vector<node_ptr>* conditions, bool strong, node_ptr can_do);
const KorlixEventLink* KorlixEvents_get_link(KorlixEvents* self, node_ptr p1, node_ptr p2, node_ptr event);
node_ptr KorlixEvents_get_partner_event(KorlixEvents* self, node_ptr p1, node_ptr event, node_ptr p2);
int KorlixEvents_is_weak(KorlixEvents* self, node_ptr p1, node_ptr event, node_ptr p2);
int KorlixEvents_is_event_synced(KorlixEvents* self, node_ptr process, node_ptr event);
/* A new set of the names of the processes linked to `process` on some
   event other than "timed". */
Set_t KorlixEvents_get_untimed_partners(KorlixEvents* self, node_ptr process);
node_ptr KorlixEvents_get_link_condition(KorlixEvents* self, node_ptr p1, node_ptr e, int t1, node_ptr p2,
                                         node_ptr e2, int t2);
void KorlixEvents_print_dot(KorlixEvents* self, FILE* file);

/* One link of the structure: P1's event e1 synchronises with P2's event e2
   under the link's condition list. */
struct KorlixEventLinkRecord {
  node_ptr p1;
  node_ptr p2;
  node_ptr e1;
  node_ptr e2;
  const std::vector<node_ptr>* equalities;  // owned by the structure
};
/* Every link between two different processes: rows and columns in process
   order, the links of a cell in insertion order. Valid until the structure
   is rebuilt or destroyed. */
std::vector<KorlixEventLinkRecord> KorlixEvents_list_links(KorlixEvents* self);
enum { KORLIX_LINK_EVENTS = 1, KORLIX_LINK_EQUALITY_SYMBOLS = 2 };
/* A new set: with KORLIX_LINK_EVENTS the events of p1 linked towards p2,
   with KORLIX_LINK_EQUALITY_SYMBOLS the left members (p1's side) of the
   equality pairs of those links. Any other `what` is an internal error. */
Set_t KorlixEvents_get_link_symbols(KorlixEvents* self, node_ptr p1, node_ptr p2, int what);

/* choices: Olist of Pair (process name, event). Returns a new Olist of
   partitions, each an Olist of Pairs (process name, condition). */
Olist* KorlixEvents_combine_partitions(KorlixEvents* self, Olist* choices);
