#include "ic3engines/ipa_refiner.h"

#include <algorithm>

namespace drev::ic3 {

namespace {

bool by_id(const Term *a, const Term *b)
{
    return a->get_id() < b->get_id();
}

} // namespace

SmtAbsRefiner::SmtAbsRefiner(SmtSystem &sys, SmtAbstractor &abs, SmtModelManager &model, OptionsManager &options)
    : sys_(sys), abs_(abs), model_(model), options_(options)
{
}

SmtAbsRefiner::~SmtAbsRefiner() = default;

void SmtAbsRefiner::set_model(const Term *prop)
{
    prop_ = prop;
    eq_formula_ = sys_.tm()->get_true_term();
}

void SmtAbsRefiner::collect_atoms(const Term *f)
{
    std::vector<const Term *> atoms;
    TermSet seen;
    sys_.atoms(f, atoms, seen);
    for (const Term *a : atoms)
        if (collected_set_.insert(a).second) collected_.push_back(a);
}

std::vector<const Term *> SmtAbsRefiner::unknown_atoms() const
{
    std::vector<const Term *> out;
    for (const Term *a : collected_)
        if (!known_.contains(a)) out.push_back(a);
    std::sort(out.begin(), out.end(), by_id);
    return out;
}

void SmtAbsRefiner::register_new()
{
    TermManager *tm = sys_.tm();
    if (IpaSymmetry *sym = symmetry()) sym->close(new_preds_, known_);
    for (const Term *p : new_preds_) {
        all_preds_.push_back(p);
        known_.insert(p);
        eq_formula_ = tm->make_and(eq_formula_, abs_.cur_link(p));
    }
}

void SmtAbsRefiner::use_symmetry(const std::string &spec)
{
    sym_.reset();
    if (spec.empty()) return;
    sym_ = std::make_unique<IpaSymmetry>(sys_, options_);
    sym_->setup(spec, prop_);
}

void SmtAbsRefiner::add_predicates(const std::vector<const Term *> &preds)
{
    new_preds_ = preds;
    collected_.clear();
    collected_set_.clear();
    register_new();
    new_preds_.clear();
}

// A system that divides integers by a small k mostly keeps invariants of
// the residues modulo k (a parity that the steps preserve), which the
// interpolants of unrolled paths rarely give: they name the exact values
// along the path, one refinement per step. Each integer state variable v
// gets the predicates v mod k = r for r < k - 1 (the last residue is their
// joint negation).
std::vector<const Term *> SmtAbsRefiner::residue_predicates() const
{
    TermManager *tm = sys_.tm();
    std::vector<const Term *> out;
    std::vector<Number> moduli = small_moduli(tm, {sys_.init(), sys_.trans(), prop_}, kMaxModulus);
    // Every predicate costs in every query: a modulus that would take the
    // residue predicates past the limit gives none.
    for_each_residue_atom(tm, moduli, sys_.state(), false, kMaxResiduePredicates, true,
                          [&](const Term *p) { out.push_back(p); });
    return out;
}

// The clocks of a timed system bound its states by their order (which
// one was reset last) and their signs; the interpolants of the refinements
// name the orderings one pair at a time, and the lemmas learnt over the
// coarser abstractions before stay in the frames (Fischer's protocol with
// 5 processes: 25 refinements, and three times the queries of a run that
// starts with them). Each real state variable x gets 0 <= x, each ordered
// pair x <= y; their number grows with the square of the variables, and
// every predicate costs in every query.
std::vector<const Term *> SmtAbsRefiner::order_predicates() const
{
    TermManager *tm = sys_.tm();
    std::vector<const Term *> reals, out;
    for (const Term *v : sys_.state())
        if (v->get_type() == tm->get_real_type()) reals.push_back(v);
    if (reals.size() > kMaxOrderedVars) return out;
    const Term *zero = tm->make_number(Number(0));
    for (const Term *x : reals) {
        out.push_back(tm->make_leq(zero, x));
        for (const Term *y : reals)
            if (y != x) out.push_back(tm->make_leq(x, y));
    }
    return out;
}

const std::vector<const Term *> &SmtAbsRefiner::initial_predicates()
{
    if (initial_done_) return new_preds_;
    collected_.clear();
    collected_set_.clear();
    collect_atoms(prop_);
    collect_atoms(sys_.init());
    if (options_.get_bool("tarmel", "residue_preds"))
        for (const Term *p : residue_predicates())
            if (collected_set_.insert(p).second) collected_.push_back(p);
    if (options_.get_bool("tarmel", "order_preds"))
        for (const Term *p : order_predicates())
            if (collected_set_.insert(p).second) collected_.push_back(p);
    new_preds_ = unknown_atoms();
    if (!model_.predicates.empty()) {
        new_preds_.insert(new_preds_.end(), model_.predicates.begin(), model_.predicates.end());
        std::sort(new_preds_.begin(), new_preds_.end(), by_id);
    }
    register_new();
    initial_done_ = true;
    return new_preds_;
}

bool SmtAbsRefiner::get_counterexample(std::vector<TermCube> &out) const
{
    if (cex_.empty()) return false;
    out.insert(out.end(), cex_.begin(), cex_.end());
    return true;
}

const Configuration &SmtAbsRefiner::query_config(SolverKind kind)
{
    std::unique_ptr<Configuration> &c = kind == SolverKind::itp ? itp_config_ : solver_config_;
    if (!c) c = std::make_unique<Configuration>(engine_config(options_, kind, sys_));
    return *c;
}

bool SmtAbsRefiner::record_counterexample(SmtQuery &q, size_t steps)
{
    cex_.assign(steps, TermCube());
    for (size_t k = 0; k < steps; ++k) {
        if (!read_path_step(sys_, q, abs_, static_cast<unsigned>(k), true, false, cex_[k])) {
            cex_.clear();
            return false;
        }
    }
    return true;
}

const Term *SmtItpAbsRefiner::label(size_t j)
{
    while (labels_.size() <= j) {
        TermManager *tm = sys_.tm();
        std::string name = ".al" + std::to_string(labels_.size());
        labels_.push_back(tm->make_constant(tm->make_fresh_symbol(name, tm->get_bool_type())));
    }
    return labels_[j];
}

// The last steps of the concrete path along the trace, each piece under
// a guard, so that suffixes of growing length (2, 4, 8, ... steps) are
// tried one after the other in one solver. Spurious paths along counters
// are mostly ruled out by their last few steps; the refutation then names
// the first step it needs. The solver holds the suffixes only: with the
// earlier steps in it too (even switched off) every check searches
// through their atoms and lemmas, and most paths need a few steps. Only
// suffixes within the last eighth of the path are tried: a refutation that
// needs more is interpolated along the whole path (see refine), and the
// interpolating solver that does it tells a real path as well.
bool SmtItpAbsRefiner::refute_suffix(const std::vector<SmtCube> &trace, size_t &from)
{
    TermManager *tm = sys_.tm();
    size_t n = trace.size();
    if (n < kLongSearch) return false;
    bool consider = options_.get_bool("tarmel", "refine_consider_trace");
    SmtQuery q(tm, query_config(SolverKind::solver));
    // Transition i under acts[i], made when a suffix first reaches it.
    std::vector<const Term *> acts(n - 1, nullptr);
    // The piece of step i under its guard (none: nothing to assume), made
    // when a suffix first reaches the step.
    std::vector<const Term *> guards(n, nullptr);
    HashMap<SmtLit, size_t> step_of;
    size_t made = n;
    auto make_pieces = [&](size_t start) {
        for (; made > start; --made) {
            size_t i = made - 1;
            unsigned k = static_cast<unsigned>(i);
            if (i + 1 < n) acts[i] = q.add_guarded(abs_.at_time(sys_.trans(), k));
            const Term *f = nullptr;
            if (consider)
                f = abs_.at_time(sys_.cube_term(trace[i]), k);
            else if (i + 1 == n)
                f = tm->make_not(abs_.at_time(prop_, k));
            if (f) {
                guards[i] = q.add_guarded(f);
                step_of[smt_lit(guards[i])] = i;
            }
            if (i + 1 < n) step_of[smt_lit(acts[i])] = i;
        }
    };
    for (size_t len = 2; len * 8 <= n; len *= 2) {
        size_t start = n - len;
        make_pieces(start);
        std::vector<SmtLit> a;
        for (size_t i = start; i < n; ++i) {
            if (i + 1 < n) a.push_back(smt_lit(acts[i]));
            if (guards[i]) a.push_back(smt_lit(guards[i]));
        }
        int r = q.solve(a);
        if (r < 0) throw Exception("undecided concrete check of an abstract counterexample");
        if (r == 0) {
            from = n - 1;
            for (SmtLit l : q.failed()) {
                auto it = step_of.find(l);
                if (it != step_of.end()) from = std::min(from, it->second);
            }
            return true;
        }
    }
    return false;
}

bool SmtItpAbsRefiner::refine(const std::vector<SmtCube> &trace)
{
    size_t n = trace.size();
    fallback_ = false;
    cex_.clear();
    uint32_t mode = n < 2 ? 0 : options_.get_uint("tarmel", "refinement_mode");
    // The monolithic check first tries the last steps of a long path: a
    // refutation there names the first step it needs (`from`).
    size_t from = 0;
    if (mode != 0 || !refute_suffix(trace, from)) from = 0;
    // A refutation is interpolated (and its predicates minimized) along
    // the whole path, from init: interpolants anchored in the initial
    // states make the better predicates, even when the refutation needs a
    // good part of the path only. One that needs no more than the last
    // eighth is taken from its suffix alone: along long paths (counters
    // stepping towards a bound, refuted by their last few steps) the
    // earlier steps would cost nearly all of the work and add nothing.
    if ((n - from) * 8 > n) from = 0;
    for (;;) {
        int r = interpolate(trace, mode, from);
        if (r == 0) break;
        if (r > 0 && mode == 0 && from > 0) {
            // The suffix was refuted, the interpolating solver did not
            // refute it: the whole path then.
            from = 0;
            continue;
        }
        return false;
    }
    // The candidates, each set joining the ones before: the atoms of the
    // refutation's interpolants; when they bring nothing new (or the proof
    // cannot be interpolated), or do not rule the abstract path out, those
    // of interpolants chained cut by cut (which do, once all are
    // predicates); when that fails too, the atoms of the moves of the model.
    // The interpolants of one refutation need not chain: along the
    // k-liveness runs of a timed model their atoms, all new, left the path
    // feasible, and the refinement gave up where the chained ones end it.
    auto fresh = [&] {
        new_preds_.clear();
        for (const Term *p : unknown_atoms())
            if (sys_.over_state(p)) new_preds_.push_back(p);
        return !new_preds_.empty();
    };
    const bool minimizing = options_.get_bool("tarmel", "refine_minimize_preds");
    // A suffix ruled out by the new predicates rules the path out.
    auto rule_out = [&] {
        return fresh() && (!minimizing || minimize(trace, from) || (from != 0 && minimize(trace, 0)));
    };
    bool done = rule_out();
    if (!done) {
        try {
            sequence_interpolants(trace, from);
        } catch (const Exception &) {
        }
        done = rule_out();
    }
    if (!done) {
        fallback_ = true;
        move_atoms();
        done = rule_out();
    }
    if (!done) throw Prover::error("refinement failure", -5);
    register_new();
    return true;
}

// The concrete path from step `from` on (init only from step 0) in an
// interpolating solver, in the order of the refinement mode; on an
// unsatisfiable answer the atoms of the interpolants of its cuts are
// collected. Answers as the solver: a satisfiable answer from step 0 is
// the counterexample, kept.
int SmtItpAbsRefiner::interpolate(const std::vector<SmtCube> &trace, uint32_t mode, size_t from)
{
    TermManager *tm = sys_.tm();
    size_t n = trace.size();
    SmtQuery q(tm, query_config(SolverKind::itp));
    Environment &env = q.env();
    std::vector<int> groups(n > 0 ? n - 1 : 0, -1);
    for (size_t i = from; i + 1 < n; ++i) groups[i] = env.create_itp_group();
    int last = env.create_itp_group();
    bool consider = options_.get_bool("tarmel", "refine_consider_trace");

    auto trans_piece = [&](size_t i) {
        env.set_itp_group(groups[i]);
        if (i == 0) q.add(abs_.at_time(sys_.init(), 0));
        q.add(abs_.at_time(sys_.trans(), static_cast<unsigned>(i)));
    };
    auto cube_piece = [&](size_t i) {
        if (!consider) return;
        env.set_itp_group(groups[i]);
        q.add(abs_.at_time(sys_.cube_term(trace[i]), static_cast<unsigned>(i)));
    };
    // The last state violates the property whether or not its cube says
    // so: a cube over predicates that do not fix the property's value
    // holds good states too, and a path into one of those is no
    // counterexample. A trace of one cube has no step to carry init.
    auto last_piece = [&] {
        env.set_itp_group(last);
        unsigned k = static_cast<unsigned>(n - 1);
        if (n == 1) q.add(abs_.at_time(sys_.init(), 0));
        if (consider) q.add(abs_.at_time(sys_.cube_term(trace[n - 1]), k));
        q.add(tm->make_not(abs_.at_time(prop_, k)));
    };
    auto check = [&] { return q.solve({}); };

    int r = 1;
    switch (mode) {
    case 1:
        trans_piece(0);
        cube_piece(0);
        for (size_t i = 1; i + 1 < n && r != 0; ++i) {
            cube_piece(i);
            r = check();
            if (r != 0) trans_piece(i);
        }
        if (r != 0) {
            last_piece();
            r = check();
        }
        break;
    case 2:
        last_piece();
        trans_piece(n - 2);
        for (size_t i = n - 2; i >= 1 && r != 0; --i) {
            cube_piece(i);
            r = check();
            if (r != 0) trans_piece(i - 1);
        }
        if (r != 0) {
            cube_piece(0);
            r = check();
        }
        break;
    default:
        for (size_t i = from; i + 1 < n; ++i) cube_piece(i);
        last_piece();
        for (size_t i = from; i + 1 < n; ++i) trans_piece(i);
        r = check();
        break;
    }
    if (r != 0) {
        // An undecided answer cannot be told from a real path; it is
        // reported as one only when the model covers every step.
        if (r < 0) throw Exception("undecided concrete check of an abstract counterexample");
        // A model that gives an integer variable a value that is no
        // integer is no counterexample: the path is solved again as
        // concrete IC3 solves its own (the same pieces, without groups).
        if (from == 0 && !record_counterexample(q, n)) {
            std::vector<SmtCube> none(consider ? 0 : n);
            std::vector<const SmtCube *> cubes;
            for (size_t i = 0; i < n; ++i) cubes.push_back(consider ? &trace[i] : &none[i]);
            if (!concrete_path(sys_, options_, cubes, sys_.trans(), prop_, cex_))
                throw Exception("no concrete path along the counterexample's cubes");
        }
        return 1;
    }
    collected_.clear();
    collected_set_.clear();
    try {
        std::vector<int> a;
        for (size_t i = from; i + 1 < n; ++i) {
            a.push_back(groups[i]);
            collect_untimed(env.get_interpolant(a));
        }
        // Every group on the A side: in theory false, but the interpolant
        // the refutation gives may have atoms.
        a.push_back(last);
        collect_untimed(env.get_interpolant(a));
    } catch (const Exception &) {
    }
    return 0;
}

void SmtItpAbsRefiner::collect_untimed(const Term *itp)
{
    if (!itp) return;
    if (const Term *u = abs_.untime(itp)) collect_atoms(u);
}

// Without interpolants: the atoms of the transition formula over one state
// alone (next-state ones moved to the current state), which suffice when
// the path is ruled out by the guards and targets of the model's moves.
void SmtItpAbsRefiner::move_atoms()
{
    std::vector<const Term *> atoms;
    TermSet seen;
    sys_.atoms(sys_.trans(), atoms, seen);
    for (const Term *t : atoms) {
        // Atoms that mix the two states say nothing about one of them.
        const Term *c = sys_.over_state(t) ? t : sys_.to_cur(t);
        if (c != t && sys_.to_next(c) != t) continue;
        if (sys_.over_state(c) && collected_set_.insert(c).second) collected_.push_back(c);
    }
}

// The interpolants of the cuts of one refutation need not chain (each may
// rest on a different part of the path), and then their atoms can all be
// known predicates while the abstract path stays feasible. Interpolants
// computed one cut after the other, each from the previous one and the
// next step against the rest of the path, do chain: I(i) AND step i
// implies I(i + 1), so their atoms rule the path out.
void SmtItpAbsRefiner::sequence_interpolants(const std::vector<SmtCube> &trace, size_t from)
{
    TermManager *tm = sys_.tm();
    size_t n = trace.size();
    bool consider = options_.get_bool("tarmel", "refine_consider_trace");
    const Term *prev = tm->get_true_term();
    for (size_t i = from; i + 1 < n; ++i) {
        SmtQuery q(tm, query_config(SolverKind::itp));
        Environment &env = q.env();
        int a = env.create_itp_group(), b = env.create_itp_group();
        env.set_itp_group(a);
        q.add(prev);
        if (i == 0) q.add(abs_.at_time(sys_.init(), 0));
        if (consider) q.add(abs_.at_time(sys_.cube_term(trace[i]), static_cast<unsigned>(i)));
        q.add(abs_.at_time(sys_.trans(), static_cast<unsigned>(i)));
        env.set_itp_group(b);
        for (size_t j = i + 1; j < n; ++j) {
            unsigned k = static_cast<unsigned>(j);
            if (j + 1 < n) {
                if (consider) q.add(abs_.at_time(sys_.cube_term(trace[j]), k));
                q.add(abs_.at_time(sys_.trans(), k));
            } else {
                q.add(consider ? abs_.at_time(sys_.cube_term(trace[j]), k) : tm->make_not(abs_.at_time(prop_, k)));
            }
        }
        if (q.solve({}) != 0) return;
        const Term *itp = env.get_interpolant({a});
        if (!itp) return;
        collect_untimed(itp);
        prev = itp;
    }
}

// The abstract path again, now over the abstract companions and with the
// old and the new predicates linking them to the concrete copies, each new
// predicate under a label: the labels in the refutation are the predicates
// that rule the path out. From a step `from` past 0 the path starts
// there, without init: a suffix ruled out rules the path out.
// The links of the registered predicates at a step whose abstract copy
// lies in the cube c: a predicate that c decides has the same value at both
// copies exactly when the concrete copy lies in c too. The cube's registered
// literals at the concrete copy then stand for the links of every
// predicate that c decides (a counter's cube of two bounds decides all its
// bounds), the links of the others are asserted one by one.
void SmtItpAbsRefiner::link_decided(SmtQuery &q, const SmtCube &c, unsigned k)
{
    SmtCube known;
    for (SmtLit l : c)
        if (known_.contains(lit_atom(l))) known.push_back(l);
    q.add(abs_.at_time(sys_.cube_term(known), k));
    CubeBounds bounds(sys_.tm(), known);
    for (const Term *p : all_preds_)
        if (bounds.decides(p) < 0) q.add(abs_.at_time(abs_.cur_link(p), k));
}

bool SmtItpAbsRefiner::minimize(const std::vector<SmtCube> &trace, size_t from)
{
    TermManager *tm = sys_.tm();
    size_t n = trace.size();
    bool consider = options_.get_bool("tarmel", "refine_consider_trace");
    SmtQuery q(tm, query_config(SolverKind::solver));
    for (size_t i = from; i < n; ++i) {
        unsigned k = static_cast<unsigned>(i);
        if (consider || i + 1 < n) {
            q.add(abs_.at_time(abs_.abstract(sys_.cube_term(trace[i]), false), k));
            link_decided(q, trace[i], k);
        } else {
            q.add(abs_.at_time(eq_formula_, k));
        }
    }
    unsigned lastk = static_cast<unsigned>(n - 1);
    if (!consider) q.add(tm->make_not(abs_.at_time(abs_.abstract(prop_, false), lastk)));
    if (from == 0) q.add(abs_.at_time(abs_.abstract(sys_.init(), false), 0));
    for (size_t i = from; i + 1 < n; ++i) q.add(abs_.at_time(abs_.abstract(sys_.trans(), false), static_cast<unsigned>(i)));
    for (size_t j = 0; j < new_preds_.size(); ++j) {
        const Term *link = abs_.cur_link(new_preds_[j]);
        for (size_t i = from; i < n; ++i) {
            q.add(tm->make_or(tm->make_not(label(j)), abs_.at_time(link, static_cast<unsigned>(i))));
        }
    }
    uint32_t maxiter = options_.get_uint("tarmel", "refine_minimize_preds_maxiter");
    uint32_t maxfail = options_.get_uint("tarmel", "refine_minimize_preds_maxfail");
    uint32_t iters = 0, fails = 0;
    std::vector<size_t> live(new_preds_.size());
    for (size_t j = 0; j < live.size(); ++j) live[j] = j;
    while (iters < maxiter && fails < maxfail) {
        ++iters;
        std::vector<SmtLit> a;
        for (size_t j : live) a.push_back(smt_lit(label(j)));
        if (q.solve(a) != 0) return false;
        std::vector<SmtLit> failed = q.failed();
        // No label at all in the refutation: the abstract path was already
        // infeasible without the new predicates, so none can be singled out.
        if (failed.size() >= live.size() || failed.empty()) {
            ++fails;
            continue;
        }
        std::vector<size_t> kept;
        for (size_t j : live) {
            if (std::find(failed.begin(), failed.end(), smt_lit(label(j))) != failed.end()) kept.push_back(j);
        }
        live = std::move(kept);
    }
    std::vector<const Term *> preds;
    for (size_t j : live) preds.push_back(new_preds_[j]);
    new_preds_ = std::move(preds);
    return true;
}

} // namespace drev::ic3
