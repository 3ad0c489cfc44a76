// Fourier-Motzkin projection of a conjunction of literals (as a rule one
// model of a formula) onto the variables that are not eliminated.
//
// Boolean variables to eliminate go by dropping their literals. Arithmetic
// ones go first by equality substitution (an equality that mentions one is
// solved for it and substituted everywhere), then by Fourier-Motzkin steps
// on the inequalities, one variable per step. A private simplex solver keeps
// the blow-up down: a combination implied by its siblings of the same step is
// dropped at once, and the survivors go through a final redundancy test
// against each other and the kept literals.
//
// One object serves any number of projections over the same variables: the
// constraints of the literals it has seen are linearised once and kept.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "smt/dpll/foundation.h"
#include "smt/la/simplex.h"
#include "smt/la/slack_manager.h"
#include "smt/la/term_mapper.h"
#include "smt/qe/projection.h"
#include "smt/terms/term_manager.h"
#include "smt/utils/hash_table.h"
#include "smt/utils/logger.h"

namespace drev::existelim {

class FMElim : public Projection {
public:
    using Constraint = la::Constraint;
    // variable id -> its definition  -x + sum(c_i * x_i) = d
    using SubstitutionMap = HashMap<int32_t, Constraint>;

    // `formula` is the formula whose models will be projected; `vars` the
    // variables to eliminate, Boolean or arithmetic. With `split_equalities`
    // an equality between kept variables is written as two <= literals.
    FMElim(TermManager *tm, Logger *logger, const Term *formula, const std::vector<const Term *> &vars,
           bool split_equalities);
    ~FMElim() override;
    FMElim(const FMElim &) = delete;
    FMElim &operator=(const FMElim &) = delete;

    // A test consulted before every combination and every redundancy check;
    // when it throws, the projection stops and the object is only fit for
    // destruction.
    void set_hook(TerminationTest *t) { hook_ = t; }
    // The simplex solver of the projection in progress (null between
    // projections), for a termination test that watches its pivots.
    la::Solver *active_solver() const { return active_solver_; }
    la::LinearTermMapper &mapper() { return mapper_; }

    void project(const std::vector<Literal> &model, std::vector<Literal> &result) override;
    // Whether the last projection is also the projection over the integers
    // of its integer variables: each was solved from an equality in which
    // it had the coefficient 1 or -1, or went with a part that reaches no
    // kept variable. Read as reals, y = 2*i projects to true, which holds
    // the odd y too.
    bool integer_exact() const { return integer_exact_; }

private:
    struct Combination;

    // model handling
    std::vector<bool> minimize_model(const std::vector<Literal> &model) const;
    Constraint *get_constraint(int32_t id);
    Constraint *new_constraint();
    void release_constraint(Constraint *c);
    const Term *constraint_to_term(const Constraint &c);
    bool has_elim_var(const Constraint &c) const;
    int32_t take_id() { return mapper_.next_constraint_id++; }
    void add_to_solver(int32_t id, const Constraint &c);

    // equality substitution
    bool solve_equalities(std::vector<Constraint *> &equalities, SubstitutionMap &map);
    static void substitute_definition(Constraint &e, int32_t x, const Constraint &def);
    Constraint *apply_substitutions(Constraint *c, SubstitutionMap &map);
    bool definition_to_term(int32_t x, const Constraint &def, SubstitutionMap &map, const Term *&out);

    // elimination and redundancy removal
    Number coefficient_of(int32_t v, const Constraint &c) const;
    Constraint *combine(int32_t v, const Constraint &c1, const Constraint &c2);
    std::vector<Constraint *> eliminate_variables(std::vector<Constraint *> &inequalities);
    std::vector<Constraint *> remove_redundancies(std::vector<Constraint *> &survivors,
                                                  const std::vector<int32_t> &retained);
    int32_t uf_find(int32_t x);
    void uf_unite(int32_t a, int32_t b);
    void report_conflict();
    void poll_hook()
    {
        if (hook_) hook_->check();
    }
    Logger &log();

    TermManager *tm_;
    Logger *logger_;
    la::LinearTermMapper mapper_;
    std::unordered_set<int32_t> elim_ids_, int_elim_ids_;
    bool integer_exact_ = true;
    HashMap<int32_t, std::vector<Constraint *>> occurrences_;
    std::unordered_set<Constraint *> created_;
    std::unordered_map<int32_t, Constraint *> atom_constraints_;
    std::unordered_map<const Constraint *, int32_t> atom_ids_;
    std::unordered_set<const Term *> elim_terms_;
    bool split_equalities_;
    TerminationTest *hook_ = nullptr;
    la::Solver *active_solver_ = nullptr;
    la::SlackManager *loader_ = nullptr;
    HashMap<int32_t, int32_t> union_find_;
    HashSet<int32_t> retained_ids_;
    // the constraint-id counter, minus one, when the elimination started
    int32_t id_mark_ = 0;
};

} // namespace drev::existelim
