/*
 * Shrinks a model before a proof by replacing latches that are constant or equal to another and
 * dropping what the properties and constraint no longer reach. The first stage writes its result
 * into the shared model and derives the decomposition depth; the second reads both, so it must
 * come after. Each reduction builds a new model and moves it over the old one.
 */
#include "ostrel/simplifier.h"

#include <iostream>

#include "ostrel/tsim.h"

namespace ostrel {

using NodeMap = std::unordered_map<AigNode *, AigEdge>;

Simplifier::Simplifier(const Options &o, Model &src)
    : options(o), source(&src), verbosity(o.verbosity), td(o.simpl_td), td_min(o.simpl_td_min) {}

Model &Simplifier::simplified_model() {
  Model q;
  // Stays -1 when nothing is substituted, so clamp_depth() then yields td_min if it is positive
  // and -1 otherwise.
  int32_t steps = -1;
  sequentially_simplified = sequential_simplify(*source, q, &steps);
  depth = clamp_depth(steps);
  if (sequentially_simplified) {
    q.move_into(model);
    if (verbosity)
      std::cout << "seqsimpl: (" << source->latches().size() << ", " << source->inputs().size() << ") -> ("
                << model.latches().size() << ", " << model.inputs().size() << ")" << std::endl;
  } else {
    source->copy_with_substitution(model, NodeMap());
  }
  return model;
}

Model &Simplifier::decomposed_model() {
  if (depth <= 0) return model;
  Model fallback;
  // The copy must be taken before unroll_prefix(), which rewrites the model in place.
  model.copy_with_substitution(fallback, NodeMap());
  if (!unroll_prefix(model, depth)) return model;
  Model q;
  sequential_simplify(model, q, nullptr);
  if (is_improvement(model, q)) {
    decomposed = true;
    if (verbosity)
      std::cout << "tdecomp: (" << model.latches().size() << ", " << model.inputs().size() << ") -> ("
                << q.latches().size() << ", " << q.inputs().size() << ")" << std::endl;
    q.move_into(model);
  } else {
    if (verbosity) std::cout << "tdecomp: no improvement found, reverting original model" << std::endl;
    depth = 0;
    // The recorded origins name variables of the unrolled model, which is being dropped.
    variable_origin.clear();
    fallback.move_into(model);
  }
  return model;
}

bool Simplifier::sequential_simplify(const Model &src, Model &dst, int32_t *steps) {
  Tsim tsim(&src, verbosity);
  tsim.run(options.tsim_max_steps);
  std::vector<std::vector<bool>> sig;
  tsim.signatures(sig);
  NodeMap M;
  int constants = 0, equivalences = 0;
  const auto &latches = src.latches();
  for (size_t i = 0; i < latches.size(); i++) {
    AigEdge l = latches[i];
    if (AigEdge c = tsim.constant_value(l)) {
      if (use_constants) {
        M[aig_node(l)] = c;
        constants++;
        latches_substituted = true;
      }
      // A constant latch skips the signature comparison even when constants are not to be
      // substituted.
      continue;
    }
    if (sig[i].empty() || !use_equivalences) continue;
    // The earliest latch with the same history: it keeps its own next-state
    // function, so substitutions never chain.
    for (size_t j = 0; j < i; j++)
      if (!sig[j].empty() && sig[j] == sig[i]) {
        M[aig_node(l)] = latches[j];
        equivalences++;
        latches_substituted = true;
        break;
      }
  }
  if (M.empty()) {
    // The caller gets a full copy in dst even on false, while steps stays untouched.
    src.copy_with_substitution(dst, NodeMap());
    return false;
  }
  if (verbosity)
    std::cout << "tsim: found " << constants << " constants and " << equivalences << " latch equivalences"
              << std::endl;
  Model d;
  src.copy_with_substitution(d, M);
  // Removing latches makes more next-state functions structurally equal, and
  // merging latches leaves more of them without readers: repeat until stable.
  for (;;) {
    ConeReducer cr(d);
    cr.reduce({});
    cr.result.move_into(d);
    Model c;
    // Leaving here keeps d as the reducer just left it, so the result is already cut to its cone;
    // every further round has replaced at least one latch.
    if (!merge_latches(d, c)) break;
    c.move_into(d);
  }
  d.move_into(dst);
  if (steps) *steps = tsim.get_cycle_start();
  return true;
}

// Two latches with the same initial value and the same next-state function agree in every step, by
// induction; the same holds for complements. The first latch seen for a next-state node stays the
// only one later latches are compared with, and it is never replaced itself, so substitutions do
// not chain. On false dst is left unfilled.
bool Simplifier::merge_latches(const Model &src, Model &dst) {
  NodeMap S;
  std::unordered_map<AigNode *, AigEdge> by_next;
  const AigEdge T = src.aig().aig_true(), F = src.aig().aig_false();
  for (AigEdge g : src.latches()) {
    const AigEdge i = src.get_init(g), n = src.get_next(g);
    if (n == T && i == T) {
      S[aig_node(g)] = T;
      latches_substituted = true;
    } else if (n == F && i == F) {
      S[aig_node(g)] = F;
      latches_substituted = true;
    } else {
      auto it = by_next.find(aig_node(n));
      if (it == by_next.end()) {
        by_next[aig_node(n)] = g ^ (n & 1);
        continue;
      }
      // K: the first latch with this next-state node, complemented when its
      // function is the complement of the node.
      const AigEdge K = it->second;
      const bool same = (n & 1) == (K & 1);
      // Say latch a starts true with next ~f, and b starts false with next f. The table holds ~a,
      // the signs differ, and a's initial value complemented is false, matching b, so b becomes
      // ~a.
      const AigEdge L = src.get_init(aig_regular(K)) ^ (same ? 0 : 1);
      if (L == i) {
        S[aig_node(g)] = aig_regular(K) ^ (same ? 0 : 1);
        latches_substituted = true;
      }
    }
  }
  if (S.empty()) return false;
  if (verbosity) std::cout << "seqsimpl: found " << S.size() << " latch equivalences" << std::endl;
  src.copy_with_substitution(dst, S);
  return true;
}

Model &ConeReducer::reduce(const std::vector<Property> &properties) {
  std::vector<AigEdge> stack;
  for (const Property &p : properties.empty() ? source->properties() : properties) stack.push_back(p.edge);
  // The constraint limits which runs count, so the logic it reads must survive even where no
  // property needs it.
  stack.push_back(source->get_constraint());
  std::unordered_set<AigNode *> visited;
  while (!stack.empty()) {
    AigEdge e = stack.back();
    stack.pop_back();
    AigNode *n = aig_node(e);
    // Nodes are marked regardless of sign, which also ends the walk on the cycles that latches
    // close through their next-state functions.
    if (!visited.insert(n).second) continue;
    AigEdge r = aig_regular(e);
    if (source->is_latch(r)) {
      stack.push_back(source->get_init(r));
      stack.push_back(source->get_next(r));
    } else if (n->right) {
      stack.push_back(AigEdge(n->left));
      stack.push_back(AigEdge(n->right));
    }
  }
  Model tmp;
  source->copy_with_substitution(tmp, NodeMap(), &visited);
  tmp.move_into(result);
  return result;
}

}  // namespace ostrel
