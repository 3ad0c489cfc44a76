// Environment: handing the pending assertions on and the preprocessing
// pipeline (equalities implied by top-level disjunctions, top-level
// propagation, free-input coding, normalisation, symmetry breaking,
// constraint encoding, polarity recording, conversion to clauses).
#include <algorithm>

#include "smt/api/environment.h"
#include "smt/api/model_store.h"
#include "smt/preprocess/constraint_encoder.h"
#include "smt/preprocess/bv_slices.h"
#include "smt/preprocess/disjunct_equalities.h"
#include "smt/preprocess/free_coder.h"
#include "smt/preprocess/polarity_checker.h"
#include "smt/preprocess/rewrite_step.h"
#include "smt/preprocess/symmetry_breaker.h"
#include "smt/preprocess/toplevel_literals.h"
#include "smt/preprocess/toplevel_propagator.h"
#include "smt/simplify/term_normalizer.h"

#include <vector>

namespace drev {

namespace {

// An array read that the normalizer rewrote: the read as asserted equals its
// rewritten form in every model.
class ArrayReadRewrite : public RewriteStep {
public:
    ArrayReadRewrite(const Term *read, const Term *rewritten) : read_(read), rewritten_(rewritten) {}
    void undo() override {}
    const Term *get_var() override { return read_; }
    const Term *get_definition() override { return rewritten_; }
    RewriteStep *clone() const override { return new ArrayReadRewrite(read_, rewritten_); }
    void destroy() override { delete this; }
    bool inverts_definition() override { return false; }

private:
    const Term *read_;
    const Term *rewritten_;
};

// Whether formulas stay within Booleans and linear arithmetic over
// variables and numerals, which the arithmetic solver decides alone: an
// uninterpreted function, an array, a bit-vector or floating-point term, a
// term ITE or an integer part needs the equality solver beside it. Given the
// equalities the assertions settle at the top (asserted or negated there), an
// equality outside them counts as needing it too: arithmetic decides it
// alone, but the equality solver's merges and their explanations cut the
// search short where equalities are chosen (scheduling by equal machine
// numbers).
class ArithmeticScan {
public:
    explicit ArithmeticScan(const TermManager *tm) : tm_(tm) {}

    bool pure(const Term *f, const TermBits *settled)
    {
        std::vector<const Term *> stack{f};
        while (!stack.empty()) {
            const Term *t = stack.back();
            stack.pop_back();
            if (test_bit(seen_, t->get_id())) continue;
            set_bit(seen_, t->get_id());
            if (!plain_node(t, settled)) return false;
            for (uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_arg(i));
        }
        return true;
    }

private:
    bool numeral(const Term *t) const
    {
        return t->get_arity() == 0 && tm_->get_number(t->get_symbol(), nullptr);
    }

    bool plain_node(const Term *t, const TermBits *settled) const
    {
        const Type *type = t->get_type();
        const bool boolean = type == tm_->get_bool_type();
        if (!boolean && type != tm_->get_int_type() && type != tm_->get_real_type()) return false;
        // a variable, a numeral, true or false
        if (t->get_arity() == 0)
            return boolean || !tm_->is_interpreted(t->get_symbol()) || tm_->get_number(t->get_symbol(), nullptr);
        switch (tm_->symbol_tag(t->get_symbol())) {
        case SymbolTag::AND:
        case SymbolTag::OR:
        case SymbolTag::NOT:
        case SymbolTag::IFF:
        case SymbolTag::LEQ:
        case SymbolTag::PLUS:
            return true;
        case SymbolTag::ITE:
            return boolean;
        case SymbolTag::EQ:
            return t->get_arg(0)->get_type() != tm_->get_bool_type() && (!settled || test_bit(*settled, t->get_id()));
        case SymbolTag::TIMES: {
            uint64_t factors = 0;
            for (uint64_t i = 0; i < t->get_arity(); ++i) factors += !numeral(t->get_arg(i));
            return factors <= 1;
        }
        default:
            return false;
        }
    }

    const TermManager *tm_;
    TermBits seen_;
};

} // namespace

// A fresh search over pure arithmetic whose every equality the assertions
// settle at the top leaves the equality solver out: no equality changes its
// value during the search, so the solver's merges decide nothing, while
// building its nodes for every atom and following every decision level cost
// a tenth of a short search (queens puzzles, all of whose equalities are
// negated). Off for interpolation and unsat cores, whose formulas go on one
// by one, and with proofs asked for (their steps were not tried without it).
void Environment::settle_equality_solver()
{
    if (euf_withheld_) {
        recall_equality_solver({});
        return;
    }
    if (euf_kept_ || num_handed_on_ != 0 || formulas_followed()) return;
    TermBits settled;
    std::vector<std::pair<const Term *, bool>> literals;
    bool any = false;
    for (const Term *a : assertions_) {
        if (!a) continue;
        any = true;
        collect_toplevel_literals(*term_manager_, a, false, literals);
        for (const auto &[t, negated] : literals)
            if (term_manager_->is_equality(t->get_symbol())) set_bit(settled, t->get_id());
    }
    if (!any) return;
    ArithmeticScan scan(term_manager_);
    for (const Term *a : assertions_)
        if (a && !scan.pure(a, &settled)) return;
    euf_withheld_ = theory_manager_->withhold_equality_solver();
}

void Environment::recall_equality_solver(const std::vector<const Term *> &extra)
{
    if (!euf_withheld_) return;
    ArithmeticScan scan(term_manager_);
    bool pure = true;
    for (size_t i = num_handed_on_; pure && i < assertions_.size(); ++i)
        pure = !assertions_[i] || scan.pure(assertions_[i], nullptr);
    for (size_t i = 0; pure && i < extra.size(); ++i) pure = scan.pure(extra[i], nullptr);
    if (pure) return;
    euf_kept_ = true;
    prepare_search();
}

void Environment::ensure_constraint_encoder()
{
    if (constraint_encoder_) return;
    ConstraintEncoder::Options options;
    options.abstract_ites = false;
    options.term_ite_simplification = (config_.preprocessor.simplification & 1) != 0;
    options.ite_minimization = config_.preprocessor.ite_minimization;
    // One encoding per occurrence serves every formula: the constraints
    // come again with each formula and fix the constants by the
    // occurrence's arguments. Formulas preprocessed one by one (for
    // interpolation or unsat cores) keep constants of their own, which stay
    // local to their partition.
    options.reuse_constants = !config_.interpolation && config_.unsat_core_generation == 0;
    constraint_encoder_ = std::make_unique<ConstraintEncoder>(*term_manager_, options,
                                                              config_.preprocessor.ite_minimization_call_limit);
    constraint_encoder_->set_termination_test(termination_test_);
    // (the checker is made after the first encoder, and lives longer)
    if (config_.theory.ite_definition_filtering)
        constraint_encoder_->set_ite_definition_sink([this](const Term *e) {
            if (polarity_checker_) polarity_checker_->mark_ite_definition(e);
        });
    // a new encoder comes after a pop or a rebuild, which took the
    // definitions of the assumed atoms with them
    defined_assumptions_.clear();
}

// An assumed atom over terms that the constraint encoder defines by clauses
// (a congruence modulo a constant, an integer part, a term ITE) takes those
// definitions along, at the current level. Without them the engine took the
// atom for a free Boolean: with the equality solver off nothing related an
// assumed congruence to the arithmetic of its sides, the search answered sat
// with the congruence false while the values of its sides made it true, and
// the model store met the contradiction ("Invalid model"). An atom is
// defined once while its definitions stand.
void Environment::define_assumed_atom(const Term *t)
{
    ensure_constraint_encoder();
    if (!defined_assumptions_.insert(t).second) return;
    std::vector<const Term *> side;
    const Term *e = constraint_encoder_->encode_with_side_constraints(t, side);
    if (e != t) side.push_back(term_manager_->make_iff(t, e));
    convert_side_constraints(side);
}

// Symmetry-breaking clauses keep the assertions satisfiable but drop models:
// they are made only where no later question can tell. Proofs, interpolants
// and cores would hold the clauses as if asserted; assumptions and model
// enumeration (which call with whole_check false) break the symmetry the
// clauses rely on. Free-input coding keeps its own record of the inputs it
// absorbed, which the clauses would not respect.
bool Environment::may_break_symmetries() const
{
    return config_.preprocessor.symmetry_breaking && !symmetry_breaking_blocked_ && !solved_under_assumptions_ &&
           !formulas_followed() && !free_coder_ && bt_labels_.empty() && conflict_level_ == -1;
}

// Proofs alone: interpolants and cores answer a formula that preprocessing
// turns into false without a proof. Only when no formula's preprocessing
// depends on the others (top-level propagation and free-input coding carry
// what earlier formulas said) is such a formula refutable by itself.
bool Environment::refutes_what_preprocessing_refutes() const
{
    return config_.proof_generation && !config_.interpolation && config_.unsat_core_generation == 0 &&
           !toplevel_propagator_ && !free_coder_;
}

bool Environment::formulas_followed() const
{
    return config_.proof_generation || config_.interpolation || config_.unsat_core_generation != 0;
}

void Environment::retire_symmetry_breaking()
{
    if (!symmetry_breaking_applied_) return;
    symmetry_breaking_applied_ = false;
    symmetry_breaking_blocked_ = true;
    if (conflict_level_ == -1) needs_rebuild_ = true;
}

void Environment::flush_assertions(bool whole_check)
{
    // Proofs take the formulas one by one too: their conjunction may fold to
    // false as it is built, which leaves the refutation no hypothesis but
    // false itself.
    bool separate = config_.interpolation || config_.unsat_core_generation != 0 || config_.proof_generation;
    if (separate) {
        while (num_handed_on_ < assertions_.size()) {
            size_t i = num_handed_on_++;
            if (!assertions_[i]) {
                push_components();
                continue;
            }
            if (config_.interpolation) atom_classifier_->set_current_group(itp_groups_[i]);
            preprocess(assertions_[i]);
        }
        return;
    }
    // the assertions of a first check without levels, handed on as one
    bool whole = whole_check && num_handed_on_ == 0 &&
                 std::find(assertions_.begin(), assertions_.end(), nullptr) == assertions_.end() &&
                 may_break_symmetries();
    const Term *conj = nullptr;
    while (num_handed_on_ < assertions_.size()) {
        const Term *e = assertions_[num_handed_on_++];
        if (e) {
            conj = conj ? term_manager_->make_and(conj, e) : e;
            continue;
        }
        if (conj) preprocess(conj);
        conj = nullptr;
        push_components();
    }
    if (conj) preprocess(conj, whole);
}

void Environment::preprocess(const Term *f, bool break_symmetries)
{
    ensure_constraint_encoder();
    const Term *asserted = f;
    if (unsat_core_store_) unsat_core_store_->add_formula(asserted);
    if (conflict_level_ != -1) return;
    if (fp_seen_ && fp_path_ == FpPath::LOWERED) f = lower_fp(f);
    const Term *lowered = f;
    auto step = [this](const char *text) {
        logger_.section("ENV") << set_level(2) << text << flush;
    };
    auto done = [this]() { logger_.section("ENV") << set_level(2) << "done" << endl; };
    logger_.section("ENV") << set_level(1) << "preprocessing..." << endl;
    if (free_coder_) free_coder_->begin_pass();
    if (toplevel_propagator_) {
        step(" propagating top-level information...");
        // The equalities the top-level disjunctions imply join the top
        // level first, where the propagator can take them as definitions
        // (its definitions of variables that earlier formulas hold come back
        // as equations in its answer, which a second run on it would take
        // for definitions met again and drop). A proof would have to derive
        // them: with proofs, interpolants or cores asked for, the formula
        // goes on as it is.
        // Equalities of bit-vector slices are cut at the slices the formula
        // uses first, so that the implied equalities and the congruence
        // closure meet the same slices.
        if (!formulas_followed()) {
            f = slice_bv_equalities(*term_manager_, f, termination_test_);
            f = add_disjunct_equalities(*term_manager_, f, termination_test_);
        }
        f = toplevel_propagator_->propagate(f, config_.preprocessor.toplevel_propagation_limit);
        if (!solved_under_assumptions_) f = propagate_toplevel_literals(*term_manager_, f, 8, termination_test_);
        done();
    }
    if (free_coder_) {
        step(" propagating free inputs...");
        f = free_coder_->rewrite(f);
        const Term *c = nullptr;
        free_coder_->restore_constraints(c);
        if (c && c != term_manager_->get_true_term()) f = term_manager_->make_and(f, c);
        done();
    }
    if (normalizer_) {
        step(" simplifying...");
        f = normalizer_->normalize(f);
        for (; array_reads_recorded_ < array_read_rewrites_.size(); ++array_reads_recorded_) {
            const auto &[read, rewritten] = array_read_rewrites_[array_reads_recorded_];
            rewrite_steps_->add(ArrayReadRewrite(read, rewritten));
        }
        done();
    }
    if (break_symmetries) {
        step(" breaking symmetries...");
        SymmetryBreaker breaker(*term_manager_);
        const Term *s = breaker.strengthen(f);
        const SymmetryBreaker::Stats &st = breaker.stats();
        logger_.section("ENV") << set_level(2) << " " << st.classes << " sets of " << st.constants
                               << " interchangeable constants, " << st.clauses << " clauses"
                               << (st.gave_up ? " (gave up)" : "") << endl;
        if (s != f) {
            f = s;
            symmetry_breaking_applied_ = true;
        }
        done();
    }
    step(" constraint encoding...");
    const Term *g = constraint_encoder_->encode(f);
    done();
    // With proofs, the search refutes a formula that preprocessing turns
    // into false as it was asserted: preprocessing gives no proof. With
    // nothing carried from one formula to the next, the formula alone is
    // unsatisfiable; one that is false as asserted gives the empty clause,
    // its hypothesis.
    bool searched = false;
    if (g == term_manager_->get_false_term() && refutes_what_preprocessing_refutes()) {
        const Term *raw = constraint_encoder_->encode(lowered);
        searched = raw != term_manager_->get_true_term();
        if (searched) g = raw;
    }
    polarity_checker_->add_formula(g);
    logger_.section("ENV") << set_level(2) << "done" << endl;
    if (g == term_manager_->get_false_term() && !searched) {
        drop_model();
        conflict_level_ = open_engine_levels();
        if (config_.interpolation) conflict_group_ = atom_classifier_->current_group();
        // a formula simplified to false: it alone is a core
        if (unsat_core_store_) unsat_core_store_->mark_trivially_unsat();
        return;
    }
    if (g == term_manager_->get_true_term()) return;
    drop_model();
    if (config_.shallow_incrementality && !bt_labels_.empty()) g = term_manager_->make_or(bt_labels_.back(), g);
    step(" converting to cnf...");
    cnf_generator_->convert(g);
    done();
}

} // namespace drev
