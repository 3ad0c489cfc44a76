// Term manager: simultaneous substitution, walked without recursion.
#include "smt/terms/term_manager.h"
#include "smt/terms/term_walker.h"

namespace drev {

namespace {

// Restores the manager's type-checking flag on every way out.
class TypeCheckingScope {
public:
    TypeCheckingScope(TermManager &tm, bool on) : tm_(tm), saved_(tm.get_type_checking()) { tm.set_type_checking(on); }
    ~TypeCheckingScope() { tm_.set_type_checking(saved_); }

private:
    TermManager &tm_;
    bool saved_;
};

// Images of the subterms: a replaced term is not entered, every other term
// is rebuilt from the images of its arguments.
class SubstitutionVisitor : public TermDagVisitor {
public:
    // The map holds the replacements at the start and gains the image of each rebuilt term, so it
    // is also the memo that lets a shared subterm be rebuilt once.
    SubstitutionVisitor(TermManager &tm, TermMap &map) : tm_(tm), map_(map) {}

    bool enter(const Term *u) override { return map_.contains(u); }

    void finish(const Term *u) override
    {
        if (map_.contains(u)) {
            return;
        }
        rebuild_.clear();
        for (uint64_t i = 0; i < u->symbol->arity; ++i) {
            // The walker must finish arguments before their parent: the image is read without a
            // check that it exists.
            rebuild_.push_back(map_.find(u->get_arg(i))->second);
        }
        const Term *image = tm_.make_term(u->symbol, rebuild_);
        map_[u] = image;
    }

private:
    TermManager &tm_;
    TermMap &map_;
    TermManager::TermVector rebuild_;
};

} // namespace

// Replacements are not substituted into again: with x to y and y to x, f(x, y) becomes f(y, x).
const Term *TermManager::substitute_map(const Term *t, TermMap &map, bool shared_marks, bool check_types)
{
    if (check_types) {
        for (const auto &[k, v] : map) {
            if (!universe_->is_subtype(v->get_type(), k->get_type())) {
                throw error("substitution between terms of incompatible types");
            }
        }
    }
    TypeCheckingScope scope(*this, check_types);
    SubstitutionVisitor visitor(*this, map);
    TermDagWalker walker(visitor, shared_marks ? &term_marks_ : nullptr);
    walker.walk(t, shared_marks);
    return map.find(t)->second;
}

// Images left in the cache by an earlier call are reused, so one cache may serve several terms,
// but only with the same pairs.
const Term *TermManager::substitute_cached(const Term *t, const TermVector &from, const TermVector &to,
                                           TermMap &cache, bool shared_marks)
{
    if (from.size() != to.size()) {
        throw error("Incompatible arguments to substitute");
    }
    for (size_t i = 0; i < from.size(); ++i) {
        if (type_checking_ && !universe_->is_subtype(to[i]->get_type(), from[i]->get_type())) {
            throw error("substitution between terms of incompatible types");
        }
        // If a term occurs twice in from, its last partner wins.
        cache[from[i]] = to[i];
    }
    // The pairs were checked above if type_checking_ asked for it, so they aren't checked again,
    // and the rebuilding runs with checks off.
    return substitute_map(t, cache, shared_marks, false);
}

const Term *TermManager::substitute(const Term *t, const TermVector &from, const TermVector &to)
{
    TermMap cache;
    return substitute_cached(t, from, to, cache, false);
}

} // namespace drev
