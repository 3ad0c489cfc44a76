// Congruence over argument lists of every length, against a naive closure:
// random terms of arity 0 to 3 over a few constants (arguments repeated, as
// in f(a, a), so that a node stands in one class's use ring through both of
// its children), random equalities asserted over levels and backtracked, and
// terms told inside levels, some over function symbols of their own (their
// leaves, and the heads of binary ones, go with the level and come again).
// After every step two terms share a class exactly when the fixpoint of the
// naive closure over the equalities in force joins them, and the reasons of
// every explanation are equalities in force whose closure alone joins the
// two terms.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "smt/euf/egraph.h"

using namespace drev;

namespace {

struct Naive {
    std::vector<const Term *> terms;
    std::map<const Term *, size_t> index;
    // the classes of the closure of `eqs`: a representative index per term
    std::vector<size_t> close(const std::vector<std::pair<const Term *, const Term *>> &eqs) const
    {
        std::vector<size_t> rep(terms.size());
        for (size_t i = 0; i < rep.size(); ++i) rep[i] = i;
        auto find = [&](size_t i) {
            while (rep[i] != i) i = rep[i] = rep[rep[i]];
            return i;
        };
        auto join = [&](size_t i, size_t j) {
            i = find(i), j = find(j);
            if (i == j) return false;
            rep[i] = j;
            return true;
        };
        for (auto &e : eqs) join(index.at(e.first), index.at(e.second));
        for (bool changed = true; changed;) {
            changed = false;
            for (size_t i = 0; i < terms.size(); ++i)
                for (size_t j = i + 1; j < terms.size(); ++j) {
                    const Term *s = terms[i], *t = terms[j];
                    if (s->get_symbol() != t->get_symbol() || s->get_arity() == 0 || find(i) == find(j)) continue;
                    bool same = true;
                    for (uint64_t k = 0; k < s->get_arity() && same; ++k)
                        same = find(index.at(s->get_arg(k))) == find(index.at(t->get_arg(k)));
                    if (same) changed |= join(i, j);
                }
        }
        for (size_t i = 0; i < rep.size(); ++i) rep[i] = find(i);
        return rep;
    }
};

} // namespace

TEST(CurriedLists, CongruenceOfEveryArityAgreesWithANaiveClosure)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        TermManager tm;
        const Type *u = tm.get_simple_type("U");
        Naive naive;
        auto add = [&](const Term *t) {
            if (naive.index.emplace(t, naive.terms.size()).second) naive.terms.push_back(t);
        };
        for (int i = 0; i < 4; ++i) add(tm.make_constant(tm.make_symbol("c" + std::to_string(i), u)));
        std::vector<const Symbol *> fns;
        for (unsigned arity = 1; arity <= 3; ++arity)
            for (int k = 0; k < 2; ++k) {
                TermManager::TypeVector ts(arity, u);
                fns.push_back(tm.make_symbol("f" + std::to_string(arity) + "_" + std::to_string(k),
                                             tm.make_function_type(ts, u)));
            }
        auto random_term = [&](const Symbol *s) {
            TermManager::TermVector args;
            for (uint64_t k = 0; k < s->arity; ++k) {
                // a repeated argument now and then, so one node has both
                // children in one class from the start
                if (k > 0 && rng() % 3 == 0)
                    args.push_back(args[0]);
                else
                    args.push_back(naive.terms[rng() % naive.terms.size()]);
            }
            return tm.make_uninterpreted_function(s, args);
        };
        for (int i = 0; i < 40; ++i) add(random_term(fns[rng() % fns.size()]));
        euf::Solver g(&tm);
        for (const Term *t : naive.terms) g.add_term(t);
        std::vector<std::pair<const Term *, const Term *>> in_force;
        // per open level: the equalities and the terms in force before it
        std::vector<std::pair<size_t, size_t>> level_marks;
        int fresh = 0;
        auto check = [&] {
            const std::vector<size_t> rep = naive.close(in_force);
            for (size_t i = 0; i < naive.terms.size(); ++i)
                for (size_t j = i + 1; j < naive.terms.size(); ++j) {
                    const Term *s = naive.terms[i], *t = naive.terms[j];
                    const bool same = g.find_representative(s) == g.find_representative(t);
                    ASSERT_EQ(same, rep[i] == rep[j]) << term_to_string(s) << " " << term_to_string(t);
                    if (!same || rng() % 8 != 0) continue;
                    std::vector<const Term *> why;
                    g.explain_equality(s, t, why);
                    std::vector<std::pair<const Term *, const Term *>> cited;
                    for (const Term *r : why) {
                        auto p = std::make_pair(r->get_arg(0), r->get_arg(1));
                        bool held = false;
                        for (auto &e : in_force) held |= e == p || e == std::make_pair(p.second, p.first);
                        ASSERT_TRUE(held) << term_to_string(r);
                        cited.push_back(p);
                    }
                    const std::vector<size_t> by_reasons = naive.close(cited);
                    ASSERT_EQ(by_reasons[i], by_reasons[j]) << term_to_string(s) << " " << term_to_string(t);
                }
        };
        for (int step = 0; step < 60; ++step) {
            const unsigned k = rng() % 12;
            if (k < 2) {
                g.push_level();
                level_marks.push_back({in_force.size(), naive.terms.size()});
            } else if (k < 4 && !level_marks.empty()) {
                const uint64_t n = 1 + rng() % level_marks.size();
                g.backtrack(n);
                const auto [eqs, terms] = level_marks[level_marks.size() - n];
                in_force.resize(eqs);
                for (size_t i = terms; i < naive.terms.size(); ++i) naive.index.erase(naive.terms[i]);
                naive.terms.resize(terms);
                level_marks.resize(level_marks.size() - n);
            } else if (k < 6 && !level_marks.empty()) {
                // a term inside the level: of a known symbol, or of a new
                // binary or ternary one
                const Symbol *s = fns[rng() % fns.size()];
                if (rng() % 2) {
                    TermManager::TypeVector ts(2 + rng() % 2, u);
                    s = tm.make_symbol("g" + std::to_string(fresh++), tm.make_function_type(ts, u));
                }
                const Term *t = random_term(s);
                if (g.has_node(t)) continue;
                g.add_term(t);
                add(t);
            } else {
                const Term *s = naive.terms[rng() % naive.terms.size()], *t = naive.terms[rng() % naive.terms.size()];
                if (s == t) continue;
                const Term *e = tm.make_equal(s, t);
                if (!g.has_node(e)) g.add_term(e);
                ASSERT_TRUE(g.assert_atom(e, true));
                in_force.push_back({e->get_arg(0), e->get_arg(1)});
            }
            check();
            if (testing::Test::HasFatalFailure()) return;
        }
    }
}
