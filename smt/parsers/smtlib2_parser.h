// The SMT-LIB v2 command reader: executes declarations and definitions,
// collects assertions and the attributes of annotated terms. Every operation
// the grammar calls is virtual, so that derived readers can replace them.
#pragma once

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "smt/parsers/parser_interface.h"
#include "smt/parsers/scanner_input.h"
#include "smt/parsers/smtlib2_abstract_parser.h"
#include "smt/parsers/smtlib2_solver.h"
#include "smt/parsers/smtlib_term_parser.h"
#include "smt/terms/term_manager.h"

namespace drev {

struct SmtLib2TermSymbol;

class SmtLib2Parser : public SmtLib2AbstractParser, public ParserInterface {
public:
    using TermSymbol = SmtLib2TermSymbol;
    using NamedTerms = std::vector<std::pair<std::string, const Term *>>;

    struct SortTemplate {
        TermManager *manager = nullptr;
        const Type *sort = nullptr;
        size_t arity = 0;
    };

    SmtLib2Parser(TermManager *manager, bool record_named);
    ~SmtLib2Parser() override;
    SmtLib2Parser(const SmtLib2Parser &) = delete;
    SmtLib2Parser &operator=(const SmtLib2Parser &) = delete;

    // ---- the grammar's operations ----
    void set_logic(const std::string &name) override;
    void declare_sort(const std::string &name, size_t arity) override;
    void define_sort(const std::string &name, const SortList &params, const Type *sort) override;
    void declare_fun(const std::string &name, const Type *sort) override;
    void define_const(const std::string &name, const Type *sort, const Term *body) override;
    void define_fun(const std::string &name, const TermList &params, const Type *sort, const Term *body) override;
    void push(int n) override;
    void pop(int n) override;
    void assert_term(const Term *t) override;
    void check_sat() override;
    void get_assertions() override;
    void get_unsat_core() override;
    void get_proof() override;
    void set_option(const std::string &keyword, const std::string &value) override;
    void set_option(const std::string &keyword, int value) override;
    void set_option(const std::string &keyword, double value) override;
    void get_info(const std::string &keyword) override;
    void set_info(const std::string &keyword, const std::string &value) override;
    void get_assignment() override;
    void get_model() override;
    void get_value(const Texts &texts) override;
    void exit() override;
    void get_interpolant(const Texts &texts) override;
    void check_allsat(const TermList &terms) override;
    void check_sat_assumptions(const TermList &terms) override;
    void get_unsat_assumptions() override;
    void reset_assertions() override;
    void echo(const std::string &text) override;
    void get_option(const std::string &keyword) override;
    void reset() override;
    void unsupported_command(const std::string &name) override;
    void unsupported_command(const std::string &name, const Texts &texts) override;
    void syntax_error(const char *message) override;
    void push_scope() override;
    void pop_scope() override;
    const Term *make_symbol_term(const std::string &name, const Type *sort) override;
    const Term *make_indexed_term(const std::string &name, const Type *sort,
                                  const std::vector<Number> &indices) override;
    const Term *make_applied_term(const std::string &name, const Type *sort, const TermList &args) override;
    const Term *make_indexed_applied_term(const std::string &name, const Type *sort,
                                          const std::vector<Number> &indices, const TermList &args) override;
    const Term *make_numeral(const std::string &text) override;
    const Term *make_bv_numeral(const std::string &digits, size_t width, int base) override;
    const Term *make_bound_variable(const Type *sort) override;
    const Term *make_forall(const TermList &vars, const Term *body) override;
    const Term *make_exists(const TermList &vars, const Term *body) override;
    void annotate_term(const Term *t, const Attributes &attributes) override;
    void bind_symbol(const std::string &name, const Term *value, bool is_parameter) override;
    const Type *get_sort(const std::string &name) override;
    const Type *get_indexed_sort(const std::string &name, const std::vector<int> &indices) override;
    const Type *get_parametric_sort(const std::string &name, const SortList &args) override;
    const Type *make_function_type(const SortList &sorts) override;
    void set_assertions(const TermList &terms) override;

    // A logic name as the SMT-LIB logics spell them: ALL, or an optional QF_
    // followed by the theories in their usual order (arrays, uninterpreted
    // functions, datatypes, bit-vectors, floating point, strings, finite
    // fields) and at most one arithmetic.
    static bool is_standard_logic(const std::string &name);

    // Called after each command has been executed.
    virtual void command_done() {}

    // ---- reading ----
    virtual const Term *parse_conjunction(std::istream &in);
    std::string get_logic() override { return logic_; }
    int get_status() override { return 0; }
    const Term *parse(std::istream &in) override { return parse_conjunction(in); }

    const NamedTerms &parse_assertions(std::istream &in);
    void get_named_terms(std::vector<const Term *> &out) const;
    const Attributes *get_term_name(const Term *t) const;
    // the terms named with :named, in the order read (with record_named)
    const NamedTerms &named_terms() const { return named_terms_; }
    [[noreturn]] void raise_error(const Exception &e);
    [[noreturn]] void raise_error(const std::string &message);
    const TermList &read_script(std::istream &in);

    // The line of the last token read, 0 outside a read.
    int current_line() const;
    // The line at which the last read failed (0 when none failed).
    int last_error_line() const { return last_error_line_; }
    // The commands the last read executed.
    size_t commands_read() const { return commands_read_; }
    SmtLibTermParser *get_term_parser() const { return term_parser_; }
    // The solver that answers check-sat and the other queries; null (the
    // default) makes the reader accept and ignore them.
    void set_solver(SmtLib2Solver *solver) { solver_ = solver; }
    bool solver_attached() const { return solver_ != nullptr; }
    TermManager *get_manager() const { return manager_; }

protected:
    using SortMap = HashMap<const Type *, const Type *, PointerHash, PointerEqual>;
    const Type *substitute_types(const Type *sort, const SortMap &map);
    const Type *placeholder_sort(size_t i, bool create);
    // Refuses a definition whose body is not of the sort it declares.
    void check_definition_sort(const std::string &name, const Type *sort, const Term *body);
    // A product of two terms neither of which is a numeral.
    bool is_nonlinear_product(const Term *t) const;

    TermManager *manager_;
    SmtLibTermParser *term_parser_;
    HashMap<std::string, const Type *> builtin_sorts_;
    bool record_named_;
    bool exit_requested_ = false;
    bool logic_allowed_ = true;
    std::string logic_;
    bool linear_logic_ = false;
    // the logic is one of the standard's: its forms hold where the
    // solver's own dialect reads otherwise
    bool standard_logic_ = false;
    TermList assertions_;
    NamedTerms named_terms_;
    HashMap<std::string, SortTemplate> sort_constructors_;
    // For each define-sort parameter: whether its sort was new when declared.
    HashMap<std::string, bool> fresh_parameter_sorts_;
    HashMap<const Term *, Attributes> annotations_;
    std::vector<Number> empty_indices_;
    TermList empty_arguments_;
    std::ostringstream name_stream_;
    void *scanner_ = nullptr;
    ScannerInput scanner_input_;
    int last_error_line_ = 0;
    size_t commands_read_ = 0;
    SmtLib2Solver *solver_ = nullptr;
};

} // namespace drev
