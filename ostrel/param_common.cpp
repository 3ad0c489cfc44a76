/*
 * Turns the option's id list into checked parameter edges, and region clauses into one edge of the
 * graph.
 */
#include "ostrel/param_common.h"

#include <algorithm>
#include <sstream>

namespace ostrel {

Cube read_parameters(Model &model, const std::string &list, std::unordered_set<AigEdge> *set) {
  std::unordered_set<AigEdge> local;
  std::unordered_set<AigEdge> &params = set ? *set : local;
  std::istringstream in(list);
  int64_t id;
  while (in >> id) {
    // Checked before the cast, which would cut a larger id down to some other variable.
    if (id <= 0 || id > INT32_MAX) throw Prover::error("parameter is not a state var");
    AigEdge e = model.aig().make_var(int32_t(id));
    if (!model.is_latch(e)) throw Prover::error("parameter is not a state var");
    if (model.next(e) != e) throw Prover::error("parameter is not a frozen var");
    params.insert(e);
  }
  Cube sorted(params.begin(), params.end());
  std::sort(sorted.begin(), sorted.end(), edge_id_less);
  return sorted;
}

AigEdge clauses_edge(AigManager &m, const std::vector<Cube> &clauses) {
  AigEdge c = m.aig_true();
  for (const Cube &cl : clauses) {
    // Starting from false makes an empty clause false, while an empty list stays true. Each step
    // is an or built from an and: d or l.
    AigEdge d = m.aig_false();
    for (AigEdge l : cl) d = aig_not(m.make_and(aig_not(d), aig_not(l)));
    c = m.make_and(c, d);
  }
  return c;
}

}  // namespace ostrel
