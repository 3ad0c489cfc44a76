// The external-engine hook driven by a small enumerating engine that follows
// the calling protocol through the C worker functions.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <type_traits>

#include "dpll_test_util.h"
#include "smt/dpll/external_hook.h"

using drev::ExternalDpllEngineHook;
using drev::dpll::Lit;
using drev::dpll::mk_lit;

namespace {

// Enumerates full assignments in order; asks the hook for the final check.
class EnumEngine : public drev::dpll::ExternalDpllInterface {
public:
    // The last element is the terminating 0 and is not stored, so c must hold at least that
    // element. A lone 0 is stored as an empty clause, which no assignment satisfies.
    bool add_clause(const std::vector<int> &c, bool, bool) override
    {
        clauses.push_back(std::vector<int>(c.begin(), c.end() - 1));
        return true;
    }
    // Tries the assignments from 0 upwards, skips those that break an assumption or a stored
    // clause, and leaves the rest to the hook's final check. A model is kept only once the hook
    // accepts it. failed stays empty even when the result is false.
    bool solve(const std::vector<int> &assumptions, std::vector<int> &failed) override
    {
        failed.clear();
        ++solves;
        std::vector<int> as(assumptions.begin(), assumptions.end() - 1);
        // Bit v-1 of m is the value of variable v, so nvars must stay below 32 for the shift to be
        // defined.
        for (uint32_t m = 0; m < (1u << nvars); ++m) {
            // A literal holds when its variable's bit agrees with its sign: with m = 5 (binary
            // 101), val(3) and val(-2) are true and val(2) is false.
            auto val = [&](int l) { return bool((m >> (std::abs(l) - 1)) & 1) == (l > 0); };
            bool ok = true;
            for (int a : as) ok = ok && val(a);
            for (size_t i = 0; ok && i < clauses.size(); ++i) {
                bool s = false;
                for (int l : clauses[i]) s = s || val(l);
                ok = s;
            }
            if (!ok) continue;
            // report the assignment, one level per variable
            drev_external_dpll_cancel(worker, 0);
            // Starting from level 0, variable v is assigned at level v, so the hook sees a full
            // assignment before the model check.
            for (int v = 1; v <= nvars; ++v) {
                drev_external_dpll_new_level(worker);
                drev_external_dpll_assign(worker, (m >> (v - 1)) & 1 ? v : -v);
            }
            int status;
            int *lits;
            // The return value tells whether the call worked, while status carries the verdict: 1
            // accepts the assignment, 0 rejects it with a zero-terminated clause in lits. That
            // list is read after the cancel below, so it has to survive backtracking.
            EXPECT_EQ(drev_external_dpll_model_check(worker, &status, &lits), 0);
            drev_external_dpll_cancel(worker, 0);
            if (status == 1) {
                model = m;
                return true;
            }
            if (status == 0) {
                std::vector<int> c;
                for (int *p = lits; *p; ++p) c.push_back(*p);
                clauses.push_back(c);
                // The loop's ++m wraps this to 0. The search ends only because the added clause
                // rules out the assignment just rejected; a clause that still allowed it would be
                // found again forever.
                m = uint32_t(-1); // start again with the new clause
            }
        }
        return false;
    }
    int model_value(int v) override { return (model >> (v - 1)) & 1 ? 1 : -1; }
    void set_decision_var(int, bool) override {}
    void set_frozen(int, bool) override {}
    void new_var(bool, bool) override { ++nvars; }
    void enqueue_assignment(int) override {}
    // Drops the clauses that mention v in either sign. Clauses learned from model checks are in
    // the same list and go too if they contain v.
    void remove_clauses_containing(int v) override
    {
        std::vector<std::vector<int>> keep;
        for (auto &c : clauses) {
            bool has = false;
            for (int l : c) has = has || std::abs(l) == v;
            if (!has) keep.push_back(c);
        }
        clauses = keep;
    }
    void reset() override {}
    void set_callback(void *w) override { worker = w; }

    void *worker = nullptr;
    int nvars = 0;
    int solves = 0;
    uint32_t model = 0;
    std::vector<std::vector<int>> clauses;
};

// Forbids atoms 0 and 1 being true together.
class AtMostOne : public drev::dpll::TheoryManagerInterface {
public:
    drev::DpllSolver *s = nullptr;
    bool conflict = false;
    void new_decision_level() override {}
    // Clearing the flag for whatever level is given loses nothing, since the next check computes
    // it afresh from the solver's values.
    void backtrack(int) override { conflict = false; }
    void push() override {}
    void pop() override {}
    bool is_theory_var(int v) const override { return v < 2; }
    void tell(Lit) override {}
    // The full test also suits a partial assignment, because an unassigned atom is not l_True and
    // so cannot raise the conflict.
    void check_partial() override { check_complete(); }
    void check_complete() override
    {
        conflict = s->value(mk_lit(0)) == drev::dpll::l_True && s->value(mk_lit(1)) == drev::dpll::l_True;
    }
    bool has_conflict() const override { return conflict; }
    // These are the literals that are true together, not their negations.
    void get_conflict(std::vector<Lit> &out) override { out = {mk_lit(0), mk_lit(1)}; }
    Lit next_implied_literal() override { return drev::dpll::lit_Undef; }
    // next_implied_literal never offers anything, so there is no implied literal whose reason
    // could be given.
    bool get_explanation(Lit, bool, std::vector<Lit> &) override
    {
        throw drev::Exception("no explanation here");
    }
    bool has_lemma() override { return false; }
    int get_next_lemma(std::vector<Lit> &, bool &, bool &) override { return 0; }
    void retract_lemma(int) override {}
};

// conf comes first because hook is built from conf.dpll. The hook and the theory point at members
// of this object, so it must not be copied or moved.
struct HookSetup {
    drev::Configuration conf;
    ExternalDpllEngineHook hook{conf.dpll};
    EnumEngine engine;
    AtMostOne th;
    HookSetup()
    {
        th.s = &hook;
        hook.set_external_interface(&engine);
        hook.set_theory_manager(&th);
    }
};

} // namespace

TEST(DpllExternalHook, SolvesThroughTheEngineWithTheoryConflicts)
{
    HookSetup st;
    auto &hook = st.hook;
    auto &engine = st.engine;
    for (int i = 0; i < 3; ++i) hook.new_var();
    EXPECT_EQ(engine.nvars, 3);
    std::vector<Lit> c1 = {mk_lit(0), mk_lit(2)};
    hook.add_clause(c1);
    EXPECT_TRUE(hook.solve_no_assumptions());
    // with 2 false, 0 must be true; the theory then forbids 1
    EXPECT_TRUE(hook.solve({mk_lit(2, true), mk_lit(1)}) == false);
    // Variables 0 to 2 exist, so the guard variable made by push is number 3.
    int b = hook.push();
    EXPECT_EQ(b, 3);
    std::vector<Lit> c2 = {mk_lit(1)};
    hook.add_clause(c2); // carries ~b
    std::vector<Lit> c3 = {mk_lit(0)};
    hook.add_clause(c3);
    // The guard has to be assumed true here: left free, it could be set false and satisfy both
    // guarded clauses.
    EXPECT_FALSE(hook.solve_no_assumptions()); // 0 and 1 both forced
    hook.pop();
    EXPECT_TRUE(hook.solve_no_assumptions());
    hook.build_model();
    // Several models are possible, so only the theory's rule is checked and not particular values.
    EXPECT_FALSE(hook.var_value(0) == drev::dpll::l_True && hook.var_value(1) == drev::dpll::l_True);
}

// Bad calls through the C functions must come back as -1, since an exception must not escape into
// a C engine.
TEST(DpllExternalHook, WorkersReportFailuresInsteadOfThrowing)
{
    HookSetup st;
    auto &hook = st.hook;
    auto &engine = st.engine;
    auto &conf = st.conf;
    hook.new_var();
    int *lits = nullptr;
    int status = 0;
    EXPECT_EQ(drev_external_dpll_explain(engine.worker, 1, &lits), -1);
    EXPECT_EQ(drev_external_dpll_propagate(engine.worker, nullptr, &lits), -1);
    EXPECT_EQ(drev_external_dpll_model_check(engine.worker, &status, nullptr), -1);

    // The existing hook was built with the option off; a second one is needed because the
    // constructor is what rejects it.
    conf.proof_generation = true;
    try {
        ExternalDpllEngineHook bad(conf.dpll);
        FAIL();
    } catch (const drev::Exception &e) {
        EXPECT_STREQ(e.what(), "proof generation is not compatible with external SAT solvers");
    }
}

namespace {

// A C engine: the callback table at the start of a C record, forwarding to
// the enumerating engine; `fail` makes every status callback report an error.
struct CEngine;
struct CTable {
    drev_external_dpll_table table; // first, so the table's address is the record's
    CEngine *owner;
};
// Standard layout is what makes the cast in self valid: a pointer to the first member may then be
// converted to a pointer to the whole record. CEngine itself has no such layout, hence the
// separate record with an owner pointer.
static_assert(std::is_standard_layout_v<CTable>);

// owner and table refer to this very object, so a copy would still lead back to the original.
struct CEngine {
    CTable rec{{}, this};
    drev_external_dpll_table &table = rec.table;
    EnumEngine inner;
    int solve_result = -2; // -2: ask the inner engine
    int fail = 0;
    // 7 means ask the inner engine; other values are returned as they are.
    int raw_value = 7;
    // Holds the list that the solve callback hands out by pointer, so it stays readable after the
    // callback returns and until the next solve.
    std::vector<int> failed;

    static CEngine *self(drev_external_dpll_table *t) { return reinterpret_cast<CTable *>(t)->owner; }
    // The 0 is put back at the end because the inner engine strips the last element of what it
    // receives.
    static std::vector<int> read(const int *p)
    {
        std::vector<int> v;
        for (; *p; ++p) v.push_back(*p);
        v.push_back(0);
        return v;
    }
    // The lambdas capture nothing, as they must convert to plain function pointers, so state is
    // reached through self(t).
    CEngine()
    {
        table.new_var = [](drev_external_dpll_table *t, int a, int b) {
            self(t)->inner.new_var(a, b);
            return 0;
        };
        table.set_decision_var = [](drev_external_dpll_table *t, int, int) { return self(t)->fail; };
        table.set_frozen = [](drev_external_dpll_table *t, int, int) { return self(t)->fail; };
        // Zero means success, the reverse of the inner engine's bool.
        table.add_clause = [](drev_external_dpll_table *t, const int *c, int g, int d) {
            return self(t)->inner.add_clause(read(c), g, d) ? self(t)->fail : 1;
        };
        table.solve = [](drev_external_dpll_table *t, const int *as, const int **failed) {
            CEngine *e = self(t);
            if (e->solve_result != -2) {
                e->failed = {3, -4, 0};
                *failed = e->failed.data();
                return e->solve_result;
            }
            // The inner solve clears the list, so after the push it is just the terminator.
            bool sat = e->inner.solve(read(as), e->failed);
            e->failed.push_back(0);
            *failed = e->failed.data();
            return sat ? 1 : 0;
        };
        table.model_value = [](drev_external_dpll_table *t, int v) {
            CEngine *e = self(t);
            if (e->raw_value != 7) return e->raw_value;
            // The table says 0 for false where the C++ interface says -1.
            return e->inner.model_value(v) == 1 ? 1 : 0;
        };
        table.enqueue_assignment = [](drev_external_dpll_table *t, int) { return self(t)->fail; };
        table.remove_clauses_containing = [](drev_external_dpll_table *t, int v) {
            self(t)->inner.remove_clauses_containing(v);
            return self(t)->fail;
        };
        table.reset = [](drev_external_dpll_table *t) { return self(t)->fail; };
        table.set_callback = [](drev_external_dpll_table *t, void *w) {
            self(t)->inner.set_callback(w);
            return self(t)->fail;
        };
    }
};

} // namespace

TEST(DpllExternalHook, CCallbackTableDrivesTheHook)
{
    drev::Configuration conf;
    ExternalDpllEngineHook hook{conf.dpll};
    CEngine c;
    drev::CExternalDpllInterface adaptor(&c.table);
    AtMostOne th;
    th.s = &hook;
    hook.set_external_interface(&adaptor);
    hook.set_theory_manager(&th);
    for (int i = 0; i < 3; ++i) hook.new_var();
    EXPECT_EQ(c.inner.nvars, 3);
    std::vector<Lit> c1 = {mk_lit(0), mk_lit(2)};
    hook.add_clause(c1);
    ASSERT_EQ(c.inner.clauses.size(), 1u);
    EXPECT_EQ(c.inner.clauses[0].size(), 2u); // the 0 the adaptor appends stays out
    EXPECT_TRUE(hook.solve_no_assumptions());
    EXPECT_FALSE(hook.solve({mk_lit(2, true), mk_lit(1)}));
    hook.push();
    std::vector<Lit> c2 = {mk_lit(1)}, c3 = {mk_lit(0)};
    hook.add_clause(c2);
    hook.add_clause(c3);
    EXPECT_FALSE(hook.solve_no_assumptions());
    hook.pop();
    EXPECT_TRUE(hook.solve_no_assumptions());
    hook.build_model();
    EXPECT_FALSE(hook.var_value(0) == drev::dpll::l_True && hook.var_value(1) == drev::dpll::l_True);

    // results and errors of the table, seen through the adaptor directly
    std::vector<int> failed;
    c.solve_result = 0;
    EXPECT_FALSE(adaptor.solve({1, 0}, failed));
    // The adaptor passes on the failed literals without the terminating 0.
    EXPECT_EQ(failed, (std::vector<int>{3, -4}));
    c.solve_result = 1;
    EXPECT_TRUE(adaptor.solve({0}, failed));
    c.solve_result = -1;
    try {
        adaptor.solve({0}, failed);
        ADD_FAILURE();
    } catch (const drev::Exception &e) {
        EXPECT_STREQ(e.what(), "external SAT solver returned unknown");
    }
    // Only 1 and 0 are definite values; others, even -1, map to 0, meaning no value.
    for (auto [raw, mapped] : std::vector<std::pair<int, int>>{{1, 1}, {0, -1}, {-1, 0}, {5, 0}}) {
        c.raw_value = raw;
        EXPECT_EQ(adaptor.model_value(1), mapped) << raw;
    }
    c.fail = 3;
    // Here a non-zero status becomes false, while the operations below turn it into an exception.
    EXPECT_FALSE(adaptor.add_clause({1, 0}, false, false));
    // Each name is also the end of the expected error message. set_callback comes last because it
    // leaves the inner engine with a null worker.
    std::vector<std::pair<std::string, std::function<void()>>> ops = {
        {"set_decision_var", [&] { adaptor.set_decision_var(1, true); }},
        {"set_frozen", [&] { adaptor.set_frozen(1, true); }},
        {"enqueue_assignment", [&] { adaptor.enqueue_assignment(1); }},
        {"remove_clauses_containing", [&] { adaptor.remove_clauses_containing(1); }},
        {"reset", [&] { adaptor.reset(); }},
        {"set_callback", [&] { adaptor.set_callback(nullptr); }},
    };
    for (auto &[name, op] : ops) {
        try {
            op();
            ADD_FAILURE() << name;
        } catch (const drev::Exception &e) {
            EXPECT_EQ(std::string(e.what()), "error reported by the external SAT solver on " + name);
        }
    }
}
