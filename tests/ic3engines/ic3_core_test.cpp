// The core's frame records and the progress line.
#include <gtest/gtest.h>

#include <sstream>

#include "ic3engines/ic3_core.h"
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

} // namespace
