// The Boolean IC3 engine and its modules (model generalization is in
// ic3_sat_lifting.cpp).
#include "ic3engines/ic3_sat.h"

#include "ic3engines/bmc_prover.h"
#include "ic3engines/cnf_manager.h"
#include "ic3engines/model_manager.h"
#include "ic3engines/options_manager.h"
#include "ic3engines/unroller.h"

namespace drev::ic3 {

// Builds the Boolean IC3 engine out of modules that share one IC3CoreState. Initialization loads
// the model into a main and a lifting solver, with initial states, transitions and bad states each
// behind an activation literal, so a query picks its parts by assumption. After a satisfiable
// query the extractor reads cubes back, and a finished obligation chain is replayed in a fresh
// solver to give the trace. For liveness, each extend_k call adds a latch and moves the bad states
// in both solvers. set_core must run before a module's other methods, since they read the state
// through core_.
IC3SolverFactory *sat_solver_factory(OptionsManager &options)
{
    std::string name = options.get_string("ic3core", "sat_solver");
    IC3SolverFactory *f = get_solver_factory(name);
    if (!f) throw Exception("no solver factory for sat_solver " + name);
    return f;
}

// factory_ is declared before the modules, so it is already set when initializer_ and cex_handler_
// are built from it.
IC3Sat::IC3Sat(Logger &logger, ModelManager &model, OptionsManager &options)
    : factory_(sat_solver_factory(options)), initializer_(factory_), cex_handler_(factory_)
{
    core_ = std::make_unique<IC3Core>(&logger, &model, &options, &initializer_, &extractor_, &model_generalizer_,
                                      &cube_generalizer_, &cex_handler_, &cube_blocker_, &klive_handler_, nullptr,
                                      nullptr, &debugger_);
}

IC3Sat::~IC3Sat()
{
    // The core points at modules that are members of this class and are destroyed before the base
    // class, so it has to go first.
    release_core();
}

void IC3SatInitializer::initialize()
{
    IC3CoreState &s = *core_;
    // A second prove replaces the solvers of the first.
    s.release_solvers();
    s.solver = factory_->make_solver(*s.model, *s.options, false);
    s.cnf = factory_->make_cnf_manager(*s.model, s.solver, false);
    // Needs s.solver and s.cnf in place, and comes before the decision scope, which is built over
    // what has been encoded.
    load_main();
    // K-liveness adds latches and definitions as it goes; the scopes are
    // built from the relation as it is now.
    HashMap<const AigNode *, AigLiteral> defs;
    if (!s.is_liveness() && functional_definitions(*s.model, &defs)) {
        s.decision_scope = std::make_unique<DecisionScope>(*s.model, *s.cnf, *s.solver, std::move(defs));
    }
    s.lift_solver = factory_->make_solver(*s.model, *s.options, true);
    s.lift_cnf = factory_->make_cnf_manager(*s.model, s.lift_solver, true);
    // The lifting solver has a fourth literal, for the negated initial states, which the main
    // solver does without (load_main passes 0).
    s.lift_not_init_act = s.lift_solver->new_var();
    s.lift_trans_act = s.lift_solver->new_var();
    s.lift_bad_act = s.lift_solver->new_var();
    s.lift_init_act = s.lift_solver->new_var();
    load_trans(s.lift_solver, s.lift_cnf, s.lift_init_act, s.lift_trans_act, s.lift_bad_act, s.lift_not_init_act);
}

void IC3SatInitializer::load_main()
{
    IC3CoreState &s = *core_;
    s.reset_frequency = factory_->get_solver_options(*s.options).reset_frequency;
    s.init_act = s.solver->new_var();
    s.trans_act = s.solver->new_var();
    s.bad_act = s.solver->new_var();
    // IC3SatCexHandler::get_counterexample reports nothing while this is empty, so a trace from an
    // earlier prove is not handed out.
    s.cex_cubes.clear();
    load_trans(s.solver, s.cnf, s.init_act, s.trans_act, s.bad_act, 0);
}

AigLiteral IC3SatInitializer::transition()
{
    return core_->model->get_trans();
}

void IC3SatInitializer::load_trans(IC3SatSolver *solver, CnfManager *cnf, int init_act, int trans_act, int bad_act,
                                   int not_init_act)
{
    ModelManager &m = *core_->model;
    // Every state variable gets a solver literal here, even one the formulas never mention;
    // append_value silently skips a variable without one.
    for (AigLiteral v : m.state_vars()) {
        cnf->encode(v);
        cnf->encode(m.get_next(v));
    }
    AigLiteral i = m.get_init();
    solver->add_clause(-init_act, cnf->encode(i));
    if (not_init_act) solver->add_clause(-not_init_act, cnf->encode(aig_not(i)));
    for (AigLiteral v : m.inputs()) cnf->encode(v);
    solver->add_clause(-trans_act, cnf->encode(transition()));
    AigLiteral p = m.properties()[core_->prop_index].formula;
    solver->add_clause(-bad_act, cnf->encode(aig_not(p)));
    // Kept as an AIG literal too, because trace_chain asserts it at the last step of its own
    // unrolling.
    core_->bad = aig_not(p);
}

namespace {

// Appends v or NOT v by the model's value of the solver literal; nothing for
// no literal or an unassigned one.
void append_value(IC3SatSolver &solver, int lit, AigLiteral v, Cube &out)
{
    // The literal may be negative: for -5 with solver variable 5 false, the model value is true
    // and v itself is appended.
    if (!lit) return;
    lbool b = solver.model_value(lit);
    if (lb_is_true(b)) {
        out.push_back(v);
    } else if (lb_is_false(b)) {
        out.push_back(aig_not(v));
    }
}

} // namespace

// Appends to both cubes without clearing them. It uses lookup, not encode, so reading the model
// adds no clauses to the solver.
void IC3SatModelExtractor::extract_model(int, Cube &state, Cube &inputs)
{
    IC3CoreState &s = *core_;
    for (AigLiteral v : s.model->state_vars()) append_value(*s.solver, s.cnf->lookup(v), v, state);
    for (AigLiteral v : s.model->inputs()) append_value(*s.solver, s.cnf->lookup(v), v, inputs);
}

void IC3SatCexHandler::extract_state(Unroller &unroller, CnfManager &cnf, IC3SatSolver &solver, int step, Cube &out)
{
    for (AigLiteral v : core_->model->state_vars()) append_value(solver, cnf.lookup(unroller.at_time(v, step)), v, out);
}

void IC3SatCexHandler::extract_inputs(const Cube &cube, Unroller &unroller, CnfManager &cnf, IC3SatSolver &solver,
                                      int step, Cube &out)
{
    out.insert(out.end(), cube.begin(), cube.end());
    for (AigLiteral v : core_->model->inputs()) append_value(solver, cnf.lookup(unroller.at_time(v, step)), v, out);
}

// The stored trace belongs to the previous run, so it is dropped with each new core.
void IC3SatCexHandler::set_core(IC3CoreState *core)
{
    IC3Module::set_core(core);
    trace_.clear();
}

void IC3SatCexHandler::no_concrete_path()
{
    throw Exception("no concrete path along the counterexample's cubes");
}

bool IC3SatCexHandler::check_counterexample(std::vector<ProofObligation *> &queue)
{
    // Never rejects a candidate: the result is true or an exception. The queue must not be empty.
    if (!trace_chain(queue.front())) no_concrete_path();
    return true;
}

// For three obligations n is 2: the cubes hold at steps 0, 1 and 2, the relation links 0 to 1 and
// 1 to 2, and bad is asserted at 2. The chain needs at least one obligation, or n would wrap
// around.
bool IC3SatCexHandler::trace_chain(const ProofObligation *first)
{
    IC3CoreState &s = *core_;
    ModelManager &m = *s.model;
    std::vector<const Cube *> cubes;
    for (const ProofObligation *p = first; p; p = p->next) cubes.push_back(p->cube);
    // A throwaway solver lets everything be added as permanent clauses, without activation
    // literals and without touching the main solver.
    std::unique_ptr<IC3SatSolver> solver(factory_->make_solver(m, *s.options, false));
    std::unique_ptr<CnfManager> cnf(factory_->make_cnf_manager(m, solver.get(), false));
    std::unique_ptr<Unroller> unroller(factory_->make_unroller(m));
    solver->add_clause(cnf->encode(unroller->at_time(m.get_init(), 0)));
    size_t n = cubes.size() - 1;
    for (size_t j = 0; j <= n; ++j) {
        for (AigLiteral l : *cubes[j]) solver->add_clause(cnf->encode(unroller->at_time(l, int(j))));
        // Takes the relation from the model, not from transition(), so an engine that overrides
        // that with an abstraction still has its chain checked against the real steps.
        if (j < n) solver->add_clause(cnf->encode(unroller->at_time(m.get_trans(), int(j))));
    }
    solver->add_clause(cnf->encode(unroller->at_time(s.bad, int(n))));
    // Cleared before solving, so a failed check leaves no older trace behind.
    trace_.clear();
    if (!solver->solve({})) return false;
    // A single-cube chain yields one entry with state literals and no inputs.
    if (n == 0) {
        Cube st;
        extract_state(*unroller, *cnf, *solver, 0, st);
        trace_.push_back(std::move(st));
    } else {
        // The first state is given in full: a lifted cube of initial states
        // may leave out every state variable (init fixes them), and a trace
        // should start from a concrete state. So is any state whose cube
        // came out empty.
        for (size_t j = 0; j <= n; ++j) {
            Cube st, full;
            if (j == 0 || cubes[j]->empty()) {
                extract_state(*unroller, *cnf, *solver, int(j), full);
            } else {
                // Later states keep their cube, which may be partial, while the inputs come from
                // the solver's model.
                full = *cubes[j];
            }
            extract_inputs(full, *unroller, *cnf, *solver, int(j), st);
            trace_.push_back(std::move(st));
        }
    }
    // The manager was made over the solver, so it is released first.
    cnf.reset();
    solver.reset();
    return true;
}

bool IC3SatCexHandler::get_counterexample(CubeVector &out)
{
    if (core_->cex_cubes.empty() || trace_.empty()) return false;
    out.insert(out.end(), trace_.begin(), trace_.end());
    return true;
}

// Defined here because the header only forward-declares BmcProver, whose full type the unique_ptr
// needs for deletion.
IC3SatKLiveHandler::IC3SatKLiveHandler() = default;
IC3SatKLiveHandler::~IC3SatKLiveHandler() = default;

void IC3SatKLiveHandler::set_core(IC3CoreState *core)
{
    IC3Module::set_core(core);
    // Counting restarts from the bare live signal, so the first extend_k builds on the property
    // formula itself.
    k_ = 0;
    counter_ = core->model->properties()[core->prop_index].formula;
    bmc_.reset();
    if (core->options->get_bool("klive", "bmc")) {
        bmc_ = std::make_unique<BmcProver>(*core->logger, *core->model, *core->options);
        bool saved = core->options->get_bool("bmc", "use_kliveness");
        // The options object is shared with the rest of the engine, so the override lasts just for
        // initialize and is undone on the exception path too.
        core->options->set_option("bmc", "use_kliveness", "false");
        try {
            bmc_->initialize(core->prop_index);
        } catch (...) {
            core->options->set_option("bmc", "use_kliveness", saved ? "true" : "false");
            throw;
        }
        core->options->set_option("bmc", "use_kliveness", saved ? "true" : "false");
    }
}

// One more counter latch v: initially true, next (c AND v) with c the
// counter so far; the counter becomes (c OR v). So latch i stays true while
// the live signal has been violated fewer than i times.
unsigned IC3SatKLiveHandler::extend_k()
{
    IC3CoreState &s = *core_;
    ModelManager &m = *s.model;
    AigManager &aig = m.aig();
    ++k_;
    AigLiteral v = m.new_state_var();
    AigLiteral c = counter_;
    // Must use the counter from before this call; counter_ is replaced only after the latch is
    // defined.
    AigLiteral f = aig.make_and(c, v);
    m.define_state_var(v, aig.true_literal(), f);
    counter_ = aig_not(aig.make_and(aig_not(c), aig_not(v)));
    AigLiteral vn = m.get_next(v);
    s.cnf->encode(v);
    s.cnf->encode(vn);
    s.lift_cnf->encode(v);
    s.lift_cnf->encode(vn);
    AigLiteral init = aig_iff(aig, v, aig.true_literal());
    // Initial states and transitions are conjunctions, so the new latch's part can go under the
    // existing activation literals.
    s.solver->add_clause(-s.init_act, s.cnf->encode(init));
    s.lift_solver->add_clause(-s.lift_init_act, s.lift_cnf->encode(init));
    // The negated initial states are a disjunction, which an added clause cannot widen. A new
    // literal n implies the old literal or the new latch being false, so the old one stays in use
    // as a link in the chain.
    int n = s.lift_solver->new_var();
    s.lift_solver->add_clause(-n, s.lift_not_init_act, s.lift_cnf->encode(aig_not(init)));
    s.lift_not_init_act = n;
    AigLiteral t = aig_iff(aig, vn, f);
    s.solver->add_clause(-s.trans_act, s.cnf->encode(t));
    s.lift_solver->add_clause(-s.lift_trans_act, s.lift_cnf->encode(t));
    set_bad(aig_not(counter_));
    return unsigned(k_);
}

// Retires the old bad literal for good with a unit clause and makes a new one, in both solvers.
// Code that assumes the bad literal must read it from the state again after this call.
void IC3SatKLiveHandler::set_bad(AigLiteral bad)
{
    IC3CoreState &s = *core_;
    s.solver->add_clause(-s.bad_act);
    s.bad_act = s.solver->new_var();
    s.solver->add_clause(-s.bad_act, s.cnf->encode(bad));
    s.bad = bad;
    s.lift_solver->add_clause(-s.lift_bad_act);
    s.lift_bad_act = s.lift_solver->new_var();
    s.lift_solver->add_clause(-s.lift_bad_act, s.lift_cnf->encode(bad));
}

bool IC3SatKLiveHandler::find_lasso(std::size_t k)
{
    if (!bmc_) return false;
    // The search resumes from the depth already reached, so growing k repeats no work. A false
    // result means no lasso was found up to k, or that bounded search is off.
    while (bmc_->reached_depth() < k) {
        if (lb_is_false(bmc_->step())) return true;
    }
    return false;
}

bool IC3SatKLiveHandler::get_counterexample(CubeVector &out)
{
    // The lasso lives in the bounded prover, separate from the trace kept by IC3SatCexHandler.
    return bmc_ ? bmc_->get_counterexample(out) : false;
}

IC3SatDebugger::IC3SatDebugger() = default;
IC3SatDebugger::~IC3SatDebugger() = default;

void IC3SatDebugger::set_core(IC3CoreState *core)
{
    IC3Module::set_core(core);
    // The base call has to come first, since get_factory reads the options through core_.
    unroller_.reset(get_factory()->make_unroller(*core->model));
}

IC3SolverFactory *IC3SatDebugger::get_factory()
{
    // Looked up by name on each call; being virtual, it lets a derived debugger switch solvers,
    // managers and unroller together.
    return sat_solver_factory(*core_->options);
}

IC3SatSolver *IC3SatDebugger::make_solver()
{
    return get_factory()->make_solver(*core_->model, *core_->options, false);
}

CnfManager *IC3SatDebugger::make_cnf_manager(IC3SatSolver *solver)
{
    return get_factory()->make_cnf_manager(*core_->model, solver, false);
}

AigLiteral IC3SatDebugger::unroll(AigLiteral l, int step)
{
    return unroller_->at_time(l, step);
}

AigLiteral IC3SatDebugger::get_init()
{
    return core_->model->get_init();
}

AigLiteral IC3SatDebugger::get_trans()
{
    // Returns the model's own relation, even for an engine whose initializer loads a different
    // one.
    return core_->model->get_trans();
}

} // namespace drev::ic3
