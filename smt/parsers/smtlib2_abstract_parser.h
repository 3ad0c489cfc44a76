// The operations through which the SMT-LIB v2 grammar executes a command:
// every construct is handed to the host as soon as it is complete.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "smt/terms/term.h"
#include "smt/terms/types.h"
#include "smt/utils/number.h"

namespace drev {

// Lets the grammar run a script without knowing who carries it out: sorts and terms are asked for
// while a command is read, and their results come back as arguments of the command's own
// operation. Nearly all operations are pure virtual, so a host has to decide on each command, if
// only to refuse it. The two as-written variants have default bodies that drop the text and call
// the plain form. Scopes opened with push_scope() are closed with pop_scope(), and names given to
// bind_symbol() belong to them.
class SmtLib2AbstractParser {
public:
    using TermList = std::vector<const Term *>;
    using SortList = std::vector<const Type *>;
    using Attributes = std::vector<std::pair<std::string, std::string>>;
    using Texts = std::vector<char *>;

    virtual ~SmtLib2AbstractParser() {}

    virtual void set_logic(const std::string &name) = 0;
    // `arity` is the number of parameters; 0 declares a plain sort.
    virtual void declare_sort(const std::string &name, size_t arity) = 0;
    // `sort` is the body, written over the sorts in `params`; with no parameters the name simply
    // stands for it.
    virtual void define_sort(const std::string &name, const SortList &params, const Type *sort) = 0;
    // `sort` is a function type, or the bare result sort for a constant, as make_function_type()
    // returns it.
    virtual void declare_fun(const std::string &name, const Type *sort) = 0;
    virtual void define_const(const std::string &name, const Type *sort, const Term *body) = 0;
    virtual void define_fun(const std::string &name, const TermList &params, const Type *sort, const Term *body) = 0;
    virtual void push(int n) = 0;
    virtual void pop(int n) = 0;
    virtual void assert_term(const Term *t) = 0;
    // An assertion with its text as written (defined names not expanded).
    virtual void assert_term_as_written(const Term *t, const std::string &written)
    {
        (void)written;
        // A host that needs no source text overrides assert_term() alone and still receives these
        // assertions.
        assert_term(t);
    }
    virtual void check_sat() = 0;
    virtual void get_assertions() = 0;
    virtual void get_unsat_core() = 0;
    virtual void get_proof() = 0;
    virtual void set_option(const std::string &keyword, const std::string &value) = 0;
    // The overloads differ in the value's type, so that numerals and decimals arrive already
    // converted.
    virtual void set_option(const std::string &keyword, int value) = 0;
    virtual void set_option(const std::string &keyword, double value) = 0;
    virtual void get_info(const std::string &keyword) = 0;
    virtual void set_info(const std::string &keyword, const std::string &value) = 0;
    virtual void get_assignment() = 0;
    virtual void get_model() = 0;
    virtual void get_value(const Texts &texts) = 0;
    virtual void exit() = 0;
    virtual void get_interpolant(const Texts &texts) = 0;
    virtual void check_allsat(const TermList &terms) = 0;
    virtual void check_sat_assumptions(const TermList &terms) = 0;
    // The same with the text of the list as written (the assumptions one
    // after another, inside the list's parentheses).
    virtual void check_sat_assumptions_as_written(const TermList &terms, const std::string &written)
    {
        (void)written;
        // Falls back in the same way as assert_term_as_written().
        check_sat_assumptions(terms);
    }
    virtual void get_unsat_assumptions() = 0;
    virtual void reset_assertions() = 0;
    virtual void echo(const std::string &text) = 0;
    virtual void get_option(const std::string &keyword) = 0;
    virtual void reset() = 0;
    virtual void unsupported_command(const std::string &name) = 0;
    virtual void unsupported_command(const std::string &name, const Texts &texts) = 0;
    virtual void syntax_error(const char *message) = 0;
    // Scopes for names bound inside a term, unrelated to the assertion levels of push() and pop().
    virtual void push_scope() = 0;
    virtual void pop_scope() = 0;
    // The four makers of named terms differ in whether indices and arguments are present; `sort`
    // is an annotation on the name.
    virtual const Term *make_symbol_term(const std::string &name, const Type *sort) = 0;
    virtual const Term *make_indexed_term(const std::string &name, const Type *sort,
                                          const std::vector<Number> &indices) = 0;
    virtual const Term *make_applied_term(const std::string &name, const Type *sort, const TermList &args) = 0;
    virtual const Term *make_indexed_applied_term(const std::string &name, const Type *sort,
                                                  const std::vector<Number> &indices, const TermList &args) = 0;
    virtual const Term *make_numeral(const std::string &text) = 0;
    // `digits` are read in `base`, and the result has `width` bits.
    virtual const Term *make_bv_numeral(const std::string &digits, size_t width, int base) = 0;
    virtual const Term *make_bound_variable(const Type *sort) = 0;
    virtual const Term *make_forall(const TermList &vars, const Term *body) = 0;
    virtual const Term *make_exists(const TermList &vars, const Term *body) = 0;
    // `attributes` are pairs of keyword and value, the keyword with its colon, as in ":named".
    virtual void annotate_term(const Term *t, const Attributes &attributes) = 0;
    // `is_parameter` tells a parameter of a definition from a name bound to a value, as by let.
    virtual void bind_symbol(const std::string &name, const Term *value, bool is_parameter) = 0;
    virtual const Type *get_sort(const std::string &name) = 0;
    // For sorts with numeric indices, such as (_ BitVec 32), where `indices` is {32}.
    virtual const Type *get_indexed_sort(const std::string &name, const std::vector<int> &indices) = 0;
    // For sorts applied to sorts, such as (Array Int Bool).
    virtual const Type *get_parametric_sort(const std::string &name, const SortList &args) = 0;
    // The last sort is the result, those before it the arguments; a single sort comes back
    // unchanged.
    virtual const Type *make_function_type(const SortList &sorts) = 0;
    virtual void set_assertions(const TermList &terms) = 0;
};

} // namespace drev

// Reads and executes one command from `scanner`: 0 when a command was
// executed, 1 when a token that cannot start a command was skipped or the
// input has ended (then `*at_end` is set).
int drev_smtlib2_parser_parse_command(void *scanner, drev::SmtLib2AbstractParser *host, bool *at_end);
