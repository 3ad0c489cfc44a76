#include "ostrel/itp_common.h"

#include <algorithm>
#include <iostream>

#include "ostrel/utils.h"

namespace ostrel {

ItpProverBase::ItpProverBase(const Options &opts, Model &m, int32_t property, bool over_unroller)
    : options(opts), model(&m), property_index(uint64_t(property)), plain_over_unroller(over_unroller) {
  verbosity = options.verbosity;
  factory = get_sat_solver_factory(options.solver);
  if (!factory) throw Prover::error("unknown solver `" + options.solver + "'");
  unroller = std::make_unique<StateUnroller>(m);
  renew_plain_solver();
}

void ItpProverBase::renew_plain_solver() {
  encoder.reset();
  plain_solver.reset(factory->make_solver(false));
  if (!plain_solver) throw Prover::error("no SAT solver available for `" + options.solver + "'");
  AigManager *aig = plain_over_unroller ? &unroller->own_aig : &model->aig();
  encoder = std::make_unique<CnfEncoder>(aig, plain_solver.get(), options.cnf_algo == 1, false);
}

void ItpProverBase::release_plain_solver() {
  encoder.reset();
  plain_solver.reset();
}

ItpProverBase::~ItpProverBase() {
  itp.reset();
  proof_solver.reset();
  release_plain_solver();
}

void ItpProverBase::renew_proof_context(std::unique_ptr<ItpContext> &ctx, std::unique_ptr<SatSolver> &solver) {
  ctx.reset();
  solver.reset(factory->make_solver(true));
  if (!solver) throw Prover::error("no proof generation available for solver " + options.solver);
  ctx = std::make_unique<ItpContext>(&unroller->own_aig, solver.get(), options.cnf_algo == 1);
}

void ItpProverBase::prepare_formulas() {
  if (!init) init = model->init_formula();
  if (!trans) trans = model->trans_formula();
  // A bad state is one of a path only when the constraint holds there too
  // (the transition formula holds it at the current state of every step but
  // not always at the last state).
  bad = model->aig().make_and(aig_not(model->properties()[property_index].edge), model->get_constraint());
}

int32_t ItpProverBase::encode_plain(AigEdge e) {
  ScopedTimer t(clausify_time);
  return encoder->encode(e);
}

int32_t ItpProverBase::encode_in(ItpContext &ctx, AigEdge e, int32_t partition) {
  ScopedTimer t(clausify_time);
  return ctx.encode(e, partition);
}

int32_t ItpProverBase::encode_at_frame_in(ItpContext &ctx, AigEdge e, int32_t frame, int32_t partition) {
  ScopedTimer t(clausify_time);
  StateUnroller &u = *unroller;
  return ctx.encode_renamed(e, partition, [&u, frame](AigEdge leaf) { return u.copy_at(leaf, frame); });
}

bool ItpProverBase::solve_plain(const std::vector<int32_t> &a) {
  ScopedTimer t(solve_time);
  return plain_solver->solve(a);
}

bool ItpProverBase::solve_in(ItpContext &ctx, const std::vector<int32_t> &a, const std::vector<int32_t> &parts) {
  ScopedTimer t(solve_time);
  return ctx.solve(a, parts);
}

AigEdge ItpProverBase::interpolant_in(ItpContext &ctx, const std::vector<int32_t> &b_partitions, int frame,
                                      AigManager *scratch) {
  ScopedTimer t(itp_time);
  const uint64_t root = ctx.shared_solver->proof_root();
  if (frame < 0) return ctx.interpolant(root, b_partitions, unroller.get());
  // Straight into the unroller's AIG at the frame: by way of the model's AIG
  // every interpolant also stayed there, with the unroller's memo of it.
  StateUnroller &u = *unroller;
  if (!scratch)
    return ctx.interpolant(root, b_partitions, u.own_aig, [&u, frame](AigEdge v) { return u.copy_at(v, frame); });
  return ctx.interpolant(root, b_partitions, *scratch, [&u, scratch, frame](AigEdge v) {
    const AigEdge c = u.copy_at(v, frame);
    return scratch->make_var(aig_var(c)) ^ (c & 1);
  });
}

std::vector<AigEdge> ItpProverBase::interpolants_in(ItpContext &ctx, const std::vector<std::vector<int32_t>> &b_sets,
                                                    bool last_use) {
  ScopedTimer t(itp_time);
  return ctx.interpolants(ctx.shared_solver->proof_root(), b_sets, unroller.get(), last_use);
}

bool ItpProverBase::check_depth0(bool frame0_copies, int32_t *sat_checks) {
  AigEdge i = frame0_copies ? unroller->at_time(init, 0) : init;
  AigEdge b = frame0_copies ? unroller->at_time(bad, 0) : bad;
  assumptions = {encode_plain(i), encode_plain(b)};
  if (sat_checks) ++*sat_checks;
  if (!solve_plain(assumptions)) return false;
  extract_from_plain();
  status = 0;
  return true;
}

namespace {
void sort_step(Cube &step) { std::sort(step.begin(), step.end(), edge_id_less); }
}  // namespace

void ItpProverBase::extract_from_plain() {
  counterexample.assign(1, Cube());
  Cube &step = counterexample.back();
  auto put = [&](AigEdge v) {
    int32_t l = encoder->lookup(plain_over_unroller ? unroller->at_time(v, 0) : v);
    if (!l) return;
    int mv = plain_solver->model_value(l);
    if (mv == 1) step.push_back(aig_not(v));
    if (mv == 2) step.push_back(v);
  };
  for (AigEdge v : model->latches()) put(v);
  for (AigEdge v : model->inputs()) put(v);
  sort_step(step);
}

void ItpProverBase::extract_from(ItpContext &ctx, SatSolver &solver, int length) {
  // Leaves share one solver variable in every partition, so the literal of
  // a frame copy is the same whichever partition encoded it.
  counterexample.clear();
  for (int s = 0; s <= length; s++) {
    counterexample.emplace_back();
    Cube &step = counterexample.back();
    auto put = [&](AigEdge v) {
      AigEdge vs = unroller->at_time(v, s);
      int32_t l = ctx.leaf_var(aig_id(vs));
      if (!l) return;
      if (aig_is_neg(vs)) l = -l;
      int mv = solver.model_value(l);
      if (mv == 1) step.push_back(aig_not(v));
      if (mv == 2) step.push_back(v);
    };
    for (AigEdge v : model->latches()) put(v);
    for (AigEdge v : model->inputs()) put(v);
    sort_step(step);
  }
}

bool ItpProverBase::fixpoint(const std::vector<AigEdge> &seq, bool frame_copies, int32_t *sat_checks) {
  (void)frame_copies;
  return fixpoint_with(
      seq, sat_checks, [this](AigEdge e) { return encode_plain(e); }, [this]() { return solve_plain(assumptions); });
}

bool ItpProverBase::fixpoint_in(ItpContext &ctx, int32_t partition, const std::vector<AigEdge> &seq,
                                int32_t *sat_checks) {
  const bool closed = fixpoint_with(
      seq, sat_checks, [&](AigEdge e) { return encode_in(ctx, e, partition); },
      [&]() { return solve_in(ctx, assumptions, {}); });
  // No interpolant is drawn from the refutation of a closing check.
  if (closed) release_refutation(ctx);
  return closed;
}

// Element j is checked in a solver of its own that holds S_j and, of the
// elements before it, only those a model of the query fell into: a state of
// S_j that lies in no earlier element (its leaves' values evaluated on the
// AIG, the leaves outside the solver false) shows at once that S_j is not
// contained, and the union of the earlier elements, which in the plain
// solver was encoded whole, is encoded only as far as the models ask. An
// unsatisfiable query over some of the earlier elements shows S_j contained
// in the union of all of them.
bool ItpProverBase::fixpoint_alone(const std::vector<AigEdge> &seq, int32_t *sat_checks) {
  ++num_fixpoint_checks;
  ScopedTimer t(fixpoint_time);
  if (seq.size() < 2) return false;
  AigManager &aig = unroller->own_aig;
  const AigNode *const constant = aig_node(aig.aig_true());
  std::vector<uint8_t> value;  // by node id: 0 not evaluated, 1 false, 2 true
  std::vector<AigNode *> stack;
  bool closed = false;
  for (size_t j = 1; j < seq.size() && !closed; j++) {
    std::unique_ptr<SatSolver> solver(factory->make_solver(false));
    if (!solver) throw Prover::error("no SAT solver available for `" + options.solver + "'");
    CnfEncoder enc(&aig, solver.get(), options.cnf_algo == 1, false);
    auto encode = [&](AigEdge e) {
      ScopedTimer c(clausify_time);
      return enc.encode(e);
    };
    // Whether the state of the solver's model lies in x.
    auto holds = [&](AigEdge x) {
      stack.assign(1, aig_node(x));
      while (!stack.empty()) {
        AigNode *n = stack.back();
        if (value[n->id()]) {
          stack.pop_back();
          continue;
        }
        if (n == constant) {
          value[n->id()] = 2;
        } else if (!n->right) {
          const int32_t l = enc.lookup(AigEdge(n));
          value[n->id()] = l && solver->model_value(l) == 2 ? 2 : 1;
        } else {
          AigNode *a = aig_node(n->left), *b = aig_node(n->right);
          if (!value[a->id()] || !value[b->id()]) {
            if (!value[a->id()]) stack.push_back(a);
            if (!value[b->id()]) stack.push_back(b);
            continue;
          }
          const bool va = (value[a->id()] == 2) != aig_is_neg(n->left);
          const bool vb = (value[b->id()] == 2) != aig_is_neg(n->right);
          value[n->id()] = va && vb ? 2 : 1;
        }
        stack.pop_back();
      }
      return (value[aig_id(x)] == 2) != aig_is_neg(x);
    };
    std::vector<bool> encoded(j, false);
    assumptions.assign(1, encode(seq[j]));
    for (;;) {
      if (sat_checks) ++*sat_checks;
      bool sat;
      {
        ScopedTimer c(solve_time);
        sat = solver->solve(assumptions);
      }
      if (!sat) {
        closed = true;
        break;
      }
      value.assign(aig.next_id(), 0);
      // A model whose leaves do not show S_j (the encoding left a leaf out)
      // cannot stand for a state: every earlier element is encoded then.
      const bool state = holds(seq[j]);
      size_t hit = j;
      for (size_t k = 0; k < j && hit == j; k++)
        if (!encoded[k] && (!state || holds(seq[k]))) hit = k;
      if (hit == j) break;  // a state of S_j in no earlier element
      for (size_t k = hit; k < j; k++) {
        if (encoded[k] || (state && k > hit)) continue;
        encoded[k] = true;
        assumptions.push_back(-encode(seq[k]));
      }
    }
  }
  return_free_memory();
  return closed;
}

// Whether some element is contained in the union of those before it: the
// query of element j assumes it and the negation of every earlier one.
bool ItpProverBase::fixpoint_with(const std::vector<AigEdge> &seq, int32_t *sat_checks,
                                  const std::function<int32_t(AigEdge)> &enc, const std::function<bool()> &solve) {
  ++num_fixpoint_checks;
  ScopedTimer t(fixpoint_time);
  if (seq.size() < 2) return false;
  assumptions.assign(1, -enc(seq[0]));
  for (size_t j = 1; j < seq.size(); j++) {
    int32_t l = enc(seq[j]);
    assumptions.push_back(l);
    if (sat_checks) ++*sat_checks;
    if (!solve()) return true;
    assumptions.back() = -l;
  }
  return false;
}

int ItpProverBase::get_counterexample(std::vector<Cube> &out) {
  if (counterexample.empty()) return -2;
  out = counterexample;
  return -1;
}

void ItpProverBase::say(const std::string &text) const {
  if (verbosity == 0) return;
  std::cout << text << std::flush;
}

}  // namespace ostrel
