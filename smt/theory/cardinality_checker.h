// Looks for finite sorts with more e-graph classes than values. It first
// tries to merge each class of such a sort with the value another theory's
// model gives it (replayed while the model is built); when that makes the
// e-graph inconsistent it produces clauses that force the classes onto the
// sort's values.
#pragma once

#include <cstdint>
#include <deque>
#include <unordered_set>
#include <vector>

#include "smt/dpll/theory_solver.h"
#include "smt/euf/egraph.h"

namespace drev {

class CardinalityChecker {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
    };

    explicit CardinalityChecker(euf::Solver *egraph);
    ~CardinalityChecker();
    CardinalityChecker(const CardinalityChecker &) = delete;
    CardinalityChecker &operator=(const CardinalityChecker &) = delete;

    void add_solver(TheorySolver *s) { solvers_.push_back(s); }
    void replace_solver(TheorySolver *old, TheorySolver *s)
    {
        for (TheorySolver *&x : solvers_)
            if (x == old) x = s;
    }
    void set_logger(Logger *l);
    // true when clauses were added
    bool check();
    bool has_lemma() const { return !pending_.empty(); }
    TheoryLemmaInfo get_next_lemma(std::vector<TLit> &out);
    proof::Proof *get_lemma_proof();
    void retract_lemma(uint64_t) {}
    // its lemmas cannot be interpolated: always throws
    static const Term *get_interpolant();
    void before_model();
    void after_model();

    // the values instantiation clauses enumerate for a sort of cardinality k
    void enumerate_values(const Type *sort, int32_t k, std::vector<const Term *> &out) const;
    bool has_model_eqs() const { return has_model_eqs_; }
    const std::vector<const Term *> &model_eqs() const { return model_eqs_; }

private:
    using Counts = std::vector<std::pair<const Type *, uint64_t>>;
    bool try_model_values(const std::vector<const Term *> &reps, const Counts &counts);
    bool generate_clauses(const std::vector<const Term *> &reps, const Counts &counts);
    const Term *model_value(const Term *t);
    bool over_full(const Type *type, uint64_t n, Number &c);
    Logger &log();

    euf::Solver *egraph_;
    TermManager *tm_;
    std::vector<TheorySolver *> solvers_;
    Logger *logger_;
    bool owns_logger_ = true;
    std::unordered_set<const Term *> forced_;
    int64_t enumeration_limit_ = 256;
    std::deque<std::vector<const Term *>> pending_;
    bool has_model_eqs_ = false;
    std::vector<const Term *> model_eqs_;
};

} // namespace drev
