// Top-level propagation: eliminates variables that the asserted formulas
// define at the top level (x = t, p, not p, x <=> t, a linear equation
// solvable for x, bit-vector equalities fixing x), substitutes them away and
// repeats until the formula stops changing. Substitutions stay recorded so
// later formulas are rewritten with them too; each one is reported to the
// rewrite-step list so that a model can give the variable its value.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "smt/preprocess/rewrite_step.h"
#include "smt/terms/symbol.h"
#include "smt/terms/term.h"
#include "smt/utils/hash_table.h"

namespace drev {

class Logger;
class TermManager;
class TerminationTest;

class ToplevelPropagator {
public:
    // A substitution rule: looks at one top-level conjunct and, when it
    // forces a variable to equal a term, answers the variable and the term.
    class subst_check_fun {
    public:
        virtual ~subst_check_fun() = default;
        virtual bool match(ToplevelPropagator &tp, TermManager &tm, const Term *conjunct, const Term *&var,
                           const Term *&value)
        {
            (void)tp, (void)tm, (void)conjunct, (void)var, (void)value;
            return false;
        }
        // What the propagator calls.
        virtual bool operator()(ToplevelPropagator &tp, TermManager &tm, const Term *conjunct, const Term *&var,
                                const Term *&value)
        {
            return match(tp, tm, conjunct, var, value);
        }
        virtual bool first_iteration_only() const { return false; }
        virtual std::string name() const = 0;
    };

    ToplevelPropagator(TermManager *tm, RewriteStepList *steps);
    virtual ~ToplevelPropagator();
    ToplevelPropagator(const ToplevelPropagator &) = delete;
    ToplevelPropagator &operator=(const ToplevelPropagator &) = delete;

    void set_logger(Logger *logger);
    void set_termination_test(TerminationTest *test) { termination_test_ = test; }
    // The propagator owns the rule from then on.
    void add_rule(SymbolTag tag, subst_check_fun *rule);

    // The formula with every defined variable substituted; `limit` bounds
    // the iterations (0 or negative: until nothing changes).
    const Term *propagate(const Term *formula, int limit);
    // No rule will ever choose `t` as the variable of a substitution.
    void protect(const Term *t) { frozen_.insert(t); }
    // The committed replacement of `t`, fully rewritten; null when none.
    const Term *lookup(const Term *t);
    void push();
    void pop();

    // ---- services for the rules ----
    bool is_frozen(const Term *t) const { return frozen_.contains(t); }
    // True when x must not be defined as t (x occurs in t).
    bool occurs(const Term *x, const Term *t);
    const Term *apply_iteration_substitutions(const Term *t);
    void add_formula_variable(const Term *t) { formula_vars_.insert(t); }

    // ---- services for the rewrite steps ----
    const Term *substitution_of(const Term *var) const;
    void remove_substitution(const Term *var) { substitutions_.erase(var); }

    // Starts a message in section "TOPLEVELPROP" with its prefix.
    Logger &log(int level);

private:
    const Term *substitute_once(const Term *t, const TermMap &map);
    const Term *substitute_fully(const Term *t);
    void collect_variables(const Term *t, TermSet &out);
    bool is_var_or_numeral(const Term *t) const;
    void collect_candidates(const Term *f, std::vector<std::pair<const Term *, const Term *>> &candidates);
    // The candidate variables occurring in `t`.
    void collect_dependencies(const Term *t, TermSet &deps);
    void order_candidates(const std::vector<std::pair<const Term *, const Term *>> &candidates,
                          HashMap<const Term *, TermSet> &deps);

    TermManager *tm_;
    RewriteStepList *steps_;
    Logger *logger_;
    bool owns_logger_ = true;
    TerminationTest *termination_test_ = nullptr;
    TermMap iteration_substitutions_;
    TermMap substitutions_;
    TermMap cache_;
    TermSet frozen_;
    TermSet known_vars_;
    std::vector<const Term *> level_trail_;
    TermSet formula_vars_;
    HashMap<uint32_t, std::vector<std::unique_ptr<subst_check_fun>>> rules_;
    bool first_iteration_ = true;
    HashMap<const Term *, std::pair<uint64_t, uint64_t>> leaf_ranges_;
    bool collecting_ = false;
    TermSet visited_;
    TermSet candidate_vars_;
    std::vector<const Term *> stack_;
    HashMap<const Term *, int32_t> order_;
};

// The step of one committed substitution; the definition is read from the
// propagator at the time of the call.
class ToplevelpropRewriteStep : public RewriteStep {
public:
    ToplevelpropRewriteStep(ToplevelPropagator *tp, const Term *var) : tp_(tp), var_(var) {}
    void undo() override { tp_->remove_substitution(var_); }
    const Term *get_var() override { return var_; }
    const Term *get_definition() override { return tp_->substitution_of(var_); }
    RewriteStep *clone() const override { return new ToplevelpropRewriteStep(tp_, var_); }
    void destroy() override { delete this; }
    bool inverts_definition() override { return false; }

private:
    ToplevelPropagator *tp_;
    const Term *var_;
};

namespace tpsubst {
// Registers the default substitution rules with the propagator.
void make_default_rules(ToplevelPropagator &tp);
} // namespace tpsubst

} // namespace drev
