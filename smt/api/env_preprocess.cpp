// Environment: handing the pending assertions on and the preprocessing
// pipeline (top-level propagation, equalities implied by disjunctions,
// free-input coding, normalisation, constraint encoding, polarity recording,
// conversion to clauses).
#include "smt/api/environment.h"
#include "smt/api/model_store.h"
#include "smt/preprocess/constraint_encoder.h"
#include "smt/preprocess/disjunct_equalities.h"
#include "smt/preprocess/free_coder.h"
#include "smt/preprocess/polarity_checker.h"
#include "smt/preprocess/rewrite_step.h"
#include "smt/preprocess/toplevel_literals.h"
#include "smt/preprocess/toplevel_propagator.h"
#include "smt/simplify/term_normalizer.h"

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

} // namespace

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

void Environment::flush_assertions()
{
    bool separate = config_.interpolation || config_.unsat_core_generation != 0;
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
    if (conj) preprocess(conj);
}

void Environment::preprocess(const Term *f)
{
    ensure_constraint_encoder();
    const Term *asserted = f;
    if (unsat_core_store_) unsat_core_store_->add_formula(asserted);
    if (conflict_level_ != -1) return;
    if (fp_seen_ && fp_path_ == FpPath::LOWERED) f = lower_fp(f);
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
        if (!config_.proof_generation && !config_.interpolation && config_.unsat_core_generation == 0)
            f = add_disjunct_equalities(*term_manager_, f, termination_test_);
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
    step(" constraint encoding...");
    const Term *g = constraint_encoder_->encode(f);
    done();
    polarity_checker_->add_formula(g);
    logger_.section("ENV") << set_level(2) << "done" << endl;
    if (g == term_manager_->get_false_term()) {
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
