#include "ic3engines/smt_ic3.h"

#include <algorithm>

#include "ic3engines/bmc_smt.h"
#include "ic3engines/cnf_manager.h"
#include "ic3engines/encodings.h"
#include "ic3engines/ic3_drev_solver.h"
#include "smt/preprocess/constraint_encoder.h"
#include "smt/utils/resources.h"

namespace drev::ic3 {

namespace {

IC3SmtSolver *smt_solver(IC3CoreState &s) { return static_cast<IC3SmtSolver *>(s.solver); }

} // namespace

void IC3SmtShared::capture(IC3CoreState &s)
{
    values.values.clear();
    values.atom_values.clear();
    IC3SmtSolver *smt = smt_solver(s);
    for (const auto *vars : {&sys.state(), &sys.next(), &sys.inputs()}) {
        for (const Term *v : *vars) {
            if (const Term *val = smt->variable_value(v)) values.values[v] = val;
        }
    }
}

// The atoms the main solver knows are read off its assignment; any other
// is evaluated at the captured values of its variables.
const Term *IC3SmtShared::atom_value(const Term *t)
{
    TermManager *tm = sys.tm();
    int lit = core->cnf->lookup(model.to_aig(t));
    if (lit) {
        lbool b = core->solver->model_value(lit);
        if (!lb_is_undef(b)) return lb_is_true(b) ? tm->get_true_term() : tm->get_false_term();
    }
    int v = values.value(tm, t);
    return v < 0 ? nullptr : v ? tm->get_true_term() : tm->get_false_term();
}

const Term *IC3SmtShared::variable_value(const Term *v)
{
    auto it = values.values.find(v);
    return it == values.values.end() ? nullptr : it->second;
}

const Term *IC3SmtShared::value(const Term *t)
{
    TermManager *tm = sys.tm();
    if (t->get_type() == tm->get_bool_type()) {
        int v = values.value(tm, t);
        return v < 0 ? nullptr : v ? tm->get_true_term() : tm->get_false_term();
    }
    const Term *r = tm->substitute_map(t, values.values, false, false);
    return tm->get_number(r->get_symbol(), nullptr) ? r : nullptr;
}

SmtLit IC3SmtShared::to_lit(AigLiteral l) const
{
    return smt_lit(model.to_term(aig_positive(l)), aig_is_negated(l));
}

AigLiteral IC3SmtShared::to_aig(SmtLit l)
{
    AigLiteral a = model.to_aig(lit_atom(l));
    return lit_negated(l) ? aig_not(a) : a;
}

SmtCube IC3SmtShared::to_smt(const Cube &c) const
{
    SmtCube out;
    out.reserve(c.size());
    for (AigLiteral l : c) out.push_back(to_lit(l));
    sort_cube(out);
    return out;
}

std::uint64_t IC3SmtShared::query_rank(AigLiteral l)
{
    const std::uint64_t node = aig_node(l)->id;
    auto it = ranks.find(node);
    if (it != ranks.end()) return it->second;
    const Term *t = model.to_term(aig_positive(l));
    const std::uint64_t r = t ? t->get_id() : (std::uint64_t(1) << 62) + node;
    ranks.emplace(node, r);
    return r;
}

unsigned IC3SmtShared::literal_width(AigLiteral l)
{
    const std::uint64_t node = aig_node(l)->id;
    auto it = widths.find(node);
    if (it != widths.end()) return it->second;
    unsigned w = 0;
    if (const Term *t = model.to_term(aig_positive(l))) {
        for_each_var(sys.tm(), t, [&w](const Term *) {
            ++w;
            return true;
        });
    }
    widths.emplace(node, w);
    return w;
}

// The literals of cubes are atoms: their nodes are leaves, which the CNF
// manager maps to the solver's permanent atom variables whatever level is
// open. A literal whose node is a gate is encoded with the open level
// closed, so that its clauses stay.
Cube IC3SmtShared::to_model_cube(IC3CoreState &s, const SmtCube &c, bool next)
{
    Cube out;
    out.reserve(c.size());
    for (SmtLit l : c) out.push_back(to_aig(l));
    encode_model_cube(s, out, next);
    return out;
}

void IC3SmtShared::encode_model_cube(IC3CoreState &s, const Cube &c, bool next)
{
    bool gates = false;
    for (AigLiteral a : c) gates |= !aig_node(a)->is_input() || (next && !aig_node(model.get_next(a))->is_input());
    if (gates) s.solver->suspend_level();
    for (AigLiteral a : c) {
        s.cnf->encode(a);
        if (next) s.cnf->encode(model.get_next(a));
    }
    if (gates) s.solver->resume_level();
}

IC3SmtInitializer::IC3SmtInitializer(IC3SolverFactory *factory, IC3SmtShared &shared)
    : IC3SatInitializer(factory), sh_(shared)
{
}

IC3SmtInitializer::~IC3SmtInitializer() = default;

void IC3SmtInitializer::set_core(IC3CoreState *core)
{
    IC3Module::set_core(core);
    sh_.core = core;
    sh_.ranks.clear();
    sh_.widths.clear();
    ConstraintEncoder::Options o;
    o.abstract_ites = true;
    o.term_ite_simplification = true;
    o.ite_minimization = false;
    encoder_ = std::make_unique<ConstraintEncoder>(*sh_.sys.tm(), o, 0);
    // Assumed in the order of their terms, the literals that the blocking
    // queries' conflicts keep are mostly the state's own words (its Boolean
    // variables, init's atoms) rather than the atoms of the steps: lemmas
    // that go up the frames. In the order of the nodes the conflicts kept
    // the transition's atoms first (sally approx.4: 2,864 solver calls and
    // 119 lemmas so, 1,426 and 76 in the order of the terms).
    IC3SmtShared *sh = &sh_;
    core->query_rank = [sh](AigLiteral l) { return sh->query_rank(l); };
    // A literal whose drop failed stays (simple_startup2.2: 4,960 solver
    // calls when each was tried again after every later drop, 3,613 so).
    core->generalize_once = true;
    core->remember_init_cores = true;
    core->seed_cubes = nullptr;
    if (residue_seeds_ && core->options->get_bool("ic3smt", "residue_lemmas"))
        core->seed_cubes = [this] { return residue_cubes(); };
    core->weaker_literals = nullptr;
    init_bounds_.clear();
    init_bounds_made_ = false;
    if (widen_bounds_) core->weaker_literals = [this](AigLiteral l) { return weaker_literals(l); };
    // Where the exact preimages pinned a variable beyond init's bound (x1 =
    // -4 where init has x1 = -2) beside the sum they carry back (x0 + x1 <=
    // -5), the conflict's repair kept the sum: the next preimage gave x0 +
    // 2*x1 <= -7, and so on with ever larger coefficients, one lemma each,
    // where x1 > -4 ends the chain.
    core->literal_width = nullptr;
    if (narrow_repair_) core->literal_width = [sh](AigLiteral l) { return sh->literal_width(l); };
    SmtModelManager &m = sh_.model;
    if (core->is_liveness()) {
        // With a time variable (k-zeno) the counted steps are those that
        // enter a state after time went beyond the bound; a negative
        // increment frequency fixes the bound.
        bool kzeno = m.kzeno_time_var && core->options->get_bool("klive", "use_kzeno");
        bool fixed = core->options->get_int("klive", "kzeno_increment_frequency") < 0;
        if (!m.klive_data[core->prop_index].initialized) encode_klive(m, core->prop_index, kzeno, fixed);
    }
    sh_.sys.reload(m);
}

// Each candidate atom and its next-state version are tied to their
// encodings (define_leaf) before the cube is encoded: the theories would
// take the floor for uninterpreted, and every cube would meet init.
std::vector<Cube> IC3SmtInitializer::residue_cubes()
{
    // The residue atoms go into every query the frames take part in: the
    // candidates stop at a few dozen.
    constexpr int max_modulus = 4;
    constexpr size_t max_cubes = 48;
    IC3CoreState &s = *core_;
    SmtSystem &sys = sh_.sys;
    TermManager *tm = sys.tm();
    std::vector<Cube> out;
    const std::vector<Number> moduli = small_moduli(tm, {sys.init(), sys.trans(), sh_.prop(s)}, max_modulus);
    for_each_residue_atom(tm, moduli, sys.state(), true, max_cubes, false, [&](const Term *atom) {
        AigLiteral a = sh_.model.to_aig(atom);
        s.solver->suspend_level();
        define_leaf(a);
        define_leaf(sh_.model.get_next(a));
        s.solver->resume_level();
        Cube c{aig_not(a)};
        sh_.encode_model_cube(s, c, true);
        out.push_back(std::move(c));
    });
    return out;
}

namespace {

// A bound of a term by a number: t <= c (upper) or c <= t.
struct Bound {
    const Term *term = nullptr;
    const Term *number = nullptr;
    bool upper = false;
};

bool read_bound(TermManager *tm, const Term *a, Bound &b)
{
    if (tm->symbol_tag(a->get_symbol()) != SymbolTag::LEQ || a->get_arity() != 2) return false;
    const Term *l = a->get_arg(0), *r = a->get_arg(1);
    const bool ln = tm->get_number(l->get_symbol(), nullptr), rn = tm->get_number(r->get_symbol(), nullptr);
    if (ln == rn) return false;
    b = rn ? Bound{l, r, true} : Bound{r, l, false};
    return true;
}

Number number_of(TermManager *tm, const Term *t)
{
    Number n;
    tm->get_number(t->get_symbol(), &n);
    return n;
}

} // namespace

// Init's atoms t <= c, c <= t and t = c give t the constant c. A literal
// that bounds t from above (t <= c, or t < c written NOT c <= t) is weaker
// at a larger constant, or at the same one made non-strict; one that bounds
// t from below at a smaller one. The candidates at each constant k of t are
// the non-strict bound and the strict one (x > 0 is the lemma's cube where
// init holds x = 0), the weakest first, so that the lemma's bound is the
// initial states' own where the steps keep it (x <= 0 under x' = 2x from
// -1 <= x <= 0).
std::vector<AigLiteral> IC3SmtInitializer::weaker_literals(AigLiteral l)
{
    IC3CoreState &s = *core_;
    TermManager *tm = sh_.sys.tm();
    if (!init_bounds_made_) {
        init_bounds_made_ = true;
        std::vector<const Term *> atoms;
        TermSet seen;
        sh_.sys.atoms(sh_.sys.init(), atoms, seen);
        for (const Term *a : atoms) {
            Bound b;
            if (read_bound(tm, a, b)) {
                init_bounds_[b.term].push_back(b.number);
            } else if (tm->is_equality(a->get_symbol()) && a->get_arity() == 2 &&
                       a->get_arg(0)->get_type() != tm->get_bool_type()) {
                for (int i = 0; i < 2; ++i)
                    if (tm->get_number(a->get_arg(i)->get_symbol(), nullptr))
                        init_bounds_[a->get_arg(1 - i)].push_back(a->get_arg(i));
            }
        }
    }
    const Term *a = sh_.model.to_term(aig_positive(l));
    Bound b;
    // Over the integers a bound that the preimages move towards init's
    // reaches it; over the reals they halve their way to it for ever. The
    // integer terms stay as they were (aeval s_split_29, unsafe: 13,482
    // solver calls and 6.4 s without widening, 15,061 and 14.2 s with).
    if (!a || !read_bound(tm, a, b) || b.term->get_type() == tm->get_int_type()) return {};
    auto it = init_bounds_.find(b.term);
    if (it == init_bounds_.end()) return {};
    // t <= c bounds t from above, not strictly; NOT t <= c from below,
    // strictly; c <= t from below; NOT c <= t from above, strictly.
    const bool neg = aig_is_negated(l);
    const bool above = b.upper != neg;
    const bool strict = neg;
    const Number c = number_of(tm, b.number);
    struct Candidate {
        Number k;
        bool strict;
        const Term *number;
    };
    std::vector<Candidate> weaker;
    for (const Term *k : it->second) {
        const Number n = number_of(tm, k);
        for (bool st : {false, true}) {
            const bool beyond = above ? c < n : n < c;
            if (beyond || (n == c && strict && !st)) weaker.push_back({n, st, k});
        }
    }
    std::sort(weaker.begin(), weaker.end(), [above](const Candidate &x, const Candidate &y) {
        if (x.k != y.k) return above ? y.k < x.k : x.k < y.k;
        return !x.strict && y.strict;
    });
    std::vector<AigLiteral> out;
    for (size_t i = 0; i < weaker.size(); ++i) {
        const Candidate &w = weaker[i];
        // (init may give t a constant twice: x = 3 beside x <= 3)
        if (i > 0 && weaker[i - 1].k == w.k && weaker[i - 1].strict == w.strict) continue;
        // From above: t <= k, or NOT k <= t; from below: k <= t, or NOT t <= k.
        const bool upper_atom = above != w.strict;
        const Term *atom = upper_atom ? tm->make_leq(b.term, w.number) : tm->make_leq(w.number, b.term);
        Bound check;
        if (!read_bound(tm, atom, check) || check.term != b.term) continue;
        AigLiteral wa = sh_.model.to_aig(atom);
        out.push_back(w.strict ? aig_not(wa) : wa);
    }
    sh_.encode_model_cube(s, out, true);
    return out;
}

void IC3SmtInitializer::define_leaf(AigLiteral leaf)
{
    AigLiteral a = aig_positive(leaf);
    if (!aig_node(a)->is_input()) return;
    const Term *t = sh_.model.to_term(a);
    if (!t) return;
    SmtModelManager &m = sh_.model;
    const bool state = m.is_state_formula(t, true);
    const Term *e = solver_form(t, state);
    if (e == t) return;
    add_definition(aig_iff(m.aig(), a, m.to_aig(e)), state);
}

const Term *IC3SmtInitializer::solver_form(const Term *t, bool state)
{
    std::vector<const Term *> side;
    const Term *e = encoder_->encode_with_side_constraints(t, side);
    for (const Term *c : side) add_definition(sh_.model.to_aig(c), state);
    return e;
}

void IC3SmtInitializer::add_definition(AigLiteral c, bool state)
{
    IC3CoreState &s = *core_;
    s.solver->add_clause(s.cnf->encode(c));
    if (state && s.init_solver) s.init_solver->add_clause(s.init_cnf->encode(c));
}

void IC3SmtInitializer::initialize()
{
    IC3CoreState &s = *core_;
    s.release_solvers();
    // The engines' solver configuration: what the model's theories need
    // (the equality solver for integer parts, say) and models.
    s.solver = new IC3DrevSolver(*s.model, engine_config(*s.options, SolverKind::solver, sh_.sys), false);
    s.cnf = new SmtCnfManager(*s.model, smt_solver(s));
    s.bounded_requeue = true;
    if (init_solver_) {
        // Init is small beside the transition relation: its solver branches
        // on every variable from the start. Built before the main solver is
        // loaded, so that definitions loaded with it can reach it too.
        auto *init = new IC3DrevSolver(*s.model, engine_config(*s.options, SolverKind::solver, sh_.sys), false);
        s.init_solver = init;
        s.init_cnf = new SmtCnfManager(*s.model, init);
        s.init_cnf->branch_on_gates();
        s.init_solver_init = s.model->get_init();
        s.init_solver->add_clause(s.init_cnf->encode(s.init_solver_init));
    }
    load_main();
    if (s.is_liveness() && klive_) klive_->start();
    sh_.reader.setup(sh_.prop(s));
}

bool IC3SmtModelExtractor::is_state_atom(const Term *t)
{
    return sh_.model.is_state_formula(t, true) && !sh_.model.is_input_formula(t);
}

void IC3SmtModelExtractor::extract_model(int, Cube &state, Cube &inputs)
{
    IC3CoreState &s = *core_;
    sh_.capture(s);
    IC3SmtSolver *smt = smt_solver(s);
    std::vector<int> m;
    smt->get_model(m);
    for (int l : m) {
        const Term *t = smt->term_of_var(l < 0 ? -l : l);
        if (!t) continue;
        AigLiteral a = sh_.model.to_aig(t);
        if (l < 0) a = aig_not(a);
        (is_state_atom(t) ? state : inputs).push_back(a);
    }
    std::sort(state.begin(), state.end(), cube_lit_less);
    std::sort(inputs.begin(), inputs.end(), cube_lit_less);
}

void IC3SmtModelGeneralizer::set_core(IC3CoreState *core)
{
    IC3SatModelGeneralizer::set_core(core);
    reset_preimage();
}

void IC3SmtModelGeneralizer::reset_preimage()
{
    preimage_ = std::make_unique<SmtPreimage>(sh_.sys, options_, *core_->logger);
}

void IC3SmtModelGeneralizer::generalize_model(int, Cube &, Cube &, const Cube *successor, Cube &out)
{
    IC3CoreState &s = *core_;
    SmtCube cube;
    {
        CpuSpan span(s.generalize_model_time);
        SmtCube succ;
        if (successor) {
            for (AigLiteral l : *successor) {
                AigLiteral c = sh_.model.get_cur(aig_positive(l));
                succ.push_back(sh_.to_lit(aig_is_negated(l) ? aig_not(c) : c));
            }
            sort_cube(succ);
        }
        // The lifting of the step is the implicant of the transition
        // formula; with either of its limits 0 there is none.
        bool lift = max_iter_ > 0 && max_fail_ > 0;
        cube = sh_.reader.model_cube(sh_, sh_.sys.trans(), sh_.prop(s), successor ? &succ : nullptr, lift,
                                     *preimage_, preimage_time, num_preimages);
    }
    out = sh_.to_model_cube(s, cube, true);
    std::sort(out.begin(), out.end(), cube_lit_less);
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

void IC3SmtCubeGeneralizer::set_core(IC3CoreState *core)
{
    IC3Module::set_core(core);
    itp_.reset();
    barren_ = passed_ = 0;
    use_itp_ = core->options->get_bool("ic3smt", "cubegen_use_itp");
    if (use_itp_) {
        itp_ = std::make_unique<SmtItpCubeGeneralizer>(sh_.sys, sh_.sys.trans(),
                                                       engine_config(*core->options, SolverKind::itpgen, sh_.sys));
    }
}

// A cube blocked at level k: its next-state copy is inconsistent with
// F(k-1) and the transition formula, and the cube read off an interpolant
// holds the cube and is blocked there too. The core then drops literals in
// the reverse order of their terms (query_rank).
//
// An interpolant is worth its query (of a solver that proves the blocking
// again, several times the blocking query's price) when it brings atoms of
// its own: the lemmas of the sally startup and oral-messages systems are
// made of such atoms. One that only keeps some of the cube's literals does
// what the core's dropping does anyway, one query per literal it would
// drop. On some systems the interpolants bring nothing for long runs (on
// sally approx.4, 75 of its 78 after the third), so after barren_run such
// interpolants in a row only one cube in every barren_probe is
// interpolated, and the first interpolant with a literal of its own brings
// back one for every cube. The runs of the systems whose lemmas need the
// interpolants stay shorter (at most 22 on simple_startup2.2).
void IC3SmtCubeGeneralizer::generalize_cube(Cube &cube, int &level)
{
    IC3CoreState &s = *core_;
    if (itp_ && !itp_->unavailable() && level >= 1) {
        if (barren_ >= barren_run && ++passed_ < barren_probe) return;
        passed_ = 0;
        CpuSpan span(generalization_time);
        itp_->begin_frame();
        if (level == 1) {
            itp_->add_init(sh_.sys.init());
        } else {
            for (size_t i = size_t(level - 1); i < s.frames.size(); ++i) {
                for (const FrameCube &r : s.frames[i]) {
                    if (r.active) itp_->add_frame_clause(sh_.sys.clause_term(sh_.to_smt(r.lits)));
                }
            }
        }
        SmtCube d;
        bool ok = itp_->generalize(sh_.to_smt(cube), d);
        itp_->end_frame();
        if (ok && !d.empty()) {
            sort_cube(d);
            Cube g = sh_.to_model_cube(s, d, true);
            const bool own = std::any_of(g.begin(), g.end(),
                                         [&](AigLiteral l) { return std::find(cube.begin(), cube.end(), l) == cube.end(); });
            barren_ = own ? 0 : barren_ + 1;
            if (!s.intersects_init(g)) {
                ++num_generalizations;
                std::sort(g.begin(), g.end(), cube_lit_less);
                cube = std::move(g);
            }
        }
    }
}

void IC3SmtCexHandler::set_core(IC3CoreState *core)
{
    IC3Module::set_core(core);
    path_.clear();
}

bool IC3SmtCexHandler::check_counterexample(std::vector<ProofObligation *> &queue)
{
    // A lone obligation at level 0 is the initial-state check's: any initial
    // bad state.
    if (!concrete_chain(queue.front(), !queue.front()->next)) no_concrete_path();
    return true;
}

bool IC3SmtCexHandler::concrete_chain(const ProofObligation *first, bool any_initial)
{
    std::vector<SmtCube> cubes;
    if (any_initial) {
        cubes.emplace_back();
    } else {
        for (const ProofObligation *p = first; p; p = p->next) cubes.push_back(sh_.to_smt(*p->cube));
    }
    std::vector<const SmtCube *> ptrs;
    for (const SmtCube &c : cubes) ptrs.push_back(&c);
    return find_path(ptrs);
}

bool IC3SmtCexHandler::find_path(const std::vector<const SmtCube *> &cubes)
{
    return concrete_path(sh_.sys, *core_->options, cubes, sh_.sys.trans(), sh_.prop(*core_), path_);
}

bool IC3SmtCexHandler::get_counterexample(CubeVector &out)
{
    if (path_.empty()) return false;
    for (const TermCube &c : path_) out.push_back(sh_.sys.to_model(c));
    return true;
}

void IC3SmtCubeBlocker::set_core(IC3CoreState *core)
{
    IC3Module::set_core(core);
    use_semsub_ = core->options->get_bool("ic3smt", "cube_semsub");
}

// Frames from `level` on (init at level 0) exclude every state of the cube.
bool IC3SmtCubeBlocker::is_blocked(const Cube &cube, int level)
{
    if (!use_semsub_) return false;
    IC3CoreState &s = *core_;
    std::vector<int> a{-s.trans_act, -s.bad_act, level != 0 ? -s.init_act : s.init_act};
    for (size_t i = 0; i < s.frame_acts.size(); ++i)
        a.push_back(int(i) < level ? -s.frame_acts[i] : s.frame_acts[i]);
    for (AigLiteral l : cube) a.push_back(s.cnf->lookup(l));
    return !s.solve(a, false);
}

IC3SmtKLiveHandler::IC3SmtKLiveHandler(IC3SmtShared &shared, IC3SmtCexHandler &cex,
                                       IC3SmtModelGeneralizer *generalizer)
    : sh_(shared), cex_(cex), generalizer_(generalizer)
{
}

IC3SmtKLiveHandler::~IC3SmtKLiveHandler() = default;

// The lasso search runs on the model as k-liveness encoded it, with a
// fixed bound, so that its k-zeno events are the ones the counter counts.
void IC3SmtKLiveHandler::set_core(IC3CoreState *core)
{
    IC3Module::set_core(core);
    k_ = 0;
    kzeno_bound_.reset();
    lasso_.reset();
    lasso_cex_.clear();
    if (!core->is_liveness()) return;
    OptionsManager &o = *core->options;
    SmtModelManager &m = sh_.model;
    bool fixed = o.get_int("klive", "kzeno_increment_frequency") < 0;
    kzeno_ = m.kzeno_time_var && o.get_bool("klive", "use_kzeno") && !fixed &&
             m.klive_data[core->prop_index].bound_var;
    if (!o.get_bool("klive", "bmc")) return;
    lasso_ = std::make_unique<SmtBmcProver>(*core->logger, m, o);
    bool saved = o.get_bool("bmc", "use_kliveness");
    o.set_option("bmc", "use_kliveness", "false");
    try {
        lasso_->initialize(core->prop_index);
    } catch (...) {
        o.set_option("bmc", "use_kliveness", saved ? "true" : "false");
        throw;
    }
    o.set_option("bmc", "use_kliveness", saved ? "true" : "false");
}

void IC3SmtKLiveHandler::start()
{
    set_bad(next_klive_bound(sh_.model, core_->prop_index, k_));
}

// The bad states become those violating `prop`; the former ones are
// switched off for good.
void IC3SmtKLiveHandler::set_bad(const Term *prop)
{
    IC3CoreState &s = *core_;
    s.solver->add_clause(-s.bad_act);
    s.bad_act = s.solver->new_var();
    AigLiteral b = aig_not(sh_.model.to_aig(prop));
    s.solver->add_clause(-s.bad_act, s.cnf->encode(b));
    s.bad = b;
}

// The counter can pass k: the bad states become those where it passes
// k + 1. The frames stay: they over-approximate the reachable states
// whatever the bad states are.
unsigned IC3SmtKLiveHandler::extend_k()
{
    ++k_;
    if (generalizer_) generalizer_->reset_preimage();
    // The run that passed k: a counterexample-based raise of the k-zeno
    // bound reads the time it reached.
    std::vector<const Term *> atoms;
    if (kzeno_) extend_kzeno(cex_.path(), atoms);
    TermManager *tm = sh_.sys.tm();
    const Term *count = next_klive_bound(sh_.model, core_->prop_index, k_);
    atoms.push_back(count);
    // The bad states: the counter past k where the current time bound holds.
    const Term *prop = kzeno_bound_.lit() ? tm->make_or(tm->make_not(kzeno_bound_.lit()), count) : count;
    set_bad(prop);
    core_->logger->section("IC3") << set_level(3) << "k-liveness bound " << k_ << endl;
    bound_raised(prop, atoms);
    return unsigned(k_);
}

// Unrolls the lasso search up to the depth of the frames: a lasso found
// there is the counterexample.
bool IC3SmtKLiveHandler::find_lasso(std::size_t depth)
{
    if (!lasso_) return false;
    while (lasso_->reached_k() < int(depth)) {
        if (lasso_->step()) continue;
        lasso_cex_.clear();
        if (!lasso_->get_counterexample(lasso_cex_)) return false;
        core_->logger->section("IC3") << set_level(1) << "lasso found at depth " << lasso_->reached_k() << endl;
        return true;
    }
    return false;
}

bool IC3SmtKLiveHandler::get_counterexample(CubeVector &out)
{
    if (lasso_cex_.empty()) return false;
    out.insert(out.end(), lasso_cex_.begin(), lasso_cex_.end());
    return true;
}

// Raises the k-zeno time bound when the increment frequency says so: a new
// frozen state variable switches the bound on, the earlier one is switched
// off for good.
void IC3SmtKLiveHandler::add_transition_constraint(const Term *c)
{
    IC3CoreState &s = *core_;
    s.solver->add_clause(-s.trans_act, s.cnf->encode(sh_.model.to_aig(c)));
    sh_.reader.add_transition_constraint(c);
}

void IC3SmtKLiveHandler::extend_kzeno(const std::vector<TermCube> &passed, std::vector<const Term *> &atoms)
{
    IC3CoreState &s = *core_;
    SmtModelManager &m = sh_.model;
    if (!kzeno_bound_.raise(*s.options, m, s.prop_index, passed)) return;
    const Term *off, *e;
    const Term *c = kzeno_bound_.install(m, sh_.sys, s.prop_index, &off, &e);
    if (off) s.solver->add_clause(s.cnf->encode(m.to_aig(off)));
    add_transition_constraint(c);
    atoms.push_back(kzeno_bound_.lit());
    atoms.push_back(e);
    s.logger->section("IC3") << set_level(3) << "k-zeno bound multiplier " << kzeno_bound_.multiplier().to_str()
                             << endl;
}

IC3Smt::IC3Smt(Logger &logger, SmtModelManager &model, OptionsManager &options)
    : factory_(get_solver_factory("drevlin-smt")), shared_(model), initializer_(factory_, shared_),
      extractor_(shared_), model_generalizer_(options, shared_),
      cube_generalizer_(options.get_bool("ic3smt", "cubegen_use_itp"), shared_),
      cex_handler_(get_solver_factory("drevlin-smt-model"), shared_),
      cube_blocker_(options.get_bool("ic3smt", "cube_semsub")),
      klive_handler_(shared_, cex_handler_, &model_generalizer_)
{
    core_ = std::make_unique<IC3Core>(&logger, &model, &options, &initializer_, &extractor_, &model_generalizer_,
                                      &cube_generalizer_, &cex_handler_, &cube_blocker_, &klive_handler_, nullptr,
                                      nullptr, &debugger_);
    initializer_.set_klive_handler(&klive_handler_);
    initializer_.set_init_solver(true);
    initializer_.set_residue_seeds(true);
    initializer_.set_widen_bounds(true);
    initializer_.set_narrow_repair(true);
}

IC3Smt::~IC3Smt()
{
    release_core();
}

void add_smt_module_stats(Stats &s, const IC3SmtCubeGeneralizer &cubes, const IC3SmtModelGeneralizer &models)
{
    add_stat(s, "num_smt_generalizations", cubes.num_generalizations);
    add_stat(s, "smt_generalization_time", cubes.generalization_time);
    add_stat(s, "num_smt_preimages", models.num_preimages);
    add_stat(s, "smt_preimage_time", models.preimage_time);
}

Stats IC3Smt::get_stats()
{
    Stats s = core_->get_stats();
    add_stat(s, "num_seeded_cubes", core_->state().num_seeded_cubes);
    add_smt_module_stats(s, cube_generalizer_, model_generalizer_);
    return s;
}

} // namespace drev::ic3
