/*
 * Reads term values off a SAT assignment. bit_blast_value and bit_blast_values_equal each build a
 * short-lived BitBlastModel, which holds references only, and ask it first. Inside, value tries a
 * term's own bits through from_bits and then hands over to evaluate, which calls value back with
 * evaluation switched off for each subterm, so the two never nest deeper than that. Bit reads go
 * through bit_on and var_value, so numerals and bitwise comparisons agree on undefined variables.
 */
#include "smt/bv/bit_blast_model.h"

#include <cstdint>
#include <vector>

#include "smt/utils/hash_table.h"
#include "smt/utils/number.h"

namespace drev::bv {

dpll::lbool BitBlastModel::var_value(int var, bool current) const
{
    // The current assignment is read behind a range check: a variable the engine does not have
    // counts as undefined, hence as 0 in bit_on. The stored model is asked without that check.
    if (current) {
        return var >= 0 && var < engine_.num_vars() ? engine_.value_var(var) : dpll::l_Undef;
    }
    return engine_.var_value(var);
}

const Term *BitBlastModel::from_bits(const Term *t, bool current) const
{
    std::uint64_t width = 0;
    if (!manager_.is_bv_type(t->get_symbol()->get_result_type(), &width)) {
        return nullptr;
    }
    std::vector<int> bits;
    // Null here says that the term has no bits, not that reading failed; value takes it as the
    // signal to try other ways.
    if (!clausifier_.get_bit_literals(t, bits)) {
        return nullptr;
    }
    Number value(0);
    // bits[i] is bit i of the number, least significant first: literals {1, -1, 1} give binary
    // 101, the numeral 5 of width 3.
    for (std::size_t i = 0; i < bits.size(); ++i) {
        if (bit_on(bits[i], current)) {
            value.set_bit(i, true);
        }
    }
    return manager_.make_bv_number(value, bits.size());
}

// A literal's value as from_bits reads it: the constants 1 and -1 (true and
// false, 0 too reads as false), an undefined variable as false.
bool BitBlastModel::bit_on(int l, bool current) const
{
    // The constants must be handled before dpll_var_of, since they name no variable.
    if (l <= 1 && l >= -1) {
        return l == 1;
    }
    const dpll::lbool v = var_value(dpll_var_of(l), current);
    // A negative literal inverts its variable: for l = -5 and a false variable, false != true
    // gives true. The undefined test is needed beside it, as a negated undefined literal would
    // otherwise read as true.
    return !dpll::is_undef(v) && ((v == dpll::l_True) != (l < 0));
}

int BitBlastModel::bits_equal(const Term *a, const Term *b, bool current) const
{
    if (!manager_.is_bv_type(a->get_symbol()->get_result_type()) ||
        !manager_.is_bv_type(b->get_symbol()->get_result_type())) {
        return -1;
    }
    std::vector<int> bits_a, bits_b;
    if (!clausifier_.get_bit_literals(a, bits_a) || !clausifier_.get_bit_literals(b, bits_b)) {
        return -1;
    }
    // numerals of two widths are two terms
    if (bits_a.size() != bits_b.size()) {
        return 0;
    }
    for (std::size_t i = 0; i < bits_a.size(); ++i) {
        // Two undefined bits compare as equal because both read as 0, the same answer their
        // numerals would give. The first difference ends the loop and no numeral is built.
        if (bit_on(bits_a[i], current) != bit_on(bits_b[i], current)) {
            return 0;
        }
    }
    return 1;
}

const Term *BitBlastModel::value(const Term *t, bool evaluate_allowed, bool current) const
{
    if (!manager_.is_bv_type(t->get_symbol()->get_result_type())) {
        return nullptr;
    }
    if (const Term *v = from_bits(t, current)) {
        return v;
    }
    // A conversion of floating point without bits of its own: its value is
    // the floating-point side's (the result may be left open there), not
    // one made up here.
    const SymbolTag tag = manager_.symbol_tag(t->get_symbol());
    if (tag == SymbolTag::FP_TO_BV || tag == SymbolTag::FP_AS_IEEEBV) {
        return nullptr;
    }
    // Without evaluation only a numeral has a value here, namely itself. Null for other terms is
    // what tells evaluate to use a leaf default or to descend into the arguments.
    if (!evaluate_allowed || clausifier_.is_bit_blasting_leaf(t)) {
        return manager_.get_number(t->get_symbol(), nullptr) ? t : nullptr;
    }
    return evaluate(t, current);
}

// One post-order walk over the term graph below root, each term valued once.
// Leaves without bits are unconstrained by the bit-vector encoding: they take
// the zero of their width (false for a Boolean leaf under a connective).
const Term *BitBlastModel::evaluate(const Term *root, bool current) const
{
    // Folding happens inside make_term and depends on this setting, so it is switched on for the
    // walk and put back to the caller's choice before the result is returned.
    const bool was = manager_.get_simplification_enabled();
    manager_.set_simplification_enabled(true);
    HashMap<const Term *, const Term *> cache;
    std::vector<const Term *> stack{root};
    TermManager::TermVector args;
    while (!stack.empty()) {
        const Term *t = stack.back();
        // A term shared by several parents can be on the stack more than once; later copies find
        // the cached value and are dropped.
        if (cache.find(t) != cache.end()) {
            stack.pop_back();
            continue;
        }
        // Passing false keeps value from calling evaluate again. A subterm that has bits is read
        // from them, so the walk does not go below it.
        const Term *v = value(t, false, current);
        if (!v && clausifier_.is_bit_blasting_leaf(t)) {
            std::uint64_t width = 1;
            v = manager_.is_bv_type(t->get_symbol()->get_result_type(), &width)
                    ? manager_.make_bv_number(Number(0), width)
                    : manager_.get_false_term();
        }
        if (v) {
            cache[t] = v;
            stack.pop_back();
            continue;
        }
        bool pending = false;
        // The term stays on the stack under its missing arguments and is looked at again once they
        // are cached. Pushing from the last argument down leaves argument 0 on top, to be valued
        // first.
        for (std::uint64_t i = t->get_arity(); i-- > 0;) {
            if (cache.find(t->get_arg(i)) == cache.end()) {
                stack.push_back(t->get_arg(i));
                pending = true;
            }
        }
        if (pending) {
            continue;
        }
        args.clear();
        for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
            args.push_back(cache[t->get_arg(i)]);
        }
        // The arguments are all values by now: for a sum of a leaf without bits and the numeral 3,
        // the call gets 0 and 3 and the simplifier can fold it to 3.
        cache[t] = manager_.make_term(t->get_symbol(), args);
        stack.pop_back();
    }
    manager_.set_simplification_enabled(was);
    const Term *result = cache[root];
    // A root that did not fold to a numeral is reported as null, not as a partly evaluated term.
    return manager_.get_number(result->get_symbol(), nullptr) ? result : nullptr;
}

bool bit_blast_values_equal(TermManager &manager, WordClausifierInterface &clausifier, const DpllSolver &engine,
                            const Term *a, const Term *b, bool current)
{
    const int same = BitBlastModel(manager, clausifier, engine).bits_equal(a, b, current);
    if (same >= 0) {
        return same == 1;
    }
    const Term *va = bit_blast_value(manager, clausifier, engine, a, current);
    // Pointer comparison relies on the manager giving equal numerals the same term. Terms without
    // a value are not equal, even when a and b are the same term, and b is valued only if a has a
    // value.
    return va != nullptr && va == bit_blast_value(manager, clausifier, engine, b, current);
}

const Term *bit_blast_value(TermManager &manager, WordClausifierInterface &clausifier, const DpllSolver &engine,
                            const Term *t, bool current)
{
    if (const Term *v = BitBlastModel(manager, clausifier, engine).value(t, true, current)) {
        return v;
    }
    std::uint64_t width = 1;
    const SymbolTag tag = manager.symbol_tag(t->get_symbol());
    // This test has to come before the leaf default, or a conversion whose value was left open
    // would be reported as 0.
    if (tag == SymbolTag::FP_TO_BV || tag == SymbolTag::FP_AS_IEEEBV) {
        return nullptr;
    }
    if (clausifier.is_bit_blasting_leaf(t) && manager.is_bv_type(t->get_symbol()->get_result_type(), &width)) {
        return manager.make_bv_number(Number(0), width);
    }
    return nullptr;
}

} // namespace drev::bv
