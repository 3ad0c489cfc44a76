// The array theory as the theory manager sees it. It owns one of two array
// solvers, chosen once by "theory.arr.mode": 1 lemmas on demand (the solver
// does the work, this class forwards), any other value lazy axiom
// instantiation (the array solver finds candidates, this class turns them
// into lemma clauses, queues them for the DPLL core and undoes them when the
// core retracts them).
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "smt/arr/arr_solver.h"
#include "smt/dpll/theory_solver.h"

namespace drev {

class EufSolverInterface;

namespace arr {

class LemmasOnDemandSolver;

enum ArrLemmaKind : int32_t { WRITE = 1, READ_OVER_WRITE = 2, EXTENSIONALITY = 4, CONST_ARRAY = 8 };
const char *lemma_kind_name(int32_t kind);

struct ArrLemmaInfo {
    uint64_t id = 0;
    int32_t kind = 0;
    uint64_t handle = 0;
    uint32_t flags = 0;
    const Term *first = nullptr;
    const Term *second = nullptr;
};

struct PendingLemma {
    std::vector<TLit> clause;
    ArrLemmaInfo info;
};

// An array lemma as a leaf of a proof.
class ArrLemmaProof : public proof::Proof {
public:
    ~ArrLemmaProof() override = default;
};

} // namespace arr

class ArrSolverInterface : public arr::ArrSolverBase, public TheorySolver {
public:
    ArrSolverInterface(const ArrConfig &config, TermManager *tm, EufSolverInterface *euf);
    ~ArrSolverInterface() override;

    void set_model_computer(arr::ModelComputer *mc);

    const char *get_name() const override { return "arr"; }
    // groups the array solver with the equality solver in theory combination:
    // both treat index and element terms as uninterpreted, so an index shared
    // with arithmetic is an interface term with argument positions
    bool is_euf_like() const override { return true; }
    void set_logger(Logger *l) override;
    void set_termination_test(TerminationTest *t) override;
    std::pair<bool, bool> tell_atom(const Term *atom) override;
    void retract_atom(const Term *atom) override;
    void new_decision_level() override;
    void backtrack(unsigned level) override;
    void push() override;
    void pop() override;
    bool assume_literal(TLit lit) override;
    bool assume_theory_eq(const TheoryEq &) override { return true; }
    bool check(bool partial) override;
    int suggest_phase(const Term *atom) override;
    void get_conflict(std::vector<TLit> &out) override;
    bool has_lemma() override;
    TheoryLemmaInfo get_next_lemma(std::vector<TLit> &clause) override;
    proof::Proof *get_lemma_proof(uint64_t handle) override;
    void retract_lemma(uint64_t handle) override;
    void build_model() override;
    const Term *get_model_value(const Term *t) override;
    void build_abstract_model() override {}
    bool model_values_equal(const Term *a, const Term *b) override;
    ValueKey model_value_key(const Term *t) override;
    bool is_alien_term(const Term *t) override;
    std::vector<std::pair<std::string, std::string>> get_statistics() override;

    void retract_all_lemmas();

    // for tests
    int32_t mode() const { return mode_; }
    arr::Solver *array_solver() const { return array_solver_; }
    arr::LemmasOnDemandSolver *lod_solver() const { return lod_solver_; }
    size_t pending_lemma_count() const { return pending_lemmas_.size(); }
    size_t lemma_table_size() const { return lemma_table_.size(); }

private:
    bool is_scalar_equality(const Term *atom) const;
    uint32_t lemma_flags() const { return config_->permanent_lemma_inst ? 1u : 17u; }
    void log_lemma(int32_t kind, const std::vector<TLit> &clause);
    // queues the clause and counts it under the solver statistic stat
    void queue(std::vector<TLit> clause, int32_t kind, uint64_t id, uint32_t flags, const Term *first,
               const Term *second, int stat);
    bool make_write_lemmas(const std::vector<arr::WriteCandidate> &c, uint32_t flags);
    bool make_row_lemmas(const std::vector<arr::RowCandidate> &c, uint32_t flags);
    bool make_const_lemmas(const std::vector<arr::ConstCandidate> &c, uint32_t flags);
    bool make_ext_lemmas(const std::vector<arr::ExtCandidate> &c, uint32_t flags);
    void make_ext_lemma(const Term *a, const Term *b, const Term *e1, uint32_t flags);
    bool only_positive(const std::vector<const Term *> &atoms) const;

    // the instances of each lemma kind that were retracted once: found
    // again, such a lemma has shown that the search needs it and is handed
    // out as permanent, so that clause deletion cannot drop it a second time
    // (each instance at most once, so the kept lemmas stay bounded by the
    // instances the searches can produce)
    arr::TermPairSet &retracted(int32_t kind);
    arr::TermPairSet retracted_[4];

    int32_t mode_;
    arr::Solver *array_solver_ = nullptr;
    arr::LemmasOnDemandSolver *lod_solver_ = nullptr;
    uint64_t lemma_counter_ = 0;
    HashMap<uint64_t, arr::ArrLemmaInfo> lemma_table_;
    std::vector<arr::PendingLemma> pending_lemmas_;
    // index sort -> the fresh indices its extensionality lemmas made
    HashMap<const Type *, uint64_t> fresh_indices_;
    HashSet<const Term *> write_lemma_atoms_;
    HashSet<const Term *> handled_atoms_;
    // The lemmas where two constants meet, each as its sorted clause, while
    // the core holds it; by lemma id, the clause to forget on retraction.
    // The search finds such a lemma again at every check where the two
    // constants stay apart in the e-graph, and they do when the arithmetic
    // makes them equal: c = d is an arithmetic atom, true there, which
    // merges no classes.
    std::set<std::vector<TLit>> meet_clauses_;
    HashMap<uint64_t, std::vector<TLit>> meet_clause_of_;
};

// Installs the theory manager's model computer in the array adaptor (a
// solver of another class put in that position is left alone).
void install_array_model_computer(TheorySolver *solver, arr::ModelComputer *mc);

} // namespace drev
