// The theory manager's registration of atoms, routing of assignments,
// checks, conflicts, implied literals, explanations, lemmas, models and
// statistics.
#include "smt/theory/theory_manager.h"

#include "smt/itp/atom_classifier.h"

#include "smt/bv/fpbv_combination.h"
#include "smt/dpll/ghost_filter.h"
#include "smt/euf/euf_solver_interface.h"
#include "smt/preprocess/polarity_checker.h"
#include "smt/theory/cardinality_checker.h"
#include "smt/theory/interface_eq.h"
#include "smt/theory/model_computer.h"

#include <algorithm>
#include <stdexcept>

namespace drev {

using dpll::Lit;

TheoryManager::TheoryManager(TheoryConfig &config, TermManager *tm, DpllSolver *dpll)
    : config_(config), tm_(tm), dpll_(dpll), logger_(new Logger()), eq_itp_map_(tm)
{
    auto *euf = new EufSolverInterface(config.euf, tm);
    solvers_.push_back(euf);
    available_.push_back(1);
    for (int i = LA; i < NUM_SOLVERS; ++i) {
        bool available = false;
        solvers_.push_back(create_theory_solver(i, config, tm, dpll, euf, available));
        available_.push_back(available);
    }
    model_computer_.reset(new TManagerModelComputer(this, ARR));
    install_model_computer(solvers_[ARR], model_computer_.get());
    const bool wanted[NUM_SOLVERS] = {config.euf.enabled, config.la.enabled, config.bv.enabled, config.fp.enabled,
                                      config.arr.enabled};
    for (int i = 0; i < NUM_SOLVERS; ++i) enabled_.push_back(wanted[i] && available_[size_t(i)]);
    if (config.eq_propagation) eq_hub_.reset(new TheoryEqDispatcher());
    if (config.arr.enabled) euf->add_dyn_ack_tag(uint32_t(SymbolTag::ARRAY_READ));
    for (int i = 0; i < NUM_SOLVERS; ++i) {
        stats_.push_back(SolverStats());
        if (eq_hub_ && enabled_[size_t(i)]) {
            solvers_[size_t(i)]->set_eq_dispatcher(eq_hub_.get());
            eq_hub_->add_solver(solvers_[size_t(i)]);
        }
    }
    if (enabled_[EUF] && (config.owner->model_generation || config.arr.mode == 1)) {
        cardinality_.reset(new CardinalityChecker(euf->get_egraph()));
        for (int i = LA; i < NUM_SOLVERS; ++i)
            if (enabled_[size_t(i)]) cardinality_->add_solver(solvers_[size_t(i)]);
    }
    init_dump_prefix();
}

TheoryManager::~TheoryManager()
{
    cardinality_.reset();
    for (TheorySolver *s : solvers_) delete s;
    eq_hub_.reset();
    model_computer_.reset();
    if (owns_logger_) delete logger_;
}

void TheoryManager::install_solver(int i, TheorySolver *s)
{
    if (i <= EUF || i >= NUM_SOLVERS) throw error("no theory position " + std::to_string(i) + " to install at");
    TheorySolver *old = solvers_[size_t(i)];
    if (eq_hub_) eq_hub_->remove_solver(old);
    if (cardinality_) cardinality_->replace_solver(old, s);
    delete old;
    solvers_[size_t(i)] = s;
    available_[size_t(i)] = 1;
    enabled_[size_t(i)] = 1;
    s->set_logger(logger_);
    if (eq_hub_) {
        s->set_eq_dispatcher(eq_hub_.get());
        eq_hub_->add_solver(s);
    }
}

bool TheoryManager::withhold_equality_solver()
{
    if (!enabled_[EUF] || std::find(pure_boolean_.begin(), pure_boolean_.end(), 0) != pure_boolean_.end())
        return false;
    enabled_[EUF] = 0;
    if (eq_hub_) eq_hub_->remove_solver(solvers_[EUF]);
    cardinality_.reset();
    return true;
}

EufSolverInterface *TheoryManager::euf() const { return static_cast<EufSolverInterface *>(solvers_[EUF]); }

Logger &TheoryManager::log(int level)
{
    logger_->section("TMANAGER") << set_level(level) << "TMANAGER - ";
    return *logger_;
}

void TheoryManager::set_logger(Logger *l)
{
    if (owns_logger_) delete logger_;
    logger_ = l;
    owns_logger_ = false;
    for (TheorySolver *s : solvers_) s->set_logger(l);
    if (cardinality_) cardinality_->set_logger(l);
    if (fpbv_) fpbv_->set_logger(l);
}

bool TheoryManager::attach_fpbv_combination()
{
    if (fpbv_) return true;
    if (!enabled_[BV] || !enabled_[FP] || !config_.fp.bv_combination_enabled) return false;
    fpbv_.reset(make_fpbv_combination(solvers_[BV], solvers_[FP], tm_, dpll_, logger_));
    return fpbv_ != nullptr;
}

void TheoryManager::set_termination_test(TerminationTest *t)
{
    termination_ = t;
    for (TheorySolver *s : solvers_) s->set_termination_test(t);
}

void TheoryManager::set_polarity_checker(PolarityChecker *p)
{
    polarity_ = p;
    for (TheorySolver *s : solvers_) s->set_polarity_checker(p);
}

void TheoryManager::set_atom_classifier(itp::AtomClassifier *c)
{
    atom_classifier_ = c;
    for (TheorySolver *s : solvers_) s->set_atom_classifier(c);
}

void TheoryManager::set_term_classifier(itp::TermClassifier *c)
{
    if (c == term_classifier_) return;
    term_classifier_ = c;
    if (!c) return;
    for (const Term *k : eq_itp_map_.keys()) {
        const itp::EqItpMap::Entry &e = *eq_itp_map_.find(k);
        c->add_a_formula(make_interface_equality(tm_, e.a_side, e.shared));
        c->add_b_formula(make_interface_equality(tm_, e.b_side, e.shared));
    }
}

TLit TheoryManager::to_tlit(Lit p) const
{
    return make_tlit(dpll_->term_of_var(dpll::var(p)), dpll::sign(p));
}

Lit TheoryManager::to_lit(TLit l) const
{
    int v = dpll_->var_of_term(tlit_atom(l));
    if (v < 0) throw error("theory literal without an engine variable: " + term_to_string(tlit_atom(l)));
    return dpll::mk_lit(v, tlit_negated(l));
}

// ------------------------------------------------------------------ atoms

void TheoryManager::add_atom(const Term *atom, int var)
{
    if (size_t(var) >= pure_boolean_.size()) {
        pure_boolean_.resize(size_t(var) + 1, 1);
        owners_.resize(size_t(var) + 1, 0);
    }
    bool theory = false;
    if (atom && atom->get_arity() > 0 && atom->get_type() == tm_->get_bool_type()) {
        const Symbol *s = atom->get_symbol();
        theory = s != tm_->get_and_symbol() && s != tm_->get_or_symbol() && s != tm_->get_not_symbol() &&
                 s != tm_->get_iff_symbol();
    }
    pure_boolean_[size_t(var)] = !theory;
    owners_[size_t(var)] = 0;
    if (!theory) return;
    // The marker goes first: a solver told of the atom may share terms
    // through the model computer, and their records belong to this atom.
    // Below the marker they were undone with the atom registered before,
    // which may stand outside the scope a pop takes this one with: a read
    // the array solver shared stayed an interface term with no atom.
    atom_trail_.push_back({REGISTERED, var, nullptr, nullptr, 0});
    for (int i = 0; i < NUM_SOLVERS; ++i) {
        if (!enabled_[size_t(i)]) continue;
        TheorySolver *s = solvers_[size_t(i)];
        if (generating_) s->set_telling_interface_atoms(true);
        const bool owned = s->tell_atom(atom).second;
        if (generating_) s->set_telling_interface_atoms(false);
        if (owned) owners_[size_t(var)] |= uint8_t(1u << i);
    }
    if (!generating_ && !interface_eq_vars_.count(var)) collect_interface_terms(atom);
}

void TheoryManager::note_input_atom(int var)
{
    if (size_t(var) >= pure_boolean_.size() || pure_boolean_[size_t(var)]) return;
    // An equality the combination made without a decision on it (an earlier
    // check's, say) that the input now names is the input's atom: the engine
    // has to decide it, and with it the halves of a split made for it, which
    // take its flag. Left undecided, the halves of (f x3) = 0 stayed open
    // while the input made it false: arithmetic leaves a false split
    // equality to its split lemma, the engine called the assignment complete
    // with that lemma unsatisfied, and the model gave f(x3) the value 0
    // ("Invalid model"; without a model, an unsatisfiable script could be
    // answered sat).
    const bool made_for_combination = interface_eq_vars_.count(var) != 0;
    if (made_for_combination && !dpll_->is_decision_var(var)) dpll_->set_decision_var(var, true);
    const Term *atom = dpll_->term_of_var(var);
    // Its leaves are the input's too: an atom made for the combination (the
    // half x5 <= x2 of a split x2 = x5) skipped the walk that records which
    // theories own its leaves, so when the input later named it the model
    // still took x2 and x5 for leaves of the equality solver alone, asked
    // arithmetic nothing and gave them fresh values against the bound.
    if (made_for_combination) collect_interface_terms(atom);
    for (int i = 0; i < NUM_SOLVERS; ++i)
        if (owners_[size_t(var)] & (1u << i)) solvers_[size_t(i)]->note_input_atom(atom);
}

void TheoryManager::remove_atom(const Term *atom, int var)
{
    if (size_t(var) < pure_boolean_.size() && !pure_boolean_[size_t(var)]) {
        if (enabled_[EUF]) solvers_[EUF]->retract_atom(atom);
        for (int i = LA; i < NUM_SOLVERS; ++i)
            if (owners_[size_t(var)] & (1u << i)) solvers_[size_t(i)]->retract_atom(atom);
        interface_eq_vars_.erase(var);
        while (!atom_trail_.empty()) {
            TrailRecord r = atom_trail_.back();
            atom_trail_.pop_back();
            if (r.kind == REGISTERED && r.var == var) break;
            undo_trail_record(r);
        }
        forget_walks_above_trail();
    }
    if (size_t(var) < pure_boolean_.size()) {
        pure_boolean_.resize(size_t(var));
        owners_.resize(size_t(var));
    }
    has_candidates_ = false;
    candidates_.clear();
}

// ----------------------------------------------------------------- levels

void TheoryManager::push()
{
    for (int i = 0; i < NUM_SOLVERS; ++i)
        if (enabled_[size_t(i)]) solvers_[size_t(i)]->push();
    if (fpbv_) fpbv_->push();
}

void TheoryManager::pop()
{
    for (int i = 0; i < NUM_SOLVERS; ++i)
        if (enabled_[size_t(i)]) solvers_[size_t(i)]->pop();
    if (fpbv_) fpbv_->pop();
}

void TheoryManager::new_decision_level()
{
    for (int i = 0; i < NUM_SOLVERS; ++i)
        if (enabled_[size_t(i)]) solvers_[size_t(i)]->new_decision_level();
}

void TheoryManager::backtrack(int level)
{
    // equalities derived while some solvers have backtracked and others not
    // yet reach them only once all are done
    if (eq_hub_) eq_hub_->begin_backtrack();
    for (int i = 0; i < NUM_SOLVERS; ++i)
        if (enabled_[size_t(i)]) solvers_[size_t(i)]->backtrack(unsigned(level));
    std::erase_if(withheld_, [level](const Withheld &w) { return w.level > level; });
    conflict_solver_ = -1;
    implied_conflict_.clear();
    // a solver that refuses an equality delivered now is in conflict at the
    // new level
    if (eq_hub_ && !eq_hub_->end_backtrack()) take_refusal();
}

void TheoryManager::take_refusal()
{
    TheorySolver *s = eq_hub_ ? eq_hub_->take_refusal() : nullptr;
    if (!s || conflict_solver_ >= 0) return;
    for (int i = 0; i < NUM_SOLVERS; ++i)
        if (solvers_[size_t(i)] == s) {
            conflict_solver_ = i;
            ++stats_[size_t(i)].conflicts;
            return;
        }
}

// ----------------------------------------------------- assignments, checks

bool TheoryManager::ghost_filtered(Lit p) const
{
    int v = dpll::var(p);
    // only literals propagated by a learnt clause: a problem clause that
    // propagates a literal holds it with every other literal false, so the
    // filter could never find it a ghost
    if (!config_.owner->dpll.ghost_filtering) return false;
    const Clause *r = dpll_->reason_of(v);
    if (!r || !r->learnt()) return false;
    GhostFilter *g = dpll_->ghost_filter();
    if (!g || interface_eq_vars_.count(v)) return false;
    return g->is_ghost_literal(p, true);
}

bool TheoryManager::polarity_excludes(const Term *atom, bool negated) const
{
    const int32_t pol = polarity_->get_polarity(atom);
    return negated ? pol == 2 : pol == 1;
}

// An atom that the formulas hold with one sign only may be left to the
// solvers' values when the search gives it the other: the formulas are
// monotone in it, so a model of the literals the solvers heard satisfies
// them whatever value it gives the atom.
//
// Without the pure-literal filter this still holds for the negation of an
// if-then-else's defining equality t = x, held positively only: once its
// condition has the other value, the definition's clause is satisfied and
// the search, deciding the equality false, told the solvers t /= x, of no
// use to any model. Two versions of a program of forty assignments over
// functions: 131 thousand disequalities told, each one the functions keep
// apart and arithmetic splits, and 4.0 s; 13 thousand and 0.39 s with the
// filter. Only the definitions: the negations of other atoms the formulas
// hold positively reach the solvers as before (filtering all of them lost
// on the real files, on a problem of sequences without any ite among them).
bool TheoryManager::polarity_withholds(const Term *atom, bool negated) const
{
    if (!polarity_ || !atom) return false;
    if (config_.pure_literal_filtering) return polarity_excludes(atom, negated);
    return negated && config_.ite_definition_filtering && polarity_->is_ite_definition(atom) &&
           polarity_->get_polarity(atom) == 2;
}

bool TheoryManager::polarity_filtered(Lit p) const
{
    return polarity_withholds(dpll_->term_of_var(dpll::var(p)), dpll::sign(p));
}

void TheoryManager::assume_literal(Lit p, bool may_filter)
{
    int v = dpll::var(p);
    TLit lt = to_tlit(p);
    if (may_filter && dpll_->level_of(v) != 0) {
        const bool ghost = ghost_filtered(p);
        if (ghost || polarity_filtered(p)) {
            if (!ghost) withheld_.push_back({v, dpll_->level_of(v), dpll::sign(p)});
            if (Logger &l = log(2); l.is_visible())
                l << "filtering out " << (dpll::sign(p) ? "~" : "") << v << endl;
            return;
        }
    }
    uint8_t own = size_t(v) < owners_.size() ? owners_[size_t(v)] : 0;
    for (int i = 0; i < NUM_SOLVERS && conflict_solver_ < 0; ++i) {
        if (!(own & (1u << i))) continue;
        if (!solvers_[size_t(i)]->assume_literal(lt)) {
            conflict_solver_ = i;
            ++stats_[size_t(i)].conflicts;
        }
    }
    take_refusal();
}

// A lemma may hold an atom with the sign a withheld assignment gave it: the
// formulas and lemmas are then no longer monotone in it, and the solvers
// must hear it. The assignment is made again below its level, and with the
// atom's new polarity it reaches them.
int TheoryManager::withheld_backtrack_level() const
{
    int level = -1;
    for (const Withheld &w : withheld_) {
        if (w.var >= dpll_->num_vars() || dpll_->level_of(w.var) != w.level) continue;
        const Lit p = dpll::mk_lit(w.var, w.negated);
        if (dpll_->value(p) != dpll::l_True) continue;
        const Term *atom = dpll_->term_of_var(w.var);
        if (!atom || polarity_excludes(atom, w.negated)) continue;
        if (level < 0 || w.level - 1 < level) level = w.level - 1;
    }
    return level;
}

int TheoryManager::suggest_phase(int var)
{
    // An atom of arithmetic alone, and an equality that arithmetic shares
    // with other solvers (an index equality of a read-over-write lemma, an
    // argument equality of the functions, an interface equality), take the
    // sign the simplex values give them: two terms of one value are equal in
    // the model the simplex holds, and deciding their equality false makes
    // it move one of them, a repair or a conflict per decision. The lemmas
    // of complete checks on a queue-lock problem with arrays make hundreds
    // of index equalities at a time, which the phase cache decided false:
    // 1,430 conflicts and 30,800 decisions then, 470 and 12,400 now. Other
    // atoms that arithmetic shares keep the phase cache.
    uint8_t own = size_t(var) < owners_.size() ? owners_[size_t(var)] : 0;
    // An equality of arrays that the array solver's lemmas built takes the
    // sign that solver gives it (see ArrSolverInterface::suggest_phase).
    if ((own & (1u << ARR)) && enabled_[ARR]) {
        if (const Term *atom = dpll_->term_of_var(var))
            if (int s = solvers_[ARR]->suggest_phase(atom)) return s;
    }
    if (!(own & (1u << LA)) || !enabled_[LA]) return 0;
    const Term *atom = dpll_->term_of_var(var);
    if (own != (1u << LA) && !(atom && tm_->is_equality(atom->get_symbol()))) return 0;
    return solvers_[LA]->suggest_phase(atom);
}

void TheoryManager::run_checks(bool approx)
{
    for (int i = 0; i < NUM_SOLVERS && conflict_solver_ < 0; ++i) {
        if (!enabled_[size_t(i)]) continue;
        ++stats_[size_t(i)].calls;
        if (!approx) ++stats_[size_t(i)].complete;
        if (!solvers_[size_t(i)]->check(approx)) {
            conflict_solver_ = i;
            ++stats_[size_t(i)].conflicts;
        }
        // an equality the check derived may have been refused by a solver
        // whose own check already ran (or does not look again)
        take_refusal();
    }
    implied_cursor_ = 0;
}

void TheoryManager::get_conflict(std::vector<Lit> &out)
{
    scratch_.clear();
    if (!implied_conflict_.empty())
        scratch_ = implied_conflict_;
    else
        solvers_[size_t(conflict_solver_)]->get_conflict(scratch_);
    out.clear();
    for (TLit l : scratch_) out.push_back(to_lit(l));
    if (Logger &l = log(1); l.is_visible()) {
        l << "Conflict:";
        for (Lit p : out) l << " " << (dpll::sign(p) ? "~" : "") << dpll::var(p);
        l << " .." << endl;
    }
    if (config_.owner->debug.dump_theory_lemmas) dump_lemma(tlit_Undef, scratch_, false);
}

proof::Proof *TheoryManager::conflict_proof()
{
    TheorySolver *s = solvers_[size_t(conflict_solver_)];
    // an implied literal found false: the proof of its explanation proves
    // the same clause
    if (!implied_conflict_.empty())
        return new dpll::proof::TheoryProof(s, s->get_explanation_proof(implied_conflict_.back() ^ 1));
    return new dpll::proof::TheoryProof(s, s->get_conflict_proof());
}

bool TheoryManager::implied_literal_conflict(TLit l, Lit p)
{
    TheorySolver *s = solvers_[implied_cursor_];
    implied_conflict_.clear();
    // asked with force: the conflict needs the explanation now
    if (!s->get_explanation(l, true, implied_conflict_)) {
        implied_conflict_.clear();
        return false;
    }
    // the explanation holds and the literal is false: together they are a
    // conflict, the implied literal's negation last
    implied_conflict_.push_back(l ^ 1);
    note_implied(p, implied_cursor_);
    conflict_solver_ = int(implied_cursor_);
    ++stats_[implied_cursor_].conflicts;
    return true;
}

Lit TheoryManager::next_implied_literal()
{
    if (conflict_solver_ >= 0) return dpll::lit_Undef;
    while (implied_cursor_ < NUM_SOLVERS) {
        if (!enabled_[implied_cursor_]) {
            ++implied_cursor_;
            continue;
        }
        TLit l = solvers_[implied_cursor_]->get_next_implied();
        if (l == tlit_Undef) {
            ++implied_cursor_;
            continue;
        }
        int v = dpll_->var_of_term(tlit_atom(l));
        if (v < 0) continue;
        Lit p = dpll::mk_lit(v, tlit_negated(l));
        // implied by a theory and false on the trail: a conflict the theory
        // explains (the literal's assignment may never reach it)
        if (dpll_->value(p) == dpll::l_False && conflict_solver_ < 0 && implied_literal_conflict(l, p))
            return dpll::lit_Undef;
        if (!dpll::is_undef(dpll_->value(p))) continue;
        // A literal the theory implies is its consequence, whatever the
        // atom's polarity: only a ghost is dropped. Dropping those of the
        // excluded sign too left the engine deciding atoms the theory had
        // already decided, and learning each such conflict anew (a queens
        // problem over differences took 40 s instead of 0.2 s).
        if (dpll_->level_of(v) > 0 && ghost_filtered(p)) continue;
        ++stats_[implied_cursor_].implications;
        note_implied(p, implied_cursor_);
        return p;
    }
    return dpll::lit_Undef;
}

bool TheoryManager::get_explanation(Lit p, bool force, std::vector<Lit> &out)
{
    TLit l = to_tlit(p);
    const size_t by = implier(p);
    scratch_.clear();
    if (!solvers_[by]->get_explanation(l, force, scratch_)) return false;
    ++stats_[by].explanations;
    out.clear();
    for (TLit x : scratch_) out.push_back(to_lit(x));
    if (config_.owner->debug.dump_theory_lemmas) dump_lemma(l, scratch_, false);
    return true;
}

proof::Proof *TheoryManager::explanation_proof(Lit p)
{
    TLit l = to_tlit(p);
    TheorySolver *s = solvers_[implier(p)];
    return new dpll::proof::TheoryProof(s, s->get_explanation_proof(l));
}

// ----------------------------------------------------------------- lemmas

bool TheoryManager::has_lemma()
{
    lemma_source_ = nullptr;
    for (int i = 0; i < NUM_SOLVERS; ++i) {
        if (enabled_[size_t(i)] && solvers_[size_t(i)]->has_lemma()) {
            lemma_source_ = solvers_[size_t(i)];
            return true;
        }
    }
    return cardinality_ && cardinality_->has_lemma();
}

int TheoryManager::get_next_lemma(std::vector<Lit> &out, bool &flag_a, bool &flag_b)
{
    lemma_lits_.clear();
    uint32_t id;
    if (!free_lemma_ids_.empty()) {
        id = free_lemma_ids_.back();
        free_lemma_ids_.pop_back();
    } else {
        id = next_lemma_id_++;
    }
    TheoryLemmaInfo info =
        lemma_source_ ? lemma_source_->get_next_lemma(lemma_lits_) : cardinality_->get_next_lemma(lemma_lits_);
    if (id >= lemmas_.size()) lemmas_.resize(size_t(id) + 1);
    lemmas_[id] = {lemma_source_, info.handle, true};
    flag_a = info.flags & 1;
    flag_b = (info.flags & 1) && !(info.flags & 16);
    const int g = lemma_group_var(info);
    out.clear();
    // the literals kept are gathered only for the dump
    const bool dump = config_.owner->debug.dump_theory_lemmas;
    std::vector<TLit> kept;
    for (TLit l : lemma_lits_) {
        const Term *atom = tlit_atom(l);
        // a literal the term manager already decided: a false one drops out
        if (atom == tm_->get_false_term() || atom == tm_->get_true_term()) {
            bool value = (atom == tm_->get_true_term()) != tlit_negated(l);
            if (!value) continue;
        }
        out.push_back(lemma_literal(l, info, g));
        if (dump) kept.push_back(l);
    }
    if (dump) dump_lemma(tlit_Undef, kept, true);
    return int(id);
}

void TheoryManager::before_push()
{
    std::vector<TLit> lits;
    std::vector<TheoryLemmaInfo> infos;
    for (int i = 0; i < NUM_SOLVERS; ++i)
        if (enabled_[size_t(i)]) solvers_[size_t(i)]->atoms_before_push(lits, infos);
    for (size_t j = 0; j < lits.size(); ++j) lemma_literal(lits[j], infos[j], lemma_group_var(infos[j]));
}

// the variable whose decision flag the lemma's new atoms follow, or -1
int TheoryManager::lemma_group_var(const TheoryLemmaInfo &info) const
{
    return (info.flags & 4) && info.term ? dpll_->var_of_term(info.term) : -1;
}

// The engine's literal of a lemma's literal, its atom made a variable as the
// lemma's record asks.
Lit TheoryManager::lemma_literal(TLit l, const TheoryLemmaInfo &info, int g)
{
    const Term *atom = tlit_atom(l);
    // the lemma holds the atom with this sign from now on: a polarity
    // filter must let that sign through. An atom of no formula stays
    // unrecorded: taken for one that the formulas hold positively, a
    // write's index equality of a read-over-write lemma lost the
    // extensionality lemma its falsity needs (wrong sat).
    if (polarity_ && records_signs(config_, *polarity_, atom)) polarity_->add_literal_if_recorded(atom, tlit_negated(l));
    generating_ = info.flags & 2;
    adding_lemma_ = true;
    int v = -1;
    bool created;
    try {
        created = dpll_->var_for_term(atom, v);
    } catch (...) {
        generating_ = adding_lemma_ = false;
        throw;
    }
    adding_lemma_ = false;
    if (created) {
        if (generating_) interface_eq_vars_.insert(v);
        if (g >= 0) dpll_->link_decision_var(v, g);
        if ((info.flags & 8) && atom_classifier_) {
            // a derived atom takes the interpolation groups of what it
            // was derived from: its own symbols', or the record term's
            if (!info.term) {
                for (int grp : atom_classifier_->groups_covering(atom)) atom_classifier_->add_atom(v, grp);
            } else if (int tv = dpll_->var_of_term(info.term); tv >= 0) {
                atom_classifier_->copy_atom_groups(v, tv);
            }
        }
        if ((info.flags & 32) && config_.owner->model_generation) dpll_->set_var_flag(v, true);
    } else if (g < 0 && !dpll_->is_decision_var(v)) {
        // An interface equality made earlier without a decision on it.
        // The engine calls an assignment complete while such variables
        // are open, so a lemma with two of them stays unsatisfied: the
        // solver that made it finds it violated again at every complete
        // check and never gets past it.
        dpll_->set_decision_var(v, true);
    }
    generating_ = false;
    return dpll::mk_lit(v, tlit_negated(l));
}

TheoryManager::LemmaRecord *TheoryManager::live_lemma(int id)
{
    return id >= 0 && size_t(id) < lemmas_.size() && lemmas_[size_t(id)].live ? &lemmas_[size_t(id)] : nullptr;
}

proof::Proof *TheoryManager::lemma_proof(int id)
{
    const LemmaRecord *found = live_lemma(id);
    if (!found) throw std::out_of_range("no such lemma");
    const LemmaRecord &r = *found;
    if (!r.solver) return new dpll::proof::TheoryProof(nullptr, cardinality_->get_lemma_proof());
    return new dpll::proof::TheoryProof(r.solver, r.solver->get_lemma_proof(r.handle));
}

void TheoryManager::retract_lemma(int id)
{
    LemmaRecord *found = live_lemma(id);
    if (!found) return;
    LemmaRecord &r = *found;
    r.live = false;
    if (r.solver)
        r.solver->retract_lemma(r.handle);
    else if (cardinality_)
        cardinality_->retract_lemma(r.handle);
    free_lemma_ids_.push_back(uint32_t(id));
}

// ------------------------------------------------------------ final check

int TheoryManager::final_check()
{
    if (termination_) termination_->check();
    // Bits of terms shared between floating point and bit-vectors on which
    // the two sides disagree (or one leaves open) become decision variables:
    // the engine then branches on them before the assignment is complete.
    if (fpbv_ && fpbv_->activate_interface_terms()) log(2) << "activated fp<->bv interface bits" << endl;
    bool new_eqs = false;
    int level = generate_interface_equalities(new_eqs);
    if (!withheld_.empty()) {
        const int w = withheld_backtrack_level();
        if (w >= 0 && (level < 0 || w < level)) level = w;
    }
    if (level < 0 && model_computer_) model_computer_->set_stale();
    if (!new_eqs && enabled_[EUF] && config_.owner->model_generation && cardinality_) {
        log(2) << "checking cardinality..." << endl;
        build_solver_models();
        bool found = cardinality_->check();
        log(2) << (found ? "    FOUND" : "    no violation") << endl;
    }
    return level;
}

// ----------------------------------------------------------------- models

void TheoryManager::build_solver_models()
{
    if (enabled_[EUF]) euf()->build_model([this](const Term *t) { return is_interface_term(t); });
    for (int i = LA; i < NUM_SOLVERS; ++i)
        if (enabled_[size_t(i)]) solvers_[size_t(i)]->build_model();
}

// The model of the search's last assignment, built once the search is done.
void TheoryManager::build_model()
{
    ask_interface_pairs_again();
    build_models();
}

void TheoryManager::build_models()
{
    if (model_computer_) model_computer_->clear_abstract_values();
    if (enabled_[EUF] && cardinality_) {
        cardinality_->before_model();
        try {
            build_solver_models();
        } catch (...) {
            cardinality_->after_model();
            throw;
        }
        cardinality_->after_model();
    } else {
        build_solver_models();
    }
}

const Term *TheoryManager::lookup_in_theories(const Term *r)
{
    if (is_interface_term(r)) {
        for (int i = LA; i < NUM_SOLVERS; ++i)
            if (enabled_[size_t(i)])
                if (const Term *v = solvers_[size_t(i)]->get_model_value(r)) return v;
        return nullptr;
    }
    auto it = leaf_owners_.find(r);
    if (it == leaf_owners_.end()) return nullptr;
    for (int i = LA; i < NUM_SOLVERS; ++i) {
        if (!enabled_[size_t(i)]) continue;
        int group = solvers_[size_t(i)]->is_euf_like() ? 0 : 1;
        if (!(it->second.mask & (1u << group))) continue;
        if (const Term *v = solvers_[size_t(i)]->get_model_value(r)) return v;
    }
    return nullptr;
}

const Term *TheoryManager::get_model_value(const Term *t)
{
    const Term *v = model_value_of(t);
    // only the classes of the equality solver get abstract values: a term no
    // solver knows stays its own value
    if (!model_computer_ || !enabled_[EUF] || !euf()->get_egraph()->find_representative(t)) return v;
    return model_computer_->abstract_value(v);
}

const Term *TheoryManager::model_value_of(const Term *t)
{
    if (!enabled_[EUF]) {
        for (int i = LA; i < NUM_SOLVERS; ++i)
            if (enabled_[size_t(i)])
                if (const Term *v = solvers_[size_t(i)]->get_model_value(t)) return v;
        return t;
    }
    bool off = config_.interface_eq_policy == 3;
    const Term *r = off ? t : euf()->get_model_value(t);
    if (!r) r = t;
    if (const Term *v = lookup_in_theories(r)) return v;
    // The class's value may be a sum or a product that is an interface term
    // (a write's element x4 + x5 in the class of x4): arithmetic gives such a
    // term no variable of its own and no value. The term asked for may still
    // be a leaf with one; the sum itself was answered, the array solver
    // compared it, a term, with the numeral of an index and repeated one
    // lemma without end.
    if (r != t)
        if (const Term *v = lookup_in_theories(t)) return v;
    if (off) {
        const Term *v = euf()->get_model_value(t);
        return v ? v : t;
    }
    if (const std::vector<const Term *> *members = euf()->find_class_members(r)) {
        for (const Term *m : *members)
            if (const Term *v = lookup_in_theories(m)) return v;
    }
    // A term no atom registered as a theory leaf (a bit-vector variable seen
    // only under a bit-blasted operator, say) may still have a value in the
    // solver that encoded it. Not so in arithmetic, which registers every
    // term it constrains as a leaf: its value of any other term is left from
    // a popped scope (its variables outlive their atoms) and is no value
    // here. Taken, it could give an argument of a function the value of
    // another argument (x = -2 beside f(-2)) without the equality solver
    // knowing, and the model broke congruence ("Invalid model").
    for (int i = BV; i < NUM_SOLVERS; ++i)
        if (enabled_[size_t(i)] && !solvers_[size_t(i)]->is_euf_like())
            if (const Term *v = solvers_[size_t(i)]->get_model_value(t)) return v;
    // An array that a function returns, (fa x) say, in a class that holds no
    // leaf and no shared term: no lookup above reaches the array model, and
    // the model gave the class an arbitrary constant array that contradicted
    // its reads. The array model built at the end of the check has the
    // class (it takes every array class of the e-graph); asking it changes
    // no solver's state, it only builds the value's terms.
    if (enabled_[ARR] && tm_->is_array_type(t->get_type()))
        if (const Term *v = solvers_[ARR]->get_model_value(t)) return v;
    return r;
}

TheoryManager::Statistics TheoryManager::get_statistics()
{
    Statistics out;
    out.push_back({"", {{"necessary interface equalities", std::to_string(necessary_eqs_)},
                        {"extra interface equalities", std::to_string(extra_eqs_)}}});
    for (int i = 0; i < NUM_SOLVERS; ++i) {
        if (!enabled_[size_t(i)]) continue;
        const SolverStats &s = stats_[size_t(i)];
        Pairs p = {{"total calls", std::to_string(s.calls)},
                   {"complete calls", std::to_string(s.complete)},
                   {"conflicts", std::to_string(s.conflicts)},
                   {"implications", std::to_string(s.implications)},
                   {"explanations", std::to_string(s.explanations)}};
        for (auto &kv : solvers_[size_t(i)]->get_statistics()) p.push_back(kv);
        out.push_back({solvers_[size_t(i)]->get_name(), p});
    }
    return out;
}

} // namespace drev
