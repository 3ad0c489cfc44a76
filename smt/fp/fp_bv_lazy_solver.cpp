#include "smt/fp/fp_bv_lazy_solver.h"

#include "smt/fp/fp_solver_terms.h"

namespace drev::fp {

FpBvLazySolver::FpBvLazySolver(FpConfig &config, TermManager *tm)
    : TheorySolver(tm), inner_(std::make_unique<bv::lazy::LazyBVSolverInterface>(config.bv_encoding, tm)), encoder_(*tm), ites_(*tm)
{
    // encodings are Boolean combinations of bit-vector atoms
    inner_->set_accept_connectives(1);
}

FpBvLazySolver::~FpBvLazySolver() = default;

void FpBvLazySolver::set_logger(Logger *l)
{
    TheorySolver::set_logger(l);
    inner_->set_log_section("FP", l);
}

void FpBvLazySolver::set_termination_test(TerminationTest *t)
{
    TheorySolver::set_termination_test(t);
    inner_->set_termination_test(t);
}

std::pair<bool, bool> FpBvLazySolver::tell_atom(const Term *a)
{
    if (!is_fp_atom(*tm_, a)) return {false, false};
    if (const Term *bad = fp_unshared_violation(*tm_, a))
        throw error("floating-point term shared with another theory is not supported by the solver (" +
                    std::string(bad->get_symbol()->get_name()) + ")");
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
        pending_.erase(std::next(it).base(), pending_.end());
        return;
    }
    encoding_.erase(a);
}

void FpBvLazySolver::encode_pending()
{
    while (!pending_.empty()) {
        const Term *a = pending_.front();
        pending_.pop_front();
        if (encoding_.count(a)) continue;
        const Term *e = encoder_.encode(a);
        std::vector<const Term *> side;
        encoder_.take_side_constraints(side);
        std::vector<std::pair<const Term *, const Term *>> vars;
        encoder_.take_new_variables(vars);
        for (size_t i = 0, n = side.size(); i < n; ++i) ites_.collect(side[i], side);
        ites_.collect(e, side);
        for (const Term *s : side)
            if (s != tm_->get_true_term()) inner_->assert_formula(make_tlit(s, false));
        if (e != tm_->get_true_term() && e != tm_->get_false_term() && !inner_->tell_atom(e).first)
            throw error("floating-point encoding not accepted by the bit-vector solver (" +
                        std::string(e->get_symbol()->get_name()) + ")");
        encoding_[a] = e;
        encoded_.push_back(a);
    }
}

void FpBvLazySolver::backtrack(unsigned level)
{
    if (level >= level_marks_.size()) return;
    trail_.resize(level_marks_[level]);
    level_marks_.resize(level);
}

void FpBvLazySolver::push()
{
    encode_pending();
    encoder_.push();
    ites_.push();
    inner_->push();
    scope_marks_.push_back(encoded_.size());
}

void FpBvLazySolver::pop()
{
    inner_->pop();
    encoder_.pop();
    ites_.pop();
    if (scope_marks_.empty()) return;
    // the inner solver forgot the atoms registered inside the scope, and
    // the encoder their encodings
    for (size_t i = scope_marks_.back(); i < encoded_.size(); ++i) encoding_.erase(encoded_[i]);
    encoded_.resize(scope_marks_.back());
    scope_marks_.pop_back();
}

bool FpBvLazySolver::check(bool approx)
{
    if (approx) return true;
    ++check_count_;
    conflict_.clear();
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
        if (!origin.emplace(inner, l).second) continue;
        inner_->assume_literal(inner);
    }
    if (consistent && !inner_->check(false)) {
        consistent = false;
        std::vector<TLit> inner_conflict;
        inner_->get_conflict(inner_conflict);
        for (TLit c : inner_conflict) {
            auto it = origin.find(c);
            if (it == origin.end()) {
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
    return fp_value_from_encoding(*tm_, encoder_, t, [&](const Term *enc) { return inner_->get_model_value(enc); });
}

bool FpBvLazySolver::model_values_equal(const Term *a, const Term *b)
{
    const Term *va = get_model_value(a);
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

void FpBvLazySolver::add_fpbv_term(const Term *t)
{
    throw error("floating-point term shared bit for bit with bit-vectors is not supported by the solver (" +
                std::string(t->get_symbol()->get_name()) + ")");
}

} // namespace drev::fp
