/*
 * Executes an SMT-LIB v2 script command by command and gathers the asserted terms. read_script()
 * drives the grammar, which calls back into the methods here: sort names are resolved to types,
 * terms are built through term_parser_, and commands change assertions_ or go to solver_ if one is
 * attached. Errors take their line from scanner_, so it is set for as long as commands run. The
 * logic picked by set_logic() decides how strings are scanned and whether products of two
 * non-constants are accepted. Parametric sorts are kept as templates over placeholder sorts, which
 * substitute_types() replaces.
 */
#include "smt/parsers/smtlib2_parser.h"
#include "smt/parsers/term_printer.h"

#include <algorithm>
#include <exception>
#include <regex>

int drev_smtlib2_parser_lex_init(void **scanner);
void drev_smtlib2_parser_set_extra(drev::ScannerInput *extra, void *scanner);
int drev_smtlib2_parser_get_lineno(void *scanner);
int drev_smtlib2_parser_lex_destroy(void *scanner);

namespace drev {

SmtLib2Parser::SmtLib2Parser(TermManager *manager, bool record_named)
    : manager_(manager), term_parser_(new SmtLibTermParser(manager, false)), record_named_(record_named)
{
    // get_sort() looks here first, so these names win over a script's own definitions.
    builtin_sorts_["Bool"] = manager->get_bool_type();
    builtin_sorts_["Int"] = manager->get_int_type();
    builtin_sorts_["Real"] = manager->get_real_type();
    builtin_sorts_["RoundingMode"] = manager->get_fp_rounding_type();
}

SmtLib2Parser::~SmtLib2Parser()
{
    if (scanner_) {
        drev_smtlib2_parser_lex_destroy(scanner_);
    }
    delete term_parser_;
}

int SmtLib2Parser::current_line() const { return scanner_ ? drev_smtlib2_parser_get_lineno(scanner_) : 0; }

void SmtLib2Parser::raise_error(const std::string &message)
{
    // With no scanner there is no line to give: a bare std::exception is thrown and the message is
    // not carried along.
    if (!scanner_) {
        throw std::exception();
    }
    throw Exception(message + " (line: " + std::to_string(current_line()) + ")");
}

void SmtLib2Parser::raise_error(const Exception &e) { raise_error(e.message()); }

// ---------------------------------------------------------------------------
// Reading

const SmtLib2Parser::TermList &SmtLib2Parser::read_script(std::istream &in)
{
    // Only the assertions start afresh. Logic, sorts, named terms and annotations carry over from
    // earlier reads.
    assertions_.clear();
    void *scanner = nullptr;
    if (drev_smtlib2_parser_lex_init(&scanner) != 0) {
        throw std::bad_alloc();
    }
    scanner_input_ = ScannerInput();
    scanner_input_.in = &in;
    // A logic set by an earlier read still governs the strings of this one; the fresh ScannerInput
    // would otherwise start at false.
    scanner_input_.standard_strings = standard_logic_;
    drev_smtlib2_parser_set_extra(&scanner_input_, scanner);
    exit_requested_ = false;
    commands_read_ = 0;
    scanner_ = scanner;
    try {
        bool at_end = false;
        // The scanner may hold the rest of a command after the stream has
        // reached its end: only the scanner's own end stops the loop.
        while (!in.bad() && !exit_requested_ && !at_end) {
            try {
                // A nonzero result means a skipped token or the end of input, so neither the count
                // nor command_done() applies.
                if (drev_smtlib2_parser_parse_command(scanner, this, &at_end) == 0) {
                    ++commands_read_;
                    command_done();
                }
            } catch (const ScannerError &e) {
                // Gives the scanner's failure a line; other exceptions pass to the outer catch
                // unchanged.
                raise_error(e);
            }
        }
    } catch (...) {
        // Has to come before scanner_ is nulled, since current_line() answers 0 without one.
        last_error_line_ = current_line();
        drev_smtlib2_parser_lex_destroy(scanner);
        scanner_ = nullptr;
        throw;
    }
    drev_smtlib2_parser_lex_destroy(scanner);
    scanner_ = nullptr;
    return assertions_;
}

const Term *SmtLib2Parser::parse_conjunction(std::istream &in)
{
    const TermList &list = read_script(in);
    // A lone assertion is returned as it is. Otherwise the conjunction starts from true, so an
    // empty script yields true and assertions a, b are built as and(and(true, a), b).
    if (list.size() == 1) {
        return list[0];
    }
    const Term *r = manager_->get_true_term();
    for (const Term *t : list) {
        r = manager_->make_and(r, t);
    }
    return r;
}

const SmtLib2Parser::NamedTerms &SmtLib2Parser::parse_assertions(std::istream &in)
{
    read_script(in);
    // Filled only when record_named_ is set, in the order the names were given. Names from earlier
    // reads stay in the list.
    return named_terms_;
}

void SmtLib2Parser::get_named_terms(std::vector<const Term *> &out) const
{
    out.clear();
    // Takes in every annotated term, not just those with a :named attribute.
    for (const auto &kv : annotations_) {
        out.push_back(kv.first);
    }
    // Sorting by term id makes the result independent of the map's order.
    std::sort(out.begin(), out.end(), [](const Term *a, const Term *b) { return a->id < b->id; });
}

const SmtLib2Parser::Attributes *SmtLib2Parser::get_term_name(const Term *t) const
{
    auto it = annotations_.find(t);
    // Null means that the term was never annotated; otherwise the pointer leads into annotations_
    // itself.
    return it == annotations_.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------
// Commands

bool SmtLib2Parser::is_standard_logic(const std::string &name)
{
    // Every part of the second alternative is optional, so QF_AUFBV matches as QF_, A, UF, BV. For
    // the same reason the empty name and a bare "QF_" would match too, and the test below excludes
    // them.
    static const std::regex pattern(
        "ALL|(QF_)?(AX|A?(UF)?(DT)?(BV)?(FP)?(S)?(FF)?(IDL|RDL|LIA|LRA|LIRA|NIA|NRA|NIRA)?)");
    return !name.empty() && name != "QF_" && std::regex_match(name, pattern);
}

void SmtLib2Parser::set_logic(const std::string &name)
{
    // The flag is cleared below, so a second set-logic is refused until reset() sets it again.
    if (!logic_allowed_) {
        raise_error("set-logic is invalid at this point");
    }
    logic_ = name;
    logic_allowed_ = false;
    standard_logic_ = is_standard_logic(name);
    // The running scanner works on this same object, so the change applies to the rest of the
    // script.
    scanner_input_.standard_strings = standard_logic_;
    // The linear arithmetic logics (their names carry LIA, LRA, LIRA, IDL or
    // RDL; the non-linear ones say NIA, NRA, NIRA) forbid products of two
    // non-constant terms.
    linear_logic_ = false;
    for (const char *tag : {"LIA", "LRA", "LIRA", "IDL", "RDL"}) {
        // A plain substring test: QF_UFLIA contains LIA and is linear, while QF_NIA and QF_NIRA
        // contain none of the tags.
        linear_logic_ = linear_logic_ || name.find(tag) != std::string::npos;
    }
}

// Parameter number i of a sort template is the simple sort whose name is the decimal text of i, so
// the first is called "1". Templates share these sorts. With `create` false the sort is only
// looked up, and the result may be null.
const Type *SmtLib2Parser::placeholder_sort(size_t i, bool create)
{
    name_stream_.str("");
    name_stream_ << i;
    return manager_->get_simple_type(name_stream_.str(), !create);
}

void SmtLib2Parser::declare_sort(const std::string &name, size_t arity)
{
    if (arity == 0) {
        // Records whether the name was unknown until now, which has to be asked before the next
        // line creates it. define_sort() reads the record to tell its own parameter names from
        // sorts that existed before.
        fresh_parameter_sorts_[name] = manager_->get_simple_type(name, true) == nullptr;
        manager_->get_simple_type(name);
        return;
    }
    // Each parameter is a sort of its own; a count no script can use is
    // refused before building them.
    const size_t max_arity = 65535;
    if (arity > max_arity) {
        raise_error("sort arity " + std::to_string(arity) + " too large (at most " + std::to_string(max_arity) + ")");
    }
    // The constructor's name is component 0 and the placeholders follow: a sort Pair of arity 2
    // becomes (Pair 1 2).
    TermManager::TypeVector components{manager_->get_simple_type(name)};
    for (size_t i = 1; i <= arity; ++i) {
        components.push_back(placeholder_sort(i, true));
    }
    const Type *sort = nullptr;
    try {
        sort = manager_->make_compound_type(components);
    } catch (const TermManager::error &e) {
        // The manager's error has no line, so it is raised again through raise_error().
        raise_error(e);
    }
    sort_constructors_[name] = SortTemplate{manager_, sort, arity};
}

void SmtLib2Parser::define_sort(const std::string &name, const SortList &params, const Type *sort)
{
    // The name also becomes a simple sort in the manager, but get_sort() finds the template
    // entered below before it gets that far.
    manager_->get_simple_type(name);
    if (params.empty()) {
        // Arity 0 makes the name an abbreviation: get_sort() returns the stored sort directly.
        sort_constructors_[name] = SortTemplate{manager_, sort, 0};
        fresh_parameter_sorts_.clear();
        return;
    }
    SortMap map;
    for (size_t i = 0; i < params.size(); ++i) {
        // Parameters are numbered from 1 in the order written. For (define-sort M (X Y) (Array Y
        // X)) the map is X to 1 and Y to 2, and the template is (Array 2 1); (M Int Bool) then
        // gives (Array Bool Int).
        map[params[i]] = placeholder_sort(i + 1, true);
    }
    sort_constructors_[name] = SortTemplate{manager_, substitute_types(sort, map), params.size()};
    // The parameter names were declared only for reading the body; a name
    // that denoted a sort before the definition keeps it.
    for (const Type *p : params) {
        auto it = fresh_parameter_sorts_.find(p->name);
        // Forgotten only if the parameter is a simple sort, was new when last declared, and is
        // still what the manager finds under that name. Declaring an existing sort again records
        // false, which keeps it.
        if (p->is_simple() && it != fresh_parameter_sorts_.end() && it->second &&
            manager_->get_simple_type(p->name, true) == p) {
            manager_->forget_simple_type(p);
        }
    }
    fresh_parameter_sorts_.clear();
}

void SmtLib2Parser::declare_fun(const std::string &name, const Type *sort)
{
    // A non-empty answer is the reason why the name cannot be declared.
    if (const std::string why = reader_own_name_refusal(name); !why.empty()) {
        raise_error(why);
    }
    manager_->make_symbol(name, sort);
}

// A definition names its body: a body of another sort than the one written
// would give the name the body's sort, and the error would surface (if at
// all) at some use far from the definition. An integer body under the sort
// Real is taken, as numerals are in real terms.
void SmtLib2Parser::check_definition_sort(const std::string &name, const Type *sort, const Term *body)
{
    const Type *given = body->get_type();
    // A null `sort` leaves nothing to compare. Sorts are compared by pointer, and a subtype is
    // accepted in one direction only, from the body to the written sort.
    if (!sort || given == sort || manager_->is_subtype(given, sort)) return;
    raise_error("the body of `" + name + "' is of sort " + given->to_string(Type::kMessageLength) + ", not " + sort->to_string(Type::kMessageLength));
}

void SmtLib2Parser::define_const(const std::string &name, const Type *sort, const Term *body)
{
    check_definition_sort(name, sort, body);
    term_parser_->define_constant(name, body);
}

void SmtLib2Parser::define_fun(const std::string &name, const TermList &params, const Type *sort, const Term *body)
{
    // A function without parameters is a constant, and define_const() makes the sort check itself.
    if (params.empty()) {
        define_const(name, sort, body);
        return;
    }
    check_definition_sort(name, sort, body);
    term_parser_->define_function(name, params, body);
}

// Refused because assertions_ is one flat list, with no levels to return to.
void SmtLib2Parser::push(int) { raise_error("unsupported command: push"); }
void SmtLib2Parser::pop(int) { raise_error("unsupported command: pop"); }
void SmtLib2Parser::assert_term(const Term *t)
{
    // Keeps every term added here fit for the conjunction that parse_conjunction() builds.
    if (t->get_type() != manager_->get_bool_type()) {
        raise_error("the asserted term is not Boolean");
    }
    assertions_.push_back(t);
}
// Only sets a flag, which read_script() tests before it reads the next command; the rest of the
// script is left unread.
void SmtLib2Parser::exit() { exit_requested_ = true; }

// The solver queries go to the attached solver, if any.
void SmtLib2Parser::check_sat()
{
    // The solver gets all the assertions gathered so far. Without a solver the command has no
    // effect and raises no error, so a script can be read for its assertions alone.
    if (solver_) {
        solver_->check_sat(assertions_);
    }
}
void SmtLib2Parser::check_sat_assumptions(const TermList &terms)
{
    if (solver_) {
        solver_->check_sat_assumptions(assertions_, terms);
    }
}
void SmtLib2Parser::check_allsat(const TermList &terms)
{
    if (solver_) {
        solver_->check_allsat(assertions_, terms);
    }
}
// Passes a command on if a solver is attached and otherwise does nothing. It expands to a whole if
// statement, so its uses need no semicolon.
#define DREV_FORWARD(call)                                                                                             \
    if (solver_) {                                                                                                     \
        solver_->call;                                                                                                 \
    }
void SmtLib2Parser::get_assertions() { DREV_FORWARD(get_assertions()) }
void SmtLib2Parser::get_unsat_core() { DREV_FORWARD(get_unsat_core()) }
void SmtLib2Parser::get_unsat_assumptions() { DREV_FORWARD(get_unsat_assumptions()) }
void SmtLib2Parser::get_proof() { DREV_FORWARD(get_proof()) }
void SmtLib2Parser::get_assignment() { DREV_FORWARD(get_assignment()) }
void SmtLib2Parser::get_model() { DREV_FORWARD(get_model()) }
void SmtLib2Parser::get_value(const Texts &texts) { DREV_FORWARD(get_value(texts)) }
void SmtLib2Parser::get_interpolant(const Texts &texts) { DREV_FORWARD(get_interpolant(texts)) }
void SmtLib2Parser::get_info(const std::string &keyword) { DREV_FORWARD(get_info(keyword)) }
void SmtLib2Parser::set_info(const std::string &keyword, const std::string &value)
{
    // Forwarded only; the reader keeps no copy of the value.
    DREV_FORWARD(set_info(keyword, value))
}
void SmtLib2Parser::set_option(const std::string &keyword, const std::string &value)
{
    DREV_FORWARD(set_option(keyword, value))
}
void SmtLib2Parser::set_option(const std::string &keyword, int value) { DREV_FORWARD(set_option(keyword, value)) }
void SmtLib2Parser::set_option(const std::string &keyword, double value) { DREV_FORWARD(set_option(keyword, value)) }
void SmtLib2Parser::reset_assertions() { DREV_FORWARD(reset_assertions()) }
void SmtLib2Parser::echo(const std::string &) {}
void SmtLib2Parser::get_option(const std::string &) {}
// The assertions go, and a logic may be set again.
void SmtLib2Parser::reset()
{
    assertions_.clear();
    logic_.clear();
    // Lifts the bar that set_logic() put on a second set-logic.
    logic_allowed_ = true;
    linear_logic_ = false;
    standard_logic_ = false;
    // Takes effect in the scanner now running, as in set_logic().
    scanner_input_.standard_strings = false;
}
#undef DREV_FORWARD
void SmtLib2Parser::unsupported_command(const std::string &name) { raise_error("unsupported command: " + name); }
void SmtLib2Parser::unsupported_command(const std::string &name, const Texts &)
{
    raise_error("unsupported command: " + name);
}
void SmtLib2Parser::syntax_error(const char *message) { raise_error(std::string(message)); }
// Replaces the whole list, and the terms are not checked for being Boolean as in assert_term().
void SmtLib2Parser::set_assertions(const TermList &terms) { assertions_ = terms; }

// ---------------------------------------------------------------------------
// Terms

void SmtLib2Parser::push_scope() { term_parser_->push_scope(); }
void SmtLib2Parser::pop_scope() { term_parser_->pop_scope(); }

const Term *SmtLib2Parser::make_symbol_term(const std::string &name, const Type *sort)
{
    // The three shorter forms all come through make_indexed_applied_term(), which keeps the
    // linearity check in one place.
    return make_indexed_applied_term(name, sort, empty_indices_, empty_arguments_);
}

const Term *SmtLib2Parser::make_indexed_term(const std::string &name, const Type *sort,
                                             const std::vector<Number> &indices)
{
    return make_indexed_applied_term(name, sort, indices, empty_arguments_);
}

const Term *SmtLib2Parser::make_applied_term(const std::string &name, const Type *sort, const TermList &args)
{
    return make_indexed_applied_term(name, sort, empty_indices_, args);
}

const Term *SmtLib2Parser::make_indexed_applied_term(const std::string &name, const Type *sort,
                                                     const std::vector<Number> &indices, const TermList &args)
{
    const Term *t = term_parser_->make_term(name, sort, indices, args);
    // Checked on the finished term, because is_nonlinear_product() reads the head symbol and
    // arguments it ended up with. The name test spares other operators the work.
    if (linear_logic_ && name == "*" && is_nonlinear_product(t)) {
        std::ostringstream text;
        SmtLib2TermPrinter(manager_, nullptr, "", "", false).print_term(text, t);
        raise_error("non-linear term " + text.str() + " in logic " + logic_);
    }
    return t;
}

bool SmtLib2Parser::is_nonlinear_product(const Term *t) const
{
    const Symbol *s = t->get_symbol();
    // The head has to be integer or real multiplication; only then are two arguments known to
    // exist for the loop below.
    if (s != manager_->get_int_times_symbol() && s != manager_->get_rat_times_symbol()) {
        return false;
    }
    Number n;
    for (const Term *a : {t->get_arg(0), t->get_arg(1)}) {
        // One numeric constant is enough to make the product linear: 3 * x passes, x * y is
        // refused. The value put in `n` is not used.
        if (manager_->get_number(a->get_symbol(), &n)) {
            return false;
        }
    }
    return true;
}

const Term *SmtLib2Parser::make_numeral(const std::string &text) { return term_parser_->parse_decimal(text, 10); }

const Term *SmtLib2Parser::make_bv_numeral(const std::string &digits, size_t width, int base)
{
    return term_parser_->parse_number(digits, width, base);
}

const Term *SmtLib2Parser::make_bound_variable(const Type *sort)
{
    return term_parser_->make_bound_variable(sort);
}

// Quantifiers are refused here. raise_error() does not return, so no term has to be made up.
const Term *SmtLib2Parser::make_forall(const TermList &, const Term *) { raise_error("unsupported command: forall"); }
const Term *SmtLib2Parser::make_exists(const TermList &, const Term *) { raise_error("unsupported command: exists"); }

void SmtLib2Parser::annotate_term(const Term *t, const Attributes &attributes)
{
    for (const auto &attr : attributes) {
        // Only :named acts on the reader; other attributes are merely stored at the end.
        if (attr.first != ":named") {
            continue;
        }
        const std::string &name = attr.second;
        const Term *found = term_parser_->lookup_symbol(name);
        // Giving the same term the same name again is accepted, but a name bound to a different
        // term is an error.
        if (found == t) {
            continue;
        }
        if (found) {
            raise_error("name `" + name + "' already used");
        }
        // Makes the name usable in later terms. The sort passed is the term's own, so the
        // definition check holds by construction.
        define_const(name, t->get_type(), t);
        if (record_named_) {
            named_terms_.emplace_back(name, t);
        }
    }
    // Attributes are appended, so a term annotated in several places collects them all, repeated
    // ones included.
    Attributes &entry = annotations_[t];
    entry.insert(entry.end(), attributes.begin(), attributes.end());
}

void SmtLib2Parser::bind_symbol(const std::string &name, const Term *value, bool is_parameter)
{
    term_parser_->bind_symbol(name, value, is_parameter);
}

// ---------------------------------------------------------------------------
// Sorts

const Type *SmtLib2Parser::get_sort(const std::string &name)
{
    // The order of lookup matters: built-in names, then the IEEE formats, then sorts defined by
    // the script, and last the manager's simple sorts.
    auto b = builtin_sorts_.find(name);
    if (b != builtin_sorts_.end()) {
        return b->second;
    }
    // the standard's names of the IEEE binary formats, made when first
    // named (widths without the hidden bit)
    static const std::pair<const char *, std::pair<uint64_t, uint64_t>> formats[] = {
        {"Float16", {5, 10}}, {"Float32", {8, 23}}, {"Float64", {11, 52}}, {"Float128", {15, 112}}};
    for (const auto &[alias, format] : formats) {
        // A script that defines a sort under one of these names gets its own definition instead.
        if (name == alias && !sort_constructors_.contains(name)) {
            return manager_->make_fp_type(format.first, format.second);
        }
    }
    auto c = sort_constructors_.find(name);
    if (c != sort_constructors_.end()) {
        // A parametric sort cannot stand without arguments; get_parametric_sort() is the way to
        // those.
        if (c->second.arity != 0) {
            raise_error("wrong number of parameters for sort " + name);
        }
        return c->second.sort;
    }
    // The flag asks for a lookup only, so a misspelt name is reported and not created.
    const Type *sort = manager_->get_simple_type(name, true);
    if (!sort) {
        raise_error("unknown sort: " + name);
    }
    return sort;
}

const Type *SmtLib2Parser::get_indexed_sort(const std::string &name, const std::vector<int> &indices)
{
    // A width of 0 or less fails the test and falls through to the error at the end, as does a
    // wrong number of indices.
    if (name == "BitVec" && indices.size() == 1 && indices[0] > 0) {
        return manager_->make_bv_type(static_cast<uint64_t>(indices[0]));
    }
    if (name == "FloatingPoint" && indices.size() == 2 && indices[0] > 1 && indices[1] > 1) {
        // The written significand width counts the hidden bit and the manager's does not: (_
        // FloatingPoint 8 24) becomes (8, 23), the same format as Float32.
        return manager_->make_fp_type(static_cast<uint64_t>(indices[0]), static_cast<uint64_t>(indices[1]) - 1);
    }
    std::string message = "Unknown indexed sort " + name;
    for (int i : indices) {
        message += " " + std::to_string(i);
    }
    raise_error(message);
}

const Type *SmtLib2Parser::get_parametric_sort(const std::string &name, const SortList &args)
{
    // Array is handled before the script's own constructors and always takes an index and an
    // element sort.
    if (name == "Array") {
        if (args.size() != 2) {
            raise_error("wrong number of parameters for sort Array");
        }
        try {
            return manager_->make_array_type(args[0], args[1]);
        } catch (const TermManager::error &e) {
            raise_error(e);
        }
    }
    auto c = sort_constructors_.find(name);
    if (c == sort_constructors_.end()) {
        raise_error("sort " + name + " is not parametric");
    }
    // Also refuses arguments given to an abbreviation, whose arity is 0.
    if (c->second.arity != args.size()) {
        raise_error("wrong number of parameters for sort " + name);
    }
    SortMap map;
    for (size_t i = 0; i < args.size(); ++i) {
        // A placeholder that was never created cannot occur in the template, so a null one is left
        // out of the map.
        const Type *p = placeholder_sort(i + 1, false);
        if (p) {
            map[p] = args[i];
        }
    }
    try {
        return substitute_types(c->second.sort, map);
    } catch (const TermManager::error &e) {
        raise_error(e);
    }
}

const Type *SmtLib2Parser::make_function_type(const SortList &sorts)
{
    // `sorts` has to hold at least the result sort, since the code below takes its last element.
    if (sorts.size() == 1) {
        return sorts[0];
    }
    SortList args(sorts.begin(), sorts.end() - 1);
    try {
        return manager_->make_function_type(args, sorts.back());
    } catch (const TermManager::error &e) {
        raise_error(e);
    }
}

// Rebuilds `sort` with the sorts in `map` replaced, working from the components up with an
// explicit stack instead of recursion. `memo` holds the finished result for each sort seen.
const Type *SmtLib2Parser::substitute_types(const Type *sort, const SortMap &map)
{
    SortMap memo;
    for (const auto &kv : map) {
        // Seeding the memo makes the replacement simultaneous: a replacement is not searched
        // again, so {1 to 2, 2 to Int} turns (Array 1 2) into (Array 2 Int).
        memo[kv.first] = kv.second;
    }
    std::vector<const Type *> stack{sort};
    while (!stack.empty()) {
        const Type *t = stack.back();
        // A component can be pushed more than once, as in (Array X X); later copies are simply
        // dropped.
        if (memo.contains(t)) {
            stack.pop_back();
            continue;
        }
        if (t->is_simple()) {
            memo[t] = t;
            stack.pop_back();
            continue;
        }
        const bool function = manager_->is_function_type(t);
        const auto &comps = t->get_components();
        TermManager::TypeVector values;
        bool complete = true;
        // For a function type component 0 is passed over, leaving the arguments and then the
        // result. For other types it is the constructor and is carried along.
        for (size_t i = function ? 1 : 0; i < comps.size(); ++i) {
            auto it = memo.find(comps[i]);
            if (it == memo.end()) {
                complete = false;
                stack.push_back(comps[i]);
            } else {
                values.push_back(it->second);
            }
        }
        if (!complete) {
            // `t` stays on the stack beneath its missing components and is taken up again when
            // they are done; `values` is then collected anew.
            continue;
        }
        const Type *rebuilt = nullptr;
        if (function) {
            // The result sort was collected last and has to be taken off before the rest can serve
            // as arguments.
            const Type *result = values.back();
            values.pop_back();
            rebuilt = manager_->make_function_type(values, result);
        } else if (manager_->is_array_type(t)) {
            // Index 0 holds the constructor, so the index and element sorts are at 1 and 2.
            rebuilt = manager_->make_array_type(values[1], values[2]);
        } else {
            rebuilt = manager_->make_compound_type(values);
        }
        memo[t] = rebuilt;
        stack.pop_back();
    }
    // `sort` lies at the bottom of the stack and leaves it only once it has an entry, so this
    // lookup succeeds.
    return memo.find(sort)->second;
}

} // namespace drev
