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
#include "smt/proof/refutation_trim.h"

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
                for (const auto &s : ch->steps()) need(s.proof());
                if (!ch->first()) return fail("chain without first premise");
                if (!ready) continue;
                stack.pop_back();
                LitSet cur = clauses[ch->first()];
                for (const auto &s : ch->steps()) {
                    if (!s.proof()) return fail("step without premise");
                    const LitSet &other = clauses[s.proof()];
                    if (!other.count(s.pivot()) || !cur.count(s.pivot() ^ 1))
                        return fail("pivot " + std::to_string(s.pivot()) + " not present with opposite signs");
                    cur.erase(s.pivot() ^ 1);
                    for (Lit q : other)
                        if (q != s.pivot()) cur.insert(q);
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

// A refutation found again from its own leaves is checked by replay, rests
// on leaves of the given refutation only (the same nodes, so that what
// consumers read at a leaf is unchanged), never on more of them, and z3
// finds the leaves it keeps unsatisfiable by themselves; one over as many
// leaves is taken only for fewer resolutions. Random CNFs and
// theory scripts (theory lemmas among the leaves), searched with no order
// and with half of the variables decided last.
TEST(RefutationTrim, RefutationsFoundAgainRestOnFewerOfTheirLeaves)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    struct Case {
        std::string name;
        std::string script; // empty: a random CNF of the seed
        unsigned seed;
    };
    const std::vector<Case> cases = {
        {"cnf 1", "", 1}, {"cnf 2", "", 2}, {"cnf 3", "", 3}, {"cnf 4", "", 4}, {"cnf 5", "", 5},
        {"lra dense", generated("gen_lra.py dense 6 2"), 0}, {"lia pigeon", generated("gen_lia.py pigeon 3 1"), 0},
        {"euf diamond", generated("gen_euf.py diamond 4"), 0},
    };
    int trimmed = 0, with_lemmas = 0;
    for (const Case &c : cases)
        for (bool ordered : {false, true}) {
            SCOPED_TRACE(c.name + (ordered ? ", odd variables last" : ""));
            Env e({{"proof_generation", "true"}, {"preprocessor.toplevel_propagation", "false"}});
            std::vector<const Term *> asserted;
            if (c.script.empty()) {
                for (const auto &cl : random_3cnf(c.seed, 50, 280)) asserted.push_back(e.clause(cl));
            } else {
                drev::SmtLib2Parser reader(&e.tm, false);
                std::istringstream in(c.script);
                asserted = reader.read_script(in);
            }
            for (const Term *f : asserted) e.env->assert_formula(f);
            ASSERT_EQ(e.env->solve(), 0) << "the fixture is satisfiable";
            drev::DpllSolver &d = *e.env->get_dpll();
            drev::proof::Proof *root = d.get_proof();
            ASSERT_NE(root, nullptr);
            drev::proof::TrimLimits limits;
            if (ordered) limits.branch_last = [](int v) { return v % 2 == 1; };
            drev::proof::TrimStats stats;
            drev::proof::Proof *small = drev::proof::trim_refutation(root, limits, &stats);
            struct Drop {
                drev::proof::Proof *p;
                ~Drop() { drev::proof::Proof::release(p); }
            } drop{small};
            Replay before, after;
            ASSERT_TRUE(before.run(root)) << before.error;
            ASSERT_TRUE(after.run(small)) << after.error;
            std::set<const drev::Clause *> leaves(before.hyps.begin(), before.hyps.end());
            leaves.insert(before.lemmas.begin(), before.lemmas.end());
            for (const auto *l : {&after.hyps, &after.lemmas})
                for (const drev::Clause *cl : *l) EXPECT_TRUE(leaves.count(cl)) << "a leaf the proof did not have";
            const size_t n_before = before.hyps.size() + before.lemmas.size();
            const size_t n_after = after.hyps.size() + after.lemmas.size();
            EXPECT_LE(n_after, n_before);
            EXPECT_EQ(stats.leaves_before, n_before);
            EXPECT_EQ(stats.leaves_after, n_after);
            if (small == root) {
                EXPECT_EQ(stats.rounds, 0);
                continue;
            }
            EXPECT_TRUE(n_after < n_before || after.steps < before.steps)
                << "a new refutation over as many leaves and no fewer resolutions";
            trimmed += n_after < n_before;
            with_lemmas += !after.lemmas.empty();
            // the kept leaves alone are unsatisfiable: input clauses and
            // theory lemmas as the formulas they stand for
            std::vector<const Term *> kept;
            for (const auto *l : {&after.hyps, &after.lemmas})
                for (const drev::Clause *cl : *l) {
                    const Term *t = clause_term(e.tm, d, cl);
                    ASSERT_NE(t, nullptr) << "a leaf over a variable without a term";
                    kept.push_back(t);
                }
            EXPECT_EQ(z3_verdict(&e.tm, kept), "unsat");
        }
    EXPECT_GE(trimmed, 4) << "few refutations were found again over fewer leaves";
    EXPECT_GE(with_lemmas, 1) << "no trimmed refutation of a theory script";
}

// A proof of a node that is no hypothesis, lemma or chain comes back as it
// is: its clause is unknown, so no search could stand in for it.
TEST(RefutationTrim, ProofsOfOtherNodesComeBackAsTheyAre)
{
    drev::Clause *c = drev::Clause::create(false, 0, std::vector<Lit>{0}, false, false);
    auto *leaf = new dp::ClauseHyp(c);
    auto *other = new dp::TheoryProof(nullptr, nullptr);
    auto *root = new dp::BooleanResolutionChain(leaf);
    root->add_step(1, other);
    drev::proof::TrimStats stats;
    drev::proof::Proof *same = drev::proof::trim_refutation(root, {}, &stats);
    EXPECT_EQ(same, root);
    EXPECT_EQ(stats.rounds, 0);
    drev::proof::Proof::release(same);
    drev::proof::Proof::release(root);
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
            ++checked;
            check_refutation(e, asserted, family);
        }
    EXPECT_GE(checked, 10);
}

// Problems that preprocessing alone refutes (a substitution of a = b into a
// congruence, a literal against its negation in another assertion, a bound
// against an equation) have a refutation with proofs on, under the default
// preprocessing; before, the answer came without one.
TEST(Proofs, PreprocessingRefutationsHaveCheckedProofs)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    const char *scripts[] = {
        "(declare-sort U 0)(declare-fun f (U) U)(declare-fun a () U)(declare-fun b () U)"
        "(assert (= a b))(assert (not (= (f a) (f b))))",
        "(declare-fun p () Bool)(declare-fun q () Bool)(assert p)(assert (or (not p) q))(assert (not q))",
        "(declare-fun x () Int)(declare-fun y () Int)(assert (= x (+ y 5)))(assert (= y 2))(assert (> x 7))",
        "(declare-fun x () Real)(declare-fun p () Bool)(assert (= p (< x 1.0)))(assert p)(assert (> x 2.0))",
    };
    for (const char *script : scripts) {
        Env e({{"proof_generation", "true"}});
        drev::SmtLib2Parser reader(&e.tm, false);
        std::istringstream in(script);
        std::vector<const Term *> asserted = reader.read_script(in);
        for (const Term *f : asserted) e.env->assert_formula(f);
        ASSERT_EQ(e.env->solve(), 0) << script;
        check_refutation(e, asserted, script);
    }
}

#include "smt/itp/atom_classifier.h"
#include "smt/itp/ie_local_proof.h"

namespace {

// Every resolution on a mixed atom of the ie-local proof sits in a
// subproof whose leaves are all theory lemmas.
bool mixed_steps_are_local(const drev::proof::Proof *root, drev::itp::AtomClassifier &cls,
                           const drev::DpllSolver &d, std::string &why)
{
    std::map<const drev::proof::Proof *, bool> only_lemmas;
    std::vector<const drev::proof::Proof *> stack{root};
    while (!stack.empty()) {
        const drev::proof::Proof *p = stack.back();
        if (only_lemmas.count(p)) {
            stack.pop_back();
            continue;
        }
        auto *ch = dynamic_cast<const dp::BooleanResolutionChain *>(p);
        if (!ch) {
            only_lemmas[p] = dynamic_cast<const dp::TheoryLemma *>(p) != nullptr;
            stack.pop_back();
            continue;
        }
        bool ready = true;
        auto need = [&](const drev::proof::Proof *q) {
            if (!only_lemmas.count(q)) {
                stack.push_back(q);
                ready = false;
            }
        };
        need(ch->first());
        for (const auto &s : ch->steps()) need(s.proof());
        if (!ready) continue;
        stack.pop_back();
        bool lemmas = only_lemmas[ch->first()];
        for (const auto &s : ch->steps()) lemmas = lemmas && only_lemmas[s.proof()];
        only_lemmas[p] = lemmas;
        for (const auto &s : ch->steps()) {
            const Term *t = d.term_of_var(drev::dpll::var(s.pivot()));
            if (t && cls.is_mixed_atom(t) && !lemmas) {
                why = "a resolution on a mixed atom above an input clause";
                return false;
            }
        }
    }
    return true;
}

} // namespace

TEST(Proofs, IeLocalProofsAreRefutationsFromTheSameLeaves)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    int rewritten = 0, checked = 0;
    // A puts a among k values and x = f(a); B names each value by a b_i of
    // its own and keeps x away from every f(b_i): the refutation resolves
    // on the interface equalities a = b_i, which no group covers.
    for (int k = 1; k <= 5; ++k) {
        std::ostringstream script;
        script << "(declare-fun f (Real) Real)(declare-fun a () Real)(declare-fun x () Real)";
        for (int i = 1; i <= k; ++i) script << "(declare-fun b" << i << " () Real)";
        script << "(assert (or";
        for (int i = 1; i <= k; ++i) script << " (= a " << i << ".0)";
        script << " (= a " << k << ".0)))(assert (= x (f a)))";
        for (int i = 1; i <= k; ++i)
            script << "(assert (= b" << i << " " << i << ".0))(assert (not (= x (f b" << i << "))))";
        std::string text = script.str();
        const int seed = k;
        for (const char *policy : {"0", "1"}) {
        Env e({{"interpolation", "true"}, {"preprocessor.toplevel_propagation", "false"},
               {"theory.interface_eq_policy", policy}});
        drev::SmtLib2Parser reader(&e.tm, false);
        std::istringstream in(text);
        std::vector<const Term *> asserted = reader.read_script(in);
        int ga = e.env->create_itp_group(), gb = e.env->create_itp_group();
        for (size_t i = 0; i < asserted.size(); ++i) {
            e.env->set_itp_group(i < asserted.size() / 2 ? ga : gb);
            e.env->assert_formula(asserted[i]);
        }
        if (e.env->solve() != 0 || e.env->get_dpll()->get_statistics().checks == 0) continue;
        ++checked;
        drev::DpllSolver &d = *e.env->get_dpll();
        drev::proof::Proof *root = d.get_proof();
        ASSERT_NE(root, nullptr);
        // the environment's own classifier decides mixedness; reach it
        // through a fresh builder over the same engine and groups
        drev::itp::AtomClassifier &cls = *e.env->get_atom_classifier();
        drev::itp::IeLocalProofBuilder builder(&cls);
        drev::proof::Proof *local = builder.build_ie_local_proof(root);
        Replay before, after;
        ASSERT_TRUE(before.run(root)) << before.error;
        ASSERT_TRUE(after.run(local)) << after.error << " (seed " << seed << ")";
        std::set<const drev::Clause *> leaves(before.hyps.begin(), before.hyps.end());
        leaves.insert(before.lemmas.begin(), before.lemmas.end());
        for (const drev::Clause *c : after.hyps) EXPECT_TRUE(leaves.count(c));
        for (const drev::Clause *c : after.lemmas) EXPECT_TRUE(leaves.count(c));
        std::string why;
        EXPECT_TRUE(mixed_steps_are_local(local, cls, d, why)) << why << " (seed " << seed << ")";
        if (local != root) ++rewritten;
        drev::proof::Proof::release(local);
        }
    }
    EXPECT_GT(checked, 3);
    std::cout << "ie-local: " << rewritten << " of " << checked << " refutations rewritten\n";
}

// A resolution on a mixed atom above an input clause: (e ~p) and (~e ~q)
// are theory lemmas, e = (x = y) mixes x of group 0 with y of group 1.
// The rewriting moves the resolution on e onto the two lemmas.
TEST(Proofs, IeLocalRewritingMovesMixedResolutionsOntoTheoryLemmas)
{
    drev::Configuration conf;
    TermManager tm;
    drev::DpllSolver d(conf.dpll, &tm);
    drev::itp::AtomClassifier cls;
    cls.set_dpll(&d);
    const Term *x = tm.make_constant(tm.make_symbol("x", tm.get_real_type()));
    const Term *y = tm.make_constant(tm.make_symbol("y", tm.get_real_type()));
    auto var = [&](const Term *t) {
        int v = -1;
        d.var_for_term(t, v);
        return v;
    };
    const int e = var(tm.make_equal(x, y));
    const int p = var(tm.make_constant(tm.make_symbol("p", tm.get_bool_type())));
    const int q = var(tm.make_constant(tm.make_symbol("q", tm.get_bool_type())));
    cls.add_atom(var(tm.make_leq(x, tm.make_number(drev::Number(1)))), 0);
    cls.add_atom(var(tm.make_leq(y, tm.make_number(drev::Number(1)))), 1);
    cls.add_atom(p, 0);
    cls.add_atom(q, 1);
    ASSERT_TRUE(cls.is_mixed_atom(tm.make_equal(x, y)));
    using drev::dpll::mk_lit;
    auto lemma = [&](std::vector<Lit> lits) {
        return new dp::TheoryLemma(drev::Clause::create(false, 0, lits, false, true), nullptr);
    };
    dp::TheoryLemma *l1 = lemma({mk_lit(e), mk_lit(p, true)}), *l2 = lemma({mk_lit(e, true), mk_lit(q, true)});
    dp::ClauseHyp *hp = hyp({mk_lit(p)}), *hq = hyp({mk_lit(q)});
    auto *n1 = new dp::BooleanResolutionChain(l1);
    n1->add_step(mk_lit(p), hp); // (e)
    auto *root = new dp::BooleanResolutionChain(n1);
    root->add_step(mk_lit(e, true), l2); // (~q)
    root->add_step(mk_lit(q), hq);       // ()
    drev::itp::IeLocalProofBuilder builder(&cls);
    drev::proof::Proof *local = builder.build_ie_local_proof(root);
    EXPECT_NE(local, root);
    Replay r;
    ASSERT_TRUE(r.run(local)) << r.error;
    std::string why;
    EXPECT_TRUE(mixed_steps_are_local(local, cls, d, why)) << why;
    std::ostringstream text;
    builder.print_proof(text, local, 0);
    EXPECT_NE(text.str().find("(TLEMMA: "), std::string::npos) << text.str();
    drev::proof::Proof::release(local);
    drev::proof::Proof::release(root);
}

#include "smt/api/c_api_internal.h"
#include "smt/api/drev.h"

// The proof graph of the C interface: every "res-chain" has its first
// premise's node, then per step the pivot atom's leaf and the premise's
// node; theory lemmas carry their literals and, for equality, the
// e-graph's own steps; converting again gives the same nodes. Asserted after
// a push, the refutation is the same: the clauses of the level carry its
// backtrack point, which has no atom and shows in no leaf (the proof had been
// a chain over the bare unit of the point, the rest hidden under it).
TEST(Proofs, ProofGraphShape)
{
    struct Case {
        const char *script;
        std::vector<const char *> names;
        int pushes = 0;
    };
    const Case cases[] = {
        {"(declare-sort U 0)(declare-fun a () U)(declare-fun b () U)(declare-fun c () U)"
         "(declare-fun f (U) U)(declare-fun p () Bool)(assert (or p (= a b)))"
         "(assert (or (not p) (= a c)))(assert (= b c))(assert (not (= (f a) (f b))))",
         {"res-chain", "clause-hyp", "theory-lemma", "euf-hyp", "euf-trans", "euf-neq"}},
        {"(declare-fun x () Real)(declare-fun y () Real)(declare-fun z () Real)(declare-fun p () Bool)"
         "(assert (or p (< x y)))(assert (or (not p) (< x z)))(assert (< y z))(assert (< z x))",
         {"res-chain", "clause-hyp", "theory-lemma", "la-hyp", "la-comb"}},
        {"(declare-fun x () Real)(declare-fun y () Real)(assert (< x y))(assert (< y x))",
         {"res-chain", "clause-hyp", "theory-lemma", "la-hyp", "la-comb"}, 1},
        {"(declare-fun x () Real)(declare-fun y () Real)(declare-fun z () Real)(declare-fun p () Bool)"
         "(assert (or p (< x y)))(assert (or (not p) (< x z)))(assert (< y z))(assert (< z x))",
         {"res-chain", "clause-hyp", "theory-lemma", "la-hyp", "la-comb"}, 2},
    };
    for (const Case &cs : cases) {
    SCOPED_TRACE(cs.script);
    drev_config cfg = drev_create_config();
    ASSERT_EQ(drev_set_option(cfg, "proof_generation", "true"), 0);
    ASSERT_EQ(drev_set_option(cfg, "preprocessor.toplevel_propagation", "false"), 0);
    drev_env e = drev_create_env(cfg);
    drev::SmtLib2Parser reader(drev::capi::tmgr(e), false);
    std::istringstream in(cs.script);
    for (int i = 0; i < cs.pushes; ++i) ASSERT_EQ(drev_push_backtrack_point(e), 0);
    for (const Term *f : reader.read_script(in)) ASSERT_EQ(drev_assert_formula(e, drev_term{const_cast<Term *>(f)}), 0);
    ASSERT_EQ(drev_solve(e), DREV_UNSAT);
    drev_proof_manager pm = drev_get_proof_manager(e);
    ASSERT_NE(pm.impl, nullptr);
    drev_proof root = drev_get_proof(pm);
    ASSERT_NE(root.impl, nullptr);
    EXPECT_EQ(drev_get_proof(pm).impl, root.impl);
    std::set<std::string> names;
    std::vector<drev_proof> stack{root};
    std::set<void *> seen;
    while (!stack.empty()) {
        drev_proof n = stack.back();
        stack.pop_back();
        if (!seen.insert(n.impl).second || drev_proof_is_term(n)) continue;
        const std::string name = drev_proof_get_name(n);
        names.insert(name);
        const size_t k = drev_proof_get_arity(n);
        EXPECT_EQ(drev_proof_get_child(n, k).impl, nullptr);
        if (name == "res-chain") {
            ASSERT_EQ(k % 2, 1u);
            EXPECT_FALSE(drev_proof_is_term(drev_proof_get_child(n, 0)));
            for (size_t i = 1; i < k; i += 2) {
                EXPECT_TRUE(drev_proof_is_term(drev_proof_get_child(n, i))) << "pivot leaf";
                EXPECT_FALSE(drev_proof_is_term(drev_proof_get_child(n, i + 1))) << "premise node";
            }
        } else if (name == "clause-hyp") {
            for (size_t i = 0; i < k; ++i) EXPECT_TRUE(drev_proof_is_term(drev_proof_get_child(n, i)));
        } else if (name == "theory-lemma") {
            ASSERT_GT(k, 0u);
            EXPECT_FALSE(drev_proof_is_term(drev_proof_get_child(n, k - 1))) << "the e-graph's proof";
        }
        for (size_t i = 0; i < k; ++i) stack.push_back(drev_proof_get_child(n, i));
    }
    for (const char *want : cs.names) EXPECT_TRUE(names.count(want)) << want;
    drev_destroy_proof_manager(pm);
    drev_destroy_env(e);
    drev_destroy_config(cfg);
    }
}

#include "smt/euf/eq_proof.h"
#include "smt/euf/euf_solver_interface.h"
#include "smt/theory/interface_eq.h"
#include "smt/theory/theory_manager.h"

namespace {

// Checks an e-graph proof against the conflict set of its lemma (the
// clause's literals negated, as atoms with values): every hypothesis is an
// atom of the set with the value it needs, transitivity steps join end to
// end, congruences relate applications of one symbol argument by argument,
// and the proof ends in an atom of the set found false while its sides are
// proven equal.
class EqStepChecker {
public:
    EqStepChecker(TermManager &tm, std::map<const Term *, bool> conflict) : tm_(tm), set_(std::move(conflict)) {}

    bool refutes(const drev::euf::EqProof *p, std::string &why)
    {
        using namespace drev::euf;
        if (auto *n = dynamic_cast<const EqNeq *>(p)) {
            auto it = set_.find(n->atom());
            if (it == set_.end() || it->second) return fail(why, "the refuted atom is not false in the conflict");
            return proves(n->sub(), n->lhs(), n->rhs(), why);
        }
        if (auto *k = dynamic_cast<const EqNumericNeq *>(p)) {
            if (k->lhs() == k->rhs()) return fail(why, "a numeral against itself");
            return proves(k->sub(), k->lhs(), k->rhs(), why);
        }
        return fail(why, "no refutation at the top of the lemma's proof");
    }

private:
    bool fail(std::string &why, const std::string &what)
    {
        why = what;
        return false;
    }

    // whether p proves a = b (in either orientation)
    bool proves(const drev::euf::EqProof *p, const Term *a, const Term *b, std::string &why)
    {
        using namespace drev::euf;
        if (a == b && !p) return true;
        if (!p) return fail(why, "a missing step between different terms");
        const bool same = (p->lhs() == a && p->rhs() == b) || (p->lhs() == b && p->rhs() == a);
        if (!same) return fail(why, "a step proves another equality than the one it stands for");
        if (auto *h = dynamic_cast<const EqHyp *>(p)) {
            auto it = set_.find(h->atom());
            if (it == set_.end() || !it->second) return fail(why, "a hypothesis outside the lemma");
            return true;
        }
        if (auto *t = dynamic_cast<const EqTrans *>(p)) {
            const Term *cur = t->lhs();
            for (const EqProof *s : t->steps()) {
                if (!s) return fail(why, "a missing transitivity step");
                const Term *next = s->lhs() == cur ? s->rhs() : s->rhs() == cur ? s->lhs() : nullptr;
                if (!next) return fail(why, "a transitivity chain with a gap");
                if (!proves(s, cur, next, why)) return false;
                cur = next;
            }
            return cur == t->rhs() || fail(why, "a transitivity chain ends elsewhere");
        }
        if (auto *c = dynamic_cast<const EqCongr *>(p)) {
            const Term *l = c->lhs(), *r = c->rhs();
            if (l->get_symbol() != r->get_symbol() || l->get_arity() != r->get_arity() ||
                c->args().size() != l->get_arity())
                return fail(why, "a congruence of different applications");
            for (uint64_t i = 0; i < l->get_arity(); ++i)
                if (!proves(c->args()[i], l->get_arg(i), r->get_arg(i), why)) return false;
            return true;
        }
        return fail(why, "a step of an unexpected kind");
    }

    TermManager &tm_;
    std::map<const Term *, bool> set_;
};

} // namespace

// With proofs on, the search's e-graph builds no proof: it runs as it does
// without them (its explanations jump over equalities asserted inside a
// class), and the lemmas the refutation keeps are proven afterwards from
// their literals. On a chain of diamonds, whose transitivity lemmas need
// those explanations, the search with proofs took 3,170 conflicts against
// 70 without; it now takes no more than twice as many. Every refutation is
// replayed, its leaves judged by z3, and the e-graph proof of every lemma
// (and, with arithmetic, of every equality the e-graph passed on to it)
// checked against the lemma's own literals.
TEST(Proofs, EqualityProofsAreMadeForTheRefutationAfterAPlainSearch)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    const char *families[] = {"gen_euf.py diamond 20", "gen_euf.py fdiamond 8", "gen_euf.py chains 3 5 2",
                              "gen_euf.py table 4 4 6", "gen_comb.py uflia 12 1"};
    for (const char *family : families) {
        SCOPED_TRACE(family);
        std::string text = generated(family);
        ASSERT_FALSE(text.empty());
        uint64_t conflicts[2] = {0, 0};
        for (bool proofs : {false, true}) {
            Env e({{"proof_generation", proofs ? "true" : "false"}, {"preprocessor.toplevel_propagation", "false"},
                   {"theory.euf.dyn_ack", "2"}, {"theory.euf.dyn_ack_limit", "200"}});
            drev::SmtLib2Parser reader(&e.tm, false);
            std::istringstream in(text);
            std::vector<const Term *> asserted = reader.read_script(in);
            for (const Term *f : asserted) e.env->assert_formula(f);
            ASSERT_EQ(e.env->solve(), 0);
            drev::DpllSolver &d = *e.env->get_dpll();
            conflicts[proofs] = d.get_statistics().conflicts;
            if (!proofs) continue;
            check_refutation(e, asserted, family);
            auto *euf = dynamic_cast<drev::EufSolverInterface *>(
                e.env->get_theory_manager()->solver(drev::TheoryManager::EUF));
            ASSERT_NE(euf, nullptr);
            Replay r;
            ASSERT_TRUE(r.run(d.get_proof())) << r.error;
            size_t lemmas = 0;
            std::set<const drev::proof::Proof *> seen;
            std::vector<const drev::proof::Proof *> stack{d.get_proof()};
            while (!stack.empty()) {
                const drev::proof::Proof *p = stack.back();
                stack.pop_back();
                if (!p || !seen.insert(p).second) continue;
                if (auto *ch = dynamic_cast<const dp::BooleanResolutionChain *>(p)) {
                    stack.push_back(ch->first());
                    for (const auto &s : ch->steps()) stack.push_back(s.proof());
                    continue;
                }
                auto *l = dynamic_cast<const dp::TheoryLemma *>(p);
                if (!l) continue;
                auto *tp = dynamic_cast<const dp::TheoryProof *>(l->proof());
                ASSERT_NE(tp, nullptr);
                std::map<const Term *, bool> conflict;
                for (uint32_t i = 0; i < l->clause()->size(); ++i) {
                    const drev::dpll::Lit q = (*l->clause())[i];
                    const Term *atom = d.term_of_var(drev::dpll::var(q));
                    ASSERT_NE(atom, nullptr);
                    conflict[atom] = drev::dpll::sign(q);
                }
                // the e-graph's steps: the lemma's own proof, or the proofs of
                // the equalities it passed to arithmetic (each refutes the
                // lemma's literals with its equality false)
                std::vector<std::pair<drev::euf::EqProof *, const Term *>> steps;
                if (auto *chain = dynamic_cast<const drev::proof::TheoryCombinationChain *>(tp->proof())) {
                    for (const auto &[teq, sub] : chain->links()) {
                        auto *link = dynamic_cast<const dp::TheoryProof *>(sub);
                        if (link && link->solver() == euf)
                            steps.push_back({dynamic_cast<drev::euf::EqProof *>(link->proof()),
                                             drev::make_interface_equality(&e.tm, teq->lhs, teq->rhs)});
                    }
                } else if (tp->solver() == euf) {
                    steps.push_back({dynamic_cast<drev::euf::EqProof *>(tp->proof()), nullptr});
                }
                for (const auto &[step, eq] : steps) {
                    ASSERT_NE(step, nullptr);
                    if (dynamic_cast<drev::euf::EqDynAck *>(step)) continue;
                    EXPECT_NE(drev::euf::step_as<drev::euf::EqDeferred>(step), nullptr) << "a proof the search built";
                    std::map<const Term *, bool> set = conflict;
                    if (eq) set[eq] = false;
                    EqStepChecker checker(e.tm, set);
                    std::string why;
                    EXPECT_TRUE(checker.refutes(euf->proof_of_step(step), why)) << why;
                    ++lemmas;
                }
            }
            EXPECT_GT(lemmas, 0u);
        }
        EXPECT_LE(conflicts[1], 2 * conflicts[0] + 10) << "plain " << conflicts[0] << ", with proofs " << conflicts[1];
    }
}
