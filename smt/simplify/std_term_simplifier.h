// The standard creation hook of a term manager: a per-operator simplifier
// (constant folding and canonical forms), then one step of the embedded
// normaliser with the generated rewrite rules.
#pragma once

#include <deque>
#include <utility>
#include <vector>

#include "smt/simplify/term_normalizer.h"
#include "smt/terms/term_manager.h"
#include "smt/terms/term_simplifier.h"
#include "smt/utils/hash_table.h"

namespace drev {

class StdTermSimplifier : public TermSimplifier {
public:
    class simpl_fun {
    public:
        virtual ~simpl_fun() = default;
        // Never null. The default interns the term unchanged.
        virtual const Term *simplify(TermManager &tm, const Symbol *f, std::vector<const Term *> &args)
        {
            return tm.intern_term(f, args);
        }
    };

    explicit StdTermSimplifier(TermManager &tm);
    ~StdTermSimplifier() override;
    StdTermSimplifier(const StdTermSimplifier &) = delete;
    StdTermSimplifier &operator=(const StdTermSimplifier &) = delete;

    const Term *simplify(const Symbol *f, std::vector<const Term *> &args) override;

    // Takes ownership of `fn`; throws when the tag has a simplifier already
    // (the caller then keeps `fn`).
    void register_simplifier(SymbolTag tag, simpl_fun *fn);
    static void register_all(TermManager &tm, StdTermSimplifier &s);
    void set_logger(Logger *logger) { normalizer_.set_logger(logger); }
    void add_rule(TermNormalizer::norm_fun *rule) { normalizer_.add_rule(rule); }
    TermNormalizer &get_normalizer() { return normalizer_; }

private:
    TermManager &tm_;
    std::vector<simpl_fun *> registry_; // by tag, null where none
    TermNormalizer normalizer_;
    // argument copies by nesting depth (a deque keeps them in place)
    std::deque<std::vector<const Term *>> copies_;
    size_t depth_ = 0;
};

// Fills the environment's normaliser: the ite-lifting rules (bv flag), the
// array rules (array flag), then always the contradiction rule. Every read
// the array read rule rewrites is appended to `read_rewrites` (when given)
// as the pair (read, replacement), for model reconstruction.
void register_rewrite_rules(TermNormalizer &norm, bool bv_rules, bool array_rules,
                            std::vector<std::pair<const Term *, const Term *>> *read_rewrites);

// The generated rule objects: the creation-time set (rooted at bit-vector
// operators, comparisons and equalities) and the environment's ite-lifting set.
void make_simplifier_rules(std::vector<TermNormalizer::norm_fun *> &out);
void make_environment_rules(std::vector<TermNormalizer::norm_fun *> &out);

} // namespace drev
