// Rewriting a side into shared vocabulary by its equalities: a private
// congruence core over the side's positive equalities, whose class
// representatives are chosen numerals first, then shared terms; every
// substitutable member of a class with a shared representative is replaced
// by it. Rewritten literals that become new equalities join the core, and
// the classes are built again until nothing new is found.
#include "smt/itp/eq_substituter.h"

#include <memory>
#include <unordered_set>

#include "smt/euf/egraph.h"
#include "smt/preprocess/toplevel_propagator.h"
#include "smt/terms/term_manager.h"

namespace drev::itp {

namespace {

const Term *atom_of(EqSubstituter::Literal l) { return reinterpret_cast<const Term *>(l & ~uintptr_t(1)); }
bool negated(EqSubstituter::Literal l) { return l & 1; }

// Numerals represent their classes, then AB-common terms, then the root of
// the larger class (the first one on a tie).
class EqSubstItpRootSelector : public euf::EqRootSelector {
public:
    EqSubstItpRootSelector(TermManager *mgr, TermClassifier *classifier) : mgr_(mgr), classifier_(classifier) {}
    void select(euf::ENode **first, euf::ENode **second) override
    {
        euf::ENode *f = *first, *s = *second;
        if (f->kind == euf::ENodeKind::Term && s->kind == euf::ENodeKind::Term) {
            if (mgr_->get_number(f->term->get_symbol(), nullptr)) return;
            if (mgr_->get_number(s->term->get_symbol(), nullptr)) {
                std::swap(*first, *second);
                return;
            }
            bool cf = classifier_->classify(f->term, false) == AB_COMMON;
            bool cs = classifier_->classify(s->term, false) == AB_COMMON;
            if (cf != cs) {
                if (cs) std::swap(*first, *second);
                return;
            }
        }
        if (f->size < s->size) std::swap(*first, *second);
    }

private:
    TermManager *mgr_;
    TermClassifier *classifier_;
};

// The set of equalities in first-seen order: the conjunctions built over it
// must not depend on addresses.
struct EqualitySet {
    std::vector<const Term *> order;
    std::unordered_set<const Term *> members;
    bool add(const Term *t)
    {
        if (!members.insert(t).second) return false;
        order.push_back(t);
        return true;
    }
};

} // namespace

bool EqSubstituter::is_substitutable(const Term *t) const
{
    return mgr_->is_variable(t->get_symbol()) || mgr_->is_term_ite(t->get_symbol());
}

const Term *EqSubstituter::rewrite_to_common(const std::vector<Literal> &lits)
{
    euf::Solver core(mgr_);
    core.set_implied_mode(0);
    EqSubstItpRootSelector selector(mgr_, classifier_);
    core.set_root_selector(&selector);
    ToplevelPropagator occurs_test(mgr_, nullptr);
    EqualitySet eqs;
    for (Literal l : lits)
        if (!negated(l) && mgr_->is_equality(atom_of(l)->get_symbol())) eqs.add(atom_of(l));
    core.push_level();
    for (;;) {
        // the classes are built afresh from every equality known so far
        core.backtrack(1);
        core.push_level();
        for (const Term *e : eqs.order) {
            core.add_term(e);
            core.assert_atom(e, true);
        }
        if (!core.is_consistent()) return mgr_->get_false_term();
        std::vector<const Term *> reps, members;
        core.get_classes(reps);
        std::vector<const Term *> common;
        TermManager::TermVector vars, values;
        for (const Term *r : reps) {
            if (r->get_type() == mgr_->get_bool_type() || classifier_->classify(r, false) != AB_COMMON) continue;
            members.clear();
            core.get_class_members(r, members);
            for (const Term *n : members) {
                if (n == r) continue;
                if (classifier_->classify(n, false) == AB_COMMON) {
                    common.push_back(mgr_->make_equal(r, n));
                } else if (is_substitutable(n) && !occurs_test.occurs(n, r)) {
                    vars.push_back(n);
                    values.push_back(r);
                }
            }
        }
        const Term *result = mgr_->get_true_term();
        for (const Term *c : common) result = mgr_->make_and(result, c);
        bool unchanged = true;
        for (Literal l : lits) {
            const Term *t = negated(l) ? mgr_->make_not(atom_of(l)) : atom_of(l);
            if (classifier_->classify(t, false) == AB_COMMON) {
                if (result) result = mgr_->make_and(result, t);
                continue;
            }
            const Term *t2 = mgr_->substitute(t, vars, values);
            if (t2 != t && mgr_->is_equality(t2->get_symbol()) && eqs.add(t2)) unchanged = false;
            if (classifier_->classify(t2, false) == AB_COMMON) {
                if (result) result = mgr_->make_and(result, t2);
            } else {
                result = nullptr;
            }
        }
        if (result) return result;
        if (unchanged) return nullptr;
    }
}

const Term *EqSubstituter::run(const std::vector<Literal> &a, const std::vector<Literal> &b)
{
    const Term *ia = rewrite_to_common(a);
    if (accept(ia, b)) return ia;
    const Term *ib = rewrite_to_common(b);
    if (accept(ib, a)) return mgr_->make_not(ib);
    return nullptr;
}

} // namespace drev::itp
