// Activities, conflict analysis and learning, and the final conflict of an
// unsatisfiable call (failed assumptions and backtrack points).
#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <ostream>

#include "smt/dpll/dpll_solver.h"
#include "smt/dpll/ghost_filter.h"
#include "smt/dpll/preprocessor.h"
#include "smt/terms/term_manager.h"

namespace drev {

using namespace dpll;

namespace {
constexpr double kVarRescale = 1e100;
constexpr double kClaRescale = 1e20;
} // namespace

// ---------------------------------------------------------------- activities

void DpllSolver::bump_var(int v)
{
    // a reset of the order at a pop clears just the activities bumped since
    if (activity_[v] == 0.0 && order_reset_valid_) {
        if (order_bumped_.size() < size_t(num_vars()))
            order_bumped_.push_back(v);
        else
            invalidate_order_reset(); // cheaper to clear them all
    }
    if ((activity_[v] += var_inc_) > kVarRescale) {
        for (double &a : activity_) a *= 1 / kVarRescale;
        var_inc_ *= 1 / kVarRescale;
    }
    heap_.increased(v);
}

void DpllSolver::rescale_clause_activities()
{
    for (Clause *c : learnts_) c->set_activity(float(c->activity() * (1 / kClaRescale)));
    cla_inc_ *= 1 / kClaRescale;
}

void DpllSolver::bump_clause(Clause *c)
{
    double a = c->activity() + cla_inc_;
    c->set_activity(float(a));
    if (a > kClaRescale) rescale_clause_activities();
}

unsigned DpllSolver::compute_lbd(const Lit *lits, size_t n)
{
    ++stamp_;
    if (stamp_ == 0) {
        std::fill(level_stamps_.begin(), level_stamps_.end(), 0u);
        stamp_ = 1;
    }
    unsigned count = 0;
    for (size_t i = 0; i < n; ++i) {
        int l = level_[var(lits[i])];
        if (l < 0) continue;
        if (size_t(l) >= level_stamps_.size())
            level_stamps_.resize(std::max(level_stamps_.size() * 2, size_t(l) + 1), 0u);
        if (level_stamps_[size_t(l)] != stamp_) {
            level_stamps_[size_t(l)] = stamp_;
            ++count;
        }
    }
    return count;
}

// ---------------------------------------------------------------- analysis

// Marks of seen_ during one analysis. The main loop marks the literals of the
// clause being learnt (kSeenClause); minimisation adds the other two. Every
// mark is undone through analyze_toclear_ before the analysis returns.
namespace {
constexpr char kSeenClause = 1;
// follows from the clause's literals through the reasons: a walk stops here
constexpr char kSeenRemovable = 2;
// reaches, through reasons, a literal with no usable reason outside the clause
constexpr char kSeenFailed = 3;
// a removable literal already taken into the resolution steps of a proof
constexpr char kSeenResolved = 4;
} // namespace

// Gives variable v, implied by the theory and not explained yet, its
// explanation as reason, so that minimisation can walk through it; false when
// the theory gives none. Minimisation only walks literals below the conflict
// level, which the backjump keeps, so the explanation is built once and
// serves every later analysis that meets the literal, as a reason built by
// the final analysis does. Without it a theory-implied literal stopped every
// walk that reached it: on array and equality problems, where most literals
// of a learnt clause hang on equalities the theory implied, learnt clauses
// kept literals that their other literals imply and the search took about
// twice the conflicts.
bool DpllSolver::explain_below_conflict(int v)
{
    const Lit p = mk_lit(v, assigns_[v] == l_False);
    Clause *e = explain_implied(p, true);
    // explain_implied orders the literals last assigned first (unassigned
    // ones before all): p comes first only when every other literal was
    // assigned before it. A reason over a later literal would make the
    // implication graph cyclic, and a walk through it could drop a literal
    // that only follows from itself.
    if (e == nullptr || (*e)[0] != p) return false;
    reason_[v] = e;
    return true;
}

// Whether literal p of the clause being learnt follows from the clause's
// other literals through the reasons of the implication graph. The walk goes
// depth first over the reasons; a literal decided, implied by a reason not
// yet explained, or at a level no clause literal has (so that it hangs on a
// decision outside the clause) ends it with false.
//
// Both outcomes are remembered for the rest of the analysis. A literal whose
// reasons were all walked is marked removable; when the walk fails, the
// literals on the path from p down to the failing one are marked failed,
// and only those: a literal walked earlier on a side branch that completed
// is still removable. The marks stay true while the analysis goes on
// because the set of clause literals and removable ones only grows, and a
// failed literal reaches a literal without reason through literals that
// cannot become removable. Without them every clause literal walked again
// what an earlier failed walk had covered; on bit-blasted arithmetic, where
// many learnt-clause literals share long chains of reasons, that repeated
// work took more than half of the instructions of the whole run.
bool DpllSolver::lit_redundant(Lit p, uint32_t abstract_levels)
{
    // a binary reason is kept with its implied literal first, as the rest
    // of the analysis expects
    auto reason_with_first = [this](int v) {
        Clause *c = reason_[v];
        if (c->size() == 2 && var((*c)[0]) != v) std::swap((*c)[0], (*c)[1]);
        return c;
    };
    analyze_stack_.clear();
    if (reason_[var(p)] == placeholder_ && !explain_below_conflict(var(p))) return false;
    Clause *c = reason_with_first(var(p));
    uint32_t walked = 0;
    for (uint32_t i = 1;; ++i) {
        if (i < c->size()) {
            const Lit q = (*c)[i];
            const int u = var(q);
            const char mark = seen_[u];
            if (mark == kSeenClause || mark == kSeenRemovable) continue;
            if (mark != kSeenFailed) {
                if (level_[u] == 0 && !proof_logging_) continue;
                Clause *r = reason_[u];
                if (r == placeholder_ && (abstract_level(u) & abstract_levels) && explain_below_conflict(u))
                    r = reason_[u];
                // past the bound on the reasons walked, q ends the walk as a
                // literal without a reason does: p stays in the clause
                if (r != nullptr && r != placeholder_ && (abstract_level(u) & abstract_levels) &&
                    (!minimize_walk_bound_ || ++walked <= minimize_walk_bound_)) {
                    // walk q's reasons, then come back to the literal after it
                    analyze_stack_.push_back({i, p});
                    p = q;
                    i = 0;
                    c = reason_with_first(u);
                    continue;
                }
            }
            // p and every literal on the path down to it need q
            analyze_stack_.push_back({0, p});
            for (const AnalyzeFrame &f : analyze_stack_) {
                const int w = var(f.lit);
                if (seen_[w] == 0) {
                    seen_[w] = kSeenFailed;
                    analyze_toclear_.push_back(f.lit);
                }
            }
            return false;
        }
        // every reason of p follows
        if (seen_[var(p)] == 0) {
            seen_[var(p)] = kSeenRemovable;
            analyze_toclear_.push_back(p);
        }
        if (analyze_stack_.empty()) return true;
        i = analyze_stack_.back().index;
        p = analyze_stack_.back().lit;
        analyze_stack_.pop_back();
        c = reason_[var(p)];
    }
}

void DpllSolver::analyze(Clause *confl, std::vector<Lit> &out, int &bt_level)
{
    const bool keep0 = proof_logging_ || cfg_.store_tlemmas;
    int path_c = 0;
    Lit p = lit_Undef;
    out.clear();
    out.push_back(lit_Undef);
    bt_level = 0;
    int index = int(trail_.size()) - 1;
    int cur_level = decision_level();
    Clause *c = confl;
    drev::proof::Proof *chain = proof_logging_ ? open_chain(proof_of(confl)) : nullptr;
    last_level_vars_.clear();
    do {
        Clause &cl = *c;
        if (p != lit_Undef && cl.size() == 2 && cl[0] != p) std::swap(cl[0], cl[1]);
        if (cl.learnt()) {
            bump_clause(c);
            if (reducing_by_lbd()) {
                mark_used(c);
                if (cl.lbd() > 2) {
                    const unsigned b = compute_lbd(cl.lits(), cl.size());
                    if (b < cl.lbd()) cl.set_lbd(b);
                }
            }
        }
        for (uint32_t j = (p == lit_Undef) ? 0 : 1; j < cl.size(); ++j) {
            Lit q = cl[j];
            int v = var(q);
            if (seen_[v]) continue;
            if (level_[v] == 0 && !keep0) continue;
            bump_var(v);
            seen_[v] = kSeenClause;
            if (level_[v] < cur_level) {
                out.push_back(q);
                if (level_[v] > bt_level) bt_level = level_[v];
            } else {
                ++path_c;
                if (cfg_.glucose_var_activity && reason_[v] && reason_[v] != placeholder_ &&
                    reason_[v]->learnt())
                    last_level_vars_.push_back(v);
            }
        }
        // a literal asserted below the current level may sit among those of
        // the level: it is one of the clause's, not one to resolve
        while (!seen_[var(trail_[size_t(index)])] || level_[var(trail_[size_t(index)])] < cur_level) --index;
        p = trail_[size_t(index--)];
        c = reason_[var(p)];
        if (path_c >= 2 && c == placeholder_) c = explain_implied(p, true);
        seen_[var(p)] = 0;
        --path_c;
        if (path_c > 0 && chain) chain_step(chain, p, proof_of(c));
    } while (path_c > 0);
    out[0] = neg(p);

    // minimisation
    analyze_toclear_.assign(out.begin(), out.end());
    size_t i, j;
    std::vector<int> removed;
    if (cfg_.conflict_switch) {
        uint32_t abstract_levels = 0;
        bool has_level0 = false;
        for (i = 1; i < out.size(); ++i) {
            abstract_levels |= abstract_level(var(out[i]));
            if (level_[var(out[i])] == 0) has_level0 = true;
        }
        bool allow_level0 = true;
        if (cfg_.store_tlemmas && has_level0) {
            for (Lit t : trail_) {
                if (level_[var(t)] != 0) break;
                if (reason_[var(t)] == placeholder_) {
                    allow_level0 = false;
                    break;
                }
            }
        }
        for (i = j = 1; i < out.size(); ++i) {
            int v = var(out[i]);
            Clause *r = reason_[v];
            bool may_go = r != nullptr && (r != placeholder_ || theory_) &&
                          (level_[v] != 0 || allow_level0 || proof_logging_);
            if (may_go && lit_redundant(out[i], abstract_levels)) {
                if (proof_logging_) removed.push_back(v);
                continue;
            }
            out[j++] = out[i];
        }
    } else {
        for (i = j = 1; i < out.size(); ++i) {
            int v = var(out[i]);
            Clause *r = reason_[v];
            if (r == nullptr || r == placeholder_) {
                out[j++] = out[i];
                continue;
            }
            Clause &rc = *r;
            if (rc.size() == 2 && var(rc[0]) != v) std::swap(rc[0], rc[1]);
            bool keep = false;
            for (uint32_t k = 1; k < rc.size(); ++k) {
                int u = var(rc[k]);
                if (!seen_[u] && (level_[u] > 0 || keep0)) {
                    keep = true;
                    break;
                }
            }
            if (keep)
                out[j++] = out[i];
            else if (proof_logging_)
                removed.push_back(v);
        }
    }
    out.resize(j);

    if (chain) {
        // resolve the dropped literals and those their checks marked, latest first
        std::vector<int> extra = removed;
        if (cfg_.conflict_switch) {
            // the removable literals under the dropped ones, down to the
            // clause's literals; the walks that failed marked others
            // removable that no dropped literal needs
            for (size_t k = 0; k < extra.size(); ++k) {
                const int v = extra[k];
                const Clause &r = *reason_[v];
                for (uint32_t m = 0; m < r.size(); ++m) {
                    const int u = var(r[m]);
                    if (u == v || seen_[u] != kSeenRemovable) continue;
                    seen_[u] = kSeenResolved;
                    extra.push_back(u);
                }
            }
        }
        std::sort(extra.begin(), extra.end(),
                  [&](int a, int b) { return trail_index_[a] > trail_index_[b]; });
        extra.erase(std::unique(extra.begin(), extra.end()), extra.end());
        for (int v : extra) {
            chain_step(chain, mk_lit(v, assigns_[v] == l_False), proof_of(reason_[v]));
        }
    }

    // binary-clause minimisation
    if (cfg_.glucose_learnt_minimization && !proof_logging_ && out.size() < 31 && out.size() > 1) {
        unsigned lbd = compute_lbd(out.data(), out.size());
        if (lbd <= 6) {
            std::vector<char> marked(size_t(num_vars()), 0);
            for (size_t k = 1; k < out.size(); ++k) marked[var(out[k])] = 1;
            Lit asserting = out[0];
            // two-literal clauses containing the asserting literal sit in the
            // list of its negation
            bool changed = false;
            for (const Watcher &w : watches_[neg(asserting)]) {
                if (!w.binary()) continue;
                Lit o = w.blocker;
                if (marked[var(o)] && value(o) == l_True) {
                    marked[var(o)] = 0;
                    changed = true;
                }
            }
            if (changed) {
                size_t jj = 1;
                for (size_t k = 1; k < out.size(); ++k)
                    if (marked[var(out[k])]) out[jj++] = out[k];
                out.resize(jj);
            }
        }
    }

    // backjump level
    if (out.size() == 1) {
        bt_level = 0;
    } else {
        size_t max_i = 1;
        for (size_t k = 2; k < out.size(); ++k)
            if (level_[var(out[k])] > level_[var(out[max_i])]) max_i = k;
        std::swap(out[max_i], out[1]);
        bt_level = level_[var(out[1])];
    }
    for (Lit q : analyze_toclear_) seen_[var(q)] = 0;
    seen_[var(p)] = 0;
    if (chain) {
        close_chain(chain);
        // handed over through the proof map when the learnt clause is stored
        learnt_chain_ = chain;
    }
}

int DpllSolver::theory_literals_above(int level, int enough) const
{
    int n = 0;
    for (size_t i = size_t(trail_lim_[size_t(level)]); i < trail_.size() && n < enough; ++i)
        if (theory_->is_theory_var(var(trail_[i]))) ++n;
    return n;
}

bool DpllSolver::analyze_conflict(Clause *confl)
{
    if (stable_) note_conflict_free_trail();
    Clause &cc = *confl;
    int clevel = 0;
    if (cc.size() >= 1) clevel = level_[var(cc[0])];
    if (cc.size() >= 2) clevel = std::max(clevel, level_[var(cc[1])]);
    // the two latest literals name the clause's level while the trail's
    // levels never decrease; with literals asserted below their place
    // any literal may
    if (lowered_)
        for (uint32_t k = 2; k < cc.size(); ++k) clevel = std::max(clevel, level_[var(cc[k])]);
    if (clevel < decision_level()) {
        backtrack_to_level(clevel);
        // an attached clause is watched again on its new first literals
        bool attached = cc.size() >= 2 && detach_clause(confl);
        sort_lits(cc.lits(), cc.size());
        if (attached) attach_clause(confl);
    }
    ++stats_.conflicts;
    ++call_conflicts_;
    if (decision_level() == 0) {
        final_conflict(confl);
        Clause::release(confl);
        top_conflict_level_ = 0;
        return false;
    }
    if (cc.size() == 1) {
        log(3) << "unit conflict, backtracking to level zero\n";
        backtrack_to_level(0);
        Lit p = cc[0];
        if (proof_logging_) {
            // the clause stays the reason of p: kept among the units, with
            // a reference of the list's own (a theory's one-literal
            // conflict is there already)
            if (std::find(units_.begin(), units_.end(), confl) == units_.end()) {
                confl->retain();
                units_.push_back(confl);
            }
            enqueue(p, confl);
        } else {
            enqueue(p, nullptr);
        }
        if (cfg_.restart_strategy == 2) update_agility(p);
        Clause::release(confl);
        return true;
    }
    int bt_level;
    analyze(confl, learnt_buf_, bt_level);
    std::vector<Lit> &lits = learnt_buf_;
    unsigned lbd = compute_lbd(lits.data(), lits.size());
    if (cfg_.glucose_var_activity) {
        for (int v : last_level_vars_)
            if (reason_[v] && reason_[v] != placeholder_ && reason_[v]->lbd() < lbd) bump_var(v);
        last_level_vars_.clear();
    }
    // A backjump over many levels undoes work the search mostly repeats:
    // the same decisions again, each with its merges in the e-graph and its
    // bounds in the simplex. Past chrono_levels_ levels the search goes
    // back one level only and asserts the literal at the clause's own level
    // (bt_level) there; backtracks keep it while that level stays. With
    // theories the work saved is theirs: where the levels to undo hold
    // fewer than chrono_levels_ literals the theories were told (a search
    // over bits, the few word atoms among them), the backjump costs them
    // nothing and keeps its own benefit, the next decisions taken afresh by
    // activity (bruttomesso ext_con_016: 335,309 conflicts chronologically,
    // 137,490 so; every search with theory work is the same). An engine
    // without theories goes by the levels alone.
    const bool chrono = chrono_levels_ > 0 && lits.size() >= 2 && decision_level() - bt_level > chrono_levels_ &&
                        bt_level > base_level() + int(assumptions_.size()) && !proof_logging_ && !allsat_mode_ &&
                        (!theory_ || theory_literals_above(bt_level, chrono_levels_) >= chrono_levels_);
    const int jump_to = chrono ? decision_level() - 1 : bt_level;
    backtrack_to_level(jump_to);
    if (log_visible(3)) {
        log(3) << "backtracking to level " << jump_to << "\n";
        write_lits(log(3) << "learnt clause: ", lits) << "\n";
    }
    if (cfg_.restart_strategy == 3) push_lbd(lbd);
    stats_.learnt_literals += lits.size();
    stats_.learnt_lbds += lbd;
    bool ext = prep_ != nullptr;
    Clause *learnt = nullptr;
    if (lits.size() == 1 && !proof_logging_ &&
        !(allsat_mode_ && cfg_.allsat_minimize_model)) {
        enqueue(lits[0], nullptr);
    } else {
        learnt = Clause::create(ext, next_clause_id_++, lits, true, false);
        learnt->set_lbd(lbd);
        // a new clause survives the next reduction
        if (reducing_by_lbd()) mark_used(learnt);
        if (lits.size() == 1 && proof_logging_) {
            units_.push_back(learnt);
        } else {
            learnts_.push_back(learnt);
            if (lits.size() >= 2) attach_clause(learnt);
            bump_clause(learnt);
        }
        if (chrono)
            enqueue_lowered(lits[0], learnt, bt_level);
        else
            enqueue(lits[0], learnt);
    }
    if (learnt_chain_) {
        if (learnt)
            record_proof(learnt, learnt_chain_);
        else
            drev::proof::Proof::release(learnt_chain_);
        learnt_chain_ = nullptr;
    }
    if (cfg_.restart_strategy == 2) update_agility(lits[0]);
    if (cfg_.rephase_interval > 0 && call_conflicts_ >= rephase_at_) rephase();
    var_inc_ *= cfg_.var_activity_factor;
    cla_inc_ *= cfg_.clause_activity_factor;
    Clause::release(confl);
    return true;
}

int DpllSolver::add_unit_reason(Lit p)
{
    Lit l = p;
    Clause *c = Clause::create(prep_ != nullptr, next_clause_id_++, &l, 1, false, false);
    units_.push_back(c);
    reason_[var(p)] = c;
    if (proof_logging_) record_proof(c, hyp_proof(c));
    return var(p);
}

void DpllSolver::explain_placeholders_above(int pos)
{
    for (int i = int(trail_.size()) - 1; i > pos; --i) {
        int v = var(trail_[size_t(i)]);
        if (reason_[v] == placeholder_) {
            Clause *e = explain_implied(trail_[size_t(i)], true);
            if (e) reason_[v] = e;
        }
    }
}

void DpllSolver::final_conflict(Clause *confl, int resolved)
{
    if (!proof_logging_ && !cfg_.store_tlemmas) return;
    if (!confl) return;
    std::vector<int> made;
    if (proof_logging_) {
        for (Lit b : bt_points_) {
            int v = var(b);
            if (!is_undef(assigns_[v]) && reason_[v] == nullptr && value(b) == l_True) {
                add_unit_reason(b);
                made.push_back(v);
            }
        }
    }
    drev::proof::Proof *chain = proof_logging_ ? open_chain(proof_of(confl)) : nullptr;
    // by variable: 1 in the clause and to be resolved if it has a reason, 2
    // resolved, 3 in the clause and kept (the resolved variable's)
    std::vector<char> mark(size_t(num_vars()), 0);
    for (uint32_t k = 0; k < confl->size(); ++k) mark[var((*confl)[k])] = 1;
    if (resolved >= 0) mark[size_t(resolved)] = 3;
    refutation_clause_.clear();
    for (int i = int(trail_.size()) - 1; i >= 0; --i) {
        Lit t = trail_[size_t(i)];
        int v = var(t);
        if (mark[v] != 1) continue;
        Clause *r = reason_[v];
        if (r == placeholder_) {
            explain_placeholders_above(i);
            Clause *e = explain_implied(t, true);
            if (e) reason_[v] = e;
            r = reason_[v];
        }
        if (!r || r == placeholder_) {
            // stays in the clause, false under the trail
            if (labeller_) refutation_clause_.push_back(neg(t));
            continue;
        }
        mark[v] = 2;
        for (uint32_t k = 0; k < r->size(); ++k)
            if (var((*r)[k]) != v && mark[var((*r)[k])] != 2) mark[var((*r)[k])] = 1;
        if (chain) chain_step(chain, t, proof_of(r));
    }
    if (labeller_ && resolved >= 0)
        for (uint32_t k = 0; k < confl->size(); ++k)
            if (var((*confl)[k]) == resolved) refutation_clause_.push_back((*confl)[k]);
    if (chain) {
        close_chain(chain);
        clear_proof();
        proof_ = chain;
        for (auto it = made.rbegin(); it != made.rend(); ++it) {
            int v = *it;
            reason_[v] = nullptr;
            Clause *u = units_.back();
            units_.pop_back();
            drop_proof(u);
            Clause::release(u);
        }
    }
}

void DpllSolver::final_conflict_assumption(Lit p)
{
    // A backtrack point found false: the refutation is the clause that
    // falsified it, of backtrack points only once resolved, since every
    // clause of a level carries the negation of its point. A chain from the
    // unit clause of p would rest on its resolution over p, a variable
    // without atom that the proof's readers cannot show.
    Clause *r = reason_[var(p)];
    if (proof_logging_ && r && r != placeholder_ && proof_of(r)) {
        final_conflict(r, var(p));
        return;
    }
    Lit l = p;
    Clause *c = Clause::create(prep_ != nullptr, next_clause_id_++, &l, 1, false, false);
    if (proof_logging_) {
        units_.push_back(c);
        record_proof(c, hyp_proof(c));
        final_conflict(c);
    } else {
        final_conflict(c);
        Clause::release(c);
    }
}

int DpllSolver::assume_backtrack_points()
{
    while (decision_level() < int(bt_points_.size())) {
        Lit b = bt_points_[size_t(decision_level())];
        lbool v = value(b);
        if (v == l_True) {
            new_decision_level();
            continue;
        }
        if (v == l_False) {
            analyze_final(neg(b), conflict_);
            final_conflict_assumption(b);
            top_conflict_level_ = decision_level() + 1;
            return 1;
        }
        new_decision_level();
        enqueue(b, nullptr);
        return 0;
    }
    return 2;
}

void DpllSolver::analyze_final(Lit p, std::vector<Lit> &out)
{
    out.clear();
    out.push_back(p);
    if (decision_level() == 0) return;
    seen_[var(p)] = 1;
    int start = trail_lim_[0];
    for (int i = int(trail_.size()) - 1; i >= start; --i) {
        Lit x = trail_[size_t(i)];
        int v = var(x);
        if (!seen_[v]) continue;
        Clause *r = reason_[v];
        if (r == nullptr) {
            if (!bt_vars_.count(v)) {
                out.push_back(neg(x));
                if (proof_logging_) add_unit_reason(x);
            }
        } else {
            if (r == placeholder_) {
                explain_placeholders_above(i);
                Clause *e = explain_implied(x, true);
                if (e) reason_[v] = e;
                r = reason_[v];
            }
            if (r != placeholder_) {
                Clause &c = *r;
                if (c.size() == 2 && var(c[0]) != v) std::swap(c[0], c[1]);
                for (uint32_t k = 1; k < c.size(); ++k)
                    if (level_[var(c[k])] > 0) seen_[var(c[k])] = 1;
            }
        }
        seen_[v] = 0;
    }
    seen_[var(p)] = 0;
}

} // namespace drev
