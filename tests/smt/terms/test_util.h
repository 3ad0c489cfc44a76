// Helpers shared by the term manager tests.
#pragma once

#include <functional>
#include <string>

#include "smt/terms/term_manager.h"

namespace drev::test {

// The text of the solver exception that `f` raises, or "<no error>".
inline std::string error_of(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.what();
    }
    return "<no error>";
}

// True when `f` raises exactly the nested class E (not a plain copy).
template <class E>
bool raises_nested(const std::function<void()> &f)
{
    try {
        f();
    } catch (const E &) {
        return true;
    } catch (const Exception &) {
        return false;
    }
    return false;
}

struct TmFixture {
    TermManager tm;
    const Type *Int = tm.get_int_type();
    const Type *Real = tm.get_real_type();
    const Type *Bool = tm.get_bool_type();

    const Term *var(const std::string &name, const Type *t) { return tm.make_constant(tm.make_symbol(name, t)); }
    const Symbol *fun(const std::string &name, std::vector<const Type *> args, const Type *result)
    {
        return tm.make_symbol(name, tm.make_function_type(args, result));
    }
};

} // namespace drev::test
