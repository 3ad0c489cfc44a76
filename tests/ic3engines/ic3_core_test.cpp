// The core's frame records and the progress line.
#include <gtest/gtest.h>

#include <sstream>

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

// Init (x false, p free) is a cube, whose answers the core reads off it
// without a solver. A permanent constraint (not p) added while a backtrack
// level is open stays once the level is gone, and the initial-state answers
// follow it; the predecessor witnesses kept in the frames are forgotten.
TEST(Ic3Core, PermanentConstraintNarrowsTheInitialStates)
{
    drev::TermManager tm;
    SmtModelManager mm(&tm);
    auto var = [&](const char *name) { return tm.make_constant(tm.make_symbol(name, tm.get_bool_type())); };
    const drev::Term *x = var("x"), *xn = var("x.next"), *p = var("p"), *pn = var("p.next");
    ModelManager::StateVarMap sv;
    sv[x] = xn;
    sv[p] = pn;
    mm.preprocess(sv, tm.make_not(x), tm.make_and(tm.make_iff(pn, p), tm.make_iff(xn, tm.make_or(x, p))),
                  {{tm.make_not(x), 0}});
    drev::Logger log;
    OptionsManager options;
    IC3SatInitializer initializer(get_solver_factory("drevlin"));
    IC3Core core(&log, &mm, &options, &initializer, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                 nullptr, nullptr);
    core.init(0);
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

} // namespace
