#include "smt/bv/eager_bv_solver.h"

#include "smt/bv/aig_word_clausifier.h"
#include "smt/bv/bit_blast_model.h"
#include "smt/bv/bv_atoms.h"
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

// ---- solver -------------------------------------------------------------------

EagerBVSolverInterface::EagerBVSolverInterface(BvConfig &config, TermManager *tm, DpllSolver *engine)
    : TheorySolver(tm), config_(config), engine_(engine), sink_(*engine)
{
    if (config.bit_blast_mode == 0) {
        clausifier_ = std::make_unique<WordClausifier>(*tm);
    } else {
        clausifier_ = std::make_unique<AigWordClausifier>(*tm, config.bit_blast_mode == 2);
    }
    // equalities concern it only while a bit-vector term is shared
    set_theory_eq_gate(&interface_.seen);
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

bool EagerBVSolverInterface::is_bv_atom(const Term *t) const { return bv::is_bv_atom(*tm_, t); }

std::pair<bool, bool> EagerBVSolverInterface::tell_atom(const Term *a)
{
    if (!is_bv_atom(a)) {
        return {false, false};
    }
    interface_.current = a;
    if (clausifier_->is_bit_blasted(a)) {
        return {true, true};
    }
    const int l = clausifier_->clausify_atom(a, sink_);
    if (l > 1 || l < -1) {
        tie_same_difference(a, l);
    }
    if (l == -1) {
        unit_lemmas_.push_back(make_tlit(a, true));
    } else if (l == 1) {
        unit_lemmas_.push_back(make_tlit(a, false));
    }
    tell_new_fp_variables();
    return {true, true};
}

void EagerBVSolverInterface::retract_atom(const Term *atom)
{
    clausifier_->retract(atom);
    interface_.retracted(atom);
    DifferenceKey key;
    if (difference_key(atom, key)) {
        auto it = differences_.find(key);
        if (it != differences_.end() && it->second.first == atom) {
            differences_.erase(it);
        }
    }
}

void EagerBVSolverInterface::push()
{
    clausifier_->push();
    difference_scopes_.push_back(difference_order_.size());
}

void EagerBVSolverInterface::pop()
{
    clausifier_->pop();
    if (difference_scopes_.empty()) {
        return;
    }
    for (size_t i = difference_scopes_.back(); i < difference_order_.size(); ++i) {
        differences_.erase(difference_order_[i]);
    }
    difference_order_.resize(difference_scopes_.back());
    difference_scopes_.pop_back();
}

bool EagerBVSolverInterface::difference_key(const Term *eq, DifferenceKey &key) const
{
    uint64_t width = 0;
    if (tm_->symbol_tag(eq->get_symbol()) != SymbolTag::EQ || eq->get_arity() != 2 ||
        !tm_->is_bv_type(eq->get_arg(0)->get_symbol()->get_result_type(), &width) || width > 64) {
        return false;
    }
    const uint64_t mask = width == 64 ? ~uint64_t(0) : (uint64_t(1) << width) - 1;
    // a side as word + numeral: the word is null for a numeral alone
    auto split = [&](const Term *t, const Term *&word, uint64_t &offset) {
        Number n;
        word = t;
        offset = 0;
        if (tm_->get_number(t->get_symbol(), &n)) {
            word = nullptr;
        } else if (tm_->symbol_tag(t->get_symbol()) == SymbolTag::BV_ADD && t->get_arity() == 2) {
            if (tm_->get_number(t->get_arg(0)->get_symbol(), &n)) {
                word = t->get_arg(1);
            } else if (tm_->get_number(t->get_arg(1)->get_symbol(), &n)) {
                word = t->get_arg(0);
            }
        }
        if (word == t) {
            return;
        }
        for (uint64_t i = 0; i < width; ++i) {
            if (n.test_bit((unsigned long)i)) {
                offset |= uint64_t(1) << i;
            }
        }
    };
    const Term *x, *y;
    uint64_t cx, cy;
    split(eq->get_arg(0), x, cx);
    split(eq->get_arg(1), y, cy);
    if (x == y) {
        return false;
    }
    // x + cx = y + cy: x - y = cy - cx, the words in one order
    uint64_t d = (cy - cx) & mask;
    if (!x || (y && y->get_id() < x->get_id())) {
        std::swap(x, y);
        d = (uint64_t(0) - d) & mask;
    }
    key = DifferenceKey{x, y, d};
    return true;
}

// Array indices at fixed offsets from two base addresses meet in equalities
// p + i = q + j for many i and j, and those of one difference j - i are one
// condition; bit-blasted apart, each is a comparison of two adders, and only
// a search over the bits of p and q finds that two of them agree (they are
// also decided apart while the bits wait). Two byte sequences at 32-bit
// addresses swapped twice took five times the conflicts with the equalities
// left apart. The literals of one key are made equivalent by two binary
// clauses; each equality keeps its own bit-blasting.
void EagerBVSolverInterface::tie_same_difference(const Term *eq, int literal)
{
    DifferenceKey key;
    if (!difference_key(eq, key)) {
        return;
    }
    auto [it, fresh] = differences_.emplace(key, std::make_pair(eq, literal));
    if (fresh) {
        difference_order_.push_back(key);
        return;
    }
    const int first = it->second.second;
    if (first == literal) {
        return;
    }
    sink_.add_two_literal_clause(-literal, first);
    sink_.add_two_literal_clause(literal, -first);
}

void EagerBVSolverInterface::backtrack(unsigned level)
{
    // The theories backtrack before the engine cuts its trail: until the
    // next decision level, the engine still reports the level being left.
    backtracking_from_ = engine_->decision_level();
    backtracking_to_ = int(level);
    // An equality received at a level the backtrack keeps still holds, and
    // the solver that sent it will not send it again: it stays queued, and
    // one the engine took above that level is queued again (a literal left
    // free let the model hold the bits of the two terms apart).
    implied_queue_.backtrack(level);
    // Likewise a conflict found at a kept level still stands: its equality
    // is still assumed and its literal, false at that level, still false.
    if (pending_conflict_ && pending_level_ > int(level)) {
        clear_pending_conflict();
    }
}

int EagerBVSolverInterface::receiving_level() const
{
    // equalities derived while the theories backtrack arrive before the
    // engine has left the old level, and hold at the new one
    const int now = engine_->decision_level();
    return now == backtracking_from_ ? std::min(now, backtracking_to_) : now;
}

// While the theories backtrack, the engine has not cut its trail yet: a
// literal it assigned above the target level still reads false there, but is
// free once the backtrack is done. Taken for false, it made a conflict clause
// with a free literal, and the engine learnt from it clauses that do not
// follow (a wrong unsat), or the equality was dropped with the conflict.
bool EagerBVSolverInterface::false_on_arrival(int var) const
{
    return var >= 0 && engine_->value_var(var) == dpll::l_False && engine_->level_of(var) <= receiving_level();
}

void EagerBVSolverInterface::set_pending_conflict(const TheoryEq &eq, TLit literal)
{
    clear_pending_conflict();
    pending_conflict_ = eq.clone();
    pending_conflict_literal_ = literal;
    pending_level_ = receiving_level();
}

void EagerBVSolverInterface::clear_pending_conflict()
{
    if (pending_conflict_) {
        TheoryEq::destroy(pending_conflict_);
    }
    pending_conflict_ = nullptr;
    pending_conflict_literal_ = tlit_Undef;
}

bool EagerBVSolverInterface::assume_theory_eq(const TheoryEq &eq)
{
    if (!interface_.seen) {
        return true;
    }
    const Term *a = eq.lhs, *b = eq.rhs;
    if (!tm_->is_bv_type(a->get_symbol()->get_result_type())) {
        return true;
    }
    if (!check(false)) {
        return false;
    }
    const Term *q = make_interface_equality(tm_, a, b);
    const Term *c;
    auto found = eq_vars_.find(q);
    bool encoded = false;
    if (found == eq_vars_.end()) {
        // a pair met for the first time: does the simplifier settle it?
        auto decided = decided_eqs_.find(q);
        if (decided == decided_eqs_.end()) {
            const Term *e = tm_->make_equal(a, b);
            if (e == tm_->get_true_term() || e == tm_->get_false_term())
                decided = decided_eqs_.emplace(q, e == tm_->get_true_term()).first;
        }
        if (decided != decided_eqs_.end()) {
            if (decided->second) {
                unit_lemmas_.push_back(make_tlit(q, false));
                return true;
            }
            set_pending_conflict(eq, tlit_Undef);
            return false;
        }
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
        if (!clausifier_->encode_implied_equality(n, a, b, sink_)) {
            set_pending_conflict(eq, tlit_Undef);
            return false;
        }
        engine_->set_decision_var(n - 2, false);
    }
    auto old = implications_.find(c);
    if (old != implications_.end()) {
        TheoryEq::destroy(old->second);
        implications_.erase(c);
    }
    if (false_on_arrival(engine_->var_of_term(c))) {
        set_pending_conflict(eq, make_tlit(c, false));
        return true;
    }
    implications_[c] = eq.clone();
    implied_queue_.push(c, uint32_t(receiving_level()));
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
    if (false_on_arrival(engine_->var_of_term(tlit_atom(pending_conflict_literal_)))) {
        return false;
    }
    clear_pending_conflict();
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
    clear_pending_conflict();
}

TLit EagerBVSolverInterface::get_next_implied()
{
    // While a conflict waits for the next check, the queue waits too: what
    // it holds is handed over once the conflict is resolved (or dropped with
    // its level).
    while (!implied_queue_.empty() && !pending_conflict_) {
        const Term *c = implied_queue_.front();
        implied_queue_.pop_front(uint32_t(engine_->decision_level()));
        auto it = implications_.find(c);
        if (it == implications_.end()) {
            continue;
        }
        // The literal may have been assigned since the equality came: true,
        // it needs nothing (and keeps the explanation it was given); false,
        // the equality and the literal are a conflict the next check reports
        // (the engine passes over an implied literal that is false).
        const int var = engine_->var_of_term(c);
        if (var < 0) {
            continue;
        }
        const dpll::lbool value = engine_->value_var(var);
        if (value == dpll::l_True) {
            continue;
        }
        if (value == dpll::l_False) {
            set_pending_conflict(*it->second, make_tlit(c, false));
            break;
        }
        std::vector<TLit> &expl = explanations_[c];
        expl.clear();
        it->second->explain(expl);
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
        const int var = dpll_var_of(b);
        level = std::max(level, engine_->level_of(var));
    }
    return level;
}

bool EagerBVSolverInterface::model_values_equal(const Term *a, const Term *b)
{
    return bit_blast_values_equal(*tm_, *clausifier_, *engine_, a, b, true);
}

// One numeral per term and round: the combination then asks about the pairs
// of one value only, where asking about every pair of a few hundred shared
// terms (the bytes read from an array and its indices) compared their bits
// for most of the pairs and most of the run.
TheorySolver::ValueKey EagerBVSolverInterface::model_value_key(const Term *t)
{
    if (!tm_->is_bv_type(t->get_symbol()->get_result_type())) return {ValueKey::NEVER, 0};
    return value_term_key(model_value(t, true));
}

// Without equality propagation the manager asks this for the pairs the
// e-graph holds equal: answering "never" left a read valued apart from a
// read congruent to it, and the array model took one of the two values.
bool EagerBVSolverInterface::model_values_differ(const Term *a, const Term *b)
{
    const Term *va = model_value(a, true), *vb = va ? model_value(b, true) : nullptr;
    return vb != nullptr && va != vb;
}

bool EagerBVSolverInterface::is_alien_term(const Term *t) { return is_alien_bv_term(*tm_, t); }

void EagerBVSolverInterface::add_interface_term(const Term *t)
{
    interface_.add(*tm_, *clausifier_, sink_, t);
    if (interface_.seen) {
        sink_.branch_bits_last();
    }
}

// The value of a bit-vector term from the engine's bits. A bit-vector leaf
// that was never bit-blasted is not restricted by any bit-vector constraint
// (shared terms are bit-blasted when they become interface terms), so it
// takes 0 rather than staying without a value.
const Term *EagerBVSolverInterface::model_value(const Term *t, bool current)
{
    return bit_blast_value(*tm_, *clausifier_, *engine_, t, current);
}

void EagerBVSolverInterface::set_fpbv_combination(FpBvCombination *c)
{
    combination_ = c;
    clausifier_->set_fp_enabled(true);
}

void EagerBVSolverInterface::add_fpbv_term(const Term *t)
{
    clausifier_->bit_blast(t, sink_);
    link_bits(t);
    tell_new_fp_variables();
}

void EagerBVSolverInterface::get_bit_values(const Term *t, std::vector<dpll::lbool> &out)
{
    out.clear();
    if (!combination_) {
        return;
    }
    std::vector<const Term *> terms;
    combination_->get_bit_terms(t, terms);
    for (const Term *b : terms) {
        const int var = engine_->var_of_term(b);
        out.push_back(var >= 0 ? engine_->value_var(var) : dpll::l_Undef);
    }
}

void EagerBVSolverInterface::tell_new_fp_variables()
{
    std::vector<const Term *> fresh;
    if (!combination_ || !clausifier_->take_new_fp_variables(fresh)) {
        return;
    }
    for (const Term *t : fresh) {
        combination_->tell_interface_term(t);
        link_bits(t);
    }
}

void EagerBVSolverInterface::link_bits(const Term *t)
{
    std::vector<int> bits;
    clausifier_->make_bit_copies(t, bits, sink_);
    std::vector<const Term *> terms;
    combination_->get_bit_terms(t, terms);
    for (std::size_t i = 0; i < bits.size() && i < terms.size(); ++i) {
        int d = 0;
        sink_.get_term_variable(terms[i], d);
        sink_.add_two_literal_clause(-d, bits[i]);
        sink_.add_two_literal_clause(d, -bits[i]);
    }
}

} // namespace drev::bv::eager
