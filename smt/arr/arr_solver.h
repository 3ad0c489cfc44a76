// The array solver of lazy axiom instantiation. It keeps no assignment of
// its own: which terms are equal or known to differ is read from the e-graph
// of the equality solver. What it keeps is an index of the array terms of the
// atoms currently told (arrays, writes, reads, constant arrays and
// uninterpreted applications over arrays), with reference counts, and the
// lemma instances already handed out, so that each instance is produced once
// until its lemma is retracted. The adaptor (arr_solver_interface.h) asks it
// for candidates of the four lemma families on each check and turns them
// into clauses.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "smt/dpll/foundation.h"
#include "smt/terms/term_manager.h"
#include "smt/utils/configuration.h"
#include "smt/utils/hash_table.h"
#include "smt/utils/logger.h"

namespace drev {

namespace euf {
class Solver;
}
class TermUnionFind;

namespace arr {

class ArrayModel;
class ModelComputer;

// What the adaptor and the solver share: the theory.arr configuration and the
// five log levels (data, atom, and three spare ones).
class ArrSolverBase {
public:
    ArrSolverBase(const ArrConfig *config, const int32_t (&levels)[5]);
    virtual ~ArrSolverBase() = default;
    ArrSolverBase(const ArrSolverBase &) = delete;
    ArrSolverBase &operator=(const ArrSolverBase &) = delete;

protected:
    int32_t data_log_level() const { return log_levels_[0]; }
    int32_t atom_log_level() const { return log_levels_[1]; }

    const ArrConfig *config_;
    int32_t log_levels_[5];
};

inline constexpr int32_t default_arr_log_levels[5] = {3, 4, 6, 9, 10};

using TermPair = std::pair<const Term *, const Term *>;
// a pair of terms in the order of their ids, so that a pair is one key
// whichever term comes first
inline TermPair ordered(const Term *x, const Term *y)
{
    return y->get_id() < x->get_id() ? TermPair{y, x} : TermPair{x, y};
}

// Candidate records handed from the searches to the lemma makers.
struct WriteCandidate {
    const Term *write;
    const Term *index;
};
struct RowCandidate {
    const Term *write;
    const Term *index;
};
struct ConstCandidate {
    const Term *array1, *array2, *value1, *value2;
    // the pair under which the instance is remembered (and forgotten on
    // retraction): the two arrays, or for a read of a constant array's class
    // the constant array and the read, since one array pair can need one
    // lemma per read
    TermPair key;
    // set for the form "a constant-based array s equals a write
    // store(b, j, v)": then b equals store(s, j, read(b, j)); array1 is s
    const Term *write = nullptr;
    // with `write` set, the form "the array b of the write store(b, j, v)
    // equals a constant-based array s": then the write equals
    // store(s, j, v); array1 is s
    bool over = false;
    // with `write` set and not `over`, store(s, j, read(b, j)) is built
    // without the writes of s's chain that it hides (write_over_chain)
    bool unstacked = false;
    // set for the form "the constants of two constant-based arrays array1
    // and array2 tied by a path of classes agree": the literals that hold
    // along the path (an atom, and whether it holds true) imply
    // value1 = value2
    bool meet = false;
    std::vector<std::pair<const Term *, bool>> because{};
};
struct ExtCandidate {
    const Term *first, *second;
    std::vector<const Term *> diseq_atoms;
    // for two disequal store chains: pairs of arrays further down the two
    // chains under writes of the same indices (see Solver::pairs_below);
    // each gets an extensionality lemma of its own with the pair's
    std::vector<TermPair> below;
};

using TermPairSet = HashSet<TermPair>;
using TermCountMap = HashMap<const Term *, uint64_t>;
using TermSet = HashSet<const Term *>;

class Solver : public ArrSolverBase {
public:
    enum Stat : int {
        WR_ADDED,
        WR_REMOVED,
        ROW_ADDED,
        ROW_REMOVED,
        EXT_ADDED,
        EXT_REMOVED,
        WIT_EXECS,
        WIT_IMPACT,
        NONLINEAR_EXECS,
        NONLINEAR_IMPACT,
        EXT_ARG_EXECS,
        EXT_ARG_IMPACT,
        FOREIGN_EXECS,
        FOREIGN_IMPACT,
        ROW_TYPE1_ADDED,
        ROW_TYPE2_ADDED,
        CONST_ADDED,
        CONST_REMOVED,
        ROW_CHAINED,
        NUM_STATS
    };
    static const char *const stat_names[NUM_STATS];

    Solver(const ArrConfig *config, TermManager *tm, euf::Solver *egraph);
    ~Solver() override;

    void set_logger(Logger *l);
    void set_termination_test(TerminationTest *t) { termination_test_ = t; }
    void set_model_computer(ModelComputer *mc) { model_computer_ = mc; }

    // registering and unregistering the array terms of an atom; true when
    // the atom concerned arrays
    bool tell_atom(const Term *atom);
    bool remove_atom(const Term *atom);

    // forget a produced instance so that it can be produced again
    void erase_write_lemma(const TermPair &p) { write_lemma_pairs_.erase(p); }
    void erase_row_lemma(const TermPair &p) { row_lemma_pairs_.erase(p); }
    void erase_ext_lemma(const TermPair &p) { ext_lemma_pairs_.erase(p); }
    // enters a pair of arrays below a candidate's (ExtCandidate::below);
    // false when it has its lemma already
    bool enter_ext_pair(const TermPair &p) { return ext_lemma_pairs_.insert(p).second; }
    void erase_const_lemma(const TermPair &p)
    {
        const_lemma_pairs_.erase(p);
        sibling_lemma_pairs_.erase(p);
        sibling_over_.erase(p);
    }

    // the searches: each clears `out`, appends new candidates and answers
    // whether it appended any
    bool collect_write_lemmas(std::vector<WriteCandidate> &out);
    bool collect_const_lemmas(std::vector<ConstCandidate> &out);
    bool collect_row_lemmas(std::vector<RowCandidate> &out);
    // `refused`, when given, tells which extensionality candidates the
    // caller will drop without a lemma (disequalities that occur only
    // positively); a first pass that finds only such candidates does not
    // stand in for the second
    bool collect_ext_lemmas(std::vector<ExtCandidate> &out,
                            const std::function<bool(const ExtCandidate &)> &refused = {});

    void build_model();
    const Term *get_model_value(const Term *t) const;
    bool model_values_equal(const Term *x, const Term *y) const;
    // the term that stands for x's class in model_values_equal
    const Term *model_value_class(const Term *x) const { return rep(x); }

    void dump_data_structures();
    void dump_lemma_structures();
    void write_data_structures(const std::string &file_name);

    uint64_t stats[NUM_STATS] = {};

    // read access for tests and the dumps
    const TermCountMap &arrays() const { return arrays_; }
    const TermCountMap &bowtie() const { return bowtie_; }
    const HashMap<const Term *, TermCountMap> &reads_map() const { return reads_map_; }
    const TermCountMap &const_arrays() const { return const_arrays_; }
    const HashMap<const Term *, const Term *> &const_base() const { return const_base_; }
    const TermSet &nonlinear_set() const { return nonlinear_set_; }
    // w, made by a constant-array lemma, stands in no user atom; the term
    // manager may give back an array that does (store(s, j, s[j]) is s, and
    // a rebuilt write may be one the formula holds already), which stays a
    // user array: taken for a derived write, a constant array K(x4) got no
    // extensionality lemma with the write store(K(x4), x5, x3) that a
    // function took beside it, and the model gave g two values at one array
    // ("Invalid model")
    void add_derived_write(const Term *w)
    {
        if (tm_->is_array_write(w->get_symbol()) && !arrays_.contains(w)) derived_writes_.insert(w);
    }
    // w was built by a constant-array lemma and stands in no user atom
    bool is_derived_write(const Term *w) const { return derived_writes_.contains(w); }

private:
    struct TypeEntry {
        uint64_t count = 0;
        uint64_t stratum = 0;
    };
    Logger &log(int level);
    void check_termination();
    // the class representative; a term the e-graph does not know is its own
    // class
    const Term *rep(const Term *t) const;
    void class_members(const Term *t, std::vector<const Term *> &out) const;
    bool is_array(const Term *t) const { return tm_->is_array_type(t->get_type()); }
    // the class of a registered array or constant array, null for any other
    // term
    const Term *known_rep(const Term *t) const
    {
        return arrays_.contains(t) || const_arrays_.contains(t) ? rep(t) : nullptr;
    }

    bool register_term(const Term *t);
    bool unregister_term(const Term *t);
    // drops the application app from the argument uses of the array x
    void note_argument(const Term *x, const Term *app, uint64_t position);
    void forget_argument(const Term *x, const Term *app);
    // registers (told) or unregisters the atom's terms (not the arguments of
    // an ite) through their holder counts; logs and dumps the tables when
    // any of them concerned arrays
    bool walk_atom(const Term *atom, bool told);
    // takes a holder of t: registers t and walks its arguments when it is
    // the first; lets one go: unregisters t and lets its arguments go when
    // it was the last. Both answer whether t or a term below it concerns
    // arrays (register_term answered true).
    bool hold(const Term *t);
    bool release_held(const Term *t);
    struct Held {
        uint32_t count = 0;
        bool relevant = false;
    };
    struct HoldFrame {
        const Term *term;
        uint64_t left; // arguments still to walk, the last first
        bool relevant;
    };
    Held &held_at(const Term *t);
    // the arguments a holder walks: none of an ite's
    uint64_t walked_arity(const Term *t) const;
    bool add_read(const Term *array, const Term *read, bool create);
    bool remove_read(const Term *array, const Term *read);
    void add_type(const Type *t);
    void update_strata_add(const Type *array_type);
    void release_type(const Type *t);
    void update_strata_remove(const Type *array_type);
    bool stratum_ok(const Term *x, const Term *y) const;

    // extensionality
    void compute_partitions();
    const Term *partition_of(const Term *t) const;
    bool model_sets_apart(const Term *first, const Term *second, const TermSet &fixed) const;
    // A pair of array classes the extensionality search decides, at the
    // positions (k, l) in arrays_ of the pair of arrays that decides it, the
    // two classes in that pair's order; what the search asks of the two
    // classes alone is asked once for both passes.
    struct ExtClassPair {
        size_t k, l;
        const Term *r1, *r2;
        bool disequal;       // r1 and r2 are disequal
        bool same_partition; // r1 and r2 are in one partition
        bool visited;        // decided on an earlier pass
    };
    void ext_class_pairs(std::vector<ExtClassPair> &pairs);
    bool collect_disequalities(std::vector<ExtCandidate> &out, std::vector<ExtClassPair> &pairs,
                               const TermPairSet &done, int pass);
    bool has_witness(const Term *r1, const Term *r2);
    bool ext_arg_holds(const Term *r1, const Term *r2);
    void pairs_below(const Term *x, const Term *y, std::vector<TermPair> &out) const;
    void chains_below(const Term *r1, const Term *r2, std::vector<TermPair> &out);

    // constant arrays
    void meet_lemmas(TermUnionFind &components, const TermSet &mixed, std::vector<ConstCandidate> &out,
                     TermSet &elementwise);

    // read-over-write
    bool equal_to_non_write(const Term *x, HashMap<const Term *, bool> &named);
    void build_nonlinear_set();
    void build_nonlinear_set_strat();
    void mark_chains(const Term *x, TermSet &walked);
    void mark_chains_strat(const Term *x);
    using ClassIndices = HashMap<const Term *, std::vector<const Term *>>;
    const std::vector<const Term *> &read_indices_of_class(const Term *x, ClassIndices &seen);
    uint64_t row_candidates(const Term *w, const Term *x, std::vector<RowCandidate> &out, TermPairSet &done,
                            ClassIndices &indices, uint64_t limit);
    uint64_t read_count(const Term *a) const;
    uint64_t chain_down(const Term *w, const Term *i, std::vector<RowCandidate> &out, TermPairSet &done,
                        uint64_t limit);

    template <class Out>
    void write_data(Out &out);

    TermManager *tm_;
    euf::Solver *egraph_;
    Logger *logger_;
    bool owns_logger_ = true;
    TerminationTest *termination_test_ = nullptr;
    ModelComputer *model_computer_ = nullptr;
    ArrayModel *model_ = nullptr;

    TermCountMap arrays_;
    uint64_t type_stratum_counter_ = 0;
    HashMap<const Type *, TypeEntry> array_types_;
    TermCountMap bowtie_;
    HashMap<const Term *, TermCountMap> reads_map_;
    // array -> the applications that take it as an argument (functions, and
    // reads indexed by arrays), each with its position (the last one when
    // the array is given at several) and the number of registrations that
    // hold it: an application in two atoms stays while either is told
    struct ArgUse {
        uint64_t position = 0;
        uint64_t count = 0;
    };
    HashMap<const Term *, HashMap<const Term *, ArgUse>> uf_array_args_;
    HashMap<const Term *, HashMap<const Term *, uint64_t>> class_uf_args_;
    HashMap<const Term *, const Term *> partition_;
    TermSet nonlinear_set_;
    TermCountMap const_arrays_;
    HashMap<const Term *, const Term *> const_base_;
    TermPairSet write_lemma_pairs_;
    TermPairSet row_lemma_pairs_;
    TermPairSet ext_lemma_pairs_;
    TermPairSet const_lemma_pairs_;
    // the lemma that rebuilds a write's array over a constant-based array of
    // its class: (write, constant) -> that array, for the instance made once
    // per write and constant, and the (write, array) pairs of the instances
    // made again where two constants meet (apart from const_lemma_pairs_,
    // where a constant-based write and an array of its class name the
    // comparison of the two)
    HashMap<TermPair, const Term *> sibling_over_;
    TermPairSet sibling_lemma_pairs_;
    // writes made by the lemmas of constant-based arrays equal to writes
    TermSet derived_writes_;
    // by term id: the holders of each term the atoms hold
    std::vector<Held> held_;
    std::vector<HoldFrame> hold_stack_;
};

} // namespace arr
} // namespace drev
