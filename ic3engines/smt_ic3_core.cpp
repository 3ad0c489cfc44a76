// The frames F_1 .. F_N live in one main solver in delta form: a lemma
// learnt at level k is guarded by frame k's activation variable and belongs
// to every frame up to k, so F_i is queried by assuming the activation
// variables of frames i .. N. F_0 is the initial-state formula under its own
// activation variable; the transition formula and the negated property are
// guarded too, so that a query takes exactly the parts it names (a state
// without successor must not look blocked). A second solver holds the
// initial states alone and answers whether a cube meets them.
#include "ic3engines/smt_ic3_core.h"

#include <algorithm>
#include <iomanip>
#include <sstream>
#include <utility>

#include "ic3engines/encodings.h"
#include "smt/utils/resources.h"

namespace drev::ic3 {

namespace {

bool subsumes(const SmtCube &a, const SmtCube &b)
{
    return a.size() <= b.size() && std::includes(b.begin(), b.end(), a.begin(), a.end(), smt_lit_less);
}

// A valuation holds two bits per slot, 32 slots a word: "known", then the
// value.
std::pair<size_t, size_t> slot_position(uint32_t slot) { return {slot / 32, 2 * (slot % 32)}; }

// 1 true, 0 false, -1 unknown.
int slot_value(const std::vector<uint64_t> &val, uint32_t lit)
{
    const auto [word, bit] = slot_position(lit >> 1);
    if (word >= val.size() || !((val[word] >> bit) & 1)) return -1;
    bool v = (val[word] >> (bit + 1)) & 1;
    return v != (lit & 1);
}

void set_slot_value(std::vector<uint64_t> &val, uint32_t slot, bool value)
{
    const auto [word, bit] = slot_position(slot);
    if (val.size() <= word) val.resize(word + 1, 0);
    val[word] |= (uint64_t(1) | (value ? 2 : 0)) << bit;
}

} // namespace

ShortcutAudit &shortcut_audit()
{
    static ShortcutAudit audit;
    return audit;
}

SmtIC3Base::SmtIC3Base(Logger &logger, SmtModelManager &model, OptionsManager &options)
    : logger_(logger), model_(model), options_(options), sys_(model)
{
}

SmtIC3Base::~SmtIC3Base() = default;

int SmtIC3Base::solve(SmtQuery &q, const std::vector<SmtLit> &a, bool approximate)
{
    const uint64_t budget = approximate ? settings_.solve_approx_limit : 0;
    double start = get_cpu_time();
    int r = q.solve(a, budget);
    double t = get_cpu_time() - start;
    IC3CoreCounters &n = counters_;
    ++n.num_solve_calls;
    n.solve_time += t;
    if (r == 0) {
        ++n.num_solve_unsat_calls;
        n.solve_unsat_time += t;
    } else if (r == 1 || budget) {
        ++n.num_solve_sat_calls;
        n.solve_sat_time += t;
    } else {
        throw Exception("SMT solver returned unknown in IC3 query");
    }
    return r;
}

void SmtIC3Base::build_solvers()
{
    TermManager *tm = sys_.tm();
    Configuration cfg = engine_config(options_, SolverKind::solver, sys_);
    main_ = std::make_unique<SmtQuery>(tm, cfg);
    init_ = std::make_unique<SmtQuery>(tm, cfg);
    trans_act_ = main_->add_guarded(transition());
    init_act_ = main_->add_guarded(sys_.init());
    bad_act_ = main_->add_guarded(tm->make_not(prop_));
    init_->add(sys_.init());
    misses_init_.clear();
    solvers_built();
}

void SmtIC3Base::strengthen_transition(const Term *f)
{
    refine_transition(f);
    steps_epoch_ = trans_changed_;
}

void SmtIC3Base::refine_transition(const Term *f)
{
    main_->add_guarded(trans_act_, f);
    trans_changed_ = ++frames_version_;
}

bool SmtIC3Base::add_permanent(const Term *f)
{
    ++permanent_changes_;
    trans_changed_ = ++frames_version_;
    steps_epoch_ = trans_changed_;
    main_->add(f);
    init_->add(f);
    return solve(*init_, {}) == 1;
}

void SmtIC3Base::assume_frame(std::vector<SmtLit> &a, int level) const
{
    if (level == 0) {
        a.push_back(smt_lit(init_act_));
        return;
    }
    for (size_t k = static_cast<size_t>(level); k < acts_.size(); ++k) a.push_back(smt_lit(acts_[k]));
}

// A literal that no initial state satisfies keeps every cube holding it
// away from them: such literals are remembered (the initial states only
// shrink during a proof), which spares most of the generalization's
// queries of the initial-state solver.
bool SmtIC3Base::intersects_init(const SmtCube &c)
{
    for (SmtLit l : c) {
        auto it = misses_init_.find(l);
        if (it == misses_init_.end()) it = misses_init_.emplace(l, solve(*init_, {l}) == 0).first;
        if (it->second) return false;
    }
    return solve(*init_, c) == 1;
}

bool SmtIC3Base::blocked_at(SmtCube &c, int level, bool relative, bool approximate)
{
    CpuSpan span(counters_.try_blocking_time);
    ++counters_.num_try_blocking;
    std::vector<SmtLit> a{smt_lit(trans_act_)};
    assume_frame(a, level - 1);
    const Term *tmp = nullptr;
    if (relative) {
        tmp = main_->add_scratch(sys_.clause_term(c));
        a.push_back(smt_lit(tmp));
    }
    HashMap<SmtLit, SmtLit> back;
    for (SmtLit l : c) {
        SmtLit n = smt_lit(sys_.to_next(lit_atom(l)), lit_negated(l));
        back[n] = l;
        a.push_back(n);
    }
    last_step_ = -1;
    int r = solve(*main_, a, approximate);
    gave_up_ = r < 0;
    if (gave_up_) return false; // no step to keep
    if (r == 1) {
        keep_step();
        return false;
    }
    // The literals of c whose next-state copies took part in the refutation;
    // a narrowed cube must still miss the initial states.
    SmtCube core;
    for (SmtLit f : main_->failed()) {
        auto it = back.find(f);
        if (it != back.end()) core.push_back(it->second);
    }
    sort_cube(core);
    if (core.size() < c.size() && !core.empty() && !intersects_init(core)) c = std::move(core);
    return true;
}

bool SmtIC3Base::semantically_blocked(const SmtCube &c, int level)
{
    if (!options_.get_bool("ic3smt", "cube_semsub")) return false;
    // Most cubes that the frame does not block hold the state of a kept
    // step that lies in the frame.
    ShortcutAudit &audit = shortcut_audit();
    bool known = known_in_frame(c, level);
    if (known && !audit.enabled) return false;
    std::vector<SmtLit> a;
    assume_frame(a, level);
    a.insert(a.end(), c.begin(), c.end());
    bool blocked = solve(*main_, a) == 0;
    if (!known) return blocked;
    ++audit.frames_checked;
    if (blocked) ++audit.frames_wrong;
    return false;
}

// A literal that the rest implies (x = 1 beside x != 0, x <= 1 beside
// x <= 2) goes without a query: the cube keeps its states. Only where cubes
// are predicate valuations: the cubes of concrete states hold many such
// literals, and the query's core, which narrows the cube further, is worth
// its cost there.
bool SmtIC3Base::implied_drop(const SmtCube &rest, SmtLit l, int level)
{
    if (!valuations_ || CubeBounds(sys_.tm(), rest).decides(lit_atom(l)) != (lit_negated(l) ? 0 : 1)) return false;
    ShortcutAudit &audit = shortcut_audit();
    if (audit.enabled) {
        SmtCube e = rest;
        ++audit.implied_checked;
        if (intersects_init(e) || !blocked_at(e, level, true)) ++audit.implied_wrong;
    }
    return true;
}

// Drops one literal after the other while the cube stays blocked at the
// level and misses the initial states; each success narrows the cube to the
// literals its refutation used. "indgen_maxiter" bounds the successful
// drops; with "use_ctg" the counterexamples to generalization are blocked
// on the way (generalize_ctg).
void SmtIC3Base::generalize(SmtCube &c, int level)
{
    CpuSpan span(counters_.generalize_and_push_time);
    if (settings_.use_ctg) {
        generalize_ctg(c, level, 1);
        return;
    }
    std::vector<SmtLit> order(c.begin(), c.end());
    const uint32_t maxiter = settings_.indgen_maxiter;
    uint32_t dropped = 0;
    for (SmtLit l : order) {
        if (c.size() <= 1 || (maxiter > 0 && dropped >= maxiter)) break;
        auto pos = std::find(c.begin(), c.end(), l);
        if (pos == c.end()) continue;
        SmtCube d(c.begin(), pos);
        d.insert(d.end(), pos + 1, c.end());
        if (implied_drop(d, l, level)) {
            c = std::move(d);
            continue;
        }
        // A drop that fails shows a state s of the frame outside the cube
        // with a successor in it. The literals of the cube that s satisfies
        // make a larger set of states, s among them, which may be blocked
        // where the cube without the literal is not: tried again until no
        // literal is left or none goes (each try has fewer literals, as s
        // misses one of them at least). The engines whose steps are
        // predicate valuations give s; the others stop at the first failure.
        std::vector<uint64_t> pred;
        for (;;) {
            if (d.empty() || intersects_init(d)) break;
            pred.clear();
            bool unblocked = known_unblocked(d, level, true, &pred);
            if (!unblocked) {
                if (blocked_at(d, level, true, true)) {
                    c = std::move(d);
                    ++dropped;
                    break;
                }
                // the failed query's step, kept by blocked_at
                if (last_step_ >= 0) pred = steps_[static_cast<size_t>(last_step_)].cur;
            }
            if (pred.empty()) break;
            std::vector<uint32_t> lits = cube_slots(d);
            SmtCube e;
            for (size_t i = 0; i < d.size(); ++i)
                if (slot_value(pred, lits[i]) == 1) e.push_back(d[i]);
            if (e.size() == d.size()) break;
            d = std::move(e);
        }
    }
}

// The literals are tried in the order of generalize; a literal whose drop
// fails is kept (and marked required, so that no join drops it) and the
// attempt stops after "indgen_down_maxfail" failures in a row.
void SmtIC3Base::generalize_ctg(SmtCube &c, int level, int depth)
{
    std::vector<SmtLit> order(c.begin(), c.end());
    const uint32_t maxfail = settings_.indgen_down_maxfail;
    uint32_t fails = 0;
    std::vector<SmtLit> marked;
    for (SmtLit l : order) {
        if (c.size() <= 1) break;
        auto pos = std::find(c.begin(), c.end(), l);
        if (pos == c.end()) continue;
        SmtCube d(c.begin(), pos);
        d.insert(d.end(), pos + 1, c.end());
        if (implied_drop(d, l, level) || ctg_down(d, level, depth)) {
            c = std::move(d);
            fails = 0;
            continue;
        }
        if (required_.insert(l).second) marked.push_back(l);
        if (maxfail > 0 && ++fails == maxfail) break;
    }
    for (SmtLit l : marked) required_.erase(l);
}

// Makes the candidate d blocked at the level, as a subset of what it was:
// a predecessor s of d in F(level - 1) (a counterexample to
// generalization) that is itself blocked a level lower becomes a lemma
// there (at most three between two joins, none while blocking one), which
// may leave d without predecessor; one that is not blocked is joined into
// d (the literals of d that s violates go). False when d meets the initial
// states, a join would drop a required literal, or depth 2 finds s.
bool SmtIC3Base::ctg_down(SmtCube &d, int level, int depth)
{
    int ctgs = 0, idle = 0;
    for (;;) {
        if (d.empty() || intersects_init(d)) return false;
        std::vector<uint64_t> pred;
        const bool known = known_unblocked(d, level, true, &pred);
        if (!known && blocked_at(d, level, true)) return true;
        if (depth > 1) return false;
        // The values of d's literals in s, read before other queries
        // replace the model.
        std::vector<int> vals;
        if (known) {
            std::vector<uint32_t> lits = cube_slots(d);
            for (uint32_t l : lits) vals.push_back(slot_value(pred, l));
        } else {
            vals = model_values(d);
        }
        if (ctgs < 3 && level >= 2) {
            SmtCube s = known ? valuation_cube(pred) : model_cube(&d);
            CpuSpan span(counters_.ctg_time);
            int m = level - 1;
            if (!s.empty() && !intersects_init(s) && blocked_at(s, m, true, true)) {
                ++counters_.num_added_ctgs;
                ++ctgs;
                push_forward(s, m);
                generalize_ctg(s, m, depth + 1);
                add_lemma(s, m);
                continue; // d may have lost its predecessors
            }
        }
        SmtCube kept;
        for (size_t i = 0; i < d.size(); ++i) {
            if (vals[i] == 1)
                kept.push_back(d[i]);
            else if (required_.find(d[i]) != required_.end())
                return false;
        }
        ctgs = 0;
        if (kept.size() < d.size()) {
            d = std::move(kept);
            continue;
        }
        if (++idle > 2) return false;
    }
}

std::vector<int> SmtIC3Base::model_values(const SmtCube &c)
{
    TermManager *tm = sys_.tm();
    std::vector<int> out;
    out.reserve(c.size());
    for (SmtLit l : c) {
        const Term *v = main_->atom_value(lit_atom(l));
        int x = v == tm->get_true_term() ? 1 : v == tm->get_false_term() ? 0 : -1;
        out.push_back(x < 0 ? -1 : lit_negated(l) ? 1 - x : x);
    }
    return out;
}

SmtCube SmtIC3Base::valuation_cube(const std::vector<uint64_t> &val) const
{
    SmtCube c;
    for (uint32_t slot = 0; slot < slot_atoms_.size(); ++slot) {
        int v = slot_value(val, 2 * slot);
        if (v >= 0) c.push_back(smt_lit(slot_atoms_[slot], v == 0));
    }
    sort_cube(c);
    return c;
}

void SmtIC3Base::push_forward(SmtCube &c, int &level)
{
    const int n = num_frames();
    while (level < n) {
        SmtCube d = c;
        if (known_unblocked(d, level + 1, true) || !blocked_at(d, level + 1, true, true)) break;
        c = std::move(d);
        ++level;
    }
}

bool SmtIC3Base::obligation_blocked(SmtCube &c, int level)
{
    if (!settings_.use_relind) return blocked_at(c, level, false);
    if (!settings_.try_norelind) return blocked_at(c, level, true);
    SmtCube d = c;
    if (blocked_at(d, level, false)) {
        c = std::move(d);
        return true;
    }
    // A predecessor outside the cube serves as well as one found with
    // relative induction; one inside it (or of unknown place) does not.
    std::vector<int> vals = model_values(c);
    if (std::find(vals.begin(), vals.end(), 0) != vals.end()) return false;
    return blocked_at(c, level, true);
}

void SmtIC3Base::add_lemma(const SmtCube &c, int level)
{
    for (int k = 1; k <= level; ++k) {
        for (Record &r : frames_[k]) {
            if (!r.dead && subsumes(c, r.cube)) {
                r.dead = true;
                ++counters_.num_subsumed_cubes;
            }
        }
    }
    frames_[level].push_back(Record{c, false});
    main_->add_guarded(acts_[level], sys_.clause_term(c));
    ++counters_.num_added_cubes;
    frame_changed(level);
}

SmtIC3Base::Block SmtIC3Base::block(int bad)
{
    CpuSpan span(counters_.rec_block_cube_time);
    queue_.clear();
    queue_.emplace(obligations_[bad].level, obligations_[bad].depth, bad);
    int n = static_cast<int>(frames_.size()) - 1;
    // A blocked obligation tried again one level up finds deeper
    // counterexamples early, but they may be longer than the shortest. Over
    // an infinite state space the predecessors of a cube can go back without
    // end (cubes over variables the property does not read, each blocked by
    // a lemma of its own), and a frame that kept trying them again would
    // never be done, whatever the counterexample one frame further on. So
    // an obligation goes up again freely while its counterexample would be
    // at most twice the frames long, and beyond that only within a budget
    // of ten per frame for the whole block: on a counting loop (aevalunsafe
    // s_split_29, a counterexample of 102 steps) the deep tries give the
    // frames their lemmas early, and without them the search took twice the
    // queries and ten times the lemmas.
    bool again = !settings_.short_cex;
    int64_t deep_tries = 10 * int64_t(n);
    auto again_at = [&](int at, unsigned depth) {
        if (!again || at >= n) return false;
        if (int64_t(at) + 1 + depth <= 2 * int64_t(n)) return true;
        return deep_tries-- > 0;
    };
    while (!queue_.empty()) {
        auto [level, depth, idx] = *queue_.begin();
        if (level == 0) {
            std::vector<int> chain;
            for (int i = idx; i >= 0; i = obligations_[i].parent) chain.push_back(i);
            if (check_counterexample(chain)) return Block::CEX;
            return Block::REFINED;
        }
        SmtCube c = obligations_[idx].cube;
        // A cube that holds an initial state is not blocked anywhere (its
        // refutation relative to a frame would miss the base case): the
        // chain from it is a counterexample.
        if (intersects_init(c)) {
            std::vector<int> chain;
            for (int i = idx; i >= 0; i = obligations_[i].parent) chain.push_back(i);
            if (check_counterexample(chain)) return Block::CEX;
            return Block::REFINED;
        }
        // A cube read off a model of its frame, which has not changed
        // since, holds a state of the frame: the check would answer no.
        bool fresh = obligations_[idx].fresh == frames_version_ && obligations_[idx].level == level;
        if (!fresh && semantically_blocked(c, level)) {
            queue_.erase(queue_.begin());
            if (again_at(level, depth)) queue_.emplace(level + 1, depth, idx);
            continue;
        }
        if (!obligation_blocked(c, level)) {
            Obligation pred;
            {
                CpuSpan g(counters_.generalize_model_time);
                pred.cube = model_cube(&obligations_[idx].cube);
            }
            pred.level = level - 1;
            pred.parent = idx;
            pred.depth = depth + 1;
            pred.fresh = frames_version_;
            obligations_.push_back(std::move(pred));
            int p = static_cast<int>(obligations_.size()) - 1;
            int root = known_path(p);
            if (root >= 0)
                queue_.emplace(0, obligations_[root].depth, root);
            else
                queue_.emplace(level - 1, depth + 1, p);
            continue;
        }
        queue_.erase(queue_.begin());
        generalize(c, level);
        int k = level;
        push_forward(c, k);
        add_lemma(c, k);
        if (again_at(k, depth)) queue_.emplace(k + 1, depth, idx);
    }
    return Block::BLOCKED;
}

bool SmtIC3Base::concretize(const std::vector<int> &chain)
{
    std::vector<const SmtCube *> cubes;
    for (int i : chain) cubes.push_back(&obligations_[i].cube);
    std::vector<TermCube> path;
    if (!concrete_path(sys_, options_, cubes, transition_formula(), prop_, path)) return false;
    cex_ = std::move(path);
    have_cex_ = true;
    return true;
}

std::vector<const Term *> SmtIC3Base::frame_clauses(int level)
{
    std::vector<const Term *> out;
    for (size_t k = static_cast<size_t>(std::max(level, 1)); k < frames_.size(); ++k) {
        for (Record &r : frames_[k]) {
            if (r.dead) continue;
            if (!r.clause) r.clause = sys_.clause_term(r.cube);
            out.push_back(r.clause);
        }
    }
    return out;
}

void SmtIC3Base::add_frame()
{
    acts_.push_back(main_->new_act());
    frames_.emplace_back();
    frame_changed_.push_back(frames_version_);
}

void SmtIC3Base::frame_changed(int level)
{
    frame_changed_[static_cast<size_t>(level)] = ++frames_version_;
}

// Pushes every lemma of frame k that is inductive relative to F_k into
// frame k + 1; a frame left without lemmas equals the next one, whose
// lemmas then form an inductive invariant.
bool SmtIC3Base::propagate()
{
    CpuSpan span(counters_.propagate_forward_time);
    int n = static_cast<int>(frames_.size()) - 1;
    bool many = n >= static_cast<int>(kLongSearch);
    for (int k = 1; k < n; ++k) {
        std::vector<Record> recs = frames_[k];
        uint64_t changed = trans_changed_;
        for (int j = k; j <= n; ++j) changed = std::max(changed, frame_changed_[static_cast<size_t>(j)]);
        for (size_t i = 0; i < recs.size(); ++i) {
            if (frames_[k][i].dead) continue;
            if (recs[i].stuck > changed) continue;
            SmtCube c = recs[i].cube;
            int w = recs[i].witness;
            if (many && w >= 0 && push_blocked_by_witness(w, k, c)) {
                ShortcutAudit &audit = shortcut_audit();
                if (audit.enabled) audit_unblocked(c, k + 1, false, audit.witnesses_checked, audit.witnesses_wrong);
                frames_[k][i].stuck = ++frames_version_;
                continue;
            }
            if (known_unblocked(c, k + 1, false)) {
                frames_[k][i].stuck = ++frames_version_;
                continue;
            }
            if (!blocked_at(c, k + 1, false, true)) {
                // A query that gave up tells nothing: the lemma is tried
                // again at the next propagation.
                if (gave_up_) continue;
                frames_[k][i].stuck = ++frames_version_;
                // Reading the step off the model costs about as much as
                // the query: only lemmas stuck before get one, and only
                // once the frames are many (each refinement then has
                // every lemma tried again, one query per frame and lemma).
                if (many && recs[i].stuck != 0) frames_[k][i].witness = keep_push_witness();
            } else {
                frames_[k][i].dead = true;
                if (c.size() < recs[i].cube.size()) {
                    add_lemma(c, k + 1);
                } else {
                    frames_[k + 1].push_back(Record{c, false});
                    main_->add_guarded(acts_[k + 1], sys_.clause_term(c));
                    frame_changed(k + 1);
                }
                changed = std::max(changed, frame_changed_[static_cast<size_t>(k + 1)]);
            }
        }
        bool empty = std::none_of(frames_[k].begin(), frames_[k].end(), [](const Record &r) { return !r.dead; });
        if (empty) {
            fixpoint_ = k + 1;
            return true;
        }
    }
    return false;
}

uint32_t SmtIC3Base::slot_of(const Term *atom)
{
    auto it = slots_.find(atom);
    if (it == slots_.end()) {
        it = slots_.emplace(atom, static_cast<uint32_t>(slots_.size())).first;
        slot_atoms_.push_back(atom);
    }
    return it->second;
}

std::vector<uint32_t> SmtIC3Base::cube_slots(const SmtCube &c)
{
    std::vector<uint32_t> out;
    out.reserve(c.size());
    for (SmtLit l : c) out.push_back(2 * slot_of(lit_atom(l)) + (lit_negated(l) ? 1 : 0));
    return out;
}

// Only the steps of queries through the transition formula are kept (the
// callers of blocked_at), so both valuations are of one step.
void SmtIC3Base::keep_step()
{
    SmtCube cur, succ;
    if (!step_valuations(cur, succ)) return;
    valuations_ = true;
    if (!steps_.empty() && !steps_current()) {
        steps_.clear();
        steps_next_ = 0;
    }
    StepWitness w;
    w.epoch = steps_epoch_;
    auto fill = [&](std::vector<uint64_t> &val, const SmtCube &c) {
        for (SmtLit l : c) set_slot_value(val, slot_of(lit_atom(l)), !lit_negated(l));
    };
    fill(w.cur, cur);
    fill(w.succ, succ);
    if (steps_.size() < kKeptSteps) {
        last_step_ = static_cast<int>(steps_.size());
        steps_.push_back(std::move(w));
    } else {
        last_step_ = static_cast<int>(steps_next_);
        steps_[steps_next_] = std::move(w);
        steps_next_ = (steps_next_ + 1) % kKeptSteps;
    }
}

bool SmtIC3Base::step_satisfies(const std::vector<uint64_t> &val, const std::vector<uint32_t> &lits) const
{
    for (uint32_t l : lits)
        if (slot_value(val, l) != 1) return false;
    return true;
}

bool SmtIC3Base::step_misses(const std::vector<uint64_t> &val, const std::vector<uint32_t> &lits) const
{
    for (uint32_t l : lits)
        if (slot_value(val, l) == 0) return true;
    return false;
}

// Records are only ever added to a frame (dead ones stay, implied by the
// lemmas that replaced them), so a record once satisfied stays counted. The
// frames are walked from the top: a violated record there rules out the
// most frames for the next walk.
template <class Misses>
bool SmtIC3Base::records_satisfied(std::vector<size_t> &checked, size_t first, Misses misses, size_t *violated)
{
    if (checked.size() < frames_.size()) checked.resize(frames_.size(), 0);
    for (size_t k = frames_.size(); k-- > first;) {
        std::vector<Record> &frame = frames_[k];
        size_t &done = checked[k];
        for (; done < frame.size(); ++done)
            if (!misses(frame[done])) {
                if (violated) *violated = k;
                return false;
            }
    }
    return true;
}

// F_level for level >= 1: the state satisfies every record of the frames
// from `level` on.
bool SmtIC3Base::step_in_frame(StepWitness &w, int level)
{
    if (level < 1 || static_cast<size_t>(level) <= w.violated) return false;
    size_t violated = 0;
    bool in = records_satisfied(w.checked, static_cast<size_t>(level), [&](Record &r) {
        if (r.slots.size() != r.cube.size()) r.slots = cube_slots(r.cube);
        return step_misses(w.cur, r.slots);
    }, &violated);
    if (!in) w.violated = std::max(w.violated, violated);
    return in;
}

bool SmtIC3Base::step_unblocks(StepWitness &w, const std::vector<uint32_t> &lits, int level, bool relative)
{
    return w.epoch == steps_epoch_ && step_satisfies(w.succ, lits) && (!relative || step_misses(w.cur, lits)) &&
           step_in_frame(w, level - 1);
}

// The state of a kept step that satisfies c and the lemmas of the frames
// from `level` on is a state of F_level in c (its predicate valuation is
// complete where it is known, and an unknown value never counts as met).
bool SmtIC3Base::known_in_frame(const SmtCube &c, int level)
{
    if (!steps_current()) return false;
    std::vector<uint32_t> lits = cube_slots(c);
    for (StepWitness &w : steps_)
        if (step_satisfies(w.cur, lits) && step_in_frame(w, level)) return true;
    return false;
}

bool SmtIC3Base::known_unblocked(const SmtCube &c, int level, bool relative, std::vector<uint64_t> *pred)
{
    if (!steps_current()) return false;
    std::vector<uint32_t> lits = cube_slots(c);
    bool known = false;
    for (StepWitness &w : steps_) {
        if (step_unblocks(w, lits, level, relative)) {
            known = true;
            if (pred) *pred = w.cur;
            break;
        }
    }
    ShortcutAudit &audit = shortcut_audit();
    if (known && audit.enabled) audit_unblocked(c, level, relative, audit.steps_checked, audit.steps_wrong);
    return known;
}

// The query runs after the kept steps were walked: its own satisfiable
// answer keeps a step, which may replace one of them.
void SmtIC3Base::audit_unblocked(const SmtCube &c, int level, bool relative, uint64_t &checked, uint64_t &wrong)
{
    SmtCube d = c;
    ++checked;
    if (blocked_at(d, level, relative)) ++wrong;
}

int SmtIC3Base::keep_push_witness()
{
    PushWitness w;
    if (!concrete_step(w.cur, w.succ)) return -1;
    w.trans = sys_.trans();
    w.permanent = permanent_changes_;
    push_witnesses_.push_back(std::move(w));
    return static_cast<int>(push_witnesses_.size()) - 1;
}

// The witness's successor lies in the lemma's cube; its state must still
// satisfy every lemma of frame `level` (those of the frames from `level`
// up).
bool SmtIC3Base::push_blocked_by_witness(int id, int level, const SmtCube &c)
{
    PushWitness &w = push_witnesses_[static_cast<size_t>(id)];
    if (w.trans != sys_.trans() || w.permanent != permanent_changes_) return false;
    TermManager *tm = sys_.tm();
    if (!w.succ.holds(tm, c)) return false;
    return records_satisfied(w.checked, static_cast<size_t>(level),
                             [&](const Record &r) { return w.cur.misses(tm, r.cube); });
}

void SmtIC3Base::print_progress()
{
    if (logger_.verbosity < 3) return;
    std::ostringstream line;
    line << frames_.size() - 1 << ":";
    for (size_t k = 1; k < frames_.size(); ++k) {
        size_t live = 0;
        for (const Record &r : frames_[k]) live += !r.dead;
        line << " " << live;
    }
    logger_.section("IC3") << set_level(3) << line.str() << endl;
}

lbool SmtIC3Base::prove(int prop_index)
{
    CpuSpan span(counters_.prove_time);
    settings_ = read_core_settings(options_);
    prop_index_ = prop_index;
    prepare_model(prop_index);
    sys_.reload(model_);
    klive_k_ = -1;
    if (sys_.property_kind(prop_index) == 1) {
        // k-liveness: the signal may be false only finitely often when
        // the counter of its false steps stays at most k for some k.
        // With a time variable (k-zeno) the counted steps are those that
        // enter a state after time went beyond the bound; the bound is
        // fixed, as by a negative increment frequency.
        bool kzeno = model_.kzeno_time_var && options_.get_bool("klive", "use_kzeno");
        bool fixed = options_.get_int("klive", "kzeno_increment_frequency") < 0;
        if (!model_.klive_data[prop_index].initialized) encode_klive(model_, prop_index, kzeno, fixed);
        kzeno_ = kzeno && !fixed && model_.klive_data[prop_index].bound_var;
        kzeno_bound_.reset();
        klive_k_ = static_cast<int>(options_.get_uint("klive", "min_k"));
        prop_ = next_klive_bound(model_, prop_index, klive_k_);
        start_lasso_search(prop_index);
        sys_.reload(model_);
    } else {
        prop_ = sys_.property(prop_index);
    }
    have_cex_ = false;
    cex_.clear();
    obligations_.clear();
    queue_.clear();
    frames_.clear();
    frame_changed_.clear();
    acts_.clear();
    push_witnesses_.clear();
    steps_.clear();
    steps_next_ = 0;
    last_step_ = -1;
    valuations_ = false;
    permanent_changes_ = 0;
    fixpoint_ = -1;
    setup(prop_index);
    build_solvers();
    const uint32_t max_frames = settings_.max_frames;

    frames_.emplace_back(); // F_0 is init
    frame_changed_.push_back(frames_version_);
    acts_.push_back(nullptr);
    empty_init_ = false;
    for (;;) {
        // A counterexample of length 0.
        if (solve(*main_, {smt_lit(init_act_), smt_lit(bad_act_)}) == 1) {
            obligations_.push_back(Obligation{0, model_cube(nullptr), -1, 0});
            if (check_counterexample({static_cast<int>(obligations_.size()) - 1})) {
                if (klive_k_ < 0) return lb_false;
                Extend e = extend_klive();
                if (e != Extend::DONE) return e == Extend::LASSO ? lb_false : lb_undef;
            }
            continue;
        }
        break;
    }
    // No initial state (none violates the property, checked above):
    // nothing is reachable and the invariant is false. Searching would
    // walk back from the bad states for ever where predecessors have
    // predecessors without end.
    if (solve(*main_, {smt_lit(init_act_)}) == 0) {
        empty_init_ = true;
        fixpoint_ = 0;
        return lb_true;
    }
    add_frame();
    for (;;) {
        int n = static_cast<int>(frames_.size()) - 1;
        report_search_bound(n);
        std::vector<SmtLit> a{smt_lit(bad_act_)};
        assume_frame(a, n);
        if (solve(*main_, a) == 1) {
            Obligation bad;
            {
                CpuSpan g(counters_.generalize_model_time);
                bad.cube = model_cube(nullptr);
            }
            bad.level = n;
            bad.parent = -1;
            bad.depth = 0;
            bad.fresh = frames_version_;
            obligations_.push_back(std::move(bad));
            Block b = block(static_cast<int>(obligations_.size()) - 1);
            if (b == Block::CEX) {
                if (klive_k_ < 0) return lb_false;
                Extend e = extend_klive();
                if (e != Extend::DONE) return e == Extend::LASSO ? lb_false : lb_undef;
            }
            continue;
        }
        logger_.section("IC3") << set_level(4) << "frame " << n << " satisfies the property, propagating" << endl;
        add_frame();
        bool fix = propagate();
        print_progress();
        if (fix) return lb_true;
        if (max_frames > 0 && frames_.size() - 1 >= max_frames) return lb_undef;
    }
}

// The lasso search runs on the model as k-liveness encoded it, with a
// fixed bound, so that its k-zeno events are the ones the counter counts.
void SmtIC3Base::start_lasso_search(int prop_index)
{
    lasso_.reset();
    if (!options_.get_bool("klive", "bmc")) return;
    lasso_ = std::make_unique<SmtBmcProver>(logger_, model_, options_);
    bool saved = options_.get_bool("bmc", "use_kliveness");
    options_.set_option("bmc", "use_kliveness", "false");
    try {
        lasso_->initialize(prop_index);
    } catch (...) {
        options_.set_option("bmc", "use_kliveness", saved ? "true" : "false");
        throw;
    }
    options_.set_option("bmc", "use_kliveness", saved ? "true" : "false");
}

// Unrolls the lasso search up to the depth of the frames: a lasso found
// there is the counterexample.
bool SmtIC3Base::find_lasso(int depth)
{
    if (!lasso_) return false;
    while (lasso_->reached_k() < depth) {
        if (lasso_->step()) continue;
        cex_.clear();
        CubeVector steps;
        if (!lasso_->get_counterexample(steps)) return false;
        // The lasso's steps are model cubes; the engine keeps term cubes.
        for (const Cube &c : steps) {
            TermCube t;
            for (AigLiteral l : c) t.push_back(model_.to_term(l));
            cex_.push_back(std::move(t));
        }
        have_cex_ = true;
        logger_.section("IC3") << set_level(1) << "lasso found at depth " << lasso_->reached_k() << endl;
        return true;
    }
    return false;
}

// The counter can pass k: the bad states become those where it passes
// k + 1. The frames stay: they over-approximate the reachable states
// whatever the bad states are.
// A lasso up to the frames' depth comes first: it refutes the property.
SmtIC3Base::Extend SmtIC3Base::extend_klive()
{
    if (find_lasso(static_cast<int>(frames_.size()) - 1)) return Extend::LASSO;
    uint32_t max_k = options_.get_uint("klive", "max_k");
    if (max_k > 0 && static_cast<uint32_t>(klive_k_) >= max_k) return Extend::LIMIT;
    ++klive_k_;
    ++frames_version_;
    have_cex_ = false;
    // The run that passed k: a counterexample-based raise of the k-zeno
    // bound reads the time it reached.
    const std::vector<TermCube> passed = std::move(cex_);
    cex_.clear();
    queue_.clear();
    std::vector<const Term *> atoms;
    if (kzeno_) extend_kzeno(atoms, passed);
    TermManager *tm = sys_.tm();
    const Term *count = next_klive_bound(model_, prop_index_, klive_k_);
    atoms.push_back(count);
    // The bad states: the counter past k where the current time bound holds.
    prop_ = kzeno_bound_.lit() ? tm->make_or(tm->make_not(kzeno_bound_.lit()), count) : count;
    main_->retire(bad_act_);
    bad_act_ = main_->add_guarded(tm->make_not(prop_));
    logger_.section("IC3") << set_level(3) << "k-liveness bound " << klive_k_ << endl;
    klive_extended(prop_, atoms);
    return Extend::DONE;
}

// Raises the k-zeno time bound when the increment frequency says so: a new
// frozen state variable switches the bound on, the earlier one is switched
// off for good.
void SmtIC3Base::extend_kzeno(std::vector<const Term *> &atoms, const std::vector<TermCube> &passed)
{
    if (!kzeno_bound_.raise(options_, model_, prop_index_, passed)) return;
    const Term *off, *e;
    const Term *c = kzeno_bound_.install(model_, sys_, prop_index_, &off, &e);
    if (off) main_->add(off);
    add_transition_constraint(c);
    logger_.section("IC3") << set_level(3) << "k-zeno bound multiplier " << kzeno_bound_.multiplier().to_str()
                           << endl;
    atoms.push_back(kzeno_bound_.lit());
    atoms.push_back(e);
}

bool SmtIC3Base::get_witness(CubeVector &out)
{
    if (fixpoint_ < 0) return false;
    TermManager *tm = sys_.tm();
    if (empty_init_) {
        out.push_back(sys_.to_model(TermCube(1, tm->get_false_term())));
        return true;
    }
    for (size_t k = static_cast<size_t>(fixpoint_); k < frames_.size(); ++k) {
        for (const Record &r : frames_[k]) {
            if (r.dead) continue;
            TermCube clause;
            for (SmtLit l : r.cube) clause.push_back(lit_negated(l) ? lit_atom(l) : tm->make_not(lit_atom(l)));
            out.push_back(sys_.to_model(clause));
        }
    }
    return true;
}

bool SmtIC3Base::get_counterexample(CubeVector &out)
{
    if (!have_cex_) return false;
    for (const TermCube &c : cex_) out.push_back(sys_.to_model(c));
    return true;
}

Stats SmtIC3Base::get_stats()
{
    counters_.live_reached_k = klive_k_ < 0 ? 0 : static_cast<uint32_t>(klive_k_);
    return core_stats(counters_, settings_.use_ctg, klive_k_ >= 0);
}

} // namespace drev::ic3
