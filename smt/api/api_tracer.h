// The interface through which an environment reports every call it receives,
// so that a tracer can write a text that repeats the same calls elsewhere (a
// C program or an SMT-LIB v2 script). Tracing never changes what the
// environment does.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "smt/utils/configuration_setter.h"

namespace drev {

class Environment;
class Symbol;
class Term;
class TermManager;
class Type;

class ApiTracer {
public:
    virtual ~ApiTracer() = default;
    virtual void trace_declare_type(const Type *t) = 0;
    virtual void trace_declare_function(const Symbol *s) = 0;
    virtual void trace_push() = 0;
    virtual void trace_pop() = 0;
    virtual void trace_assert_formula(const Term *f) = 0;
    virtual void trace_solve() = 0;
    virtual void trace_all_sat(const std::vector<const Term *> &important) = 0;
    // tagged terms: the lowest bit set means the negation of the term
    virtual void trace_solve_with_assumptions(const std::vector<uintptr_t> &assumptions) = 0;
    virtual void trace_reset() = 0;
    virtual void trace_create_itp_group() = 0;
    virtual void trace_set_itp_group(int g) = 0;
    virtual void trace_get_interpolant(const std::vector<int> &a_groups) = 0;
    virtual void trace_get_unsat_core() = 0;
    virtual void trace_get_unsat_assumptions() = 0;
    virtual void trace_get_model() = 0;
    virtual void trace_get_model_value(const Term *t) = 0;
};

// Replays a configuration as one statement per key, each value as text; the
// tracing keys themselves are left out, so a replayed run never traces again.
class TraceConfigReplay : public ConfigurationSetter::ConfigEntryPrinter {
public:
    void print_bool(std::ostream &os, const std::string &key, bool value) final;
    void print_int(std::ostream &os, const std::string &key, int32_t value) final;
    void print_unsigned(std::ostream &os, const std::string &key, uint32_t value) final;
    void print_double(std::ostream &os, const std::string &key, double value) final;
    void print_string(std::ostream &os, const std::string &key, const std::string &value) final;

protected:
    virtual void statement(std::ostream &os, const std::string &key, const std::string &value) = 0;

private:
    void entry(std::ostream &os, const std::string &key, const std::string &value);
};

// The tracers: a C program against the C interface, an SMT-LIB v2 script.
std::unique_ptr<ApiTracer> make_c_api_tracer(Environment *env, TermManager *tm, std::ostream &out,
                                             bool dump_config);
std::unique_ptr<ApiTracer> make_smtlib2_api_tracer(Environment *env, TermManager *tm, std::ostream &out,
                                                   bool global_decls, bool dump_config);

// A copy of `text` with every `c` replaced by `replacement`.
std::string escape_char(const std::string &text, char c, const std::string &replacement);

} // namespace drev
