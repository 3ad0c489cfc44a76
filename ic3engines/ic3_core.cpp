// The IC3 core: its state, the basic queries, the main loop, k-liveness,
// statistics, witness and counterexample. Blocking is in ic3_core_block.cpp,
// generalization and propagation in ic3_core_generalize.cpp, the frames in
// ic3_core_frames.cpp.
//
// All frames live in one incremental main solver. The clauses of frames[i]
// are guarded by frame_acts[i]; frame F_k is the conjunction of frames[j]
// for j >= k (and init for k = 0), so a query selects F_k by assuming
// frame_acts[j] for j >= k and their negations below. Init, trans and the
// negated property are guarded the same way, so one solver answers every
// kind of query by its assumptions alone.
#include "ic3engines/ic3_core.h"

#include <typeinfo>

#include "ic3engines/cnf_manager.h"
#include "ic3engines/model_manager.h"
#include "ic3engines/options_manager.h"
#include "smt/utils/resources.h"

namespace drev::ic3 {

void add_stat(Stats &s, const char *name, unsigned value)
{
    s.emplace_back(name, std::to_string(value));
}

void add_stat(Stats &s, const char *name, double seconds)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", seconds);
    s.emplace_back(name, buf);
}

IC3CoreSettings read_core_settings(const OptionsManager &o)
{
    IC3CoreSettings s;
    s.use_relind = o.get_bool("ic3core", "use_relind");
    s.try_norelind = o.get_bool("ic3core", "try_norelind");
    s.short_cex = o.get_bool("ic3core", "short_cex");
    s.use_ctg = o.get_bool("ic3core", "use_ctg");
    s.solve_approx_limit = o.get_uint("ic3core", "solve_approx_limit");
    s.max_frames = o.get_uint("ic3core", "max_frames");
    s.indgen_down_maxfail = o.get_uint("ic3core", "indgen_down_maxfail");
    s.indgen_maxiter = o.get_uint("ic3core", "indgen_maxiter");
    s.genmodel_maxfail = o.get_uint("ic3core", "genmodel_maxfail");
    s.genmodel_maxiter = o.get_uint("ic3core", "genmodel_maxiter");
    s.min_k = o.get_uint("klive", "min_k");
    s.max_k = o.get_uint("klive", "max_k");
    return s;
}

Stats core_stats(const IC3CoreCounters &s, bool ctg, bool liveness)
{
    Stats r;
    if (liveness) add_stat(r, "live_reached_k", s.live_reached_k);
    add_stat(r, "num_solve_calls", s.num_solve_calls);
    add_stat(r, "num_solve_sat_calls", s.num_solve_sat_calls);
    add_stat(r, "num_solve_unsat_calls", s.num_solve_unsat_calls);
    add_stat(r, "num_added_cubes", s.num_added_cubes);
    add_stat(r, "num_subsumed_cubes", s.num_subsumed_cubes);
    if (ctg) add_stat(r, "num_added_ctgs", s.num_added_ctgs);
    add_stat(r, "num_gc_frame", s.num_gc_frame);
    add_stat(r, "num_reset_main", s.num_reset_main);
    add_stat(r, "num_try_blocking", s.num_try_blocking);
    add_stat(r, "rec_block_cube_time", s.rec_block_cube_time);
    add_stat(r, "propagate_forward_time", s.propagate_forward_time);
    add_stat(r, "generalize_model_time", s.generalize_model_time);
    add_stat(r, "generalize_and_push_time", s.generalize_and_push_time);
    if (ctg) add_stat(r, "ctg_time", s.ctg_time);
    add_stat(r, "try_blocking_time", s.try_blocking_time);
    add_stat(r, "gc_frame_time", s.gc_frame_time);
    add_stat(r, "solve_time", s.solve_time);
    add_stat(r, "solve_sat_time", s.solve_sat_time);
    add_stat(r, "solve_unsat_time", s.solve_unsat_time);
    add_stat(r, "prove_time", s.prove_time);
    return r;
}

bool IC3CoreState::is_liveness() const
{
    return model->properties()[prop_index].kind == 1;
}

void IC3CoreState::release_solvers()
{
    decision_scope.reset();
    delete cnf;
    delete solver;
    delete lift_cnf;
    delete lift_solver;
    delete init_cnf;
    delete init_solver;
    cnf = nullptr;
    solver = nullptr;
    lift_cnf = nullptr;
    lift_solver = nullptr;
    init_cnf = nullptr;
    init_solver = nullptr;
    init_solver_init = 0;
}

bool IC3CoreState::solve(const std::vector<int> &a, bool approximate)
{
    return solve(a, approximate, QueryScope::all, nullptr, nullptr);
}

bool IC3CoreState::solve(const std::vector<int> &a, bool approximate, QueryScope scope, const Cube *next,
                         const Cube *cube)
{
    ++num_solve_calls;
    double start = get_cpu_time();
    bool sat;
    struct ScopeGuard {
        DecisionScope *s;
        ~ScopeGuard()
        {
            if (s) s->close();
        }
    } guard{decision_scope.get()};
    auto scoped = [&](QueryScope q) {
        guard.s->open(q, next, cube);
        // First with the leaves of the cones only, then, for a query that
        // needs real search, with their gates too. A satisfiable answer
        // takes about one decision per variable of the scope; a few hundred
        // more mean search, which is faster over the gates.
        lbool r = solver->solve_limited(a, scope_budget + guard.s->size());
        if (lb_is_undef(r)) {
            guard.s->add_gates();
            return solver->solve(a);
        }
        return lb_is_true(r);
    };
    if (settings.solve_approx_limit != 0 && approximate) {
        if (guard.s) guard.s->open(scope, next, cube);
        sat = !lb_is_false(solver->solve_limited(a, settings.solve_approx_limit));
    } else if (guard.s) {
        sat = scoped(scope);
    } else if (!cnf->branches_on_gates()) {
        // Branching on the circuit's inputs only is fast for the usual small
        // queries and hopeless for a hard one; a query that uses up the
        // budget is asked again with the gates branched on too.
        lbool r = solver->solve_limited(a, gate_budget);
        if (lb_is_undef(r)) {
            cnf->branch_on_gates();
            sat = solver->solve(a);
        } else {
            sat = lb_is_true(r);
        }
    } else {
        sat = solver->solve(a);
    }
    count_solve(start, sat);
    return sat;
}

void IC3CoreState::count_solve(double start, bool sat)
{
    double d = get_cpu_time() - start;
    solve_time += d;
    if (sat) {
        solve_sat_time += d;
        ++num_solve_sat_calls;
    } else {
        solve_unsat_time += d;
        ++num_solve_unsat_calls;
    }
}

// The init solver holds the init it was built for; should the model's init
// change, the main solver (whose init_act follows it) answers instead.
bool IC3CoreState::init_solver_holds_init()
{
    return init_solver && init_solver_init == model->get_init();
}

bool IC3CoreState::solve_init(const std::vector<int> &a, bool approximate)
{
    if (!init_solver_holds_init()) return solve(a, approximate, QueryScope::states, nullptr, nullptr);
    ++num_solve_calls;
    double start = get_cpu_time();
    bool sat = settings.solve_approx_limit != 0 && approximate
                   ? !lb_is_false(init_solver->solve_limited(a, settings.solve_approx_limit))
                   : init_solver->solve(a);
    count_solve(start, sat);
    return sat;
}

int IC3CoreState::init_lit(AigLiteral l)
{
    if (!init_solver_holds_init()) return cnf->lookup(l);
    return init_cnf->encode(l);
}

ClauseHandle IC3CoreState::add_cube_clause(const Cube &cube, int guard)
{
    std::vector<int> c;
    c.reserve(cube.size() + 1);
    c.push_back(guard);
    for (AigLiteral l : cube) c.push_back(-cnf->lookup(l));
    return solver->add_clause(c);
}

bool IC3CoreState::intersects_init(const Cube &c)
{
    assumptions.clear();
    assumptions.push_back(init_act);
    assumptions.push_back(-trans_act);
    assumptions.push_back(-bad_act);
    for (int a : frame_acts) assumptions.push_back(-a);
    return init_query(assumptions, c, false);
}

// Most models start from one state or from a cube of latch values. Then a
// cube meets the initial states exactly when none of its literals
// contradicts init; generalization asks this for every literal it tries to
// drop, so reading it off the cube saves most of the solver calls.
bool IC3CoreState::init_is_cube()
{
    if (constrained_) return false;
    AigLiteral init = model->get_init();
    if (init == init_seen_) return init_cube_;
    init_seen_ = init;
    init_lits_.clear();
    init_cube_ = model->is_boolean();
    std::vector<AigLiteral> stack{init};
    while (init_cube_ && !stack.empty()) {
        AigLiteral l = stack.back();
        stack.pop_back();
        const AigNode *n = aig_node(l);
        if (l == model->aig().true_literal()) continue;
        if (!aig_is_negated(l) && !n->is_leaf()) {
            stack.push_back(n->child0);
            stack.push_back(n->child1);
        } else if (n->is_input() && model->is_state_var(aig_positive(l))) {
            auto it = init_lits_.find(n);
            if (it != init_lits_.end() && it->second != l) init_cube_ = false; // init is unsatisfiable
            init_lits_[n] = l;
        } else {
            init_cube_ = false;
        }
    }
    return init_cube_;
}

bool IC3CoreState::init_query(const std::vector<int> &base, const Cube &lits, bool approximate)
{
    if (init_is_cube()) {
        bool all_state = true;
        for (AigLiteral l : lits) {
            const AigNode *n = aig_node(l);
            if (!n->is_input() || !model->is_state_var(aig_positive(l))) {
                all_state = false;
                break;
            }
        }
        if (all_state) {
            for (AigLiteral l : lits) {
                auto it = init_lits_.find(aig_node(l));
                if (it != init_lits_.end() && it->second != l) return false;
            }
            return true;
        }
    }
    if (model->get_init() != cores_init_) {
        init_cores_.clear();
        cores_init_ = model->get_init();
    }
    if (remember_init_cores) {
        const FrameCube asked(lits);
        for (const FrameCube &k : init_cores_) {
            if (k.subsumes(asked)) return false;
        }
    }
    // The init solver holds init alone: its queries assume the cube only.
    if (init_solver_holds_init())
        assumptions.clear();
    else if (&base != &assumptions)
        assumptions = base;
    size_t n = assumptions.size();
    // Over theories init is seldom a cube, but a literal that no initial
    // state satisfies keeps every cube holding it away from them: such
    // literals are remembered (the initial states only shrink during a
    // proof), which spares most of generalization's queries of init.
    if (!model->is_boolean()) {
        for (AigLiteral l : lits) {
            auto it = init_misses_.find(l);
            if (it == init_misses_.end()) {
                assumptions.push_back(init_lit(l));
                bool meets = solve_init(assumptions, false);
                assumptions.resize(n);
                it = init_misses_.emplace(l, !meets).first;
            }
            if (it->second) return false;
        }
    }
    for (AigLiteral l : lits) assumptions.push_back(init_lit(l));
    bool r = solve_init(assumptions, approximate);
    if (!r && remember_init_cores) {
        // A refutation (never a query that gave up): the literals it
        // needed exclude the initial states.
        HashSet<int> conflict;
        (init_solver_holds_init() ? init_solver : solver)->get_conflict(conflict);
        Cube core;
        for (size_t i = 0; i < lits.size(); ++i) {
            if (conflict.find(-assumptions[n + i]) != conflict.end()) core.push_back(lits[i]);
        }
        if (init_cores_.size() == max_init_cores) init_cores_.erase(init_cores_.begin());
        init_cores_.emplace_back(core);
    }
    assumptions.resize(n);
    return r;
}

CoreShortcutAudit &core_shortcut_audit()
{
    static CoreShortcutAudit audit;
    return audit;
}

void IC3CoreState::reset_witnesses()
{
    constrained_ = false;
    init_misses_.clear();
    init_cores_.clear();
    witness_vars_.clear();
    witness_lits_.clear();
    witness_vals_.clear();
    steps_.clear();
    steps_next_ = 0;
    step_answer_ = -1;
    witness_pos_.clear();
    witness_next_lits_.clear();
    if (witness_literals) {
        witnesses_ = !is_liveness();
        return;
    }
    witnesses_ = model->is_boolean() && !is_liveness();
    if (!witnesses_) return;
    std::uint64_t top = 0;
    for (AigLiteral v : model->state_vars()) {
        int l = cnf->lookup(v);
        if (!l) continue;
        witness_vars_.push_back(v);
        witness_lits_.push_back(l);
        top = std::max(top, aig_node(v)->id);
    }
    witness_vals_.assign(size_t(top) + 1, 0);
}

const std::vector<AigLiteral> &IC3CoreState::witness_domain()
{
    if (!witness_literals) return witness_vars_;
    const std::vector<AigLiteral> &v = *witness_literals;
    for (size_t i = witness_lits_.size(); i < v.size(); ++i) {
        witness_lits_.push_back(cnf->lookup(v[i]));
        const size_t id = size_t(aig_node(v[i])->id);
        if (witness_vals_.size() <= id) witness_vals_.resize(id + 1, 0);
    }
    return v;
}

// A literal once found to miss the initial states misses them under the
// constraint too; one found to meet them is asked again anyway.
void IC3CoreState::add_permanent(AigLiteral c)
{
    if (c == model->aig().true_literal()) return;
    solver->suspend_level();
    solver->add_clause(cnf->encode(c));
    solver->resume_level();
    if (init_solver) init_solver->add_clause(init_cnf->encode(c));
    constrained_ = true;
    for (Frame &f : frames) {
        for (FrameCube &r : f) r.stuck.level = -1;
    }
    steps_.clear();
    steps_next_ = 0;
    step_answer_ = -1;
}

// The witness domain's positions by node, for the kept steps' look-ups.
void IC3CoreState::index_domain(const std::vector<AigLiteral> &vars)
{
    for (size_t i = witness_next_lits_.size(); i < vars.size(); ++i) {
        AigLiteral nx = model->get_next(aig_positive(vars[i]));
        witness_next_lits_.push_back(nx ? cnf->lookup(nx) : 0);
        const size_t id = size_t(aig_node(vars[i])->id);
        if (witness_pos_.size() <= id) witness_pos_.resize(id + 1, 0);
        if (!witness_pos_[id]) witness_pos_[id] = std::int32_t(i) + 1;
    }
}

// Node values: a witness literal that is a negation is true where its node
// is false. The successor's value of a literal is that of its node's
// next-state version, as the blocking queries assume it.
void IC3CoreState::keep_step()
{
    if (!steps_on()) return;
    const std::vector<AigLiteral> &vars = witness_domain();
    index_domain(vars);
    KeptStep w;
    w.cur.assign(vars.size(), 0);
    w.succ.assign(vars.size(), 0);
    for (size_t i = 0; i < vars.size(); ++i) {
        if (int l = witness_lits_[i]) {
            lbool b = solver->model_value(l);
            if (!lb_is_undef(b)) w.cur[i] = (lb_is_true(b) != aig_is_negated(vars[i])) ? 1 : -1;
        }
        if (int l = witness_next_lits_[i]) {
            lbool b = solver->model_value(l);
            if (!lb_is_undef(b)) w.succ[i] = lb_is_true(b) ? 1 : -1;
        }
    }
    if (steps_.size() < kept_steps) {
        steps_.push_back(std::move(w));
    } else {
        steps_[steps_next_] = std::move(w);
        steps_next_ = (steps_next_ + 1) % steps_.size();
    }
}

signed char IC3CoreState::step_value(const std::vector<signed char> &vals, AigLiteral l) const
{
    const std::uint64_t id = aig_node(l)->id;
    if (id >= witness_pos_.size() || !witness_pos_[id]) return 0;
    const size_t p = size_t(witness_pos_[id]) - 1;
    signed char v = p < vals.size() ? vals[p] : 0;
    return aig_is_negated(l) ? static_cast<signed char>(-v) : v;
}

// Frame records are only added at the end of a frame, and a clean-up
// (which removes the inactive ones) forgets what was counted. A record
// that the state may lie in rules out its frame and every frame below
// for good: the frames only shrink, and a record that replaces it (pushed
// or subsuming) lies at the same level or higher and holds the state too.
bool IC3CoreState::step_in_frame(KeptStep &w, int level)
{
    if (level < 1 || size_t(level) <= w.violated) return false;
    if (w.checked.size() < frames.size()) {
        w.checked.resize(frames.size(), 0);
        w.epochs.resize(frames.size(), 0);
    }
    for (size_t k = frames.size(); k-- > size_t(level);) {
        const Frame &f = frames[k];
        // Only a clean-up of this frame moved its records.
        if (w.epochs[k] != frame_epochs[k]) {
            w.checked[k] = 0;
            w.epochs[k] = frame_epochs[k];
        }
        for (std::uint32_t &j = w.checked[k]; j < f.size(); ++j) {
            const FrameCube &r = f[j];
            if (!r.active) continue;
            bool missed = false;
            for (AigLiteral l : r.lits) {
                if (step_value(w.cur, l) < 0) {
                    missed = true;
                    break;
                }
            }
            if (!missed) {
                w.violated = std::max(w.violated, k);
                return false;
            }
        }
    }
    return true;
}

bool IC3CoreState::step_unblocks(const Cube &cand, int level, bool relative, Cube *kept)
{
    if (!steps_on() || level < 2 || steps_.empty()) return false;
    for (KeptStep &w : steps_) {
        bool in = true, outside = false;
        for (AigLiteral l : cand) {
            if (step_value(w.succ, l) <= 0) {
                in = false;
                break;
            }
            if (step_value(w.cur, l) < 0) outside = true;
        }
        if (!in || (relative && !outside) || !step_in_frame(w, level - 1)) continue;
        step_answer_ = &w - steps_.data();
        if (kept) {
            kept->clear();
            for (AigLiteral l : cand) {
                if (step_value(w.cur, l) > 0) kept->push_back(l);
            }
        }
        return true;
    }
    return false;
}

void IC3CoreState::read_witness(StateWitness &w, int level, bool concrete)
{
    const std::vector<AigLiteral> &vars = witness_domain();
    size_t n = vars.size(), words = (n + 63) / 64;
    w.bits.assign(2 * words, 0);
    w.level = level;
    w.n = std::uint32_t(n);
    w.concrete = concrete && step_answer_ < 0 && concrete_witness ? concrete_witness() : -1;
    if (step_answer_ >= 0) {
        // The last blocking query was answered by a kept step, not by a
        // model of the solver: the witness is the step's state.
        const KeptStep &k = steps_[size_t(step_answer_)];
        for (size_t i = 0; i < n && i < k.cur.size(); ++i) {
            if (!k.cur[i]) continue;
            w.bits[i / 64] |= std::uint64_t(1) << (i % 64);
            if ((k.cur[i] > 0) != aig_is_negated(vars[i])) w.bits[words + i / 64] |= std::uint64_t(1) << (i % 64);
        }
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        lbool b = witness_lits_[i] ? solver->model_value(witness_lits_[i]) : lb_undef;
        if (lb_is_undef(b)) {
            // Only a query deciding a scope leaves state variables open, and
            // then any values of them complete the state (see ic3_core_scope.h).
            if (!decision_scope) w.level = -1;
            continue;
        }
        w.bits[i / 64] |= std::uint64_t(1) << (i % 64);
        if (lb_is_true(b)) w.bits[words + i / 64] |= std::uint64_t(1) << (i % 64);
    }
}

// The witness came from a query for a cube with every literal of `cand`,
// so its successor lies in `cand`. It is still a predecessor in F_{level-1}
// outside `cand` when some literal of `cand` is false in it (relative
// induction), every active record of frames level-1 .. N has a literal
// false in it (the inactive ones are subsumed by active ones), and for
// level 1 every literal of init (a cube) is true in it: the state variables
// it leaves open are then free, whatever their values. The values are kept
// by node: a witness literal that is a negation is true where its node is
// false.
bool IC3CoreState::witness_holds(const StateWitness &w, const Cube &cand, int level)
{
    if (!witnesses_ || w.level < 1 || w.level > level) return false;
    const std::vector<AigLiteral> &vars = witness_domain();
    size_t n = std::min<size_t>(w.n, vars.size()), words = (size_t(w.n) + 63) / 64;
    for (size_t i = 0; i < n; ++i) {
        std::uint64_t bit = std::uint64_t(1) << (i % 64);
        if (w.bits[i / 64] & bit) {
            bool v = ((w.bits[words + i / 64] & bit) != 0) != aig_is_negated(vars[i]);
            witness_vals_[aig_node(vars[i])->id] = v ? 1 : -1;
        }
    }
    auto excluded = [&](const Cube &c) {
        for (AigLiteral l : c) {
            signed char v = value_of(l);
            if (v < 0 || (v == 0 && w.concrete >= 0 && concrete_value(w.concrete, l) < 0)) return true;
        }
        return false;
    };
    bool holds = excluded(cand);
    if (holds && level == 1) {
        holds = init_is_cube();
        for (auto it = init_lits_.begin(); holds && it != init_lits_.end(); ++it) holds = value_of(it->second) > 0;
    }
    for (size_t i = size_t(level - 1); holds && i < frames.size(); ++i) {
        for (const FrameCube &r : frames[i]) {
            if (r.active && !excluded(r.lits)) {
                holds = false;
                break;
            }
        }
    }
    for (size_t i = 0; i < n; ++i) witness_vals_[aig_node(vars[i])->id] = 0;
    return holds;
}

IC3Core::IC3Core(Logger *logger, ModelManager *model, OptionsManager *options, IC3Initializer *initializer,
                 IC3ModelExtractor *extractor, IC3ModelGeneralizer *model_generalizer,
                 IC3CubeGeneralizer *cube_generalizer, IC3CexHandler *cex_handler, IC3CubeBlocker *cube_blocker,
                 IC3KLiveHandler *klive_handler, IC3ProofObligationManager *po_manager,
                 IC3ProgressPrinter *progress_printer, IC3Debugger *debugger)
    : logger_(logger), model_(model), options_(options), initializer_(initializer), extractor_(extractor),
      model_generalizer_(model_generalizer), cube_generalizer_(cube_generalizer), cex_handler_(cex_handler),
      cube_blocker_(cube_blocker), klive_handler_(klive_handler), po_manager_(po_manager),
      progress_printer_(progress_printer), debugger_(debugger)
{
    state_.logger = logger;
    state_.model = model;
    state_.options = options;
}

void IC3Core::log_line(const char *op, int number)
{
    logger_->section("IC3") << set_level(4) << "[" << op << ":" << number << "] ";
}

void IC3Core::init(int prop_index)
{
    state_.prop_index = prop_index;
    state_.settings = read_core_settings(*options_);
    IC3Module *mods[] = {initializer_, extractor_, model_generalizer_, cube_generalizer_, cex_handler_,
                         cube_blocker_, klive_handler_, po_manager_, debugger_};
    for (IC3Module *m : mods) {
        if (m) m->set_core(&state_);
    }
    initializer_->initialize();
    state_.reset_witnesses();
}

void IC3Core::add_frame()
{
    state_.frames.emplace_back();
    state_.frame_dead.push_back(0);
    state_.frame_epochs.push_back(++state_.epochs_made);
    state_.frame_acts.push_back(state_.solver->new_var());
}

void IC3Core::reset_main()
{
    ++state_.num_reset_main;
    state_.solver->reset_search_state();
    state_.temp_clauses = 0;
}

ProofObligation *IC3Core::make_obligation(Cube *cube, int level, int seq, ProofObligation *next)
{
    if (po_manager_) return po_manager_->make_obligation(cube, level, seq, next);
    auto *po = new ProofObligation(cube, level, seq);
    po->next = next;
    return po;
}

bool IC3Core::check_cex(std::vector<ProofObligation *> &queue)
{
    if (queue.front()->level != 0) return false;
    return cex_handler_->check_counterexample(queue);
}

bool IC3Core::get_bad_cube(Cube &out)
{
    IC3CoreState &s = state_;
    int n = s.depth();
    s.assumptions.clear();
    for (int i = 0; i < n; ++i) s.assumptions.push_back(-s.frame_acts[i]);
    s.assumptions.push_back(-s.trans_act);
    s.assumptions.push_back(n == 0 ? s.init_act : -s.init_act);
    s.assumptions.push_back(s.frame_acts[n]);
    s.assumptions.push_back(s.bad_act);
    if (!s.solve(s.assumptions, false, QueryScope::states, nullptr, nullptr)) return false;
    Cube state, inputs;
    extract_model(n, state, inputs);
    generalize_model(n, state, inputs, nullptr, out);
    return true;
}

bool IC3Core::check_init()
{
    IC3CoreState &s = state_;
    s.assumptions.clear();
    s.assumptions.push_back(-s.trans_act);
    s.assumptions.push_back(s.init_act);
    s.assumptions.push_back(s.bad_act);
    if (!s.solve(s.assumptions, false, QueryScope::states, nullptr, nullptr)) return true;
    s.cex_cubes.clear();
    s.cex_cubes.push_back(Cube{aig_not(model_->properties()[s.prop_index].formula)});
    std::vector<ProofObligation *> queue{make_obligation(&s.cex_cubes.back(), 0, 0, nullptr)};
    ProofObligation *root = queue.front();
    bool real;
    try {
        real = check_cex(queue);
    } catch (...) {
        delete root;
        throw;
    }
    delete root;
    if (!real) {
        s.cex_cubes.clear();
        return true;
    }
    return false;
}

// The main loop. Each iteration either blocks one bad cube of the newest
// frame F_N (recursively, through proof obligations) or, when F_N has no bad
// state, opens frame N + 1 and pushes every blocked cube as far up as it
// stays blocked. Frames only shrink as cubes are added, so when propagation
// leaves some frame i with no cube of its own, F_i = F_{i+1} is inductive and
// excludes every bad state: the property holds.
lbool IC3Core::prove(int prop_index)
{
    IC3CoreState &s = state_;
    // A second proof (of another property) starts afresh: the frames of the
    // first hold for its property only.
    s.frames.clear();
    s.frame_acts.clear();
    s.frame_dead.clear();
    s.frame_epochs.clear();
    s.cex_cubes.clear();
    s.temp_clauses = s.block_iterations = 0;
    s.num_solve_calls = s.num_solve_sat_calls = s.num_solve_unsat_calls = s.num_added_cubes = 0;
    s.num_subsumed_cubes = s.num_added_ctgs = s.num_reset_main = s.num_gc_frame = s.num_try_blocking = s.num_seeded_cubes = 0;
    s.live_reached_k = 0;
    s.solve_time = s.solve_sat_time = s.solve_unsat_time = s.rec_block_cube_time = 0;
    s.generalize_model_time = s.generalize_and_push_time = s.ctg_time = s.propagate_forward_time = 0;
    s.try_blocking_time = s.gc_frame_time = s.prove_time = 0;
    CpuTimer timer(s.prove_time);
    init(prop_index);
    bool live = s.is_liveness();
    if (live && klive_handler_ && s.settings.min_k > 0) {
        while (s.live_reached_k < s.settings.min_k) s.live_reached_k = klive_handler_->extend_k();
    }
    add_frame();
    if (!live) {
        if (!check_init()) {
            log_line("prove", 100);
            *logger_ << "property violated by initial states" << endl;
            return lb_false;
        }
    } else {
        while (!check_init()) {
            if (!extend_k_liveness()) {
                log_line("prove", 100);
                *logger_ << "property violated by initial states" << endl;
                return lb_false;
            }
        }
    }
    for (;;) {
        Cube cube;
        if (get_bad_cube(cube)) {
            log_line("prove", 110);
            *logger_ << "got bad cube of size " << cube.size() << " at depth " << s.depth() << endl;
            if (!rec_block_cube(cube, s.depth())) {
                if (!live || !extend_k_liveness()) return lb_false;
            }
        } else {
            log_line("prove", 124);
            *logger_ << "current frame satisfies the property, propagate forward" << endl;
            s.block_iterations = 0;
            if (search_bound_cb_) (*search_bound_cb_)(std::uint64_t(s.depth()));
            add_frame();
            if (s.depth() == 1) seed_first_frame();
            bool fixpoint = propagate_blocked_cubes();
            print_progress(s.depth());
            if (fixpoint) return lb_true;
        }
        if (s.settings.max_frames > 0 && s.settings.max_frames < s.frames.size()) return lb_undef;
    }
}

bool IC3Core::extend_k_liveness()
{
    if (!klive_handler_) {
        throw Exception(std::string("K-liveness not supported in ") + typeid(IC3Core *).name());
    }
    IC3CoreState &s = state_;
    if (klive_handler_->find_lasso(size_t(s.depth()))) {
        log_line("extend_k_liveness", 1034);
        *logger_ << "found lasso-shape cex for liveness property" << endl;
        return false;
    }
    unsigned k = klive_handler_->extend_k();
    if (s.settings.max_k > 0 && int(k) > int(s.settings.max_k)) {
        throw Prover::error("exceeded maximum K for K-liveness: " + std::to_string(k), -4);
    }
    s.live_reached_k = k;
    s.cex_cubes.clear();
    log_line("extend_k_liveness", 1053);
    *logger_ << "extending k counter for liveness property to " << k << endl;
    return true;
}

Stats IC3Core::get_stats() const
{
    const IC3CoreState &s = state_;
    return core_stats(s, s.settings.use_ctg, s.prop_index >= 0 && s.is_liveness());
}

// The frames from the first one without records on form an inductive
// invariant: each of their active cubes, negated, is one clause.
bool IC3Core::get_witness(CubeVector &out) const
{
    const IC3CoreState &s = state_;
    if (!s.cex_cubes.empty()) return false;
    if (s.frames.size() < 2) return true;
    bool taking = false;
    for (size_t i = 1; i < s.frames.size(); ++i) {
        if (!taking) {
            taking = s.frames[i].empty();
            continue;
        }
        for (const FrameCube &r : s.frames[i]) {
            if (!r.active) continue;
            Cube clause;
            clause.reserve(r.lits.size());
            for (AigLiteral l : r.lits) clause.push_back(aig_not(l));
            // A cube without literals blocks every state (no state is
            // initial): its clause is false, written as the constant so
            // that the clause stays one.
            if (clause.empty()) clause.push_back(aig_not(s.model->aig().true_literal()));
            out.push_back(std::move(clause));
        }
    }
    return true;
}

bool IC3Core::get_counterexample(CubeVector &out)
{
    if (state_.prop_index >= 0 && state_.is_liveness()) {
        return klive_handler_ ? klive_handler_->get_counterexample(out) : false;
    }
    return cex_handler_->get_counterexample(out);
}

} // namespace drev::ic3
