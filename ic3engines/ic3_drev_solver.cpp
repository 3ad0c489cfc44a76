/*
 * Answers IC3 queries with the CDCL engine, translating signed literals counted from 1 to the
 * engine's variables counted from 0 and back. With a theory manager, atoms become variables
 * through lit_of_term, and values can be read back as terms; without one, those term calls return
 * 0 or null. Variables made at base level are tracked separately from those of an open level, so
 * that permanent atoms can be told apart. Clause removal is collected first and carried out in one
 * batch. The factories at the end pick the Boolean or theory variant and matching helpers by name.
 */
#include "ic3engines/ic3_drev_solver.h"

#include "ic3engines/unroller_smt.h"

#include "ic3engines/ic3_minisat_solver.h"

#include "ic3engines/cnf_manager.h"
#include "ic3engines/model_manager.h"
#include "ic3engines/options_manager.h"
#include "ic3engines/smt_model_manager.h"
#include "ic3engines/unroller.h"
#include "ic3engines/unroller_smt.h"
#include "smt/api/model_store.h"
#include "smt/dpll/dpll_solver.h"
#include "smt/dpll/ghost_filter.h"
#include "smt/preprocess/construct_encoders.h"
#include "smt/theory/theory_manager.h"

namespace drev::ic3 {

namespace {

// Interface literal +v / -v <-> engine literal 2 (v - 1) + sign.
inline dpll::Lit to_engine(int l)
{
    // For example -3 becomes variable 2 with the sign set, and from_engine turns that back into
    // -3. Literal 0 has no counterpart and must not be passed: it would give variable -1.
    return l < 0 ? dpll::mk_lit(-l - 1, true) : dpll::mk_lit(l - 1, false);
}
inline int from_engine(dpll::Lit c)
{
    return dpll::sign(c) ? -(dpll::var(c) + 1) : dpll::var(c) + 1;
}

} // namespace

IC3DrevSolver::IC3DrevSolver(ModelManager &model, const Configuration &config, bool boolean_only)
    : model_(model), config_(config), tm_(model.term_manager())
{
    engine_ = std::make_unique<DpllSolver>(config_.dpll, tm_);
    // A null theories_ is what marks a Boolean-only solver in the term methods below.
    if (!boolean_only) {
        theories_ = std::make_unique<TheoryManager>(config_.theory, tm_, engine_.get());
        engine_->set_theory_manager(theories_.get());
    }
}

IC3DrevSolver::~IC3DrevSolver()
{
    // The model store was built on the engine and the theories, so it goes first. The engine is
    // then detached before the theory manager dies, and goes last because the theory manager was
    // given a pointer to it.
    model_store_.reset();
    if (engine_) engine_->set_theory_manager(nullptr);
    theories_.reset();
    engine_.reset();
}

int IC3DrevSolver::new_var()
{
    int i = engine_->new_var();
    // Only base-level variables raise the mark; lit_of_term does not take one made inside an open
    // level as permanent.
    if (engine_->base_level() == 0) base_top_ = i;
    return i + 1;
}

void IC3DrevSolver::translate(const std::vector<int> &in)
{
    scratch_.clear();
    for (int l : in) scratch_.push_back(to_engine(l));
}

ClauseHandle IC3DrevSolver::add_clause(const std::vector<int> &clause)
{
    translate(clause);
    return engine_->add_clause(scratch_);
}

bool IC3DrevSolver::solve(const std::vector<int> &assumptions)
{
    translate(assumptions);
    return engine_->solve(scratch_);
}

lbool IC3DrevSolver::solve_limited(const std::vector<int> &assumptions, std::uint64_t budget)
{
    translate(assumptions);
    int r = engine_->solve_with_budget(scratch_, 0, 0, budget);
    // Any result other than 0 or 1 becomes undefined, so callers must handle a third outcome
    // besides satisfiable and unsatisfiable.
    return r == 0 ? lb_true : r == 1 ? lb_false : lb_undef;
}

lbool IC3DrevSolver::model_value(int lit)
{
    lbool v = engine_->var_value((lit < 0 ? -lit : lit) - 1);
    // Tested before the sign is applied, because flipping the lowest bit only makes sense for true
    // and false.
    if (lb_is_undef(v)) return lb_undef;
    return lit < 0 ? lbool(v ^ 1) : v;
}

void IC3DrevSolver::get_model(std::vector<int> &out)
{
    out.clear();
    const auto &m = engine_->model();
    for (size_t i = 0; i < m.size(); ++i) {
        // Unassigned variables are left out, so the model may be partial. A false entry at index 2
        // is reported as -3.
        if (lb_is_undef(m[i])) continue;
        out.push_back(m[i] == lb_true ? int(i) + 1 : -(int(i) + 1));
    }
}

void IC3DrevSolver::get_conflict(HashSet<int> &out)
{
    // Adds to `out` without clearing it, unlike get_model.
    for (dpll::Lit c : engine_->conflict()) out.insert(from_engine(c));
}

void IC3DrevSolver::set_frozen(int var, bool frozen)
{
    // Freezing acts only through the ghost filter and is one-way: a call with `frozen` false
    // changes nothing.
    if (!frozen || !config_.dpll.ghost_filtering || !engine_->ghost_filter()) return;
    int i = var - 1;
    engine_->ghost_filter()->add_unfilterable_var(i);
    // A decision variable missing from the order heap is put back, so that branching can pick it.
    if (engine_->is_decision_var(i) && !engine_->in_order_heap(i)) engine_->heap_insert(i);
}

void IC3DrevSolver::set_polarity(int var, lbool value)
{
    engine_->set_fixed_phase(var - 1, lb_is_undef(value) ? dpll::l_Undef : value);
}

void IC3DrevSolver::set_decision_var(int var, bool decision)
{
    engine_->set_decision_var(var - 1, decision);
}

void IC3DrevSolver::reset_search_state()
{
    engine_->remove_learnt_clauses();
}

void IC3DrevSolver::push()
{
    engine_->push();
}

void IC3DrevSolver::pop()
{
    engine_->pop();
}

// Closes one open level and remembers to reopen it. At base level the flag stays unset, and
// resume_level then does nothing. The level that resume_level pushes is a new one, without the
// clauses of the old.
void IC3DrevSolver::suspend_level()
{
    if (engine_->base_level() > 0) {
        level_suspended_ = true;
        engine_->pop();
    }
}

void IC3DrevSolver::resume_level()
{
    if (level_suspended_) engine_->push();
    level_suspended_ = false;
}

ClauseHandle IC3DrevSolver::cleanup_clause(ClauseHandle h, const std::vector<int> *, bool keep)
{
    // Only noted here; the clause stays in the engine until end_cleanup, after which the caller
    // must no longer use the handle, though it is returned even for a doomed clause.
    if (h && !keep) doomed_.insert(static_cast<Clause *>(h));
    return h;
}

int IC3DrevSolver::end_cleanup()
{
    if (!doomed_.empty()) {
        engine_->remove_clauses(doomed_);
        // Emptied so that a later round does not hand the engine pointers to clauses already
        // removed.
        doomed_.clear();
    }
    return 0;
}

bool IC3DrevSolver::add_preferred_var(int var)
{
    engine_->add_preferred_var(var - 1);
    return true;
}

// A congruence a = b (mod m) is no atom the arithmetic reads; unless tied
// to the integers it is an unconstrained Boolean here. Tied as the
// preprocessing of asserted formulas ties it (IntModCongrDefinition),
// over fresh integers q and r, one clause per formula.
void IC3DrevSolver::define_congruence(const Term *atom, int lit)
{
    auto fresh = [&](const char *what) {
        const std::string name = std::string(".ic3_congr_") + what + std::to_string(atom->id);
        return tm_->make_constant(tm_->make_fresh_symbol(name, tm_->get_int_type()));
    };
    const Term *q = fresh("q"), *r = fresh("r");
    const IntModCongrDefinition d(*tm_, atom, q, r);
    const Term *formulas[] = {d.holds(), d.fails(), d.range_low(), d.range_high()};
    int lits[4];
    for (size_t k = 0; k < 4; ++k) {
        const Term *f = formulas[k];
        bool neg = false;
        // Strips negations and keeps their parity, so the variable stands for the bare atom: two
        // NOTs cancel, one flips the literal below.
        while (f->get_symbol() == tm_->get_not_symbol()) {
            f = f->get_arg(0);
            neg = !neg;
        }
        // a side the term manager decided: the congruence stays unread
        if (f == tm_->get_true_term() || f == tm_->get_false_term()) return;
        lits[k] = lit_of_term(f, true);
        // All four literals are gathered before any clause is added, so giving up here never
        // leaves half a definition.
        if (lits[k] == 0) return;
        if (neg) lits[k] = -lits[k];
    }
    // With lit 7 and lits 8, 9, 10, 11 the clauses are (-7 8), (7 9), (7 10), (7 11): a true
    // congruence forces 8, a false one forces 9, 10 and 11.
    add_clause({-lit, lits[0]});
    add_clause({lit, lits[1]});
    add_clause({lit, lits[2]});
    add_clause({lit, lits[3]});
}

int IC3DrevSolver::lit_of_term(const Term *atom, bool permanent)
{
    if (!theories_) return 0;
    int i = engine_->var_of_term(atom);
    // Reuse is immediate only for base-level variables. With base_top_ 9, index 4 returns literal
    // 5 at once, while index 12 goes on to the steps below.
    if (i >= 0 && i <= base_top_) return i + 1;
    bool reopen = false;
    const bool congruence = tm_->is_int_mod_congr(atom->get_symbol()) && atom->get_arity() == 2;
    // A permanent atom must be made beneath the open level, so that level is popped and a new one
    // pushed at the end. Clauses added in the popped level do not come back.
    if (permanent && engine_->base_level() > 0) {
        engine_->pop();
        reopen = true;
    }
    bool created = engine_->var_for_term(atom, i);
    engine_->set_var_flag(i, true);
    auto *smt = dynamic_cast<SmtModelManager *>(&model_);
    // Atoms over the state are kept out of ghost filtering, unless they also count as input
    // formulas.
    if (smt && smt->is_state_formula(atom, true) && !smt->is_input_formula(atom) && config_.dpll.ghost_filtering &&
        engine_->ghost_filter()) {
        engine_->ghost_filter()->add_unfilterable_var(i);
        if (engine_->is_decision_var(i) && !engine_->in_order_heap(i)) engine_->heap_insert(i);
    }
    // Raised before the congruence is defined, since that step calls back into this method and may
    // raise the mark further.
    if (created && engine_->base_level() == 0) base_top_ = std::max(base_top_, i);
    // (made permanent, its definition is too)
    if (created && congruence) define_congruence(atom, i + 1);
    if (reopen) engine_->push();
    return i + 1;
}

const Term *IC3DrevSolver::term_of_var(int var)
{
    if (!theories_) return nullptr;
    return engine_->term_of_var(var - 1);
}

bool IC3DrevSolver::build_model()
{
    if (!config_.model_generation) return false;
    // Replaces any earlier store. get_model_value reads from this one and returns null until a
    // build has happened.
    model_store_ = std::make_unique<ModelStore>(tm_, nullptr, nullptr, engine_.get(), theories_.get(), nullptr);
    model_store_->build();
    return true;
}

const Term *IC3DrevSolver::get_model_value(const Term *t)
{
    return model_store_ ? model_store_->get_value(t) : nullptr;
}

const Term *IC3DrevSolver::variable_value(const Term *v)
{
    if (!theories_) return nullptr;
    if (v->get_type() == tm_->get_bool_type()) {
        int i = engine_->var_of_term(v);
        if (i < 0) return nullptr;
        lbool b = engine_->var_value(i);
        if (lb_is_undef(b)) return nullptr;
        return lb_is_true(b) ? tm_->get_true_term() : tm_->get_false_term();
    }
    const Term *r = theories_->get_model_value(v);
    // Only a numeral counts as a value. Getting nothing, the variable itself or another
    // non-numeral term back is reported as null.
    if (!r || r == v || !tm_->get_number(r->get_symbol(), nullptr)) return nullptr;
    return r;
}

// The caller receives a newly allocated solver. The second solver is Boolean in every variant and
// takes its own set of options.
IC3SatSolver *IC3DrevSolverFactory::make_solver(ModelManager &model, OptionsManager &options, bool second)
{
    if (second) return new IC3DrevSolver(model, options.get_solver_options(SolverKind::dualrail).config, true);
    const IC3DrevSolverOptions &o = options.get_solver_options(SolverKind::solver);
    if (boolean_only_) return new IC3DrevSolver(model, o.config, true);
    Configuration c = o.config;
    // Changes a copy, leaving the stored options alone, and only ever switches generation on: a
    // configuration that already asks for models keeps doing so.
    if (model_generation_) c.model_generation = true;
    return new IC3DrevSolver(model, c, false);
}

CnfManager *IC3DrevSolverFactory::make_cnf_manager(ModelManager &model, IC3SatSolver *solver, bool dual_rail)
{
    if (dual_rail || boolean_only_) return new CnfManager(model, solver, dual_rail);
    // The cast relies on `solver` being the main solver of a theory factory, not the Boolean-only
    // second one.
    return new SmtCnfManager(model, static_cast<IC3SmtSolver *>(solver));
}

// The SMT factories unroll at the level of terms, so that a theory atom at
// a step is the atom over the variables' copies at that step.
Unroller *IC3DrevSolverFactory::make_unroller(ModelManager &model)
{
    auto *smt = dynamic_cast<SmtModelManager *>(&model);
    if (boolean_only_ || !smt) return new Unroller(&model);
    return new SmtAbstractorUnroller(*smt);
}

const IC3DrevSolverOptions &IC3DrevSolverFactory::get_solver_options(OptionsManager &options)
{
    return options.get_solver_options(SolverKind::solver);
}

// The three local factories are static and shared by all callers, so they must not be deleted. An
// unknown name gives null.
IC3SolverFactory *get_solver_factory(const std::string &name)
{
    static IC3DrevSolverFactory drevlin(true, false), drevlin_smt(false, false), drevlin_smt_model(false, true);
    if (name == "drevlin") return &drevlin;
    if (name == "drevlin-smt") return &drevlin_smt;
    if (name == "drevlin-smt-model") return &drevlin_smt_model;
    // The other value "ic3core.sat_solver" takes: the Boolean engine over
    // the MiniSat library.
    if (name == "minisat") return minisat_solver_factory();
    return nullptr;
}

} // namespace drev::ic3
