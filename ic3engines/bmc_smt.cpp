#include "ic3engines/bmc_smt.h"

#include <iomanip>
#include <sstream>

#include "ic3engines/encodings.h"

namespace drev::ic3 {

SmtBmcProver::SmtBmcProver(Logger &logger, SmtModelManager &model, OptionsManager &options)
    : logger_(logger), model_(model), options_(options)
{
}

SmtBmcProver::~SmtBmcProver() = default;

void SmtBmcProver::reset()
{
    solver_.reset();
    unroller_.reset();
    sys_.reset();
    prop_ = nullptr;
    prop_index_ = -1;
    mode_ = 0;
    found_ = false;
    reached_k_ = -1;
    live_reached_k_ = -1;
    loop_vars_.clear();
    loop_lits_.clear();
    in_loop_ = live_seen_ = zeno_seen_ = time_advanced_ = nullptr;
    zeno_event_ = loop_time_start_ = nullptr;
    cnf_time_ = solve_time_ = prove_time_ = 0;
}

const Term *SmtBmcProver::make_eq(const Term *a, const Term *b) const
{
    TermManager *tm = model_.term_manager();
    return a->get_type() == tm->get_bool_type() ? tm->make_iff(a, b) : tm->make_equal(a, b);
}

const Term *SmtBmcProver::bool_var()
{
    return solver_->new_act();
}

bool SmtBmcProver::use_kzeno() const
{
    return model_.kzeno_time_var && options_.get_bool("klive", "use_kzeno");
}

void SmtBmcProver::initialize(int prop_index, bool split_equalities)
{
    reset();
    split_equalities_ = split_equalities;
    prop_index_ = prop_index;
    sys_ = std::make_unique<SmtSystem>(model_);
    prop_ = sys_->property(prop_index);
    if (sys_->property_kind(prop_index) == 1) mode_ = options_.get_bool("bmc", "use_kliveness") ? 2 : 1;
    live_reached_k_ = mode_ == 2 ? 0 : -1;
    TermManager *tm = model_.term_manager();
    bool kzeno = mode_ != 0 && use_kzeno();
    if (mode_ == 2) {
        // Fixed bound: the counter itself is what grows.
        if (!model_.klive_data[prop_index].initialized) encode_klive(model_, prop_index, kzeno, true);
        prop_ = next_klive_bound(model_, prop_index, live_reached_k_);
    } else if (kzeno && !model_.klive_data[prop_index].initialized && model_.klive_data[prop_index].bound) {
        // A lasso of a timed model must be one along which time diverges
        // past the bound with the signal false (the k-zeno event), as the
        // k-liveness proof counts: the event's monitor is the one of the
        // k-zeno encoding, which the lasso search alone builds itself.
        encode_klive(model_, prop_index, true, true);
    }
    const Term *init = nullptr;
    if (mode_ == 1 && kzeno) {
        const KLiveData &d = model_.klive_data[prop_index];
        if (d.initialized && d.zeno_event) zeno_event_ = model_.to_term(d.zeno_event);
        // A second search on the model takes the variable the first made.
        std::string name = ".{kz-bmc-loop-time-start}" + std::to_string(prop_index);
        const Term *v = tm->make_constant(tm->make_symbol(name, tm->get_real_type()));
        loop_time_start_ = model_.is_state_term(v) ? v : model_.make_var(tm->get_real_type(), name, true);
    }
    sys_->reload(model_);
    init = sys_->init();
    if (mode_ == 1 && kzeno) init = tm->make_and(init, tm->make_equal(loop_time_start_, tm->make_number(Number(0))));
    unroller_ = std::make_unique<TermUnroller>(*sys_);
    Configuration cfg = engine_config(options_, SolverKind::solver, *sys_);
    if (split_equalities_) cfg.theory.la.split_rat_eq = true;
    solver_ = std::make_unique<SmtQuery>(tm, cfg);
    CpuSpan span(cnf_time_);
    solver_->add(unroller_->at_time(init, 0));
    if (mode_ == 1) init_loop_encoding();
}

// The model's own (untimed) state variables hold the loop state L, which no
// unrolled formula mentions; l(j) says that the state at depth j equals L.
void SmtBmcProver::init_loop_encoding()
{
    TermManager *tm = model_.term_manager();
    TermSet excluded;
    if (loop_time_start_) excluded.insert(loop_time_start_);
    for (const KLiveData &d : model_.klive_data) {
        for (const Term *t : {d.counter, d.time_copy, d.bound_var, d.bound})
            if (t) excluded.insert(t);
    }
    if (model_.kzeno_time_var) excluded.insert(model_.kzeno_time_var);
    for (const Term *v : sys_->state())
        if (!excluded.contains(v)) loop_vars_.push_back(v);
    const Term *l0 = bool_var();
    loop_lits_.push_back(l0);
    for (const Term *v : loop_vars_) solver_->add(tm->make_or(tm->make_not(l0), make_eq(v, unroller_->at_time(v, 0))));
    in_loop_ = bool_var();
    live_seen_ = bool_var();
    solver_->add(tm->make_not(in_loop_));
    solver_->add(tm->make_not(live_seen_));
    if (loop_time_start_) {
        zeno_seen_ = bool_var();
        time_advanced_ = bool_var();
        solver_->add(tm->make_not(zeno_seen_));
        solver_->add(tm->make_not(time_advanced_));
    }
}

// Builds depth c = k + 1: l(c), A(c) = A(k) OR l(k) (a loop start lies
// before c) and B(c) = B(k) OR (A(k) AND NOT p at c) (the signal was false
// inside a loop). A query l(k) AND B(k) then asks for a loop from some depth
// j back to k with the signal false at a depth i, j + 2 <= i <= k.
void SmtBmcProver::extend_loop_encoding()
{
    TermManager *tm = model_.term_manager();
    unsigned c = static_cast<unsigned>(reached_k_ + 1);
    const Term *p = unroller_->at_time(prop_, c);
    const Term *lc = bool_var(), *a = bool_var(), *b = bool_var();
    for (const Term *v : loop_vars_) solver_->add(tm->make_or(tm->make_not(lc), make_eq(v, unroller_->at_time(v, c))));
    const Term *m = loop_lits_.back();
    solver_->add(tm->make_iff(a, tm->make_or(in_loop_, m)));
    solver_->add(tm->make_iff(b, tm->make_or(live_seen_, tm->make_and(in_loop_, tm->make_not(p)))));
    if (loop_time_start_) {
        // Time diverges along the loop: the loop-start time Lt is the time
        // at the depth where the loop starts and keeps it from there on,
        // and W(c) = W(k) OR (A(k) AND time > Lt at c). Z(c) = Z(k) OR
        // (A(k) AND the k-zeno event at c): the signal was false after time
        // passed the bound inside the loop.
        const Term *time = model_.kzeno_time_var;
        const Term *z = bool_var(), *w = bool_var();
        const Term *zeno = zeno_event_ ? unroller_->at_time(zeno_event_, c) : tm->get_true_term();
        solver_->add(tm->make_iff(z, tm->make_or(zeno_seen_, tm->make_and(in_loop_, zeno))));
        const Term *later = tm->make_not(tm->make_leq(
            tm->make_plus(time, tm->make_times(tm->make_number(Number(-1)), loop_time_start_)),
            tm->make_number(Number(0))));
        const Term *g = unroller_->at_time(later, c);
        const Term *e1 = unroller_->at_time(tm->make_equal(time, loop_time_start_), c - 1);
        const Term *e2 = unroller_->at_time(tm->make_equal(sys_->to_next(loop_time_start_), loop_time_start_), c - 1);
        solver_->add(tm->make_or(tm->make_not(m), e1));
        solver_->add(tm->make_or(tm->make_not(a), e2));
        solver_->add(tm->make_iff(w, tm->make_or(time_advanced_, tm->make_and(in_loop_, g))));
        zeno_seen_ = z;
        time_advanced_ = w;
    }
    loop_lits_.push_back(lc);
    in_loop_ = a;
    live_seen_ = b;
}

bool SmtBmcProver::step()
{
    TermManager *tm = model_.term_manager();
    unsigned k = static_cast<unsigned>(++reached_k_);
    std::vector<SmtLit> assumptions;
    const Term *p = nullptr;
    if (mode_ == 1) {
        assumptions = {smt_lit(loop_lits_.back()), smt_lit(live_seen_)};
        if (loop_time_start_) {
            assumptions.push_back(smt_lit(zeno_seen_));
            assumptions.push_back(smt_lit(time_advanced_));
        }
    } else {
        CpuSpan span(cnf_time_);
        p = unroller_->at_time(prop_, k);
        assumptions = {smt_lit(solver_->add_guarded(tm->make_not(p)))};
    }
    for (;;) {
        int r;
        {
            CpuSpan span(solve_time_);
            r = solver_->solve(assumptions);
        }
        if (r < 0) throw Exception("SMT solver returned unknown in BMC query");
        if (r == 1 && mode_ != 2) {
            found_ = true;
            return false;
        }
        if (r == 1) {
            // The counter can pass the bound here: raise the bound.
            prop_ = next_klive_bound(model_, prop_index_, ++live_reached_k_);
            CpuSpan span(cnf_time_);
            p = unroller_->at_time(prop_, k);
            assumptions = {smt_lit(solver_->add_guarded(tm->make_not(p)))};
            continue;
        }
        break;
    }
    if (logger_.verbosity >= 3) {
        std::ostringstream line;
        line << k << ": " << std::fixed << std::setprecision(3) << prove_time_;
        logger_.section("IC3") << set_level(3) << line.str() << endl;
    }
    CpuSpan span(cnf_time_);
    if (mode_ == 0) solver_->add(p);
    solver_->add(unroller_->at_time(sys_->trans(), k));
    if (mode_ == 1) extend_loop_encoding();
    return true;
}

lbool SmtBmcProver::prove(int prop_index)
{
    double total = 0;
    lbool a = lb_undef;
    {
        CpuSpan span(total);
        initialize(prop_index);
        int32_t bound = options_.get_int("bmc", "max_k");
        for (int n = 0;; ++n) {
            if (!step()) {
                a = lb_false;
                break;
            }
            if (search_bound_cb_) (*search_bound_cb_)(static_cast<std::uint64_t>(n));
            if (bound > 0 && n + 1 >= bound) break;
        }
    }
    prove_time_ = total;
    return a;
}

bool SmtBmcProver::get_counterexample(CubeVector &out)
{
    if (!found_) return false;
    std::vector<TermCube> path(static_cast<size_t>(reached_k_) + 1);
    bool integral = true;
    for (int i = 0; i <= reached_k_ && integral; ++i)
        integral = read_path_step(*sys_, *solver_, *unroller_, static_cast<unsigned>(i), i < reached_k_, false,
                                  path[static_cast<size_t>(i)]);
    if (!integral) {
        // A model that gives an integer variable a value that is no integer
        // is no counterexample: as concrete IC3 does with its paths, the
        // search is made again with equalities of real terms split into
        // inequalities, which leaves the model nothing to move off the
        // integers. It finds the violation at the same depth.
        if (split_equalities_) return false;
        const int depth = reached_k_;
        initialize(prop_index_, true);
        while (reached_k_ < depth && step()) {
        }
        if (!found_ || reached_k_ != depth) return false;
        return get_counterexample(out);
    }
    for (const TermCube &step : path) out.push_back(sys_->to_model(step));
    return true;
}

Stats SmtBmcProver::get_stats()
{
    Stats s;
    s.emplace_back("reached_k", std::to_string(reached_k_));
    add_stat(s, "cnf_time", cnf_time_);
    add_stat(s, "solve_time", solve_time_);
    add_stat(s, "prove_time", prove_time_);
    if (live_reached_k_ >= 0) s.emplace_back("live_reached_k", std::to_string(live_reached_k_));
    return s;
}

} // namespace drev::ic3
