// Merging the processes' local step sequences into one run of the network.
#include "addons/korlix/reach/KorlixReachRun.h"

bool kor_lix_reach_interleave(const std::vector<std::vector<KorlixReachLocalStep>>& local,
                              const KorlixReachPartner& partner, std::vector<KorlixReachMove>* run) {
  const int n = static_cast<int>(local.size());
  std::vector<int> pos(n, 0);
  auto at_end = [&](int p) { return pos[p] >= static_cast<int>(local[p].size()); };
  run->clear();
  for (;;) {
    // Steps a process takes alone go first: nothing else waits for them.
    for (int p = 0; p < n; ++p)
      while (!at_end(p) && !local[p][pos[p]].shared) {
        if (!local[p][pos[p]].stutter) run->push_back({{p, pos[p]}});
        ++pos[p];
      }
    int first = -1;
    for (int p = 0; p < n; ++p)
      if (!at_end(p) && (first < 0 || local[p][pos[p]].stamp < local[first][pos[first]].stamp)) first = p;
    if (first < 0) return true;
    // The occurrence with the smallest stamp: every partner of its event
    // must be at its own event of it, since all earlier occurrences of that
    // partner carry smaller stamps and are taken.
    const KorlixReachLocalStep& s = local[first][pos[first]];
    KorlixReachMove move = {{first, pos[first]}};
    for (int q = 0; q < n; ++q) {
      if (q == first) continue;
      node_ptr f = partner(first, s.event, q);
      if (f == nullptr) continue;
      if (at_end(q) || !local[q][pos[q]].shared || local[q][pos[q]].event != f || local[q][pos[q]].stamp != s.stamp)
        return false;
      move.emplace_back(q, pos[q]);
    }
    for (const auto& [p, i] : move) pos[p] = i + 1;
    run->push_back(std::move(move));
  }
}
