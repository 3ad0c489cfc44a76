// Transition-system model of the IC3 library over one and-inverter graph.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ostrel/aig.h"

struct aiger_record;

namespace ostrel {

struct Property {
  AigEdge edge = 0;
  int32_t kind = 0;  // 0 safety, 1 liveness
  int32_t status = 2;
  std::unique_ptr<std::vector<std::vector<uint64_t>>> aux;

  Property() = default;
  Property(AigEdge e, int32_t k) : edge(e), kind(k) {}
  Property(const Property &o) : edge(o.edge), kind(o.kind), status(o.status) {
    if (o.aux) aux = std::make_unique<std::vector<std::vector<uint64_t>>>(*o.aux);
  }
  Property &operator=(const Property &o) {
    if (this != &o) {
      edge = o.edge;
      kind = o.kind;
      status = o.status;
      aux.reset(o.aux ? new std::vector<std::vector<uint64_t>>(*o.aux) : nullptr);
    }
    return *this;
  }
  Property(Property &&) = default;
  Property &operator=(Property &&) = default;
};

class Model {
 public:
  Model();
  ~Model();
  Model(const Model &) = delete;
  Model &operator=(const Model &) = delete;

  AigManager &aig() { return *aig_; }
  const AigManager &aig() const { return *aig_; }

  const std::vector<AigEdge> &inputs() const { return inputs_; }
  const std::vector<AigEdge> &latches() const { return latches_; }
  const std::vector<Property> &properties() const { return properties_; }

  bool is_input(AigEdge e) const { return input_set_.count(e) != 0; }
  bool is_latch(AigEdge e) const { return primed_.count(e) != 0; }
  bool is_primed(AigEdge e) const { return unprimed_.count(e) != 0; }
  AigEdge get_init(AigEdge l) const;
  AigEdge get_next(AigEdge l) const;
  AigEdge get_primed(AigEdge l) const;
  AigEdge get_unprimed(AigEdge e) const;
  // Short names used by the provers.
  AigEdge init(AigEdge l) const { return get_init(l); }
  AigEdge next(AigEdge l) const { return get_next(l); }
  AigEdge primed(AigEdge l) const { return get_primed(l); }

  AigEdge get_constraint() const { return constraint_; }
  AigEdge constraints() const { return constraint_; }
  void set_constraint(AigEdge e) { constraint_ = e; }
  void set_constraints(AigEdge e) { constraint_ = e; }
  void add_constraint(AigEdge e);

  void add_input(AigEdge v);
  void add_latch(AigEdge v, AigEdge init, AigEdge next);
  void add_property(AigEdge e, int32_t kind);
  // Removes the latches beyond the first n (those a prover added for its own
  // use); variable ids are not handed out again.
  // Replaces the edge of property i (a prover that rewrites it puts it back).
  void set_property_edge(size_t i, AigEdge e) { properties_[i].edge = e; }

  AigEdge init_formula();
  AigEdge latch_init_formula(AigEdge l);
  AigEdge init_equiv(AigEdge l) { return latch_init_formula(l); }
  AigEdge trans_formula();
  AigEdge at_most(const std::vector<AigEdge> &bits, unsigned k) { return aig_->at_most(bits, k); }

  void copy_to(Model &dst) const;
  // Rebuilds this model into `dst` (emptied first). `subst` maps latch nodes
  // to edges of this model (TRUE, FALSE or another latch) that their readers
  // read instead; `keep`, when given, limits the copy to those nodes; `inits`
  // replaces the initial values (one per latch) and `props` the properties.
  // Variables keep their ids; AND nodes whose operands have no image (nodes
  // over primed or other foreign variables) are left out.
  void copy_with_substitution(Model &dst, const std::unordered_map<AigNode *, AigEdge> &subst,
                              const std::unordered_set<AigNode *> *keep = nullptr,
                              const std::vector<AigEdge> *inits = nullptr,
                              const std::vector<Property> *props = nullptr) const;
  void move_into(Model &dst);
  int load_aiger(aiger_record *record);
  int load_aiger_file(const std::string &path);
  void dump(bool brief) const;

  int32_t next_var_id = 0;
  int32_t aiger_maxvar = 0;

 private:
  AigEdge equiv(AigEdge a, AigEdge b);

  std::unique_ptr<AigManager> aig_;
  std::vector<AigEdge> inputs_;
  std::vector<AigEdge> latches_;
  std::vector<Property> properties_;
  std::unordered_map<AigEdge, std::pair<AigEdge, AigEdge>> latch_table_;
  std::unordered_map<AigEdge, AigEdge> primed_;
  std::unordered_map<AigEdge, AigEdge> unprimed_;
  std::unordered_set<AigEdge> input_set_;
  AigEdge constraint_ = 0;
};

}  // namespace ostrel
