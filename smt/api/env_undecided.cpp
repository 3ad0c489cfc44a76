// Environment: floating point. Floating-point and rounding-mode terms that
// share no term with another theory are decided by the floating-point
// solver of "theory.fp.mode" 0 or 1, which encodes them as bit-vector
// circuits in the search (smt/fp); so are those that share terms with
// bit-vectors only, by the eager floating-point solver beside the eager
// bit-vector solver through the floating-point/bit-vector combination.
// Otherwise they are lowered to the same
// circuits before preprocessing: the search then sees bit-vectors only, and
// a model's value of a floating-point variable is read back from its
// bit-vector stand-in. With
// "theory.fp.mode" 2 they are not lowered: the interval solver
// (smt/fp/acdcl) decides them in the search, unless they hold a term it has
// no rules for (conversions from and to bit-vectors or reals, square roots,
// fused multiply-add, remainders, floating-point if-then-else): then all
// floating point is lowered as above, which decides those exactly.
//
// A term the lowering has no circuit for (a function or an array over
// floating point, for instance) would reach the search as an uninterpreted
// term, and the search would answer for a problem it never saw rightly. A
// wrong answer is worse than none, so such a search is refused with an
// error, which the C interface reports as an unknown answer with the reason
// as its last error. So are floating-point assumptions, floating point that
// would be lowered under interpolation or proof generation, whose results
// would speak of the stand-ins, and floating point with "theory.fp.enabled"
// or "theory.bv.enabled" off.
#include <unordered_set>

#include "smt/api/environment.h"
#include "smt/fp/acdcl/fp_acdcl_solver.h"
#include "smt/fp/fp_solver_terms.h"
#include "smt/preprocess/rewrite_step.h"
#include "smt/theory/theory_manager.h"

namespace drev {

namespace {

// The value of a floating-point or rounding-mode variable, given by the
// bits of its stand-in.
class FpStandIn : public RewriteStep {
public:
    FpStandIn(const Term *var, const Term *definition) : var_(var), definition_(definition) {}
    void undo() override {}
    const Term *get_var() override { return var_; }
    const Term *get_definition() override { return definition_; }
    RewriteStep *clone() const override { return new FpStandIn(var_, definition_); }
    void destroy() override { delete this; }
    bool inverts_definition() override { return false; }

private:
    const Term *var_;
    const Term *definition_;
};

std::string refusal(const char *what, const Term *t)
{
    return std::string(what) + " (" + t->get_symbol()->get_name() + ")";
}

} // namespace

void Environment::refuse_undecided_terms(const std::vector<uintptr_t> *assumptions)
{
    // "theory.fp.mode" 2 hands floating point to the interval solver, which
    // decides fewer operators than the lowering
    const bool intervals = config_.theory.fp.mode == 2;
    // With the floating-point theory, or the bit-vector one that decides
    // the circuits, switched off nothing decides floating point. Under
    // interpolation or proof generation the floating-point solver gives
    // proofs and interpolants of its own (the interval solver, or the lazy
    // bit-blasting solver in modes 0 and 1); floating point lowered to
    // bit-vectors would give results that speak of the stand-ins, so there
    // only floating point the solver decides alone is taken.
    const bool strict = !config_.theory.fp.enabled || !config_.theory.bv.enabled;
    const bool own_proofs = !intervals && (config_.interpolation || config_.proof_generation);
    const char *unsupported = "floating-point term not supported by the solver";
    const char *off = "floating point is not supported with the floating-point or bit-vector theory off";
    const char *shared = "floating point shared with another theory is not supported with interpolation or proofs";
    // Terms already scanned are not scanned again (the record is by id, and
    // garbage collection, which gives dead terms' ids to new ones, clears
    // it). The walk is iterative, for terms nested hundreds of thousands
    // deep.
    std::vector<const Term *> todo;
    auto visit = [&](const Term *root) {
        todo.push_back(root);
        while (!todo.empty()) {
            const Term *t = todo.back();
            todo.pop_back();
            const uint64_t id = t->get_id();
            if (id >= undecided_free_.size()) undecided_free_.resize(std::max<uint64_t>(id + 1, 2 * undecided_free_.size()));
            if (undecided_free_[id]) continue;
            undecided_free_[id] = true;
            if (fp::has_fp_sort(*term_manager_, t)) {
                fp_seen_ = true;
                // what the interval solver lacks rules for is lowered
                const bool supported = fp::classify_fp_term(*term_manager_, t) != fp::FpTermKind::UNSUPPORTED;
                if (strict || !supported) {
                    undecided_free_[id] = false;
                    throw error(refusal(strict ? off : unsupported, t));
                }
            }
            for (const Term *const *a = t->args_begin(); a != t->args_end(); ++a) todo.push_back(*a);
        }
    };
    if (strict && fp_seen_)
        throw error(off);
    // The assertions are a stack: only those pushed since the last scan are
    // new (a pop moves the position back), so a search does not walk every
    // assertion again.
    const size_t first = undecided_scanned_;
    for (; undecided_scanned_ < assertions_.size(); ++undecided_scanned_)
        if (const Term *f = assertions_[undecided_scanned_]) visit(f);
    // In the bit-blasting modes the floating-point solver decides floating
    // point that shares no term with another theory; anything else is
    // lowered to bit-vectors before preprocessing, all of it, since a
    // variable lowered in one formula and encoded by the solver in another
    // would be two unrelated variables. The first search with floating
    // point chooses; formulas added later must follow the choice.
    //
    // Floating point that shares terms with bit-vectors only stays with the
    // eager floating-point solver too, beside the eager bit-vector solver:
    // the floating-point/bit-vector combination ties the bits both sides
    // give each shared term in the main search. The lazy floating-point
    // solver checks only complete assignments, and its conflicts then name
    // the shared bits the main search chose: on a conversion of a 12-bit
    // integer to floating point and back it refuted the integers almost one
    // at a time (7 s against 0.05 s lowered), so with it such floating
    // point is lowered.
    if (!intervals && fp_seen_ && fp_path_ != FpPath::LOWERED) {
        bool unshared = true, combinable = true;
        for (size_t i = first; i < assertions_.size() && combinable; ++i) {
            const Term *f = assertions_[i];
            if (!f || fp::fp_formula_is_unshared(*term_manager_, f)) continue;
            unshared = false;
            combinable = !own_proofs && config_.theory.bv.bit_blasts_eagerly() && config_.theory.fp.mode == 1 &&
                         fp::fp_formula_is_bv_combinable(*term_manager_, f);
        }
        const bool combined = !unshared && combinable && theory_manager_->attach_fpbv_combination();
        if (own_proofs && !unshared && !combined) {
            undecided_scanned_ = first; // refused again until popped
            throw error(shared);
        }
        if (fp_path_ == FpPath::UNDECIDED) {
            fp_path_ = unshared || combined ? FpPath::SOLVER : FpPath::LOWERED;
        } else if (fp_path_ == FpPath::SOLVER && !unshared && !combined) {
            undecided_scanned_ = first; // refused again until popped
            throw error("floating point shared with another theory after a search that left floating point to "
                        "the floating-point solver");
        }
    }
    // The interval solver decides floating point unless a formula holds a
    // term it has no rules for; then the first search lowers all floating
    // point, and formulas added later are lowered too. Lowered floating
    // point would give proofs and interpolants over the stand-ins, and a
    // formula the interval solver cannot take after a search that left
    // floating point to it would meet variables it decided apart: both are
    // refused.
    if (intervals && fp_seen_ && fp_path_ != FpPath::LOWERED) {
        const Term *alien = nullptr;
        for (size_t i = first; i < assertions_.size() && !alien; ++i)
            if (const Term *f = assertions_[i]) alien = fp::fp_acdcl_unsupported_subterm(*term_manager_, f);
        if (alien && (config_.interpolation || config_.proof_generation || fp_path_ == FpPath::SOLVER)) {
            undecided_scanned_ = first; // refused again until popped
            throw error(refusal(fp_path_ == FpPath::SOLVER
                                    ? "floating-point term the interval solver has no rules for after a search "
                                      "that left floating point to it"
                                    : "floating-point term the interval solver has no rules for, with "
                                      "interpolation or proofs",
                                alien));
        }
        fp_path_ = alien ? FpPath::LOWERED : FpPath::SOLVER;
    }
    if (!assumptions) return;
    for (uintptr_t a : *assumptions) visit(reinterpret_cast<const Term *>(a & ~uintptr_t(1)));
    if (!fp_seen_) return;
    // An assumed atom is handed to the search as it is, not lowered: one
    // over floating point is refused (a walk of its own, since the record
    // above holds supported terms too).
    std::unordered_set<const Term *> seen;
    for (uintptr_t a : *assumptions) {
        todo.push_back(reinterpret_cast<const Term *>(a & ~uintptr_t(1)));
        while (!todo.empty()) {
            const Term *t = todo.back();
            todo.pop_back();
            if (!seen.insert(t).second) continue;
            if (fp::has_fp_sort(*term_manager_, t))
                throw error(refusal("floating-point assumptions are not supported", t));
            for (const Term *const *c = t->args_begin(); c != t->args_end(); ++c) todo.push_back(*c);
        }
    }
}

const Term *Environment::lower_fp(const Term *f)
{
    const Term *g = fp_encoder_->encode(f);
    std::vector<const Term *> side;
    if (fp_encoder_->take_side_constraints(side))
        for (const Term *s : side) g = term_manager_->make_and(g, s);
    std::vector<std::pair<const Term *, const Term *>> vars;
    if (fp_encoder_->take_new_variables(vars))
        for (const auto &[var, standin] : vars) rewrite_steps_->add(FpStandIn(var, fp_encoder_->decode(var, standin)));
    return g;
}

} // namespace drev
