/*
 * Appends constraints that fix the value of one term occurrence, which itself stays in the
 * formula. Products get one implication per numeral leaf of an ITE factor, floor and congruences
 * become linear facts, and the bit-vector conversions share bv_unsigned_value, which writes a word
 * as the sum of its bits. Fresh integer constants stand for quotients and remainders.
 */
#include "smt/preprocess/construct_encoders.h"

#include "smt/preprocess/term_ite_encoder.h"
#include "smt/terms/term_manager.h"

namespace drev {

namespace {

const Term *int_constant(TermManager &tm, std::ostringstream &names, const char *prefix, const Term *t)
{
    // The stream is a reused buffer, emptied so that names do not run together. Each call makes a
    // new symbol, even for the same t, so a caller that wants the old constant must keep it.
    names.str("");
    names << "." << prefix << t->id;
    return tm.make_constant(tm.make_fresh_symbol(names.str(), tm.get_int_type()));
}

// The numeral leaves of an ITE tree with their path conditions, depth
// first, else branch before then branch; fails on a leaf that is not a
// numeral or an inner ITE reached twice.
bool collect_leaves(TermManager &tm, const Term *r, std::vector<const Term *> &conds,
                    std::vector<const Term *> &leaves)
{
    // Parallel stacks, pushed and popped together. For ite(c, 2, ite(d, 3, 5)) the leaves come out
    // as 5, 3, 2 under (not c and not d), (not c and d), c.
    std::vector<const Term *> terms{r->get_arg(1), r->get_arg(2)};
    std::vector<const Term *> paths{r->get_arg(0), tm.make_not(r->get_arg(0))};
    TermSet visited;
    while (!terms.empty()) {
        const Term *u = terms.back();
        const Term *pi = paths.back();
        terms.pop_back();
        paths.pop_back();
        if (tm.is_term_ite(u->get_symbol())) {
            // Following shared ITEs along every path could double the leaves at each level. On
            // failure conds and leaves may be partly filled and must not be used.
            if (!visited.insert(u).second) {
                return false;
            }
            terms.push_back(u->get_arg(1));
            paths.push_back(tm.make_and(pi, u->get_arg(0)));
            terms.push_back(u->get_arg(2));
            paths.push_back(tm.make_and(pi, tm.make_not(u->get_arg(0))));
        } else if (tm.get_number(u->get_symbol(), nullptr)) {
            conds.push_back(pi);
            leaves.push_back(u);
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

bool TimesIteEncoder::encode(TermManager &tm, const Term *t, std::vector<const Term *> &out)
{
    const Term *p = t->get_arg(0), *o = t->get_arg(1);
    if (!tm.is_term_ite(p->get_symbol())) {
        std::swap(p, o);
    }
    if (!tm.is_term_ite(p->get_symbol())) {
        return false;
    }
    std::vector<const Term *> conds, leaves;
    if (!collect_leaves(tm, p, conds, leaves)) {
        return false;
    }
    for (size_t i = 0; i < leaves.size(); ++i) {
        // For t = ite(c, 2, 3) * y this states c -> t = 2*y and not c -> t = 3*y; exactly one path
        // condition holds.
        out.push_back(tm.make_or(tm.make_not(conds[i]), tm.make_equal(t, tm.make_times(leaves[i], o))));
    }
    // The constraints above already define t, so a failure on the second factor does not change
    // the answer.
    if (tm.is_term_ite(o->get_symbol())) {
        conds.clear();
        leaves.clear();
        if (collect_leaves(tm, o, conds, leaves)) {
            for (size_t i = 0; i < leaves.size(); ++i) {
                out.push_back(tm.make_or(tm.make_not(conds[i]), tm.make_equal(t, tm.make_times(leaves[i], p))));
            }
        }
    }
    return true;
}

bool FloorEncoder::encode(TermManager &tm, const Term *t, std::vector<const Term *> &out)
{
    const Term *x = t->get_arg(0);
    // Together t <= x < t + 1, which one integer meets: x = -2.5 gives t = -3.
    out.push_back(tm.make_leq(t, x));
    out.push_back(tm.make_not(tm.make_leq(tm.make_plus(t, tm.make_number(Number(1))), x)));
    return true;
}

IntModCongrDefinition::IntModCongrDefinition(TermManager &tm, const Term *t, const Term *x, const Term *y)
    : tm_(tm), a_(t->get_arg(0)), y_(y)
{
    tm.is_int_mod_congr(t->get_symbol(), &m_);
    s_ = tm.make_plus(t->get_arg(1), tm.make_times(tm.make_number(m_), x));
}

const Term *IntModCongrDefinition::holds() const { return tm_.make_equal(a_, s_); }

// With m = 5, a = 14, b = 2, the values x = 2, y = 2 give 14 = 2 + 2 + 10. The range 1..4 keeps y
// from being a multiple of 5, which would let a congruent pair pass.
const Term *IntModCongrDefinition::fails() const { return tm_.make_equal(a_, tm_.make_plus(y_, s_)); }

const Term *IntModCongrDefinition::range_low() const { return tm_.make_leq(tm_.make_number(Number(1)), y_); }

const Term *IntModCongrDefinition::range_high() const { return tm_.make_leq(y_, tm_.make_number(m_ - 1)); }

bool IntModCongrEncoder::encode(TermManager &tm, const Term *t, std::vector<const Term *> &out)
{
    std::pair<const Term *, const Term *> fresh;
    if (auto known = constants_.find(t); known != constants_.end()) {
        fresh = known->second;
    } else {
        fresh = {int_constant(tm, names_, "int_mod_x_", t), int_constant(tm, names_, "int_mod_y_", t)};
        if (reuse_constants_) constants_[t] = fresh;
    }
    const IntModCongrDefinition d(tm, t, fresh.first, fresh.second);
    out.push_back(tm.make_or(tm.make_not(t), d.holds()));
    out.push_back(tm.make_or(t, d.fails()));
    // The remainder range matters only when the congruence is false. Stated
    // unconditionally it would be empty for the modulus 1 and make every
    // formula with such a congruence unsatisfiable; under "or t" it forces
    // the congruence true there instead.
    out.push_back(tm.make_or(t, tm.make_and(d.range_low(), d.range_high())));
    return true;
}

const Term *bv_unsigned_value(TermManager &tm, const Term *bv, uint64_t w, std::vector<const Term *> &out)
{
    // The ITEs made below occur only in constraints, which the formula walk does not enter, so
    // they are defined here at once.
    TermIteEncoder local(tm, false, 0, false);
    const Term *zero = tm.make_number(Number(0));
    const Term *one_bit = tm.make_bv_number(Number(1), 1);
    const Term *sum = zero;
    for (uint64_t i = 0; i < w; ++i) {
        const Term *b = tm.make_equal(tm.make_bv_extract(i, i, bv), one_bit);
        // Bit i adds 2^i when set: the word 101 gives 4 + 0 + 1 = 5.
        const Term *e = tm.make_term_ite(b, tm.make_number(Number::pow2(i)), zero);
        if (tm.is_term_ite(e->get_symbol())) {
            local.encode(tm, e, out);
        }
        sum = tm.make_plus(sum, e);
    }
    return sum;
}

bool IntFromBvEncoder::encode(TermManager &tm, const Term *t, std::vector<const Term *> &out)
{
    const Term *v = t->get_arg(0);
    uint64_t w = 0;
    tm.is_bv_type(v->get_type(), &w);
    if (tag_ != SymbolTag::INT_FROM_SBV) {
        out.push_back(tm.make_equal(t, bv_unsigned_value(tm, v, w, out)));
        return true;
    }
    // Needs w >= 1, or w - 1 wraps. A negative v is read through its negation: 1101 has n = 3, so
    // t = -3; 1000 negates to itself, so n = 8 and t = -8.
    const Term *s = tm.make_equal(tm.make_bv_extract(w - 1, w - 1, v), tm.make_bv_number(Number(1), 1));
    const Term *u = bv_unsigned_value(tm, v, w, out);
    const Term *n = bv_unsigned_value(tm, tm.make_bv_neg(v), w, out);
    // When the sign is already decided, the constraint of the other case is the only one needed.
    if (s != tm.get_true_term()) {
        out.push_back(tm.make_or(s, tm.make_equal(t, u)));
    }
    if (s != tm.get_false_term()) {
        out.push_back(tm.make_or(tm.make_not(s), tm.make_equal(t, tm.make_times(tm.make_number(Number(-1)), n))));
    }
    return true;
}

// t is x modulo 2^w: x = u + 2^w*y for x >= 0, -x = n + 2^w*y otherwise,
// with u and n the unsigned values of t and -t.
bool IntToBvEncoder::encode(TermManager &tm, const Term *t, std::vector<const Term *> &out)
{
    const Term *x = t->get_arg(0);
    uint64_t w = 0;
    tm.is_bv_type(t->get_type(), &w);
    const Term *c = tm.make_leq(tm.make_number(Number(0)), x);
    const Term *y = nullptr;
    if (auto known = constants_.find(t); known != constants_.end()) {
        y = known->second;
    } else {
        y = int_constant(tm, names_, "int2bv_y_", t);
        if (reuse_constants_) constants_[t] = y;
    }
    // y is the quotient of |x| by 2^w, so one constant serves both signs. With w = 4, x = 19 gives
    // u = 3, y = 1; x = -19 gives n = 3, y = 1 and t = 13.
    out.push_back(tm.make_leq(tm.make_number(Number(0)), y));
    const Term *u = bv_unsigned_value(tm, t, w, out);
    const Term *n = bv_unsigned_value(tm, tm.make_bv_neg(t), w, out);
    const Term *k = tm.make_times(tm.make_number(Number::pow2(w)), y);
    if (c != tm.get_false_term()) {
        out.push_back(tm.make_or(tm.make_not(c), tm.make_equal(x, tm.make_plus(u, k))));
    }
    if (c != tm.get_true_term()) {
        out.push_back(
            tm.make_or(c, tm.make_equal(tm.make_times(tm.make_number(Number(-1)), x), tm.make_plus(n, k))));
    }
    return true;
}

} // namespace drev
