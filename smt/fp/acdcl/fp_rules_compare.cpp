// Projection rules of the literals: term equality, fp.eq, fp.lt and fp.leq
// in both polarities, and the classification predicates.
//
// Zeros: fp.leq and fp.eq hold between -0 and +0, but the interval order
// puts -0 just below +0. A bound copied from the other operand is therefore
// widened to the other zero (an upper bound -0 becomes +0, a lower bound +0
// becomes -0) before it narrows the target; copied as it is, "x <= y" with
// y at most -0 would cut off x = +0, which satisfies it.
#include "smt/fp/acdcl/fp_propagation.h"

namespace drev::fp {

namespace {

IEEEFloat widen_upper(const IEEEFloat &v)
{
    IEEEFloat r = v;
    if (r.is_zero() && r.is_negative()) r.set_zero(false);
    return r;
}

IEEEFloat widen_lower(const IEEEFloat &v)
{
    IEEEFloat r = v;
    if (r.is_zero() && !r.is_negative()) r.set_zero(true);
    return r;
}

} // namespace

// a <= b (strict: a < b), target a. f: the target may lose its NaN. The
// strict step below a zero bound skips the other zero: a < +0 and a < -0
// both mean a is negative and not zero.
const Term *FpPropagationEngine::cut_upper(const Term *a, const Term *b, bool f, bool strict)
{
    bool changed = false;
    if (nan_status(b) == Tri::TRUE) return make_empty(a), a;
    if (!nan_prologue(a, f, changed)) return nullptr;
    const IEEEFloat v = strict ? pred_value(hi(b), false) : widen_upper(hi(b));
    if (total_less(v, hi(a))) return set_upper(a, v), a;
    return changed ? a : nullptr;
}

// a <= b (strict: a < b), target b.
const Term *FpPropagationEngine::raise_lower(const Term *a, const Term *b, bool f, bool strict)
{
    bool changed = false;
    if (nan_status(a) == Tri::TRUE) return make_empty(b), b;
    if (!nan_prologue(b, f, changed)) return nullptr;
    const IEEEFloat v = strict ? succ_value(lo(a), false) : widen_lower(lo(a));
    if (total_less(lo(b), v)) return set_lower(b, v), b;
    return changed ? b : nullptr;
}

// The target of a comparison is not a NaN: false when nothing can be said
// (the target is a NaN, or may be one and may not lose it).
bool FpPropagationEngine::nan_prologue(const Term *t, bool f, bool &changed)
{
    const Tri n = nan_status(t);
    if (n == Tri::TRUE) return false;
    if (n == Tri::UNDEF) {
        if (!f) return false;
        restrict_nan(t, false);
        changed = true;
    }
    return true;
}

const Term *FpPropagationEngine::le_cut_upper(const Term *a, const Term *b, bool f) { return cut_upper(a, b, f, false); }
const Term *FpPropagationEngine::le_raise_lower(const Term *a, const Term *b, bool f)
{
    return raise_lower(a, b, f, false);
}
const Term *FpPropagationEngine::lt_cut_upper(const Term *a, const Term *b, bool f) { return cut_upper(a, b, f, true); }
const Term *FpPropagationEngine::lt_raise_lower(const Term *a, const Term *b, bool f)
{
    return raise_lower(a, b, f, true);
}

// A comparison of a term with itself says only whether it is a NaN; the
// interval rules would creep toward that one representable step at a time
// (x < x lowers x's upper bound by one value per propagation).
const Term *FpPropagationEngine::same_operands(const Term *x, int outcome)
{
    switch (outcome) {
    case 0: // never holds
        return make_empty(x), x;
    case 1: // holds exactly when x is not a NaN
        if (nan_status(x) == Tri::TRUE) return make_empty(x), x;
        if (nan_status(x) == Tri::UNDEF) return restrict_nan(x, false), x;
        return nullptr;
    case 2: // holds exactly when x is a NaN
        if (nan_status(x) == Tri::FALSE) return make_empty(x), x;
        if (nan_status(x) == Tri::UNDEF) return restrict_nan(x, true), x;
        return nullptr;
    default: // always holds
        return nullptr;
    }
}

const Term *FpPropagationEngine::proj_le_arg1(const FpRuleInstance &i)
{
    return i.x == i.y ? same_operands(i.x, 1) : le_cut_upper(i.x, i.y, true);
}
const Term *FpPropagationEngine::proj_le_arg2(const FpRuleInstance &i)
{
    return i.x == i.y ? same_operands(i.x, 1) : le_raise_lower(i.x, i.y, true);
}
const Term *FpPropagationEngine::proj_lt_arg1(const FpRuleInstance &i)
{
    return i.x == i.y ? same_operands(i.x, 0) : lt_cut_upper(i.x, i.y, true);
}
const Term *FpPropagationEngine::proj_lt_arg2(const FpRuleInstance &i)
{
    return i.x == i.y ? same_operands(i.x, 0) : lt_raise_lower(i.x, i.y, true);
}

// not x < y: with neither a NaN, y <= x.
const Term *FpPropagationEngine::proj_lt_neg_arg1(const FpRuleInstance &i)
{
    if (i.x == i.y) return same_operands(i.x, 3);
    if (nan_status(i.x) != Tri::FALSE || nan_status(i.y) != Tri::FALSE) return nullptr;
    return le_raise_lower(i.y, i.x, false);
}

const Term *FpPropagationEngine::proj_lt_neg_arg2(const FpRuleInstance &i)
{
    if (i.x == i.y) return same_operands(i.x, 3);
    if (nan_status(i.x) != Tri::FALSE || nan_status(i.y) != Tri::FALSE) return nullptr;
    return le_cut_upper(i.y, i.x, false);
}

// not x <= y: with neither a NaN, y < x.
const Term *FpPropagationEngine::proj_le_neg_arg1(const FpRuleInstance &i)
{
    if (i.x == i.y) return same_operands(i.x, 2);
    if (nan_status(i.x) != Tri::FALSE || nan_status(i.y) != Tri::FALSE) return nullptr;
    return lt_raise_lower(i.y, i.x, false);
}

const Term *FpPropagationEngine::proj_le_neg_arg2(const FpRuleInstance &i)
{
    if (i.x == i.y) return same_operands(i.x, 2);
    if (nan_status(i.x) != Tri::FALSE || nan_status(i.y) != Tri::FALSE) return nullptr;
    return lt_cut_upper(i.y, i.x, false);
}

// x = y as terms: NaN equals NaN, the zeros differ, so x lies in y's
// interval exactly.
const Term *FpPropagationEngine::eq_body(const Term *x, const Term *y)
{
    bool changed = false;
    const Tri nx = nan_status(x), ny = nan_status(y);
    if (nx == Tri::TRUE) {
        if (ny == Tri::FALSE) return make_empty(x), x;
        return nullptr;
    }
    if (ny == Tri::TRUE) return restrict_nan(x, true), x;
    if (nx == Tri::UNDEF && ny == Tri::FALSE) {
        restrict_nan(x, false);
        changed = true;
    }
    if (total_less(lo(x), lo(y))) {
        const IEEEFloat v = lo(y);
        set_lower(x, v);
        changed = true;
    }
    if (total_less(hi(y), hi(x))) {
        const IEEEFloat v = hi(y);
        return set_upper(x, v), x;
    }
    return changed ? x : nullptr;
}

const Term *FpPropagationEngine::proj_eq_arg1(const FpRuleInstance &i)
{
    return i.x == i.y ? same_operands(i.x, 3) : eq_body(i.x, i.y);
}
const Term *FpPropagationEngine::proj_eq_arg2(const FpRuleInstance &i) { return eq_body(i.y, i.x); }

// When y has a single value w (not NaN), w leaves the ends of x's interval.
const Term *FpPropagationEngine::exclude_single_value(const Term *x, const Term *y)
{
    bool changed = false;
    if (!same_value(lo(y), hi(y)) || lo(y).is_nan()) return nullptr;
    const IEEEFloat w = lo(y);
    if (same_value(lo(x), w)) {
        set_lower(x, succ_value(w, true));
        changed = true;
    }
    if (same_value(hi(x), w)) {
        set_upper(x, pred_value(w, true));
        changed = true;
    }
    return changed ? x : nullptr;
}

const Term *FpPropagationEngine::eq_neg_body(const Term *x, const Term *y)
{
    const Tri nx = nan_status(x), ny = nan_status(y);
    if (nx == Tri::TRUE) {
        if (ny == Tri::TRUE) return make_empty(x), x;
        return nullptr;
    }
    if (ny == Tri::TRUE) {
        if (nx == Tri::UNDEF) return restrict_nan(x, false), x;
        return nullptr;
    }
    if (ny == Tri::UNDEF) return nullptr;
    return exclude_single_value(x, y);
}

const Term *FpPropagationEngine::proj_eq_neg_arg1(const FpRuleInstance &i)
{
    return i.x == i.y ? same_operands(i.x, 0) : eq_neg_body(i.x, i.y);
}
const Term *FpPropagationEngine::proj_eq_neg_arg2(const FpRuleInstance &i) { return eq_neg_body(i.y, i.x); }

// fp.eq x y: false whenever a NaN takes part; the zeros are equal.
const Term *FpPropagationEngine::fpeq_body(const Term *x, const Term *y)
{
    bool changed = false;
    if (nan_status(y) == Tri::TRUE) return make_empty(x), x;
    const Tri nx = nan_status(x);
    if (nx == Tri::TRUE) return nullptr;
    if (nx == Tri::UNDEF) {
        restrict_nan(x, false);
        changed = true;
    }
    const IEEEFloat l = widen_lower(lo(y));
    if (total_less(lo(x), l)) {
        set_lower(x, l);
        changed = true;
    }
    const IEEEFloat h = widen_upper(hi(y));
    if (total_less(h, hi(x))) return set_upper(x, h), x;
    return changed ? x : nullptr;
}

const Term *FpPropagationEngine::proj_fpeq_arg1(const FpRuleInstance &i)
{
    return i.x == i.y ? same_operands(i.x, 1) : fpeq_body(i.x, i.y);
}
const Term *FpPropagationEngine::proj_fpeq_arg2(const FpRuleInstance &i) { return fpeq_body(i.y, i.x); }

const Term *FpPropagationEngine::fpeq_neg_body(const Term *x, const Term *y)
{
    if (nan_status(x) != Tri::FALSE || nan_status(y) != Tri::FALSE) return nullptr;
    if (lo(y).is_zero() && hi(y).is_zero()) {
        // fp.eq holds between the two zeros: a zero y keeps both zeros from
        // x's ends (excluding y's bit pattern alone left x = -0 beside
        // y = +0, a model that fails evaluation)
        bool changed = false;
        IEEEFloat s = fp_zero(lo(x).get_e(), lo(x).get_m(), false);
        s.next_value(true);
        if (lo(x).is_zero()) set_lower(x, s), changed = true;
        s.negate();
        if (hi(x).is_zero()) set_upper(x, s), changed = true;
        return changed ? x : nullptr;
    }
    return exclude_single_value(x, y);
}

const Term *FpPropagationEngine::proj_fpeq_neg_arg1(const FpRuleInstance &i)
{
    return i.x == i.y ? same_operands(i.x, 2) : fpeq_neg_body(i.x, i.y);
}
const Term *FpPropagationEngine::proj_fpeq_neg_arg2(const FpRuleInstance &i) { return fpeq_neg_body(i.y, i.x); }

// ---- classification ----

const Term *FpPropagationEngine::proj_isnan(const FpRuleInstance &i)
{
    switch (nan_status(i.x)) {
    case Tri::FALSE:
        return make_empty(i.x), i.x;
    case Tri::UNDEF:
        return restrict_nan(i.x, true), i.x;
    default:
        return nullptr;
    }
}

const Term *FpPropagationEngine::proj_isnan_neg(const FpRuleInstance &i)
{
    switch (nan_status(i.x)) {
    case Tri::TRUE:
        return make_empty(i.x), i.x;
    case Tri::UNDEF:
        return restrict_nan(i.x, false), i.x;
    default:
        return nullptr;
    }
}

// The common start of the positive classification rules: a NaN is none of
// infinite, zero or subnormal. False: the rule has ended (x emptied).
bool FpPropagationEngine::classification_prologue(const Term *x, bool &changed)
{
    const Tri n = nan_status(x);
    if (n == Tri::TRUE) {
        make_empty(x);
        changed = true;
        return false;
    }
    if (n == Tri::UNDEF) {
        restrict_nan(x, false);
        changed = true;
    }
    return true;
}

namespace {
struct Landmarks {
    IEEEFloat pinf, ninf, M, nM, pz, nz, s, ns, S, nS, Nm, nNm;
    explicit Landmarks(const IEEEFloat &like)
    {
        const uint64_t e = like.get_e(), m = like.get_m();
        pinf = fp_inf(e, m, false);
        ninf = fp_inf(e, m, true);
        M = largest_finite(e, m);
        nM = M;
        nM.negate();
        pz = fp_zero(e, m, false);
        nz = fp_zero(e, m, true);
        s = pz;
        s.next_value(true);
        ns = s;
        ns.negate();
        S = max_subnormal(e, m);
        nS = S;
        nS.negate();
        Nm = S;
        Nm.step(true);
        nNm = Nm;
        nNm.negate();
    }
};
} // namespace

const Term *FpPropagationEngine::proj_isinf(const FpRuleInstance &i)
{
    const Term *x = i.x;
    bool changed = false;
    if (!classification_prologue(x, changed)) return x;
    const Landmarks v(lo(x));
    if (total_less(hi(x), v.pinf) && !same_value(hi(x), v.ninf)) set_upper(x, v.ninf), changed = true;
    if (total_less(v.ninf, lo(x)) && !same_value(lo(x), v.pinf)) return set_lower(x, v.pinf), x;
    return changed ? x : nullptr;
}

const Term *FpPropagationEngine::proj_isinf_neg(const FpRuleInstance &i)
{
    const Term *x = i.x;
    if (nan_status(x) != Tri::FALSE) return nullptr;
    bool changed = false;
    const Landmarks v(lo(x));
    if (total_less(lo(x), v.nM)) set_lower(x, v.nM), changed = true;
    if (total_less(v.M, hi(x))) return set_upper(x, v.M), x;
    return changed ? x : nullptr;
}

const Term *FpPropagationEngine::proj_iszero(const FpRuleInstance &i)
{
    const Term *x = i.x;
    bool changed = false;
    if (!classification_prologue(x, changed)) return x;
    const Landmarks v(lo(x));
    if (total_less(lo(x), v.nz)) set_lower(x, v.nz), changed = true;
    if (total_less(v.pz, hi(x))) return set_upper(x, v.pz), x;
    return changed ? x : nullptr;
}

const Term *FpPropagationEngine::proj_iszero_neg(const FpRuleInstance &i)
{
    const Term *x = i.x;
    if (nan_status(x) != Tri::FALSE) return nullptr;
    bool changed = false;
    const Landmarks v(lo(x));
    if (lo(x).is_zero()) set_lower(x, v.s), changed = true;
    if (hi(x).is_zero()) return set_upper(x, v.ns), x;
    return changed ? x : nullptr;
}

const Term *FpPropagationEngine::proj_issubnormal(const FpRuleInstance &i)
{
    const Term *x = i.x;
    bool changed = false;
    if (!classification_prologue(x, changed)) return x;
    const Landmarks v(lo(x));
    if (total_less(lo(x), v.nS)) set_lower(x, v.nS), changed = true;
    if (total_less(v.S, hi(x))) set_upper(x, v.S), changed = true;
    if (lo(x).is_zero()) set_lower(x, v.s), changed = true;
    if (hi(x).is_zero()) return set_upper(x, v.ns), x;
    return changed ? x : nullptr;
}

const Term *FpPropagationEngine::proj_issubnormal_neg(const FpRuleInstance &i)
{
    const Term *x = i.x;
    if (nan_status(x) != Tri::FALSE) return nullptr;
    bool changed = false;
    const Landmarks v(lo(x));
    if (total_less(v.nS, lo(x))) {
        if (total_less(v.pz, lo(x))) {
            if (total_less(lo(x), v.Nm)) set_lower(x, v.Nm), changed = true;
        } else if (total_less(lo(x), v.nz)) {
            set_lower(x, v.nz), changed = true;
        }
    }
    if (total_less(hi(x), v.S)) {
        if (total_less(hi(x), v.nz)) {
            if (total_less(v.nNm, hi(x))) set_upper(x, v.nNm), changed = true;
        } else if (total_less(v.pz, hi(x))) {
            return set_upper(x, v.pz), x;
        }
    }
    return changed ? x : nullptr;
}

} // namespace drev::fp
