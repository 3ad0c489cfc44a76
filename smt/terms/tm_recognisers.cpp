// Term manager: recognisers of types and symbols, named sorts, and the
// debug text of terms.
#include "smt/terms/term_manager.h"

#include <ostream>

namespace drev {

namespace {


// Looks a symbol up in one operator family and returns the parameters stored for it, or null if it
// isn't in that family. The result points into the family's own map, so read it before that map
// changes.
template <class K, class KH, class KE>
const K *key_of(const SymbolFamily<K, KH, KE> &fam, const Symbol *s)
{
    auto it = fam.keys.find(s);
    return it == fam.keys.end() ? nullptr : &it->second;
}

// A null out means the caller doesn't want this value, so the recognisers below can serve as plain
// yes-or-no tests.
inline void put(uint64_t *out, uint64_t v)
{
    if (out) {
        *out = v;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Types

bool TermManager::is_bv_type(const Type *t, uint64_t *w) const
{
    // A bit-vector type is a compound of bitvec_ctor_ and a type that stands for the width. The
    // simple-type test and the count must pass before components[1] is read.
    if (t->is_simple() || t->num_components() != 2 || t->components[0] != bitvec_ctor_) {
        return false;
    }
    // The width is held as a type, and type_widths_ turns it into a number: for width 8 the second
    // component maps to 8. A component without an entry makes the answer false.
    auto it = type_widths_.find(t->components[1]);
    if (it == type_widths_.end()) {
        return false;
    }
    put(w, it->second);
    return true;
}

bool TermManager::is_fp_type(const Type *t, uint64_t *e, uint64_t *m) const
{
    if (t->is_simple() || t->num_components() != 2 || t->components[0] != fp_ctor_) {
        return false;
    }
    // One component stands for both sizes, and type_fp_widths_ maps it to the pair of exponent and
    // fraction widths, such as 8 and 23.
    auto it = type_fp_widths_.find(t->components[1]);
    if (it == type_fp_widths_.end()) {
        return false;
    }
    put(e, it->second[0]);
    put(m, it->second[1]);
    return true;
}

bool TermManager::is_array_type(const Type *t, const Type **index, const Type **element) const
{
    // The layout is array_ctor_, index type, element type; put_array_parts() relies on the same
    // positions.
    if (t->is_simple() || t->num_components() != 3 || t->components[0] != array_ctor_) {
        return false;
    }
    if (index) {
        *index = t->components[1];
    }
    if (element) {
        *element = t->components[2];
    }
    return true;
}

bool TermManager::is_function_type(const Type *t, TypeVector *args, const Type **result) const
{
    // The parts are the application type, the argument types and the result last, so at least
    // three are needed: a type with no argument is not a function type here.
    if (t->is_simple() || t->num_components() < 3 || t->components[0] != universe_->get_application_type()) {
        return false;
    }
    // For components ->, A, B, C this leaves A and B in args, and C is the result. Whatever args
    // held before is replaced.
    if (args) {
        args->assign(t->components.begin() + 1, t->components.end() - 1);
    }
    if (result) {
        *result = t->components.back();
    }
    return true;
}

uint64_t TermManager::get_bv_width_of_type(const Type *width_type) const
{
    // Zero is the answer for a type that stands for no known width, so callers must tell it apart
    // from a real width.
    auto it = type_widths_.find(width_type);
    return it == type_widths_.end() ? 0 : it->second;
}

bool TermManager::get_type_cardinality(const Type *t, Number *n) const
{
    uint64_t w, e, m;
    if (t == bool_type_) {
        if (n) {
            *n = Number(2);
        }
        return true;
    }
    // Width w gives 2^w values, so 256 for width 8. The local w is read only after is_bv_type()
    // has said yes, since a refusal leaves it unset.
    if (is_bv_type(t, &w)) {
        if (n) {
            *n = Number::pow2(w);
        }
        return true;
    }
    if (t == fprounding_type_) {
        if (n) {
            *n = Number(4);
        }
        return true;
    }
    if (is_fp_type(t, &e, &m)) {
        if (n) {
            *n = Number::pow2(e + m + 1);
        }
        return false;
    }
    // Integers, reals, arrays and functions end here with n left as it was, even where the parts
    // of an array or function type are finite.
    return false;
}

// The universe makes a new type each time it is asked for a simple one, so sorts_by_name_ is what
// gives a name the same type on every call.
const Type *TermManager::get_simple_type(const std::string &name, bool lookup_only)
{
    auto it = sorts_by_name_.find(name);
    if (it != sorts_by_name_.end()) {
        return it->second;
    }
    if (lookup_only) {
        return nullptr;
    }
    const Type *t = universe_->get_simple_type(name);
    sorts_by_name_[name] = t;
    return t;
}

void TermManager::forget_simple_type(const Type *t)
{
    // The name must go too. Otherwise get_simple_type() would keep returning a type that the
    // universe deletes at its next garbage collection; now the same name yields a new type.
    if (t->is_simple()) {
        sorts_by_name_.erase(t->name);
    }
    universe_->remove_type(t);
}

void TermManager::collect_types(const Type *t, TypeSet &set)
{
    // Components are few and types are shallow; a work list keeps this
    // independent of nesting depth all the same.
    std::vector<const Type *> work{t};
    while (!work.empty()) {
        const Type *u = work.back();
        work.pop_back();
        // A type already in the set is skipped along with its components, so shared parts are
        // expanded once and one set can gather types over several calls. A caller that adds a type
        // by hand must add its parts as well.
        if (!set.insert(u).second) {
            continue;
        }
        // Pushing in reverse makes the components come off the stack from left to right.
        for (auto it = u->components.rbegin(); it != u->components.rend(); ++it) {
            work.push_back(*it);
        }
    }
}

// ---------------------------------------------------------------------------
// Symbol classification

bool TermManager::is_interpreted(const Symbol *s) const
{
    // Numerals are known by their entry in numeral_values_, other interpreted symbols by a leading
    // backquote in the name. The second test holds for any arity.
    return (s->arity == 0 && numeral_values_.contains(s)) || s->name[0] == '`';
}

bool TermManager::is_fresh_variable(const Symbol *s) const
{
    // The mark is a leading single quote in the name, and it counts only for symbols without
    // arguments.
    return s->arity == 0 && s->name[0] == '\'';
}

bool TermManager::is_variable(const Symbol *s) const
{
    // A constant is a variable only when neither other test claims it: x qualifies, while the
    // numeral 3 and a constant named with a leading quote or backquote don't.
    return s->arity == 0 && !is_interpreted(s) && !is_fresh_variable(s);
}

bool TermManager::is_uninterpreted_function(const Symbol *s) const
{
    // The numeral test needs arity 0, so for a symbol with arguments only the backquote decides.
    return s->arity > 0 && !is_interpreted(s);
}

// ---------------------------------------------------------------------------
// Operator recognisers

#define DREV_BV_WIDTH_RECOGNISER(fn, TAG)                                                                              \
    bool TermManager::fn(const Symbol *s, uint64_t *w) const                                                           \
    {                                                                                                                  \
        const uint64_t *k = key_of(bv_width_families_[static_cast<int>(SymbolTag::TAG) -                               \
                                                      static_cast<int>(SymbolTag::BV_NOT)],                            \
                                   s);                                                                                 \
        if (!k) {                                                                                                      \
            return false;                                                                                              \
        }                                                                                                              \
        put(w, *k);                                                                                                    \
        return true;                                                                                                   \
    }
// The table for a tag is found by its distance from BV_NOT, which itself uses entry 0. SymbolTag
// must therefore list these operators from BV_NOT onwards in the order of bv_width_families_. The
// key of such a symbol is its width.
DREV_BV_WIDTH_RECOGNISER(is_bv_not, BV_NOT)
DREV_BV_WIDTH_RECOGNISER(is_bv_and, BV_AND)
DREV_BV_WIDTH_RECOGNISER(is_bv_or, BV_OR)
DREV_BV_WIDTH_RECOGNISER(is_bv_xor, BV_XOR)
DREV_BV_WIDTH_RECOGNISER(is_bv_ult, BV_ULT)
DREV_BV_WIDTH_RECOGNISER(is_bv_slt, BV_SLT)
DREV_BV_WIDTH_RECOGNISER(is_bv_ule, BV_ULE)
DREV_BV_WIDTH_RECOGNISER(is_bv_sle, BV_SLE)
DREV_BV_WIDTH_RECOGNISER(is_bv_comp, BV_COMP)
DREV_BV_WIDTH_RECOGNISER(is_bv_neg, BV_NEG)
DREV_BV_WIDTH_RECOGNISER(is_bv_add, BV_ADD)
DREV_BV_WIDTH_RECOGNISER(is_bv_sub, BV_SUB)
DREV_BV_WIDTH_RECOGNISER(is_bv_mul, BV_MUL)
DREV_BV_WIDTH_RECOGNISER(is_bv_udiv, BV_UDIV)
DREV_BV_WIDTH_RECOGNISER(is_bv_sdiv, BV_SDIV)
DREV_BV_WIDTH_RECOGNISER(is_bv_urem, BV_UREM)
DREV_BV_WIDTH_RECOGNISER(is_bv_srem, BV_SREM)
DREV_BV_WIDTH_RECOGNISER(is_bv_lshl, BV_LSHL)
DREV_BV_WIDTH_RECOGNISER(is_bv_lshr, BV_LSHR)
DREV_BV_WIDTH_RECOGNISER(is_bv_ashr, BV_ASHR)
#undef DREV_BV_WIDTH_RECOGNISER

#define DREV_WIDTH_RECOGNISER(fn, fam)                                                                                 \
    bool TermManager::fn(const Symbol *s, uint64_t *w) const                                                           \
    {                                                                                                                  \
        const uint64_t *k = key_of(fam, s);                                                                            \
        if (!k) {                                                                                                      \
            return false;                                                                                              \
        }                                                                                                              \
        put(w, *k);                                                                                                    \
        return true;                                                                                                   \
    }
DREV_WIDTH_RECOGNISER(is_int_to_bv, int_conv_families_[INT_TO_BV_OP])
DREV_WIDTH_RECOGNISER(is_int_from_ubv, int_conv_families_[INT_FROM_UBV_OP])
DREV_WIDTH_RECOGNISER(is_int_from_sbv, int_conv_families_[INT_FROM_SBV_OP])
#undef DREV_WIDTH_RECOGNISER

#define DREV_KEY2_RECOGNISER(fn, fam)                                                                                  \
    bool TermManager::fn(const Symbol *s, uint64_t *a, uint64_t *b) const                                              \
    {                                                                                                                  \
        const FamilyKey2 *k = key_of(fam, s);                                                                          \
        if (!k) {                                                                                                      \
            return false;                                                                                              \
        }                                                                                                              \
        put(a, (*k)[0]);                                                                                               \
        put(b, (*k)[1]);                                                                                               \
        return true;                                                                                                   \
    }
DREV_KEY2_RECOGNISER(is_bv_rol, bv_indexed_families_[BV_ROL_OP])
DREV_KEY2_RECOGNISER(is_bv_ror, bv_indexed_families_[BV_ROR_OP])
DREV_KEY2_RECOGNISER(is_bv_zext, bv_indexed_families_[BV_ZEXT_OP])
DREV_KEY2_RECOGNISER(is_bv_sext, bv_indexed_families_[BV_SEXT_OP])
DREV_KEY2_RECOGNISER(is_fp_equal, fp_families_[FP_EQ_OP])
DREV_KEY2_RECOGNISER(is_fp_lt, fp_families_[FP_LT_OP])
DREV_KEY2_RECOGNISER(is_fp_le, fp_families_[FP_LE_OP])
DREV_KEY2_RECOGNISER(is_fp_neg, fp_families_[FP_NEG_OP])
DREV_KEY2_RECOGNISER(is_fp_add, fp_families_[FP_ADD_OP])
DREV_KEY2_RECOGNISER(is_fp_sub, fp_families_[FP_SUB_OP])
DREV_KEY2_RECOGNISER(is_fp_mul, fp_families_[FP_MUL_OP])
DREV_KEY2_RECOGNISER(is_fp_div, fp_families_[FP_DIV_OP])
DREV_KEY2_RECOGNISER(is_fp_isnan, fp_families_[FP_ISNAN_OP])
DREV_KEY2_RECOGNISER(is_fp_isinf, fp_families_[FP_ISINF_OP])
DREV_KEY2_RECOGNISER(is_fp_iszero, fp_families_[FP_ISZERO_OP])
DREV_KEY2_RECOGNISER(is_fp_issubnormal, fp_families_[FP_ISSUBNORMAL_OP])
DREV_KEY2_RECOGNISER(is_fp_sqrt, fp_families_[FP_SQRT_OP])
DREV_KEY2_RECOGNISER(is_fp_rem, fp_families_[FP_REM_OP])
DREV_KEY2_RECOGNISER(is_fp_fma, fp_families_[FP_FMA_OP])
DREV_KEY2_RECOGNISER(is_fp_to_real, fp_families_[FP_TO_REAL_OP])
DREV_KEY2_RECOGNISER(is_fp_from_real, fp_families_[FP_FROM_REAL_OP])
#undef DREV_KEY2_RECOGNISER

bool TermManager::is_bv_concat(const Symbol *s, uint64_t *w1, uint64_t *w2) const
{
    const FamilyKey3 *k = key_of(bv_concat_, s);
    if (!k) {
        return false;
    }
    // Only the first two parts of the key, the widths of the two operands, are handed out.
    put(w1, (*k)[0]);
    put(w2, (*k)[1]);
    return true;
}

bool TermManager::is_bv_extract(const Symbol *s, uint64_t *msb, uint64_t *lsb, uint64_t *w) const
{
    const FamilyKey3 *k = key_of(bv_extract_, s);
    if (!k) {
        return false;
    }
    // The outputs follow the order of the key. Both bit positions are inclusive, as is usual for
    // extraction, so msb 7 and lsb 4 select four bits.
    put(msb, (*k)[0]);
    put(lsb, (*k)[1]);
    put(w, (*k)[2]);
    return true;
}

bool TermManager::is_fp_cast(const Symbol *s, uint64_t *e1, uint64_t *m1, uint64_t *e2, uint64_t *m2) const
{
    // Conversion keys have four parts, the first two for the argument and the last two for the
    // result. A cast fills both halves with an exponent and a fraction width: from 8, 23 to 11, 52
    // the key is 8, 23, 11, 52.
    const FamilyKey4 *k = key_of(fp_conv_families_[FP_CAST_OP], s);
    if (!k) {
        return false;
    }
    put(e1, (*k)[0]);
    put(m1, (*k)[1]);
    put(e2, (*k)[2]);
    put(m2, (*k)[3]);
    return true;
}

// The argument is a float, with e and m in parts 0 and 1, and the result a bit-vector whose width
// is in part 3; part 2 is skipped. The opposite conversions further down read the width from part
// 1 and the format from parts 2 and 3. Mixing up the two layouts would hand out wrong sizes
// without an error.
#define DREV_TO_BV_RECOGNISER(fn, OP)                                                                                  \
    bool TermManager::fn(const Symbol *s, uint64_t *e, uint64_t *m, uint64_t *w) const                                 \
    {                                                                                                                  \
        const FamilyKey4 *k = key_of(fp_conv_families_[OP], s);                                                        \
        if (!k) {                                                                                                      \
            return false;                                                                                              \
        }                                                                                                              \
        put(e, (*k)[0]);                                                                                               \
        put(m, (*k)[1]);                                                                                               \
        put(w, (*k)[3]);                                                                                               \
        return true;                                                                                                   \
    }
DREV_TO_BV_RECOGNISER(is_fp_to_bv, FP_TO_BV_OP)
DREV_TO_BV_RECOGNISER(is_fp_to_ubv, FP_TO_UBV_OP)
#undef DREV_TO_BV_RECOGNISER

#define DREV_FROM_BV_RECOGNISER(fn, OP)                                                                                \
    bool TermManager::fn(const Symbol *s, uint64_t *w, uint64_t *e, uint64_t *m) const                                 \
    {                                                                                                                  \
        const FamilyKey4 *k = key_of(fp_conv_families_[OP], s);                                                        \
        if (!k) {                                                                                                      \
            return false;                                                                                              \
        }                                                                                                              \
        put(w, (*k)[1]);                                                                                               \
        put(e, (*k)[2]);                                                                                               \
        put(m, (*k)[3]);                                                                                               \
        return true;                                                                                                   \
    }
DREV_FROM_BV_RECOGNISER(is_fp_from_ubv, FP_FROM_UBV_OP)
DREV_FROM_BV_RECOGNISER(is_fp_from_sbv, FP_FROM_SBV_OP)
#undef DREV_FROM_BV_RECOGNISER

bool TermManager::is_fp_as_ieeebv(const Symbol *s, uint64_t *e, uint64_t *m) const
{
    const FamilyKey4 *k = key_of(fp_conv_families_[FP_AS_IEEEBV_OP], s);
    if (!k) {
        return false;
    }
    // Only the argument is a float here, so its format is in the first half of the key.
    put(e, (*k)[0]);
    put(m, (*k)[1]);
    return true;
}

bool TermManager::is_fp_from_ieeebv(const Symbol *s, uint64_t *e, uint64_t *m) const
{
    const FamilyKey4 *k = key_of(fp_conv_families_[FP_FROM_IEEEBV_OP], s);
    if (!k) {
        return false;
    }
    // The float is the result this time, hence the second half of the key.
    put(e, (*k)[2]);
    put(m, (*k)[3]);
    return true;
}

namespace {

// Expects an array type and doesn't check for one: index and element sit at positions 1 and 2,
// after the constructor.
void put_array_parts(const Type *array_type, const Type **index, const Type **element)
{
    if (index) {
        *index = array_type->components[1];
    }
    if (element) {
        *element = array_type->components[2];
    }
}

} // namespace

bool TermManager::is_array_read(const Symbol *s, const Type **index, const Type **element) const
{
    if (symbol_tag(s) != SymbolTag::ARRAY_READ) {
        return false;
    }
    // Part 0 of a function type is the application type, so part 1 is the first argument, which
    // for a read is the array. A write has its array in the same place.
    put_array_parts(s->type->components[1], index, element);
    return true;
}

bool TermManager::is_array_write(const Symbol *s, const Type **index, const Type **element) const
{
    if (symbol_tag(s) != SymbolTag::ARRAY_WRITE) {
        return false;
    }
    put_array_parts(s->type->components[1], index, element);
    return true;
}

bool TermManager::is_array_const(const Symbol *s, const Type **index, const Type **element) const
{
    if (symbol_tag(s) != SymbolTag::ARRAY_CONST) {
        return false;
    }
    // A constant array takes no array as argument, so the array type is found at the result, the
    // last part.
    put_array_parts(s->type->components.back(), index, element);
    return true;
}

bool TermManager::is_term_ite(const Symbol *s, const Type **value_type) const
{
    if (!ite_symbols_.contains(s)) {
        return false;
    }
    // The parts are the application type, the condition, the two branches and the result, so part
    // 2 is the type of the first branch.
    if (value_type) {
        *value_type = s->type->components[2];
    }
    return true;
}

bool TermManager::is_int_mod_congr(const Symbol *s, Number *modulus) const
{
    auto it = congruence_moduli_.find(s);
    if (it == congruence_moduli_.end()) {
        return false;
    }
    if (modulus) {
        *modulus = it->second;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Terms and symbols

const Term *TermManager::find_term_by_id(uint64_t id) const
{
    // This scans the table term by term, so the cost grows with the number of terms. An unknown id
    // gives null.
    for (const Term *t : *term_table_) {
        if (t->id == id) {
            return t;
        }
    }
    return nullptr;
}

void TermManager::remove_symbol(const Symbol *s)
{
    signature_->remove(s->name);
}

void TermManager::dump_term(const Term *t, std::ostream &os, int depth) const
{
    const Symbol *s = t->symbol;
    // Conjunctions, disjunctions and equivalences are shown by their head alone, at any depth,
    // which keeps large Boolean structure out of the text.
    if (s == and_symbol_ || s == or_symbol_ || s == iff_symbol_) {
        os << term_head_to_string(t);
        return;
    }
    if (s->arity == 0) {
        os << s->name;
        return;
    }
    // Terms share subterms, and the text repeats a shared one at each use, so the depth has to be
    // cut. Constants were handled above and still appear by name at this level. The test is for
    // equality: a caller must start at 10 or less, or the cut never happens.
    if (depth == 10) {
        os << term_head_to_string(t);
        return;
    }
    os << '(' << s->name;
    // An ite is cut at once: its id identifies it and three underscores stand for its arguments,
    // as in <42> _ _ _ for id 42.
    if (is_term_ite(s)) {
        os << '<' << t->id << "> _ _ _";
    } else {
        for (uint64_t i = 0; i < s->arity; ++i) {
            os << ' ';
            dump_term(t->get_arg(i), os, depth + 1);
        }
    }
    os << ')';
}

std::string TermManager::term_to_string(const Term *t) const
{
    std::ostringstream os;
    dump_term(t, os, 0);
    return os.str();
}

} // namespace drev
