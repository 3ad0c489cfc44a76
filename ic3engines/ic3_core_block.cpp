// Blocking: the relative-induction query and the proof-obligation loop.
#include <algorithm>

#include "ic3engines/cnf_manager.h"
#include "ic3engines/ic3_core.h"
#include "ic3engines/model_manager.h"
#include "smt/utils/resources.h"

namespace drev::ic3 {

// Is F_{level-1} AND T AND cube' unsatisfiable? With relative induction the
// current state is also kept outside the cube (NOT cube): a cube that is
// inductive relative to the frame below may then be blocked although it has
// predecessors inside itself. When blocked, the solver's final conflict names
// the next-state literals the refutation needed: those form a smaller cube
// that is blocked too, provided it still excludes the initial states (else a
// repair scan puts back as few literals as needed). The conflict also tells
// the lowest frame whose clauses took part, so the cube may go higher.
//
// Relative induction proves a lemma only for a cube without initial states:
// the frames must hold them all. A cube that holds one is never blocked,
// whatever the query says: it is reported not blocked, with out_level 0 and
// the cube itself in `out`, and rec_block_cube makes its obligation a
// counterexample candidate. The cubes of exact predecessors never hold an
// initial state at a level above 0 (an obligation of level k is outside
// F_(k-1)); over-approximated ones may. Only the repair branch can meet
// such a cube (a cube that holds an initial state has no core that excludes
// them), and only a scan that removed nothing leaves the question open, so
// the common path asks nothing more.
lbool IC3Core::try_blocking(const Cube &cube, int level, Cube *out, int *out_level, bool precise,
                            ProofObligation *po, Cube *sat_kept, bool excludes_init)
{
    CpuTimer timer(state_.try_blocking_time);
    IC3CoreState &s = state_;
    // A kept step into the cube from a state of the frame answers an
    // approximate query; audited, the solver is asked too (precisely, so
    // that the store is not consulted again and a query that gives up
    // does not count against the step).
    if (!precise && s.steps_answer && s.step_unblocks(cube, level, s.settings.use_relind, sat_kept)) {
        CoreShortcutAudit &audit = core_shortcut_audit();
        if (audit.enabled) {
            ++audit.steps_checked;
            if (!lb_is_false(try_blocking(cube, level, nullptr, nullptr, true, nullptr))) ++audit.steps_wrong;
        }
        return lb_false;
    }
    s.solver_answers();
    ++s.num_try_blocking;
    int n = s.depth();
    std::vector<int> &a = s.assumptions;
    a.clear();
    a.push_back(-s.bad_act);
    a.push_back(level == 1 ? s.init_act : -s.init_act);
    a.push_back(s.trans_act);
    for (int i = 0; i <= n; ++i) a.push_back(level == 0 || i < level - 1 ? -s.frame_acts[i] : s.frame_acts[i]);
    Cube sorted(cube);
    std::sort(sorted.begin(), sorted.end(), cube_lit_less);
    Cube successor;
    successor.reserve(sorted.size());
    std::vector<int> next_lits;
    next_lits.reserve(sorted.size());
    for (AigLiteral l : sorted) {
        AigLiteral nx = model_->get_next(aig_positive(l));
        if (aig_is_negated(l)) nx = aig_not(nx);
        successor.push_back(nx);
        int sl = s.cnf->lookup(nx);
        next_lits.push_back(sl);
        a.push_back(sl);
    }
    if (s.query_rank) {
        std::vector<std::pair<std::uint64_t, int>> ranked;
        ranked.reserve(sorted.size());
        for (size_t i = 0; i < sorted.size(); ++i) ranked.emplace_back(s.query_rank(sorted[i]), next_lits[i]);
        std::stable_sort(ranked.begin(), ranked.end(),
                         [](const auto &x, const auto &y) { return x.first < y.first; });
        const size_t at = a.size() - ranked.size();
        for (size_t i = 0; i < ranked.size(); ++i) a[at + i] = ranked[i].second;
    }
    // Predecessors must be exact; a mere "not blocked" may be approximate.
    const QueryScope scope = precise || !s.cone_scopes ? QueryScope::transition : QueryScope::cone;
    int relind = 0;
    bool sat;
    auto relative_query = [&] {
        relind = s.solver->new_var();
        s.add_cube_clause(sorted, -relind);
        ++s.temp_clauses;
        a.push_back(relind);
        return s.solve(a, !precise, scope, &successor, &sorted);
    };
    if (s.settings.use_relind && !s.settings.try_norelind) {
        sat = relative_query();
    } else if (s.settings.use_relind) {
        for (AigLiteral l : sorted) {
            int v = s.cnf->lookup(l);
            s.solver->set_polarity(v < 0 ? -v : v, v < 0 ? lb_false : lb_true);
        }
        sat = s.solve(a, false, QueryScope::transition, &successor, &sorted);
        for (AigLiteral l : sorted) {
            int v = s.cnf->lookup(l);
            s.solver->set_polarity(v < 0 ? -v : v, lb_undef);
        }
        if (sat) {
            // A predecessor outside the cube serves as well as one found
            // with relative induction; one inside it does not.
            bool inside = true;
            for (AigLiteral l : sorted) {
                if (!lb_is_true(s.solver->model_value(s.cnf->lookup(l)))) {
                    inside = false;
                    break;
                }
            }
            if (inside) sat = relative_query();
        }
    } else {
        sat = s.solve(a, !precise, scope, &successor, &sorted);
    }
    if (sat) {
        s.keep_step();
        // A precise query that asks for no predecessor (the shortcut
        // audit's) reads no model.
        if (!precise || (!out && !(po && po_manager_))) {
            // Read before the clause below: adding it may undo the model.
            if (sat_kept) {
                sat_kept->clear();
                for (AigLiteral l : sorted) {
                    if (lb_is_true(s.solver->model_value(s.cnf->lookup(l)))) sat_kept->push_back(l);
                }
            }
            if (relind) s.solver->add_clause(-relind);
            return lb_false;
        }
        Cube state, inputs;
        extract_model(level - 1, state, inputs);
        if (relind) s.solver->add_clause(-relind);
        if (po && po_manager_) {
            lbool r = po_manager_->on_predecessor(po, level, state, inputs, successor);
            if (!lb_is_false(r)) {
                if (out_level) *out_level = level;
                if (out) *out = state;
                return r;
            }
        }
        if (out) {
            out->clear();
            generalize_model(level - 1, state, inputs, &successor, *out);
        }
        return lb_false;
    }
    if (!out) {
        if (relind) s.solver->add_clause(-relind);
        return lb_undef;
    }
    HashSet<int> conflict;
    s.solver->get_conflict(conflict);
    if (relind) s.solver->add_clause(-relind);
    std::vector<char> in_core(sorted.size(), 0);
    Cube core;
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (conflict.find(-next_lits[i]) != conflict.end()) {
            in_core[i] = 1;
            core.push_back(sorted[i]);
        }
    }
    a.clear();
    a.push_back(-s.trans_act);
    a.push_back(-s.bad_act);
    for (int act : s.frame_acts) a.push_back(-act);
    a.push_back(s.init_act);
    const std::vector<int> base(a);
    int new_level;
    // A core that is the whole cube holds no initial state when the caller
    // knows that the cube holds none.
    if ((excludes_init && core.size() == sorted.size()) || !s.init_query(base, core, true)) {
        // The core excludes the initial states by itself.
        *out = core;
        new_level = n;
        if (level > 0) {
            for (int i = std::max(level - 1, 0); i < n; ++i) {
                if (conflict.find(-s.frame_acts[i]) != conflict.end() ||
                    (i == 0 && conflict.find(-s.init_act) != conflict.end())) {
                    new_level = i + 1;
                    break;
                }
            }
        }
    } else {
        // Repair: add back literals until the initial states are excluded,
        // dropping every other one whose removal keeps them excluded. One
        // pass does it: a literal kept because the cube without it meets
        // the initial states is needed still once others went (a cube of
        // fewer literals holds more states), and a query that gives up
        // keeps its literal, so a literal goes only on a definite answer.
        std::vector<char> removed(sorted.size(), 0);
        std::vector<size_t> order(sorted.size());
        for (size_t p = 0; p < order.size(); ++p) order[p] = p;
        if (s.literal_width) {
            std::vector<unsigned> width(sorted.size());
            for (size_t p = 0; p < sorted.size(); ++p) width[p] = s.literal_width(sorted[p]);
            std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return width[x] > width[y]; });
        }
        Cube others;
        for (size_t p : order) {
            if (in_core[p]) continue;
            others.clear();
            for (size_t q = 0; q < sorted.size(); ++q) {
                if (q != p && !removed[q]) others.push_back(sorted[q]);
            }
            if (!s.init_query(base, others, true)) removed[p] = 1;
        }
        // A literal removed on a definite answer leaves a cube that excludes
        // the initial states, and so does the whole cube then.
        if (std::find(removed.begin(), removed.end(), 1) == removed.end() && s.init_query(base, sorted, false)) {
            *out = sorted;
            if (out_level) *out_level = 0;
            return lb_false;
        }
        out->clear();
        for (size_t q = 0; q < sorted.size(); ++q) {
            if (!removed[q]) out->push_back(sorted[q]);
        }
        new_level = level;
    }
    if (out_level) *out_level = new_level;
    if (po && po_manager_) po_manager_->on_blocked(po, new_level);
    return lb_undef;
}

bool IC3Core::is_blocked(const Cube &cube, int level)
{
    FrameCube rec(cube);
    IC3CoreState &s = state_;
    for (int i = level; i <= s.depth(); ++i) {
        for (const FrameCube &d : s.frames[i]) {
            if (d.active && d.subsumes(rec)) return true;
        }
    }
    return cube_blocker_->is_blocked(cube, level);
}

namespace {

// Smaller level first; among equal levels the newest obligation.
struct ObligationAfter {
    bool operator()(const ProofObligation *a, const ProofObligation *b) const
    {
        if (a->level != b->level) return a->level > b->level;
        return a->seq < b->seq;
    }
};

} // namespace

// Blocks a bad cube of frame `level` (the depth N). The queue holds the
// obligations still to do: a predecessor found for the top obligation at
// level k becomes an obligation at k - 1 (worked on first), a blocked one is
// generalized, recorded, and re-enqueued one level up so that the same
// states are excluded from later frames too. An obligation reaching level 0
// is a counterexample, unless the cex handler rejects it.
bool IC3Core::rec_block_cube(const Cube &cube, int level)
{
    CpuTimer timer(state_.rec_block_cube_time);
    IC3CoreState &s = state_;
    std::vector<ProofObligation *> created;
    std::vector<Cube *> cubes;
    std::vector<ProofObligation *> queue;
    ObligationAfter after;
    Cube root_cube(cube);
    bool pushed = false;
    struct Cleanup {
        std::vector<ProofObligation *> &created;
        std::vector<Cube *> &cubes;
        IC3SatSolver *solver;
        bool &pushed;
        ~Cleanup()
        {
            for (auto it = created.rbegin(); it != created.rend(); ++it) delete *it;
            for (auto it = cubes.rbegin(); it != cubes.rend(); ++it) delete *it;
            if (pushed) solver->pop();
        }
    } cleanup{created, cubes, s.solver, pushed};
    auto enqueue = [&](ProofObligation *po) {
        created.push_back(po);
        queue.push_back(po);
        std::push_heap(queue.begin(), queue.end(), after);
    };
    auto dequeue = [&] {
        std::pop_heap(queue.begin(), queue.end(), after);
        queue.pop_back();
    };
    enqueue(make_obligation(&root_cube, level, 0, nullptr));
    int seq = 1;
    bool first = true;
    // The predecessor obligation enqueued last, while it is the next to
    // work on: its cube holds the state the query found in its frame, and
    // no cube was added since, so the subsumption test would fail.
    ProofObligation *fresh = nullptr;
    // A blocked obligation tried again one level up finds deeper
    // counterexamples early, but they may be longer than the shortest. Over
    // an infinite state space the predecessors of a cube can go back without
    // end (cubes over variables the property does not read, each blocked by
    // a lemma of its own), and a frame that kept trying them again would
    // never be done, whatever the counterexample one frame further on. So
    // there an obligation goes up again freely while its counterexample
    // would be at most twice the frames long, and beyond that only within a
    // budget of ten per frame for the whole run.
    std::int64_t deep_tries = 10 * std::int64_t(s.depth());
    auto again = [&](const ProofObligation *po, int level) {
        if (s.settings.short_cex || level >= s.depth()) return false;
        if (!s.bounded_requeue) return true;
        std::int64_t steps = 0;
        for (const ProofObligation *p = po->next; p; p = p->next) ++steps;
        if (std::int64_t(level) + 1 + steps <= 2 * std::int64_t(s.depth())) return true;
        return deep_tries-- > 0;
    };
    s.solver->push();
    pushed = true;
    bool result = true;
    for (;;) {
        if (queue.empty()) break;
        if (s.block_iterations++ == 200) {
            s.block_iterations = 0;
            print_progress(0);
        }
        if (s.reset_frequency != 0 && s.reset_frequency <= s.temp_clauses) {
            s.solver->pop();
            reset_main();
            s.solver->push();
        }
        const bool at_init = queue.front()->level == 0;
        if (check_cex(queue)) {
            log_line("rec_block_cube", 325);
            *logger_ << "found counterexample" << endl;
            for (ProofObligation *p = queue.front(); p; p = p->next) s.cex_cubes.push_back(*p->cube);
            result = false;
            break;
        }
        // A handler that rejected the chain took obligations out of the
        // queue (the first one at least): the rest becomes a heap again.
        if (at_init) std::make_heap(queue.begin(), queue.end(), after);
        if (queue.empty()) break;
        ProofObligation *po = queue.front();
        if (!first && po != fresh && is_blocked(*po->cube, po->level)) {
            log_line("rec_block_cube", 386);
            *logger_ << "cube of size " << po->cube->size() << " at depth " << po->level
                     << " is already blocked, dequeuing" << endl;
            dequeue();
            continue;
        }
        first = false;
        fresh = nullptr;
        Cube *c = new Cube();
        int l = po->level;
        lbool r;
        try {
            r = try_blocking(*po->cube, po->level, c, &l, true, po);
        } catch (...) {
            delete c;
            throw;
        }
        if (lb_is_false(r) && l == 0) {
            // The cube holds an initial state: no frame may exclude it, and
            // its chain is a counterexample candidate for the handler. The
            // obligation stays the first of the queue (its level only went
            // down).
            log_line("rec_block_cube", 396);
            *logger_ << "cube of size " << po->cube->size() << " at depth " << po->level
                     << " meets the initial states" << endl;
            delete c;
            po->level = 0;
            continue;
        }
        if (lb_is_false(r) && po_manager_ && po_manager_->retry(po)) {
            delete c;
            continue;
        }
        if (lb_is_false(r)) {
            log_line("rec_block_cube", 375);
            *logger_ << "enqueuing proof obligation for cube of size " << c->size() << " at depth "
                     << po->level - 1 << endl;
            cubes.push_back(c);
            enqueue(make_obligation(c, po->level - 1, seq++, po));
            fresh = created.back();
        } else {
            dequeue();
            std::unique_ptr<Cube> owned(c);
            generalize_and_push(*c, l);
            s.solver->pop();
            pushed = false;
            add_blocked_cube(*c, l);
            s.solver->push();
            pushed = true;
            if (lb_is_true(r)) {
                queue.clear();
            } else {
                const int up = s.requeue_above_lemma ? std::max(l, po->level) : po->level;
                if (again(po, up)) enqueue(make_obligation(po->cube, up + 1, seq++, po->next));
            }
        }
    }
    return result;
}

} // namespace drev::ic3
