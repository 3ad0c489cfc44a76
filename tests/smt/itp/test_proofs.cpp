// Refutations of the solver environment, replayed by a checker of its own:
// every chain step resolves on a pivot present with opposite signs, the root
// derives the empty clause, and every leaf is a clause the assertions imply
// (input clauses) or a valid theory clause (theory lemmas), both judged by
// z3. Random unsatisfiable CNFs and QF_UF, QF_LRA and QF_LIA scripts, with
// proof simplification on and off.
#include <cstdio>

#include "../../test_paths.h"
#include "itp_test_util.h"
#include "smt/dpll/dpll_solver.h"
#include "smt/dpll/proof.h"
#include "smt/proof/proof_simplifier.h"

using namespace itp_test;
namespace dp = drev::dpll::proof;
using drev::dpll::Lit;

namespace {

using LitSet = std::set<Lit>;

struct Replay {
    std::map<const drev::proof::Proof *, LitSet> clauses;
    std::vector<const drev::Clause *> hyps, lemmas;
    std::string error;
    size_t steps = 0;

    static LitSet of(const drev::Clause *c)
    {
        LitSet s;
        for (uint32_t i = 0; i < c->size(); ++i) s.insert((*c)[i]);
        return s;
    }

    // children before parents, without recursion: proofs are deep
    bool run(const drev::proof::Proof *root)
    {
        std::vector<const drev::proof::Proof *> stack{root};
        while (!stack.empty() && error.empty()) {
            const drev::proof::Proof *p = stack.back();
            if (!p) return fail("null node");
            if (clauses.count(p)) {
                stack.pop_back();
                continue;
            }
            if (auto *h = dynamic_cast<const dp::ClauseHyp *>(p)) {
                stack.pop_back();
                hyps.push_back(h->clause());
                clauses[p] = of(h->clause());
            } else if (auto *l = dynamic_cast<const dp::TheoryLemma *>(p)) {
                stack.pop_back();
                lemmas.push_back(l->clause());
                clauses[p] = of(l->clause());
            } else if (auto *ch = dynamic_cast<const dp::BooleanResolutionChain *>(p)) {
                bool ready = true;
                auto need = [&](const drev::proof::Proof *q) {
                    if (!q) return;
                    if (!clauses.count(q)) {
                        stack.push_back(q);
                        ready = false;
                    }
                };
                need(ch->first());
                for (const auto &s : ch->steps()) need(s.proof);
                if (!ch->first()) return fail("chain without first premise");
                if (!ready) continue;
                stack.pop_back();
                LitSet cur = clauses[ch->first()];
                for (const auto &s : ch->steps()) {
                    if (!s.proof) return fail("step without premise");
                    const LitSet &other = clauses[s.proof];
                    if (!other.count(s.pivot) || !cur.count(s.pivot ^ 1))
                        return fail("pivot " + std::to_string(s.pivot) + " not present with opposite signs");
                    cur.erase(s.pivot ^ 1);
                    for (Lit q : other)
                        if (q != s.pivot) cur.insert(q);
                    ++steps;
                }
                clauses[p] = cur;
            } else {
                return fail("node of an unknown kind");
            }
        }
        if (!error.empty()) return false;
        if (!clauses[root].empty()) return fail("the root does not derive the empty clause");
        return true;
    }
    bool fail(const std::string &e)
    {
        error = e;
        return false;
    }
};

const Term *clause_term(TermManager &tm, const drev::DpllSolver &d, const drev::Clause *c)
{
    const Term *t = tm.get_false_term();
    for (uint32_t i = 0; i < c->size(); ++i) {
        const Term *a = d.term_of_var(drev::dpll::var((*c)[i]));
        if (!a) return nullptr;
        t = tm.make_or(t, drev::dpll::sign((*c)[i]) ? tm.make_not(a) : a);
    }
    return t;
}

// Replays the proof and asks z3 that the assertions imply every input
// clause and that every theory lemma is valid (one call for each).
void check_refutation(Env &e, const std::vector<const Term *> &asserted, const std::string &name)
{
    SCOPED_TRACE(name);
    drev::DpllSolver &d = *e.env->get_dpll();
    const drev::proof::Proof *root = d.get_proof();
    ASSERT_NE(root, nullptr);
    Replay r;
    ASSERT_TRUE(r.run(root)) << r.error;
    EXPECT_FALSE(r.hyps.empty());
    const Term *some_hyp_fails = e.tm.get_false_term();
    for (const drev::Clause *c : r.hyps) {
        const Term *t = clause_term(e.tm, d, c);
        ASSERT_NE(t, nullptr) << "an input clause over a variable without a term";
        some_hyp_fails = e.tm.make_or(some_hyp_fails, e.tm.make_not(t));
    }
    std::vector<const Term *> q = asserted;
    q.push_back(some_hyp_fails);
    EXPECT_EQ(z3_verdict(&e.tm, q), "unsat") << "a leaf is no consequence of the assertions";
    if (r.lemmas.empty()) return;
    const Term *some_lemma_fails = e.tm.get_false_term();
    for (const drev::Clause *c : r.lemmas) {
        const Term *t = clause_term(e.tm, d, c);
        ASSERT_NE(t, nullptr) << "a theory lemma over a variable without a term";
        some_lemma_fails = e.tm.make_or(some_lemma_fails, e.tm.make_not(t));
    }
    EXPECT_EQ(z3_verdict(&e.tm, {some_lemma_fails}), "unsat") << "a theory lemma is not valid";
}

std::string generated(const std::string &args)
{
    std::string cmd = "python3 " + test_util::source_dir() + "/bench/smtlib/" + args;
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

} // namespace

TEST(Proofs, RandomUnsatisfiableCnfsHaveCheckedRefutations)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    int checked = 0, smaller = 0;
    for (bool simplify : {false, true})
        for (unsigned seed = 1; seed <= 6; ++seed) {
            Env e({{"proof_generation", "true"}, {"dpll.proof_simplification", simplify ? "true" : "false"}});
            std::vector<const Term *> asserted;
            for (const auto &c : random_3cnf(seed, 40, 190)) {
                asserted.push_back(e.clause(c));
                e.env->assert_formula(asserted.back());
            }
            if (e.env->solve() != 0) continue;
            ++checked;
            check_refutation(e, asserted, "seed " + std::to_string(seed));
            if (simplify) continue;
            // the simplified proof is still a refutation, from fewer leaves
            drev::proof::Proof *root = e.env->get_dpll()->get_proof();
            drev::proof::ProofSimplifier simplifier;
            drev::proof::Proof *small = simplifier.simplify(root);
            Replay before, after;
            ASSERT_TRUE(before.run(root)) << before.error;
            ASSERT_TRUE(after.run(small)) << after.error;
            std::set<const drev::Clause *> leaves(before.hyps.begin(), before.hyps.end());
            for (const drev::Clause *c : after.hyps) EXPECT_TRUE(leaves.count(c)) << "a leaf the proof did not have";
            if (small != root) ++smaller;
            EXPECT_LE(after.steps, before.steps);
            drev::proof::Proof::release(small);
        }
    EXPECT_GT(checked, 6);
    EXPECT_GT(smaller, 0) << "simplification never cut a resolution";
}

namespace {

dp::ClauseHyp *hyp(std::vector<Lit> lits)
{
    drev::Clause *c = drev::Clause::create(false, 0, lits, false, false);
    return new dp::ClauseHyp(c);
}

} // namespace

// Hand-made proofs over x0, x1: literals 0 (x0), 1 (~x0), 2 (x1), 3 (~x1).
TEST(ProofSimplifier, SafePivotsAreRecycledAndOtherwiseTheRootComesBack)
{
    // (x0 x1) (~x0 x1) resolve to x1; with (~x1): empty. Nothing is safe
    // twice, so the very root comes back.
    dp::ClauseHyp *a = hyp({0, 2}), *b = hyp({1, 2}), *c = hyp({3});
    auto *inner = new dp::BooleanResolutionChain(a);
    inner->add_step(1, b);
    auto *root = new dp::BooleanResolutionChain(inner);
    root->add_step(3, c);
    drev::proof::ProofSimplifier s;
    drev::proof::Proof *same = s.simplify(root);
    EXPECT_EQ(same, root);
    drev::proof::Proof::release(same);
    drev::proof::Proof::release(root);

    // x1 is resolved away twice on one path: (x0 x1) with (~x1) gives
    // (x0), with (~x0 x1) gives (x1), with (~x1) again the empty clause.
    // The upper resolution on x1 is redundant: (x0 x1) goes on directly.
    dp::ClauseHyp *xa = hyp({0, 2}), *nb = hyp({3}), *cc = hyp({1, 2});
    auto *n1 = new dp::BooleanResolutionChain(xa);
    nb->retain();
    n1->add_step(3, nb);
    auto *n2 = new dp::BooleanResolutionChain(n1);
    n2->add_step(1, cc);
    auto *top = new dp::BooleanResolutionChain(n2);
    top->add_step(3, nb);
    drev::proof::ProofSimplifier t;
    drev::proof::Proof *cut = t.simplify(top);
    EXPECT_NE(cut, top);
    Replay r;
    ASSERT_TRUE(r.run(cut)) << r.error;
    EXPECT_EQ(r.steps, 2u);
    drev::proof::Proof::release(top);
    drev::proof::Proof::release(cut);
}

TEST(Proofs, TheoryScriptsHaveCheckedRefutations)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    const char *families[] = {
        "gen_euf.py diamond 4", "gen_euf.py pigeon 4", "gen_euf.py fdiamond 3", "gen_lra.py diamond 3 1",
        "gen_lra.py dense 6 2", "gen_lia.py pigeon 3 1", "gen_lia.py bounded 6 2",
    };
    int checked = 0;
    for (const char *family : families)
        for (bool simplify : {false, true}) {
            std::string text = generated(family);
            ASSERT_FALSE(text.empty()) << family;
            Env e({{"proof_generation", "true"}, {"preprocessor.toplevel_propagation", "false"},
                   {"dpll.proof_simplification", simplify ? "true" : "false"}});
            drev::SmtLib2Parser reader(&e.tm, false);
            std::istringstream in(text);
            std::vector<const Term *> asserted = reader.read_script(in);
            for (const Term *f : asserted) e.env->assert_formula(f);
            int r = e.env->solve();
            ASSERT_EQ(r == 0 ? "unsat" : r == 1 ? "sat" : "unknown", z3_verdict(&e.tm, asserted)) << family;
            if (r != 0) continue;
            // a formula that preprocessing turns into false is answered
            // before any search, without a refutation
            if (e.env->get_dpll()->get_statistics().checks == 0) continue;
            ++checked;
            check_refutation(e, asserted, family);
        }
    EXPECT_GE(checked, 10);
}
