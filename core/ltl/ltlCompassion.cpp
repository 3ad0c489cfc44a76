// Fair paths under compassion: forward pruning of the states that cannot
// lie on a path meeting every justice set infinitely often and every
// compassion pair (p infinitely often implies q infinitely often), and the
// lasso that shows such a path.  Both work on the monolithic relation.
#include "core/ltl/ltl.h"
#include "core/mc/mcInt.h"

namespace {

struct Rel {
  BddFsm_ptr fsm;
  BddRef input_cube, cur_input_cube, next_input_cube;

  explicit Rel(BddFsm_ptr f)
      : fsm(f), input_cube(f->dd, BddEnc_get_input_vars_cube(f->enc)) {
    /* A frozen variable has no next copy: the relation keeps its value by
       leaving it alone, so an image must not quantify it (that would give
       every successor every value of it). */
    BddRef state_cube(f->dd, BddEnc_get_state_vars_cube(f->enc));
    BddRef next_cube(f->dd, BddEnc_get_next_state_vars_cube(f->enc));
    cur_input_cube = state_cube & input_cube;
    next_input_cube = next_cube & input_cube;
  }

  BddRef inputs_out(const BddRef& b) const { return b.exists(input_cube.get()); }
  /* Successors of `s` under `t`, as current-state sets. */
  BddRef image(const BddRef& s, const BddRef& t) const {
    BddRef img(fsm->dd, bdd_and_abstract(fsm->dd, s.get(), t.get(), cur_input_cube.get()));
    return BddRef(fsm->dd, BddEnc_next_state_var_to_state_var(fsm->enc, img.get()));
  }
  /* Predecessors of `s` under `t`. */
  BddRef preimage(const BddRef& s, const BddRef& t) const {
    BddRef nxt(fsm->dd, BddEnc_state_var_to_next_state_var(fsm->enc, s.get()));
    return BddRef(fsm->dd, bdd_and_abstract(fsm->dd, nxt.get(), t.get(), next_input_cube.get()));
  }
  BddRef next(const BddRef& s) const { return BddRef(fsm->dd, BddEnc_state_var_to_next_state_var(fsm->enc, s.get())); }

  BddRef forward_reach(const BddRef& s, const BddRef& t) const {
    BddRef r = s;
    for (;;) {
      BddRef r2 = r | image(r, t);
      if (r2 == r) return r;
      r = r2;
    }
  }
  BddRef backward_reach(const BddRef& s, const BddRef& t) const {
    BddRef r = s;
    for (;;) {
      BddRef r2 = r | preimage(r, t);
      if (r2 == r) return r;
      r = r2;
    }
  }
  /* The relation within the state constraints at both ends. */
  BddRef constrained() const {
    BddRef mono(fsm->dd, BddFsm_get_monolithic_trans(fsm));
    return mono & fsm->invar & next(McDup(fsm, fsm->invar));
  }
};

}  // namespace

bdd_handle ltl_compassion_feasible_states(BddFsm_ptr fsm) {
  Rel rel(fsm);
  if (mc_verbose_gt(fsm, 0)) Logger_log(mc_logger(fsm), "checking feasability...\n");
  BddRef init = McDup(fsm, fsm->init) & fsm->invar;
  BddRef t = rel.constrained();
  BddRef c = rel.forward_reach(init, t);
  BddRef prev = McFalse(fsm);
  while (c != prev) {
    prev = c;
    for (FairnessListIterator_ptr it = FairnessList_begin(fsm->justice); !FairnessListIterator_is_end(it);
         it = FairnessListIterator_next(it)) {
      if (mc_verbose_gt(fsm, 0)) Logger_log(mc_logger(fsm), "evaluating justice constraint\n");
      c = rel.forward_reach(rel.inputs_out(c & it->p), t);
      t &= rel.next(c);
    }
    for (FairnessListIterator_ptr it = FairnessList_begin(fsm->compassion); !FairnessListIterator_is_end(it);
         it = FairnessListIterator_next(it)) {
      if (mc_verbose_gt(fsm, 0)) Logger_log(mc_logger(fsm), "evaluating compassion constraint\n");
      BddRef notp = !rel.inputs_out(McDup(fsm, it->p));
      c = (c & notp) | rel.forward_reach(rel.inputs_out(c & it->q), t);
      t &= rel.next(c);
    }
    /* States without a predecessor in the set cannot lie on an infinite
       path inside it. */
    for (;;) {
      BddRef c2 = c & rel.image(c, t);
      if (c2 == c) break;
      c = c2;
    }
  }
  return c.release();
}

node_ptr ltl_path_to_set(BddFsm_ptr fsm, bdd_handle from, bdd_handle target, bdd_handle relation) {
  Rel rel(fsm);
  BddRef t = McDup(fsm, relation), h = McDup(fsm, target), p = McDup(fsm, from);
  /* Exact k-step preimages of the target until one meets the start set;
     when they start to repeat the target is out of reach. */
  std::vector<BddRef> pre{h};
  int k = 0;
  for (;;) {
    BddRef next = rel.preimage(pre.back(), t);
    ++k;
    if (!(next & p).is_false()) {
      pre.push_back(next);
      break;
    }
    for (const BddRef& seen : pre)
      if (seen == next) return nullptr;
    if (next.is_false()) return nullptr;
    pre.push_back(next);
  }
  BddRef x = mc_pick_one_state(fsm, p & pre[k]);
  node_ptr path = Mc_path_push(fsm->dd, nullptr, BddRef(x).release());
  for (int i = k - 1; i >= 0; --i) {
    BddRef succ = rel.image(x, t) & pre[i];
    x = mc_pick_one_state(fsm, succ);
    path = Mc_path_push(fsm->dd, path, BddRef(x).release());
  }
  return path;
}

/* Appends the states of a newest-first path, its first state left out, to
   a chronological state list; frees the path. */
static void append_path(BddFsm_ptr fsm, std::vector<BddRef>& states, node_ptr path) {
  std::vector<BddRef> chrono;
  for (node_ptr p = path; p != nullptr; p = cdr(p)) chrono.insert(chrono.begin(), McDup(fsm, reinterpret_cast<bdd_handle>(car(p))));
  Mc_path_free(fsm->dd, path);
  for (size_t i = 1; i < chrono.size(); ++i) states.push_back(chrono[i]);
}

node_ptr ltl_compassion_witness(BddFsm_ptr fsm, bdd_handle feasible) {
  Rel rel(fsm);
  ErrorMgr* em = mc_errmgr(fsm);
  BddRef s = McDup(fsm, feasible);
  BddRef init = McDup(fsm, fsm->init) & fsm->invar;
  BddRef t = rel.constrained();
  BddRef ts = t & s;
  BddRef c = mc_pick_one_state(fsm, s);
  BddRef g, b;
  for (;;) {
    g = rel.forward_reach(c, ts);
    b = rel.backward_reach(c, ts);
    BddRef out = b.minus(g);
    if (out.is_false()) break;
    c = mc_pick_one_state(fsm, out);
  }
  BddRef h = g & b;
  BddRef th = ts & h & rel.next(h);
  node_ptr prefix = ltl_path_to_set(fsm, init.get(), h.get(), t.get());
  std::vector<BddRef> states;
  if (!(init & h).is_false()) {
    states.push_back(mc_pick_one_state(fsm, init & h));
    if (prefix != nullptr) Mc_path_free(fsm->dd, prefix);
  } else {
    if (prefix == nullptr) ErrorMgr_internal_error(em, "ltl_compassion_witness: no path to the fair component");
    std::vector<BddRef> chrono;
    for (node_ptr p = prefix; p != nullptr; p = cdr(p))
      chrono.insert(chrono.begin(), McDup(fsm, reinterpret_cast<bdd_handle>(car(p))));
    Mc_path_free(fsm->dd, prefix);
    states = chrono;
  }
  const size_t loop_start = states.size() - 1;
  auto loop_meets = [&](const BddRef& set) {
    BddRef s_only = rel.inputs_out(set);
    for (size_t i = loop_start; i < states.size(); ++i)
      if (!(states[i] & s_only).is_false()) return true;
    return false;
  };
  auto extend_to = [&](const BddRef& goal) {
    node_ptr p = ltl_path_to_set(fsm, states.back().get(), goal.get(), th.get());
    if (p == nullptr) ErrorMgr_internal_error(em, "ltl_compassion_witness: the loop cannot be extended");
    append_path(fsm, states, p);
  };
  for (FairnessListIterator_ptr it = FairnessList_begin(fsm->justice); !FairnessListIterator_is_end(it);
       it = FairnessListIterator_next(it)) {
    BddRef j = McDup(fsm, it->p);
    if (mc_verbose_gt(fsm, 0)) Logger_log(mc_logger(fsm), "evaluating \n");
    if (!loop_meets(j)) extend_to(h & rel.inputs_out(j));
  }
  for (FairnessListIterator_ptr it = FairnessList_begin(fsm->compassion); !FairnessListIterator_is_end(it);
       it = FairnessListIterator_next(it)) {
    BddRef p = rel.inputs_out(McDup(fsm, it->p)), q = rel.inputs_out(McDup(fsm, it->q));
    if (!loop_meets(q) && !(h & p).is_false()) extend_to(h & q);
  }
  extend_to(states[loop_start]);
  /* The alternating list, chronological: an input between each pair. */
  std::vector<BddRef> seq;
  for (size_t i = 0; i < states.size(); ++i) {
    if (i > 0) {
      BddRef ins(fsm->dd, BddFsm_states_to_states_get_inputs(fsm, states[i - 1].get(), states[i].get()));
      seq.push_back(mc_pick_one_input(fsm, ins));
    }
    seq.push_back(states[i]);
  }
  node_ptr path = nullptr;
  for (auto it = seq.rbegin(); it != seq.rend(); ++it) path = Mc_path_push(fsm->dd, path, BddRef(*it).release());
  return path;
}
