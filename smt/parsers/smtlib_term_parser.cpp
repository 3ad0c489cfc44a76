/*
 * Resolves SMT-LIB names, numerals and argument lists into terms built by a TermManager.
 * push_scope, bind_symbol and pop_scope keep local names on one stack, next to a map from each
 * name to its stack of values, while the define methods and undefine keep a separate global table.
 * make_term brings these together: an unindexed name is tried as a local binding, then a
 * definition, then a symbol of the manager's signature, and with arguments finally as a handler's
 * operator. A scope must be opened before anything is bound in it.
 */
#include "smt/parsers/smtlib_term_parser.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace drev {

namespace {

// Never returns, so code after a failed test may rely on the tested condition, as undefine does
// when it uses its iterator.
[[noreturn]] void fail(const std::string &message) { throw ParserInterface::error(message); }

std::string quoted(const std::string &name) { return "`" + name + "'"; }

} // namespace

SmtLibTermParser::SmtLibTermParser(TermManager *manager, bool smtlib1) : manager_(manager)
{
    register_handlers(smtlib1);
    const TermList none;
    // The two dialects get different predefined names: bit0 and bit1 as one-bit vectors, or the
    // rounding modes. A long rounding name and its abbreviation stand for the same term.
    if (smtlib1) {
        define_function("bit0", none, manager->make_bv_number(Number(0), 1));
        define_function("bit1", none, manager->make_bv_number(Number(1), 1));
        return;
    }
    const Term *even = manager->make_fprounding_even();
    const Term *zero = manager->make_fprounding_zero();
    const Term *plus = manager->make_fprounding_plus_inf();
    const Term *minus = manager->make_fprounding_minus_inf();
    define_function("roundNearestTiesToEven", none, even);
    define_function("RNE", none, even);
    define_function("roundTowardZero", none, zero);
    define_function("RTZ", none, zero);
    define_function("roundTowardPositive", none, plus);
    define_function("RTP", none, plus);
    define_function("roundTowardNegative", none, minus);
    define_function("RTN", none, minus);
    define_function("roundNearestTiesToAway", none, manager->make_fprounding_away());
    define_function("RNA", none, manager->make_fprounding_away());
}

// Each kind of storage is released the way it was obtained: handlers with delete, scope names with
// delete[], definition keys with free. The null scope markers are harmless to delete[].
// parameters_ shares its key pointers with definitions_, so its keys must not be freed a second
// time.
SmtLibTermParser::~SmtLibTermParser()
{
    for (auto &kv : handlers_) {
        delete kv.second;
    }
    for (char *name : scopes_) {
        delete[] name;
    }
    for (auto &kv : definitions_) {
        std::free(const_cast<char *>(kv.first));
    }
}

// A null entry marks where a scope begins. The names bound in it follow, so nested scopes fit in
// one flat vector: [null, x, null, y] is y's scope inside x's.
void SmtLibTermParser::push_scope() { scopes_.push_back(nullptr); }

void SmtLibTermParser::pop_scope()
{
    // Unwinds names in reverse order of binding down to the marker, so the last value in a name's
    // stack is the one that belongs to the entry being removed.
    while (!scopes_.empty() && scopes_.back() != nullptr) {
        char *name = scopes_.back();
        auto it = bindings_.find(name);
        const Term *value = it->second.back();
        it->second.pop_back();
        // The map key is the character array of the outermost binding of the name, which is also
        // the last to be popped. The entry therefore has to be erased before that array is
        // deleted, or the map would hold a dangling key. It also means a name present in bindings_
        // has at least one value.
        if (it->second.empty()) {
            bindings_.erase(it);
        }
        delete[] name;
        scopes_.pop_back();
        if (value->symbol->name[0] == '\'' && !bound_variables_.empty() && bound_variables_.contains(value)) {
            variable_pool_.push_back(value);
        }
    }
    // Removes the marker itself. With no scope open, the whole call does nothing.
    if (!scopes_.empty()) {
        scopes_.pop_back();
    }
}

// Binds a name in the innermost scope. A name bound in an outer scope may be bound again and hides
// the older value until pop_scope; a second binding in the same scope is an error. Unless
// shadow_globals is set, names in the signature or in definitions_ are refused too.
void SmtLibTermParser::bind_symbol(const std::string &name, const Term *value, bool shadow_globals)
{
    if (scopes_.empty()) {
        fail("parse error");
    }
    if (!shadow_globals &&
        (manager_->get_signature()->find(name.c_str()) || definitions_.contains(name.c_str()))) {
        fail("symbol " + quoted(name) + " already defined");
    }
    // Only a name bound already can be bound twice in the innermost scope:
    // the scan of the scope's names is for those (a let of 560 bindings
    // scanned 150,000 names, a sixth of reading a queens problem).
    auto it = bindings_.find(name.c_str());
    if (it != bindings_.end()) {
        for (auto s = scopes_.rbegin(); s != scopes_.rend() && *s != nullptr; ++s) {
            if (name == *s) {
                fail("symbol " + quoted(name) + " already defined");
            }
        }
    }
    char *copy = new char[name.size() + 1];
    std::memcpy(copy, name.c_str(), name.size() + 1);
    scopes_.push_back(copy);
    // Only the first binding of a name lends its array to the map as key. An inner rebinding adds
    // a value under the existing key, and its own array serves just the scope stack.
    if (it == bindings_.end()) {
        it = bindings_.emplace(copy).first;
    }
    it->second.push_back(value);
}

// Prefers a pooled variable of the same sort, compared by pointer, over creating a fresh one. A
// reused variable is already in bound_variables_, so only fresh ones are inserted.
const Term *SmtLibTermParser::make_bound_variable(const Type *sort)
{
    for (size_t i = 0; i < variable_pool_.size(); ++i) {
        const Term *v = variable_pool_[i];
        if (v->get_type() == sort) {
            // Swapping with the last element makes removal cheap, at the price of the pool's
            // order.
            std::swap(variable_pool_[i], variable_pool_.back());
            variable_pool_.pop_back();
            return v;
        }
    }
    const Term *v = manager_->make_fresh_variable(sort);
    bound_variables_.insert(v);
    return v;
}

// Returns the innermost local value, else the global definition, else null. params is set to null
// for local names and for definitions stored without a parameter list; otherwise it points into
// parameters_, so it must not be used after that entry is erased.
const Term *SmtLibTermParser::lookup_symbol(const std::string &name, const TermList **params)
{
    if (params) {
        *params = nullptr;
    }
    if (!bindings_.empty()) {
        auto it = bindings_.find(name.c_str());
        if (it != bindings_.end()) {
            return it->second.back();
        }
    }
    auto it = definitions_.find(name.c_str());
    if (it == definitions_.end()) {
        return nullptr;
    }
    if (params) {
        auto p = parameters_.find(it->first);
        if (p != parameters_.end()) {
            *params = &p->second;
        }
    }
    return it->second;
}

// Covers the signature, local bindings and definitions, so a new definition cannot hide a name
// already in use.
void SmtLibTermParser::check_undefined(const std::string &name)
{
    if (manager_->get_signature()->find(name.c_str()) || lookup_symbol(name)) {
        fail("symbol " + quoted(name) + " already defined");
    }
}

// Copies the name to the heap, since the map stores a bare pointer. Callers check first that the
// name is undefined: for an existing entry the map would keep its old key, and the returned
// pointer would not be the stored one.
char *SmtLibTermParser::add_definition(const std::string &name, const Term *value)
{
    char *key = static_cast<char *>(std::malloc(name.size() + 1));
    if (!key) {
        throw std::bad_alloc();
    }
    std::memcpy(key, name.c_str(), name.size() + 1);
    definitions_[key] = value;
    return key;
}

void SmtLibTermParser::define_constant(const std::string &name, const Term *value)
{
    check_undefined(name);
    add_definition(name, value);
}

void SmtLibTermParser::define_function(const std::string &name, const TermList &params, const Term *body)
{
    check_undefined(name);
    char *key = add_definition(name, body);
    parameters_[key] = params;
}

// Leaves out the signature test of check_undefined, so a declared symbol can be given a body. From
// then on make_term finds the definition before the declaration.
void SmtLibTermParser::define_over_declaration(const std::string &name, const TermList *params, const Term *body)
{
    if (lookup_symbol(name)) {
        fail("symbol " + quoted(name) + " already defined");
    }
    char *key = add_definition(name, body);
    if (params) {
        parameters_[key] = *params;
    }
}

void SmtLibTermParser::undefine(const std::string &name)
{
    auto it = definitions_.find(name.c_str());
    if (it == definitions_.end()) {
        fail("symbol " + quoted(name) + " is not defined");
    }
    // The key must outlive both erasures, because both maps refer to it; it is freed last.
    char *key = const_cast<char *>(it->first);
    parameters_.erase(key);
    definitions_.erase(it);
    std::free(key);
}

const Term *SmtLibTermParser::make_term(const std::string &name, const Type *requested_sort,
                                        const std::vector<Number> &indices, const TermList &args)
{
    // Indexed names bypass bindings, definitions and the signature. A handler registered under the
    // full name comes first, and only without one is the name read as a bit-vector literal.
    if (!indices.empty()) {
        auto h = handlers_.find(name);
        if (h != handlers_.end()) {
            const Term *r = h->second->apply_indexed(manager_, name, requested_sort, indices, args);
            if (!r) {
                fail("unknown indexed symbol: " + name);
            }
            return r;
        }
        if (args.empty() && indices.size() == 1 && name.compare(0, 2, "bv") == 0) {
            // For example, bv10 with index 32 gives the digits 10 and width 32. A width of zero,
            // or one above INT32_MAX, ends in the error below.
            literal_digits_ = name.substr(2);
            const Number &w = indices[0];
            int64_t width = 0;
            if (w.is_integer() && w.get_int64(width) && width > 0 && width <= INT32_MAX) {
                return parse_number(literal_digits_, static_cast<size_t>(width), 10);
            }
        }
        fail("unknown indexed symbol: " + name);
    }
    const TermList *params = nullptr;
    const Term *r = lookup_symbol(name, &params);
    if (r) {
        if (requested_sort && requested_sort != r->get_type()) {
            fail("bad type requested for symbol " + quoted(name));
        }
        // A definition with a parameter list is expanded by replacing its parameters with args in
        // the body. The cache is emptied before and after, also when an exception passes, so no
        // entry from one expansion reaches the next.
        if (params) {
            substitution_cache_.clear();
            const Term *result = nullptr;
            try {
                result = manager_->substitute_cached(r, *params, args, substitution_cache_, false);
            } catch (...) {
                substitution_cache_.clear();
                throw;
            }
            substitution_cache_.clear();
            return result;
        }
        if (!args.empty()) {
            fail("wrong number of arguments for symbol " + quoted(name));
        }
        return r;
    }
    const Symbol *s = manager_->get_signature()->find(name.c_str());
    // Without arguments handlers are not consulted, so an operator name standing alone is an
    // unknown symbol unless it is declared, true or false.
    if (args.empty()) {
        if (s) {
            if (requested_sort && requested_sort != s->get_result_type()) {
                fail("bad type requested for symbol " + quoted(name));
            }
            if (s->arity != 0) {
                fail("symbol " + quoted(name) + " has non-zero arity");
            }
            return manager_->make_constant(s);
        }
        if (name == "true") {
            return manager_->get_true_term();
        }
        if (name == "false") {
            return manager_->get_false_term();
        }
        fail("unknown symbol: " + name);
    }
    if (s) {
        if (requested_sort && requested_sort != s->get_result_type()) {
            fail("bad type requested for symbol " + quoted(name));
        }
        TermList copy = args;
        return manager_->make_uninterpreted_function(s, copy);
    }
    auto h = handlers_.find(name);
    if (h == handlers_.end()) {
        fail("unknown symbol: " + name);
    }
    // A null result is how a handler declines, and it is reported as an unknown symbol.
    const Term *result = h->second->apply(manager_, name, requested_sort, args);
    if (!result) {
        fail("unknown symbol: " + name);
    }
    return result;
}

const Term *SmtLibTermParser::parse_number(const std::string &digits, size_t width, int base)
{
    Number value;
    if (base == 10) {
        if (!digits.empty()) {
            try {
                value = Number::from_str(digits);
            } catch (const std::invalid_argument &) {
                fail("bad value for number in base 10: " + digits);
            }
        }
    } else if (base == 16 || base == 2) {
        // checked digit by digit, converted at once: a value built one
        // digit at a time takes time quadratic in its length (a literal of
        // a million bits ran past twenty seconds)
        for (char c : digits) {
            // Stays -1 for a character that is no digit. In base 2 the character 2 gives 2 and
            // fails the upper bound; in base 16, 1f passes with 1 and 15 and converts to 31.
            int d = -1;
            if (c >= '0' && c <= '9') {
                d = c - '0';
            } else if (base == 16 && c >= 'a' && c <= 'f') {
                d = c - 'a' + 10;
            } else if (base == 16 && c >= 'A' && c <= 'F') {
                d = c - 'A' + 10;
            }
            if (d < 0 || d >= base) {
                fail("bad value for number in base " + std::to_string(base) + ": " + digits);
            }
        }
        mpz_class v;
        // An empty string is not a valid number for GMP, so the conversion is skipped and v
        // remains zero.
        if (!digits.empty()) v.set_str(digits, base);
        value = Number(v, mpz_class(1));
    } else {
        fail("unsupported base for number: " + std::to_string(base));
    }
    return manager_->make_bv_number(value, width);
}

const Term *SmtLibTermParser::parse_decimal(const std::string &text, int base)
{
    if (base != 10) {
        fail("only base-10 numbers implemented");
    }
    return manager_->make_number(Number::from_str(text));
}

// Appends to out without clearing it. Terms may appear more than once, since a pooled variable
// also remains in bound_variables_. Hidden outer values are included along with the visible ones.
void SmtLibTermParser::collect_terms(TermList &out) const
{
    if (!bound_variables_.empty()) {
        for (const Term *t : bound_variables_) {
            out.push_back(t);
        }
    }
    out.insert(out.end(), variable_pool_.begin(), variable_pool_.end());
    for (const auto &kv : bindings_) {
        out.insert(out.end(), kv.second.begin(), kv.second.end());
    }
    for (const auto &kv : definitions_) {
        out.push_back(kv.second);
    }
    for (const auto &kv : parameters_) {
        out.insert(out.end(), kv.second.begin(), kv.second.end());
    }
}

} // namespace drev
