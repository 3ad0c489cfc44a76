// The propagation engine: rule creation, the queue, the passes, clauses,
// and the domain operations the rules share.
#include "smt/fp/acdcl/fp_propagation.h"

#include <algorithm>

namespace drev::fp {

// Steps up in the order where -0 lies directly below +0. With keep_zero the two zeros are separate
// steps, so -0 yields +0; without it a zero goes straight to next_value.
IEEEFloat succ_value(const IEEEFloat &v, bool keep_zero)
{
    IEEEFloat r = v;
    if (v.is_zero() && v.is_negative() && keep_zero)
        r.set_zero(false);
    else if (v.is_zero())
        r.next_value(true);
    else
        r.next_value(true);
    return r;
}

// Mirror of succ_value: with keep_zero, +0 steps to -0 before any negative number is reached.
IEEEFloat pred_value(const IEEEFloat &v, bool keep_zero)
{
    IEEEFloat r = v;
    if (v.is_zero() && !v.is_negative() && keep_zero)
        r.set_zero(true);
    else
        r.next_value(false);
    return r;
}

// Decides from the two ends of an interval of numbers: [-1, 2] and [+0, 3] may hold a zero, [1, 2]
// may not. A zero of either sign counts.
bool may_contain_zero(const IEEEFloat &a, const IEEEFloat &b)
{
    return a.is_negative() != b.is_negative() || a.is_zero() || b.is_zero();
}

FpPropagationEngine::FpPropagationEngine(TermManager &tm, bool inverse_rules) : tm_(tm), inverse_rules_(inverse_rules)
{
}

// Zero or less switches the limit off. The chain restarts here, so stops counted under the old
// limit do not weigh against the new one.
void FpPropagationEngine::set_single_propagation_limit(int limit)
{
    single_limit_ = limit;
    last_stop_ = nullptr;
    chain_length_ = 0;
}

// ---- domains ----

FpVarDomain &FpPropagationEngine::base_domain(const Term *x)
{
    // The lookup creates a missing entry in the caller's map and init gives it its starting
    // interval. Narrowed bounds do not go here but through changed_entry.
    FpVarDomain &d = (*map_)[x];
    if (!d.initialised()) d.init(tm_, x);
    return d;
}

// Rules read through this, so a bound narrowed earlier in the same propagation is seen at once by
// the rules that follow it in the queue.
FpVarDomain &FpPropagationEngine::current_domain(const Term *x)
{
    auto it = changed_domains.find(x);
    if (it != changed_domains.end()) return it->second;
    return base_domain(x);
}

// The first write to a term copies its present bounds from the base map; later writes overwrite
// that one pair in place. An entry thus holds the net result for the term, not the steps that led
// to it.
FpVarDomain &FpPropagationEngine::changed_entry(const Term *x)
{
    auto it = changed_domains.find(x);
    if (it != changed_domains.end()) return it->second;
    const FpVarDomain &b = base_domain(x);
    FpVarDomain &d = changed_domains[x];
    d.lowers.push_back(b.lower());
    d.uppers.push_back(b.upper());
    d.flags.push_back(false);
    return d;
}

void FpPropagationEngine::set_lower(const Term *x, const IEEEFloat &v) { changed_entry(x).lowers.back() = v; }

void FpPropagationEngine::set_upper(const Term *x, const IEEEFloat &v) { changed_entry(x).uppers.back() = v; }

// Marks a conflict by crossing the bounds: the upper one is +0 and the lower one the next value
// above it, in the term's own format. Rules still return the term afterwards, since run tests for
// emptiness only on a returned term.
void FpPropagationEngine::make_empty(const Term *x)
{
    FpVarDomain &d = changed_entry(x);
    IEEEFloat s = fp_zero(d.lower().get_e(), d.lower().get_m(), false);
    d.uppers.back() = s;
    s.next_value(true);
    d.lowers.back() = s;
}

void FpPropagationEngine::restrict_nan(const Term *x, bool is_nan)
{
    FpVarDomain &d = changed_entry(x);
    const uint64_t e = d.lower().get_e(), m = d.lower().get_m();
    if (is_nan) {
        d.lowers.back() = fp_nan(e, m);
        d.uppers.back() = fp_nan(e, m);
    } else if (d.lower().is_nan()) {
        // NaN is the least value of the order, so raising the lower bound to -infinity drops NaN
        // and keeps all the numbers. On an interval that holds NaN alone this crosses the bounds
        // and leaves it empty.
        d.lowers.back() = fp_inf(e, m, true);
    }
}

// Narrows x to one special value if its interval holds that value, and empties x if not: with x in
// [1, 5], code 0 asks for NaN, which lies below 1, so x becomes empty.
const Term *FpPropagationEngine::set_special(const Term *x, int code)
{
    const FpVarDomain &c = current_domain(x);
    const uint64_t e = c.lower().get_e(), m = c.lower().get_m();
    IEEEFloat v = code == 0 ? fp_nan(e, m) : code <= 2 ? fp_inf(e, m, code == 2) : fp_zero(e, m, code == 4);
    if (same_or_less(c.lower(), v) && same_or_less(v, c.upper())) {
        // Null means that nothing was narrowed. Returning x for an interval already fixed to v
        // would count as progress and keep run from reaching its fixpoint.
        if (same_value(c.lower(), c.upper())) return nullptr;
        set_lower(x, v);
        set_upper(x, v);
        return x;
    }
    make_empty(x);
    return x;
}

// Since NaN is the least value, an upper bound of NaN leaves nothing else in the interval, while a
// NaN lower bound alone leaves the question open. The test for an empty interval has to come
// before the bounds are interpreted.
Tri FpPropagationEngine::nan_status(const Term *x)
{
    const FpVarDomain &d = current_domain(x);
    if (!d.initialised()) return Tri::UNDEF;
    if (d.is_empty()) return Tri::FALSE;
    if (d.upper().is_nan()) return Tri::TRUE;
    if (d.lower().is_nan()) return Tri::UNDEF;
    return Tri::FALSE;
}

// TRUE means negative, and the sign of a zero counts: [-3, -0] gives TRUE, [-0, +0] gives UNDEF.
// An interval that may hold NaN has no known sign.
Tri FpPropagationEngine::sign_status(const Term *x)
{
    if (nan_status(x) != Tri::FALSE) return Tri::UNDEF;
    const FpVarDomain &d = current_domain(x);
    const bool l = d.lower().is_negative(), h = d.upper().is_negative();
    if (l && h) return Tri::TRUE;
    if (!l && !h) return Tri::FALSE;
    return Tri::UNDEF;
}

// Decides only for single values: [1, 2] gives UNDEF although it holds no infinity, so FALSE also
// tells the caller that the term is fixed.
Tri FpPropagationEngine::infinity_status(const Term *x)
{
    const FpVarDomain &d = current_domain(x);
    if (!d.is_singleton()) return Tri::UNDEF;
    return d.lower().is_inf() ? Tri::TRUE : Tri::FALSE;
}

// Picks the mode for one side of an interval. A constant mode wins, then a value stored by
// set_rounding_mode; failing both, or for a null r, the lower side rounds toward -infinity (3) and
// the upper toward +infinity (2).
unsigned FpPropagationEngine::rounding_mode_of(const Term *r, bool lower_side) const
{
    if (r) {
        // Ties away from zero is bracketed as an unknown mode is: every
        // rounding lies between the two directed ones, and the interval
        // rules are written for the four others.
        const int code = tm_.fprounding_code(r->get_symbol());
        if (code >= 0 && code < 4) return unsigned(code);
        auto it = rounding_values_.find(r);
        if (code < 0 && it != rounding_values_.end() && it->second < 4) return it->second;
    }
    return lower_side ? 3 : 2;
}

// Unlike rounding_mode_of this never brackets: a ties-away constant comes back as its own code,
// and -1 tells the caller that no single result can be computed.
int FpPropagationEngine::exact_mode_of(const Term *r) const
{
    if (!r) return -1;
    const int code = tm_.fprounding_code(r->get_symbol());
    if (code >= 0) return code;
    auto it = rounding_values_.find(r);
    return it == rounding_values_.end() ? -1 : int(it->second);
}

// ---- rule creation ----

FpRuleInstance *FpPropagationEngine::new_instance(const FpRuleInstance &proto)
{
    // The rule lists and the queue keep plain pointers into instances_. Appending to a deque does
    // not move its elements, so these stay valid; a vector would break them when it grows.
    instances_.push_back(proto);
    return &instances_.back();
}

// Builds rules by value from one prototype that carries the operands and the trigger, without
// touching the engine's tables. An atom with no matching case gives an empty list.
std::vector<FpRuleInstance> FpPropagationEngine::literal_rules(TLit l) const
{
    const Term *a = tlit_atom(l);
    const bool neg = tlit_negated(l);
    std::vector<FpRuleInstance> out;
    FpRuleInstance p;
    p.x = a->get_arity() > 0 ? a->get_arg(0) : nullptr;
    p.y = a->get_arity() > 1 ? a->get_arg(1) : nullptr;
    p.trigger = l;
    auto add = [&](Rule r) {
        p.rule = r;
        out.push_back(p);
    };
    using E = FpPropagationEngine;
    switch (tm_.symbol_tag(a->get_symbol())) {
    case SymbolTag::EQ:
        // Equality also exists for terms of other types, which have no interval to narrow, so such
        // an atom gets no rules.
        if (!p.x || !tm_.is_fp_type(p.x->get_type())) break;
        if (!neg) add(&E::proj_eq_arg1), add(&E::proj_eq_arg2);
        else add(&E::proj_eq_neg_arg1), add(&E::proj_eq_neg_arg2);
        break;
    case SymbolTag::FP_EQ:
        if (!neg) add(&E::proj_fpeq_arg1), add(&E::proj_fpeq_arg2);
        else add(&E::proj_fpeq_neg_arg1), add(&E::proj_fpeq_neg_arg2);
        break;
    case SymbolTag::FP_LT:
        if (!neg) add(&E::proj_lt_arg1), add(&E::proj_lt_arg2);
        else add(&E::proj_lt_neg_arg1), add(&E::proj_lt_neg_arg2);
        break;
    case SymbolTag::FP_LE:
        if (!neg) add(&E::proj_le_arg1), add(&E::proj_le_arg2);
        else add(&E::proj_le_neg_arg1), add(&E::proj_le_neg_arg2);
        break;
    case SymbolTag::FP_ISNAN:
        add(neg ? &E::proj_isnan_neg : &E::proj_isnan);
        break;
    case SymbolTag::FP_ISINF:
        add(neg ? &E::proj_isinf_neg : &E::proj_isinf);
        break;
    case SymbolTag::FP_ISZERO:
        add(neg ? &E::proj_iszero_neg : &E::proj_iszero);
        break;
    case SymbolTag::FP_ISSUBNORMAL:
        add(neg ? &E::proj_issubnormal_neg : &E::proj_issubnormal);
        break;
    default:
        break;
    }
    return out;
}

// The rounding mode is argument 0 where the operator has one, which shifts the operands by one;
// negation has none and leaves rounding null. The inverse flag set here later decides both the
// filtering and the place in the queue.
std::vector<FpRuleInstance> FpPropagationEngine::operator_rules(const Term *app) const
{
    std::vector<FpRuleInstance> out;
    FpRuleInstance p;
    p.result = app;
    using E = FpPropagationEngine;
    auto add = [&](Rule r, bool inverse) {
        p.rule = r;
        p.inverse = inverse;
        out.push_back(p);
    };
    switch (tm_.symbol_tag(app->get_symbol())) {
    case SymbolTag::FP_NEG:
        p.x = app->get_arg(0);
        add(&E::proj_neg_direct, false);
        add(&E::proj_neg_inv, true);
        break;
    case SymbolTag::FP_CAST:
        p.rounding = app->get_arg(0);
        p.x = app->get_arg(1);
        add(&E::proj_cast_direct, false);
        add(&E::proj_cast_inv, true);
        break;
    case SymbolTag::FP_ADD:
    case SymbolTag::FP_SUB:
    case SymbolTag::FP_MUL:
    case SymbolTag::FP_DIV: {
        p.rounding = app->get_arg(0);
        p.x = app->get_arg(1);
        p.y = app->get_arg(2);
        const SymbolTag tag = tm_.symbol_tag(app->get_symbol());
        if (tag == SymbolTag::FP_ADD)
            add(&E::proj_add_direct, false), add(&E::proj_add_inv1, true), add(&E::proj_add_inv2, true);
        else if (tag == SymbolTag::FP_SUB)
            add(&E::proj_sub_direct, false), add(&E::proj_sub_inv1, true), add(&E::proj_sub_inv2, true);
        else if (tag == SymbolTag::FP_MUL)
            add(&E::proj_mul_direct, false), add(&E::proj_mul_inv1, true), add(&E::proj_mul_inv2, true);
        else
            add(&E::proj_div_direct, false), add(&E::proj_div_inv1, true), add(&E::proj_div_inv2, true);
        break;
    }
    default:
        break;
    }
    return out;
}

void FpPropagationEngine::add_operator_rules(const Term *app, std::vector<FpRuleInstance *> &list)
{
    for (const FpRuleInstance &r : operator_rules(app)) {
        if (r.inverse && !inverse_rules_) continue;
        list.push_back(new_instance(r));
        // Touching the domains here gives the result and the operands their starting intervals in
        // the map before any rule reads them.
        base_domain(r.result);
        base_domain(r.x);
        if (r.y) base_domain(r.y);
    }
}

// The rules of a literal are made at its first propagation; the operator
// rules of its atom once per atom. The queue holds, in this order, the
// direct operator rules (innermost application first, since applications
// are created after their arguments), the literal's own rules, and the
// inverse operator rules: values flow up to the literal, the literal cuts,
// and the cut flows back down.
void FpPropagationEngine::enqueue_literal(TLit l)
{
    // The lowest bit of a literal is its sign, so a literal and its negation share the key a, and
    // with it one set of operator rules.
    const TLit a = l & ~TLit(1);
    if (!met_[l]) {
        met_[l] = true;
        std::vector<FpRuleInstance *> lits;
        for (const FpRuleInstance &r : literal_rules(l)) lits.push_back(new_instance(r));
        const Term *atom = tlit_atom(l);
        for (const Term *const *arg = atom->args_begin(); arg != atom->args_end(); ++arg)
            if (tm_.is_fp_type((*arg)->get_type())) base_domain(*arg);
        literal_lists_[l] = std::move(lits);
        if (!operators_made_[a]) {
            operators_made_[a] = true;
            std::vector<FpRuleInstance *> ops;
            walk_terms(atom, [&](const Term *t) {
                // Returning false ends the descent at leaves and variables, whose inner structure
                // the rules do not look into. The atom itself is exempt from the variable test, as
                // the walk starts there.
                if (t->get_arity() == 0 || (t != atom && is_variable(t))) return false;
                add_operator_rules(t, ops);
                return true;
            });
            // Direct rules come before inverse ones, each group by the id of the result. Stability
            // keeps the rules of one application in the order operator_rules made them.
            std::stable_sort(ops.begin(), ops.end(), [](const FpRuleInstance *p, const FpRuleInstance *q) {
                if (p->inverse != q->inverse) return !p->inverse;
                return p->result->get_id() < q->result->get_id();
            });
            operator_lists_[a] = std::move(ops);
        }
    }
    // The queue is rebuilt on each call from the cached lists, so nothing left over from another
    // literal can run.
    queue_.clear();
    const std::vector<FpRuleInstance *> &ops = operator_lists_[a];
    for (FpRuleInstance *r : ops)
        if (!r->inverse) queue_.push_back(r);
    for (FpRuleInstance *r : literal_lists_[l]) queue_.push_back(r);
    for (FpRuleInstance *r : ops)
        if (r->inverse) queue_.push_back(r);
}

// ---- propagation ----

bool FpPropagationEngine::propagate(FpDomainMap &map, const FpConstraint *c, int max_passes, bool stop_at_variable)
{
    map_ = &map;
    // The results of the previous call are dropped here, so the caller has to take them from
    // changed_domains first. map_ must be set before the literal is queued, because queueing
    // initialises domains through it.
    changed_domains.clear();
    if (const auto *clause = c->as_clause()) return propagate_clause(*clause);
    enqueue_literal(static_cast<const FpTLitConstraint *>(c)->literal);
    return run(max_passes, stop_at_variable);
}

const Term *FpPropagationEngine::apply_rule(FpDomainMap &map, const FpRuleInstance &inst)
{
    map_ = &map;
    changed_domains.clear();
    return (this->*inst.rule)(inst);
}

// Sweeps the whole queue until a sweep narrows nothing. True means only that no conflict was
// found: the pass limit or a stop at a variable can end the run before the fixpoint.
bool FpPropagationEngine::run(int max_passes, bool stop_at_variable)
{
    for (int pass = 0;; ++pass) {
        if (max_passes != 0 && pass >= max_passes) return true;
        if (queue_.empty()) return true;
        bool fixpoint = true;
        for (size_t i = 0; i < queue_.size(); ++i) {
            const FpRuleInstance &inst = *queue_[i];
            ++counters_[1];
            const Term *x = (this->*inst.rule)(inst);
            if (!x) continue;
            ++counters_[2];
            const FpVarDomain &d = current_domain(x);
            if (d.initialised() && d.is_empty()) {
                queue_.clear();
                last_stop_ = nullptr;
                chain_length_ = 0;
                return false;
            }
            // A narrowed inner application is only a step on the way, so the sweep goes on with
            // the new interval; a variable ends the run when the caller wants one deduction at a
            // time.
            if (!is_variable(x) || !stop_at_variable) {
                fixpoint = false;
                continue;
            }
            // Counts how often in a row the run stopped at the same variable. An accepted stop
            // ends the call, so the chain spans several calls. With a limit of 2, the counts 0, 1
            // and 2 are accepted and the fourth stop in a row is refused.
            chain_length_ = x == last_stop_ ? chain_length_ + 1 : 0;
            last_stop_ = x;
            if (single_limit_ <= 0 || chain_length_ <= single_limit_) {
                queue_.clear();
                return true;
            }
            // the same variable deduced again and again (a slow convergence
            // of two bounds toward each other): refuse the deduction
            changed_domains.erase(x);
            fixpoint = false;
        }
        if (fixpoint) return true;
    }
}

// Compares one bound with the interval in the caller's map, not with changed_domains. For x in [1,
// 4], x <= 0 is FALSE, x <= 5 is TRUE and x <= 2 is UNDEF. A term without an initialised interval
// counts as TRUE, so its clause deduces nothing.
Tri FpPropagationEngine::element_status(const FpBoundElement &e)
{
    auto it = map_->find(e.term());
    if (it == map_->end() || !it->second.initialised()) return Tri::TRUE;
    const IEEEFloat &lower = it->second.lower(), &upper = it->second.upper();
    if (!e.is_lower()) {
        if (total_less(e.value, lower)) return Tri::FALSE;
        if (same_or_less(upper, e.value)) return Tri::TRUE;
        return Tri::UNDEF;
    }
    if (total_less(upper, e.value)) return Tri::FALSE;
    if (total_less(lower, e.value)) return Tri::UNDEF;
    return Tri::TRUE;
}

// Unit propagation over bounds: a true element or a second undefined one ends it without a
// deduction, all elements false is a conflict, and a single undefined element is forced by moving
// that bound of its term.
bool FpPropagationEngine::propagate_clause(const FpBoundsConstraint &c)
{
    const FpBoundElement *undefined = nullptr;
    for (const FpBoundElement &e : c) {
        const Tri s = element_status(e);
        if (s == Tri::TRUE) return true;
        if (s == Tri::UNDEF) {
            if (undefined) return true;
            undefined = &e;
        }
    }
    if (!undefined) return false;
    const Term *x = undefined->term();
    if (undefined->is_lower()) {
        if (total_less(lo(x), undefined->value)) set_lower(x, undefined->value);
    } else if (total_less(undefined->value, hi(x))) {
        set_upper(x, undefined->value);
    }
    ++counters_[2];
    return !current_domain(x).is_empty();
}

// Changes no interval. A clause with all elements false gives false here, although propagating it
// would report a conflict.
bool FpPropagationEngine::is_unit(FpDomainMap &map, const FpConstraint *c)
{
    const auto *clause = c->as_clause();
    if (!clause) return true;
    map_ = &map;
    int undefined = 0;
    for (const FpBoundElement &e : *clause) {
        const Tri s = element_status(e);
        if (s == Tri::TRUE) return false;
        if (s == Tri::UNDEF && ++undefined > 1) return false;
    }
    return undefined == 1;
}

} // namespace drev::fp
