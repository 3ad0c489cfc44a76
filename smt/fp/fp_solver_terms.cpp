/*
 * Decides which atoms and terms belong to floating point, whether an atom or a whole formula can
 * be handled by it alone or together with bit-vectors, and reads model values back from encodings.
 * The formula checks first walk the Boolean structure down to atoms and then test what lies below
 * them, since the same term may be allowed in one place and refused in the other. These walks use
 * an explicit stack and a set of terms already met, so a subterm shared by many parents is
 * expanded once per walk. FpIteDefinitions keeps its set between calls and rolls it back on pop.
 */
#include "smt/fp/fp_solver_terms.h"

#include <unordered_set>
#include <vector>

#include "smt/bv/bv_atoms.h"
#include "smt/fp/fp_bv_encoder.h"
#include "smt/theory/interface_eq.h"

namespace drev::fp {

namespace {

bool fp_or_rounding(const TermManager &tm, const Type *t) { return tm.is_fp_type(t) || tm.is_fp_rounding_type(t); }

// Looks at the tag only. ITE also tags if-then-else terms of other types (see
// FpIteDefinitions::collect), so callers must establish that the term is Boolean as well.
bool is_connective(SymbolTag tag)
{
    switch (tag) {
    case SymbolTag::TRUE:
    case SymbolTag::FALSE:
    case SymbolTag::AND:
    case SymbolTag::OR:
    case SymbolTag::NOT:
    case SymbolTag::IFF:
    case SymbolTag::ITE:
        return true;
    default:
        return false;
    }
}

} // namespace

bool is_rounding_mode_constant(const TermManager &tm, const Term *t)
{
    return tm.is_fprounding_constant(t->get_symbol());
}

bool is_fp_atom(const TermManager &tm, const Term *t)
{
    switch (tm.symbol_tag(t->get_symbol())) {
    case SymbolTag::FP_EQ:
    case SymbolTag::FP_LT:
    case SymbolTag::FP_LE:
    case SymbolTag::FP_ISNAN:
    case SymbolTag::FP_ISINF:
    case SymbolTag::FP_ISZERO:
    case SymbolTag::FP_ISSUBNORMAL:
        return true;
    case SymbolTag::EQ:
        // Both sides of an equality have the same type, so the first one decides. An equality of
        // bit-vectors or Booleans is not a floating-point atom.
        return fp_or_rounding(tm, t->get_arg(0)->get_type());
    default:
        return false;
    }
}

// An equality is alien as soon as one side is. Operators that read or build floating point are
// settled by tag first, because the predicates among them are Boolean and the type test further
// down would call them alien.
bool is_fp_alien_term(const TermManager &tm, const Term *t)
{
    // equalities nest (an equality of Booleans over equalities): walk the
    // first sides iteratively, recurse on the second
    for (;;) {
        const SymbolTag tag = tm.symbol_tag(t->get_symbol());
        switch (tag) {
        case SymbolTag::FP_EQ:
        case SymbolTag::FP_LT:
        case SymbolTag::FP_LE:
        case SymbolTag::FP_NEG:
        case SymbolTag::FP_ADD:
        case SymbolTag::FP_SUB:
        case SymbolTag::FP_MUL:
        case SymbolTag::FP_DIV:
        case SymbolTag::FP_SQRT:
        case SymbolTag::FP_FMA:
        case SymbolTag::FP_REM:
        case SymbolTag::FP_CAST:
        case SymbolTag::FP_FROM_SBV:
        case SymbolTag::FP_FROM_UBV:
        case SymbolTag::FP_ISNAN:
        case SymbolTag::FP_ISINF:
        case SymbolTag::FP_ISZERO:
        case SymbolTag::FP_ISSUBNORMAL:
        case SymbolTag::FP_FROM_IEEEBV:
            return false;
        default:
            break;
        }
        if (tag == SymbolTag::EQ) {
            if (is_fp_alien_term(tm, t->get_arg(0))) return true;
            t = t->get_arg(1);
            continue;
        }
        const Type *type = t->get_type();
        // Conversions out of floating point, FP_TO_BV and FP_AS_IEEEBV, end here: their result is
        // a bit-vector, so they count as alien although their argument is floating point.
        if (!fp_or_rounding(tm, type)) return true;
        const Symbol *s = t->get_symbol();
        if (tm.is_variable(s) || tm.is_term_ite(s) || tm.get_number(s, nullptr)) return false;
        // A rounding mode without arguments is a constant; one produced by an application comes
        // from elsewhere.
        if (tm.is_fp_rounding_type(type)) return t->get_arity() != 0;
        return true;
    }
}

namespace {

// The first subterm below the atom that the floating-point solver cannot
// take; with `bv_shared`, bit-vector terms below floating-point operators
// are left to the bit-vector side (and not walked).
const Term *violation(const TermManager &tm, const Term *atom, bool bv_shared)
{
    // Starts at the arguments: the atom itself is taken as given and never returned.
    std::vector<const Term *> todo(atom->args_begin(), atom->args_end());
    std::unordered_set<const Term *> seen;
    while (!todo.empty()) {
        const Term *t = todo.back();
        todo.pop_back();
        if (!seen.insert(t).second) continue;
        const Type *type = t->get_type();
        if (fp_or_rounding(tm, type)) {
            if (classify_fp_term(tm, t) == FpTermKind::UNSUPPORTED) return t;
        } else if (type == tm.get_bool_type()) {
            // Booleans occur below an atom as conditions of an if-then-else, for example.
            // Floating-point atoms and connectives are walked further; even a plain Boolean
            // variable is a violation.
            if (!is_fp_atom(tm, t) && !is_connective(tm.symbol_tag(t->get_symbol()))) return t;
        } else if (bv_shared && tm.is_bv_type(type)) {
            if (is_shared_bv_leaf(tm, t)) continue;
        } else {
            // Without bv_shared this also catches every bit-vector term, so an atom over a
            // conversion from a bit-vector is not unshared.
            return t;
        }
        for (const Term *const *a = t->args_begin(); a != t->args_end(); ++a) todo.push_back(*a);
    }
    return nullptr;
}

} // namespace

// Null means the floating-point solver can take the atom with no help from another theory.
const Term *fp_unshared_violation(const TermManager &tm, const Term *atom) { return violation(tm, atom, false); }

const Term *fp_combined_violation(const TermManager &tm, const Term *atom) { return violation(tm, atom, true); }

bool fp_formula_is_unshared(const TermManager &tm, const Term *f)
{
    // the Boolean structure down to the atoms, then each atom on its own
    std::vector<const Term *> todo{f};
    std::unordered_set<const Term *> seen;
    while (!todo.empty()) {
        const Term *t = todo.back();
        todo.pop_back();
        if (!seen.insert(t).second) continue;
        if (t->get_type() == tm.get_bool_type() && is_connective(tm.symbol_tag(t->get_symbol()))) {
            for (const Term *const *a = t->args_begin(); a != t->args_end(); ++a) todo.push_back(*a);
            continue;
        }
        if (is_fp_atom(tm, t)) {
            if (fp_unshared_violation(tm, t)) return false;
            continue;
        }
        // an atom of another theory: it must not hold floating point
        // anywhere below
        std::vector<const Term *> below{t};
        while (!below.empty()) {
            const Term *u = below.back();
            below.pop_back();
            // The outer loop has already put t into seen, so t is exempt from the test; otherwise
            // the walk would stop at its root and miss whatever lies beneath.
            if (!seen.insert(u).second && u != t) continue;
            if (has_fp_sort(tm, u)) return false;
            for (const Term *const *a = u->args_begin(); a != u->args_end(); ++a) below.push_back(*a);
        }
    }
    return true;
}

bool fp_formula_is_bv_combinable(const TermManager &tm, const Term *f)
{
    // the Boolean structure down to the atoms
    std::vector<const Term *> atoms, todo{f};
    std::unordered_set<const Term *> seen;
    while (!todo.empty()) {
        const Term *t = todo.back();
        todo.pop_back();
        if (!seen.insert(t).second) continue;
        if (is_connective(tm.symbol_tag(t->get_symbol())) && t->get_type() == tm.get_bool_type()) {
            for (const Term *const *a = t->args_begin(); a != t->args_end(); ++a) todo.push_back(*a);
        } else if (is_fp_atom(tm, t) || bv::is_bv_atom(tm, t)) {
            atoms.push_back(t);
        } else if (t->get_arity() != 0 || !tm.is_variable(t->get_symbol())) {
            // an atom of another theory: it must not hold floating point
            std::vector<const Term *> below{t};
            // A set of its own for each foreign atom, so terms the outer walk has already met are
            // still searched here.
            std::unordered_set<const Term *> met;
            while (!below.empty()) {
                const Term *u = below.back();
                below.pop_back();
                if (!met.insert(u).second) continue;
                if (has_fp_sort(tm, u)) return false;
                for (const Term *const *a = u->args_begin(); a != u->args_end(); ++a) below.push_back(*a);
            }
        }
    }
    // below the atoms: floating-point terms with circuits, bit-vector
    // operators, variables and numerals, conversions between the two, and
    // Boolean structure over floating-point atoms only
    todo.assign(atoms.begin(), atoms.end());
    // Positions change meaning from here on: a bit-vector atom is fine in the Boolean structure
    // but refused as a condition below an atom. Keeping the old set would let such a term through
    // when it occurs in both places.
    seen.clear();
    for (const Term *a : atoms)
        for (const Term *const *x = a->args_begin(); x != a->args_end(); ++x) todo.push_back(*x);
    todo.erase(todo.begin(), todo.begin() + std::ptrdiff_t(atoms.size()));
    while (!todo.empty()) {
        const Term *t = todo.back();
        todo.pop_back();
        if (!seen.insert(t).second) continue;
        const Type *type = t->get_type();
        const Symbol *s = t->get_symbol();
        const SymbolTag tag = tm.symbol_tag(s);
        if (fp_or_rounding(tm, type)) {
            if (classify_fp_term(tm, t) == FpTermKind::UNSUPPORTED) return false;
        } else if (type == tm.get_bool_type()) {
            if (!is_fp_atom(tm, t) && !is_connective(tag)) return false;
        } else if (tm.is_bv_type(type)) {
            // The range test relies on the order of the SymbolTag enumerators: a tag placed
            // between BV_CONCAT and BV_SEXT is accepted here without further change. A bit-vector
            // result of an uninterpreted function is refused.
            const bool own = (tag >= SymbolTag::BV_CONCAT && tag <= SymbolTag::BV_SEXT) ||
                             tag == SymbolTag::FP_TO_BV || tag == SymbolTag::FP_AS_IEEEBV ||
                             tm.get_number(s, nullptr) || (t->get_arity() == 0 && tm.is_variable(s));
            if (!own) return false;
        } else {
            return false;
        }
        for (const Term *const *a = t->args_begin(); a != t->args_end(); ++a) todo.push_back(*a);
    }
    return true;
}

// Returns null when t is neither floating point nor a rounding mode, when a term other than a
// variable has no encoding, or when bv_value gives no numeral for the encoding.
const Term *fp_value_from_encoding(TermManager &tm, FpBvEncoder &encoder, const Term *t,
                                   const std::function<const Term *(const Term *)> &bv_value)
{
    const Type *type = t->get_type();
    uint64_t e = 0, m = 0;
    const bool is_fp = tm.is_fp_type(type, &e, &m);
    if (!is_fp && !tm.is_fp_rounding_type(type)) return nullptr;
    const Term *enc = encoder.find_encoding(t);
    if (!enc && t->get_arity() == 0 && tm.is_variable(t->get_symbol())) {
        // a variable no atom constrains (the preprocessor may have taken it
        // out of every formula): any value will do, and the model needs one
        // to evaluate the definitions that mention it
        return is_fp ? tm.make_fp_number(Number(0), e, m) : tm.make_fprounding_even();
    }
    const Term *v = enc ? bv_value(enc) : nullptr;
    Number bits;
    if (!v || !tm.get_number(v->get_symbol(), &bits)) return nullptr;
    // The encoding is the packed bit pattern of sign, exponent and fraction, so the numeral is
    // passed on unchanged.
    if (is_fp) return tm.make_fp_number(bits, e, m);
    // Terms are compared by address, so bv_value must return the term manager's own numeral. A
    // value equal to none of the codes yields null.
    for (unsigned code = RM_RNE; code <= RM_RNA; ++code)
        if (encoder.rounding_code(code) == v) return tm.make_fprounding(code);
    return nullptr;
}

// Appends to out, without clearing it, two clauses for each if-then-else at or below root. For t =
// ite(c, a, b) they are (not c or t = a) and (c or t = b), so c true forces t = a and c false
// forces t = b. Terms walked by earlier calls are skipped together with all below them, so the
// caller must keep the clauses it was given until the matching pop.
void FpIteDefinitions::collect(const Term *root, std::vector<const Term *> &out)
{
    std::vector<const Term *> todo{root};
    while (!todo.empty()) {
        const Term *t = todo.back();
        todo.pop_back();
        if (!walked_.insert(t).second) continue;
        // The set has no order; this list lets pop find the terms added since a mark.
        walked_order_.push_back(t);
        for (const Term *const *a = t->args_begin(); a != t->args_end(); ++a) todo.push_back(*a);
        if (tm_.symbol_tag(t->get_symbol()) != SymbolTag::ITE) continue;
        const Term *c = t->get_arg(0), *a = t->get_arg(1), *b = t->get_arg(2);
        // equalities that no rewriting turns back into the if-then-else
        auto same = [&](const Term *x) {
            return t->get_type() == tm_.get_bool_type() ? tm_.make_iff(t, x) : make_interface_equality(&tm_, t, x);
        };
        out.push_back(tm_.make_or(tm_.make_not(c), same(a)));
        out.push_back(tm_.make_or(c, same(b)));
    }
}

// Forgets the terms walked since the last mark, so that a later collect produces their definitions
// again. With a mark of 5 and 8 terms walked, entries 5 to 7 leave the set and the list shrinks to
// 5. Without an open mark nothing happens.
void FpIteDefinitions::pop()
{
    if (marks_.empty()) return;
    for (size_t i = marks_.back(); i < walked_order_.size(); ++i) walked_.erase(walked_order_[i]);
    walked_order_.resize(marks_.back());
    marks_.pop_back();
}

} // namespace drev::fp
