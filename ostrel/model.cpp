#include "ostrel/model.h"

#include <cstdint>
#include <iostream>
#include <stdexcept>
#include <unistd.h>

#include "aiger/aiger.h"

namespace ostrel {

Model::Model() : aig_(std::make_unique<AigManager>()) { constraint_ = aig_->aig_true(); }

Model::~Model() = default;

AigEdge Model::get_init(AigEdge l) const {
  auto it = latch_table_.find(l);
  return it == latch_table_.end() ? 0 : it->second.first;
}

AigEdge Model::get_next(AigEdge l) const {
  auto it = latch_table_.find(l);
  return it == latch_table_.end() ? 0 : it->second.second;
}

AigEdge Model::get_primed(AigEdge l) const {
  auto it = primed_.find(l);
  return it == primed_.end() ? 0 : it->second;
}

AigEdge Model::get_unprimed(AigEdge e) const {
  auto it = unprimed_.find(e);
  return it == unprimed_.end() ? 0 : it->second;
}

void Model::add_constraint(AigEdge e) { constraint_ = aig_->make_and(constraint_, e); }

void Model::add_input(AigEdge v) {
  inputs_.push_back(v);
  input_set_.insert(v);
}

void Model::add_latch(AigEdge v, AigEdge init, AigEdge next) {
  latches_.push_back(v);
  AigEdge p = aig_->make_var(next_var_id++);
  primed_[v] = p;
  unprimed_[p] = v;
  latch_table_[v] = {init, next};
}

void Model::add_property(AigEdge e, int32_t kind) { properties_.emplace_back(e, kind); }

AigEdge Model::equiv(AigEdge a, AigEdge b) {
  AigEdge n = aig_->make_and(aig_not(a), aig_not(b));
  AigEdge p = aig_->make_and(a, b);
  return aig_not(aig_->make_and(aig_not(p), aig_not(n)));
}

AigEdge Model::init_formula() {
  AigEdge r = constraint_;
  for (AigEdge l : latches_) r = aig_->make_and(r, equiv(l, get_init(l)));
  return r;
}

AigEdge Model::latch_init_formula(AigEdge l) {
  auto it = latch_table_.find(l);
  if (it == latch_table_.end()) return 0;
  return equiv(l, it->second.first);
}

AigEdge Model::trans_formula() {
  // The constraint holds at the current state only. A copy over the next
  // state would be wrong twice: the formula has one copy of the inputs, those
  // of the current step, so a constraint that reads an input would hold the
  // next state to the current inputs; and a path's last transition would ask
  // for a successor of the last state that meets the constraint, which cuts
  // off a violation at a state whose successors all fail it. The constraint
  // of a path's last state is part of the bad-state formula of the provers.
  AigEdge r = constraint_;
  for (AigEdge l : latches_) r = aig_->make_and(r, equiv(get_primed(l), get_next(l)));
  return r;
}

void Model::copy_to(Model &dst) const {
  copy_with_substitution(dst, {});
  dst.aiger_maxvar = aiger_maxvar;
}

void Model::copy_with_substitution(Model &dst, const std::unordered_map<AigNode *, AigEdge> &subst,
                                   const std::unordered_set<AigNode *> *keep, const std::vector<AigEdge> *inits,
                                   const std::vector<Property> *props) const {
  Model fresh;
  fresh.move_into(dst);
  AigManager &d = *dst.aig_;
  auto kept = [&](AigEdge e) { return !keep || keep->count(aig_node(e)) != 0; };
  std::unordered_map<AigNode *, AigEdge> M;
  M[aig_node(aig_->aig_true())] = d.aig_true();
  for (AigEdge v : inputs_) {
    if (!kept(v)) continue;
    AigEdge x = d.make_var(aig_var(v));
    dst.add_input(x);
    M[aig_node(v)] = x;
  }
  for (AigEdge v : latches_) {
    if (!kept(v)) continue;
    AigEdge image = d.make_var(aig_var(v));
    auto s = subst.find(aig_node(v));
    if (s != subst.end()) {
      const AigEdge e = s->second;
      if (e == aig_->aig_true())
        image = d.aig_true();
      else if (e == aig_->aig_false())
        image = d.aig_false();
      else
        image = d.make_var(aig_var(e)) ^ (e & 1);
    }
    M[aig_node(v)] = image;
  }
  dst.next_var_id = next_var_id;
  aig_->for_each_node([&](AigNode *n) {
    if (!n->right || (keep && !keep->count(n))) return;
    auto l = M.find(aig_node(n->left)), r = M.find(aig_node(n->right));
    if (l == M.end() || r == M.end()) return;
    M[n] = d.make_and(l->second ^ (n->left & 1), r->second ^ (n->right & 1));
  });
  auto image = [&](AigEdge e) -> AigEdge {
    auto it = M.find(aig_node(e));
    return it == M.end() ? 0 : (it->second ^ (e & 1));
  };
  for (size_t k = 0; k < latches_.size(); k++) {
    AigEdge v = latches_[k];
    if (!kept(v)) continue;
    AigEdge init = inits ? (*inits)[k] : get_init(v);
    dst.add_latch(d.make_var(aig_var(v)), image(init), image(get_next(v)));
  }
  for (const Property &p : props ? *props : properties_)
    if (kept(p.edge)) dst.add_property(image(p.edge), p.kind);
  if (kept(constraint_)) dst.set_constraint(image(constraint_));
}

void Model::move_into(Model &dst) {
  dst.aig_ = std::move(aig_);
  std::swap(inputs_, dst.inputs_);
  std::swap(latches_, dst.latches_);
  std::swap(properties_, dst.properties_);
  std::swap(latch_table_, dst.latch_table_);
  std::swap(primed_, dst.primed_);
  std::swap(unprimed_, dst.unprimed_);
  std::swap(input_set_, dst.input_set_);
  dst.constraint_ = constraint_;
  dst.next_var_id = next_var_id;
}

int Model::load_aiger(aiger_record *rec) {
  AigManager &m = *aig_;
  // Variable ids are signed 32-bit: the record's variables, one primed
  // variable per latch and the monitors of the justice properties (a latch
  // and its primed variable per condition, and one input) must fit, with
  // half of the range left for the fresh variables of the provers.
  uint64_t fresh = uint64_t(rec->maxvar) + 1 + rec->num_latches;
  for (unsigned j = 0; j < rec->num_justice; j++)
    fresh += 2 * (uint64_t(rec->num_fairness) + rec->justice[j].size) + 1;
  if (fresh > uint64_t(INT32_MAX) / 2) throw std::length_error("too many variables for the model");
  // A node with its table entries takes about 100 bytes; a model that cannot
  // fit in half the machine's memory is refused before building it.
  const uint64_t nodes = uint64_t(rec->num_inputs) + 3 * uint64_t(rec->num_latches) + rec->num_ands;
  const uint64_t memory = uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGESIZE));
  if (memory && nodes * 100 > memory / 2) throw std::length_error("the model is too large for this machine's memory");
  next_var_id = int32_t(rec->maxvar) + 1;
  aiger_maxvar = int32_t(rec->maxvar);
  // Every variable is in the cone (aiger_record_coi marks them all), so the
  // marks are not built: they would cost maxvar bytes up front.
  std::unordered_map<unsigned, AigEdge> map;
  for (unsigned i = 0; i < rec->num_inputs; i++) {
    unsigned lit = rec->inputs[i].lit;
    AigEdge v = m.make_var(int32_t(lit / 2));
    add_input(v);
    map[lit] = v;
  }
  for (unsigned i = 0; i < rec->num_latches; i++) {
    unsigned lit = rec->latches[i].lit;
    map[lit] = m.make_var(int32_t(lit / 2));
  }
  map[0] = m.aig_false();
  map[1] = m.aig_true();
  std::vector<unsigned> stack;
  for (unsigned i = 0; i < rec->num_ands; i++) {
    stack.push_back(rec->ands[i].lhs);
    while (!stack.empty()) {
      unsigned lit = stack.back();
      if (map.count(lit)) {
        stack.pop_back();
        continue;
      }
      if (lit & 1) {
        auto it = map.find(lit & ~1u);
        if (it != map.end()) {
          stack.pop_back();
          map[lit] = aig_not(it->second);
        } else {
          stack.push_back(lit & ~1u);
        }
        continue;
      }
      aiger_and *a = aiger_record_is_and(rec, lit);
      if (!a) {
        // Undefined variables cannot occur in a checked record; treat as free.
        stack.pop_back();
        map[lit] = m.make_var(int32_t(lit / 2));
        continue;
      }
      auto i0 = map.find(a->rhs0), i1 = map.find(a->rhs1);
      if (i0 != map.end() && i1 != map.end()) {
        stack.pop_back();
        map[lit] = m.make_and(i0->second, i1->second);
      } else {
        if (i0 == map.end()) stack.push_back(a->rhs0);
        if (i1 == map.end()) stack.push_back(a->rhs1);
      }
    }
  }
  auto edge = [&](unsigned lit) -> AigEdge {
    auto it = map.find(lit & ~1u);
    AigEdge e = it == map.end() ? m.make_var(int32_t(lit / 2)) : it->second;
    return (lit & 1) ? aig_not(e) : e;
  };
  for (unsigned i = 0; i < rec->num_latches; i++) {
    const aiger_symbol &l = rec->latches[i];
    add_latch(m.make_var(int32_t(l.lit / 2)), edge(l.reset), edge(l.next));
  }
  if (rec->num_outputs == 1 && rec->num_bad == 0 && rec->num_justice == 0)
    add_property(aig_not(edge(rec->outputs[0].lit)), 0);
  for (unsigned i = 0; i < rec->num_bad; i++) add_property(aig_not(edge(rec->bad[i].lit)), 0);
  for (unsigned i = 0; i < rec->num_constraints; i++)
    add_constraint(edge(rec->constraints[i].lit));
  for (unsigned j = 0; j < rec->num_justice; j++) {
    std::vector<AigEdge> conds;
    for (unsigned i = 0; i < rec->num_fairness; i++) conds.push_back(edge(rec->fairness[i].lit));
    for (unsigned i = 0; i < rec->justice[j].size; i++) conds.push_back(edge(rec->justice[j].lits[i]));
    const size_t u = conds.size();
    AigEdge acc;
    if (u == 0) {
      acc = m.aig_true();
    } else if (u == 1) {
      acc = conds[0];
    } else {
      std::vector<AigEdge> s, o;
      for (size_t k = 0; k < u; k++) s.push_back(m.make_var(next_var_id++));
      acc = m.aig_true();
      for (size_t k = 0; k < u; k++) {
        o.push_back(aig_not(m.make_and(aig_not(conds[k]), aig_not(s[k]))));
        acc = m.make_and(acc, o[k]);
      }
      AigEdge r = m.make_var(next_var_id++);
      add_input(r);
      AigEdge reset = aig_not(m.make_and(aig_not(r), aig_not(acc)));
      for (size_t k = 0; k < u; k++) add_latch(s[k], m.aig_false(), m.make_and(aig_not(reset), o[k]));
    }
    add_property(aig_not(acc), 1);
  }
  return 1;
}

int Model::load_aiger_file(const std::string &path) {
  aiger_record *rec = aiger_record_create();
  int res = 0;
  if (!aiger_record_open_and_read(rec, path.c_str())) res = load_aiger(rec);
  aiger_record_destroy(rec);
  return res;
}

void Model::dump(bool brief) const {
  std::ostream &o = std::cout;
  o << "BEGIN MODEL DUMP\n";
  o << "INPUTS " << inputs_.size() << "\n";
  for (AigEdge e : inputs_) o << aig_->to_string(e) << "\n";
  o << "\nSTATEVARS " << latches_.size() << "\n";
  for (AigEdge e : latches_) o << aig_->to_string(e) << "\n";
  if (!brief) {
    o << "\nLATCHES\n";
    for (size_t i = 0; i < latches_.size(); i++) {
      o << "-- " << i << " --\n" << "INIT\n";
      aig_->print_aag(get_init(latches_[i]), o);
      o << "NEXT\n";
      aig_->print_aag(get_next(latches_[i]), o);
    }
    o << "\nCONSTRAINT\n";
    aig_->print_aag(constraint_, o);
    o << "\nPROPERTIES\n";
    for (size_t i = 0; i < properties_.size(); i++) {
      o << "-- " << i << " --\n";
      aig_->print_aag(properties_[i].edge, o);
    }
  }
  o << "END MODEL DUMP" << std::endl;
}

}  // namespace ostrel
