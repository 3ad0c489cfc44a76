/*
 * Lays the time frames of a model into one SAT solver, in one of two ways. Incremental frames each
 * get an encoder of their own over the model's graph, and the primed latch variables of one frame
 * become the latch variables of the next. Otherwise a single encoder serves all frames and the
 * unroller first rewrites an edge for its time. In incremental mode init_lit() must run before
 * anything is encoded, because it creates the encoder, and trans_lit() must precede next_frame()
 * for the frames to be linked.
 */
#include "ostrel/sat_unroller.h"

namespace ostrel {

SatUnroller::SatUnroller(Model &m, SatSolver *s, bool inc, bool simple)
    : model(m), solver(s), incremental(inc), simple_cnf(simple), latches_(m.latches()), inputs_(m.inputs()) {
  if (!incremental) {
    unroller = std::make_unique<Unroller>(model, true);
    encoder = std::make_unique<CnfEncoder>(&unroller->own_aig, solver, simple_cnf, true);
  }
}

int32_t SatUnroller::lit(AigEdge e) {
  if (!incremental) e = unroller->at_time(e, depth_);
  return encoder->encode(e);
}

int32_t SatUnroller::property_lit(size_t i) { return lit(model.properties()[i].edge); }

std::vector<int32_t> &SatUnroller::vars_of(AigEdge e) {
  size_t id = size_t(aig_var(e));
  if (id >= frame_vars.size()) frame_vars.resize(id + 1);
  return frame_vars[id];
}

// Every clause added here starts with -a, so the initial values bind only in solves that assume
// the returned literal a.
int32_t SatUnroller::init_lit() {
  int32_t a = solver->new_var();
  if (incremental) {
    encoder = std::make_unique<CnfEncoder>(&model.aig(), solver, simple_cnf, false);
    encoder->memo = &memo_;
    frame_vars.assign(size_t(model.next_var_id), {});
    auto bind = [&](AigEdge x) {
      int32_t v = solver->new_var();
      vars_of(x).push_back(v);
      encoder->set_literal(x, v);
      solver->set_frozen(v, true);
    };
    for (AigEdge l : latches_) bind(l);
    for (AigEdge i : inputs_) bind(i);
    for (AigEdge l : latches_) {
      solver->lits.assign({-a, encoder->encode(model.init_equiv(l))});
      solver->add_clause(solver->lits);
    }
  } else {
    for (AigEdge l : latches_) {
      solver->lits.assign({-a, encoder->encode(unroller->at_time(model.init_equiv(l), 0))});
      solver->add_clause(solver->lits);
    }
  }
  return a;
}

int32_t SatUnroller::trans_lit() {
  if (!incremental) return 0;
  int32_t a = solver->new_var();
  for (AigEdge l : latches_) {
    int32_t c = encoder->encode(model.primed(l));
    int32_t d = encoder->encode(model.next(l));
    // With c = 7 and d = 5 the two clauses are (-a -7 5) and (-a 7 -5): assuming a forces both to
    // the same value.
    solver->lits.assign({-a, -c, d});
    solver->add_clause(solver->lits);
    solver->lits.assign({-a, c, -d});
    solver->add_clause(solver->lits);
  }
  return a;
}

void SatUnroller::next_frame() {
  depth_++;
  if (!incremental) {
    encoder->clear_cache();
    return;
  }
  auto fresh = std::make_unique<CnfEncoder>(&model.aig(), solver, simple_cnf, false);
  fresh->memo = &memo_;
  for (AigEdge l : latches_) {
    int32_t e = encoder->literal(model.primed(l));
    // A primed latch without a literal in the old frame gets an unconstrained variable.
    if (e == 0) e = solver->new_var();
    int32_t v = e < 0 ? -e : e;
    vars_of(l).push_back(v);
    fresh->set_literal(l, v);
    solver->set_frozen(v, true);
  }
  for (AigEdge i : inputs_) {
    int32_t v = solver->new_var();
    vars_of(i).push_back(v);
    fresh->set_literal(i, v);
    solver->set_frozen(v, true);
  }
  encoder = std::move(fresh);
}

int32_t SatUnroller::lit_at(AigEdge e, int32_t frame, bool encode) {
  if (incremental) {
    std::vector<int32_t> &vs = vars_of(e);
    // Only latches and inputs have entries here; other edges and frames not yet reached give 0.
    if (size_t(frame) >= vs.size()) return 0;
    int32_t v = vs[size_t(frame)];
    return aig_is_neg(e) ? -v : v;
  }
  AigEdge u = unroller->at_time(e, frame);
  return encode ? encoder->encode(u) : encoder->literal(u);
}

}  // namespace ostrel
