/*
 * Routes the creation of a term to the simplifier object registered for its symbol's tag, then
 * gives the result one root rewrite in the embedded normaliser. The constructor fills both parts
 * through register_all: a table of functors indexed by tag, and the rule set of the normaliser.
 * Building a term inside a functor can lead back into simplify, so the working copies of the
 * arguments are kept per nesting depth.
 */
#include "smt/simplify/std_term_simplifier.h"

#include "smt/simplify/simplifiers.h"
#include "smt/utils/exception.h"

namespace drev {

// The body runs once all members exist, which register_all relies on, as it writes to the registry
// and to the normaliser of this object.
StdTermSimplifier::StdTermSimplifier(TermManager &tm) : tm_(tm), normalizer_(tm) { register_all(tm, *this); }

// Deletes the functors only; the rewrite rules belong to normalizer_, whose own destructor frees
// them. Empty slots are null, and deleting null does nothing.
StdTermSimplifier::~StdTermSimplifier()
{
    for (simpl_fun *fn : registry_) {
        delete fn;
    }
}

const Term *StdTermSimplifier::simplify(const Symbol *f, std::vector<const Term *> &args)
{
    // A symbol without arguments is not handled here: null tells the caller that no term was
    // produced, and args stays as it was.
    if (args.empty()) {
        return nullptr;
    }
    // The caller's vector may be the term manager's own scratch vector, which
    // the functors overwrite when they build terms; work on a copy, kept
    // from call to call (one per nesting depth, as the functors come back
    // here when they build terms).
    if (depth_ == copies_.size()) {
        // depth_ never exceeds the number of copies, so one new vector is enough. Growing a deque
        // at its end leaves references to its elements valid, so the `local` of an outer call
        // survives this.
        copies_.emplace_back();
    }
    std::vector<const Term *> &local = copies_[depth_];
    local.assign(args.begin(), args.end());
    // Raises the depth until this call is left, by return or by exception. An outer call at depth
    // 0 works in copies_[0] and sets depth_ to 1; a call nested in it then takes copies_[1] and
    // leaves the outer arguments alone.
    struct Nesting {
        size_t &depth;
        explicit Nesting(size_t &d) : depth(d) { ++depth; }
        ~Nesting() { --depth; }
    } nesting(depth_);
    SymbolTag tag = tm_.symbol_tag(f);
    const Term *r;
    auto i = static_cast<size_t>(tag);
    // A tag past the end of the table and a null slot mean the same: no functor, so the term is
    // interned with its arguments unchanged.
    if (i < registry_.size() && registry_[i]) {
        r = registry_[i]->simplify(tm_, f, local);
    } else {
        r = tm_.intern_term(f, local);
    }
    // The caller sees the arguments as the functor left them (reordered).
    args.assign(local.begin(), local.end());
    // The rules tried are those for the root symbol of r, which need not be f, since a functor may
    // return a term with another operator. The nesting guard is still in force, so terms built by
    // a rule use deeper copies.
    return normalizer_.normalize_step(r);
}

// The check comes before the table is touched, so a throw leaves the registry as it was.
void StdTermSimplifier::register_simplifier(SymbolTag tag, simpl_fun *fn)
{
    auto key = static_cast<size_t>(tag);
    if (key < registry_.size() && registry_[key]) {
        throw Exception("simplification for " + to_string(tag) + " already registered");
    }
    if (key >= registry_.size()) {
        // Slots opened in between are null. With 3 slots and key 7 the table grows to 8, and slots
        // 3 to 6 read as having no simplifier.
        registry_.resize(key + 1, nullptr);
    }
    registry_[key] = fn;
}

// Meant to run once per object: a second run on the same `s` throws at the first tag, whose slot
// is then taken.
void StdTermSimplifier::register_all(TermManager &tm, StdTermSimplifier &s)
{
    using namespace termsimpl;
    const Type *real = tm.get_real_type();
    const Type *integer = tm.get_int_type();
    // The order of these registrations is free, as each fills the slot of its own tag and the
    // table grows on demand.
    s.register_simplifier(SymbolTag::AND, new AndSimpl);
    s.register_simplifier(SymbolTag::OR, new OrSimpl);
    s.register_simplifier(SymbolTag::NOT, new NotSimpl);
    s.register_simplifier(SymbolTag::IFF, new IffSimpl);
    s.register_simplifier(SymbolTag::ITE, new TermIteSimpl);
    s.register_simplifier(SymbolTag::EQ, new EqLeqSimpl(real, integer));
    s.register_simplifier(SymbolTag::PLUS, new PlusSimpl);
    s.register_simplifier(SymbolTag::TIMES, new TimesSimpl);
    s.register_simplifier(SymbolTag::FLOOR, new FloorSimpl);
    // A second object of the class used for EQ, not the same one: the destructor deletes every
    // slot, so one functor must not sit in two.
    s.register_simplifier(SymbolTag::LEQ, new EqLeqSimpl(real, integer));
    s.register_simplifier(SymbolTag::INT_MOD_CONGR, new IntModCongrSimpl);
    s.register_simplifier(SymbolTag::ARRAY_WRITE, new ArrayWriteSimpl(real, integer));
    // An ordinary entry for symbols that carry the tag UNKNOWN, not a fallback; tags without an
    // entry are interned directly in simplify.
    s.register_simplifier(SymbolTag::UNKNOWN, new UfArgArithSimpl(real, integer));
    s.register_simplifier(SymbolTag::ARRAY_READ, new ArrayReadSimpl(real, integer));
    s.register_simplifier(SymbolTag::BV_CONCAT, new BVConcatSimpl);
    s.register_simplifier(SymbolTag::BV_EXTRACT, new BVSelectSimpl);
    s.register_simplifier(SymbolTag::BV_NOT, new BVNotSimpl);
    s.register_simplifier(SymbolTag::BV_AND, new BVAndSimpl);
    s.register_simplifier(SymbolTag::BV_OR, new BVOrSimpl);
    s.register_simplifier(SymbolTag::BV_XOR, new BVXorSimpl);
    s.register_simplifier(SymbolTag::BV_ULT, new BVUltSimpl);
    s.register_simplifier(SymbolTag::BV_SLT, new BVSltSimpl);
    s.register_simplifier(SymbolTag::BV_ULE, new BVUleSimpl);
    s.register_simplifier(SymbolTag::BV_SLE, new BVSleSimpl);
    s.register_simplifier(SymbolTag::BV_COMP, new BVCompSimpl);
    s.register_simplifier(SymbolTag::BV_NEG, new BVNegSimpl);
    s.register_simplifier(SymbolTag::BV_ADD, new BVAddSimpl);
    s.register_simplifier(SymbolTag::BV_SUB, new BVSubSimpl);
    s.register_simplifier(SymbolTag::BV_MUL, new BVMulSimpl);
    s.register_simplifier(SymbolTag::BV_UDIV, new BVUdivSimpl);
    s.register_simplifier(SymbolTag::BV_SDIV, new BVSdivSimpl);
    s.register_simplifier(SymbolTag::BV_UREM, new BVUremSimpl);
    s.register_simplifier(SymbolTag::BV_SREM, new BVSremSimpl);
    s.register_simplifier(SymbolTag::BV_LSHL, new BVLslSimpl);
    s.register_simplifier(SymbolTag::BV_LSHR, new BVLsrSimpl);
    s.register_simplifier(SymbolTag::BV_ASHR, new BVAsrSimpl);
    s.register_simplifier(SymbolTag::BV_ROL, new BVRolSimpl);
    s.register_simplifier(SymbolTag::BV_ROR, new BVRorSimpl);
    s.register_simplifier(SymbolTag::BV_ZEXT, new BVZextSimpl);
    s.register_simplifier(SymbolTag::BV_SEXT, new BVSextSimpl);
    s.register_simplifier(SymbolTag::FP_ADD, new FpAddSimpl);
    s.register_simplifier(SymbolTag::FP_SUB, new FpSubSimpl);
    s.register_simplifier(SymbolTag::FP_MUL, new FpMulSimpl);
    s.register_simplifier(SymbolTag::FP_DIV, new FpDivSimpl);
    s.register_simplifier(SymbolTag::FP_SQRT, new FpSqrtSimpl);
    s.register_simplifier(SymbolTag::FP_REM, new FpRemSimpl);
    s.register_simplifier(SymbolTag::FP_FMA, new FpFmaSimpl);
    s.register_simplifier(SymbolTag::FP_TO_REAL, new FpToRealSimpl);
    s.register_simplifier(SymbolTag::FP_FROM_REAL, new FpFromRealSimpl);
    s.register_simplifier(SymbolTag::FP_NEG, new FpNegSimpl);
    s.register_simplifier(SymbolTag::FP_CAST, new FpCastSimpl);
    s.register_simplifier(SymbolTag::FP_EQ, new FpEqSimpl);
    s.register_simplifier(SymbolTag::FP_LT, new FpLtSimpl);
    s.register_simplifier(SymbolTag::FP_LE, new FpLeSimpl);
    s.register_simplifier(SymbolTag::FP_TO_BV, new FpToBvSimpl);
    s.register_simplifier(SymbolTag::FP_FROM_SBV, new FpFromSBvSimpl);
    s.register_simplifier(SymbolTag::FP_FROM_UBV, new FpFromUBvSimpl);
    s.register_simplifier(SymbolTag::FP_AS_IEEEBV, new FpAsIEEEBvSimpl);
    s.register_simplifier(SymbolTag::FP_FROM_IEEEBV, new FpFromIEEEBvSimpl);
    s.register_simplifier(SymbolTag::FP_ISNAN, new FpIsNaNSimpl);
    s.register_simplifier(SymbolTag::FP_ISINF, new FpIsInfSimpl);
    s.register_simplifier(SymbolTag::FP_ISZERO, new FpIsZeroSimpl);
    s.register_simplifier(SymbolTag::FP_ISSUBNORMAL, new FpIsSubnormalSimpl);
    s.register_simplifier(SymbolTag::INT_TO_BV, new IntToBvSimpl);
    s.register_simplifier(SymbolTag::INT_FROM_SBV, new IntFromSBvSimpl);
    s.register_simplifier(SymbolTag::INT_FROM_UBV, new IntFromUBvSimpl);

    std::vector<TermNormalizer::norm_fun *> rules;
    make_simplifier_rules(rules);
    // Each rule passes to the normaliser, which deletes it. The order in `rules` matters where
    // rules share a root tag, because the first one that changes the term wins.
    for (TermNormalizer::norm_fun *r : rules) {
        s.add_rule(r);
    }
}

} // namespace drev
