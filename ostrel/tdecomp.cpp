// Temporal decomposition: the first n steps of the system are folded into the
// initial values of the latches, so that the initial states become the states
// reachable in n steps. Resets that settle within those steps then leave
// constant or equivalent latches that sequential simplification removes.
#include <iostream>

#include "ostrel/simplifier.h"
#include "ostrel/unroller.h"

namespace ostrel {

int32_t Simplifier::clamp_depth(int32_t s) const {
  const int32_t m = td_min;
  if (td <= 0 && m <= 0) return -1;
  int32_t k;
  if (s >= 0 && td > 0) {
    k = std::min(td, s);
    if (m != 0 && k < m) k = m;
  } else {
    k = m != 0 ? m : s;
  }
  return k > 0 ? k : -1;
}

bool Simplifier::unroll_prefix(Model &m, int32_t requested) {
  const int32_t n = clamp_depth(requested);
  if (n < 1) return false;
  if (verbosity) std::cout << "tdecomp: unrolling " << n << " cycles" << std::endl;
  const int32_t first_fresh = m.next_var_id;
  AigManager &aig = m.aig();
  const AigEdge T = aig.aig_true(), F = aig.aig_false();
  Unroller U(m, false);
  auto fresh = [&]() { return aig.make_var(m.next_var_id++); };
  for (AigEdge l : m.latches()) {
    AigEdge i = m.get_init(l);
    U.seed(l, 0, (i == T || i == F) ? i : fresh());
  }
  for (AigEdge x : m.inputs()) U.seed(x, 0, fresh());
  std::vector<AigEdge> inits;
  for (AigEdge l : m.latches()) inits.push_back(U.unroll(l, n));
  // The constraint must have held in every step of the prefix, step n included.
  const AigEdge c = m.get_constraint();
  for (int32_t k = 0; k <= n; k++) m.add_constraint(U.unroll(c, k));
  std::vector<Property> props;
  const bool fold_properties = !options.td_check_by_bmc;
  if (fold_properties) {
    // Without a bounded check of the prefix the properties must hold there too.
    for (const Property &p : m.properties()) {
      AigEdge e = p.edge;
      for (int32_t k = 0; k <= n; k++) e = aig.make_and(e, U.unroll(p.edge, k));
      props.emplace_back(e, p.kind);
    }
  }
  variable_origin.clear();
  for (AigEdge x : m.inputs())
    for (int32_t k = 0; k <= n; k++) variable_origin[aig_var(U.unroll(x, k))] = {aig_var(x), k};
  for (AigEdge l : m.latches()) {
    AigEdge i = m.get_init(l);
    if (i != T && i != F) variable_origin[aig_var(U.unroll(l, 0))] = {aig_var(l), 0};
  }
  for (int32_t v = first_fresh; v < m.next_var_id; v++) m.add_input(aig.make_var(v));
  Model rebuilt;
  m.copy_with_substitution(rebuilt, std::unordered_map<AigNode *, AigEdge>(), nullptr, &inits,
                           fold_properties ? &props : nullptr);
  rebuilt.move_into(m);
  depth = n;
  return true;
}

bool Simplifier::is_improvement(const Model &p, const Model &q) const {
  const size_t lp = p.latches().size();
  if (lp == 0) return false;
  return double(options.simpl_td_factor) > double(q.latches().size()) / double(lp) * 100.0;
}

}  // namespace ostrel
