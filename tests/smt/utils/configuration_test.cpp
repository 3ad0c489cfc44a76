/*
 * Checks the configuration record's defaults and its copy behaviour. The nested parts hold
 * references back to their owners, so copying must transfer the values while leaving those
 * references pointing into the destination. One shared helper walks the references after
 * construction, copying, whole assignment and assignment of a single nested part.
 */
#include "smt/utils/configuration.h"

#include <gtest/gtest.h>

#include <memory>

using drev::Configuration;

namespace {

// Every owner reference of `c` points into `c` itself.
void expect_whole(const Configuration &c)
{
    // Compares addresses, not contents, since a reference to a different but equal record would be
    // wrong as well. Note two less obvious targets: bv_encoding is owned by the theory record and
    // not by fp, and the nested dpll parts refer straight to the top record as their root.
    const Configuration *p = &c;
    EXPECT_EQ(c.preprocessor.owner.get(), p);
    EXPECT_EQ(c.dpll.root.get(), p);
    EXPECT_EQ(c.dpll.preprocessor.owner.get(), &c.dpll);
    EXPECT_EQ(c.theory.owner.get(), p);
    EXPECT_EQ(c.theory.euf.owner.get(), &c.theory);
    EXPECT_EQ(c.theory.la.owner.get(), &c.theory);
    EXPECT_EQ(c.theory.arr.owner.get(), &c.theory);
    EXPECT_EQ(c.theory.bv.owner.get(), &c.theory);
    EXPECT_EQ(c.theory.fp.owner.get(), &c.theory);
    EXPECT_EQ(c.theory.fp.bv_encoding.owner.get(), &c.theory);
    EXPECT_EQ(c.theory.bv.lazydpll.root.get(), p);
    EXPECT_EQ(c.theory.bv.lazydpll.preprocessor.owner.get(), &c.theory.bv.lazydpll);
    EXPECT_EQ(c.theory.fp.bv_encoding.lazydpll.root.get(), p);
    EXPECT_EQ(c.theory.fp.bv_encoding.lazydpll.preprocessor.owner.get(),
              &c.theory.fp.bv_encoding.lazydpll);
}

} // namespace

TEST(Configuration, Defaults)
{
    Configuration c;
    EXPECT_EQ(c.random_seed, 91648253);
    EXPECT_TRUE(c.debug.api_call_trace_dump_config);
    EXPECT_TRUE(c.debug.solver_enabled);
    ASSERT_EQ(c.debug.log_sections.size(), 1u);
    // One empty string, not an empty list; the two have different meanings as option values.
    EXPECT_EQ(c.debug.log_sections[0], "");
    EXPECT_EQ(c.dpll.branching_random_frequency, 0.02);
    EXPECT_EQ(c.theory.bv.lazydpll.branching_random_frequency, 0.0);
    // The solver settings nested under fp have defaults of their own, for example restart strategy
    // 3 where the main one has 0.
    const drev::DpllConfig &fpd = c.theory.fp.bv_encoding.lazydpll;
    EXPECT_EQ(fpd.branching_random_frequency, 0.01);
    EXPECT_EQ(fpd.restart_strategy, 3);
    EXPECT_EQ(fpd.branching_cache_phase, 1);
    EXPECT_TRUE(fpd.glucose_var_activity);
    EXPECT_TRUE(fpd.glucose_learnt_minimization);
    EXPECT_EQ(c.dpll.restart_strategy, 0);
    EXPECT_EQ(c.theory.bv.lazydpll.branching_cache_phase, 2);
    EXPECT_FALSE(c.theory.bv.lazydpll.glucose_var_activity);
    EXPECT_EQ(c.theory.bv.bit_blast_mode, 0);
    EXPECT_EQ(c.theory.fp.bv_encoding.bit_blast_mode, 2);
    EXPECT_TRUE(c.theory.fp.bv_encoding.enabled);
    EXPECT_EQ(c.dpll.var_activity_factor, 1 / 0.95);
    EXPECT_TRUE(c.dpll.conflict_switch);
    EXPECT_FALSE(c.theory.euf.extra_flag);
    EXPECT_EQ(c.theory.la.extra_value, 0);
    expect_whole(c);
}

// The source lives on the heap and is destroyed at the end of the inner block, before dst is
// examined. An assignment that took over the source's references would leave dst pointing at freed
// memory.
TEST(Configuration, AssignmentKeepsOwnReferences)
{
    Configuration dst;
    {
        auto src = std::make_unique<Configuration>();
        src->verbosity = 4;
        src->debug.log_sections = {"a", "b"};
        src->theory.arr.debug_filename = "arr.log";
        src->theory.fp.bv_encoding.lazydpll.preprocessor.mode = 2;
        src->dpll.preprocessor.clause_size_limit = 7;
        dst = *src;
        Configuration copy(*src);
        expect_whole(copy);
        EXPECT_EQ(copy.verbosity, 4u);
    }
    expect_whole(dst);
    EXPECT_EQ(dst.verbosity, 4u);
    EXPECT_EQ(dst.debug.log_sections, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(dst.theory.arr.debug_filename, "arr.log");
    EXPECT_EQ(dst.theory.fp.bv_encoding.lazydpll.preprocessor.mode, 2);
    EXPECT_EQ(dst.dpll.preprocessor.clause_size_limit, 7);
}

// Assigns one nested part across two records. Values such as 17 must arrive, but root and the
// preprocessor's owner must still lead into b, not a.
TEST(Configuration, LoneDpllAssignmentKeepsRoot)
{
    Configuration a, b;
    a.dpll.restart_initial = 17;
    a.dpll.preprocessor.mode = 1;
    b.theory.bv.lazydpll = a.dpll;
    EXPECT_EQ(b.theory.bv.lazydpll.restart_initial, 17);
    EXPECT_EQ(b.theory.bv.lazydpll.preprocessor.mode, 1);
    expect_whole(b);
}
