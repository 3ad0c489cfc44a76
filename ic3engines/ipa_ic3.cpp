#include "ic3engines/ipa_ic3.h"

#include <algorithm>

#include "ic3engines/encodings.h"

namespace drev::ic3 {

IC3SmtAbs::IC3SmtAbs(Logger &logger, SmtModelManager &model, OptionsManager &options)
    : SmtIC3Base(logger, model, options)
{
}

IC3SmtAbs::~IC3SmtAbs() = default;

// A property or init with many atoms would give as many initial
// predicates: above the size limit the property becomes one state variable
// and init a single reset state.
void IC3SmtAbs::prepare_model(int prop_index)
{
    uint32_t t = options_.get_uint("tarmel", "max_init_preds");
    size_t a = 0, b = 0;
    if (t > 0) {
        a = count_atoms(model_, sys_.init());
        b = count_atoms(model_, sys_.property(prop_index));
    }
    if (options_.get_bool("tarmel", "make_simple_property") || (t > 0 && a + b > t)) {
        encode_simple_property(model_, prop_index);
    }
    if (!model_.reset_lit() && (options_.get_bool("tarmel", "add_initial_reset") || (t > 0 && a > t))) {
        encode_initial_reset(model_);
    }
}

void IC3SmtAbs::klive_extended(const Term *bound, const std::vector<const Term *> &atoms)
{
    refiner_->set_property(bound);
    refiner_->add_predicates(atoms);
    load_predicates(atoms, true);
}

// The constraint relates next-state variables, which the solver reaches
// only through their abstract companions.
void IC3SmtAbs::add_transition_constraint(const Term *c)
{
    strengthen_transition(abs_->abstract(c, true));
}

void IC3SmtAbs::setup(int prop_index)
{
    (void)prop_index;
    preds_.clear();
    pred_set_.clear();
    path_.clear();
    path_solver_.reset();
    path_root_ = -1;
    abs_ = std::make_unique<SmtAbstractor>(sys_);
    refiner_ = std::make_unique<SmtItpAbsRefiner>(sys_, *abs_, model_, options_);
    refiner_->set_model(prop_);
    TermManager *tm = sys_.tm();
    abs_trans_ = abs_->abstract(sys_.trans(), true);
    const std::vector<const Term *> &init = refiner_->initial_predicates();
    load_predicates(init, false);
    // The links of the initial predicates belong to the transition formula
    // the solver is built with.
    for (const Term *p : preds_) abs_trans_ = tm->make_and(abs_trans_, abs_->next_link(p));
}

const Term *IC3SmtAbs::transition()
{
    return abs_trans_;
}

void IC3SmtAbs::load_predicates(const std::vector<const Term *> &preds, bool into_solver)
{
    for (const Term *p : preds) {
        ++num_predicates_;
        if (!sys_.over_state(p) || !pred_set_.insert(p).second) continue;
        preds_.push_back(p);
        if (!into_solver) continue;
        refine_transition(abs_->next_link(p));
        expose(p);
    }
}

// A predicate over the current state may occur in no formula, or in one
// polarity only (as init's atoms do): two clauses that bind nothing (their
// guards are free) give it a search variable told in both polarities, so
// that model_cube reads its value off the assignment instead of building
// the model.
void IC3SmtAbs::expose(const Term *p)
{
    TermManager *tm = sys_.tm();
    main_->add(tm->make_or(tm->make_not(main_->new_act()), p));
    main_->add(tm->make_or(tm->make_not(main_->new_act()), tm->make_not(p)));
}

void IC3SmtAbs::solvers_built()
{
    for (const Term *p : preds_) expose(p);
}

// The last model's current state and its concrete successor (the
// abstract next-state companions): a step of the concrete system, and so
// of every abstraction of it.
bool IC3SmtAbs::concrete_step(ConcreteState &cur, ConcreteState &succ)
{
    for (const Term *v : sys_.state()) {
        const Term *a = main_->variable_value(v), *b = main_->variable_value(abs_->abstract_var(v, true));
        if (!a || !b) return false;
        cur.values[v] = a;
        succ.values[v] = b;
    }
    return true;
}

// Every predicate has a search variable at both states (expose and the
// next-state links), so the valuations are read off the assignment.
bool IC3SmtAbs::step_valuations(SmtCube &cur, SmtCube &succ)
{
    TermManager *tm = sys_.tm();
    for (const Term *p : preds_) {
        const Term *a = main_->atom_value(p), *b = main_->atom_value(sys_.to_next(p));
        if (!a || !b) return false;
        cur.push_back(smt_lit(p, a == tm->get_false_term()));
        succ.push_back(smt_lit(p, b == tm->get_false_term()));
    }
    return true;
}

// The predicate valuation of the model's current state.
SmtCube IC3SmtAbs::model_cube(const SmtCube *)
{
    TermManager *tm = sys_.tm();
    SmtCube c;
    for (const Term *p : preds_) c.push_back(smt_lit(p, main_->atom_value(p) == tm->get_false_term()));
    sort_cube(c);
    return c;
}

bool IC3SmtAbs::check_counterexample(const std::vector<int> &chain)
{
    // Initial states that violate the property: the model is concrete.
    if (chain.size() == 1 && concretize(chain)) return true;
    CpuSpan span(refinement_time_);
    ++num_refinements_;
    std::vector<SmtCube> trace;
    bool long_path = chain.size() >= kLongSearch;
    // Along long paths the concrete checks get the cubes without their
    // implied bounds (the same states, far fewer atoms at each step).
    for (int i : chain)
        trace.push_back(long_path ? drop_implied_bounds(sys_.tm(), obligations_[i].cube) : obligations_[i].cube);
    if (!refiner_->refine(trace)) {
        cex_.clear();
        refiner_->get_counterexample(cex_);
        have_cex_ = true;
        return true;
    }
    logger_.section("IC3") << set_level(3) << "refinement " << num_refinements_ << ": "
                           << refiner_->new_predicates().size() << " new predicates" << endl;
    for (const Term *p : refiner_->new_predicates())
        logger_.section("IC3") << set_level(4) << "  " << sys_.tm()->term_to_string(p) << endl;
    load_predicates(refiner_->new_predicates(), true);
    clear_obligations();
    size_t known = !chain.empty() && chain[0] == path_root_ ? path_root_len_ : 0;
    path_root_ = -1;
    extend_path(trace, known);
    return false;
}

bool IC3SmtAbs::path_current() const
{
    return path_solver_ && sys_.init() == path_init_ && sys_.trans() == path_trans_ &&
           permanent_changes_ == path_permanent_;
}

void IC3SmtAbs::sync_path()
{
    if (path_current()) return;
    path_.clear();
    path_root_ = -1;
    path_init_ = sys_.init();
    path_trans_ = sys_.trans();
    path_permanent_ = permanent_changes_;
    path_solver_ = std::make_unique<SmtQuery>(sys_.tm(), engine_config(options_, SolverKind::solver, sys_));
    path_trans_act_ = path_solver_->add_guarded(path_trans_);
    path_init_act_ = path_solver_->add_guarded(path_init_);
}

const SmtCube *IC3SmtAbs::state_cube(PathState &s)
{
    if (s.cube_preds == preds_.size()) return &s.cube;
    for (; s.cube_preds < preds_.size(); ++s.cube_preds) {
        const Term *p = preds_[s.cube_preds];
        int v = s.state.value(sys_.tm(), p);
        if (v < 0) return nullptr;
        s.cube.push_back(smt_lit(p, v == 0));
    }
    sort_cube(s.cube);
    return &s.cube;
}

// The obligation's cube holds the kept path's state of its level: the
// path's earlier states, as cubes of the current predicates, make the rest
// of the chain. The abstract counterexample found so is one the walk could
// have found (each cube holds a state of the path, which steps into the
// next cube).
int IC3SmtAbs::known_path(int idx)
{
    int level = obligations_[idx].level;
    if (level < static_cast<int>(kLongSearch) || static_cast<size_t>(level) >= path_.size()) return -1;
    if (!path_current()) return -1;
    if (!path_[static_cast<size_t>(level)].state.holds(sys_.tm(), obligations_[idx].cube)) return -1;
    std::vector<SmtCube> cubes;
    for (int i = 0; i < level; ++i) {
        const SmtCube *c = state_cube(path_[static_cast<size_t>(i)]);
        if (!c) return -1;
        cubes.push_back(*c);
    }
    int child = idx;
    for (int i = level - 1; i >= 0; --i) {
        Obligation o;
        o.level = i;
        o.cube = std::move(cubes[static_cast<size_t>(i)]);
        o.parent = child;
        o.depth = obligations_[static_cast<size_t>(child)].depth + 1;
        obligations_.push_back(std::move(o));
        child = static_cast<int>(obligations_.size()) - 1;
    }
    path_root_ = child;
    path_root_len_ = static_cast<size_t>(level) + 1;
    return child;
}

bool IC3SmtAbs::read_state(bool next, PathState &out)
{
    const std::vector<const Term *> &state = sys_.state();
    for (size_t j = 0; j < state.size(); ++j) {
        const Term *val = path_solver_->value(next ? sys_.next()[j] : state[j]);
        if (!val) return false;
        out.state.values[state[j]] = val;
    }
    return true;
}

// The states of the kept path that the trace's cubes hold stay (the first
// `known` are known to), the rest go; then one concrete step after the
// other into the trace's next cube, up to the cube before the bad one.
void IC3SmtAbs::extend_path(const std::vector<SmtCube> &trace, size_t known)
{
    // Short paths are walked again at little cost; the chains a kept path
    // would give them change the refinements on models with many short
    // spurious paths, mostly for the worse.
    size_t n = trace.size();
    // The path's solver knows nothing of the constraints of parameter
    // synthesis.
    if (n < kLongSearch || permanent_changes_ > 0) return;
    sync_path();
    TermManager *tm = sys_.tm();
    size_t i = std::min(known, path_.size());
    while (i < path_.size() && i + 1 < n && path_[i].state.holds(tm, trace[i])) ++i;
    path_.resize(i);
    SmtQuery &q = *path_solver_;
    for (; i + 1 < n; ++i) {
        std::vector<SmtLit> a;
        if (i == 0) {
            a.push_back(smt_lit(path_init_act_));
            a.insert(a.end(), trace[0].begin(), trace[0].end());
        } else {
            a.push_back(smt_lit(path_trans_act_));
            const Term *at = tm->get_true_term();
            for (const Term *v : sys_.state()) at = tm->make_and(at, sys_.value_literal(v, path_[i - 1].state.values[v]));
            a.push_back(smt_lit(q.add_scratch(at)));
            for (SmtLit l : trace[i]) a.push_back(smt_lit(sys_.to_next(lit_atom(l)), lit_negated(l)));
        }
        if (q.solve(a) != 1) break;
        PathState s;
        if (!read_state(i > 0, s)) break;
        path_.push_back(std::move(s));
    }
}

Stats IC3SmtAbs::get_stats()
{
    Stats s = SmtIC3Base::get_stats();
    add_stat(s, "num_predicates", num_predicates_);
    add_stat(s, "num_refinements", num_refinements_);
    add_stat(s, "refinement_time", refinement_time_);
    return s;
}

} // namespace drev::ic3
