#include "smt/itp/interpolator.h"

#include <algorithm>
#include <unordered_set>

#include "smt/dpll/dpll_solver.h"
#include "smt/dpll/proof.h"
#include "smt/itp/atom_classifier.h"
#include "smt/qe/term_walks.h"
#include "smt/terms/term_manager.h"
#include "smt/theory/interface_eq.h"
#include "smt/theory/theory_manager.h"

namespace drev {
namespace itp {

using dpll::proof::BooleanResolutionChain;
using dpll::proof::ClauseHyp;
using dpll::proof::TheoryLemma;

namespace {

// Calls f once on every node of the proof rooted at root.
template <class F>
void for_each_node(proof::Proof *root, F f)
{
    std::unordered_set<const proof::Proof *> seen;
    std::vector<proof::Proof *> stack{root};
    while (!stack.empty()) {
        proof::Proof *n = stack.back();
        stack.pop_back();
        if (!n || !seen.insert(n).second) continue;
        f(n);
        if (auto *ch = dynamic_cast<BooleanResolutionChain *>(n)) {
            stack.push_back(ch->first());
            for (const auto &s : ch->steps()) stack.push_back(s.proof());
        }
    }
}

} // namespace

// ---------------------------------------------------------------- interpolator

Interpolator::~Interpolator()
{
    for (proof::Proof *p : split_proofs_) proof::Proof::release(p);
}

TermManager *Interpolator::tm() const
{
    return dpll_->term_manager();
}

const Term *Interpolator::lit_term(dpll::Lit l)
{
    const Term *a = dpll_->term_of_var(dpll::var(l));
    if (!a) return nullptr;
    return dpll::sign(l) ? tm()->make_not(a) : a;
}

PivotClass Interpolator::pivot_class(int v) const
{
    // An atom of no group (made during the search, not AB-mixed) takes the
    // side its symbols give, as the theory interpolators place it in their
    // lemmas: B when B knows all its symbols, else A (a shared one counts
    // as B in every system).
    if (!classifier_->has_group(v) && !classifier_->is_label(v)) {
        const Term *t = dpll_->term_of_var(v);
        if (t) {
            const bool a = classifier_->in_a_symbols(t), b = classifier_->in_b_symbols(t);
            switch (mode_) {
            case ITP_MCMILLAN: return b ? PC_B : PC_A;
            case ITP_SYMMETRIC: return a && b ? PC_AB : a ? PC_A : PC_B;
            case ITP_INVERSE_MCMILLAN: return a && !b ? PC_A : PC_B;
            default: return PC_NONE;
            }
        }
    }
    switch (mode_) {
    case ITP_MCMILLAN: return classifier_->is_b_atom(v) ? PC_B : PC_A;
    case ITP_SYMMETRIC:
        if (classifier_->is_a_atom(v)) return classifier_->is_b_atom(v) ? PC_AB : PC_A;
        return classifier_->is_label(v) ? PC_A : PC_B;
    case ITP_INVERSE_MCMILLAN: return classifier_->is_a_atom(v) || classifier_->is_label(v) ? PC_A : PC_B;
    default: return PC_NONE;
    }
}

// The disjunction of the clause's literals whose class lies below side.
const Term *Interpolator::leaf_interpolant(const Clause *c, PivotClass side)
{
    const Term *itp = nullptr;
    for (uint32_t i = 0; i < c->size(); ++i) {
        dpll::Lit l = (*c)[i];
        int v = dpll::var(l);
        if (classifier_->is_label(v) || !class_leq(pivot_class(v), side)) continue;
        const Term *t = lit_term(l);
        if (!t) {
            if (classifier_->is_label(v)) continue;
            throw error("Invalid proxy for global atom");
        }
        itp = itp ? tm()->make_or(itp, t) : t;
    }
    return itp ? itp : tm()->get_false_term();
}

const Term *Interpolator::hyp_rule(const Clause *c)
{
    if (classifier_->clause_in_a(c)) return leaf_interpolant(c, PC_B);
    if (classifier_->clause_in_b(c)) return tm()->make_not(leaf_interpolant(c, PC_A));
    if (c->size() == 1 && classifier_->is_label(dpll::var((*c)[0]))) return tm()->get_false_term();
    throw error("Hypothesis belongs neither to A nor to B");
}

const Term *Interpolator::theory_rule(proof::Proof *node)
{
    auto *lemma = static_cast<TheoryLemma *>(node);
    if (localize_b_lemmas_ && b_localizable(lemma))
        return tm()->make_not(leaf_interpolant(lemma->clause(), PC_A));
    if (localize_lemmas_ && localizable(lemma)) return leaf_interpolant(lemma->clause(), PC_B);
    if (lemma_partition_) {
        lemma_partition_->reset();
    } else {
        lemma_partition_ = std::make_unique<GroupTermClassifier>(classifier_);
    }
    if (lemma->clause()) lemma_partition_->add_clause(lemma->clause(), false);
    return theory_interpolant(node);
}

// The lemmas of linear arithmetic and of equality alone, whose
// interpolators read nothing but the lemma's proof and its classifier, and
// record nothing in either: those of combined theories place the
// equalities of their links by the sides of the whole partition, and their
// splits record the shared terms they introduce (see TheoryManager).
bool Interpolator::keeps_theory_interpolant(const TheoryLemma *lemma) const
{
    const TheorySolver *s = single_solver(lemma);
    return s && (s == theory_manager_->solver(TheoryManager::LA) || s == theory_manager_->solver(TheoryManager::EUF));
}

// The theory solver that proved the lemma by itself; none for a lemma of
// combined theories or of the cardinality checker.
const TheorySolver *Interpolator::single_solver(const TheoryLemma *lemma) const
{
    auto *tp = dynamic_cast<const dpll::proof::TheoryProof *>(lemma->proof());
    if (!tp || dynamic_cast<const proof::TheoryCombinationChain *>(tp->proof())) return nullptr;
    return tp->solver();
}

// The theory's interpolant of a lemma whose clause is recorded in the
// lemma classifier: the one kept, when the lemma was interpolated before
// with the same formulas recorded on the same sides, else made (and kept
// when the interpolator recorded nothing more).
const Term *Interpolator::theory_interpolant(proof::Proof *node)
{
    auto *lemma = static_cast<TheoryLemma *>(node);
    if (!kept_ || !keeps_theory_interpolant(lemma))
        return theory_manager_->get_interpolant(lemma_partition_.get(), lemma->proof());
    const std::vector<GroupTermClassifier::Recorded> &recorded = lemma_partition_->recorded();
    auto it = kept_->entries_.find(node);
    if (it != kept_->entries_.end() && it->second.mode == mode_ && it->second.recorded == recorded) {
        ++kept_->reused_;
        return it->second.itp;
    }
    const size_t before = recorded.size();
    const Term *itp = theory_manager_->get_interpolant(lemma_partition_.get(), lemma->proof());
    ++kept_->made_;
    if (lemma_partition_->recorded().size() == before)
        kept_->entries_.insert_or_assign(node, LemmaInterpolants::Entry{lemma_partition_->recorded(), mode_, itp});
    else if (it != kept_->entries_.end())
        kept_->entries_.erase(it);
    return itp;
}

size_t Interpolator::count_localizable_lemmas(proof::Proof *root, int32_t mode)
{
    mode_ = mode;
    size_t n = 0;
    for_each_node(root, [&](proof::Proof *p) {
        auto *lemma = dynamic_cast<TheoryLemma *>(p);
        if (lemma && localizable(lemma)) ++n;
    });
    return n;
}

Interpolator::LemmaSample Interpolator::sample_localizable_lemmas(proof::Proof *root, int32_t mode, size_t limit)
{
    mode_ = mode;
    LemmaSample sample;
    existelim::OccurrenceVisitor visitor(nullptr);
    TermDagWalker walk(visitor);
    size_t n = 0;
    for_each_node(root, [&](proof::Proof *p) {
        auto *lemma = dynamic_cast<TheoryLemma *>(p);
        if (n >= limit || !lemma || !localizable(lemma)) return;
        ++n;
        auto [at, fresh] = partial_map_.try_emplace(p, nullptr);
        if (fresh) at->second = theory_rule(p);
        walk.walk(at->second, false);
        const Clause *c = lemma->clause();
        for (uint32_t i = 0; i < c->size(); ++i) sample.as_clauses += class_leq(pivot_class(dpll::var((*c)[i])), PC_B);
    });
    sample.theory = visitor.size;
    return sample;
}

// A lemma of linear arithmetic alone, with its clause: one that combined
// theories keeps the theory's interpolant.
bool Interpolator::la_lemma(const TheoryLemma *lemma) const
{
    const TheorySolver *s = single_solver(lemma);
    return lemma->clause() && s && s == theory_manager_->solver(TheoryManager::LA);
}

// A lemma of linear arithmetic over B's symbols with at most two literals
// on A's side: as a clause of B its partial interpolant is the negation of
// those (true when there are none), where the theory's sums them into a
// new inequality, a different one for nearly every lemma of pigeon-hole
// halves. With more the sum is the smaller leaf: on address halves (addr 8
// 4) three equalities of shared terms against the theory's (<= a6 a3).
//
// An equality on A's side keeps the theory's interpolant: the refutation
// uses it as one bound (or as two, against different partners), and the
// sum keeps just the bound that B contradicts, where the equality says
// more than the refutation needed. The refiners of the abstraction engines
// take the interpolants' atoms as predicates, and there the difference
// shows: the K-zeno check of the heater from x = 100000 refutes its first
// abstract lasso with time = T and factor = F (the copies of the loop's
// start) against a bound of B. Their sum, time + factor <= T + F, is the
// predicate that orders the clocks; the two equalities order nothing, and
// a later abstract path took 4,122 lemmas to refute, each of its 31
// interpolants made from all of them: 44 s of CPU for the check, 1.6 s
// with the sum.
bool Interpolator::b_localizable(const TheoryLemma *lemma)
{
    if (!la_lemma(lemma)) return false;
    const Clause *c = lemma->clause();
    int a_side = 0;
    for (uint32_t i = 0; i < c->size(); ++i) {
        const int v = dpll::var((*c)[i]);
        if (!class_leq(pivot_class(v), PC_A)) continue;
        const Term *t = dpll_->term_of_var(v);
        if (++a_side > 2 || (t && tm()->is_equality(t->get_symbol()))) return false;
    }
    return in_side_language(c, false);
}

// A lemma of linear arithmetic over A's symbols with literals on both
// sides: one of a single side keeps the theory's interpolant, false or
// true. The lemmas of equality and uninterpreted functions keep theirs,
// equalities of shared terms: taken as clauses of A on SEQ035 (a QF_UF
// file cut in halves) they gave an interpolant two and a half times the
// size, which z3 no longer judged within a minute.
bool Interpolator::localizable(const TheoryLemma *lemma)
{
    if (!la_lemma(lemma)) return false;
    const Clause *c = lemma->clause();
    bool a = false, b = false;
    for (uint32_t i = 0; i < c->size(); ++i) (class_leq(pivot_class(dpll::var((*c)[i])), PC_B) ? b : a) = true;
    return a && b && in_side_language(c, true);
}

// Whether every atom of the clause is over symbols of A (of B with a
// false), those on the other side's over that side's symbols too. Such a
// lemma, valid in the theory, may stand as a clause of that side. As a
// clause of A its partial interpolant is the disjunction of its literals
// on B's side, atoms the formulas already hold, where the theory's would be
// a new inequality for each lemma (a refutation of many mixed lemmas over
// the same shared variables gives thousands of directions that no solver
// judges in time); as a clause of B it is the negation of its literals on
// A's side, true in McMillan's system when it has none.
bool Interpolator::in_side_language(const Clause *c, bool a)
{
    const PivotClass other = a ? PC_B : PC_A;
    for (uint32_t i = 0; i < c->size(); ++i) {
        int v = dpll::var((*c)[i]);
        if (classifier_->is_label(v)) return false;
        const Term *t = dpll_->term_of_var(v);
        if (!t || !(a ? classifier_->in_a_symbols(t) : classifier_->in_b_symbols(t))) return false;
        if (class_leq(pivot_class(v), other) && !(a ? classifier_->in_b_symbols(t) : classifier_->in_a_symbols(t)))
            return false;
    }
    return true;
}

// Children before parents with an explicit stack: proofs are deep DAGs with
// much sharing, and every node is interpolated once.
const Term *Interpolator::compute(proof::Proof *root, int32_t mode)
{
    mode_ = mode;
    std::vector<proof::Proof *> stack{root};
    while (!stack.empty()) {
        proof::Proof *n = stack.back();
        if (partial_map_.count(n)) {
            stack.pop_back();
            continue;
        }
        if (auto *h = dynamic_cast<ClauseHyp *>(n)) {
            stack.pop_back();
            partial_map_[n] = hyp_rule(h->clause());
            continue;
        }
        if (auto *ch = dynamic_cast<BooleanResolutionChain *>(n)) {
            if (!ch->steps().empty()) {
                // only AB-mixed pivots were moved into ie-local subproofs; an
                // atom of no group over one side's symbols is resolved here
                int v = dpll::var(ch->steps().front().pivot());
                const Term *pivot = dpll_->term_of_var(v);
                if (pivot && !classifier_->is_label(v) && classifier_->is_mixed_atom(pivot)) {
                    partial_map_[n] = compute_ie_local(ch);
                    continue;
                }
            }
            bool ready = true;
            if (!partial_map_.count(ch->first())) {
                stack.push_back(ch->first());
                ready = false;
            }
            for (const auto &s : ch->steps())
                if (!partial_map_.count(s.proof())) {
                    stack.push_back(s.proof());
                    ready = false;
                }
            if (!ready) continue;
            stack.pop_back();
            const Term *itp = partial_map_[ch->first()];
            for (const auto &s : ch->steps()) {
                const Term *j = partial_map_[s.proof()];
                int v = dpll::var(s.pivot());
                if (classifier_->is_label(v)) {
                    itp = tm()->make_or(itp, j);
                    continue;
                }
                switch (pivot_class(v)) {
                case PC_A: itp = tm()->make_or(itp, j); break;
                case PC_B: itp = tm()->make_and(itp, j); break;
                case PC_AB: {
                    const Term *t = lit_term(s.pivot() ^ 1);
                    const Term *right = tm()->make_or(tm()->make_not(t), j);
                    itp = tm()->make_and(tm()->make_or(t, itp), right);
                    break;
                }
                default: throw error("Unclassified pivot variable");
                }
            }
            partial_map_[n] = itp;
            continue;
        }
        stack.pop_back();
        partial_map_[n] = theory_rule(n);
    }
    const Term *result = partial_map_[root];
    partial_map_.clear();
    lemma_partition_.reset();
    return result;
}

// A subproof resolving on atoms of no group (interface equalities made
// during the search): its theory lemmas are split at AB-mixed equalities and
// the parts combined McMillan-style, whatever the mode.
//
// A lemma that derives an AB-mixed equality e = (= x y) is cut into two: a
// lemma of x = t and one of y = t, t over shared symbols, while the lemmas
// that rest on e are re-proved from both halves. A clause that holds e
// positively thus stands for two clauses, one with each half; every node
// carries one partial interpolant per choice of halves for the split
// equalities it holds positively. Resolving on e itself joins the two
// clauses with the one that holds the negated halves: first on x = t (an A
// atom), then on y = t (a B atom).
const Term *Interpolator::compute_ie_local(proof::Proof *root)
{
    // the halves chosen (split atom, true for the B half), by term id
    using Choice = std::vector<std::pair<const Term *, bool>>;
    struct Variant {
        Choice halves;
        const Term *itp;
    };
    using Value = std::vector<Variant>;
    std::unordered_map<const proof::Proof *, Value> m;
    EqItpMap eqs(tm());
    std::vector<proof::Proof *> stack{root};
    auto release_splits = [this]() {
        for (proof::Proof *p : split_proofs_) proof::Proof::release(p);
        split_proofs_.clear();
    };
    auto by_id = [](const std::pair<const Term *, bool> &l, const std::pair<const Term *, bool> &r) {
        return l.first->get_id() < r.first->get_id();
    };
    // the union of two choices, false when they pick different halves
    auto join = [&](const Choice &c1, const Choice &c2, Choice &out) {
        out.clear();
        size_t i = 0, j = 0;
        while (i < c1.size() || j < c2.size()) {
            if (j == c2.size() || (i < c1.size() && by_id(c1[i], c2[j]))) {
                out.push_back(c1[i++]);
            } else if (i == c1.size() || by_id(c2[j], c1[i])) {
                out.push_back(c2[j++]);
            } else {
                if (c1[i].second != c2[j].second) return false;
                out.push_back(c1[i++]);
                ++j;
            }
        }
        return true;
    };
    // the McMillan rule of a pivot atom: a disjunction for an atom B does not see
    auto combine = [&](const Term *pivot, const Term *i1, const Term *i2) {
        if (pivot && classifier_->in_b_symbols(pivot)) return tm()->make_and(i1, i2);
        if (pivot && classifier_->in_a_symbols(pivot)) return tm()->make_or(i1, i2);
        throw error("cur_eq unknown to the classifier");
    };
    auto resolve = [&](const Value &v1, const Value &v2, const Term *pivot) {
        Value out;
        const EqItpMap::Entry *entry = pivot ? eqs.find(pivot) : nullptr;
        auto holds = [&](const Value &v) {
            for (const Variant &x : v)
                for (const auto &h : x.halves)
                    if (h.first == pivot) return true;
            return false;
        };
        const bool pos1 = entry && holds(v1), pos2 = entry && holds(v2);
        if (pos1 || pos2) {
            if (pos1 && pos2) throw error("a split equality on both sides of a resolution");
            const Value &pos = pos1 ? v1 : v2, &neg = pos1 ? v2 : v1;
            const Term *ea = make_interface_equality(tm(), entry->a_side, entry->shared);
            const Term *eb = make_interface_equality(tm(), entry->b_side, entry->shared);
            Choice rest_a, rest_b, c1;
            for (const Variant &va : pos) {
                auto ha = std::find_if(va.halves.begin(), va.halves.end(),
                                       [&](const auto &h) { return h.first == pivot; });
                if (ha == va.halves.end() || ha->second) continue;
                rest_a = va.halves;
                rest_a.erase(rest_a.begin() + (ha - va.halves.begin()));
                for (const Variant &vb : pos) {
                    auto hb = std::find_if(vb.halves.begin(), vb.halves.end(),
                                           [&](const auto &h) { return h.first == pivot; });
                    if (hb == vb.halves.end() || !hb->second) continue;
                    rest_b = vb.halves;
                    rest_b.erase(rest_b.begin() + (hb - vb.halves.begin()));
                    if (rest_a != rest_b) continue;
                    for (const Variant &vn : neg) {
                        if (!join(vn.halves, rest_a, c1)) continue;
                        const Term *itp = combine(eb, combine(ea, vn.itp, va.itp), vb.itp);
                        out.push_back({c1, itp});
                    }
                }
            }
            return out;
        }
        const Term *e = pivot;
        // a split atom resolved against a clause that kept it whole
        if (entry) e = make_interface_equality(tm(), entry->b_side, entry->shared);
        Choice c;
        for (const Variant &x1 : v1)
            for (const Variant &x2 : v2)
                if (join(x1.halves, x2.halves, c)) out.push_back({c, combine(e, x1.itp, x2.itp)});
        return out;
    };
    try {
        while (!stack.empty()) {
            proof::Proof *n = stack.back();
            if (m.count(n)) {
                stack.pop_back();
                continue;
            }
            if (!n) throw error("Unexpected proof node in a ie-local subproof");
            if (auto *ch = dynamic_cast<BooleanResolutionChain *>(n)) {
                bool ready = true;
                if (!m.count(ch->first())) {
                    stack.push_back(ch->first());
                    ready = false;
                }
                for (const auto &s : ch->steps())
                    if (!m.count(s.proof())) {
                        stack.push_back(s.proof());
                        ready = false;
                    }
                if (!ready) continue;
                stack.pop_back();
                Value v = m[ch->first()];
                for (const auto &s : ch->steps())
                    v = resolve(v, m[s.proof()], dpll_->term_of_var(dpll::var(s.pivot())));
                if (v.empty()) throw error("no interpolant for a resolution over split equalities");
                m[n] = std::move(v);
                continue;
            }
            auto *lemma = dynamic_cast<TheoryLemma *>(n);
            if (!lemma) throw error("Unexpected proof node in a ie-local subproof");
            stack.pop_back();
            GroupTermClassifier partition(classifier_);
            const Clause *clause = lemma->clause();
            if (clause) partition.add_clause(clause, true);
            // the positive atoms of the lemma split before, with their cuts
            std::vector<std::pair<const Term *, EqItpMap::Entry>> before;
            auto positive_atom = [&](uint32_t i) -> const Term * {
                const dpll::Lit l = (*clause)[i];
                return dpll::sign(l) ? nullptr : dpll_->term_of_var(dpll::var(l));
            };
            for (uint32_t i = 0; clause && i < clause->size(); ++i)
                if (const Term *e = positive_atom(i))
                    if (const EqItpMap::Entry *x = eqs.find(e)) before.push_back({e, *x});
            eqs.set_classifier(&partition);
            auto parts = theory_manager_->split_mixed_proof(&partition, lemma->proof(), &eqs);
            if (parts.first) split_proofs_.push_back(parts.first);
            if (parts.second) split_proofs_.push_back(parts.second);
            Value v;
            if (parts.second) {
                // the atom this split cut: new in the map, or cut anew
                const Term *key = nullptr;
                for (uint32_t i = 0; clause && i < clause->size() && !key; ++i) {
                    const Term *e = positive_atom(i);
                    const EqItpMap::Entry *x = e ? eqs.find(e) : nullptr;
                    if (!x) continue;
                    auto old = std::find_if(before.begin(), before.end(), [&](const auto &b) { return b.first == e; });
                    if (old == before.end() || old->second.shared != x->shared || old->second.a_side != x->a_side)
                        key = e;
                }
                // cut again at the same term: the lemma's AB-mixed atom in the map
                for (uint32_t i = 0; clause && i < clause->size() && !key; ++i) {
                    const Term *e = positive_atom(i);
                    if (e && eqs.find(e) && classifier_->is_mixed_atom(e)) key = e;
                }
                if (!key) throw error("a split lemma without its AB-mixed equality");
                v.push_back({{{key, false}}, theory_manager_->get_interpolant(&partition, parts.first)});
                v.push_back({{{key, true}}, theory_manager_->get_interpolant(&partition, parts.second)});
            } else if (parts.first) {
                v.push_back({{}, theory_manager_->get_interpolant(&partition, parts.first)});
            } else {
                throw error("Unexpected proof node in a ie-local subproof");
            }
            eqs.set_classifier(nullptr);
            m[n] = std::move(v);
        }
    } catch (...) {
        eqs.set_classifier(nullptr);
        release_splits();
        throw;
    }
    release_splits();
    const Value &result = m[root];
    if (result.size() != 1 || !result.front().halves.empty())
        throw error("a split equality left in the conclusion of a ie-local subproof");
    return result.front().itp;
}

const Term *Interpolator::clause_to_term(const Clause *c)
{
    const Term *t = tm()->get_false_term();
    for (uint32_t i = 0; i < c->size(); ++i) {
        const Term *l = lit_term((*c)[i]);
        if (l) t = tm()->make_or(t, l);
    }
    return t;
}

std::pair<const Term *, const Term *> Interpolator::collect_partition_formulas(proof::Proof *root)
{
    const Term *a = tm()->get_true_term(), *b = tm()->get_true_term();
    for_each_node(root, [&](proof::Proof *n) {
        if (auto *h = dynamic_cast<ClauseHyp *>(n)) {
            if (classifier_->clause_in_a(h->clause()))
                a = tm()->make_and(a, clause_to_term(h->clause()));
            else if (classifier_->clause_in_b(h->clause()))
                b = tm()->make_and(b, clause_to_term(h->clause()));
        }
    });
    return {a, b};
}

} // namespace itp
} // namespace drev
