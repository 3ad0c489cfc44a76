// The ghost-literal filter on a real engine's assignment: trail order decides
// ghosts, unfilterable variables are undone per level, every reference the
// filter takes to a clause record is given back exactly once, and the
// engine's index stays the set of clauses it holds across push and pop.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "smt/dpll/dpll_solver.h"
#include "smt/dpll/ghost_filter.h"
#include "smt/dpll/preprocessor.h"

using drev::Clause;
using drev::DpllSolver;
using drev::GhostFilter;
using drev::dpll::ClauseArena;
using drev::dpll::Lit;
using drev::dpll::mk_lit;

namespace {

size_t words_in_use() { return ClauseArena::usage().words_in_use; }

// "3" the positive literal of variable 3, "-3" the negative one
Lit L(int d) { return d < 0 ? mk_lit(-d, true) : mk_lit(d, false); }

std::vector<Lit> lits_of(const std::vector<int> &ds)
{
    std::vector<Lit> out;
    for (int d : ds) out.push_back(L(d));
    return out;
}

struct Fixture {
    drev::Configuration conf;
    DpllSolver s{conf.dpll};
    GhostFilter g{&s};
    std::vector<Clause *> held;
    uint64_t next_id = 1000;

    explicit Fixture(int vars)
    {
        for (int i = 0; i < vars; ++i) s.new_var();
    }
    ~Fixture()
    {
        for (Clause *c : held) Clause::release(c);
    }
    // a clause record the fixture holds one reference to, indexed
    Clause *index(const std::vector<int> &ds)
    {
        Clause *c = Clause::create(false, next_id++, lits_of(ds), false, false);
        held.push_back(c);
        g.add_clause(c);
        return c;
    }
    // assigns the literals in this order, one decision level each
    void assign(const std::vector<int> &ds)
    {
        for (int d : ds) {
            s.new_decision_level();
            s.enqueue(L(d), nullptr);
        }
    }
};

// how often c occurs in all the filter's lists
size_t occurrences_of(const GhostFilter &g, const Clause *c, int vars)
{
    size_t n = 0;
    for (Lit l = 0; l < 2 * vars; ++l)
        if (const auto *list = g.get_occurrences(l)) n += size_t(std::count(list->begin(), list->end(), c));
    return n;
}

} // namespace

TEST(GhostFilter, GhostLiteralsFollowTheTrailOrder)
{
    struct Case {
        const char *what;
        std::vector<std::vector<int>> clauses;
        std::vector<int> assigned; // in trail order
        int asked;
        std::vector<int> unfilterable;
        bool honour;
        bool ghost;
    };
    const Case cases[] = {
        {"the earliest true literal of a clause is needed", {{1, 2}}, {1, 2}, 1, {}, true, false},
        {"a later true literal is supported by an earlier one", {{1, 2}}, {1, 2}, 2, {}, true, true},
        {"the only other true literal came after it", {{1, 2}, {2, -3}}, {1, 2, -3}, 2, {}, true, false},
        {"support from an earlier literal of every clause", {{1, 2}, {2, -3}}, {1, 2, -3}, -3, {}, true, true},
        {"one clause of two without an earlier support", {{1, 2}, {3, 2}}, {1, 2, 3}, 2, {}, true, false},
        {"a false literal supports nothing", {{1, 2}}, {-1, 2}, 2, {}, true, false},
        {"a repeated literal does not support itself", {{2, 2, 1}}, {2, 1}, 2, {}, true, false},
        {"a literal in no clause is a ghost", {{1, 2}}, {1, 4}, 4, {}, true, true},
        {"a literal beyond every list is a ghost", {{1, 2}}, {1, 6}, 6, {}, true, true},
        {"an unfilterable variable is not, when honoured", {{1, 2}}, {1, 2}, 2, {2}, true, false},
        {"an unfilterable variable is, when not honoured", {{1, 2}}, {1, 2}, 2, {2}, false, true},
        {"an unfilterable supporter still supports", {{1, 2}}, {1, 2}, 2, {1}, true, true},
        {"the other sign's clauses do not matter", {{1, 2}, {-2, 3}}, {1, 2}, 2, {}, true, true},
    };
    for (const Case &c : cases) {
        Fixture f(7);
        for (const auto &cl : c.clauses) f.index(cl);
        for (int v : c.unfilterable) f.g.add_unfilterable_var(v);
        f.assign(c.assigned);
        EXPECT_EQ(f.g.is_ghost_literal(L(c.asked), c.honour), c.ghost) << c.what;
    }
}

TEST(GhostFilter, SatisfiedVariablesNeedEveryClauseOfBothSigns)
{
    struct Case {
        const char *what;
        std::vector<std::vector<int>> clauses;
        std::vector<int> assigned;
        int var;
        bool unfilterable;
        bool satisfied;
    };
    const Case cases[] = {
        {"a clause of the positive sign open", {{1, 2}, {-1, 3}}, {3}, 1, false, false},
        {"a clause of the negative sign open", {{1, 2}, {-1, 3}}, {2}, 1, false, false},
        {"every clause of both signs has a true literal", {{1, 2}, {-1, 3}}, {2, 3}, 1, false, true},
        {"a true literal anywhere in the clause", {{1, 4, 5, 2}}, {2}, 1, false, true},
        {"unfilterable: never", {{1, 2}, {-1, 3}}, {2, 3}, 1, true, false},
        {"the largest variable with its negative sign only", {{1, -4, 2}}, {2}, 4, false, true},
        {"no clause of the other sign", {{3, 2}}, {2}, 3, false, true},
        {"beyond every list: true at once", {{1, 2}}, {}, 5, false, true},
        {"beyond every list, unfilterable", {{1, 2}}, {}, 5, true, false},
    };
    for (const Case &c : cases) {
        Fixture f(6);
        for (const auto &cl : c.clauses) f.index(cl);
        if (c.unfilterable) f.g.add_unfilterable_var(c.var);
        f.assign(c.assigned);
        EXPECT_EQ(f.g.is_var_satisfied(c.var), c.satisfied) << c.what;
    }
    Fixture f(4);
    f.index({2, 1});
    EXPECT_EQ(f.g.get_occurrences(L(-2)), nullptr);
    ASSERT_NE(f.g.get_occurrences(L(2)), nullptr);
    EXPECT_EQ(f.g.get_occurrences(L(2))->size(), 1u);
    EXPECT_EQ(f.g.get_occurrences(-2), nullptr);
}

TEST(GhostFilter, LevelsUndoUnfilterableVariables)
{
    Fixture f(4);
    f.g.add_unfilterable_var(1);
    f.g.push();
    // already unfilterable: this level's pop still makes it filterable
    f.g.add_unfilterable_var(1);
    f.g.add_unfilterable_var(2);
    f.g.push();
    f.g.add_unfilterable_var(3);
    f.g.add_unfilterable_var(0);
    f.g.pop();
    EXPECT_FALSE(f.g.is_unfilterable(3));
    EXPECT_FALSE(f.g.is_unfilterable(0)) << "variable 0 is the even entry 0 on the trail";
    EXPECT_TRUE(f.g.is_unfilterable(1));
    EXPECT_TRUE(f.g.is_unfilterable(2));
    f.g.pop();
    EXPECT_FALSE(f.g.is_unfilterable(1));
    EXPECT_FALSE(f.g.is_unfilterable(2));
    EXPECT_FALSE(f.g.level_open());
    // outside any level additions are final, and a pop with no level open
    // changes nothing
    f.g.add_unfilterable_var(2);
    f.g.pop();
    EXPECT_TRUE(f.g.is_unfilterable(2));
}

// Scripts over clause records c0, c1, ...: "c0=1,-2" makes and indexes a
// record (the script holds one reference), "#c0=1,-2" makes one without
// indexing it, "+c0" indexes it again, "-c0"
// takes it out, "~c0" gives up the script's reference (the record must then
// be freed by the filter at the right moment), "(" push, ")" pop, and
// "?c0:N" checks that the record is alive with N occurrences, "!c0" that it
// was freed.
TEST(GhostFilter, RecordsLiveExactlyAsLongAsTheirReferences)
{
    struct Case {
        const char *what;
        const char *script;
    };
    const Case cases[] = {
        {"added and removed inside one level: freed at the pop, once", "( c0=1,2 -c0 ~c0 ?c0:0 ) !c0"},
        {"added inside a level: out of the lists at its pop", "( c0=1,-2,3 ?c0:3 ) ?c0:0"},
        {"added before the level: untouched by the pop", "c0=1,2 ( c1=2,3 ) ?c0:2 ?c1:0"},
        {"removed inside a level, added before it: kept until no level is open",
         "c0=1,2 ( ( -c0 ~c0 ) ?c0:0 ) !c0"},
        {"removed and indexed again inside a level (a clause brought back) stays indexed",
         "c0=1,2 ( -c0 +c0 ) ?c0:2"},
        {"added, removed, added and removed inside one level", "( c0=1,-2,3 -c0 +c0 -c0 ~c0 ) !c0"},
        {"added, removed and added again inside one level leaves with the level", "( c0=1,2 -c0 +c0 ) ?c0:0"},
        {"named on two levels: readable until the outer pop",
         "( c0=1,-2,-3 ( -c0 +c0 -c0 ~c0 ) ?c0:0 ) !c0"},
        {"added on the outer level, brought back on the inner one",
         "( c0=1,2 ( -c0 +c0 ) ?c0:2 ) ?c0:0"},
        {"a second removal keeps the first one's deferred reference", "( c0=1,2 -c0 -c0 ~c0 ?c0:0 ) !c0"},
        {"removing a record never indexed takes nothing", "#c0=1,2 -c0 ?c0:0 ( -c0 ?c0:0 ) ?c0:0"},
        {"removed twice inside a level, added there", "( c1=1,2 -c1 -c1 ?c1:0 ) ?c1:0"},
        {"removed outside any level: the filter's last reference frees it", "c0=1,2,3 ~c0 ?c0:3 -c0 !c0"},
        {"a repeated literal holds two references", "( c0=1,1,2 ?c0:3 -c0 ~c0 ) !c0"},
        {"a record without literals is never indexed", "( c0= -c0 ~c0 ) !c0"},
        {"two levels pop in turn", "( c0=1,2 ( c1=2,3 -c0 ~c0 ~c1 ?c1:2 ) !c1 ?c0:0 ) !c0"},
    };
    for (const Case &cs : cases) {
        const size_t before = words_in_use();
        {
            drev::Configuration conf;
            DpllSolver s(conf.dpll);
            for (int i = 0; i < 5; ++i) s.new_var();
            GhostFilter g(&s);
            const size_t base = words_in_use();
            std::map<std::string, Clause *> rec; // not freed yet
            std::map<std::string, size_t> words;
            std::set<std::string> let_go;
            // exactly the records not freed yet are allocated
            auto check_allocated = [&](const std::string &tok) {
                size_t w = 0;
                for (auto &[n, c] : rec) w += words[n];
                EXPECT_EQ(words_in_use(), base + w) << cs.what << " at " << tok;
            };
            std::istringstream in(cs.script);
            std::string tok;
            uint64_t id = 1;
            while (in >> tok) {
                const std::string name = tok.substr(1, tok.find_first_of("=:") - 1);
                if (tok[0] == 'c' || tok[0] == '#') {
                    std::vector<int> ds;
                    std::string item;
                    for (std::istringstream b(tok.substr(tok.find('=') + 1)); std::getline(b, item, ',');)
                        ds.push_back(std::stoi(item));
                    Clause *c = Clause::create(false, id++, lits_of(ds), false, false);
                    const std::string n = tok.substr(tok[0] == '#' ? 1 : 0, tok.find('=') - (tok[0] == '#' ? 1 : 0));
                    rec[n] = c;
                    words[n] = c->words();
                    if (tok[0] == 'c') g.add_clause(c);
                } else if (tok == "(") {
                    g.push();
                } else if (tok == ")") {
                    g.pop();
                } else if (tok[0] == '+') {
                    g.add_clause(rec.at(name));
                } else if (tok[0] == '-') {
                    g.remove_clause(rec.at(name));
                } else if (tok[0] == '~') {
                    Clause::release(rec.at(name));
                    let_go.insert(name);
                } else if (tok[0] == '?') {
                    ASSERT_TRUE(rec.count(name)) << cs.what << ": " << tok;
                    const size_t want = std::stoul(tok.substr(tok.find(':') + 1));
                    const Clause *c = rec.at(name);
                    EXPECT_EQ(occurrences_of(g, c, 5), want) << cs.what << ": " << tok;
                    // every reference is accounted for: the script's, one
                    // per occurrence, the deferred one
                    const uint32_t own = let_go.count(name) ? 0 : 1;
                    EXPECT_EQ(c->refcount(), own + want + (g.is_deferred(c) ? 1 : 0)) << cs.what << ": " << tok;
                    check_allocated(tok);
                } else if (tok[0] == '!') {
                    ASSERT_TRUE(let_go.count(name)) << cs.what;
                    rec.erase(name);
                    check_allocated(tok);
                }
            }
            for (auto &[n, c] : rec)
                if (!let_go.count(n)) Clause::release(c);
        }
        EXPECT_EQ(words_in_use(), before) << cs.what << ": every record given back exactly once";
    }
}

// Random sequences of the engine's calls (a record is indexed again only
// after its removal, and let go only once out of the lists, as the engine
// does): the references of every record still held are exactly its own, one
// per occurrence and the deferred one, and once every level is popped and
// the filter destroyed every record has been freed. A record freed while an
// entry still named it would show as a wrong count on the record made next
// in its place.
TEST(GhostFilter, RandomCallSequencesKeepTheReferencesExact)
{
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 rng(seed);
        const size_t before = words_in_use();
        {
            drev::Configuration conf;
            DpllSolver s(conf.dpll);
            const int vars = 5;
            for (int i = 0; i < vars; ++i) s.new_var();
            GhostFilter g(&s);
            struct Held {
                Clause *c;
                bool indexed;
            };
            std::vector<Held> held;
            int depth = 0;
            uint64_t id = 1;
            for (int step = 0; step < 120; ++step) {
                const unsigned op = rng() % 100;
                if (op < 25 || held.empty()) {
                    std::vector<Lit> ls;
                    for (unsigned k = 0, n = rng() % 4; k < n; ++k)
                        ls.push_back(mk_lit(int(rng() % vars), rng() & 1));
                    Clause *c = Clause::create(false, id++, ls, false, false);
                    g.add_clause(c);
                    held.push_back({c, true});
                } else if (op < 45) {
                    Held &h = held[rng() % held.size()];
                    g.remove_clause(h.c); // now and then a second time
                    h.indexed = false;
                } else if (op < 55) {
                    Held &h = held[rng() % held.size()];
                    if (!h.indexed) {
                        g.add_clause(h.c);
                        h.indexed = true;
                    }
                } else if (op < 70) {
                    const size_t i = rng() % held.size();
                    if (!held[i].indexed) {
                        Clause::release(held[i].c);
                        held.erase(held.begin() + long(i));
                    }
                } else if (op < 85 && depth < 3) {
                    g.push();
                    ++depth;
                } else if (depth > 0) {
                    g.pop();
                    --depth;
                    // the level's additions are gone: the engine indexes
                    // those it keeps again (here: all it holds indexed)
                    for (Held &h : held)
                        if (h.indexed && !g.is_indexed(h.c) && h.c->size() > 0) g.add_clause(h.c);
                }
                for (const Held &h : held) {
                    const size_t occ = occurrences_of(g, h.c, vars);
                    ASSERT_EQ(h.c->refcount(), 1 + occ + (g.is_deferred(h.c) ? 1 : 0))
                        << "seed " << seed << " step " << step;
                    ASSERT_EQ(occ > 0, h.indexed && h.c->size() > 0) << "seed " << seed << " step " << step;
                }
            }
            while (depth-- > 0) g.pop();
            EXPECT_EQ(g.deferred_count(), 0u) << "seed " << seed;
            // the script lets go of everything: the filter's destructor
            // then frees the records still indexed
            for (const Held &h : held) Clause::release(h.c);
        }
        ASSERT_EQ(words_in_use(), before) << "seed " << seed;
    }
}

namespace {

// Every clause the engine holds as a problem clause (its clause list and
// what the preprocessor holds aside) occurs in the filter once per literal,
// and the filter indexes nothing else: a clause missing would let a ghost
// leave it unsatisfied, one left over would keep a record (and a reference
// to a variable a pop gave back) alive.
std::string index_mismatch(const DpllSolver &s)
{
    const GhostFilter &g = *s.ghost_filter();
    std::map<const Clause *, size_t> want, got;
    auto hold = [&](const Clause *c) { want[c] += c->size(); };
    for (const Clause *c : s.clauses()) hold(c);
    if (const drev::DpllPreprocessor *pp = s.preprocessor()) pp->for_each_held_aside(hold);
    for (auto it = want.begin(); it != want.end();)
        it = it->second == 0 ? want.erase(it) : std::next(it);
    for (Lit l = 0; l < 2 * s.num_vars() + 2; ++l)
        if (const auto *list = g.get_occurrences(l))
            for (const Clause *c : *list) ++got[c];
    std::ostringstream out;
    for (auto &[c, n] : want)
        if (got[c] != n) out << "clause " << c->id() << " held, indexed " << got[c] << " of " << n << "; ";
    for (auto &[c, n] : got)
        if (n && !want.count(c)) out << "clause " << c->id() << " (state " << c->pp_state() << ", guard " << c->guard_var() << ", refs " << c->refcount() << ") not held, indexed " << n << " times; ";
    return out.str();
}

} // namespace

// Incremental scripts with points pushed and popped, the preprocessor off,
// once per call and at every simplification: after every call the filter
// indexes exactly the clauses the engine holds, and every answer and model
// agrees with a fresh engine without filtering.
TEST(GhostFilter, EngineIndexFollowsItsClausesAcrossPoints)
{
    for (int mode = 0; mode <= 2; ++mode)
        for (unsigned seed = 1; seed <= 40; ++seed) {
            std::mt19937 rng(seed * 31u + unsigned(mode));
            const int n = 12 + int(rng() % 30);
            drev::Configuration conf;
            conf.dpll.preprocessor.mode = mode;
            conf.dpll.ghost_filtering = true;
            conf.dpll.restart_initial = 10;
            DpllSolver s(conf.dpll);
            for (int i = 0; i < n; ++i) s.new_var();
            std::vector<std::vector<std::vector<Lit>>> frames(1);
            auto add = [&](int len) {
                std::vector<Lit> c;
                for (int k = 0; k < len; ++k) c.push_back(mk_lit(int(rng() % unsigned(n)), rng() & 1));
                frames.back().push_back(c);
                s.add_clause(c);
            };
            for (int i = 0; i < n; ++i) add(2 + int(rng() % 2));
            for (int step = 0; step < 80; ++step) {
                const unsigned op = rng() % 100;
                std::string what;
                if (op < 40) {
                    add(1 + int(rng() % 3) + (rng() % 4 == 0 ? 0 : 1));
                    what = "add";
                } else if (op < 55 && frames.size() < 5) {
                    s.push();
                    frames.emplace_back();
                    for (int k = 0, m = int(rng() % unsigned(n / 2)); k < m; ++k) add(2 + int(rng() % 2));
                    what = "push";
                } else if (op < 68 && frames.size() > 1) {
                    s.pop();
                    frames.pop_back();
                    what = "pop";
                } else {
                    std::vector<Lit> as;
                    for (int k = 0, na = int(rng() % 3); k < na; ++k)
                        as.push_back(mk_lit(int(rng() % unsigned(n)), rng() & 1));
                    drev::Configuration plain;
                    DpllSolver f(plain.dpll);
                    for (int i = 0; i < n; ++i) f.new_var();
                    std::vector<std::vector<Lit>> cls;
                    for (auto &fr : frames)
                        for (auto c : fr) {
                            cls.push_back(c);
                            f.add_clause(c);
                        }
                    const bool got = s.solve(as);
                    ASSERT_EQ(got, f.solve(as)) << "mode " << mode << " seed " << seed << " step " << step;
                    // a partial model: every clause has a literal it makes true
                    if (got)
                        for (auto &c : cls) {
                            bool sat = false;
                            for (Lit p : c)
                                for (Lit q : c) sat |= s.var_value(p >> 1) == drev::dpll::lbool(p & 1) || p == (q ^ 1);
                            ASSERT_TRUE(sat) << "model leaves a clause open, mode " << mode << " seed " << seed
                                             << " step " << step;
                        }
                    what = "solve";
                }
                const std::string bad = index_mismatch(s);
                ASSERT_TRUE(bad.empty()) << "mode " << mode << " seed " << seed << " step " << step << " after "
                                         << what << ": " << bad;
            }
        }
}
