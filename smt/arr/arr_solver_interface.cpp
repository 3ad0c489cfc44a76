// The array theory adaptor: mode selection, forwarding, atom classification,
// the check that collects candidates, the lemma queue and its retraction.
#include "smt/arr/arr_solver_interface.h"

#include <algorithm>
#include <iostream>

#include "smt/arr/const_chain.h"
#include "smt/arr/lemma_reads.h"
#include "smt/arr/lod_solver.h"
#include "smt/euf/euf_solver_interface.h"
#include "smt/preprocess/polarity_checker.h"
#include "smt/terms/index_offsets.h"
#include "smt/theory/interface_eq.h"

namespace drev {

using arr::ArrLemmaInfo;

const char *arr::lemma_kind_name(int32_t kind)
{
    switch (kind) {
    case WRITE:
        return "WRITE LEMMA";
    case READ_OVER_WRITE:
        return "READ-OVER-WRITE LEMMA";
    case EXTENSIONALITY:
        return "EXTENSIONALITY LEMMA";
    case CONST_ARRAY:
        return "CONST-ARRAY LEMMA";
    default:
        return "UNKNOWN LEMMA";
    }
}

ArrSolverInterface::ArrSolverInterface(const ArrConfig &config, TermManager *tm, EufSolverInterface *euf)
    : ArrSolverBase(&config, arr::default_arr_log_levels), TheorySolver(tm), mode_(config.mode)
{
    // the arrays' equalities reach it through the e-graph
    set_theory_eq_gate(&takes_no_theory_eqs);
    if (mode_ == 1) {
        lod_solver_ = new arr::LemmasOnDemandSolver(&config, tm, euf);
        lod_solver_->set_logger(logger_);
    } else {
        array_solver_ = new arr::Solver(&config, tm, euf->get_egraph());
    }
}

ArrSolverInterface::~ArrSolverInterface()
{
    delete array_solver_;
    delete lod_solver_;
}

void ArrSolverInterface::set_model_computer(arr::ModelComputer *mc)
{
    if (lod_solver_) {
        lod_solver_->set_model_computer(mc);
    } else if (config_->owner->owner->model_generation) {
        array_solver_->set_model_computer(mc);
    }
}

void install_array_model_computer(TheorySolver *solver, arr::ModelComputer *mc)
{
    if (auto *a = dynamic_cast<ArrSolverInterface *>(solver)) a->set_model_computer(mc);
}

void ArrSolverInterface::set_logger(Logger *l)
{
    TheorySolver::set_logger(l);
    if (lod_solver_) {
        lod_solver_->set_logger(l);
    } else {
        array_solver_->set_logger(logger_);
    }
}

void ArrSolverInterface::set_termination_test(TerminationTest *t)
{
    if (lod_solver_) lod_solver_->set_termination_test(t);
    if (array_solver_) array_solver_->set_termination_test(t);
}

// ------------------------------------------------------------------ atoms

// An equality between two constants that are not arrays: the array solver
// would walk it and find nothing to register (a `distinct` over n indices
// brings n(n-1)/2 of them).
bool ArrSolverInterface::is_scalar_equality(const Term *atom) const
{
    if (!tm_->is_equality(atom->get_symbol())) return false;
    for (uint64_t k = 0; k < atom->get_arity(); ++k) {
        const Term *x = atom->get_arg(k);
        if (x->get_arity() != 0 || tm_->is_array_type(x->get_type())) return false;
    }
    return true;
}

std::pair<bool, bool> ArrSolverInterface::tell_atom(const Term *atom)
{
    if (lod_solver_) return lod_solver_->tell_atom(atom);
    const Symbol *s = atom->get_symbol();
    bool owned = tm_->is_equality(s) && tm_->is_array_type(atom->get_arg(0)->get_type());
    // Without automatic write reads, the read a write lemma makes is the
    // only read of its write at its index: the array solver must count it
    // among the reads, or no read-over-write lemma ever starts from it (the
    // two sides of store(b, i, x) = store(store(a, i, y), j, z) were never
    // compared at i).
    const bool own_read = write_lemma_atoms_.contains(atom) && config_->auto_wr_lemma;
    bool handled = own_read ? true : !is_scalar_equality(atom) && array_solver_->tell_atom(atom);
    if (handled) handled_atoms_.insert(atom);
    if (Logger &lg = log(data_log_level(), "ARR"); lg.is_visible())
        lg << "tell_atom: " << tm_->term_to_string(atom) << ": " << (owned ? "owned" : "pass")
           << (handled ? "/handled" : "") << endl;
    return {owned, handled};
}

void ArrSolverInterface::retract_atom(const Term *atom)
{
    if (lod_solver_) {
        lod_solver_->retract_atom(atom);
        return;
    }
    if (!handled_atoms_.contains(atom)) return;
    if (!write_lemma_atoms_.contains(atom) || !config_->auto_wr_lemma) array_solver_->remove_atom(atom);
    handled_atoms_.erase(atom);
    write_lemma_atoms_.erase(atom);
}

void ArrSolverInterface::new_decision_level()
{
    if (lod_solver_) lod_solver_->new_decision_level();
}

void ArrSolverInterface::backtrack(unsigned level)
{
    if (lod_solver_) lod_solver_->backtrack(level);
}

void ArrSolverInterface::push()
{
    if (lod_solver_) lod_solver_->push();
}

void ArrSolverInterface::pop()
{
    if (lod_solver_) lod_solver_->pop();
}

bool ArrSolverInterface::assume_literal(TLit lit)
{
    if (lod_solver_) lod_solver_->assume_literal(lit);
    return true;
}

void ArrSolverInterface::get_conflict(std::vector<TLit> &out)
{
    if (lod_solver_) lod_solver_->get_conflict(out);
}

// ------------------------------------------------------------------ check

bool ArrSolverInterface::check(bool partial)
{
    if (lod_solver_) return lod_solver_->check(partial);
    const uint32_t flags = lemma_flags();
    if (partial && !config_->check_on_approx) {
        log(atom_log_level(), "ARR") << "check(" << 1 << "): true" << endl;
        return true;
    }
    std::vector<arr::WriteCandidate> writes;
    std::vector<arr::ConstCandidate> consts;
    std::vector<arr::RowCandidate> rows;
    std::vector<arr::ExtCandidate> exts;
    bool found = false;
    const bool lazy = config_->lazy_lemmas;
    if (config_->enable_wr_lemmas) found = array_solver_->collect_write_lemmas(writes);
    if (!(lazy && found)) found |= array_solver_->collect_const_lemmas(consts);
    if (!(lazy && found) && config_->enable_row_lemmas) found |= array_solver_->collect_row_lemmas(rows);
    if (!(lazy && found) && config_->enable_ext_lemmas && !partial)
        found |= array_solver_->collect_ext_lemmas(
            exts, [this](const arr::ExtCandidate &c) { return only_positive(c.diseq_atoms); });
    if (found)
        log(atom_log_level(), "ARR") << "gen(" << writes.size() << "/" << rows.size() << "/" << exts.size() << "/"
                                     << consts.size() << ")" << endl;
    bool made = false;
    made |= make_write_lemmas(writes, flags);
    made |= make_const_lemmas(consts, flags);
    made |= make_row_lemmas(rows, flags);
    made |= make_ext_lemmas(exts, flags);
    if (made) {
        array_solver_->dump_lemma_structures();
        const uint64_t *st = array_solver_->stats;
        log(data_log_level(), "ARR") << "lem(" << st[arr::Solver::WR_ADDED] << "/" << st[arr::Solver::ROW_ADDED] << "/"
                                     << st[arr::Solver::EXT_ADDED] << "/" << st[arr::Solver::CONST_ADDED] << ")"
                                     << endl;
    }
    log(data_log_level(), "ARR") << "check(" << (partial ? 1 : 0) << "): true" << endl;
    return true;
}

// An equality with a write that a constant-array lemma built on one side,
// over a finite index sort, is decided false. Such an atom stands in that
// lemma's clause, "s /= w or b = store(s, j, read(b, j))", and in the lemmas
// made over its arrays; while s and w are apart it says nothing the formula
// needs, and the phase cache, which kept the value it had while s and w were
// equal, decided it true again after every backjump: b then joined a chain
// over another constant, whose comparison with the constants of b's class
// (element by element where the writes may cover every index) conflicted
// and took more rebuilt chains with it. False, it costs one extensionality
// lemma per pair. On a ring of arrays each equal to a write over a constant
// array or to a write over the next array (four-bit indices, six arrays)
// the search took 29,700 decisions, 920 conflicts and 364 constant-array
// lemmas, about 1.3 s (z3 0.05 s); it takes 3,600 decisions, 174 conflicts
// and 12 such lemmas (0.09 s) so, and a campaign script over eight-bit
// indices 0.4 s instead of 1.9 s. Over an infinite index sort the false
// sign did harm: on a campaign script of integer arrays the read-over-write
// search at partial checks, following the fresh indices of the lemmas, ran
// past a minute where it had taken 3 s. Those equalities keep the phase
// cache.
int ArrSolverInterface::suggest_phase(const Term *atom)
{
    if (lod_solver_ || !tm_->is_equality(atom->get_symbol()) || atom->get_arity() != 2) return 0;
    const Term *x = atom->get_arg(0), *y = atom->get_arg(1);
    const Type *index = nullptr;
    if (!tm_->is_array_type(x->get_type(), &index)) return 0;
    if (!array_solver_->is_derived_write(x) && !array_solver_->is_derived_write(y)) return 0;
    Number card;
    return tm_->get_type_cardinality(index, &card) ? -1 : 0;
}

// ------------------------------------------------------------------ lemma makers

void ArrSolverInterface::log_lemma(int32_t kind, const std::vector<TLit> &clause)
{
    Logger &lg = log(atom_log_level(), "ARR");
    if (!lg.is_visible()) return;
    lg << "ADDING " << arr::lemma_kind_name(kind);
    for (TLit l : clause) lg << (tlit_negated(l) ? "!" : "") << tm_->term_to_string(tlit_atom(l)) << " ";
    lg << endl;
}

void ArrSolverInterface::queue(std::vector<TLit> clause, int32_t kind, uint64_t id, uint32_t flags,
                               const Term *first, const Term *second, int stat)
{
    ++array_solver_->stats[stat];
    log_lemma(kind, clause);
    if (flags != 1 && retracted(kind).contains({first, second})) flags = 1;
    pending_lemmas_.push_back({std::move(clause), ArrLemmaInfo{id, kind, id, flags, first, second}});
}

arr::TermPairSet &ArrSolverInterface::retracted(int32_t kind)
{
    switch (kind) {
    case arr::WRITE:
        return retracted_[0];
    case arr::READ_OVER_WRITE:
        return retracted_[1];
    case arr::EXTENSIONALITY:
        return retracted_[2];
    default:
        return retracted_[3];
    }
}

bool ArrSolverInterface::make_write_lemmas(const std::vector<arr::WriteCandidate> &cands, uint32_t flags)
{
    const size_t before = pending_lemmas_.size();
    for (const auto &c : cands) {
        uint64_t id = lemma_counter_++;
        const Term *e = tm_->make_equal(arr::read_of_write(*tm_, c.write, c.index), c.write->get_arg(2));
        write_lemma_atoms_.insert(e);
        queue({make_tlit(e, false)}, arr::WRITE, id, flags, c.write, c.index, arr::Solver::WR_ADDED);
    }
    return pending_lemmas_.size() > before;
}

bool ArrSolverInterface::make_row_lemmas(const std::vector<arr::RowCandidate> &cands, uint32_t flags)
{
    const size_t before = pending_lemmas_.size();
    const Term *t = tm_->get_true_term(), *f = tm_->get_false_term();
    for (const auto &c : cands) {
        uint64_t id = lemma_counter_ + 1;
        lemma_counter_ += 2;
        const Term *a = c.write->get_arg(0), *j = c.write->get_arg(1);
        // indices told apart by their terms (numerals, one base plus
        // different constants) make the lemma a unit, not a split
        const int same = compare_index_terms(*tm_, j, c.index);
        const Term *e1 = same < 0 ? f : same > 0 ? t : tm_->make_equal(j, c.index);
        const Term *e2 =
            tm_->make_equal(arr::read_of_write(*tm_, a, c.index), arr::read_of_write(*tm_, c.write, c.index));
        std::vector<TLit> clause;
        if (e1 == f) {
            clause = {make_tlit(e2, false)};
        } else if (e1 == t || e2 == t) {
            continue;
        } else {
            clause = {make_tlit(e1, false), make_tlit(e2, false)};
        }
        queue(std::move(clause), arr::READ_OVER_WRITE, id, flags, c.write, c.index, arr::Solver::ROW_ADDED);
    }
    return pending_lemmas_.size() > before;
}

bool ArrSolverInterface::make_const_lemmas(const std::vector<arr::ConstCandidate> &cands, uint32_t flags)
{
    const size_t before = pending_lemmas_.size();
    const Term *t = tm_->get_true_term(), *f = tm_->get_false_term();
    for (const auto &c : cands) {
        uint64_t id = lemma_counter_++;
        // the arrays are equal, so their elements are (or, for a write over
        // a constant-based array, the written array is that array rewritten)
        const Term *e1, *e2;
        if (c.meet) {
            e2 = tm_->make_equal(c.value1, c.value2);
            if (e2 == t) continue;
            std::vector<TLit> clause;
            for (const auto &[atom, holds] : c.because) clause.push_back(make_tlit(atom, holds));
            if (e2 != f) clause.push_back(make_tlit(e2, false));
            // A clause the core holds is true in every complete
            // assignment: made again, it would be handed to the core again
            // at every final check, which then never ends.
            std::vector<TLit> sorted = clause;
            std::sort(sorted.begin(), sorted.end());
            if (!meet_clauses_.insert(sorted).second) continue;
            meet_clause_of_[id] = std::move(sorted);
            queue(std::move(clause), arr::CONST_ARRAY, id, flags, c.key.first, c.key.second, arr::Solver::CONST_ADDED);
            continue;
        }
        if (c.over) {
            const arr::WriteOverBased l = arr::write_over_based(*tm_, c.write, c.array1);
            array_solver_->add_derived_write(l.rebuilt);
            e1 = l.same_array;
            e2 = l.same_write;
            if (e1 == f) continue;
        } else if (c.write) {
            const Term *b = c.write->get_arg(0), *j = c.write->get_arg(1);
            std::vector<const Term *> built;
            const Term *bj = tm_->make_array_read(b, j);
            const Term *rebuilt = c.unstacked ? arr::write_over_chain(*tm_, c.array1, j, bj, built)
                                              : tm_->make_array_write(c.array1, j, bj);
            if (!c.unstacked) built.push_back(rebuilt);
            for (const Term *x : built) array_solver_->add_derived_write(x);
            e1 = make_interface_equality(tm_, c.array1, c.write);
            e2 = tm_->make_equal(b, rebuilt);
            if (e1 == f) continue;
        } else {
            e1 = make_interface_equality(tm_, c.array1, c.array2);
            e2 = tm_->make_equal(c.value1, c.value2);
        }
        if (e2 == t) continue;
        std::vector<TLit> clause;
        if (e1 != t) clause.push_back(make_tlit(e1, true));
        if (e2 != f) clause.push_back(make_tlit(e2, false));
        queue(std::move(clause), arr::CONST_ARRAY, id, flags, c.key.first, c.key.second, arr::Solver::CONST_ADDED);
    }
    return pending_lemmas_.size() > before;
}

// Disequalities that occur only positively need no lemma for the answer:
// were the arrays equal, the atoms could be true and the formula would still
// hold. A model, though, keeps the search's assignment, disequalities
// included, and without the lemma nothing makes the two array values differ
// (two writes at one index came out equal: "Invalid model"). When a model is
// wanted every disequality gets its lemma.
bool ArrSolverInterface::only_positive(const std::vector<const Term *> &atoms) const
{
    if (!config_->enable_ext_polarity || !polarity_checker_ || atoms.empty()) return false;
    if (config_->owner->owner->model_generation) return false;
    for (const Term *a : atoms)
        if (polarity_checker_->get_polarity(a) != 2) return false;
    return true;
}

bool ArrSolverInterface::make_ext_lemmas(const std::vector<arr::ExtCandidate> &cands, uint32_t flags)
{
    const size_t before = pending_lemmas_.size();
    for (const auto &c : cands) {
        if (only_positive(c.diseq_atoms)) {
            if (Logger &lg = log(atom_log_level(), "ARR"); lg.is_visible())
                lg << "IGNORING Ext LEMMA for: " << "(" << tm_->term_to_string(c.first) << " = "
                   << tm_->term_to_string(c.second) << ") BECAUSE ALL NEQS OCCUR ONLY POSITIVELY" << endl;
            array_solver_->erase_ext_lemma({c.first, c.second});
            continue;
        }
        // Two constant arrays are equal exactly when their elements are,
        // and the term manager makes the equality of K(v) and K(w) as v = w;
        // their reads at any index are v and w, so the lemma would say
        // "v = w or v /= w". When the equality stays an equality of arrays
        // the lemma is made: it gives v /= w from the arrays' disequality,
        // and the constant-array lemma the converse.
        const Term *e1 = tm_->make_equal(c.first, c.second);
        if (tm_->is_array_const(c.first->get_symbol()) && tm_->is_array_const(c.second->get_symbol()) &&
            e1 == tm_->make_equal(c.first->get_arg(0), c.second->get_arg(0)))
            continue;
        make_ext_lemma(c.first, c.second, e1, flags);
        for (const arr::TermPair &p : c.below)
            if (array_solver_->enter_ext_pair(p)) make_ext_lemma(p.first, p.second, tm_->make_equal(p.first, p.second), flags);
    }
    return pending_lemmas_.size() > before;
}

// a = b, or the two differ at a fresh index (e1 is the equality of a and b).
//
// A fresh index is read in both classes and from there, by the
// read-over-write lemmas, at every write of the arrays the classes are tied
// to, each read with its splits on the written indices, and each lemma brings
// another. Over an index sort of at most sixteen values the two arrays differ
// at one of its values, and once the sort has had as many fresh indices as it
// has values, the lemma names the values instead: a = b or a[v] /= b[v] for
// some v. Their reads are the same for every later lemma of the sort and meet
// the written numerals without a split. On a generated script of writes over
// constant arrays with four-bit indices, whose constant-array lemmas state
// equalities of arrays that the search often sets false, the 197 fresh
// indices of the first check were each read at about eighty writes: 16,000
// read-over-write lemmas, against 3,900 with the values named (the script's
// six checks: 6.5 s, and 0.65 s so; z3 0.4 s). The values are not named from
// the first lemma: for a single disequality of two chains of fifteen writes,
// sixteen indices read down both chains cost five times the one fresh index.
void ArrSolverInterface::make_ext_lemma(const Term *a, const Term *b, const Term *e1, uint32_t flags)
{
    constexpr uint64_t few_index_values = 16;
    const Term *t = tm_->get_true_term(), *f = tm_->get_false_term();
    uint64_t n = lemma_counter_;
    uint64_t id = lemma_counter_ + 1;
    lemma_counter_ += 2;
    const Type *index = nullptr;
    tm_->is_array_type(a->get_type(), &index);
    std::vector<const Term *> values;
    uint64_t &fresh = fresh_indices_[index];
    if (arr::list_index_values(*tm_, index, few_index_values, values) && fresh >= values.size()) {
        std::vector<TLit> clause;
        if (e1 != f) clause.push_back(make_tlit(e1, false));
        for (const Term *v : values) {
            const Term *e2 = tm_->make_equal(tm_->make_array_read(a, v), tm_->make_array_read(b, v));
            if (e2 == f) return;
            if (e2 != t) clause.push_back(make_tlit(e2, true));
        }
        queue(std::move(clause), arr::EXTENSIONALITY, id, flags, a, b, arr::Solver::EXT_ADDED);
        return;
    }
    ++fresh;
    // a name of its own: a user variable of the same name must not
    // stand for the witness index
    const Symbol *s = tm_->make_fresh_symbol("._fresh_read_idx_" + std::to_string(n), index);
    const Term *k = tm_->make_constant(s);
    const Term *e2 = tm_->make_equal(tm_->make_array_read(a, k), tm_->make_array_read(b, k));
    if (e2 == f) return;
    std::vector<TLit> clause;
    if (e1 != f) clause.push_back(make_tlit(e1, false));
    if (e2 != t) clause.push_back(make_tlit(e2, true));
    queue(std::move(clause), arr::EXTENSIONALITY, id, flags, a, b, arr::Solver::EXT_ADDED);
}

// ------------------------------------------------------------------ lemma queue

bool ArrSolverInterface::has_lemma()
{
    if (lod_solver_) return lod_solver_->has_lemma();
    return !pending_lemmas_.empty();
}

TheoryLemmaInfo ArrSolverInterface::get_next_lemma(std::vector<TLit> &clause)
{
    if (lod_solver_) return lod_solver_->get_next_lemma(clause);
    arr::PendingLemma &p = pending_lemmas_.back();
    lemma_table_[p.info.id] = p.info;
    clause = std::move(p.clause);
    TheoryLemmaInfo info;
    info.handle = p.info.handle;
    info.flags = uint8_t(p.info.flags);
    info.term = p.info.first;
    pending_lemmas_.pop_back();
    return info;
}

proof::Proof *ArrSolverInterface::get_lemma_proof(uint64_t) { return new arr::ArrLemmaProof(); }

void ArrSolverInterface::retract_lemma(uint64_t id)
{
    if (lod_solver_) return;
    auto it = lemma_table_.find(id);
    if (it != lemma_table_.end()) {
        const ArrLemmaInfo info = it->second;
        log(atom_log_level(), "ARR") << "retract_lemma[" << id << "]: " << arr::lemma_kind_name(info.kind) << endl;
        uint64_t *st = array_solver_->stats;
        switch (info.kind) {
        case arr::WRITE:
            log(data_log_level(), "ARR") << "rmv(1/0/0/0/0)" << endl;
            array_solver_->erase_write_lemma({info.first, info.second});
            ++st[arr::Solver::WR_REMOVED];
            break;
        case arr::READ_OVER_WRITE:
            log(data_log_level(), "ARR") << "rmv(0/1/0/0/0)" << endl;
            array_solver_->erase_row_lemma({info.first, info.second});
            ++st[arr::Solver::ROW_REMOVED];
            break;
        case arr::EXTENSIONALITY:
            log(data_log_level(), "ARR") << "rmv(0/0/1/0/0)" << endl;
            array_solver_->erase_ext_lemma(arr::ordered(info.first, info.second));
            ++st[arr::Solver::EXT_REMOVED];
            break;
        case arr::CONST_ARRAY:
            log(data_log_level(), "ARR") << "rmv(0/0/0/1/0)" << endl;
            array_solver_->erase_const_lemma({info.first, info.second});
            if (auto m = meet_clause_of_.find(id); m != meet_clause_of_.end()) {
                meet_clauses_.erase(m->second);
                meet_clause_of_.erase(m);
            }
            ++st[arr::Solver::CONST_REMOVED];
            break;
        default:
            break;
        }
        retracted(info.kind).insert({info.first, info.second});
        lemma_table_.erase(id);
    }
    array_solver_->dump_lemma_structures();
}

void ArrSolverInterface::retract_all_lemmas()
{
    std::vector<uint64_t> ids;
    for (const auto &e : lemma_table_) ids.push_back(e.first);
    for (uint64_t id : ids) retract_lemma(id);
}

// ------------------------------------------------------------------ models

void ArrSolverInterface::build_model()
{
    if (lod_solver_) {
        lod_solver_->build_model();
    } else {
        array_solver_->build_model();
    }
}

const Term *ArrSolverInterface::get_model_value(const Term *t)
{
    return lod_solver_ ? lod_solver_->get_model_value(t) : array_solver_->get_model_value(t);
}

bool ArrSolverInterface::model_values_equal(const Term *a, const Term *b)
{
    return lod_solver_ ? false : array_solver_->model_values_equal(a, b);
}

// Terms are valued alike here exactly when they share an e-graph class.
TheorySolver::ValueKey ArrSolverInterface::model_value_key(const Term *t)
{
    if (lod_solver_) return {ValueKey::NEVER, 0};
    return {ValueKey::KEY, uint64_t(reinterpret_cast<uintptr_t>(array_solver_->model_value_class(t)))};
}

bool ArrSolverInterface::is_alien_term(const Term *t)
{
    const Symbol *s = t->get_symbol();
    if (tm_->is_equality(s)) return !tm_->is_array_type(t->get_arg(0)->get_type());
    if (tm_->is_term_ite(s) || (s->arity == 0 && !tm_->is_interpreted(s))) {
        const Type *ty = s->get_result_type();
        return ty == tm_->get_bool_type() || tm_->is_bv_type(ty) || tm_->is_fp_rounding_type(ty);
    }
    if (tm_->is_array_read(s) || tm_->is_array_write(s) || tm_->is_array_const(s)) return false;
    return !tm_->is_array_type(s->get_result_type());
}

std::vector<std::pair<std::string, std::string>> ArrSolverInterface::get_statistics()
{
    if (lod_solver_) return lod_solver_->get_statistics();
    using S = arr::Solver;
    const uint64_t *st = array_solver_->stats;
    std::vector<std::pair<std::string, std::string>> out;
    auto put = [&](int k) { out.push_back({S::stat_names[k], std::to_string(st[k])}); };
    for (int k : {S::WR_ADDED, S::ROW_ADDED, S::EXT_ADDED, S::CONST_ADDED, S::WR_REMOVED, S::ROW_REMOVED,
                  S::EXT_REMOVED, S::CONST_REMOVED})
        put(k);
    if (config_->enable_witness) put(S::WIT_EXECS), put(S::WIT_IMPACT);
    if (config_->enable_nonlinear) put(S::NONLINEAR_EXECS), put(S::NONLINEAR_IMPACT);
    if (config_->enable_ext_arg) put(S::EXT_ARG_EXECS), put(S::EXT_ARG_IMPACT);
    if (config_->enable_foreign) put(S::FOREIGN_EXECS), put(S::FOREIGN_IMPACT);
    put(S::ROW_TYPE1_ADDED);
    put(S::ROW_TYPE2_ADDED);
    put(S::ROW_CHAINED);
    if (!config_->debug_filename.empty()) {
        std::cout << "Write array data structures to file: " << config_->debug_filename << "." << std::endl;
        array_solver_->write_data_structures(config_->debug_filename);
    }
    return out;
}

} // namespace drev
