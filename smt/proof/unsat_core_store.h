// Unsatisfiable cores: which asserted formula each input clause came from,
// along the assertion stack, and the core of the last unsatisfiable answer,
// taken from the resolution proof (the formulas whose clauses are
// hypotheses of the refutation) or from an outside Boolean core extractor
// fed with the formulas' clauses and the stored theory lemmas.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "smt/dpll/clause.h"
#include "smt/terms/term.h"
#include "smt/utils/exception.h"

namespace drev {

class DpllSolver;

namespace proof {
class Proof;

// The input clauses a proof rests on: its ClauseHyp leaves (theory lemmas
// contribute nothing), collected once, each held by one reference.
class HypClauseCollector {
public:
    explicit HypClauseCollector(Proof *p);
    HypClauseCollector(const HypClauseCollector &) = delete;
    HypClauseCollector &operator=(const HypClauseCollector &) = delete;
    ~HypClauseCollector();
    const std::vector<Clause *> &clauses();

private:
    Proof *proof_;
    std::vector<Clause *> clauses_;
    bool collected_ = false;
};
} // namespace proof

// An outside extractor of Boolean unsat cores: clauses are lists of signed
// literals (variable index plus one, negated for a negative literal), with
// one group number per clause; on success result holds the groups of an
// unsatisfiable subset.
class BooleanUnsatCoreExtractor {
public:
    virtual ~BooleanUnsatCoreExtractor() = default;
    virtual bool extract(const std::vector<std::vector<int>> &clauses, const std::vector<int> &groups,
                         std::vector<int> &result) = 0;
};

class UnsatCoreStore {
public:
    struct error : public Exception {
        using Exception::Exception;
    };

    explicit UnsatCoreStore(DpllSolver *dpll = nullptr) : dpll_(dpll) {}
    UnsatCoreStore(const UnsatCoreStore &) = delete;
    UnsatCoreStore &operator=(const UnsatCoreStore &) = delete;
    ~UnsatCoreStore();

    // A formula asserted, before it is preprocessed.
    void add_formula(const Term *f);
    // The formula on top of the stack turned out to be false by itself.
    void mark_trivially_unsat();
    // A clause made from the formula on top of the stack: one reference of
    // the store's own is taken; returns c.
    Clause *add_clause(Clause *c);
    void push();
    void pop();
    // A search begins: the core computed for the last answer says nothing
    // of the next one (assertions added since, other assumptions), save the
    // one formula that is false by itself, which stays a core until popped.
    void forget_core();
    void set_extractor(BooleanUnsatCoreExtractor *e) { extractor_ = e; }

    // The core, computed once per state; formulas in assertion order.
    std::vector<const Term *> core();
    bool core_valid() const { return core_valid_; }
    bool trivially_unsat() const { return false_index_ != -1; }

    // Every clause registered, in registration order (tests, diagnostics).
    std::vector<Clause *> clauses() const;

private:
    void compute_from_proof();
    void compute_with_extractor();
    static bool clause_before(const Clause *a, const Clause *b);
    std::vector<int> clause_to_dimacs(const Clause *c, const std::unordered_set<int> &labels) const;
    const Term *top_formula() const;

    DpllSolver *dpll_;
    std::unordered_set<const Term *> core_;
    int32_t false_index_ = -1;
    std::vector<const Term *> assertions_;
    std::unordered_map<Clause *, const Term *> clause_formula_;
    std::unordered_map<const Term *, std::vector<Clause *>> formula_clauses_;
    std::vector<Clause *> order_;
    bool core_valid_ = false;
    BooleanUnsatCoreExtractor *extractor_ = nullptr;
};

} // namespace drev
