// Rewrite-rule driver: rules are registered under the tag of the root symbol
// of the terms they rewrite; results are cached and chains followed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

private:
    // Drops the cache after a collection of the term manager freed terms.
    void check_epoch();

    TermManager &tm_;
    Logger *logger_;
    bool logger_owned_;
    HashMap<uint32_t, std::vector<norm_fun *>> registry_;
    std::vector<global_norm_fun *> global_rules_;
    TermMap cache_;
    std::vector<const Term *> stack_;
    std::vector<const Term *> args_;
    uint64_t epoch_;
};

} // namespace drev
