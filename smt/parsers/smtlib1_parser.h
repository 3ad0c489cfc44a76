// The SMT-LIB v1 benchmark reader: one benchmark becomes one formula, its
// :formula conjoined with its assumptions.
#pragma once

#include <string>
#include <vector>

#include "smt/parsers/parser_interface.h"
#include "smt/parsers/scanner_input.h"
#include "smt/parsers/smtlib_term_parser.h"
#include "smt/terms/term_manager.h"

namespace drev {

// Holds the state of one benchmark while the grammar's actions fill it in through the public
// operations below. parse() starts by calling reset(), so an instance can read several benchmarks
// in turn, and the logic, status and error line stay readable after it returns. Copying is
// disabled because the object owns its term parser and scanner through raw pointers.
class SmtLib1Parser : public ParserInterface {
public:
    using TermList = std::vector<const Term *>;

    explicit SmtLib1Parser(TermManager *manager);
    ~SmtLib1Parser() override;
    SmtLib1Parser(const SmtLib1Parser &) = delete;
    SmtLib1Parser &operator=(const SmtLib1Parser &) = delete;

    const Term *parse(std::istream &in) override;
    std::string get_logic() override { return logic_; }
    int get_status() override { return status_; }
    int last_error_line() const { return last_error_line_; }

    // ---- operations of the grammar's actions ----
    void reset();
    void set_logic(const std::string &name);
    void set_status(const std::string &name);
    void add_assumption(const Term *t);
    void set_formula(const Term *t);
    void declare_sort(const std::string &name);
    const Type *lookup_sort(const std::string &name);
    const Type *make_bv_sort(const std::string &name, int width);
    const Type *make_array_sort(const std::string &name, int index_width, int element_width);
    const Type *make_function_sort(const std::vector<const Type *> &sorts);
    void declare_function(const std::string &name, const Type *sort);
    const Type *get_bool_sort();
    // Annotations are accepted and dropped.
    void add_annotation(const std::string &, const std::string &) {}
    void push_let_scope();
    void pop_let_scope();
    void bind_let(const std::string &name, const Term *value);
    const Term *make_numeral(const std::string &text);
    const Term *make_bv_constant(const std::string &digits, int width, int base);
    const Term *make_variable(const std::string &name);
    const Term *make_application(const std::string &name, const TermList &args);
    const Term *make_indexed_application(const std::string &name, const Number &index, const TermList &args);
    const Term *make_indexed_application(const std::string &name, const Number &first, const Number &second,
                                         const TermList &args);
    // A numeral used as a width: its leading decimal digits, which must fit
    // a native integer.
    int width_value(const char *text);
    // Adds the current line to the message. Being noreturn, it lets value-returning callers end on
    // it.
    [[noreturn]] void raise_error(const std::string &message);

private:
    template <class F>
    auto with_line(F f) -> decltype(f());

    // Not deleted here, so it has to outlive the reader.
    TermManager *manager_;
    // Sort names of the current benchmark, seeded by reset() with Int, Real, Array and U.
    HashMap<std::string, const Type *> sorts_;
    bool u_declared_ = false; // the benchmark has declared the predefined U itself
    // Owned; made in the constructor and deleted in the destructor.
    SmtLibTermParser *term_parser_;
    TermList assumptions_;
    // Null until a :formula section is seen.
    const Term *formula_ = nullptr;
    std::string logic_;
    int status_ = 0;
    // Scratch list for the indices of the term being made, empty between terms.
    std::vector<Number> indices_;
    // Stays empty; passed where a term has no arguments.
    TermList no_arguments_;
    void *scanner_ = nullptr;
    ScannerInput scanner_input_;
    // Written when a parse fails and left unchanged by one that succeeds.
    int last_error_line_ = 0;
};

} // namespace drev
