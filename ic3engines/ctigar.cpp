#include "ic3engines/ctigar.h"

#include <algorithm>
#include <set>

namespace drev::ic3 {

namespace {

// The literal of an atom term under its leading negations; false when the
// term is no atom.
bool as_lit(TermManager *tm, const Term *t, SmtLit &out)
{
    bool neg = false;
    while (t->get_symbol() == tm->get_not_symbol()) {
        neg = !neg;
        t = t->get_arg(0);
    }
    if (!Environment::is_atom_head(tm, t)) return false;
    out = smt_lit(t, neg);
    return true;
}

// The numerals of the system's formulas, and their negations (t <= c is
// also -t >= -c).
std::set<Number> system_numbers(TermManager *tm, const std::vector<const Term *> &formulas)
{
    std::set<Number> out;
    TermSet seen;
    std::vector<const Term *> stack(formulas.begin(), formulas.end());
    while (!stack.empty()) {
        const Term *u = stack.back();
        stack.pop_back();
        if (!seen.insert(u).second) continue;
        Number n;
        if (u->get_arity() == 0 && tm->get_number(u->get_symbol(), &n)) {
            out.insert(n);
            n.negate();
            out.insert(n);
        }
        for (uint64_t i = 0; i < u->get_arity(); ++i) stack.push_back(u->get_arg(i));
    }
    return out;
}

// The lifting solvers serve this many queries before they are built anew,
// so that the activation clauses of old queries do not pile up.
constexpr unsigned lifting_uses = 12;

} // namespace

CTIGAR::CTIGAR(Logger &logger, SmtModelManager &model, OptionsManager &options)
    : logger_(logger), options_(options), shared_(model), sys_(shared_.sys),
      initializer_(get_solver_factory("drevlin-smt"), *this), extractor_(shared_), model_generalizer_(*this),
      cex_handler_(get_solver_factory("drevlin-smt-model"), *this),
      cube_blocker_(options.get_bool("ic3smt", "cube_semsub")), obligation_manager_(*this)
{
    // No cube generalizer: the lemmas are generalized by the core's
    // dropping of literals only.
    core_ = std::make_unique<IC3Core>(&logger, &model, &options, &initializer_, &extractor_, &model_generalizer_,
                                      nullptr, &cex_handler_, &cube_blocker_, nullptr, &obligation_manager_,
                                      nullptr, &debugger_);
}

CTIGAR::~CTIGAR()
{
    release_core();
}

void CTIGAR::Initializer::set_core(IC3CoreState *core)
{
    if (core->is_liveness()) throw Prover::error("liveness not yet supported by CTIGAR", -1);
    IC3SmtInitializer::set_core(core);
    // The cubes are valuations of predicates, a failed drop's predecessor
    // a valuation too: the candidate narrowed to the predicates it
    // satisfies is often blocked where the candidate is not. Above the
    // initial frame the drops go from the predicates of smallest rank (the
    // Boolean variables', init's and the property's atoms), so that the
    // lemmas keep those of the transition formula, which tell apart what
    // the frames reach. At the first frame a cube is refuted against init
    // itself, where the queries over the transition's atoms alone are the
    // hard ones, and the other engines' order stays. Solver calls, with the
    // order of the other engines and no narrowing / with both:
    // hcai array_fill2 21,373 / 11,551, sally simple_startup2.2 28,897 /
    // 18,445; with the new order at the first frame too, sally
    // scenario2_revised_strict took 8 more queries of about a second each
    // (without narrowing 17 more, and simple_startup2.2 64,486 calls).
    core->generalize_ascending_from = 2;
    core->generalize_narrow = true;
    core->remember_init_cores = false;
}

void CTIGAR::Initializer::initialize()
{
    IC3SmtInitializer::initialize();
    e_.setup();
}

// The first predicates: the Boolean state variables, the state atoms of
// init and of the property, and
// with "refine_add_extra_preds" those of the transition formula (at most
// "max_init_preds" of them when that is positive). Predicates of earlier
// proofs stay.
void CTIGAR::setup()
{
    obligations_.clear();
    by_cube_.clear();
    made_ = Made();
    pending_count_ = 0;
    lift_.reset();
    lift_bad_.reset();
    // Boolean state variables are predicates of their own.
    std::vector<const Term *> atoms;
    for (const Term *v : sys_.state())
        if (sys_.is_bool(v)) atoms.push_back(v);
    TermSet seen;
    sys_.atoms(sys_.init(), atoms, seen);
    sys_.atoms(shared_.prop(core()), atoms, seen);
    add_predicates(atoms);
    if (options_.get_bool("ctigar", "refine_add_extra_preds")) {
        std::vector<const Term *> extra;
        sys_.atoms(sys_.trans(), extra, seen);
        uint32_t max = options_.get_uint("ctigar", "max_init_preds");
        if (max > 0 && extra.size() > max) extra.resize(max);
        add_predicates(extra);
    }
    // The predicates of earlier proofs, for this proof's solver.
    for (const Term *p : preds_) shared_.to_model_cube(core(), {smt_lit(p)}, false);
}

unsigned CTIGAR::add_predicates(const std::vector<const Term *> &terms)
{
    unsigned added = 0;
    for (const Term *a : terms) {
        std::vector<const Term *> atoms;
        TermSet seen;
        sys_.atoms(a, atoms, seen);
        for (const Term *t : atoms) {
            const Term *c = sys_.over_state(t) ? t : sys_.to_cur(t);
            // Atoms that mix the two states, or hold inputs, say nothing
            // about one state.
            if (!sys_.over_state(c) || !Environment::is_atom_head(sys_.tm(), c)) continue;
            if (!pred_set_.insert(c).second) continue;
            preds_.push_back(c);
            // The main solver assigns every atom it knows in its models,
            // consistently with the theories: the predicate's value in a
            // model is then at hand, even where the values of the state
            // variables do not fix it (an uninterpreted function of them).
            if (core().solver) shared_.to_model_cube(core(), {smt_lit(c)}, false);
            ++added;
        }
    }
    return added;
}

TermCube CTIGAR::model_values(const std::vector<const Term *> &vars)
{
    TermCube out;
    for (const Term *v : vars) {
        const Term *val = shared_.variable_value(v);
        if (!val) continue;
        if (sys_.is_bool(v)) {
            out.push_back(sys_.value_literal(v, val));
            continue;
        }
        // An arithmetic value as two bounds: the solver takes bounds as
        // atoms. Any other value (a bit-vector, say) has no order here.
        TermManager *tm = sys_.tm();
        const Type *ty = v->get_type();
        if (ty != tm->get_int_type() && ty != tm->get_real_type()) {
            out.push_back(tm->make_equal(v, val));
            continue;
        }
        out.push_back(tm->make_leq(val, v));
        out.push_back(tm->make_leq(v, val));
    }
    return out;
}

// A predicate is fixed by the cube when all its variables are; its value
// is then the one in any state of the cube: in the main solver's model when
// that is such a state (`in_main`), else in a model of the cube itself.
SmtCube CTIGAR::abstract_cube(const TermCube &concrete, bool in_main)
{
    TermManager *tm = sys_.tm();
    TermSet fixed;
    for (const Term *l : concrete) for_each_var(tm, l, [&](const Term *v) { return fixed.insert(v), true; });
    std::unique_ptr<SmtQuery> q;
    SmtCube out;
    for (const Term *p : preds_) {
        if (!for_each_var(tm, p, [&](const Term *v) { return fixed.contains(v); })) continue;
        const Term *val = in_main ? shared_.atom_value(p) : nullptr;
        if (!val) {
            if (!q) {
                q = std::make_unique<SmtQuery>(tm, engine_config(options_, SolverKind::solver, sys_));
                for (const Term *l : concrete) q->add(l);
                if (q->solve({}) != 1) return SmtCube();
            }
            val = q->value(p);
        }
        if (val == tm->get_true_term()) {
            out.push_back(smt_lit(p));
        } else if (val == tm->get_false_term()) {
            out.push_back(smt_lit(p, true));
        }
    }
    sort_cube(out);
    return out;
}

void CTIGAR::reset_lifting()
{
    Configuration cfg = engine_config(options_, SolverKind::solver, sys_);
    lift_ = std::make_unique<SmtQuery>(sys_.tm(), cfg);
    lift_->add(sys_.tm()->make_not(sys_.trans()));
    lift_bad_ = std::make_unique<SmtQuery>(sys_.tm(), cfg);
    lift_uses_ = 0;
}

// The concrete predecessor (or bad state) of the main solver's model,
// lifted to the values that the step to the successor (or the violation of
// the property) needs, and abstracted. The transition relation need not be
// total: a cube all of whose states step into the successor cube under
// some inputs is one where NOT T fails under the model's inputs and
// next-state values (which lie in the successor cube). When the abstract
// cube is not such a cube, the full abstraction of the state is kept and
// the concrete cube goes with the obligation the core makes of it next.
SmtCube CTIGAR::model_cube(bool successor)
{
    TermManager *tm = sys_.tm();
    made_ = Made();
    TermCube state = model_values(sys_.state());
    if (!successor) pending_count_ = 0;
    if (!lift_ || lift_uses_++ >= lifting_uses - 1) reset_lifting();
    SmtQuery *lq = successor ? lift_.get() : lift_bad_.get();
    const Term *act = nullptr;
    std::vector<SmtLit> a;
    if (!successor) {
        act = lq->new_act();
        lq->add_guarded(act, shared_.prop(core()));
        a.push_back(smt_lit(act));
    }
    auto push = [&](const TermCube &c, std::vector<const Term *> *kept) {
        for (const Term *l : c) {
            SmtLit x;
            if (!as_lit(tm, l, x)) continue;
            a.push_back(x);
            if (kept) kept->push_back(l);
        }
    };
    if (successor) {
        push(model_values(sys_.inputs()), nullptr);
        push(model_values(sys_.next()), nullptr);
    }
    const size_t m = a.size();
    TermCube lits;
    push(state, &lits);
    TermCube lifted = state;
    // Lifting is off with either of its limits 0.
    const bool lifting = options_.get_bool("ctigar", "use_lifting") && core().settings.genmodel_maxiter > 0 &&
                         core().settings.genmodel_maxfail > 0;
    if (lifting && lq->solve(a) == 0) {
        std::vector<SmtLit> failed = lq->failed();
        std::sort(failed.begin(), failed.end());
        lifted.clear();
        for (size_t i = 0; i < lits.size(); ++i) {
            if (std::binary_search(failed.begin(), failed.end(), a[m + i])) lifted.push_back(lits[i]);
        }
    }
    SmtCube abs = abstract_cube(lifted, true);
    made_.lifted = lifted;
    if (successor) {
        a.resize(m);
        a.insert(a.end(), abs.begin(), abs.end());
        if (lq->solve(a) == 0) {
            std::vector<SmtLit> failed = lq->failed();
            std::sort(failed.begin(), failed.end());
            SmtCube needed;
            for (SmtLit l : abs)
                if (std::binary_search(failed.begin(), failed.end(), l)) needed.push_back(l);
            abs = std::move(needed);
            ++num_lifting_successes_;
        } else {
            // The unlifted cube: every predicate at its value in the state,
            // also those over the variables that lifting dropped.
            made_.failed = true;
            abs = abstract_cube(state, true);
            ++num_lifting_failures_;
        }
    }
    if (act) lq->retire(act);
    made_.set = true;
    return abs;
}

void CTIGAR::ModelGeneralizer::generalize_model(int, Cube &, Cube &, const Cube *successor, Cube &out)
{
    IC3CoreState &s = *core_;
    SmtCube abs;
    {
        CpuSpan span(s.generalize_model_time);
        abs = e_.model_cube(successor != nullptr);
    }
    out = e_.shared_.to_model_cube(s, abs, true);
    std::sort(out.begin(), out.end(), cube_lit_less);
    out.erase(std::unique(out.begin(), out.end()), out.end());
    e_.made_.cube = out;
}

std::vector<const Term *> CTIGAR::frame_clauses(int level)
{
    std::vector<const Term *> out;
    const IC3CoreState &s = core();
    for (size_t k = static_cast<size_t>(std::max(level, 1)); k < s.frames.size(); ++k) {
        for (const FrameCube &r : s.frames[k]) {
            if (r.active) out.push_back(sys_.clause_term(shared_.to_smt(r.lits)));
        }
    }
    return out;
}

bool CTIGAR::concrete_inductive(const TermCube &c, int level, bool refine, unsigned &added)
{
    TermManager *tm = sys_.tm();
    added = 0;
    SmtQuery q(tm, engine_config(options_, SolverKind::itp, sys_));
    // The interpolant is taken on the side of the frame's image: it speaks
    // of what the frame reaches rather than of the concrete values of the
    // cube, whose bounds would otherwise be split ever finer.
    const int frame_group = q.env().create_itp_group();
    q.env().set_itp_group(frame_group);
    q.add(sys_.trans());
    if (level <= 1) {
        q.add(sys_.init());
    } else {
        for (const Term *f : frame_clauses(level - 1)) q.add(f);
    }
    const Term *cube = tm->get_true_term();
    for (const Term *l : c) cube = tm->make_and(cube, l);
    q.add(tm->make_not(cube));
    int g = q.env().create_itp_group();
    q.env().set_itp_group(g);
    q.add(sys_.to_next(cube));
    if (q.solve({}) != 0) return false;
    if (!refine) return true;
    CpuSpan span(refinement_time_);
    ++num_refinements_;
    const Term *itp = nullptr;
    try {
        itp = q.env().get_interpolant({frame_group});
    } catch (const Exception &) {
        // No interpolant for this refutation: nothing is refined.
    }
    if (!itp) return true;
    // The frame side holds the cube's negation, so the interpolant may cut
    // a term exactly at its value in the cube: such a cut takes out the
    // cube's point and what lies beyond it along the term, and the next
    // concrete cube the search meets lies just inside it. Over the reals
    // those cubes can converge to a limit that no cut reaches (a clock at
    // -3/2, -5/4, -9/8, ... towards -1, one predicate per obligation
    // without end). A cut of a real term at its value in the cube is
    // taken only at a number the system's formulas hold; a refinement
    // left with nothing new adds nothing, and the obligation goes on as
    // without refinement.
    std::vector<const Term *> atoms;
    TermSet seen;
    sys_.atoms(itp, atoms, seen);
    TermSet fixed;
    for (const Term *l : c) for_each_var(tm, l, [&](const Term *v) { return fixed.insert(v), true; });
    std::unique_ptr<SmtQuery> point;
    std::set<Number> numbers;
    std::vector<const Term *> kept;
    for (const Term *a : atoms) {
        const Term *cur = sys_.over_state(a) ? a : sys_.to_cur(a);
        const Term *t = nullptr;
        Number k;
        int kind = 0;
        if (!sys_.over_state(cur) || !read_number_bound(tm, cur, t, k, kind) || t->get_type() != tm->get_real_type() ||
            !for_each_var(tm, t, [&](const Term *v) { return fixed.contains(v); })) {
            kept.push_back(a);
            continue;
        }
        if (!point) {
            point = std::make_unique<SmtQuery>(tm, engine_config(options_, SolverKind::solver, sys_));
            for (const Term *l : c) point->add(l);
            if (point->solve({}) != 1) return true;
            numbers = system_numbers(tm, {sys_.init(), sys_.trans(), shared_.prop(core())});
        }
        const Term *val = point->value(t);
        Number v;
        if (!val || val->get_arity() != 0 || !tm->get_number(val->get_symbol(), &v) || !(v == k) ||
            numbers.contains(k)) {
            kept.push_back(a);
            continue;
        }
        logger_.section("IC3") << set_level(4) << "ctigar: cut at the cube's point left out: "
                               << tm->term_to_string(cur) << endl;
    }
    added = add_predicates(kept);
    return true;
}

// A consecution abstraction failure is counted along the chain; once the
// count passes the threshold (0: never) the concrete query's interpolant
// refines the predicates and the obligation's cube is abstracted anew.
bool CTIGAR::retry_obligation(int idx, int level)
{
    if (idx < 0 || !obligations_[size_t(idx)].has_concrete) {
        pending_count_ = 0;
        return false;
    }
    Concrete &o = obligations_[size_t(idx)].concrete;
    pending_count_ = o.count;
    uint32_t threshold = options_.get_uint("ctigar", "refine_caf_threshold");
    // One refinement per obligation: interpolants over real clocks can
    // split a cube into ever finer bounds without end.
    bool refine = threshold != 0 && uint32_t(o.count) + 1 > threshold && !o.refined;
    unsigned added = 0;
    if (!concrete_inductive(o.cube, level, refine, added)) return false;
    ++num_consecution_failures_;
    if (!refine) {
        pending_count_ = o.count + 1;
        return false;
    }
    SmtCube refined = abstract_cube(o.cube, false);
    if (added == 0 || refined == obligations_[idx].cube) {
        pending_count_ = o.count + 1;
        return false;
    }
    logger_.section("IC3") << set_level(3) << "ctigar: refined a counterexample to induction with " << added
                           << " predicates" << endl;
    obligations_[idx].cube = std::move(refined);
    o.count = 0;
    o.refined = true;
    return true;
}

// A chain that a concrete path follows is a counterexample. Otherwise the
// unrolled chain (init, the cubes, the transitions between them and the
// violation) is unsatisfiable, and the interpolant at a cut between two
// steps gives predicates over the state there.
bool CTIGAR::concretize(const std::vector<int> &chain)
{
    std::vector<const SmtCube *> cubes;
    for (int i : chain) cubes.push_back(&obligations_[size_t(i)].cube);
    return cex_handler_.concretize(cubes);
}

bool CTIGAR::check_counterexample(const std::vector<int> &chain)
{
    if (concretize(chain)) return true;
    CpuSpan span(refinement_time_);
    ++num_refinements_;
    const Term *prop = shared_.prop(core());
    TermManager *tm = sys_.tm();
    TermUnroller u(sys_);
    SmtQuery q(tm, engine_config(options_, SolverKind::itp, sys_));
    const size_t n = chain.size();
    std::vector<int> groups;
    for (size_t k = 0; k <= n; ++k) {
        int g = q.env().create_itp_group();
        groups.push_back(g);
        q.env().set_itp_group(g);
        unsigned t = static_cast<unsigned>(k);
        if (k == n) {
            q.add(tm->make_not(u.at_time(prop, t - 1)));
            continue;
        }
        if (k == 0) {
            q.add(u.at_time(sys_.init(), 0));
        } else {
            q.add(u.at_time(sys_.trans(), t - 1));
        }
        q.add(u.at_time(sys_.cube_term(obligations_[chain[k]].cube), t));
    }
    unsigned added = 0;
    int res = q.solve({});
    logger_.section("IC3") << set_level(4) << "ctigar: chain of " << n << " steps, unrolled answer " << res << endl;
    // "refine_max_steps" bounds the cuts, from the initial state on, whose
    // interpolants gave new predicates (0: every cut).
    const uint32_t max_steps = options_.get_uint("ctigar", "refine_max_steps");
    uint32_t refined_steps = 0;
    if (res == 0) {
        for (size_t cut = 1; cut <= n && (max_steps == 0 || refined_steps < max_steps); ++cut) {
            std::vector<int> a(groups.begin(), groups.begin() + cut);
            try {
                const Term *itp = q.env().get_interpolant(a);
                const Term *back = itp ? u.untime(itp) : nullptr;
                unsigned here = back ? add_predicates({back}) : 0;
                added += here;
                refined_steps += here > 0;
                logger_.section("IC3") << set_level(4) << "ctigar: cut " << cut << ": "
                                       << (itp ? tm->term_to_string(itp) : std::string("none")) << endl;
            } catch (const Exception &e) {
                logger_.section("IC3") << set_level(4) << "ctigar: no interpolant: " << e.message() << endl;
            }
        }
    }
    // No interpolant speaks of new atoms over the state: the values of the
    // chain's lifted states become predicates, so that the abstraction
    // tells those states apart from now on.
    if (added == 0) {
        std::vector<const Term *> values;
        for (int i : chain) {
            const TermCube &l = obligations_[size_t(i)].lifted;
            values.insert(values.end(), l.begin(), l.end());
        }
        added = add_predicates(values);
    }
    if (added == 0) throw Prover::error("refinement failure", -5);
    logger_.section("IC3") << set_level(3) << "ctigar: refined a spurious counterexample with " << added
                           << " predicates" << endl;
    return false;
}

// The initial-state check's obligation stands for any initial bad state:
// the main solver holds the concrete system, so one exists.
bool CTIGAR::CexHandler::check_counterexample(std::vector<ProofObligation *> &queue)
{
    const auto *first = static_cast<const Obligation *>(queue.front());
    if (first->idx < 0) return IC3SmtCexHandler::check_counterexample(queue);
    std::vector<int> chain;
    for (const ProofObligation *p = first; p; p = p->next) chain.push_back(static_cast<const Obligation *>(p)->idx);
    if (e_.check_counterexample(chain)) return true;
    queue.clear();
    return false;
}

// A new blocking run (or the initial-state check) starts with obligation 0.
// The cube model_cube read last becomes the record of its obligation, with
// the count of consecution failures along the chain so far. A cube that
// meets the initial states is blocked in no frame: its chain is a
// counterexample candidate at once, as an obligation at level 0.
ProofObligation *CTIGAR::Obligations::make_obligation(Cube *cube, int level, int seq, ProofObligation *next)
{
    if (seq == 0) {
        e_.obligations_.clear();
        e_.by_cube_.clear();
    }
    auto *po = new Obligation(cube, level, seq);
    po->next = next;
    auto it = e_.by_cube_.find(cube);
    if (it != e_.by_cube_.end()) {
        po->idx = it->second;
    } else if (e_.made_.set && e_.made_.cube == *cube) {
        Record r;
        r.cube = e_.shared_.to_smt(*cube);
        r.lifted = std::move(e_.made_.lifted);
        if (e_.made_.failed) {
            r.has_concrete = true;
            r.concrete = Concrete{r.lifted, e_.pending_count_};
        }
        po->idx = static_cast<int>(e_.obligations_.size());
        e_.obligations_.push_back(std::move(r));
        e_.by_cube_[cube] = po->idx;
        if (level > 0 && core_->intersects_init(*cube)) po->level = 0;
    }
    e_.made_ = Made();
    return po;
}

bool CTIGAR::Obligations::retry(ProofObligation *po)
{
    int idx = static_cast<Obligation *>(po)->idx;
    if (!e_.retry_obligation(idx, po->level)) return false;
    Cube c = e_.shared_.to_model_cube(*core_, e_.obligations_[size_t(idx)].cube, true);
    std::sort(c.begin(), c.end(), cube_lit_less);
    *po->cube = std::move(c);
    if (core_->intersects_init(*po->cube)) po->level = 0;
    return true;
}

Stats CTIGAR::get_stats()
{
    Stats s = core_->get_stats();
    add_stat(s, "num_predicates", unsigned(preds_.size()));
    add_stat(s, "num_refinements", num_refinements_);
    add_stat(s, "refinement_time", refinement_time_);
    add_stat(s, "num_lifting_abstraction_successes", num_lifting_successes_);
    add_stat(s, "num_lifting_abstraction_failures", num_lifting_failures_);
    add_stat(s, "num_consecution_abstraction_failures", num_consecution_failures_);
    return s;
}

} // namespace drev::ic3
