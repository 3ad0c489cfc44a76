// The encoder's walk: classification of terms, leaves (variables and
// numerals) and the dispatch to the circuits of each operator.
#include "smt/fp/fp_bv_encoder.h"

#include <unordered_set>
#include <vector>

#include "smt/fp/fp_bits.h"

namespace drev::fp {

namespace {

// Each component once: the components of a type may share their parts (a
// sort defined twice over the one before), and the tree they unfold to is
// exponentially larger than the type (an equality of two arrays of such a
// sort did not finish).
bool is_fp_or_rounding_type(const TermManager &tm, const Type *t)
{
    // The common scalar sorts are answered here, before the walk allocates its list and set.
    if (tm.is_fp_type(t) || tm.is_fp_rounding_type(t)) return true;
    if (t->is_simple()) return false;
    std::vector<const Type *> todo{t};
    std::unordered_set<const Type *> seen{t};
    while (!todo.empty()) {
        const Type *u = todo.back();
        todo.pop_back();
        if (tm.is_fp_type(u) || tm.is_fp_rounding_type(u)) return true;
        if (u->is_simple()) continue;
        // A component is marked when it is queued, not when it is visited, so it enters the list
        // once however many types contain it. With a sort that holds the one before it twice,
        // thirty levels deep, about thirty types are visited instead of some 2^30 paths.
        for (const Type *c : u->get_components())
            if (seen.insert(c).second) todo.push_back(c);
    }
    return false;
}

} // namespace

// Looks one level down and no further. A conjunction of floating-point comparisons has only
// Boolean sorts in its head and gives false here, so encode_one rebuilds it over the encoded
// comparisons.
bool has_fp_sort(const TermManager &tm, const Term *t)
{
    if (is_fp_or_rounding_type(tm, t->get_type())) return true;
    for (const Term *const *a = t->args_begin(); a != t->args_end(); ++a)
        if (is_fp_or_rounding_type(tm, (*a)->get_type())) return true;
    return false;
}

// Numerals stay out because their bits are already fixed, and the two conversions because their
// values come from the encoder's own circuits.
bool is_shared_bv_leaf(const TermManager &tm, const Term *t)
{
    if (!tm.is_bv_type(t->get_type()) || tm.get_number(t->get_symbol(), nullptr)) return false;
    const SymbolTag tag = tm.symbol_tag(t->get_symbol());
    return tag != SymbolTag::FP_TO_BV && tag != SymbolTag::FP_AS_IEEEBV;
}

// The tag decides first. Operators that exist only for floating point need no look at the sorts,
// while EQ and ITE serve all theories and count only when a floating-point sort is in the head.
FpTermKind classify_fp_term(const TermManager &tm, const Term *t)
{
    const Symbol *s = t->get_symbol();
    switch (tm.symbol_tag(s)) {
    case SymbolTag::FP_EQ:
    case SymbolTag::FP_LT:
    case SymbolTag::FP_LE:
    case SymbolTag::FP_NEG:
    case SymbolTag::FP_ADD:
    case SymbolTag::FP_SUB:
    case SymbolTag::FP_MUL:
    case SymbolTag::FP_DIV:
    case SymbolTag::FP_SQRT:
    case SymbolTag::FP_FMA:
    case SymbolTag::FP_REM:
    case SymbolTag::FP_TO_REAL:
    case SymbolTag::FP_FROM_REAL:
    case SymbolTag::FP_CAST:
    case SymbolTag::FP_FROM_SBV:
    case SymbolTag::FP_FROM_UBV:
    case SymbolTag::FP_TO_BV:
    case SymbolTag::FP_AS_IEEEBV:
    case SymbolTag::FP_ISNAN:
    case SymbolTag::FP_ISINF:
    case SymbolTag::FP_ISZERO:
    case SymbolTag::FP_ISSUBNORMAL:
    case SymbolTag::FP_FROM_IEEEBV:
        return FpTermKind::OPERATION;
    // An equality of arrays of floats also lands here as an OPERATION, but encode visits the
    // arguments first and those are refused as UNSUPPORTED.
    case SymbolTag::EQ:
        return has_fp_sort(tm, t) ? FpTermKind::OPERATION : FpTermKind::NONE;
    case SymbolTag::ITE:
        if (!has_fp_sort(tm, t)) return FpTermKind::NONE;
        // The result must itself be a float or a rounding mode; an if-then-else whose branches
        // merely contain one, such as arrays of floats, has no single bit-vector to select.
        return is_fp_or_rounding_type(tm, t->get_type()) && (tm.is_fp_type(t->get_type()) ||
                                                             tm.is_fp_rounding_type(t->get_type()))
                   ? FpTermKind::ITE
                   : FpTermKind::UNSUPPORTED;
    default:
        break;
    }
    if (!has_fp_sort(tm, t)) return FpTermKind::NONE;
    const Type *type = t->get_type();
    // Numerals are recognised before variables, and a nullary symbol that is neither a numeral nor
    // tagged UNKNOWN drops through to UNSUPPORTED.
    if (t->get_arity() == 0 && (tm.is_fp_type(type) || tm.is_fp_rounding_type(type))) {
        if (tm.is_fprounding_constant(s) || tm.get_number(s, nullptr)) return FpTermKind::NUMERAL;
        if (tm.symbol_tag(s) == SymbolTag::UNKNOWN) return FpTermKind::VARIABLE;
    }
    // functions and arrays over floating point, and anything else
    return FpTermKind::UNSUPPORTED;
}

FpBvEncoder::FpBvEncoder(TermManager &tm) : tm_(tm) {}

// A term is popped first to queue its arguments and again, once they are cached, to be built
// itself. Each result goes into both cache_ and trail_; an entry missing from the trail would
// survive a pop.
const Term *FpBvEncoder::encode(const Term *root)
{
    // Post-order over the DAG with an explicit stack: chains of operations
    // are nested thousands deep.
    std::vector<std::pair<const Term *, bool>> stack{{root, false}};
    std::vector<const Term *> args;
    while (!stack.empty()) {
        auto [t, expanded] = stack.back();
        stack.pop_back();
        if (cache_.count(t)) continue;
        // The root is exempt: a bit-vector term passed to encode directly is built over its
        // encoded arguments, and only those below it are replaced by variables.
        if (share_bv_ && !expanded && t != root && is_shared_bv_leaf(tm_, t)) {
            uint64_t w = 0;
            tm_.is_bv_type(t->get_type(), &w);
            const Term *v =
                tm_.make_constant(tm_.make_fresh_symbol(".fp.bv" + std::to_string(fresh_++), tm_.make_bv_type(w)));
            // Caching the variable gives every later occurrence of t the same one, so t is listed
            // for sharing once per scope that encodes it.
            cache_[t] = v;
            trail_.push_back(t);
            interface_terms_.push_back({t, v});
            continue;
        }
        if (!expanded) {
            // The term goes back beneath its arguments, so it surfaces again only after all of
            // them are in the cache.
            stack.push_back({t, true});
            for (const Term *const *a = t->args_begin(); a != t->args_end(); ++a)
                if (!cache_.count(*a)) stack.push_back({*a, false});
            continue;
        }
        args.clear();
        for (const Term *const *a = t->args_begin(); a != t->args_end(); ++a) args.push_back(cache_.at(*a));
        // The right side is evaluated before the cache slot is created, so a term that makes
        // encode_one throw leaves no null entry behind.
        cache_[t] = encode_one(t, args);
        trail_.push_back(t);
    }
    return cache_.at(root);
}

const Term *FpBvEncoder::encode_one(const Term *t, const std::vector<const Term *> &args)
{
    switch (classify_fp_term(tm_, t)) {
    case FpTermKind::NONE: {
        // When no argument changed, the very same term is returned, so formulas without floating
        // point keep their identity and are not built again.
        bool same = true;
        for (uint64_t i = 0; i < t->get_arity(); ++i) same = same && args[i] == t->get_arg(i);
        if (same) return t;
        TermManager::TermVector v(args.begin(), args.end());
        return tm_.make_term(t->get_symbol(), v);
    }
    case FpTermKind::VARIABLE:
        return encode_variable(t);
    case FpTermKind::NUMERAL:
        return encode_numeral(t);
    case FpTermKind::ITE:
        return ite(args[0], args[1], args[2]);
    case FpTermKind::OPERATION:
        return encode_operation(t, args);
    case FpTermKind::UNSUPPORTED:
        break;
    }
    throw error("floating-point term not supported: " + term_head_to_string(t));
}

// Makes a fresh bit-vector constant for a float or a rounding mode and queues the constraint that
// keeps it to legal patterns. An encoding asserted without its side constraints could be satisfied
// by bits that stand for no value.
const Term *FpBvEncoder::encode_variable(const Term *t)
{
    uint64_t e = 0, m = 0;
    const Term *v;
    if (tm_.is_fp_type(t->get_type(), &e, &m)) {
        v = tm_.make_constant(tm_.make_fresh_symbol(".fp.f" + std::to_string(fresh_++), tm_.make_bv_type(e + m + 1)));
        // the stand-in holds no NaN pattern but the one NaN, so that equal
        // bits are equal values
        side_.push_back(bor(bnot(nan_bit(e, m, v)), eq(v, num(e + m + 1, nan_pattern(e, m)))));
    } else {
        v = tm_.make_constant(tm_.make_fresh_symbol(".fp.r" + std::to_string(fresh_++), tm_.make_bv_type(kRoundingBits)));
        // Five codes need at least three bits, so the width has spare patterns such as 5 that name
        // no mode; the bound rules them out.
        side_.push_back(tm_.make_bv_ule(v, num(kRoundingBits, RM_RNA)));
    }
    new_vars_.push_back({t, v});
    return v;
}

// Makes neither variables nor side constraints, which lets open_conversion_value call it while a
// model is being read.
const Term *FpBvEncoder::encode_numeral(const Term *t)
{
    const Symbol *s = t->get_symbol();
    // the encoder's codes are the term manager's
    if (const int code = tm_.fprounding_code(s); code >= 0) return rounding_code(unsigned(code));
    uint64_t e = 0, m = 0;
    tm_.is_fp_type(t->get_type(), &e, &m);
    Number bits;
    // The symbol's number is used as the packed pattern itself, with no conversion. By the layout,
    // 1.0 in FP(8, 23) is 127 * 2^23 = 1065353216 in 32 bits.
    tm_.get_number(s, &bits);
    return num(e + m + 1, bits);
}

const Term *FpBvEncoder::rounding_code(unsigned code) { return num(kRoundingBits, int64_t(code)); }

// The is_fp_* calls are made for the widths they write into e, m and w, as the tag has already
// settled the operator. Where an operator rounds, its mode is a[0] and the operands follow.
const Term *FpBvEncoder::encode_operation(const Term *t, const std::vector<const Term *> &a)
{
    const Symbol *s = t->get_symbol();
    uint64_t e = 0, m = 0, e2 = 0, m2 = 0, w = 0;
    switch (tm_.symbol_tag(s)) {
    case SymbolTag::EQ:
        // Plain equality compares bits: NaN equals NaN and +0 differs from -0. IEEE equality has
        // it the other way round, which is why FP_EQ goes through compare.
        return eq(a[0], a[1]);
    case SymbolTag::FP_EQ:
        tm_.is_fp_equal(s, &e, &m);
        // The first argument selects the relation: 0 for less than, 1 for less or equal, 2 for
        // IEEE equality.
        return compare(2, e, m, a[0], a[1]);
    case SymbolTag::FP_LT:
        tm_.is_fp_lt(s, &e, &m);
        return compare(0, e, m, a[0], a[1]);
    case SymbolTag::FP_LE:
        tm_.is_fp_le(s, &e, &m);
        return compare(1, e, m, a[0], a[1]);
    case SymbolTag::FP_ISNAN:
        tm_.is_fp_isnan(s, &e, &m);
        return classify(SymbolTag::FP_ISNAN, e, m, a[0]);
    case SymbolTag::FP_ISINF:
        tm_.is_fp_isinf(s, &e, &m);
        return classify(SymbolTag::FP_ISINF, e, m, a[0]);
    case SymbolTag::FP_ISZERO:
        tm_.is_fp_iszero(s, &e, &m);
        return classify(SymbolTag::FP_ISZERO, e, m, a[0]);
    case SymbolTag::FP_ISSUBNORMAL:
        tm_.is_fp_issubnormal(s, &e, &m);
        return classify(SymbolTag::FP_ISSUBNORMAL, e, m, a[0]);
    case SymbolTag::FP_NEG:
        tm_.is_fp_neg(s, &e, &m);
        return negate(e, m, a[0]);
    case SymbolTag::FP_ADD:
        tm_.is_fp_add(s, &e, &m);
        return add_sub(e, m, a[0], a[1], a[2], false);
    case SymbolTag::FP_SUB:
        tm_.is_fp_sub(s, &e, &m);
        return add_sub(e, m, a[0], a[1], a[2], true);
    case SymbolTag::FP_MUL:
        tm_.is_fp_mul(s, &e, &m);
        return multiply(e, m, a[0], a[1], a[2]);
    case SymbolTag::FP_DIV:
        tm_.is_fp_div(s, &e, &m);
        return divide(e, m, a[0], a[1], a[2]);
    case SymbolTag::FP_SQRT:
        tm_.is_fp_sqrt(s, &e, &m);
        return square_root(e, m, a[0], a[1]);
    case SymbolTag::FP_FMA:
        tm_.is_fp_fma(s, &e, &m);
        return fused_multiply_add(e, m, a[0], a[1], a[2], a[3]);
    case SymbolTag::FP_REM:
        tm_.is_fp_rem(s, &e, &m);
        return remainder(e, m, a[0], a[1]);
    case SymbolTag::FP_TO_REAL:
        tm_.is_fp_to_real(s, &e, &m);
        return to_real(t, e, m, a[0]);
    case SymbolTag::FP_FROM_REAL:
        tm_.is_fp_from_real(s, &e, &m);
        return from_real(e, m, a[0], a[1]);
    case SymbolTag::FP_CAST:
        tm_.is_fp_cast(s, &e, &m, &e2, &m2);
        return cast(e, m, e2, m2, a[0], a[1]);
    case SymbolTag::FP_FROM_SBV:
        tm_.is_fp_from_sbv(s, &w, &e, &m);
        return from_bv(w, e, m, a[0], a[1], true);
    case SymbolTag::FP_FROM_UBV:
        tm_.is_fp_from_ubv(s, &w, &e, &m);
        return from_bv(w, e, m, a[0], a[1], false);
    case SymbolTag::FP_FROM_IEEEBV:
        tm_.is_fp_from_ieeebv(s, &e, &m);
        // The bits cannot simply be passed through as for FP_AS_IEEEBV: an arbitrary bit-vector
        // may spell a NaN other than the single pattern that bitwise equality relies on.
        return from_ieee_bits(e, m, a[0]);
    case SymbolTag::FP_AS_IEEEBV:
        return a[0];
    case SymbolTag::FP_TO_BV:
        // Signed and unsigned conversions share one tag, so here the is_fp_to_ubv call is a real
        // test; when it fails the symbol is read as the signed conversion.
        if (tm_.is_fp_to_ubv(s, &e, &m, &w)) return to_bv(t, e, m, w, a[0], a[1], false);
        tm_.is_fp_to_bv(s, &e, &m, &w);
        return to_bv(t, e, m, w, a[0], a[1], true);
    default:
        break;
    }
    throw error("floating-point term not supported: " + term_head_to_string(t));
}

void FpBvEncoder::push() { marks_.push_back({trail_.size(), conversion_trail_.size()}); }

void FpBvEncoder::pop()
{
    // A pop without a matching push changes nothing, not even the waiting lists.
    if (marks_.empty()) return;
    auto [terms, conversions] = marks_.back();
    marks_.pop_back();
    for (; trail_.size() > terms; trail_.pop_back()) cache_.erase(trail_.back());
    // Going backwards makes the last entry under a symbol the one to drop. With a trail of f, g, f
    // and a mark at 1, the second f and then g go, and the first f stays.
    for (; conversion_trail_.size() > conversions; conversion_trail_.pop_back())
        open_conversions_[conversion_trail_.back()].pop_back();
    // The lists are emptied whole, including entries older than the push. A caller must therefore
    // take what is waiting before it pushes, as FpBvLazySolver does by encoding its pending atoms
    // first.
    side_.clear();
    new_vars_.clear();
    interface_terms_.clear();
}

bool FpBvEncoder::take_side_constraints(std::vector<const Term *> &out)
{
    if (side_.empty()) return false;
    out.insert(out.end(), side_.begin(), side_.end());
    side_.clear();
    return true;
}

// Works by lookup alone: conversions are found by symbol, then by the values the model gives their
// arguments, and nothing new is encoded.
const Term *FpBvEncoder::open_conversion_value(const Term *t,
                                               const std::function<const Term *(const Term *)> &bv_value)
{
    if (tm_.symbol_tag(t->get_symbol()) != SymbolTag::FP_TO_BV || t->get_arity() != 2) return nullptr;
    const Term *rm = t->get_arg(0), *x = t->get_arg(1);
    if (classify_fp_term(tm_, rm) != FpTermKind::NUMERAL || classify_fp_term(tm_, x) != FpTermKind::NUMERAL)
        return nullptr;
    auto it = open_conversions_.find(t->get_symbol());
    if (it == open_conversions_.end()) return nullptr;
    const Term *rm_code = encode_numeral(rm), *x_bits = encode_numeral(x);
    // Values are compared by pointer, which rests on the manager returning one term for equal
    // numerals of one width.
    for (const OpenConversion &o : it->second)
        if (bv_value(o.rm) == rm_code && bv_value(o.x) == x_bits) return bv_value(o.open);
    return nullptr;
}

void FpBvEncoder::share_interface_terms(const std::function<void(const Term *, const Term *)> &share)
{
    // the list is taken before each round: sharing may add to it
    std::vector<std::pair<const Term *, const Term *>> terms;
    while (!interface_terms_.empty()) {
        // The swap leaves the member list empty, so terms added by `share` do not disturb the loop
        // over `terms`.
        terms.swap(interface_terms_);
        for (auto &[t, v] : terms) share(t, v);
        // Without this the next swap would put the terms already handed out back into the member
        // list, and the loop would not end.
        terms.clear();
    }
}

bool FpBvEncoder::take_new_variables(std::vector<std::pair<const Term *, const Term *>> &out)
{
    if (new_vars_.empty()) return false;
    out.insert(out.end(), new_vars_.begin(), new_vars_.end());
    new_vars_.clear();
    return true;
}

const Term *FpBvEncoder::decode(const Term *var, const Term *standin)
{
    uint64_t e = 0, m = 0;
    if (tm_.is_fp_type(var->get_type(), &e, &m)) return tm_.make_fp_from_ieeebv(e, m, standin);
    // the side constraint keeps the code at most RM_RNA
    const Term *r = tm_.make_fprounding(RM_RNA);
    // The body runs for codes 3, 2, 1 and 0, as the decrement comes between the test and the body.
    // RM_RNA needs no test of its own: it is what remains when the other four fail.
    for (unsigned code = RM_RNA; code-- > RM_RNE;) r = ite(eq(standin, rounding_code(code)), tm_.make_fprounding(code), r);
    return r;
}

// ---- bit-vector helpers ---------------------------------------------------------

uint64_t FpBvEncoder::width(const Term *t) const
{
    uint64_t w = 0;
    tm_.is_bv_type(t->get_type(), &w);
    return w;
}

const Term *FpBvEncoder::num(uint64_t w, int64_t v)
{
    if (v >= 0) return tm_.make_bv_number(Number(v), w);
    // two's complement of a negative value
    Number p;
    // Computes 2^w + v; for v = -3 and w = 8 that is 253, or 11111101. v must not lie below -2^w.
    Number::shift_left(Number(1), w, p);
    p += Number(v);
    return tm_.make_bv_number(p, w);
}

const Term *FpBvEncoder::num(uint64_t w, const Number &v) { return tm_.make_bv_number(v, w); }

const Term *FpBvEncoder::test(const Term *x, uint64_t i) { return eq(ext(x, i, i), num(1, 1)); }

// Cutting keeps the low bits whatever the sign. 1010 widened to 6 bits is 111010 signed and 001010
// unsigned; cut to 3 bits it is 010 either way.
const Term *FpBvEncoder::resize(const Term *x, uint64_t w, bool is_signed)
{
    const uint64_t v = width(x);
    if (v == w) return x;
    if (v > w) return ext(x, w - 1, 0);
    return is_signed ? sext(x, w - v) : zext(x, w - v);
}

// Shifting a w-bit value by w already clears it, so larger amounts can be lowered to w. The
// comparison uses the wider of both widths so that neither side is cut: a 10-bit amount of 300
// with w = 8 becomes 8, while 5 stays 5.
const Term *FpBvEncoder::clamp_shift(const Term *x, uint64_t w)
{
    const uint64_t v = width(x);
    const uint64_t big = std::max(v, w);
    const Term *xb = zext(x, big - v);
    const Term *limit = num(big, int64_t(w));
    const Term *c = ite(tm_.make_bv_ult(xb, limit), xb, limit);
    return resize(c, w, false);
}

} // namespace drev::fp
