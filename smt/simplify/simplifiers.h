// The per-operator simplifiers of the standard term simplifier.
#pragma once

#include <vector>

#include "smt/simplify/bv_numbers.h"
#include "smt/simplify/std_term_simplifier.h"

namespace drev::termsimpl {

using Args = std::vector<const Term *>;
using simpl_fun = StdTermSimplifier::simpl_fun;

#define DREV_SIMPL(Name)                                                                                               \
    class Name : public simpl_fun {                                                                                    \
    public:                                                                                                            \
        const Term *simplify(TermManager &tm, const Symbol *f, Args &args) override;                                   \
    }

// Boolean connectives, term ite, generic equality.
DREV_SIMPL(AndSimpl);
DREV_SIMPL(OrSimpl);
DREV_SIMPL(NotSimpl);
DREV_SIMPL(IffSimpl);
DREV_SIMPL(TermIteSimpl);
DREV_SIMPL(GenericEqSimpl);

// Arithmetic.
DREV_SIMPL(PlusSimpl);
DREV_SIMPL(TimesSimpl);
DREV_SIMPL(FloorSimpl);
DREV_SIMPL(IntModCongrSimpl);

class EqLeqSimpl : public simpl_fun {
public:
    EqLeqSimpl(const Type *real, const Type *integer) : real_(real), int_(integer) {}
    const Term *simplify(TermManager &tm, const Symbol *f, Args &args) override;

private:
    const Type *real_;
    const Type *int_;
    GenericEqSimpl generic_;
};

class UfArgArithSimpl : public simpl_fun {
public:
    UfArgArithSimpl(const Type *real, const Type *integer) : real_(real), int_(integer) {}
    const Term *simplify(TermManager &tm, const Symbol *f, Args &args) override;
    // The arguments of type Int or Real in their canonical linear form, in place.
    void canonicalise(TermManager &tm, Args &args);

private:
    const Type *real_;
    const Type *int_;
    TermNumberMap coeffs_;
    std::vector<const Term *> atoms_;
    std::vector<const Term *> scratch_;
    Number constant_;
};

class ArrayReadSimpl : public simpl_fun {
public:
    ArrayReadSimpl(const Type *real, const Type *integer) : uf_(real, integer) {}
    const Term *simplify(TermManager &tm, const Symbol *f, Args &args) override;

private:
    UfArgArithSimpl uf_;
};

class ArrayWriteSimpl : public simpl_fun {
public:
    ArrayWriteSimpl(const Type *real, const Type *integer) : uf_(real, integer) {}
    const Term *simplify(TermManager &tm, const Symbol *f, Args &args) override;

private:
    const Term *sink_numeral_store(TermManager &tm, const Symbol *f, Args &args);
    static bool holds_already(TermManager &tm, const Term *A, const Term *i, const Term *v);
    UfArgArithSimpl uf_;
};

// x with each run of stores at numerals (the stores between two stores at
// other indices) in the order the store simplifier keeps a short run in, the
// smallest numeral innermost, and of two stores at one numeral only the
// outer one; x itself when every run is so already.
const Term *sort_numeral_runs(TermManager &tm, const Term *x);

DREV_SIMPL(IntFromUBvSimpl);
DREV_SIMPL(IntFromSBvSimpl);
DREV_SIMPL(IntToBvSimpl);

// Bit-vector folds.
DREV_SIMPL(BVConcatSimpl);
DREV_SIMPL(BVSelectSimpl);
DREV_SIMPL(BVNotSimpl);
DREV_SIMPL(BVAndSimpl);
DREV_SIMPL(BVOrSimpl);
DREV_SIMPL(BVXorSimpl);
DREV_SIMPL(BVUltSimpl);
DREV_SIMPL(BVSltSimpl);
DREV_SIMPL(BVUleSimpl);
DREV_SIMPL(BVSleSimpl);
DREV_SIMPL(BVCompSimpl);
DREV_SIMPL(BVNegSimpl);
DREV_SIMPL(BVAddSimpl);
DREV_SIMPL(BVSubSimpl);
DREV_SIMPL(BVMulSimpl);
DREV_SIMPL(BVUdivSimpl);
DREV_SIMPL(BVSdivSimpl);
DREV_SIMPL(BVUremSimpl);
DREV_SIMPL(BVSremSimpl);
DREV_SIMPL(BVLslSimpl);
DREV_SIMPL(BVLsrSimpl);
DREV_SIMPL(BVAsrSimpl);
DREV_SIMPL(BVRolSimpl);
DREV_SIMPL(BVRorSimpl);
DREV_SIMPL(BVZextSimpl);
DREV_SIMPL(BVSextSimpl);

#undef DREV_SIMPL

// Linear forms: t1 - t2 (or t1) = constant + sum coeffs[a] * a over atoms
// sorted by id; with `normalise`, coefficients become coprime integers.
void collect_linear_terms(TermManager &tm, const Term *t1, const Term *t2, bool normalise,
                          std::vector<const Term *> &atoms, TermNumberMap &coeffs, Number &constant, bool &all_int);
// c1*a1 + (c2*a2 + (...)), built without the simplifier; null for no atoms.
const Term *build_linear_sum(TermManager &tm, const std::vector<const Term *> &atoms, TermNumberMap &coeffs,
                             std::vector<const Term *> &scratch);

// Whether t is a constant value of its sort; with `at_names`, constants of
// other sorts whose name starts with '@' count as values.
bool is_value_term(const TermManager &tm, const Term *t, bool at_names);
// -1 different, 1 equal, 0 undecided, for two array value terms.
int compare_array_values(TermManager &tm, const Term *a, const Term *b);

// The numeral value of a term, if any.
inline bool numeral_value(const TermManager &tm, const Term *t, Number &out)
{
    return tm.get_number(t->get_symbol(), &out);
}
inline bool is_numeral(const TermManager &tm, const Term *t) { return tm.get_number(t->get_symbol(), nullptr); }
// The bit width of a bit-vector term (0 when not a bit-vector).
uint64_t bv_width(const TermManager &tm, const Term *t);

} // namespace drev::termsimpl

namespace drev::termsimpl {

#define DREV_SIMPL(Name)                                                                                               \
    class Name : public simpl_fun {                                                                                    \
    public:                                                                                                            \
        const Term *simplify(TermManager &tm, const Symbol *f, Args &args) override;                                   \
    }

// Floating point.
DREV_SIMPL(FpAddSimpl);
DREV_SIMPL(FpSubSimpl);
DREV_SIMPL(FpMulSimpl);
DREV_SIMPL(FpDivSimpl);
DREV_SIMPL(FpSqrtSimpl);
DREV_SIMPL(FpRemSimpl);
DREV_SIMPL(FpFmaSimpl);
DREV_SIMPL(FpToRealSimpl);
// How an arithmetic atom relates its one term to a constant r.
enum class ToRealRelation { EQUAL, AT_MOST, AT_LEAST };
// The atom relating (fp.to_real x) to the constant bound r, with what it says
// of x when x is finite, which bit-level reasoning decides at once: x is
// r's float (either zero for r = 0; none when r is not a value of the
// format), at most the largest float not above r, or at least the smallest
// float not below r. The atom itself stays for the NaN and the infinities,
// whose real value is left open. The same for each side of a choice
// between a constant and an fp.to_real; where the choice is the guard
// (ite (or (fp.isNaN x) (fp.isInfinite x)) k (fp.to_real x)), x is finite
// in its else branch and the atom does not stay there. Null for any other
// t, or when the bound is no numeral.
const Term *fp_to_real_against(TermManager &tm, const Term *atom, const Term *t, ToRealRelation rel, const Term *bound);
// The atom (<= a b) or (= a b) between two choices (ite g k (fp.to_real x))
// whose g says x is NaN or infinite, by the four pairs of branches: two
// numerals decided now, a numeral and an fp.to_real as above (with x known
// finite), two fp.to_real terms by their floating-point order or equality
// (in the wider format where the formats differ and one holds the other).
// Null unless both sides are such choices: for an fp.to_real that may be
// NaN or infinite the atom would have to stay beside the bits, and with
// the lazy bit-vector solver the two together took five times as long as
// the atom alone on two single-precision variables.
const Term *fp_to_real_pair(TermManager &tm, const Term *atom, bool is_eq);
// An equality of a floating-point term with the NaN numeral is fp.isNaN of
// the term (all NaNs are one value); null for any other equality.
const Term *fp_equal_to_nan(TermManager &tm, const Term *a, const Term *b);
DREV_SIMPL(FpFromRealSimpl);
DREV_SIMPL(FpNegSimpl);
DREV_SIMPL(FpCastSimpl);
DREV_SIMPL(FpEqSimpl);
DREV_SIMPL(FpLtSimpl);
DREV_SIMPL(FpLeSimpl);
DREV_SIMPL(FpToBvSimpl);
DREV_SIMPL(FpFromSBvSimpl);
DREV_SIMPL(FpFromUBvSimpl);
DREV_SIMPL(FpAsIEEEBvSimpl);
DREV_SIMPL(FpFromIEEEBvSimpl);
DREV_SIMPL(FpIsNaNSimpl);
DREV_SIMPL(FpIsInfSimpl);
DREV_SIMPL(FpIsZeroSimpl);
DREV_SIMPL(FpIsSubnormalSimpl);

#undef DREV_SIMPL

// The fold of the four rounded arithmetic operators; null when the rounding
// mode is not a constant or an operand is not a numeral.
const Term *fold_fp_arith(SymbolTag tag, TermManager &tm, uint64_t e, uint64_t m, const Term *r, const Term *x,
                          const Term *y);

} // namespace drev::termsimpl
