// The free-input tests: per operator, whether the free arguments of an
// application let it take every value the rest of the problem may demand.
// Every accepted operator has a value calculator that chooses those
// arguments when the model is built.
#include "smt/preprocess/free_coder.h"
#include "smt/terms/term_manager.h"

namespace drev {

bool FreeCoder::test_fun::is_free_arg(const Term *t, const Term *a, bool forward) const
{
    if (forward) {
        return fc_->is_free_child(a);
    }
    return tm_->is_variable(a->get_symbol()) && fc_->is_proxied_by(a, t);
}

bool FreeCoder::test_fun::is_numeral(const Term *a) const { return tm_->get_number(a->get_symbol(), nullptr); }

namespace {

enum class Extreme { UMIN, UMAX, SMIN, SMAX };

// Whether the numeral `a` of width w is the given extreme value.
bool is_extreme(TermManager &tm, const Term *a, uint64_t w, Extreme which)
{
    Number n;
    if (!tm.get_number(a->get_symbol(), &n)) {
        return false;
    }
    Number umax = Number::pow2(w);
    umax -= 1;
    Number smin = Number::pow2(w - 1);
    Number smax = smin;
    smax -= 1;
    switch (which) {
    case Extreme::UMIN: return n.is_zero();
    case Extreme::UMAX: return n == umax;
    case Extreme::SMIN: return n == smin;
    case Extreme::SMAX: return n == smax;
    }
    return false;
}

} // namespace

bool BVFreeCoderTest::test(const Term *t, bool forward)
{
    const SymbolTag tag = tm_->symbol_tag(t->get_symbol());
    auto free = [&](uint64_t i) { return is_free_arg(t, t->get_arg(i), forward); };
    auto distinct = [&]() { return t->get_arg(0) != t->get_arg(1); };
    switch (tag) {
    case SymbolTag::BV_EXTRACT:
    case SymbolTag::BV_NOT:
    case SymbolTag::BV_NEG:
    case SymbolTag::BV_ROL:
    case SymbolTag::BV_ROR: return free(0);
    case SymbolTag::BV_AND:
    case SymbolTag::BV_OR: return free(0) && free(1);
    case SymbolTag::BV_CONCAT:
    case SymbolTag::BV_UDIV:
    case SymbolTag::BV_SDIV:
    case SymbolTag::BV_LSHL:
    case SymbolTag::BV_LSHR:
    case SymbolTag::BV_ASHR: return distinct() && free(0) && free(1);
    case SymbolTag::BV_XOR:
    case SymbolTag::BV_COMP:
    case SymbolTag::BV_ADD:
    case SymbolTag::BV_SUB: return distinct() && (free(0) || free(1));
    case SymbolTag::BV_ULT:
    case SymbolTag::BV_SLT:
    case SymbolTag::BV_ULE:
    case SymbolTag::BV_SLE: {
        // A comparison with a numeral is free only when both answers remain
        // possible: x <u 0, MAX <u x, x <s MIN and MAX <s x are always false,
        // x <=u MAX, 0 <=u x, x <=s MAX and MIN <=s x always true. A free
        // variable compared with itself has one answer too.
        const Term *a = t->get_arg(0), *b = t->get_arg(1);
        uint64_t w = 0;
        tm_->is_bv_type(a->get_type(), &w);
        const bool strict = tag == SymbolTag::BV_ULT || tag == SymbolTag::BV_SLT;
        const bool is_signed = tag == SymbolTag::BV_SLT || tag == SymbolTag::BV_SLE;
        const Extreme low = is_signed ? Extreme::SMIN : Extreme::UMIN;
        const Extreme high = is_signed ? Extreme::SMAX : Extreme::UMAX;
        // For a < b the refused bound of b is the low end and of a the high
        // end; for a <= b the other way round.
        const Extreme bad_b = strict ? low : high;
        const Extreme bad_a = strict ? high : low;
        const bool fa = free(0);
        if (fa && a != b && free(1)) {
            return true;
        }
        if (fa && is_numeral(b)) {
            return !is_extreme(*tm_, b, w, bad_b);
        }
        if (free(1) && is_numeral(a)) {
            return !is_extreme(*tm_, a, w, bad_a);
        }
        return false;
    }
    case SymbolTag::BV_MUL: {
        auto odd = [&](const Term *a) {
            Number n;
            return tm_->get_number(a->get_symbol(), &n) && n.numerator().test_bit(0);
        };
        const Term *a = t->get_arg(0), *b = t->get_arg(1);
        const bool fa = free(0), fb = free(1);
        return (fa && odd(b)) || (fb && odd(a)) || (fa && fb && a != b);
    }
    default: return false;
    }
}

bool BoolFreeCoderTest::test(const Term *t, bool forward)
{
    auto free = [&](uint64_t i) { return is_free_arg(t, t->get_arg(i), forward); };
    switch (tm_->symbol_tag(t->get_symbol())) {
    case SymbolTag::AND:
    case SymbolTag::OR: return free(0) && free(1);
    case SymbolTag::NOT: return free(0);
    case SymbolTag::IFF:
    case SymbolTag::EQ:
        // x = x is always true: the sides must differ.
        return tm_->is_bv_type(t->get_arg(0)->get_symbol()->get_result_type()) && t->get_arg(0) != t->get_arg(1) &&
               (free(0) || free(1));
    case SymbolTag::ITE: return int(free(0)) + int(free(1)) + int(free(2)) >= 2;
    default: return false;
    }
}

bool ArrayFreeCoderTest::test(const Term *, bool) { return false; }

} // namespace drev
