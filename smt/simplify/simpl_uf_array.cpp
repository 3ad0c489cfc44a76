// Arithmetic arguments of declared functions and arrays, array identities,
// and the integer/bit-vector conversions.
#include "smt/simplify/simplifiers.h"

namespace drev::termsimpl {

const Term *UfArgArithSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    for (auto &ak : args) {
        const Type *ty = ak->get_type();
        if (ty != int_ && ty != real_) {
            continue;
        }
        coeffs_.clear();
        atoms_.clear();
        constant_ = 0;
        bool all_int = true;
        collect_linear_terms(tm, ak, nullptr, false, atoms_, coeffs_, constant_, all_int);
        scratch_.assign(2, nullptr);
        const Term *s = build_linear_sum(tm, atoms_, coeffs_, scratch_);
        const Term *r;
        if (!s) {
            r = tm.make_number(constant_);
        } else if (!constant_.is_zero()) {
            scratch_.assign({s, tm.make_number(constant_)});
            r = tm.intern_term(ty == int_ ? tm.get_int_plus_symbol() : tm.get_rat_plus_symbol(), scratch_);
        } else {
            r = s;
        }
        ak = r;
    }
    return tm.intern_term(f, args);
}

const Term *ArrayReadSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    if (tm.is_array_const(args[0]->get_symbol())) {
        return args[0]->get_arg(0);
    }
    return uf_.simplify(tm, f, args);
}

const Term *ArrayWriteSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    for (;;) {
        const Term *A = args[0], *i = args[1], *v = args[2];
        const Term *r = nullptr;
        if (tm.is_array_write(A->get_symbol()) && A->get_arg(1) == i) {
            if (A->get_arg(2) == v) {
                r = A;
            } else {
                args[0] = A->get_arg(0);
                r = uf_.simplify(tm, f, args);
            }
        } else if (tm.is_array_const(A->get_symbol()) && A->get_arg(0) == v) {
            r = A;
        }
        if (!r && tm.is_array_read(v->get_symbol()) && v->get_arg(0) == A && v->get_arg(1) == i) {
            r = A;
        }
        if (!r) {
            return uf_.simplify(tm, f, args);
        }
        if (r->get_symbol() != f) {
            return r;
        }
        // r is a store again: go on with its parts (each pass moves inwards).
        args.assign({r->get_arg(0), r->get_arg(1), r->get_arg(2)});
    }
}

const Term *IntFromUBvSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    Number v;
    if (numeral_value(tm, args[0], v)) {
        return tm.make_number(v);
    }
    return tm.intern_term(f, args);
}

const Term *IntFromSBvSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    uint64_t w = 0;
    tm.is_int_from_sbv(f, &w);
    Number v;
    if (numeral_value(tm, args[0], v)) {
        if (w > 0 && v.test_bit(w - 1)) {
            v -= Number::pow2(w);
        }
        return tm.make_number(v);
    }
    return tm.intern_term(f, args);
}

const Term *IntToBvSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    uint64_t w = 0;
    tm.is_int_to_bv(f, &w);
    const Term *x = args[0];
    Number v;
    if (numeral_value(tm, x, v)) {
        return tm.make_bv_number(bv_truncate(v, w), w);
    }
    uint64_t w2 = 0;
    if (tm.is_int_from_sbv(x->get_symbol(), &w2) && w2 <= w) {
        const Term *y = x->get_arg(0);
        return w2 == w ? y : tm.make_bv_sign_extend(w - w2, y);
    }
    if (tm.is_int_from_ubv(x->get_symbol(), &w2) && w2 <= w) {
        const Term *y = x->get_arg(0);
        return w2 == w ? y : tm.make_bv_zero_extend(w - w2, y);
    }
    return tm.intern_term(f, args);
}

} // namespace drev::termsimpl
