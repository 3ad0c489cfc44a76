/*
 * Supplies the base solver's fallbacks, logger handling and log prefix, and passes equalities from
 * one theory solver to the others. An optional operation that a subclass leaves alone throws
 * TheorySolver::error when called. The dispatcher delivers an equality at once, or queues a heap
 * copy between begin_backtrack and end_backtrack, which then drains the queue.
 */
#include "smt/dpll/theory_solver.h"

namespace drev {

std::string TheoryEq::to_string() const
{
    return "Teq(= " + term_to_string(lhs) + " " + term_to_string(rhs) + ")";
}

TheorySolver::TheorySolver(TermManager *tm) : tm_(tm), logger_(new Logger()) {}

TheorySolver::~TheorySolver()
{
    if (owns_logger_) delete logger_;
}

// The solver deletes only the logger its constructor made; one passed in here stays the caller's.
void TheorySolver::set_logger(Logger *l)
{
    if (owns_logger_) delete logger_;
    logger_ = l;
    owns_logger_ = false;
}

void TheorySolver::retract_atom(const Term *atom)
{
    throw error("can't retract atom: " + term_head_to_string(atom));
}

// The base assume_literal, assume_theory_eq and check return true, so a subclass that can answer
// false must override this too.
void TheorySolver::get_conflict(std::vector<TLit> &) { throw error("can't be in conflict"); }

proof::Proof *TheorySolver::get_conflict_proof() { throw error("can't produce proofs"); }

bool TheorySolver::get_explanation(TLit, bool, std::vector<TLit> &) { throw error("can't explain"); }

proof::Proof *TheorySolver::get_explanation_proof(TLit) { throw error("can't produce proofs"); }

TheoryLemmaInfo TheorySolver::get_next_lemma(std::vector<TLit> &)
{
    throw error("can't generate lemmas");
}

proof::Proof *TheorySolver::get_lemma_proof(uint64_t) { throw error("can't produce proofs"); }

void TheorySolver::retract_lemma(uint64_t) { throw error("can't retract lemmas"); }

void TheorySolver::build_abstract_model() { throw error("can't build abstract model"); }

bool TheorySolver::model_values_equal(const Term *a, const Term *b)
{
    throw error("can't check equality of " + term_head_to_string(a) + " and " +
                term_head_to_string(b));
}

bool TheorySolver::is_alien_term(const Term *) { throw error("can't detect alien terms"); }

const Term *TheorySolver::get_interpolant(itp::TermClassifier *, proof::Proof *)
{
    throw error(std::string(get_name()) + ": interpolation not supported");
}

std::pair<proof::Proof *, proof::Proof *> TheorySolver::split_proof(itp::TermClassifier *, proof::Proof *,
                                                                    itp::EqItpMap *)
{
    throw error(std::string(get_name()) + ": proof splitting not supported");
}

Logger &TheorySolver::log_visible_level(int level, const char *section)
{
    logger_->section(section) << set_level(level) << section << " - ";
    return *logger_;
}

TheoryEqDispatcher::~TheoryEqDispatcher()
{
    // Copies still queued belong to the dispatcher; a null left by end_backtrack is harmless to
    // delete.
    for (auto &p : pending_) TheoryEq::destroy(p.second);
}

void TheoryEqDispatcher::remove_solver(TheorySolver *s)
{
    for (auto it = solvers_.begin(); it != solvers_.end(); ++it)
        if (*it == s) {
            // The erase invalidates the iterator, so the loop must stop here.
            solvers_.erase(it);
            return;
        }
}

bool TheoryEqDispatcher::propagate(TheorySolver *source, const TheoryEq &e)
{
    // While end_backtrack delivers, deferring_ is already false but the queue is not empty, so a
    // nested call queues behind it and order is kept. True then means only that nobody has refused
    // yet.
    if (deferring_ || !pending_.empty()) {
        pending_.push_back({source, e.clone()});
        return true;
    }
    for (TheorySolver *s : solvers_)
        if (s != source && takes(s) && !s->assume_theory_eq(e)) {
            refused(s);
            return false;
        }
    return true;
}

bool TheoryEqDispatcher::end_backtrack()
{
    deferring_ = false;
    bool result = true;
    // delivery may queue further equalities behind the current ones
    for (size_t i = 0; i < pending_.size(); ++i) {
        // Copied, not referenced: a solver may propagate during delivery, and the push_back can
        // reallocate pending_.
        auto [source, eq] = pending_[i];
        // Unlike propagate, a refusal does not end delivery; the remaining solvers still learn the
        // equality.
        for (TheorySolver *s : solvers_)
            if (s != source && takes(s) && !s->assume_theory_eq(*eq)) {
                refused(s);
                result = false;
            }
        TheoryEq::destroy(eq);
        // Keeps the destructor from deleting it again should a later delivery throw.
        pending_[i].second = nullptr;
    }
    pending_.clear();
    return result;
}

namespace proof {
// The chain owns its head and both halves of every link.
TheoryCombinationChain::~TheoryCombinationChain()
{
    Proof::release(head_);
    for (auto &l : links_) {
        TheoryEq::destroy(l.first);
        Proof::release(l.second);
    }
}
} // namespace proof

bool types_equal(const Type *a, const Type *b)
{
    bool sa = a->get_id() != 0, sb = b->get_id() != 0;
    if (sa != sb) return false;
    if (sa) return a->hash() == b->hash();
    // Equal counts keep the index valid for b as well.
    if (a->num_components() != b->num_components()) return false;
    for (uint64_t i = 0; i < a->num_components(); ++i)
        if (!types_equal(a->get_component(i), b->get_component(i))) return false;
    return true;
}

} // namespace drev
