/*
 * Turns an IC3 search into parameter synthesis: a counterexample that is found becomes a
 * constraint on the parameters, and the search resumes. The shared part asks the region manager
 * for the constraint, passes it to the engine's `add` callback, and removes the used obligation
 * from the queue. Two engines plug into it, one over the plain SMT modules and one inside implicit
 * predicate abstraction, each starting a new region in its counterexample handler's set_core. Two
 * answers run in opposite senses: `add` says true while an initial state is left, whereas the
 * handlers say true when the counterexample stands and the search must end.
 */
#include "ic3engines/param_ic3.h"

#include <algorithm>

#include "ic3engines/cnf_manager.h"

namespace drev::ic3 {

namespace {

// Without a k-liveness bound the bad states would be the live signal's
// violations, and every region blocked for them a wrong one; with one, the
// counterexamples of a bound are no counterexamples of the property.
void refuse_liveness(const SmtModelManager &model, int prop_index)
{
    if (model.properties()[prop_index].kind == 1) {
        throw Exception("liveness properties incompatible with parameter synthesis");
    }
}

// The constraint holds in every state of the proof from now on; the answer
// is whether an initial state is left.
bool add_param_constraint(IC3CoreState &s, SmtModelManager &model, const Term *c)
{
    s.add_permanent(model.to_aig(c));
    // Only the initial states are switched on; the bad states, the transition relation and every
    // frame are assumed off. With two frames the assumptions are {-bad, -trans, init, -f0, -f1},
    // so the answer depends on the initial states and the permanent constraints alone, not on what
    // the frames have learnt.
    std::vector<int> a{-s.bad_act, -s.trans_act, s.init_act};
    for (int act : s.frame_acts) a.push_back(-act);
    return s.solve(a, false);
}

} // namespace

void ParamCexHandler::start(SmtSystem &sys, SmtModelManager &model, OptionsManager &options, const Term *property)
{
    options_ = &options;
    tm_ = sys.tm();
    regions_ = std::make_unique<ParamRegionManager>(sys, options);
    // Throws when "param_monotonic" is set and a parameter is not Boolean, so such a problem fails
    // while the modules are being set up.
    regions_->set_problem(property, model.params);
}

bool ParamCexHandler::handle_cex(const std::vector<SmtCube> &trace, int num_frames, const AddConstraint &add)
{
    // False means that the region covers every value or that no initial state survived; either way
    // the counterexample stands and no trace block is tried.
    if (!block_param_region(trace, add)) return true;
    // The trace block needs an all-SMT projection: it runs only once as
    // many regions were blocked as there are frames.
    if (options_->get_bool("ic3param", "param_blk_ptrace") && num_frames > 0 &&
        static_cast<int>(num_bad_param_regions_) > num_frames - 1) {
        // With three frames this is first reached at the third blocked region (3 > 2). The count
        // is not reset by start(), so regions from earlier proofs of the same engine count too.
        block_param_trace(trace, add);
    }
    return false;
}

bool ParamCexHandler::handle_chain(IC3CoreState &s, const std::vector<SmtCube> &trace,
                                   std::vector<ProofObligation *> &queue, const AddConstraint &add)
{
    if (handle_cex(trace, s.depth(), add)) return true;
    s.logger->section("IC3") << set_level(3) << "blocked bad parameter region [" << num_bad_param_regions_ << "/"
                             << num_bad_param_traces_ << "]" << endl;
    if (s.options->get_bool("ic3param", "param_blk_preg_qflush")) {
        queue.clear();
    } else {
        // Needs a non-empty queue. The remaining obligations keep their place and are tried again
        // under the new constraint.
        queue.erase(queue.begin());
    }
    return false;
}

bool ParamCexHandler::block_param_region(const std::vector<SmtCube> &trace, const AddConstraint &add)
{
    CpuSpan span(block_param_region_time_);
    ++num_bad_param_regions_;
    // Despite its name, the call returns the complement of the bad region, already conjoined to
    // the manager's own region. For Boolean parameters p and q with a first state of p false and q
    // true, it is not (not p and q); under monotonicity only the false p counts and the result is
    // p. If all are true under monotonicity, nothing is left to negate but true, and the result is
    // false.
    const Term *c = regions_->bad_region(trace, true);
    // A bad region that covers every value: nothing is safe.
    if (c == tm_->get_false_term()) return false;
    return add(c);
}

bool ParamCexHandler::block_param_trace(const std::vector<SmtCube> &trace, const AddConstraint &add)
{
    CpuSpan span(block_param_trace_time_);
    ++num_bad_param_traces_;
    // A null result leaves the manager's region unchanged as well, so it and the solver still
    // agree.
    const Term *c = regions_->bad_region(trace, false);
    if (!c) return true; // the projection gave up: nothing is added
    return add(c);
}

bool ParamCexHandler::witness(SmtModelManager &model, CubeVector &out)
{
    // Before the first start() there is no region, and `out` is left untouched; a null final
    // region, by contrast, leaves it empty.
    if (!regions_) return false;
    const Term *r;
    {
        CpuSpan span(param_region_minimization_time_);
        r = regions_->final_region();
    }
    out.clear();
    if (!r) return false;
    out.push_back(Cube{model.to_aig(r)});
    return true;
}

void ParamCexHandler::add_stats(Stats &s) const
{
    add_stat(s, "num_bad_param_regions", num_bad_param_regions_);
    add_stat(s, "num_bad_param_traces", num_bad_param_traces_);
    add_stat(s, "block_param_region_time", block_param_region_time_);
    add_stat(s, "block_param_trace_time", block_param_trace_time_);
    add_stat(s, "param_region_minimization_time", param_region_minimization_time_);
}

// The first module to see the proof: the model is left as it is.
void IC3SmtParamInitializer::set_core(IC3CoreState *core)
{
    // The cast relies on the IC3SmtParam constructor, which takes an SmtModelManager and gives
    // that same object to the core.
    refuse_liveness(static_cast<SmtModelManager &>(*core->model), core->prop_index);
    IC3SmtInitializer::set_core(core);
}

void IC3SmtParamInitializer::initialize()
{
    IC3SmtInitializer::initialize();
    IC3CoreState &s = *core_;
    if (!s.options->get_bool("ic3param", "param_monotonic")) return;
    auto &m = static_cast<SmtModelManager &>(*s.model);
    for (const Term *p : m.params) {
        int l = s.cnf->encode(m.to_aig(p));
        int v = l < 0 ? -l : l;
        s.solver->add_preferred_var(v);
        // The encoding may be a negated variable, so the preferred value follows its sign: for l =
        // -7, variable 7 is tried false first, which makes the parameter true.
        s.solver->set_polarity(v, l < 0 ? lb_false : lb_true);
    }
}

void IC3SmtParamModelGeneralizer::generalize_model(int level, Cube &state, Cube &inputs, const Cube *successor,
                                                   Cube &out)
{
    // The base fills `out` first, and the filter below only removes literals from it. Cubes with a
    // successor are kept whole, since only the cube of a bad state is widened here.
    IC3SmtModelGeneralizer::generalize_model(level, state, inputs, successor, out);
    if (successor) return;
    const Term *prop = sh_.prop(*core_);
    if (prop != prop_) {
        // The atoms are collected again only when the property's term changes, as this runs for
        // every bad state.
        prop_ = prop;
        prop_atoms_.clear();
        std::vector<const Term *> atoms;
        sh_.sys.atoms(prop, atoms, prop_atoms_);
    }
    // For the property x <= 5 and a state with x = 7, the bounds x <= 7 and x >= 7 go, while the
    // negated x <= 5 stays because it is an atom of the property. The sign is stripped before the
    // lookup, since the set holds atoms, not literals.
    out.erase(std::remove_if(out.begin(), out.end(),
                             [&](AigLiteral l) {
                                 const Term *a = sh_.model.to_term(aig_positive(l));
                                 return sh_.reader.is_bound(a) && !prop_atoms_.contains(a);
                             }),
              out.end());
}

void IC3SmtParamCubeGeneralizer::add_region_constraint(const Term *c)
{
    if (itp_) itp_->add_constraint(c);
}

void IC3SmtParamCexHandler::set_core(IC3CoreState *core)
{
    IC3SmtCexHandler::set_core(core);
    param_.start(sh_.sys, sh_.model, *core->options, sh_.sys.property(core->prop_index));
}

bool IC3SmtParamCexHandler::check_counterexample(std::vector<ProofObligation *> &queue)
{
    // The answer is not needed: the call is made for the concrete path it builds.
    IC3SmtCexHandler::check_counterexample(queue);
    std::vector<SmtCube> trace;
    // The cubes are copied out before handle_chain, which removes obligations from the queue.
    for (ProofObligation *p = queue.front(); p; p = p->next) trace.push_back(sh_.to_smt(*p->cube));
    if (param_.handle_chain(*core_, trace, queue, [&](const Term *c) { return add_region(c); })) return true;
    // The path belongs to parameter values that are now excluded; it is kept only when the
    // counterexample stands.
    forget_path();
    return false;
}

bool IC3SmtParamCexHandler::add_region(const Term *c)
{
    // Interpolating generalization and the main solver must work under the same constraint, or
    // interpolants would be computed for states the main solver no longer admits.
    generalizer_.add_region_constraint(c);
    return add_param_constraint(*core_, sh_.model, c);
}

void IC3SmtParamProgressPrinter::print(Logger &log)
{
    log << " [" << param_.num_regions() << "/" << param_.num_traces() << "]";
}

IC3SmtParam::IC3SmtParam(Logger &logger, SmtModelManager &model, OptionsManager &options)
    : shared_(model), initializer_(get_solver_factory("drevlin-smt"), shared_), extractor_(shared_),
      model_generalizer_(options, shared_), cube_generalizer_(options.get_bool("ic3smt", "cubegen_use_itp"), shared_),
      cex_handler_(get_solver_factory("drevlin-smt-model"), shared_, cube_generalizer_),
      cube_blocker_(options.get_bool("ic3smt", "cube_semsub")), progress_printer_(cex_handler_.param())
{
    // The core receives raw pointers to the members of this object, and the printer refers to the
    // counters inside the counterexample handler.
    core_ = std::make_unique<IC3Core>(&logger, &model, &options, &initializer_, &extractor_, &model_generalizer_,
                                      &cube_generalizer_, &cex_handler_, &cube_blocker_, nullptr, nullptr,
                                      &progress_printer_, nullptr);
    initializer_.set_narrow_repair(true);
}

IC3SmtParam::~IC3SmtParam()
{
    // The core is held by the base class and would otherwise outlive the modules it points to,
    // because derived members are destroyed first.
    release_core();
}

Stats IC3SmtParam::get_stats()
{
    Stats s = core_->get_stats();
    add_smt_module_stats(s, cube_generalizer_, model_generalizer_);
    cex_handler_.param().add_stats(s);
    return s;
}

// The first module to see the proof: the model is left as it is.
void IC3SmtAbsParamInitializer::set_core(IC3CoreState *core)
{
    auto &m = static_cast<SmtModelManager &>(*core->model);
    refuse_liveness(m, core->prop_index);
    for (const Term *p : m.params) {
        if (p->get_type() != m.term_manager()->get_bool_type()) {
            throw Exception("Only Boolean parameters allowed with implicit abstraction");
        }
        // A parameter that is already a predicate is not added twice, for instance on a second
        // proof over the same model. The list has to be complete before the base class sees the
        // core below.
        if (std::find(m.predicates.begin(), m.predicates.end(), p) == m.predicates.end()) m.predicates.push_back(p);
    }
    IC3SmtAbsInitializer::set_core(core);
}

void IC3SmtAbsParamCexHandler::set_core(IC3CoreState *core)
{
    IC3SmtAbsCexHandler::set_core(core);
    param_.start(sh_.sys, sh_.model, *core->options, sh_.sys.property(core->prop_index));
}

// The abstraction's own check first (a refinement of it, after which the
// search goes on without the parameters).
bool IC3SmtAbsParamCexHandler::check_counterexample(std::vector<ProofObligation *> &queue)
{
    // False here means that the counterexample was spurious and the abstraction was refined; no
    // region may be blocked for it.
    if (!IC3SmtAbsCexHandler::check_counterexample(queue)) return false;
    IC3CoreState &s = *core_;
    auto add = [&](const Term *c) {
        constrained();
        return add_param_constraint(s, sh_.model, c);
    };
    if (param_.handle_chain(s, chain_cubes(queue.front()), queue, add)) return true;
    forget_path();
    return false;
}

IC3SmtAbsParam::IC3SmtAbsParam(Logger &logger, SmtModelManager &model, OptionsManager &options)
    : shared_(model), initializer_(get_solver_factory("drevlin-smt"), shared_), extractor_(initializer_),
      model_generalizer_(shared_), cex_handler_(get_solver_factory("drevlin-smt-model"), shared_, initializer_),
      cube_blocker_(options.get_bool("ic3smt", "cube_semsub")), klive_handler_(shared_, cex_handler_, initializer_),
      obligations_(cex_handler_), progress_printer_(cex_handler_.param())
{
    core_ = std::make_unique<IC3Core>(&logger, &model, &options, &initializer_, &extractor_, &model_generalizer_,
                                      nullptr, &cex_handler_, &cube_blocker_, &klive_handler_, &obligations_,
                                      &progress_printer_, nullptr);
    // The liveness handler is constructed with the initializer, so the link back can only be made
    // once both exist.
    initializer_.set_klive_handler(&klive_handler_);
    initializer_.set_init_solver(true);
}

IC3SmtAbsParam::~IC3SmtAbsParam()
{
    release_core();
}

Stats IC3SmtAbsParam::get_stats()
{
    Stats s = core_->get_stats();
    add_abs_module_stats(s, initializer_, cex_handler_);
    cex_handler_.param().add_stats(s);
    return s;
}

} // namespace drev::ic3
