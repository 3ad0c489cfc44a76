// Interval propagation: projection rules narrow the interval of one term from
// the intervals of the terms it is connected to, for the comparison and
// classification literals and for the operators below their atoms, until a
// fixpoint, a conflict (an empty interval) or a limit.
//
// The engine never writes the intervals it is given: every narrowed interval
// goes into its own table `changed_domains`, which the caller reads after
// `propagate`. A rule that cannot decide leaves the interval as it is, so
// every rule is an over-approximation: no value that satisfies the literal
// and the operator definitions is ever cut off (the tests check this by
// exhaustive evaluation in a tiny format).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "smt/fp/acdcl/fp_interval.h"

namespace drev::fp {

enum class Tri : uint8_t { FALSE = 0, TRUE = 1, UNDEF = 2 };

class FpPropagationEngine;

// One applicable rule with its operands.
struct FpRuleInstance {
    using Rule = const Term *(FpPropagationEngine::*)(const FpRuleInstance &);
    Rule rule = nullptr;
    const Term *result = nullptr; // the operator application; none for literal rules
    const Term *x = nullptr;
    const Term *y = nullptr;
    const Term *rounding = nullptr;
    TLit trigger = tlit_Undef;
    bool inverse = false;
};

class FpPropagationEngine {
public:
    using Rule = FpRuleInstance::Rule;

    FpPropagationEngine(TermManager &tm, bool inverse_rules);
    FpPropagationEngine(const FpPropagationEngine &) = delete;
    FpPropagationEngine &operator=(const FpPropagationEngine &) = delete;

    void set_single_propagation_limit(int limit);
    // The current mode (0 to nearest even, 1 toward zero, 2 toward +inf, 3
    // toward -inf) of a rounding-mode term.
    void set_rounding_mode(const Term *t, unsigned code) { rounding_values_[t] = code; }
    void clear_rounding_modes() { rounding_values_.clear(); }
    // Three counters: calls (counted by the owner), attempts, propagations.
    void set_statistics(uint64_t *counters) { counters_ = counters; }

    // False on a conflict. Afterwards changed_domains holds every narrowed
    // interval. max_passes 0: until a fixpoint. stop_at_variable: end at the
    // first narrowed variable (the caller takes that deduction).
    bool propagate(FpDomainMap &map, const FpConstraint *c, int max_passes, bool stop_at_variable);
    // True when c is not a clause, or exactly one element is undefined and
    // the others false.
    bool is_unit(FpDomainMap &map, const FpConstraint *c);

    FpDomainMap changed_domains;

    // Applies one rule once over map (for the tests of the rules): the term
    // narrowed, or null.
    const Term *apply_rule(FpDomainMap &map, const FpRuleInstance &inst);
    // The rules of a literal (comparison or classification), and of an
    // operator application, in creation order.
    std::vector<FpRuleInstance> literal_rules(TLit l) const;
    std::vector<FpRuleInstance> operator_rules(const Term *app) const;
    bool is_variable(const Term *t) const { return is_atomic_term(tm_, t); }

    // ---- operations shared by the rules ----
    FpVarDomain &current_domain(const Term *x);
    FpVarDomain &base_domain(const Term *x);
    const IEEEFloat &lo(const Term *x) { return current_domain(x).lower(); }
    const IEEEFloat &hi(const Term *x) { return current_domain(x).upper(); }
    void set_lower(const Term *x, const IEEEFloat &v);
    void set_upper(const Term *x, const IEEEFloat &v);
    void make_empty(const Term *x);
    void restrict_nan(const Term *x, bool is_nan);
    // codes: 0 NaN, 1 +inf, 2 -inf, 3 +0, 4 -0
    const Term *set_special(const Term *x, int code);
    Tri nan_status(const Term *x);
    Tri sign_status(const Term *x);
    Tri infinity_status(const Term *x);
    unsigned rounding_mode_of(const Term *r, bool lower_side) const;
    // The one mode of a rounding term (ties away from zero included), -1
    // where it is not known: the mode that evaluates operations on single
    // values exactly.
    int exact_mode_of(const Term *r) const;

private:
    FpVarDomain &changed_entry(const Term *x);
    bool run(int max_passes, bool stop_at_variable);
    void enqueue_literal(TLit l);
    void add_operator_rules(const Term *app, std::vector<FpRuleInstance *> &list);
    FpRuleInstance *new_instance(const FpRuleInstance &proto);
    bool propagate_clause(const FpBoundsConstraint &c);
    Tri element_status(const FpBoundElement &e);

    // comparison and classification rules (fp_rules_compare.cpp)
public:
    const Term *proj_le_arg1(const FpRuleInstance &);
    const Term *proj_le_arg2(const FpRuleInstance &);
    const Term *proj_lt_arg1(const FpRuleInstance &);
    const Term *proj_lt_arg2(const FpRuleInstance &);
    const Term *proj_lt_neg_arg1(const FpRuleInstance &);
    const Term *proj_lt_neg_arg2(const FpRuleInstance &);
    const Term *proj_le_neg_arg1(const FpRuleInstance &);
    const Term *proj_le_neg_arg2(const FpRuleInstance &);
    const Term *proj_eq_arg1(const FpRuleInstance &);
    const Term *proj_eq_arg2(const FpRuleInstance &);
    const Term *proj_eq_neg_arg1(const FpRuleInstance &);
    const Term *proj_eq_neg_arg2(const FpRuleInstance &);
    const Term *proj_fpeq_arg1(const FpRuleInstance &);
    const Term *proj_fpeq_arg2(const FpRuleInstance &);
    const Term *proj_fpeq_neg_arg1(const FpRuleInstance &);
    const Term *proj_fpeq_neg_arg2(const FpRuleInstance &);
    const Term *proj_isnan(const FpRuleInstance &);
    const Term *proj_isnan_neg(const FpRuleInstance &);
    const Term *proj_isinf(const FpRuleInstance &);
    const Term *proj_isinf_neg(const FpRuleInstance &);
    const Term *proj_iszero(const FpRuleInstance &);
    const Term *proj_iszero_neg(const FpRuleInstance &);
    const Term *proj_issubnormal(const FpRuleInstance &);
    const Term *proj_issubnormal_neg(const FpRuleInstance &);
    // arithmetic, negation and conversion rules (fp_rules_arith.cpp)
    const Term *proj_add_direct(const FpRuleInstance &);
    const Term *proj_add_inv1(const FpRuleInstance &);
    const Term *proj_add_inv2(const FpRuleInstance &);
    const Term *proj_sub_direct(const FpRuleInstance &);
    const Term *proj_sub_inv1(const FpRuleInstance &);
    const Term *proj_sub_inv2(const FpRuleInstance &);
    const Term *proj_mul_direct(const FpRuleInstance &);
    const Term *proj_mul_inv1(const FpRuleInstance &);
    const Term *proj_mul_inv2(const FpRuleInstance &);
    const Term *proj_div_direct(const FpRuleInstance &);
    const Term *proj_div_inv1(const FpRuleInstance &);
    const Term *proj_div_inv2(const FpRuleInstance &);
    const Term *proj_neg_direct(const FpRuleInstance &);
    const Term *proj_neg_inv(const FpRuleInstance &);
    const Term *proj_cast_direct(const FpRuleInstance &);
    const Term *proj_cast_inv(const FpRuleInstance &);

private:
    // bodies shared by the comparison rules
    const Term *le_cut_upper(const Term *a, const Term *b, bool f);
    const Term *le_raise_lower(const Term *a, const Term *b, bool f);
    const Term *lt_cut_upper(const Term *a, const Term *b, bool f);
    const Term *lt_raise_lower(const Term *a, const Term *b, bool f);
    const Term *cut_upper(const Term *a, const Term *b, bool f, bool strict);
    const Term *raise_lower(const Term *a, const Term *b, bool f, bool strict);
    bool nan_prologue(const Term *t, bool f, bool &changed);
    // outcome 0 never, 1 when not NaN, 2 when NaN, 3 always
    const Term *same_operands(const Term *x, int outcome);
    // z's interval against an exactly computed value v of z: a mismatch
    // empties the target, a match (with flag) fixes the target to v
    const Term *settle(const Term *target, const Term *z, const IEEEFloat &v, bool flag);
    const Term *eq_body(const Term *x, const Term *y);
    const Term *eq_neg_body(const Term *x, const Term *y);
    const Term *fpeq_body(const Term *x, const Term *y);
    const Term *fpeq_neg_body(const Term *x, const Term *y);
    const Term *exclude_single_value(const Term *x, const Term *y);
    bool classification_prologue(const Term *x, bool &changed);
    // arithmetic
    enum class Op { ADD, SUB, MUL, DIV };
    const Term *evaluate_singletons(const FpRuleInstance &i, Op op, const Term *target, bool flag);
    const Term *evaluate_unary(const FpRuleInstance &i, bool negation, const Term *target, bool flag);
    const Term *direct_arith(const FpRuleInstance &i, Op op);
    const Term *inverse_arith(const FpRuleInstance &i, Op op, int which);
    const Term *neg_body(const FpRuleInstance &i, const Term *z, const Term *x);
    IEEEFloat inverse_bound(Op op, bool lower_side, const IEEEFloat &a, const IEEEFloat &b, bool z_first);
    bool write_bounds(const Term *t, const IEEEFloat &lo, const IEEEFloat &hi);

    TermManager &tm_;
    bool inverse_rules_;
    FpDomainMap *map_ = nullptr;
    // literals and atoms are keyed by their words; the tables are only
    // looked up, never iterated
    std::unordered_map<TLit, std::vector<FpRuleInstance *>> literal_lists_;
    std::unordered_map<TLit, std::vector<FpRuleInstance *>> operator_lists_;
    std::unordered_map<TLit, bool> operators_made_;
    std::unordered_map<TLit, bool> met_;
    std::deque<FpRuleInstance *> queue_;
    std::deque<FpRuleInstance> instances_;
    std::unordered_map<const Term *, unsigned, TermIdHash> rounding_values_;
    int single_limit_ = 0;
    const Term *last_stop_ = nullptr;
    int chain_length_ = 0;
    uint64_t own_counters_[3] = {0, 0, 0};
    uint64_t *counters_ = own_counters_;
};

IEEEFloat succ_value(const IEEEFloat &v, bool keep_zero);
IEEEFloat pred_value(const IEEEFloat &v, bool keep_zero);
bool may_contain_zero(const IEEEFloat &a, const IEEEFloat &b);

} // namespace drev::fp
