/*
 * Turns a resolution proof into one where steps on atoms the classifier reports as mixed are
 * pushed towards the leaves. build_ie_local_proof collects the chains with such pivots, localize
 * splits each one's subproof into single-step chains and raises the mixed steps, and rebuild_chain
 * refits the chains between those and the root. The maps from node to clause, single-step form,
 * raised form and replacement hold bare pointers, while created_ holds the references that keep
 * new nodes alive until reset. A step's pivot is the literal as it occurs in the step's own
 * premise; the running clause holds its complement, which differs in the lowest bit.
 */
#include "smt/itp/ie_local_proof.h"

#include <algorithm>
#include <iostream>
#include <unordered_set>

#include "smt/dpll/dpll_solver.h"
#include "smt/itp/atom_classifier.h"
#include "smt/terms/term_manager.h"

namespace drev {
namespace itp {

using dpll::proof::ClauseHyp;
using dpll::proof::TheoryLemma;
using proof::Proof;

IeLocalProofBuilder::~IeLocalProofBuilder()
{
    reset();
}

// The maps are keyed by node address, so they must not outlive the nodes: a later node at a reused
// address would inherit a stale clause or replacement.
void IeLocalProofBuilder::reset()
{
    replacement_.clear();
    clauses_.clear();
    raised_.clear();
    single_step_.clear();
    // Newest first, since a chain is created after the premises it refers to.
    for (auto it = created_.rbegin(); it != created_.rend(); ++it) Proof::release(*it);
    created_.clear();
}

// Removes both polarities, so the caller need not know which one is left: for l = 5 both 4 and 5
// go.
void IeLocalProofBuilder::clause_erase_var(Proof *n, uint32_t l)
{
    Lits &s = clauses_[n];
    s.erase(l & ~1u);
    s.erase(l | 1u);
}

void IeLocalProofBuilder::clause_merge(Proof *from, Proof *to)
{
    // clause() may insert into clauses_, and so may the next line; src stays valid because an
    // unordered_map does not move its elements when it grows.
    const Lits &src = clause(from);
    clauses_[to].merge(src);
}

// Adds to whatever set n already has, so callers use it only on a node without an entry.
void IeLocalProofBuilder::clause_assign(Proof *n, const Clause *c)
{
    Lits &s = clauses_[n];
    for (uint32_t i = 0; i < c->size(); ++i) s.insert((*c)[i]);
}

bool IeLocalProofBuilder::is_mixed(uint32_t lit) const
{
    // Without a solver, or for a variable that has no term, the literal counts as not mixed and
    // its resolution stays in place.
    const Term *t = classifier_->dpll() ? classifier_->dpll()->term_of_var(dpll::var(lit)) : nullptr;
    return t && classifier_->is_mixed_atom(t);
}

// Does not retain first: the chain takes over a reference the caller must have acquired. The
// chain's own reference goes to created_, so callers get a borrowed pointer.
IeLocalProofBuilder::Chain *IeLocalProofBuilder::new_chain(Proof *first)
{
    auto *c = new Chain(first);
    created_.push_back(c);
    return c;
}

// The clauses nodes prove, on demand, children before parents.
void IeLocalProofBuilder::compute_clauses(Proof *root)
{
    // An explicit stack instead of recursion, since proofs can be very deep. A node stays on the
    // stack until its premises have clauses; a shared node may be pushed twice and is dropped on
    // the second visit.
    std::vector<Proof *> stack{root};
    while (!stack.empty()) {
        Proof *n = stack.back();
        if (clauses_.count(n)) {
            stack.pop_back();
            continue;
        }
        const Clause *leaf = nullptr;
        if (auto *h = dynamic_cast<ClauseHyp *>(n))
            leaf = h->clause();
        else if (auto *t = dynamic_cast<TheoryLemma *>(n))
            leaf = t->clause();
        if (leaf) {
            stack.pop_back();
            clause_assign(n, leaf);
            continue;
        }
        auto *ch = dynamic_cast<Chain *>(n);
        if (!ch) throw error("unrecognized proof step");
        bool ready = true;
        if (!clauses_.count(ch->first())) {
            stack.push_back(ch->first());
            ready = false;
        }
        for (const auto &s : ch->steps())
            if (!clauses_.count(s.proof())) {
                stack.push_back(s.proof());
                ready = false;
            }
        if (!ready) continue;
        stack.pop_back();
        clauses_[n] = clauses_[ch->first()];
        for (const auto &s : ch->steps()) {
            // Resolution as union, then removal of the pivot variable: running clause {2, 5} with
            // premise {4, 7} on pivot 4 gives {2, 4, 5, 7}, then {2, 7}.
            clause_merge(s.proof(), n);
            clause_erase_var(n, s.pivot());
        }
    }
}

const IeLocalProofBuilder::Lits &IeLocalProofBuilder::clause(Proof *n)
{
    auto it = clauses_.find(n);
    if (it != clauses_.end()) return it->second;
    compute_clauses(n);
    return clauses_[n];
}

std::vector<IeLocalProofBuilder::Chain *> IeLocalProofBuilder::collect_mixed_chains(Proof *root)
{
    // Filled in post-order, so a chain comes after the mixed chains it rests on, and once however
    // often it is shared.
    std::vector<Chain *> out;
    std::unordered_set<const Proof *> seen;
    std::vector<Proof *> stack{root};
    while (!stack.empty()) {
        Proof *n = stack.back();
        if (seen.count(n)) {
            stack.pop_back();
            continue;
        }
        auto *ch = dynamic_cast<Chain *>(n);
        if (!ch) {
            seen.insert(n);
            stack.pop_back();
            continue;
        }
        bool ready = true;
        if (!seen.count(ch->first())) {
            stack.push_back(ch->first());
            ready = false;
        }
        for (const auto &s : ch->steps())
            if (!seen.count(s.proof())) {
                stack.push_back(s.proof());
                ready = false;
            }
        if (!ready) continue;
        stack.pop_back();
        seen.insert(n);
        for (const auto &s : ch->steps())
            if (is_mixed(s.pivot())) {
                out.push_back(ch);
                break;
            }
    }
    return out;
}

// Every chain of the subproof as a row of single-step chains.
Proof *IeLocalProofBuilder::binarize(Proof *root)
{
    // single_step_ persists across calls, so a subproof shared by several mixed chains is split
    // once and stays shared in the result.
    std::vector<Proof *> stack{root};
    while (!stack.empty()) {
        Proof *n = stack.back();
        if (single_step_.count(n)) {
            stack.pop_back();
            continue;
        }
        auto *ch = dynamic_cast<Chain *>(n);
        if (!ch) {
            stack.pop_back();
            single_step_[n] = n;
            const Clause *leaf = nullptr;
            if (auto *h = dynamic_cast<ClauseHyp *>(n))
                leaf = h->clause();
            else if (auto *t = dynamic_cast<TheoryLemma *>(n))
                leaf = t->clause();
            if (leaf && !clauses_.count(n)) clause_assign(n, leaf);
            continue;
        }
        bool ready = true;
        if (!single_step_.count(ch->first())) {
            stack.push_back(ch->first());
            ready = false;
        }
        for (const auto &s : ch->steps())
            if (!single_step_.count(s.proof())) {
                stack.push_back(s.proof());
                ready = false;
            }
        if (!ready) continue;
        stack.pop_back();
        Proof *first = single_step_[ch->first()];
        // Each premise is retained before it is handed to a chain, because the chain takes over
        // one reference and the premise may serve other chains too.
        first->retain();
        auto *k = new Chain(first);
        clauses_[k] = clause(first);
        const size_t n_steps = ch->steps().size();
        size_t i = 0;
        for (const auto &st : ch->steps()) {
            Proof *q = single_step_[st.proof()];
            q->retain();
            k->add_step(st.pivot(), q);
            clause_merge(q, k);
            clause_erase_var(k, st.pivot());
            if (++i < n_steps) {
                // A chain f with steps (4, p) and (6, q) becomes an inner chain of f and p on 4,
                // wrapped by an outer one that adds q on 6. The finished inner clause is copied as
                // the start of the outer one.
                auto *next = new Chain(k); // takes over k's reference
                clauses_[next] = clauses_[k];
                k = next;
            }
        }
        // Only the outermost chain is registered: the inner ones belong to their successors, and
        // listing them as well would release them twice.
        created_.push_back(k);
        single_step_[n] = k;
    }
    Proof *r = single_step_[root];
    // The extra reference is for the caller; localize gives it back.
    r->retain();
    return r;
}

void IeLocalProofBuilder::set_raised(Proof *n, Proof *r)
{
    auto it = raised_.find(n);
    // A node mapped to itself may still get a real raised form later, but two different raised
    // forms for one node mean the traversal went wrong.
    if (it != raised_.end() && it->second != r && it->second != n)
        throw error("set_raised on an already-raised proof");
    raised_[n] = r;
}

Proof *IeLocalProofBuilder::get_raised(Proof *n)
{
    auto it = raised_.find(n);
    return it == raised_.end() ? n : it->second;
}

// a holds the complement of l, b holds l; a premise that lacks its literal
// proves a subclause of the resolvent alone
Proof *IeLocalProofBuilder::resolve(Proof *a, uint32_t l, Proof *b, Proof *hint)
{
    if (!clause_has(a, l ^ 1)) return a;
    if (!clause_has(b, l)) return b;
    a->retain();
    b->retain();
    Chain *c = new_chain(a);
    c->add_step(l, b);
    if (hint) {
        // The hint's clause fits only if raising left the premises as strong as before. Raised
        // premises can prove smaller clauses, and then the resolvent is computed from them below.
        const Lits &h = clause(hint);
        clauses_[c] = h;
        if (check_resolvent(c, a, l, b)) return c;
        clauses_[c] = Lits();
    }
    clauses_[c] = clause(a);
    clause_merge(b, c);
    clause_erase_var(c, l);
    return c;
}

// Whether c's clause is the resolvent of a's and b's on l, in one walk over
// the three sorted sets. Both premises must be used up, so that a clause that
// lacks some literal of the premises is never taken for the resolvent.
bool IeLocalProofBuilder::check_resolvent(Proof *c, Proof *a, uint32_t l, Proof *b)
{
    const Lits &sa = clause(a), &sb = clause(b), &sc = clauses_[c];
    const uint32_t *ia = sa.begin(), *ea = sa.end(), *ib = sb.begin(), *eb = sb.end();
    // Steps over the pivot literals, which the resolvent must lack. With a = {2, 5}, l = 4, b =
    // {4, 7}, the clause {2, 7} is accepted, while {2} fails because 7 is left over at the end.
    auto skip = [&] {
        if (ia != ea && *ia == (l ^ 1)) ++ia;
        if (ib != eb && *ib == l) ++ib;
    };
    for (uint32_t x : sc) {
        skip();
        const bool in_a = ia != ea && *ia == x, in_b = ib != eb && *ib == x;
        if (!in_a && !in_b) return false;
        if (in_a) ++ia;
        if (in_b) ++ib;
    }
    skip();
    return ia == ea && ib == eb;
}

// Moves the resolution of a single-step chain below the resolution of one
// of its premises, towards the leaves.
Proof *IeLocalProofBuilder::raise(Proof *n)
{
    // Swaps n's resolution with the one that produced a premise, then recurses on the new, higher
    // resolutions. The result proves n's clause or a subclause of it. Anything but a single-step
    // chain is its own raised form.
    auto *ch = dynamic_cast<Chain *>(n);
    if (!ch || ch->steps().size() != 1) {
        set_raised(n, n);
        return n;
    }
    const uint32_t l = ch->steps()[0].pivot(), p = l & ~1u;
    Proof *f = ch->first(), *s = ch->steps()[0].proof();
    // Normalizes the orientation: x is the premise with the negative literal p ^ 1, y the one with
    // the positive literal p, whichever of them came first in the chain.
    Proof *x = (l & 1) ? s : f, *y = (l & 1) ? f : s;
    auto single = [](Proof *q) -> Chain * {
        auto *c = dynamic_cast<Chain *>(q);
        return c && c->steps().size() == 1 ? c : nullptr;
    };
    Proof *r;
    Chain *cx = single(x), *cy = single(y);
    // A step on a mixed pivot is not swapped below another one here, so x is opened only when its
    // own pivot is not mixed.
    if (cx && !is_mixed(cx->steps()[0].pivot())) {
        Proof *xf = cx->first(), *xa = cx->steps()[0].proof();
        const uint32_t lx = cx->steps()[0].pivot();
        // Both premises of x carry p's complement, so y is resolved into each. With xf = {3, 5},
        // xa = {2, 5, 8}, lx = 2, p = 4 and y = {4, 10}, this gives {3, 10} and {2, 8, 10}, and
        // then {8, 10} on 2, just as resolving x = {5, 8} with y does. If y already holds lx or
        // its complement, that literal is in n's clause anyway, so one half is enough and the step
        // on lx disappears.
        if (clause_has(xf, p ^ 1) && clause_has(xa, p ^ 1)) {
            if (clause_has(y, lx ^ 1))
                r = raise(resolve(xf, p, y));
            else if (clause_has(y, lx))
                r = raise(resolve(xa, p, y));
            else
                r = resolve(raise(resolve(xf, p, y)), lx, raise(resolve(xa, p, y)), n);
        } else {
            // Only xp carries p's complement; xo does not take part in the resolution on p.
            Proof *xp = clause_has(xf, p ^ 1) ? xf : xa, *xo = xp == xf ? xa : xf;
            // q is the inner pivot as it occurs in xo, so xp holds q ^ 1. When y holds q, xo by
            // itself already proves a subclause of n's and p is not needed at all.
            const uint32_t q = xo == xa ? lx : lx ^ 1;
            if (clause_has(y, q ^ 1))
                r = raise(resolve(xp, p, y));
            else if (clause_has(y, q))
                r = raise(xo);
            else
                r = resolve(raise(resolve(xp, p, y)), q, xo, n);
        }
    } else if (cy) {
        // The mirror image for y: its premises are searched for the positive p, and x is resolved
        // into those that have it.
        Proof *yf = cy->first(), *ya = cy->steps()[0].proof();
        const uint32_t ly = cy->steps()[0].pivot();
        if (clause_has(yf, p) && clause_has(ya, p)) {
            if (clause_has(x, ly ^ 1))
                r = raise(resolve(x, p, yf));
            else if (clause_has(x, ly))
                r = raise(resolve(x, p, ya));
            else
                r = resolve(raise(resolve(x, p, yf)), ly, raise(resolve(x, p, ya)), n);
        } else {
            Proof *yp = clause_has(yf, p) ? yf : ya, *yo = yp == yf ? ya : yf;
            const uint32_t q = yo == ya ? ly : ly ^ 1;
            if (clause_has(x, q ^ 1))
                r = raise(resolve(x, p, yp));
            else if (clause_has(x, q))
                r = raise(yo);
            else
                r = resolve(raise(resolve(x, p, yp)), q, yo, n);
        }
    } else if (!cx) {
        // both premises are leaves: the step's pivot is made positive
        if (f == x) {
            r = n;
        } else {
            // Swapping the premises along with the pivot's sign leaves the clause as it was, so
            // n's clause is reused.
            x->retain();
            y->retain();
            Chain *c = new_chain(x);
            c->add_step(p, y);
            clauses_[c] = clause(n);
            r = c;
        }
    } else {
        // x resolves on a mixed atom and y cannot be opened, so the step stays where it is.
        r = n;
    }
    set_raised(n, r);
    return r;
}

// Walks the single-step form of c from the leaves down, so both premises have their raised form
// before a step is looked at. raised_ is shared by all calls, and subproofs done for an earlier
// mixed chain are not redone.
void IeLocalProofBuilder::localize(Chain *c)
{
    Proof *t = binarize(c);
    std::vector<Proof *> stack{t};
    while (!stack.empty()) {
        Proof *n = stack.back();
        if (raised_.count(n)) {
            stack.pop_back();
            continue;
        }
        auto *ch = dynamic_cast<Chain *>(n);
        if (!ch || ch->steps().size() != 1) {
            stack.pop_back();
            set_raised(n, n);
            continue;
        }
        Proof *x = ch->first(), *y = ch->steps()[0].proof();
        bool ready = true;
        if (!raised_.count(x)) {
            stack.push_back(x);
            ready = false;
        }
        if (!raised_.count(y)) {
            stack.push_back(y);
            ready = false;
        }
        if (!ready) continue;
        stack.pop_back();
        Proof *rx = get_raised(x), *ry = get_raised(y);
        const uint32_t l = ch->steps()[0].pivot();
        Proof *result;
        if (!is_mixed(l)) {
            // Untouched premises keep the node itself, which preserves sharing; otherwise the step
            // is redone over the raised premises.
            result = (rx == x && ry == y) ? n : resolve(rx, l, ry, n);
        } else {
            Proof *r = resolve(rx, l, ry, n);
            // resolve hands back a premise when the pivot has vanished from one of them. That
            // premise is already raised and no mixed step remains to be moved.
            result = (r != rx && r != ry) ? raise(r) : r;
        }
        set_raised(n, result);
    }
    replacement_[c] = get_raised(t);
    // Returns binarize's reference; created_ still keeps the node alive for replacement_.
    Proof::release(t);
}

// A chain without mixed steps over premises some of which were rewritten:
// a step whose running clause lacks the pivot's complement is dropped, a
// premise that lacks the pivot restarts the chain from itself.
Proof *IeLocalProofBuilder::rebuild_chain(Chain *c)
{
    // Expects replacement_ to hold every premise already; a missing one would be inserted as null
    // here.
    bool same = replacement_[c->first()] == c->first();
    for (const auto &s : c->steps()) same = same && replacement_[s.proof()] == s.proof();
    if (same) return c;
    Proof *r0 = replacement_[c->first()];
    r0->retain();
    Chain *k = new_chain(r0);
    clauses_[k] = clause(r0);
    for (const auto &s : c->steps()) {
        Proof *rk = replacement_[s.proof()];
        // For example, if the running clause shrank from {2, 5} to {2}, a step on pivot 4 has
        // nothing to remove, and adding its premise would only weaken the clause.
        if (!clause_has(k, s.pivot() ^ 1)) continue;
        if (!clause_has(rk, s.pivot())) {
            rk->retain();
            // The premise alone is a subclause of what this step used to yield, so the work so far
            // is discarded. The abandoned chain stays in created_ until reset.
            k = new_chain(rk);
            clauses_[k] = clause(rk);
            continue;
        }
        rk->retain();
        k->add_step(s.pivot(), rk);
        clause_merge(rk, k);
        clause_erase_var(k, s.pivot());
    }
    // If every step was dropped, the bare premise is returned rather than a chain without steps.
    return k->steps().empty() ? k->first() : k;
}

// The new nodes are owned by the builder until the end, so an exception on the way leaves them to
// the next reset or the destructor.
Proof *IeLocalProofBuilder::build_ie_local_proof(Proof *root)
{
    reset();
    std::vector<Chain *> mixed = collect_mixed_chains(root);
    if (mixed.empty()) {
        root->retain();
        return root;
    }
    // Must come before the walk below: the entries made here stop it from descending into a
    // localized chain and rebuilding it as an ordinary one.
    for (Chain *c : mixed) localize(c);
    std::vector<Proof *> stack{root};
    while (!stack.empty()) {
        Proof *n = stack.back();
        if (replacement_.count(n)) {
            stack.pop_back();
            continue;
        }
        if (!n) throw error("unrecognized proof rule");
        if (dynamic_cast<ClauseHyp *>(n) || dynamic_cast<TheoryLemma *>(n)) {
            stack.pop_back();
            replacement_[n] = n;
            continue;
        }
        auto *ch = dynamic_cast<Chain *>(n);
        if (!ch) throw error("unrecognized proof rule");
        bool ready = true;
        if (!replacement_.count(ch->first())) {
            stack.push_back(ch->first());
            ready = false;
        }
        for (const auto &s : ch->steps())
            if (!replacement_.count(s.proof())) {
                stack.push_back(s.proof());
                ready = false;
            }
        if (!ready) continue;
        stack.pop_back();
        replacement_[n] = rebuild_chain(ch);
    }
    Proof *result = replacement_[root];
    // Retain before reset, which drops the builder's references and could otherwise free the
    // result.
    result->retain();
    reset();
    return result;
}

// Prints leaves with their clauses and chains with their pivots between the premises. A step over
// two hypotheses at indent 0 comes out as "@2(RES:", then " @3(HYP: ...)", " [pivot]" and "
// @4(HYP: ...)" on lines of their own. A shared node is expanded once, which keeps the output from
// growing exponentially.
void IeLocalProofBuilder::print_proof(std::ostream &os, const Proof *top, int indent) const
{
    std::unordered_map<const Proof *, int> number;
    int next = 2;
    const DpllSolver *d = classifier_->dpll();
    auto lits = [&](const Clause *c) {
        for (uint32_t i = 0; c && i < c->size(); ++i) {
            uint32_t l = (*c)[i];
            const Term *t = d ? d->term_of_var(dpll::var(l)) : nullptr;
            if (t)
                os << (dpll::sign(l) ? "!" : "") << d->term_manager()->term_to_string(t) << " ";
            else
                os << "<" << (dpll::sign(l) ? "~" : "") << dpll::var(l) << "> ";
        }
    };
    struct Item {
        const Proof *p;
        int depth;
        size_t step; // 0: opening; k: before step k-1's pivot
    };
    std::vector<Item> stack{{top, indent, 0}};
    while (!stack.empty()) {
        // This reference dies when push_back reallocates the stack, so step is advanced before the
        // push and the loop restarts right after it.
        Item &it = stack.back();
        auto *ch = dynamic_cast<const Chain *>(it.p);
        if (it.step == 0) {
            os << std::string(size_t(it.depth), ' ');
            auto found = number.find(it.p);
            if (found != number.end()) {
                os << "#" << found->second;
                stack.pop_back();
                if (!stack.empty()) os << "\n";
                continue;
            }
            number[it.p] = next;
            os << "@" << next++;
            if (auto *h = dynamic_cast<const ClauseHyp *>(it.p)) {
                os << "(HYP: ";
                lits(h->clause());
                os << ")" << std::flush;
                stack.pop_back();
                continue;
            }
            if (auto *l = dynamic_cast<const TheoryLemma *>(it.p)) {
                os << "(TLEMMA: ";
                lits(l->clause());
                os << ")" << std::flush;
                stack.pop_back();
                continue;
            }
            if (!ch) {
                os << "(PROOF: " << static_cast<const void *>(it.p) << ")" << std::flush;
                stack.pop_back();
                continue;
            }
            os << "(RES:\n";
            it.step = 1;
            stack.push_back({ch->first(), it.depth + 1, 0});
            continue;
        }
        if (it.step - 1 < ch->steps().size()) {
            const auto &s = ch->steps()[it.step - 1];
            const Term *t = d ? d->term_of_var(dpll::var(s.pivot())) : nullptr;
            if (t)
                os << "\n [" << d->term_manager()->term_to_string(t) << "]\n";
            else
                os << "\n [<" << (dpll::sign(s.pivot()) ? "~" : "") << dpll::var(s.pivot()) << ">]\n";
            ++it.step;
            stack.push_back({s.proof(), it.depth + 1, 0});
            continue;
        }
        os << ")" << std::flush;
        stack.pop_back();
    }
    os << std::endl;
}

} // namespace itp
} // namespace drev
