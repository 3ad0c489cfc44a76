#include "smt/bv/eager_bv_solver.h"

#include "smt/bv/aig_word_clausifier.h"
#include "smt/bv/direct_word_clausifier.h"
#include "smt/theory/interface_eq.h"
#include "smt/utils/number.h"

namespace drev::bv::eager {

// ---- sink ---------------------------------------------------------------------

bool EagerClauseSink::get_term_variable(const Term *t, int &literal)
{
    if (!lookup_terms_) {
        return false;
    }
    int v = 0;
    engine_.var_for_term(t, v);
    literal = v + 2;
    return true;
}

void EagerClauseSink::add_clause()
{
    translated_.clear();
    for (int l : clause) {
        if (l == 1) {
            clause.clear();
            translated_.clear();
            return;
        }
        if (l == -1) {
            continue;
        }
        translated_.push_back(dpll::mk_lit((l < 0 ? -l : l) - 2, l < 0));
    }
    engine_.add_clause(translated_, true);
    translated_.clear();
    clause.clear();
}

dpll::lbool EagerClauseSink::var_value(int var, bool current) const
{
    if (current) {
        return var < engine_.num_vars() ? engine_.value_var(var) : dpll::l_Undef;
    }
    const auto &model = engine_.model();
    return static_cast<std::size_t>(var) < model.size() ? model[static_cast<std::size_t>(var)] : dpll::l_Undef;
}

// ---- solver -------------------------------------------------------------------

EagerBVSolverInterface::EagerBVSolverInterface(BvConfig &config, TermManager *tm, DpllSolver *engine)
    : TheorySolver(tm), config_(config), engine_(engine), sink_(*engine)
{
    if (config.bit_blast_mode == 0) {
        clausifier_ = std::make_unique<WordClausifier>(*tm);
    } else {
        clausifier_ = std::make_unique<AigWordClausifier>(*tm, config.bit_blast_mode == 2);
    }
}

EagerBVSolverInterface::~EagerBVSolverInterface()
{
    for (auto &e : implications_) {
        TheoryEq::destroy(e.second);
    }
    if (pending_conflict_) {
        TheoryEq::destroy(pending_conflict_);
    }
}

void EagerBVSolverInterface::set_logger(Logger *l)
{
    TheorySolver::set_logger(l);
    clausifier_->set_logger(l);
}

bool EagerBVSolverInterface::is_bv_atom(const Term *t) const
{
    const SymbolTag tag = tm_->symbol_tag(t->get_symbol());
    switch (tag) {
    case SymbolTag::EQ:
        return t->get_arity() == 2 && tm_->is_bv_type(t->get_arg(0)->get_symbol()->get_result_type());
    case SymbolTag::BV_ULT:
    case SymbolTag::BV_SLT:
    case SymbolTag::BV_ULE:
    case SymbolTag::BV_SLE:
        return true;
    default:
        return false;
    }
}

std::pair<bool, bool> EagerBVSolverInterface::tell_atom(const Term *a)
{
    if (!is_bv_atom(a)) {
        return {false, false};
    }
    current_atom_ = a;
    if (clausifier_->is_bit_blasted(a)) {
        return {true, true};
    }
    const int l = clausifier_->clausify_atom(a, sink_);
    if (l == -1) {
        unit_lemmas_.push_back(make_tlit(a, true));
    } else if (l == 1) {
        unit_lemmas_.push_back(make_tlit(a, false));
    }
    return {true, true};
}

void EagerBVSolverInterface::retract_atom(const Term *atom)
{
    clausifier_->retract(atom);
    current_atom_ = nullptr;
    if (atom == marker_atom_) {
        marker_atom_ = nullptr;
        interface_terms_seen_ = false;
    }
}

void EagerBVSolverInterface::backtrack(unsigned)
{
    implied_queue_.clear();
    if (pending_conflict_) {
        TheoryEq::destroy(pending_conflict_);
        pending_conflict_ = nullptr;
        pending_conflict_literal_ = tlit_Undef;
    }
}

bool EagerBVSolverInterface::assume_theory_eq(const TheoryEq &eq)
{
    if (!interface_terms_seen_) {
        return true;
    }
    const Term *a = eq.lhs, *b = eq.rhs;
    if (!tm_->is_bv_type(a->get_symbol()->get_result_type())) {
        return true;
    }
    if (!check(false)) {
        return false;
    }
    const Term *e = tm_->make_equal(a, b);
    if (e == tm_->get_true_term()) {
        unit_lemmas_.push_back(make_tlit(make_interface_equality(tm_, a, b), false));
        return true;
    }
    if (e == tm_->get_false_term()) {
        pending_conflict_ = eq.clone();
        return false;
    }
    const Term *q = make_interface_equality(tm_, a, b);
    const Term *c;
    auto found = eq_vars_.find(q);
    bool encoded = false;
    if (found == eq_vars_.end()) {
        const Symbol *s = tm_->make_fresh_symbol(".bvteq" + std::to_string(q->get_id()), tm_->get_bool_type());
        c = tm_->make_constant(s);
        eq_vars_[q] = c;
    } else {
        c = found->second;
        encoded = engine_->var_of_term(c) >= 0;
    }
    if (!encoded) {
        int n = 0;
        sink_.get_term_variable(c, n);
        engine_->set_frozen(n - 2, true);
        if (!clausifier_->encode_equality(n, a, b, sink_)) {
            pending_conflict_ = eq.clone();
            return false;
        }
        engine_->set_decision_var(n - 2, false);
    }
    auto old = implications_.find(c);
    if (old != implications_.end()) {
        TheoryEq::destroy(old->second);
        implications_.erase(c);
    }
    const int var = engine_->var_of_term(c);
    if (engine_->value_var(var) == dpll::l_False) {
        pending_conflict_ = eq.clone();
        pending_conflict_literal_ = make_tlit(c, false);
        return true;
    }
    implications_[c] = eq.clone();
    implied_queue_.push_back(c);
    return true;
}

bool EagerBVSolverInterface::check(bool)
{
    if (!pending_conflict_) {
        return true;
    }
    if (pending_conflict_literal_ == tlit_Undef) {
        return false;
    }
    const int var = engine_->var_of_term(tlit_atom(pending_conflict_literal_));
    if (var >= 0 && engine_->value_var(var) == dpll::l_False) {
        return false;
    }
    TheoryEq::destroy(pending_conflict_);
    pending_conflict_ = nullptr;
    pending_conflict_literal_ = tlit_Undef;
    return true;
}

void EagerBVSolverInterface::get_conflict(std::vector<TLit> &out)
{
    out.clear();
    if (!pending_conflict_) {
        throw error("bv: no conflict to report");
    }
    pending_conflict_->explain(out);
    if (pending_conflict_literal_ != tlit_Undef) {
        out.push_back(pending_conflict_literal_ ^ 1);
    }
    TheoryEq::destroy(pending_conflict_);
    pending_conflict_ = nullptr;
    pending_conflict_literal_ = tlit_Undef;
}

TLit EagerBVSolverInterface::get_next_implied()
{
    while (!implied_queue_.empty()) {
        const Term *c = implied_queue_.front();
        implied_queue_.pop_front();
        auto it = implications_.find(c);
        if (it == implications_.end()) {
            continue;
        }
        std::vector<TLit> &expl = explanations_[c];
        expl.clear();
        it->second->explain(expl);
        TheoryEq::destroy(it->second);
        implications_.erase(c);
        return make_tlit(c, false);
    }
    return tlit_Undef;
}

bool EagerBVSolverInterface::get_explanation(TLit implied, bool force, std::vector<TLit> &out)
{
    if (!force && config_.delay_propagated_eqs) {
        return false;
    }
    const Term *c = tlit_atom(implied);
    auto it = explanations_.find(c);
    if (it == explanations_.end()) {
        throw error("bv: no explanation for " + term_head_to_string(c));
    }
    out = std::move(it->second);
    explanations_.erase(c);
    return true;
}

TheoryLemmaInfo EagerBVSolverInterface::get_next_lemma(std::vector<TLit> &clause)
{
    const TLit l = unit_lemmas_.front();
    unit_lemmas_.pop_front();
    clause.assign(1, l);
    TheoryLemmaInfo info;
    info.flags = 1;
    info.term = tlit_atom(l);
    return info;
}

proof::Proof *EagerBVSolverInterface::get_lemma_proof(uint64_t)
{
    throw Exception("EagerBVSolverInterface does not support proof generation");
}

int EagerBVSolverInterface::get_value_level(const Term *t)
{
    std::vector<int> bits;
    if (!tm_->is_bv_type(t->get_symbol()->get_result_type()) || !clausifier_->get_bit_literals(t, bits)) {
        return -1;
    }
    int level = 0;
    for (int b : bits) {
        if (b == 0 || b == 1 || b == -1) {
            continue;
        }
        const int var = (b < 0 ? -b : b) - 2;
        level = std::max(level, engine_->level_of(var));
    }
    return level;
}

bool EagerBVSolverInterface::model_values_equal(const Term *a, const Term *b)
{
    const Term *va = model_value(a, true);
    return va != nullptr && va == model_value(b, true);
}

bool EagerBVSolverInterface::is_alien_term(const Term *t)
{
    const SymbolTag tag = tm_->symbol_tag(t->get_symbol());
    if (tag >= SymbolTag::BV_CONCAT && tag <= SymbolTag::BV_SEXT) {
        return false;
    }
    if (tag == SymbolTag::FP_TO_BV || tag == SymbolTag::FP_AS_IEEEBV || tag == SymbolTag::INT_TO_BV) {
        return false;
    }
    if (tag == SymbolTag::EQ) {
        return is_alien_term(t->get_arg(0)) || is_alien_term(t->get_arg(1));
    }
    if (!tm_->is_bv_type(t->get_symbol()->get_result_type())) {
        return true;
    }
    return !(tm_->is_variable(t->get_symbol()) || tm_->is_term_ite(t->get_symbol()) ||
             tm_->get_number(t->get_symbol(), nullptr));
}

void EagerBVSolverInterface::add_interface_term(const Term *t)
{
    if (!tm_->is_bv_type(t->get_symbol()->get_result_type())) {
        return;
    }
    clausifier_->bit_blast(t, sink_);
    if (!interface_terms_seen_) {
        interface_terms_seen_ = true;
        marker_atom_ = current_atom_;
    }
}

// The value of a bit-vector term: assembled from its bits when it has them,
// otherwise computed bottom-up from its arguments' values with the term
// manager's simplifier folding the constant applications.
const Term *EagerBVSolverInterface::model_value(const Term *root, bool current)
{
    auto from_bits = [&](const Term *t) -> const Term * {
        std::uint64_t w = 0;
        if (!tm_->is_bv_type(t->get_symbol()->get_result_type(), &w)) {
            return nullptr;
        }
        std::vector<int> bits;
        if (!clausifier_->get_bit_literals(t, bits)) {
            return nullptr;
        }
        Number value(0);
        for (std::size_t i = 0; i < bits.size(); ++i) {
            const int l = bits[i];
            bool on = l == 1;
            if (l > 1 || l < -1) {
                dpll::lbool v = sink_.var_value((l < 0 ? -l : l) - 2, current);
                if (!dpll::is_undef(v)) {
                    on = (v == dpll::l_True) != (l < 0);
                }
            }
            if (on) {
                value.set_bit(i, true);
            }
        }
        return tm_->make_bv_number(value, bits.size());
    };
    if (const Term *v = from_bits(root)) {
        return v;
    }
    if (!tm_->is_bv_type(root->get_symbol()->get_result_type())) {
        return nullptr;
    }
    if (tm_->get_number(root->get_symbol(), nullptr)) {
        return root;
    }
    if (clausifier_->is_bit_blasting_leaf(root)) {
        // Never bit-blasted: nothing in the bit-vector constraints restricts
        // it (shared terms are bit-blasted when they become interface
        // terms), so any value will do.
        std::uint64_t w = 1;
        tm_->is_bv_type(root->get_symbol()->get_result_type(), &w);
        return tm_->make_bv_number(Number(0), w);
    }
    const bool was = tm_->get_simplification_enabled();
    tm_->set_simplification_enabled(true);
    HashMap<const Term *, const Term *> cache;
    std::vector<const Term *> stack{root};
    while (!stack.empty()) {
        const Term *t = stack.back();
        if (cache.find(t) != cache.end()) {
            stack.pop_back();
            continue;
        }
        const Term *v = from_bits(t);
        if (!v && tm_->get_number(t->get_symbol(), nullptr)) {
            v = t;
        }
        if (!v && clausifier_->is_bit_blasting_leaf(t)) {
            std::uint64_t w = 1;
            if (tm_->is_bv_type(t->get_symbol()->get_result_type(), &w)) {
                v = tm_->make_bv_number(Number(0), w);
            } else {
                v = tm_->get_false_term();
            }
        }
        if (v) {
            cache[t] = v;
            stack.pop_back();
            continue;
        }
        bool pending = false;
        for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
            if (cache.find(t->get_arg(i)) == cache.end()) {
                stack.push_back(t->get_arg(i));
                pending = true;
            }
        }
        if (pending) {
            continue;
        }
        TermManager::TermVector args;
        for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
            args.push_back(cache[t->get_arg(i)]);
        }
        cache[t] = tm_->make_term(t->get_symbol(), args);
        stack.pop_back();
    }
    tm_->set_simplification_enabled(was);
    const Term *result = cache[root];
    return tm_->get_number(result->get_symbol(), nullptr) ? result : nullptr;
}

} // namespace drev::bv::eager
