/*
 * Rewrites terms with rules filed under the tag of their root symbol and remembers each result in
 * cache_, which maps a term to its next form. normalize_step makes at most one new rewrite at the
 * root, while normalize works through all subterms, arguments first, until nothing changes. Both
 * find their rules through candidate_rules, which drops those that cannot fit the arity or the
 * first two arguments. The cache holds only for one garbage collection epoch of the term manager.
 */
#include "smt/simplify/term_normalizer.h"

#include <algorithm>
#include <stdexcept>

namespace drev {

TermNormalizer::TermNormalizer(TermManager &tm)
    : tm_(tm), logger_(new Logger()), logger_owned_(true), epoch_(tm.get_gc_epoch())
{
}

// Every added rule is owned here, so a rule object must be added only once.
TermNormalizer::~TermNormalizer()
{
    for (TagRules &entry : registry_) {
        for (norm_fun *r : entry.rules) {
            delete r;
        }
    }
    for (global_norm_fun *r : global_rules_) {
        delete r;
    }
    if (logger_owned_) {
        delete logger_;
    }
}

// The new logger is borrowed: it must outlive its use here and must not be null, since log()
// dereferences it unchecked.
void TermNormalizer::set_logger(Logger *logger)
{
    if (logger_owned_) {
        delete logger_;
    }
    logger_ = logger;
    logger_owned_ = false;
}

// Adding a rule discards what was derived from the old list: programs runs parallel to rules, and
// the lists in by_args were chosen without the new rule. Both are rebuilt on demand.
void TermNormalizer::add_rule(norm_fun *rule)
{
    auto tag = static_cast<size_t>(rule->root_tag());
    if (tag >= registry_.size()) {
        registry_.resize(tag + 1);
    }
    TagRules &e = registry_[tag];
    e.rules.push_back(rule);
    e.shaped = false;
    e.programs.clear();
    e.by_args.clear();
}

// Global rules run only at the start of normalize, never in normalize_step.
void TermNormalizer::add_global_rule(global_norm_fun *rule) { global_rules_.push_back(rule); }

// The pointer leads into registry_, so a later add_rule may invalidate it.
const std::vector<TermNormalizer::norm_fun *> *TermNormalizer::rules_for(SymbolTag tag) const
{
    auto i = static_cast<size_t>(tag);
    return i < registry_.size() && !registry_[i].rules.empty() ? &registry_[i].rules : nullptr;
}

// Keeps programs[k] matched to rules[k]. A null program, for a text that does not start with the
// prefix or cannot be parsed, means that nothing is known of the shape.
void TermNormalizer::read_shapes(TagRules &e)
{
    static const std::string language = "rewrite(";
    e.programs.clear();
    for (norm_fun *r : e.rules) {
        std::string text = r->text();
        std::unique_ptr<RuleProgram> program;
        if (text.compare(0, language.size(), language) == 0) {
            try {
                program = std::make_unique<RuleProgram>(text);
            } catch (const std::exception &) {
                program.reset(); // not readable: the rule is always tried
            }
        }
        e.programs.push_back(std::move(program));
    }
    e.shaped = true;
}

const std::vector<TermNormalizer::norm_fun *> *TermNormalizer::candidate_rules(const Term *t)
{
    auto tag = static_cast<size_t>(tm_.symbol_tag(t->get_symbol()));
    if (tag >= registry_.size() || registry_[tag].rules.empty()) {
        return nullptr;
    }
    TagRules &e = registry_[tag];
    if (!e.shaped) {
        read_shapes(e);
    }
    uint64_t n = t->get_arity();
    // A missing argument leaves class 0. The key holds the arity in its low 16 bits and the two
    // classes above it, 24 bits each: arity 2 with classes 5 and 3 gives 2 | 5 << 16 | 3 << 40.
    uint32_t c[2] = {0, 0};
    for (uint64_t i = 0; i < 2 && i < n; ++i) {
        c[i] = RuleProgram::arg_class(tm_, t->get_arg(i));
    }
    // classes are below 2^24 (tags times two); the arity saturates
    uint64_t key = std::min<uint64_t>(n, 0xFFFF) | uint64_t(c[0]) << 16 | uint64_t(c[1]) << 40;
    auto it = e.by_args.find(key);
    if (it == e.by_args.end()) {
        std::vector<norm_fun *> fit;
        for (size_t k = 0; k < e.rules.size(); ++k) {
            const RuleProgram *p = e.programs[k].get();
            bool keep = true;
            if (p) {
                // This is only a filter: arguments after the second are not looked at, and the
                // rule's apply still decides whether it matches.
                keep = p->pattern_arity() == n;
                for (size_t i = 0; keep && i < 2 && i < p->arg_needs().size(); ++i) {
                    keep = p->arg_needs()[i].admits(c[i]);
                }
            }
            if (keep) {
                fit.push_back(e.rules[k]);
            }
        }
        // An empty list is stored too, so a combination that no rule fits is worked out only once.
        it = e.by_args.emplace(key, std::move(fit)).first;
    }
    return it->second.empty() ? nullptr : &it->second;
}

Logger &TermNormalizer::log(int level)
{
    logger_->section("NORM") << set_level(level) << "TermNormalizer - ";
    return *logger_;
}

// The cache holds bare term pointers, which may no longer stand for the same terms after a
// collection, so all entries go when the epoch moves.
void TermNormalizer::check_epoch()
{
    if (epoch_ != tm_.get_gc_epoch()) {
        cache_.clear();
        epoch_ = tm_.get_gc_epoch();
    }
}

const Term *TermNormalizer::rewrite_root(const Term *t)
{
    if (t->get_arity() == 0) {
        return t;
    }
    const std::vector<norm_fun *> *rules = candidate_rules(t);
    if (!rules) {
        return t;
    }
    for (norm_fun *rule : *rules) {
        const Term *out = nullptr;
        // A rule that returns t itself counts as not having fired, and the next one is tried.
        if (rule->apply(tm_, t, out) && out && out != t) {
            Logger &l = log(3);
            if (l.is_visible()) {
                l << "normalizing with " << rule->text() << "\n"
                  << tm_.term_to_string(t) << " ===> " << tm_.term_to_string(out);
            }
            l << endl;
            return out;
        }
    }
    return t;
}

// Follows the chain to its end: with a -> b, b -> c and c -> c, looking up a gives c. The rules
// must not lead back to an earlier term, as a cycle would never end.
const Term *TermNormalizer::cache_lookup(const Term *t)
{
    check_epoch();
    for (;;) {
        if (cache_.empty()) {
            return t;
        }
        auto it = cache_.find(t);
        if (it == cache_.end() || it->second == t) {
            return t;
        }
        t = it->second;
    }
}

const Term *TermNormalizer::normalize_step(const Term *t)
{
    check_epoch();
    if (cache_.contains(t)) {
        return cache_lookup(t);
    }
    const Term *r = rewrite_root(t);
    // Applying a rule may build terms, so the epoch is checked again before the result is stored.
    check_epoch();
    // An unchanged term is not recorded: an entry t -> t would make normalize take t as finished
    // and skip its arguments.
    if (r != t) {
        cache_[t] = r;
    }
    return r;
}

const Term *TermNormalizer::normalize(const Term *f)
{
    check_epoch();
    log(4) << "normalizing ..." << endl;
    // Each global rule runs once, on the result of the one before.
    for (global_norm_fun *g : global_rules_) {
        const Term *out = nullptr;
        if (g->apply(tm_, f, out) && out) {
            f = out;
        }
    }
    // The walk uses the members stack_ and args_, so a rule must not call normalize on this same
    // object.
    stack_.clear();
    stack_.push_back(f);
    while (!stack_.empty()) {
        const Term *x = stack_.back();
        // Being in the cache marks a term as done; a shared subterm may have been pushed more than
        // once.
        if (cache_.contains(x)) {
            stack_.pop_back();
            continue;
        }
        uint64_t n = x->get_arity();
        bool pushed = false;
        for (uint64_t i = 0; i < n; ++i) {
            const Term *a = x->get_arg(i);
            if (!cache_.contains(a)) {
                stack_.push_back(a);
                pushed = true;
            }
        }
        // x stays on the stack below its arguments and is looked at again when they are in the
        // cache.
        if (pushed) {
            continue;
        }
        args_.clear();
        bool changed = false;
        for (uint64_t i = 0; i < n; ++i) {
            const Term *a = cache_lookup(x->get_arg(i));
            changed |= a != x->get_arg(i);
            args_.push_back(a);
        }
        const Term *node = x;
        if (changed) {
            // make_term gets a copy because the creation hook may reorder the vector it is given.
            std::vector<const Term *> args(args_);
            node = tm_.make_term(x->get_symbol(), args);
        }
        const Term *r = rewrite_root(node);
        cache_[x] = r;
        // The result is visited in turn, as it may have new subterms or match another rule. If r
        // is x, its entry maps to itself and the next round just pops it.
        stack_.push_back(r);
    }
    log(4) << "done normalizing" << endl;
    return cache_lookup(f);
}

} // namespace drev
