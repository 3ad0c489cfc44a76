// Environment: searches over terms that no solver of this build decides.
//
// A term whose theory has no solver here (floating point: the build holds a
// placeholder for it) would reach the equality solver as an uninterpreted
// function, and the search would answer for a problem it never saw rightly:
// fp.lt(x, x) would be satisfiable, six distinct rounding modes too. A wrong
// answer is worse than none, so such a search is refused with an error,
// which the C interface reports as an unknown answer with the reason as its
// last error.
#include <unordered_set>

#include "smt/api/environment.h"
#include "smt/theory/theory_manager.h"

namespace drev {

namespace {

bool is_fp_sort(const TermManager *tm, const Type *t)
{
    if (tm->is_fp_type(t) || tm->is_fp_rounding_type(t)) return true;
    if (t->is_simple()) return false;
    for (const Type *c : t->get_components())
        if (is_fp_sort(tm, c)) return true;
    return false;
}

} // namespace

void Environment::refuse_undecided_terms(const std::vector<uintptr_t> *assumptions)
{
    if (theory_manager_ && theory_manager_->is_available(TheoryManager::FP)) return;
    // Terms already found free of floating point stay so: ids are never
    // reused, so the record survives garbage collection. The walk is
    // iterative, for terms nested hundreds of thousands deep.
    std::vector<const Term *> todo;
    auto visit = [&](const Term *root) {
        todo.push_back(root);
        while (!todo.empty()) {
            const Term *t = todo.back();
            todo.pop_back();
            if (!undecided_free_.insert(t->get_id()).second) continue;
            if (is_fp_sort(term_manager_, t->get_type()) ||
                (t->get_arity() > 0 && is_fp_sort(term_manager_, t->get_arg(0)->get_type()))) {
                undecided_free_.erase(t->get_id());
                throw error(std::string("floating-point terms are not supported by this build of the solver (") +
                            t->get_symbol()->get_name() + ")");
            }
            for (const Term *const *a = t->args_begin(); a != t->args_end(); ++a) todo.push_back(*a);
        }
    };
    // The assertions are a stack: only those pushed since the last scan are
    // new (a pop moves the position back), so a search does not walk every
    // assertion again.
    for (; undecided_scanned_ < assertions_.size(); ++undecided_scanned_)
        if (const Term *f = assertions_[undecided_scanned_]) visit(f);
    if (assumptions)
        for (uintptr_t a : *assumptions) visit(reinterpret_cast<const Term *>(a & ~uintptr_t(1)));
}

} // namespace drev
