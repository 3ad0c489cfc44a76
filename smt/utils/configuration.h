// The solver's configuration record: general switches and one nested record
// per component. Every keyed field corresponds to one dotted key of the
// configuration setter; owner pointers let a component that holds only a
// nested record reach its surroundings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace drev {

struct Configuration;
struct DpllConfig;
struct TheoryConfig;

// A non-owning reference to an enclosing record. Assigning records copies
// values only: an OwnerRef keeps the target it was constructed with, so no
// reference into the source record survives an assignment.
template <class T>
class OwnerRef {
public:
    explicit OwnerRef(T *target) : target_(target) {}
    OwnerRef(const OwnerRef &) = delete;
    OwnerRef &operator=(const OwnerRef &) { return *this; }
    T *get() const { return target_; }
    T *operator->() const { return target_; }
    T &operator*() const { return *target_; }

private:
    T *target_;
};

struct DebugConfig {
    int32_t api_call_trace = 0;
    std::string api_call_trace_filename;
    bool api_call_trace_dump_config = true;
    bool dump_theory_lemmas = false;
    // Enabled log sections; an empty list enables every section.
    std::vector<std::string> log_sections{std::string()};
    bool solver_enabled = true;
};

struct PreprocessorConfig {
    explicit PreprocessorConfig(Configuration *o) : owner(o) {}

    bool toplevel_propagation = true;
    int32_t toplevel_propagation_limit = 0;
    int32_t simplification = 1; // bit set: 1 Term-ITE, 2 bit-vector, 4 array
    bool free_input_propagation = false;
    bool ite_minimization = false;
    int32_t ite_minimization_call_limit = 150000;
    // Symmetry-breaking clauses for interchangeable constants of
    // uninterpreted sorts, added to the assertions of a check that stands
    // alone (no backtrack point, no assumptions, no proofs, interpolants or
    // cores). A value without a key: drivers set the record directly.
    bool symmetry_breaking = true;
    OwnerRef<Configuration> owner;
};

struct DpllPreprocessorConfig {
    explicit DpllPreprocessorConfig(DpllConfig *o) : owner(o) {}

    int32_t mode = 0;
    int32_t clause_size_limit = 20;
    int32_t subsumption_size_limit = 1000;
    int32_t elimination_grow_limit = 0;
    int32_t elimination_phase = 1;
    bool elimination_recent_vars_only = false;
    bool try_reelimination = true;
    OwnerRef<DpllConfig> owner;
};

struct DpllConfig {
    explicit DpllConfig(Configuration *r) : preprocessor(this), root(r) {}
    DpllConfig(const DpllConfig &) = delete;
    // Assignment copies every value; the record keeps its own root, and its
    // preprocessor record keeps referring to this record.
    DpllConfig &operator=(const DpllConfig &) = default;

    double var_activity_factor = 1 / 0.95;
    double clause_activity_factor = 1 / 0.999;
    double branching_random_frequency = 0.02;
    int32_t restart_strategy = 0;
    int32_t restart_initial = 200;
    double restart_geometric_factor = 1.5;
    double agility_decay = 0.9999;
    double agility_high = 0.2;
    double agility_low = 0.15;
    double learnt_reduction_factor = 1.6;
    bool conflict_switch = true;
    bool setup_switch = true;
    bool store_tlemmas = false;
    int32_t branching_initial_phase = 0;
    int32_t branching_cache_phase = 2;
    bool branching_random_invalidate_phase_cache = false;
    bool branching_random_ignore_polarity = true;
    bool ghost_filtering = false;
    bool minimize_model = false;
    bool allsat_minimize_model = false;
    bool pop_btpoint_reset_var_order = true;
    bool glucose_var_activity = false;
    bool glucose_learnt_minimization = false;
    int32_t interpolation_mode = 0;
    bool proof_simplification = false;
    // Values without a key: drivers set the record directly.
    // The search alternates a focused mode (the restart strategy above,
    // decisions by the phase cache) with a stable one (Luby restarts of
    // stable_restart_unit conflicts, decisions by the target phases: the
    // values of the longest conflict-free trail since a walk's model last
    // replaced the phases). The first focused stretch lasts mode_switch_initial conflicts,
    // the stable one after it as many, and each pair twice as many as the one
    // before; 0 keeps the focused mode throughout.
    int32_t mode_switch_initial = 0;
    int32_t stable_restart_unit = 1024;
    // Every rephase_interval x k conflicts (k counts the rephasings) a search
    // without theories runs a local search over the problem clauses from the
    // values it holds; a model it finds becomes the phase cache at a restart.
    // 0: never.
    int32_t rephase_interval = 0;
    DpllPreprocessorConfig preprocessor;
    OwnerRef<Configuration> root;
};

struct EufConfig {
    explicit EufConfig(TheoryConfig *o) : owner(o) {}

    bool enabled = true;
    bool extra_flag = false;
    int32_t dyn_ack = 0;
    uint32_t dyn_ack_threshold = 1;
    uint32_t dyn_ack_limit = 1000;
    OwnerRef<TheoryConfig> owner;
};

struct LaConfig {
    explicit LaConfig(TheoryConfig *o) : owner(o) {}

    bool enabled = true;
    uint32_t lazy_expl_threshold = 10;
    bool split_rat_eq = true;
    bool delay_alien = false;
    int32_t pivoting_greedy_threshold = 0;
    int32_t extra_value = 0;
    bool interpolation_laz_use_floor = true;
    bool pure_equality_filtering = false;
    bool detect_euf_fragment = false;
    bool deduction_enabled = true;
    bool laz_equality_elimination = true;
    bool laz_internal_branch_and_bound = true;
    int32_t laz_internal_branch_and_bound_limit = 1;
    int32_t laz_cuts_from_proofs_mode = 2;
    bool laz_enabled = true;
    OwnerRef<TheoryConfig> owner;
};

struct ArrConfig {
    explicit ArrConfig(TheoryConfig *o) : owner(o) {}

    bool enabled = true;
    int32_t mode = 0;
    bool lazy_lemmas = true;
    bool check_on_approx = false;
    bool auto_wr_lemma = true;
    bool enable_wr_lemmas = true;
    bool enable_row_lemmas = true;
    bool enable_ext_lemmas = true;
    int32_t max_wr_lemmas = 0;
    int32_t max_row_lemmas = 0;
    int32_t max_ext_lemmas = 0;
    bool enable_ext_polarity = true;
    bool enable_ext_arg = true;
    bool enable_witness = false;
    bool enable_nonlinear = true;
    bool enable_nonlinear_strat = false;
    bool enable_foreign = false;
    bool permanent_lemma_inst = false;
    std::string debug_filename;
    bool debug_data = false;
    bool debug_lemmas = false;
    OwnerRef<TheoryConfig> owner;
};

struct BvConfig {
    BvConfig(TheoryConfig *o, Configuration *root);
    BvConfig(const BvConfig &) = delete;
    BvConfig &operator=(const BvConfig &) = default;

    bool enabled = true;
    bool delay_propagated_eqs = true;
    bool eager = true;
    int32_t bit_blast_mode = 0;
    int32_t interpolation_mode = 0;
    bool proof_simplification = false;
    DpllConfig lazydpll;
    OwnerRef<TheoryConfig> owner;

    // Whether the bit-vector solver bit-blasts into the main search: the
    // "theory.bv.eager" choice, except under interpolation, where the lazy
    // solver is taken. The eager solver's clauses belong to no interpolation
    // group, and it cannot interpolate its own conflicts.
    bool bit_blasts_eagerly() const;
};

struct FpConfig {
    FpConfig(TheoryConfig *o, Configuration *root);
    FpConfig(const FpConfig &) = delete;
    FpConfig &operator=(const FpConfig &) = default;

    bool enabled = true;
    int32_t mode = 1;
    bool bv_combination_enabled = true;
    int32_t acdcl_conflict_generalization = 2;
    int32_t interpolation_mode = 0;
    int32_t acdcl_single_propagation_limit = 0;
    int32_t acdcl_single_generalization_limit = 0;
    bool acdcl_generalization_fair = true;
    BvConfig bv_encoding;
    OwnerRef<TheoryConfig> owner;
};

struct TheoryConfig {
    explicit TheoryConfig(Configuration *o);
    TheoryConfig(const TheoryConfig &) = delete;
    TheoryConfig &operator=(const TheoryConfig &) = default;

    int32_t interface_eq_policy = 2;
    bool pairwise_interface_eq = true;
    bool eq_propagation = true;
    bool pure_literal_filtering = false;
    // Set by no key: the negation of a term if-then-else's defining equality
    // (t = x for a branch x of t) that the formulas hold positively only is
    // kept from the solvers, whatever pure_literal_filtering says.
    bool ite_definition_filtering = true;
    OwnerRef<Configuration> owner;
    EufConfig euf;
    LaConfig la;
    ArrConfig arr;
    BvConfig bv;
    FpConfig fp;
};

struct PrinterConfig {
    int32_t bv_number_format = 0;
    int32_t fp_number_format = 1;
};

struct Configuration {
    Configuration();
    // Records are copied by constructing one and assigning to it; the copy
    // refers only to its own nested records.
    Configuration(const Configuration &other);
    Configuration &operator=(const Configuration &other);
    ~Configuration() = default;

    uint32_t verbosity = 0;
    bool proof_generation = false;
    bool interpolation = false;
    bool model_generation = false;
    bool bool_model_generation = false;
    int32_t unsat_core_generation = 0;
    bool shallow_incrementality = false;
    int32_t random_seed = 91648253;
    DebugConfig debug;
    PreprocessorConfig preprocessor;
    DpllConfig dpll;
    TheoryConfig theory;
    PrinterConfig printer;
};

} // namespace drev
