// The model of one satisfiable check. The store keeps a private e-graph into
// which it asserts what it learns about the model (the DPLL engine's truth
// values, the theories' values, the values rebuilt for terms that
// preprocessing removed); a term is evaluated by replacing its subterms with
// the representatives of their classes and rebuilding it through the
// simplifier, and whatever still has no concrete value gets one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "smt/dpll/foundation.h"
#include "smt/preprocess/adhoc_calculators.h"
#include "smt/simplify/std_term_simplifier.h"
#include "smt/terms/term_manager.h"

namespace drev {

class DpllSolver;
class TheoryManager;
class RewriteStepList;
class FreeCoder;
class PolarityChecker;
class ModelStore;

namespace euf {
class Solver;
}


// A position in the model sequence of a store.
class ModelIterator {
public:
    ModelIterator() = default;
    ModelIterator(ModelStore *store, size_t pos) : store_(store), pos_(pos) {}
    // The term at the position and its model value.
    std::pair<const Term *, const Term *> fetch();
    ModelIterator &operator++()
    {
        ++pos_;
        return *this;
    }
    bool operator==(const ModelIterator &o) const { return store_ == o.store_ && pos_ == o.pos_; }
    bool operator!=(const ModelIterator &o) const { return !(*this == o); }
    size_t position() const { return pos_; }
    ModelStore *store() const { return store_; }

private:
    ModelStore *store_ = nullptr;
    size_t pos_ = 0;
};

class ModelStore : public adhoccalculator::CalculatorModel {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
    };
    // Every argument but the term manager and the DPLL engine may be null; no
    // theory manager means a purely Boolean problem.
    ModelStore(TermManager *tm, RewriteStepList *steps, FreeCoder *free_coder, DpllSolver *dpll,
               TheoryManager *theories, PolarityChecker *polarity);
    ~ModelStore() override;
    ModelStore(const ModelStore &) = delete;
    ModelStore &operator=(const ModelStore &) = delete;

    void set_logger(Logger *l);
    void set_termination_test(TerminationTest *t) { termination_ = t; }
    void add_assertion(const Term *f) { assertions_.push_back(f); }
    // The engine variables of the atoms the check assumed: their values are
    // part of the model beside those of the atoms of the clauses.
    void set_assumed_atoms(std::vector<int> vars) { assumed_vars_ = std::move(vars); }

    // Builds the model once. A build that fails is remembered: every later
    // query raises the same error instead of answering from a half-built
    // store.
    void build();
    bool is_built() const { return built_; }
    const Term *get_value(const Term *t);
    ModelIterator begin();
    ModelIterator end();
    // The term at position i of the model sequence (after begin or end).
    const Term *sequence_at(size_t i) const { return sequence_[i]; }
    size_t sequence_size() const { return sequence_.size(); }

    // --- services of the ad-hoc calculators ---
    Logger &log(int level) override;
    const Term *get_normalized(const Term *t) override;
    bool is_model_value(const Term *t) override;
    void concretize(const Term *t, uint64_t &counter) override;
    void assert_literal(const Term *lit) override;
    void set_bool_value(const Term *t, const Term *value) override;
    // Completes t; with a counter the values chosen are fresh.
    const Term *concretize(const Term *t, int64_t *counter);
    void assert_literal(const Term *t, bool positive);
    void register_calculator(SymbolTag tag, std::unique_ptr<adhoccalculator::AdHocCalculator> calc);
    FreeCoder *free_coder() const { return free_coder_; }
    TermManager *term_manager() const { return tm_; }

private:
    void check_usable() const;
    void do_build();
    void collect_terms();
    void prepare_sequence();
    const Term *class_form(const Term *x);
    void forget_normal_forms();
    void set_value(const Term *t, const Term *v);
    const Term *default_by_sort(const Term *t);
    int64_t assign_concrete_value(const Term *t, int64_t k, bool fresh);
    int64_t value_arguments_first(const Term *c, int64_t k, std::unordered_set<const Term *> &entered);
    const Term *array_value(const Term *t, int64_t &k, bool own);
    const Term *array_element_constant(const Type *s, const std::string &suffix);
    const Term *array_normal_form(const Term *v);
    const Term *nth_value(const Type *s, int64_t n);
    std::vector<const Term *> sort_values(const Type *s, size_t n);
    const Term *default_value(const Term *t);
    const Term *make_value(int64_t n, const Type *sort);
    const Term *make_value(const Number &n, const Type *sort);
    bool contradicts(const Term *a, const Term *b);
    const Term *model_constant(const Type *sort, int64_t from, bool fresh, int64_t *chosen);
    const Term *interface_eq(const Term *a, const Term *b);
    bool is_bool_constant(const Term *t) const;
    bool is_propositional_head(const Term *t) const;
    void collect(const Term *root, int mode, bool post_order, std::vector<const Term *> &out,
                 std::vector<uint8_t> &marks);

    TermManager *tm_;
    RewriteStepList *steps_;
    FreeCoder *free_coder_;
    DpllSolver *dpll_;
    TheoryManager *theories_;
    PolarityChecker *polarity_;
    TerminationTest *termination_ = nullptr;
    Logger *logger_;
    bool owns_logger_ = true;
    std::unique_ptr<euf::Solver> egraph_;
    class RootSelector;
    std::unique_ptr<RootSelector> root_selector_;
    bool built_ = false;
    std::string failure_;
    StdTermSimplifier simplifier_;
    std::vector<const Term *> assertions_;
    std::vector<const Term *> model_terms_;
    std::vector<const Term *> theory_terms_;
    std::vector<int> atom_vars_;
    std::vector<int> assumed_vars_;
    std::vector<const Term *> sequence_;
    TermMap value_map_;
    std::unordered_map<const Type *, const Term *> default_values_;
    std::unordered_map<uint32_t, std::unique_ptr<adhoccalculator::AdHocCalculator>> calculators_;
    std::vector<const Term *> eval_stack_;
    std::vector<const Term *> eval_args_;
    // normal forms found so far (see get_normalized), under this simplifier
    // and simplification switch
    TermMap eval_cache_;
    std::pair<const TermSimplifier *, bool> normal_forms_under_{nullptr, false};
    bool normalizing_ = false;
    // array values with their normal forms (see array_normal_form)
    TermMap array_normal_forms_;
};

} // namespace drev
