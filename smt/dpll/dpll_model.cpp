// Models, model minimisation and all-SAT enumeration.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <ostream>

#include "smt/dpll/dpll_solver.h"
#include "smt/dpll/ghost_filter.h"
#include "smt/dpll/preprocessor.h"
#include "smt/terms/term_manager.h"

namespace drev {

using namespace dpll;

// ---------------------------------------------------------------- models

void DpllSolver::build_model()
{
    model_.assign(assigns_.begin(), assigns_.end());
    if (prep_) prep_->extend_model();
}

bool DpllSolver::model_needs(Lit true_lit) const
{
    int v = var(true_lit);
    const std::vector<Clause *> *occ = ghost_->get_occurrences(true_lit);
    if (!occ) return false;
    for (Clause *c : *occ) {
        bool other = false;
        for (uint32_t k = 0; k < c->size(); ++k) {
            Lit q = (*c)[k];
            // A variable made after the model was taken has no value in it.
            if (var(q) != v && size_t(var(q)) < model_.size() && !is_undef(model_[var(q)]) &&
                (model_[var(q)] ^ lbool(q & 1)) == l_True) {
                other = true;
                break;
            }
        }
        if (c->size() == 0 || !other) return true;
    }
    return false;
}

// Drops the values no clause needs. An assumed value stays: no clause may
// need it, but a model under assumptions must still hold them (the value of
// an assumed variable that occurs in no clause was dropped, and the model
// read it as false). With theories, so do the values of theory atoms and of
// the variables with no term (the bits of bit-blasted vectors): the theory
// models were built on them, and a dropped one read as false gave a vector
// another value than the one an array's entry was made at.
int DpllSolver::minimize_model()
{
    if (!ghost_) return 0;
    std::vector<char> assumed(model_.size(), 0);
    for (Lit a : assumptions_)
        if (var(a) < int(assumed.size())) assumed[size_t(var(a))] = 1;
    int dropped = 0;
    for (int v = 0; v < int(model_.size()); ++v) {
        if (is_undef(model_[v]) || level_[v] <= base_level() || assumed[size_t(v)]) continue;
        if (theory_) {
            const Term *t = term_of_var(v);
            if (!t || is_theory_atom(t)) continue;
        }
        lbool old = model_[v];
        model_[v] = l_Undef;
        if (model_needs(mk_lit(v, old == l_False)))
            model_[v] = old;
        else
            ++dropped;
    }
    return dropped;
}

namespace {
struct AllSatReset {
    DpllSolver *s;
    AllSatModelFoundHook *&hook;
    bool &mode;
    int64_t &count;
    ~AllSatReset()
    {
        hook = nullptr;
        mode = false;
        count = 0;
    }
};
} // namespace

int DpllSolver::all_sat(AllSatModelFoundHook *hook, const std::vector<int> &important)
{
    allsat_hook_ = hook;
    important_ = important;
    allsat_mode_ = true;
    model_count_ = 0;
    AllSatReset reset{this, allsat_hook_, allsat_mode_, model_count_};
    if (num_vars() == 0) {
        important_.clear();
        return -2;
    }
    bool sat = solve_no_assumptions();
    int64_t n = model_count_;
    important_.clear();
    return sat ? -2 : int(n);
}

bool DpllSolver::minimize_allsat_model()
{
    ++model_count_;
    std::vector<Lit> block;
    auto consider = [&](int v) {
        if (v < num_vars() && term_of_var(v) && !is_undef(assigns_[v]))
            block.push_back(mk_lit(v, assigns_[v] == l_True));
    };
    if (important_.empty()) {
        for (int v = 0; v < num_vars(); ++v) consider(v);
    } else {
        for (int v : important_) consider(v);
    }
    if (cfg_.allsat_minimize_model && ghost_) {
        model_.assign(assigns_.begin(), assigns_.end());
        size_t before = block.size();
        size_t j = 0;
        for (size_t i = 0; i < block.size(); ++i) {
            int v = var(block[i]);
            if (level_[v] <= base_level()) {
                block[j++] = block[i];
                continue;
            }
            lbool old = model_[v];
            model_[v] = l_Undef;
            if (model_needs(neg(block[i]))) {
                model_[v] = old;
                block[j++] = block[i];
            }
        }
        block.resize(j);
        log(4) << "allsat minimization, orig: " << before << ", now: " << block.size() << "\n";
    }
    if (allsat_hook_) {
        std::vector<uintptr_t> tl;
        for (Lit b : block)
            tl.push_back(reinterpret_cast<uintptr_t>(term_of_var(var(b))) | uintptr_t(b & 1 ? 0 : 1));
        if (!allsat_hook_->model_found(tl))
            throw interrupted("AllSat hook returned false, aborting");
    }
    if (!bt_points_.empty()) block.push_back(neg(bt_points_.back()));
    sort_lits(block);
    if (block.empty()) {
        // no important literal: the single model exhausts the enumeration
        top_conflict_level_ = base_level();
        return false;
    }
    Clause *c = Clause::create(prep_ != nullptr, next_clause_id_++, block, true, false);
    return analyze_conflict(c);
}

void DpllSolver::dump_boolean_model()
{
    if (logger_->verbosity <= 3 || !log_visible(4)) return;
    log(4) << "BOOLEAN MODEL:\n";
    for (int v = 0; v < num_vars(); ++v) {
        if (!decision_[v]) continue;
        bool t = assigns_[v] == l_True;
        std::string txt = term_text(v);
        log(4, false) << (t ? "  " : " ~") << v << " : "
                      << (t ? txt : "(not " + txt + ")") << "\n";
    }
}

} // namespace drev
