// Term manager: construction, term creation with its checks, user symbols,
// types, equality, if-then-else, and the Boolean and arithmetic constructors.
#include "smt/terms/term_manager.h"

#include <cctype>

namespace drev {

// Creates the types and symbols that the other methods take for granted. Types come first because
// each symbol is declared over them, and the universe precedes the signature, which is given a
// pointer to it.
TermManager::TermManager()
    : universe_(std::make_unique<TypeUniverse>()),
      signature_(std::make_unique<Signature>(universe_.get())),
      term_table_(std::make_unique<TermTable>())
{
    bool_type_ = universe_->get_simple_type("Bool");
    real_type_ = universe_->get_simple_type("Real");
    int_type_ = universe_->get_simple_type("Int");
    array_ctor_ = universe_->get_simple_type("Array");
    bitvec_ctor_ = universe_->get_simple_type("BitVec");
    fprounding_type_ = universe_->get_simple_type("FPRounding");
    fp_ctor_ = universe_->get_simple_type("FP");
    // The supertype comes first: Int becomes a subtype of Real, which is what lets an Int argument
    // stand where a Real is expected.
    universe_->add_subtype(real_type_, int_type_);

    const Type *app = universe_->get_application_type();
    true_symbol_ = make_builtin_symbol("true", bool_type_, SymbolTag::TRUE);
    false_symbol_ = make_builtin_symbol("false", bool_type_, SymbolTag::FALSE);
    true_term_ = term_table_->find_or_create(true_symbol_, nullptr);
    false_term_ = term_table_->find_or_create(false_symbol_, nullptr);

    type_scratch_ = {app, bool_type_, bool_type_};
    not_symbol_ = make_builtin_symbol("not", universe_->get_compound_type(type_scratch_), SymbolTag::NOT);
    // One more Bool turns the unary signature into the binary one shared by the three connectives
    // below.
    type_scratch_.push_back(bool_type_);
    const Type *bool2 = universe_->get_compound_type(type_scratch_);
    and_symbol_ = make_builtin_symbol("and", bool2, SymbolTag::AND);
    or_symbol_ = make_builtin_symbol("or", bool2, SymbolTag::OR);
    iff_symbol_ = make_builtin_symbol("iff", bool2, SymbolTag::IFF);

    type_scratch_ = {app, real_type_, real_type_, real_type_};
    const Type *real2 = universe_->get_compound_type(type_scratch_);
    rat_plus_symbol_ = make_builtin_symbol("+_rat", real2, SymbolTag::PLUS);
    rat_times_symbol_ = make_builtin_symbol("*_rat", real2, SymbolTag::TIMES);
    // Only the last component, the result, changes, which turns the signature of an operation into
    // that of a comparison.
    type_scratch_.back() = bool_type_;
    rat_leq_symbol_ = make_builtin_symbol("<=_rat", universe_->get_compound_type(type_scratch_), SymbolTag::LEQ);
    // This call overwrites type_scratch_, so the Int signatures below start by filling it anew.
    rat_eq_symbol_ = make_equal_symbol(real_type_);

    type_scratch_ = {app, int_type_, int_type_, int_type_};
    const Type *int2 = universe_->get_compound_type(type_scratch_);
    int_plus_symbol_ = make_builtin_symbol("+_int", int2, SymbolTag::PLUS);
    int_times_symbol_ = make_builtin_symbol("*_int", int2, SymbolTag::TIMES);
    type_scratch_.back() = bool_type_;
    int_leq_symbol_ = make_builtin_symbol("<=_int", universe_->get_compound_type(type_scratch_), SymbolTag::LEQ);
    int_eq_symbol_ = make_equal_symbol(int_type_);

    type_scratch_ = {app, real_type_, int_type_};
    floor_symbol_ = make_builtin_symbol("floor", universe_->get_compound_type(type_scratch_), SymbolTag::FLOOR);

    fprounding_even_ = make_builtin_symbol("fprounding_even", fprounding_type_, SymbolTag::UNKNOWN);
    fprounding_zero_ = make_builtin_symbol("fprounding_zero", fprounding_type_, SymbolTag::UNKNOWN);
    fprounding_plus_inf_ = make_builtin_symbol("fprounding_plus_inf", fprounding_type_, SymbolTag::UNKNOWN);
    fprounding_minus_inf_ = make_builtin_symbol("fprounding_minus_inf", fprounding_type_, SymbolTag::UNKNOWN);
    fprounding_away_ = make_builtin_symbol("fprounding_away", fprounding_type_, SymbolTag::UNKNOWN);
    // The position in this array becomes the index into fprounding_constants_: 0 is even and 4 is
    // away. Keep the order when editing.
    const Symbol *by_code[] = {fprounding_even_, fprounding_zero_, fprounding_plus_inf_, fprounding_minus_inf_,
                               fprounding_away_};
    std::copy(std::begin(by_code), std::end(by_code), fprounding_constants_);
}

TermManager::~TermManager()
{
    // Terms refer to symbols and symbols to types: free them in that order.
    term_table_.reset();
    signature_.reset();
    universe_.reset();
}

// Replacing the text does not reset the stream's state flags, so reuse needs both calls.
void TermManager::reset_name_stream()
{
    name_stream_.str(std::string());
    name_stream_.clear();
}

// Wraps the name in backquotes before declaring it. make_symbol refuses names that begin with that
// character, so a user symbol cannot collide with a built-in one. The tag is recorded both by
// symbol and by id.
const Symbol *TermManager::make_builtin_symbol(const std::string &name, const Type *type, SymbolTag tag)
{
    reset_name_stream();
    name_stream_ << '`' << name << '`';
    std::string full = take_name();
    const Symbol *s = signature_->declare(full.c_str(), type);
    symbol_tags_[s] = tag;
    index_tag(s, tag);
    return s;
}

// Each slot holds the symbol beside its tag, so that a reader can check whose tag it found: the
// signature may hand out an id again after a garbage collection. Slots skipped by the resize hold
// null and UNKNOWN.
void TermManager::index_tag(const Symbol *s, SymbolTag tag)
{
    const uint64_t id = s->get_id();
    if (id >= tag_by_id_.size()) {
        tag_by_id_.resize(id + 1, {nullptr, SymbolTag::UNKNOWN});
    }
    tag_by_id_[id] = {s, tag};
}


bool TermManager::get_number(const Symbol *s, Number *out) const
{
    auto it = numeral_values_.find(s);
    if (it == numeral_values_.end()) {
        return false;
    }
    // A null out serves callers that only ask whether s is a numeral; when it is not, out is left
    // untouched.
    if (out) {
        *out = it->second;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Term creation

const Term *TermManager::make_term(const Symbol *symbol, TermVector &args)
{
    // Checking comes before simplification, so that with type checking on the simplifier sees only
    // well-typed applications.
    check_arity_and_types(symbol, args);
    if (simplification_enabled_ && simplifier_) {
        // A null answer means there is no replacement, and the application is interned as it
        // stands.
        if (const Term *r = simplifier_->simplify(symbol, args)) {
            return r;
        }
    }
    return intern_term(symbol, args);
}

// Skips both the type check and the simplifier. The table expects null for a constant, so the data
// pointer of an empty vector is not passed on.
const Term *TermManager::intern_term(const Symbol *symbol, const TermVector &args)
{
    return term_table_->find_or_create(symbol, args.empty() ? nullptr : args.data());
}

const Term *TermManager::find_interned_term(const Symbol *symbol, const TermVector &args)
{
    return term_table_->find(symbol, args.empty() ? nullptr : args.data());
}

void TermManager::check_arity_and_types(const Symbol *s, const TermVector &args)
{
    if (!type_checking_) {
        return;
    }
    if (args.size() != s->arity) {
        throw error(std::string("wrong arity for symbol ") + s->name + ". expected " + std::to_string(s->arity) +
                    ", got " + std::to_string(args.size()));
    }
    // Constructors set operation_name_ just before make_term so that an error can name the
    // operation. When it is empty, the symbol's own name is used instead.
    const char *name = operation_name_[0] == '\0' ? s->name : operation_name_;
    try {
        for (size_t i = 0; i < args.size(); ++i) {
            // Component 0 of a function type is the application marker, so argument 0 is checked
            // against component 1.
            check_argument_type(args[i], s->type->get_component(i + 1), name);
        }
    } catch (...) {
        // The operation name outlives the failed check: keep a copy of a
        // symbol's name, which a garbage collection may free.
        if (name == s->name) {
            operation_name_buffer_ = name;
            operation_name_ = operation_name_buffer_.c_str();
        }
        throw;
    }
    // The name holds for one check only; left in place, it would show up in an error about a
    // later, unrelated term.
    operation_name_ = "";
}

// A subtype is accepted as it is, so an Int argument fits a Real parameter and no conversion term
// is built.
void TermManager::check_argument_type(const Term *t, const Type *expected, const char *name) const
{
    const Type *actual = t->get_type();
    if (universe_->is_subtype(actual, expected)) {
        return;
    }
    throw error("type error. term " + term_head_to_string(t) + " has type " + actual->to_string(Type::kMessageLength) + ", but " +
                expected->to_string(Type::kMessageLength) + " was expected. (" + name + ")");
}

bool TermManager::is_numeral_name(const std::string &name)
{
    // Rational numerals: -?digits(/digits)?; bit-vector numerals value_width;
    // floating-point numerals bits_e_m.
    size_t i = 0, n = name.size();
    // Advances i over a run of digits and reports whether there was at least one, which is why 3/
    // and a lone minus sign are not numerals.
    auto digits = [&]() {
        size_t start = i;
        while (i < n && std::isdigit(static_cast<unsigned char>(name[i]))) {
            ++i;
        }
        return i > start;
    };
    bool negative = i < n && name[i] == '-';
    if (negative) {
        ++i;
    }
    if (!digits()) {
        return false;
    }
    if (i == n) {
        return true;
    }
    if (name[i] == '/') {
        ++i;
        return digits() && i == n;
    }
    // Takes at most two suffixes: 5_8 and 12_8_24 are used up and count as numerals, while 1_2_3_4
    // stops with text left over and does not.
    for (int parts = 0; parts < 2 && i < n && name[i] == '_'; ++parts) {
        ++i;
        if (!digits()) {
            return false;
        }
    }
    return i == n;
}

// Entry point for names chosen by callers. The refusals keep them apart from built-ins, which
// start with a backquote, and from numerals. Repeating a declaration with the same type returns
// the same symbol, while a different type makes declare throw.
const Symbol *TermManager::make_symbol(const std::string &name, const Type *type)
{
    if (name.empty()) {
        throw error("Empty name for symbol");
    }
    if (name[0] == '`') {
        throw error("Symbols can't start with the \"`\" character");
    }
    if (is_numeral_name(name)) {
        throw error("Symbol name " + name + " is reserved: it is the name of a numeral");
    }
    return signature_->declare(name.c_str(), type);
}

// With x and x_0 already declared, the loop tries x, x_0 and x_1 and declares x_1. Only declared
// names count as taken, so a removed symbol of the same name and type may be revived. The prefix
// must satisfy the rules of make_symbol.
const Symbol *TermManager::make_fresh_symbol(const std::string &prefix, const Type *type)
{
    std::string candidate = prefix;
    for (uint64_t counter = 0; signature_->find(candidate.c_str()); ++counter) {
        candidate = prefix + "_" + std::to_string(counter);
    }
    return make_symbol(candidate, type);
}

const Term *TermManager::make_fresh_variable(const Type *type)
{
    // The counter advances even when a check below throws, so a retry uses the next name.
    uint32_t n = next_variable_index_++;
    std::string name = "'" + std::to_string(n);
    if (signature_->find(name.c_str())) {
        throw error("impossible to create variable " + name + ", because there's already a symbol with the same name");
    }
    if (is_function_type(type)) {
        throw error("Higher-order variables are not supported");
    }
    const Symbol *s = signature_->declare(name.c_str(), type);
    // Interned directly, without make_term: a new variable has no arguments to check and is not to
    // be rewritten.
    return term_table_->find_or_create(s, nullptr);
}

const Type *TermManager::make_function_type(const TypeVector &args, const Type *result)
{
    // The layout is marker, arguments, result, so a binary predicate over Int has four components.
    // Signature::arity_of_type subtracts two on the strength of this.
    type_scratch_.assign(1, universe_->get_application_type());
    for (const Type *a : args) {
        if (is_function_type(a)) {
            throw error("Higher-order functions not supported");
        }
        // Bool arguments are refused only when the flag is set; a Bool result is accepted either
        // way.
        if (refuse_bool_arguments_ && a == bool_type_) {
            throw error("Functions with Bool arguments not supported");
        }
        type_scratch_.push_back(a);
    }
    if (is_function_type(result)) {
        throw error("Higher-order functions not supported");
    }
    type_scratch_.push_back(result);
    return universe_->get_compound_type(type_scratch_);
}

const Type *TermManager::make_compound_type(const TypeVector &components)
{
    for (const Type *c : components) {
        if (c == bool_type_ || is_function_type(c)) {
            throw error("Higher-order compound types not supported");
        }
    }
    return universe_->get_compound_type(components);
}

// Both parts are checked before the type is built as constructor, index, element, the order the
// recognisers and factories for arrays also use for their parameters.
const Type *TermManager::make_array_type(const Type *index, const Type *element)
{
    if (index == bool_type_ || element == bool_type_) {
        throw error("Arrays with Bool as argument are not supported");
    }
    if (is_function_type(index) || is_function_type(element)) {
        throw error("Arrays with functions as arguments are not supported");
    }
    type_scratch_ = {array_ctor_, index, element};
    return universe_->get_compound_type(type_scratch_);
}

// Fills buf with the text that goes into a symbol name and returns a reference to it, so buf must
// outlive the use of the result.
const std::string &TermManager::type_name_for_symbol(const Type *t, std::string &buf) const
{
    if (t == real_type_) {
        buf = "rat";
    } else if (t == int_type_) {
        buf = "int";
    } else {
        buf = t->to_string(Type::kMessageLength);
        if (buf.size() > Type::kMessageLength) {
            // A long text may be cut, and two types could then print alike, which would make
            // declare throw on the second one. The number tells them apart: the first such type
            // gets 0, the next 1, and emplace leaves the number of a type seen before unchanged.
            const uint64_t n = cut_type_names_.emplace(t, cut_type_names_.size()).first->second;
            buf += "#" + std::to_string(n);
        }
    }
    return buf;
}

// Keeps one symbol per compared type, found again through the map. Bool is refused because
// equality of Booleans is expressed with make_iff.
const Symbol *TermManager::make_equal_symbol(const Type *t)
{
    if (t == bool_type_) {
        throw error("Equality arguments can't be Boolean");
    }
    auto it = equality_symbol_of_type_.find(t);
    if (it != equality_symbol_of_type_.end()) {
        return it->second;
    }
    std::string buf;
    std::string name = "=_" + type_name_for_symbol(t, buf);
    type_scratch_ = {universe_->get_application_type(), t, t, bool_type_};
    const Symbol *s = make_builtin_symbol(name, universe_->get_compound_type(type_scratch_), SymbolTag::EQ);
    equality_symbol_of_type_[t] = s;
    return s;
}

// Two Int arguments use the integer symbol, while Int with Real uses the real one. Outside
// arithmetic the first type alone selects the symbol, and a second argument that doesn't fit is
// left to the check in make_term.
const Symbol *TermManager::equal_symbol_for(const Type *ta, const Type *tb)
{
    if (universe_->is_subtype(ta, real_type_)) {
        return (ta == int_type_ && tb == int_type_) ? int_eq_symbol_ : rat_eq_symbol_;
    }
    return make_equal_symbol(ta);
}

const Term *TermManager::make_equal(const Term *a, const Term *b)
{
    arg_scratch_ = {a, b};
    const Symbol *s = equal_symbol_for(a->get_type(), b->get_type());
    operation_name_ = "make_equal";
    return make_term(s, arg_scratch_);
}

const Symbol *TermManager::make_term_ite_symbol(const Type *t)
{
    if (t == bool_type_) {
        throw error("Term-ITE arguments can't be Boolean");
    }
    auto it = ite_symbol_of_type_.find(t);
    if (it != ite_symbol_of_type_.end()) {
        return it->second;
    }
    std::string buf;
    std::string name = "ite_" + type_name_for_symbol(t, buf);
    // The components are marker, condition, the two branches and the result, which has the type of
    // the branches.
    type_scratch_ = {universe_->get_application_type(), bool_type_, t, t, t};
    const Symbol *s = make_builtin_symbol(name, universe_->get_compound_type(type_scratch_), SymbolTag::ITE);
    ite_symbols_.insert(s);
    ite_symbol_of_type_[t] = s;
    return s;
}

const Term *TermManager::make_term_ite(const Term *c, const Term *t, const Term *e)
{
    arg_scratch_ = {c, t, e};
    const Type *tt = t->get_type();
    const Type *te = e->get_type();
    const Type *value;
    // Mixed branches widen: an Int branch beside a Real one gives a Real term, and only two Int
    // branches give Int.
    if (universe_->is_subtype(tt, real_type_)) {
        value = (tt == int_type_ && te == int_type_) ? int_type_ : real_type_;
    } else {
        value = tt;
    }
    const Symbol *s = make_term_ite_symbol(value);
    operation_name_ = "make_term_ite";
    return make_term(s, arg_scratch_);
}

const Term *TermManager::make_distinct(const TermVector &args)
{
    if (args.size() < 2) {
        throw error("distinct needs two or more arguments");
    }
    // Widens the sort over all the arguments, so Int, Real, Int ends as Real. Unrelated sorts
    // throw here, before any symbol is made.
    const Type *sort = args[0]->get_type();
    for (const Term *a : args) {
        sort = common_supertype(sort, a->get_type());
    }
    const Symbol *s = make_distinct_symbol(sort, args.size());
    // make_term takes a mutable vector, so a copy keeps the caller's arguments unchanged.
    TermVector operands = args;
    operation_name_ = "make_distinct";
    return make_term(s, operands);
}

// The pair of sort and argument count identifies the symbol, and the count also goes into its
// name, so three and four arguments of one sort use different symbols.
const Symbol *TermManager::make_distinct_symbol(const Type *sort, uint64_t n)
{
    const std::pair<const Type *, uint64_t> key{sort, n};
    auto it = distinct_symbols_.find(key);
    if (it != distinct_symbols_.end()) {
        return it->second;
    }
    std::string buf;
    const std::string name = "distinct" + std::to_string(n) + "_" + type_name_for_symbol(sort, buf);
    // Fills every place with the sort, then overwrites both ends. For n = 3 this leaves the
    // marker, three times the sort, and Bool.
    type_scratch_.assign(n + 2, sort);
    type_scratch_.front() = universe_->get_application_type();
    type_scratch_.back() = bool_type_;
    const Symbol *s = make_builtin_symbol(name, universe_->get_compound_type(type_scratch_), SymbolTag::DISTINCT);
    distinct_symbols_[key] = s;
    return s;
}

// Builds one disequality for each pair, n(n-1)/2 in all: a, b, c give a/b, a/c and b/c, joined by
// conjunctions nested to the left. The list must not be empty, since its first element is read,
// and a single element gives null.
const Term *TermManager::make_pairwise_distinct(const TermVector &a)
{
    const bool boolean = a[0]->get_type() == bool_type_;
    const Term *r = nullptr;
    for (size_t i = 0; i < a.size(); ++i) {
        for (size_t j = i + 1; j < a.size(); ++j) {
            const Term *d = make_not(boolean ? make_iff(a[i], a[j]) : make_equal(a[i], a[j]));
            r = r ? make_and(r, d) : d;
        }
    }
    return r;
}

// Expects an application of a distinct symbol; the arguments are copied out of the term, whose
// inline storage is not a vector.
const Term *TermManager::expand_distinct(const Term *t)
{
    return make_pairwise_distinct(TermVector(t->args_begin(), t->args_end()));
}

// Finds a common type only when one of the two includes the other, as with Int and Real, which
// give Real. It does not look for a third type above both.
const Type *TermManager::common_supertype(const Type *a, const Type *b) const
{
    if (universe_->is_subtype(a, b)) {
        return b;
    }
    if (universe_->is_subtype(b, a)) {
        return a;
    }
    throw error("unrelated types: " + a->to_string(Type::kMessageLength) + " and " + b->to_string(Type::kMessageLength));
}

// ---------------------------------------------------------------------------
// Boolean and arithmetic constructors

const Term *TermManager::apply(const Symbol *s, const char *op, std::initializer_list<const Term *> args)
{
    // Shared path of the constructors with a fixed number of arguments. The scratch vector and the
    // operation name must both be set before make_term, which reads them.
    arg_scratch_.assign(args);
    operation_name_ = op;
    return make_term(s, arg_scratch_);
}

// With type checking on, a symbol that takes arguments is refused here by the arity check, because
// the list is empty.
const Term *TermManager::make_constant(const Symbol *s)
{
    return apply(s, "make_constant", {});
}

// Passes the caller's own vector on to make_term as a mutable argument, unlike make_distinct,
// which copies it first.
const Term *TermManager::make_uninterpreted_function(const Symbol *f, TermVector &args)
{
    operation_name_ = "make_uninterpreted_function";
    return make_term(f, args);
}

const Term *TermManager::make_not(const Term *t)
{
    return apply(not_symbol_, "make_not", {t});
}

const Term *TermManager::make_and(const Term *t1, const Term *t2)
{
    return apply(and_symbol_, "make_and", {t1, t2});
}

const Term *TermManager::make_or(const Term *t1, const Term *t2)
{
    return apply(or_symbol_, "make_or", {t1, t2});
}

const Term *TermManager::make_iff(const Term *t1, const Term *t2)
{
    return apply(iff_symbol_, "make_iff", {t1, t2});
}

namespace {

// The integer symbol only when both arguments are exactly Int.
bool both_int(const Term *t1, const Term *t2, const Type *int_type)
{
    return t1->get_type() == int_type && t2->get_type() == int_type;
}

} // namespace

// A single Real argument selects the real symbol, and the Int argument beside it then passes the
// check as a subtype. The same rule holds for make_times and make_leq.
const Term *TermManager::make_plus(const Term *t1, const Term *t2)
{
    return apply(both_int(t1, t2, int_type_) ? int_plus_symbol_ : rat_plus_symbol_, "make_plus", {t1, t2});
}

const Term *TermManager::make_times(const Term *t1, const Term *t2)
{
    return apply(both_int(t1, t2, int_type_) ? int_times_symbol_ : rat_times_symbol_, "make_times", {t1, t2});
}

const Term *TermManager::make_leq(const Term *t1, const Term *t2)
{
    return apply(both_int(t1, t2, int_type_) ? int_leq_symbol_ : rat_leq_symbol_, "make_leq", {t1, t2});
}

// Takes a Real and gives an Int; an Int argument also passes the type check.
const Term *TermManager::make_floor(const Term *t)
{
    return apply(floor_symbol_, "make_floor", {t});
}

// The modulus is part of the symbol, not an argument, so each modulus has its own symbol over two
// Int arguments. The lookup can precede the validity test because only accepted moduli are ever
// stored.
const Symbol *TermManager::make_int_modular_congruence_symbol(const Number &n)
{
    auto it = congruence_symbols_.find(n);
    if (it != congruence_symbols_.end()) {
        return it->second;
    }
    // Zero, negative and fractional moduli are refused.
    if (!(n.is_integer() && n.sign() > 0)) {
        throw Exception("invalid modulus in make_int_modular_congruence_symbol: " + n.to_str());
    }
    reset_name_stream();
    name_stream_ << "int_mod_congr_" << n.to_str();
    // The name must leave the shared stream before make_builtin_symbol resets it to add the
    // backquotes.
    std::string name = take_name();
    type_scratch_ = {universe_->get_application_type(), int_type_, int_type_, bool_type_};
    const Symbol *s = make_builtin_symbol(name, universe_->get_compound_type(type_scratch_), SymbolTag::INT_MOD_CONGR);
    // The two maps run in opposite directions: one recovers the modulus from a symbol, the other
    // finds the symbol for a modulus.
    congruence_moduli_[s] = n;
    congruence_symbols_[n] = s;
    return s;
}

const Term *TermManager::make_int_modular_congruence(const Number &n, const Term *t1, const Term *t2)
{
    // The symbol is obtained first, so an invalid modulus throws before the scratch vector or the
    // operation name is touched.
    const Symbol *s = make_int_modular_congruence_symbol(n);
    return apply(s, "make_int_modular_congruence", {t1, t2});
}

} // namespace drev
