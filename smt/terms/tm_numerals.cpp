// Term manager: rational, bit-vector and floating-point numerals. Numerals
// are interned directly: they never pass the argument checks or the simplifier.
#include "smt/terms/term_manager.h"

namespace drev {

namespace {

[[noreturn]] void throw_wrong_type(const std::string &name, const Symbol *s)
{
    throw TermManager::error("a symbol for " + name + " already exists, but it has the wrong type: " +
                             s->type->to_string(Type::kMessageLength));
}

// The width test of bit patterns: a non-negative integer below 2^bits.
void check_fits(const Number &n, uint64_t bits)
{
    // 255 has 8 significant bits and fits in 8, while 256 needs 9 and is refused.
    if (n.bit_length() > bits) {
        throw Exception("the number " + n.to_str() + " doesn't fit in " + std::to_string(bits) + " bits");
    }
}

} // namespace

const Term *TermManager::numeral_term(const Symbol *s)
{
    return term_table_->find_or_create(s, nullptr);
}

// The name alone identifies the numeral, so it must encode both value and type: the callers build
// 5_8 for bit-vectors and 5_8_23 for floating point, and the number of underscores keeps the two
// kinds apart.
const Term *TermManager::typed_numeral(const std::string &name, const Type *type, const Number &value)
{
    Symbol *s = signature_->find(name.c_str());
    if (s) {
        if (s->type != type) {
            throw_wrong_type(name, s);
        }
    } else {
        s = signature_->declare(name.c_str(), type);
        // This entry is what makes is_interpreted() count the symbol as a numeral rather than a
        // variable.
        numeral_values_[s] = value;
    }
    return numeral_term(s);
}


const Term *TermManager::make_number(const Number &n)
{
    auto cached = numeral_terms_.find(&n);
    if (cached != numeral_terms_.end()) {
        return cached->second;
    }
    std::string name = n.to_str();
    Symbol *s = signature_->find(name.c_str());
    if (!s) {
        // A slash in the text marks a fraction: 1/2 is declared real, while 3 is declared integer.
        const Type *type = name.find('/') != std::string::npos ? real_type_ : int_type_;
        s = signature_->declare(name.c_str(), type);
        numeral_values_[s] = n;
    } else if (!universe_->is_subtype(s->type, real_type_)) {
        throw_wrong_type(name, s);
    } else if (!numeral_values_.contains(s)) {
        // Only numerals are declared under numeral names; should a symbol
        // lack its value, give it the value its name stands for.
        numeral_values_[s] = n;
    }
    const Term *t = numeral_term(s);
    // The key is the address of the stored copy, not of n, which may be a temporary of the caller.
    // The entries of numeral_values_ must therefore keep their addresses while this cache is in
    // use.
    numeral_terms_[&numeral_values_[s]] = t;
    return t;
}

const Term *TermManager::make_bv_number(const Number &value, uint64_t width)
{
    // Without type checking the caller must guarantee an integer from 0 to 2^width - 1. The order
    // of the tests matters, as check_fits() expects a non-negative integer.
    if (type_checking_) {
        if (!value.is_integer()) {
            throw error("can't make a bv number from a fractional number: " + value.to_str());
        }
        if (value.sign() < 0) {
            throw error("can't make a bv number from a negative number: " + value.to_str());
        }
        check_fits(value, width);
    }
    reset_name_stream();
    name_stream_ << value.to_str() << '_' << width;
    std::string name = take_name();
    return typed_numeral(name, make_bv_type(width), value);
}

const Term *TermManager::make_fp_number(const Number &bits, uint64_t e, uint64_t m)
{
    if (type_checking_) {
        if (!bits.is_integer()) {
            throw error("can't make a FP number from a fractional number: " + bits.to_str());
        }
        if (bits.sign() < 0) {
            throw error("can't make a FP number from a negative number: " + bits.to_str());
        }
        // A pattern has one sign bit, e exponent bits and m fraction bits: e = 8 and m = 23 allow
        // 32 bits.
        check_fits(bits, e + m + 1);
        check_fp_bits(bits, e, m);
    }
    reset_name_stream();
    name_stream_ << bits.to_str() << '_' << e << '_' << m;
    std::string name = take_name();
    return typed_numeral(name, make_fp_type(e, m), bits);
}

} // namespace drev
