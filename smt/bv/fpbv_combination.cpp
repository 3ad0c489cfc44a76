// The combination of floating point and bit-vectors over the main engine:
// one Boolean variable per bit of each shared term.
#include "smt/bv/fpbv_combination.h"

#include <cctype>

#include "smt/bv/fp_to_bv_circuit.h"
#include "smt/dpll/dpll_solver.h"
#include "smt/terms/term_manager.h"
#include "smt/utils/logger.h"

namespace drev {

FpBvDpllCombination::FpBvDpllCombination(TermManager &tm, DpllSolver &engine, Logger *logger)
    : tm_(tm), engine_(engine), logger_(logger)
{
}

Logger *FpBvDpllCombination::log()
{
    if (!logger_ || logger_->verbosity < 4) return nullptr;
    logger_->section("FPBV") << set_level(4);
    if (!logger_->is_visible()) return nullptr;
    *logger_ << "FPBV comb - ";
    return logger_;
}

void FpBvDpllCombination::tell_interface_term(const Term *t)
{
    if (Logger *lg = log()) *lg << "telling fp<->bv interface term: " << term_head_to_string(t) << endl;
    uint64_t w = 0, e = 0, m = 0;
    FpBvCombListener *side = nullptr;
    std::size_t n = 0;
    if (tm_.is_bv_type(t->get_type(), &w)) {
        // The side that defines the term hears of it: a conversion of
        // floating point into bit-vectors is a leaf of the bit-vector side
        // whose bits only the floating-point side computes (the result is
        // left open by the standard where the floating-point side keeps it
        // open); any other bit-vector term is the bit-vector side's.
        const SymbolTag tag = tm_.symbol_tag(t->get_symbol());
        n = w;
        side = tag == SymbolTag::FP_TO_BV || tag == SymbolTag::FP_AS_IEEEBV ? fp_listener_ : bv_listener_;
    } else if (tm_.is_fp_type(t->get_type(), &e, &m)) {
        n = e + m + 1;
        side = fp_listener_;
    } else if (tm_.is_fp_rounding_type(t->get_type())) {
        // a rounding mode is its code on both sides
        n = bv::kRoundingModeBits;
        side = fp_listener_;
    }
    auto [entry, fresh] = interface_vars_.try_emplace(t);
    if (fresh) told_.push_back(t);
    std::vector<int> &vars = entry->second;
    if (n == 0) return;
    // A term told again keeps the bits it has: the sides tie their
    // encodings to the same variables.
    if (vars.empty()) {
        for (std::size_t i = 0; i < n; ++i) {
            name_buffer_.str("");
            name_buffer_ << '.' << t->get_id() << '[' << i << ']';
            const Term *bit = tm_.make_constant(tm_.make_fresh_symbol(name_buffer_.str(), tm_.get_bool_type()));
            int v = -1;
            engine_.var_for_term(bit, v);
            vars.push_back(v);
            engine_.set_decision_var(v, false);
        }
    }
    if (side) side->add_fpbv_term(t);
}

void FpBvDpllCombination::retract_interface_term(const Term *t)
{
    if (Logger *lg = log()) *lg << "retracting fp<->bv interface term: " << term_head_to_string(t) << endl;
    auto it = interface_vars_.find(t);
    if (it == interface_vars_.end()) return;
    for (int v : it->second)
        if (v >= 0 && v < engine_.num_vars()) engine_.set_decision_var(v, false);
    interface_vars_.erase(it);
}

void FpBvDpllCombination::pop()
{
    const std::size_t keep = scope_marks_.empty() ? 0 : scope_marks_.back();
    if (!scope_marks_.empty()) scope_marks_.pop_back();
    for (; told_.size() > keep; told_.pop_back()) interface_vars_.erase(told_.back());
}

void FpBvDpllCombination::get_bit_values(const Term *t, std::vector<dpll::lbool> &out)
{
    out.clear();
    auto it = interface_vars_.find(t);
    if (it == interface_vars_.end()) return;
    for (int v : it->second) out.push_back(engine_.value_var(v));
}

void FpBvDpllCombination::get_bit_terms(const Term *t, std::vector<const Term *> &out)
{
    out.clear();
    auto it = interface_vars_.find(t);
    if (it == interface_vars_.end()) return;
    for (int v : it->second) out.push_back(engine_.term_of_var(v));
}

TLit FpBvDpllCombination::get_bit_term(const Term *t, std::size_t i)
{
    auto it = interface_vars_.find(t);
    if (it == interface_vars_.end() || i >= it->second.size()) return tlit_Undef;
    return make_tlit(engine_.term_of_var(it->second[i]), false);
}

bool FpBvDpllCombination::is_interface_bit(const Term *t)
{
    if (t->args_begin() != t->args_end() || engine_.var_of_term(t) < 0) return false;
    // ".<digits>[<digits>]", whatever follows the closing bracket (a
    // fresh-name suffix)
    const std::string name = t->get_symbol()->get_name();
    std::size_t i = 0;
    if (name.size() < 5 || name[i++] != '.') return false;
    const std::size_t id_start = i;
    while (i < name.size() && std::isdigit(static_cast<unsigned char>(name[i]))) ++i;
    if (i == id_start || i >= name.size() || name[i++] != '[') return false;
    const std::size_t bit_start = i;
    while (i < name.size() && std::isdigit(static_cast<unsigned char>(name[i]))) ++i;
    return i > bit_start && i < name.size() && name[i] == ']';
}

bool FpBvDpllCombination::activate_interface_terms()
{
    if (!fp_listener_ || !bv_listener_) return false;
    if (Logger *lg = log()) *lg << "activating fp<->bv interface terms" << endl;
    bool activated = false;
    std::vector<dpll::lbool> bv_side, fp_side;
    for (auto &[t, vars] : interface_vars_) {
        if (vars.empty()) continue;
        if (engine_.is_decision_var(vars[0])) {
            if (Logger *lg = log()) *lg << term_head_to_string(t) << " is already active" << endl;
            continue;
        }
        // a side that has no bits of the term may leave the vector alone
        bv_side.clear();
        fp_side.clear();
        bv_listener_->get_bit_values(t, bv_side);
        fp_listener_->get_bit_values(t, fp_side);
        if (bv_side.empty()) continue;
        bool agree = true;
        for (std::size_t i = 0; i < bv_side.size() && agree; ++i)
            agree = bv_side[i] != dpll::l_Undef && i < fp_side.size() && fp_side[i] == bv_side[i];
        if (agree) continue;
        if (Logger *lg = log()) *lg << "activated: " << term_head_to_string(t) << endl;
        for (int v : vars) engine_.set_decision_var(v, true);
        activated = true;
    }
    return activated;
}

} // namespace drev
