// Implied literals of the e-graph: every equality atom decided by the classes
// of its sides is reported, and every explanation of a report given later
// (also after more assertions and once the state has become inconsistent)
// uses only literals asserted before the report, with their polarity, and
// implies the literal under z3.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <tuple>
#include <unistd.h>

#include "smt/dpll/dpll_test_util.h"
#include "smt/euf/egraph.h"

using namespace drev;

namespace {

struct Vocabulary {
    TermManager tm;
    const Type *u = tm.get_simple_type("U");
    std::vector<const Term *> consts, terms, atoms, domain_apart;
    const Symbol *f = tm.make_symbol("f", tm.make_function_type({u}, u));
    const Symbol *g = tm.make_symbol("g", tm.make_function_type({u, u}, u));
    const Symbol *p = tm.make_symbol("p", tm.make_function_type({u}, tm.get_bool_type()));
    const Symbol *q = tm.make_symbol("q", tm.make_function_type({u, u}, tm.get_bool_type()));

    const Term *app(const Symbol *s, std::vector<const Term *> args)
    {
        TermManager::TermVector v(args.begin(), args.end());
        return tm.make_uninterpreted_function(s, v);
    }

    // with `binary`, also atoms of a binary predicate: asserted false, such
    // an atom is apart from true and says nothing about its two arguments;
    // with a `domain` of n, the first n constants are the elements of a
    // finite domain (domain_apart holds their pairwise equalities, for the
    // walk to assert false at level 0) and most atoms equate a term with one
    // of them
    Vocabulary(std::mt19937 &rnd, int nconst, int napps, int natoms, bool binary = false, int domain = 0)
    {
        for (int i = 0; i < nconst; ++i) consts.push_back(tm.make_constant(tm.make_symbol("c" + std::to_string(i), u)));
        terms = consts;
        for (int i = 0; i < napps; ++i) {
            const Term *a = terms[rnd() % terms.size()], *b = consts[rnd() % consts.size()];
            terms.push_back(rnd() % 2 ? app(f, {a}) : app(g, {a, b}));
        }
        std::set<const Term *> seen;
        for (int i = 0; i < domain; ++i)
            for (int j = i + 1; j < domain; ++j) {
                domain_apart.push_back(tm.make_equal(consts[size_t(i)], consts[size_t(j)]));
                seen.insert(domain_apart.back());
                atoms.push_back(domain_apart.back());
            }
        while (int(atoms.size()) < natoms) {
            const Term *a = terms[rnd() % terms.size()], *b = terms[rnd() % terms.size()];
            if (domain > 0 && rnd() % 4 != 0) b = consts[rnd() % size_t(domain)];
            if (a == b) continue;
            const Term *e = tm.make_equal(a, b);
            if (seen.insert(e).second) atoms.push_back(e);
        }
        // predicate atoms: congruence carries their values between classes
        for (int i = 0; i < natoms / 4; ++i) {
            const Term *e = app(p, {terms[rnd() % terms.size()]});
            if (seen.insert(e).second) atoms.push_back(e);
        }
        for (int i = 0; binary && i < natoms / 4; ++i) {
            const Term *e = app(q, {terms[rnd() % terms.size()], terms[rnd() % terms.size()]});
            if (seen.insert(e).second) atoms.push_back(e);
        }
    }

    std::string text(const Term *t) const
    {
        if (t->get_arity() == 0) return t->get_symbol()->name;
        std::string s = "(" + std::string(tm.is_equality(t->get_symbol()) ? "=" : t->get_symbol()->name);
        for (uint64_t i = 0; i < t->get_arity(); ++i) s += " " + text(t->get_arg(i));
        return s + ")";
    }

    std::string declarations() const
    {
        std::string s = "(set-logic QF_UF)\n(declare-sort U 0)\n(declare-fun f (U) U)\n(declare-fun g (U U) U)\n(declare-fun p (U) Bool)\n(declare-fun q (U U) Bool)\n";
        for (const Term *c : consts) s += "(declare-fun " + text(c) + " () U)\n";
        return s;
    }
};

struct Literal {
    const Term *atom;
    bool positive;
    bool operator<(const Literal &o) const
    {
        return atom->get_id() != o.atom->get_id() ? atom->get_id() < o.atom->get_id() : positive < o.positive;
    }
};

// One implied literal as reported, with what had been asserted by then.
struct Report {
    Literal lit;
    uint64_t cutoff;
    uint64_t level;
    size_t trail_size;
};

// Runs the queries of one script through z3; one answer per (check-sat).
std::vector<std::string> z3_answers(const std::string &script)
{
    char path[] = "/tmp/korlix-eqatoms-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return {};
    if (write(fd, script.data(), script.size()) != ssize_t(script.size())) return {};
    close(fd);
    std::string out;
    dpll_test::run_program({"z3", path}, &out);
    unlink(path);
    std::vector<std::string> lines;
    std::istringstream is(out);
    for (std::string l; std::getline(is, l);)
        if (!l.empty()) lines.push_back(l);
    return lines;
}

class Walk {
public:
    Walk(unsigned seed, int nconst, int napps, int natoms, bool binary = false, int domain = 0)
        : rnd_(seed), voc_(rnd_, nconst, napps, natoms, binary, domain), eg_(&voc_.tm)
    {
        eg_.set_retell_mode(true);
        eg_.set_eq_atom_propagation(true);
        for (const Term *a : voc_.atoms) eg_.add_term(a);
        separate_domain();
    }

    // the domain's elements pairwise apart, at level 0
    void separate_domain()
    {
        for (const Term *a : voc_.domain_apart) {
            trail_.push_back({{a, false}, 0});
            assigned_.insert(a);
            EXPECT_TRUE(eg_.assert_atom(a, false));
            drain();
        }
    }

    // Random assertions, decision levels and backtracking; explanations of
    // the reports are taken at random later moments, always before the
    // search backtracks below the report.
    void run(int steps)
    {
        for (int s = 0; s < steps; ++s) {
            EXPECT_TRUE(eg_.disequality_table_consistent()) << "step " << s;
            unsigned r = rnd_() % 10;
            if (r < 2) {
                eg_.push_level();
                drain();
            } else if (r < 3 && eg_.decision_level() > 0) {
                backtrack_to(rnd_() % eg_.decision_level());
            } else {
                const Term *a = voc_.atoms[rnd_() % voc_.atoms.size()];
                if (assigned_.count(a)) continue;
                bool pos = rnd_() % 3 == 0;
                trail_.push_back({{a, pos}, eg_.decision_level()});
                assigned_.insert(a);
                if (!eg_.assert_atom(a, pos)) {
                    // conflict analysis asks for explanations in this state
                    explain_all();
                    ++conflicts_;
                    if (eg_.decision_level() == 0)
                        restart();
                    else
                        backtrack_to(eg_.decision_level() - 1);
                    continue;
                }
                drain();
                check_complete();
                if (rnd_() % 4 == 0) explain_all();
            }
        }
        explain_all();
    }

    // Judges every explanation with z3; returns the number judged.
    size_t judge()
    {
        std::string script = voc_.declarations();
        for (const std::string &q : queries_) script += "(push 1)\n" + q + "(check-sat)\n(pop 1)\n";
        std::vector<std::string> answers = z3_answers(script);
        EXPECT_EQ(answers.size(), queries_.size());
        for (size_t i = 0; i < answers.size() && i < queries_.size(); ++i)
            EXPECT_EQ(answers[i], "unsat") << "explanation and negated literal:\n" << queries_[i];
        return queries_.size();
    }

    size_t reports() const { return total_reports_; }
    size_t conflicts() const { return conflicts_; }
    size_t negatives() const { return negative_reports_; }
    size_t watched() const { return watched_reports_; }

private:
    struct Assigned {
        Literal lit;
        uint64_t level;
    };

    void drain()
    {
        const Term *atom;
        bool negated, watched;
        while (eg_.pop_implied(atom, negated, nullptr, &watched)) {
            reported_.push_back({atom, !negated, eg_.decision_level()});
            if (watched) ++watched_reports_;
            ++total_reports_;
            if (negated) ++negative_reports_;
            reports_.push_back({{atom, !negated}, eg_.undo_size(), eg_.decision_level(), trail_.size()});
        }
    }

    // Every atom whose sides share a class, or lie in classes a recorded
    // disequality separates, has been reported or asserted with that value.
    void check_complete()
    {
        for (const Term *a : voc_.atoms) {
            if (a->get_arity() != 2 || !voc_.tm.is_equality(a->get_symbol())) continue;
            const Term *x = a->get_arg(0), *y = a->get_arg(1);
            int value = -1;
            if (eg_.find_representative(x) == eg_.find_representative(y))
                value = 1;
            else if (eg_.are_disequal(x, y))
                value = 0;
            if (value < 0) continue;
            bool known = false;
            for (const auto &[atom, positive, level] : reported_)
                if (atom == a && positive == bool(value)) known = true;
            for (const Assigned &t : trail_)
                if (t.lit.atom == a && t.lit.positive == bool(value)) known = true;
            EXPECT_TRUE(known) << voc_.text(a) << " follows as " << value << " but was not reported";
        }
    }

    void explain_all()
    {
        for (const Report &r : reports_) {
            std::vector<const Term *> why;
            bool first_negated = false;
            euf::EqProof *p = eg_.explain_since(r.lit.atom, !r.lit.positive, r.cutoff, why, first_negated);
            if (p) proof::Proof::release(p);
            std::set<Literal> before;
            for (size_t i = 0; i < r.trail_size; ++i) before.insert(trail_[i].lit);
            std::string q;
            for (size_t i = 0; i < why.size(); ++i) {
                Literal l{why[i], !(i == 0 && first_negated)};
                EXPECT_TRUE(before.count(l)) << "explanation of " << (r.lit.positive ? "" : "not ")
                                             << voc_.text(r.lit.atom) << " uses " << (l.positive ? "" : "not ")
                                             << voc_.text(l.atom) << ", not asserted before the report";
                q += "(assert " + std::string(l.positive ? "" : "(not ") + voc_.text(l.atom) + (l.positive ? "" : ")") +
                     ")\n";
            }
            q += "(assert " + std::string(r.lit.positive ? "(not " : "") + voc_.text(r.lit.atom) +
                 (r.lit.positive ? ")" : "") + ")\n";
            queries_.push_back(q);
        }
    }

    void backtrack_to(uint64_t level)
    {
        eg_.backtrack(eg_.decision_level() - level);
        while (!trail_.empty() && trail_.back().level > level) {
            assigned_.erase(trail_.back().lit.atom);
            trail_.pop_back();
        }
        while (!reports_.empty() && reports_.back().level > level) reports_.pop_back();
        while (!reported_.empty() && std::get<2>(reported_.back()) > level) reported_.pop_back();
    }

    void restart()
    {
        trail_.clear();
        assigned_.clear();
        reports_.clear();
        reported_.clear();
        eg_.reset();
        for (const Term *a : voc_.atoms) eg_.add_term(a);
        separate_domain();
    }

    std::mt19937 rnd_;
    Vocabulary voc_;
    euf::Solver eg_;
    std::vector<Assigned> trail_;
    std::set<const Term *> assigned_;
    std::vector<Report> reports_;
    // every report (atom, value, level), in order
    std::vector<std::tuple<const Term *, bool, uint64_t>> reported_;
    std::vector<std::string> queries_;
    size_t total_reports_ = 0, negative_reports_ = 0, watched_reports_ = 0, conflicts_ = 0;
};

} // namespace

TEST(EqualityAtoms, ReportedAndExplainedFromEarlierLiterals)
{
    struct Shape {
        int nconst, napps, natoms, steps;
    };
    // few constants: many equal sides; more applications: congruences
    // many atoms over few applications: classes apart from many others,
    // where a union answers its disequality questions from stamps
    const Shape shapes[] = {{4, 2, 12, 60}, {6, 6, 25, 120}, {8, 10, 40, 200}, {14, 4, 90, 260}};
    size_t judged = 0, reports = 0, negatives = 0, watched = 0, conflicts = 0;
    for (unsigned seed = 1; seed <= 8; ++seed) {
        for (const Shape &sh : shapes) {
            Walk w(seed * 7919 + unsigned(sh.nconst), sh.nconst, sh.napps, sh.natoms);
            w.run(sh.steps);
            judged += w.judge();
            reports += w.reports();
            negatives += w.negatives();
            watched += w.watched();
            conflicts += w.conflicts();
            if (HasFailure()) return;
        }
    }
    // the walks reach both kinds of report and conflicts
    EXPECT_GT(reports, 100u);
    EXPECT_GT(negatives, 20u);
    EXPECT_GT(watched, 100u);
    EXPECT_GT(reports - watched, 50u);
    EXPECT_GT(conflicts, 10u);
    EXPECT_GT(judged, 200u);
}

// Walks over a finite domain (every term ends up equal to one of a few
// constants held pairwise apart): nearly every class a union brings in is
// already apart from most of the survivor's, and only what is new must be
// reported; every decided atom must still be reported once, and every
// explanation must hold under z3.
TEST(EqualityAtoms, FiniteDomainUnionsReportWhatTheyNewlyDecide)
{
    struct Shape {
        int domain, nconst, napps, natoms, steps;
    };
    const Shape shapes[] = {{3, 5, 6, 30, 120}, {4, 6, 12, 60, 200}, {5, 7, 20, 90, 260}};
    size_t judged = 0, negatives = 0, conflicts = 0;
    for (unsigned seed = 1; seed <= 8; ++seed) {
        for (const Shape &sh : shapes) {
            Walk w(seed * 6007 + unsigned(sh.domain), sh.nconst, sh.napps, sh.natoms, false, sh.domain);
            w.run(sh.steps);
            judged += w.judge();
            negatives += w.negatives();
            conflicts += w.conflicts();
            if (HasFailure()) return;
        }
    }
    EXPECT_GT(negatives, 100u);
    EXPECT_GT(conflicts, 10u);
    EXPECT_GT(judged, 200u);
}

// The same walks with atoms of a binary predicate among the equalities: the
// e-graph's table of disequalities by their sides must follow every
// assertion, level and backtrack (checked against the undo stack at each
// step), and the explanations of disequalities taken through it must hold
// under z3 (a predicate atom asserted false must never explain its two
// arguments apart).
TEST(EqualityAtoms, DisequalitiesLookedUpBySidesFollowBacktracking)
{
    struct Shape {
        int nconst, napps, natoms, steps;
    };
    const Shape shapes[] = {{4, 2, 16, 80}, {6, 4, 30, 160}, {10, 6, 60, 240}};
    size_t judged = 0, negatives = 0;
    for (unsigned seed = 1; seed <= 8; ++seed) {
        for (const Shape &sh : shapes) {
            Walk w(seed * 104729 + unsigned(sh.natoms), sh.nconst, sh.napps, sh.natoms, true);
            w.run(sh.steps);
            judged += w.judge();
            negatives += w.negatives();
            if (HasFailure()) return;
        }
    }
    EXPECT_GT(negatives, 50u);
    EXPECT_GT(judged, 200u);
}

// An asserted equality atom over non-Boolean terms whose node no term uses
// stays out of true's or false's class while its sides carry its value; a
// term made later over the atom, and the classes read after the settling,
// must see the atom with its constant, and a backtrack must take it out
// again. Two atoms (= a b) and (= c d) asserted with one value are then one
// class: the equivalences (= (= a b) p) and (= (= c d) p) made after
// the assertions are congruent, and not after the opposite assertions.
TEST(EqualityAtoms, AssertedAtomJoinsItsConstantWhenUsedOrRead)
{
    struct Case {
        bool positive;
        bool settle; // classes read after settle_held_atoms, instead of new uses
    };
    const Case cases[] = {{true, false}, {false, false}, {true, true}, {false, true}};
    for (const Case &c : cases) {
        TermManager tm;
        const Type *u = tm.get_simple_type("U");
        auto constant = [&](const char *name, const Type *t) { return tm.make_constant(tm.make_symbol(name, t)); };
        const Term *a = constant("a", u), *b = constant("b", u), *x = constant("x", u), *y = constant("y", u);
        const Term *p = constant("p", tm.get_bool_type());
        const Term *e1 = tm.make_equal(a, b), *e2 = tm.make_equal(x, y);
        const Term *value = c.positive ? tm.get_true_term() : tm.get_false_term();
        euf::Solver eg(&tm);
        eg.set_eq_atom_propagation(true);
        eg.add_term(e1);
        eg.add_term(e2);
        eg.add_term(p);
        const std::string what = std::string(c.positive ? "true" : "false") + (c.settle ? ", settled" : ", used");
        eg.push_level();
        ASSERT_TRUE(eg.assert_atom(e1, c.positive)) << what;
        ASSERT_TRUE(eg.assert_atom(e2, c.positive)) << what;
        EXPECT_EQ(eg.find_representative(e1), eg.find_representative(value)) << what;
        EXPECT_EQ(eg.find_representative(e1), eg.find_representative(e2)) << what;
        const Term *k1 = tm.make_iff(e1, p), *k2 = tm.make_iff(e2, p);
        if (c.settle) {
            eg.settle_held_atoms();
            std::vector<const Term *> members;
            eg.get_class_members(value, members);
            for (const Term *e : {e1, e2})
                EXPECT_NE(std::find(members.begin(), members.end(), e), members.end()) << what;
        } else {
            eg.add_term(k1);
            eg.add_term(k2);
            EXPECT_EQ(eg.find_representative(k1), eg.find_representative(k2)) << what;
        }
        eg.backtrack(1);
        EXPECT_NE(eg.find_representative(e1), eg.find_representative(value)) << what;
        // the opposite values are consistent once the level is gone
        eg.push_level();
        EXPECT_TRUE(eg.assert_atom(e1, !c.positive)) << what;
        EXPECT_TRUE(eg.assert_atom(e2, c.positive)) << what;
        EXPECT_NE(eg.find_representative(e1), eg.find_representative(e2)) << what;
        eg.add_term(k1);
        eg.add_term(k2);
        EXPECT_NE(eg.find_representative(k1), eg.find_representative(k2)) << what;
        eg.backtrack(1);
    }
}
