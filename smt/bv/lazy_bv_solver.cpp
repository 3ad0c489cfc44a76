#include "smt/bv/lazy_bv_solver.h"

#include <algorithm>
#include <iostream>

#include "smt/bv/aig_word_clausifier.h"
#include "smt/bv/bit_blast_model.h"
#include "smt/bv/bv_atoms.h"
#include "smt/bv/bv_itp_interpolator.h"
#include "smt/bv/direct_word_clausifier.h"
#include "smt/theory/interface_eq.h"

namespace drev::bv::lazy {

// ---- atom table -----------------------------------------------------------------

void AtomTable::insert_atom(const Term *atom, int literal)
{
    auto found = literals_.find(atom);
    if (found != literals_.end()) {
        if (found->second != literal) {
            std::cout << "Atom : " << term_head_to_string(atom) << ": already seen with a different clausification\n";
        }
        return;
    }
    literals_[atom] = literal;
    if (literal > 1 || literal < -1) {
        atoms_[dpll_var_of(literal)] = atom;
    }
}

void AtomTable::erase_atom(const Term *atom)
{
    auto found = literals_.find(atom);
    if (found == literals_.end()) {
        return;
    }
    const int l = found->second;
    literals_.erase(atom);
    if (l > 1 || l < -1) {
        atoms_.erase(dpll_var_of(l));
    }
}

int AtomTable::literal_of(const Term *atom) const
{
    auto found = literals_.find(atom);
    return found == literals_.end() ? 0 : found->second;
}

const Term *AtomTable::atom_of(int var) const
{
    auto found = atoms_.find(var);
    return found == atoms_.end() ? nullptr : found->second;
}

// ---- solver -------------------------------------------------------------------

namespace {
std::unique_ptr<WordClausifierInterface> make_clausifier(const BvConfig &config, TermManager &tm)
{
    if (config.bit_blast_mode == 0) {
        return std::make_unique<WordClausifier>(tm);
    }
    return std::make_unique<AigWordClausifier>(tm, config.bit_blast_mode == 2);
}

dpll::Lit code_of(int literal, bool negated)
{
    return dpll::mk_lit(dpll_var_of(literal), (literal < 0) != negated);
}
} // namespace

LazyBVSolverInterface::LazyBVSolverInterface(BvConfig &config, TermManager *tm)
    : TheorySolver(tm), config_(config), clausifier_(make_clausifier(config, *tm)),
      inner_((inner_config_.dpll = config.lazydpll, std::make_unique<DpllSolver>(inner_config_.dpll, tm))),
      sink_(*inner_)
{
    inner_->set_logger(logger_, log_section_, log_section_ + ": ");
    // equalities concern it only while a bit-vector term is shared
    set_theory_eq_gate(&interface_.seen);
}

LazyBVSolverInterface::~LazyBVSolverInterface()
{
    if (conflict_proof_) {
        proof::Proof::release(conflict_proof_);
    }
    if (pending_conflict_) {
        TheoryEq::destroy(pending_conflict_);
    }
    for (TheoryEq *e : pending_eqs_) {
        TheoryEq::destroy(e);
    }
}

void LazyBVSolverInterface::set_logger(Logger *l)
{
    TheorySolver::set_logger(l);
    inner_->set_logger(l, log_section_, "");
    clausifier_->set_logger(l);
}

void LazyBVSolverInterface::set_log_section(const std::string &name, Logger *l)
{
    log_section_ = name;
    set_logger(l);
}

void LazyBVSolverInterface::set_termination_test(TerminationTest *t)
{
    TheorySolver::set_termination_test(t);
    clausifier_->set_termination_test(t);
    inner_->set_termination_test(t);
}

bool LazyBVSolverInterface::proofs_on() const
{
    const TheoryConfig *theory = config_.owner.get();
    return theory && theory->owner.get() && theory->owner->proof_generation;
}

bool LazyBVSolverInterface::is_accepted_atom(const Term *t) const
{
    if (is_bv_atom(*tm_, t)) {
        return true;
    }
    switch (tm_->symbol_tag(t->get_symbol())) {
    case SymbolTag::AND:
    case SymbolTag::OR:
    case SymbolTag::NOT:
    case SymbolTag::IFF:
        return accept_connectives_ == 1;
    default:
        return false;
    }
}

std::pair<bool, bool> LazyBVSolverInterface::tell_atom(const Term *a)
{
    if (!is_accepted_atom(a)) {
        return {false, false};
    }
    interface_.current = a;
    register_atom(a);
    return {true, true};
}

void LazyBVSolverInterface::register_atom(const Term *a)
{
    if (atoms_.literal_of(a) != 0) {
        return;
    }
    int c = clausifier_->clausify_atom(a, sink_);
    if (Logger &lg = say(4); lg.is_visible()) {
        lg << "   is represented by " << literal_text(c) << ": " << dpll_var_of(c) << endl;
    }
    // Every atom gets a variable of its own, so that a conflict over inner
    // variables names one atom per variable.
    if ((c > 1 || c < -1) && atoms_.atom_of(dpll_var_of(c))) {
        const int v = sink_.new_variable();
        sink_.add_two_literal_clause(-v, c);
        sink_.add_two_literal_clause(v, -c);
        c = v;
    }
    if (c > 1 || c < -1) {
        inner_->set_frozen(dpll_var_of(c), true);
    }
    atoms_.insert_atom(a, c);
    note_inputs(a);
    if (!scope_marks_.empty()) {
        registered_.push_back(a);
    }
    tell_new_fp_variables();
}

void LazyBVSolverInterface::tell_new_fp_variables()
{
    if (!combination_) {
        return;
    }
    std::vector<const Term *> fresh;
    if (!clausifier_->take_new_fp_variables(fresh)) {
        return;
    }
    for (const Term *t : fresh) {
        combination_->tell_interface_term(t);
        record_bit_copies(t);
    }
}

void LazyBVSolverInterface::record_bit_copies(const Term *t)
{
    auto found = bit_copies_.find(t);
    if (found == bit_copies_.end()) {
        bit_copy_order_.push_back(t);
    }
    std::vector<int> &bits = bit_copies_[t];
    clausifier_->make_bit_copies(t, bits, sink_);
    for (int l : bits) {
        const int var = dpll_var_of(l);
        inner_->set_frozen(var, true);
        bit_owner_[var] = t;
    }
}

void LazyBVSolverInterface::retract_atom(const Term *a)
{
    if (atoms_.literal_of(a) == 0) {
        return;
    }
    atoms_.erase_atom(a);
    clausifier_->retract(a);
    inputs_changed_ = true;
    interface_.retracted(a);
}

void LazyBVSolverInterface::new_decision_level() { level_marks_.push_back(trail_.size()); }

void LazyBVSolverInterface::backtrack(unsigned level)
{
    if (level_marks_.size() <= level) {
        return;
    }
    const std::size_t mark = level_marks_[level];
    while (trail_.size() > mark) {
        if (trail_.back() == tlit_Undef) {
            TheoryEq *e = pending_eqs_.back();
            pending_eqs_.pop_back();
            eq_records_.erase(make_interface_equality(tm_, e->lhs, e->rhs));
            TheoryEq::destroy(e);
        }
        trail_.pop_back();
    }
    level_marks_.resize(level);
}

void LazyBVSolverInterface::push()
{
    inner_->push();
    clausifier_->push();
    inputs_changed_ = true;
    scope_marks_.push_back(registered_.size());
}

void LazyBVSolverInterface::pop()
{
    inner_->pop();
    clausifier_->pop();
    inputs_changed_ = true;
    if (scope_marks_.empty()) {
        return;
    }
    // Atoms the main engine told inside the point were retracted with its
    // variables; the interface equalities that complete checks registered on
    // their own were not, and their literals now name variables the inner
    // engine hands out again for other bits.
    const std::size_t mark = scope_marks_.back();
    scope_marks_.pop_back();
    while (registered_.size() > mark) {
        const Term *a = registered_.back();
        registered_.pop_back();
        if (atoms_.literal_of(a) != 0) {
            atoms_.erase_atom(a);
            interface_.retracted(a);
        }
    }
    rebit_blast_shared_terms();
}

// A term shared inside the point got its bits there, and the pop took them
// back, while the term can stay shared after it (the other solvers keep
// telling it as one). Without bits it had no model value: the array model
// wrote at the bare index term and the printed array lost the write. Each
// shared term without bits gets them again, in creation order so that the
// inner variables do not depend on addresses.
void LazyBVSolverInterface::rebit_blast_shared_terms()
{
    std::vector<const Term *> bare;
    for (const auto &[t, count] : interface_.live) {
        if (!clausifier_->is_bit_blasted(t)) {
            bare.push_back(t);
        }
    }
    std::sort(bare.begin(), bare.end(), [](const Term *x, const Term *y) { return x->get_id() < y->get_id(); });
    for (const Term *t : bare) {
        clausifier_->bit_blast(t, sink_);
    }
}

bool LazyBVSolverInterface::assume_literal(TLit l)
{
    trail_.push_back(l);
    return true;
}

bool LazyBVSolverInterface::assume_theory_eq(const TheoryEq &eq)
{
    if (!interface_.seen || !tm_->is_bv_type(eq.lhs->get_symbol()->get_result_type())) {
        return true;
    }
    const Term *e = make_interface_equality(tm_, eq.lhs, eq.rhs);
    if (e == tm_->get_true_term()) {
        return true;
    }
    if (e == tm_->get_false_term()) {
        pending_conflict_ = eq.clone();
        return false;
    }
    register_atom(e);
    const int l = atoms_.literal_of(e);
    if (l == 1) {
        return true;
    }
    if (l == -1) {
        pending_conflict_ = eq.clone();
        return false;
    }
    pending_eqs_.push_back(eq.clone());
    trail_.push_back(tlit_Undef);
    if (!config_.delay_propagated_eqs) {
        eq_records_[e] = pending_eqs_.back();
    }
    return true;
}

bool LazyBVSolverInterface::add_assumption(TLit x)
{
    int l = atoms_.literal_of(tlit_atom(x));
    if (l == 0) {
        return true; // retracted since it was assumed
    }
    if (tlit_negated(x)) {
        l = -l;
    }
    if (l == -1) {
        conflict_.push_back(x);
        return false;
    }
    if (l != 1) {
        assumptions_.push_back(code_of(l, false));
    }
    return true;
}

// An equality on the trail holds until its level is backtracked, but its
// atom can lose its literal before that: the main engine may give the same
// atom a variable inside a backtrack point (a split on interface equalities,
// or the user's own equality) and retract it when the point is popped, and a
// pop forgets the atoms registered inside the point, also one that an
// equality assumed on a level the pop keeps stands on. Skipped as retracted,
// the equality would be missing from every later check (x <u y found
// satisfiable with x = y), so its atom is registered again.
const Term *LazyBVSolverInterface::equality_atom(const TheoryEq &eq)
{
    const Term *e = make_interface_equality(tm_, eq.lhs, eq.rhs);
    if (atoms_.literal_of(e) == 0) {
        register_atom(e);
    }
    return e;
}

void LazyBVSolverInterface::force_bits(bool logging)
{
    if (!combination_) {
        return;
    }
    std::vector<dpll::lbool> values;
    for (const Term *t : bit_copy_order_) {
        const std::vector<int> &bits = bit_copies_[t];
        values.clear();
        combination_->get_bit_values(t, values);
        for (std::size_t i = 0; i < bits.size() && i < values.size(); ++i) {
            if (dpll::is_undef(values[i])) {
                continue;
            }
            const dpll::Lit code = code_of(bits[i], values[i] == dpll::l_False);
            assumptions_.push_back(code);
            if (logging) {
                if (Logger &lg = say(2); lg.is_visible()) {
                    lg << "forcing bit " << i << " of term " << term_head_to_string(t) << " to value "
                       << ((code & 1) ? "~" : "") << dpll::var(code) << endl;
                }
            }
        }
    }
}

namespace {
// Checks refuted in a row before the inner engine branches on the inputs
constexpr unsigned refuted_run_for_inputs = 8;
// and the most input bits it then prefers: the engine scans its preferred
// variables at every decision.
constexpr std::size_t most_preferred_bits = 256;
} // namespace

// When the main search enumerates cases that the inner engine refutes one
// after the other (selections of term-level if-then-elses over a few
// bit-vector variables, as in a product written as a sum of selected shifts),
// each check fixes part of the inputs and the engine must show that no value
// of the rest satisfies the assumed atoms. Branching by activity there picks
// carries and partial sums deep inside adders and multipliers and needs many
// conflicts per check; deciding the inputs' bits first, lowest bit first,
// lets every other bit follow by propagation, and the conflicts come from
// the circuits directly (mulshift at 9 bits: a third of the time). A single
// satisfiable check (a factorisation, say) is better served by activity, so
// the inputs are preferred only after a run of refuted checks, and activity
// takes over again at the first satisfiable one.
bool LazyBVSolverInterface::solve_inner()
{
    if (inputs_preferred_ && inputs_changed_) {
        prefer_inputs();
    }
    const bool sat = inner_->solve(assumptions_);
    bound_learnts();
    if (sat) {
        refuted_run_ = 0;
        if (inputs_preferred_) {
            inputs_preferred_ = false;
            inner_->clear_preferred_vars();
            preferred_inputs_.clear();
        }
    } else if (++refuted_run_ >= refuted_run_for_inputs && !inputs_preferred_) {
        inputs_preferred_ = true;
        prefer_inputs();
    }
    return sat;
}

void LazyBVSolverInterface::note_inputs(const Term *atom)
{
    std::vector<const Term *> stack{atom};
    while (!stack.empty()) {
        const Term *t = stack.back();
        stack.pop_back();
        if (!walked_.insert(t).second) {
            continue;
        }
        const Symbol *s = t->get_symbol();
        if (tm_->is_variable(s) && tm_->is_bv_type(s->get_result_type())) {
            inputs_.push_back(t);
            inputs_changed_ = true;
            continue;
        }
        for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
            stack.push_back(t->get_arg(i));
        }
    }
}

// The inputs' bits as the inner engine's preferred variables, each input
// from its lowest bit up, in the order the inputs were met; none when there
// are too many. The bits are asked of the clausifier each time, since a pop
// takes back bits and variables.
void LazyBVSolverInterface::prefer_inputs()
{
    inner_->clear_preferred_vars();
    inputs_changed_ = false;
    std::vector<int> &preferred = preferred_inputs_;
    std::vector<int> bits;
    preferred.clear();
    for (const Term *t : inputs_) {
        bits.clear();
        if (!clausifier_->get_bit_literals(t, bits)) {
            continue;
        }
        for (int l : bits) {
            if ((l > 1 || l < -1) && dpll_var_of(l) < inner_->num_vars()) {
                preferred.push_back(dpll_var_of(l));
            }
        }
        if (preferred.size() > most_preferred_bits) {
            preferred.clear();
            return;
        }
    }
    for (int v : preferred) {
        inner_->add_preferred_var(v);
    }
}

std::size_t LazyBVSolverInterface::learnt_limit() const
{
    return std::max<std::size_t>(1000, inner_->clauses().size() / 3);
}

// The engine's own reduction schedule starts over with every solve: it counts
// the conflicts of that call and allows at least 50000 learnt clauses. The
// main search solves once, but the inner engine is solved once per complete
// check, often thousands of times for a few dozen conflicts each, so that
// schedule never fires and the learnt clauses of all checks pile up: on
// multiplier equivalences over a few hundred variables, propagation over tens
// of thousands of them was most of the time. Between checks they are cut back
// by the engine's own reduction (the less active half goes, glue clauses and
// reasons stay) once they outnumber the limit. The limit does not grow: the
// checks differ in their assumptions, and what one check learnt beyond the
// kept clauses rarely served the next (a limit growing by a tenth at each cut
// measured slower than a fixed one).
void LazyBVSolverInterface::bound_learnts()
{
    if (inner_->learnts().size() > learnt_limit() && inner_->decision_level() == inner_->base_level()) {
        inner_->reduce_db();
    }
}

bool LazyBVSolverInterface::check(bool approx)
{
    if (approx) {
        return true;
    }
    if (pending_conflict_) {
        return false;
    }
    if (atoms_.empty()) {
        return true;
    }
    assumptions_.clear();
    conflict_.clear();
    const bool delay = config_.delay_propagated_eqs;
    bool trivial = false;
    std::size_t eqs_seen = 0;
    for (TLit x : trail_) {
        if (x == tlit_Undef) {
            if (delay) {
                continue;
            }
            x = make_tlit(equality_atom(*pending_eqs_[eqs_seen++]), false);
        }
        if (!add_assumption(x)) {
            trivial = true;
            break;
        }
    }
    if (!trivial) {
        if (!delay) {
            force_bits(true);
        }
        if (solve_inner()) {
            if (!delay || (pending_eqs_.empty() && !combination_)) {
                return true;
            }
            // Second round: the interface equalities and the forced bits on
            // top of the assignment that is consistent without them.
            force_bits(false);
            for (TheoryEq *e : pending_eqs_) {
                const Term *x = equality_atom(*e);
                eq_records_[x] = e;
                if (!add_assumption(make_tlit(x, false))) {
                    trivial = true;
                    break;
                }
            }
            if (!trivial && solve_inner()) {
                return true;
            }
        }
    }
    say(2) << "Found conflict" << endl;
    if (conflict_.empty()) {
        for (dpll::Lit code : inner_->conflict()) {
            const int v = dpll::var(code);
            const bool negative = dpll::sign(code);
            TLit lit = tlit_Undef;
            if (combination_) {
                auto owner = bit_owner_.find(v);
                if (owner != bit_owner_.end()) {
                    const std::vector<int> &bits = bit_copies_[owner->second];
                    for (std::size_t i = 0; i < bits.size(); ++i) {
                        if (dpll_var_of(bits[i]) == v) {
                            lit = combination_->get_bit_term(owner->second, i) ^ (negative ? 1 : 0);
                            break;
                        }
                    }
                }
            }
            if (lit == tlit_Undef) {
                const Term *atom = atoms_.atom_of(v);
                if (!atom) {
                    throw error("bv: inner conflict on variable " + std::to_string(v) + " that stands for no atom");
                }
                const bool flip = negative != (atoms_.literal_of(atom) < 0);
                lit = make_tlit(atom, flip);
            }
            conflict_.push_back(lit ^ 1);
        }
    }
    return false;
}

void LazyBVSolverInterface::get_conflict(std::vector<TLit> &out)
{
    if (conflict_proof_) {
        proof::Proof::release(conflict_proof_);
        conflict_proof_ = nullptr;
    }
    const bool proofs = proofs_on();
    if (pending_conflict_) {
        out.clear();
        pending_conflict_->explain(out, proofs ? &conflict_proof_ : nullptr);
        TheoryEq::destroy(pending_conflict_);
        pending_conflict_ = nullptr;
        return;
    }
    out.clear();
    if (proofs) {
        conflict_proof_ = new BvProof(conflict_);
    }
    std::vector<TLit> explained;
    for (TLit x : conflict_) {
        auto record = eq_records_.find(tlit_atom(x));
        if (!tlit_negated(x) && record != eq_records_.end() && record->second->explain(explained)) {
            out.insert(out.end(), explained.begin(), explained.end());
            explained.clear();
        } else {
            out.push_back(x);
        }
    }
    if (config_.delay_propagated_eqs) {
        eq_records_.clear();
    }
}

proof::Proof *LazyBVSolverInterface::get_conflict_proof()
{
    proof::Proof *p = conflict_proof_;
    conflict_proof_ = nullptr;
    return p;
}

const Term *LazyBVSolverInterface::model_value(const Term *t, bool complete)
{
    return BitBlastModel(*tm_, *clausifier_, *inner_).value(t, complete, false);
}

bool LazyBVSolverInterface::model_values_equal(const Term *a, const Term *b)
{
    const Term *va = model_value(a, true);
    return va != nullptr && va == model_value(b, true);
}

bool LazyBVSolverInterface::model_values_differ(const Term *a, const Term *b)
{
    const Term *va = model_value(a, true), *vb = va ? model_value(b, true) : nullptr;
    return vb != nullptr && va != vb;
}

bool LazyBVSolverInterface::is_alien_term(const Term *t)
{
    switch (tm_->symbol_tag(t->get_symbol())) {
    case SymbolTag::AND:
    case SymbolTag::OR:
    case SymbolTag::NOT:
    case SymbolTag::IFF:
        if (accept_connectives_ == 1) {
            return false;
        }
        break;
    default:
        break;
    }
    return is_alien_bv_term(*tm_, t);
}

void LazyBVSolverInterface::add_interface_term(const Term *t) { interface_.add(*tm_, *clausifier_, sink_, t); }

std::vector<std::pair<std::string, std::string>> LazyBVSolverInterface::get_statistics()
{
    const DpllSolver::Stats s = inner_->get_statistics();
    return {{"num sat vars", std::to_string(inner_->num_vars())},
            {"num sat clauses", std::to_string(sink_.clause_count())},
            {"dpll restarts", std::to_string(s.restarts)},
            {"dpll decisions", std::to_string(s.decisions)},
            {"dpll propagations", std::to_string(s.propagations)},
            {"dpll conflicts", std::to_string(s.conflicts)}};
}

void LazyBVSolverInterface::set_fpbv_combination(FpBvCombination *c)
{
    combination_ = c;
    clausifier_->set_fp_enabled(true);
}

void LazyBVSolverInterface::add_fpbv_term(const Term *t)
{
    clausifier_->bit_blast(t, sink_);
    record_bit_copies(t);
    tell_new_fp_variables();
}

void LazyBVSolverInterface::get_bit_values(const Term *t, std::vector<dpll::lbool> &out)
{
    out.clear();
    auto found = bit_copies_.find(t);
    if (found == bit_copies_.end()) {
        return;
    }
    for (int l : found->second) {
        out.push_back(inner_->var_value(dpll_var_of(l)));
    }
}

void LazyBVSolverInterface::assert_formula(TLit l)
{
    const Term *a = tlit_atom(l);
    register_atom(a);
    const int c = atoms_.literal_of(a);
    sink_.clause.assign(1, tlit_negated(l) ? -c : c);
    sink_.add_clause();
}

} // namespace drev::bv::lazy
