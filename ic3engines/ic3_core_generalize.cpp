// Generalization of blocked cubes and propagation of frames.
#include <algorithm>

#include "ic3engines/ic3_core.h"
#include "smt/utils/resources.h"

namespace drev::ic3 {

namespace {

bool contains(const Cube &c, AigLiteral l)
{
    return std::find(c.begin(), c.end(), l) != c.end();
}

Cube without(const Cube &c, AigLiteral l)
{
    Cube r;
    r.reserve(c.size());
    for (AigLiteral x : c) {
        if (x != l) r.push_back(x);
    }
    return r;
}

} // namespace

void IC3Core::generalize_and_push(Cube &cube, int &level)
{
    CpuTimer timer(state_.generalize_and_push_time);
    // An engine without a cube generalizer has the core's dropping only.
    if (cube_generalizer_) cube_generalizer_->generalize_cube(cube, level);
    if (state_.settings.use_ctg) {
        generalize_ctg(cube, level, 1);
    } else {
        generalize(cube, level);
    }
    widen(cube, level);
    push_forward(cube, level);
}

// Each literal of the generalized cube in turn: its weaker forms are tried
// weakest first, and the first that leaves a cube missing the initial
// states and blocked at the level (narrowed to the query's conflict, as a
// drop is) replaces it.
void IC3Core::widen(Cube &cube, int &level)
{
    IC3CoreState &s = state_;
    if (!s.weaker_literals) return;
    const Cube lits(cube);
    for (AigLiteral l : lits) {
        auto at = std::find(cube.begin(), cube.end(), l);
        if (at == cube.end()) continue;
        const size_t pos = size_t(at - cube.begin());
        for (AigLiteral w : s.weaker_literals(l)) {
            if (contains(cube, w)) continue;
            Cube cand(cube);
            cand[pos] = w;
            if (intersects_init(cand)) continue;
            int nl = level;
            if (lb_is_false(try_blocking(cand, level, &cand, &nl, false, nullptr, nullptr, true))) continue;
            log_line("widen", 780);
            *logger_ << "widened a literal of a cube of size " << cube.size() << " at depth " << level
                     << " to size " << cand.size() << " at depth " << nl << endl;
            cube = std::move(cand);
            level = nl;
            break;
        }
    }
}

// With the audit on: a cube that a witness showed not blocked must have a
// predecessor, and one that the implied test left with the states of a
// blocked cube must be blocked (and miss the initial states).
void IC3Core::audit_unblocked(const Cube &cube, int level)
{
    CoreShortcutAudit &audit = core_shortcut_audit();
    if (!audit.enabled) return;
    ++audit.witnesses_checked;
    if (!lb_is_false(try_blocking(cube, level, nullptr, nullptr, true, nullptr))) ++audit.witnesses_wrong;
}

void IC3Core::audit_implied(const Cube &cube, int level)
{
    CoreShortcutAudit &audit = core_shortcut_audit();
    if (!audit.enabled) return;
    ++audit.implied_checked;
    if (intersects_init(cube) || lb_is_false(try_blocking(cube, level, nullptr, nullptr, true, nullptr)))
        ++audit.implied_wrong;
}

bool IC3Core::is_required(AigLiteral l) const
{
    auto it = state_.required.find(l);
    return it != state_.required.end() && it->second;
}

// Drops literals one at a time, starting each pass after the last literal
// dropped, as long as the cube stays blocked (relative to its frame) and
// keeps excluding the initial states. A successful query's conflict may
// remove several literals at once. With generalize_once the pass after a
// drop ends at the last literal. With a query rank the literals of largest
// rank are tried first, those of smallest rank from the level
// generalize_ascending_from on.
void IC3Core::generalize(Cube &cube, int &level)
{
    IC3CoreState &s = state_;
    Cube lits(cube);
    if (s.query_rank) {
        const bool up = s.generalize_ascending_from > 0 && level >= s.generalize_ascending_from;
        std::stable_sort(lits.begin(), lits.end(), [&](AigLiteral a, AigLiteral b) {
            return up ? s.query_rank(a) < s.query_rank(b) : s.query_rank(a) > s.query_rank(b);
        });
    }
    size_t n = lits.size();
    unsigned maxiter = s.settings.indgen_maxiter;
    unsigned rounds = 0;
    size_t start = 0;
    // By position in lits: a predecessor that kept the literal in the cube.
    // A later pass tries the literal again on a smaller cube; while the
    // predecessor still lies outside the candidate it keeps it there.
    std::vector<StateWitness> kept(s.witnesses_on() ? n : 0);
    bool progress = true;
    while (progress && cube.size() >= 2 && (maxiter == 0 || rounds < maxiter) && n > 0) {
        progress = false;
        for (size_t j = 0; j < n; ++j) {
            if (s.generalize_once && j + start >= n) break;
            size_t idx = (j + start) % n;
            AigLiteral l = lits[idx];
            if (is_required(l) || !contains(cube, l)) continue;
            Cube cand = without(cube, l);
            if (s.implied && s.implied(cand, l)) {
                audit_implied(cand, level);
                cube = std::move(cand);
                continue;
            }
            if (intersects_init(cand)) {
                s.required[l] = true;
                continue;
            }
            if (!kept.empty() && s.witness_holds(kept[idx], cand, level)) {
                audit_unblocked(cand, level);
                continue;
            }
            int nl = level;
            Cube pred_kept;
            lbool r =
                try_blocking(cand, level, &cand, &nl, false, nullptr, s.generalize_narrow ? &pred_kept : nullptr, true);
            if (lb_is_false(r) && s.generalize_narrow) {
                r = narrow_candidate(cand, pred_kept, level, nl);
            } else if (lb_is_false(r) && !kept.empty()) {
                s.read_witness(kept[idx], level);
            }
            if (!lb_is_false(r)) {
                log_line("generalize", 724);
                *logger_ << "generalized from size " << cube.size() << " at depth " << level << " to size "
                         << cand.size() << " at depth " << nl << endl;
                ++rounds;
                start = idx + 1;
                cube = std::move(cand);
                level = nl;
                progress = true;
                break;
            }
        }
    }
    for (AigLiteral l : lits) s.required[l] = false;
}

// A candidate with a predecessor outside it (relative induction): the
// literals that the predecessor satisfies make a smaller candidate, which
// holds the predecessor but may have no predecessor of its own in the
// frame; tried until one is blocked, meets the initial states, or the
// predecessor satisfies every literal left (an unknown value counts as
// violated).
lbool IC3Core::narrow_candidate(Cube &cand, Cube &pred_kept, int level, int &nl)
{
    while (!pred_kept.empty() && pred_kept.size() < cand.size()) {
        cand = std::move(pred_kept);
        if (intersects_init(cand)) return lb_false;
        nl = level;
        pred_kept.clear();
        lbool r = try_blocking(cand, level, &cand, &nl, false, nullptr, &pred_kept, true);
        if (!lb_is_false(r)) return r;
    }
    return lb_false;
}

// Dropping with counterexamples to generalization: when a candidate fails
// because of a predecessor, that predecessor is blocked first (at most three
// times per join) or, if it cannot be, joined into the candidate.
void IC3Core::generalize_ctg(Cube &cube, int &level, int depth)
{
    IC3CoreState &s = state_;
    const Cube lits(cube);
    size_t i = 0;
    unsigned fails = 0, maxfail = s.settings.indgen_down_maxfail;
    while (cube.size() > 1 && i < lits.size()) {
        if (!contains(cube, lits[i])) {
            ++i;
            continue;
        }
        Cube cand = without(cube, lits[i]);
        int nl = level;
        if (s.implied && s.implied(cand, lits[i])) {
            audit_implied(cand, level);
            cube = std::move(cand);
            continue;
        }
        if (ctg_down(cand, nl, depth)) {
            log_line("generalize_ctg", 772);
            *logger_ << "generalized from size " << cube.size() << " at depth " << nl << " to size "
                     << cand.size() << " at depth " << nl << endl;
            cube = std::move(cand);
            level = nl;
            fails = 0;
        } else {
            s.required[lits[i]] = true;
            ++fails;
            ++i;
            if (maxfail > 0 && fails == maxfail) break;
        }
    }
    for (AigLiteral l : lits) s.required[l] = false;
}

bool IC3Core::ctg_down(Cube &d, int &level, int depth)
{
    IC3CoreState &s = state_;
    int ctgs = 0;
    Cube pred;
    // A join that drops nothing repeats the same query; bound those rounds.
    int idle_joins = 0;
    for (;;) {
        if (intersects_init(d)) return false;
        for (;;) {
            int nl = level;
            if (!lb_is_false(try_blocking(d, level, &pred, &nl, true, nullptr, nullptr, true))) {
                d = pred;
                level = nl;
                return true;
            }
            if (depth > 1) return false;
            if (ctgs < 3 && level > 0) {
                double start = get_cpu_time();
                int m = level - 1;
                if (!intersects_init(pred) &&
                    !lb_is_false(try_blocking(pred, level - 1, &pred, &m, false, nullptr, nullptr, true))) {
                    ++s.num_added_ctgs;
                    ++ctgs;
                    push_forward(pred, m);
                    generalize_ctg(pred, m, depth + 1);
                    s.solver->pop();
                    add_blocked_cube(pred, m);
                    s.solver->push();
                    s.ctg_time += get_cpu_time() - start;
                    break; // back to the initial-state test
                }
                s.ctg_time += get_cpu_time() - start;
            }
            // Join: keep the literals d shares with the predecessor.
            std::sort(pred.begin(), pred.end(), cube_lit_less);
            Cube kept;
            size_t a = 0, b = 0;
            bool dropped = false;
            while (a < d.size() && b < pred.size()) {
                if (d[a] == pred[b]) {
                    kept.push_back(d[a]);
                    ++a;
                    ++b;
                } else if (cube_lit_less(d[a], pred[b]) || aig_node(d[a]) == aig_node(pred[b])) {
                    if (is_required(d[a])) return false;
                    dropped = true;
                    ++a;
                    if (aig_node(d[a - 1]) == aig_node(pred[b])) ++b;
                } else {
                    ++b;
                }
            }
            for (; a < d.size(); ++a) {
                if (is_required(d[a])) return false;
                dropped = true;
            }
            ctgs = 0;
            if (dropped) {
                d = std::move(kept);
                if (d.empty() || intersects_init(d)) return false;
                continue; // query again
            }
            if (++idle_joins > 2) return false;
            break;
        }
    }
}

void IC3Core::push_forward(Cube &cube, int &level)
{
    IC3CoreState &s = state_;
    while (level < int(s.frames.size()) - 2) {
        Cube t;
        int nl = level + 1;
        if (lb_is_false(try_blocking(cube, level + 1, &t, &nl, false, nullptr, nullptr, true))) break;
        log_line("push_forward", 865);
        *logger_ << "pushed forward from size " << cube.size() << " at depth " << level << " to size " << t.size()
                 << " at depth " << nl << endl;
        cube = std::move(t);
        level = nl;
    }
}

bool IC3Core::propagate_blocked_cubes()
{
    CpuTimer timer(state_.propagate_forward_time);
    IC3CoreState &s = state_;
    log_line("propagate_blocked_cubes", 947);
    *logger_ << "forward propagation" << endl;
    struct ExactScopes {
        bool &flag, &steps;
        ~ExactScopes() { flag = steps = true; }
    } exact{s.cone_scopes, s.steps_answer};
    s.cone_scopes = s.steps_answer = false;
    s.solver->push();
    int n = s.depth();
    ++s.propagation_passes;
    for (int i = 1; i < n; ++i) {
        std::vector<std::pair<Cube, int>> kept;
        for (size_t j = 0; j < s.frames[i].size(); ++j) {
            FrameCube &d = s.frames[i][j];
            if (!d.active) continue;
            if (s.image_asked && s.image_asked(d.lits, i, s.propagation_passes)) continue;
            // The predecessor of the last attempt, while it is one, keeps
            // the cube where it is.
            if (s.witnesses_on() && s.witness_holds(d.stuck, d.lits, i + 1)) {
                audit_unblocked(d.lits, i + 1);
                continue;
            }
            Cube p;
            int pl = i + 1;
            Cube c = d.lits;
            lbool r = try_blocking(c, i + 1, &p, &pl, false, nullptr, nullptr, true);
            if (!lb_is_false(r)) {
                kept.emplace_back(std::move(p), pl);
            } else if (s.witnesses_on()) {
                s.read_witness(d.stuck, i + 1, d.stuck.level >= 1);
            }
        }
        if (!kept.empty()) {
            log_line("propagate_blocked_cubes", 967);
            *logger_ << "propagating " << kept.size() << "/" << s.frames[i].size() << " cubes from " << i << " to "
                     << i + 1 << endl;
            s.solver->pop();
            for (auto &k : kept) add_blocked_cube(k.first, k.second);
            s.solver->push();
        }
        if (std::int64_t(s.frames[i].size()) <= s.frame_dead[i]) {
            s.solver->pop();
            return true;
        }
    }
    s.solver->pop();
    return false;
}

} // namespace drev::ic3
