/*
 * Builds and looks up equalities between two terms in one fixed form, so that both argument orders
 * lead to the same interned term. Construction runs the manager with a temporary simplifier that
 * only decides trivial cases and orders the sides, then restores the previous one. Lookup applies
 * the same deciding and ordering step directly to its arguments.
 */
#include "smt/theory/interface_eq.h"

namespace drev {

namespace {
// Puts back the manager's simplifier and flag when the scope ends, also when
// term construction throws.
class SimplifierSwap {
public:
    SimplifierSwap(TermManager *tm, TermSimplifier *s)
        : tm_(tm), old_(tm->get_simplifier()), old_enabled_(tm->get_simplification_enabled())
    {
        tm_->set_simplifier(s);
        tm_->set_simplification_enabled(true);
    }
    ~SimplifierSwap()
    {
        tm_->set_simplification_enabled(old_enabled_);
        tm_->set_simplifier(old_);
    }
    SimplifierSwap(const SimplifierSwap &) = delete;
    SimplifierSwap &operator=(const SimplifierSwap &) = delete;

private:
    TermManager *tm_;
    TermSimplifier *old_;
    bool old_enabled_;
};

// The constant an equality of args[0] and args[1] is trivially, or null
// after putting the two sides in their order.
const Term *decide_or_orient(TermManager *tm, std::vector<const Term *> &args)
{
    const Term *a = args[0], *b = args[1];
    if (a == b) return tm->get_true_term();
    Number na, nb;
    bool num_a = tm->get_number(a->get_symbol(), &na);
    bool num_b = tm->get_number(b->get_symbol(), &nb);
    if (num_a && num_b) return na == nb ? tm->get_true_term() : tm->get_false_term();
    bool swap;
    // A number goes to the right of an uninterpreted term, so 3 = x becomes x = 3; in other cases
    // the smaller id comes first.
    if (num_a && !tm->is_interpreted(b->get_symbol()))
        swap = true;
    else if (num_b && !tm->is_interpreted(a->get_symbol()))
        swap = false;
    else
        swap = b->get_id() < a->get_id();
    if (swap) std::swap(args[0], args[1]);
    return nullptr;
}
} // namespace

const Term *InterfaceEqSimplifier::simplify(const Symbol *symbol, std::vector<const Term *> &args)
{
    if (!tm_->is_equality(symbol)) return tm_->intern_term(symbol, args);
    if (const Term *c = decide_or_orient(tm_, args)) return c;
    return tm_->intern_term(symbol, args);
}

const Term *make_interface_equality(TermManager *tm, const Term *a, const Term *b)
{
    InterfaceEqSimplifier simp(tm);
    // Declared after simp, so it is destroyed first and the manager never keeps a pointer to a
    // dead simplifier.
    SimplifierSwap guard(tm, &simp);
    return tm->make_equal(a, b);
}

// Must orient the arguments just as make_interface_equality does, or an equality made there would
// not be found.
const Term *find_interface_equality(TermManager *tm, const Term *a, const Term *b)
{
    std::vector<const Term *> args{a, b};
    if (const Term *c = decide_or_orient(tm, args)) return c;
    return tm->find_interned_term(tm->equal_symbol_for(a->get_type(), b->get_type()), args);
}

} // namespace drev
