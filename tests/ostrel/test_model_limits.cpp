// Loading an AIGER record whose variable indices leave no room for the
// model's own variables is refused, not wrapped into negative ids.
#include <gtest/gtest.h>

#include <stdexcept>

#include "aiger/aiger.h"
#include "ostrel/capi.h"
#include "ostrel/model.h"

namespace {

TEST(ModelLimits, HugeMaxvarIsRefusedAndSmallOneLoads) {
  aiger_record *r = aiger_record_create();
  aiger_record_add_input(r, 2, nullptr);
  aiger_record_add_latch(r, 4, 3, nullptr);
  aiger_record_add_bad(r, 4, nullptr);
  ASSERT_EQ(aiger_record_check(r), nullptr);
  {
    ostrel::Model m;
    EXPECT_EQ(m.load_aiger(r), 1);
    EXPECT_EQ(m.latches().size(), 1u);
  }
  // The same model declared with a maxvar near 2^31: the primed variables
  // and the provers' fresh variables would not fit in 32-bit ids.
  r->maxvar = 2147483647u;
  {
    ostrel::Model m;
    EXPECT_THROW(m.load_aiger(r), std::length_error);
  }
  ostrel_handle *h = ostrel_create();
  EXPECT_EQ(ostrel_load_aiger(h, r), -1);
  ostrel_destroy(h);
  aiger_record_destroy(r);
}

}  // namespace
