// Projection rules of the operators below an atom: addition, subtraction,
// multiplication, division, negation and conversion between formats. For
// z = x op y the direct rule narrows z from x and y, the inverse rules
// narrow x or y from z and the other operand.
//
// Without a known rounding mode, lower bounds are computed rounding toward
// -infinity and upper bounds toward +infinity, which covers every mode,
// ties-away included. A result may be NaN although no operand is (inf - inf,
// 0 * inf, inf / inf): whenever the operand intervals allow that, z keeps
// its NaN (no lower bound is written).
#include "smt/fp/acdcl/fp_propagation.h"

namespace drev::fp {

namespace {

IEEEFloat apply_op(int op, IEEEFloat a, const IEEEFloat &b, unsigned mode)
{
    a.set_rounding_mode(mode);
    switch (op) {
    case 0:
        a.add(b);
        break;
    case 1:
        a.sub(b);
        break;
    case 2:
        a.mul(b);
        break;
    default:
        a.div(b);
        break;
    }
    a.set_rounding_mode(0);
    return a;
}

// A corner of the product or quotient of two intervals. An undefined corner
// (inf * 0, inf / inf) is no bound of the values near it: a finite operand
// in place of the infinity gives a zero of the corner's sign, a non-zero one
// in place of the zero (or a finite divisor) an infinity of that sign. So
// the corner stands for that whole range: its lower end when `upper` is
// false, its upper end else. (Taken as it is, the NaN would be passed over
// by the hull, and x * +0 for x in [-1, +inf] bounded above by -0, although
// x = 1 gives +0.)
IEEEFloat corner(int op, const IEEEFloat &a, const IEEEFloat &b, unsigned mode, bool upper)
{
    IEEEFloat v = apply_op(op, a, b, mode);
    if (!v.is_nan() || a.is_nan() || b.is_nan()) return v;
    const bool negative = a.is_negative() != b.is_negative();
    if (upper) return negative ? fp_zero(a.get_e(), a.get_m(), true) : fp_inf(a.get_e(), a.get_m(), false);
    return negative ? fp_inf(a.get_e(), a.get_m(), true) : fp_zero(a.get_e(), a.get_m(), false);
}

const IEEEFloat &min_value(const IEEEFloat &a, const IEEEFloat &b) { return total_less(a, b) ? a : b; }
const IEEEFloat &max_value(const IEEEFloat &a, const IEEEFloat &b) { return total_less(b, a) ? a : b; }

bool may_be_pinf(const IEEEFloat &hi) { return hi.is_inf() && !hi.is_negative(); }
bool may_be_ninf(const IEEEFloat &lo) { return lo.is_inf() && lo.is_negative(); }
bool may_be_inf(const IEEEFloat &lo, const IEEEFloat &hi) { return may_be_pinf(hi) || may_be_ninf(lo); }

IEEEFloat convert_to(IEEEFloat v, uint64_t e, uint64_t m, unsigned mode)
{
    v.set_rounding_mode(mode);
    v.convert(e, m);
    v.set_rounding_mode(0);
    return v;
}

// Whether x op y (op 0 to 3: add, sub, mul, div) may be a NaN for numbers x
// in [lx, hx] and y in [ly, hy] (same: y is x itself).
bool nan_of_numbers(int op, bool same, const IEEEFloat &lx, const IEEEFloat &hx, const IEEEFloat &ly,
                    const IEEEFloat &hy)
{
    switch (op) {
    case 0:
        return !same && ((may_be_pinf(hx) && may_be_ninf(ly)) || (may_be_ninf(lx) && may_be_pinf(hy)));
    case 1:
        return (may_be_pinf(hx) && may_be_pinf(hy)) || (may_be_ninf(lx) && may_be_ninf(ly));
    case 2:
        return !same && ((may_be_inf(lx, hx) && may_contain_zero(ly, hy)) || (may_be_inf(ly, hy) && may_contain_zero(lx, hx)));
    default:
        return (may_be_inf(lx, hx) && may_be_inf(ly, hy)) || (may_contain_zero(lx, hx) && may_contain_zero(ly, hy));
    }
}

// The bounds of x op x within [l, h]: x - x is +0 (-0 rounding toward
// negative), or a NaN where x may be infinite; x * x is not negative and
// no NaN (x is none here); x / x is 1, or a NaN where x may be a zero or
// infinite. x + x is 2x, which the corners already give. ml and mu are the
// modes of the lower and the upper bound.
void same_operand_bounds(int op, unsigned ml, unsigned mu, const IEEEFloat &lx, const IEEEFloat &hx, IEEEFloat &l,
                         IEEEFloat &h, bool &nan_possible)
{
    const uint64_t e = lx.get_e(), m = lx.get_m();
    const bool infinite = may_be_inf(lx, hx);
    // (a NaN bound is no bound)
    const auto at_most = [&](const IEEEFloat &v) {
        if (h.is_nan() || total_less(v, h)) h = v;
    };
    const auto at_least = [&](const IEEEFloat &v) {
        if (total_less(l, v)) l = v;
    };
    if (op == 1) {
        // the exact result is zero: +0, or -0 rounding toward negative
        at_most(fp_zero(e, m, mu == 3));
        nan_possible = infinite;
        if (!infinite) at_least(fp_zero(e, m, ml == 3));
    } else if (op == 2) {
        nan_possible = false;
        at_least(fp_zero(e, m, false));
    } else if (op == 3) {
        IEEEFloat one = fp_zero(e, m, false);
        one.next_value(true); // any non-zero finite value over itself
        one.div(IEEEFloat(one));
        at_most(one);
        nan_possible = infinite || may_contain_zero(lx, hx);
        if (!nan_possible) at_least(one);
    }
}

} // namespace

// A rounded bound never separates the two zeros: a copied or computed -0
// upper bound becomes +0 and a +0 lower bound -0.
bool FpPropagationEngine::write_bounds(const Term *t, const IEEEFloat &lo_in, const IEEEFloat &hi_in)
{
    bool changed = false;
    IEEEFloat l = lo_in, h = hi_in;
    if (l.is_zero() && !l.is_negative()) l.set_zero(true);
    if (h.is_zero() && h.is_negative()) h.set_zero(false);
    if (!l.is_nan() && total_less(lo(t), l)) set_lower(t, l), changed = true;
    if (!h.is_nan() && total_less(h, hi(t))) set_upper(t, h), changed = true;
    return changed;
}

const Term *FpPropagationEngine::evaluate_singletons(const FpRuleInstance &i, Op op, const Term *target, bool flag)
{
    const FpVarDomain &dx = current_domain(i.x), &dy = current_domain(i.y);
    if (!dx.is_singleton() || !dy.is_singleton()) return nullptr;
    // (ties away from zero, bracketed by the interval rules, is exact here:
    // a search that fixed the operands would otherwise keep a result the
    // mode does not give, and its model fail evaluation)
    const int mode = exact_mode_of(i.rounding);
    if (mode < 0) return nullptr;
    return settle(target, i.result, apply_op(int(op), dx.lower(), dy.lower(), unsigned(mode)), flag);
}

const Term *FpPropagationEngine::settle(const Term *target, const Term *z, const IEEEFloat &v, bool flag)
{
    if (same_or_less(lo(z), v) && same_or_less(v, hi(z))) {
        if (!flag || current_domain(z).is_singleton()) return nullptr;
        set_lower(target, v);
        set_upper(target, v);
        return target;
    }
    make_empty(target);
    return target;
}

const Term *FpPropagationEngine::evaluate_unary(const FpRuleInstance &i, bool negation, const Term *target, bool flag)
{
    const FpVarDomain &dx = current_domain(i.x);
    if (!dx.is_singleton()) return nullptr;
    const Term *z = i.result;
    IEEEFloat v = dx.lower();
    if (negation) {
        v.negate();
    } else {
        const int mode = exact_mode_of(i.rounding);
        if (mode < 0) return nullptr;
        uint64_t e = 0, m = 0;
        fp_format(tm_, z, e, m);
        v = convert_to(v, e, m, unsigned(mode));
    }
    return settle(target, z, v, flag);
}

const Term *FpPropagationEngine::direct_arith(const FpRuleInstance &i, Op op)
{
    const Term *z = i.result, *x = i.x, *y = i.y;
    if (nan_status(z) == Tri::TRUE) {
        // a NaN result of numbers needs operands that make one (inf - inf,
        // 0 * inf, 0 / 0, inf / inf); else z is empty, where fixing the
        // operands one value at a time would find that out
        if (nan_status(x) == Tri::FALSE && nan_status(y) == Tri::FALSE &&
            !nan_of_numbers(int(op), x == y, lo(x), hi(x), lo(y), hi(y)))
            return make_empty(z), z;
        return evaluate_singletons(i, op, z, true);
    }
    const Tri nx = nan_status(x), ny = nan_status(y);
    if (nx == Tri::TRUE || ny == Tri::TRUE) return restrict_nan(z, true), z;
    if (nx == Tri::UNDEF || ny == Tri::UNDEF) return nullptr;

    const Tri ix = infinity_status(x), iy = infinity_status(y);
    const Tri sx = sign_status(x), sy = sign_status(y);
    const IEEEFloat lx = lo(x), hx = hi(x), ly = lo(y), hy = hi(y);
    const auto inf_of = [](bool negative) { return negative ? 2 : 1; };
    const auto zero_of = [](bool negative) { return negative ? 4 : 3; };
    const bool sign_known = sx != Tri::UNDEF && sy != Tri::UNDEF;
    const bool product_negative = (sx == Tri::TRUE) != (sy == Tri::TRUE);

    if (op == Op::ADD || op == Op::SUB) {
        // the subtraction is the addition of -y
        Tri sy2 = sy;
        if (op == Op::SUB && sy != Tri::UNDEF) sy2 = sy == Tri::TRUE ? Tri::FALSE : Tri::TRUE;
        if (ix == Tri::TRUE) {
            if (iy == Tri::TRUE) return set_special(z, sx != sy2 ? 0 : inf_of(sx == Tri::TRUE));
            if (iy == Tri::FALSE || sy2 == sx) return set_special(z, inf_of(sx == Tri::TRUE));
        } else if (iy == Tri::TRUE) {
            if (ix == Tri::FALSE || sx == sy2) return set_special(z, inf_of(sy2 == Tri::TRUE));
        }
    } else if (op == Op::MUL) {
        if (ix == Tri::TRUE && iy == Tri::TRUE) return set_special(z, inf_of(product_negative));
        if (ix == Tri::TRUE || iy == Tri::TRUE) {
            const IEEEFloat &ol = ix == Tri::TRUE ? ly : lx, &oh = ix == Tri::TRUE ? hy : hx;
            const Tri so = ix == Tri::TRUE ? sy : sx;
            if (may_contain_zero(ol, oh)) {
                if (ol.is_zero() && oh.is_zero()) return set_special(z, 0);
            } else if (so != Tri::UNDEF) {
                return set_special(z, inf_of(product_negative));
            }
        }
        if (sign_known) {
            if ((ix == Tri::FALSE && ly.is_zero() && hy.is_zero()) || (iy == Tri::FALSE && lx.is_zero() && hx.is_zero()))
                return set_special(z, zero_of(product_negative));
        }
    } else {
        // division; an infinite quotient needs a finite numerator, a zero
        // quotient a finite numerator over an infinite divisor or a zero
        // over a non-zero
        const bool x_finite = !may_be_inf(lx, hx), y_finite = !may_be_inf(ly, hy);
        if (ix == Tri::TRUE) {
            if (iy == Tri::TRUE) return set_special(z, 0);
            if (sy != Tri::UNDEF && y_finite) return set_special(z, inf_of(product_negative));
        } else if (iy == Tri::TRUE && sx != Tri::UNDEF && x_finite) {
            return set_special(z, zero_of(product_negative));
        }
        if (x == y && may_contain_zero(ly, hy)) {
            // x / x: one, or a NaN where x may be a zero or infinite
            IEEEFloat l = fp_nan(lx.get_e(), lx.get_m()), h = fp_inf(lx.get_e(), lx.get_m(), false);
            bool nan_possible = true;
            same_operand_bounds(3, 0, 0, lx, hx, l, h, nan_possible);
            if (total_less(h, hi(z))) return set_upper(z, h), z;
            return evaluate_singletons(i, op, z, true);
        }
        if (may_contain_zero(ly, hy)) {
            if (!same_value(ly, hy)) return evaluate_singletons(i, op, z, true);
            if (lx.is_zero() && hx.is_zero()) return set_special(z, 0);
            if (!sign_known || may_contain_zero(lx, hx)) return evaluate_singletons(i, op, z, true);
            return set_special(z, inf_of(product_negative));
        }
        if (same_value(lx, hx) && lx.is_zero() && sign_known) return set_special(z, zero_of(product_negative));
    }

    const unsigned ml = rounding_mode_of(i.rounding, true), mu = rounding_mode_of(i.rounding, false);
    // single operands under ties away from zero: the one result, not the
    // two directed roundings around it
    if (ml != mu && same_value(lx, hx) && same_value(ly, hy) && exact_mode_of(i.rounding) >= 0)
        return evaluate_singletons(i, op, z, true);
    IEEEFloat l, h;
    bool nan_possible = false;
    switch (op) {
    case Op::ADD:
        l = apply_op(0, lx, ly, ml);
        h = apply_op(0, hx, hy, mu);
        nan_possible = (may_be_pinf(hx) && may_be_ninf(ly)) || (may_be_ninf(lx) && may_be_pinf(hy));
        break;
    case Op::SUB:
        l = apply_op(1, lx, hy, ml);
        h = apply_op(1, hx, ly, mu);
        nan_possible = (may_be_pinf(hx) && may_be_pinf(hy)) || (may_be_ninf(lx) && may_be_ninf(ly));
        break;
    case Op::MUL:
    case Op::DIV: {
        const int o = op == Op::MUL ? 2 : 3;
        l = min_value(min_value(min_value(corner(o, lx, ly, ml, false), corner(o, lx, hy, ml, false)),
                                corner(o, hx, ly, ml, false)),
                      corner(o, hx, hy, ml, false));
        h = max_value(max_value(max_value(corner(o, hx, hy, mu, true), corner(o, hx, ly, mu, true)),
                                corner(o, lx, hy, mu, true)),
                      corner(o, lx, ly, mu, true));
        if (op == Op::MUL)
            nan_possible = (may_be_inf(lx, hx) && may_contain_zero(ly, hy)) ||
                           (may_be_inf(ly, hy) && may_contain_zero(lx, hx));
        else
            nan_possible = may_be_inf(lx, hx) && may_be_inf(ly, hy);
        break;
    }
    }
    // x op x: the corners of the intervals are independent values, which x
    // and x are not (x - x is a zero or a NaN, never negative); without
    // this the search tells the two apart only by fixing x.
    if (x == y) same_operand_bounds(int(op), ml, mu, lx, hx, l, h, nan_possible);
    if (nan_possible) l.set_nan();
    bool changed = false;
    if (!l.is_nan() && total_less(lo(z), l)) set_lower(z, l), changed = true;
    if (!h.is_nan() && total_less(h, hi(z))) return set_upper(z, h), z;
    if (changed) return z;
    return evaluate_singletons(i, op, z, true);
}

const Term *FpPropagationEngine::proj_add_direct(const FpRuleInstance &i) { return direct_arith(i, Op::ADD); }
const Term *FpPropagationEngine::proj_sub_direct(const FpRuleInstance &i) { return direct_arith(i, Op::SUB); }
const Term *FpPropagationEngine::proj_mul_direct(const FpRuleInstance &i) { return direct_arith(i, Op::MUL); }
const Term *FpPropagationEngine::proj_div_direct(const FpRuleInstance &i) { return direct_arith(i, Op::DIV); }

// One bound of an operand from a bound t of z and a bound of the other
// operand: t is first stepped outward (z >= t means the exact result lies
// above the value before t), then the operation is done rounding both ways.
IEEEFloat FpPropagationEngine::inverse_bound(Op op, bool lower_side, const IEEEFloat &a, const IEEEFloat &b,
                                             bool z_first)
{
    IEEEFloat t = z_first ? a : b;
    const IEEEFloat &o = z_first ? b : a;
    bool stepped = false;
    // z >= +0 already means the exact result is not negative, z <= -0 that
    // it is not positive; z >= -0 allows a negative result that rounded to
    // -0, so that bound is stepped like any other
    const bool exact_side = t.is_zero() && t.is_negative() != lower_side;
    if (!(exact_side && !o.is_zero())) {
        stepped = true;
        if (lower_side && t.is_zero() && !t.is_negative())
            t.set_zero(true);
        else if (!lower_side && t.is_zero() && t.is_negative())
            t.set_zero(false);
        else if (t.is_inf() && t.is_negative() == lower_side)
            stepped = false; // nothing lies beyond an infinity
        else
            t.next_value(!lower_side);
    }
    const IEEEFloat &p = z_first ? t : a, &q = z_first ? b : t;
    IEEEFloat up = apply_op(int(op), p, q, 2), down = apply_op(int(op), p, q, 3);
    if (same_value(up, down)) {
        if (stepped && !up.is_inf() && !up.is_nan()) return lower_side ? succ_value(up, true) : pred_value(up, true);
        return up;
    }
    return lower_side ? up : down;
}

// which: 1 narrows x, 2 narrows y.
const Term *FpPropagationEngine::inverse_arith(const FpRuleInstance &i, Op op, int which)
{
    const Term *z = i.result, *w = which == 1 ? i.x : i.y, *u = which == 1 ? i.y : i.x;
    if (nan_status(w) == Tri::TRUE) return evaluate_singletons(i, op, w, false);
    const Tri nz = nan_status(z), nu = nan_status(u);
    if (nz == Tri::TRUE || nu == Tri::TRUE) return evaluate_singletons(i, op, w, false);
    if (nz == Tri::UNDEF || nu == Tri::UNDEF) return nullptr;
    const IEEEFloat lz = lo(z), hz = hi(z), lu = lo(u), hu = hi(u);
    if (w == u && op != Op::ADD) {
        // a number z = w op w is one value or range whatever w: w - w the
        // zero of the mode, w * w at least +0, w / w one; no w gives a z
        // outside it
        const uint64_t e = lz.get_e(), m = lz.get_m();
        IEEEFloat from = fp_zero(e, m, false), to = fp_inf(e, m, false);
        if (op == Op::SUB) {
            from = fp_zero(e, m, rounding_mode_of(i.rounding, true) == 3);
            to = fp_zero(e, m, rounding_mode_of(i.rounding, false) == 3);
        } else if (op == Op::DIV) {
            from.next_value(true);
            from.div(IEEEFloat(from));
            to = from;
        }
        if (total_less(hz, from) || total_less(to, lz)) return make_empty(w), w;
    }
    IEEEFloat l, h;
    if (op == Op::ADD) {
        // w = z - u
        l = inverse_bound(Op::SUB, true, lz, hu, true);
        h = inverse_bound(Op::SUB, false, hz, lu, true);
    } else if (op == Op::SUB && which == 1) {
        // x = z + y
        l = inverse_bound(Op::ADD, true, lz, lu, true);
        h = inverse_bound(Op::ADD, false, hz, hu, true);
    } else if (op == Op::SUB) {
        // y = x - z
        l = inverse_bound(Op::SUB, false, lu, hz, false);
        h = inverse_bound(Op::SUB, true, hu, lz, false);
    } else {
        // w = z / u (multiplication), x = z * y, y = x / z (division)
        const bool guard_zero = (op == Op::DIV && which == 2) ? may_contain_zero(lz, hz) : may_contain_zero(lu, hu);
        if (guard_zero) return evaluate_singletons(i, op, w, false);
        IEEEFloat c[4];
        if (op == Op::DIV && which == 2) {
            c[0] = inverse_bound(Op::DIV, true, lu, lz, false);
            c[1] = inverse_bound(Op::DIV, true, hu, lz, false);
            c[2] = inverse_bound(Op::DIV, false, lu, hz, false);
            c[3] = inverse_bound(Op::DIV, false, hu, hz, false);
        } else {
            const Op inv = op == Op::MUL ? Op::DIV : Op::MUL;
            c[0] = inverse_bound(inv, true, lz, lu, true);
            c[1] = inverse_bound(inv, true, lz, hu, true);
            c[2] = inverse_bound(inv, false, hz, lu, true);
            c[3] = inverse_bound(inv, false, hz, hu, true);
        }
        // an undefined corner (inf / inf, 0 * inf) leaves the hull open on
        // both sides
        for (const IEEEFloat &v : c)
            if (v.is_nan()) return evaluate_singletons(i, op, w, false);
        l = min_value(min_value(min_value(c[0], c[1]), c[2]), c[3]);
        h = max_value(max_value(max_value(c[0], c[1]), c[2]), c[3]);
    }
    if (write_bounds(w, l, h)) return w;
    return evaluate_singletons(i, op, w, false);
}

const Term *FpPropagationEngine::proj_add_inv1(const FpRuleInstance &i) { return inverse_arith(i, Op::ADD, 1); }
const Term *FpPropagationEngine::proj_add_inv2(const FpRuleInstance &i) { return inverse_arith(i, Op::ADD, 2); }
const Term *FpPropagationEngine::proj_sub_inv1(const FpRuleInstance &i) { return inverse_arith(i, Op::SUB, 1); }
const Term *FpPropagationEngine::proj_sub_inv2(const FpRuleInstance &i) { return inverse_arith(i, Op::SUB, 2); }
const Term *FpPropagationEngine::proj_mul_inv1(const FpRuleInstance &i) { return inverse_arith(i, Op::MUL, 1); }
const Term *FpPropagationEngine::proj_mul_inv2(const FpRuleInstance &i) { return inverse_arith(i, Op::MUL, 2); }
const Term *FpPropagationEngine::proj_div_inv1(const FpRuleInstance &i) { return inverse_arith(i, Op::DIV, 1); }
const Term *FpPropagationEngine::proj_div_inv2(const FpRuleInstance &i) { return inverse_arith(i, Op::DIV, 2); }

// Negation is exact and reverses the order: z = -x narrows z from x and,
// with the roles exchanged, x from z.
const Term *FpPropagationEngine::neg_body(const FpRuleInstance &i, const Term *z, const Term *x)
{
    FpRuleInstance flipped = i;
    flipped.result = z;
    flipped.x = x;
    if (nan_status(z) == Tri::TRUE) return evaluate_unary(flipped, true, z, true);
    const Tri nx = nan_status(x);
    if (nx == Tri::TRUE) return restrict_nan(z, true), z;
    if (nx == Tri::UNDEF) return nullptr;
    IEEEFloat l = hi(x), h = lo(x);
    l.negate();
    h.negate();
    bool changed = false;
    if (total_less(lo(z), l)) set_lower(z, l), changed = true;
    if (total_less(h, hi(z))) return set_upper(z, h), z;
    if (changed) return z;
    return evaluate_unary(flipped, true, z, true);
}

const Term *FpPropagationEngine::proj_neg_direct(const FpRuleInstance &i) { return neg_body(i, i.result, i.x); }
const Term *FpPropagationEngine::proj_neg_inv(const FpRuleInstance &i) { return neg_body(i, i.x, i.result); }

const Term *FpPropagationEngine::proj_cast_direct(const FpRuleInstance &i)
{
    const Term *z = i.result, *x = i.x;
    if (nan_status(z) == Tri::TRUE) return evaluate_unary(i, false, z, true);
    const Tri nx = nan_status(x);
    if (nx == Tri::TRUE) return restrict_nan(z, true), z;
    uint64_t e = 0, m = 0;
    fp_format(tm_, z, e, m);
    if (nx == Tri::FALSE && current_domain(x).is_singleton() &&
        rounding_mode_of(i.rounding, true) != rounding_mode_of(i.rounding, false) && exact_mode_of(i.rounding) >= 0) {
        if (nan_status(z) == Tri::UNDEF) restrict_nan(z, false);
        return evaluate_unary(i, false, z, true);
    }
    const IEEEFloat l = convert_to(lo(x), e, m, rounding_mode_of(i.rounding, true));
    const IEEEFloat h = convert_to(hi(x), e, m, rounding_mode_of(i.rounding, false));
    bool changed = false;
    if (nan_status(z) == Tri::UNDEF && nx == Tri::FALSE) restrict_nan(z, false), changed = true;
    if (!l.is_nan() && total_less(lo(z), l)) set_lower(z, l), changed = true;
    if (!h.is_nan() && total_less(h, hi(z))) return set_upper(z, h), z;
    if (changed) return z;
    return evaluate_unary(i, false, z, true);
}

// x from z = cast(x): the values of x that round into [lo(z), hi(z)] lie
// strictly between the neighbours of those bounds in z's format, whatever
// the two formats and the rounding mode.
const Term *FpPropagationEngine::proj_cast_inv(const FpRuleInstance &i)
{
    const Term *z = i.result, *x = i.x;
    if (nan_status(x) == Tri::TRUE) return evaluate_unary(i, false, x, false);
    const Tri nz = nan_status(z);
    if (nz == Tri::TRUE) return restrict_nan(x, true), x;
    uint64_t e = 0, m = 0;
    fp_format(tm_, x, e, m);
    IEEEFloat l = lo(z), h = hi(z);
    if (!l.is_nan()) l = convert_to(pred_value(l, false), e, m, 3);
    if (!h.is_nan()) h = convert_to(succ_value(h, false), e, m, 2);
    bool changed = false;
    if (nan_status(x) == Tri::UNDEF && nz == Tri::FALSE) restrict_nan(x, false), changed = true;
    if (write_bounds(x, l, h)) changed = true;
    if (changed) return x;
    return evaluate_unary(i, false, x, false);
}

} // namespace drev::fp
