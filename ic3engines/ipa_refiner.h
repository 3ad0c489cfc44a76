// Abstraction refiners: an abstract counterexample (a list of cubes over
// predicates, from initial states to a bad cube) is checked on the concrete
// system unrolled along the cubes. A real one becomes a concrete trace; a
// spurious one yields new predicates, read off the atoms of the sequence
// interpolants of the unrolled path, and reduced to those needed to rule
// the abstract path out.
#pragma once

#include <memory>
#include <vector>

#include "ic3engines/ipa_encoding.h"
#include "ic3engines/ipa_symmetry.h"
#include "ic3engines/options_manager.h"
#include "ic3engines/prover.h"

namespace drev::ic3 {

class SmtAbsRefiner {
public:
    SmtAbsRefiner(SmtSystem &sys, SmtAbstractor &abs, SmtModelManager &model, OptionsManager &options);
    virtual ~SmtAbsRefiner();
    SmtAbsRefiner(const SmtAbsRefiner &) = delete;
    SmtAbsRefiner &operator=(const SmtAbsRefiner &) = delete;

    void set_model(const Term *prop);
    void set_property(const Term *prop) { prop_ = prop; }
    // The atoms of the property and of init, the residues of the integer
    // state variables modulo the system's small divisors and (an option)
    // the signs and order of the real state variables, then the
    // model's predicates, sorted by term id; computed once, the same list
    // at every call.
    const std::vector<const Term *> &initial_predicates();
    // True when the trace was spurious and new predicates were registered;
    // false when it is real (the concrete path is then kept).
    virtual bool refine(const std::vector<SmtCube> &trace) = 0;
    bool get_counterexample(std::vector<TermCube> &out) const;
    const std::vector<const Term *> &new_predicates() const { return new_preds_; }
    const std::vector<const Term *> &all_predicates() const { return all_preds_; }
    void add_predicates(const std::vector<const Term *> &preds);
    // Proves the automorphisms the groups of alike processes in `spec`
    // suggest (IpaSymmetry) for the property of set_model; while the
    // symmetry is active, the registered predicates are closed under them.
    // An empty spec, or none proved, leaves the refiner as it was.
    void use_symmetry(const std::string &spec);
    IpaSymmetry *symmetry() { return sym_ && sym_->active() ? sym_.get() : nullptr; }
    const IpaSymmetry *symmetry_tried() const { return sym_.get(); }

protected:
    // Divisors above this give no residue predicates.
    static constexpr int kMaxModulus = 4;
    static constexpr size_t kMaxResiduePredicates = 64;
    std::vector<const Term *> residue_predicates() const;
    // Systems with more real state variables give no order predicates.
    static constexpr size_t kMaxOrderedVars = 12;
    std::vector<const Term *> order_predicates() const;
    void register_new();
    void collect_atoms(const Term *f);
    // The collected atoms over the model's variables that are no predicate
    // yet, sorted by term id.
    std::vector<const Term *> unknown_atoms() const;
    // The state and input values of every step of the last model of q;
    // false (and no counterexample) when an integer variable has a value
    // that is no integer (see read_path_step).
    bool record_counterexample(SmtQuery &q, size_t steps);
    // The configuration of the refiner's solvers of a kind (solver or
    // interpolating), made at the first query: the options and the model's
    // features stay as they are from then on, and making it again for
    // every query cost about a tenth of the refinements.
    const Configuration &query_config(SolverKind kind);

    SmtSystem &sys_;
    SmtAbstractor &abs_;
    SmtModelManager &model_;
    OptionsManager &options_;
    const Term *prop_ = nullptr;
    const Term *eq_formula_ = nullptr;
    std::vector<const Term *> all_preds_, new_preds_;
    TermSet known_;
    std::vector<const Term *> collected_;
    TermSet collected_set_;
    std::vector<TermCube> cex_;
    bool initial_done_ = false;
    std::unique_ptr<Configuration> solver_config_, itp_config_;
    std::unique_ptr<IpaSymmetry> sym_;
};

class SmtItpAbsRefiner : public SmtAbsRefiner {
public:
    using SmtAbsRefiner::SmtAbsRefiner;
    bool refine(const std::vector<SmtCube> &trace) override;
    // Whether the last refinement had to do without interpolants.
    bool used_fallback() const { return fallback_; }

private:
    void collect_untimed(const Term *itp);
    void move_atoms();
    // Does a short suffix of the concrete path along the trace have no
    // path? On true, `from` is the first step its refutation needs.
    bool refute_suffix(const std::vector<SmtCube> &trace, size_t &from);
    int interpolate(const std::vector<SmtCube> &trace, uint32_t mode, size_t from);
    void sequence_interpolants(const std::vector<SmtCube> &trace, size_t from);
    // Keeps the new predicates that rule out the abstract path from step
    // `from` on; false when all of them together do not.
    bool minimize(const std::vector<SmtCube> &trace, size_t from);

    // The links of the registered predicates at step k, where the abstract
    // copy lies in c.
    void link_decided(SmtQuery &q, const SmtCube &c, unsigned k);
    const Term *label(size_t j);

    std::vector<const Term *> labels_;
    bool fallback_ = false;
};

} // namespace drev::ic3
