// One solver instance: a copy of the configuration, a term manager (owned or
// shared with another environment), the DPLL engine with its theory manager,
// the preprocessing components and the lazy assertion stack. Formulas wait on
// the stack until a search hands them on; a search preprocesses them, turns
// them into clauses and runs the DPLL(T) engine; the model store of the last
// satisfiable search answers model questions until the next search or pop.
#pragma once

#include <cstdint>
#include <fstream>
#include <iosfwd>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "smt/itp/classifier_sink.h"
#include "smt/dpll/cnf_generator.h"
#include "smt/dpll/dpll_solver.h"
#include "smt/dpll/external_hook.h"
#include "smt/dpll/foundation.h"
#include "smt/dpll/theory_link.h"
#include "smt/fp/fp_bv_encoder.h"
#include "smt/terms/term_manager.h"
#include "smt/theory/theory_manager.h"
#include "smt/utils/configuration.h"
#include "smt/utils/exception.h"
#include "smt/utils/logger.h"

namespace drev {

class StdTermSimplifier;
class TermNormalizer;
class ModelStore;
class ModelIterator;
class RewriteStepList;
class PolarityChecker;
class ToplevelPropagator;
class FreeCoder;
class ConstraintEncoder;
class ApiTracer;
namespace itp {
class LemmaInterpolants;
}

// Called by diversification with the model of each satisfiable round.
class ModelFoundHook {
public:
    virtual ~ModelFoundHook() = default;
    // Returns false to stop the enumeration.
    virtual bool model_found(ModelIterator begin, ModelIterator end) = 0;
};

class Environment {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
    };

    // Whether t is a Boolean atom (no connective, no constant): what an
    // assumption may be, alone or negated.
    static bool is_atom_head(const TermManager *tm, const Term *t);

    // Receives the roots right before the term manager collects garbage and
    // may add terms and symbols that must survive.
    class gc_hook {
    public:
        virtual ~gc_hook() = default;
        virtual void before_collection(const TermManager::TermVector &roots, TermManager::TermVector &more_terms,
                                       std::vector<const Symbol *> &more_symbols)
        {
            (void)roots;
            (void)more_terms;
            (void)more_symbols;
        }
    };

    struct SearchStatistics {
        DpllSolver::Stats dpll;
        TheoryManager::Statistics theories;
    };

    // Walks the DPLL engine's clauses as disjunctions of terms.
    class ClauseIterator {
    public:
        ClauseIterator(const Environment *env, size_t pos) : env_(env), pos_(pos) {}
        const Term *operator*();
        ClauseIterator &operator++()
        {
            ++pos_;
            return *this;
        }
        ClauseIterator operator++(int)
        {
            ClauseIterator old = *this;
            ++pos_;
            return old;
        }
        bool operator==(const ClauseIterator &o) const { return pos_ == o.pos_; }
        bool operator!=(const ClauseIterator &o) const { return pos_ != o.pos_; }

    private:
        const Environment *env_;
        size_t pos_;
        const Term *current_ = nullptr;
    };

    // Walks the failed assumptions of the last check under assumptions, as
    // tagged terms (lowest bit set for a negated assumption).
    class LiteralIterator {
    public:
        LiteralIterator(const Environment *env, size_t pos) : env_(env), pos_(pos) {}
        uintptr_t operator*() const;
        LiteralIterator &operator++()
        {
            ++pos_;
            return *this;
        }
        LiteralIterator operator++(int)
        {
            LiteralIterator old = *this;
            ++pos_;
            return old;
        }
        bool operator==(const LiteralIterator &o) const { return pos_ == o.pos_; }
        bool operator!=(const LiteralIterator &o) const { return pos_ != o.pos_; }

    private:
        const Environment *env_;
        size_t pos_;
    };

    explicit Environment(const Configuration &config);
    // Shares `tm`, which must outlive this environment.
    Environment(const Configuration &config, TermManager *tm);
    ~Environment();
    Environment(const Environment &) = delete;
    Environment &operator=(const Environment &) = delete;

    // --- components ---
    void reset();
    void set_external_dpll_engine(dpll::ExternalDpllInterface *engine);
    void set_termination_test(TerminationTest *t);
    void set_unsat_core_extractor(BooleanUnsatCoreExtractor *e);
    // Discards the terms reachable from neither `keep` nor the assertion
    // stack (only with an owned term manager and no tracer) and rebuilds the
    // components.
    void gc(const std::unordered_set<const Term *> &keep);
    bool owns_term_manager() const { return owns_term_manager_; }

    // --- types and symbols ---
    const Type *declare_type(const std::string &name);
    const Type *get_declared_type(const std::string &name);
    const Symbol *declare_function(const std::string &name, const Type *type);
    const Symbol *find_symbol(const std::string &name) const;
    const Type *make_compound_type(const TermManager::TypeVector &components);

    // --- assertion stack ---
    void assert_formula(const Term *f);
    void push_backtrack_point();
    void pop_backtrack_point();
    size_t num_backtrack_points() const;
    void get_asserted_formulas(std::vector<const Term *> &out) const;

    // --- search ---
    int solve();
    // tagged terms: the lowest bit set means the negation of the term
    // With a decision budget (0: none) a search that spends it ends
    // undecided (-1).
    int solve_with_assumptions(const std::vector<uintptr_t> &assumptions, uint64_t decision_budget = 0);
    int all_sat(AllSatModelFoundHook *hook, const std::vector<const Term *> &important);
    int diversify(ModelFoundHook *hook, const std::vector<const Term *> &diversifiers);
    void add_preferred_for_branching(const Term *t);
    void clear_preferred_for_branching();
    ClauseIterator clauses_begin() const { return ClauseIterator(this, 0); }
    ClauseIterator clauses_end() const { return ClauseIterator(this, dpll_->clauses().size()); }
    LiteralIterator unsat_assumptions_begin();
    LiteralIterator unsat_assumptions_end() const { return LiteralIterator(this, failed_assumptions_.size()); }

    // --- results ---
    int create_itp_group();
    void set_itp_group(int g);
    const Term *get_interpolant(const std::vector<int> &a_groups);
    // What the get-interpolant command answers: the interpolant above, or
    // where every symbol of one side occurs on the other too, that side's
    // formulas as they were asserted (A, or the negation of B) when they
    // have fewer distinct subterms. Only after a check without
    // assumptions, whose refutation the formulas alone account for. The
    // engines that refine abstractions ask get_interpolant: the atoms of a
    // refutation's interpolant are what they look for, and A itself as an
    // interpolant would give them back their own query.
    const Term *get_smallest_interpolant(const std::vector<int> &a_groups);
    // The theory interpolants of the lemmas of the last refutation, kept
    // from one interpolant of it to the next (none before the first).
    const itp::LemmaInterpolants *lemma_interpolants() const { return lemma_itps_.get(); }
    // The unsat core of the last unsatisfiable check: asserted formulas.
    std::vector<const Term *> get_unsat_core();
    ModelIterator model_begin();
    ModelIterator model_end();
    const Term *get_model_value(const Term *t);
    // The same for a Boolean atom, read from the search's assignment when it
    // can be, without building the model.
    const Term *get_atom_model_value(const Term *t);
    // The same for an arithmetic variable of the formulas in force, read
    // from the theories' model without building the store (whose set-up
    // walks every asserted formula).
    const Term *get_variable_model_value(const Term *t);
    // Changes whenever the model store is dropped: iterators taken from one
    // store check it before every step.
    uint64_t model_generation() const { return model_generation_; }
    SearchStatistics get_search_statistics();
    void print_search_stats(std::ostream &os, const char *prefix);

    // --- debugging output ---
    void print_assertions(std::ostream &os) const;
    void dump_smtlib2_benchmark(const char *filename) const;

    // --- access ---
    TermManager *get_term_manager() const { return term_manager_; }
    const Configuration &get_config() const { return config_; }
    Logger &get_logger() { return logger_; }
    int get_status() const { return status_; }
    DpllSolver *get_dpll() const { return dpll_.get(); }
    TheoryManager *get_theory_manager() const { return theory_manager_.get(); }
    itp::AtomClassifier *get_atom_classifier() const { return atom_classifier_.get(); }
    ApiTracer *get_api_tracer() const { return api_tracer_.get(); }

private:
    friend class ClauseIterator;
    friend class LiteralIterator;
    struct TypeCheckingOff;

    void construct(const Configuration &config);
    // Reports a call to the tracer, if any. Tracing never changes what the
    // environment does: a tracer that fails is ignored.
    template <class F>
    void trace(F &&report) noexcept
    {
        if (!api_tracer_) return;
        try {
            report(*api_tracer_);
        } catch (...) {
        }
    }
    void setup_tracer();
    void initialize();
    void destroy_components();
    void collect_garbage(const std::unordered_set<const Term *> &keep, gc_hook &hook);
    void drop_model();
    // A search begins: the model and the unsat core of the last answer say
    // nothing of the next one.
    void drop_answer();

    // assertion stack
    void push_components();
    int make_backtrack_label();
    int retire_backtrack_label();
    int open_engine_levels() const;

    // preprocessing
    // `whole_check`: the caller is a plain check, which may strengthen the
    // assertions with symmetry-breaking clauses when they are handed on
    // together for the first time
    void flush_assertions(bool whole_check = false);
    void preprocess(const Term *f, bool break_symmetries = false);
    bool may_break_symmetries() const;
    // Proofs, interpolants or cores follow each formula as it was asserted:
    // the preprocessing that adds consequences of the formulas stays off.
    bool formulas_followed() const;
    const Term *constant_if_decided(const Term *itp);
    // A and the negation of B, each where it is an interpolant (its
    // symbols shared), from the formulas of the last refutation.
    std::vector<const Term *> formula_interpolants(const std::vector<int> &a_groups) const;
    proof::Proof *reduced_refutation(proof::Proof *root);
    bool refutes_what_preprocessing_refutes() const;
    // Before anything that the symmetry-breaking clauses of the last check
    // could make wrong (a new assertion or level, assumptions, an
    // enumeration of models): the engine is rebuilt without them, unless
    // the check found the assertions unsatisfiable, which nothing undoes.
    void retire_symmetry_breaking();
    void ensure_constraint_encoder();
    void define_assumed_atom(const Term *t);
    // the equality solver: left out of a fresh search over pure arithmetic
    // that settles every equality at the top, and brought back (the search
    // built again) by a formula or assumption outside pure arithmetic
    void settle_equality_solver();
    void recall_equality_solver(const std::vector<const Term *> &extra);

    // search
    int do_solve();
    // throws when the assertions or assumptions hold a term that no solver
    // decides in the configuration (env_undecided.cpp)
    void refuse_undecided_terms(const std::vector<uintptr_t> *assumptions);
    // the formula with its floating-point terms replaced by bit-vector
    // circuits (env_undecided.cpp)
    const Term *lower_fp(const Term *f);
    void prepare_search();
    int prepare_assumptions(const Term *t);
    void add_substitution_definition(const Term *t, std::vector<const Term *> *side);
    void convert_at_level(const Term *g);
    void convert_side_constraints(const std::vector<const Term *> &side);
    void settle_free_inputs(const Term *t);
    void make_model_store(bool with_theories);
    void after_sat();
    void standing_assumptions(std::vector<dpll::Lit> &out, bool with_levels) const;
    ModelStore *built_model_store();

    Configuration config_;
    std::ofstream *trace_file_ = nullptr;
    Logger logger_;
    TermManager *term_manager_ = nullptr;
    bool owns_term_manager_ = false;
    std::unique_ptr<StdTermSimplifier> simplifier_;
    std::unique_ptr<DpllSolver> dpll_;
    dpll::ExternalDpllInterface *external_dpll_ = nullptr;
    std::unique_ptr<TheoryManager> theory_manager_;
    // by term id
    std::vector<bool> undecided_free_;
    // the assertions below this position have been scanned for terms no
    // solver decides (kept in step by pops and resets)
    size_t undecided_scanned_ = 0;
    // a floating-point term has been seen: formulas are lowered to
    // bit-vectors before preprocessing (kept, like the scan's record)
    bool fp_seen_ = false;
    // who decides floating point in the bit-blasting modes: the solver in
    // the search, or the lowering before preprocessing (kept, like the
    // scan's record)
    enum class FpPath { UNDECIDED, SOLVER, LOWERED };
    FpPath fp_path_ = FpPath::UNDECIDED;
    std::unique_ptr<fp::FpBvEncoder> fp_encoder_;
    int conflict_level_ = -1;
    int conflict_group_ = -1;
    TerminationTest *termination_test_ = nullptr;
    std::unique_ptr<RewriteStepList> rewrite_steps_;
    std::unique_ptr<ToplevelPropagator> toplevel_propagator_;
    std::unique_ptr<TermNormalizer> normalizer_;
    std::unique_ptr<FreeCoder> free_coder_;
    std::unique_ptr<ConstraintEncoder> constraint_encoder_;
    // the assumed atoms whose definitions the current encoder has made
    std::unordered_set<const Term *> defined_assumptions_;
    std::unique_ptr<PolarityChecker> polarity_checker_;
    std::unique_ptr<DpllClauseSink> clause_sink_;
    std::unique_ptr<CNFGenerator> cnf_generator_;
    std::unique_ptr<ModelStore> model_store_;
    // After a satisfiable search, the store still to be made on first use:
    // 1 for the Boolean model alone, 2 with the theories' values.
    int pending_model_ = 0;
    uint64_t model_generation_ = 0;
    std::unique_ptr<UnsatCoreStore> unsat_core_store_;
    BooleanUnsatCoreExtractor *core_extractor_ = nullptr;
    std::vector<const Term *> assertions_;
    size_t num_handed_on_ = 0;
    std::vector<int> itp_groups_;
    // When the last check without assumptions answered unsatisfiable, the
    // formulas then in force were assertions_[0, refuted_prefix_) (with
    // their groups); 0 after every other answer, and after a pop that takes
    // away any of them (new assertions after the check leave the prefix as
    // it was).
    size_t refuted_prefix_ = 0;
    // A search that failed with an error (a theory solver refusing an atom
    // while the formulas were handed on) left the atoms before the failing
    // one told and that one without its theory: searching again from that
    // state decided the atom as a free Boolean. Every check then fails with
    // the same error while assertions_[0, failed_prefix_) are in force; a
    // pop that takes any of them away (or a reset) ends it. 0 when no search
    // failed.
    size_t failed_prefix_ = 0;
    std::string failed_search_error_;
    void note_failed_search(const Exception &e);
    std::vector<const Term *> bt_labels_;
    // Under shallow incrementality, the length of the engine's flag trail
    // when each label's level was opened: the atoms flagged for the model
    // after it (made in the level, or made before and declared again in it)
    // leave the model at its pop.
    std::vector<size_t> bt_flag_marks_;
    uint64_t next_label_ = 1;
    std::unique_ptr<itp::AtomClassifier> atom_classifier_;
    // The ie-local form of the last refutation, made on the first
    // interpolant request of an answer; the refutation it was made from is
    // held as well, so that a later one cannot take its address.
    proof::Proof *ie_local_source_ = nullptr;
    proof::Proof *ie_local_proof_ = nullptr;
    // The theory interpolants of the lemmas of the ie-local form, which
    // names them by its nodes: dropped with it.
    std::unique_ptr<itp::LemmaInterpolants> lemma_itps_;
    void drop_ie_local_proof();
    int itp_group_count_ = 0;
    std::unique_ptr<EnvironmentClassifierSink> classifier_sink_;
    int status_ = -1;
    // Set by the first check under assumptions: the engines that solve so
    // (activation literals asserted and retired between checks, batches of
    // guarded clauses) get no propagation of top-level literals, which only
    // perturbs the search they continue (IC3 over long counterexamples
    // walked 5 times the queries with it).
    bool solved_under_assumptions_ = false;
    // This build searches without the equality solver; once a term outside
    // pure arithmetic came, every later build keeps it.
    bool euf_withheld_ = false;
    bool euf_kept_ = false;
    // The engine holds symmetry-breaking clauses (made for the check that
    // handed the assertions on), and whether they may be made again: not
    // once the environment has been used incrementally (until a reset).
    bool symmetry_breaking_applied_ = false;
    bool symmetry_breaking_blocked_ = false;
    bool needs_rebuild_ = false;
    // With unsat cores: the formulas handed on, each with the DPLL variable
    // of the label that guards its clauses.
    // array reads rewritten by the normalizer (read, replacement), and how
    // many of them have been recorded as rewrite steps
    std::vector<std::pair<const Term *, const Term *>> array_read_rewrites_;
    size_t array_reads_recorded_ = 0;
    // the failed assumptions of the last check under assumptions (tagged)
    std::vector<uintptr_t> failed_assumptions_;
    // The engine variables of the atoms assumed by the last check. Only that
    // check's assumptions count in its model: an atom assumed once and
    // flagged for the model for good kept, in every later check, whatever
    // value the engine left it with, which nothing constrained there; the
    // model store asserted it, and with the equality solver off (nothing
    // in the search relating it to the atoms congruent to it) that value
    // could contradict them ("Invalid model").
    std::vector<int> assumed_vars_;
    std::unique_ptr<ApiTracer> api_tracer_;
    std::ostream *trace_stream_ = nullptr;
};

} // namespace drev
