// Rewrite-rule driver: rules are registered under the tag of the root symbol
// of the terms they rewrite; results are cached and chains followed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "smt/simplify/rule_program.h"
#include "smt/terms/term_manager.h"
#include "smt/utils/hash_table.h"
#include "smt/utils/logger.h"

namespace drev {

class TermNormalizer {
public:
    class norm_fun {
    public:
        virtual ~norm_fun() = default;
        virtual SymbolTag root_tag() const = 0;
        // True when the rule matches t; `out` then holds the rewritten term
        // (equal to t counts as no rewrite).
        virtual bool apply(TermManager &tm, const Term *t, const Term *&out) = 0;
        virtual std::string text() const = 0;
    };

    class global_norm_fun : public norm_fun {
    public:
        SymbolTag root_tag() const override { return SymbolTag::UNKNOWN; }
    };

    explicit TermNormalizer(TermManager &tm);
    ~TermNormalizer();
    TermNormalizer(const TermNormalizer &) = delete;
    TermNormalizer &operator=(const TermNormalizer &) = delete;

    void set_logger(Logger *logger);
    void add_rule(norm_fun *rule);
    void add_global_rule(global_norm_fun *rule);

    // One rewrite at the root (at most one rule applies).
    const Term *rewrite_root(const Term *t);
    // The end of the cached rewrite chain of t, or t.
    const Term *cache_lookup(const Term *t);
    // Creation-time step used by the simplifier.
    const Term *normalize_step(const Term *t);
    // Whole-formula normal form under the registered rules.
    const Term *normalize(const Term *f);

    Logger &log(int level);

    // The rules registered under a tag, in registration order (null when none).
    const std::vector<norm_fun *> *rules_for(SymbolTag tag) const;
    // The rules that can rewrite t, in registration order: those registered
    // under its operator's tag less the rules written in the rule language
    // whose pattern needs arguments of other classes than t's (null when
    // none).
    const std::vector<norm_fun *> *candidate_rules(const Term *t);

private:
    // The rules of one root tag and, by the classes of the first two
    // arguments of a term (and its number of arguments), the rules that can
    // rewrite it. The needs are read from the rule texts the first time a
    // term of the tag is rewritten.
    struct TagRules {
        std::vector<norm_fun *> rules;
        bool shaped = false;
        std::vector<std::unique_ptr<RuleProgram>> programs; // null: not in the rule language
        HashMap<uint64_t, std::vector<norm_fun *>> by_args;
    };
    void read_shapes(TagRules &e);

    // Drops the cache after a collection of the term manager freed terms.
    void check_epoch();

    TermManager &tm_;
    Logger *logger_;
    bool logger_owned_;
    std::vector<TagRules> registry_; // by tag
    std::vector<global_norm_fun *> global_rules_;
    TermMap cache_;
    std::vector<const Term *> stack_;
    std::vector<const Term *> args_;
    uint64_t epoch_;
};

} // namespace drev
