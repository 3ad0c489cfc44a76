// The term builder shared by the SMT-LIB readers: operator handlers, scoped
// bindings, definitions, a pool of bound variables and numeral reading.
#pragma once

#include <string>
#include <vector>

#include "smt/parsers/parser_interface.h"
#include "smt/terms/term_manager.h"
#include "smt/utils/hash_table.h"
#include "smt/utils/number.h"

namespace drev {

class SmtLibTermParser {
public:
    using TermList = std::vector<const Term *>;

    // Builds the term of one builtin operator; a null result means that the
    // operator does not exist in the form asked for (plain or indexed).
    class SymbolHandler {
    public:
        virtual ~SymbolHandler() {}
        virtual const Term *apply(TermManager *, const std::string &, const Type *, const TermList &)
        {
            return nullptr;
        }
        virtual const Term *apply_indexed(TermManager *, const std::string &, const Type *,
                                          const std::vector<Number> &, const TermList &)
        {
            return nullptr;
        }

        static void check_arg_count(const char *name, size_t n, const TermList &args, bool exact);
        static void check_index_count(const char *name, size_t n, const std::vector<Number> &indices);
        static int get_int_index(const char *name, const std::vector<Number> &indices, size_t i);
    };

    SmtLibTermParser(TermManager *manager, bool smtlib1);
    ~SmtLibTermParser();
    SmtLibTermParser(const SmtLibTermParser &) = delete;
    SmtLibTermParser &operator=(const SmtLibTermParser &) = delete;

    void push_scope();
    void pop_scope();
    void bind_symbol(const std::string &name, const Term *value, bool shadow_globals);
    const Term *make_bound_variable(const Type *sort);
    const Term *lookup_symbol(const std::string &name, const TermList **params = nullptr);
    void define_constant(const std::string &name, const Term *value);
    void define_function(const std::string &name, const TermList &params, const Term *body);
    // A definition that may hide a declared symbol of the same name (a
    // name declared anew with another sort, a definition copied from
    // another reader); a definition in force of the name is still refused.
    void define_over_declaration(const std::string &name, const TermList *params, const Term *body);
    void undefine(const std::string &name);
    const Term *make_term(const std::string &name, const Type *requested_sort, const std::vector<Number> &indices,
                          const TermList &args);
    const Term *parse_number(const std::string &digits, size_t width, int base);
    const Term *parse_decimal(const std::string &text, int base);
    void collect_terms(TermList &out) const;

    TermManager *get_manager() const { return manager_; }
    // distinct read as one term (TermManager::make_distinct) rather than as
    // the disequalities of its pairs; off by default: the solver takes only
    // the pairs.
    void set_keep_distinct(bool keep) { keep_distinct_ = keep; }

private:
    void register_handlers(bool smtlib1);
    void check_undefined(const std::string &name);
    char *add_definition(const std::string &name, const Term *value);

    TermManager *manager_;
    HashMap<std::string, SymbolHandler *> handlers_;
    HashMap<const char *, TermList> bindings_;
    std::vector<char *> scopes_;
    HashMap<const char *, const Term *> definitions_;
    HashMap<const char *, TermList, PointerHash, PointerEqual> parameters_;
    HashSet<const Term *> bound_variables_;
    TermList variable_pool_;
    TermMap substitution_cache_;
    std::string literal_digits_;
    bool keep_distinct_ = false;
};

// x is a negative floating-point value (the zeros included, NaN excluded).
const Term *make_fp_sign_minus(TermManager *manager, const Term *x);

// Whether the readers name constants or functions of their own so (the
// choices of fp.min and fp.max between zeros, the values at a divisor of
// zero): a script may not declare such a name.
bool is_reader_own_name(const std::string &name);

// Why a script's declaration of `name` is refused: empty unless it is one of
// the readers' own names, which would make the script's symbol the reader's
// value (whether the reader has made the value already or not).
std::string reader_own_name_refusal(const std::string &name);

} // namespace drev
