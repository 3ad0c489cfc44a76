#include "smt/preprocess/disjunct_equalities.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "smt/dpll/foundation.h"
#include "smt/euf/egraph.h"
#include "smt/preprocess/toplevel_literals.h"
#include "smt/terms/term_manager.h"
#include "smt/utils/hash_table.h"

namespace drev {

namespace {

// Disjunctions past these sizes are left alone: each disjunct costs a level
// of the e-graph, each literal a union, and the terms of a disjunction are
// compared across all its disjuncts.
constexpr size_t max_disjuncts = 16;
constexpr size_t max_literals = 128;
// Looks at the disjunctions, per disjunction (see run).
constexpr uint64_t max_looks = 4;

class DisjunctEqualities {
public:
    DisjunctEqualities(TermManager &tm, TerminationTest *termination)
        : tm_(tm), termination_(termination)
    {
    }

    const Term *run(const Term *formula)
    {
        // Only reading, the pass makes no term until it finds an equality:
        // terms made for nothing would shift the ids that later orders
        // follow, and change the search where nothing was found.
        std::vector<Literal> conjuncts;
        collect_toplevel_literals(tm_, formula, false, conjuncts);
        std::vector<Clause> clauses;
        std::vector<Literal> literals;
        for (const auto &[t, negated] : conjuncts) {
            if (equality_of(t)) {
                literals.emplace_back(t, negated);
                continue;
            }
            Clause cl;
            if (read_clause(t, negated, cl)) clauses.push_back(std::move(cl));
        }
        if (clauses.empty()) return formula;
        // The e-graph is made only for a formula with a disjunction to read:
        // the pass runs on every formula asserted, and an e-graph starts with
        // a block of nodes.
        egraph_holder_ = std::make_unique<euf::Solver>(&tm_);
        egraph_holder_->set_implied_mode(0);
        for (const auto &[atom, negated] : literals) {
            egraph().add_term(atom);
            egraph().assert_atom(atom, !negated);
            if (!egraph().is_consistent()) return formula; // left to the search
        }
        // every node made at the top, so that the levels of the disjuncts
        // only merge (the arguments of an if-then-else term, opaque to the
        // e-graph, need nodes of their own)
        for (Clause &cl : clauses) {
            for (const Disjunct &d : cl.disjuncts)
                for (const Literal &l : d.literals) egraph().add_term(l.first);
            for (const Term *t : cl.terms) egraph().add_term(t);
        }
        // Each disjunction is looked at once, and again when an equality
        // found since joins the class of one of its terms: the disjunctions
        // of a chain come in any order, and one found at its far end lets
        // the next one down imply its own. The work stays within a few
        // looks per disjunction.
        std::unordered_map<const Term *, std::vector<uint32_t>> users;
        for (uint32_t i = 0; i < clauses.size(); ++i)
            for (const Term *t : clauses[i].terms) users[t].push_back(i);
        std::deque<uint32_t> queue;
        std::vector<char> queued(clauses.size(), 1);
        for (uint32_t i = 0; i < clauses.size(); ++i) queue.push_back(i);
        uint64_t budget = max_looks * uint64_t(clauses.size());
        std::vector<const Term *> found;
        while (!queue.empty() && budget-- > 0) {
            const uint32_t i = queue.front();
            queue.pop_front();
            queued[i] = 0;
            if (termination_) termination_->check();
            const size_t before = found.size();
            if (!implied_by(clauses[i], found)) return tm_.get_false_term();
            for (size_t k = before; k < found.size(); ++k) {
                if (!equality_of(found[k])) continue;
                for (uint64_t side = 0; side < 2; ++side) {
                    auto u = users.find(found[k]->get_arg(side));
                    if (u == users.end()) continue;
                    for (uint32_t c : u->second)
                        if (!queued[c]) {
                            queued[c] = 1;
                            queue.push_back(c);
                        }
                }
            }
        }
        if (found.empty()) return formula;
        const Term *g = formula;
        for (const Term *e : found) g = tm_.make_and(g, e);
        return g;
    }

private:
    // an atom and whether it is negated
    using Literal = std::pair<const Term *, bool>;
    struct Disjunct {
        std::vector<Literal> literals; // equalities
    };
    struct Clause {
        std::vector<Disjunct> disjuncts;
        std::vector<const Term *> terms; // the sides of its positive equalities, each once
    };

    // Whether the atom is an equality over terms the e-graph may compare
    // (neither Boolean nor floating-point, whose equality is not the
    // identity of values the e-graph takes numerals for).
    bool equality_of(const Term *atom) const
    {
        if (!tm_.is_equality(atom->get_symbol()) || atom->get_arity() != 2) return false;
        const Type *t = atom->get_arg(0)->get_type();
        return t == atom->get_arg(1)->get_type() && comparable(t);
    }
    bool comparable(const Type *t) const
    {
        return t != tm_.get_bool_type() && !tm_.is_fp_type(t) && !tm_.is_fp_rounding_type(t);
    }

    // A disjunction whose every disjunct has a positive equality among its
    // conjuncts (a disjunct without one implies nothing the top-level
    // literals do not); other conjuncts of a disjunct are dropped, which
    // only weakens what it is taken to imply.
    bool read_clause(const Term *c, bool negated, Clause &cl)
    {
        const Symbol *s = c->get_symbol();
        if (s != (negated ? tm_.get_and_symbol() : tm_.get_or_symbol())) return false;
        // The disjuncts through nested disjunctions (a disjunction of three
        // is read as two nested ones) and negated conjunctions: the negated
        // disjuncts are the conjuncts of the negated clause.
        std::vector<Literal> parts;
        if (!collect_toplevel_literals(tm_, c, !negated, parts, 4 * max_disjuncts)) return false;
        if (parts.size() < 2 || parts.size() > max_disjuncts) return false;
        size_t total = 0;
        HashSet<const Term *> seen;
        std::vector<Literal> lits;
        for (const auto &[p, p_negated] : parts) {
            // a disjunct's conjunctions are walked no further than the
            // literals the disjunction may have (sharing can make them large)
            if (!collect_toplevel_literals(tm_, p, !p_negated, lits, 4 * max_literals)) return false;
            Disjunct d;
            bool positive = false;
            for (const auto &[atom, atom_negated] : lits) {
                if (!equality_of(atom)) continue;
                d.literals.emplace_back(atom, atom_negated);
                if (atom_negated) continue;
                positive = true;
                // The sides and their arguments. In a chain of disjunctions
                // (or (and (= (f x) y) (= (f y) x')) (and (= (f x) z) (= (f z) x')))
                // with f(x) = x known, x' joins both f(x) and x in every
                // disjunct: x' = x lets the propagator replace a variable by
                // a variable, where x' = f(x) alone builds ever deeper terms
                // along the chain.
                for (uint64_t i = 0; i < 2; ++i) {
                    const Term *side = atom->get_arg(i);
                    if (seen.insert(side).second) cl.terms.push_back(side);
                    for (uint64_t k = 0; k < side->get_arity(); ++k) {
                        const Term *arg = side->get_arg(k);
                        if (comparable(arg->get_type()) && seen.insert(arg).second) cl.terms.push_back(arg);
                    }
                }
            }
            total += d.literals.size();
            if (!positive || total > max_literals) return false;
            cl.disjuncts.push_back(std::move(d));
        }
        return true;
    }

    // Adds to `found` (and asserts at the top) the equalities between the
    // clause's terms that every disjunct consistent with the top-level
    // literals implies and the top level does not know yet. False when no
    // disjunct is consistent with them: the formula has no model.
    bool implied_by(const Clause &cl, std::vector<const Term *> &found)
    {
        const size_t n = cl.terms.size();
        // the class of each term under each live disjunct, term by term
        std::vector<const Term *> classes;
        size_t live = 0;
        classes.reserve(n * cl.disjuncts.size());
        std::vector<const Term *> row(n);
        for (const Disjunct &d : cl.disjuncts) {
            egraph().push_level();
            for (const auto &[atom, negated] : d.literals) {
                egraph().assert_atom(atom, !negated);
                if (!egraph().is_consistent()) break;
            }
            // a disjunct that contradicts the top-level literals implies
            // everything: it takes no part
            if (egraph().is_consistent()) {
                for (size_t i = 0; i < n; ++i) row[i] = egraph().find_representative(cl.terms[i]);
                classes.insert(classes.end(), row.begin(), row.end());
                ++live;
            }
            egraph().backtrack(1);
        }
        if (live == 0) return false;
        // order the terms by their classes in the disjuncts: terms that
        // share a class in all of them come together
        auto cls = [&](size_t t, size_t d) { return classes[d * n + t]->get_id(); };
        std::vector<size_t> order(n);
        for (size_t i = 0; i < n; ++i) order[i] = i;
        auto same_group = [&](size_t a, size_t b) {
            for (size_t d = 0; d < live; ++d)
                if (cls(a, d) != cls(b, d)) return false;
            return true;
        };
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            for (size_t d = 0; d < live; ++d)
                if (cls(a, d) != cls(b, d)) return cls(a, d) < cls(b, d);
            return false;
        });
        for (size_t i = 0; i < n;) {
            size_t j = i + 1;
            while (j < n && same_group(order[i], order[j])) ++j;
            // The group's equalities name the term of fewest arguments and
            // take the others by their number of arguments, so that
            // top-level propagation may take them as definitions of
            // variables: in a group x, f(x), x' with x = f(x) known, x' = x
            // comes first and makes x' = f(x) known already.
            std::stable_sort(order.begin() + i, order.begin() + j, [&](size_t a, size_t b) {
                return cl.terms[a]->get_arity() < cl.terms[b]->get_arity();
            });
            const size_t anchor = order[i];
            for (size_t k = i; k < j; ++k) {
                const Term *a = cl.terms[anchor], *b = cl.terms[order[k]];
                if (a == b || egraph().find_representative(a) == egraph().find_representative(b)) continue;
                const Term *e = tm_.make_equal(a, b);
                if (e == tm_.get_true_term()) continue;
                found.push_back(e);
                if (!equality_of(e)) continue; // false: two numerals
                egraph().add_term(e);
                egraph().assert_atom(e, true);
            }
            i = j;
        }
        return true;
    }

    TermManager &tm_;
    TerminationTest *termination_;
    std::unique_ptr<euf::Solver> egraph_holder_;
    // the e-graph once run has made it
    euf::Solver &egraph() { return *egraph_holder_; }
};

} // namespace

const Term *add_disjunct_equalities(TermManager &tm, const Term *formula, TerminationTest *termination)
{
    DisjunctEqualities d(tm, termination);
    return d.run(formula);
}

} // namespace drev
