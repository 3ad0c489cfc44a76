#include "ic3engines/ipa_ic3.h"

#include <algorithm>

#include "ic3engines/cnf_manager.h"
#include "ic3engines/encodings.h"
#include "smt/utils/resources.h"

namespace drev::ic3 {

IC3SmtAbsInitializer::IC3SmtAbsInitializer(IC3SolverFactory *factory, IC3SmtShared &shared)
    : IC3SmtInitializer(factory, shared), sh_(shared)
{
}

IC3SmtAbsInitializer::~IC3SmtAbsInitializer() = default;

// A property or init with many atoms would give as many initial
// predicates: above the size limit the property becomes one state variable
// and init a single reset state.
void IC3SmtAbsInitializer::prepare_model()
{
    OptionsManager &o = *core_->options;
    SmtModelManager &m = sh_.model;
    const int prop_index = core_->prop_index;
    uint32_t t = o.get_uint("tarmel", "max_init_preds");
    size_t a = 0, b = 0;
    if (t > 0) {
        a = count_atoms(m, sh_.sys.init());
        b = count_atoms(m, sh_.sys.property(prop_index));
    }
    if (o.get_bool("tarmel", "make_simple_property") || (t > 0 && a + b > t)) encode_simple_property(m, prop_index);
    if (!m.reset_lit() && (o.get_bool("tarmel", "add_initial_reset") || (t > 0 && a > t))) encode_initial_reset(m);
}

// Every proof starts with a new abstraction over the model as the
// preprocessing and the k-liveness encoding left it; the refiner checks
// the property whose violation is searched for (the first k-liveness bound
// of a liveness property).
void IC3SmtAbsInitializer::set_core(IC3CoreState *core)
{
    IC3Module::set_core(core);
    prepare_model();
    IC3SmtInitializer::set_core(core);
    // Predecessors are valuations of the predicates: so are the witnesses
    // that keep a lemma from moving up.
    core->witness_literals = &pred_lits_;
    // So are the steps kept from satisfiable queries, which answer most of
    // the failing drops and pushes; a failed drop narrows the candidate to
    // the predicates its predecessor satisfies.
    core->kept_steps = kKeptSteps;
    core->generalize_narrow = true;
    // The predicates are assumed, and dropped, in the order of their nodes,
    // the earliest first: the refinements' predicates, made last, stay in
    // the lemmas (in the order of concrete IC3, the latest terms dropped
    // first, Fischer with five processes took twice the solver calls).
    core->query_rank = nullptr;
    // A blocked obligation goes up again above the level its lemma
    // reached, as in the term-level engine before the core: CHC problems
    // of sally and hcai under the solver seeds 1-6 took 0.86 times the
    // solver calls (geometric mean; om1 general_3_4, 3_3, simple_startup2.2,
    // array_fill2; approx.4 the same).
    core->requeue_above_lemma = true;
    witness_states_.clear();
    core->concrete_witness = [this] { return keep_witness_state(); };
    core->concrete_value = [this](std::int64_t id, AigLiteral l) { return witness_value(id, l); };
    IC3SmtShared *sh = &sh_;
    core->implied = [sh](const Cube &rest, AigLiteral l) {
        const SmtLit x = sh->to_lit(l);
        return CubeBounds(sh->sys.tm(), sh->to_smt(rest)).decides(lit_atom(x)) == (lit_negated(x) ? 0 : 1);
    };
    preds_.clear();
    pred_lits_.clear();
    pred_set_.clear();
    refiner_.reset();
    abs_ = std::make_unique<SmtAbstractor>(sh_.sys);
    refiner_ = std::make_unique<SmtItpAbsRefiner>(sh_.sys, *abs_, sh_.model, *core->options);
    const int i = core->prop_index;
    refiner_->set_model(core->is_liveness() ? next_klive_bound(sh_.model, i, 0) : sh_.sys.property(i));
    // Symmetry (ipa_symmetry.h) for invariants: the images of every
    // blocked cube are blocked with it.
    core->cube_images = nullptr;
    core->image_asked = nullptr;
    if (!core->is_liveness()) refiner_->use_symmetry(core->options->get_string("tarmel", "symmetry"));
    if (const IpaSymmetry *sym = refiner_->symmetry_tried()) {
        core->logger->section("IC3") << set_level(2) << "symmetry candidates: "
                                     << core->options->get_string("tarmel", "symmetry") << endl;
        core->logger->section("IC3") << set_level(1) << "symmetry: " << sym->num_generators() << " of "
                                     << sym->num_candidates() << " swaps of alike processes proved" << endl;
    }
    if (refiner_->symmetry()) {
        // The loaded predicates by the node of their literal.
        core->cube_images = [this, by_node = HashMap<AigLiteral, size_t>(), loaded = size_t(0)](
                                const Cube &c, int level, std::vector<Cube> &out) mutable {
            IpaSymmetry *sym = refiner_->symmetry();
            if (!sym) return false;
            for (; loaded < pred_lits_.size(); ++loaded) by_node.emplace(aig_positive(pred_lits_[loaded]), loaded);
            auto pred_of = [&](AigLiteral node, AigLiteral &lit) -> const Term * {
                auto it = by_node.find(node);
                if (it == by_node.end()) return nullptr;
                lit = pred_lits_[it->second];
                return preds_[it->second];
            };
            return sym->cube_orbit(c, level, sh_.model, pred_of, out);
        };
        core->image_asked = [this](const Cube &c, int level, std::uint64_t pass) {
            IpaSymmetry *sym = refiner_->symmetry();
            return sym && sym->image_asked(c, level, pass);
        };
    }
}

// The main solver holds init and the negated property over the concrete
// state, and under trans_act the transition formula with the abstract
// companions in place of the next-state variables, with the links of the
// initial predicates.
AigLiteral IC3SmtAbsInitializer::transition()
{
    return sh_.model.to_aig(abs_->abstract(sh_.sys.trans(), true));
}

void IC3SmtAbsInitializer::load_trans(IC3SatSolver *solver, CnfManager *cnf, int init_act, int trans_act,
                                      int bad_act, int not_init_act)
{
    IC3SmtInitializer::load_trans(solver, cnf, init_act, trans_act, bad_act, not_init_act);
    if (solver == core_->solver) add_predicates(refiner_->initial_predicates());
}

void IC3SmtAbsInitializer::add_predicates(const std::vector<const Term *> &preds)
{
    IC3CoreState &s = *core_;
    s.solver->suspend_level();
    for (const Term *p : preds) {
        ++num_predicates_;
        if (!sh_.sys.over_state(p) || !pred_set_.insert(p).second) continue;
        load_predicate(p);
    }
    s.solver->resume_level();
}

// The predicate gets a solver variable, so that its value is read off the
// main solver's assignment, and the link of its next-state version
// narrows the abstract transition relation.
void IC3SmtAbsInitializer::load_predicate(const Term *p)
{
    IC3CoreState &s = *core_;
    SmtModelManager &m = sh_.model;
    AigLiteral a = m.to_aig(p);
    preds_.push_back(p);
    pred_lits_.push_back(a);
    define_leaf(a);
    s.cnf->encode(a);
    // The link is made over the next-state version that the blocking
    // queries assume for the cube literal (the model's get_next of its
    // node), which need not be the node of the predicate's own next-state
    // term: the node's term may be a simplified form of the predicate.
    const Term *pn = sh_.sys.to_next(p);
    AigLiteral n = m.get_next(a);
    define_leaf(n);
    AigLiteral link = aig_iff(m.aig(), n, m.to_aig(solver_form(abs_->abstract(pn, true), false)));
    s.solver->add_clause(-s.trans_act, s.cnf->encode(link));
}

std::int64_t IC3SmtAbsInitializer::keep_witness_state()
{
    IC3CoreState &s = *core_;
    if (s.depth() < static_cast<int>(kLongSearch)) return -1;
    auto *smt = static_cast<IC3SmtSolver *>(s.solver);
    ConcreteState st;
    for (const Term *v : sh_.sys.state()) {
        const Term *val = smt->variable_value(v);
        if (!val) return -1;
        st.values[v] = val;
    }
    witness_states_.push_back(std::move(st));
    return static_cast<std::int64_t>(witness_states_.size()) - 1;
}

int IC3SmtAbsInitializer::witness_value(std::int64_t id, AigLiteral l)
{
    ConcreteState &st = witness_states_[static_cast<size_t>(id)];
    const Term *t = sh_.model.to_term(aig_positive(l));
    if (!t) return 0;
    int v = st.value(sh_.sys.tm(), t);
    if (v < 0) return 0;
    return (v == 1) != aig_is_negated(l) ? 1 : -1;
}

void IC3SmtAbsModelExtractor::extract_model(int, Cube &state, Cube &)
{
    IC3CoreState &s = *core_;
    for (AigLiteral a : init_.predicate_lits()) {
        int l = s.cnf->lookup(a);
        state.push_back(l && lb_is_false(s.solver->model_value(l)) ? aig_not(a) : a);
    }
    std::sort(state.begin(), state.end(), cube_lit_less);
    state.erase(std::unique(state.begin(), state.end()), state.end());
}

void IC3SmtAbsModelGeneralizer::generalize_model(int, Cube &state, Cube &, const Cube *, Cube &out)
{
    IC3CoreState &s = *core_;
    CpuSpan span(s.generalize_model_time);
    out = state;
    sh_.encode_model_cube(s, out, true);
}

void IC3SmtAbsCexHandler::set_core(IC3CoreState *core)
{
    IC3SmtCexHandler::set_core(core);
    path_.clear();
    path_solver_.reset();
    permanent_changes_ = 0;
}

std::vector<SmtCube> IC3SmtAbsCexHandler::chain_cubes(const ProofObligation *first)
{
    std::vector<SmtCube> trace = static_cast<const IC3SmtAbsObligation *>(first)->prefix;
    for (const ProofObligation *p = first; p; p = p->next) trace.push_back(sh_.to_smt(*p->cube));
    return trace;
}

bool IC3SmtAbsCexHandler::check_counterexample(std::vector<ProofObligation *> &queue)
{
    const auto *first = static_cast<const IC3SmtAbsObligation *>(queue.front());
    // Initial states that violate the property: the main solver holds both
    // concretely.
    if (!first->next && first->prefix.empty() && concrete_chain(first, true)) return true;
    CpuSpan span(refinement_time);
    ++num_refinements;
    std::vector<SmtCube> trace = chain_cubes(first);
    // Along long paths the concrete checks get the cubes without their
    // implied bounds (the same states, far fewer atoms at each step).
    if (trace.size() >= kLongSearch) {
        for (SmtCube &c : trace) c = drop_implied_bounds(sh_.sys.tm(), c);
    }
    SmtItpAbsRefiner &r = init_.refiner();
    if (!r.refine(trace)) {
        std::vector<TermCube> cex;
        r.get_counterexample(cex);
        keep_path(std::move(cex));
        return true;
    }
    Logger &log = *core_->logger;
    log.section("IC3") << set_level(3) << "refinement " << num_refinements << ": " << r.new_predicates().size()
                       << " new predicates" << endl;
    for (const Term *p : r.new_predicates())
        log.section("IC3") << set_level(4) << "  " << sh_.sys.tm()->term_to_string(p) << endl;
    init_.add_predicates(r.new_predicates());
    size_t known = first->prefix.empty() ? 0 : first->prefix.size() + 1;
    queue.clear();
    extend_path(trace, known);
    return false;
}

bool IC3SmtAbsCexHandler::path_current() const
{
    return path_solver_ && sh_.sys.init() == path_init_ && sh_.sys.trans() == path_trans_ &&
           permanent_changes_ == path_permanent_;
}

void IC3SmtAbsCexHandler::sync_path()
{
    if (path_current()) return;
    path_.clear();
    path_init_ = sh_.sys.init();
    path_trans_ = sh_.sys.trans();
    path_permanent_ = permanent_changes_;
    path_solver_ =
        std::make_unique<SmtQuery>(sh_.sys.tm(), engine_config(*core_->options, SolverKind::solver, sh_.sys));
    path_trans_act_ = path_solver_->add_guarded(path_trans_);
    path_init_act_ = path_solver_->add_guarded(path_init_);
}

const SmtCube *IC3SmtAbsCexHandler::state_cube(PathState &s)
{
    const std::vector<const Term *> &preds = init_.predicates();
    if (s.cube_preds == preds.size()) return &s.cube;
    for (; s.cube_preds < preds.size(); ++s.cube_preds) {
        const Term *p = preds[s.cube_preds];
        int v = s.state.value(sh_.sys.tm(), p);
        if (v < 0) return nullptr;
        s.cube.push_back(smt_lit(p, v == 0));
    }
    sort_cube(s.cube);
    return &s.cube;
}

bool IC3SmtAbsCexHandler::known_path(IC3SmtAbsObligation &po)
{
    const int level = po.level;
    if (level < static_cast<int>(kLongSearch) || static_cast<size_t>(level) >= path_.size()) return false;
    if (!path_current()) return false;
    if (!path_[static_cast<size_t>(level)].state.holds(sh_.sys.tm(), sh_.to_smt(*po.cube))) return false;
    std::vector<SmtCube> cubes;
    for (int i = 0; i < level; ++i) {
        const SmtCube *c = state_cube(path_[static_cast<size_t>(i)]);
        if (!c) return false;
        cubes.push_back(*c);
    }
    po.prefix = std::move(cubes);
    po.level = 0;
    return true;
}

bool IC3SmtAbsCexHandler::read_state(bool next, PathState &out)
{
    const std::vector<const Term *> &state = sh_.sys.state();
    for (size_t j = 0; j < state.size(); ++j) {
        const Term *val = path_solver_->value(next ? sh_.sys.next()[j] : state[j]);
        if (!val) return false;
        out.state.values[state[j]] = val;
    }
    return true;
}

// The states of the kept path that the trace's cubes hold stay (the first
// `known` are known to), the rest go; then one concrete step after the
// other into the trace's next cube, up to the cube before the bad one.
void IC3SmtAbsCexHandler::extend_path(const std::vector<SmtCube> &trace, size_t known)
{
    // Short paths are walked again at little cost; the chains a kept path
    // would give them change the refinements on models with many short
    // spurious paths, mostly for the worse.
    size_t n = trace.size();
    // The path's solver knows nothing of the constraints of parameter
    // synthesis.
    if (n < kLongSearch || permanent_changes_ > 0) return;
    sync_path();
    SmtSystem &sys = sh_.sys;
    TermManager *tm = sys.tm();
    size_t i = std::min(known, path_.size());
    while (i < path_.size() && i + 1 < n && path_[i].state.holds(tm, trace[i])) ++i;
    path_.resize(i);
    SmtQuery &q = *path_solver_;
    for (; i + 1 < n; ++i) {
        std::vector<SmtLit> a;
        // The cube's literals on atoms are assumed as they are; a predicate
        // that is a formula (the image of a bit predicate under a swap of
        // alike processes is a disjunction of the swapped values) goes in
        // under an activation variable of its own, since the solver assumes
        // atoms only.
        const Term *formulas = tm->get_true_term();
        auto assume = [&](const Term *atom, bool negated) {
            if (Environment::is_atom_head(tm, atom))
                a.push_back(smt_lit(atom, negated));
            else
                formulas = tm->make_and(formulas, negated ? tm->make_not(atom) : atom);
        };
        if (i == 0) {
            a.push_back(smt_lit(path_init_act_));
            for (SmtLit l : trace[0]) assume(lit_atom(l), lit_negated(l));
        } else {
            a.push_back(smt_lit(path_trans_act_));
            const Term *at = tm->get_true_term();
            for (const Term *v : sys.state()) at = tm->make_and(at, sys.value_literal(v, path_[i - 1].state.values[v]));
            a.push_back(smt_lit(q.add_scratch(at)));
            for (SmtLit l : trace[i]) assume(sys.to_next(lit_atom(l)), lit_negated(l));
        }
        if (formulas != tm->get_true_term()) a.push_back(smt_lit(q.add_scratch(formulas)));
        if (q.solve(a) != 1) break;
        PathState s;
        if (!read_state(i > 0, s)) break;
        path_.push_back(std::move(s));
    }
}

// A new blocking run starts with obligation 0. Only the predecessors the
// core found may follow the kept path: a blocked obligation made again a
// level up keeps its cube.
ProofObligation *IC3SmtAbsObligations::make_obligation(Cube *cube, int level, int seq, ProofObligation *next)
{
    if (seq == 0) made_.clear();
    auto *po = new IC3SmtAbsObligation(cube, level, seq);
    po->next = next;
    if (made_.insert(cube).second && next) cex_.known_path(*po);
    return po;
}

// The constraint relates next-state variables, which the solver reaches
// only through their abstract companions.
void IC3SmtAbsKLiveHandler::add_transition_constraint(const Term *c)
{
    IC3CoreState &s = *core_;
    AigLiteral a = sh_.model.to_aig(init_.abstractor().abstract(c, true));
    s.solver->add_clause(-s.trans_act, s.cnf->encode(a));
}

void IC3SmtAbsKLiveHandler::bound_raised(const Term *prop, const std::vector<const Term *> &atoms)
{
    SmtItpAbsRefiner &r = init_.refiner();
    r.set_property(prop);
    r.add_predicates(atoms);
    init_.add_predicates(atoms);
}

void add_abs_module_stats(Stats &s, const IC3SmtAbsInitializer &init, const IC3SmtAbsCexHandler &cex)
{
    add_stat(s, "num_predicates", init.num_predicates());
    add_stat(s, "num_refinements", cex.num_refinements);
    add_stat(s, "refinement_time", cex.refinement_time);
    if (const IpaSymmetry *sym = init.refiner_tried_symmetry()) {
        add_stat(s, "num_symmetry_generators", static_cast<unsigned>(sym->num_generators()));
        add_stat(s, "num_symmetry_candidates", static_cast<unsigned>(sym->num_candidates()));
        add_stat(s, "num_symmetric_images", static_cast<unsigned>(sym->num_images));
        add_stat(s, "symmetry_given_up", sym->given_up() ? 1u : 0u);
    }
}

IC3SmtAbs::IC3SmtAbs(Logger &logger, SmtModelManager &model, OptionsManager &options)
    : shared_(model), initializer_(get_solver_factory("drevlin-smt"), shared_), extractor_(initializer_),
      model_generalizer_(shared_), cex_handler_(get_solver_factory("drevlin-smt-model"), shared_, initializer_),
      cube_blocker_(options.get_bool("ic3smt", "cube_semsub")), klive_handler_(shared_, cex_handler_, initializer_),
      obligations_(cex_handler_)
{
    // No cube generalizer: the lemmas are generalized by the core's
    // dropping of literals only.
    core_ = std::make_unique<IC3Core>(&logger, &model, &options, &initializer_, &extractor_, &model_generalizer_,
                                      nullptr, &cex_handler_, &cube_blocker_, &klive_handler_, &obligations_,
                                      nullptr, nullptr);
    initializer_.set_klive_handler(&klive_handler_);
    initializer_.set_init_solver(true);
}

IC3SmtAbs::~IC3SmtAbs()
{
    release_core();
}

Stats IC3SmtAbs::get_stats()
{
    Stats s = core_->get_stats();
    add_abs_module_stats(s, initializer_, cex_handler_);
    return s;
}

} // namespace drev::ic3
