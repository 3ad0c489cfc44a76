// Resolution proofs of unsatisfiable answers, replayed by an independent
// checker down to the empty clause.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>

#include "dpll_test_util.h"
#include "smt/dpll/proof.h"
#include "smt/dpll/proof_table.h"

using namespace dpll_test;
using drev::DpllConfig;
using drev::DpllSolver;
using drev::dpll::Lit;
namespace dp = drev::dpll::proof;

namespace {

using LitSet = std::set<Lit>;

// Recomputes the clause each node proves; hypotheses must be input clauses.
class ProofChecker {
public:
    explicit ProofChecker(const std::set<LitSet> &inputs) : inputs_(inputs) {}

    bool clause_of(const drev::proof::Proof *p, LitSet &out, std::string &err)
    {
        auto it = memo_.find(p);
        if (it != memo_.end()) {
            out = it->second;
            return true;
        }
        if (auto *h = dynamic_cast<const dp::ClauseHyp *>(p)) {
            LitSet c;
            for (uint32_t i = 0; i < h->clause()->size(); ++i) c.insert((*h->clause())[i]);
            if (!inputs_.count(c)) {
                err = "hypothesis is not an input clause";
                return false;
            }
            out = c;
        } else if (auto *ch = dynamic_cast<const dp::BooleanResolutionChain *>(p)) {
            if (!ch->first()) {
                err = "chain without first proof";
                return false;
            }
            LitSet cur;
            if (!clause_of(ch->first(), cur, err)) return false;
            for (const auto &s : ch->steps()) {
                LitSet other;
                if (!s.proof()) {
                    err = "step without proof";
                    return false;
                }
                if (!clause_of(s.proof(), other, err)) return false;
                if (!other.count(s.pivot()) || !cur.count(s.pivot() ^ 1)) {
                    err = "bad pivot " + std::to_string(s.pivot());
                    return false;
                }
                cur.erase(s.pivot() ^ 1);
                for (Lit l : other)
                    if (l != s.pivot()) cur.insert(l);
            }
            out = cur;
        } else {
            err = "unexpected node kind";
            return false;
        }
        memo_[p] = out;
        return true;
    }

private:
    const std::set<LitSet> &inputs_;
    std::map<const drev::proof::Proof *, LitSet> memo_;
};

std::set<LitSet> input_set(const Problem &p)
{
    std::set<LitSet> s;
    for (auto &c : p.clauses) {
        LitSet ls;
        for (int l : c) ls.insert(drev::dpll::from_dimacs(l));
        s.insert(ls);
    }
    return s;
}

// An engine that logs proofs, loaded with a problem; the configuration lives
// as long as the engine that reads it.
struct ProofEngine {
    drev::Configuration conf;
    std::unique_ptr<DpllSolver> solver;
    explicit ProofEngine(const Problem &p)
    {
        conf.proof_generation = true;
        solver = std::make_unique<DpllSolver>(conf.dpll);
        load(*solver, p);
    }
};

// Every node of the proof below root, each once.
std::set<const drev::proof::Proof *> proof_nodes(const drev::proof::Proof *root)
{
    std::set<const drev::proof::Proof *> seen;
    std::vector<const drev::proof::Proof *> stack{root};
    while (!stack.empty()) {
        const drev::proof::Proof *q = stack.back();
        stack.pop_back();
        if (!q || !seen.insert(q).second) continue;
        if (auto *ch = dynamic_cast<const dp::BooleanResolutionChain *>(q)) {
            stack.push_back(ch->first());
            for (const auto &st : ch->steps()) stack.push_back(st.proof());
        }
    }
    return seen;
}

} // namespace

TEST(DpllProof, UnsatProofsReplayToTheEmptyClause)
{
    std::vector<Problem> ps = {pigeonhole(4), pigeonhole(5), pigeonhole(6),
                               parity_chain(12, true, 9), bmc_counter(5, 8, 20)};
    for (unsigned s = 1; s <= 30 && ps.size() < 12; ++s) {
        Problem r = random_3sat(60, 4.6, 100 + s);
        if (picosat_answer(r) == 20) ps.push_back(r);
    }
    for (int variant = 0; variant < 3; ++variant) {
        for (const Problem &p : ps) {
            drev::Configuration conf_cfg;
            DpllConfig &cfg = conf_cfg.dpll;
            conf_cfg.proof_generation = true;
            if (variant == 1) {
                cfg.conflict_switch = false;
                cfg.restart_strategy = 1;
            }
            if (variant == 2) {
                cfg.restart_strategy = 3;
                cfg.glucose_var_activity = true;
            }
            DpllSolver s(cfg);
            load(s, p);
            ASSERT_FALSE(s.solve_no_assumptions()) << p.name;
            ASSERT_NE(s.get_proof(), nullptr) << p.name;
            auto inputs = input_set(p);
            ProofChecker checker(inputs);
            LitSet derived;
            std::string err;
            ASSERT_TRUE(checker.clause_of(s.get_proof(), derived, err)) << p.name << ": " << err;
            EXPECT_TRUE(derived.empty()) << p.name << " variant " << variant;
        }
    }
}

TEST(DpllProof, PrintProofAndNoProofMessage)
{
    drev::Configuration conf_cfg;
    DpllConfig &cfg = conf_cfg.dpll;
    conf_cfg.proof_generation = true;
    DpllSolver s(cfg);
    std::ostringstream none;
    s.print_proof(none);
    EXPECT_EQ(none.str(), "ERROR, NO UNSAT PROOF!\n");
    load(s, Problem{"tiny", 2, {{1, 2}, {-1, 2}, {1, -2}, {-1, -2}}});
    ASSERT_FALSE(s.solve_no_assumptions());
    std::ostringstream os;
    s.print_proof(os);
    std::string text = os.str();
    EXPECT_EQ(text.rfind("@0(RES:\n", 0), 0u) << text;
    EXPECT_NE(text.find("(HYP: "), std::string::npos) << text;
    EXPECT_NE(text.find(" [<"), std::string::npos) << text;
    EXPECT_EQ(text.back(), '\n');
}

TEST(DpllProof, LongChainsAreReleasedWithoutDeepRecursion)
{
    // a chain of a million nested resolution nodes
    drev::Clause *c = drev::Clause::create(false, 0, std::vector<Lit>{0}, false, false);
    auto *hyp = new dp::ClauseHyp(c);
    hyp->retain();  // our own reference shows whether the chain let go of it
    drev::proof::Proof *p = hyp;
    for (int i = 0; i < 1000000; ++i) p = new dp::BooleanResolutionChain(p);
    drev::proof::Proof::release(p);
    EXPECT_EQ(hyp->refcount(), 1);
    drev::proof::Proof::release(hyp);
}

TEST(DpllProof, SharedStepProofIsReleasedOnce)
{
    drev::Clause *c = drev::Clause::create(false, 0, std::vector<Lit>{0, 2}, false, false);
    auto *hyp = new dp::ClauseHyp(c);
    hyp->retain();
    hyp->retain();
    auto *chain = new dp::BooleanResolutionChain(nullptr);
    chain->add_step(0, hyp);
    chain->add_step(2, hyp);
    drev::proof::Proof::release(chain);
    EXPECT_EQ(hyp->refcount(), 1);
    drev::proof::Proof::release(hyp);
}

TEST(DpllProof, ProofGenerationExcludesThePreprocessor)
{
    drev::Configuration conf_cfg;
    DpllConfig &cfg = conf_cfg.dpll;
    conf_cfg.proof_generation = true;
    cfg.preprocessor.mode = 1;
    try {
        DpllSolver s(cfg);
        FAIL();
    } catch (const drev::Exception &e) {
        EXPECT_STREQ(e.what(), "proof generation is not compatible with SAT-level preprocessing");
    }
}

// With proof simplification the installed simplifier runs once for the
// proof of an unsatisfiable answer and its result replaces the proof; without the option
// it is never asked.
TEST(DpllProof, SimplifiedOncePerAnswer)
{
    struct Simplified : drev::proof::Proof {
        static int &alive() { static int n = 0; return n; }
        Simplified() { ++alive(); }
        ~Simplified() override { --alive(); }
    };
    for (bool on : {false, true}) {
        {
            drev::Configuration conf_cfg;
            conf_cfg.proof_generation = true;
            conf_cfg.dpll.proof_simplification = on;
            DpllSolver s(conf_cfg.dpll);
            int calls = 0;
            bool given_built = false; // the simplifier receives the search's proof
            s.set_proof_simplifier([&](drev::proof::Proof *p) -> drev::proof::Proof * {
                ++calls;
                given_built = p && !dynamic_cast<Simplified *>(p);
                return new Simplified();
            });
            load(s, Problem{"tiny", 2, {{1, 2}, {-1, 2}, {1, -2}, {-1, -2}}});
            ASSERT_FALSE(s.solve_no_assumptions());
            drev::proof::Proof *p1 = s.get_proof();
            drev::proof::Proof *p2 = s.get_proof();
            EXPECT_EQ(p1, p2);
            EXPECT_EQ(calls, on ? 1 : 0);
            if (on) {
                EXPECT_TRUE(given_built);
                EXPECT_NE(dynamic_cast<Simplified *>(p1), nullptr);
            }
            // a repeated answer after the top-level conflict keeps the cached proof
            ASSERT_FALSE(s.solve_no_assumptions());
            EXPECT_EQ(s.get_proof(), p1);
            EXPECT_EQ(calls, on ? 1 : 0);
        }
        EXPECT_EQ(Simplified::alive(), 0) << "simplified proofs are released";
    }
}

// The count of the proofs the engine holds, against a walk of its own from the
// same roots (the last refutation and the proofs of the clauses): every
// chain counted once, however many proofs share it; the count leaves no
// node marked, so that a later count or copy sees every node again.
TEST(DpllProof, LiveProofSizeCountsEachChainOnce)
{
    for (const Problem &p : {pigeonhole(5), pigeonhole(6), bmc_counter(5, 8, 20)}) {
        ProofEngine e(p);
        DpllSolver &s = *e.solver;
        ASSERT_FALSE(s.solve_no_assumptions()) << p.name;
        const drev::proof::Proof *root = s.get_proof();
        ASSERT_NE(root, nullptr);
        const std::set<const drev::proof::Proof *> seen = proof_nodes(root);
        uint64_t chains = 0, steps = 0;
        for (const drev::proof::Proof *q : seen) {
            EXPECT_EQ(q->walk_number(), 0u);
            if (auto *ch = dynamic_cast<const dp::BooleanResolutionChain *>(q)) {
                ++chains;
                steps += ch->steps().size() + 1;
            }
        }
        ASSERT_GT(chains, 0u) << p.name;
        s.remove_learnt_clauses();
        const DpllSolver::ProofSize size = s.live_proof_size();
        EXPECT_GE(size.chains, chains) << p.name;
        EXPECT_GE(size.steps, steps) << p.name;
        for (const drev::proof::Proof *q : seen) EXPECT_EQ(q->walk_number(), 0u) << p.name;
        const DpllSolver::ProofSize again = s.live_proof_size();
        EXPECT_EQ(again.chains, size.chains) << p.name;
        EXPECT_EQ(again.steps, size.steps) << p.name;
        s.forget_proof();
        const DpllSolver::ProofSize rest = s.live_proof_size();
        EXPECT_LE(rest.steps, size.steps) << p.name;
    }
}

// The table of clause proofs against a map over ids handed out in order,
// most of them taken out again soon after (learnt clauses dropped by a
// reduction), a few kept, and entries replaced.
TEST(DpllProof, ProofTableAgreesWithAMapAndFreesEmptiedPages)
{
    std::mt19937 rng(5);
    std::vector<std::unique_ptr<dp::ClauseHyp>> nodes;
    for (int i = 0; i < 64; ++i) nodes.push_back(std::make_unique<dp::ClauseHyp>(nullptr));
    drev::dpll::ProofTable table;
    std::map<uint64_t, drev::proof::Proof *> ref;
    uint64_t next = 0;
    for (int round = 0; round < 40; ++round) {
        for (int k = 0; k < 5000; ++k, ++next) {
            drev::proof::Proof *n = nodes[rng() % nodes.size()].get();
            EXPECT_EQ(table.put(next, n), nullptr);
            ref[next] = n;
        }
        // replace some, take out nine in ten of the rest, ask for ids never put
        for (auto it = ref.begin(); it != ref.end();) {
            const unsigned r = rng() % 20;
            if (r == 0) {
                drev::proof::Proof *n = nodes[rng() % nodes.size()].get();
                EXPECT_EQ(table.put(it->first, n), it->second);
                it->second = n;
                ++it;
            } else if (r < 19 && it->first + 20000 > next) {
                EXPECT_EQ(table.take(it->first), it->second);
                EXPECT_EQ(table.take(it->first), nullptr);
                it = ref.erase(it);
            } else {
                ++it;
            }
        }
        EXPECT_EQ(table.get(next + 7), nullptr);
        EXPECT_EQ(table.get(uint64_t(-1)), nullptr);
        ASSERT_EQ(table.size(), ref.size());
        for (const auto &[id, n] : ref) ASSERT_EQ(table.get(id), n) << id;
        size_t seen = 0;
        table.for_each([&](drev::proof::Proof *) { ++seen; });
        EXPECT_EQ(seen, ref.size());
    }
    // Take out all but every 20th entry left: the pages left are those of
    // the kept entries.
    size_t kept = 0, seen_left = 0;
    for (auto it = ref.begin(); it != ref.end();) {
        if (seen_left++ % 20) {
            EXPECT_EQ(table.take(it->first), it->second);
            it = ref.erase(it);
        } else {
            ++kept;
            ++it;
        }
    }
    ASSERT_GT(kept, 10u);
    EXPECT_EQ(table.size(), kept);
    // the list of pages: at most twice the pages the ids span
    const size_t pages_list = 2 * (next / 256 + 1) * sizeof(void *);
    EXPECT_LE(table.bytes(), kept * 2064 + pages_list) << kept << " entries kept";
    for (const auto &[id, n] : ref) EXPECT_EQ(table.take(id), n);
    EXPECT_EQ(table.size(), 0u);
    EXPECT_LE(table.bytes(), pages_list);
}

// A proof-logging engine over a large problem holds, beside each input
// clause's record and its watches (24 bytes a clause of three literals
// without proofs), the hypothesis node of a clause and its entry in the
// table by clause id once a proof needs them, before a search none. With a
// hash map as the table and a node made for every clause as it was added,
// proofs took 75 bytes a clause more, 40 with the table's slot; measured on
// the heap itself.
TEST(DpllProof, InputClauseProofsHoldFewBytesAClause)
{
    const Problem p = random_3sat(60000, 4.0, 77);
    auto held = [&](bool proofs) {
        const size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
        drev::Configuration conf_cfg;
        conf_cfg.proof_generation = proofs;
        auto s = std::make_unique<DpllSolver>(conf_cfg.dpll);
        load(*s, p);
        return double(mallinfo2().uordblks + mallinfo2().hblkhd - before) / double(p.clauses.size());
    };
    const double plain = held(false), with_proofs = held(true);
    EXPECT_LT(with_proofs - plain, 8.0) << plain << " bytes a clause without proofs, " << with_proofs << " with";
}

// A chain's steps read back as they were added, in order, whatever the
// differences between neighbouring pivots and antecedents: small and large,
// of either sign, a missing antecedent, one antecedent met again; and a
// chain that lets go of its antecedents gives back each reference it held.
TEST(DpllProof, ChainStepsReadBackAsAdded)
{
    std::vector<std::unique_ptr<dp::ClauseHyp>> owned;
    std::vector<drev::proof::Proof *> heap;
    for (int i = 0; i < 8; ++i) {
        owned.push_back(std::make_unique<dp::ClauseHyp>(nullptr));
        heap.push_back(owned.back().get());
    }
    // a node far from the others: one on the stack
    dp::ClauseHyp on_stack(nullptr);
    const Lit big = Lit(2000000000);
    using Steps = std::vector<std::pair<Lit, drev::proof::Proof *>>;
    const struct {
        const char *name;
        Steps steps;
    } cases[] = {
        {"none", {}},
        {"one", {{6, heap[0]}}},
        {"rising pivots", {{0, heap[0]}, {2, heap[1]}, {5, heap[2]}, {9, heap[3]}}},
        {"falling pivots", {{9, heap[3]}, {5, heap[2]}, {2, heap[1]}, {0, heap[0]}}},
        {"large jumps", {{big, heap[7]}, {1, &on_stack}, {big + 1, heap[0]}, {0, &on_stack}}},
        {"no antecedent", {{4, nullptr}, {5, heap[4]}, {6, nullptr}}},
        {"one antecedent again", {{3, heap[5]}, {3, heap[5]}, {7, heap[5]}}},
    };
    for (const auto &c : cases) {
        auto *chain = new dp::BooleanResolutionChain(nullptr);
        std::map<drev::proof::Proof *, int> counts;
        for (const auto &[pivot, p] : c.steps) {
            if (p) p->retain();
            chain->add_step(pivot, p);
        }
        chain->shrink();
        const auto steps = chain->steps();
        ASSERT_EQ(steps.size(), c.steps.size()) << c.name;
        EXPECT_EQ(steps.empty(), c.steps.empty()) << c.name;
        size_t i = 0;
        for (const auto &st : steps) {
            ASSERT_LT(i, c.steps.size()) << c.name;
            EXPECT_EQ(st.pivot(), c.steps[i].first) << c.name << " step " << i;
            EXPECT_EQ(st.proof(), c.steps[i].second) << c.name << " step " << i;
            EXPECT_EQ(steps[i].pivot(), c.steps[i].first) << c.name << " step " << i;
            EXPECT_EQ(steps[i].proof(), c.steps[i].second) << c.name << " step " << i;
            ++i;
        }
        EXPECT_EQ(i, c.steps.size()) << c.name;
        if (!c.steps.empty()) {
            EXPECT_EQ(steps.front().pivot(), c.steps[0].first) << c.name;
        }
        chain->release_antecedents();
        EXPECT_TRUE(chain->steps().empty()) << c.name;
        EXPECT_EQ(chain->step_bytes(), 0u) << c.name;
        for (drev::proof::Proof *p : heap) EXPECT_EQ(p->refcount(), 1) << c.name;
        EXPECT_EQ(on_stack.refcount(), 1) << c.name;
        drev::proof::Proof::release(chain);
    }
}

// The coded steps lie in a store of the chains' own: blocks of many sizes
// (up to past the largest class, a mapping of its own), freed and taken
// again in a mixed order, must each read back as added (a block handed out
// twice, or one too short for its room, shows as another chain's steps),
// the room of a block is at most 15 bytes or an eighth above what was asked,
// and the
// store's chunks go back to the system once no chain holds steps.
TEST(DpllProof, ChainStepsLieInAStoreGivenBackWhenNoneIsHeld)
{
    for (size_t bytes : {size_t(1), size_t(16), size_t(17), size_t(128), size_t(129), size_t(1000), size_t(4096),
                         size_t(65537), size_t(1) << 20, (size_t(1) << 20) + 1}) {
        const size_t room = dp::chain_step_room(bytes);
        EXPECT_GE(room, bytes) << bytes;
        EXPECT_LE(room, bytes + std::max<size_t>(15, bytes / 8)) << bytes;
    }
    const size_t chunks_before = dp::chain_step_chunks();
    std::vector<std::unique_ptr<dp::ClauseHyp>> owned;
    for (int i = 0; i < 4; ++i) owned.push_back(std::make_unique<dp::ClauseHyp>(nullptr));
    struct Made {
        dp::BooleanResolutionChain *chain;
        std::vector<std::pair<Lit, drev::proof::Proof *>> steps;
    };
    std::mt19937 rng(7);
    std::vector<Made> live;
    auto make = [&](size_t n) {
        Made m{new dp::BooleanResolutionChain(nullptr), {}};
        for (size_t i = 0; i < n; ++i) {
            // wide jumps: some steps take many bytes
            const Lit pivot = Lit(rng() % (i % 3 ? 64u : 2000000000u));
            m.steps.emplace_back(pivot, i % 5 ? nullptr : owned[i % owned.size()].get());
            if (m.steps.back().second) m.steps.back().second->retain();
            m.chain->add_step(pivot, m.steps.back().second);
        }
        if (n % 2) m.chain->shrink();
        live.push_back(std::move(m));
    };
    auto check = [&](const Made &m) {
        const auto steps = m.chain->steps();
        ASSERT_EQ(steps.size(), m.steps.size());
        size_t i = 0;
        for (const auto &st : steps) {
            ASSERT_EQ(st.pivot(), m.steps[i].first) << "chain of " << m.steps.size() << ", step " << i;
            ASSERT_EQ(st.proof(), m.steps[i].second) << "chain of " << m.steps.size() << ", step " << i;
            ++i;
        }
    };
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 300; ++i) make(rng() % (i % 50 ? 400 : 40000));
        if (round == 1) make(250000);  // past the largest class
        EXPECT_GT(dp::chain_step_chunks(), 0u);
        // every other chain goes, in no order of its making
        std::shuffle(live.begin(), live.end(), rng);
        for (size_t i = live.size() / 2; i < live.size(); ++i) drev::proof::Proof::release(live[i].chain);
        live.resize(live.size() / 2);
        for (const Made &m : live) check(m);
    }
    for (const Made &m : live) drev::proof::Proof::release(m.chain);
    for (const auto &h : owned) EXPECT_EQ(h->refcount(), 1);
    EXPECT_EQ(dp::chain_step_chunks(), chunks_before);
    if (chunks_before == 0) {
        EXPECT_EQ(dp::chain_step_chunks(), 0u);
    }
}

// The chains of a refutation hold their steps coded: a pivot and an
// antecedent took twelve bytes a step; near neighbours take a few. Measured
// over every chain of the refutations of problems of a few thousand
// conflicts, each replayed first so that the coded steps are the right ones.
TEST(DpllProof, ChainStepsTakeFewBytesAStep)
{
    for (const Problem &p : {pigeonhole(7), parity_chain(14, true, 9)}) {
        ProofEngine e(p);
        DpllSolver &s = *e.solver;
        ASSERT_FALSE(s.solve_no_assumptions()) << p.name;
        const drev::proof::Proof *root = s.get_proof();
        ASSERT_NE(root, nullptr);
        const std::set<LitSet> inputs = input_set(p);
        ProofChecker checker(inputs);
        LitSet empty;
        std::string err;
        ASSERT_TRUE(checker.clause_of(root, empty, err)) << p.name << ": " << err;
        ASSERT_TRUE(empty.empty()) << p.name;
        uint64_t steps = 0, bytes = 0;
        for (const drev::proof::Proof *q : proof_nodes(root))
            if (auto *ch = dynamic_cast<const dp::BooleanResolutionChain *>(q)) {
                steps += ch->steps().size();
                bytes += ch->step_bytes();
            }
        ASSERT_GT(steps, 5000u) << p.name;
        EXPECT_LT(double(bytes) / double(steps), 6.0) << p.name << ": " << bytes << " bytes, " << steps << " steps";
    }
}

namespace {

// Labels that are the clauses themselves, by number: an input clause's
// label is its literal set (which must be an input clause, or the unit of an
// assumption), a resolvent's is computed from its antecedents' on the
// pivot, which must occur in them with opposite signs.
class ResolventLabeller : public dp::ProofLabeller {
public:
    ResolventLabeller(const std::set<LitSet> &inputs, const std::vector<Lit> &assumptions)
        : inputs_(inputs), assumptions_(assumptions)
    {
        clauses_.emplace_back();
    }
    uint64_t input_label(const Lit *lits, uint32_t n) override
    {
        LitSet c(lits, lits + n);
        const bool assumed = n == 1 && std::find(assumptions_.begin(), assumptions_.end(), lits[0]) != assumptions_.end();
        if (!inputs_.count(c) && !assumed) errors.push_back("a leaf that is no input clause");
        clauses_.push_back(c);
        return clauses_.size() - 1;
    }
    uint64_t resolve_labels(uint64_t acc, int pivot_var, uint64_t other) override
    {
        LitSet a = clauses_.at(acc), b = clauses_.at(other);
        const Lit pos = drev::dpll::mk_lit(pivot_var, false), neg = pos ^ 1;
        const bool ab = a.count(pos) && b.count(neg), ba = a.count(neg) && b.count(pos);
        if (ab == ba) errors.push_back("pivot " + std::to_string(pivot_var) + " not of opposite signs");
        a.erase(pos);
        a.erase(neg);
        for (Lit l : b)
            if (drev::dpll::var(l) != pivot_var) a.insert(l);
        for (Lit l : a)
            if (a.count(l ^ 1)) errors.push_back("resolvent with a variable of both signs");
        clauses_.push_back(a);
        return clauses_.size() - 1;
    }
    const LitSet &clause(uint64_t label) const { return clauses_.at(label); }
    void assume(const std::vector<Lit> &a) { assumptions_ = a; }
    std::vector<std::string> errors;

private:
    const std::set<LitSet> &inputs_;
    std::vector<Lit> assumptions_;
    std::vector<LitSet> clauses_;
};

} // namespace

// With a labeller, the engine keeps a label per clause in place of its chain:
// labels that replay the resolution on the clauses themselves must end, for
// every refutation, in the clause the engine names as the refutation's (the
// complements of assumptions only), over a run of queries of one engine
// under random assumptions and without any.
TEST(DpllProof, LabelsFollowTheResolutionsOfEveryRefutation)
{
    std::vector<Problem> ps = {pigeonhole(5), bmc_counter(5, 8, 20)};
    for (unsigned s = 1; s <= 40 && ps.size() < 8; ++s) {
        Problem r = random_3sat(60, 4.6, 300 + s);
        if (picosat_answer(r) == 20) ps.push_back(r);
    }
    for (unsigned s = 1; s <= 4; ++s) ps.push_back(random_3sat(60, 3.9, 500 + s));
    std::mt19937 rng(17);
    int refuted_under_assumptions = 0;
    for (const Problem &p : ps) {
        const std::set<LitSet> inputs = input_set(p);
        ResolventLabeller labeller(inputs, {});
        drev::Configuration conf;
        conf.proof_generation = true;
        DpllSolver s(conf.dpll);
        s.set_proof_labeller(&labeller);
        ASSERT_TRUE(s.labelled_proofs());
        load(s, p);
        for (int q = 0; q < 8; ++q) {
            std::vector<Lit> assumptions;
            for (int i = 0; i < int(rng() % 6); ++i)
                assumptions.push_back(drev::dpll::mk_lit(int(rng() % unsigned(p.nvars)), rng() & 1));
            labeller.assume(assumptions);
            if (s.solve(assumptions)) continue;
            const auto *root = dynamic_cast<const dp::LabelledProof *>(s.get_proof());
            ASSERT_NE(root, nullptr) << p.name;
            const LitSet rest(s.refutation_clause().begin(), s.refutation_clause().end());
            EXPECT_EQ(labeller.clause(root->label()), rest) << p.name << " query " << q;
            for (Lit l : rest)
                EXPECT_NE(std::find(assumptions.begin(), assumptions.end(), l ^ 1), assumptions.end())
                    << p.name << ": the refutation's clause has a literal that is no assumption's complement";
            if (!rest.empty()) ++refuted_under_assumptions;
            // an engine refuted at the base level answers from the same
            // refutation from then on
            if (s.top_level_conflict() < 0) s.forget_proof();
        }
        for (const std::string &e : labeller.errors) ADD_FAILURE() << p.name << ": " << e;
    }
    EXPECT_GT(refuted_under_assumptions, 5);
}
