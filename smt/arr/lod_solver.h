// The array solver of lemmas on demand. The equality solver treats reads,
// writes and array equalities as uninterpreted; this solver instantiates the
// write lemma of every write and one extensionality lemma per array equality
// eagerly, and on every complete check propagates each read through writes
// and array equalities under the candidate model of the other theories,
// adding a refinement lemma wherever two reads that meet at one array with
// equal index values disagree (or a read that reaches a constant array
// disagrees with its constant).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "smt/dpll/theory_solver.h"
#include "smt/terms/term_manager.h"
#include "smt/utils/configuration.h"
#include "smt/utils/hash_table.h"
#include "smt/utils/logger.h"

namespace drev {

class EufSolverInterface;
namespace euf {
class Solver;
}

namespace arr {

class ArrayModel;
class ModelComputer;

struct PropagationItem {
    enum Kind : int32_t { DOWN = 0, UP = 1, EQ = 2, INIT = 3, CONGRUENT = 4 };
    const Term *read = nullptr;
    const Term *current = nullptr;
    const Term *previous = nullptr;
    int32_t kind = DOWN;
};

class LemmasOnDemandSolver {
public:
    LemmasOnDemandSolver(const ArrConfig *config, TermManager *tm, EufSolverInterface *euf);
    ~LemmasOnDemandSolver();
    LemmasOnDemandSolver(const LemmasOnDemandSolver &) = delete;
    LemmasOnDemandSolver &operator=(const LemmasOnDemandSolver &) = delete;

    void set_logger(Logger *l);
    void set_termination_test(TerminationTest *t) { termination_ = t; }
    void set_model_computer(ModelComputer *mc) { mc_ = mc; }

    std::pair<bool, bool> tell_atom(const Term *atom);
    void retract_atom(const Term *atom);
    void new_decision_level();
    void backtrack(unsigned level);
    void push();
    void pop();
    void assume_literal(TLit lit);
    bool check(bool partial);
    void get_conflict(std::vector<TLit> &out);
    bool has_lemma() const;
    TheoryLemmaInfo get_next_lemma(std::vector<TLit> &clause);
    void build_model();
    const Term *get_model_value(const Term *t);
    std::vector<std::pair<std::string, std::string>> get_statistics() const;

    size_t refinement_lemma_count() const { return refinement_lemmas_.size(); }

private:
    bool is_array(const Term *t) const { return tm_->is_array_type(t->get_type()); }
    bool is_array_equality(const Term *t) const
    {
        return tm_->is_equality(t->get_symbol()) && is_array(t->get_arg(0));
    }
    bool register_term(const Term *t, const Term *atom);
    void unregister_term(const Term *t, const Term *atom);
    template <class Visit>
    void walk(const Term *atom, Visit visit);

    // the consistency check
    const Term *model_value(const Term *t);
    void compute_levels();
    void queue_implication(const std::vector<const Term *> &reasons, const Term *eq);
    void compare_elements_at(const Term *x, const Term *y, const std::vector<const Term *> &indices,
                             const std::vector<const Term *> &reasons);
    void queue_const_class_lemmas();
    void queue_write_over_constant_lemmas();
    void queue_component_const_lemmas();
    void drop_array_arg_app(const Term *t, const Term *atom);
    void queue_array_argument_lemmas();
    bool propagate();
    void handle_equality(const Term *eq);
    bool handle_read(const PropagationItem &item);
    void propagate_to_congruent(const PropagationItem &item);
    const PropagationItem *stored_item(const Term *array, const Term *index_value) const;
    void explain_path(const PropagationItem &item, std::vector<const Term *> &equalities,
                      std::vector<const Term *> &index_conditions);
    void explain_array_eq(euf::Solver *g, const Term *a, const Term *b, std::vector<const Term *> &out);
    void read_read_lemma(const PropagationItem &stored, const PropagationItem &current);
    void const_lemma(const PropagationItem &item, const Term *value);
    void add_literal(const Term *atom, bool negated);
    std::string item_text(const PropagationItem &item) const;
    Logger &log(int level);

    const ArrConfig *config_;
    TermManager *tm_;
    ModelComputer *mc_ = nullptr;
    Logger *logger_;
    bool owns_logger_ = true;
    TerminationTest *termination_ = nullptr;

    HashMap<const Term *, HashMap<const Term *, PropagationItem>> propagation_tables_;
    HashMap<const Term *, HashSet<const Term *>> writes_on_;
    HashMap<const Term *, const Term *> witness_reads_;
    HashMap<const Term *, HashSet<const Term *>> read_atoms_;
    // uninterpreted applications with an array argument -> the atoms they
    // occur in
    HashMap<const Term *, HashSet<const Term *>> array_arg_apps_;
    std::vector<const Term *> reads_;
    HashMap<const Term *, const Term *> write_owner_;
    // (write lemma equality, its write)
    std::vector<std::pair<const Term *, const Term *>> pending_write_lemmas_;
    // array equality -> its witness index, a fresh constant (a name of its
    // own, so that no user variable can stand for it)
    HashMap<const Term *, const Term *> witness_equalities_;
    HashMap<const Term *, const Term *> value_cache_;
    HashSet<const Term *> chosen_index_atoms_;
    HashSet<const Term *> told_atoms_;
    HashMap<const Term *, uint64_t> const_counts_;
    HashMap<const Term *, const Term *> const_base_;
    HashMap<const Term *, int> read_levels_;
    // (witness read equality, array equality)
    std::vector<std::pair<const Term *, const Term *>> pending_ext_lemmas_;
    // the write and extensionality lemmas handed out, as pending: a lemma
    // over an atom made inside a pushed scope is guarded by that scope and
    // goes with it while its write or equality may stay
    std::vector<std::pair<const Term *, const Term *>> handed_write_lemmas_, handed_ext_lemmas_;
    std::vector<TLit> trail_;
    unsigned level_count_ = 0;
    std::deque<PropagationItem> work_queue_;
    std::unique_ptr<Configuration> private_config_;
    EufSolverInterface *euf_;
    bool owns_euf_ = false;
    std::unique_ptr<euf::Solver> array_egraph_;
    std::vector<TLit> lemma_literals_;
    std::deque<std::vector<TLit>> refinement_lemmas_;
    // (constant-based array, write) -> the two atoms of the lemma that
    // rewrites the write over that array, an array of its array's class
    HashMap<std::pair<const Term *, const Term *>, std::pair<const Term *, const Term *>> over_constant_lemmas_;
    // element equalities of constant-based arrays over a small index sort
    // made while a read had no value
    HashSet<const Term *> element_lemmas_;
    bool in_conflict_ = false;
    // some read gives an array (an array of arrays occurs)
    bool congruent_arrays_ = false;
    uint64_t lemma_ids_ = 1;
    std::unique_ptr<ArrayModel> model_;
    uint64_t write_lemmas_added_ = 0, ext_lemmas_added_ = 0, refinement_lemmas_added_ = 0, euf_conflicts_ = 0;
};

} // namespace arr
} // namespace drev
