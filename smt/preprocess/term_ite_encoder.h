// The term-ITE encoder: defines each term if-then-else by two implications,
// and before the constraint encoder's walk rewrites the formula to reduce
// the number and depth of term ITEs (minimisation of nested ITEs on the same
// condition; merging of nested ITEs and pushing of binary atoms into ITE
// trees over constants).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "smt/preprocess/constraint_encoder.h"

namespace drev {

class TermIteEncoder : public ConstraintEncoder::enc_fun, private TermDagVisitor {
public:
    TermIteEncoder(TermManager &tm, bool ite_minimization, int64_t call_limit, bool term_ite_simplification);
    ~TermIteEncoder() override;

    SymbolTag get_tag() const override { return SymbolTag::ITE; }
    bool encode(TermManager &tm, const Term *t, std::vector<const Term *> &out) override;

    void set_termination_test(TerminationTest *test) { termination_test_ = test; }
    // Receives each defining equality the encoding makes.
    void set_definition_sink(std::function<void(const Term *)> sink) { definition_sink_ = std::move(sink); }
    // Minimisation and simplification, as switched on at construction.
    const Term *simplify(const Term *f);

    // Exposed for tests: one minimisation from a fresh state.
    const Term *minimize_for_test(const Term *t);

private:
    struct AtomKey {
        const Symbol *s;
        const Term *a;
        const Term *b;
        bool operator==(const AtomKey &o) const { return s == o.s && a == o.a && b == o.b; }
    };
    struct AtomKeyHash {
        uint64_t operator()(const AtomKey &k) const { return (k.a->id << 32) + k.s->get_id() + k.b->id; }
    };
    struct AtomKeyEqual {
        bool operator()(const AtomKey &x, const AtomKey &y) const { return x == y; }
    };

    bool enter(const Term *t) override;
    void finish(const Term *t) override;
    const Term *minimize(const Term *t, bool &changed);
    const Term *simplify_term_ites(const Term *f);
    void rebuild_node(const Term *t);
    const Term *merge_nested_ites(const Term *t);
    const Term *lift_ites_from_atom(const Term *t);
    bool is_connective(const Symbol *s) const;
    bool is_pushable_atom(const Term *t) const;
    bool constant_leaves(const Term *t);
    const Term *push_atom(const Term *t);
    const Term *push_atom_into_ites(const Term *t, const Term *a, const Term *b);
    const Term *make_bool_ite(const Term *c, const Term *x, const Term *y);
    void check_termination();

    TermManager &tm_;
    TerminationTest *termination_test_ = nullptr;
    std::function<void(const Term *)> definition_sink_;
    bool ite_minimization_;
    int64_t call_limit_;
    uint64_t call_count_ = 0;
    TermSet active_conditions_;
    TermSet minimized_terms_;
    TermMap rebuild_cache_;
    TermMap push_cache_;
    HashMap<AtomKey, const Term *, AtomKeyHash, AtomKeyEqual> pushed_atoms_;
    bool term_ite_simplification_;
    int mode_ = 0;
    std::vector<const Term *> scratch_args_;
    // per term id: 0 not known, 1 every leaf of its ITE tree a constant, 2 not
    std::vector<uint8_t> leaf_shape_;
};

} // namespace drev
