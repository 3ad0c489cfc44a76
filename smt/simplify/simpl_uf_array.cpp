// Arithmetic arguments of declared functions and arrays, array identities,
// and the integer/bit-vector conversions.
#include <algorithm>

#include "smt/simplify/simplifiers.h"
#include "smt/terms/index_offsets.h"

namespace drev::termsimpl {

const Term *UfArgArithSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    canonicalise(tm, args);
    return tm.intern_term(f, args);
}

void UfArgArithSimpl::canonicalise(TermManager &tm, Args &args)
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
}

// A read passes down the stores whose index its own index differs from by
// the terms alone (two numerals of different values, or one base plus
// different constants), and takes the element of a store at an index equal
// to its own the same way. Over stores at pinned or base-plus-offset
// addresses the read is the element written or a read of the memory below,
// and the array solver needs no read-over-write lemma to connect them. The
// walk stops at the first store it cannot decide, and after a bounded
// number of stores, so a read over a long chain costs a bounded walk.
const Term *ArrayReadSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    constexpr size_t max_passed = 256;
    uf_.canonicalise(tm, args);
    const Term *B = args[0], *i = args[1];
    for (size_t passed = 0; passed < max_passed && tm.is_array_write(B->get_symbol()); ++passed) {
        int same = compare_index_terms(tm, B->get_arg(1), i);
        if (same > 0) {
            return B->get_arg(2);
        }
        if (same == 0) {
            break;
        }
        B = B->get_arg(0);
    }
    if (tm.is_array_const(B->get_symbol())) {
        return B->get_arg(0);
    }
    args[0] = B;
    return tm.intern_term(f, args);
}

// Stores at two different numerals commute, so a run of them is kept in
// one order, the smallest index innermost: store(store(B, 2, w), 1, v) is
// store(store(B, 1, v), 2, w). Two chains that write the same elements at
// the same numerals in different orders (or that overwrite one of them
// again) become one term, and their equality is decided when the terms are
// built instead of by extensionality and a case split over every index of
// both chains. The new store sinks below the stores of greater numerals just
// above it, where it meets a store at its own index (the overwrite rule
// above then drops that one) or a store it belongs above; the stores it
// passed are rebuilt over it as they were. A run longer than the bound is
// left as it is, so a chain built in the opposite order costs a bounded
// number of terms per store.
const Term *ArrayWriteSimpl::sink_numeral_store(TermManager &tm, const Symbol *f, Args &args)
{
    constexpr size_t max_run = 64;
    Number ni, nj;
    if (!tm.get_number(args[1]->get_symbol(), &ni)) {
        return nullptr;
    }
    std::vector<const Term *> passed;
    const Term *b = args[0];
    while (tm.is_array_write(b->get_symbol()) && tm.get_number(b->get_arg(1)->get_symbol(), &nj) && ni < nj) {
        if (passed.size() == max_run) {
            return nullptr;
        }
        passed.push_back(b);
        b = b->get_arg(0);
    }
    if (passed.empty()) {
        return nullptr;
    }
    // b's index is no numeral above i: the nested build sinks no further
    const Term *acc = tm.make_array_write(b, args[1], args[2]);
    for (auto it = passed.rbegin(); it != passed.rend(); ++it) {
        args.assign({acc, (*it)->get_arg(1), (*it)->get_arg(2)});
        acc = tm.intern_term(f, args);
    }
    return acc;
}

// Whether A holds v at i already, by the terms alone: v is the read of A at
// i, or of an array below stores whose indices differ from i (as a read
// passes them), or the element of such a store at i or of a constant array
// there. Storing v again changes nothing. Two byte swaps at pinned addresses
// put back at each address the read of the memory below there: the stores
// drop and the memory is the same term again.
bool ArrayWriteSimpl::holds_already(TermManager &tm, const Term *A, const Term *i, const Term *v)
{
    constexpr size_t max_passed = 256;
    const bool read = tm.is_array_read(v->get_symbol()) && v->get_arg(1) == i;
    for (size_t passed = 0;; ++passed) {
        if (read && v->get_arg(0) == A) {
            return true;
        }
        if (passed == max_passed || !tm.is_array_write(A->get_symbol())) {
            break;
        }
        const int same = compare_index_terms(tm, A->get_arg(1), i);
        if (same != 0) {
            if (same > 0) {
                return A->get_arg(2) == v;
            }
            A = A->get_arg(0);
        } else {
            return false;
        }
    }
    return tm.is_array_const(A->get_symbol()) && A->get_arg(0) == v;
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
        if (!r && holds_already(tm, A, i, v)) {
            r = A;
        }
        if (!r) {
            if (const Term *sorted = sink_numeral_store(tm, f, args)) {
                return sorted;
            }
            return uf_.simplify(tm, f, args);
        }
        if (r->get_symbol() != f) {
            return r;
        }
        // r is a store again: go on with its parts (each pass moves inwards).
        args.assign({r->get_arg(0), r->get_arg(1), r->get_arg(2)});
    }
}

// The store simplifier sorts a run of numeral stores only while the new
// store sinks past a bounded number of others, so that building a long chain
// stays linear; two long chains that write the same numerals in two orders
// then stay two terms, and their equality took extensionality and a case
// split over every index of both chains. At an equality of arrays each side
// is sorted once, in n log n steps and with n new stores, however long its
// runs: two chains of 150 stores each at shuffled numerals on either side of
// a store at a variable took 10 s against 0.06 s for 75 each.
const Term *sort_numeral_runs(TermManager &tm, const Term *x)
{
    struct Store {
        Number index;
        const Term *write;
    };
    // Every equality of arrays comes here, most of them over sorted chains:
    // the test walks the chain without collecting it.
    {
        bool sorted = true;
        Number outer, inner;
        bool outer_numeral = false;
        for (const Term *t = x; sorted && tm.is_array_write(t->get_symbol()); t = t->get_arg(0)) {
            const bool numeral = tm.get_number(t->get_arg(1)->get_symbol(), &inner);
            if (numeral && outer_numeral && !(inner < outer)) sorted = false;
            outer_numeral = numeral;
            if (numeral) outer = inner;
        }
        if (sorted) return x;
    }
    // the stores from the top down
    std::vector<const Term *> chain;
    for (const Term *t = x; tm.is_array_write(t->get_symbol()); t = t->get_arg(0)) chain.push_back(t);
    const Term *acc = chain.back()->get_arg(0);
    std::vector<Store> run;
    auto flush = [&]() {
        // the run is listed from the inside out, and the stable sort keeps
        // that order among the stores at one numeral: the last of them is
        // the outer one, whose element the chain holds there
        std::stable_sort(run.begin(), run.end(), [](const Store &p, const Store &q) { return p.index < q.index; });
        for (size_t k = 0; k < run.size(); ++k) {
            if (k + 1 < run.size() && run[k + 1].index == run[k].index) continue;
            acc = tm.make_array_write(acc, run[k].write->get_arg(1), run[k].write->get_arg(2));
        }
        run.clear();
    };
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Term *t = *it;
        Number v;
        if (tm.get_number(t->get_arg(1)->get_symbol(), &v)) {
            run.push_back({v, t});
            continue;
        }
        flush();
        acc = tm.make_array_write(acc, t->get_arg(1), t->get_arg(2));
    }
    flush();
    return acc;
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
