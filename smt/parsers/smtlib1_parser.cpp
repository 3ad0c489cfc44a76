/*
 * Builds one Boolean term from an SMT-LIB v1 benchmark. parse() opens a scanner and runs the
 * generated grammar, which calls back into the methods here to resolve sorts, declare functions,
 * build terms and hand over the assumptions and the formula. Those gather in members and are
 * conjoined after the grammar returns. Terms are made by term_parser_, and with_line() adds the
 * scanner's line to its failures, so scanner_ has to be set while the grammar runs.
 */
#include "smt/parsers/smtlib1_parser.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

int drev_smtlib1_parser_lex_init(void **scanner);
void drev_smtlib1_parser_set_extra(drev::ScannerInput *extra, void *scanner);
int drev_smtlib1_parser_get_lineno(void *scanner);
int drev_smtlib1_parser_lex_destroy(void *scanner);
int drev_smtlib1_parser_parse(void *scanner, drev::SmtLib1Parser *reader);

namespace drev {

SmtLib1Parser::SmtLib1Parser(TermManager *manager)
    : manager_(manager), term_parser_(new SmtLibTermParser(manager, true))
{
    // Fills sorts_ with the predefined names, so that lookups work before the first parse.
    reset();
}

SmtLib1Parser::~SmtLib1Parser()
{
    // parse() nulls scanner_ wherever it destroys the scanner, so one still held here is released
    // exactly once.
    if (scanner_) {
        drev_smtlib1_parser_lex_destroy(scanner_);
    }
    delete term_parser_;
}

const Term *SmtLib1Parser::parse(std::istream &in)
{
    reset();
    void *scanner = nullptr;
    if (drev_smtlib1_parser_lex_init(&scanner) != 0) {
        throw std::bad_alloc();
    }
    // A fresh value drops the collected text, pushed-back token and pending failure of an earlier
    // run. The scanner is given a pointer to this member, which therefore has to outlive it.
    scanner_input_ = ScannerInput();
    scanner_input_.in = &in;
    drev_smtlib1_parser_set_extra(&scanner_input_, scanner);
    // From here on raise_error() can ask the scanner for the line.
    scanner_ = scanner;
    try {
        try {
            drev_smtlib1_parser_parse(scanner, this);
            // Raised only after the grammar has returned and released what it held. A ScannerError
            // gets its line from the inner catch; other exceptions go straight to the outer one.
            raise_pending(&scanner_input_);
        } catch (const ScannerError &e) {
            raise_error(e.message());
        }
    } catch (...) {
        // The line has to be read before the scanner is destroyed; last_error_line() reports it
        // afterwards.
        last_error_line_ = drev_smtlib1_parser_get_lineno(scanner);
        drev_smtlib1_parser_lex_destroy(scanner);
        scanner_ = nullptr;
        throw;
    }
    // Without a :formula the conjunction starts from true. Formula f with assumptions a and b is
    // built as and(and(f, a), b).
    const Term *result = formula_ ? formula_ : manager_->get_true_term();
    for (const Term *a : assumptions_) {
        result = manager_->make_and(result, a);
    }
    drev_smtlib1_parser_lex_destroy(scanner);
    scanner_ = nullptr;
    return result;
}

void SmtLib1Parser::raise_error(const std::string &message)
{
    // Outside a parse there is no scanner to ask, and the line is given as 0.
    int line = scanner_ ? drev_smtlib1_parser_get_lineno(scanner_) : 0;
    throw ParserInterface::error(message + " (line: " + std::to_string(line) + ")");
}

void SmtLib1Parser::reset()
{
    assumptions_.clear();
    indices_.clear();
    formula_ = nullptr;
    logic_.clear();
    status_ = 0;
    sorts_.clear();
    sorts_["Int"] = manager_->get_int_type();
    sorts_["Real"] = manager_->get_real_type();
    // A plain Array maps Int to Int until set_logic() replaces it for QF_AX.
    sorts_["Array"] = manager_->make_array_type(manager_->get_int_type(), manager_->get_int_type());
    sorts_["U"] = manager_->get_simple_type("U");
    u_declared_ = false;
}

void SmtLib1Parser::set_logic(const std::string &name)
{
    logic_ = name;
    // This logic brings its own sorts Index and Element and an Array over them. Once they are
    // entered, declare_sort() refuses either name as already present.
    if (name == "QF_AX") {
        const Type *index = manager_->get_simple_type("Index");
        const Type *element = manager_->get_simple_type("Element");
        sorts_["Index"] = index;
        sorts_["Element"] = element;
        sorts_["Array"] = manager_->make_array_type(index, element);
    }
}

void SmtLib1Parser::set_status(const std::string &name)
{
    // The codes are 1 for unsat, 2 for sat and 0 for unknown; 0 is also what reset() leaves when
    // the benchmark gives no status.
    if (name == "unsat") {
        status_ = 1;
    } else if (name == "sat") {
        status_ = 2;
    } else if (name == "unknown") {
        status_ = 0;
    } else {
        raise_error("unrecognized status: " + name);
    }
}

void SmtLib1Parser::add_assumption(const Term *t)
{
    // The sort is that of the head symbol's result, compared by pointer with the manager's Bool.
    if (t->symbol->get_result_type() != manager_->get_bool_type()) {
        raise_error("assumptions must be predicates (term: " + term_head_to_string(t) + ")");
    }
    assumptions_.push_back(t);
}

void SmtLib1Parser::set_formula(const Term *t)
{
    // A non-null formula_ doubles as the mark that the section has been seen.
    if (formula_) {
        raise_error("only one :formula section can be present");
    }
    if (t->symbol->get_result_type() != manager_->get_bool_type()) {
        raise_error("formula must be a predicate (term: " + term_head_to_string(t) + ")");
    }
    formula_ = t;
}

void SmtLib1Parser::declare_sort(const std::string &name)
{
    // Benchmarks of the uninterpreted-function logics declare the sort U
    // that is also predefined: the first such declaration names that sort.
    if (name == "U" && !u_declared_) {
        // A second declaration of U skips this branch and is refused below, because reset() has
        // already put U in sorts_.
        u_declared_ = true;
        return;
    }
    if (sorts_.contains(name)) {
        raise_error("a sort with name `" + name + "' is already present");
    }
    sorts_[name] = manager_->get_simple_type(name);
}

const Type *SmtLib1Parser::lookup_sort(const std::string &name)
{
    auto it = sorts_.find(name);
    if (it == sorts_.end()) {
        raise_error("unknown sort: " + name);
    }
    return it->second;
}

const Type *SmtLib1Parser::make_bv_sort(const std::string &name, int width)
{
    if (name != "BitVec") {
        raise_error("only BitVec sort can have a width");
    }
    // Tested before the cast, which would turn a negative width into a huge unsigned one.
    if (width <= 0) {
        raise_error("invalid bit-vector width: " + std::to_string(width));
    }
    return manager_->make_bv_type(static_cast<uint64_t>(width));
}

const Type *SmtLib1Parser::make_array_sort(const std::string &name, int index_width, int element_width)
{
    if (name != "Array") {
        raise_error("only Array sort can have [w1:w2] widths");
    }
    if (index_width <= 0 || element_width <= 0) {
        // One width is reported, the index width first: [0:8] and [0:0] both name the index's 0,
        // [8:0] the element's 0.
        raise_error("invalid bit-vector width: " + std::to_string(index_width <= 0 ? index_width : element_width));
    }
    return manager_->make_array_type(manager_->make_bv_type(static_cast<uint64_t>(index_width)),
                                     manager_->make_bv_type(static_cast<uint64_t>(element_width)));
}

const Type *SmtLib1Parser::make_function_sort(const std::vector<const Type *> &sorts)
{
    if (sorts.empty()) {
        raise_error("parse error");
    }
    // The last sort is the result and those before it are the arguments: {Int, Int, Bool} is a
    // function of two Ints to Bool, while {Int} alone is the sort of a constant.
    if (sorts.size() == 1) {
        return sorts[0];
    }
    std::vector<const Type *> args(sorts.begin(), sorts.end() - 1);
    return manager_->make_function_type(args, sorts.back());
}

void SmtLib1Parser::declare_function(const std::string &name, const Type *sort)
{
    // An empty answer means that the name may be declared; otherwise it holds the reason for the
    // refusal.
    if (const std::string why = reader_own_name_refusal(name); !why.empty()) {
        raise_error(why);
    }
    manager_->make_symbol(name, sort);
}

const Type *SmtLib1Parser::get_bool_sort() { return manager_->get_bool_type(); }

// Runs `f` and raises any Exception from it again with the current line. raise_error() does not
// return, so the catch needs no value.
template <class F>
auto SmtLib1Parser::with_line(F f) -> decltype(f())
{
    try {
        return f();
    } catch (const Exception &e) {
        raise_error(e.message());
    }
}

void SmtLib1Parser::push_let_scope() { term_parser_->push_scope(); }

void SmtLib1Parser::pop_let_scope()
{
    with_line([&] {
        term_parser_->pop_scope();
        return 0;
    });
}

void SmtLib1Parser::bind_let(const std::string &name, const Term *value)
{
    with_line([&] {
        term_parser_->bind_symbol(name, value, false);
        return 0;
    });
}

const Term *SmtLib1Parser::make_numeral(const std::string &text)
{
    return with_line([&] { return term_parser_->parse_decimal(text, 10); });
}

const Term *SmtLib1Parser::make_bv_constant(const std::string &digits, int width, int base)
{
    return with_line([&]() -> const Term * {
        if (width <= 0) {
            // Thrown without a line, since the surrounding with_line() adds it.
            throw Exception("invalid bit-vector width: " + std::to_string(width));
        }
        return term_parser_->parse_number(digits, static_cast<size_t>(width), base);
    });
}

const Term *SmtLib1Parser::make_variable(const std::string &name)
{
    // Relies on indices_ being empty: the indexed forms clear it once their term is made.
    return with_line([&] { return term_parser_->make_term(name, nullptr, indices_, no_arguments_); });
}

const Term *SmtLib1Parser::make_application(const std::string &name, const TermList &args)
{
    indices_.clear();
    return with_line([&] { return term_parser_->make_term(name, nullptr, indices_, args); });
}

const Term *SmtLib1Parser::make_indexed_application(const std::string &name, const Number &index,
                                                    const TermList &args)
{
    // indices_ is lent to make_term() for a single call. It is cleared before, as a failed call
    // leaves its index behind, and after, for make_variable(), which does not clear it.
    indices_.clear();
    indices_.push_back(index);
    const Term *t = with_line([&] { return term_parser_->make_term(name, nullptr, indices_, args); });
    indices_.clear();
    return t;
}

const Term *SmtLib1Parser::make_indexed_application(const std::string &name, const Number &first,
                                                    const Number &second, const TermList &args)
{
    indices_.clear();
    indices_.push_back(first);
    indices_.push_back(second);
    const Term *t = with_line([&] { return term_parser_->make_term(name, nullptr, indices_, args); });
    indices_.clear();
    return t;
}

int SmtLib1Parser::width_value(const char *text)
{
    // strtoll sets errno on overflow but does not reset it on success, so it is cleared first.
    // With a 32-bit int, "2147483647" passes and "2147483648" is refused; text without leading
    // digits gives 0, which the sort makers reject.
    errno = 0;
    long long v = std::strtoll(text, nullptr, 10);
    if (errno == ERANGE || v > INT_MAX || v < INT_MIN) {
        raise_error(std::string("numeral too large: ") + text);
    }
    return static_cast<int>(v);
}

} // namespace drev
