// The EUF adaptor's queue of assumed literals and equalities received from
// other theories, across backtracks: what was assumed at a level that a
// backtrack keeps must reach the e-graph, since neither the engine (which
// tells a literal once per level it keeps) nor the other theory (which
// propagates an equality once) tells it again.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "smt/euf/euf_solver_interface.h"
#include "smt/utils/configuration.h"

using namespace drev;

namespace {

struct Vocabulary {
    TermManager tm;
    Configuration config;
    const Type *u = tm.get_simple_type("U");
    const Symbol *f = tm.make_symbol("f", tm.make_function_type({u}, u));
    const Term *c[4];
    Vocabulary()
    {
        for (int i = 0; i < 4; ++i) c[i] = tm.make_constant(tm.make_symbol(std::string(1, char('a' + i)), u));
    }
    const Term *app(const Term *x)
    {
        TermManager::TermVector args{x};
        return tm.make_uninterpreted_function(f, args);
    }
};

} // namespace

TEST(EufAdaptorQueue, AssumptionsStayWhileTheirLevelStays)
{
    struct Case {
        const char *name;
        // "L" opens a level, "Axy" assumes the literal x = y, "Exy" receives
        // x = y from another theory, "C" checks, "B<n>" backtracks to level n;
        // constants a-d
        const char *steps;
        const char *equal, *different; // pairs "xy ..." after a last check; F means f(x)
    };
    const std::vector<Case> cases = {
        {"literal kept by a backtrack to its own level", "L Aab B1", "ab FaFb", ""},
        {"equality kept by a backtrack to its own level", "L Eab B1", "ab FaFb", ""},
        {"literal asserted a level up, that level undone", "L Aab L C B1", "ab", ""},
        {"equality asserted a level up, that level undone", "L Eab L C B1", "ab FaFb", ""},
        {"entries of an undone level go, older ones stay", "L Aab L Ecd Aac B1", "ab", "cd ac"},
        {"late entries of an undone level go", "L Eab L Ecd L C B1", "ab", "cd"},
        {"a backtrack below the level drops the entry", "L Eab C B0", "", "ab"},
        {"a queued entry goes with its level", "L L Eab B1", "", "ab"},
        {"equality received again after a backtrack below it", "L Eab C B0 L Eab", "ab FaFb", ""},
        {"asserted twice late, kept at its level", "L Ebc L C B1 L C B1", "bc", "ab"},
    };
    for (const Case &k : cases) {
        Vocabulary v;
        EufSolverInterface euf(v.config.theory.euf, &v.tm);
        auto term = [&](const std::string &s, size_t &i) {
            if (s[i] == 'F') return v.app(v.c[s[++i] - 'a']);
            return v.c[s[i] - 'a'];
        };
        // every equality atom the script names is told first, as the engine does
        std::istringstream words(k.steps);
        std::vector<std::string> steps;
        for (std::string w; words >> w;) steps.push_back(w);
        for (const std::string &w : steps)
            if (w[0] == 'A') euf.tell_atom(v.tm.make_equal(v.c[w[1] - 'a'], v.c[w[2] - 'a']));
        for (const std::string &w : steps) {
            const Term *x = w.size() > 2 ? v.c[w[1] - 'a'] : nullptr, *y = w.size() > 2 ? v.c[w[2] - 'a'] : nullptr;
            switch (w[0]) {
            case 'L': euf.new_decision_level(); break;
            case 'A': ASSERT_TRUE(euf.assume_literal(make_tlit(v.tm.make_equal(x, y), false))) << k.name; break;
            case 'E': ASSERT_TRUE(euf.assume_theory_eq(TheoryEq(x, y))) << k.name; break;
            case 'C': ASSERT_TRUE(euf.check(false)) << k.name; break;
            case 'B': euf.backtrack(unsigned(w[1] - '0')); break;
            default: FAIL() << w;
            }
        }
        // congruence needs the applications in the e-graph
        euf::Solver *g = euf.get_egraph();
        for (int i = 0; i < 4; ++i) g->add_term(v.app(v.c[i]));
        ASSERT_TRUE(euf.check(false)) << k.name;
        for (int want = 0; want < 2; ++want) {
            std::string pairs = want == 0 ? k.equal : k.different;
            for (size_t i = 0; i < pairs.size(); ++i) {
                if (pairs[i] == ' ') continue;
                const Term *x = term(pairs, i);
                ++i;
                const Term *y = term(pairs, i);
                const Term *rx = g->find_representative(x), *ry = g->find_representative(y);
                EXPECT_EQ(rx != nullptr && rx == ry, want == 0)
                    << k.name << ": " << term_to_string(x) << " " << term_to_string(y);
            }
        }
    }
}

namespace {
// An equality from another theory that justifies itself by one literal, or,
// without one, cannot justify itself (its source no longer holds it).
class SourcedEq : public TheoryEq {
public:
    SourcedEq(const Term *a, const Term *b, TLit reason) : TheoryEq(a, b), reason_(reason) {}
    bool explain(std::vector<TLit> &out, proof::Proof **) const override
    {
        if (reason_ == tlit_Undef) return false;
        out.assign(1, reason_);
        return true;
    }
    TheoryEq *clone() const override { return new SourcedEq(lhs, rhs, reason_); }

private:
    TLit reason_;
};
} // namespace

// A conflict or an implied literal that rests on a received equality cites
// the source's reason for it; when the source has none, the adaptor raises
// its error instead of leaving the equality out (f(a) ≠ f(b) alone is no
// conflict, and nothing alone implies f(a) = f(b)).
TEST(EufReceivedEqualities, ExplanationsCiteTheSourceOrFail)
{
    for (bool explained : {true, false}) {
        for (bool conflict : {true, false}) {
            const std::string name = std::string(explained ? "explained" : "unexplained") +
                                     (conflict ? " conflict" : " implied literal");
            Vocabulary v;
            EufSolverInterface euf(v.config.theory.euf, &v.tm);
            const Term *a = v.c[0], *b = v.c[1];
            const Term *fab = v.tm.make_equal(v.app(a), v.app(b));
            // the source's reason: a literal of its own
            const Term *r = v.tm.make_constant(v.tm.make_symbol("r", v.tm.get_bool_type()));
            const TLit reason = explained ? make_tlit(r, false) : tlit_Undef;
            euf.tell_atom(fab);
            euf.new_decision_level();
            if (conflict) {
                ASSERT_TRUE(euf.assume_literal(make_tlit(fab, true))) << name;
            }
            ASSERT_TRUE(euf.assume_theory_eq(SourcedEq(a, b, reason))) << name;
            std::vector<TLit> out;
            if (conflict) {
                ASSERT_FALSE(euf.check(false)) << name;
                if (!explained) {
                    EXPECT_THROW(euf.get_conflict(out), Exception) << name;
                    continue;
                }
                euf.get_conflict(out);
                std::sort(out.begin(), out.end());
                std::vector<TLit> want{make_tlit(fab, true), reason};
                std::sort(want.begin(), want.end());
                EXPECT_EQ(out, want) << name;
                continue;
            }
            ASSERT_TRUE(euf.check(false)) << name;
            TLit implied = euf.get_next_implied();
            ASSERT_EQ(implied, make_tlit(fab, false)) << name;
            if (!explained) {
                EXPECT_THROW(euf.get_explanation(implied, true, out), Exception) << name;
                continue;
            }
            ASSERT_TRUE(euf.get_explanation(implied, true, out)) << name;
            EXPECT_EQ(out, std::vector<TLit>{reason}) << name;
        }
    }
}
