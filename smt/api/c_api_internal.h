// What the files of the C interface share: the records behind the handles,
// the guard that turns every exception into an error value with a stored
// message, and the helpers that hand arrays and strings to the caller.
#pragma once

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "smt/api/drev.h"
#include "smt/api/environment.h"
#include "smt/api/model_store.h"
#include "smt/dpll/external_hook.h"
#include "smt/utils/configuration_setter.h"

namespace drev {

// Calls the installed C callback; a non-zero answer stops the work.
class CTerminationTest : public TerminationTest {
public:
    bool stop_requested() override { return callback && callback(user_data) != 0; }
    drev_termination_callback callback = nullptr;
    void *user_data = nullptr;
};

struct ConfigRecord {
    Configuration config;
    CConfigurationSetter setter;
};

struct EnvRecord {
    Environment *environment = nullptr;
    std::string last_error;
    CTerminationTest termination_test;
    CExternalDpllInterface *external_dpll = nullptr;
    TermManager *tm() const { return environment->get_term_manager(); }
};

// The record of a model iterator: the environment it came from, the model
// generation it belongs to, and the two cursors.
struct ModelIteratorRecord {
    Environment *environment;
    uint64_t generation;
    ModelIterator begin, end;
    // Whether the model the cursors walk still exists.
    bool valid() const { return environment->model_generation() == generation; }
};

namespace capi {

inline EnvRecord *rec(drev_env e)
{
    return static_cast<EnvRecord *>(e.impl);
}
inline Environment *env(drev_env e)
{
    return rec(e)->environment;
}
inline TermManager *tmgr(drev_env e)
{
    return rec(e)->tm();
}
// The term behind a handle. The error term (a null handle, what every failed
// construction or model query returns) raises the solver's error, so the
// guard of the calling function turns it into that function's error value
// instead of a dereference. Only functions that run under a guard use it.
inline const Term *T(drev_term t)
{
    if (!t.impl) throw Exception("the error term was given where a term is needed");
    return static_cast<const Term *>(t.impl);
}
// The symbol of a term, none for the error term: for the queries that
// cannot fail and run without a guard.
inline const Symbol *symbol_of(drev_term t)
{
    return t.impl ? static_cast<const Term *>(t.impl)->get_symbol() : nullptr;
}
inline drev_term mk(const Term *t)
{
    return drev_term{const_cast<Term *>(t)};
}
inline const Type *Ty(drev_type t)
{
    return static_cast<const Type *>(t.impl);
}
inline drev_type mk(const Type *t)
{
    return drev_type{const_cast<Type *>(t)};
}
inline const Symbol *S(drev_decl d)
{
    return static_cast<const Symbol *>(d.impl);
}
// The symbol behind a declaration handle for a guarded function: the error
// declaration (a null handle) raises the solver's error, as T does for the
// error term.
inline const Symbol *D(drev_decl d)
{
    if (!d.impl) throw Exception("the error declaration was given where a declaration is needed");
    return static_cast<const Symbol *>(d.impl);
}
inline drev_decl mk(const Symbol *s)
{
    return drev_decl{const_cast<Symbol *>(s)};
}

// The message of any exception, without throwing.
std::string describe_current_exception() noexcept;

// Stores the message in the record; never throws.
void store_error(EnvRecord *r, const std::string &message) noexcept;

// Runs f on the environment record; any exception becomes `error_value`
// with its message stored as the environment's last error. A null handle
// answers the error value at once.
template <class R, class F>
R guarded(drev_env e, R error_value, F &&f) noexcept
{
    EnvRecord *r = rec(e);
    if (!r || !r->environment) return error_value;
    try {
        return f(*r);
    } catch (...) {
        store_error(r, describe_current_exception());
    }
    return error_value;
}

// The same for functions without a place for the message.
template <class R, class F>
R unguarded_message(R error_value, F &&f) noexcept
{
    try {
        return f();
    } catch (...) {
    }
    return error_value;
}

// A malloc block for n values (at least one byte); raises "malloc() failed".
void *malloc_block(size_t bytes);
char *copy_string(const std::string &s);
drev_term *term_array(const std::vector<const Term *> &terms);

} // namespace capi
} // namespace drev
