// SMT-LIB printers of terms, sorts and whole formulas, in the v1 and v2
// dialects. A printer is made on one term manager and never outlives it.
#pragma once

#include <ostream>
#include <sstream>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "smt/terms/term_manager.h"
#include "smt/utils/configuration.h"
#include "smt/utils/exception.h"
#include "smt/utils/hash_table.h"
#include "smt/utils/number.h"

namespace drev {

// The printing steps as virtual operations; the drivers that call them in a
// fixed order live in SmtLibTermPrinter.
class TermPrinter {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
    };

    TermPrinter(TermManager *manager, const PrinterConfig *options) : manager_(manager), options_(options) {}
    virtual ~TermPrinter() {}
    TermPrinter(const TermPrinter &) = delete;
    TermPrinter &operator=(const TermPrinter &) = delete;

    virtual void print_sort_declaration(std::ostream &out, const Type *sort) = 0;
    virtual void print_function_declaration(std::ostream &out, const Symbol *f) = 0;
    virtual void print_body(std::ostream &out, const Term *t, bool newline) = 0;
    virtual void definition_name(const Term *t, std::string &name) = 0;
    virtual void print_application(std::ostream &out, const Term *t, const std::vector<std::string> &args) = 0;
    virtual void open_assertion(std::ostream &) {}
    virtual void extra_hook(std::ostream &) {}
    virtual void open_definition(std::ostream &out, const std::string &name, const Term *t) = 0;
    virtual void close_definition(std::ostream &out, const Term *t) = 0;
    virtual void print_header(std::ostream &) {}
    virtual void print_footer(std::ostream &) {}
    virtual void print_top_term(std::ostream &out, const std::string &text, const Term *t) = 0;

    void print(std::ostream &out, const Term *t, bool newline) { print_body(out, t, newline); }

protected:
    TermManager *manager_;
    const PrinterConfig *options_;
};

// What both SMT-LIB dialects share: the name tables, the texts of sorts,
// symbols and numbers, and the drivers.
class SmtLibTermPrinter : public TermPrinter {
public:
    using Definitions = HashMap<const Term *, std::string>;

    SmtLibTermPrinter(bool smtlib1, TermManager *manager, const PrinterConfig *options, const std::string &logic,
                      const std::string &status);
    ~SmtLibTermPrinter() override;

    virtual void print_term(std::ostream &out, const Term *t);
    // The same on one line: the lets of shared subterms are not each put on a
    // line of their own (a witness has one clause or step a line).
    void print_term_on_one_line(std::ostream &out, const Term *t);

    void print_formula(std::ostream &out, const Term *formula);
    // The declarations and definitions of the formulas, then "(assert true)";
    // with `assert_each`, one assertion of each formula in list order instead
    // (a script that must keep its formulas, such as a named script). SMT-LIB
    // v1 has one formula per benchmark: asserting each of several is an
    // error.
    void print_formulas(std::ostream &out, const std::vector<const Term *> &formulas, bool assert_each = false);
    void print_body(std::ostream &out, const Term *t, bool newline) override;
    void print_application(std::ostream &out, const Term *t, const std::vector<std::string> &args) override;

    std::string print_sort(const Type *sort);
    std::string print_symbol_name(const Symbol *s);
    // The name a declared symbol is written under (see the definition).
    std::string declared_symbol_name(const Symbol *s);
    std::string quote_name(const std::string &name) const;
    // `as_real` writes the numeral as a decimal (2.0, (/ 5.0 2.0)), the form a
    // constant of sort Real takes where integers are not read as reals.
    std::string number_text(const Number &n, bool as_real = false) const;
    // A model value as a constant of `sort`: numerals of sort Real are written
    // as decimals, also as the elements and indices of array values (strict
    // readers refuse an integer element in a constant array over reals).
    std::string value_text(const Term *v, const Type *sort);
    std::string bv_binary_text(const Number &value, size_t width) const;
    std::string bv_hex_text(const Number &value, size_t width) const;
    bool is_interpreted(const Symbol *s) const { return manager_->is_interpreted(s); }
    // The logic named in the header; its arithmetic decides how Int terms
    // and differences are written (below).
    void set_logic(const std::string &name);

protected:
    struct SymbolOrder {
        bool operator()(const Symbol *a, const Symbol *b) const { return a->id < b->id; }
    };
    struct SortOrder {
        bool operator()(const Type *a, const Type *b) const;
    };
    struct Declarations;

    void collect_declarations(const Term *t, Declarations &decls);
    void print_declarations(std::ostream &out, const Declarations &decls);
    std::string print_definitions(std::ostream &out, const Term *t, Definitions &defs);
    bool disequality_operands(const Term *d, const Term *&a, const Term *&b) const;
    std::vector<const Term *> distinct_operands(const Term *const *pairs, size_t m) const;
    using DistinctOperands = HashMap<const Term *, std::vector<const Term *>>;
    void find_distinct(const Term *t, TermBits &examined, DistinctOperands &found) const;
    void assert_each_formula(std::ostream &out, const std::vector<const Term *> &formulas);
    // Appends "_" to `name` until no symbol of that name is declared.
    void make_unique_name(std::string &name) const;
    void run_print_term(std::ostream &out, const Term *t);
    std::string numeral_text(const Symbol *s, const Number &v);
    std::string indexed_symbol_text(const Symbol *s);
    [[noreturn]] void reject_symbol(const Symbol *s) const;
    // Whether t is the difference a - b as the readers build it, a + (-1) * b
    // (or (-1) * b + a).
    bool difference_operands(const Term *t, const Term *&a, const Term *&b) const;
    // The sort text of a definition of t.
    std::string definition_sort(const Term *t);
    void rename_sort(const Type *sort, const std::string &name);

    bool smtlib1;
    std::string logic;
    std::string status;
    int open_bindings = 0;
    HashMap<const Symbol *, std::string> symbol_names;
    // The names the declared symbols were written under.
    std::unordered_set<std::string> written_names;
    HashMap<SymbolTag, std::string> tag_names;
    HashMap<const Type *, std::string, PointerHash, PointerEqual> sort_names;
    int next_sort_index = 0;
    bool body_only = false;
    bool newline_after_binding = true;
    // A logic with reals and no integers (LRA, NRA, RDL): the readers give
    // an integer numeral the sort Int whatever the logic, so an Int term
    // such as (ite c 0 1) can stand where a real one is expected. It is
    // written as the real term it is there, without to_real and with the
    // sort Real in its definition.
    bool integers_absent = false;
    // A difference logic (IDL, RDL), whose solvers take a difference only
    // as (- a b): a difference is written so, in one piece.
    bool differences_only = false;

public:
    // print_term writes a chain of binary conjunctions (disjunctions, sums)
    // as one n-ary application (a link that only chains of its symbol hold
    // written out in each, an operand met twice in a conjunction or
    // disjunction once), a linear bound with its negative summands on the
    // right and the negation of a bound written nowhere else as the strict
    // bound the other way: shorter, but read back it is another term.
    bool flatten_chains = false;

private:
    std::string plain_text(const Term *t, const HashMap<const Term *, std::string> &shared);
    // the distincts of the term run_print_term prints, by the expansion's top
    const DistinctOperands *plain_distincts_ = nullptr;
    bool balanced_bound(const Term *t, const HashMap<const Term *, std::string> &shared, std::string &out);
    // Whether t is the floor of (1/d) * s for an integer term s and an
    // integer d > 0; sets *dividend to s.
    bool is_integer_quotient(const Term *t, const Term **dividend) const;
    std::ostringstream inline_stream_;
};

class SmtLib2TermPrinter : public SmtLibTermPrinter {
public:
    using Annotations = HashMap<const Term *, std::vector<std::pair<std::string, std::string>>>;

    SmtLib2TermPrinter(TermManager *manager, const PrinterConfig *options, const std::string &logic,
                       const std::string &status, bool use_define_fun, const Annotations *annotations = nullptr);
    ~SmtLib2TermPrinter() override;

    void print_assertion(std::ostream &out, const Term *t, const std::string &attributes);
    void print_term(std::ostream &out, const Term *t) override;

    void print_sort_declaration(std::ostream &out, const Type *sort) override;
    void print_function_declaration(std::ostream &out, const Symbol *f) override;
    void definition_name(const Term *t, std::string &name) override;
    void print_application(std::ostream &out, const Term *t, const std::vector<std::string> &args) override;
    void open_assertion(std::ostream &out) override;
    void open_definition(std::ostream &out, const std::string &name, const Term *t) override;
    void close_definition(std::ostream &out, const Term *t) override;
    void print_header(std::ostream &out) override;
    void print_footer(std::ostream &out) override;
    void print_top_term(std::ostream &out, const std::string &text, const Term *t) override;

protected:
    bool script_mode() const { return !body_only || assertion_mode; }
    bool commands() const { return use_define_fun && script_mode(); }
    void write_assert_open(std::ostream &out) const;

    bool use_define_fun;
    bool assertion_mode = false;
    std::string assertion_attributes;
    Definitions definitions;
    const Annotations *annotations;
};

class SmtLib2TermPrinterNoDefines : public SmtLib2TermPrinter {
public:
    SmtLib2TermPrinterNoDefines(TermManager *manager, const PrinterConfig *options, const std::string &logic)
        : SmtLib2TermPrinter(manager, options, logic, "", false, nullptr)
    {
    }
    ~SmtLib2TermPrinterNoDefines() override;
};

class SmtLib1TermPrinter : public SmtLibTermPrinter {
public:
    SmtLib1TermPrinter(TermManager *manager, const PrinterConfig *options, const std::string &logic,
                       const std::string &status)
        : SmtLibTermPrinter(true, manager, options, logic, status)
    {
    }
    ~SmtLib1TermPrinter() override;

    void print_sort_declaration(std::ostream &out, const Type *sort) override;
    void print_function_declaration(std::ostream &out, const Symbol *f) override;
    void definition_name(const Term *t, std::string &name) override;
    void open_assertion(std::ostream &out) override;
    void open_definition(std::ostream &out, const std::string &name, const Term *t) override;
    void close_definition(std::ostream &out, const Term *t) override;
    void print_header(std::ostream &out) override;
    void print_footer(std::ostream &out) override;
    void print_top_term(std::ostream &out, const std::string &text, const Term *t) override;
};

} // namespace drev
