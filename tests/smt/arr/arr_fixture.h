// Terms of one array sort over uninterpreted index and element sorts, for the
// tests that drive the array adaptor directly.
#pragma once

#include <string>

#include "smt/terms/term_manager.h"
#include "smt/utils/configuration.h"

namespace arr_test {

struct Fixture {
    drev::TermManager tm;
    drev::Configuration config;
    const drev::Type *u = tm.get_simple_type("I");
    const drev::Type *e = tm.get_simple_type("E");
    const drev::Type *arr = tm.make_array_type(u, e);
    const drev::Term *c(const std::string &n, const drev::Type *t)
    {
        return tm.make_constant(tm.make_symbol(n, t));
    }
};

} // namespace arr_test
