// Term manager: width and format types, the symbol families of the
// bit-vector, array and floating-point operators, and their term makers.
#include "smt/terms/term_manager.h"

namespace drev {

namespace {

// Indexed by `bv_width_index`, so the order must match the run of SymbolTag values that starts at
// BV_NOT; a new operator has to take the same place in both. The width is added to the prefix to
// form the symbol name, as in "bvand_32".
const char *const bv_width_prefixes[TermManager::num_bv_width_families] = {
    "bvnot", "bvand", "bvor",   "bvxor",  "bvult",  "bvslt",  "bvule",  "bvsle",  "bvcomp", "bvneg",
    "bvadd", "bvsub", "bvmul",  "bvudiv", "bvsdiv", "bvurem", "bvsrem", "bvlshl", "bvlshr", "bvashr",
};

// Indexed by BvIndexedOp, in step with `bv_indexed_tags`: one index picks both the name and the
// tag of a symbol.
const char *const bv_indexed_prefixes[4] = {"bvrol", "bvror", "bvzext", "bvsext"};
const SymbolTag bv_indexed_tags[4] = {SymbolTag::BV_ROL, SymbolTag::BV_ROR, SymbolTag::BV_ZEXT, SymbolTag::BV_SEXT};

// Indexed by FpOp together with `fp_tags`. `make_fp_family_symbol` reads both tables with one
// index, so an entry added or moved in one must be matched in the other.
const char *const fp_prefixes[TermManager::NUM_FP_OPS] = {
    "fpeq", "fplt", "fple", "fpneg", "fpadd", "fpsub", "fpmul", "fpdiv", "fpisnan", "fpisinf", "fpiszero", "fpissubnormal",
    "fpsqrt", "fprem", "fpfma", "fptoreal", "fpfromreal",
};
const SymbolTag fp_tags[TermManager::NUM_FP_OPS] = {
    SymbolTag::FP_EQ,  SymbolTag::FP_LT,    SymbolTag::FP_LE,    SymbolTag::FP_NEG,
    SymbolTag::FP_ADD, SymbolTag::FP_SUB,   SymbolTag::FP_MUL,   SymbolTag::FP_DIV,
    SymbolTag::FP_ISNAN, SymbolTag::FP_ISINF, SymbolTag::FP_ISZERO, SymbolTag::FP_ISSUBNORMAL,
    SymbolTag::FP_SQRT, SymbolTag::FP_REM,    SymbolTag::FP_FMA,   SymbolTag::FP_TO_REAL, SymbolTag::FP_FROM_REAL,
};

// These prefixes end in an underscore and `make_fp_conv_symbol` writes another before each number,
// so the names carry a double one: the cast from (8, 23) to (11, 52) is "fpcast__8_23_11_52".
const char *const fp_conv_prefixes[TermManager::NUM_FP_CONV_OPS] = {
    "fpcast_", "fptobv_", "fpfromubv_", "fpfromsbv_", "fpasbv_", "fpfromieeebv_", "fptoubv_",
};
// FP_TO_BV stands at the indices of both "fptobv_" and "fptoubv_". The tag alone does not tell
// these two conversions apart; the family that holds the symbol, or its name, does.
const SymbolTag fp_conv_tags[TermManager::NUM_FP_CONV_OPS] = {
    SymbolTag::FP_CAST,     SymbolTag::FP_TO_BV,     SymbolTag::FP_FROM_UBV,
    SymbolTag::FP_FROM_SBV, SymbolTag::FP_AS_IEEEBV, SymbolTag::FP_FROM_IEEEBV,
    SymbolTag::FP_TO_BV,
};

// Indexed by ArrayOp. The names of the index type and the element type follow the prefix, joined
// by an underscore.
const char *const array_prefixes[3] = {"read_", "write_", "const_"};
const SymbolTag array_tags[3] = {SymbolTag::ARRAY_READ, SymbolTag::ARRAY_WRITE, SymbolTag::ARRAY_CONST};

// The distance of a tag from BV_NOT is its index into `bv_width_prefixes` and
// `bv_width_families_`; BV_AND gives 1 and so "bvand". The result is not range-checked: pass only
// tags of the width-indexed operators.
int bv_width_index(SymbolTag tag)
{
    return static_cast<int>(tag) - static_cast<int>(SymbolTag::BV_NOT);
}

} // namespace

// Stores both directions: key to symbol, which the makers consult before they build anything, and
// symbol to key, from which the widths of an operator can be read back without parsing its name.
// The makers call it only after a lookup missed, so no entry is replaced.
template <class Fam, class K>
const Symbol *TermManager::record_family(Fam &fam, const K &key, const Symbol *s)
{
    fam.symbols[key] = s;
    fam.keys[s] = key;
    return s;
}

// ---------------------------------------------------------------------------
// Types

const Type *TermManager::get_width_type(uint64_t w)
{
    // A width is itself a simple type named by its decimal number, so width 32 is the type "32".
    // The second map leads from that type back to the number.
    auto it = width_types_.find(w);
    if (it != width_types_.end()) {
        return it->second;
    }
    reset_name_stream();
    name_stream_ << w;
    const Type *t = universe_->get_simple_type(take_name());
    width_types_[w] = t;
    type_widths_[t] = w;
    return t;
}

const Type *TermManager::make_bv_type(uint64_t w)
{
    const Type *wt = get_width_type(w);
    // Overwrites `type_scratch_`, as `make_fp_type` does too. A caller must therefore have made
    // all its argument and result types before it starts to collect a signature in the same
    // vector.
    type_scratch_ = {bitvec_ctor_, wt};
    return universe_->get_compound_type(type_scratch_);
}

const Type *TermManager::make_fp_type(uint64_t e, uint64_t m)
{
    type_scratch_.assign(1, fp_ctor_);
    // Both numbers go into one simple type, "8:23" for e = 8 and m = 23. The cache holds this
    // inner type and not the finished format type, so the universe is asked for the compound on
    // every call.
    FamilyKey2 key{e, m};
    const Type *pt;
    auto it = fp_width_types_.find(key);
    if (it != fp_width_types_.end()) {
        pt = it->second;
    } else {
        reset_name_stream();
        name_stream_ << e << ':' << m;
        pt = universe_->get_simple_type(take_name());
        fp_width_types_[key] = pt;
        type_fp_widths_[pt] = key;
    }
    type_scratch_.push_back(pt);
    return universe_->get_compound_type(type_scratch_);
}

// ---------------------------------------------------------------------------
// Bit-vector symbols

const Symbol *TermManager::make_bv_family_symbol(const char *prefix, SymbolTag tag, uint64_t w, int arity,
                                                 WidthFamily &fam, const Type *result)
{
    // The key is the width alone, so each operator needs a family of its own. On a hit `prefix`,
    // `tag`, `arity` and `result` are not looked at.
    auto it = fam.symbols.find(w);
    if (it != fam.symbols.end()) {
        return it->second;
    }
    const Type *a = make_bv_type(w);
    // A signature is the application type, then the arguments, then the result. For "bvadd_32"
    // that is the application type followed by BV(32) three times.
    type_scratch_.assign(1, universe_->get_application_type());
    for (int i = 0; i < arity; ++i) {
        type_scratch_.push_back(a);
    }
    // A null `result` means that the operator returns its operand type.
    type_scratch_.push_back(result ? result : a);
    const Type *ft = universe_->get_compound_type(type_scratch_);
    // The stream is reset only now because `make_bv_type` writes to the same stream when it meets
    // a new width; a name begun earlier would be lost.
    reset_name_stream();
    name_stream_ << prefix << '_' << w;
    return record_family(fam, w, make_builtin_symbol(take_name(), ft, tag));
}

const Symbol *TermManager::make_bv_width_family_symbol(SymbolTag tag, uint64_t w)
{
    int i = bv_width_index(tag);
    const Type *result = nullptr;
    int arity = 2;
    // The defaults describe a binary operator that returns its operand type. Only the exceptions
    // are listed: two unary operators, four comparisons that return Bool, and BV_COMP, which
    // returns a vector of one bit.
    switch (tag) {
    case SymbolTag::BV_NOT:
    case SymbolTag::BV_NEG:
        arity = 1;
        break;
    case SymbolTag::BV_ULT:
    case SymbolTag::BV_SLT:
    case SymbolTag::BV_ULE:
    case SymbolTag::BV_SLE:
        result = bool_type_;
        break;
    case SymbolTag::BV_COMP:
        // The one-bit type is made only for a width not seen before. On a hit `result` stays null,
        // and `make_bv_family_symbol` returns the cached symbol before it would read it.
        if (!bv_width_families_[i].symbols.contains(w)) {
            result = make_bv_type(1);
        }
        break;
    default:
        break;
    }
    return make_bv_family_symbol(bv_width_prefixes[i], tag, w, arity, bv_width_families_[i], result);
}

// Each use defines a symbol maker that differs from its neighbours only in the tag; arity and
// result type follow from the switch in `make_bv_width_family_symbol`.
#define DREV_BV_WIDTH_SYMBOL(fn, TAG)                                                                                  \
    const Symbol *TermManager::fn(uint64_t w) { return make_bv_width_family_symbol(SymbolTag::TAG, w); }
DREV_BV_WIDTH_SYMBOL(make_bv_not_symbol, BV_NOT)
DREV_BV_WIDTH_SYMBOL(make_bv_and_symbol, BV_AND)
DREV_BV_WIDTH_SYMBOL(make_bv_or_symbol, BV_OR)
DREV_BV_WIDTH_SYMBOL(make_bv_xor_symbol, BV_XOR)
DREV_BV_WIDTH_SYMBOL(make_bv_ult_symbol, BV_ULT)
DREV_BV_WIDTH_SYMBOL(make_bv_slt_symbol, BV_SLT)
DREV_BV_WIDTH_SYMBOL(make_bv_ule_symbol, BV_ULE)
DREV_BV_WIDTH_SYMBOL(make_bv_sle_symbol, BV_SLE)
DREV_BV_WIDTH_SYMBOL(make_bv_comp_symbol, BV_COMP)
DREV_BV_WIDTH_SYMBOL(make_bv_neg_symbol, BV_NEG)
DREV_BV_WIDTH_SYMBOL(make_bv_add_symbol, BV_ADD)
DREV_BV_WIDTH_SYMBOL(make_bv_sub_symbol, BV_SUB)
DREV_BV_WIDTH_SYMBOL(make_bv_mul_symbol, BV_MUL)
DREV_BV_WIDTH_SYMBOL(make_bv_udiv_symbol, BV_UDIV)
DREV_BV_WIDTH_SYMBOL(make_bv_sdiv_symbol, BV_SDIV)
DREV_BV_WIDTH_SYMBOL(make_bv_urem_symbol, BV_UREM)
DREV_BV_WIDTH_SYMBOL(make_bv_srem_symbol, BV_SREM)
DREV_BV_WIDTH_SYMBOL(make_bv_lshl_symbol, BV_LSHL)
DREV_BV_WIDTH_SYMBOL(make_bv_lshr_symbol, BV_LSHR)
DREV_BV_WIDTH_SYMBOL(make_bv_ashr_symbol, BV_ASHR)
#undef DREV_BV_WIDTH_SYMBOL

const Symbol *TermManager::make_bv_indexed_family_symbol(BvIndexedOp which, uint64_t amount, uint64_t w)
{
    Key2Family &fam = bv_indexed_families_[which];
    // The amount is taken as given and not reduced by the width: rotating 32 bits by 8 and by 40
    // yields two different symbols.
    FamilyKey2 key{amount, w};
    auto it = fam.symbols.find(key);
    if (it != fam.symbols.end()) {
        return it->second;
    }
    // For the extensions `amount` counts the added bits: 24 on a vector of 8 gives BV(32) under
    // the name "bvzext_24_8". Rotations keep the width.
    bool extension = which == BV_ZEXT_OP || which == BV_SEXT_OP;
    const Type *result = make_bv_type(extension ? w + amount : w);
    const Type *a = make_bv_type(w);
    type_scratch_ = {universe_->get_application_type(), a, result};
    const Type *ft = universe_->get_compound_type(type_scratch_);
    reset_name_stream();
    name_stream_ << bv_indexed_prefixes[which] << '_' << amount << '_' << w;
    return record_family(fam, key, make_builtin_symbol(take_name(), ft, bv_indexed_tags[which]));
}

const Symbol *TermManager::make_bv_rotate_left_symbol(uint64_t amount, uint64_t w)
{
    return make_bv_indexed_family_symbol(BV_ROL_OP, amount, w);
}

const Symbol *TermManager::make_bv_rotate_right_symbol(uint64_t amount, uint64_t w)
{
    return make_bv_indexed_family_symbol(BV_ROR_OP, amount, w);
}

const Symbol *TermManager::make_bv_zero_extend_symbol(uint64_t amount, uint64_t w)
{
    return make_bv_indexed_family_symbol(BV_ZEXT_OP, amount, w);
}

const Symbol *TermManager::make_bv_sign_extend_symbol(uint64_t amount, uint64_t w)
{
    return make_bv_indexed_family_symbol(BV_SEXT_OP, amount, w);
}

const Symbol *TermManager::make_bv_extract_symbol(uint64_t msb, uint64_t lsb, uint64_t w)
{
    // Expects lsb <= msb < w, which `make_bv_extract` checks before it calls. Nothing is checked
    // here, so a direct caller must hold to the same range.
    FamilyKey3 key{msb, lsb, w};
    auto it = bv_extract_.symbols.find(key);
    if (it != bv_extract_.symbols.end()) {
        return it->second;
    }
    // Both ends belong to the range: bits 7 down to 4 give 7 - 4 + 1 = 4.
    const Type *result = make_bv_type(msb - lsb + 1);
    const Type *a = make_bv_type(w);
    type_scratch_ = {universe_->get_application_type(), a, result};
    const Type *ft = universe_->get_compound_type(type_scratch_);
    reset_name_stream();
    name_stream_ << "bvextract_" << msb << '_' << lsb << '_' << w;
    return record_family(bv_extract_, key, make_builtin_symbol(take_name(), ft, SymbolTag::BV_EXTRACT));
}

const Symbol *TermManager::make_bv_concat_symbol(uint64_t w1, uint64_t w2)
{
    // The third component follows from the other two, so it separates no keys; it lets the result
    // width be read from the recorded key. The name leaves it out: widths 8 and 24 give
    // "bvconcat_8_24" with result BV(32).
    FamilyKey3 key{w1, w2, w1 + w2};
    auto it = bv_concat_.symbols.find(key);
    if (it != bv_concat_.symbols.end()) {
        return it->second;
    }
    const Type *a = make_bv_type(w1);
    const Type *b = make_bv_type(w2);
    const Type *result = make_bv_type(w1 + w2);
    type_scratch_ = {universe_->get_application_type(), a, b, result};
    const Type *ft = universe_->get_compound_type(type_scratch_);
    reset_name_stream();
    name_stream_ << "bvconcat_" << w1 << '_' << w2;
    return record_family(bv_concat_, key, make_builtin_symbol(take_name(), ft, SymbolTag::BV_CONCAT));
}

const Symbol *TermManager::make_int_to_bv_symbol(uint64_t w)
{
    // Built here and not through `make_bv_family_symbol`, because that helper uses the width for
    // the arguments. Here it belongs to the result, and the argument is an integer.
    WidthFamily &fam = int_conv_families_[INT_TO_BV_OP];
    auto it = fam.symbols.find(w);
    if (it != fam.symbols.end()) {
        return it->second;
    }
    const Type *result = make_bv_type(w);
    type_scratch_ = {universe_->get_application_type(), int_type_, result};
    const Type *ft = universe_->get_compound_type(type_scratch_);
    reset_name_stream();
    name_stream_ << "int2bv_" << w;
    return record_family(fam, w, make_builtin_symbol(take_name(), ft, SymbolTag::INT_TO_BV));
}

const Symbol *TermManager::make_int_fromubv_symbol(uint64_t w)
{
    // The width is that of the argument, so the general helper fits once the integer type is
    // passed as the result; width 32 gives "ubv2int_32".
    return make_bv_family_symbol("ubv2int", SymbolTag::INT_FROM_UBV, w, 1, int_conv_families_[INT_FROM_UBV_OP],
                                 int_type_);
}

const Symbol *TermManager::make_int_fromsbv_symbol(uint64_t w)
{
    return make_bv_family_symbol("sbv2int", SymbolTag::INT_FROM_SBV, w, 1, int_conv_families_[INT_FROM_SBV_OP],
                                 int_type_);
}

// ---------------------------------------------------------------------------
// Bit-vector terms

uint64_t TermManager::bv_width_or_throw(const Term *t, const char *message_tail) const
{
    // `w` is read only after the test succeeded. The message shows just the head of the term, with
    // "_" for each argument, which keeps it short even for a very deep term.
    uint64_t w;
    if (!is_bv_type(t->get_type(), &w)) {
        throw error("type error. term " + term_head_to_string(t) + message_tail);
    }
    return w;
}

const Term *TermManager::make_bv_binary(SymbolTag tag, const char *op, const Term *t1, const Term *t2)
{
    // The width of `t1` alone picks the symbol. `t2` is not looked at here, but the signature asks
    // for the same type in both places.
    uint64_t w = bv_width_or_throw(t1, " is not a bit vector");
    return apply(make_bv_width_family_symbol(tag, w), op, {t1, t2});
}

const Term *TermManager::make_bv_unary(SymbolTag tag, const char *op, const Term *t)
{
    uint64_t w = bv_width_or_throw(t, "is not a bit-vector");
    return apply(make_bv_width_family_symbol(tag, w), op, {t});
}

const Term *TermManager::make_bv_indexed(BvIndexedOp which, const char *op, uint64_t amount, const Term *t)
{
    // The width comes from the term and the amount from the caller; together they form the key of
    // the symbol.
    uint64_t w = bv_width_or_throw(t, "is not a bit-vector");
    return apply(make_bv_indexed_family_symbol(which, amount, w), op, {t});
}

// `#fn` turns the maker's own name into the operator text passed to `apply`, so the two cannot
// drift apart. The makers written out below repeat their name by hand and need care when renamed.
#define DREV_BV_BINARY(fn, TAG)                                                                                        \
    const Term *TermManager::fn(const Term *t1, const Term *t2) { return make_bv_binary(SymbolTag::TAG, #fn, t1, t2); }
DREV_BV_BINARY(make_bv_and, BV_AND)
DREV_BV_BINARY(make_bv_or, BV_OR)
DREV_BV_BINARY(make_bv_xor, BV_XOR)
DREV_BV_BINARY(make_bv_ult, BV_ULT)
DREV_BV_BINARY(make_bv_slt, BV_SLT)
DREV_BV_BINARY(make_bv_ule, BV_ULE)
DREV_BV_BINARY(make_bv_sle, BV_SLE)
DREV_BV_BINARY(make_bv_comp, BV_COMP)
DREV_BV_BINARY(make_bv_add, BV_ADD)
DREV_BV_BINARY(make_bv_sub, BV_SUB)
DREV_BV_BINARY(make_bv_mul, BV_MUL)
DREV_BV_BINARY(make_bv_udiv, BV_UDIV)
DREV_BV_BINARY(make_bv_sdiv, BV_SDIV)
DREV_BV_BINARY(make_bv_urem, BV_UREM)
DREV_BV_BINARY(make_bv_srem, BV_SREM)
DREV_BV_BINARY(make_bv_lshl, BV_LSHL)
DREV_BV_BINARY(make_bv_lshr, BV_LSHR)
DREV_BV_BINARY(make_bv_ashr, BV_ASHR)
#undef DREV_BV_BINARY

const Term *TermManager::make_bv_not(const Term *t)
{
    return make_bv_unary(SymbolTag::BV_NOT, "make_bv_not", t);
}

const Term *TermManager::make_bv_neg(const Term *t)
{
    return make_bv_unary(SymbolTag::BV_NEG, "make_bv_neg", t);
}

const Term *TermManager::make_bv_rotate_left(uint64_t amount, const Term *t)
{
    return make_bv_indexed(BV_ROL_OP, "make_bv_rotate_left", amount, t);
}

const Term *TermManager::make_bv_rotate_right(uint64_t amount, const Term *t)
{
    return make_bv_indexed(BV_ROR_OP, "make_bv_rotate_right", amount, t);
}

const Term *TermManager::make_bv_zero_extend(uint64_t amount, const Term *t)
{
    // `amount` is the number of bits to add, not the width wanted: to bring 8 bits to 32, pass 24.
    return make_bv_indexed(BV_ZEXT_OP, "make_bv_zero_extend", amount, t);
}

const Term *TermManager::make_bv_sign_extend(uint64_t amount, const Term *t)
{
    return make_bv_indexed(BV_SEXT_OP, "make_bv_sign_extend", amount, t);
}

const Term *TermManager::make_int_fromubv(const Term *t)
{
    // The argument's width must be found first, since there is a separate conversion symbol for
    // each width.
    uint64_t w = bv_width_or_throw(t, " is not a bit vector");
    return apply(make_int_fromubv_symbol(w), "make_int_fromubv", {t});
}

const Term *TermManager::make_int_fromsbv(const Term *t)
{
    uint64_t w = bv_width_or_throw(t, " is not a bit vector");
    return apply(make_int_fromsbv_symbol(w), "make_int_fromsbv", {t});
}

const Term *TermManager::make_int_to_bv(uint64_t w, const Term *t)
{
    // An integer carries no width, so the caller has to give the one wanted. The type of `t` is
    // not looked at here.
    return apply(make_int_to_bv_symbol(w), "make_int_to_bv", {t});
}

const Term *TermManager::make_bv_concat(const Term *t1, const Term *t2)
{
    // Both operands are measured, unlike in `make_bv_binary`, because their widths may differ and
    // each has its own place in the signature.
    uint64_t w1 = bv_width_or_throw(t1, " is not  a bit vector");
    uint64_t w2 = bv_width_or_throw(t2, " is not  a bit vector");
    return apply(make_bv_concat_symbol(w1, w2), "make_bv_concat", {t1, t2});
}

const Term *TermManager::make_bv_extract(uint64_t msb, uint64_t lsb, const Term *t)
{
    // This test comes before any symbol is made, since the result width is computed by unsigned
    // subtraction. Together with the test of `msb` against the width it bounds `lsb` as well, so
    // `lsb` needs no test of its own. On 8 bits, [7:0] passes and [8:0] is refused.
    if (msb < lsb) {
        throw Exception("bv extraction of an empty range: [" + std::to_string(msb) + ":" + std::to_string(lsb) + "]");
    }
    uint64_t w = bv_width_or_throw(t, " is not a bit-vector");
    if (msb >= w) {
        throw Exception("range too large in bv extraction. arg has width " + std::to_string(w) + ", but range is [" +
                        std::to_string(msb) + ":" + std::to_string(lsb) + "]");
    }
    return apply(make_bv_extract_symbol(msb, lsb, w), "make_bv_extract", {t});
}

// ---------------------------------------------------------------------------
// Arrays

const Symbol *TermManager::make_array_family_symbol(ArrayOp op, const Type *index, const Type *element)
{
    // Array families map only from the type pair to the symbol. They have no reverse map, which is
    // why the symbol is stored directly below and not through `record_family`.
    ArrayFamily &fam = array_families_[op];
    TypePair key{index, element};
    auto it = fam.find(key);
    if (it != fam.end()) {
        return it->second;
    }
    const Type *at = make_array_type(index, element);
    type_scratch_.assign(1, universe_->get_application_type());
    // Read takes array and index and returns the element; write takes array, index and element and
    // returns the array type. The constant array takes only an element, so its array type appears
    // just as the result.
    switch (op) {
    case ARRAY_READ_OP:
        type_scratch_.insert(type_scratch_.end(), {at, index, element});
        break;
    case ARRAY_WRITE_OP:
        type_scratch_.insert(type_scratch_.end(), {at, index, element, at});
        break;
    case ARRAY_CONST_OP:
        type_scratch_.insert(type_scratch_.end(), {element, at});
        break;
    }
    const Type *ft = universe_->get_compound_type(type_scratch_);
    // Each call gets a buffer of its own, so that making the second name cannot disturb the first
    // while the two are being joined.
    std::string ibuf, ebuf;
    std::string name =
        std::string(array_prefixes[op]) + type_name_for_symbol(index, ibuf) + "_" + type_name_for_symbol(element, ebuf);
    const Symbol *s = make_builtin_symbol(name, ft, array_tags[op]);
    fam[key] = s;
    return s;
}

const Symbol *TermManager::make_array_read_symbol(const Type *index, const Type *element)
{
    return make_array_family_symbol(ARRAY_READ_OP, index, element);
}

const Symbol *TermManager::make_array_write_symbol(const Type *index, const Type *element)
{
    return make_array_family_symbol(ARRAY_WRITE_OP, index, element);
}

const Symbol *TermManager::make_array_const_symbol(const Type *index, const Type *element)
{
    return make_array_family_symbol(ARRAY_CONST_OP, index, element);
}

namespace {

// `fail` must throw. The callers pass uninitialised pointers and read them right after this call,
// so a `fail` that returned would let them go on with garbage. It is a callback so that each
// caller words its own error.
template <class Fn>
void array_parts_or_throw(const TermManager &tm, const Term *a, const Type *&index, const Type *&element, Fn &&fail)
{
    if (!tm.is_array_type(a->get_type(), &index, &element)) {
        fail();
    }
}

} // namespace

const Term *TermManager::make_array_read(const Term *a, const Term *i)
{
    const Type *index, *element;
    array_parts_or_throw(*this, a, index, element,
                         [&] { throw error("type error. term " + term_head_to_string(a) + " is not an array"); });
    return apply(make_array_read_symbol(index, element), "make_array_read", {a, i});
}

const Term *TermManager::make_array_write(const Term *a, const Term *i, const Term *v)
{
    const Type *index, *element;
    array_parts_or_throw(*this, a, index, element,
                         [&] { throw error("type error. term " + term_head_to_string(a) + " is not an array"); });
    // The index and element types come from the type of `a` alone. `i` and `v` are not compared
    // with them here; the signature of the symbol states what they must be.
    return apply(make_array_write_symbol(index, element), "make_array_write", {a, i, v});
}

const Term *TermManager::make_array_const(const Type *array_type, const Term *v)
{
    const Type *index, *element;
    // The whole array type is a parameter because `v` could supply the element type but never the
    // index type.
    if (!is_array_type(array_type, &index, &element)) {
        throw error("type error. type " + array_type->to_string(Type::kMessageLength) + " is not an array");
    }
    return apply(make_array_const_symbol(index, element), "make_array_const", {v});
}

// ---------------------------------------------------------------------------
// Floating point

const Term *TermManager::make_fprounding_even()
{
    return make_constant(fprounding_even_);
}

const Term *TermManager::make_fprounding_zero()
{
    return make_constant(fprounding_zero_);
}

const Term *TermManager::make_fprounding_plus_inf()
{
    return make_constant(fprounding_plus_inf_);
}

const Term *TermManager::make_fprounding_minus_inf()
{
    return make_constant(fprounding_minus_inf_);
}

const Term *TermManager::make_fprounding_away()
{
    return make_constant(fprounding_away_);
}

const Term *TermManager::make_fprounding(unsigned code)
{
    // Codes 0 to 4 index `fprounding_constants_`. The code is unsigned, so this one comparison
    // covers the whole range before the array is read.
    if (code >= 5) throw error("no rounding mode of code " + std::to_string(code));
    return make_constant(fprounding_constants_[code]);
}

const Symbol *TermManager::make_fp_family_symbol(FpOp op, uint64_t e, uint64_t m)
{
    // One family per operator, keyed by the format, so equal (e, m) always lead to the same
    // symbol.
    Key2Family &fam = fp_families_[op];
    FamilyKey2 key{e, m};
    auto it = fam.symbols.find(key);
    if (it != fam.symbols.end()) {
        return it->second;
    }
    // Must come before the signature is started, since `make_fp_type` uses `type_scratch_` for
    // itself.
    const Type *f = make_fp_type(e, m);
    type_scratch_.assign(1, universe_->get_application_type());
    // Operators that round take the rounding mode as their first argument: add at (8, 23) gets the
    // mode, two operands and a result of that format. Comparison, negation, remainder and the
    // conversion to a real take no mode.
    switch (op) {
    case FP_EQ_OP:
    case FP_LT_OP:
    case FP_LE_OP:
        type_scratch_.insert(type_scratch_.end(), {f, f, bool_type_});
        break;
    case FP_ADD_OP:
    case FP_SUB_OP:
    case FP_MUL_OP:
    case FP_DIV_OP:
        type_scratch_.insert(type_scratch_.end(), {fprounding_type_, f, f, f});
        break;
    case FP_NEG_OP:
        type_scratch_.insert(type_scratch_.end(), {f, f});
        break;
    case FP_SQRT_OP:
        type_scratch_.insert(type_scratch_.end(), {fprounding_type_, f, f});
        break;
    case FP_REM_OP:
        type_scratch_.insert(type_scratch_.end(), {f, f, f});
        break;
    case FP_FMA_OP:
        type_scratch_.insert(type_scratch_.end(), {fprounding_type_, f, f, f, f});
        break;
    case FP_TO_REAL_OP:
        type_scratch_.insert(type_scratch_.end(), {f, real_type_});
        break;
    case FP_FROM_REAL_OP:
        type_scratch_.insert(type_scratch_.end(), {fprounding_type_, real_type_, f});
        break;
    // An operator added to FpOp without a case of its own also lands here and silently gets the
    // signature of a one-argument test.
    default: // the four tests
        type_scratch_.insert(type_scratch_.end(), {f, bool_type_});
        break;
    }
    const Type *ft = universe_->get_compound_type(type_scratch_);
    reset_name_stream();
    // The format ends the name: add at (8, 23) becomes "fpadd_8_23".
    name_stream_ << fp_prefixes[op] << '_' << e << '_' << m;
    return record_family(fam, key, make_builtin_symbol(take_name(), ft, fp_tags[op]));
}

// These makers differ only in the operator; `make_fp_family_symbol` chooses signature, name and
// tag from it.
#define DREV_FP_SYMBOL(fn, OP)                                                                                         \
    const Symbol *TermManager::fn(uint64_t e, uint64_t m) { return make_fp_family_symbol(OP, e, m); }
DREV_FP_SYMBOL(make_fp_equal_symbol, FP_EQ_OP)
DREV_FP_SYMBOL(make_fp_lt_symbol, FP_LT_OP)
DREV_FP_SYMBOL(make_fp_le_symbol, FP_LE_OP)
DREV_FP_SYMBOL(make_fp_neg_symbol, FP_NEG_OP)
DREV_FP_SYMBOL(make_fp_add_symbol, FP_ADD_OP)
DREV_FP_SYMBOL(make_fp_sub_symbol, FP_SUB_OP)
DREV_FP_SYMBOL(make_fp_mul_symbol, FP_MUL_OP)
DREV_FP_SYMBOL(make_fp_div_symbol, FP_DIV_OP)
DREV_FP_SYMBOL(make_fp_isnan_symbol, FP_ISNAN_OP)
DREV_FP_SYMBOL(make_fp_isinf_symbol, FP_ISINF_OP)
DREV_FP_SYMBOL(make_fp_iszero_symbol, FP_ISZERO_OP)
DREV_FP_SYMBOL(make_fp_issubnormal_symbol, FP_ISSUBNORMAL_OP)
DREV_FP_SYMBOL(make_fp_sqrt_symbol, FP_SQRT_OP)
DREV_FP_SYMBOL(make_fp_rem_symbol, FP_REM_OP)
DREV_FP_SYMBOL(make_fp_fma_symbol, FP_FMA_OP)
DREV_FP_SYMBOL(make_fp_to_real_symbol, FP_TO_REAL_OP)
DREV_FP_SYMBOL(make_fp_from_real_symbol, FP_FROM_REAL_OP)
#undef DREV_FP_SYMBOL

const Symbol *TermManager::make_fp_conv_symbol(FpConvOp op, const FamilyKey4 &key)
{
    // The key is the source pair followed by the target pair. That one shape serves conversions
    // between formats as well as those to and from bit vectors.
    Key4Family &fam = fp_conv_families_[op];
    auto it = fam.symbols.find(key);
    if (it != fam.symbols.end()) {
        return it->second;
    }
    // A side (0, w) is the bit-vector BV(w), any other (e, m) the format FP(e, m).
    const Type *src = key[0] == 0 ? make_bv_type(key[1]) : make_fp_type(key[0], key[1]);
    // Both sides are made before the signature is collected, because either call overwrites
    // `type_scratch_`.
    const Type *dst = key[2] == 0 ? make_bv_type(key[3]) : make_fp_type(key[2], key[3]);
    type_scratch_.assign(1, universe_->get_application_type());
    // The two conversions between a format and its bit pattern take no rounding mode. The others
    // expect it ahead of the converted term.
    bool rounded = op != FP_AS_IEEEBV_OP && op != FP_FROM_IEEEBV_OP;
    if (rounded) {
        type_scratch_.push_back(fprounding_type_);
    }
    type_scratch_.insert(type_scratch_.end(), {src, dst});
    const Type *ft = universe_->get_compound_type(type_scratch_);
    reset_name_stream();
    name_stream_ << fp_conv_prefixes[op];
    // Name components: every key component except the 0 of a bit-vector side.
    for (int i = 0; i < 4; ++i) {
        // Only positions 0 and 2 can hold the marker. With FP_FROM_UBV_OP the key {0, 32, 8, 23}
        // gives "fpfromubv__32_8_23".
        if ((i == 0 && key[0] == 0) || (i == 2 && key[2] == 0)) {
            continue;
        }
        name_stream_ << '_' << key[i];
    }
    return record_family(fam, key, make_builtin_symbol(take_name(), ft, fp_conv_tags[op]));
}

const Symbol *TermManager::make_fp_cast_symbol(uint64_t e1, uint64_t m1, uint64_t e2, uint64_t m2)
{
    // Source format first, target format second; swapped pairs would name the opposite cast.
    return make_fp_conv_symbol(FP_CAST_OP, {e1, m1, e2, m2});
}

const Symbol *TermManager::make_fp_to_bv_symbol(uint64_t e, uint64_t m, uint64_t w)
{
    return make_fp_conv_symbol(FP_TO_BV_OP, {e, m, 0, w});
}

const Symbol *TermManager::make_fp_to_ubv_symbol(uint64_t e, uint64_t m, uint64_t w)
{
    // The key has the same form as in `make_fp_to_bv_symbol`; the separate family is what keeps
    // the two symbols apart for equal numbers.
    return make_fp_conv_symbol(FP_TO_UBV_OP, {e, m, 0, w});
}

const Symbol *TermManager::make_fp_from_ubv_symbol(uint64_t w, uint64_t e, uint64_t m)
{
    // The bit vector is the source here, so its pair (0, w) stands first.
    return make_fp_conv_symbol(FP_FROM_UBV_OP, {0, w, e, m});
}

const Symbol *TermManager::make_fp_from_sbv_symbol(uint64_t w, uint64_t e, uint64_t m)
{
    return make_fp_conv_symbol(FP_FROM_SBV_OP, {0, w, e, m});
}

const Symbol *TermManager::make_fp_as_ieeebv_symbol(uint64_t e, uint64_t m)
{
    // The pattern has e + m + 1 bits, the extra one for the sign: (8, 23) gives 8 + 23 + 1 = 32.
    return make_fp_conv_symbol(FP_AS_IEEEBV_OP, {e, m, 0, e + m + 1});
}

const Symbol *TermManager::make_fp_from_ieeebv_symbol(uint64_t e, uint64_t m)
{
    // Mirrors `make_fp_as_ieeebv_symbol`; the width formula has to stay the same in both and in
    // the check of `make_fp_from_ieeebv`.
    return make_fp_conv_symbol(FP_FROM_IEEEBV_OP, {0, e + m + 1, e, m});
}

void TermManager::fp_format_or_throw(const Term *t, uint64_t &e, uint64_t &m) const
{
    // Returns only when `t` has a floating-point type, so callers may leave `e` and `m`
    // uninitialised until then.
    if (!is_fp_type(t->get_type(), &e, &m)) {
        throw error("type error. term " + term_head_to_string(t) + " is not a FP");
    }
}

const Term *TermManager::make_fp_unary(FpOp which, const char *op, const Term *t)
{
    uint64_t e, m;
    fp_format_or_throw(t, e, m);
    // The helper also serves operators whose result is not a float, such as the tests and the
    // conversion to a real, because the symbol fixes the result type.
    return apply(make_fp_family_symbol(which, e, m), op, {t});
}

const Term *TermManager::make_fp_binary(FpOp which, const char *op, const Term *t1, const Term *t2)
{
    uint64_t e, m;
    // The format is taken from `t1`; `t2` is not looked at, though the signature wants the same
    // format for it.
    fp_format_or_throw(t1, e, m);
    return apply(make_fp_family_symbol(which, e, m), op, {t1, t2});
}

const Term *TermManager::make_fp_rounded(FpOp which, const char *op, const Term *r, const Term *t1, const Term *t2)
{
    uint64_t e, m;
    // The format must be read from an operand, since the rounding mode `r` has a type of its own
    // that says nothing about it. `r` still goes first in the argument list.
    fp_format_or_throw(t1, e, m);
    return apply(make_fp_family_symbol(which, e, m), op, {r, t1, t2});
}

const Term *TermManager::make_fp_equal(const Term *t1, const Term *t2)
{
    return make_fp_binary(FP_EQ_OP, "make_fp_equal", t1, t2);
}

const Term *TermManager::make_fp_lt(const Term *t1, const Term *t2)
{
    return make_fp_binary(FP_LT_OP, "make_fp_lt", t1, t2);
}

const Term *TermManager::make_fp_le(const Term *t1, const Term *t2)
{
    return make_fp_binary(FP_LE_OP, "make_fp_le", t1, t2);
}

const Term *TermManager::make_fp_neg(const Term *t)
{
    return make_fp_unary(FP_NEG_OP, "make_fp_neg", t);
}

const Term *TermManager::make_fp_add(const Term *r, const Term *t1, const Term *t2)
{
    return make_fp_rounded(FP_ADD_OP, "make_fp_add", r, t1, t2);
}

const Term *TermManager::make_fp_sub(const Term *r, const Term *t1, const Term *t2)
{
    return make_fp_rounded(FP_SUB_OP, "make_fp_sub", r, t1, t2);
}

const Term *TermManager::make_fp_mul(const Term *r, const Term *t1, const Term *t2)
{
    return make_fp_rounded(FP_MUL_OP, "make_fp_mul", r, t1, t2);
}

const Term *TermManager::make_fp_div(const Term *r, const Term *t1, const Term *t2)
{
    return make_fp_rounded(FP_DIV_OP, "make_fp_div", r, t1, t2);
}

const Term *TermManager::make_fp_sqrt(const Term *r, const Term *t)
{
    // Written out because `make_fp_rounded` passes two operands after the mode, and the square
    // root has one.
    uint64_t e, m;
    fp_format_or_throw(t, e, m);
    return apply(make_fp_family_symbol(FP_SQRT_OP, e, m), "make_fp_sqrt", {r, t});
}

const Term *TermManager::make_fp_rem(const Term *t1, const Term *t2)
{
    // Goes through the helper without a mode, matching the remainder's signature of two operands
    // and a result.
    return make_fp_binary(FP_REM_OP, "make_fp_rem", t1, t2);
}

const Term *TermManager::make_fp_fma(const Term *r, const Term *t1, const Term *t2, const Term *t3)
{
    // Three operands follow the mode, which fits none of the helpers; the format is read from the
    // first of them.
    uint64_t e, m;
    fp_format_or_throw(t1, e, m);
    return apply(make_fp_family_symbol(FP_FMA_OP, e, m), "make_fp_fma", {r, t1, t2, t3});
}

const Term *TermManager::make_fp_to_real(const Term *t)
{
    return make_fp_unary(FP_TO_REAL_OP, "make_fp_to_real", t);
}

const Term *TermManager::make_fp_from_real(uint64_t e, uint64_t m, const Term *r, const Term *t)
{
    // The format is a parameter because a real operand has none to read.
    return apply(make_fp_family_symbol(FP_FROM_REAL_OP, e, m), "make_fp_from_real", {r, t});
}

const Term *TermManager::make_fp_isnan(const Term *t)
{
    // This and the three tests that follow get their Bool result from the default case of
    // `make_fp_family_symbol`.
    return make_fp_unary(FP_ISNAN_OP, "make_fp_isnan", t);
}

const Term *TermManager::make_fp_isinf(const Term *t)
{
    return make_fp_unary(FP_ISINF_OP, "make_fp_isinf", t);
}

const Term *TermManager::make_fp_iszero(const Term *t)
{
    return make_fp_unary(FP_ISZERO_OP, "make_fp_iszero", t);
}

const Term *TermManager::make_fp_issubnormal(const Term *t)
{
    return make_fp_unary(FP_ISSUBNORMAL_OP, "make_fp_issubnormal", t);
}

const Term *TermManager::make_fp_cast(uint64_t e2, uint64_t m2, const Term *r, const Term *t)
{
    // (e1, m1) is read from the term, while (e2, m2) is the caller's target. Equal formats are not
    // treated specially: the cast symbol is made for them too.
    uint64_t e1, m1;
    fp_format_or_throw(t, e1, m1);
    return apply(make_fp_cast_symbol(e1, m1, e2, m2), "make_fp_cast", {r, t});
}

const Term *TermManager::make_fp_to_bv(uint64_t w, const Term *r, const Term *t)
{
    // The term supplies the source format; only the target width has to be given.
    uint64_t e, m;
    fp_format_or_throw(t, e, m);
    return apply(make_fp_to_bv_symbol(e, m, w), "make_fp_to_bv", {r, t});
}

const Term *TermManager::make_fp_to_ubv(uint64_t w, const Term *r, const Term *t)
{
    uint64_t e, m;
    fp_format_or_throw(t, e, m);
    return apply(make_fp_to_ubv_symbol(e, m, w), "make_fp_to_ubv", {r, t});
}

const Term *TermManager::make_fp_from_ubv(uint64_t e, uint64_t m, const Term *r, const Term *t)
{
    // Here the roles are reversed: the width is read from the term and the caller names the target
    // format.
    uint64_t w = bv_width_or_throw(t, " is not a BV");
    return apply(make_fp_from_ubv_symbol(w, e, m), "make_fp_from_ubv", {r, t});
}

const Term *TermManager::make_fp_from_sbv(uint64_t e, uint64_t m, const Term *r, const Term *t)
{
    uint64_t w = bv_width_or_throw(t, " is not a BV");
    return apply(make_fp_from_sbv_symbol(w, e, m), "make_fp_from_sbv", {r, t});
}

const Term *TermManager::make_fp_as_ieeebv(const Term *t)
{
    // No width parameter is needed, since the symbol maker derives it from the format.
    uint64_t e, m;
    fp_format_or_throw(t, e, m);
    return apply(make_fp_as_ieeebv_symbol(e, m), "make_fp_as_ieeebv", {t});
}

const Term *TermManager::make_fp_from_ieeebv(uint64_t e, uint64_t m, const Term *t)
{
    uint64_t w;
    // `w` is compared only once the first test has found a bit vector, so it is never read unset.
    // For (8, 23) the width must be 32; a vector of 31 bits is refused before any symbol is made.
    if (!is_bv_type(t->get_type(), &w) || w != e + m + 1) {
        throw error("type error. term " + term_head_to_string(t) + " is not of the correct BV type");
    }
    return apply(make_fp_from_ieeebv_symbol(e, m), "make_fp_from_ieeebv", {t});
}

} // namespace drev
