// Model generalization of the Boolean engine: a predecessor found by the
// main solver is a full assignment; lifting keeps only the state literals
// that are needed for every completion to reach the target (or to violate
// the property).
#include <algorithm>

#include "ic3engines/cnf_manager.h"
#include "ic3engines/ic3_core_scope.h"
#include "ic3engines/ic3_sat.h"
#include "ic3engines/model_manager.h"
#include "ic3engines/options_manager.h"
#include "smt/utils/resources.h"

namespace drev::ic3 {

// Whether trans is a conjunction of next-state definitions (v' <-> f) with
// f over states and inputs, each next-state variable defined at most once.
// Such a relation gives every state and input exactly one successor, which
// is what the core-based lifting needs: (cube AND inputs AND trans AND NOT
// target') is then unsatisfiable exactly when every completion of the cube
// reaches the target. Circuits are mostly of this form, and there the
// dual-rail lifting is weak: for trans to be definitely true every
// definition's function must be definite, which needs nearly every latch.
//
// A state variable that no definition names (an input written as a state
// variable, say) takes any value in the successor: its next value is free.
// Its literals stay out of the target of the lifting query, since every
// predecessor reaches both of its values; kept in, they would make the
// query satisfiable and its final conflict empty, which would lift the
// predecessor to every state.
bool IC3SatModelGeneralizer::trans_is_functional()
{
    HashMap<const AigNode *, AigLiteral> defs;
    free_next_.clear();
    if (!functional_definitions(*core_->model, &defs)) return false;
    ModelManager &m = *core_->model;
    for (AigLiteral v : m.state_vars()) {
        const AigNode *n = aig_node(m.get_next(v));
        if (defs.find(n) == defs.end()) free_next_.insert(n);
    }
    return true;
}

void IC3SatModelGeneralizer::set_core(IC3CoreState *core)
{
    IC3Module::set_core(core);
    max_fail_ = core->options->get_uint("ic3core", "genmodel_maxfail");
    max_iter_ = core->options->get_uint("ic3core", "genmodel_maxiter");
    force_dual_rail_ = core->options->get_bool("ic3core", "genmodel_dr");
    functional_trans_ = trans_is_functional();
}

bool IC3SatModelGeneralizer::use_dual_rail_lifting()
{
    return !core_->model->is_functional() && !functional_trans_;
}

void IC3SatModelGeneralizer::generalize_model(int level, Cube &state, Cube &inputs, const Cube *successor, Cube &out)
{
    CpuTimer timer(core_->generalize_model_time);
    if (use_dual_rail_lifting() || force_dual_rail_) {
        dual_rail_lifting(level, state, inputs, successor, out);
    } else {
        core_lifting(level, state, inputs, successor, out);
    }
}

// The lifting solver holds the relation in dual-rail form: a node's "is 1"
// and "is 0" rails may both be false (value open). Assuming the target's
// rails and, for every state literal x, only that x is not the opposite
// value, the solver must justify the target; the state literals whose rail
// it sets are the lifted cube. With frame constraints the lifted states must
// also stay inside the frame (some literal of every blocked cube definitely
// false), and each further round forbids the last justification to look for
// a smaller one.
void IC3SatModelGeneralizer::dual_rail_lifting(int level, const Cube &state, const Cube &inputs,
                                               const Cube *successor, Cube &out)
{
    IC3CoreState &s = *core_;
    CnfManager &dr = *s.lift_cnf;
    IC3SatSolver &solver = *s.lift_solver;
    std::vector<int> &a = s.assumptions;
    a.clear();
    if (level > 0) {
        a.push_back(s.lift_not_init_act);
        a.push_back(-s.lift_init_act);
    } else {
        a.push_back(-s.lift_not_init_act);
        a.push_back(s.lift_init_act);
    }
    if (successor) {
        a.push_back(-s.lift_bad_act);
        a.push_back(s.lift_trans_act);
        for (AigLiteral x : *successor) a.push_back(dr.encode(x));
        for (AigLiteral x : inputs) a.push_back(dr.encode(x));
    } else {
        a.push_back(s.lift_bad_act);
        a.push_back(-s.lift_trans_act);
    }
    for (AigLiteral x : state) a.push_back(-dr.encode(aig_not(x)));
    int g = 0;
    if (successor && level > 0 && use_frame_constraints()) {
        for (size_t i = size_t(level); i < s.frames.size(); ++i) {
            for (const FrameCube &c : s.frames[i]) {
                if (!c.active) continue;
                for (AigLiteral l : c.lits) dr.encode(aig_not(l));
            }
        }
        solver.push();
        g = solver.new_var();
        std::vector<int> clause;
        for (size_t i = size_t(level); i < s.frames.size(); ++i) {
            for (const FrameCube &c : s.frames[i]) {
                if (!c.active) continue;
                clause.assign(1, -g);
                for (AigLiteral l : c.lits) clause.push_back(dr.lookup(aig_not(l)));
                solver.add_clause(clause);
            }
        }
        a.push_back(g);
    }
    bool lifted = false;
    if (max_fail_ != 0 && max_iter_ != 0) {
        unsigned n = 0, f = 0;
        Cube prev;
        std::vector<int> block;
        do {
            ++s.num_solve_calls;
            bool sat = solver.solve(a);
            ++s.num_solve_sat_calls;
            if (!sat) break;
            lifted = true;
            prev.swap(out);
            out.clear();
            for (AigLiteral x : state) {
                if (lb_is_true(solver.model_value(dr.lookup(x)))) out.push_back(x);
            }
            if (!g) break;
            block.assign(1, -g);
            for (AigLiteral x : out) block.push_back(-dr.lookup(x));
            solver.add_clause(block);
            if (n > 0 && out.size() >= prev.size()) {
                out.swap(prev);
                ++f;
            }
            ++n;
        } while (n < max_iter_ && f < max_fail_);
    }
    if (g) {
        solver.add_clause(-g);
        solver.pop();
    }
    // Without a justification an empty result would stand for every state;
    // the extracted state itself is always a sound answer.
    if (!lifted && out.empty()) out = state;
}

// For functional models the main solver's final conflict names the state
// literals needed: (cube AND inputs) leads into the target, so the target
// clause NOT t' with the cube's literals as assumptions is unsatisfiable.
void IC3SatModelGeneralizer::core_lifting(int level, const Cube &state, const Cube &inputs, const Cube *successor,
                                          Cube &out)
{
    IC3CoreState &s = *core_;
    int d = 0, p = 0;
    Cube work_inputs;
    if (successor) {
        Cube target;
        for (AigLiteral x : *successor)
            if (free_next_.find(aig_node(x)) == free_next_.end()) target.push_back(x);
        d = s.solver->new_var();
        s.add_cube_clause(target, -d);
        ++s.temp_clauses;
        work_inputs = inputs;
    } else {
        // Not bad: the current bad states, which k-liveness replaces by
        // the bound on its counter; the property alone would drop the
        // counter's latches from the cube.
        p = s.cnf->lookup(aig_not(s.bad));
    }
    Cube r(state);
    std::sort(r.begin(), r.end(), cube_lit_less);
    std::vector<int> base;
    for (int act : s.frame_acts) base.push_back(-act);
    base.push_back(level != 0 ? -s.init_act : s.init_act);
    base.push_back(-s.bad_act);
    base.push_back(successor ? s.trans_act : -s.trans_act);
    if (d) base.push_back(d);
    if (p) base.push_back(p);
    if (max_fail_ != 0 && max_iter_ != 0) {
        unsigned n = 0, f = 0;
        HashSet<int> conflict;
        for (;;) {
            s.assumptions = base;
            for (AigLiteral x : work_inputs) s.assumptions.push_back(s.cnf->lookup(x));
            for (AigLiteral x : r) s.assumptions.push_back(s.cnf->lookup(x));
            if (s.solve(s.assumptions, false, successor ? QueryScope::transition : QueryScope::states, successor,
                        nullptr)) {
                // Some completion of r misses the target: r cannot be lifted
                // further (the first round's r is the extracted state, which
                // steps into the target).
                break;
            }
            conflict.clear();
            s.solver->get_conflict(conflict);
            Cube kept;
            for (AigLiteral x : r) {
                if (conflict.find(-s.cnf->lookup(x)) != conflict.end()) kept.push_back(x);
            }
            bool shrunk = kept.size() < r.size();
            r = std::move(kept);
            if (!shrunk && ++f >= max_fail_) break;
            if (++n >= max_iter_) break;
        }
    }
    if (d) s.solver->add_clause(-d);
    std::sort(r.begin(), r.end(), cube_lit_less);
    out = std::move(r);
}

} // namespace drev::ic3
