// The environment's array rewrite rules and the contradiction rule.
#include <utility>

#include "smt/simplify/std_term_simplifier.h"

namespace drev {

namespace {

const char *const write_text = "(store (store a i v) ...) >> (store a i v)";

// Base of the rules that shorten store chains. The callers compare the result of collapse with
// their argument by pointer to see whether anything changed.
class RewriteRule_array : public TermNormalizer::norm_fun {
protected:
    // Removes from the store chain under s every store that an outer store
    // to an index shown equal overwrites.
    const Term *collapse(TermManager &tm, const Term *s)
    {
        // s must be a store. With (store (store (store a 1 p) 2 q) 1 r) the list starts as {1};
        // the store to 2 is kept and makes it {1, 2}; the store of p to 1 is overwritten by the
        // outer one, which leaves (store (store a 2 q) 1 r).
        indices_.clear();
        kept_.clear();
        indices_.push_back(s->get_arg(1));
        const Term *cur = s->get_arg(0);
        while (tm.is_array_write(cur->get_symbol())) {
            const Term *j = cur->get_arg(1);
            bool overwritten = false;
            for (const Term *u : indices_) {
                // Only an equality that the term manager reduces to true counts. Indices that
                // merely might be equal keep both stores, since dropping the inner one would lose
                // a value when they differ.
                if (tm.make_equal(u, j) == tm.get_true_term()) {
                    overwritten = true;
                    break;
                }
            }
            if (!overwritten) {
                kept_.push_back(cur);
                indices_.push_back(j);
            }
            cur = cur->get_arg(0);
        }
        const Term *acc = cur;
        std::vector<const Term *> args(3);
        // kept_ runs from the outside in, so it is read backwards to put the innermost store on
        // the base array first.
        for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
            args = {acc, (*it)->get_arg(1), (*it)->get_arg(2)};
            acc = tm.intern_term((*it)->get_symbol(), args);
        }
        return tm.make_array_write(acc, s->get_arg(1), s->get_arg(2));
    }
    const Term *collapse_if_store(TermManager &tm, const Term *t)
    {
        return tm.is_array_write(t->get_symbol()) ? collapse(tm, t) : t;
    }

private:
    std::vector<const Term *> indices_;
    std::vector<const Term *> kept_;
};

class RewriteRule_array_write_eq : public RewriteRule_array {
public:
    SymbolTag root_tag() const override { return SymbolTag::EQ; }
    std::string text() const override { return write_text; }
    bool apply(TermManager &tm, const Term *t, const Term *&out) override
    {
        const Term *x = t->get_arg(0), *y = t->get_arg(1);
        // Two stores to the same array at the same index agree everywhere else, so they are equal
        // exactly when the stored values are.
        if (tm.is_array_write(x->get_symbol()) && tm.is_array_write(y->get_symbol()) &&
            x->get_arg(0) == y->get_arg(0) && x->get_arg(1) == y->get_arg(1)) {
            out = tm.make_equal(x->get_arg(2), y->get_arg(2));
            return true;
        }
        const Term *cx = collapse_if_store(tm, x), *cy = collapse_if_store(tm, y);
        if (cx == x && cy == y) {
            return false;
        }
        out = tm.make_equal(cx, cy);
        return true;
    }
};

class RewriteRule_array_write_ite : public RewriteRule_array {
public:
    SymbolTag root_tag() const override { return SymbolTag::ITE; }
    std::string text() const override { return write_text; }
    bool apply(TermManager &tm, const Term *t, const Term *&out) override
    {
        const Term *x = t->get_arg(1), *y = t->get_arg(2);
        const Term *cx = collapse_if_store(tm, x), *cy = collapse_if_store(tm, y);
        if (cx == x && cy == y) {
            return false;
        }
        out = tm.make_term_ite(t->get_arg(0), cx, cy);
        return true;
    }
};

class RewriteRule_array_write_uf : public RewriteRule_array {
public:
    SymbolTag root_tag() const override { return SymbolTag::UNKNOWN; }
    std::string text() const override { return write_text; }
    bool apply(TermManager &tm, const Term *t, const Term *&out) override
    {
        // The tag above does not single out function applications, so the symbol has to be tested
        // here.
        if (!tm.is_uninterpreted_function(t->get_symbol())) {
            return false;
        }
        args_.assign(t->args_begin(), t->args_end());
        bool changed = false;
        for (const Term *&a : args_) {
            const Term *c = collapse_if_store(tm, a);
            changed |= c != a;
            a = c;
        }
        if (!changed) {
            return false;
        }
        out = tm.intern_term(t->get_symbol(), args_);
        return true;
    }

private:
    std::vector<const Term *> args_;
};

// Resolves a read over stores and if-then-else arrays. It first skips or hits stores whose index
// comparison is decided, then expands what remains into if-then-else terms over plain reads. With
// a non-null steps_ each rewrite is also logged as a pair of the read and its result.
class RewriteRule_array_read : public RewriteRule_array {
public:
    explicit RewriteRule_array_read(std::vector<std::pair<const Term *, const Term *>> *steps) : steps_(steps) {}
    SymbolTag root_tag() const override { return SymbolTag::ARRAY_READ; }
    std::string text() const override { return "(select (store a i v) ...) >> (select a i)"; }
    bool apply(TermManager &tm, const Term *t, const Term *&out) override
    {
        const Term *a = t->get_arg(0), *i = t->get_arg(1);
        if (tm.is_array_write(a->get_symbol())) {
            const Term *r = collapse(tm, a);
            while (tm.is_array_write(r->get_symbol())) {
                // Reading index 1 of (store (store a 1 p) 2 q): when 2 = 1 reduces to false the
                // outer store is skipped, and 1 = 1 then gives p. An undecided comparison ends the
                // descent, since that store may or may not supply the value.
                const Term *e = tm.make_equal(r->get_arg(1), i);
                if (e == tm.get_true_term()) {
                    return record(t, r->get_arg(2), out);
                }
                if (e != tm.get_false_term()) {
                    break;
                }
                r = r->get_arg(0);
            }
            // The array got shorter, by collapse or by skipped stores, so this is a rewrite even
            // if the expansion yields just a plain read.
            if (r != a) {
                return record(t, expand_read(tm, r, i), out);
            }
        }
        const Term *x = expand_read(tm, a, i);
        if (x == t) {
            return false;
        }
        return record(t, x, out);
    }

private:
    bool record(const Term *read, const Term *result, const Term *&out)
    {
        if (steps_) {
            steps_->emplace_back(read, result);
        }
        out = result;
        return true;
    }

    // Every store reachable through array-typed subterms has a numeral index.
    bool qualifies(const TermManager &tm, const Term *x)
    {
        TermSet seen;
        std::vector<const Term *> stack{x};
        while (!stack.empty()) {
            const Term *u = stack.back();
            stack.pop_back();
            // All arguments are pushed and sorted out here: indices, conditions and elements of
            // other types are dropped without a look inside, while a stored value that is itself
            // an array is checked too.
            if (!seen.insert(u).second || !tm.is_array_type(u->get_type())) {
                continue;
            }
            if (tm.is_array_write(u->get_symbol()) && !tm.get_number(u->get_arg(1)->get_symbol(), nullptr)) {
                return false;
            }
            for (uint64_t k = 0; k < u->get_arity(); ++k) {
                stack.push_back(u->get_arg(k));
            }
        }
        return true;
    }

    const Term *expand_read(TermManager &tm, const Term *A, const Term *I)
    {
        memo_.clear();
        std::vector<const Term *> stack{A};
        while (!stack.empty()) {
            const Term *X = stack.back();
            stack.pop_back();
            if (memo_.contains(X)) {
                continue;
            }
            bool is_store = tm.is_array_write(X->get_symbol());
            bool is_ite = tm.is_term_ite(X->get_symbol());
            // Other arrays, and those with a non-numeral store index somewhere below, end the
            // expansion with an ordinary read.
            if (!(is_store || is_ite) || !qualifies(tm, X)) {
                memo_[X] = tm.make_array_read(X, I);
                continue;
            }
            std::vector<const Term *> subs;
            if (is_store) {
                subs = {X->get_arg(0)};
            } else {
                subs = {X->get_arg(1), X->get_arg(2)};
            }
            bool missing = false;
            for (const Term *s : subs) {
                if (!memo_.contains(s)) {
                    if (!missing) {
                        // X goes back once, beneath its missing arguments, so that it is popped
                        // again after they have their entries.
                        stack.push_back(X);
                    }
                    missing = true;
                    stack.push_back(s);
                }
            }
            if (missing) {
                continue;
            }
            if (is_store) {
                const Term *c = tm.make_equal(I, X->get_arg(1));
                memo_[X] = tm.make_term_ite(c, X->get_arg(2), memo_[X->get_arg(0)]);
            } else {
                memo_[X] = tm.make_term_ite(X->get_arg(0), memo_[X->get_arg(1)], memo_[X->get_arg(2)]);
            }
        }
        const Term *r = memo_[A];
        memo_.clear();
        return r;
    }

    TermMap memo_;
    std::vector<std::pair<const Term *, const Term *>> *steps_;
};

class GlobalRewriteRule_contradiction_and : public TermNormalizer::global_norm_fun {
public:
    std::string text() const override { return "(and ... t ... (not t)) >> false"; }
    bool apply(TermManager &tm, const Term *f, const Term *&out) override
    {
        HashSet<const Term *> pos, neg;
        std::vector<const Term *> stack{f};
        while (!stack.empty()) {
            const Term *u = stack.back();
            stack.pop_back();
            if (u->get_symbol() == tm.get_and_symbol()) {
                // pos doubles as the visited set for conjunctions, so a shared one is opened once.
                if (pos.insert(u).second) {
                    for (uint64_t k = 0; k < u->get_arity(); ++k) {
                        stack.push_back(u->get_arg(k));
                    }
                }
                continue;
            }
            bool positive = true;
            while (u->get_symbol() == tm.get_not_symbol()) {
                u = u->get_arg(0);
                positive = !positive;
            }
            // In (and p (and q (not p))) the last conjunct is popped first and puts p into neg;
            // when p itself comes up, it is found there and the conjunction is false.
            if ((positive ? neg : pos).contains(u)) {
                out = tm.get_false_term();
                return true;
            }
            (positive ? pos : neg).insert(u);
        }
        return false;
    }
};

} // namespace

// The read rule keeps the read_rewrites pointer, so the vector must outlive the use of norm; null
// turns the logging off. The contradiction rule is added whatever the two flags say.
void register_rewrite_rules(TermNormalizer &norm, bool bv_rules, bool array_rules,
                            std::vector<std::pair<const Term *, const Term *>> *read_rewrites)
{
    if (bv_rules) {
        std::vector<TermNormalizer::norm_fun *> rules;
        make_environment_rules(rules);
        for (TermNormalizer::norm_fun *r : rules) {
            norm.add_rule(r);
        }
    }
    if (array_rules) {
        norm.add_rule(new RewriteRule_array_write_eq);
        norm.add_rule(new RewriteRule_array_write_uf);
        norm.add_rule(new RewriteRule_array_write_ite);
        norm.add_rule(new RewriteRule_array_read(read_rewrites));
    }
    norm.add_global_rule(new GlobalRewriteRule_contradiction_and);
}

} // namespace drev
