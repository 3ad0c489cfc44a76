// Boolean connectives, term if-then-else and equality of non-arithmetic terms.
#include "smt/simplify/simplifiers.h"

#include <utility>

namespace drev::termsimpl {

namespace {

// Simplifies connectives and equalities by comparing term pointers, which works because equal
// terms are interned once. A call returns an operand or a constant when the result is decided, and
// otherwise interns the term, with the operands of symmetric operators in a fixed order. Array
// equalities go further: stores are sorted, and two array values are read into maps and compared
// entry by entry. That comparison asks make_equal about the elements, so nested arrays are settled
// by the same means.
bool is_true(const TermManager &tm, const Term *t) { return t->get_symbol() == tm.get_true_symbol(); }
bool is_false(const TermManager &tm, const Term *t) { return t->get_symbol() == tm.get_false_symbol(); }
bool is_not_of(const TermManager &tm, const Term *a, const Term *b)
{
    return a->get_symbol() == tm.get_not_symbol() && a->get_arg(0) == b;
}
// One of a, b is the negation of the other (only when their symbols differ).
bool complementary(const TermManager &tm, const Term *a, const Term *b)
{
    return a->get_symbol() != b->get_symbol() && (is_not_of(tm, a, b) || is_not_of(tm, b, a));
}
// For symmetric operators with two arguments: the smaller id goes first, so that both ways of
// writing the term share one node.
const Term *build_ordered(TermManager &tm, const Symbol *f, Args &args)
{
    if (args[0]->get_id() > args[1]->get_id()) {
        std::swap(args[0], args[1]);
    }
    return tm.intern_term(f, args);
}

} // namespace

// Gives 0 for a term that is not a bit-vector, so a caller that subtracts from the width must know
// the type.
uint64_t bv_width(const TermManager &tm, const Term *t)
{
    uint64_t w = 0;
    return tm.is_bv_type(t->get_type(), &w) ? w : 0;
}

const Term *AndSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    const Term *a = args[0], *b = args[1];
    // Each of the three cases leaves a as the answer: a repeated operand, a neutral true in b, or
    // a false a that decides the conjunction.
    if (a == b || is_true(tm, b) || is_false(tm, a)) {
        return a;
    }
    if (is_true(tm, a) || is_false(tm, b)) {
        return b;
    }
    if (complementary(tm, a, b)) {
        return tm.get_false_term();
    }
    return build_ordered(tm, f, args);
}

const Term *OrSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    const Term *a = args[0], *b = args[1];
    // The dual of the conjunction: here true decides and false is neutral.
    if (a == b || is_true(tm, a) || is_false(tm, b)) {
        return a;
    }
    if (is_true(tm, b) || is_false(tm, a)) {
        return b;
    }
    if (complementary(tm, a, b)) {
        return tm.get_true_term();
    }
    return build_ordered(tm, f, args);
}

const Term *NotSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    const Term *a = args[0];
    if (is_true(tm, a)) {
        return tm.get_false_term();
    }
    if (is_false(tm, a)) {
        return tm.get_true_term();
    }
    // A double negation is stripped, which also lets the complement tests look through a single
    // negation only.
    if (a->get_symbol() == tm.get_not_symbol()) {
        return a->get_arg(0);
    }
    return tm.intern_term(f, args);
}

const Term *IffSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    const Term *a = args[0], *b = args[1];
    if (a == b) {
        return tm.get_true_term();
    }
    if (is_true(tm, a)) {
        return b;
    }
    if (is_true(tm, b)) {
        return a;
    }
    // Equivalence with false is negation; make_not is used so that a negated operand loses its
    // negation rather than gaining a second.
    if (is_false(tm, a)) {
        return tm.make_not(b);
    }
    if (is_false(tm, b)) {
        return tm.make_not(a);
    }
    if (complementary(tm, a, b)) {
        return tm.get_false_term();
    }
    return build_ordered(tm, f, args);
}

const Term *TermIteSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    if (is_true(tm, args[0])) {
        return args[1];
    }
    if (is_false(tm, args[0])) {
        return args[2];
    }
    // With equal branches the condition does not matter.
    if (args[1] == args[2]) {
        return args[1];
    }
    return tm.intern_term(f, args);
}

const Term *GenericEqSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    const Term *a = args[0], *b = args[1];
    if (a == b) {
        return tm.get_true_term();
    }
    bool na = is_numeral(tm, a), nb = is_numeral(tm, b);
    // Identical terms have returned above, so two numerals that get here are different values.
    if (na && nb) {
        return tm.get_false_term();
    }
    if (tm.is_array_type(a->get_type())) {
        // Constant arrays are equal exactly when their elements are.
        if (tm.is_array_const(a->get_symbol()) && tm.is_array_const(b->get_symbol())) {
            return tm.make_equal(a->get_arg(0), b->get_arg(0));
        }
        const Term *sa = sort_numeral_runs(tm, a), *sb = sort_numeral_runs(tm, b);
        // The equality starts again on the sorted arrays. This ends because sorted arrays must
        // come back unchanged from sort_numeral_runs; one that kept returning new terms would
        // repeat without end.
        if (sa != a || sb != b) {
            return tm.make_equal(sa, sb);
        }
        if (is_value_term(tm, a, true) && is_value_term(tm, b, true)) {
            // A result of 0 is undecided, and the equality is then built as an ordinary term.
            int c = compare_array_values(tm, a, b);
            if (c < 0) {
                return tm.get_false_term();
            }
            if (c > 0) {
                return tm.get_true_term();
            }
        }
    }
    // A numeral goes second whatever the ids; without numerals the smaller id goes first.
    if (na && !nb) {
        std::swap(args[0], args[1]);
    } else if (!na && !nb && a->get_id() > b->get_id()) {
        std::swap(args[0], args[1]);
    }
    return tm.intern_term(f, args);
}

bool is_value_term(const TermManager &tm, const Term *t, bool at_names)
{
    // The loop follows the array under each store, so a long chain of stores costs no recursion
    // depth. Only indices, stored elements and the element of a constant array recurse.
    for (;;) {
        const Type *ty = t->get_type();
        const Symbol *s = t->get_symbol();
        if (ty == tm.get_bool_type()) {
            return s == tm.get_true_symbol() || s == tm.get_false_symbol();
        }
        if (ty == tm.get_real_type() || ty == tm.get_int_type() || tm.is_bv_type(ty) || tm.is_fp_type(ty)) {
            return tm.get_number(s, nullptr);
        }
        if (tm.is_fp_rounding_type(ty)) {
            return tm.is_fprounding_constant(s);
        }
        if (tm.is_array_type(ty)) {
            if (tm.is_array_const(s)) {
                return is_value_term(tm, t->get_arg(0), at_names);
            }
            if (tm.is_array_write(s)) {
                if (!is_value_term(tm, t->get_arg(1), at_names) || !is_value_term(tm, t->get_arg(2), at_names)) {
                    return false;
                }
                t = t->get_arg(0);
                continue;
            }
            return false;
        }
        // In the remaining sorts a name starting with @ counts as a value, and only if the caller
        // asks for it.
        return at_names && s->name[0] == '@';
    }
}

namespace {

// The stores of an array value, outermost store winning; false when the
// chain does not end in a constant array.
bool read_array_value(const TermManager &tm, const Term *a, TermMap &content, const Term *&dflt)
{
    std::vector<const Term *> stores;
    while (tm.is_array_write(a->get_symbol())) {
        stores.push_back(a);
        a = a->get_arg(0);
    }
    if (!tm.is_array_const(a->get_symbol())) {
        return false;
    }
    dflt = a->get_arg(0);
    // From the innermost store outwards, so that a later write replaces an earlier one:
    // store(store(K(0), i, 1), i, 2) leaves 2 at i.
    for (auto it = stores.rbegin(); it != stores.rend(); ++it) {
        content[(*it)->get_arg(1)] = (*it)->get_arg(2);
    }
    return true;
}

// Whether the indices stored in a and b together are every value of the
// array type's index sort (a bit-vector sort of a few bits, whose values are
// different terms).
bool covers_index_sort(const TermManager &tm, const Type *array_type, const TermMap &a, const TermMap &b)
{
    const Type *index = nullptr;
    Number card;
    if (!tm.is_array_type(array_type, &index) || !tm.is_bv_type(index) || !tm.get_type_cardinality(index, &card)) {
        return false;
    }
    int64_t stored = int64_t(a.size());
    for (const auto &entry : b) {
        // Indices in both maps count once. With one-bit indices, #b0 stored in a and #b1 in b make
        // 2, which is the whole sort.
        stored += a.contains(entry.first) ? 0 : 1;
    }
    return !(Number(stored) < card);
}

} // namespace

// Returns 1 for equal, -1 for different and 0 when it cannot tell, also when a chain of stores
// does not end in a constant array.
int compare_array_values(TermManager &tm, const Term *a, const Term *b)
{
    TermMap ca, cb;
    const Term *da = nullptr, *db = nullptr;
    if (!read_array_value(tm, a, ca, da) || !read_array_value(tm, b, cb, db)) {
        return 0;
    }
    auto judge = [&](const Term *x, const Term *y) {
        const Term *e = tm.make_equal(x, y);
        if (e == tm.get_false_term()) {
            return -1;
        }
        return e == tm.get_true_term() ? 1 : 0;
    };
    // The defaults meet only at an index neither array writes. A small index
    // sort may have none left: over one-bit indices
    // store(store(K(0), #b0, 1), #b1, 1) is K(1). When the stored indices
    // cover the sort, the stored elements alone decide.
    int r = covers_index_sort(tm, a->get_type(), ca, cb) ? 1 : judge(da, db);
    // Defaults that differ settle the matter, as some index is written by neither array. Undecided
    // ones end the comparison with 0.
    if (r != 1) {
        return r;
    }
    for (auto &entry : ca) {
        auto it = cb.find(entry.first);
        if (it != cb.end()) {
            r = judge(entry.second, it->second);
            // Matched entries are removed, so the loop below sees only indices that b alone writes
            // and compares them with the default of a.
            cb.erase(it);
        } else {
            // An index only a writes reads as the default in b. Thus store(K(0), i, 0) equals
            // K(0), while store(K(0), i, 5) differs.
            r = judge(entry.second, db);
        }
        if (r != 1) {
            return r;
        }
    }
    for (auto &entry : cb) {
        r = judge(entry.second, da);
        if (r != 1) {
            return r;
        }
    }
    return 1;
}

} // namespace drev::termsimpl
