/*
 * Keeps, for each floating-point term, an interval whose two bounds can be tightened and undone in
 * reverse order. All comparisons rest on one total order of bit patterns, with NaN below -infinity
 * and -0 below +0, so an unbounded term is [NaN, +infinity]. A bound element packs a term and a
 * side into one word; elements come from a pool, can be negated or tested for implication, and are
 * copied into clauses. The value domain pushes elements on a trail, passes them to the term's
 * interval and notes which pushes changed something, so that popping restores the earlier state.
 */
#include "smt/fp/acdcl/fp_interval.h"

#include <algorithm>
#include <ostream>
#include <sstream>

namespace drev::fp {

// Strict order of the values: NaN, the negative values from -infinity up to -0, then +0 up to
// +infinity. Both arguments should have the same format, since patterns are compared directly. For
// example, in binary32 -2 is 0xC0000000 and -1 is 0xBF800000: both signs are set, the larger
// pattern comes first, and so -2 is less than -1.
bool total_less(const IEEEFloat &a, const IEEEFloat &b)
{
    if (a.get_kind() != IEEEFloat::general && a.get_kind() == b.get_kind()) {
        // the machine word path: NaN patterns are above the infinity
        const uint64_t w = a.get_kind() == IEEEFloat::binary32 ? 32 : 64;
        const uint64_t sign = uint64_t(1) << (w - 1), inf = a.get_kind() == IEEEFloat::binary32 ? 0x7F800000ULL
                                                                                             : 0x7FF0000000000000ULL;
        const uint64_t pa = a.get_word(), pb = b.get_word();
        const bool an = (pa & ~sign) > inf, bn = (pb & ~sign) > inf;
        if (an != bn) return an;
        const bool as = pa & sign, bs = pb & sign;
        if (as != bs) return as;
        return as ? pb < pa : pa < pb;
    }
    const bool an = a.is_nan(), bn = b.is_nan();
    if (an != bn) return an;
    const bool as = a.is_negative(), bs = b.is_negative();
    if (as != bs) return as;
    const Number pa = a.get_bits(), pb = b.get_bits();
    // two negative patterns: the larger magnitude comes first
    return as ? pb < pa : pa < pb;
}

// Compares formats and patterns, not numeric values: -0 and +0 differ, and a NaN equals a NaN of
// the same pattern, unlike IEEE equality.
bool same_value(const IEEEFloat &a, const IEEEFloat &b)
{
    if (a.get_e() != b.get_e() || a.get_m() != b.get_m()) return false;
    if (a.get_kind() != IEEEFloat::general && a.get_kind() == b.get_kind()) return a.get_word() == b.get_word();
    return a.get_bits() == b.get_bits();
}

IEEEFloat fp_nan(uint64_t e, uint64_t m)
{
    IEEEFloat v(e, m, 0);
    v.set_nan();
    return v;
}

IEEEFloat fp_inf(uint64_t e, uint64_t m, bool negative)
{
    IEEEFloat v(e, m, 0);
    v.set_inf(negative);
    return v;
}

IEEEFloat fp_zero(uint64_t e, uint64_t m, bool negative)
{
    IEEEFloat v(e, m, 0);
    v.set_zero(negative);
    return v;
}

IEEEFloat largest_finite(uint64_t e, uint64_t m)
{
    // All bits below the sign, less the lowest exponent bit, give the pattern just under infinity.
    // For e = 8 and m = 23: 0x7FFFFFFF - 0x00800000 = 0x7F7FFFFF.
    Number p = Number::pow2(e + m) - 1L;
    p -= Number::pow2(m);
    return IEEEFloat::from_bits(p, e, m);
}

IEEEFloat max_subnormal(uint64_t e, uint64_t m)
{
    // A zero exponent field with all fraction bits set: 0x007FFFFF for e = 8 and m = 23.
    return IEEEFloat::from_bits(Number::pow2(m) - 1L, e, m);
}

// ---- interval histories ----

void FpVarDomain::init_full_range(uint64_t e, uint64_t m)
{
    // These entries are appended, so the domain must still be uninitialised. The first flag stands
    // for the base interval, not for a push, and undo_push leaves it in place.
    lowers.push_back(fp_nan(e, m));
    uppers.push_back(fp_inf(e, m, false));
    flags.push_back(false);
}

void FpVarDomain::init(const TermManager &tm, const Term *t)
{
    uint64_t e = 0, m = 0;
    fp_format(tm, t, e, m);
    init_full_range(e, m);
    Number bits;
    if (t->get_arity() == 0 && tm.get_number(t->get_symbol(), &bits)) {
        IEEEFloat v = IEEEFloat::from_bits(bits, e, m);
        // A numeral's value replaces the base entries instead of being pushed, so no undo can
        // widen its interval again.
        lowers.back() = v;
        uppers.back() = v;
    }
}

// Accepts only a strictly tighter bound; an equal or weaker one changes nothing and returns false.
// The caller must record an undo only on true, or undo_push would remove an older bound. Each
// accepted push adds one flag and one value on its side.
bool FpVarDomain::push_lower(const IEEEFloat &v)
{
    if (!total_less(lower(), v)) return false;
    flags.push_back(true);
    lowers.push_back(v);
    return true;
}

bool FpVarDomain::push_upper(const IEEEFloat &v)
{
    if (!total_less(v, upper())) return false;
    flags.push_back(false);
    uppers.push_back(v);
    return true;
}

// Reverts the latest accepted push of either side; the flag tells which history to shorten. At the
// base interval it does nothing.
void FpVarDomain::undo_push()
{
    if (flags.size() < 2) return;
    const bool lower_side = flags.back();
    flags.pop_back();
    if (lower_side)
        lowers.pop_back();
    else
        uppers.pop_back();
}

bool fp_format(const TermManager &tm, const Term *t, uint64_t &e, uint64_t &m)
{
    return tm.is_fp_type(t->get_type(), &e, &m);
}

bool is_numeral(const TermManager &tm, const Term *t)
{
    return t->get_arity() == 0 && tm.get_number(t->get_symbol(), nullptr);
}

bool is_atomic_term(const TermManager &tm, const Term *t)
{
    const Symbol *s = t->get_symbol();
    if (t->get_arity() == 0) return !tm.is_interpreted(s);
    // These terms have arguments but carry bounds of their own, as a variable does.
    switch (tm.symbol_tag(s)) {
    case SymbolTag::ITE:
    case SymbolTag::ARRAY_READ:
    case SymbolTag::FP_FROM_SBV:
    case SymbolTag::FP_FROM_UBV:
        return true;
    default:
        return tm.is_uninterpreted_function(s);
    }
}

// ---- bound elements ----

void FpBoundElement::print(std::ostream &os) const
{
    os << "MI(";
    // A word below 2 holds at most the side bit and no term pointer, so term() must not be
    // followed.
    if (word < 2)
        os << "<NULL>";
    else
        os << term_head_to_string(term());
    os << (is_lower() ? " >= " : " <= ");
    value.print(os);
    os << ")";
}

std::string FpBoundElement::to_string() const
{
    std::ostringstream os;
    print(os);
    return os.str();
}

// Reuses a released element before the store grows. The pool keeps ownership; callers give
// elements back through release.
FpBoundElement *FpBoundPool::allocate(uintptr_t word, const IEEEFloat &value)
{
    FpBoundElement *e;
    if (free_.empty()) {
        store_.emplace_back();
        e = &store_.back();
    } else {
        e = free_.back();
        free_.pop_back();
    }
    e->word = word;
    e->value = value;
    return e;
}

// Null and the sentinels are ignored. Release an element once only: a second time would list it
// twice, and two later allocations would share it.
void FpBoundPool::release(FpBoundElement *e)
{
    if (!e || is_sentinel(e)) return;
    e->word = 0;
    e->value = IEEEFloat();
    free_.push_back(e);
}

// True when p entails q. Apart from the sentinels, which are recognised by address, both must
// bound the same term on the same side: x >= 3 implies x >= 1, and x <= 1 implies x <= 3. A false
// result says only that this test found no entailment.
bool FpBoundPool::implies(const FpBoundElement *p, const FpBoundElement *q) const
{
    if (p == &false_element) return true;
    if (q == &true_element) return true;
    if (p->word != q->word || p->word < 2) return false;
    if (p->is_lower()) return !total_less(p->value, q->value);
    return !total_less(q->value, p->value);
}

// Turns the element in place into its complement, which bounds the other side at the neighbouring
// value: in binary32, x >= 1 (0x3F800000) becomes x <= 0x3F7FFFFF. Returns false and leaves the
// element unchanged when it always holds, so callers must check the result before using it.
bool negate_element(FpBoundElement &e)
{
    const bool lower = e.is_lower();
    // x >= NaN holds always, x <= +infinity too: their complements are empty
    if (lower && e.value.is_nan()) return false;
    if (!lower && e.value.is_inf() && !e.value.is_negative()) return false;
    e.word ^= 1;
    if (lower && e.value.is_inf() && e.value.is_negative())
        e.value.set_nan(); // below -infinity lies only NaN
    else if (!lower && e.value.is_nan())
        e.value.set_inf(true); // above NaN: -infinity (a step would leave the single NaN pattern)
    else
        e.value.step(!lower);
    return true;
}

// ---- constraints ----

std::string FpConstraint::to_string() const
{
    std::ostringstream os;
    print(os);
    return os.str();
}

void FpTLitConstraint::print(std::ostream &os) const
{
    const Term *a = tlit_atom(literal);
    os << "C[ " << (tlit_negated(literal) ? "!" : "") << term_to_string(a) << "{" << a->get_id() << "}"
       << " ]";
}

void FpBoundsConstraint::print(std::ostream &os) const
{
    os << "C[";
    for (const FpBoundElement &e : *this) {
        os << " ";
        e.print(os);
    }
    os << " ]";
}

// The elements are copied, so the constraint does not depend on the pooled originals. The caller
// takes over the new object.
FpBoundsConstraint *make_bounds_constraint(const std::vector<FpBoundElement *> &elements)
{
    auto *c = new FpBoundsConstraint;
    c->reserve(elements.size());
    for (const FpBoundElement *e : elements) c->push_back(*e);
    return c;
}

// The elements form a disjunction, so on one term and side the weakest covers the others: x >= 1
// or x >= 3 is just x >= 1. Elements equal to the weakest all stay, in their old order. Those left
// out are not released to the pool.
void simplify_clause(std::vector<FpBoundElement *> &elements)
{
    if (elements.empty()) return;
    // per word (term and side): the weakest value met
    std::unordered_map<uintptr_t, const IEEEFloat *> weakest;
    for (const FpBoundElement *e : elements) {
        auto [it, fresh] = weakest.emplace(e->word, &e->value);
        if (fresh) continue;
        const bool weaker = e->is_lower() ? total_less(e->value, *it->second) : total_less(*it->second, e->value);
        if (weaker) it->second = &e->value;
    }
    std::vector<FpBoundElement *> kept;
    kept.reserve(elements.size());
    for (FpBoundElement *e : elements)
        if (same_value(e->value, *weakest[e->word])) kept.push_back(e);
    elements.swap(kept);
}

// ---- the value domain ----

FpVarDomain &FpValueDomain::entry(const Term *t)
{
    // The first access creates the entry and gives it the full range, or the single value of a
    // numeral.
    FpVarDomain &d = map_[t];
    if (!d.initialised()) d.init(tm_, t);
    return d;
}

void FpValueDomain::push_bound(FpBoundElement *b)
{
    // The mark is taken before the change, one per trail element. A bound that tightens nothing
    // still goes on the trail, but adds no change, so popping it leaves the interval alone.
    change_marks_.push_back(change_trail_.size());
    trail_.push_back(b);
    const Term *v = b->term();
    FpVarDomain &d = entry(v);
    if (b->is_lower() ? d.push_lower(b->value) : d.push_upper(b->value)) change_trail_.push_back(v);
    // A push can cross the bounds: with x in [1, 5], x <= 0 leaves no value, and x is remembered
    // as the conflict.
    if (d.is_empty()) conflict_var_ = v;
}

// Undoes the latest push_bound and hands its element back without releasing it. The trail must not
// be empty.
FpBoundElement *FpValueDomain::pop_bound()
{
    const size_t mark = change_marks_.back();
    change_marks_.pop_back();
    while (change_trail_.size() > mark) {
        map_[change_trail_.back()].undo_push();
        change_trail_.pop_back();
    }
    FpBoundElement *b = trail_.back();
    trail_.pop_back();
    conflict_var_ = nullptr;
    return b;
}

std::string FpValueDomain::domain_text(const FpVarDomain &d) const
{
    if (!d.initialised()) return "[EMPTY]";
    std::ostringstream os;
    os << "[";
    d.lower().print(os);
    os << ":";
    d.upper().print(os);
    // The number after the bracket is one more than the pushes in force, so an untouched interval
    // shows 1.
    os << "]" << d.flags.size();
    return os.str();
}

void FpValueDomain::dump(std::ostream &os, bool atomic_only) const
{
    os << "BEGIN VALUE DOMAIN\n";
    std::vector<const Term *> terms;
    for (const auto &[t, d] : map_)
        if (!atomic_only || is_atomic_term(tm_, t)) terms.push_back(t);
    // The map has no fixed order; sorting by id makes dumps comparable.
    std::sort(terms.begin(), terms.end(), [](const Term *a, const Term *b) { return a->get_id() < b->get_id(); });
    for (const Term *t : terms) os << " " << term_head_to_string(t) << " := " << domain_text(map_.at(t)) << std::endl;
    os << "END VALUE DOMAIN" << std::endl;
}

} // namespace drev::fp
