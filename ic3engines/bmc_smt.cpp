#include "ic3engines/bmc_smt.h"

#include <iomanip>
#include <sstream>

#include "ic3engines/encodings.h"

namespace drev::ic3 {

SmtBmcProver::SmtBmcProver(Logger &logger, SmtModelManager &model, OptionsManager &options)
    : Prover(logger, model, options)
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

void SmtBmcProver::initialize(int prop_index)
{
    reset();
    prop_index_ = prop_index;
    const Property &p = model_.properties()[prop_index];
    prop_ = p.formula;
    if (p.kind == 1) mode_ = options_.get_bool("bmc", "use_kliveness") ? 2 : 1;
    live_reached_k_ = mode_ == 2 ? 0 : -1;
    if (mode_ == 2) {
        // Fixed bound: the counter itself is what grows.
        encode_klive(model_, prop_index, false, true);
        prop_ = next_klive_bound(model_, prop_index, live_reached_k_);
    }
    sys_ = std::make_unique<SmtSystem>(model_);
    unroller_ = std::make_unique<TermUnroller>(*sys_);
    solver_ = std::make_unique<SmtQuery>(model_.term_manager());
    CpuSpan span(cnf_time_);
    solver_->add(unroller_->at_time(model_.init(), 0));
    if (mode_ == 1) init_loop_encoding();
}

// The model's own (untimed) state variables hold the loop state L, which no
// unrolled formula mentions; l(j) says that the state at depth j equals L.
void SmtBmcProver::init_loop_encoding()
{
    TermManager *tm = model_.term_manager();
    TermSet excluded;
    for (const KLiveData &d : model_.klive_data) {
        for (const Term *t : {d.counter, d.time_copy, d.bound_var, d.bound})
            if (t) excluded.insert(t);
    }
    for (const Term *v : sys_->state())
        if (!excluded.contains(v)) loop_vars_.push_back(v);
    const Term *l0 = bool_var();
    loop_lits_.push_back(l0);
    for (const Term *v : loop_vars_) solver_->add(tm->make_or(tm->make_not(l0), make_eq(v, unroller_->at_time(v, 0))));
    in_loop_ = bool_var();
    live_seen_ = bool_var();
    solver_->add(tm->make_not(in_loop_));
    solver_->add(tm->make_not(live_seen_));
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
    solver_->add(unroller_->at_time(model_.trans(), k));
    if (mode_ == 1) extend_loop_encoding();
    return true;
}

Prover::Answer SmtBmcProver::prove(int prop_index)
{
    double total = 0;
    Answer a = Answer::UNKNOWN;
    {
        CpuSpan span(total);
        initialize(prop_index);
        int32_t bound = options_.get_int("bmc", "max_k");
        for (int n = 0;; ++n) {
            if (!step()) {
                a = Answer::VIOLATED;
                break;
            }
            report_search_bound(n);
            if (bound > 0 && n + 1 >= bound) break;
        }
    }
    prove_time_ = total;
    return a;
}

bool SmtBmcProver::get_counterexample(CubeVector &out)
{
    if (!found_) return false;
    for (int i = 0; i <= reached_k_; ++i) {
        Cube step;
        unsigned k = static_cast<unsigned>(i);
        for (const Term *v : sys_->state()) {
            const Term *c = unroller_->find_at_time(v, k);
            if (!c) continue;
            if (const Term *val = solver_->value(c)) step.push_back(make_eq(v, val));
        }
        if (i < reached_k_) {
            for (const Term *v : sys_->inputs()) {
                const Term *c = unroller_->find_at_time(v, k);
                if (!c) continue;
                if (const Term *val = solver_->value(c)) step.push_back(sys_->value_literal(v, val));
            }
        }
        out.push_back(std::move(step));
    }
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
