/*
 * Decides floating-point atoms by turning them into bit-vector formulas and leaving the search to
 * an inner lazy bit-vector solver. Told atoms wait in a queue until a push or a full check encodes
 * them, asserts their side constraints and registers the results with the inner solver. A check
 * replays the assumed literals as literals over the encodings and translates an inner conflict
 * back. Scopes move the encoder, the if-then-else collector, the inner solver and the local tables
 * together. With a combination set, terms shared with the main bit-vector solver are registered by
 * their encodings, and a small adapter maps each encoding back to its term.
 */
#include "smt/fp/fp_bv_lazy_solver.h"

#include "smt/fp/acdcl/fp_lazy_bv_interpolator.h"
#include "smt/fp/fp_solver_terms.h"

namespace drev::fp {

FpBvLazySolver::FpBvLazySolver(FpConfig &config, TermManager *tm)
    : TheorySolver(tm), inner_(std::make_unique<bv::lazy::LazyBVSolverInterface>(config.bv_encoding, tm)), encoder_(*tm), ites_(*tm)
{
    // encodings are Boolean combinations of bit-vector atoms
    inner_->set_accept_connectives(1);
    set_theory_eq_gate(&takes_no_theory_eqs);
    interpolation_mode_ = config.interpolation_mode; // (interpolation)
}

FpBvLazySolver::~FpBvLazySolver() = default;

void FpBvLazySolver::set_logger(Logger *l)
{
    TheorySolver::set_logger(l);
    inner_->set_log_section("FP", l);
}

// The search runs in the inner solver, so it needs the test too; otherwise a request to stop would
// not reach a running check.
void FpBvLazySolver::set_termination_test(TerminationTest *t)
{
    TheorySolver::set_termination_test(t);
    inner_->set_termination_test(t);
}

std::pair<bool, bool> FpBvLazySolver::tell_atom(const Term *a)
{
    if (!is_fp_atom(*tm_, a)) return {false, false};
    // Which terms may be shared depends on whether a combination is set. The test comes before
    // queueing, so a refused atom leaves no trace in pending_.
    if (const Term *bad = combination_ ? fp_combined_violation(*tm_, a) : fp_unshared_violation(*tm_, a))
        throw error("floating-point term shared with another theory is not supported by the solver (" +
                    std::string(bad->get_symbol()->get_name()) + ")");
    // Encoding is put off until encode_pending, so an atom retracted before the next push or check
    // costs no circuit.
    pending_.push_back(a);
    return {true, true};
}

// Atoms are retracted in the reverse order of telling: one still waiting
// takes the atoms told after it along. An encoded atom keeps its encoding
// in the inner solver (another atom may share it) until the scope that made
// it is popped.
void FpBvLazySolver::retract_atom(const Term *a)
{
    for (auto it = pending_.rbegin(); it != pending_.rend(); ++it) {
        if (*it != a) continue;
        // With a, b, c waiting, retracting b removes b and c. The base of the reverse iterator
        // after `it` is the forward iterator to the same element.
        pending_.erase(std::next(it).base(), pending_.end());
        return;
    }
    // From here on check skips the atom's literals. Its entry in encoded_ stays, and erasing it
    // again at the pop does no harm.
    encoding_.erase(a);
}

void FpBvLazySolver::assert_side_constraints(const Term *e)
{
    std::vector<const Term *> side;
    encoder_.take_side_constraints(side);
    std::vector<std::pair<const Term *, const Term *>> vars;
    encoder_.take_new_variables(vars);
    // The bound is fixed before the loop because `side` is also the list given to collect, which
    // may grow it.
    for (size_t i = 0, n = side.size(); i < n; ++i) ites_.collect(side[i], side);
    ites_.collect(e, side);
    for (const Term *s : side)
        if (s != tm_->get_true_term()) inner_->assert_formula(make_tlit(s, false));
}

// Leaves each atom with an entry in encoding_, which check relies on to tell live atoms from
// retracted ones.
void FpBvLazySolver::encode_pending()
{
    while (!pending_.empty()) {
        const Term *a = pending_.front();
        pending_.pop_front();
        if (encoding_.count(a)) continue;
        const Term *e = encoder_.encode(a);
        assert_side_constraints(e);
        // An encoding that folded to true or false is not registered, as it is no atom to assume;
        // check judges such atoms itself.
        if (e != tm_->get_true_term() && e != tm_->get_false_term() && !inner_->tell_atom(e).first)
            throw error("floating-point encoding not accepted by the bit-vector solver (" +
                        std::string(e->get_symbol()->get_name()) + ")");
        encoding_[a] = e;
        encoded_.push_back(a);
        share_interface_terms();
    }
}

void FpBvLazySolver::share_interface_terms()
{
    if (!combination_) return;
    encoder_.share_interface_terms([this](const Term *t, const Term *v) {
        combination_->tell_interface_term(t);
        share_encoding(t, v);
    });
}

void FpBvLazySolver::share_encoding(const Term *t, const Term *e)
{
    if (shared_encoding_.count(t)) return;
    // two shared terms with one encoding would share the inner bits under
    // one name: refused rather than mixed up
    if (auto it = enc_combination_.origin.find(e); it != enc_combination_.origin.end() && it->second != t)
        throw error("two shared floating-point terms with one encoding (" +
                    std::string(t->get_symbol()->get_name()) + ")");
    // The origin entry must exist before add_fpbv_term hands over e, because enc_combination_
    // answers questions about e through it and would report no bits.
    enc_combination_.origin[e] = t;
    shared_encoding_.emplace(t, e);
    shared_order_.push_back(t);
    inner_->add_fpbv_term(e);
}

// A mark is a trail length. With marks 2 and 5 and seven literals, backtrack(1) keeps five
// literals and one mark. The inner solver needs no undoing, since check brings it back to level 0.
void FpBvLazySolver::backtrack(unsigned level)
{
    if (level >= level_marks_.size()) return;
    trail_.resize(level_marks_[level]);
    level_marks_.resize(level);
}

void FpBvLazySolver::push()
{
    // Atoms told before the push belong to the outer scope. Encoded after it, they would lose
    // their encodings at the matching pop.
    encode_pending();
    encoder_.push();
    ites_.push();
    inner_->push();
    scope_marks_.push_back(encoded_.size());
    shared_marks_.push_back(shared_order_.size());
}

void FpBvLazySolver::pop()
{
    inner_->pop();
    encoder_.pop();
    ites_.pop();
    if (!shared_marks_.empty()) {
        for (size_t n = shared_marks_.back(); shared_order_.size() > n; shared_order_.pop_back()) {
            // The origin key is read through shared_encoding_, so that entry has to be erased
            // second.
            enc_combination_.origin.erase(shared_encoding_[shared_order_.back()]);
            shared_encoding_.erase(shared_order_.back());
        }
        shared_marks_.pop_back();
    }
    if (scope_marks_.empty()) return;
    // the inner solver forgot the atoms registered inside the scope, and
    // the encoder their encodings
    for (size_t i = scope_marks_.back(); i < encoded_.size(); ++i) encoding_.erase(encoded_[i]);
    encoded_.resize(scope_marks_.back());
    scope_marks_.pop_back();
}

bool FpBvLazySolver::check(bool approx)
{
    // An approximate call claims no conflict and does no work; the decision is left to the full
    // check.
    if (approx) return true;
    ++check_count_;
    conflict_.clear();
    // Runs before the decision level is opened, so encodings and side constraints are not part of
    // what the closing backtrack undoes.
    encode_pending();
    // the assumed literal behind each inner literal, for the conflict
    std::unordered_map<TLit, TLit> origin;
    inner_->new_decision_level();
    bool consistent = true;
    for (TLit l : trail_) {
        auto it = encoding_.find(tlit_atom(l));
        if (it == encoding_.end()) continue; // retracted since
        const Term *e = it->second;
        const bool negated = tlit_negated(l);
        if (e == tm_->get_true_term() || e == tm_->get_false_term()) {
            // An atom encoded as true conflicts when assumed negated, one encoded as false when
            // assumed positive. The literal is then a conflict by itself.
            if ((e == tm_->get_true_term()) == negated) {
                conflict_.assign(1, l);
                consistent = false;
                break;
            }
            continue;
        }
        const TLit inner = make_tlit(e, negated);
        // two atoms with one encoding, assumed with opposite signs
        if (auto other = origin.find(make_tlit(e, !negated)); other != origin.end()) {
            conflict_ = {other->second, l};
            consistent = false;
            break;
        }
        // Two atoms may share an encoding and a sign. The second is not assumed again, and a
        // conflict names the first, which is enough to explain it.
        if (!origin.emplace(inner, l).second) continue;
        inner_->assume_literal(inner);
    }
    if (consistent && !inner_->check(false)) {
        consistent = false;
        std::vector<TLit> inner_conflict;
        // The conflict is fetched while the assumptions still stand, before the backtrack below
        // withdraws them.
        inner_->get_conflict(inner_conflict);
        for (TLit c : inner_conflict) {
            auto it = origin.find(c);
            // a bit of a shared term, forced from the main engine's value
            if (it == origin.end() && combination_ && combination_->is_interface_bit(tlit_atom(c))) {
                conflict_.push_back(c);
                continue;
            }
            if (it == origin.end()) {
                // The exception bypasses the backtrack at the end, so the level is closed here to
                // leave the inner solver at level 0.
                inner_->backtrack(0);
                throw error("floating-point conflict over a literal that was not assumed");
            }
            conflict_.push_back(it->second);
        }
    }
    inner_->backtrack(0);
    return consistent;
}

const Term *FpBvLazySolver::get_model_value(const Term *t)
{
    auto bits = [&](const Term *enc) { return inner_->get_model_value(enc); };
    if (combination_ && tm_->is_bv_type(t->get_type())) {
        if (const Term *enc = encoder_.find_encoding(t)) return bits(enc);
        return encoder_.open_conversion_value(t, bits);
    }
    return fp_value_from_encoding(*tm_, encoder_, t, bits);
}

bool FpBvLazySolver::model_values_equal(const Term *a, const Term *b)
{
    const Term *va = get_model_value(a);
    // A term without a value is equal to nothing, itself included.
    return va && va == get_model_value(b);
}

bool FpBvLazySolver::is_alien_term(const Term *t) { return is_fp_alien_term(*tm_, t); }

std::vector<std::pair<std::string, std::string>> FpBvLazySolver::get_statistics()
{
    std::vector<std::pair<std::string, std::string>> out;
    for (auto &[name, value] : inner_->get_statistics()) out.emplace_back("fpbv " + name, value);
    out.emplace_back("fpbv calls", std::to_string(check_count_));
    return out;
}

// A null pointer turns sharing off again. The inner solver gets the adapter in either case, and
// without a target the adapter answers with empty lists or tlit_Undef.
void FpBvLazySolver::set_fpbv_combination(FpBvCombination *c)
{
    combination_ = c;
    encoder_.set_share_bit_vectors(c != nullptr);
    enc_combination_.target = c;
    inner_->set_fpbv_combination(&enc_combination_);
}

void FpBvLazySolver::add_fpbv_term(const Term *t)
{
    if (!combination_ || shared_encoding_.count(t)) return;
    const SymbolTag tag = tm_->symbol_tag(t->get_symbol());
    // Accepted are floats, rounding modes and the conversions out of floating point. Any other
    // bit-vector term is defined by the main bit-vector solver, so it is refused here.
    if (!tm_->is_fp_type(t->get_type()) && !tm_->is_fp_rounding_type(t->get_type()) && tag != SymbolTag::FP_TO_BV &&
        tag != SymbolTag::FP_AS_IEEEBV)
        throw error("shared term the floating-point solver does not define (" +
                    std::string(t->get_symbol()->get_name()) + ")");
    const Term *e = encoder_.encode(t);
    // The side constraints go in before the bits are shared, so the shared bits are already held
    // to legal patterns.
    assert_side_constraints(e);
    share_encoding(t, e);
    share_interface_terms();
}

void FpBvLazySolver::get_bit_values(const Term *t, std::vector<dpll::lbool> &out)
{
    out.clear();
    // A term that was not shared leaves `out` empty.
    if (auto it = shared_encoding_.find(t); it != shared_encoding_.end()) inner_->get_bit_values(it->second, out);
}

// The inner solver knows a shared term only by its encoding, the main one only by the original;
// this is the step from the first name to the second.
const Term *FpBvEncCombination::shared(const Term *encoding) const
{
    auto it = origin.find(encoding);
    return it == origin.end() ? nullptr : it->second;
}

void FpBvEncCombination::get_bit_values(const Term *t, std::vector<dpll::lbool> &out)
{
    out.clear();
    if (const Term *u = shared(t); u && target) target->get_bit_values(u, out);
}

void FpBvEncCombination::get_bit_terms(const Term *t, std::vector<const Term *> &out)
{
    out.clear();
    if (const Term *u = shared(t); u && target) target->get_bit_terms(u, out);
}

TLit FpBvEncCombination::get_bit_term(const Term *t, std::size_t i)
{
    const Term *u = shared(t);
    // The index passes through unchanged, as bit i of the encoding is bit i of the shared term.
    return u && target ? target->get_bit_term(u, i) : tlit_Undef;
}

// ---- interpolation ----

// The conflict as a proof: its literals, which the interpolator refutes
// again with the interval solver.
proof::Proof *FpBvLazySolver::get_conflict_proof() { return new FpBvProof(conflict_); }

const Term *FpBvLazySolver::get_interpolant(itp::TermClassifier *partition, proof::Proof *p)
{
    // Built on the first request and kept, so runs that ask for no interpolant do not pay for it.
    if (!interpolator_) interpolator_ = std::make_unique<FpLazyBvInterpolator>(*tm_, interpolation_mode_);
    return interpolator_->get_interpolant(partition, p, termination_);
}

// ---- end of interpolation ----

} // namespace drev::fp
