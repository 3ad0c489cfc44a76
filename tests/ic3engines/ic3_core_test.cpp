// The core's frame records and the progress line.
#include <gtest/gtest.h>

#include <sstream>

#include "ic3engines/cnf_manager.h"
#include "ic3engines/ic3_core.h"
#include "ic3engines/ic3_sat.h"
#include "ic3engines/options_manager.h"
#include "ic3engines/smt_model_manager.h"

namespace {

using namespace drev::ic3;
using drev::AigLiteral;
using drev::aig_not;

TEST(Ic3FrameCube, SubsumptionBySignatureAndLiterals)
{
    drev::AigManager g;
    AigLiteral a = g.make_input(1), b = g.make_input(2), c = g.make_input(33); // c shares a's signature bit
    FrameCube empty, ab(Cube{a, b}), a_only(Cube{a}), na(Cube{aig_not(a)}), cb(Cube{c, b}), abc(Cube{a, b, c});
    EXPECT_TRUE(empty.subsumes(ab));
    EXPECT_TRUE(empty.subsumes(empty));
    EXPECT_FALSE(ab.subsumes(empty));
    EXPECT_TRUE(a_only.subsumes(ab));
    EXPECT_FALSE(ab.subsumes(a_only)) << "fewer literals";
    EXPECT_FALSE(na.subsumes(ab)) << "opposite literals of one node do not match";
    EXPECT_FALSE(cb.subsumes(ab)) << "equal signatures, different literals";
    EXPECT_TRUE(ab.subsumes(abc));
    EXPECT_EQ(empty.sig, 0u);
    EXPECT_EQ(a_only.sig, na.sig);
}

// The progress line needs no solver: the frames' active counts only.
TEST(Ic3Core, ProgressLineOnlyFromVerbosityThree)
{
    drev::TermManager tm;
    SmtModelManager mm(&tm);
    const drev::Term *x = tm.make_constant(tm.make_symbol("x", tm.get_bool_type()));
    const drev::Term *xn = tm.make_constant(tm.make_symbol("x.next", tm.get_bool_type()));
    ModelManager::StateVarMap sv;
    sv[x] = xn;
    mm.preprocess(sv, x, tm.make_iff(xn, x), {{x, 0}});
    drev::Logger log;
    std::ostringstream out;
    log.out = &out;
    log.enable_section("IC3");
    IC3Core core(&log, &mm, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                 nullptr, nullptr);
    IC3CoreState &s = core.state();
    s.prop_index = 0;
    s.frames.resize(3);
    s.frame_dead = {0, 1, 0};
    s.frames[1].resize(5);
    s.frames[2].resize(1);
    log.verbosity = 2;
    core.print_progress(12);
    EXPECT_EQ(out.str(), "");
    log.verbosity = 3;
    core.print_progress(12);
    core.print_progress(0);
    EXPECT_EQ(out.str(), "  12 : 0 4 1\n ... : 0 4 1\n");
    EXPECT_EQ(core.cube_to_string(Cube{}), "[ ]");
    AigLiteral lx = mm.to_aig(x);
    EXPECT_EQ(core.cube_to_string(Cube{aig_not(lx)}), "[ ~" + std::to_string(drev::aig_node(lx)->id) + "{x} ]");
}

// x' = x | p, p' = p, init not x, the property not x, and a core of the
// Boolean engine's initializer over it, initialized.
struct OrLatchCore {
    OrLatchCore()
    {
        auto var = [&](const char *name) { return tm.make_constant(tm.make_symbol(name, tm.get_bool_type())); };
        x = var("x");
        p = var("p");
        const drev::Term *xn = var("x.next"), *pn = var("p.next");
        ModelManager::StateVarMap sv;
        sv[x] = xn;
        sv[p] = pn;
        mm.preprocess(sv, tm.make_not(x), tm.make_and(tm.make_iff(pn, p), tm.make_iff(xn, tm.make_or(x, p))),
                      {{tm.make_not(x), 0}});
        core.init(0);
    }
    drev::TermManager tm;
    SmtModelManager mm{&tm};
    const drev::Term *x = nullptr, *p = nullptr;
    drev::Logger log;
    OptionsManager options;
    IC3SatInitializer initializer{get_solver_factory("drevlin")};
    IC3Core core{&log, &mm, &options, &initializer, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                 nullptr, nullptr};
};

// Init (x false, p free) is a cube, whose answers the core reads off it
// without a solver. A permanent constraint (not p) added while a backtrack
// level is open stays once the level is gone, and the initial-state answers
// follow it; the predecessor witnesses kept in the frames are forgotten.
TEST(Ic3Core, PermanentConstraintNarrowsTheInitialStates)
{
    OrLatchCore f;
    IC3Core &core = f.core;
    SmtModelManager &mm = f.mm;
    const drev::Term *x = f.x, *p = f.p;
    IC3CoreState &s = core.state();
    core.add_frame();
    core.add_frame();
    AigLiteral lp = mm.to_aig(p), lx = mm.to_aig(x);
    EXPECT_TRUE(s.intersects_init(Cube{lp}));
    EXPECT_TRUE(s.intersects_init(Cube{aig_not(lp)}));
    EXPECT_FALSE(s.intersects_init(Cube{lx}));
    s.frames[1].emplace_back(Cube{lx});
    s.frames[1].back().stuck.level = 1;
    s.solver->push();
    s.add_permanent(aig_not(lp));
    s.solver->pop();
    EXPECT_FALSE(s.intersects_init(Cube{lp}));
    EXPECT_TRUE(s.intersects_init(Cube{aig_not(lp)}));
    EXPECT_FALSE(s.intersects_init(Cube{lx}));
    EXPECT_EQ(s.frames[1].back().stuck.level, -1);
    // A new proof starts without it.
    core.init(0);
    EXPECT_TRUE(s.intersects_init(Cube{lp}));
    s.release_solvers();
}

// The store of kept steps on x' = x | p, p' = p (init: not x): the query
// whether x is blocked at level 2 finds the step from (x false, p true)
// into x. With the store the same query asked again is answered by that
// step without the solver (the audit's own query agrees, and a witness read
// then is the step's state, not the solver's last model); without it the
// solver is asked again. Once the
// frames exclude p the step's state lies outside F_1, the solver is asked
// and x is blocked.
TEST(Ic3Core, KeptStepsAnswerApproximateQueries)
{
    for (std::size_t kept : {std::size_t(0), std::size_t(8)}) {
        SCOPED_TRACE(kept);
        OrLatchCore f;
        IC3Core &core = f.core;
        SmtModelManager &mm = f.mm;
        const drev::Term *x = f.x, *p = f.p;
        IC3CoreState &s = core.state();
        s.kept_steps = kept;
        for (int i = 0; i < 3; ++i) core.add_frame();
        AigLiteral lp = mm.to_aig(p), lx = mm.to_aig(x);
        CoreShortcutAudit &audit = core_shortcut_audit();
        struct Off {
            ~Off() { core_shortcut_audit() = {}; }
        } off;
        audit = {};
        EXPECT_TRUE(lb_is_false(core.try_blocking(Cube{lx}, 2, nullptr, nullptr, false, nullptr)));
        const auto calls = s.num_solve_calls;
        audit.enabled = true;
        Cube kept_lits;
        EXPECT_TRUE(
            lb_is_false(core.try_blocking(Cube{lx}, 2, nullptr, nullptr, false, nullptr, &kept_lits)));
        audit.enabled = false;
        if (kept) {
            EXPECT_EQ(audit.steps_checked, 1u);
            EXPECT_EQ(audit.steps_wrong, 0u);
            EXPECT_TRUE(kept_lits.empty()) << "the step's state has x false";
            // Asked again without the audit: no query at all, and the
            // solver's last model (x true, of another query) is not the
            // witness.
            ASSERT_TRUE(s.solve(std::vector<int>{s.cnf->lookup(lx)}, false));
            const auto before = s.num_solve_calls;
            EXPECT_TRUE(lb_is_false(core.try_blocking(Cube{lx}, 2, nullptr, nullptr, false, nullptr)));
            EXPECT_EQ(s.num_solve_calls, before);
            StateWitness w;
            s.read_witness(w, 2);
            EXPECT_TRUE(s.witness_holds(w, Cube{lx}, 2));
        } else {
            EXPECT_EQ(audit.steps_checked, 0u);
            EXPECT_GT(s.num_solve_calls, calls);
        }
        core.add_blocked_cube(Cube{lp}, 1);
        const auto before = s.num_solve_calls;
        EXPECT_FALSE(lb_is_false(core.try_blocking(Cube{lx}, 2, nullptr, nullptr, false, nullptr)));
        EXPECT_GT(s.num_solve_calls, before);
        s.release_solvers();
    }
}

} // namespace
