// What the arithmetic adaptor expects of the integer layer (branch and bound,
// cuts, Diophantine reasoning). The layer is a separate component: it
// registers a factory here, and the adaptor creates it once an integer atom
// has been told. Without a registered layer the adaptor decides integer
// problems only where the rational model happens to be integral and reports
// an error otherwise, never a wrong answer.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "smt/dpll/theory_solver.h"
#include "smt/la/linear_combination.h"
#include "smt/utils/configuration.h"

namespace drev {
class Logger;
class TermManager;
class TerminationTest;
namespace la {
class Solver;
class LinearTermMapper;
class SlackManager;
struct Constraint;
class DeltaValue;
} // namespace la
namespace itp {
class AtomClassifier;
}

namespace laz {

// Three-valued answer of the substitution procedure.
enum class Tribool { False = 0, True = 1, Undefined = 2 };

class Solver {
public:
    virtual ~Solver() = default;
    virtual void set_logger(Logger *l) = 0;
    virtual void set_termination_test(TerminationTest *t) = 0;
    // After each constraint asserted into, or popped from, the simplex core.
    virtual void notify_asserted(int32_t id) = 0;
    virtual void notify_popped(int32_t id) = 0;
    // Constraints made from interface equalities.
    virtual void add_constraint(int32_t id, const la::Constraint &c) = 0;
    virtual void remove_constraint(int32_t id) = 0;
    // An integer conflict as constraint ids, and its proof (caller's reference).
    virtual bool get_conflict(std::vector<int32_t> &ids) = 0;
    virtual proof::Proof *conflict_proof() = 0;
    virtual bool quick_check() = 0;
    virtual bool first_check() = 0;
    // itp_groups: the interpolation groups, null unless interpolation is on
    virtual Tribool substitution_check(const std::unordered_set<const Term *> &lemma_atoms, bool complete,
                                       itp::AtomClassifier *itp_groups) = 0;
    virtual bool branch_and_bound(std::unordered_set<const Term *> &lemma_atoms, itp::AtomClassifier *c) = 0;
    // Moves the next lemma (terms; (not a) for a negative literal) into lemma.
    virtual bool take_lemma(std::vector<const Term *> &lemma, bool &flag) = 0;
    // The model, keeping the promised disequalities and the sums apart (as
    // la::Solver::build_model).
    virtual void build_model(const std::vector<la::LinearCombination> &diseqs,
                             const std::vector<la::LinearCombination> &sums) = 0;
    // After a complete check that this layer accepted: the id of an asserted
    // disequality of the simplex core that the model cannot keep without
    // moving an integer variable off the value the layer found for it (the
    // core tests disequalities over the rationals), 0 when there is none.
    virtual int32_t unmet_disequality() = 0;
    // Separates the values handed out; those of the outer simplex only when
    // outer is set (the internal search's model is always separated).
    virtual void build_abstract_model(const std::unordered_set<const Term *> &interface_terms, bool outer) = 0;
    virtual bool get_value(int32_t var, Number &out) = 0;
    virtual bool get_delta_value(int32_t var, la::DeltaValue &out) = 0;
    virtual bool values_equal(int32_t x, int32_t y) = 0;
    virtual void get_statistics(std::vector<std::pair<std::string, std::string>> &out) = 0;
};

using SolverFactory = Solver *(*)(LaConfig &config, TermManager *tm, Logger *logger, la::Solver *simplex,
                                  la::LinearTermMapper *mapper, la::SlackManager *slacks);

// The integer layer installs its factory once at start-up; null removes it.
void set_solver_factory(SolverFactory f);
SolverFactory get_solver_factory();

} // namespace laz
} // namespace drev
